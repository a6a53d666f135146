#include "turtles/base/TurtleLayer.h"

#include "turtles/base/DrawingList.h"
#include "turtles/base/ShapeAnim.h"
#include "world/prims/Environment.h"

void tTurtleLayerServices::CompileDrawing(tLogoList* drawing, tNameCode primitive,
                                          std::vector<tDrawingStroke>& items) {
  CompileDrawingStrokes(drawing, primitive, items);
}

void tTurtleLayerServices::RegisterDrawingCommands() { ::RegisterDrawingCommands(); }

void tTurtleLayerServices::StartShapeAnimation() {
  static tSteadyAnimationClock clock;
  static tShapeStepper noGraphics;
  if (!gShapeAnimThread)
    gShapeAnimThread = new tShapeAnim(stepper ? *stepper : noGraphics, clock);
  gShapeAnimThread->Start();
}

void tTurtleLayerServices::SetAnimationPage(const void* page) {
  if (gShapeAnimThread) gShapeAnimThread->SetPage(page);
}

void tTurtleLayerServices::StopShapeAnimation() {
  if (gShapeAnimThread) gShapeAnimThread->Stop();
}

int32_t tTurtleLayerServices::ActivePlans() {
  return gShapeAnimThread ? gShapeAnimThread->ActiveCount() : 0;
}

tTurtleLayerServices& TurtleLayerServices() {
  static auto* services = new tTurtleLayerServices();
  return *services;
}
