/*
 * Picks one picture out of an icon or cursor directory and flattens it onto white, and also reads
 * single PNGs. ReadIcon checks that each entry lies inside the input and has a readable header,
 * then chooses one and decodes only that, through PngOverWhite or BitmapOverWhite.
 * PictureHeaderSize serves both the choice and ReadPng, so sizes are known before pixels are made.
 * Entries point into the caller's bytes and own nothing.
 */
#include "turtles/IconFile.h"

#include <QByteArray>
#include <cstring>
#include <vector>

#include "turtles/Dib.h"

namespace {

[[noreturn]] void Bad(const char* why) { throw EInvalidGraphic(why); }

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t B32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bool IsPng(const uint8_t* p, size_t n) { return n >= 8 && std::memcmp(p, kPngSignature, 8) == 0; }

struct tEntry {
  int64_t width = 0, height = 0;
  int depth = 0;
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// The entry's size and depth from its own header (the directory's bytes are often wrong).
bool Describe(tEntry& e) {
  int32_t depth = 0;
  if (!PictureHeaderSize(e.data, e.size, e.width, e.height, &depth)) return false;
  // A bitmap's recorded height counts its AND mask too.
  if (!IsPng(e.data, e.size)) e.height /= 2;
  // A negative height stays negative after the halving (-64 gives -32), so ReadIcon never picks
  // such an entry.
  e.depth = depth;
  return true;
}

// The PNG entry over white.
QImage PngOverWhite(const tEntry& e) {
  const QImage argb = ReadPng(e.data, e.size);
  QImage out = NewRgbImage(argb.width(), argb.height(), qRgb(255, 255, 255));
  for (int y = 0; y < argb.height(); ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      const int a = qAlpha(s[x]);
      // Rounds to nearest: c = 100 at a = 128 gives (12800 + 32385 + 127) / 255 = 177; a = 0 gives
      // 255 and a = 255 gives c itself.
      auto mix = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
      d[x] = qRgb(mix(qRed(s[x])), mix(qGreen(s[x])), mix(qBlue(s[x])));
    }
  }
  return out;
}

// A bitmap entry: the XOR image, then the AND mask; drawn over white, a pixel the AND mask
// keeps shows white XOR the image, one it clears shows the image. A 32-bit image with alpha is
// blended over white instead.
QImage BitmapOverWhite(const tEntry& e) {
  size_t after = 0;
  QImage image = ReadDib(e.data, e.size, 2, &after);
  const int w = image.width(), h = image.height();
  if (e.depth == 32) {
    // The alpha bytes are lost by the RGB32 reader: read them from the rows themselves.
    const uint32_t hs = U32(e.data);
    const size_t stride = size_t(w) * 4;
    const uint8_t* rows = e.data + hs;
    bool alpha = false;
    // The first test keeps the subtraction from wrapping; when rows are missing, the AND mask
    // decides instead.
    if (hs <= e.size && (e.size - hs) / stride >= size_t(h)) {
      for (int y = 0; y < h && !alpha; ++y)
        for (int x = 0; x < w; ++x)
          if (rows[size_t(y) * stride + 4 * size_t(x) + 3]) {
            alpha = true;
            break;
          }
      // Fourth bytes that are all zero mean no alpha was recorded; blending would give plain
      // white, so such an image goes on to the AND mask.
      if (alpha) {
        for (int y = 0; y < h; ++y) {
          // Rows are stored bottom-up, so output row 0 comes from stored row h - 1; a pixel's
          // bytes run blue, green, red, alpha.
          const uint8_t* s = rows + size_t(h - 1 - y) * stride;
          QRgb* d = reinterpret_cast<QRgb*>(image.scanLine(y));
          for (int x = 0; x < w; ++x, s += 4) {
            const int a = s[3];
            auto mix = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            d[x] = qRgb(mix(s[2]), mix(s[1]), mix(s[0]));
          }
        }
        return image;
      }
    }
  }
  // Mask rows are padded to 4 bytes: 32 pixels take 4, 33 take 8. A mask cut short is ignored as a
  // whole.
  const size_t stride = ((size_t(w) + 31) / 32) * 4;
  const bool haveMask = after <= e.size && (e.size - after) / stride >= size_t(h);
  for (int y = 0; y < h; ++y) {
    const uint8_t* m = haveMask ? e.data + after + size_t(h - 1 - y) * stride : nullptr;
    QRgb* d = reinterpret_cast<QRgb*>(image.scanLine(y));
    // The leftmost pixel is the top bit: x = 10 tests 0x20 of byte 1. Under a set bit black turns
    // white and white turns black.
    for (int x = 0; x < w; ++x)
      if (m && (m[x >> 3] & (0x80 >> (x & 7)))) d[x] = (d[x] ^ 0xFFFFFFu) | 0xFF000000u;
  }
  return image;
}

}  // namespace

