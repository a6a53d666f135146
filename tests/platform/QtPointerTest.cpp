// Screen cursors by number, shown as the application's override cursor.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>

#include "platform/QtPointer.h"
#include "tests/platform/QtTestApp.h"

namespace {

class QtPointerTest : public ::testing::Test {
 protected:
  void SetUp() override { TestApplication(); }
  // The override cursor belongs to the whole application and would otherwise carry over into the
  // next test.
  void TearDown() override { pointer_.SetScreenCursor(kCursorDefault); }
  static Qt::CursorShape Shown() {
    const QCursor* c = QGuiApplication::overrideCursor();
    // CustomCursor stands for no override. No case expects it, so a missing override fails the
    // comparison.
    return c ? c->shape() : Qt::CustomCursor;
  }
  tQtPointer pointer_;
};

TEST_F(QtPointerTest, NumbersShowTheirShapesAndTheDefaultTakesTheOverrideAway) {
  const std::pair<int16_t, Qt::CursorShape> cases[] = {
      {kCursorSizeNWSE, Qt::SizeFDiagCursor}, {kCursorHourGlass, Qt::WaitCursor},
      {kCursorNone, Qt::BlankCursor},         {kCursorHand, Qt::OpenHandCursor},
      {kCursorSizeAll, Qt::SizeAllCursor},    {-99, Qt::ArrowCursor},
      {kCursorPicture, Qt::ArrowCursor},      {999, Qt::ArrowCursor},
  };
  for (const auto& [number, shape] : cases) {
    pointer_.SetScreenCursor(number);
    // The number asked for is kept even where the shape falls back to the arrow, as for -99 and
    // 999.
    EXPECT_EQ(pointer_.ScreenCursor(), number);
    EXPECT_EQ(Shown(), shape) << number;
  }
  // One override at a time: the default takes it away at once.
  pointer_.SetScreenCursor(kCursorDefault);
  // Qt keeps override cursors on a stack. Had each of the eight cases pushed its own, this one
  // reset would uncover the seventh instead of leaving none.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  pointer_.SetScreenCursor(kCursorDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(QtPointerTest, TheProgramsAndThePicturesCursorsStandInForTheShapes) {
  QPixmap picture(8, 8);
  picture.fill(Qt::red);
  SetScreenCursorImage(kCursorPicture, QCursor(picture, 1, 2));
  pointer_.SetScreenCursor(kCursorPicture);
  EXPECT_EQ(Shown(), Qt::BitmapCursor);
  // A point off the centre shows that the given hot spot is kept: Qt's default for an 8 x 8
  // picture would be (4, 4).
  EXPECT_EQ(QGuiApplication::overrideCursor()->hotSpot(), QPoint(1, 2));
  // Numbers outside 1 to 25 take no cursor of their own.
  SetScreenCursorImage(kCursorCross, QCursor(picture));
  EXPECT_EQ(ScreenCursorOf(kCursorCross).shape(), Qt::CrossCursor);
  // The image is set by a free function and not held by the fixture's pointer_, so the arrow is
  // put back: the case table above expects it for kCursorPicture, whichever test runs first.
  SetScreenCursorImage(kCursorPicture, QCursor(Qt::ArrowCursor));
}

}  // namespace
