/*
 * Joins the turtle layer to its Qt parts. Constructing the services installs the turtle graphics
 * and then hands the graphic stepper to the inherited part. A drawing list comes in as a Logo
 * value, is rendered to a colour image and a mask, and leaves as one block of ARGB pixels, row
 * after row.
 */
#include "turtles/QtTurtleServices.h"

#include "core/errors/Errors.h"
#include "core/services/ImageServices.h"
#include "core/values/LogoList.h"
#include "turtles/DrawingListPicture.h"
#include "turtles/TurtleClass.h"
#include "turtles/TurtleGraphics.h"

tQtTurtleServices::tQtTurtleServices() {
  InstallTurtleGraphics();
  // The animation thread these services start steps the shapes' frames.
  stepper = &GraphicStepper();
}

tlogoobject* tQtTurtleServices::TurtleClass() { return TurtleClassObject(); }

void tQtTurtleServices::RegisterTurtleClass() { ::RegisterTurtleClass(); }

void tQtTurtleServices::PictureFromDrawing(tLogoList* drawing, tNameCode primitive,
                                           tPicturePixels& picture) {
  tRenderedDrawing rendered;
  try {
    // Raised inside the try, so an empty drawing also gets the calling primitive as its error
    // word.
    if (!RenderDrawing(drawing, true, false, rendered)) RaiseValue(erEmptyImage, drawing);
  } catch (eLogoException& e) {
    e.SetErrorWord(primitive);
    throw;
  }
  picture.width = rendered.image.width();
  picture.height = rendered.image.height();
  picture.hotX = rendered.hotSpot.x;
  picture.hotY = rendered.hotSpot.y;
  picture.png.clear();
  picture.pixels.resize(size_t(picture.width) * size_t(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    const QRgb* colour = reinterpret_cast<const QRgb*>(rendered.image.constScanLine(y));
    const QRgb* mask = reinterpret_cast<const QRgb*>(rendered.mask.constScanLine(y));
    for (int x = 0; x < picture.width; ++x) {
      // A black mask pixel means drawn: colour 0x00FF8000 becomes 0xFFFF8000 there, and has alpha
      // 0 under any other mask colour.
      const bool shown = (mask[x] & 0xFFFFFF) == 0;
      picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)] =
          shown ? (colour[x] | 0xFF000000u) : (colour[x] & 0xFFFFFF);
    }
  }
}

tQtTurtleServices& QtTurtleServices() {
  static auto* services = new tQtTurtleServices();
  return *services;
}
