// Background pictures of drawing screens.
#include "turtles/ScreenPictures.h"

#include <QImage>
#include <algorithm>
#include <memory>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/prims/LogoListPrims.h"
#include "core/services/ImageServices.h"
#include "core/support/GuiCall.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "platform/Canvas.h"
#include "screens/Screen.h"
#include "turtles/Dib.h"
#include "turtles/LogoClipboard.h"
#include "turtles/LogoImage.h"
#include "turtles/LogoPicture.h"
#include "world/objects/MultiObj.h"
#include "world/prims/MainObj.h"

namespace {

// The mask holds one bit per pixel, leftmost pixel in the highest bit, and a set bit hides. For x
// = 10 this reads byte 1 and shifts it right by 5.
bool MaskHides(const QImage& mask, int x, int y) {
  return (mask.constScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

// Refuses a taken or resized size beyond the picture limits with erMinMax (26).
void CheckSize(int64_t width, int64_t height) {
  // The sides are tested before the area, so the product is formed only from two sides already
  // within the limit. The error reports the larger side, clamped to what a Logo integer can take.
  if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide ||
      width * height > kMaxPictureArea) {
    tRefHolder w(NewLogoInt(int32_t(std::clamp<int64_t>(std::max(width, height), INT32_MIN,
                                                        INT32_MAX))));
    throw eLogoException::CreateValueNumbers(erMinMax, w.get(), 1, kMaxPictureSide);
  }
}

// The picture drawn into r (stretched when r is not its size), only within the clip: hidden
// pixels keep the destination, as the mask draws them. 64-bit, so a far rectangle maps its
// pixels exactly.
void DrawInto(QImage& target, const tRect64& clip, const tRect64& r, const tLogoPicture& picture) {
  // An empty r must leave here, because its width and height are the divisors below.
  if (!picture.HasImage() || r.Empty()) return;
  const QImage& image = picture.Image();
  const bool masked = picture.HasMask();
  const QImage& mask = picture.Mask();
  const int64_t pw = image.width(), ph = image.height(), rw = r.right - r.left,
                rh = r.bottom - r.top;
  // Only the part of r inside the clip is visited. The target is indexed without a further check,
  // so the caller's clip must lie within it.
  const int64_t x0 = std::max(clip.left, r.left), x1 = std::min(clip.right, r.right);
  const int64_t y0 = std::max(clip.top, r.top), y1 = std::min(clip.bottom, r.bottom);
  for (int64_t y = y0; y < y1; ++y) {
    // Nearest-pixel stretching: a picture 10 rows high in a rectangle 20 rows high gives row 15
    // the source row 15 * 10 / 20 = 7.
    const int sy = int((y - r.top) * ph / rh);
    const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(sy));
    QRgb* dst = reinterpret_cast<QRgb*>(target.scanLine(int(y)));
    for (int64_t x = x0; x < x1; ++x) {
      const int sx = int((x - r.left) * pw / rw);
      QRgb& d = dst[x];
      // A shown pixel is 0 ^ source, thus the source itself. A hidden one is destination ^ source,
      // which keeps the destination where the source is black: 0xFF336699 ^ 0xFF000000 is
      // 0x00336699, and the OR makes it opaque again.
      d = (((masked && MaskHides(mask, sx, sy)) ? d : 0) ^ src[sx]) | 0xFF000000u;
    }
  }
}

bool WhileLoading() { return ValueOptions().projectLoadDepth > 0; }

// The screen of the params for a scope; erInitPane (86) once the GUI has destroyed it.
class tUsedScreen {
 public:
  // Relies on use_ being declared before screen: the use has to begin before its screen can be
  // read. When Check raises, the finished use_ is destroyed again, so the use does not outlive the
  // failure.
  explicit tUsedScreen(tLogoScreenParams& params) : use_(&params), screen(*Check(use_.screen())) {}

 private:
  static tgrScreen* Check(tgrScreen* s) {
    if (!s) RaiseCode(erInitPane);
    return s;
  }
  tScreenUse use_;

 public:
  tgrScreen& screen;
};

// Gives the caller ownership of the picture, so it is freed even when a later size check or screen
// check raises.
std::unique_ptr<tLogoPicture> Picture(tlogoobject* value, bool defaultBmp) {
  return std::unique_ptr<tLogoPicture>(PictureFromValue(value, defaultBmp));
}

}  // namespace

// A setting outside 0..3 is not clamped: 4 or -1 gives 0, just as text that is no integer does.
int ImageModeSetting() {
  const tNumberReading n = ReadNumberText(GetMainVarText("imode"));
  const int mode = n.isInteger ? n.intValue : 0;
  return mode >= 0 && mode <= 3 ? mode : 0;
}

