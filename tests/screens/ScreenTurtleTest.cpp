// The turtle drawing services of a 100 x 100 screen: lines in every range style, their ends,
// the pixels they leave, what they invalidate, and the position and heading readers.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "core/values/LogoList.h"
#include "screens/Screen.h"
#include "screens/ScreenTurtle.h"
#include "tests/screens/ScreenTestSupport.h"

namespace {

// Logo colours keep red in the low byte.
constexpr tColour kRed = 0x0000FF;
constexpr tColour kWhite = 0xFFFFFF;

struct ScreenTurtleFixture : ::testing::Test {
  void SetUp() override {
    TestApp();
    params =
        std::make_unique<tLogoScreenParams>(nullptr, false, true, false, nullptr, 100, 100, 0, 0);
    s = params->Screen();
    pen.colour = kRed;
  }
  tColour At(int x, int y) { return s->PixelColor(x, y); }
  // Counts over the whole page, so a test can show that nothing was drawn besides the pixels it
  // checks one by one.
  int Coloured() {
    int n = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) n += At(x, y) != kWhite;
    return n;
  }
  tWrappedLine Line(RealPoint a, RealPoint b, uint8_t style, const TurtleRange* range = nullptr,
                    bool penDown = true) {
    // A null pen means pen up, and a null range stands for the screen's own.
    return DrawWrappedLine(*s, a, b, penDown ? &pen : nullptr, style, range);
  }
  std::unique_ptr<tLogoScreenParams> params;
  tgrScreen* s = nullptr;
  tTurtlePen pen;
};

// The turn is where the last leg of a bounce begins, and otherwise equals the end. A wrap takes
// off 98 for a range of 0..99, so 110 ends at 12; through a corner it takes off 99, so 109 ends at
// 10. Bouncing from 50 towards -130 uses 50 to reach 0 and 99 to reach 99, and the remaining 31
// lead back to 68.
struct tLineCase {
  const char* name;
  RealPoint from, to;
  uint8_t style;
  RealPoint end;
  RealPoint turn;
};

// The screen's own range is 0..99 both ways.
const tLineCase kLineCases[] = {
    {"wrap across the right edge", {90, 50}, {110, 50}, kRangeWrap, {12, 50}, {12, 50}},
    {"wrap through corners 1 and 2", {89, 10}, {109, -10}, kRangeWrap, {10, 89}, {10, 89}},
    {"wrap across the top", {50, 5}, {50, -10}, kRangeWrap, {50, 88}, {50, 88}},
    {"wrap inside", {10, 10}, {20, 30}, kRangeWrap, {20, 30}, {20, 30}},
    {"bounce off the top", {50, 50}, {50, -30}, kRangeBounce, {50, 30}, {50, 0}},
    {"bounce twice", {50, 50}, {50, -130}, kRangeBounce, {50, 68}, {50, 99}},
    {"bounce inside", {50, 50}, {60, 60}, kRangeBounce, {60, 60}, {60, 60}},
    {"fence clamps each coordinate", {50, 50}, {150, 120}, kRangeFence, {99, 99}, {99, 99}},
    {"fence pulls the start in", {-20, 50}, {10, 50}, kRangeFence, {10, 50}, {10, 50}},
    {"window as given", {50, 50}, {150, 120}, kRangeWindow, {150, 120}, {150, 120}},
};

TEST_F(ScreenTurtleFixture, EndsOfEveryStyle) {
  for (const tLineCase& c : kLineCases) {
    // Both calls get the same input, so the end can't depend on whether anything is drawn.
    const tWrappedLine up = Line(c.from, c.to, c.style, nullptr, false);
    const tWrappedLine down = Line(c.from, c.to, c.style);
    EXPECT_EQ(down.end, c.end) << c.name;
    EXPECT_EQ(down.turn, c.turn) << c.name;
    EXPECT_EQ(up.end, down.end) << c.name << ": a pen-up move ends the same";
    EXPECT_EQ(down.rounded, (tIntPoint{RoundHalfAwayInt(c.end.x), RoundHalfAwayInt(c.end.y)}))
        << c.name;
  }
}

TEST_F(ScreenTurtleFixture, WrappedLineDrawsBothPieces) {
  Line({90, 50}, {110, 50}, kRangeWrap);
  for (int x = 90; x <= 99; ++x) EXPECT_EQ(At(x, 50), kRed) << x;
  for (int x = 0; x <= 12; ++x) EXPECT_EQ(At(x, 50), kRed) << x;
  EXPECT_EQ(At(13, 50), kWhite);
  EXPECT_EQ(At(89, 50), kWhite);
  // The right piece covers 90..99 and the left one 0..12, so 10 + 13 pixels and no others are
  // coloured.
  EXPECT_EQ(Coloured(), 10 + 13);
}

