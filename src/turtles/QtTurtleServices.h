// The program's turtle services: those of the turtle layer without Qt, and the pictures of
// drawing lists (mouse cursors).
#pragma once
#include "turtles/base/TurtleLayer.h"

class tQtTurtleServices : public tTurtleLayerServices {
 public:
  // Evaluated as a template, rendered uncropped; ARGB with alpha 0 where nothing is drawn.
  void PictureFromDrawing(tLogoList* drawing, tNameCode primitive,
                          tPicturePixels& picture) override;
};

tQtTurtleServices& QtTurtleServices();
