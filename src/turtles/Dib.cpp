/*
 * Decodes bitmap data held in memory into 32-bit images, writes images and masks as uncompressed
 * bitmap files, and converts between one-bit masks and black-and-white images. Both readers go
 * through ReadInfo, which checks the header, picture size and colour table before an image is
 * allocated, and then DecodePixels, which chooses run-length or plain row decoding. The decoders
 * index without further checks where ReadInfo has already fixed the range. Refused data throws
 * EInvalidGraphic, and a failed allocation throws std::bad_alloc. Bitmap rows normally run from
 * the bottom up while image lines run from the top down, so readers and writers reverse the order.
 */
#include "turtles/Dib.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;
constexpr size_t kFileHeaderSize = 14;

[[noreturn]] void Bad(const char* why) { throw EInvalidGraphic(why); }

// Little-endian reads, byte by byte, so the data needs no alignment. The caller must have checked
// that the bytes exist.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  // Each byte is widened first: 128 or more shifted by 24 places would not fit a signed int.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// One channel of a bit-field pixel scaled to 8 bits.
struct tField {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  // For the mask 0x07E0 the shift is 5 and the width is 32 - 21 - 5 = 6 bits. A zero mask leaves
  // everything 0.
  explicit tField(uint32_t m = 0) : mask(m) {
    if (!m) return;
    shift = std::countr_zero(m);
    bits = std::min(32 - std::countl_zero(m) - shift, 32);
  }
  // Narrow channels are stretched so that their maximum gives 255: in 5 bits, 31 gives 255 and 16
  // gives 16 * 255 / 31 = 131. Channels of 8 bits or more keep their top 8, so 1023 in 10 bits
  // gives 255. A channel without a mask reads as 0.
  int Of(uint32_t pixel) const {
    if (!mask) return 0;
    const uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return int(v >> (bits - 8));
    const uint32_t top = (uint32_t(1) << bits) - 1;
    return int(v * 255 / top);
  }
};

// What ReadInfo has checked and the decoders rely on. For 8 bits or fewer the table has exactly 1
// << bpp entries, so no index can run past it. The three fields are filled for bit-field and
// 16-bit pictures only.
struct tInfo {
  int64_t width = 0;
  int64_t height = 0;  // rows of the picture (the recorded height divided as asked)
  bool topDown = false;
  int bpp = 0;
  uint32_t compression = kBiRgb;
  std::vector<QRgb> table;  // the colour table, as many entries as index the pixels
  tField red, green, blue;
  size_t pixels = 0;        // offset of the pixel data
};

