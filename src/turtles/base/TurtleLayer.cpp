/*
 * Passes the turtle services on to the drawing-list compiler and to the one shape-animation
 * thread. The first StartShapeAnimation makes the thread object; until then a page or stop call
 * does nothing and the plan count is 0. Lock, thread pointer and clock sit in one struct, made at
 * first use and not deleted at exit.
 */
#include "turtles/base/TurtleLayer.h"

#include "turtles/base/DrawingList.h"
#include "turtles/base/ShapeAnim.h"
#include "world/prims/Environment.h"

void tTurtleLayerServices::CompileDrawing(tLogoList* drawing, tNameCode primitive,
                                          std::vector<tDrawingStroke>& items) {
  CompileDrawingStrokes(drawing, primitive, items);
}

// The leading :: picks the free function; without it the method would call itself.
void tTurtleLayerServices::RegisterDrawingCommands() { ::RegisterDrawingCommands(); }

void tTurtleLayerServices::StartShapeAnimation() {
  tTurtleAnimation& animation = TurtleAnimation();
  // The stepper is read only here, so one set after the first start has no effect.
  if (!animation.thread)
    animation.thread = new tShapeAnim(stepper ? *stepper : animation.noGraphics, animation.clock);
  animation.thread->Start();
}

void tTurtleLayerServices::SetAnimationPage(const void* page) {
  if (tShapeAnim* thread = ShapeAnimThread()) thread->SetPage(page);
}

void tTurtleLayerServices::StopShapeAnimation() {
  if (tShapeAnim* thread = ShapeAnimThread()) thread->Stop();
}

int32_t tTurtleLayerServices::ActivePlans() {
  tShapeAnim* thread = ShapeAnimThread();
  return thread ? thread->ActiveCount() : 0;
}

tTurtleLayerServices& TurtleLayerServices() {
  static auto* services = new tTurtleLayerServices();
  return *services;
}

tTurtleAnimation& TurtleAnimation() {
  static auto* animation = new tTurtleAnimation();
  return *animation;
}

std::recursive_mutex& ShapeAnimLock() { return TurtleAnimation().lock; }
tShapeAnim*& ShapeAnimThread() { return TurtleAnimation().thread; }