TEST_F(ScreenTurtleFixture, BouncedLineTurnsAtTheEdge) {
  Line({50, 50}, {50, -30}, kRangeBounce);
  for (int y = 0; y <= 50; ++y) EXPECT_EQ(At(50, y), kRed) << y;
  // The leg back from the edge runs over the same column, so it adds nothing to the 51 pixels of
  // 0..50.
  EXPECT_EQ(Coloured(), 51);
}

TEST_F(ScreenTurtleFixture, PenUpDrawsAndInvalidatesNothing) {
  const int64_t before = s->UpdateRequests();
  for (const tLineCase& c : kLineCases) Line(c.from, c.to, c.style, nullptr, false);
  EXPECT_EQ(Coloured(), 0);
  // The count is compared with its earlier value, as the screen may have asked for updates before
  // the test began.
  EXPECT_EQ(s->UpdateRequests(), before);
}

TEST_F(ScreenTurtleFixture, ReverseTwiceRestoresThePage) {
  pen.reverse = true;
  pen.width = 3;
  Line({10, 10}, {80, 70}, kRangeWrap);
  EXPECT_GT(Coloured(), 0);
  // Drawing the same line again in reverse mode must hit exactly the same pixels, or some would
  // stay coloured.
  Line({10, 10}, {80, 70}, kRangeWrap);
  EXPECT_EQ(Coloured(), 0);
}

TEST_F(ScreenTurtleFixture, WindowLinesAreClippedToAGivenRange) {
  const TurtleRange range{20, 39, 20, 39};
  const tWrappedLine w = Line({0, 30}, {99, 30}, kRangeWindow, &range);
  // The range clips the drawing only; a window line still ends where it was sent, at (99, 30).
  EXPECT_EQ(w.end, (RealPoint{99, 30}));
  EXPECT_EQ(At(19, 30), kWhite);
  EXPECT_EQ(At(20, 30), kRed);
  EXPECT_EQ(At(39, 30), kRed);
  EXPECT_EQ(At(40, 30), kWhite);
}

TEST_F(ScreenTurtleFixture, NarrowRangesAndHugeMovesEndAtOnce) {
  // Ranges 0, 1 and 2 pixels wide, each way, with a move of 10^15 pixels: wrap and bounce end
  // (as fence where they could not progress), and the long ones stop drawing after the limit.
  const auto started = std::chrono::steady_clock::now();
  for (treal width : {0.0L, 1.0L, 2.0L}) {
    // A range lists left, right, top and bottom. At width 0 left equals right, which leaves a wrap
    // or bounce no room to move.
    const TurtleRange wide{10, 10 + width, 0, 99};
    const TurtleRange high{0, 99, 10, 10 + width};
    for (const TurtleRange* r : {&wide, &high})
      for (uint8_t style : {kRangeWrap, kRangeBounce, kRangeFence, kRangeWindow}) {
        const tWrappedLine w = Line({10, 10}, {10 + 1e15L, 10 + 7e14L}, style, r);
        // A window line may end outside the range, so the bounds below don't apply to it.
        if (style == kRangeWindow) continue;
        EXPECT_GE(w.end.x, r->left) << int(style) << " " << double(width);
        EXPECT_LE(w.end.x, r->right) << int(style) << " " << double(width);
        EXPECT_GE(w.end.y, r->top) << int(style) << " " << double(width);
        EXPECT_LE(w.end.y, r->bottom) << int(style) << " " << double(width);
      }
  }
  for (uint8_t style : {kRangeWrap, kRangeBounce}) {
    const tWrappedLine w = Line({50, 50}, {50 + 1e15L, 50 - 3e14L}, style);
    EXPECT_TRUE(w.end.x >= 0 && w.end.x <= 99 && w.end.y >= 0 && w.end.y <= 99) << int(style);
  }
  // A loop that went through 10^15 pixels piece by piece would not finish within this time.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST_F(ScreenTurtleFixture, LongWrapComputesTheSameEndAsThePieces) {
  // Not through a corner: the closed form after the piece limit gives the loop's end.
  const RealPoint from{50, 50.5L};
  // One wrap takes off 98, so 20000 wraps cancel out and 50 + 7 = 57 is left. The half in y must
  // come through unchanged.
  const RealPoint to{50 + 98 * 20000 + 7, 50.5L};
  const tWrappedLine w = Line(from, to, kRangeWrap, nullptr, false);
  EXPECT_EQ(w.end, (RealPoint{57, 50.5L}));
}