// Reads the info header at `at` and the colour table after it. `end` is the size of the data.
tInfo ReadInfo(const uint8_t* data, size_t size, size_t at, int heightDivisor) {
  // The order matters: size - at is unsigned and would wrap round if `at` lay past the end.
  if (size < at || size - at < 4) Bad("no bitmap header");
  const uint32_t hs = U32(data + at);
  if (hs < 12 || hs > size - at) Bad("bad bitmap header size");
  const uint8_t* h = data + at;
  tInfo info;
  bool core = false;
  size_t tableEntries = 0;
  uint32_t masks[3] = {0, 0, 0};
  size_t maskBytes = 0;
  // The 12-byte header has unsigned 16-bit sizes, no compression field and colour entries of 3
  // bytes instead of 4.
  if (hs == 12) {
    core = true;
    info.width = U16(h + 4);
    info.height = U16(h + 6);
    info.bpp = U16(h + 10);
  } else {
    // The bit count ends at byte 16, so a shorter header could not be read. Other lengths up to 64
    // that are not in the list below are handled as OS/2 headers.
    if (hs < 16) Bad("bad bitmap header size");
    const bool windows = hs == 40 || hs == 52 || hs == 56 || hs == 108 || hs == 124;
    if (!windows && hs > 64) Bad("unknown bitmap header");
    info.width = int32_t(U32(h + 4));
    const int32_t height = int32_t(U32(h + 8));
    if (height == INT32_MIN) Bad("bad bitmap height");
    // A negative height means that the top row comes first: -10 gives 10 rows with topDown set.
    info.topDown = height < 0;
    info.height = height < 0 ? -int64_t(height) : height;
    info.bpp = U16(h + 14);
    // A field beyond the header's own length is not read; it counts as uncompressed, or as no
    // recorded colour count.
    if (hs >= 20) info.compression = U32(h + 16);
    const uint32_t used = hs >= 36 ? U32(h + 32) : 0;
    if (!windows && info.compression != kBiRgb && info.compression != kBiRle8 &&
        info.compression != kBiRle4)
      Bad("unsupported OS/2 compression");
    if (info.compression == kBiBitfields || info.compression == kBiAlphaBitfields) {
      // Headers of 52 bytes or more contain the masks. After a 40-byte header they follow as 12 or
      // 16 extra bytes, and maskBytes moves the colour table behind them.
      if (hs >= 52) {
        for (int i = 0; i < 3; ++i) masks[i] = U32(h + 40 + 4 * i);
      } else {
        maskBytes = info.compression == kBiAlphaBitfields ? 16 : 12;
        if (size - at - hs < maskBytes) Bad("no bit fields");
        for (int i = 0; i < 3; ++i) masks[i] = U32(h + hs + 4 * size_t(i));
      }
    }
    if (used > 65536) Bad("bad colour count");
    tableEntries = used;
  }
  switch (info.bpp) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32:
      break;
    default:
      Bad("unsupported bit count");
  }
  switch (info.compression) {
    case kBiRgb:
      break;
    case kBiRle8:
      if (info.bpp != 8) Bad("RLE8 needs 8 bits");
      break;
    case kBiRle4:
      if (info.bpp != 4) Bad("RLE4 needs 4 bits");
      break;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (info.bpp != 16 && info.bpp != 32) Bad("bit fields need 16 or 32 bits");
      break;
    default:
      Bad("unsupported compression");
  }
  if (info.topDown && (info.compression == kBiRle8 || info.compression == kBiRle4))
    Bad("top-down RLE");
  // Divided before the size check, so a recorded height of 64 with divisor 2 is judged as 32 rows,
  // and a height of 1 becomes 0 and is refused.
  if (heightDivisor > 1) info.height /= heightDivisor;
  CheckPictureSize(info.width, info.height);
  // A count of 0 means a full table, 16 entries for 4 bits. Above 8 bits a recorded table gives no
  // colours, but its bytes are still skipped to reach the pixels.
  if (info.bpp <= 8 && tableEntries == 0) tableEntries = size_t(1) << info.bpp;
  const size_t entrySize = core ? 3 : 4;
  const size_t tableAt = at + hs + maskBytes;
  // Dividing the space left avoids a product that could overflow. tableAt cannot exceed size, as
  // the header and mask lengths were checked above.
  if ((size - tableAt) / entrySize < tableEntries) Bad("colour table cut short");
  if (info.bpp <= 8) {
    // A 4-bit picture with 10 recorded colours gets 16 entries, the last 6 black. Recorded entries
    // beyond 16 are ignored here but counted in info.pixels.
    const size_t n = std::min(tableEntries, size_t(1) << info.bpp);
    info.table.resize(size_t(1) << info.bpp, qRgb(0, 0, 0));
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* e = data + tableAt + i * entrySize;
      info.table[i] = qRgb(e[2], e[1], e[0]);
    }
  }
  if (info.compression == kBiBitfields || info.compression == kBiAlphaBitfields) {
    info.red = tField(masks[0]);
    info.green = tField(masks[1]);
    info.blue = tField(masks[2]);
  } else if (info.bpp == 16) {
    // Without masks, 16-bit pixels hold 5 bits for each channel, and the top bit is unused.
    info.red = tField(0x7C00);
    info.green = tField(0x03E0);
    info.blue = tField(0x001F);
  }
  info.pixels = tableAt + tableEntries * entrySize;
  return info;
}

