// The drawn slider offscreen: its geometry, range, change events, mouse and painting.
#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "media/lSlider.h"
#include "tests/platform/QtTestApp.h"

namespace {

// Drives a slider through its setters, mouse events and a grab of its picture, then checks the
// position, the thumb's edges and single pixels. SetUp provides the application object that Qt
// needs before a widget is made, and Make builds a slider whose OnChange raises the fixture's
// counter. For the default slider of 0..10 the thumb's left edge runs from 6 to 135, which is 129
// pixels or 12.9 for each step; the mouse coordinates below follow from these numbers.
class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override { TestApplication(); }
  // A horizontal slider 150 wide, 0..10, counting its changes.
  std::unique_ptr<TlSlider> Make(int32_t max = 10, int32_t min = 0, int32_t width = -1) {
    // The maximum comes before the minimum here, as in SetRange. A width of -1 goes with a height
    // of -1 and leaves the size to the slider, which then is 150 by 23.
    auto slider = std::make_unique<TlSlider>(nullptr, QColor(200, 200, 200), false, max, min, 0,
                                             0, width, width < 0 ? -1 : 23);
    // Set after construction, so only what a test does afterwards is counted. The handler captures
    // the fixture, which outlives the slider because the tests hold theirs in a local variable.
    slider->OnChange = [this](TlSlider&) { ++changes; };
    return slider;
  }
  int changes = 0;
};

TEST_F(SliderTest, TheThumbStandsWhereThePositionSays) {
  auto slider = Make();
  EXPECT_EQ(slider->width(), 150);
  EXPECT_EQ(slider->height(), 23);
  EXPECT_EQ(slider->ThumbLength(), 18);
  struct tCase {
    int32_t position, left;
  };
  // Position 5 lies half way along the 129 pixels: 6 + 64.5 = 70.5, which is expected as 71.
  for (const tCase& c : {tCase{0, 6}, tCase{5, 71}, tCase{10, 135}}) {
    slider->SetPosition(c.position);
    EXPECT_EQ(slider->ThumbPos(), c.left) << c.position;
    const TlSlider::tEdges t = slider->ThumbRect();
    EXPECT_EQ(t.left, c.left);
    EXPECT_EQ(t.top, 2);
    EXPECT_EQ(t.right, c.left + 10);
    EXPECT_EQ(t.bottom, 20);
  }
  // Built without a size, a vertical slider swaps the two defaults. Its largest position is at the
  // bottom, since the thumb's top is 135 there.
  TlSlider vertical(nullptr, Qt::gray, true, 10, 0);
  EXPECT_EQ(vertical.width(), 23);
  EXPECT_EQ(vertical.height(), 150);
  vertical.SetPosition(10);
  EXPECT_EQ(vertical.ThumbRect().top, 135);
  EXPECT_EQ(vertical.ThumbRect().left, 2);
}

TEST_F(SliderTest, TheRangeKeepsThePositionAndEveryChangeFiresOnce) {
  auto slider = Make();
  slider->SetPosition(8);
  EXPECT_EQ(changes, 1);
  // The new maximum pulls the position from 8 down to 5, and that counts as a change like one made
  // by SetPosition.
  slider->SetMax(5);
  EXPECT_EQ(slider->Position(), 5);
  EXPECT_EQ(changes, 2);
  slider->SetMax(5);
  // The arguments are maximum, minimum and position, all equal to what the slider holds already,
  // so nothing fires.
  slider->SetRange(5, 0, 5);
  EXPECT_EQ(changes, 2);
  // A maximum below the minimum becomes the minimum + 1.
  slider->SetRange(3, 7, 2);
  EXPECT_EQ(slider->Min(), 7);
  EXPECT_EQ(slider->Max(), 8);
  // The 2 asked for lies below the new minimum 7 and is raised to it. Going from 5 to 7 is one
  // change, although both bounds moved as well.
  EXPECT_EQ(slider->Position(), 7);
  EXPECT_EQ(changes, 3);
  // Setters that would cross the other bound are ignored.
  slider->SetMin(9);
  slider->SetMax(6);
  EXPECT_EQ(slider->Min(), 7);
  EXPECT_EQ(slider->Max(), 8);
  EXPECT_EQ(changes, 3);
}

