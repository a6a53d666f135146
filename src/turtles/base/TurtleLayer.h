// The turtle layer's side of the core's and the world's turtle services without Qt: drawing
// lists compiled for topoints, tovectors and glide, the table of drawing commands, and the
// shape-animation thread. Installed by logo-run; the program installs its Qt form
// (QtTurtleServices.h), which renders drawing lists as pictures as well.
#pragma once
#include "core/services/TurtleServices.h"

class tShapeStepper;

class tTurtleLayerServices : public tTurtleServices {
 public:
  void CompileDrawing(tLogoList* drawing, tNameCode primitive,
                      std::vector<tDrawingStroke>& items) override;
  void RegisterDrawingCommands() override;
  // Makes and starts gShapeAnimThread on the system clock with the graphics' stepper.
  void StartShapeAnimation() override;
  void SetAnimationPage(const void* page) override;
  void StopShapeAnimation() override;
  int32_t ActivePlans() override;

  // What the animation's steps do to graphics (the base: nothing). Set before start-up.
  tShapeStepper* stepper = nullptr;
};

tTurtleLayerServices& TurtleLayerServices();
