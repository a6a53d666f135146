// Pictures: one still frame of an image value, a colour bitmap with an optional 1-bit mask, a
// hot spot and a delay. Pictures never change their pixels: rotating and tinting make new
// pictures, copies share the bitmaps. Every bitmap of every picture is counted in one registry,
// so a copy copies no pixels and the last picture that lets go of a bitmap frees it.
//
// Pictures are made and freed by Logo processes under the interpreter lock and drawn by the
// GUI thread and by processes drawing into page bitmaps under the page's canvas lock; the
// registry has no lock of its own.
#pragma once
#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <string>

#include "core/support/LogoTypes.h"

class Canvas;
class tPayloadReader;
class tlogoobject;

// One pixel store: the colours of a picture (Format_RGB32; pixels its mask hides are black) or
// its mask (Format_Mono with the colour table black, white: 1 = white = transparent).
class TDIB {
 public:
  explicit TDIB(QImage image) : image_(std::move(image)) {}
  TDIB(const TDIB&) = delete;
  TDIB& operator=(const TDIB&) = delete;
  const QImage& Image() const { return image_; }

 private:
  QImage image_;
};

// Registry references; a bitmap the registry does not hold is ignored by ReleaseBitmap.
void RetainBitmap(TDIB* bitmap);
void ReleaseBitmap(TDIB* bitmap);
// Registered bitmaps (.mem).
int32_t CountSharedBitmaps();
// Bitmaps here hold no system drawing handles: nothing to release (dormantall).
int32_t CompactSharedBitmaps();

class tLogoPicture {
 public:
  // Takes one registry reference on each bitmap (nil: none): a new bitmap is taken over, a
  // registered one shared. The mask must have the image's size; the size comes from the image.
  tLogoPicture(TDIB* image, int32_t delay, QPoint hotspot, TDIB* mask);
  // From pixels: the colours as RGB32 (others converted), the mask as Format_Mono (a null
  // image for none; other formats read white as transparent). A mask of another size than the
  // image is redrawn at the image's size, what it does not cover opaque; without an image
  // there is no mask either.
  static tLogoPicture* FromImages(const QImage& image, int32_t delay, QPoint hotspot,
                                  const QImage& mask);
  // One picture chunk: count, "F  1", "FI 1", "FM 1"; other and repeated chunks skipped, each
  // chunk left at its recorded end. EInvalidGraphic for a damaged chunk.
  static tLogoPicture* CreateFromStream(tPayloadReader& in);
  tLogoPicture* CreateCopy() const;
  ~tLogoPicture();
  tLogoPicture(const tLogoPicture&) = delete;
  tLogoPicture& operator=(const tLogoPicture&) = delete;

  // The picture chunk: count, "F  1" (hot spot, delay), "FI 1" when there is an image, "FM 1"
  // when there is a mask.
  void SaveToStream(std::string& out) const;

  TDIB* ImageDib() const { return image_; }
  TDIB* MaskDib() const { return mask_; }
  bool HasImage() const { return image_ != nullptr; }
  bool HasMask() const { return mask_ != nullptr; }
  const QImage& Image() const;
  const QImage& Mask() const;
  QPoint Hotspot() const { return QPoint(hotX, hotY); }
  QSize Size() const { return QSize(width, height); }

  // No image: nothing. With a mask the picture goes on through its mask (DrawMasked); without
  // one it is stretched to the rectangle, or drawn unscaled at its corner.
  void Draw(Canvas& canvas, const QRect& rect, bool stretch = true) const;
  // Stretched to the rectangle, every pixel of the old colour drawn in the new one.
  void DrawRecoloured(Canvas& canvas, const QRect& rect, tColour newColour, tColour oldColour) const;
  // The picture drawn into a new RGB32 bitmap of the rectangle's size (black) and, when it has
  // a mask, a new mask (transparent); false without an image (the outputs are left alone).
  bool RenderToBitmaps(const QRect& rect, bool stretch, QImage& image, QImage& mask) const;
  // The picture over white at its size; with the limit the longer side is cut to 64. Null
  // without an image.
  QImage PreviewBitmap(bool limit) const;
  // No mask, or a black mask pixel there; false outside the picture.
  bool IsOpaqueAt(QPoint p) const;
  // Only on pictures a new image owns alone.
  void SetHotspot(QPoint p) {
    hotX = p.x();
    hotY = p.y();
  }
  void SetDelay(int32_t d) { delay = d; }

  int32_t hotX = 0;
  int32_t hotY = 0;
  int32_t delay = 0;
  int32_t width = 0;
  int32_t height = 0;

 private:
  TDIB* image_ = nullptr;
  TDIB* mask_ = nullptr;
};

// The mask stretched onto the rectangle with AND, then the image with XOR: hidden pixels keep
// the destination, the others take the image.
void DrawMasked(Canvas& canvas, const QRect& rect, const QImage& image, const QImage& mask);

// Turned clockwise on the screen by the angle (degrees) about the hot spot, in the same
// rectangle: corners that leave it are cut off, pixels uncovered are transparent.
tLogoPicture* RotatePicture(const tLogoPicture& picture, long double angle);
// The image tinted with the colour; the mask shared.
tLogoPicture* TintPicture(const tLogoPicture& picture, tColour colour);
// Grey levels mapped onto black .. colour .. white (mid-grey 128 gives the colour's own
// brightness); pixels the mask hides become black. Null for a null image.
QImage TintBitmap(tColour colour, const QImage& image, const QImage& mask);

// A Logo value as a new picture: a word names an image file (default extension ".BMP" with the
// flag, else ".LGF"), a list is a drawing list, an image gives a copy of its first picture.
// erExpectImage (7) for the empty value and anything else, erEmptyImage (17) when the result
// has no picture.
tLogoPicture* PictureFromValue(tlogoobject* value, bool defaultBmp);
