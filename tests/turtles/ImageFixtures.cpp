/*
 * Builds picture files in memory as byte strings, mostly field by field in little-endian order,
 * leaving JPEG, deflate and PNG coding to libjpeg, zlib and Qt. The bitmap writer also serves the
 * LGW and LGF forms, which embed its output whole, while icons lay out their own bitmaps because a
 * mask follows the colours. LGF data nests from the inside out: picture chunks go into an image
 * payload, and the container counts and joins finished chunks. The GIF writer appends to one
 * growing string, so its calls must come in file order, with Finish last.
 */
#include "tests/turtles/ImageFixtures.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <zlib.h>

#include <QBuffer>
#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

namespace fixtures {

namespace {

// Keeps the low 16 bits, low byte first: 0x1234 goes out as 34 12. Higher bits are dropped without
// an error.
void Put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// Collects the distinct colours in order of first appearance, from the top row down whatever row
// order the file will use. Alpha is forced to 255 here and in IndexOf, so pixels that differ only
// in alpha share an entry. The limit is checked after the scan: a third colour at 1 bpp throws.
std::vector<QRgb> PaletteOf(const QImage& image, int bpp) {
  std::vector<QRgb> palette;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y) | 0xFF000000u;
      bool found = false;
      for (QRgb p : palette) found = found || p == c;
      if (!found) palette.push_back(c);
    }
  if (palette.size() > (size_t(1) << bpp)) throw std::runtime_error("too many colours for depth");
  return palette;
}

// The position in the palette is the pixel value written to the file. The fallback 0 is not
// reached for a colour of the picture the palette was made from.
int IndexOf(const std::vector<QRgb>& palette, QRgb c) {
  for (size_t i = 0; i < palette.size(); ++i)
    if (palette[i] == (c | 0xFF000000u)) return int(i);
  return 0;
}

// Scales an 8-bit channel to the width of its mask and moves it into place. With value 200 and
// mask 0x07E0 the shift is 5 and the width 6, so 200 >> 2 = 50 and 50 << 5 = 0x0640. The set bits
// of the mask must be contiguous, since the width is counted from the lowest one up to the first
// gap. A zero mask returns early because the search for its lowest bit would not end.
uint32_t PackField(int value, uint32_t mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!(mask & (1u << shift))) ++shift;
  // The bound of 32 stops the count for a mask that reaches the top bit, such as 0xFF000000.
  int bits = 0;
  while (shift + bits < 32 && (mask & (1u << (shift + bits)))) ++bits;
  const uint32_t v = bits >= 8 ? uint32_t(value) << (bits - 8) : uint32_t(value) >> (8 - bits);
  return (v << shift) & mask;
}

// Run-length rows: runs of one index encoded, three or more single pixels in absolute mode.
std::string RleRows(const std::vector<std::vector<int>>& rows, bool four) {
  std::string out;
  for (const std::vector<int>& row : rows) {
    size_t i = 0;
    while (i < row.size()) {
      // A run stops at 255 because its count is one byte; a longer one continues as a further
      // pair.
      size_t run = 1;
      while (i + run < row.size() && row[i + run] == row[i] && run < 255) ++run;
      if (run == 1) {
        size_t n = 1;
        // Extends the stretch of single pixels until the next two are equal, so that a coming run
        // stays whole for the encoded form. For 1 2 3 4 4 it stops at n = 3, before the fours.
        while (i + n < row.size() && n < 255 && (i + n + 1 >= row.size() || row[i + n] != row[i + n + 1]))
          ++n;
        // After a zero byte the values 0, 1 and 2 are the escapes for end of line, end of bitmap
        // and delta, so an absolute stretch needs at least three pixels. Shorter ones fall through
        // and go out as runs of one.
        if (n >= 3) {
          out += char(0);
          out += char(n);
          std::string bytes;
          for (size_t k = 0; k < n; ++k) {
            if (four) {
              // In the 4-bit form the first pixel of a pair takes the high nibble: 1 2 3 becomes
              // 12 30.
              if (k % 2 == 0)
                bytes += char(row[i + k] << 4);
              else
                bytes.back() = char(bytes.back() | row[i + k]);
            } else {
              bytes += char(row[i + k]);
            }
          }
          // Absolute data must end on a 16-bit boundary. In the 8-bit form 1 2 3 gives 00 03 01 02
          // 03 00; the pad is not part of the count.
          if (bytes.size() % 2) bytes += char(0);
          out += bytes;
          i += n;
          continue;
        }
      }
      out += char(run);
      // A 4-bit run alternates between two nibbles, so both hold the same index.
      out += char(four ? (row[i] << 4 | row[i]) : row[i]);
      i += run;
    }
    // 00 00 ends each row, the last one included, and 00 01 then ends the bitmap.
    out += char(0);
    out += char(0);
  }
  out += char(0);
  out += char(1);
  return out;
}

}  // namespace

