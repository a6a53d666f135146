// Small writers of picture files for tests, benchmarks, fuzz seeds and the scenario tables'
// fixture folder: bitmaps of every header kind and depth, a GIF encoder with real LZW, JPEG
// through libjpeg, icons, LGW lists and LGF containers.
#pragma once
#include <QImage>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// A picture from rows of characters: each character a colour from the legend ("r" red ...).
// '.' black, 'w' white, 'r' red, 'g' green, 'b' blue, 'y' yellow, 'c' cyan, 'm' magenta, 'k' grey.
QImage Art(const std::vector<std::string>& rows);
QRgb ArtColour(char c);
// A picture whose pixel (x, y) is rgb(x * 7, y * 11, x ^ y) — every pixel different enough to
// catch a misplaced one.
QImage Pattern(int w, int h);

// --- bitmaps ---
struct tBmpOptions {
  int headerSize = 40;     // 12 core, 16/64 OS/2 2.x, 40 info, 52, 56, 108, 124
  int bpp = 24;            // 1, 2, 4, 8, 16, 24, 32
  uint32_t compression = 0;  // 0 RGB, 1 RLE8, 2 RLE4, 3 bit fields
  bool topDown = false;
  uint32_t masks[3] = {0, 0, 0};  // bit fields (red, green, blue)
  bool fileHeader = true;  // false: a DIB as icons hold it
};
// The picture written in that form; indexed depths use the picture's first colours as their
// palette (the picture must not hold more than the depth can index).
std::string Bitmap(const QImage& picture, const tBmpOptions& options = tBmpOptions());
// A bitmap file header, an info header of the given raw fields, nothing else.
std::string BitmapHeaderOnly(int32_t width, int32_t height, int bpp, uint32_t compression,
                             uint32_t colours);

// --- GIF ---
class tGifWriter {
 public:
  // The logical screen, an optional global colour table (2^n entries) and the version.
  tGifWriter(int width, int height, const std::vector<QRgb>& global, const char* version = "89a");
  // A graphic control for the next image: disposal 0..7, delay in hundredths, transparent index
  // (-1 none).
  void Control(int disposal, int delay, int transparent);
  void Comment(const std::string& text);
  void NetscapeLoop(int count);
  // An image of palette indices, row by row; a local table when given; minCodeSize 0: from the
  // table's size.
  void Image(int left, int top, int width, int height, const std::vector<uint8_t>& indices,
             bool interlaced = false, const std::vector<QRgb>& local = {}, int minCodeSize = 0);
  void Byte(uint8_t b) { out_ += char(b); }
  std::string Finish();  // adds the trailer
  std::string Bytes() const { return out_; }

 private:
  std::string out_;
  int tableBits_ = 1;
};
// GIF LZW of the indices at the minimum code size, as data sub-blocks with their terminator.
std::string GifLzw(const std::vector<uint8_t>& indices, int minCodeSize);

// --- JPEG ---
struct tJpegOptions {
  int quality = 90;
  bool progressive = false;
  bool grey = false;
  bool cmyk = false;  // stored with the Adobe marker, values inverted as Adobe writes them
};
std::string Jpeg(const QImage& picture, const tJpegOptions& options = tJpegOptions());

// --- icons ---
struct tIconEntry {
  QImage picture;       // colours
  QImage transparent{};  // null, or white where the icon is transparent
  bool png = false;     // stored as PNG (ARGB, transparent pixels alpha 0)
  int bpp = 24;         // of a bitmap entry: 24 or 32 (32 keeps the transparent pixels' alpha)
  // An entry of the picture alone, or with what follows it.
  tIconEntry(QImage colours, QImage clear = QImage(), bool asPng = false, int depth = 24)
      : picture(std::move(colours)), transparent(std::move(clear)), png(asPng), bpp(depth) {}
};
std::string Icon(const std::vector<tIconEntry>& entries, bool cursor = false);

// --- LGW ---
struct tLgwPicture {
  QImage picture;
  QImage mask{};  // null or white where transparent
  int hotX = 0, hotY = 0;
};
std::string Lgw(const std::vector<tLgwPicture>& pictures, bool longRecords);

// --- LGF ---
// A picture chunk written by hand (count, "F  1", "FI 1", "FM 1" and any extra chunks).
std::string PictureChunk(const QImage& picture, const QImage& mask, int hotX, int hotY, int delay,
                         const std::vector<std::pair<std::string, std::string>>& extra = {});
// An image payload of frame sets of picture chunks, and the container holding image payloads.
std::string ImagePayload(const std::vector<std::vector<std::string>>& frameSets, double zero = 0,
                         uint8_t loop = 1, uint8_t style = 1);
std::string Chunk(const std::string& tag, const std::string& payload);
std::string Container(const std::vector<std::string>& chunks, const char* version = "04");
std::string Le32(int32_t v);
// zlib at level 9 of the head and then `count` bytes of `fill`, made a piece at a time, so a
// packed bomb costs its writer little memory.
std::string PackedRun(const std::string& head, char fill, size_t count);

}  // namespace fixtures
