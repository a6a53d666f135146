/*
 * Turns the bytes of a cursor, icon or animated cursor file into one still picture with a hot
 * spot. ReadCursorFile chooses the route by the leading tag: an animation is searched for its
 * first frame, which is then read like a plain cursor directory. The directory's first entry leads
 * either to PNG data, which is handed on undecoded, or to a bitmap that is unpacked into ARGB
 * pixels. Reads of the file's numbers go through a bounds-checked view, so a damaged file ends in
 * false. The picture may already be partly changed by then, so callers should use it only after
 * true.
 */
#include "world/prims/CursorFiles.h"

#include <cstdint>
#include <cstring>

namespace {

// Limits the sides of a bitmap, and so the memory it can ask for. It is also the side meant by a 0
// in a directory entry.
constexpr uint32_t kMaxSide = 256;
constexpr uint16_t kIconType = 1;
constexpr uint16_t kCursorType = 2;
constexpr size_t kDirectoryBytes = 6;
constexpr size_t kEntryBytes = 16;
constexpr size_t kInfoHeaderBytes = 40;
constexpr uint32_t kAnimationIsIcons = 1;  // the header's flag: frames are cursor files

// A view of bytes whose every read is checked; a failed read leaves ok false and answers 0.
class tBytes {
 public:
  // Holds only a pointer, so the bytes must outlive the view and the views made from it.
  tBytes(const char* data, size_t size) : data_(data), size_(size) {}
  // Compares by subtraction because at + n could wrap round for a huge offset and seem to fit.
  bool Has(size_t at, size_t n) const { return at <= size_ && n <= size_ - at; }
  uint8_t U8(size_t at) {
    if (!Has(at, 1)) return Fail();
    return uint8_t(data_[at]);
  }
  uint16_t U16(size_t at) {
    // The whole width is checked before the first byte is read. Numbers are stored with the low
    // byte first.
    if (!Has(at, 2)) return Fail();
    return uint16_t(U8(at) | U8(at + 1) << 8);
  }
  uint32_t U32(size_t at) {
    if (!Has(at, 4)) return Fail();
    return uint32_t(U16(at)) | uint32_t(U16(at + 2)) << 16;
  }
  bool Tag(size_t at, const char* tag) const {
    return Has(at, 4) && std::memcmp(data_ + at, tag, 4) == 0;
  }
  // The new view counts its offsets from its own start. If the range does not fit, this view is
  // marked as failed and the answer is an empty view, on which any read fails.
  tBytes Sub(size_t at, size_t n) {
    if (!Has(at, n)) {
      Fail();
      return tBytes(data_, 0);
    }
    return tBytes(data_ + at, n);
  }
  const char* Data() const { return data_; }
  size_t Size() const { return size_; }
  // Once false it stays false, so a group of reads can be followed by a single test. Each copy or
  // sub-view has its own flag.
  bool ok = true;

