// Dragging and resizing with a real mouse in real windows on an X server (run by the
// turtle_pages_xvfb test; skipped on the offscreen platform): the X server's test extension
// moves the pointer and presses buttons and keys, and the program gets them from the server
// as a user's. A turtle dragged ends under the released point with its events in order, a
// turtle moves with Shift and scales with Ctrl and the right button, a floating picture moves
// by its body and grows by a handle, and a pane and a button (controls on a page) move and
// resize.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "controls/LogoButtons.h"
#include "core/processes/GuiCall.h"
#include "screens/ScreenPictureServices.h"
#include "tests/turtles/pages/TurtleFixture.h"
#include "turtles/LogoImageServices.h"
#include "turtles/ScreenPictures.h"
#include "turtles/SizeableTurtle.h"

#if LOGO_XTEST
#include "tests/platform/XTestInput.h"
#endif

namespace {

#if LOGO_XTEST

using xtest::kControlL;
using xtest::kLeft;
using xtest::kRight;
using xtest::kShiftL;

class MouseOnX : public TurtleTest {
 protected:
  void SetUp() override {
    TurtleTest::SetUp();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    ASSERT_TRUE(input_.Ready()) << "the X server has no test extension";
    panel_->resize(500, 400);
    panel_->show();
    NewPage("p", "size [400 300]");
    Ok("make \"notes []");
    screen_ = Screen();
    ASSERT_TRUE(Await([&] {
      return panel_->windowHandle() && panel_->windowHandle()->isExposed() &&
             screen_->isVisible();
    }));
  }
  void TearDown() override {
    // No button or key stays down for the next test.
    input_.Button(kLeft, false);
    input_.Button(kRight, false);
    input_.Key(kShiftL, false);
    input_.Key(kControlL, false);
    Await([] { return AllThreads().Count() == 0; });
    EndFloatingPicture(false);
    TurtleTest::TearDown();
  }

  // Lets the X server's events, the processes they start and the calls those queue for the
  // GUI thread run until ready() holds (asked with the interpreter lock held); bounded by a
  // number of rounds, not by time.
  template <class F>
  bool Await(F&& ready) {
    for (int i = 0; i < 20000; ++i) {
      if (ready()) return true;
      const int32_t levels = gInterpreterLock.LeaveAll();
      DrainGuiCalls();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      gInterpreterLock.EnterLevels(levels);
    }
    return ready();
  }
  bool Idle() { return AllThreads().Count() == 0; }
  // The pointer to a point of a widget, once Qt has seen it there.
  void PointAt(QWidget* w, QPoint p) {
    const QPoint global = w->mapToGlobal(p);
    input_.MoveTo(global.x(), global.y());
    ASSERT_TRUE(Await([&] { return QCursor::pos() == global; })) << "pointer at " << p.x() << " " << p.y();
  }
  void On(const std::string& event, const std::string& note) {
    DoOk("setevent \"" + event + " [make \"notes lput " + note + " :notes]");
  }
  std::string Notes() { return Eval("(list :notes)"); }
  // A control of 80 x 60 at (20, 30) on the page moved by Shift and the right button by
  // (70, 45), then grown by (30, 20) by Ctrl and the right button on its grip, the 8 x 8
  // square in its lower-right corner, as every page-bound control is.
  void MoveAndResizeAControl(QWidget* control) {
    ASSERT_TRUE(Await([&] { return control->isVisible(); }));
    RightDrag(control, kShiftL, {40, 30}, {70, 45}, [&] { return control->pos() == QPoint(90, 75); });
    if (HasFatalFailure()) return;
    RightDrag(control, kControlL, {77, 57}, {30, 20},
              [&] { return control->size() == QSize(110, 80); });
  }
  // The right button held with a key from a point of a widget by an offset, until done holds.
  template <class F>
  void RightDrag(QWidget* w, uint32_t key, QPoint from, QPoint by, F&& done) {
    PointAt(w, from);
    input_.Key(key, true);
    input_.Button(kRight, true);
    PointAt(w, from + by);
    const bool reached = Await(done);
    input_.Button(kRight, false);
    input_.Key(key, false);
    ASSERT_TRUE(reached) << "at " << w->x() << " " << w->y() << ", " << w->width() << " x "
                         << w->height();
    ASSERT_TRUE(Await([&] { return QWidget::mouseGrabber() == nullptr && Idle(); }));
  }
  QRect Bounds(tLogoTurtleParams* t) {
    tSpriteListLock lock(screen_->Sprites());
    return t->bounds;
  }

