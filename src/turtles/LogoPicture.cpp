/*
 * Builds, reads, writes, draws, rotates and tints still pictures made of a colour bitmap and an
 * optional 1-bit mask. Bitmaps are shared through a table of counts: the picture constructor adds
 * one for each bitmap, the destructor takes it away, and the bitmap is deleted at zero. FromImages
 * is the way in for raw pixels; it converts the colours, fits the mask and blackens what the mask
 * hides, and both the stream reader and the rotation end in it. The masked drawing depends on that
 * black, because it combines image and destination with XOR.
 */
#include "turtles/LogoPicture.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/Canvas.h"
#include "turtles/Dib.h"
#include "turtles/PayloadReader.h"
#include "turtles/TurtlesLayer.h"
#include "world/prims/Colours.h"

// =============================================================================================
// The registry: one count per bitmap, found by its pixel store in a hash.

namespace {

std::unordered_map<TDIB*, int32_t>& Registry() { return TurtlesLayer().pictures; }

// Gives Image and Mask something to refer to when a picture lacks that bitmap. It is never
// deleted, so the reference cannot dangle.
const QImage& NullImage() {
  static const QImage* none = new QImage();
  return *none;
}

// Writes the low byte first: 258 becomes 02 01 00 00. The unsigned copy keeps the shifts well
// defined for negative values, so -1 becomes four FF bytes.
void Put32(std::string& s, int32_t value) {
  const uint32_t v = uint32_t(value);
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// Appends one chunk: tag, length, payload.
void PutChunk(std::string& out, const char* tag, const std::string& payload) {
  // The length is stored as a signed 32-bit number, so a larger payload could not be recorded. The
  // tag must supply exactly four bytes.
  if (payload.size() > size_t(INT32_MAX) - 16) throw EInvalidGraphic("chunk too large");
  out.append(tag, 4);
  Put32(out, int32_t(payload.size()));
  out += payload;
}

// A mask at the image's size: what the given one covers, the rest opaque.
QImage FitMask(const QImage& mask, int w, int h) {
  if (mask.width() == w && mask.height() == h) return mask;
  // Starts with every bit 0, opaque, so only set bits inside the common area need copying.
  QImage fitted = NewMaskImage(w, h, 0);
  const int cw = std::min(w, mask.width()), ch = std::min(h, mask.height());
  for (int y = 0; y < ch; ++y) {
    const uint8_t* s = mask.constScanLine(y);
    uint8_t* d = fitted.scanLine(y);
    for (int x = 0; x < cw; ++x)
      if (s[x >> 3] & (0x80 >> (x & 7))) d[x >> 3] |= uint8_t(0x80 >> (x & 7));
  }
  return fitted;
}

// The leftmost pixel is the highest bit of its byte: x = 10 is read from byte 1 with 0x20.
inline bool MaskBit(const uint8_t* row, int x) { return (row[x >> 3] & (0x80 >> (x & 7))) != 0; }

// Nearest-neighbour sampling of a source of sw x sh onto a destination box, as the canvas's
// stretched blits sample: for each destination pixel inside the clip, f(x, y, sx, sy).
template <class F>
void ForEachStretched(const QRect& to, int sw, int sh, const QRect& clip, F&& f) {
  // Also keeps the divisions below from dividing by zero.
  if (to.width() <= 0 || to.height() <= 0 || sw <= 0 || sh <= 0) return;
  // Clipping limits which pixels are visited, but sampling is still measured from the unclipped
  // corner, so a partly visible picture does not shift or change scale.
  const QRect box = to.intersected(clip);
  for (int y = box.top(); y <= box.bottom(); ++y) {
    // With 4 source rows on 8 destination rows, row 5 reads 5 * 4 / 8 = 2. The offset is below the
    // destination height, so the result stays below sh; the 64-bit product avoids overflow.
    const int sy = int(int64_t(y - to.top()) * sh / to.height());
    for (int x = box.left(); x <= box.right(); ++x)
      f(x, y, int(int64_t(x - to.left()) * sw / to.width()), sy);
  }
}

// The image stretched onto the box of an RGB32 destination with dst = op(src, dst) per pixel.
template <class Op>
void StretchInto(QImage& dst, const QRect& to, const QImage& src, Op&& op) {
  ForEachStretched(to, src.width(), src.height(), dst.rect(), [&](int x, int y, int sx, int sy) {
    QRgb& d = reinterpret_cast<QRgb*>(dst.scanLine(y))[x];
    d = op(reinterpret_cast<const QRgb*>(src.constScanLine(sy))[sx], d) | 0xFF000000u;
  });
}

}  // namespace

void RetainBitmap(TDIB* bitmap) {
  // The first reference creates the entry at 0 and raises it to 1.
  if (bitmap) ++Registry()[bitmap];
}

void ReleaseBitmap(TDIB* bitmap) {
  if (!bitmap) return;
  auto& registry = Registry();
  auto it = registry.find(bitmap);
  if (it == registry.end()) return;
  if (--it->second > 0) return;
  // The entry goes before the bitmap does, so the table never holds a freed address that a later
  // bitmap could be given.
  registry.erase(it);
  delete bitmap;
}

int32_t CountSharedBitmaps() { return int32_t(Registry().size()); }

int32_t CompactSharedBitmaps() { return 0; }

// =============================================================================================
// Pictures.

tLogoPicture::tLogoPicture(TDIB* image, int32_t aDelay, QPoint hotspot, TDIB* mask)
    : hotX(hotspot.x()), hotY(hotspot.y()), delay(aDelay), image_(image), mask_(mask) {
  // Without an image the size stays 0 x 0.
  if (image_) {
    width = image_->Image().width();
    height = image_->Image().height();
  }
  RetainBitmap(image_);
  RetainBitmap(mask_);
}

tLogoPicture* tLogoPicture::FromImages(const QImage& image, int32_t delay, QPoint hotspot,
                                       const QImage& mask) {
  TDIB* colours = nullptr;
  TDIB* bits = nullptr;
  // A mask is used only together with colours; given alone it is dropped and the picture is empty.
  if (!image.isNull())
    colours = new TDIB(image.format() == QImage::Format_RGB32
                           ? image
                           : image.convertToFormat(QImage::Format_RGB32));
  if (!mask.isNull() && colours) {
    const QImage m = mask.format() == QImage::Format_Mono ? mask : MaskFromImage(mask);
    const QImage fitted = FitMask(m, colours->Image().width(), colours->Image().height());
    // What the mask hides is black, so drawing through the mask leaves it unseen.
    QImage blackened = colours->Image();
    bool changed = false;
    const int w = blackened.width(), h = blackened.height();
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = fitted.constScanLine(y);
      const QRgb* pixels = reinterpret_cast<const QRgb*>(blackened.constScanLine(y));
      for (int x0 = 0; x0 < w; x0 += 8) {
        if (!row[x0 >> 3]) continue;  // eight opaque pixels
        // The upper bound keeps the spare bits of the last byte out: at width 10 the second block
        // covers only x = 8 and 9.
        for (int x = x0; x < std::min(x0 + 8, w); ++x)
          if (MaskBit(row, x) && pixels[x] != 0xFF000000u) {
            reinterpret_cast<QRgb*>(blackened.scanLine(y))[x] = 0xFF000000u;
            // The first write gives the copy its own pixel store, so the row pointer has to be
            // fetched again.
            pixels = reinterpret_cast<const QRgb*>(blackened.constScanLine(y));
            changed = true;
          }
      }
    }
    // The first bitmap has not been registered yet, so it can be deleted directly and replaced.
    // When every hidden pixel was black already it is kept.
    if (changed) {
      delete colours;
      colours = new TDIB(blackened);
    }
    bits = new TDIB(fitted);
  }
  return new tLogoPicture(colours, delay, hotspot, bits);
}