// The caller must have made sure that stride times height bytes are there; nothing is checked
// here.
void DecodeRows(const tInfo& info, const uint8_t* p, size_t stride, QImage& out) {
  const int w = int(info.width), h = int(info.height);
  for (int r = 0; r < h; ++r) {
    const uint8_t* row = p + size_t(r) * stride;
    QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(info.topDown ? r : h - 1 - r));
    switch (info.bpp) {
      case 1: case 2: case 4: case 8: {
        const int bpp = info.bpp, perByte = 8 / bpp, top = (1 << bpp) - 1;
        for (int x = 0; x < w; ++x) {
          // The leftmost pixel sits in the highest bits: with 4 bits, x = 0 shifts by 4 and x = 1
          // by 0.
          const int shift = 8 - bpp * (x % perByte + 1);
          d[x] = info.table[size_t((row[x / perByte] >> shift) & top)];
        }
        break;
      }
      case 16:
        for (int x = 0; x < w; ++x) {
          const uint32_t v = U16(row + 2 * size_t(x));
          d[x] = qRgb(info.red.Of(v), info.green.Of(v), info.blue.Of(v));
        }
        break;
      case 24:
        for (int x = 0; x < w; ++x) {
          const uint8_t* s = row + 3 * size_t(x);
          d[x] = qRgb(s[2], s[1], s[0]);
        }
        break;
      default:  // 32
        // Blue, green and red come in that order, and the fourth byte is ignored.
        if (info.compression == kBiRgb) {
          for (int x = 0; x < w; ++x) {
            const uint8_t* s = row + 4 * size_t(x);
            d[x] = qRgb(s[2], s[1], s[0]);
          }
        } else {
          for (int x = 0; x < w; ++x) {
            const uint32_t v = U32(row + 4 * size_t(x));
            d[x] = qRgb(info.red.Of(v), info.green.Of(v), info.blue.Of(v));
          }
        }
        break;
    }
  }
}

// Run-length data; it must end with its end-of-bitmap mark. Pixels it never sets stay black.
// Runs are clipped to the picture as wholes, so the work is bounded by the pixels and the bytes.
size_t DecodeRle(const tInfo& info, const uint8_t* p, size_t n, QImage& out) {
  // Here y counts from the bottom row, which is enough because ReadInfo refuses top-down
  // run-length data. The result is the number of bytes read, end mark included.
  const int64_t w = info.width, h = info.height;
  const bool four = info.compression == kBiRle4;
  int64_t x = 0, y = 0;
  size_t i = 0;
  auto put = [&](int64_t at, uint8_t index) {
    if (at < w && y < h)
      reinterpret_cast<QRgb*>(out.scanLine(int(h - 1 - y)))[at] = info.table[index & (four ? 15 : 255)];
  };
  for (;;) {
    if (n - i < 2) Bad("run-length data without its end");
    const uint8_t count = p[i], second = p[i + 1];
    i += 2;
    if (count > 0) {
      // A run repeats one byte. In the 4-bit form its two halves alternate, so count 3 with 0x12
      // gives 1, 2, 1. When x is already past the width, stop lies before x and nothing is drawn.
      const int64_t stop = std::min(x + count, w);
      if (y < h)
        for (int64_t k = x; k < stop; ++k) {
          const int64_t j = k - x;
          put(k, four ? uint8_t((j & 1) ? second & 15 : second >> 4) : second);
        }
      x += count;
      continue;
    }
    if (second == 0) {
      x = 0;
      ++y;
    } else if (second == 1) {
      return i;
    } else if (second == 2) {
      // A delta moves right and up from the current place and leaves the pixels it passes over
      // untouched.
      if (n - i < 2) Bad("run-length delta cut short");
      x += p[i];
      y += p[i + 1];
      i += 2;
    } else {
      // Literal pixels are padded to an even number of bytes: 5 pixels of 4 bits take 3 bytes and
      // are stored in 4. Skipping the padding too keeps the next pair aligned.
      const size_t bytes = four ? (size_t(second) + 1) / 2 : second;
      const size_t padded = (bytes + 1) & ~size_t(1);
      if (n - i < padded) Bad("run-length data cut short");
      const int64_t stop = std::min(x + second, w);
      if (y < h)
        for (int64_t k = x; k < stop; ++k) {
          const int64_t j = k - x;
          const uint8_t b = p[i + size_t(four ? j / 2 : j)];
          put(k, four ? uint8_t((j & 1) ? b & 15 : b >> 4) : b);
        }
      x += second;
      i += padded;
    }
    // Far past the picture nothing more can land on it; the rest is still read to its end.
    if (x > w + 65536) x = w + 65536;
    if (y > h + 65536) y = h + 65536;
  }
}