void tLogoScreenPictureServices::LoadPicture(tLogoScreenParams& params, tlogoobject* value,
                                             bool defaultBmp) {
  // IsEmpty is asked only of values that are not images, so an image gets past this test whatever
  // it contains.
  if (!value || (!value->IsImage() && value->IsEmpty())) {
    if (WhileLoading()) return;
    RaiseValue(erExpectImage, value);
  }
  if (WhileLoading() && ImageServices().IsDefaultTurtleImage(value)) return;
  const std::unique_ptr<tLogoPicture> picture = Picture(value, defaultBmp);
  const QSize size = picture->Size();
  CheckSize(size.width(), size.height());
  // The shared link outlives the screen, so the GUI call can find out under the link's lock
  // whether the screen still exists. If it has gone, the resize is skipped and the use taken
  // afterwards raises erInitPane.
  const std::shared_ptr<tScreenLink> link = params.Link();
  CallInGuiThread([&] {
    std::lock_guard<std::recursive_mutex> guard(link->lock);
    tgrScreen* screen = link->screen;
    if (!screen || screen->size() == size) return;
    screen->resize(size);
    // A hidden screen has its resize event only when shown: the bitmap follows now.
    screen->SetBitmapSize(size.width(), size.height());
    screen->RecentreInParent();
  });
  // The use starts only after the GUI call has returned; holding it across that call could make
  // the GUI thread and this one wait for each other.
  tUsedScreen used(params);
  {
    tCanvasLock lock(used.screen);
    QImage& background = used.screen.Background();
    // White shows through wherever the picture's mask hides a pixel. The rectangle is taken from
    // the background as it is now, so the picture still fills it if the size changed after the
    // resize.
    background.fill(0xFFFFFFFFu);
    const tRect64 all{0, 0, background.width(), background.height()};
    DrawInto(background, all, all, *picture);
  }
  used.screen.BitmapChanged();
}

void tLogoScreenPictureServices::PutPicture(tLogoScreenParams& params, tlogoobject* value,
                                            tlogoobject* options) {
  tLogoList* list = nullptr;
  if (options) {
    list = tLogoList::Cast(options);
    if (!list) RaiseValue(erExpectList, options);
  }
  // Templates are evaluated before the screen is used, since they can run Logo code; nil options
  // stay nil.
  tRefHolder evaluated(list ? EvaluateTemplate(list) : nullptr);
  const std::unique_ptr<tLogoPicture> picture = Picture(value, false);
  tUsedScreen used(params);
  tgrScreen& screen = used.screen;
  // The frame gives the option reader the origin and size of the screen. The canvas lock is held
  // just for the size and let go before the options are read.
  tRectFrame frame{screen.OriginX(), screen.OriginY(), 0, 0};
  {
    tCanvasLock lock(screen);
    frame.width = screen.Background().width();
    frame.height = screen.Background().height();
  }
  const tPutPictureOptions o = ReadPutPictureOptions(evaluated.get(), frame);
  {
    tCanvasLock lock(screen);
    QImage& background = screen.Background();
    // The size is read again, because the background may have changed between the two locks; the
    // clip has to fit the bitmap that is drawn on now.
    const int32_t w = background.width(), h = background.height();
    const tRect64 r = PutPictureRect(o, w, h);
    const tRect64 clip = PutPictureClip(r, w, h);
    if (clip.Empty()) return;
    const int32_t pw = picture->width, ph = picture->height;
    // Tiles keep the picture's own size and are cut by the common clip. Every other style draws
    // the picture once, in the rectangle PlacedPicture works out.
    if (o.style == psTile)
      ForEachTile(r, clip, pw, ph, [&](int64_t x, int64_t y) {
        DrawInto(background, clip, tRect64{x, y, x + pw, y + ph}, *picture);
      });
    else
      DrawInto(background, clip, PlacedPicture(o.style, r, pw, ph), *picture);
  }
  screen.BitmapChanged();
}