  xtest::tXTestInput input_;
  tgrScreen* screen_ = nullptr;
  tScopedService<tScreenPictureServices> pictures_{ScreenPictureServicesSlot(),
                                                   LogoScreenPictureServices()};
};

TEST_F(MouseOnX, ATurtleDraggedEndsUnderTheReleasedPointWithItsEventsInOrder) {
  Ok("ask \"p [new \"turtle [name t shown true]]");
  DoOk("setautoDrag \"true setpen \"penup");
  On("onLeftDown", "\"down");
  On("onDrag", "\"drag");
  On("onLeftUp", "pos");
  tLogoTurtleParams* t = T();
  const QRect before = Bounds(t);
  const QPoint clicked = before.center();
  PointAt(screen_, clicked);
  input_.Button(kLeft, true);
  ASSERT_TRUE(Await([&] { return Idle() && Notes() == "[down]"; })) << Notes();
  // Moves faster than the steps run: the last one still ends where the pointer is.
  for (int i = 1; i <= 8; ++i) input_.MoveTo(screen_->mapToGlobal(clicked).x() + 5 * i,
                                             screen_->mapToGlobal(clicked).y() + 3 * i);
  PointAt(screen_, clicked + QPoint(60, 36));
  input_.Button(kLeft, false);
  ASSERT_TRUE(Await([&] { return Idle() && Notes().find('[', 1) != std::string::npos; }))
      << Notes();
  EXPECT_EQ(Bounds(t).topLeft(), before.topLeft() + QPoint(60, 36));
  EXPECT_EQ(Of("pos"), "[60 -36]");
  const std::string notes = Notes();
  EXPECT_EQ(notes.rfind("[down drag", 0), 0u) << notes;
  EXPECT_EQ(notes.substr(notes.size() - 9), "[60 -36]]") << notes;
  EXPECT_EQ(notes.find("down", 5), std::string::npos) << notes;
}

TEST_F(MouseOnX, ATurtleMovesWithShiftAndScalesWithCtrlAndTheRightButton) {
  Ok("ask \"p [new \"turtle [name t shown true transparentClick true]]");
  tLogoTurtleParams* t = T();
  const QRect before = Bounds(t);
  PointAt(screen_, before.center());
  input_.Key(kShiftL, true);
  input_.Button(kRight, true);
  ASSERT_TRUE(Await([&] { return t->moving; }));
  PointAt(screen_, before.center() + QPoint(-50, 40));
  ASSERT_TRUE(Await([&] { return Idle() && Bounds(t).topLeft() == before.topLeft() + QPoint(-50, 40); }));
  input_.Button(kRight, false);
  input_.Key(kShiftL, false);
  ASSERT_TRUE(Await([&] { return !t->moving && Idle(); }));
  EXPECT_EQ(Of("pos"), "[-50 -40]");

  const QRect moved = Bounds(t);
  PointAt(screen_, moved.bottomRight());
  input_.Key(kControlL, true);
  input_.Button(kRight, true);
  ASSERT_TRUE(Await([&] { return t->resizing; }));
  PointAt(screen_, moved.bottomRight() + QPoint(moved.width(), moved.height()));
  ASSERT_TRUE(Await([&] { return Idle() && Bounds(t).size() == moved.size() * 2; }))
      << Bounds(t).width() << " x " << Bounds(t).height();
  input_.Button(kRight, false);
  input_.Key(kControlL, false);
  ASSERT_TRUE(Await([&] { return !t->resizing && Idle(); }));
  EXPECT_EQ(Bounds(t).topLeft(), moved.topLeft());
  EXPECT_EQ(Of("shapeScale"), "2");
}

TEST_F(MouseOnX, AFloatingPictureMovesByItsBodyAndGrowsByAHandle) {
  // A green square cut out at page pixels (100, 100) to (139, 129).
  Ok("ask \"p [setbgLineColour [0 200 0] bgfilledrectangle [100 100 40 30] "
     "createselection [[-100 50] [-60 20]]]");
  tSizeableTurtle* picture = FloatingPicture();
  ASSERT_NE(picture, nullptr);
  const QRect inner = picture->Inner();
  PointAt(screen_, inner.center());
  input_.Button(kLeft, true);
  ASSERT_TRUE(Await([&] { return picture->Grip() == kGripBody; }));
  PointAt(screen_, inner.center() + QPoint(120, 80));
  ASSERT_TRUE(Await([&] { return picture->Inner() == inner.translated(120, 80); }));
  input_.Button(kLeft, false);
  ASSERT_TRUE(Await([&] { return picture->Grip() == kGripNone; }));

  // The bottom-right handle, dragged by (+10, +5), grows the picture by as much.
  const QRect moved = picture->Inner();
  const QPoint handle = picture->Handles()[kGripBottomRight - 1].center();
  PointAt(screen_, handle);
  input_.Button(kLeft, true);
  ASSERT_TRUE(Await([&] { return picture->Grip() == kGripBottomRight; }));
  PointAt(screen_, handle + QPoint(10, 5));
  ASSERT_TRUE(Await([&] {
    return picture->Inner() == QRect(moved.topLeft(), moved.size() + QSize(10, 5));
  }));
  input_.Button(kLeft, false);
  ASSERT_TRUE(Await([&] { return picture->Grip() == kGripNone; }));

  // What the X server shows: the picture where it went, the cut white where it was.
  QCoreApplication::processEvents();
  const QImage shot = panel_->screen()->grabWindow(panel_->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const qreal dpr = shot.devicePixelRatio();
  auto at = [&](QPoint p) {
    const QPoint s = screen_->mapTo(panel_, p);
    return shot.pixel(int(s.x() * dpr), int(s.y() * dpr)) & 0xFFFFFF;
  };
  EXPECT_EQ(at(picture->Inner().center()), qRgb(0, 200, 0) & 0xFFFFFF);
  EXPECT_EQ(at(inner.center()), qRgb(255, 255, 255) & 0xFFFFFF);
}

TEST_F(MouseOnX, APaneOnThePageMovesAndResizesAsEveryControlDoes) {
  NewPane("q", "p", "aPos [20 30] size [80 60] bgColour [0 0 200]");
  QWidget* pane = pagetest::ScreenOf(Obj("q"));
  ASSERT_NE(pane, nullptr);
  MoveAndResizeAControl(pane);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Ask("q", "size"), "110 80");
  EXPECT_EQ(Ask("q", "aPos"), "90 75");
}

TEST_F(MouseOnX, AButtonOnThePageMovesAndResizesAsEveryControlDoesWithoutAPush) {
  tScopedService<tImageServices> images(gImageServices, LogoImageServices());
  RegisterButtonClasses();
  Ok("new \"button [name b myPlace p aPos [20 30] size [80 60] "
     "onPush [make \"notes lput \"push :notes]]");
  auto* control = dynamic_cast<tControlObject*>(Obj("b"));
  ASSERT_NE(control, nullptr);
  auto* params = dynamic_cast<tLogoButtonsParams*>(control->OwnParams());
  ASSERT_NE(params, nullptr);
  ASSERT_NE(params->Button(), nullptr);
  MoveAndResizeAControl(params->Button());
  if (HasFatalFailure()) return;
  EXPECT_EQ(Ask("b", "size"), "110 80");
  EXPECT_EQ(Ask("b", "aPos"), "90 75");
  // Moving and resizing by the right button pressed nothing.
  EXPECT_EQ(Notes(), "[]");
}

#else

TEST(MouseOnX, NeedsTheXTestExtension) { GTEST_SKIP() << "built without xcb-xtest"; }

#endif

}  // namespace