QImage DecodePixels(const tInfo& info, const uint8_t* data, size_t size, size_t* after) {
  // Starts black because run-length data may leave pixels unset.
  QImage out = NewRgbImage(int(info.width), int(info.height), qRgb(0, 0, 0));
  if (info.pixels > size) Bad("no pixels");
  const uint8_t* p = data + info.pixels;
  const size_t left = size - info.pixels;
  if (info.compression == kBiRle8 || info.compression == kBiRle4) {
    const size_t used = DecodeRle(info, p, left, out);
    if (after) *after = info.pixels + used;
    return out;
  }
  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, and (240 + 31) / 32 * 4 gives
  // 32 bytes. The 64-bit arithmetic keeps the size check below from overflowing.
  const uint64_t stride = ((uint64_t(info.width) * uint64_t(info.bpp) + 31) / 32) * 4;
  if (stride * uint64_t(info.height) > left) Bad("pixels cut short");
  DecodeRows(info, p, size_t(stride), out);
  if (after) *after = info.pixels + size_t(stride * uint64_t(info.height));
  return out;
}

void Put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// File header and info header of a bottom-up bitmap with `colours` table entries.
std::string Headers(int w, int h, int bpp, uint32_t colours, uint32_t imageSize) {
  std::string s;
  // The pixels start at 54 without a table and at 62 with two colours. The caller must append
  // exactly that many table entries and then the rows.
  const uint32_t offBits = uint32_t(kFileHeaderSize + 40 + 4 * colours);
  s.reserve(offBits + imageSize);
  s += "BM";
  Put32(s, offBits + imageSize);
  Put32(s, 0);
  Put32(s, offBits);
  Put32(s, 40);
  Put32(s, uint32_t(w));
  Put32(s, uint32_t(h));
  Put16(s, 1);
  Put16(s, uint32_t(bpp));
  Put32(s, kBiRgb);
  Put32(s, imageSize);
  Put32(s, 0);
  Put32(s, 0);
  Put32(s, colours);
  Put32(s, 0);
  return s;
}

}  // namespace

// The sides are tested before the area, so the product is formed only from values already within
// the side limit.
void CheckPictureSize(int64_t width, int64_t height) {
  if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide ||
      width * height > kMaxPictureArea)
    Bad("picture size out of range");
}

QImage NewRgbImage(int width, int height, QRgb fill) {
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) throw std::bad_alloc();
  image.fill(fill);
  return image;
}

QImage NewMaskImage(int width, int height, int bit) {
  QImage mask(width, height, QImage::Format_Mono);
  if (mask.isNull()) throw std::bad_alloc();
  // Index 0 is black and 1 is white, the same order as the table WriteMaskFile writes.
  mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  mask.fill(bit ? 1 : 0);
  return mask;
}

QImage ReadBitmapFile(const uint8_t* data, size_t size) {
  // The length is tested first; it also covers the pixel offset read from byte 10 below.
  if (size < kFileHeaderSize || data[0] != 'B' || data[1] != 'M') Bad("not a bitmap file");
  tInfo info = ReadInfo(data, size, kFileHeaderSize, 1);
  // The recorded offset of the pixels, unless it points into the headers (writers that leave
  // it 0); one at or past the end leaves no pixels to read.
  const uint32_t offBits = U32(data + 10);
  if (offBits >= size) Bad("pixels past the end");
  // If the headers end at 54, a recorded 0 leaves 54 in place, while 70 skips a gap of 16 bytes.
  if (offBits >= info.pixels) info.pixels = offBits;
  return DecodePixels(info, data, size, nullptr);
}

// The data starts at the info header, and the pixels must follow the colour table directly.
// `after`, when given, receives the offset just past them, counted from `data`, so a caller can
// read on from there.
QImage ReadDib(const uint8_t* data, size_t size, int heightDivisor, size_t* after) {
  const tInfo info = ReadInfo(data, size, 0, heightDivisor);
  return DecodePixels(info, data, size, after);
}

