/*
 * Turns screen cursor numbers into Qt cursors and can show one over the whole application.
 * ScreenCursor splits the numbers three ways: the custom cursor, the program's own pictures, and
 * platform shapes for the rest. The custom cursor and the pictures already loaded are kept in
 * ScreensLayer(). CursorFromPicture only builds a cursor; its result must go through
 * SetCustomScreenCursor before the custom number shows it.
 */
#include "screens/ScreenCursors.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <algorithm>
#include <optional>

#include "platform/PictureCursor.h"
#include "screens/ScreensLayer.h"
#include "world/services/DesktopServices.h"

// The cursors' pictures are resources of this static library: registered once, when first
// needed (outside every namespace, as the resource system asks).
static void InitCursorResources() { Q_INIT_RESOURCE(cursors); }

namespace {

void EnsureCursorResources() {
  static const bool ready = [] {
    InitCursorResources();
    return true;
  }();
  (void)ready;
}

std::optional<QCursor>& CustomCursor() { return ScreensLayer().customCursor; }

QCursor ProgramCursor(int32_t index) {
  // The index is not checked here: ScreenCursor tests the range and subtracts kFirstProgramCursor
  // first. Each slot is filled on first use and reused afterwards.
  std::optional<QCursor>& slot = ScreensLayer().programCursors[index];
  if (!slot) {
    EnsureCursorResources();
    QImage image(QStringLiteral(":/cursors/") + QString::fromLatin1(kProgramCursorNames[index]) +
                 QStringLiteral(".png"));
    // The text holds x and y parted by one space: "7 3" gives x 7, y 3. With any other number of
    // parts both become -1, which Qt takes as the centre of the pixmap.
    const QStringList hot = image.text(QStringLiteral("HotSpot")).split(QLatin1Char(' '));
    const int x = hot.size() == 2 ? hot[0].toInt() : -1;
    const int y = hot.size() == 2 ? hot[1].toInt() : -1;
    // A picture that does not load leaves the arrow in the slot, so loading is not tried again.
    slot = image.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(QPixmap::fromImage(image), x, y);
  }
  return *slot;
}

Qt::CursorShape PredefinedShape(int32_t number) {
  switch (number) {
    case -1:
      return Qt::BlankCursor;
    case -3:
      return Qt::CrossCursor;
    case -4:
      return Qt::IBeamCursor;
    case -5:
    case -22:
      return Qt::SizeAllCursor;
    case -6:
      return Qt::SizeBDiagCursor;
    case -7:
      return Qt::SizeVerCursor;
    case -8:
      return Qt::SizeFDiagCursor;
    case -9:
      return Qt::SizeHorCursor;
    case -10:
      return Qt::UpArrowCursor;
    case -11:
      return Qt::WaitCursor;
    case -12:
      return Qt::DragMoveCursor;
    case -13:
    case -18:
      return Qt::ForbiddenCursor;
    case -14:
      return Qt::SplitHCursor;
    case -15:
      return Qt::SplitVCursor;
    case -16:
      return Qt::DragCopyCursor;
    case -17:
    case -19:
      return Qt::BusyCursor;
    case -20:
      return Qt::WhatsThisCursor;
    case -21:
      return Qt::PointingHandCursor;
    default:
      return Qt::ArrowCursor;
  }
}

}  // namespace

QCursor ScreenCursor(int32_t number) {
  if (number == kCustomScreenCursor) return CustomCursor() ? *CustomCursor() : QCursor();
  if (number >= kFirstProgramCursor && number < kFirstProgramCursor + kProgramCursorCount)
    return ProgramCursor(number - kFirstProgramCursor);
  return QCursor(PredefinedShape(number));
}

bool CursorFromPicture(const tPicturePixels& picture, bool colour, QCursor& cursor) {
  QImage image;
  // PNG data wins over raw pixels. Raw pixels count only when their number matches the size
  // exactly: 32 by 16 needs 512.
  if (!picture.png.empty()) {
    image.loadFromData(reinterpret_cast<const uchar*>(picture.png.data()),
                       int(picture.png.size()), "PNG");
    image = image.convertToFormat(QImage::Format_ARGB32);
  } else if (picture.width > 0 && picture.height > 0 &&
             picture.pixels.size() == size_t(picture.width) * size_t(picture.height)) {
    image = QImage(picture.width, picture.height, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height; ++y)
      std::copy_n(picture.pixels.data() + size_t(y) * size_t(picture.width), picture.width,
                  reinterpret_cast<QRgb*>(image.scanLine(y)));
  }
  // Still null when neither form was usable or the PNG did not decode.
  if (image.isNull()) return false;
  // The picture's colours, black where it leaves the screen as it is, and that part as its
  // mask (white).
  QImage colours(image.size(), QImage::Format_RGB32);
  QImage mask(image.size(), QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    QRgb* c = reinterpret_cast<QRgb*>(colours.scanLine(y));
    QRgb* m = reinterpret_cast<QRgb*>(mask.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Partial transparency is lost: alpha 127 becomes fully clear, 128 fully opaque.
      const bool clear = qAlpha(p[x]) < 128;
      c[x] = clear ? 0xFF000000u : (p[x] | 0xFF000000u);
      m[x] = clear ? 0xFFFFFFFFu : 0xFF000000u;
    }
  }
  // A non-null image is at least one pixel wide and high, so the bounds are valid; at width 32, 40
  // becomes 31 and -3 becomes 0.
  const int hotX = std::clamp(picture.hotX, 0, image.width() - 1);
  const int hotY = std::clamp(picture.hotY, 0, image.height() - 1);
  cursor = CreateCursorFromImage(hotX, hotY, colours, mask, colour);
  return true;
}

void SetCustomScreenCursor(const QCursor& cursor) { CustomCursor() = cursor; }

void ApplyScreenCursor(int32_t number) {
  if (number == 0) {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    return;
  }
  const QCursor cursor = ScreenCursor(number);
  // Qt stacks override cursors, so an existing one is replaced instead of pushing another on each
  // call. Number 0 above empties the whole stack.
  if (QGuiApplication::overrideCursor())
    QGuiApplication::changeOverrideCursor(cursor);
  else
    QGuiApplication::setOverrideCursor(cursor);
}