QRgb ArtColour(char c) {
  switch (c) {
    case 'w': return qRgb(255, 255, 255);
    case 'r': return qRgb(255, 0, 0);
    case 'g': return qRgb(0, 255, 0);
    case 'b': return qRgb(0, 0, 255);
    case 'y': return qRgb(255, 255, 0);
    case 'c': return qRgb(0, 255, 255);
    case 'm': return qRgb(255, 0, 255);
    case 'k': return qRgb(128, 128, 128);
    default: return qRgb(0, 0, 0);
  }
}

// The first row sets the width, so there must be at least one row and none may be shorter than the
// first.
QImage Art(const std::vector<std::string>& rows) {
  QImage image(int(rows.front().size()), int(rows.size()), QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, ArtColour(rows[size_t(y)][size_t(x)]));
  return image;
}

QImage Pattern(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb((x * 7) & 255, (y * 11) & 255, (x ^ y) & 255));
  return image;
}

// The pixel bytes are made before the headers because the headers hold their size. Each row is
// gathered twice for indexed depths: packed into bytes, and as plain indices for the run-length
// coder, which needs whole pixels. Run-length output therefore needs a depth of 8 or less.
std::string Bitmap(const QImage& picture, const tBmpOptions& o) {
  const int w = picture.width(), h = picture.height();
  const bool core = o.headerSize == 12;
  const bool rle = o.compression == 1 || o.compression == 2;
  std::vector<QRgb> palette;
  if (o.bpp <= 8) palette = PaletteOf(picture, o.bpp);
  const size_t colours = o.bpp <= 8 ? (size_t(1) << o.bpp) : 0;
  std::string pixels;
  std::vector<std::vector<int>> indexRows;
  // Rows are padded to a multiple of four bytes: 3 pixels at 24 bpp are 72 bits, which round up to
  // 3 words, or 12 bytes.
  const size_t stride = ((size_t(w) * size_t(o.bpp) + 31) / 32) * 4;
  for (int r = 0; r < h; ++r) {
    // Bitmaps are stored bottom row first unless top-down is asked for, which the info header then
    // marks with a negative height.
    const int y = o.topDown ? r : h - 1 - r;
    std::string row(stride, '\0');
    std::vector<int> indices;
    for (int x = 0; x < w; ++x) {
      const QRgb c = picture.pixel(x, y);
      switch (o.bpp) {
        case 1: case 2: case 4: case 8: {
          const int idx = IndexOf(palette, c);
          indices.push_back(idx);
          const int perByte = 8 / o.bpp;
          // The leftmost pixel takes the highest bits. At 4 bpp, x = 0 is shifted by 4 and x = 1
          // by 0; at 1 bpp, x = 0 lands in bit 7. The row starts as zeros, so OR is enough.
          row[size_t(x / perByte)] |= char(idx << (8 - o.bpp * (x % perByte + 1)));
          break;
        }
        case 16: {
          // Without bit fields a 16-bit pixel is 5-5-5 with red on top and the highest bit clear.
          const uint32_t v = o.compression == 3
                                 ? PackField(qRed(c), o.masks[0]) | PackField(qGreen(c), o.masks[1]) |
                                       PackField(qBlue(c), o.masks[2])
                                 : uint32_t((qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3);
          row[2 * size_t(x)] = char(v & 0xFF);
          row[2 * size_t(x) + 1] = char(v >> 8);
          break;
        }
        case 24:
          row[3 * size_t(x)] = char(qBlue(c));
          row[3 * size_t(x) + 1] = char(qGreen(c));
          row[3 * size_t(x) + 2] = char(qRed(c));
          break;
        default: {
          const uint32_t v = o.compression == 3
                                 ? PackField(qRed(c), o.masks[0]) | PackField(qGreen(c), o.masks[1]) |
                                       PackField(qBlue(c), o.masks[2])
                                 : uint32_t(qBlue(c) | qGreen(c) << 8 | qRed(c) << 16);
          for (int i = 0; i < 4; ++i) row[4 * size_t(x) + size_t(i)] = char((v >> (8 * i)) & 0xFF);
        }
      }
    }
    pixels += row;
    indexRows.push_back(indices);
  }
  // Replaces the packed rows before any size is written, so the size fields below count the
  // compressed bytes.
  if (rle) pixels = RleRows(indexRows, o.compression == 2);
  std::string header;
  // With the 40-byte header the masks follow it as separate data; from 52 bytes on they are fields
  // of the header itself, at offset 40. Writing them in both places would shift the palette and
  // pixels.
  const bool masksAfter = o.headerSize == 40 && o.compression == 3;
  if (core) {
    Put32(header, 12);
    Put16(header, uint32_t(w));
    Put16(header, uint32_t(h));
    Put16(header, 1);
    Put16(header, uint32_t(o.bpp));
  } else {
    std::string h40;
    Put32(h40, uint32_t(o.headerSize));
    Put32(h40, uint32_t(w));
    Put32(h40, uint32_t(o.topDown ? -h : h));
    Put16(h40, 1);
    Put16(h40, uint32_t(o.bpp));
    Put32(h40, o.compression);
    Put32(h40, uint32_t(pixels.size()));
    Put32(h40, 2835);
    Put32(h40, 2835);
    Put32(h40, uint32_t(colours));
    Put32(h40, 0);
    if (o.headerSize >= 52) {
      for (uint32_t m : o.masks) Put32(h40, m);
    }
    // The fields above fill 40 bytes. A 16-byte header is cut to its size, width, height, planes
    // and depth; longer ones are filled up with zeros.
    h40.resize(size_t(o.headerSize), '\0');
    header = h40;
    if (masksAfter)
      for (uint32_t m : o.masks) Put32(header, m);
  }
  for (size_t i = 0; i < colours; ++i) {
    // The table has all 2^bpp entries whatever the picture uses: three colours at 4 bpp are
    // followed by 13 black ones. Core headers take three bytes an entry, the others four.
    const QRgb c = i < palette.size() ? palette[i] : 0;
    header += char(qBlue(c));
    header += char(qGreen(c));
    header += char(qRed(c));
    if (!core) header += char(0);
  }
  if (!o.fileHeader) return header + pixels;
  std::string file = "BM";
  // The file header takes 14 bytes, and by now the header string includes masks and palette, so
  // the second size is the offset of the pixels. A 3 by 2 picture at 24 bpp gives a file of 78
  // bytes with pixels at 54.
  Put32(file, uint32_t(14 + header.size() + pixels.size()));
  Put32(file, 0);
  Put32(file, uint32_t(14 + header.size()));
  return file + header + pixels;
}

// The fields are written as given, without a check, so a test can announce sizes or depths for
// which no data follows. Both 54s are the 14 bytes of file header plus the 40 of info header.
std::string BitmapHeaderOnly(int32_t width, int32_t height, int bpp, uint32_t compression,
                             uint32_t colours) {
  std::string s = "BM";
  Put32(s, 54);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, uint32_t(width));
  Put32(s, uint32_t(height));
  Put16(s, 1);
  Put16(s, uint32_t(bpp));
  Put32(s, compression);
  Put32(s, 0);
  Put32(s, 0);
  Put32(s, 0);
  Put32(s, colours);
  Put32(s, 0);
  return s;
}

