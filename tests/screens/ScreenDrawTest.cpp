/*
 * Draws shapes on a 100 x 100 screen and reads single pixels back to pin down which ones each call
 * colours. Every test starts from a new screen with a red pen on white, and counting the non-white
 * pixels catches stray drawing that spot checks would miss. Filled and outlined rectangles leave
 * out their right and bottom edges, whereas a one-pixel line includes its end point.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/values/LogoList.h"
#include "platform/Canvas.h"
#include "screens/Screen.h"
#include "tests/screens/ScreenTestSupport.h"

namespace {

// Red sits in the lowest byte here, the reverse of Qt's QRgb layout, so 0x00FF00 is green in both
// but 0x0000FF is not blue.
constexpr tColour kRed = 0x0000FF;
constexpr tColour kWhite = 0xFFFFFF;

struct ScreenDrawFixture : ::testing::Test {
  void SetUp() override {
    TestApp();
    // The height comes before the width among these arguments, which does not show on a square
    // page.
    params =
        std::make_unique<tLogoScreenParams>(nullptr, false, true, false, nullptr, 100, 100, 0, 0);
    s = params->Screen();
    s->SetPenColour(kRed);
  }
  tColour At(int x, int y) { return s->PixelColor(x, y); }
  // Compares with white, so the count means something only while the background has its initial
  // colour.
  int CountColoured() {
    int n = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) n += At(x, y) != kWhite;
    return n;
  }
  std::unique_ptr<tLogoScreenParams> params;
  tgrScreen* s = nullptr;
};

TEST_F(ScreenDrawFixture, OnePixelLineIncludesItsEnd) {
  // Both ends count: 20 - 10 + 1 = 11 pixels, and the total below rules out any elsewhere.
  s->DrawLine({10, 10, 20, 10});
  for (int x = 10; x <= 20; ++x) EXPECT_EQ(At(x, 10), kRed) << x;
  EXPECT_EQ(At(9, 10), kWhite);
  EXPECT_EQ(At(21, 10), kWhite);
  EXPECT_EQ(At(15, 9), kWhite);
  EXPECT_EQ(At(15, 11), kWhite);
  EXPECT_EQ(CountColoured(), 11);
}

TEST_F(ScreenDrawFixture, WideLineIsStrokedWithThePen) {
  s->SetPenWidth(3);
  s->DrawLine({10, 50, 40, 50});
  // A width of 3 centred on y = 50 covers rows 49 to 51. Rows 48 and 52 are left unchecked, so the
  // test does not fix how the stroke's edge is rounded.
  for (int y = 49; y <= 51; ++y) EXPECT_EQ(At(25, y), kRed) << y;
  EXPECT_EQ(At(25, 47), kWhite);
  EXPECT_EQ(At(25, 53), kWhite);
}

TEST_F(ScreenDrawFixture, DotsStayInTheirCircleAndNegativeRadiusIsItsSize) {
  s->DrawDots({50, 50}, 300, -5);
  int coloured = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (At(x, y) != kWhite) {
        ++coloured;
        // A one-pixel dot covers its point only.
        EXPECT_LE((x - 50) * (x - 50) + (y - 50) * (y - 50), 25) << x << "," << y;
      }
  // More than five different pixels shows that the dots scatter and do not pile up on the centre.
  // Their exact places are left open.
  EXPECT_GT(coloured, 5);
}

TEST_F(ScreenDrawFixture, DotsWithoutCountOrRadius) {
  s->DrawDots({50, 50}, 0, 5);
  s->DrawDots({50, 50}, -3, 5);
  EXPECT_EQ(CountColoured(), 0);
  // With radius 0 all 20 dots fall on the centre, so a single pixel is coloured.
  s->DrawDots({30, 30}, 20, 0);
  EXPECT_EQ(At(30, 30), kRed);
  EXPECT_EQ(CountColoured(), 1);
}

TEST_F(ScreenDrawFixture, FilledRectangleFromSwappedCorners) {
  tRefHolder v(tLogoList::CreateFromText("[10 10] [0 0]", false));
  // Sorting turns the corners into {0, 0, 10, 10}. Columns and rows 0 to 9 are filled, which gives
  // the 100 pixels counted below.
  s->FillRectangle(ListToNormalRect(v.get()));
  EXPECT_EQ(At(0, 0), kRed);
  EXPECT_EQ(At(9, 9), kRed);
  EXPECT_EQ(At(10, 10), kWhite);
  EXPECT_EQ(At(10, 0), kWhite);
  EXPECT_EQ(CountColoured(), 100);
}

TEST_F(ScreenDrawFixture, OutlinesLeaveTheInside) {
  s->DrawRectangle({10, 10, 30, 30});
  EXPECT_EQ(At(10, 10), kRed);
  EXPECT_EQ(At(29, 29), kRed);
  EXPECT_EQ(At(30, 30), kWhite);
  EXPECT_EQ(At(20, 20), kWhite);
  s->DrawEllipse({40, 40, 80, 80});
  EXPECT_EQ(At(60, 60), kWhite);
  // The box's left edge is x = 40 and its middle row is y = 60, so this is the ellipse's leftmost
  // point.
  EXPECT_EQ(At(40, 60), kRed);
  s->FillEllipse({0, 60, 20, 80});
  EXPECT_EQ(At(10, 70), kRed);
  EXPECT_EQ(At(0, 60), kWhite);
}

TEST_F(ScreenDrawFixture, FillFloodsTheRegionAndRemembersThePoint) {
  s->DrawRectangle({10, 10, 30, 30});
  s->SetPenColour(0x00FF00);
  // The red outline bounds the flood: it lies on 10 and 29, so (11, 11) is the first inside corner
  // to turn green.
  s->Fill(20, 20);
  EXPECT_EQ(At(20, 20), 0x00FF00u);
  EXPECT_EQ(At(11, 11), 0x00FF00u);
  EXPECT_EQ(At(10, 10), kRed);
  EXPECT_EQ(At(5, 5), kWhite);
  EXPECT_EQ(s->FillPoint(), (tIntPoint{20, 20}));
  s->Fill(-5, 500);  // outside: nothing
  EXPECT_EQ(At(5, 5), kWhite);
}

TEST_F(ScreenDrawFixture, PixelOutsideIsTheBackgroundColourAndCleanUsesIt) {
  s->SetBgColour(0x123456);
  EXPECT_EQ(At(-1, 0), 0x123456u);
  EXPECT_EQ(At(0, 100), 0x123456u);
  // This pixel was not drawn on, so it shows the new background as soon as the colour is set,
  // before Clean is called.
  EXPECT_EQ(At(50, 50), 0x123456u);
  EXPECT_FALSE(s->Clean());  // no owner, no "onClean"
}

TEST_F(ScreenDrawFixture, HugePenWidthAndCornersAreClampedNotStored) {
  s->SetPenWidth(INT_MAX);
  // The differences between these corners do not fit in an int, nor does the negated INT_MIN
  // radius further down, so the limits must be applied before such arithmetic.
  s->DrawLine({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
  s->DrawRectangle({INT_MIN, 0, INT_MAX, 50});
  s->DrawDots({50, 50}, 3, INT_MIN);
  // The pen width reads back as it was set; the limit applies to drawing alone.
  EXPECT_EQ(s->PenWidth(), INT_MAX);
  EXPECT_EQ(At(50, 50), kRed);
}

TEST_F(ScreenDrawFixture, ArcRunsCounterClockwise) {
  // From the ray to the right to the ray upwards: the upper-right quarter only.
  s->DrawArc({20, 20, 80, 80}, {100, 50, 50, 0});
  EXPECT_EQ(CountColoured() > 0, true);
  // A clockwise arc would cross the lower and left parts checked here. Row 50 and column 49 are
  // left out because the arc's ends may touch them.
  for (int y = 51; y < 100; ++y)
    for (int x = 0; x < 100; ++x) EXPECT_EQ(At(x, y), kWhite) << x << "," << y;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 49; ++x) EXPECT_EQ(At(x, y), kWhite) << x << "," << y;
}

}  // namespace
