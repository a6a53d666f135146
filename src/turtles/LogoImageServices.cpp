/*
 * Serves image requests from the rest of the program by passing them to the image classes, and
 * converts between image values, encoded picture bytes and plain 32-bit pixel buffers. Image
 * values arrive as general Logo objects, so a method that looks inside one tests its type first
 * and answers null, 0 or false for anything else. Pixels going in become a colour image plus a
 * 1-bit mask, and pixels coming out of an image value have that mask folded back into the alpha
 * byte. Damaged picture data raises EInvalidGraphic below this layer and leaves it as null or
 * false.
 */
#include "turtles/LogoImageServices.h"

#include <algorithm>
#include <cstdlib>

#include "core/values/LogoList.h"
#include "core/values/LogoListPrimsBuild.h"
#include "turtles/Dib.h"
#include "turtles/IconFile.h"
#include "turtles/JpegImage.h"
#include "turtles/LogoClipboard.h"
#include "turtles/LogoImage.h"
#include "turtles/LogoPreviewGraphic.h"
#include "turtles/Metafile.h"
#include "turtles/PictureFormats.h"
#include "world/objects/MultiObj.h"
#include "world/prims/MainObj.h"

tlogoobject* tLogoImageServices::ImageFromName(const std::string& name, bool bitmap) {
  return tLogoImage::CreateFromName(name, bitmap, 0);
}

tlogoobject* tLogoImageServices::DefaultTurtleImage() { return ::DefaultTurtleImage(); }

// Numbers count from 1: for 3 the loop follows two links and returns the third node's value. Zero,
// a negative number, a number past the end or a missing main object gives the default turtle
// image.
tlogoobject* tLogoImageServices::ProjectImage(int32_t number) {
  auto* world = dynamic_cast<tMainLogoObject*>(ObjectModel().mainObject);
  int32_t i = 1;
  if (world && number > 0)
    for (tLogoList* c = tLogoList::Cast(world->loadImages); c && c->first; c = c->rest, ++i)
      if (i == number) return c->first;
  return ::DefaultTurtleImage();
}

tlogoobject* tLogoImageServices::ImagesFromChunks(const std::vector<std::string>& chunks) {
  tListBuilder list;
  for (const std::string& chunk : chunks) list.Add(ImageFromChunk(chunk));
  return list.Take();
}

void tLogoImageServices::CopyImageToClipboard(tlogoobject* image, int32_t level) {
  // The cast below is unchecked, so this test must come first.
  if (!image || !image->IsImage()) return;
  ::CopyImageToClipboard(static_cast<tLogoImage*>(image), level);
}

int32_t tLogoImageServices::SharedBitmapCount() { return CountSharedBitmaps(); }

int32_t tLogoImageServices::CompactSharedBitmaps() { return ::CompactSharedBitmaps(); }

void tLogoImageServices::RegisterPrimitives() {
  RegisterImagePrimitives();
  RegisterPictureFormats();
  RegisterGraphicFormats(graphicFormats_);
}

tlogoobject* tLogoImageServices::EmptyImage() { return new tLogoImage(); }

tlogoobject* tLogoImageServices::JoinImages(tLogoStack& stack, int32_t n, tImageJoin join) {
  switch (join) {
    case tImageJoin::kAnimation:
      return tLogoImage::CreateAsAnimation(stack, n);
    case tImageJoin::kFrames:
      return tLogoImage::CreateAsFrames(stack, n);
    default:
      return tLogoImage::CreateByJoining(stack, n);
  }
}

int32_t tLogoImageServices::FrameSetCount(tlogoobject* image) {
  return image && image->IsImage() ? static_cast<tLogoImage*>(image)->Count() : 0;
}

tlogoobject* tLogoImageServices::FrameSetImage(tlogoobject* image, int32_t n) {
  return image && image->IsImage() ? static_cast<tLogoImage*>(image)->FrameSetImage(n) : nullptr;
}

// Compares identity, not pixels: another image that looks the same is not the default one. The
// null test keeps a null value from matching a null answer.
bool tLogoImageServices::IsDefaultTurtleImage(tlogoobject* value) {
  return value && value == LoadedDefaultTurtleImage();
}

tlogoobject* tLogoImageServices::ImageFromBitmapFile(const std::string& bytes) {
  try {
    // The null mask makes the picture fully opaque, and its hot spot is the top left corner.
    return tLogoImage::CreateFromPicture(
        tLogoPicture::FromImages(ReadBitmapFile(bytes), 0, QPoint(0, 0), QImage()));
  } catch (const EInvalidGraphic&) {
    return nullptr;
  }
}