// ---------------------------------------------------------------------------------------------

std::string GifLzw(const std::vector<uint8_t>& indices, int m) {
  // Codes below the clear code stand for single indices, so every index must be less than 1 << m.
  // For three zeros at m = 2 the codes are 4 (clear), 0, 6 (the pair 0 0) and 5 (end), three bits
  // each, and the result is 02 84 0B 00.
  const int clear = 1 << m, end = clear + 1;
  int next = clear + 2, width = m + 1;
  std::map<std::pair<int, int>, int> dict;
  std::string bytes;
  uint32_t acc = 0;
  int held = 0;
  // Codes are packed from the lowest bit up and may straddle bytes. At most 7 bits are left over
  // from the last call, so a 12-bit code fits the accumulator.
  auto put = [&](int code) {
    acc |= uint32_t(code) << held;
    held += width;
    while (held >= 8) {
      bytes += char(acc & 0xFF);
      acc >>= 8;
      held -= 8;
    }
  };
  put(clear);
  // The prefix is the code of the longest string matched so far, with -1 before the first index.
  // Empty input thus gives only the clear and end codes.
  int prefix = -1;
  for (uint8_t p : indices) {
    if (prefix < 0) {
      prefix = p;
      continue;
    }
    auto it = dict.find({prefix, p});
    if (it != dict.end()) {
      prefix = it->second;
      continue;
    }
    put(prefix);
    if (next < 4096) {
      dict[{prefix, p}] = next++;
      // The width grows only once the code just assigned no longer fits. At width 3 that is code
      // 8, not 7, because a decoder builds its table one entry behind the encoder.
      if (next - 1 == (1 << width) && width < 12) ++width;
    } else {
      // Codes end at 4095. With the table full, the clear code goes out at the old width before
      // the dictionary and width restart; a decoder still reads at that width until it has seen
      // it.
      put(clear);
      dict.clear();
      next = clear + 2;
      width = m + 1;
    }
    prefix = p;
  }
  if (prefix >= 0) put(prefix);
  put(end);
  if (held > 0) bytes += char(acc & 0xFF);
  std::string out;
  // Sub-blocks carry a one-byte length, hence at most 255 bytes each; a zero length ends the data.
  for (size_t i = 0; i < bytes.size(); i += 255) {
    const size_t n = std::min<size_t>(255, bytes.size() - i);
    out += char(n);
    out += bytes.substr(i, n);
  }
  out += char(0);
  return out;
}

