// Bitmaps: every header kind and depth read back as written, the writer's files read back, and
// damaged files refused before anything big is made.
#include "turtles/Dib.h"

#include "tests/turtles/TurtlesTestSupport.h"

using namespace fixtures;
using namespace turtlestest;

namespace {

// Eight colours over 7 x 5 pixels with runs and single pixels, so RLE takes both of its modes.
QImage FewColours(int colours) {
  // A character's position in the legend is its colour number. Every character used in the rows
  // must occur here, because the search below would otherwise give a null pointer.
  const char* legend = ".wrgbymc";
  std::vector<std::string> rows = {"..wwrgb", "rgbymc.", "wwwwwww", ".w.w.w.", "bbbbbgr"};
  for (std::string& r : rows)
    for (char& c : r) {
      const char* at = std::strchr(legend, c);
      // The remainder folds the eight colours onto the first few. With 2 colours, 'b' at position
      // 4 becomes '.', and 'y' at position 5 becomes 'w'.
      c = legend[(at - legend) % colours];
    }
  return Art(rows);
}

// 16-bit pixels keep 5 or 6 bits a channel.
QImage Quantised(const QImage& image, int rb, int gb) {
  QImage out = image.copy();
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const QRgb c = out.pixel(x, y);
      // Keeps the top bits of a channel and stretches them back to 0..255, with truncating
      // division. At 5 bits, 200 becomes 25, and 25 * 255 / 31 gives 205.
      auto q = [](int v, int bits) {
        const int top = (1 << bits) - 1;
        return ((v >> (8 - bits)) * 255) / top;
      };
      out.setPixel(x, y, qRgb(q(qRed(c), rb), q(qGreen(c), gb), q(qBlue(c), rb)));
    }
  return out;
}

// One bitmap layout to write, with the number of colours its picture may use.
struct tVariant {
  const char* name;
  tBmpOptions options;
  int colours;  // 0: the full pattern
};

// The options start with header size and bit count, then compression, row order and channel masks.
// For depths up to 8 bits, the colour count must not exceed what an index can hold: 2 for 1 bit, 4
// for 2 bits.
const tVariant kVariants[] = {
    {"core 1 bit", {12, 1}, 2},
    {"core 4 bits", {12, 4}, 8},
    {"core 8 bits", {12, 8}, 8},
    {"core 24 bits", {12, 24}, 0},
    {"OS/2 16-byte header 24 bits", {16, 24}, 0},
    {"OS/2 64-byte header 8 bits", {64, 8}, 8},
    {"info 1 bit", {40, 1}, 2},
    {"info 2 bits", {40, 2}, 4},
    {"info 4 bits", {40, 4}, 8},
    {"info 8 bits", {40, 8}, 8},
    {"info 16 bits 5-5-5", {40, 16}, 0},
    {"info 24 bits", {40, 24}, 0},
    {"info 24 bits top-down", {40, 24, 0, true}, 0},
    {"info 32 bits", {40, 32}, 0},
    {"info RLE8", {40, 8, 1}, 8},
    {"info RLE4", {40, 4, 2}, 8},
    {"info 16-bit fields 5-6-5", {40, 16, 3, false, {0xF800, 0x07E0, 0x001F}}, 0},
    {"info 32-bit fields", {40, 32, 3, false, {0x00FF0000, 0x0000FF00, 0x000000FF}}, 0},
    {"info 32-bit fields swapped", {40, 32, 3, true, {0x000000FF, 0x0000FF00, 0x00FF0000}}, 0},
    {"V2 header 16-bit fields", {52, 16, 3, false, {0xF800, 0x07E0, 0x001F}}, 0},
    {"V3 header 32 bits", {56, 32}, 0},
    {"V4 header 24 bits", {108, 24}, 0},
    {"V5 header 32-bit fields", {124, 32, 3, false, {0xFF000000, 0x00FF0000, 0x0000FF00}}, 0},
};

QImage Expected(const tVariant& v) {
  QImage source = v.colours ? FewColours(v.colours) : Pattern(7, 5);
  if (v.options.bpp == 16) {
    // Only the field layout with green mask 0x07E0 has six green bits; the other 16-bit rows have
    // five in each channel.
    const bool six = v.options.compression == 3 && v.options.masks[1] == 0x07E0;
    return Quantised(source, 5, six ? 6 : 5);
  }
  return source;
}

QImage Source(const tVariant& v) { return v.colours ? FewColours(v.colours) : Pattern(7, 5); }

}  // namespace

TEST(Dib, EveryHeaderKindAndDepthReadsBackAsWritten) {
  for (const tVariant& v : kVariants) {
    SCOPED_TRACE(v.name);
    const std::string file = Bitmap(Source(v), v.options);
    EXPECT_TRUE(SamePixels(ReadBitmapFile(file), Expected(v)));
    tBmpOptions dib = v.options;
    // Without the file header there is no stored pixel offset, so the reader has to work it out
    // from the info header and colour table.
    dib.fileHeader = false;
    const std::string bare = Bitmap(Source(v), dib);
    EXPECT_TRUE(SamePixels(ReadDib(U8(bare), bare.size()), Expected(v)));
  }
}

