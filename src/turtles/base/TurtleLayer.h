// The turtle layer's side of the core's and the world's turtle services without Qt: drawing
// lists compiled for topoints, tovectors and glide, the table of drawing commands, and the
// shape-animation thread. Installed by logo-run; the program installs its Qt form
// (QtTurtleServices.h), which renders drawing lists as pictures as well.
#pragma once
#include <mutex>

#include "core/services/TurtleServices.h"
#include "turtles/base/ShapeAnim.h"

class tTurtleLayerServices : public tTurtleServices {
 public:
  void CompileDrawing(tLogoList* drawing, tNameCode primitive,
                      std::vector<tDrawingStroke>& items) override;
  void RegisterDrawingCommands() override;
  // Makes and starts the animation thread on the system clock with the graphics' stepper.
  void StartShapeAnimation() override;
  void SetAnimationPage(const void* page) override;
  void StopShapeAnimation() override;
  int32_t ActivePlans() override;

  // What the animation's steps do to graphics (the base: nothing). Set before start-up.
  tShapeStepper* stepper = nullptr;
};

// The shape animation's state, one for the program whichever form of the turtle services is
// installed (these, or the Qt form made of them): its lock, its thread once made, the system
// clock it runs on and the steps of no graphics. Never destroyed, as the services are not.
struct tTurtleAnimation {
  std::recursive_mutex lock;
  tShapeAnim* thread = nullptr;
  tSteadyAnimationClock clock;
  tShapeStepper noGraphics;
};
tTurtleAnimation& TurtleAnimation();

tTurtleLayerServices& TurtleLayerServices();