namespace {
// GIF stores a table size as n for 2^(n+1) entries, so this finds the smallest n that holds them:
// 2 entries give 0, and 5 give 2, a table of 8. PutTable fills the unused entries with black to
// match.
int TableBits(size_t entries) {
  int bits = 0;
  while ((size_t(1) << (bits + 1)) < entries) ++bits;
  return bits;
}
void PutTable(std::string& out, const std::vector<QRgb>& table) {
  const size_t n = size_t(1) << (TableBits(table.size()) + 1);
  for (size_t i = 0; i < n; ++i) {
    const QRgb c = i < table.size() ? table[i] : 0;
    out += char(qRed(c));
    out += char(qGreen(c));
    out += char(qBlue(c));
  }
}
}  // namespace

tGifWriter::tGifWriter(int width, int height, const std::vector<QRgb>& global, const char* version) {
  out_ = std::string("GIF") + version;
  Put16(out_, uint32_t(width));
  Put16(out_, uint32_t(height));
  if (!global.empty()) {
    // Remembered for images without a local table, whose code size is derived from it.
    tableBits_ = TableBits(global.size());
    // 0x80 announces the global table, 0x70 is the colour resolution of 8 bits, and the low three
    // bits hold the table size.
    out_ += char(0x80 | 0x70 | tableBits_);
  } else {
    out_ += char(0);
  }
  out_ += char(0);
  out_ += char(0);
  if (!global.empty()) PutTable(out_, global);
}

// Applies to the image that follows, so it must be called just before Image. Disposal sits in bits
// 2 to 4 and the transparency flag in bit 0: disposal 2 with a transparent index gives 9. Without
// one the index byte is written as 0 and the clear flag makes it void.
void tGifWriter::Control(int disposal, int delay, int transparent) {
  out_ += "\x21\xF9\x04";
  out_ += char((disposal & 7) << 2 | (transparent >= 0 ? 1 : 0));
  Put16(out_, uint32_t(delay));
  out_ += char(transparent >= 0 ? transparent : 0);
  out_ += char(0);
}

// The text goes out as a single sub-block, so it must have from 1 to 255 bytes.
void tGifWriter::Comment(const std::string& text) {
  out_ += "\x21\xFE";
  out_ += char(text.size());
  out_ += text;
  out_ += char(0);
}

