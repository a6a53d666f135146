// A screen shown in a real window on an X server (run by the screens_xvfb test under
// xvfb-run); skipped on the offscreen platform.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "screens/Screen.h"
#include "tests/screens/ScreenTestSupport.h"

namespace {

// Runs the event loop until ready() holds; bounded by a number of rounds, not by time.
template <class F>
bool SpinUntil(F&& ready) {
  for (int i = 0; i < 20000 && !ready(); ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return ready();
}

TEST(ScreenWindow, DrawingAndSpritesReachTheRealWindow) {
  TestApp();
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
  tLogoScreenParams params(nullptr, false, true, false, nullptr, 120, 160, 0, 0);
  tgrScreen* s = params.Screen();
  s->SetBgColour(0xFFFFFF);
  s->SetPenColour(0x0000FF);  // red
  s->FillRectangle({10, 10, 40, 30});
  s->SetPenColour(0xFF0000);  // blue
  s->DrawLine({0, 100, 159, 100});
  s->SetReady(true);
  s->show();
  ASSERT_TRUE(SpinUntil([&] {
    return s->windowHandle() && s->windowHandle()->isExposed() && tgrScreen::PaintCount() > 0;
  }));
  const int64_t painted = tgrScreen::PaintCount();
  // A later drawing step from the program reaches the window through its invalidation.
  s->SetPenColour(0x00FF00);
  s->FillRectangle({100, 10, 130, 40});
  SpinUntil([&] { return tgrScreen::PaintCount() > painted; });
  QCoreApplication::processEvents();

  QImage shot = s->screen()->grabWindow(s->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(shot.isNull());
  const qreal dpr = shot.devicePixelRatio();
  auto at = [&](int x, int y) { return shot.pixel(int(x * dpr), int(y * dpr)); };
  EXPECT_EQ(at(20, 20), qRgb(255, 0, 0));
  EXPECT_EQ(at(5, 5), qRgb(255, 255, 255));
  EXPECT_EQ(at(80, 100), qRgb(0, 0, 255));
  EXPECT_EQ(at(80, 101), qRgb(255, 255, 255));
  EXPECT_EQ(at(115, 25), qRgb(0, 255, 0));
  // The widget's own rendering agrees.
  const QImage grabbed = s->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(grabbed.pixel(20, 20), qRgb(255, 0, 0));
  EXPECT_EQ(grabbed.pixel(115, 25), qRgb(0, 255, 0));
}

}  // namespace