tLogoPicture* tLogoPicture::CreateFromStream(tPayloadReader& in) {
  const int32_t count = in.ReadInt32();
  // Each chunk takes at least 8 bytes for tag and length, so 40 remaining bytes allow at most 5
  // chunks. An absurd count fails here instead of in the loop.
  if (count < 0 || uint64_t(count) > in.Left() / 8) throw EInvalidGraphic("bad picture chunk count");
  QPoint hot;
  int32_t delay = 0;
  QImage image, mask;
  bool seenHead = false, seenImage = false, seenMask = false;
  for (int32_t i = 0; i < count; ++i) {
    char tag[4];
    in.Read(tag, 4);
    const int32_t length = in.ReadInt32();
    if (length < 0 || uint64_t(length) > in.Left()) throw EInvalidGraphic("bad chunk length");
    // Fixed before the payload is read, so the skip at the loop's end works whatever was consumed:
    // a 16-byte head has 12 bytes read and 4 skipped.
    const uint64_t end = in.Position() + uint64_t(length);
    const std::string t(tag, 4);
    // A head shorter than 12 bytes is passed over without being marked as seen, so a later full
    // one still counts. Without one the hot spot is 0, 0 and the delay 0.
    if (t == "F  1" && !seenHead && length >= 12) {
      seenHead = true;
      hot.setX(in.ReadInt32());
      hot.setY(in.ReadInt32());
      delay = in.ReadInt32();
    } else if (t == "FI 1" && !seenImage) {
      seenImage = true;
      image = ReadBitmapFile(in.ReadBytes(uint64_t(length)));
    } else if (t == "FM 1" && !seenMask) {
      seenMask = true;
      mask = MaskFromImage(ReadBitmapFile(in.ReadBytes(uint64_t(length))));
    }
    in.SkipTo(end);
  }
  // Joined only after the loop, so image and mask may come in either order.
  return FromImages(image, delay, hot, mask);
}