void tGifWriter::NetscapeLoop(int count) {
  // The application name is 11 bytes (0x0B), followed by a sub-block of three: a 1 and the 16-bit
  // count, where 0 means looping without end.
  out_ += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
  Put16(out_, uint32_t(count));
  out_ += char(0);
}

void tGifWriter::Image(int left, int top, int width, int height, const std::vector<uint8_t>& indices,
                       bool interlaced, const std::vector<QRgb>& local, int minCodeSize) {
  out_ += char(0x2C);
  Put16(out_, uint32_t(left));
  Put16(out_, uint32_t(top));
  Put16(out_, uint32_t(width));
  Put16(out_, uint32_t(height));
  int bits = tableBits_;
  uint8_t flags = interlaced ? 0x40 : 0;
  if (!local.empty()) {
    bits = TableBits(local.size());
    flags |= uint8_t(0x80 | bits);
  }
  out_ += char(flags);
  if (!local.empty()) PutTable(out_, local);
  // GIF does not allow a minimum code size below 2, so a two-colour table still uses 2.
  const int m = minCodeSize ? minCodeSize : std::max(2, bits + 1);
  out_ += char(m);
  std::vector<uint8_t> ordered = indices;
  if (interlaced) {
    // The rows go in the order of the four passes.
    ordered.clear();
    // For a height of 8 the rows go out as 0, then 4, then 2 6, then 1 3 5 7. Whole rows are
    // copied, so the indices must cover width times height.
    for (int pass = 0; pass < 4; ++pass) {
      const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int y = start[pass]; y < height; y += step[pass])
        ordered.insert(ordered.end(), indices.begin() + y * width, indices.begin() + (y + 1) * width);
    }
  }
  out_ += GifLzw(ordered, m);
}

// Each call appends a trailer, so it is meant to be called once, after the last image.
std::string tGifWriter::Finish() {
  out_ += char(0x3B);
  return out_;
}

// ---------------------------------------------------------------------------------------------

