// Turtles moved and resized by the mouse on an offscreen page: Shift and the right button move
// the shape, Ctrl and the right button in its grip scale it, startMove follows the pointer
// with no button held, autoDrag drags with the left button; a frozen turtle makes no gesture;
// the sprite under a still pointer follows the moves. The mouse events go to the screen as Qt
// delivers them; the turtle is placed by a Logo process, which runs while the test waits.
#include <gtest/gtest.h>

#include <QCursor>
#include <QMouseEvent>

#include "screens/Desktop.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/turtles/pages/TurtleFixture.h"
#include "world/project/Project.h"
#include "world/services/DesktopServices.h"

namespace {

class TurtleMouseTest : public TurtleTest {
 protected:
  void SetUp() override {
    TurtleTest::SetUp();
    PageWithTurtle("[300 200]", "shown true");
    Ok("make \"notes []");
    screen_ = Screen();
    screen_->SetReady(true);
  }
  void TearDown() override {
    QtDesktop().SetScreenCursor(0);
    TurtleTest::TearDown();
  }

  // A mouse event on the page's screen at p (page pixels), with the interpreter lock left so
  // the processes it starts may run.
  void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held,
             Qt::KeyboardModifiers keys = Qt::NoModifier) {
    const int32_t levels = gInterpreterLock.LeaveAll();
    QCursor::setPos(screen_->mapToGlobal(p));
    Send(screen_, type, p, button, held, keys);
    gInterpreterLock.EnterLevels(levels);
  }
  void Press(QPoint p, Qt::MouseButton b, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, p, b, b, keys);
  }
  void MoveTo(QPoint p, Qt::MouseButtons held, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    Mouse(QEvent::MouseMove, p, Qt::NoButton, held, keys);
  }
  void Release(QPoint p, Qt::MouseButton b) { Mouse(QEvent::MouseButtonRelease, p, b, Qt::NoButton); }
  // Lets the processes started so far end (the turtle is placed, the handlers noted) and the
  // calls they queued for the GUI thread run, with the events those start.
  void Settle() {
    for (int i = 0; i < 3; ++i) {
      WaitForProcesses();
      QCoreApplication::processEvents();
    }
  }
  // The handler of the event notes its name (and what the expression gives, when one is given).
  void On(const std::string& event, const std::string& note) {
    DoOk("setevent \"" + event + " [make \"notes lput " + note + " :notes]");
  }
  std::string Notes() { return Eval("(list :notes)"); }
  QRect Bounds() { return T()->bounds; }

  tgrScreen* screen_ = nullptr;
  tScopedService<tDesktopServices> desktop_{gDesktopServices, QtDesktop()};
};

TEST_F(TurtleMouseTest, ShiftAndTheRightButtonMoveTheShapeWithThePenUp) {
  const int coloured = Coloured();
  const QRect before = Bounds();
  const QPoint at = before.center();
  ProjectLoader().projectChanged = 0;
  Press(at, Qt::RightButton, Qt::ShiftModifier);
  EXPECT_TRUE(T()->moving);
  EXPECT_EQ(QtDesktop().ScreenCursor(), kMoveCursor);
  MoveTo(at + QPoint(40, 25), Qt::RightButton, Qt::ShiftModifier);
  Settle();
  EXPECT_EQ(Bounds().topLeft(), before.topLeft() + QPoint(40, 25));
  MoveTo(at + QPoint(-30, 10), Qt::RightButton, Qt::ShiftModifier);
  Release(at + QPoint(-30, 10), Qt::RightButton);
  Settle();
  EXPECT_FALSE(T()->moving);
  EXPECT_EQ(QtDesktop().ScreenCursor(), 0) << "the cursor before the move";
  EXPECT_EQ(Bounds().topLeft(), before.topLeft() + QPoint(-30, 10));
  EXPECT_EQ(Of("pos"), "[-30 -10]");
  EXPECT_EQ(Coloured(), coloured) << "a move by the mouse draws nothing";
  EXPECT_EQ(ProjectLoader().projectChanged, 1);
}