tLogoPicture* tLogoPicture::CreateCopy() const {
  // The constructor raises the counts of both bitmaps, so original and copy can be deleted in
  // either order.
  return new tLogoPicture(image_, delay, Hotspot(), mask_);
}

tLogoPicture::~tLogoPicture() {
  ReleaseBitmap(image_);
  ReleaseBitmap(mask_);
}

const QImage& tLogoPicture::Image() const { return image_ ? image_->Image() : NullImage(); }
const QImage& tLogoPicture::Mask() const { return mask_ ? mask_->Image() : NullImage(); }

void tLogoPicture::SaveToStream(std::string& out) const {
  // The reader loops by this count, so it must match the chunks written below. A picture without
  // bitmaps takes 24 bytes: 4 for the count, 8 for tag and length, 12 for the head.
  Put32(out, 1 + (image_ ? 1 : 0) + (mask_ ? 1 : 0));
  std::string head;
  Put32(head, hotX);
  Put32(head, hotY);
  Put32(head, delay);
  PutChunk(out, "F  1", head);
  if (image_) PutChunk(out, "FI 1", WriteBitmapFile(image_->Image()));
  if (mask_) PutChunk(out, "FM 1", WriteMaskFile(mask_->Image()));
}

void DrawMasked(Canvas& canvas, const QRect& rect, const QImage& image, const QImage& mask) {
  QImage& dst = canvas.Image();
  // Rows are addressed directly, so the clip is also held inside the destination image.
  const QRect clip = canvas.ClipRect().intersected(dst.rect());
  ForEachStretched(rect, image.width(), image.height(), clip, [&](int x, int y, int sx, int sy) {
    QRgb& d = reinterpret_cast<QRgb*>(dst.scanLine(y))[x];
    const QRgb i = reinterpret_cast<const QRgb*>(image.constScanLine(sy))[sx];
    // Pixels beyond a smaller mask count as visible.
    const bool hidden = sy < mask.height() && sx < mask.width() && MaskBit(mask.constScanLine(sy), sx);
    // A hidden pixel keeps the destination only if the image is black there: 0x204060 XOR 0 is
    // unchanged, while a leftover 0x0000FF would turn it into 0x20409F.
    d = ((hidden ? d : 0) ^ i) | 0xFF000000u;
  });
}

void tLogoPicture::Draw(Canvas& canvas, const QRect& rect, bool stretch) const {
  if (!image_) return;
  // The stretch flag has no effect on this path; a masked picture fills the rectangle.
  if (mask_) {
    DrawMasked(canvas, rect, Image(), Mask());
    return;
  }
  const QImage& img = Image();
  canvas.Blit(stretch ? rect : QRect(rect.topLeft(), img.size()), img, img.rect());
}

void tLogoPicture::DrawRecoloured(Canvas& canvas, const QRect& rect, tColour newColour,
                                  tColour oldColour) const {
  if (!image_) return;
  const QRgb from = LogoColourToRgb(ResolveSystemColour(oldColour)) & 0xFFFFFF;
  const QRgb to = LogoColourToRgb(ResolveSystemColour(newColour)) | 0xFF000000u;
  // A deep copy, because other pictures may share this bitmap.
  QImage recoloured = Image().copy();
  for (int y = 0; y < recoloured.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(recoloured.scanLine(y));
    const uint8_t* m = mask_ ? Mask().constScanLine(y) : nullptr;
    for (int x = 0; x < recoloured.width(); ++x) {
      // Tested before the colour: if the old colour is black, hidden pixels would match it too,
      // and their new colour would show through the XOR.
      if (m && MaskBit(m, x))
        row[x] = 0xFF000000u;  // hidden pixels black, as the mask draws them
      else if ((row[x] & 0xFFFFFF) == from)
        row[x] = to;
    }
  }
  if (mask_)
    DrawMasked(canvas, rect, recoloured, Mask());
  else
    canvas.Blit(rect, recoloured, recoloured.rect());
}