std::string WriteBitmapFile(const QImage& source) {
  // Both 32-bit formats can be read as QRgb directly. Alpha is not written.
  const QImage image = source.format() == QImage::Format_RGB32 || source.format() ==
                       QImage::Format_ARGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
  const int w = image.width(), h = image.height();
  // Rounded up to 4 bytes: a width of 5 needs 15 and takes 16. The padding stays zero, as the loop
  // writes only the first 3 * w bytes of `row`.
  const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
  // The 64 bytes kept free leave room for the headers and table, at most 62 bytes, so the total
  // size still fits its 32-bit field.
  if (w < 1 || h < 1 || stride * size_t(h) > size_t(INT32_MAX) - 64)
    throw EInvalidGraphic("picture too large to write");
  std::string s = Headers(w, h, 24, 0, uint32_t(stride * size_t(h)));
  std::string row(stride, '\0');
  for (int y = h - 1; y >= 0; --y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      row[3 * size_t(x)] = char(qBlue(src[x]));
      row[3 * size_t(x) + 1] = char(qGreen(src[x]));
      row[3 * size_t(x) + 2] = char(qRed(src[x]));
    }
    s += row;
  }
  return s;
}

std::string WriteMaskFile(const QImage& mask) {
  const int w = mask.width(), h = mask.height();
  const size_t stride = ((size_t(w) + 31) / 32) * 4;
  if (w < 1 || h < 1 || stride * size_t(h) > size_t(INT32_MAX) - 64)
    throw EInvalidGraphic("mask too large to write");
  std::string s = Headers(w, h, 1, 2, uint32_t(stride * size_t(h)));
  // The two colours announced to Headers, black for 0 and white for 1.
  Put32(s, 0x00000000);
  Put32(s, 0x00FFFFFF);
  // Format_Mono already has the file's bit order, leftmost pixel in the highest bit, so its rows
  // are copied without consulting its colour table.
  const bool plain = mask.format() == QImage::Format_Mono;
  std::string row(stride, '\0');
  for (int y = h - 1; y >= 0; --y) {
    // The pixel loop below only sets bits, so the previous row must be cleared first.
    std::fill(row.begin(), row.end(), '\0');
    if (plain) {
      // For a width of 10 this copies 2 bytes; 0xFF00 >> 2 then has the low byte 0xC0, which keeps
      // pixels 8 and 9.
      std::memcpy(row.data(), mask.constScanLine(y), (size_t(w) + 7) / 8);
      // Bits past the width are left clear.
      if (w % 8) row[size_t(w / 8)] = char(uint8_t(row[size_t(w / 8)]) & uint8_t(0xFF00 >> (w % 8)));
    } else {
      // Only exact white sets a bit; any other colour counts as black.
      for (int x = 0; x < w; ++x)
        if ((mask.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) row[size_t(x / 8)] |= char(0x80 >> (x % 8));
    }
    s += row;
  }
  return s;
}

// Exact white becomes 1 and everything else stays 0, with alpha ignored. Pixel 10, for example,
// sets 0x20 in byte 1.
QImage MaskFromImage(const QImage& source) {
  const QImage image = source.format() == QImage::Format_RGB32
                           ? source
                           : source.convertToFormat(QImage::Format_RGB32);
  QImage mask = NewMaskImage(image.width(), image.height(), 0);
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uint8_t* d = mask.scanLine(y);
    for (int x = 0; x < image.width(); ++x)
      if ((s[x] & 0xFFFFFF) == 0xFFFFFF) d[x >> 3] |= uint8_t(0x80 >> (x & 7));
  }
  return mask;
}

// Reads the raw bits, so the mask must have one bit per pixel with the leftmost highest, as
// NewMaskImage makes it.
QImage MaskToImage(const QImage& mask) {
  QImage out = NewRgbImage(mask.width(), mask.height(), qRgb(0, 0, 0));
  for (int y = 0; y < mask.height(); ++y) {
    const uint8_t* s = mask.constScanLine(y);
    QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < mask.width(); ++x)
      if (s[x >> 3] & (0x80 >> (x & 7))) d[x] = qRgb(255, 255, 255);
  }
  return out;
}
