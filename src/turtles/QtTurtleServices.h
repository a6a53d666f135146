// The program's turtle services: those of the turtle layer without Qt, the pictures of drawing
// lists (mouse cursors) and the Turtle class. Making them installs the shapes' vector lists and
// the animation's steps.
#pragma once
#include "turtles/base/TurtleLayer.h"

class tQtTurtleServices : public tTurtleLayerServices {
 public:
  // Evaluated as a template, rendered uncropped; ARGB with alpha 0 where nothing is drawn.
  void PictureFromDrawing(tLogoList* drawing, tNameCode primitive,
                          tPicturePixels& picture) override;
  tlogoobject* TurtleClass() override;
  void RegisterTurtleClass() override;
  tQtTurtleServices();
};

tQtTurtleServices& QtTurtleServices();
