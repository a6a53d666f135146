/*
 * Answers desktop requests by carrying the Qt calls to the GUI thread through CallInGuiThread and
 * bringing results back in locals captured by reference. That works only because the call returns
 * after the lambda has run. The cursor number is an atomic and is read without that trip.
 * QtSystemMetric does not change threads itself: SystemMetric does it for its callers, and direct
 * callers must already be on the GUI thread.
 */
#include "screens/Desktop.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <atomic>

#include "core/support/GuiCall.h"
#include "platform/CodePage.h"
#include "platform/Joysticks.h"
#include "screens/ScreenCursors.h"

namespace {

QScreen* MainScreen() {
  // Without an application object there is no screen, and the metrics taken from its rectangles
  // come out as 0.
  return QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
}

int StyleMetric(QStyle::PixelMetric metric) {
  // Only a QApplication has a style; under a plain QGuiApplication, or none, the cast gives null
  // and the metric is 0.
  QStyle* style = qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::style()
                                                                              : nullptr;
  return style ? style->pixelMetric(metric) : 0;
}

class TQtDesktop final : public tDesktopServices {
 public:
  void PointerPos(int32_t& x, int32_t& y) override {
    QPoint p;
    CallInGuiThread([&] { p = QCursor::pos(); });
    x = p.x();
    y = p.y();
  }
  void SetPointerPos(int32_t x, int32_t y) override {
    CallInGuiThread([&] { QCursor::setPos(x, y); });
  }
  int32_t SystemMetric(int32_t index) override {
    int32_t value = 0;
    CallInGuiThread([&] { value = QtSystemMetric(index); });
    return value;
  }
  void FixedFontCharSize(int32_t& width, int32_t& height) override {
    CallInGuiThread([&] {
      const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::FixedFont));
      // In a fixed font one character's advance stands for them all.
      width = metrics.horizontalAdvance(QLatin1Char('X'));
      height = metrics.height();
    });
  }
  bool SetCustomCursor(const tPicturePixels& picture, bool colour) override {
    bool made = false;
    CallInGuiThread([&] {
      QCursor cursor;
      made = CursorFromPicture(picture, colour, cursor);
      // When no cursor could be made, the custom cursor set before stays in place.
      if (made) SetCustomScreenCursor(cursor);
    });
    return made;
  }
  void SetScreenCursor(int32_t number) override {
    CallInGuiThread([&] { ApplyScreenCursor(number); });
    // Stored after the cursor is applied, so a thread that reads the new number knows the change
    // has been carried out.
    cursor_.store(number);
  }
  int32_t ScreenCursor() override { return cursor_.load(); }
  uint8_t ButtonsDown() override {
    Qt::MouseButtons held;
    CallInGuiThread([&] { held = QGuiApplication::mouseButtons(); });
    return uint8_t((held & Qt::LeftButton ? 1 : 0) | (held & Qt::RightButton ? 2 : 0) |
                   (held & Qt::MiddleButton ? 4 : 0));
  }
  std::vector<int32_t> ActiveJoysticks() override { return ActiveJoystickIds(); }
  // The world hands only http and https addresses; anything else is refused here too.
  bool OpenUrl(const std::string& url) override {
    bool opened = false;
    CallInGuiThread([&] {
      // Strict parsing makes a malformed address invalid where the tolerant mode would try to
      // repair it.
      const QUrl address(ToUnicode(url), QUrl::StrictMode);
      const QString scheme = address.scheme().toLower();
      if (!address.isValid() || address.host().isEmpty() ||
          (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
      // True says that the address was handed to the desktop's handler, not that the page loaded.
      opened = QDesktopServices::openUrl(address);
    });
    return opened;
  }

 private:
  // The last number asked for, 0 until the first SetScreenCursor; a cursor changed by another
  // route does not show here.
  std::atomic<int32_t> cursor_{0};
};

}  // namespace

int32_t QtSystemMetric(int32_t index) {
  QScreen* screen = MainScreen();
  const QRect whole = screen ? screen->geometry() : QRect();
  const QRect available = screen ? screen->availableGeometry() : QRect();
  const QRect virtualWhole = screen ? screen->virtualGeometry() : QRect();
  const int scrollBar = StyleMetric(QStyle::PM_ScrollBarExtent);
  const int frame = StyleMetric(QStyle::PM_DefaultFrameWidth);
  const int title = StyleMetric(QStyle::PM_TitleBarHeight);
  switch (index) {
    case 0:  // screen width
      return whole.width();
    case 1:  // screen height
      return whole.height();
    case 2:  // vertical scroll bar width
    case 3:  // horizontal scroll bar height
    case 20:
    case 21:
      return scrollBar;
    case 4:  // caption height
      return title;
    case 5:  // border
    case 6:
      return 1;
    case 7:  // dialog frame
    case 8:
    case 32:  // sizing frame
    case 33:
      return frame;
    case 11:  // icon
    case 12:
      return StyleMetric(QStyle::PM_LargeIconSize);
    case 13:  // cursor
    case 14:
      return 32;
    case 15:  // menu bar height
      // The text height plus margin and panel on both sides: a font height of 16, a margin of 1
      // and a panel width of 2 give 16 + 2 + 4 = 22.
      return QFontMetrics(QGuiApplication::font()).height() +
             2 * StyleMetric(QStyle::PM_MenuBarVMargin) + 2 * StyleMetric(QStyle::PM_MenuBarPanelWidth);
    case 16:  // full-screen client area
      return available.width();
    case 17:
      // The available area already leaves out panels and docks, so only the caption is taken off:
      // 1040 available and a caption of 24 give 1016.
      return available.height() - title;
    case 19:  // mouse present
      return 1;
    case 43:  // mouse buttons
      return 3;
    case 49:  // small icon
    case 50:
      return StyleMetric(QStyle::PM_SmallIconSize);
    case 75:  // mouse wheel present
      return 1;
    case 76:  // virtual screen
      // May be negative: a screen 1920 wide to the left of a primary one at 0 gives -1920.
      return virtualWhole.x();
    case 77:
      return virtualWhole.y();
    case 78:
      return virtualWhole.width();
    case 79:
      return virtualWhole.height();
    case 80:  // monitors
      return int32_t(QGuiApplication::screens().size());
    default:
      return 0;
  }
}

tDesktopServices& QtDesktop() {
  // Never destroyed: threads abandoned at program end may still ask it.
  static TQtDesktop* desktop = new TQtDesktop;
  return *desktop;
}