bool tLogoPicture::RenderToBitmaps(const QRect& rect, bool stretch, QImage& image,
                                   QImage& mask) const {
  if (!image_) return false;
  // An empty rectangle still gives a bitmap of 1 x 1.
  const int w = std::max(rect.width(), 1), h = std::max(rect.height(), 1);
  // Unstretched, the picture sits at the top left in its own size, cut off where the rectangle is
  // smaller.
  const QRect to = stretch ? QRect(0, 0, w, h) : QRect(QPoint(0, 0), Size());
  image = NewRgbImage(w, h, qRgb(0, 0, 0));
  StretchInto(image, to, Image(), [](QRgb s, QRgb) { return s; });
  if (mask_) {
    // Starts white, so what the picture does not cover becomes transparent: 10 columns in a
    // 16-wide rectangle leave columns 10 to 15 hidden. The mask takes the detour through RGB32
    // because StretchInto reads 32-bit pixels.
    QImage drawn = NewRgbImage(w, h, qRgb(255, 255, 255));
    StretchInto(drawn, to, MaskToImage(Mask()), [](QRgb s, QRgb) { return s; });
    mask = MaskFromImage(drawn);
  } else {
    mask = QImage();
  }
  return true;
}

QImage tLogoPicture::PreviewBitmap(bool limit) const {
  if (!image_) return QImage();
  int w = width, h = height;
  if (limit && (w > 64 || h > 64)) {
    // One factor for both sides keeps the proportions: 256 x 128 becomes 64 x 32. For 256 x 2 the
    // height would come out as 0, so it is raised to 1.
    const double f = 64.0 / double(std::max(w, h));
    w = std::max(int(w * f), 1);
    h = std::max(int(h * f), 1);
  }
  QImage out = NewRgbImage(w, h, qRgb(255, 255, 255));
  Canvas canvas(out);
  if (mask_)
    DrawMasked(canvas, out.rect(), Image(), Mask());
  else
    canvas.Blit(out.rect(), Image(), Image().rect());
  return out;
}

bool tLogoPicture::IsOpaqueAt(QPoint p) const {
  if (!mask_) return true;
  const QImage& m = Mask();
  // Must come before the row is read, since the point may lie anywhere.
  if (p.x() < 0 || p.y() < 0 || p.x() >= m.width() || p.y() >= m.height()) return false;
  return !MaskBit(m.constScanLine(p.y()), p.x());
}

// =============================================================================================
// Rotation and tinting.

namespace {

// Half away from zero, exactly: the fraction of a double below 2^53 is exact.
inline int64_t RoundHalfAway(double x) {
  // The cast cuts toward zero and the remainder keeps the sign of x, so 2.5 gives 3 and -2.5 gives
  // -3.
  int64_t t = int64_t(x);
  const double f = x - double(t);
  if (f >= 0.5)
    ++t;
  else if (f <= -0.5)
    --t;
  return t;
}

}  // namespace

