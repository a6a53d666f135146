/*
 * Decodes the list into one new image by moving an offset over the bytes record by record. Lengths
 * are checked against what is left before the bytes they cover are read, and damage throws
 * EInvalidGraphic. The record layout, long or short, is chosen once and holds for the whole list.
 */
#include "turtles/LgwFile.h"

#include <algorithm>

#include "turtles/Dib.h"
#include "turtles/LogoImage.h"

namespace {

[[noreturn]] void Bad(const char* why) { throw EInvalidGraphic(why); }

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

tLogoImage* ReadLgw(const uint8_t* data, size_t size, bool firstOnly) {
  if (size < 4) Bad("LGW list cut short");
  const uint32_t count = U16(data);
  // A second word of 0 marks the long records, which start after it.
  const bool isLong = U16(data + 2) == 0;
  const size_t headerSize = isLong ? 14 : 8;
  size_t at = isLong ? 4 : 2;
  tNewValue<tLogoImage> hold(new tLogoImage());
  tLogoImage* image = hold.get();
  for (uint32_t i = 0; i < count && !(firstOnly && i > 0); ++i) {
    // The offset has never passed size here, because each record's parts were checked before it
    // moved on, so the subtraction cannot wrap.
    if (size - at < headerSize) Bad("LGW record cut short");
    const uint8_t* r = data + at;
    uint64_t total, imageSize;
    int hx, hy;
    if (isLong) {
      total = U32(r);
      hx = int16_t(U16(r + 4));
      hy = int16_t(U16(r + 6));
      imageSize = U32(r + 10);
    } else {
      total = U16(r);
      hx = int8_t(r[2]);
      hy = int8_t(r[3]);
      imageSize = U16(r + 6);
    }
    const size_t left = size - at - headerSize;
    if (imageSize > left) Bad("LGW image cut short");
    // The mask length is not stored but is what the total leaves over: a short record with total
    // 200 and image size 150 has 200 - 8 - 150 = 42 mask bytes.
    const uint64_t maskSize = total > headerSize + imageSize ? total - headerSize - imageSize : 0;
    if (maskSize > left - imageSize) Bad("LGW mask cut short");
    const uint8_t* p = r + headerSize;
    const QImage colours = ReadBitmapFile(p, size_t(imageSize));
    const QImage mask =
        maskSize ? MaskFromImage(ReadBitmapFile(p + imageSize, size_t(maskSize))) : QImage();
    tLogoPicture* picture = tLogoPicture::FromImages(colours, 0, QPoint(hx, hy), mask);
    tNewValue<tLogoFrame> frame(new tLogoFrame());
    frame->Add(picture);
    image->AddFrameSet(frame.Take());
    at += headerSize + size_t(imageSize + maskSize);
  }
  image->info.style = kStyleHeading;
  return hold.Take();
}
