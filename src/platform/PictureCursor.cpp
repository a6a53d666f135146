// Cursors from pictures: fitting, the two kinds of planes and the Qt cursors made of them.
#include "platform/PictureCursor.h"

#include <QBitmap>
#include <QPixmap>
#include <algorithm>

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kSilver = 0xFFC0C0C0u;

QImage Plane(QRgb fill) {
  QImage p(kCursorSize, kCursorSize, QImage::Format_RGB32);
  p.fill(fill);
  return p;
}

QImage AsRgb(const QImage& image) {
  return image.format() == QImage::Format_RGB32 ? image
                                                : image.convertToFormat(QImage::Format_RGB32);
}

// Alpha is ignored: opaque black, 0xFF000000, counts as a clear bit.
bool IsSet(const QImage& plane, int x, int y) { return (plane.pixel(x, y) & 0xFFFFFF) != 0; }

// The source put into the plane: unscaled at the corner when it fits, else shrunk onto white
// into min(w, size) x min(h, size), every cursor pixel the AND of the source pixels it covers
// (so shrinking keeps thin black lines, as the black-on-white stretch does).
void FitInto(QImage& plane, const QImage& source) {
  // The loops below read whole 32-bit pixels from the scan lines, which only this format allows.
  const QImage src = AsRgb(source);
  const int w = src.width(), h = src.height();
  // A null image has size 0 x 0 and leaves the plane with its fill colour.
  if (w <= 0 || h <= 0) return;
  if (w <= kCursorSize && h <= kCursorSize) {
    for (int y = 0; y < h; ++y) {
      const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
      QRgb* d = reinterpret_cast<QRgb*>(plane.scanLine(y));
      std::copy(s, s + w, d);
    }
    return;
  }
  // Each axis shrinks by itself, without keeping the proportions: a 64 x 16 picture becomes 32 x
  // 16.
  const int fw = std::min(w, kCursorSize), fh = std::min(h, kCursorSize);
  for (int y = 0; y < fh; ++y) {
    // The source rows sy0 up to, not including, sy1 fall on cursor row y, and each span starts
    // where the last one ended. With h = 48, row 0 takes source row 0 (0 to 1) and row 1 takes
    // rows 1 and 2 (1 to 3).
    const int sy0 = int(int64_t(y) * h / fh);
    const int sy1 = std::max(sy0 + 1, int(int64_t(y + 1) * h / fh));
    QRgb* d = reinterpret_cast<QRgb*>(plane.scanLine(y));
    for (int x = 0; x < fw; ++x) {
      const int sx0 = int(int64_t(x) * w / fw);
      const int sx1 = std::max(sx0 + 1, int(int64_t(x + 1) * w / fw));
      // White has every bit set, so it is the neutral start of the AND: white pixels leave v alone
      // and a single black one makes it black.
      QRgb v = kWhite;
      for (int sy = sy0; sy < sy1; ++sy) {
        const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
        for (int sx = sx0; sx < sx1; ++sx) v &= s[sx];
      }
      d[x] = v | 0xFF000000u;
    }
  }
}

QImage Fitted(const QImage& source, QRgb fill) {
  QImage plane = Plane(fill);
  FitInto(plane, source);
  return plane;
}

// The hot spot follows a shrunk picture; it stays on the cursor.
QPoint ScaledHotspot(QPoint hot, QSize size) {
  int x = hot.x(), y = hot.y();
  // The same ratio as the picture's: x = 40 in a 64 wide picture becomes 40 * 32 / 64 = 20. A
  // picture that fits keeps its hot spot, and the clamp then brings, say, 50 down to 31 and -3 up
  // to 0.
  if (kCursorSize < size.width()) x = int(int64_t(x) * kCursorSize / size.width());
  if (kCursorSize < size.height()) y = int(int64_t(y) * kCursorSize / size.height());
  return QPoint(std::clamp(x, 0, kCursorSize - 1), std::clamp(y, 0, kCursorSize - 1));
}

// The part of the cursor a picture of the size covers once fitted.
QSize FittedSize(QSize size) {
  return QSize(std::clamp(size.width(), 0, kCursorSize), std::clamp(size.height(), 0, kCursorSize));
}

bool SameColour(QRgb a, QRgb b) { return ((a ^ b) & 0xFFFFFF) == 0; }

QImage MonoImage() {
  QImage m(kCursorSize, kCursorSize, QImage::Format_Mono);
  // White at 0 and black at 1 match Qt's color0 and color1, so the indices set later are the
  // bitmap bits themselves.
  m.setColor(0, kWhite);
  m.setColor(1, kBlack);
  m.fill(0);
  return m;
}

}  // namespace

QImage DIBToBitmap(const QImage& dib) {
  if (dib.isNull()) return QImage();
  // Depth 1 covers both bit orders, so Format_MonoLSB becomes Format_Mono too.
  if (dib.depth() == 1) return dib.convertToFormat(QImage::Format_Mono);
  return dib.convertToFormat(QImage::Format_RGB32);
}

