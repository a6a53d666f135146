// What the core, the world and the window layer ask of the turtle layer: compiled drawing lists
// (topoints, tovectors, glide), the Turtle class whose group calls serve an empty ask list, its
// steps of the start-up, and the shape animation's page and end. Without turtles a drawing list
// cannot be compiled: the primitive that asks raises "I don't know how to" naming itself.
#pragma once
#include <vector>

#include "core/services/Service.h"
#include "core/support/LogoTypes.h"

class tLogoList;
class tlogoobject;
struct tDrawingStroke;
struct tPicturePixels;

class tTurtleServices {
 public:
  virtual ~tTurtleServices() = default;

  // Compiles an evaluated drawing list into its items, in order; errors name the primitive.
  // Absent: erDoNotKnowHowTo (25) naming the primitive.
  virtual void CompileDrawing(tLogoList* drawing, tNameCode primitive,
                              std::vector<tDrawingStroke>& items);
  // The drawing list rendered as a picture with a mask, its origin the hot spot (a cursor);
  // raises the errors of drawing lists. Absent: erDoNotKnowHowTo (25) naming the primitive.
  virtual void PictureFromDrawing(tLogoList* drawing, tNameCode primitive, tPicturePixels& picture);
  // The number of active plans of the shape animation (.planned). Absent: 0.
  virtual int32_t ActivePlans();
  // The Turtle class prototype. Absent: nil (then the world's object named class.turtle).
  virtual tlogoobject* TurtleClass();
  // Steps of the start-up, in its order. Absent: nothing.
  virtual void RegisterTurtleClass();
  virtual void RegisterDrawingCommands();
  virtual void StartShapeAnimation();
  // The shape animation: the page shown now (its shapes animate, the others wait), and its
  // end with the window form. Absent: nothing.
  virtual void SetAnimationPage(const void* page);
  virtual void StopShapeAnimation();
};

inline constexpr tWorldServiceSlot<tTurtleServices, kPartTurtleServices> gTurtleServices{};
inline tTurtleServices& TurtleServices() { return gTurtleServices.Get(); }
