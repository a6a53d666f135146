// The interactive tools on a screen with synthetic mouse events (offscreen), and the undo
// copy. The screens here have no page: the test thread is the GUI thread.
#include <gtest/gtest.h>

#include <QCursor>
#include <QMouseEvent>
#include <QWidget>
#include <atomic>
#include <thread>

#include "core/errors/Errors.h"
#include "core/support/GuiCall.h"
#include "screens/Screen.h"
#include "screens/ScreenTools.h"
#include "tests/screens/ScreenTestSupport.h"

namespace {

// A QRgb with full alpha, as QImage::pixel returns it. PixelColor answers without alpha, so
// comparisons with it use 0xFFFFFF.
constexpr QRgb kWhite = 0xFFFFFFFFu;

// Places the screen in a parent widget. The base constructor takes the height before the width, so
// the two are swapped here.
struct tToolParams : tLogoScreenParams {
  tToolParams(int w, int h, QWidget* parent)
      : tLogoScreenParams(parent, true, false, false, nullptr, h, w, 0, 0) {}
};

// No button is held during these moves: a tool follows the mouse from its start to the release
// without needing a press.
void Move(QWidget* w, QPoint p, Qt::KeyboardModifiers keys = Qt::NoModifier) {
  Send(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, keys);
}
// On a release Qt names the button in the event but no longer lists it among those held down; on a
// press, as in RightDown, it is in both.
void LeftUp(QWidget* w, QPoint p) {
  Send(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}
void RightDown(QWidget* w, QPoint p) {
  Send(w, QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
}

// A shown screen in a shown panel, white, with a black background pen.
struct ScreenToolsFixture : ::testing::Test {
  void SetUp() override {
    TestApp();
    // Makes the test thread the GUI thread, whose GuiWaitUntil serves the calls of the waiter
    // threads further down.
    RegisterGuiThread();
    panel = std::make_unique<QWidget>();
    panel->resize(200, 200);
    panel->show();
    params = std::make_unique<tToolParams>(100, 80, panel.get());
    screen = params->Screen();
    screen->SetReady(true);
  }
  void TearDown() override {
    // The undo copy is one object shared by the tests, so it is emptied here to keep it from
    // reaching the next one.
    UndoBitmap().clearundo();
    // The params go before the panel, which was given to the screen as its parent and must outlive
    // it.
    params.reset();
    panel.reset();
    UnregisterGuiThread();
  }

  // Starts the tool with the cursor on p.
  std::shared_ptr<tToolGesture> Start(uint8_t mode, QPoint p) {
    // The gesture takes its start from the cursor and not from a mouse event, so the cursor has to
    // be in place before the tool is selected.
    QCursor::setPos(screen->mapToGlobal(p));
    return screen->SelectTool(mode);
  }
  // Pixels of the background that are not white.
  std::vector<QPoint> Drawn() {
    // The points are copied out while the bitmap is locked, so the result stays usable after the
    // unlock and after later drawing.
    std::vector<QPoint> drawn;
    screen->LockBitmap();
    const QImage& bg = screen->Background();
    for (int y = 0; y < bg.height(); ++y)
      for (int x = 0; x < bg.width(); ++x)
        if (bg.pixel(x, y) != kWhite) drawn.push_back({x, y});
    screen->UnlockBitmap();
    return drawn;
  }

  std::unique_ptr<QWidget> panel;
  std::unique_ptr<tToolParams> params;
  // Not owning: the params make the screen. The pointer dangles after a test deletes the screen,
  // and has to be fetched again when the params are replaced.
  tgrScreen* screen = nullptr;
};

TEST_F(ScreenToolsFixture, TheToolStartsAtTheCursorAndEndsAtTheLeftButtonsRelease) {
  // The freehand and spray tools are left out because they write to the background themselves.
  for (uint8_t mode : {kToolLine, kToolFilledRectangle, kToolFilledEllipse, kToolRectangle,
                       kToolEllipse}) {
    auto gesture = Start(mode, {10, 10});
    EXPECT_EQ(screen->toolMode.load(), mode);
    // A press of the left button adds nothing; the moves pull the band.
    Send(screen, QEvent::MouseButtonPress, {12, 12}, Qt::LeftButton, Qt::LeftButton);
    Move(screen, {25, 15});
    Move(screen, {30, 20});
    EXPECT_FALSE(gesture->ended.IsSet());
    LeftUp(screen, {30, 20});
    ASSERT_TRUE(gesture->ended.IsSet()) << int(mode);
    // The start is the cursor's place when the tool was selected, not the (12, 12) of the press.
    EXPECT_EQ(gesture->start, QPoint(10, 10));
    EXPECT_EQ(gesture->current, QPoint(30, 20));
    EXPECT_EQ(screen->toolMode.load(), kToolNone);
    // The shape tools leave the background to the program.
    EXPECT_TRUE(Drawn().empty());
  }
}

TEST_F(ScreenToolsFixture, ShiftConstrainsLinesToEighthsAndBoxesToSquares) {
  struct tCase {
    uint8_t mode;
    QPoint to;
    QPoint end;
  };
  // Each drag starts at (10, 10). A diagonal takes the mean of both distances, (10 + 8) / 2 = 9. A
  // box takes the shorter side and keeps each direction: (4, 40) is -6 and +30, so the side is 6
  // and the end is (4, 16). A side of 0 collapses the box onto its start.
  const tCase cases[] = {
      {kToolLine, {20, 13}, {20, 10}},   // (+10, +3): horizontal
      {kToolLine, {20, 18}, {19, 19}},   // (+10, +8): diagonal, l = 9
      {kToolLine, {13, 20}, {10, 20}},   // (+3, +10): vertical
      {kToolLine, {0, 7}, {0, 10}},      // (-10, -3): horizontal, towards the mouse
      {kToolLine, {2, 0}, {1, 1}},       // (-8, -10): diagonal, l = 9
      {kToolLine, {30, 10}, {30, 10}},   // a pure horizontal drag is unchanged
      {kToolLine, {10, 40}, {10, 40}},   // and a vertical one
      {kToolRectangle, {30, 16}, {16, 16}},
      {kToolFilledRectangle, {4, 40}, {4, 16}},
      {kToolEllipse, {0, 4}, {4, 4}},
      {kToolFilledEllipse, {10, 30}, {10, 10}},
  };
  for (const tCase& c : cases) {
    auto gesture = Start(c.mode, {10, 10});
    // Shift is held for the move alone. The release comes without it and still keeps the
    // constrained point, so the last move is what settles the end.
    Move(screen, c.to, Qt::ShiftModifier);
    LeftUp(screen, c.to);
    EXPECT_EQ(gesture->current, c.end) << int(c.mode) << " to " << c.to.x() << "," << c.to.y();
  }
  // Without Shift nothing is constrained.
  auto gesture = Start(kToolLine, {10, 10});
  Move(screen, {20, 13});
  LeftUp(screen, {20, 13});
  EXPECT_EQ(gesture->current, QPoint(20, 13));
}

TEST_F(ScreenToolsFixture, TheRightButtonCancelsEveryToolButFreehand) {
  for (uint8_t mode : {kToolLine, kToolFilledRectangle, kToolFilledEllipse, kToolRectangle,
                       kToolEllipse, kToolSpray}) {
    auto gesture = Start(mode, {10, 10});
    Move(screen, {30, 20});
    RightDown(screen, {30, 20});
    ASSERT_TRUE(gesture->ended.IsSet()) << int(mode);
    // A cancelled gesture is ended like a finished one, but with its current point put back on the
    // start.
    EXPECT_EQ(gesture->current, gesture->start);
    EXPECT_EQ(screen->toolMode.load(), kToolNone);
    EXPECT_FALSE(screen->SprayTimerActive());
  }
  auto gesture = Start(kToolFreehand, {10, 10});
  Move(screen, {30, 20});
  RightDown(screen, {30, 20});
  // The right button leaves freehand running, so the gesture still needs the left button's release
  // to end.
  EXPECT_FALSE(gesture->ended.IsSet());
  EXPECT_EQ(screen->toolMode.load(), kToolFreehand);
  LeftUp(screen, {30, 20});
  EXPECT_TRUE(gesture->ended.IsSet());
}

TEST_F(ScreenToolsFixture, ASecondStartSharesTheActiveGesture) {
  auto first = Start(kToolLine, {10, 10});
  auto second = Start(kToolRectangle, {50, 50});
  // The second call gets the gesture already running, and its mode and position are ignored.
  EXPECT_EQ(second, first);
  EXPECT_EQ(screen->toolMode.load(), kToolLine);
  // Selecting no tool cancels the active one and still returns its gesture, so the caller can see
  // how it ended.
  EXPECT_EQ(screen->SelectTool(kToolNone), first);
  EXPECT_TRUE(first->ended.IsSet());
  EXPECT_EQ(first->current, QPoint(10, 10));
}

TEST_F(ScreenToolsFixture, FreehandDrawsItsPathWithThePenItStartedWith) {
  // One point draws nothing.
  auto single = Start(kToolFreehand, {10, 10});
  // A path is drawn as segments between its points, and a single point has none.
  LeftUp(screen, {10, 10});
  EXPECT_TRUE(single->ended.IsSet());
  EXPECT_TRUE(Drawn().empty());

  // Logo colours keep red in the low byte, unlike QRgb, so 0x0000FF here is qRgb(255, 0, 0) in the
  // grabbed image.
  screen->SetPenColour(0x0000FF);  // red
  auto path = Start(kToolFreehand, {10, 10});
  screen->SetPenColour(0x00FF00);  // a change after the start is not the tool's
  Move(screen, {20, 10});
  Move(screen, {20, 20});
  // The trail is shown over the page before it reaches the background.
  EXPECT_TRUE(Drawn().empty());
  const QImage trail = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(trail.pixel(15, 10), qRgb(255, 0, 0));
  LeftUp(screen, {20, 20});
  const std::vector<QPoint> drawn = Drawn();
  // Segment by segment without the last pixel: (10,10)..(19,10), (20,10)..(20,19).
  ASSERT_EQ(drawn.size(), 20u);
  for (const QPoint& p : drawn) {
    // The corner (20, 10) falls under the first condition: the horizontal segment leaves it out as
    // its last pixel, and the vertical one draws it as its first.
    EXPECT_TRUE((p.y() == 10 && p.x() >= 10 && p.x() <= 20) ||
                (p.x() == 20 && p.y() >= 10 && p.y() < 20))
        << p.x() << "," << p.y();
    EXPECT_EQ(screen->PixelColor(p.x(), p.y()), 0x0000FFu);
  }
}

TEST_F(ScreenToolsFixture, TheRubberBandIsPaintedOverThePageOnly) {
  screen->SetPenColour(0xFF0000);  // blue
  Start(kToolFilledRectangle, {10, 10});
  Move(screen, {40, 30});
  QImage shot = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The band spans (10, 10) to (40, 30), so x = 25 lies inside it and x = 45 outside.
  EXPECT_EQ(shot.pixel(25, 20), qRgb(0, 0, 255));
  EXPECT_EQ(shot.pixel(45, 20), qRgb(255, 255, 255));
  // The band follows the mouse; the old one is gone.
  Move(screen, {20, 15});
  shot = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.pixel(15, 12), qRgb(0, 0, 255));
  // This point lay in the old band but not in the new one, which ends at (20, 15), so white shows
  // that the old band was painted over.
  EXPECT_EQ(shot.pixel(30, 25), qRgb(255, 255, 255));
  EXPECT_TRUE(Drawn().empty());
  LeftUp(screen, {20, 15});
  shot = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // After the release the band is gone and nothing replaces it, since drawing the shape is left to
  // the program.
  EXPECT_EQ(shot.pixel(15, 12), qRgb(255, 255, 255));
}

TEST_F(ScreenToolsFixture, TheSprayOfWidthOneSetsAtMostOnePixelAStepAtOrBesideTheCursor) {
  screen->SetPenWidth(1);
  auto gesture = Start(kToolSpray, {20, 20});
  EXPECT_TRUE(screen->SprayTimerActive());
  // Moves do not end or change the spray.
  Move(screen, {60, 60});
  // The move above was only an event sent to the widget. The spray has to land around the cursor
  // at (20, 20), not at (60, 60).
  QCursor::setPos(screen->mapToGlobal(QPoint(20, 20)));
  size_t before = 0;
  for (int step = 0; step < 40; ++step) {
    // The step is called directly, and no events are processed in this loop, so the timer can't
    // add steps between two counts.
    screen->SprayStep();
    const std::vector<QPoint> drawn = Drawn();
    // A step may hit a pixel that is already coloured, so the count may stay the same. Only five
    // pixels lie within distance 1 of the cursor.
    EXPECT_LE(drawn.size(), before + 1);
    before = drawn.size();
    for (const QPoint& p : drawn)
      EXPECT_LE(std::abs(p.x() - 20) + std::abs(p.y() - 20), 1) << p.x() << "," << p.y();
  }
  EXPECT_GE(before, 1u);
  LeftUp(screen, {20, 20});
  EXPECT_TRUE(gesture->ended.IsSet());
  EXPECT_FALSE(screen->SprayTimerActive());
  // A step after the end sprays nothing.
  screen->SprayStep();
  EXPECT_EQ(Drawn().size(), before);
}

TEST_F(ScreenToolsFixture, TheSprayOfAHugePenStaysWithinItsLargestRadius) {
  params.reset();
  // From the middle of this larger screen there are about 550 pixels to each edge, leaving room
  // for a wide spray.
  params = std::make_unique<tToolParams>(1100, 1100, panel.get());
  screen = params->Screen();
  screen->SetPenWidth(1 << 30);
  Start(kToolSpray, {550, 550});
  screen->SprayStep();
  const std::vector<QPoint> drawn = Drawn();
  EXPECT_GT(drawn.size(), 1000u);
  EXPECT_LE(drawn.size(), size_t(kMaxSprayRadius * kMaxSprayRadius / 4));
  for (const QPoint& p : drawn) {
    // The squares are computed in 64 bits, so the comparison can't overflow.
    const int64_t dx = p.x() - 550, dy = p.y() - 550;
    ASSERT_LE(dx * dx + dy * dy, int64_t{kMaxSprayRadius} * kMaxSprayRadius);
  }
  // Ends the spray and its timer before the fixture takes the screen down.
  screen->CancelTool();
}

TEST_F(ScreenToolsFixture, AHiddenOrDestroyedScreenCancelsItsTool) {
  auto hidden = Start(kToolLine, {10, 10});
  Move(screen, {30, 20});
  screen->hide();
  ASSERT_TRUE(hidden->ended.IsSet());
  EXPECT_EQ(hidden->current, hidden->start);
  // A tool on a screen not shown ends at once.
  auto unseen = Start(kToolEllipse, {10, 10});
  // The gesture comes back already ended, so code that waits on it doesn't wait for mouse events
  // that a hidden screen won't get.
  EXPECT_TRUE(unseen->ended.IsSet());
  EXPECT_EQ(screen->toolMode.load(), kToolNone);

  screen->show();
  auto gone = Start(kToolSpray, {10, 10});
  // The test shares ownership of the gesture, so its result can be read after the screen is gone.
  delete screen;
  ASSERT_TRUE(gone->ended.IsSet());
  EXPECT_EQ(gone->current, gone->start);
}

// Waiters on other threads, as tool commands are: the GUI thread serves their calls.
TEST_F(ScreenToolsFixture, WaitersOfOneGestureAllAnswerItsShape) {
  QCursor::setPos(screen->mapToGlobal(QPoint(10, 10)));
  // The waiters are given the link and not the screen, because the link can outlive the screen.
  const std::shared_ptr<tScreenLink> link = params->Link();
  tLogoEvent stopA, stopB;
  tToolShape a, b;
  std::atomic<int> done{0};
  std::thread first([&] {
    a = WaitForTool(link, kToolLine, &stopA);
    ++done;
  });
  // The first waiter must have started its line before the second one runs; otherwise the ellipse
  // could start first. Waiting this way also serves the waiter's call, which a plain sleep would
  // not.
  GuiWaitUntil([&] { return screen->toolMode.load() != kToolNone; });
  auto gesture = screen->SelectTool(kToolLine);
  std::thread second([&] {
    b = WaitForTool(link, kToolEllipse, &stopB);
    ++done;
  });
  // The screen, the test and both waiters hold the gesture.
  GuiWaitUntil([&] { return gesture.use_count() == 4; });
  // The mouse moves only after both waiters have joined. One that came after the release would
  // start a gesture of its own, and no event would end it.
  Move(screen, {30, 20});
  LeftUp(screen, {30, 20});
  // The waiters may still need this thread to serve their calls, so it keeps serving until both
  // are done and joins them only then.
  GuiWaitUntil([&] { return done.load() == 2; });
  first.join();
  second.join();
  EXPECT_EQ(a.start, QPoint(10, 10));
  EXPECT_EQ(a.current, QPoint(30, 20));
  // The second waiter asked for an ellipse but receives the shape of the running line.
  EXPECT_EQ(b.current, QPoint(30, 20));
}

TEST_F(ScreenToolsFixture, AStoppedWaiterEndsAndTheToolIsCancelled) {
  const std::shared_ptr<tScreenLink> link = params->Link();
  tLogoEvent stop;
  std::atomic<bool> terminated{false};
  std::thread waiter([&] {
    try {
      WaitForTool(link, kToolRectangle, &stop);
    } catch (const eTerminateException&) {
      terminated = true;
    }
  });
  GuiWaitUntil([&] { return screen->toolMode.load() != kToolNone; });
  stop.Set();
  // Joining blocks the GUI thread, so the stopped waiter must be able to leave without an answer
  // from it; its cancel is merely queued and takes effect below.
  waiter.join();
  EXPECT_TRUE(terminated.load());
  // The cancel comes through the GUI call queue.
  GuiWaitUntil([&] { return screen->toolMode.load() == kToolNone; });
  EXPECT_EQ(screen->toolMode.load(), kToolNone);
}

TEST_F(ScreenToolsFixture, AWaiterOnAScreenAlreadyGoneGetsErInitPane) {
  const std::shared_ptr<tScreenLink> link = params->Link();
  // The link remains after the screen is deleted, so the waiter finds the screen gone and gets an
  // error instead of a bad pointer.
  delete screen;
  tLogoEvent stop;
  // Zero means that no error has arrived yet; the loop below serves calls until it changes.
  std::atomic<int> code{0};
  std::thread waiter([&] {
    try {
      WaitForTool(link, kToolLine, &stop);
    } catch (const eLogoException& e) {
      code = e.code;
    }
  });
  GuiWaitUntil([&] { return code.load() != 0; });
  waiter.join();
  EXPECT_EQ(code.load(), erInitPane);
}

// ---------------------------------------------------------------- undo

TEST_F(ScreenToolsFixture, TwoUndosRestoreAndUndoNeedsASavedScreen) {
  tUndoBitmap& undo = UndoBitmap();
  // Nothing saved: nothing happens.
  screen->FillRectangle({0, 0, 10, 10});
  undo.doUndo();
  EXPECT_EQ(Drawn().size(), 100u);
  // The copy is taken with the first 100 pixels already black. Right and bottom edges are
  // exclusive, so a rectangle from 0 to 10 covers 10 x 10 pixels.
  undo.saveforundo(screen);
  screen->FillRectangle({20, 20, 30, 30});
  EXPECT_EQ(Drawn().size(), 200u);
  undo.doUndo();
  EXPECT_EQ(Drawn().size(), 100u);
  EXPECT_EQ(screen->PixelColor(25, 25), 0xFFFFFFu);
  // An undo exchanges the page with the copy, so the second one brings the later rectangle back:
  // 200 pixels, then 100, then 200 again.
  undo.doUndo();
  EXPECT_EQ(Drawn().size(), 200u);
  EXPECT_EQ(screen->PixelColor(25, 25), 0u);
  undo.clearundo();
  undo.doUndo();
  EXPECT_EQ(Drawn().size(), 200u);
}

TEST_F(ScreenToolsFixture, UndoRemembersItsScreenAndForgetsItWhenTheScreenGoes) {
  tToolParams other(50, 50, panel.get());
  tUndoBitmap& undo = UndoBitmap();
  undo.saveforundo(screen);
  screen->FillRectangle({0, 0, 10, 10});
  other.Screen()->FillRectangle({0, 0, 10, 10});
  undo.doUndo();
  EXPECT_TRUE(Drawn().empty());
  // The undo goes to the screen that was saved, so the other screen keeps its black rectangle.
  EXPECT_EQ(other.Screen()->PixelColor(5, 5), 0u);
  undo.saveforundo(other.Screen());
  delete other.Screen();
  // Deleting the saved screen clears the reference to it, so the undo that follows has nothing to
  // act on.
  EXPECT_EQ(undo.undoobject, nullptr);
  undo.doUndo();
}

TEST_F(ScreenToolsFixture, UndoAfterAResizeKeepsTheCurrentSize) {
  screen->SetBgColourValue(0x00FF00);
  tUndoBitmap& undo = UndoBitmap();
  screen->FillRectangle({0, 0, 10, 10});
  undo.saveforundo(screen);
  // Grows the bitmap from 100 x 80 to 120 x 90 after the copy was taken, so the copy no longer
  // covers the page.
  screen->SetBitmapSize(120, 90);
  undo.doUndo();
  screen->LockBitmap();
  EXPECT_EQ(screen->Background().size(), QSize(120, 90));
  screen->UnlockBitmap();
  EXPECT_EQ(screen->PixelColor(5, 5), 0u);
  EXPECT_EQ(screen->PixelColor(50, 50), 0xFFFFFFu);
  // The point (110, 85) lies outside the 100 x 80 copy and shows the background colour, while (50,
  // 50) inside it is the copy's white.
  EXPECT_EQ(screen->PixelColor(110, 85), 0x00FF00u);
}

}  // namespace