tColourCursorPlanes ColourCursorPlanes(QPoint hotspot, const QImage& image, const QImage& mask) {
  tColourCursorPlanes planes;
  planes.colour = Fitted(image, kBlack);
  if (!mask.isNull()) {
    // The mask is fitted by its own size, not the picture's; what it does not cover stays white,
    // so transparent.
    planes.mask = Fitted(mask, kWhite);
  } else {
    // Opaque over the fitted picture only.
    planes.mask = Plane(kWhite);
    // A black picture of the same size goes through the same fitting, so it covers exactly the
    // pixels the image does: 20 x 10 for a 20 x 10 image, 32 x 16 for a 64 x 16 one.
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(kBlack);
    FitInto(planes.mask, opaque);
  }
  planes.hotspot = ScaledHotspot(hotspot, image.size());
  return planes;
}

tMonoCursorPlanes MonochromeCursorPlanes(QPoint hotspot, const QImage& image, const QImage& mask) {
  // The picture is shrunk first, then split into its white, light grey and black pixels.
  const QImage fitted = Fitted(image, kBlack);
  const QSize area = FittedSize(image.size());
  // Filled with black, unlike the colour kind's mask, because a set pixel here flips the AND bit:
  // beyond the mask nothing must flip.
  const QImage fittedMask = mask.isNull() ? QImage() : Fitted(mask, kBlack);
  tMonoCursorPlanes planes{Plane(kBlack), Plane(kBlack), ScaledHotspot(hotspot, image.size())};
  for (int y = 0; y < kCursorSize; ++y)
    for (int x = 0; x < kCursorSize; ++x) {
      // The plane is padded with black, which would otherwise count as black picture pixels and
      // show around a small picture.
      const bool inside = x < area.width() && y < area.height();
      const QRgb c = fitted.pixel(x, y);
      const bool w = inside && SameColour(c, kWhite), g = inside && SameColour(c, kSilver),
                 k = inside && SameColour(c, kBlack);
      bool a = !(k || w);
      // The flip changes the meaning of each (AND, XOR) pair: black (0, 0) becomes transparent (1,
      // 0), white (0, 1) becomes inverting (1, 1), light grey (1, 1) becomes white (0, 1) and
      // another colour (1, 0) becomes black (0, 0).
      if (!fittedMask.isNull() && IsSet(fittedMask, x, y)) a = !a;
      planes.andPlane.setPixel(x, y, a ? kWhite : kBlack);
      planes.xorPlane.setPixel(x, y, (g || w) ? kWhite : kBlack);
    }
  return planes;
}

QImage ColourCursorImage(const tColourCursorPlanes& planes) {
  QImage out(kCursorSize, kCursorSize, QImage::Format_ARGB32);
  for (int y = 0; y < kCursorSize; ++y)
    for (int x = 0; x < kCursorSize; ++x)
      out.setPixel(x, y, IsSet(planes.mask, x, y) ? 0u : (planes.colour.pixel(x, y) | 0xFF000000u));
  return out;
}

void MonochromeCursorBitmaps(const tMonoCursorPlanes& planes, QImage& bitmap, QImage& mask) {
  bitmap = MonoImage();
  mask = MonoImage();
  for (int y = 0; y < kCursorSize; ++y)
    for (int x = 0; x < kCursorSize; ++x) {
      const bool a = IsSet(planes.andPlane, x, y), xr = IsSet(planes.xorPlane, x, y);
      // An inverting pixel (1, 1) gets bitmap 1 and mask 1, the same as black. Bitmap 1 with mask
      // 0, whose look depends on the platform in Qt, cannot arise: bitmap 1 needs equal bits, and
      // those set the mask as well.
      bitmap.setPixel(x, y, a == xr ? 1 : 0);
      mask.setPixel(x, y, (!a || xr) ? 1 : 0);
    }
}

QCursor CreateCursorFromImage(int hotX, int hotY, const QImage& image, const QImage& mask,
                              bool colour) {
  if (colour) {
    const tColourCursorPlanes planes = ColourCursorPlanes(QPoint(hotX, hotY), image, mask);
    // The hot spot comes from the planes, not from hotX and hotY, since it was scaled and clamped
    // with the picture.
    return QCursor(QPixmap::fromImage(ColourCursorImage(planes)), planes.hotspot.x(),
                   planes.hotspot.y());
  }
  const tMonoCursorPlanes planes = MonochromeCursorPlanes(QPoint(hotX, hotY), image, mask);
  QImage bitmap, bitmapMask;
  MonochromeCursorBitmaps(planes, bitmap, bitmapMask);
  return QCursor(QBitmap::fromImage(bitmap), QBitmap::fromImage(bitmapMask), planes.hotspot.x(),
                 planes.hotspot.y());
}