TEST_F(TurtleMouseTest, CtrlAndTheRightButtonInTheGripScaleThePictureNoSmallerThanFour) {
  // The grip is the bounds' corner, where the built-in shape is transparent.
  DoOk("settransparentClick \"true");
  const QRect before = Bounds();
  ASSERT_GT(before.width(), 4);
  const QPoint grip = before.bottomRight();
  Press(grip, Qt::RightButton, Qt::ControlModifier);
  EXPECT_TRUE(T()->resizing);
  MoveTo(grip + QPoint(before.width(), before.height()), Qt::RightButton, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(Bounds(), QRect(before.topLeft(), before.size() * 2));
  EXPECT_EQ(Of("shapeScale"), "2");
  MoveTo(grip - QPoint(1000, 1000), Qt::RightButton, Qt::ControlModifier);
  Release(grip - QPoint(1000, 1000), Qt::RightButton);
  Settle();
  EXPECT_EQ(Bounds().topLeft(), before.topLeft());
  EXPECT_EQ(Bounds().size(), QSize(4, 4));
  // The right button alone only reports the press.
  On("onRightDown", "\"right");
  Press(Bounds().topLeft(), Qt::RightButton);
  Release(Bounds().topLeft(), Qt::RightButton);
  Settle();
  EXPECT_EQ(Notes(), "[right]");
}

TEST_F(TurtleMouseTest, AFrozenTurtleMakesNoGestureButItsEventsRun) {
  On("onRightDown", "\"right");
  DoOk("setfrozen \"true");
  const QRect before = Bounds();
  Press(before.center(), Qt::RightButton, Qt::ShiftModifier);
  EXPECT_FALSE(T()->moving);
  MoveTo(before.center() + QPoint(30, 30), Qt::RightButton, Qt::ShiftModifier);
  Release(before.center() + QPoint(30, 30), Qt::RightButton);
  Settle();
  EXPECT_EQ(Bounds(), before);
  EXPECT_EQ(Notes(), "[right]");
}

TEST_F(TurtleMouseTest, StartMoveFollowsThePointerWithoutAButtonUntilTheNextRelease) {
  On("onClick", "\"click");
  const QRect before = Bounds();
  DoOk("startMove");
  const QPoint centre = screen_->mapFromGlobal(QCursor::pos());
  EXPECT_TRUE(T()->moving);
  EXPECT_TRUE(before.contains(centre)) << "the pointer goes to the shape's centre";
  MoveTo(centre + QPoint(50, -20), Qt::NoButton);
  Settle();
  EXPECT_EQ(Bounds().topLeft(), before.topLeft() + QPoint(50, -20));
  Press(centre + QPoint(50, -20), Qt::LeftButton);
  Release(centre + QPoint(50, -20), Qt::LeftButton);
  Settle();
  EXPECT_FALSE(T()->moving);
  EXPECT_EQ(screen_->CapturedSprite(), nullptr);
  EXPECT_EQ(Notes(), "[]") << "the release that ends the move is no click";
}

TEST_F(TurtleMouseTest, AutoDragKeepsTheClickedPointUnderThePointerAndReportsInOrder) {
  DoOk("setautoDrag \"true setpen \"penup");
  On("onLeftDown", "\"down");
  On("onDrag", "\"drag");
  On("onLeftUp", "pos");
  const QRect before = Bounds();
  const QPoint clicked = before.center() + QPoint(2, 1);
  Press(clicked, Qt::LeftButton);
  Settle();
  for (int i = 1; i <= 3; ++i) {
    MoveTo(clicked + QPoint(10 * i, -7 * i), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Bounds().topLeft(), before.topLeft() + QPoint(10 * i, -7 * i)) << "step " << i;
  }
  Release(clicked + QPoint(30, -21), Qt::LeftButton);
  Settle();
  EXPECT_EQ(Of("pos"), "[30 21]");
  EXPECT_EQ(Notes(), "[down drag drag drag [30 21]]");
  EXPECT_FALSE(T()->autoDragPending);
}

TEST_F(TurtleMouseTest, TheSpriteUnderAStillPointerFollowsTheMoves) {
  On("onMouseEnter", "\"enter");
  On("onMouseLeave", "\"leave");
  // The pointer rests on the page beside the turtle; the turtle comes under it and goes.
  const QPoint rest = Bounds().center() + QPoint(60, 0);
  MoveTo(rest, Qt::NoButton);
  Settle();
  DoOk("setpos [60 0]");
  Settle();
  EXPECT_EQ(screen_->HoveredSprite(), static_cast<tScreenSprite*>(T()));
  DoOk("setpos [0 0]");
  Settle();
  EXPECT_EQ(screen_->HoveredSprite(), nullptr);
  EXPECT_EQ(Notes(), "[enter leave]");
}

TEST_F(TurtleMouseTest, ATurtleErasedWhileMovedGivesTheMouseAndTheCursorBack) {
  const QPoint at = Bounds().center();
  Press(at, Qt::RightButton, Qt::ShiftModifier);
  ASSERT_TRUE(T()->moving);
  Ok("ask \"p [eraseobject \"t]");
  EXPECT_EQ(QtDesktop().ScreenCursor(), 0);
  EXPECT_EQ(screen_->CapturedSprite(), nullptr);
  MoveTo(at + QPoint(20, 20), Qt::RightButton, Qt::ShiftModifier);
  Release(at + QPoint(20, 20), Qt::RightButton);
  Settle();
  EXPECT_EQ(Eval("(list ask \"p [allturtles])"), "[]");
}

}  // namespace
