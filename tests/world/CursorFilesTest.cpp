// The cursor file reader: pictures, masks and hot spots of .CUR and .ANI files, and damaged
// files refused without reading outside the bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "world/prims/CursorFiles.h"

namespace {

// Collects bytes for a test file with the low byte first: U16 and U32 split their value and pass
// the halves down to U8, so U16(0x0102) appends 02 01. Each call returns the writer itself, which
// lets a whole header be written as one chain.
class tWriter {
 public:
  tWriter& U8(uint8_t v) {
    bytes += char(v);
    return *this;
  }
  tWriter& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
  tWriter& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
  tWriter& Text(const std::string& t) {
    bytes += t;
    return *this;
  }
  std::string bytes;
};

// A bitmap entry: header, palette, pixel rows (bottom first, padded), mask rows.
std::string Bitmap(int32_t width, int32_t height, uint16_t bits, const std::string& palette,
                   const std::string& rows, const std::string& mask) {
  tWriter w;
  // The height field counts the pixel rows and the mask rows together, hence the doubling: a
  // picture of 2 rows is entered as 4.
  w.U32(40).U32(uint32_t(width)).U32(uint32_t(height * 2)).U16(1).U16(bits);
  w.U32(0).U32(0).U32(0).U32(0).U32(uint32_t(palette.size() / 4)).U32(0);
  return w.bytes + palette + rows + mask;
}

std::string Directory(uint16_t type, uint8_t width, uint8_t height, uint16_t hotX, uint16_t hotY,
                      const std::string& image) {
  tWriter w;
  // 6 bytes of directory and 16 bytes of entry come before the image, so its offset is 22. In a
  // cursor entry the two words before the length hold the hot spot.
  w.U16(0).U16(type).U16(1);
  w.U8(width).U8(height).U8(0).U8(0).U16(hotX).U16(hotY);
  w.U32(uint32_t(image.size())).U32(22);
  return w.bytes + image;
}

// 8 x 2 in one bit per pixel: black and white in turns, white palette entry 1.
std::string MonochromeCursor() {
  // The length is given because the literals hold zero bytes, at which a plain conversion from
  // char* would stop.
  const std::string palette("\0\0\0\0\xFF\xFF\xFF\0", 8);
  const std::string rows("\x55\0\0\0\xAA\0\0\0", 8);  // bottom row first
  const std::string mask("\x0F\0\0\0\0\0\0\0", 8);    // the bottom row's right half is clear
  return Directory(2, 8, 2, 7, 1, Bitmap(8, 2, 1, palette, rows, mask));
}

std::string Riff(const std::string& chunks) {
  tWriter w;
  // The RIFF length also covers the four letters of the form type, hence the 4 added to the
  // chunks.
  w.Text("RIFF").U32(uint32_t(chunks.size() + 4)).Text("ACON");
  return w.bytes + chunks;
}

std::string Chunk(const std::string& tag, const std::string& body) {
  tWriter w;
  w.Text(tag).U32(uint32_t(body.size()));
  std::string out = w.bytes + body;
  // Chunks start at even offsets. The filling byte is left out of the chunk's own length, written
  // above.
  if (body.size() & 1) out += '\0';
  return out;
}

std::string AnimationHeader(uint32_t flags) {
  tWriter w;
  // Nine fields of four bytes give the 36 in the first one. The last holds the flags: 1 says that
  // the frames are whole icon or cursor files, 0 that they are raw.
  w.U32(36).U32(2).U32(2).U32(0).U32(0).U32(0).U32(0).U32(10).U32(flags);
  return w.bytes;
}

TEST(CursorFiles, AMonochromeCursorWithItsMaskAndHotSpot) {
  tPicturePixels picture;
  ASSERT_TRUE(ReadCursorFile(MonochromeCursor(), picture));
  EXPECT_EQ(picture.width, 8);
  EXPECT_EQ(picture.height, 2);
  EXPECT_EQ(picture.hotX, 7);
  EXPECT_EQ(picture.hotY, 1);
  ASSERT_EQ(picture.pixels.size(), 16u);
  // Top row: white, black, ... (0xAA), all shown.
  EXPECT_EQ(picture.pixels[0], 0xFFFFFFFFu);
  EXPECT_EQ(picture.pixels[1], 0xFF000000u);
  // Bottom row: black, white, ...; its right half is masked: black there leaves the screen,
  // white would invert it and shows black.
  EXPECT_EQ(picture.pixels[8], 0xFF000000u);
  EXPECT_EQ(picture.pixels[9], 0xFFFFFFFFu);
  // The row 0x55 is 01010101, so pixel 12 has bit 0 (black) and pixel 13 bit 1 (white). Both lie
  // under set mask bits.
  EXPECT_EQ(picture.pixels[12], 0x00000000u);
  EXPECT_EQ(picture.pixels[13], 0xFF000000u);
}

TEST(CursorFiles, AnAlphaChannelDecidesAloneAndAPngIsHandedOn) {
  // Pixels are stored as blue, green, red, alpha: 10 20 30 80 is read as 0x80302010. The mask
  // passed below has all its bits set, and yet the colours must come through unchanged.
  const std::string rows("\x10\x20\x30\x80\x01\x02\x03\x00", 8);
  tPicturePixels picture;
  ASSERT_TRUE(ReadCursorFile(
      Directory(2, 2, 1, 0, 0, Bitmap(2, 1, 32, std::string(), rows, std::string(4, '\xFF'))),
      picture));
  EXPECT_EQ(picture.pixels, (std::vector<uint32_t>{0x80302010u, 0x00030201u}));

  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of the png";
  // For a PNG the size and hot spot come from the directory entry, as no pixels are decoded here.
  ASSERT_TRUE(ReadCursorFile(Directory(2, 32, 32, 3, 4, png), picture));
  EXPECT_EQ(picture.png, png);
  EXPECT_TRUE(picture.pixels.empty());
  EXPECT_EQ(picture.width, 32);
  EXPECT_EQ(picture.hotX, 3);
}

TEST(CursorFiles, AnIconHasItsHotSpotInTheMiddle) {
  std::string icon = MonochromeCursor();
  // Byte 2 is the low byte of the type, 1 for an icon. The entry still holds 7 and 1 where a
  // cursor has its hot spot, but the result must be half the size: 8 / 2 = 4 and 2 / 2 = 1.
  icon[2] = 1;
  tPicturePixels picture;
  ASSERT_TRUE(ReadCursorFile(icon, picture));
  EXPECT_EQ(picture.hotX, 4);
  EXPECT_EQ(picture.hotY, 1);
}

TEST(CursorFiles, AnAnimatedCursorGivesItsFirstFrame) {
  std::string second = MonochromeCursor();
  // Byte 10 is the low byte of hotX, 4 bytes into the entry that follows the 6 bytes of directory.
  second[10] = 2;  // another hot spot, to tell the frames apart
  const std::string frames =
      Chunk("LIST", "fram" + Chunk("icon", MonochromeCursor()) + Chunk("icon", second));
  const std::string file =
      Riff(Chunk("anih", AnimationHeader(1)) + Chunk("rate", std::string(8, '\0')) + frames);
  tPicturePixels picture;
  ASSERT_TRUE(ReadCursorFile(file, picture));
  EXPECT_EQ(picture.hotX, 7);
  EXPECT_EQ(picture.width, 8);
}

TEST(CursorFiles, DamagedFilesAreRefused) {
  const std::string good = MonochromeCursor();
  std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", std::string()},
      {"truncated directory", good.substr(0, 5)},
      {"truncated entry", good.substr(0, 20)},
      {"truncated image", good.substr(0, good.size() - 1)},
  };
  std::string s;
  // Each line starts again from the good file and damages one field. Indexes below 22 lie in the
  // directory and its entry, 22 + n is byte n of the bitmap header.
  s = good, s[2] = 3, cases.push_back({"neither icon nor cursor", s});
  s = good, s[4] = 0, cases.push_back({"no entries", s});
  s = good, s[18] = char(0xF0), cases.push_back({"offset past the end", s});
  s = good, s[14] = char(0xFF), s[15] = char(0xFF), cases.push_back({"length past the end", s});
  s = good, s[22 + 4] = 0, cases.push_back({"zero width", s});
  s = good, s[22 + 8] = 3, cases.push_back({"odd double height", s});
  // This is the second byte of the doubled height, which grows from 4 to 0x1004 = 4100, or 2050
  // rows.
  s = good, s[22 + 9] = 0x10, cases.push_back({"too tall", s});
  s = good, s[22 + 14] = 3, cases.push_back({"three bits per pixel", s});
  s = good, s[22 + 16] = 1, cases.push_back({"compressed", s});
  // The number of colours drops from 2 to 1, so the pixels with bit 1 point past the palette.
  s = good, s[22 + 32] = 1, cases.push_back({"a colour beyond the palette", s});
  cases.push_back({"animation without frames", Riff(Chunk("anih", AnimationHeader(1)))});
  cases.push_back({"animation of raw frames",
                   Riff(Chunk("anih", AnimationHeader(0)) +
                        Chunk("LIST", "fram" + Chunk("icon", good)))});
  std::string lying = Riff(Chunk("anih", AnimationHeader(1)) + Chunk("LIST", "fram"));
  // The file ends with the list's length and then "fram", so the eighth byte from the end is the
  // low byte of that length: 4 becomes 127.
  lying[lying.size() - 8] = char(0x7F);  // the list claims more than the file holds
  cases.push_back({"animation list past the end", lying});
  cases.push_back({"too large", std::string(kMaxCursorFileBytes + 1, '\0')});
  for (const auto& [what, bytes] : cases) {
    tPicturePixels picture;
    EXPECT_FALSE(ReadCursorFile(bytes, picture)) << what;
  }
}

}  // namespace