// Copies the part of the rectangle that overlaps the background; the rest keeps the initial black.
// Without kTakeOpaque, pixels of the screen's background colour become hidden ones in a mask. A
// rectangle that TakePictureRect turns down gives an image without pictures, not an error.
tLogoImage* TakeImage(tgrScreen& screen, const tRect64& given, int mode) {
  tCanvasLock lock(screen);
  const QImage& background = screen.Background();
  const int32_t bw = background.width(), bh = background.height();
  tRect64 r;
  if (!TakePictureRect(given, mode, bw, bh, r)) return new tLogoImage();
  const int64_t w = r.right - r.left, h = r.bottom - r.top;
  CheckSize(w, h);
  QImage image = NewRgbImage(int(w), int(h), 0xFF000000u);
  QImage mask;
  const bool transparent = (mode & kTakeOpaque) == 0;
  // The mask starts with no pixel hidden, so black pixels from beyond the background's edge stay
  // visible.
  if (transparent) mask = NewMaskImage(int(w), int(h), 0);
  const QRgb clear = LogoColourToRgb(screen.BgColour()) & 0xFFFFFF;
  const int64_t y0 = std::max<int64_t>(r.top, 0), y1 = std::min<int64_t>(r.bottom, bh);
  const int64_t x0 = std::max<int64_t>(r.left, 0), x1 = std::min<int64_t>(r.right, bw);
  for (int64_t y = y0; y < y1; ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(background.constScanLine(int(y)));
    QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(int(y - r.top)));
    uchar* bits = transparent ? mask.scanLine(int(y - r.top)) : nullptr;
    for (int64_t x = x0; x < x1; ++x) {
      const int dx = int(x - r.left);
      if (bits && (src[x] & 0xFFFFFF) == clear) {
        // The colour image keeps its black under a hidden pixel, which is what lets DrawInto's XOR
        // leave the destination alone. For dx = 10 the bit is 0x20 in byte 1.
        bits[dx >> 3] |= uchar(0x80 >> (dx & 7));
      } else {
        dst[dx] = src[x] | 0xFF000000u;
      }
    }
  }
  // The centre is rounded down: a picture 5 wide has its hot spot at x = 2.
  const QPoint hot = (mode & kTakeCorner) ? QPoint(0, 0) : QPoint(int(w / 2), int(h / 2));
  return tLogoImage::CreateFromPicture(tLogoPicture::FromImages(image, 0, hot, mask));
}

tlogoobject* tLogoScreenPictureServices::TakePicture(tLogoScreenParams& params,
                                                     tlogoobject* rectangle) {
  tUsedScreen used(params);
  const tIntRect r = used.screen.RectFromList(rectangle, 2);
  return TakeImage(used.screen, tRect64{r.left, r.top, r.right, r.bottom}, ImageModeSetting());
}

tLogoImage* TakeImageAtPoint(tgrScreen& screen, tIntPoint point, tlogoobject* extents) {
  int32_t width = 0, height = 0;
  {
    tCanvasLock lock(screen);
    width = screen.Background().width();
    height = screen.Background().height();
  }
  int32_t left = 0, up = 0;
  const tRect64 r = RectAroundPoint(point, extents, width, height, left, up);
  // The corner and exact bits are added to whatever "imode" holds. The corner is a placeholder
  // here: the hot spot is moved to the point afterwards, by the left and up distances from
  // RectAroundPoint.
  tLogoImage* image = TakeImage(screen, r, ImageModeSetting() | kTakeCorner | kTakeExact);
  if (!image->IsEmpty()) image->SetPictureHotspot(ImageFrameIndex{}, QPoint(left, up));
  return image;
}

tlogoobject* tLogoScreenPictureServices::BackgroundPicture(tLogoScreenParams& params,
                                                           tlogoobject* owner) {
  auto* world = dynamic_cast<tMainLogoObject*>(ObjectModel().mainObject);
  auto* object = dynamic_cast<tmultiobject*>(owner);
  // The picture is left out only when all the conditions hold: a project is being saved, the owner
  // is such an object, and its variable is a word that reads as false. An unset variable means the
  // picture is taken.
  if (world && world->saveImages && object) {
    tlogoobject* keep = object->LookupVarValue(BuiltinCodes().savePicture);
    if (keep && keep->IsWord() && IsFalseWord(keep->AsText())) return new tLogoList();
  }
  tUsedScreen used(params);
  // The empty rectangle asks for the whole background.
  return TakeImage(used.screen, tRect64{}, kTakeOpaque);
}

void tLogoScreenPictureServices::SaveBackgroundPicture(tLogoScreenParams& params,
                                                       const std::string& name) {
  // A copy under the lock, saved without it: the clipboard is the GUI thread's, which paints
  // under the same lock and must not wait for a holder of the screen.
  QImage copy;
  {
    tUsedScreen used(params);
    tCanvasLock lock(used.screen);
    copy = used.screen.Background().copy();
  }
  SaveBitmapByName(copy, name);
}

tLogoScreenPictureServices& LogoScreenPictureServices() {
  static tLogoScreenPictureServices services;
  return services;
}
