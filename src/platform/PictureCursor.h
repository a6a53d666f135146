// Mouse cursors made from pictures: the colour kind (a colour plane and a mask) and the classic
// monochrome kind (an AND plane and an XOR plane), each fitted into the 32 x 32 cursor: a
// smaller picture sits unscaled in the top-left corner, a larger one is shrunk to fit (its hot
// spot with it). Outside the fitted picture both kinds are transparent.
//
// The planes are plain QImage work and may be made on any thread; a QCursor is made, kept and
// dropped on the GUI thread only.
#pragma once
#include <QCursor>
#include <QImage>
#include <QPoint>

inline constexpr int kCursorSize = 32;

// A device bitmap copy of a picture's pixels: 1-bit stays 1-bit (Format_Mono), everything else
// becomes RGB32. A null image for none.
QImage DIBToBitmap(const QImage& dib);

// The planes of a colour cursor: the colour plane (RGB32; black where nothing shows) and the
// mask (RGB32; white is transparent, black opaque), both kCursorSize square, and the hot spot.
struct tColourCursorPlanes {
  QImage colour;
  QImage mask;
  QPoint hotspot;
};
// The planes of a monochrome cursor, RGB32 with white for a set bit: per pixel (AND, XOR) is
// (0, 0) black, (0, 1) white, (1, 0) transparent, (1, 1) the screen inverted.
struct tMonoCursorPlanes {
  QImage andPlane;
  QImage xorPlane;
  QPoint hotspot;
};

// The image (any format; black under transparent pixels) with its mask (a null image for none;
// white is transparent) and the hot spot in image pixels. Without a mask the fitted picture is
// opaque and the rest of the cursor transparent.
tColourCursorPlanes ColourCursorPlanes(QPoint hotspot, const QImage& image, const QImage& mask);
// Black pixels show black, white ones white, light grey (192, 192, 192) inverts the screen and
// every other colour is transparent; a transparent mask pixel over black makes it transparent.
tMonoCursorPlanes MonochromeCursorPlanes(QPoint hotspot, const QImage& image, const QImage& mask);

// The colour cursor's picture as Qt shows it: ARGB32, alpha 0 where the mask is transparent.
QImage ColourCursorImage(const tColourCursorPlanes& planes);
// The monochrome cursor as Qt's two bitmaps take it (1 is Qt::color1): bitmap 1 and mask 1
// black, bitmap 0 and mask 1 white, mask 0 transparent. X11 cursors cannot invert, so the
// inverting pixels show black.
void MonochromeCursorBitmaps(const tMonoCursorPlanes& planes, QImage& bitmap, QImage& mask);

// A cursor of the picture: the colour kind when `colour` is set, else the monochrome kind. On the
// GUI thread only, where Qt's cursors live.
QCursor CreateCursorFromImage(int hotX, int hotY, const QImage& image, const QImage& mask,
                              bool colour);