bool PictureHeaderSize(const uint8_t* data, size_t size, int64_t& width, int64_t& height,
                       int32_t* depth) {
  int32_t bits = 0;
  if (IsPng(data, size)) {
    if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    width = B32(data + 16);
    height = B32(data + 20);
    // Reported for every PNG whatever its own depth, so in ReadIcon a PNG ranks level with a
    // 32-bit bitmap.
    bits = 32;
  } else {
    if (size < 16) return false;
    const uint32_t hs = U32(data);
    if (hs == 12) {
      width = U16(data + 4);
      height = U16(data + 6);
      bits = U16(data + 10);
    } else {
      width = int32_t(U32(data + 4));
      height = int32_t(U32(data + 8));
      bits = U16(data + 14);
    }
  }
  if (depth) *depth = bits;
  return true;
}

QImage ReadPng(const uint8_t* data, size_t size) {
  int64_t width = 0, height = 0;
  if (!IsPng(data, size) || !PictureHeaderSize(data, size, width, height)) Bad("not a PNG");
  CheckPictureSize(width, height);
  QImage png;
  if (!png.loadFromData(data, int(size), "PNG") || png.isNull()) Bad("bad PNG");
  if (png.width() != width || png.height() != height) Bad("bad PNG");
  return png.convertToFormat(QImage::Format_ARGB32);
}

QImage ReadIcon(const uint8_t* data, size_t size) {
  if (size < 6 || U16(data) != 0 || (U16(data + 2) != 1 && U16(data + 2) != 2))
    Bad("not an icon file");
  const size_t count = U16(data + 4);
  if (count == 0 || (size - 6) / 16 < count) Bad("icon directory cut short");
  std::vector<tEntry> entries;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* d = data + 6 + 16 * i;
    const uint32_t bytes = U32(d + 8), offset = U32(d + 12);
    // Testing offset first keeps size - offset from wrapping. One bad entry rejects the whole
    // file, even when another could be used.
    if (offset > size || bytes > size - offset) Bad("icon entry outside the file");
    tEntry e;
    e.data = data + offset;
    e.size = bytes;
    if (!Describe(e)) Bad("bad icon entry");
    entries.push_back(e);
  }
  // Entries of a size no picture can have are no candidates.
  auto fits = [](const tEntry& e) {
    return e.width >= 1 && e.height >= 1 && e.width <= kMaxPictureSide &&
           e.height <= kMaxPictureSide && e.width * e.height <= kMaxPictureArea;
  };
  const tEntry* best = nullptr;
  // An exact 32 x 32 entry wins over larger ones; at equal depth the earlier one stays, as the
  // comparison is strict.
  for (const tEntry& e : entries)
    if (e.width == 32 && e.height == 32 && (!best || e.depth > best->depth)) best = &e;
  // Area decides before depth: 48 x 48 at 8 bits (2304 pixels) beats 16 x 16 at 32 bits (256).
  if (!best)
    for (const tEntry& e : entries)
      if (fits(e) && (!best || e.width * e.height > best->width * best->height ||
                      (e.width * e.height == best->width * best->height && e.depth > best->depth)))
        best = &e;
  if (!best) Bad("no icon entry of a usable size");
  return IsPng(best->data, best->size) ? PngOverWhite(*best) : BitmapOverWhite(*best);
}
