/*
 * Turns the pictures of rich text into images, and images back into pictures. RichPictureImage
 * hands the bytes to the image layer's decoder, after DibOfBitmapBits has put a header before raw
 * bitmap rows, and then scales the result to what RichPictureSize works out. The budget is the
 * caller's and goes from picture to picture, so what one takes is missing for the next. PngPicture
 * goes the other way and states the shown size as a goal in twips.
 */
#include "controls/RichPictures.h"

#include <QBuffer>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/services/ImageServices.h"

namespace {

constexpr int32_t kTwipsPerPixel = 15;  // 1440 twips, 96 pixels an inch

void PutLe(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

int32_t Shown(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, 0, kRtfMaxPictureSide));
}

}  // namespace

// A goal of 1440 twips at scale 50 gives 1440 / 15 = 96, then 48 pixels; a metafile 2540 wide
// without a goal gives 96. Width and height are worked out apart, so one may come from the goal
// and the other from the picture.
QSize RichPictureSize(const tRichPicture& p, QSize natural) {
  const bool metafile = p.kind == tRichPictureKind::kWmf || p.kind == tRichPictureKind::kEmf;
  auto side = [&](int32_t goal, int32_t own, int naturalSide, int32_t scale) -> int32_t {
    double pixels = 0;
    if (goal > 0) pixels = double(goal) / kTwipsPerPixel;
    else if (metafile && own > 0) pixels = double(own) * 96 / 2540;
    else if (naturalSide > 0) pixels = naturalSide;
    else if (!metafile) pixels = own;
    return Shown(std::llround(pixels * scale / 100));
  };
  const int32_t w = side(p.goalWidth, p.width, natural.width(), p.scaleX);
  const int32_t h = side(p.goalHeight, p.height, natural.height(), p.scaleY);
  // One side without a size makes the whole size empty.
  return w > 0 && h > 0 ? QSize(w, h) : QSize();
}

std::string DibOfBitmapBits(const tRichPicture& p) {
  const int64_t bpp = p.bitsPerPixel, w = p.width, h = p.height;
  if (p.planes != 1 || !(bpp == 1 || bpp == 4 || bpp == 16 || bpp == 24 || bpp == 32)) return {};
  if (w <= 0 || h <= 0) return {};
  // Three pixels of 24 bits use 9 bytes, stand in rows of 10 here and need rows of 12 in the new
  // bitmap.
  const int64_t used = (w * bpp + 7) / 8;
  // Rows of a device-dependent bitmap are whole words.
  const int64_t stride = p.widthBytes > 0 ? p.widthBytes : (w * bpp + 15) / 16 * 2;
  // Checked before anything is copied, since the rows below are taken from the data without
  // another look.
  if (stride < used || stride * h > int64_t(p.data.size())) return {};
  const int64_t dibStride = (w * bpp + 31) / 32 * 4;
  // The 16 colours of the standard palette, for 4 bits; black and white for 1.
  static const uint32_t kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                    0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                    0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  const uint32_t colours = bpp == 1 ? 2 : bpp == 4 ? 16 : 0;
  std::string dib;
  dib.reserve(size_t(40 + 4 * colours + dibStride * h));
  PutLe(dib, 40, 4);
  PutLe(dib, uint32_t(w), 4);
  PutLe(dib, uint32_t(-int32_t(h)), 4);  // top-down, as the bits are
  PutLe(dib, 1, 2);
  PutLe(dib, uint32_t(bpp), 2);
  PutLe(dib, 0, 4);  // no compression
  PutLe(dib, uint32_t(dibStride * h), 4);
  PutLe(dib, 0, 4);
  PutLe(dib, 0, 4);
  PutLe(dib, colours, 4);
  PutLe(dib, 0, 4);
  for (uint32_t i = 0; i < colours; ++i) {
    const uint32_t rgb = bpp == 1 ? (i ? 0xFFFFFF : 0) : kVga[i];
    PutLe(dib, rgb, 4);  // blue, green, red, 0
  }
  for (int64_t y = 0; y < h; ++y) {
    dib.append(p.data, size_t(y * stride), size_t(used));
    dib.append(size_t(dibStride - used), '\0');
  }
  return dib;
}

QImage RichPictureImage(const tRichPicture& p, int64_t& budget) {
  if (budget <= 0) return QImage();
  tPictureData kind;
  std::string converted;
  const std::string* bytes = &p.data;
  switch (p.kind) {
    case tRichPictureKind::kPng: kind = tPictureData::kPng; break;
    case tRichPictureKind::kJpeg: kind = tPictureData::kJpeg; break;
    case tRichPictureKind::kDib: kind = tPictureData::kDib; break;
    case tRichPictureKind::kBitmap:
      kind = tPictureData::kDib;
      converted = DibOfBitmapBits(p);
      if (converted.empty()) return QImage();
      bytes = &converted;
      break;
    case tRichPictureKind::kWmf:
    case tRichPictureKind::kEmf: kind = tPictureData::kMetafile; break;
    default: return QImage();
  }
  tPicturePixels pixels;
  if (!ImageServices().DecodePicture(kind, *bytes, budget, pixels)) return QImage();
  // The copy below reads width * height pixels, so the count must agree first.
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.pixels.size() != size_t(pixels.width) * size_t(pixels.height))
    return QImage();
  budget -= int64_t(pixels.width) * pixels.height;
  QImage image(pixels.width, pixels.height, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(image.scanLine(y), pixels.pixels.data() + size_t(y) * size_t(pixels.width),
                size_t(pixels.width) * 4);
  const QSize shown = RichPictureSize(p, image.size());
  if (shown.isEmpty()) return QImage();
  // The scaled copy is paid for as well: 100 x 100 shown at 200 x 200 takes 10000 and then 40000.
  // When the second does not fit, the first stays taken.
  if (shown != image.size()) {
    const int64_t area = int64_t(shown.width()) * shown.height();
    if (area > budget) return QImage();
    budget -= area;
    image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return image;
}

tRichPicture PngPicture(const QImage& image, QSize shown) {
  tRichPicture p;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // On failure the picture goes back as it was made, before kind and data are set.
  if (image.isNull() || !image.save(&buffer, "PNG")) return p;
  p.kind = tRichPictureKind::kPng;
  p.data = png.toStdString();
  p.width = image.width();
  p.height = image.height();
  if (shown.isEmpty()) shown = image.size();
  p.goalWidth = shown.width() * kTwipsPerPixel;
  p.goalHeight = shown.height() * kTwipsPerPixel;
  return p;
}