TEST_F(SliderTest, AClickBesideTheThumbCentresItAndDrags) {
  auto slider = Make();
  slider->show();
  QTest::mousePress(slider.get(), Qt::LeftButton, Qt::NoModifier, QPoint(80, 10));
  EXPECT_TRUE(slider->Dragging());
  EXPECT_EQ(slider->Position(), 5);
  const TlSlider::tEdges t = slider->ThumbRect();
  // The thumb can only stand on whole steps, so its centre misses the pointer by up to half of
  // 12.9 pixels. Here it spans 71 to 81, and its centre 76 is 4 away from 80.
  EXPECT_LE(std::abs((t.left + t.right) / 2 - 80), 7);
  QTest::mouseMove(slider.get(), QPoint(140, 10));
  EXPECT_EQ(slider->Position(), 10);
  // A pointer outside the widget still drags; the position stops at the minimum.
  QTest::mouseMove(slider.get(), QPoint(-50, 10));
  EXPECT_EQ(slider->Position(), 0);
  QTest::mouseRelease(slider.get(), Qt::LeftButton, Qt::NoModifier, QPoint(-50, 10));
  EXPECT_FALSE(slider->Dragging());
  // One change each for 0 to 5, 5 to 10 and 10 to 0. The release adds none.
  EXPECT_EQ(changes, 3);
}

TEST_F(SliderTest, GrabbingTheThumbKeepsItUnderTheSameSpot) {
  auto slider = Make();
  slider->SetPosition(5);
  changes = 0;
  // At position 5 the thumb spans 71 to 81, so 73 is on it, 2 pixels from its left edge, and the
  // press alone must not move it.
  QTest::mousePress(slider.get(), Qt::LeftButton, Qt::NoModifier, QPoint(73, 10));
  EXPECT_EQ(slider->Position(), 5);
  EXPECT_EQ(changes, 0);
  // 13 pixels are just over one step of 12.9, so the thumb moves on by exactly one position.
  QTest::mouseMove(slider.get(), QPoint(73 + 13, 10));
  EXPECT_EQ(slider->Position(), 6);
  QTest::mouseRelease(slider.get(), Qt::LeftButton, Qt::NoModifier, QPoint(86, 10));
}

TEST_F(SliderTest, NoRoomOrNoRangeKeepsThePosition) {
  // max = min: the thumb cannot move.
  auto flat = Make(4, 4, 150);
  QTest::mousePress(flat.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
  QTest::mouseMove(flat.get(), QPoint(30, 10));
  EXPECT_EQ(flat->Position(), 4);
  QTest::mouseRelease(flat.get(), Qt::LeftButton);
  // 20 pixels hold no track for a thumb of 18.
  auto shortOne = Make(10, 0, 20);
  // The setter works without a track; only the mouse has nowhere to move the thumb.
  shortOne->SetPosition(3);
  QTest::mousePress(shortOne.get(), Qt::LeftButton, Qt::NoModifier, QPoint(15, 10));
  QTest::mouseMove(shortOne.get(), QPoint(2, 10));
  EXPECT_EQ(shortOne->Position(), 3);
  QTest::mouseRelease(shortOne.get(), Qt::LeftButton);
}

TEST_F(SliderTest, APressWithAModifierStepsInsteadOfDragging) {
  auto slider = Make(100, 0);
  QTest::mousePress(slider.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(140, 10));
  EXPECT_FALSE(slider->Dragging());
  EXPECT_EQ(slider->Position(), 0);
  // QTest::mouseMove takes no modifier, so the event is built by hand with Shift. A move has no
  // button of its own; the held left button goes into the set of buttons.
  QMouseEvent move(QEvent::MouseMove, QPointF(140, 10), QPointF(140, 10), Qt::NoButton,
                   Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(slider.get(), &move);
  EXPECT_EQ(slider->Position(), 10);
  // The pointer has not moved since the last event, yet the position goes on by another 10: with
  // Shift each move event is a step, not a place on the track.
  QApplication::sendEvent(slider.get(), &move);
  EXPECT_EQ(slider->Position(), 20);
  // Disabled, a press does nothing.
  slider->setEnabled(false);
  QTest::mousePress(slider.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_FALSE(slider->Dragging());
}

TEST_F(SliderTest, ItPaintsAGrooveAndAThumb) {
  auto slider = Make();
  slider->SetPosition(10);
  const QImage picture = slider->grab().toImage();
  // Stops the test on a wrong size, as the coordinates below hold only for this width.
  ASSERT_EQ(picture.width(), 150);
  // The background in the slider's colour, the groove's dark line, the thumb's white edge and
  // its black shadow.
  EXPECT_EQ(picture.pixelColor(1, 21), QColor(200, 200, 200));
  EXPECT_EQ(picture.pixelColor(50, 9), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(picture.pixelColor(50, 10), QColor(Qt::black));
  // At position 10 the thumb's rectangle starts at x 135 and ends at y 20, so these two points lie
  // on its left and bottom edges, while x 50 above is well clear of it.
  EXPECT_EQ(picture.pixelColor(135, 5), QColor(Qt::white));
  EXPECT_EQ(picture.pixelColor(140, 20), QColor(Qt::black));
  slider->SetTransparent(true);
  EXPECT_TRUE(slider->Transparent());
}

}  // namespace