 private:
  uint8_t Fail() {
    ok = false;
    return 0;
  }
  const char* data_;
  size_t size_;
};

constexpr char kPngMagic[] = "\x89PNG\r\n\x1a\n";

// Palette entries and pixels of a device-independent bitmap are blue, green, red (and alpha).
uint32_t Argb(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// A bitmap of 1, 4, 8, 24 or 32 bits per pixel with its 1-bit mask below it (rows from the
// bottom, each padded to 4 bytes).
bool ReadBitmap(tBytes image, tPicturePixels& picture) {
  const uint32_t headerSize = image.U32(0);
  const int32_t width = int32_t(image.U32(4));
  const int32_t doubleHeight = int32_t(image.U32(8));
  const uint16_t bits = image.U16(14);
  const uint32_t compression = image.U32(16);
  uint32_t colours = image.U32(32);
  // One test covers the six reads above. Only uncompressed bitmaps are accepted.
  if (!image.ok || headerSize < kInfoHeaderBytes || compression != 0) return false;
  // The stored height counts the picture and its mask together, so it must be even and may reach
  // twice the side limit.
  if (width <= 0 || uint32_t(width) > kMaxSide || doubleHeight <= 0 ||
      uint32_t(doubleHeight) > 2 * kMaxSide || doubleHeight % 2)
    return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  const int32_t height = doubleHeight / 2;
  // Depths above 8 bits have no palette to look up. For the others 0 means a full palette, and a
  // count too large for the depth is cut to it: 256 entries at 8 bits.
  if (bits > 8) colours = 0;
  else if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
  const size_t palette = headerSize;
  const size_t pixels = palette + size_t(colours) * 4;
  // Rounds a row up to whole 32-bit units: 33 pixels of 24 bits are 792 bits, which take 25 units
  // or 100 bytes.
  const size_t stride = (size_t(width) * bits + 31) / 32 * 4;
  const size_t maskStride = (size_t(width) + 31) / 32 * 4;
  const size_t mask = pixels + stride * size_t(height);
  // Both pixel areas must lie in the image before any memory is set aside for the picture.
  if (!image.Has(pixels, stride * size_t(height)) || !image.Has(mask, maskStride * size_t(height)))
    return false;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(size_t(width) * size_t(height), 0);
  picture.png.clear();
  bool anyAlpha = false;
  for (int32_t y = 0; y < height; ++y) {
    // File rows run from the bottom up, picture rows from the top down.
    const size_t row = pixels + stride * size_t(height - 1 - y);
    for (int32_t x = 0; x < width; ++x) {
      uint32_t argb = 0;
      if (bits == 32) {
        const size_t at = row + size_t(x) * 4;
        argb = Argb(image.U8(at), image.U8(at + 1), image.U8(at + 2), image.U8(at + 3));
        anyAlpha = anyAlpha || (argb >> 24) != 0;
      } else if (bits == 24) {
        const size_t at = row + size_t(x) * 3;
        argb = Argb(image.U8(at), image.U8(at + 1), image.U8(at + 2), 255);
      } else {
        const size_t bit = size_t(x) * bits;
        const uint8_t byte = image.U8(row + bit / 8);
        // The leftmost pixel sits in the highest bits of a byte. At 4 bits pixel 0 is shifted down
        // by 4 and pixel 1 by 0.
        const uint32_t index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // A short palette can be smaller than the depth allows; an index beyond it would read
        // pixel data as a colour.
        if (index >= colours) return false;
        const size_t entry = palette + index * 4;
        argb = Argb(image.U8(entry), image.U8(entry + 1), image.U8(entry + 2), 255);
      }
      picture.pixels[size_t(y) * size_t(width) + size_t(x)] = argb;
    }
  }
  // Without an alpha channel the mask decides: a set bit leaves the screen showing, unless
  // the colour there would invert it, which shows as black.
  if (!anyAlpha) {
    // Runs for depths below 32 bits, and for 32-bit images whose alpha bytes are all 0, which
    // would otherwise be wholly transparent.
    for (int32_t y = 0; y < height; ++y) {
      const size_t row = mask + maskStride * size_t(height - 1 - y);
      for (int32_t x = 0; x < width; ++x) {
        uint32_t& p = picture.pixels[size_t(y) * size_t(width) + size_t(x)];
        const bool clear = (image.U8(row + size_t(x) / 8) >> (7 - x % 8)) & 1;
        if (!clear) p |= 0xFF000000u;
        else p = (p & 0x00FFFFFFu) ? 0xFF000000u : 0;
      }
    }
  }
  return image.ok;
}

// A cursor (or icon) directory: its first entry.
bool ReadCursorDirectory(tBytes file, tPicturePixels& picture) {
  const uint16_t reserved = file.U16(0);
  const uint16_t type = file.U16(2);
  const uint16_t count = file.U16(4);
  if (!file.ok || reserved != 0 || (type != kCursorType && type != kIconType) || count == 0)
    return false;
  const size_t entry = kDirectoryBytes;
  // A side is stored in one byte, so 256 is written as 0.
  const uint32_t side = file.U8(entry) ? file.U8(entry) : kMaxSide;
  const uint32_t tall = file.U8(entry + 1) ? file.U8(entry + 1) : kMaxSide;
  const uint16_t hotX = file.U16(entry + 4);
  const uint16_t hotY = file.U16(entry + 6);
  const uint32_t length = file.U32(entry + 8);
  const uint32_t offset = file.U32(entry + 12);
  // The entry's offset and length come from the file, so the range they name is checked before the
  // image is cut out.
  if (!file.ok || !file.Has(entry, kEntryBytes) || !file.Has(offset, length)) return false;
  tBytes image = file.Sub(offset, length);
  // The PNG keeps its bytes and leaves the pixels empty, so its size is taken from the directory
  // entry. A bitmap takes its size from its own header instead.
  if (image.Has(0, 8) && std::memcmp(image.Data(), kPngMagic, 8) == 0) {
    picture.width = int32_t(side);
    picture.height = int32_t(tall);
    picture.pixels.clear();
    picture.png.assign(image.Data(), image.Size());
  } else if (!ReadBitmap(image, picture)) {
    return false;
  }
  // Only a cursor's entry holds a hot spot in those two fields. An icon gets its middle instead.
  if (type == kCursorType) {
    picture.hotX = hotX;
    picture.hotY = hotY;
  } else {
    picture.hotX = picture.width / 2;
    picture.hotY = picture.height / 2;
  }
  // Keeps the hot spot inside the picture: 40 in a picture 32 wide becomes 31.
  if (picture.hotX >= picture.width) picture.hotX = picture.width - 1;
  if (picture.hotY >= picture.height) picture.hotY = picture.height - 1;
  return true;
}

// The chunks of a RIFF form from at to end: the first of the tag, found in a list of the
// list type when one is given.
bool FindChunk(tBytes& file, size_t at, size_t end, const char* tag, const char* listType,
               size_t& found, size_t& length) {
  while (at + 8 <= end && file.Has(at, 8)) {
    const uint32_t size = file.U32(at + 4);
    const size_t body = at + 8;
    // A chunk that claims to run past the end stops the search. The subtraction cannot wrap, as
    // the loop has made sure that the body starts no later than the end.
    if (size > end - body) return false;
    // Steps over the four bytes of the list's type and searches inside it by tag alone. The first
    // list of the type decides: if it lacks the tag, later lists are not tried.
    if (listType && file.Tag(at, "LIST") && size >= 4 && file.Tag(body, listType))
      return FindChunk(file, body + 4, body + size, tag, nullptr, found, length);
    if (!listType && file.Tag(at, tag)) {
      found = body;
      length = size;
      return true;
    }
    // Chunks start at even distances, so an odd one is followed by a filler byte: a size of 5
    // moves on by 8 + 5 + 1 = 14.
    at = body + size + (size & 1);
  }
  return false;
}

bool ReadAnimatedCursor(tBytes file, tPicturePixels& picture) {
  const uint32_t riffSize = file.U32(4);
  if (!file.ok || !file.Tag(0, "RIFF") || !file.Tag(8, "ACON")) return false;
  // A form longer than the file is read as far as the file goes.
  size_t end = file.Size();
  // The stored size leaves out the first 8 bytes. The subtraction cannot wrap, because the tag
  // found at offset 8 proves that there are at least 12 bytes.
  if (riffSize <= file.Size() - 8) end = size_t(riffSize) + 8;
  size_t at = 0, length = 0;
  // The flags are the four bytes at offset 32, so a header shorter than 36 bytes cannot hold them.
  if (!FindChunk(file, 12, end, "anih", nullptr, at, length) || length < 36) return false;
  if (!(file.U32(at + 32) & kAnimationIsIcons)) return false;
  // Only the first frame is taken; timing and later frames are ignored.
  if (!FindChunk(file, 12, end, "icon", "fram", at, length)) return false;
  return ReadCursorDirectory(file.Sub(at, length), picture);
}

}  // namespace

// The size limit comes before any parsing. Bytes without the RIFF tag are tried as a directory,
// whose own header check turns away other kinds of file.
bool ReadCursorFile(const std::string& bytes, tPicturePixels& picture) {
  if (bytes.size() > kMaxCursorFileBytes) return false;
  tBytes file(bytes.data(), bytes.size());
  if (file.Tag(0, "RIFF")) return ReadAnimatedCursor(file, picture);
  return ReadCursorDirectory(file, picture);
}