tlogoobject* tLogoImageServices::ImageFromPixels(const tPicturePixels& p) {
  // The product is taken in size_t because two valid int sides can exceed the int range: 50000 x
  // 50000 is 2,500,000,000. The equal size is what lets the loops below index without further
  // checks.
  if (p.width <= 0 || p.height <= 0 || p.pixels.size() != size_t(p.width) * size_t(p.height))
    return nullptr;
  QImage colours(p.width, p.height, QImage::Format_RGB32);
  QImage mask(p.width, p.height, QImage::Format_Mono);
  // Index 1, white, marks a transparent pixel, the convention FromImages expects of a Format_Mono
  // mask.
  mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  bool masked = false;
  for (int y = 0; y < p.height; ++y) {
    const uint32_t* from = p.pixels.data() + size_t(y) * size_t(p.width);
    QRgb* row = reinterpret_cast<QRgb*>(colours.scanLine(y));
    for (int x = 0; x < p.width; ++x) {
      // Only alpha 0 hides a pixel. Partial alpha is lost: 0x80FF0000 becomes the opaque
      // 0xFFFF0000.
      const bool clear = (from[x] >> 24) == 0;
      // A masked pixel is black in the colours, as the pictures keep them.
      row[x] = clear ? 0xFF000000u : (from[x] | 0xFF000000u);
      mask.setPixel(x, y, clear ? 1 : 0);
      masked |= clear;
    }
  }
  // With no hidden pixel a null mask is passed, so the picture carries no mask bitmap and draws by
  // the plain path.
  return tLogoImage::CreateFromPicture(tLogoPicture::FromImages(
      colours, 0, QPoint(p.hotX, p.hotY), masked ? mask : QImage()));
}

bool tLogoImageServices::DecodePicture(tPictureData kind, const std::string& bytes,
                                       int64_t maxArea, tPicturePixels& picture) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  QImage image;
  try {
    if (kind == tPictureData::kPng || kind == tPictureData::kDib) {
      // The header tells the size before any pixel is made.
      int64_t width = 0, height = 0;
      if (!PictureHeaderSize(data, size, width, height)) return false;
      // A DIB stored top-down has a negative height; only its size matters here.
      height = std::abs(height);
      // Each side is bounded before the two are multiplied, so huge header values never reach the
      // product.
      if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide ||
          width * height > maxArea)
        return false;
      image = kind == tPictureData::kPng ? ReadPng(data, size) : ReadDib(data, size);
    } else if (kind == tPictureData::kJpeg) {
      // No header is read first for a JPEG, so the reader gets the limits itself.
      image = ReadJpeg(data, size, kMaxJpegScans, maxArea);
    } else {
      image = ReadMetafile(data, size);
    }
  } catch (const EInvalidGraphic&) {
    // Damaged data and a failed allocation both end as a plain false, with the caller's picture
    // untouched.
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Checks the decoded image for every kind; for a metafile this is the first use of the area
  // limit.
  if (image.isNull() || int64_t(image.width()) * image.height() > maxArea) return false;
  // ARGB32 is not premultiplied, so colour and partial alpha survive as they are. The hot spot
  // fields of the output are not set here.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  picture.width = argb.width();
  picture.height = argb.height();
  picture.png.clear();
  picture.pixels.resize(size_t(picture.width) * size_t(picture.height));
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
    std::copy(row, row + argb.width(), picture.pixels.begin() + ptrdiff_t(y) * argb.width());
  }
  return true;
}

bool tLogoImageServices::PicturePixels(tlogoobject* value, tPicturePixels& picture) {
  return FrameSetPicturePixels(value, 0, picture);
}

bool tLogoImageServices::FrameSetPicturePixels(tlogoobject* value, int32_t frameSet,
                                               tPicturePixels& picture) {
  // The cast gives null for a null value and for other types, so one test covers both.
  auto* image = dynamic_cast<tLogoImage*>(value);
  if (!image || frameSet < 0 || frameSet >= image->Count()) return false;
  // A frame set is represented by its first frame; the later frames are not read.
  tLogoPicture* first = image->PictureAtIndex(ImageFrameIndex{frameSet, 0});
  if (!first || !first->HasImage()) return false;
  const QImage& colours = first->Image();
  const QImage* mask = first->HasMask() ? &first->Mask() : nullptr;
  picture.width = colours.width();
  picture.height = colours.height();
  picture.hotX = first->hotX;
  picture.hotY = first->hotY;
  // Drops encoded bytes left from an earlier use, which would no longer match the new pixels.
  picture.png.clear();
  picture.pixels.resize(size_t(picture.width) * size_t(picture.height));
  // Hidden pixels get alpha 0 and visible ones 255: a hidden black 0xFF000000 leaves as 0. The
  // same x and y serve image and mask, which relies on both having one size.
  for (int y = 0; y < picture.height; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(colours.constScanLine(y));
    uint32_t* out = picture.pixels.data() + size_t(y) * size_t(picture.width);
    for (int x = 0; x < picture.width; ++x)
      out[x] = mask && mask->pixelIndex(x, y) == 1 ? (row[x] & 0xFFFFFFu) : (row[x] | 0xFF000000u);
  }
  return true;
}

tlogoobject* tLogoImageServices::ImageFromDrawingLists(tlogoobject* lists, tNameCode primitive) {
  return ::ImageFromDrawingLists(lists, primitive);
}

tLogoImageServices& LogoImageServices() {
  // Created on the first call and never deleted, so references to it stay valid while other static
  // objects are destroyed at exit.
  static auto* services = new tLogoImageServices();
  return *services;
}
