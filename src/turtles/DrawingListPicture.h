// Pictures rendered from drawing lists: tool-button faces, mouse cursors and images made of
// drawing lists take these pixels.
#pragma once
#include <QImage>
#include <cstdint>

#include "core/support/IntGeometry.h"

class tlogoobject;

// The largest picture a drawing renders into, as for pictures read from files.
constexpr int64_t kMaxDrawingPictureSide = 16384;
constexpr int64_t kMaxDrawingPictureArea = int64_t(1) << 26;

struct tRenderedDrawing {
  QImage image;      // RGB32, black where nothing is drawn
  QImage mask;       // RGB32, white (transparent) where nothing is drawn, else black
  tIntPoint hotSpot;  // the origin relative to the uncropped bounds
};

// The drawing list (erExpectList (6) for another value), first evaluated as a template when
// asked, compiled with the default font and no pen at (0, 0), painted at its bounds; with crop
// one pixel is cut off every side. False when the drawing has no items. A picture beyond the
// side or area limit raises erMinMax (26).
bool RenderDrawing(tlogoobject* value, bool evaluate, bool crop, tRenderedDrawing& out);
