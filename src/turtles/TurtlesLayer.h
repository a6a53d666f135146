// The turtle layer's state on Qt in one object: the class code of turtles, the image
// primitives' table, the built-in turtle's image, the floating picture, the shape animation and
// the vector shapes installed, the pictures' registry, the picture formats and the clipboard.
// The wiring installs the program's (app/ServiceWiring.cpp); tests and runs without it use the
// layer's own (platform/LayerSlot.h). The animation thread and its lock are the turtle
// services' (turtles/base/TurtleLayer.h), which logo-run has without Qt.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/services/Service.h"
#include "core/support/LogoTypes.h"
#include "platform/LayerSlot.h"
#include "turtles/LogoClipboard.h"
#include "turtles/PictureFormats.h"
#include "turtles/VectorShapes.h"

class TDIB;
class tLogoImage;
class tLogoTab;
class tShapeAnimation;
class tSizeableTurtle;

struct tTurtlesLayer {
  tNameCode turtleCode = 0;              // interned on first use (LogoTurtle.cpp)
  tLogoTab* imagePrimTable = nullptr;    // shared by every image; nil until registered
  tLogoImage* defaultTurtle = nullptr;   // one reference, kept for the whole run
  tSizeableTurtle* floating = nullptr;   // the floating picture of a selection, if any
  tShapeAnimation* animation = nullptr;  // what plans the graphics' steps (LogoGraphic.cpp)
  tServiceSlot<tVectorShapes> vectorShapes;
  std::unordered_map<TDIB*, int32_t> pictures;  // one count per bitmap (LogoPicture.cpp)
  std::vector<tPictureFormat> pictureFormats;   // filled on first use (PictureFormats.cpp)
  TClipboard clipboard;                         // the one clipboard of the program
};

// The layer's state: the installed object, else the layer's own.
tTurtlesLayer& TurtlesLayer();
void InstallTurtlesLayer(tTurtlesLayer* layer);