std::string Jpeg(const QImage& picture, const tJpegOptions& o) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the buffer and sets its address and size when compression finishes, so
  // neither may be read before then.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(picture.width());
  info.image_height = JDIMENSION(picture.height());
  info.input_components = o.grey ? 1 : o.cmyk ? 4 : 3;
  info.in_color_space = o.grey ? JCS_GRAYSCALE : o.cmyk ? JCS_CMYK : JCS_RGB;
  // The defaults depend on the input colour space and reset other settings, so they come after the
  // former and before quality and progression.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, o.quality, TRUE);
  if (o.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // Four bytes a pixel is the widest layout, CMYK; grey and RGB use only the front of the row.
  std::vector<uint8_t> row(size_t(picture.width()) * 4);
  while (info.next_scanline < info.image_height) {
    const int y = int(info.next_scanline);
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb c = picture.pixel(x, y);
      if (o.grey) {
        row[size_t(x)] = uint8_t(qGray(c));
      } else if (o.cmyk) {
        // Adobe's inverted CMYK: stored 255 - c etc., with k the darkest part.
        const int r = qRed(c), g = qGreen(c), b = qBlue(c);
        // The ink common to all three channels moves into k, and the rest is scaled to what is
        // left. For (100, 50, 0) k is 155 and div 100, so the inks are 0, 127 and 255, stored
        // inverted as 255, 128, 0 and 100. Black has div 0, and its inks are set to 0 instead of
        // dividing.
        const int k = 255 - std::max({r, g, b});
        const int div = 255 - k;
        const int cc = div ? (255 - r - k) * 255 / div : 0, mm = div ? (255 - g - k) * 255 / div : 0,
                  yy = div ? (255 - b - k) * 255 / div : 0;
        row[4 * size_t(x)] = uint8_t(255 - cc);
        row[4 * size_t(x) + 1] = uint8_t(255 - mm);
        row[4 * size_t(x) + 2] = uint8_t(255 - yy);
        row[4 * size_t(x) + 3] = uint8_t(255 - k);
      } else {
        row[3 * size_t(x)] = uint8_t(qRed(c));
        row[3 * size_t(x) + 1] = uint8_t(qGreen(c));
        row[3 * size_t(x) + 2] = uint8_t(qBlue(c));
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<char*>(buffer), size);
  // The buffer comes from malloc inside libjpeg and belongs to the caller; the string already has
  // its own copy.
  free(buffer);
  return out;
}

// ---------------------------------------------------------------------------------------------

std::string Icon(const std::vector<tIconEntry>& entries, bool cursor) {
  // Every image is built before the directory, which comes first in the file but needs their sizes
  // and offsets.
  std::vector<std::string> data;
  for (const tIconEntry& e : entries) {
    const int w = e.picture.width(), h = e.picture.height();
    auto hidden = [&](int x, int y) {
      return !e.transparent.isNull() && (e.transparent.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    };
    if (e.png) {
      QImage argb(w, h, QImage::Format_ARGB32);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          argb.setPixel(x, y, hidden(x, y) ? 0u : (e.picture.pixel(x, y) | 0xFF000000u));
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      argb.save(&buffer, "PNG");
      data.emplace_back(bytes.constData(), size_t(bytes.size()));
      continue;
    }
    std::string dib;
    Put32(dib, 40);
    Put32(dib, uint32_t(w));
    // The height counts the colour rows and the mask rows together, as icon bitmaps require.
    Put32(dib, uint32_t(2 * h));
    Put16(dib, 1);
    Put16(dib, uint32_t(e.bpp));
    for (int i = 0; i < 6; ++i) Put32(dib, 0);
    const size_t stride = ((size_t(w) * size_t(e.bpp) + 31) / 32) * 4;
    for (int y = h - 1; y >= 0; --y) {
      std::string row(stride, '\0');
      for (int x = 0; x < w; ++x) {
        // Hidden pixels are black in the XOR image, so the screen shows through unchanged.
        const QRgb c = hidden(x, y) ? 0 : e.picture.pixel(x, y);
        const size_t at = size_t(x) * size_t(e.bpp / 8);
        row[at] = char(qBlue(c));
        row[at + 1] = char(qGreen(c));
        row[at + 2] = char(qRed(c));
        if (e.bpp == 32) row[at + 3] = char(hidden(x, y) ? 0 : 255);
      }
      dib += row;
    }
    // The mask has one bit a pixel, in rows padded to four bytes and stored bottom up like the
    // colours. A set bit means transparent, leftmost pixel highest: x = 10 sets 0x20 in byte 1.
    const size_t maskStride = ((size_t(w) + 31) / 32) * 4;
    for (int y = h - 1; y >= 0; --y) {
      std::string row(maskStride, '\0');
      for (int x = 0; x < w; ++x)
        if (hidden(x, y)) row[size_t(x / 8)] |= char(0x80 >> (x % 8));
      dib += row;
    }
    data.push_back(dib);
  }
  std::string out;
  Put16(out, 0);
  Put16(out, cursor ? 2 : 1);
  Put16(out, uint32_t(entries.size()));
  // Image data starts after the 6-byte header and 16 bytes an entry: at 22 for one image, 38 for
  // two.
  uint32_t offset = uint32_t(6 + 16 * entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const QImage& p = entries[i].picture;
    // The size fields are single bytes, in which 0 stands for 256.
    out += char(p.width() >= 256 ? 0 : p.width());
    out += char(p.height() >= 256 ? 0 : p.height());
    out += char(0);
    out += char(0);
    // In a cursor these two fields hold the hot spot, here 0 0; in an icon they are planes and
    // depth.
    Put16(out, cursor ? 0 : 1);
    Put16(out, cursor ? 0 : uint32_t(entries[i].png ? 32 : entries[i].bpp));
    Put32(out, uint32_t(data[i].size()));
    Put32(out, offset);
    offset += uint32_t(data[i].size());
  }
  for (const std::string& d : data) out += d;
  return out;
}

// ---------------------------------------------------------------------------------------------

std::string Lgw(const std::vector<tLgwPicture>& pictures, bool longRecords) {
  std::string out;
  Put16(out, uint32_t(pictures.size()));
  if (longRecords) Put16(out, 0);
  for (const tLgwPicture& p : pictures) {
    const std::string image = Bitmap(p.picture);
    const std::string mask = p.mask.isNull() ? std::string() : Bitmap(p.mask);
    // The record's own header counts towards its total: 14 bytes in the long form, 8 in the short
    // one. Short records hold sizes in 16 bits and hot spots in 8, so they suit small pictures
    // only.
    const size_t header = longRecords ? 14 : 8;
    const size_t total = header + image.size() + mask.size();
    if (longRecords) {
      Put32(out, uint32_t(total));
      Put16(out, uint32_t(uint16_t(p.hotX)));
      Put16(out, uint32_t(uint16_t(p.hotY)));
      Put16(out, 0);
      Put32(out, uint32_t(image.size()));
    } else {
      Put16(out, uint32_t(total));
      out += char(p.hotX);
      out += char(p.hotY);
      Put16(out, 0);
      Put16(out, uint32_t(image.size()));
    }
    out += image;
    out += mask;
  }
  return out;
}

std::string Le32(int32_t v) {
  std::string s;
  Put32(s, uint32_t(v));
  return s;
}

// The length covers the payload alone, without the tag or the length itself.
std::string Chunk(const std::string& tag, const std::string& payload) {
  return tag + Le32(int32_t(payload.size())) + payload;
}

std::string PictureChunk(const QImage& picture, const QImage& mask, int hotX, int hotY, int delay,
                         const std::vector<std::pair<std::string, std::string>>& extra) {
  // The count must match the chunks written below, so null pictures and masks are left out of
  // both. A picture without mask or extras gives 2.
  int32_t count = 1 + (picture.isNull() ? 0 : 1) + (mask.isNull() ? 0 : 1) + int32_t(extra.size());
  std::string out = Le32(count);
  out += Chunk("F  1", Le32(hotX) + Le32(hotY) + Le32(delay));
  if (!picture.isNull()) out += Chunk("FI 1", Bitmap(picture));
  // The mask is stored at one bit a pixel, so more than two colours in it make Bitmap throw.
  if (!mask.isNull()) out += Chunk("FM 1", Bitmap(mask, tBmpOptions{40, 1}));
  for (const auto& [tag, payload] : extra) out += Chunk(tag, payload);
  return out;
}

std::string ImagePayload(const std::vector<std::vector<std::string>>& frameSets, double zero,
                         uint8_t loop, uint8_t style) {
  std::string out(8, '\0');
  uint64_t bits;
  // The double's bits are copied into an integer and written lowest byte first, so the result does
  // not depend on the byte order of the machine.
  std::memcpy(&bits, &zero, 8);
  for (int i = 0; i < 8; ++i) out[size_t(i)] = char((bits >> (8 * i)) & 0xFF);
  out += char(loop);
  out += char(style);
  out += Le32(int32_t(frameSets.size()));
  for (const std::vector<std::string>& pictures : frameSets) {
    std::string fs = Le32(int32_t(pictures.size()));
    for (const std::string& p : pictures) fs += p;
    out += Le32(1) + Chunk("FS 1", fs);
  }
  return out;
}

// The chunks are joined as they are, so each must already have its tag and length from Chunk.
std::string Container(const std::vector<std::string>& chunks, const char* version) {
  std::string out = std::string("LGF") + version + Le32(int32_t(chunks.size()));
  for (const std::string& c : chunks) out += c;
  return out;
}

std::string PackedRun(const std::string& head, char fill, size_t count) {
  z_stream z{};
  deflateInit(&z, 9);
  std::string out;
  char buffer[1 << 16];
  auto feed = [&](const char* bytes, size_t n, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
    z.avail_in = uInt(n);
    // A full output buffer means deflate may hold more, so it is called again until space is left
    // over. Only then has it taken all the input, and the next piece may replace it.
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
  };
  // The stream must be finished exactly once, with the last input: by the head when count is 0,
  // otherwise by the last piece. A count of 2.5 MiB takes pieces of 1, 1 and 0.5 MiB, and only the
  // third finishes.
  feed(head.data(), head.size(), count ? Z_NO_FLUSH : Z_FINISH);
  const std::string piece(size_t(1) << 20, fill);
  for (size_t left = count; left > 0;) {
    const size_t step = std::min(left, piece.size());
    left -= step;
    feed(piece.data(), step, left ? Z_NO_FLUSH : Z_FINISH);
  }
  deflateEnd(&z);
  return out;
}

}  // namespace fixtures
