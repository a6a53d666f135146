// Windows bitmaps (device-independent bitmaps) read and written by our own code: every header
// kind (core, OS/2 2.x, info, V2 to V5), 1 to 32 bits per pixel, RLE4 and RLE8, bit fields.
// Pictures keep their colours as QImage Format_RGB32 and their masks as Format_Mono.
//
// Every reader checks sizes before it allocates: a side above kMaxPictureSide or an area above
// kMaxPictureArea is refused before any pixel is made, and every count and length is checked
// against the bytes left.
#pragma once
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

inline constexpr int kMaxPictureSide = 16384;
inline constexpr int64_t kMaxPictureArea = int64_t(1) << 26;

// A picture file that cannot be read. The loaders turn it into erImageFile with the file's
// extension.
class EInvalidGraphic : public std::runtime_error {
 public:
  explicit EInvalidGraphic(const std::string& m) : std::runtime_error(m) {}
};

// Refuses a picture size outside 1..kMaxPictureSide a side or above kMaxPictureArea.
void CheckPictureSize(int64_t width, int64_t height);
// A new RGB32 picture of the size, filled with the colour (0xAARRGGBB as QImage holds it).
QImage NewRgbImage(int width, int height, QRgb fill);
// A new 1-bit mask (colour table black, white; 1 = white = transparent), every pixel `bit`.
QImage NewMaskImage(int width, int height, int bit);

// A bitmap file ("BM", file header, info header, colour table, pixels) as RGB32.
QImage ReadBitmapFile(const uint8_t* data, size_t size);
inline QImage ReadBitmapFile(const std::string& bytes) {
  return ReadBitmapFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
// A bitmap without its file header (an info header first), as icons and the clipboard hold
// it. The pixels follow the colour table. `heightDivisor` 2 reads an icon's image, whose
// recorded height counts its AND mask as well; `after` receives the offset just past the
// pixels read.
QImage ReadDib(const uint8_t* data, size_t size, int heightDivisor = 1, size_t* after = nullptr);

// The RGB32 picture (other formats converted) as a 24-bit bitmap file, bottom-up.
std::string WriteBitmapFile(const QImage& image);
// A 1-bit mask as a 1-bit bitmap file with the colour table (black, white).
std::string WriteMaskFile(const QImage& mask);

// A picture read from a bitmap as a mask: white pixels transparent (1), all others opaque.
QImage MaskFromImage(const QImage& image);
// The mask drawn as an RGB32 picture: transparent white, opaque black.
QImage MaskToImage(const QImage& mask);
