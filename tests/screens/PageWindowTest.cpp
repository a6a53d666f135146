// A page with a pane and shapes in a real window on an X server (run by the screens_xvfb test);
// skipped on the offscreen platform. The pixels come from the X server's own picture.
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "tests/screens/PagesFixture.h"

namespace {

using pagetest::ScreenOf;

// Runs the event loop until ready() holds; bounded by a number of rounds, not by time.
template <class F>
bool SpinUntil(F&& ready) {
  for (int i = 0; i < 20000 && !ready(); ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return ready();
}

class PageWindow : public PagesTest {};

TEST_F(PageWindow, APageWithAPaneAndShapesOnTheScreen) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
  panel_->resize(400, 300);
  panel_->show();
  NewPage("p1", "size [300 200] bgColour [240 240 240]");
  NewPane("q", "p1", "aPos [200 20] size [80 60] bgColour [0 0 200]");
  Ok("ask \"p1 [setbgLineColour [200 0 0] bgfilledrectangle [10 10 50 40]]");
  Ok("ask \"p1 [setbgLineColour [0 150 0] bgline [[0 150] [299 150]]]");
  Ok("ask \"q [setbgLineColour [250 250 0] bgfilledellipse [10 10 60 40]]");
  tgrScreen* page = ScreenOf(Obj("p1"));
  tgrScreen* pane = ScreenOf(Obj("q"));
  ASSERT_TRUE(SpinUntil([&] {
    return panel_->windowHandle() && panel_->windowHandle()->isExposed() && page->isVisible() &&
           pane->isVisible() && tgrScreen::PaintCount() > 1;
  }));
  // The page stands centred in its window.
  EXPECT_EQ(page->pos(), QPoint(50, 50));
  // Later drawing reaches the window through the repaint it asks for.
  const int64_t painted = tgrScreen::PaintCount();
  Ok("ask \"p1 [setbgLineColour [0 0 0] bgfilledrectangle [10 100 20 20]]");
  SpinUntil([&] { return tgrScreen::PaintCount() > painted; });
  QCoreApplication::processEvents();

  QImage shot = panel_->screen()
                    ->grabWindow(panel_->winId())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(shot.isNull());
  const qreal dpr = shot.devicePixelRatio();
  // Pixels of the page, in its own coordinates.
  auto at = [&](int x, int y) {
    return shot.pixel(int((x + page->x()) * dpr), int((y + page->y()) * dpr));
  };
  EXPECT_EQ(at(20, 20), qRgb(200, 0, 0));
  EXPECT_EQ(at(5, 5), qRgb(240, 240, 240));
  EXPECT_EQ(at(100, 150), qRgb(0, 150, 0));
  EXPECT_EQ(at(100, 151), qRgb(240, 240, 240));
  EXPECT_EQ(at(15, 110), qRgb(0, 0, 0));
  // The pane on top of the page: its own background and its ellipse.
  EXPECT_EQ(at(202, 22), qRgb(0, 0, 200));
  EXPECT_EQ(at(200 + 40, 20 + 30), qRgb(250, 250, 0));
  EXPECT_EQ(at(285, 30), qRgb(240, 240, 240));
}

}  // namespace