// Works backwards: for each destination pixel it computes the source pixel that lands there, so
// the result has no holes. The negated angle gives this reverse turn.
tLogoPicture* RotatePicture(const tLogoPicture& picture, long double angle) {
  if (!picture.HasImage()) return picture.CreateCopy();
  const double a = double(-angle * 3.14159265358979323846264338327950288L / 180.0L);
  const double s = std::sin(a), c = std::cos(a);
  const int w = picture.width, h = picture.height;
  const int64_t hx = picture.hotX, hy = picture.hotY;
  const QImage& src = picture.Image();
  const QImage& srcMask = picture.Mask();
  QImage image = NewRgbImage(w, h, qRgb(0, 0, 0));
  // Every pixel starts hidden and is opened only when a visible source pixel is found for it.
  QImage mask = NewMaskImage(w, h, 1);
  // d * c and d * s of every column, d the doubled offset of the pixel's centre.
  std::vector<double> dc(static_cast<size_t>(w)), ds(static_cast<size_t>(w));
  for (int n = 0; n < w; ++n) {
    // A pixel's centre lies half a pixel from its corner; doubling makes that offset a whole odd
    // number. Three columns right of the hot spot, d is 7.
    const double d = double(2 * (n - hx) + 1);
    dc[size_t(n)] = d * c;
    ds[size_t(n)] = d * s;
  }
  std::vector<const QRgb*> srcRows(static_cast<size_t>(h));
  // A null row stands for a picture without a mask, whose pixels are all visible.
  std::vector<const uint8_t*> maskRows(static_cast<size_t>(h), nullptr);
  for (int y = 0; y < h; ++y) {
    srcRows[size_t(y)] = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    if (!srcMask.isNull()) maskRows[size_t(y)] = srcMask.constScanLine(y);
  }
  for (int y = 0; y < h; ++y) {
    const double e2 = double(2 * (y - hy) + 1);
    const double e2s = e2 * s, e2c = e2 * c;
    QRgb* di = reinterpret_cast<QRgb*>(image.scanLine(y));
    uint8_t* dm = mask.scanLine(y);
    for (int n = 0; n < w; ++n) {
      // Turns the doubled offset back into a pixel index: at angle 0, 7 gives (7 - 1) / 2 = 3 and
      // -5 gives -3. At 90 degrees the pixel at offset 3, 0 reads offset 0, -4, so what was above
      // moves to the right.
      const int64_t sx = hx + (RoundHalfAway(dc[size_t(n)] - e2s) - 1) / 2;
      const int64_t sy = hy + (RoundHalfAway(ds[size_t(n)] + e2c) - 1) / 2;
      // As unsigned numbers negative positions become huge, so one comparison checks both ends. A
      // skipped pixel stays black and hidden.
      if (uint64_t(sx) >= uint64_t(w) || uint64_t(sy) >= uint64_t(h)) continue;
      di[n] = srcRows[size_t(sy)][sx];
      const uint8_t* m = maskRows[size_t(sy)];
      if (!m || !MaskBit(m, int(sx))) dm[n >> 3] &= uint8_t(~(0x80 >> (n & 7)));
    }
  }
  // The result has a mask even if the source had none, because its corners may be uncovered.
  return tLogoPicture::FromImages(image, picture.delay, picture.Hotspot(), mask);
}

QImage TintBitmap(tColour colour, const QImage& image, const QImage& mask) {
  if (image.isNull()) return QImage();
  const QRgb rgb = LogoColourToRgb(ResolveSystemColour(colour));
  const int R = qRed(rgb), G = qGreen(rgb), B = qBlue(rgb);
  // f is the colour's mean brightness and l its distance from white.
  const int f = (R + G + B) / 3, l = 255 - f;
  QImage out = NewRgbImage(image.width(), image.height(), qRgb(0, 0, 0));
  // Black tints everything black, and returning here keeps f from being a zero divisor below.
  if (f == 0) return out;
  const QImage src = image.format() == QImage::Format_RGB32 ? image
                                                              : image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < src.height(); ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
    // Rows and columns beyond a smaller mask are treated as visible.
    const uint8_t* m = !mask.isNull() && y < mask.height() ? mask.constScanLine(y) : nullptr;
    for (int x = 0; x < src.width(); ++x) {
      if (m && x < mask.width() && MaskBit(m, x)) continue;  // hidden: black
      const int i = (qRed(s[x]) + qGreen(s[x]) + qBlue(s[x])) / 3;
      // Both formulas give v = f at grey 128. For R, G, B = 200, 100, 0, f is 100: grey 64 gives v
      // = 50. With f = 200, grey 0 gives v = 145.
      const int v = f >= 128 ? ((i * l) >> 7) - 2 * l + 255 : (i * f) >> 7;
      auto channel = [&](int X) {
        // Up to f the colour is scaled toward black, above it toward white: with 200, 100, 0, v =
        // 50 gives 100, 50, 0 and v = 199 gives 236, 199, 163. l is 0 only when f is 255, and v
        // cannot exceed that, so the division by l is never reached then.
        return v > f ? 255 - ((255 - v) * (255 - X) / l) : X * v / f;
      };
      d[x] = qRgb(channel(R), channel(G), channel(B));
    }
  }
  return out;
}

tLogoPicture* TintPicture(const tLogoPicture& picture, tColour colour) {
  const QImage tinted = TintBitmap(colour, picture.Image(), picture.Mask());
  // Happens only when the picture has no image; hot spot and delay are still carried over.
  if (tinted.isNull()) return new tLogoPicture(nullptr, picture.delay, picture.Hotspot(), nullptr);
  // The mask is shared: the registry counts one more picture on it.
  return new tLogoPicture(new TDIB(tinted), picture.delay, picture.Hotspot(), picture.MaskDib());
}
