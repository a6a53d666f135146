#include "screens/ScreenCursors.h"

#include <QBitmap>
#include <algorithm>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <optional>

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

std::optional<QCursor>& CustomCursor() {
  static std::optional<QCursor> cursor;
  return cursor;
}

QCursor ProgramCursor(int32_t index) {
  static std::optional<QCursor> loaded[kProgramCursorCount];
  std::optional<QCursor>& slot = loaded[index];
  if (!slot) {
    EnsureCursorResources();
    QImage image(QStringLiteral(":/cursors/") + QString::fromLatin1(kProgramCursorNames[index]) +
                 QStringLiteral(".png"));
    const QStringList hot = image.text(QStringLiteral("HotSpot")).split(QLatin1Char(' '));
    const int x = hot.size() == 2 ? hot[0].toInt() : -1;
    const int y = hot.size() == 2 ? hot[1].toInt() : -1;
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
  if (!picture.png.empty()) {
    image.loadFromData(reinterpret_cast<const uchar*>(picture.png.data()),
                       int(picture.png.size()), "PNG");
  } else if (picture.width > 0 && picture.height > 0 &&
             picture.pixels.size() == size_t(picture.width) * size_t(picture.height)) {
    image = QImage(picture.width, picture.height, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        image.setPixel(x, y, picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)]);
  }
  if (image.isNull()) return false;
  const int hotX = std::clamp(picture.hotX, 0, image.width() - 1);
  const int hotY = std::clamp(picture.hotY, 0, image.height() - 1);
  if (colour) {
    cursor = QCursor(QPixmap::fromImage(image), hotX, hotY);
    return true;
  }
  // Black and white: dark shown pixels black, light ones white, the rest the screen.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  QImage bits(argb.size(), QImage::Format_MonoLSB);
  QImage mask(argb.size(), QImage::Format_MonoLSB);
  bits.fill(0);
  mask.fill(0);
  for (int y = 0; y < argb.height(); ++y) {
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb p = argb.pixel(x, y);
      if (qAlpha(p) < 128) continue;
      mask.setPixel(x, y, 1);
      if (qGray(p) < 128) bits.setPixel(x, y, 1);
    }
  }
  cursor = QCursor(QBitmap::fromImage(bits), QBitmap::fromImage(mask), hotX, hotY);
  return true;
}

void SetCustomScreenCursor(const QCursor& cursor) { CustomCursor() = cursor; }

void ApplyScreenCursor(int32_t number) {
  if (number == 0) {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    return;
  }
  const QCursor cursor = ScreenCursor(number);
  if (QGuiApplication::overrideCursor())
    QGuiApplication::changeOverrideCursor(cursor);
  else
    QGuiApplication::setOverrideCursor(cursor);
}