TEST(Dib, TheWritersFilesReadBack) {
  const QImage picture = Pattern(13, 6);  // rows of 39 bytes need padding
  EXPECT_TRUE(SamePixels(ReadBitmapFile(WriteBitmapFile(picture)), picture));
  const QImage mask = MaskFromImage(Art({"w..w.w.wwww", ".ww.w.w...."}));
  // The file comes back as an ordinary picture, so it is turned into a mask again before the two
  // are compared.
  const QImage back = MaskFromImage(ReadBitmapFile(WriteMaskFile(mask)));
  for (int y = 0; y < mask.height(); ++y)
    for (int x = 0; x < mask.width(); ++x) EXPECT_EQ(Hidden(back, x, y), Hidden(mask, x, y)) << x << "," << y;
  // A mask file is 1 bit deep with black and white in its colour table.
  const std::string file = WriteMaskFile(mask);
  // The bit count is at byte 28: 14 bytes of file header, then 14 into the info header.
  EXPECT_EQ(uint8_t(file[28]), 1);
  // The colour table follows the 14 + 40 header bytes, four bytes an entry. The explicit length
  // keeps the string from ending at its first zero byte.
  EXPECT_EQ(file.substr(54, 8), std::string("\0\0\0\0\xFF\xFF\xFF\0", 8));
}

TEST(Dib, EveryPrefixOfAValidFileIsRefused) {
  for (const tVariant& v : kVariants) {
    SCOPED_TRACE(v.name);
    const std::string file = Bitmap(Source(v), v.options);
    // Starts with no bytes at all and stops one short of the full size, so losing even a final
    // padding byte must be refused.
    for (size_t n = 0; n < file.size(); ++n)
      EXPECT_THROW(ReadBitmapFile(U8(file), n), EInvalidGraphic) << n << " of " << file.size();
  }
}

TEST(Dib, DamagedHeadersAreRefusedBeforeAnythingIsMade) {
  struct tCase {
    const char* name;
    std::string file;
  };
  // A 2 x 2 picture at 24 bits needs only 16 bytes, so those cases cannot fail for want of pixels,
  // while 100 x 100 needs 30000.
  const std::string pixels(64, '\0');
  const tCase cases[] = {
      {"width of 100000", BitmapHeaderOnly(100000, 1, 24, 0, 0) + pixels},
      {"area above the limit", BitmapHeaderOnly(16384, 16384, 24, 0, 0) + pixels},
      {"zero width", BitmapHeaderOnly(0, 5, 24, 0, 0) + pixels},
      {"negative width", BitmapHeaderOnly(-5, 5, 24, 0, 0) + pixels},
      {"lowest height", BitmapHeaderOnly(5, INT32_MIN, 24, 0, 0) + pixels},
      {"zero height", BitmapHeaderOnly(5, 0, 24, 0, 0) + pixels},
      {"bit count 7", BitmapHeaderOnly(2, 2, 7, 0, 0) + pixels},
      {"unknown compression", BitmapHeaderOnly(2, 2, 24, 99, 0) + pixels},
      {"RLE8 on 24 bits", BitmapHeaderOnly(2, 2, 24, 1, 0) + pixels},
      {"a billion colours", BitmapHeaderOnly(2, 2, 8, 0, 1000000000) + pixels},
      {"top-down RLE", BitmapHeaderOnly(2, -2, 8, 1, 0) + std::string(1024, '\0')},
      {"pixels cut short", BitmapHeaderOnly(100, 100, 24, 0, 0) + pixels},
      {"RLE without its end", BitmapHeaderOnly(4, 4, 8, 1, 1) + std::string(4, '\0') +
                                  std::string("\x04\x00\x00\x00", 4)},
      {"header size beyond the file", "BM" + std::string(12, '\0') + Le32(4000) + pixels},
      {"header size 8", "BM" + std::string(12, '\0') + Le32(8) + pixels},
      {"not a bitmap", "MB" + std::string(60, '\0')},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Another exception type, such as a failed allocation, does not satisfy this check.
    EXPECT_THROW(ReadBitmapFile(c.file), EInvalidGraphic);
  }
}

TEST(Dib, RunLengthDeltasFarOutsideThePictureEndTheRunsQuietly) {
  // Deltas push far past the picture; the end mark still ends the data.
  std::string rle;
  // Each delta moves 255 right and 255 up, so a thousand of them reach 255000 both ways.
  for (int i = 0; i < 1000; ++i) rle += std::string("\x00\x02\xFF\xFF", 4);
  // A run of 255 pixels of index 1 begins out there, followed by the end mark.
  rle += std::string("\xFF\x01", 2) + std::string("\x00\x01", 2);
  std::string file = BitmapHeaderOnly(3, 3, 8, 1, 2) + Le32(0x00FFFFFF) + Le32(0) + rle;
  // Bytes 10 to 13 hold the pixel offset: 54 header bytes plus two colours of four bytes give 62.
  file.replace(10, 4, Le32(54 + 8));
  const QImage image = ReadBitmapFile(file);
  EXPECT_EQ(image.size(), QSize(3, 3));
  // Index 0 is white in this table, so filling unset pixels with index 0 would fail here.
  EXPECT_EQ(image.pixel(0, 2) & 0xFFFFFF, 0u);  // never set: black
}

TEST(Dib, AnIndexPastTheColourTableIsBlack) {
  // Two colours recorded, a pixel of index 5 in a 4-bit bitmap.
  std::string file = BitmapHeaderOnly(2, 1, 4, 0, 2) + Le32(0x00FF0000) + Le32(0x0000FF00) +
                     std::string("\x50\x00\x00\x00", 4);
  file.replace(10, 4, Le32(54 + 8));
  const QImage image = ReadBitmapFile(file);
  // The high half of byte 0x50 is the left pixel, index 5; the low half is the right one, index 0,
  // which is red. The mask drops alpha.
  EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(image.pixel(1, 0) & 0xFFFFFF, 0xFF0000u);
}