TEST_F(ScreenTurtleFixture, LongBounceKeepsTheDirectionOfTheLastLeg) {
  // 2 * 99 per round trip: after an odd number of reflections the last leg runs backwards.
  const tWrappedLine w = Line({10, 50}, {10 + 198 * 30000 + 99, 50}, kRangeBounce, nullptr, false);
  // Whole round trips of 198 lead back to 10, heading right. Of the last 99, 89 reach the edge at
  // 99 and 10 lead back to 89.
  EXPECT_EQ(w.end.x, 89);
  // After so many reflections the turn is a point just behind the end and not the edge itself; it
  // serves to give the direction of travel.
  EXPECT_LT(w.turn.x - w.end.x, 2);
  EXPECT_GT(w.turn.x, w.end.x) << "travelling left";
}

TEST_F(ScreenTurtleFixture, FarLinesKeepTheirDirection) {
  // A window line to a point far outside is cut in reals before rounding: its visible part
  // stays on the true line.
  Line({0, 0}, {1e12L, 1e12L}, kRangeWindow);
  // The line has slope 1 from the corner, so each visible pixel has equal coordinates; rounding or
  // limiting the far end first could tilt it.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(At(i, i), kRed) << i;
  EXPECT_EQ(Coloured(), 100);
}

TEST_F(ScreenTurtleFixture, NotFiniteTargetsRaise) {
  try {
    Line({50, 50}, {std::numeric_limits<treal>::infinity(), 50}, kRangeWrap);
    FAIL();
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erMinMax);
  }
  // The error is raised before anything reaches the page.
  EXPECT_EQ(Coloured(), 0);
}

TEST_F(ScreenTurtleFixture, ClippedStepInvalidatesExactlyItsRectangle) {
  const TurtleRange range{10, 19, 10, 19};
  {
    // The block ends the clipped step before the checks; once it is over, change notices are no
    // longer suppressed.
    tClippedDraw step(*s, &range);
    step.canvas().SetBrush(LogoColour(kRed), BrushStyle::Solid);
    step.canvas().FillRect(0, 0, 100, 100);
    // Right and bottom are exclusive, so this is the range 10..19 in both directions, to which the
    // fill of the whole page was cut.
    step.Changed({10, 10, 20, 20});
  }
  EXPECT_EQ(At(9, 15), kWhite);
  EXPECT_EQ(At(10, 15), kRed);
  EXPECT_EQ(At(19, 19), kRed);
  EXPECT_EQ(At(20, 19), kWhite);
  EXPECT_EQ(Coloured(), 100);
  EXPECT_FALSE(s->ChangeSuppressed());
}

TEST_F(ScreenTurtleFixture, PositionsAndHeadings) {
  s->SetOrigin(50, 50);
  tRefHolder point(tLogoList::CreateFromText("10 20", false));
  // With true the point is converted to screen coordinates, 50 + 10 = 60 and 50 - 20 = 30; with
  // false the numbers come back as written.
  EXPECT_EQ(AnyPos(point.get(), *s, true), (RealPoint{60, 30}));
  EXPECT_EQ(AnyPos(point.get(), *s, false), (RealPoint{10, 20}));
  tRefHolder state(tLogoList::CreateFromText("[10 20] -90", false));
  RealPoint p;
  treal h = 0;
  PosAndHeading(state.get(), *s, p, h);
  EXPECT_EQ(p, (RealPoint{60, 30}));
  // Headings are brought into 0 up to, but not including, 360, so -90 becomes 270 and 720 becomes
  // 0.
  EXPECT_EQ(h, 270);
  EXPECT_EQ(NormalHeading(720), 0);
  EXPECT_EQ(NormalHeading(-90), 270);
  // A heading just below the limit is neither rounded nor wrapped to 0.
  EXPECT_EQ(NormalHeading(359.999L), 359.999L);
  // Three numbers are not a point, and a position followed by two numbers is not a position with a
  // heading; the two readers report different errors.
  struct {
    const char* text;
    errorConst code;
  } const bad[] = {{"1 2 3", erExpectList2}, {"[1 2] 3 4", erBadStructure}};
  try {
    // The holder is inside the try block, so the list is released when the expected error leaves
    // it.
    tRefHolder three(tLogoList::CreateFromText(bad[0].text, false));
    AnyPos(three.get(), *s, true);
    FAIL();
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, bad[0].code);
  }
  try {
    tRefHolder three(tLogoList::CreateFromText(bad[1].text, false));
    PosAndHeading(three.get(), *s, p, h);
    FAIL();
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, bad[1].code);
  }
}

}  // namespace
