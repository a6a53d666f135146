// Exact pixels of the canvas's drawing rules.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/Canvas.h"
#include "tests/platform/QtTestApp.h"

namespace {

// Draws shapes, fills, blits and text into small in-memory images and compares the resulting
// pixels with exact expected values. A Canvas paints straight into the QImage it was built on, so
// a test can check through the canvas or compare whole images. White makes the blank image, Row
// and Column turn a strip of pixels into a string that can be read in a failure message, and Count
// totals one colour over the whole image, which catches stray pixels beside the expected ones.
// Pen, brush, mode and clip stay set on a Canvas between calls, so table-driven tests build a new
// image and canvas for each case.
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kBlue = 0xFF0000FFu;

// RGB32 pixels read back with alpha 0xFF, so they compare equal to the opaque constants above
// without masking.
QImage White(int w = 64, int h = 64) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(kWhite);
  return img;
}

// The row's pixels as a string: '#' for `on`, '.' otherwise.
std::string Row(const Canvas& c, int y, int x0, int x1, QRgb on = kBlack) {
  // Character i stands for x0 + i and x1 itself is left out, so Row(c, 10, 8, 23) has 15
  // characters and its third one is x = 10.
  std::string s;
  for (int x = x0; x < x1; ++x) s += c.Pixel(x, y) == on ? '#' : '.';
  return s;
}

// Row turned by a quarter: read from top to bottom, with y1 left out.
std::string Column(const Canvas& c, int x, int y0, int y1, QRgb on = kBlack) {
  std::string s;
  for (int y = y0; y < y1; ++y) s += c.Pixel(x, y) == on ? '#' : '.';
  return s;
}

// Scans the full image whatever clip is set, adding each comparison as 0 or 1. Colours must match
// exactly, so a blended pixel counts for neither colour.
int Count(const Canvas& c, QRgb colour) {
  int n = 0;
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) n += c.Pixel(x, y) == colour;
  return n;
}

// A Logo colour holds red in its lowest byte, a QRgb holds blue there, so conversion swaps the
// two: qRgb(1, 2, 3) is 0xFF010203 and becomes 0x030201, with the alpha dropped.
TEST(CanvasTest, ColoursConvertAtTheBoundary) {
  EXPECT_EQ(LogoColourToRgb(0x0000FF), kRed);
  EXPECT_EQ(LogoColourToRgb(0xFF0000), kBlue);
  EXPECT_EQ(RgbToLogoColour(kRed), 0x0000FFu);
  EXPECT_EQ(RgbToLogoColour(qRgb(1, 2, 3)), 0x030201u);
  QImage img = White();
  Canvas c(img);
  // The LogoColour wrapper selects the converting overload. A bare integer would be taken as a
  // QRgb with red and blue the other way round.
  c.SetPixel(3, 4, LogoColour(0x0000FF));
  EXPECT_EQ(c.Pixel(3, 4), kRed);
  EXPECT_EQ(c.PixelColour(3, 4), 0x0000FFu);
  c.SetPen(LogoColour(0xFF0000), 1, PenStyle::Solid);
  EXPECT_EQ(c.PenColour(), kBlue);
}

// Valid coordinates here are 0..7, so -1 and 8 are the nearest misses on either side. A read out
// there answers the caller's fallback, and a write changes nothing.
TEST(CanvasTest, PixelsOutsideTheImage) {
  QImage img = White(8, 8);
  Canvas c(img);
  EXPECT_EQ(c.Pixel(-1, 0, kRed), kRed);
  EXPECT_EQ(c.Pixel(0, 8, kRed), kRed);
  EXPECT_EQ(c.PixelColour(8, 0, 0x123456), 0x123456u);
  c.SetPixel(-1, -1, kBlack);  // ignored
  c.SetPixel(8, 8, kBlack);
  EXPECT_EQ(Count(c, kBlack), 0);
}

TEST(CanvasTest, LineToLeavesOutTheLastPixel) {
  QImage img = White(32, 32);
  Canvas c(img);
  c.SetPen(kBlack, 1, PenStyle::Solid);
  c.Line(10, 10, 20, 10);
  EXPECT_EQ(Row(c, 10, 8, 23), "..##########...");  // 10..19
  // The position moves to the end point although that pixel is unpainted, so a following LineTo
  // starts there and paints it exactly once.
  EXPECT_EQ(c.Position(), QPoint(20, 10));
  EXPECT_EQ(Count(c, kBlack), 10);
}

TEST(CanvasTest, DrawLineWithEndIncludesTheEnd) {
  QImage img = White(32, 32);
  Canvas c(img);
  c.SetPen(kBlack, 1, PenStyle::Solid);
  c.DrawLineWithEnd(10, 10, 20, 10);
  EXPECT_EQ(Row(c, 10, 8, 23), "..###########..");  // 10..20, not 21
  EXPECT_EQ(Count(c, kBlack), 11);
  // A vertical one gets its end pixel too, and one beside it from the extra vertex.
  QImage img2 = White(32, 32);
  // No pen is set on this canvas: a new one draws solid black at width 1, which several later
  // tests rely on.
  Canvas v(img2);
  v.DrawLineWithEnd(5, 2, 5, 6);
  EXPECT_EQ(Column(v, 5, 0, 9), "..#####..");
  // Rows 2..6 make five pixels and the whole image holds five, so all of them lie in column 5.
  EXPECT_EQ(Count(v, kBlack), 5);
}

TEST(CanvasTest, LinesInEveryDirectionHaveMaxDeltaPixels) {
  struct Case {
    int x0, y0, x1, y1;
  };
  const Case cases[] = {{5, 5, 25, 5},  {25, 5, 5, 5},  {5, 5, 5, 25},  {5, 25, 5, 5},
                        {5, 5, 25, 25}, {25, 25, 5, 5}, {5, 5, 25, 12}, {25, 12, 5, 5},
                        {5, 5, 12, 25}, {12, 25, 5, 5}, {5, 25, 25, 5}, {3, 3, 3, 3}};
  for (const Case& k : cases) {
    QImage img = White(32, 32);
    Canvas c(img);
    c.Line(k.x0, k.y0, k.x1, k.y1);
    // A line takes one step a pixel along its longer axis and omits the end: (5, 5) to (25, 12)
    // has deltas 20 and 7, hence 20 pixels. The case (3, 3) to (3, 3) gives 0.
    const int n = std::max(std::abs(k.x1 - k.x0), std::abs(k.y1 - k.y0));
    EXPECT_EQ(Count(c, kBlack), n) << k.x0 << "," << k.y0 << " " << k.x1 << "," << k.y1;
    // With no length the start is also the omitted end, so it stays white and the start check
    // would fail.
    if (n) {
      EXPECT_EQ(c.Pixel(k.x0, k.y0), kBlack);
      EXPECT_EQ(c.Pixel(k.x1, k.y1), kWhite);
    }
  }
}

TEST(CanvasTest, PolylineDrawsEveryJointOnce) {
  QImage img = White(32, 32);
  Canvas c(img);
  c.SetPen(kRed, 1, PenStyle::Solid);
  c.SetPenMode(PenMode::XorPen);
  c.Polyline({{2, 2}, {12, 2}, {12, 12}, {2, 12}, {2, 2}});
  // Under exclusive-or a doubly drawn joint would come out white again.
  const QRgb cyan = qRgb(0, 255, 255);
  // Red exclusive-or white is cyan. Four sides of 10 pixels make 40: each side leaves its end to
  // the next one, and the last side's omitted end (2, 2) was already painted as the first side's
  // start.
  EXPECT_EQ(Count(c, cyan), 40);
  EXPECT_EQ(c.Pixel(12, 2), cyan);
  EXPECT_EQ(c.Pixel(2, 2), cyan);
}

TEST(CanvasTest, LinesAreClipped) {
  QImage img = White(32, 32);
  Canvas c(img);
  // A QRect built from two corner points includes both, so columns 12..15 stay open: four pixels.
  c.SetClipRect(QRect(QPoint(12, 0), QPoint(15, 31)));
  c.Line(-100, 10, 100, 10);
  EXPECT_EQ(Row(c, 10, 10, 18), "..####..");
  c.ClearClip();
  c.Line(-100, 20, 100, 20);  // far outside the image: no crash, row filled
  EXPECT_EQ(Row(c, 20, 0, 32), std::string(32, '#'));
}

TEST(CanvasTest, ClippedLinesKeepTheirPixels) {
  // A line that starts or ends far outside sets exactly the pixels the whole line would set.
  struct Case {
    int x0, y0, x1, y1;
    PenStyle style;
  };
  const Case cases[] = {
      {-50, -37, 80, 61, PenStyle::Solid}, {80, 61, -50, -37, PenStyle::Dot},
      {-50, 61, 80, -37, PenStyle::Dash},  {80, -37, -50, 61, PenStyle::DashDot},
      {-37, -50, 61, 80, PenStyle::Solid}, {61, 80, -37, -50, PenStyle::DashDotDot},
      {-37, 80, 61, -50, PenStyle::Dot},   {61, -50, -37, 80, PenStyle::Solid},
      {-90, 10, 90, 12, PenStyle::Dot},    {10, -90, 13, 90, PenStyle::Dash},
      {-20, -20, 60, 60, PenStyle::Solid}, {-300, 5, -200, 9, PenStyle::Solid},
  };
  constexpr int kOff = 100;  // the small image is the window (100, 100)..(131, 131) of the big
  for (const Case& k : cases) {
    QImage bigImg = White(240, 240);
    Canvas big(bigImg);
    big.SetPen(kBlack, 1, k.style);
    // The same line shifted by 100 both ways, so the part that the small canvas must clip is
    // really drawn here. An end at (-90, 10) becomes (10, 110), for example.
    big.Line(k.x0 + kOff, k.y0 + kOff, k.x1 + kOff, k.y1 + kOff);
    QImage smallImg = White(32, 32);
    Canvas small(smallImg);
    small.SetPen(kBlack, 1, k.style);
    small.Line(k.x0, k.y0, k.x1, k.y1);
    // Both the slope's rounding and the dash phase must be carried over the hidden part. At one
    // pattern step a pixel, the Dash line from y = -90 enters at y = 0 after 90 steps, which is 18
    // into its 24-pixel period, where the gap begins. Restarting at the edge would show a dash
    // there.
    EXPECT_EQ(smallImg, bigImg.copy(kOff, kOff, 32, 32))
        << k.x0 << "," << k.y0 << " " << k.x1 << "," << k.y1;
  }
}

TEST(CanvasTest, HugeCoordinatesAreClipped) {
  QImage img = White(32, 32);
  Canvas c(img);
  c.Line(-2000000000, 10, 2000000000, 10);
  EXPECT_EQ(Row(c, 10, 0, 32), std::string(32, '#'));
  // The deltas here are 2^32 - 1, more than an int holds, so the line arithmetic has to be wider
  // than its arguments.
  c.Line(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(c.Pixel(i, i), kBlack) << i;
  // Row 10 gives 32 pixels and the diagonal 32 more, with (10, 10) shared: 63.
  EXPECT_EQ(Count(c, kBlack), 63);
  c.Line(INT32_MAX, 0, INT32_MIN, 31);  // flat here: one row, meeting the diagonal once
  // Falling 31 rows over about 2^32 columns, the line is halfway down near x = 0, around row 15 or
  // 16 and so clear of row 10. Its 32 pixels less the one on the diagonal bring the total to 94.
  EXPECT_EQ(Count(c, kBlack), 63 + 32 - 1);
  c.SetPenWidth(3);
  c.Line(-2000000000, 25, 2000000000, 25);  // wide: three whole rows
  EXPECT_EQ(Row(c, 24, 0, 32), std::string(32, '#'));
  EXPECT_EQ(Row(c, 26, 0, 32), std::string(32, '#'));
  c.Polyline({{INT32_MIN, 2}, {INT32_MAX, 2}, {INT32_MAX, INT32_MAX}});
  EXPECT_EQ(Row(c, 2, 0, 32), std::string(32, '#'));
  c.SetBrush(kRed, BrushStyle::Solid);
  c.Rectangle(-2000000000, -2000000000, 2000000000, 2000000000);
  c.Ellipse(-2000000000, 5, 2000000000, 6);
  // The rectangle's outline lies far outside, so only its red fill shows. The ellipse's box is
  // just row 5, and even with the pen of width 3 it does not reach the corner.
  EXPECT_EQ(c.Pixel(0, 0), kRed);
  // A polygon whose corners lie at the ends of int: its box is widened by the pen unwrapped.
  QImage img2 = White(32, 32);
  Canvas c2(img2);
  c2.SetPen(kBlack, 3, PenStyle::Solid);
  c2.SetBrush(kRed, BrushStyle::Solid);
  c2.Polygon({{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX},
              {INT32_MIN, INT32_MAX}});
  // The edges and their black outline fall outside the image, leaving all 1024 pixels to the fill.
  EXPECT_EQ(Count(c2, kRed), 32 * 32);
}

TEST(CanvasTest, PenPatternsAtWidthOne) {
  struct Case {
    PenStyle style;
    const char* row;  // the first 30 pixels of a line from x = 0
  };
  // Thirty pixels show each pattern beginning again: Dot repeats after 3 + 3 = 6, Dash after 18 +
  // 6 = 24, DashDot after 9 + 6 + 3 + 6 = 24, and DashDotDot after 9 and five runs of 3, also 24.
  const Case cases[] = {
      {PenStyle::Solid, "##############################"},
      {PenStyle::InsideFrame, "##############################"},
      {PenStyle::Dash, "##################......######"},
      {PenStyle::Dot, "###...###...###...###...###..."},
      {PenStyle::DashDot, "#########......###......######"},
      {PenStyle::DashDotDot, "#########...###...###...######"},
      {PenStyle::Clear, ".............................."},
  };
  for (const Case& k : cases) {
    QImage img = White(64, 8);
    Canvas c(img);
    c.SetPen(kBlack, 1, k.style);
    c.Line(0, 3, 60, 3);
    EXPECT_EQ(Row(c, 3, 0, 30), k.row) << int(k.style);
  }
}

TEST(CanvasTest, PenPatternRunsOnAcrossLineTo) {
  QImage img = White(64, 8);
  Canvas c(img);
  c.SetPen(kBlack, 1, PenStyle::Dot);
  c.MoveTo(0, 3);
  c.LineTo(4, 3);
  // The first LineTo used four steps of the pattern, so this one goes on in the gap at x = 4. Had
  // it started afresh, the row would read "###.###...##".
  c.LineTo(12, 3);
  EXPECT_EQ(Row(c, 3, 0, 12), "###...###...");
  c.MoveTo(20, 3);  // a move starts the pattern afresh
  c.LineTo(26, 3);
  EXPECT_EQ(Row(c, 3, 20, 26), "###...");
}

TEST(CanvasTest, OpaqueBackgroundFillsPatternGaps) {
  QImage img = White(64, 8);
  Canvas c(img);
  c.SetPen(kBlack, 1, PenStyle::Dot);
  // Opaque mode paints the gaps in the background colour instead of leaving them, so the black row
  // and the red row below are exact complements.
  c.SetBackground(true, kRed);
  c.Line(0, 3, 12, 3);
  EXPECT_EQ(Row(c, 3, 0, 12), "###...###...");
  EXPECT_EQ(Row(c, 3, 0, 12, kRed), "...###...###");
}

TEST(CanvasTest, WidePensDrawSolid) {
  for (PenStyle s : {PenStyle::Dash, PenStyle::Dot, PenStyle::DashDotDot, PenStyle::Solid}) {
    QImage img = White(64, 16);
    Canvas c(img);
    c.SetPen(kBlack, 3, s);
    c.Line(10, 8, 40, 8);
    // Columns 12..37 stop short of the ends at 10 and 40, so the shape of the line's caps is left
    // open. Width 3 around y = 8 means rows 7, 8 and 9.
    EXPECT_EQ(Row(c, 8, 12, 38), std::string(26, '#')) << int(s);
    EXPECT_EQ(Row(c, 7, 12, 38), std::string(26, '#')) << int(s);
    EXPECT_EQ(Row(c, 9, 12, 38), std::string(26, '#')) << int(s);
    EXPECT_EQ(Row(c, 5, 0, 64), std::string(64, '.')) << int(s);
    EXPECT_EQ(Row(c, 11, 0, 64), std::string(64, '.')) << int(s);
  }
}

TEST(CanvasTest, ZeroLengthLines) {
  QImage img = White(32, 32);
  Canvas c(img);
  // The only pixel is also the omitted last one.
  c.Line(10, 10, 10, 10);  // width 1: nothing
  EXPECT_EQ(Count(c, kBlack), 0);
  c.SetPenWidth(3);
  c.Line(10, 10, 10, 10);  // wider: a dot of the pen's width
  EXPECT_EQ(Count(c, kBlack), 9);
  EXPECT_EQ(Row(c, 10, 8, 13), ".###.");
  EXPECT_EQ(Column(c, 10, 8, 13), ".###.");
}

TEST(CanvasTest, ExclusiveOrTwiceRestoresTheBackground) {
  QImage img = White(64, 64);
  Canvas c(img);
  c.SetBrush(kRed, BrushStyle::Solid);
  c.FillRect(0, 0, 30, 64);
  // copy() gives the snapshot pixels of its own, which drawing on img cannot reach.
  const QImage before = img.copy();
  c.SetPenMode(PenMode::XorPen);
  c.SetPen(qRgb(0x12, 0x34, 0x56), 1, PenStyle::Solid);
  c.SetBrush(qRgb(0x65, 0x43, 0x21), BrushStyle::Solid);
  // (d ^ p) ^ p is d, so the second pass undoes the first only if every shape touches the same
  // pixels both times, overlaps between shapes included.
  for (int pass = 0; pass < 2; ++pass) {
    c.Line(0, 0, 63, 40);
    c.Rectangle(5, 5, 40, 30);
    c.Ellipse(10, 20, 50, 60);
    c.SetPenWidth(5);
    c.Polyline({{3, 50}, {30, 60}, {60, 10}});
    // Back to width 1, or the second pass would draw its first three shapes with the wide pen and
    // not match the first.
    c.SetPenWidth(1);
    // Proves that the first pass painted something. Without it, a canvas that drew nothing would
    // pass the final comparison.
    if (pass == 0) {
      EXPECT_NE(img, before);
    }
  }
  EXPECT_EQ(img, before);
}

TEST(CanvasTest, NotXorTwiceRestoresTheBackground) {
  QImage img = White(32, 32);
  Canvas c(img);
  const QImage before = img.copy();
  c.SetPenMode(PenMode::NotXorPen);
  c.SetPen(kBlack, 1, PenStyle::Solid);
  c.Line(0, 5, 30, 5);
  EXPECT_EQ(c.Pixel(3, 5), kBlack);  // ~(black ^ white)
  // ~(p ^ ~(p ^ d)) is d again, because the two inversions cancel: black drawn over the black line
  // brings back white.
  c.Line(0, 5, 30, 5);
  EXPECT_EQ(img, before);
  c.SetPen(kWhite, 1, PenStyle::Solid);
  c.Line(0, 6, 30, 6);
  EXPECT_EQ(img, before);  // ~(white ^ white) = white
}

TEST(CanvasTest, PenModesCombinePenAndDestination) {
  // Both colours are opaque, so and and or keep alpha at 0xFF, while exclusive-or and not clear or
  // flip it and need it set again. By channel, XorPen gives F0^CC = 3C, 0F^33 = 3C, AA^0F = A5,
  // thus 0xFF3C3CA5.
  const QRgb p = qRgb(0xF0, 0x0F, 0xAA), d = qRgb(0xCC, 0x33, 0x0F);
  struct Case {
    PenMode mode;
    QRgb want;
  };
  const Case cases[] = {{PenMode::CopyPen, p},
                        {PenMode::XorPen, (p ^ d) | 0xFF000000u},
                        {PenMode::NotXorPen, ~(p ^ d) | 0xFF000000u},
                        {PenMode::MaskPen, p & d},
                        {PenMode::MergePen, p | d},
                        {PenMode::Not, ~d | 0xFF000000u},
                        {PenMode::NotCopyPen, ~p | 0xFF000000u},
                        {PenMode::Nop, d},
                        {PenMode::Black, kBlack},
                        {PenMode::White, kWhite}};
  for (const Case& k : cases) EXPECT_EQ(ApplyPenMode(k.mode, p, d), k.want) << int(k.mode);
}

TEST(CanvasTest, FilledRectangleCoversLeftToRightMinusOne) {
  QImage img = White(16, 16);
  Canvas c(img);
  // Pen and brush are both black, so outline and fill merge into one block and its size can be
  // counted: columns and rows 0..9 make 100.
  c.SetPen(kBlack, 1, PenStyle::InsideFrame);
  c.SetBrush(kBlack, BrushStyle::Solid);
  c.Rectangle(0, 0, 10, 10);
  EXPECT_EQ(Row(c, 0, 0, 12), "##########..");
  EXPECT_EQ(Row(c, 9, 0, 12), "##########..");
  EXPECT_EQ(Row(c, 10, 0, 12), "............");
  EXPECT_EQ(Count(c, kBlack), 100);
  // Corners in any order.
  QImage img2 = White(16, 16);
  Canvas c2(img2);
  c2.SetBrush(kBlack, BrushStyle::Solid);
  c2.Rectangle(10, 10, 0, 0);
  EXPECT_EQ(Count(c2, kBlack), 100);
}

TEST(CanvasTest, RectangleOutlineAndInterior) {
  QImage img = White(16, 16);
  Canvas c(img);
  c.SetPen(kBlack, 1, PenStyle::Solid);
  c.SetBrush(kRed, BrushStyle::Solid);
  // Right and bottom are exclusive: the box is columns 2..7 and rows 2..5. The outline takes one
  // pixel all round, leaving 4 by 2 for the brush.
  c.Rectangle(2, 2, 8, 6);
  EXPECT_EQ(Row(c, 2, 0, 10), "..######..");
  EXPECT_EQ(Row(c, 3, 0, 10), "..#....#..");
  EXPECT_EQ(Row(c, 3, 0, 10, kRed), "...####...");
  EXPECT_EQ(Row(c, 5, 0, 10), "..######..");
  EXPECT_EQ(Row(c, 6, 0, 10), "..........");
}

TEST(CanvasTest, RectangleWithoutPenIsOnePixelSmaller) {
  QImage img = White(16, 16);
  Canvas c(img);
  c.SetPen(kBlack, 1, PenStyle::Clear);
  c.SetBrush(kRed, BrushStyle::Solid);
  c.Rectangle(0, 0, 10, 10);
  // Without an outline the fill also loses the last column and row that the outline would have
  // covered: 0..8 each way, 9 * 9 = 81.
  EXPECT_EQ(Count(c, kRed), 81);
  c.FillRect(0, 0, 12, 12);  // the brush alone covers the whole box
  EXPECT_EQ(Count(c, kRed), 144);
}

TEST(CanvasTest, WideRectanglePens) {
  {
    QImage img = White(32, 32);
    Canvas c(img);
    c.SetPen(kBlack, 3, PenStyle::InsideFrame);
    c.SetBrush(kRed, BrushStyle::Clear);
    // An InsideFrame pen grows inwards only. The box spans 5..14, the sides take 5..7 and 12..14,
    // and four columns stay open between them.
    c.Rectangle(5, 5, 15, 15);
    EXPECT_EQ(Row(c, 5, 0, 20), ".....##########.....");
    EXPECT_EQ(Row(c, 8, 0, 20), ".....###....###.....");
    EXPECT_EQ(Row(c, 4, 0, 20), "....................");
  }
  {
    QImage img = White(32, 32);
    Canvas c(img);
    c.SetPen(kBlack, 3, PenStyle::Solid);  // centred on the outline
    c.SetBrush(kRed, BrushStyle::Clear);
    // Centred, the pen reaches one pixel beyond the box on each side: 4..15, twelve wide, with
    // sides at 4..6 and 13..15 and six open columns.
    c.Rectangle(5, 5, 15, 15);
    EXPECT_EQ(Row(c, 4, 0, 20), "....############....");
    EXPECT_EQ(Row(c, 8, 0, 20), "....###......###....");
    EXPECT_EQ(Row(c, 3, 0, 20), "....................");
  }
}

TEST(CanvasTest, HatchesRepeatEveryEightPixelsFromTheOrigin) {
  struct Case {
    BrushStyle style;
    int x, y;
    bool on;
  };
  // Coordinates within one 8 by 8 cell. The cases fit horizontals at y = 3, verticals at x = 4,
  // FDiagonal where x equals y, and BDiagonal where x + y is 7. Cross and DiagCross join the two
  // of their kind.
  const Case cases[] = {
      {BrushStyle::Horizontal, 0, 3, true},  {BrushStyle::Horizontal, 5, 3, true},
      {BrushStyle::Horizontal, 5, 4, false}, {BrushStyle::Vertical, 4, 0, true},
      {BrushStyle::Vertical, 4, 5, true},    {BrushStyle::Vertical, 3, 5, false},
      {BrushStyle::FDiagonal, 2, 2, true},   {BrushStyle::FDiagonal, 2, 3, false},
      {BrushStyle::BDiagonal, 7, 0, true},   {BrushStyle::BDiagonal, 0, 7, true},
      {BrushStyle::BDiagonal, 0, 0, false},  {BrushStyle::Cross, 4, 1, true},
      {BrushStyle::Cross, 1, 3, true},       {BrushStyle::Cross, 1, 1, false},
      {BrushStyle::DiagCross, 1, 1, true},   {BrushStyle::DiagCross, 6, 1, true},
      {BrushStyle::DiagCross, 2, 1, false},
  };
  for (const Case& k : cases) {
    // The rectangle starts at an odd place; the pattern stays on the bitmap's grid.
    QImage img = White(48, 48);
    Canvas c(img);
    c.SetPen(kBlack, 1, PenStyle::Clear);
    c.SetBrush(kBlue, k.style);
    // Covers columns 3..44 and rows 5..45, so every probe below, from 8 up to 39, lies inside. A
    // pattern anchored at the rectangle's corner would be shifted by (3, 5) and miss.
    c.FillRect(3, 5, 45, 46);
    for (int ox : {8, 16, 32})
      for (int oy : {8, 24, 32})
        EXPECT_EQ(c.Pixel(k.x + ox, k.y + oy) == kBlue, k.on)
            << int(k.style) << " at " << k.x + ox << "," << k.y + oy;
  }
}

TEST(CanvasTest, HatchGapsFollowTheBackgroundMode) {
  QImage img = White(16, 16);
  Canvas c(img);
  c.SetBrush(kBlue, BrushStyle::Horizontal);
  c.FillRect(0, 0, 16, 16);
  // Rows 3 and 11 carry the hatch: 2 * 16 = 32. The other 224 pixels keep what was there until the
  // background is made opaque.
  EXPECT_EQ(Count(c, kBlue), 32);
  EXPECT_EQ(Count(c, kWhite), 224);
  c.SetBackground(true, kRed);
  c.FillRect(0, 0, 16, 16);
  EXPECT_EQ(Count(c, kBlue), 32);
  EXPECT_EQ(Count(c, kRed), 224);
}

TEST(CanvasTest, EllipseStaysInsideItsBox) {
  QImage img = White(40, 40);
  Canvas c(img);
  c.SetPen(kBlack, 1, PenStyle::Solid);
  c.SetBrush(kRed, BrushStyle::Solid);
  c.Ellipse(5, 5, 25, 15);
  // Starting values beyond any pixel, so the first painted one replaces them. If nothing is drawn
  // they remain, and the checks fail.
  int minX = 99, maxX = -1, minY = 99, maxY = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (c.Pixel(x, y) != kWhite) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  EXPECT_EQ(minX, 5);
  EXPECT_EQ(maxX, 24);
  EXPECT_EQ(minY, 5);
  EXPECT_EQ(maxY, 14);
  EXPECT_EQ(c.Pixel(15, 10), kRed);   // filled
  EXPECT_EQ(c.Pixel(5, 10), kBlack);  // outline at the sides
  EXPECT_EQ(c.Pixel(24, 10), kBlack);
}

TEST(CanvasTest, InsideFrameEllipseStaysInsideWithAWidePen) {
  QImage img = White(40, 40);
  Canvas c(img);
  c.SetPen(kBlack, 5, PenStyle::InsideFrame);
  c.SetBrush(kRed, BrushStyle::Clear);
  c.Ellipse(5, 5, 35, 35);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (x < 5 || y < 5 || x >= 35 || y >= 35) {
        // ASSERT ends the test at the first stray pixel instead of reporting hundreds.
        ASSERT_EQ(c.Pixel(x, y), kWhite) << x << "," << y;
      }
  EXPECT_EQ(c.Pixel(5, 20), kBlack);
  // Five pen pixels at the left side, 5..9, all inside the box.
  EXPECT_EQ(c.Pixel(9, 20), kBlack);
  EXPECT_EQ(c.Pixel(20, 20), kWhite);
}

TEST(CanvasTest, ArcRunsCounterClockwiseBetweenTheRays) {
  QImage img = White(40, 40);
  Canvas c(img);
  c.SetPen(kBlack, 1, PenStyle::Solid);
  // From the ray to the right (3 o'clock) to the ray upwards (12 o'clock): the top-right quarter.
  c.Arc(0, 0, 32, 32, 40, 16, 16, 0);
  int topRight = 0, others = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (c.Pixel(x, y) == kBlack) (x >= 15 && y <= 17 ? topRight : others)++;
  EXPECT_GT(topRight, 15);
  // Running the other way round would paint the remaining three quarters and land here. The split
  // above allows one pixel of slack around the centre lines.
  EXPECT_EQ(others, 0);
  EXPECT_EQ(c.Pixel(31, 16), kBlack);
  EXPECT_EQ(c.Pixel(16, 0), kBlack);
}

TEST(CanvasTest, EqualRaysDrawTheWholeEllipse) {
  QImage img = White(40, 40);
  Canvas c(img);
  // The same point for both rays could also mean an empty arc; here it means a full turn. The box
  // 0..31 excludes its far edge, so the extremes are 0 and 30.
  c.Arc(0, 0, 31, 31, 40, 15, 40, 15);
  EXPECT_EQ(c.Pixel(0, 15), kBlack);
  EXPECT_EQ(c.Pixel(30, 15), kBlack);
  EXPECT_EQ(c.Pixel(15, 0), kBlack);
  EXPECT_EQ(c.Pixel(15, 30), kBlack);
}

TEST(CanvasTest, PolygonFillsAlternately) {
  QImage img = White(40, 40);
  Canvas c(img);
  c.SetPen(kBlack, 1, PenStyle::Clear);
  c.SetBrush(kRed, BrushStyle::Solid);
  // A square traced twice around, with an inner square: the inner one is a hole.
  c.Polygon({{0, 0},
             {30, 0},
             {30, 30},
             {0, 30},
             {0, 0},
             {10, 10},
             {20, 10},
             {20, 20},
             {10, 20},
             {10, 10}});
  EXPECT_EQ(c.Pixel(5, 5), kRed);
  EXPECT_EQ(c.Pixel(29, 29), kRed);
  // Going right from (15, 15) crosses the edges at x = 20 and x = 30: an even number, so it is
  // outside. Both squares run in the same direction, so a winding fill would have painted it. The
  // link between the squares is traced out and back and cancels itself.
  EXPECT_EQ(c.Pixel(15, 15), kWhite);
  EXPECT_EQ(c.Pixel(30, 15), kWhite);
  QImage img2 = White(40, 40);
  Canvas c2(img2);
  c2.SetPen(kBlack, 1, PenStyle::Clear);
  c2.SetBrush(kRed, BrushStyle::Solid);
  c2.Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // A polygon without a pen leaves out only its right and bottom edges, giving 10 * 10, unlike
  // Rectangle, which drops one more row and column.
  EXPECT_EQ(Count(c2, kRed), 100);
}

TEST(CanvasTest, FloodFillStopsAtABorder) {
  QImage img = White(32, 32);
  Canvas c(img);
  c.SetPen(kBlack, 1, PenStyle::Solid);
  // The clear brush keeps the inside white, so the seed below lies in a white region that the
  // black outline closes off.
  c.SetBrush(kWhite, BrushStyle::Clear);
  c.Rectangle(5, 5, 15, 15);
  c.SetBrush(kRed, BrushStyle::Solid);
  c.FloodFill(10, 10);
  EXPECT_EQ(Count(c, kRed), 64);  // the 8x8 inside
  EXPECT_EQ(c.Pixel(4, 4), kWhite);
  EXPECT_EQ(c.Pixel(5, 5), kBlack);
}

TEST(CanvasTest, FloodFillToABorderCrossesOtherColours) {
  // A black ring with a blue bar inside: filling up to black covers the bar, not the ring.
  QImage img = White(32, 32);
  Canvas c(img);
  c.SetPen(kBlack, 1, PenStyle::Solid);
  c.SetBrush(kWhite, BrushStyle::Clear);
  c.Rectangle(5, 5, 15, 15);
  for (int x = 7; x < 12; ++x) c.SetPixel(x, 9, LogoColour(0xFF0000));
  c.SetBrush(kRed, BrushStyle::Solid);
  c.FloodFillToBorder(10, 10, kBlack);
  // 59 white pixels and the 5 blue ones of the bar. A plain FloodFill from the same seed would go
  // by the seed's white and leave the bar blue.
  EXPECT_EQ(Count(c, kRed), 64);
  EXPECT_EQ(c.Pixel(4, 4), kWhite);
  // Seeded on the border colour, or outside the image: nothing.
  c.FloodFillToBorder(5, 5, kBlack);
  c.FloodFillToBorder(-1, 0, kBlack);
  EXPECT_EQ(Count(c, kRed), 64);
  EXPECT_EQ(c.Pixel(0, 0), kWhite);
}

TEST(CanvasTest, FloodFillIsFourConnected) {
  QImage img = White(16, 16);
  Canvas c(img);
  // A diagonal wall: cells touch only at corners across it.
  for (int i = 0; i < 16; ++i) c.SetPixel(i, i, kBlack);
  c.SetBrush(kRed, BrushStyle::Solid);
  c.FloodFill(10, 2);
  // 16 * 15 / 2 = 120. A fill that also stepped diagonally would slip between (i, i) and (i + 1, i
  // + 1) and colour the other half too.
  EXPECT_EQ(Count(c, kRed), 120);  // strictly above the diagonal
  EXPECT_EQ(c.Pixel(2, 10), kWhite);
}

TEST(CanvasTest, FloodFillCases) {
  {
    // Filling with the region's own colour ends.
    QImage img = White(16, 16);
    Canvas c(img);
    c.SetBrush(kWhite, BrushStyle::Solid);
    // A filled pixel looks just like an unfilled one here, so the fill cannot tell by colour alone
    // where it has been.
    c.FloodFill(3, 3);
    EXPECT_EQ(Count(c, kWhite), 256);
  }
  {
    // Outside the image nothing happens.
    QImage img = White(16, 16);
    Canvas c(img);
    c.SetBrush(kRed, BrushStyle::Solid);
    c.FloodFill(-1, 3);
    c.FloodFill(3, 16);
    EXPECT_EQ(Count(c, kRed), 0);
  }
  {
    // A hatch fill keeps to the grid and still ends although gaps keep the seed colour.
    QImage img = White(16, 16);
    Canvas c(img);
    c.SetBrush(kRed, BrushStyle::Horizontal);
    c.FloodFill(0, 0);
    EXPECT_EQ(Count(c, kRed), 32);
  }
  {
    // A maze-like region in a big image fills wholly.
    QImage img = White(796, 499);
    Canvas c(img);
    for (int x = 2; x < 796; x += 4) {
      // Line omits its end, so walls with x % 8 == 2 cover rows 0..497 and leave row 498 open,
      // while the others cover 1..498 and leave row 0 open. The white region becomes one long
      // snake, down one corridor and up the next, past 199 walls.
      c.Line(x, x % 8 == 2 ? 0 : 1, x, x % 8 == 2 ? 498 : 499);
    }
    c.SetBrush(kRed, BrushStyle::Solid);
    c.FloodFill(0, 0);
    EXPECT_EQ(c.Pixel(795, 250), kRed);
    // No white left means that the fill reached every corridor, as the walls are black.
    EXPECT_EQ(Count(c, kWhite), 0);
  }
}

TEST(CanvasTest, FloodFillKeepsToTheClip) {
  QImage img = White(16, 16);
  Canvas c(img);
  c.SetClipRect(QRect(0, 0, 8, 8));
  c.SetBrush(kRed, BrushStyle::Solid);
  c.FloodFill(2, 2);
  // The white region is the entire image, but only the clip's 8 by 8 pixels change.
  EXPECT_EQ(Count(c, kRed), 64);
}

TEST(CanvasTest, BlitRasterOperations) {
  const QRgb s = qRgb(0xF0, 0x0F, 0xAA), d = qRgb(0xCC, 0x33, 0x0F);
  struct Case {
    BlitOp op;
    QRgb want;
  };
  const Case cases[] = {{BlitOp::SrcCopy, s},
                        {BlitOp::SrcAnd, s & d},
                        {BlitOp::SrcPaint, s | d},
                        {BlitOp::SrcInvert, (s ^ d) | 0xFF000000u},
                        {BlitOp::NotSrcCopy, ~s | 0xFF000000u},
                        {BlitOp::DstInvert, ~d | 0xFF000000u}};
  QImage src(4, 4, QImage::Format_RGB32);
  src.fill(s);
  for (const Case& k : cases) {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(d);
    Canvas c(img);
    // The 4 by 4 source lands on 2..5 both ways. The first two checks below read its opposite
    // corners, the last two read pixels just outside it, which must keep d.
    c.Blit(2, 2, src, k.op);
    EXPECT_EQ(c.Pixel(2, 2), k.want) << int(k.op);
    EXPECT_EQ(c.Pixel(5, 5), k.want) << int(k.op);
    EXPECT_EQ(c.Pixel(6, 6), d) << int(k.op);
    EXPECT_EQ(c.Pixel(1, 2), d) << int(k.op);
  }
}

TEST(CanvasTest, MaskedBlitLeavesWhiteMaskedPixels) {
  QImage src(4, 1, QImage::Format_RGB32);
  src.fill(kRed);
  QImage mask(4, 1, QImage::Format_Mono);
  mask.setColor(0, kBlack);
  mask.setColor(1, kWhite);
  mask.setPixel(0, 0, 0);
  mask.setPixel(1, 0, 1);
  mask.setPixel(2, 0, 0);
  mask.setPixel(3, 0, 1);
  QImage img = White(8, 2);
  // Blue under a white mask pixel tells "left alone" apart from "painted white", which the white
  // background at x = 3 could not.
  img.setPixel(1, 0, kBlue);
  Canvas c(img);
  c.MaskedBlit(QRect(0, 0, 4, 1), src, src.rect(), mask);
  EXPECT_EQ(c.Pixel(0, 0), kRed);
  EXPECT_EQ(c.Pixel(1, 0), kBlue);  // unchanged
  EXPECT_EQ(c.Pixel(2, 0), kRed);
  EXPECT_EQ(c.Pixel(3, 0), kWhite);
}

TEST(CanvasTest, MaskThenInvertDrawsATransparentPicture) {
  // A picture black where transparent, with a mask white there, drawn by and then exclusive-or.
  QImage pic(2, 1, QImage::Format_RGB32);
  pic.setPixel(0, 0, kRed);
  pic.setPixel(1, 0, kBlack);
  QImage mask(2, 1, QImage::Format_RGB32);
  mask.setPixel(0, 0, kBlack);
  mask.setPixel(1, 0, kWhite);
  QImage img(2, 1, QImage::Format_RGB32);
  img.fill(kBlue);
  Canvas c(img);
  // The and must come first. At x = 0 blue & black is black, then ^ red gives red; at x = 1 blue &
  // white stays blue, and ^ black keeps it. In the reverse order x = 0 would end up black.
  c.Blit(0, 0, mask, BlitOp::SrcAnd);
  c.Blit(0, 0, pic, BlitOp::SrcInvert);
  EXPECT_EQ(c.Pixel(0, 0), kRed);
  EXPECT_EQ(c.Pixel(1, 0), kBlue);
}

TEST(CanvasTest, StretchIsNearestNeighbour) {
  QImage src(2, 2, QImage::Format_RGB32);
  src.setPixel(0, 0, kRed);
  src.setPixel(1, 0, kBlue);
  src.setPixel(0, 1, kBlack);
  src.setPixel(1, 1, kWhite);
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(qRgb(1, 2, 3));
  Canvas c(img);
  // Each source pixel becomes a block 3 wide and 2 high, with no blended colours at the seams.
  // Column 6 lies beyond the target and keeps its fill.
  c.Blit(QRect(0, 0, 6, 4), src, src.rect());
  EXPECT_EQ(Row(c, 0, 0, 7, kRed), "###....");
  EXPECT_EQ(Row(c, 1, 0, 7, kBlue), "...###.");
  EXPECT_EQ(Row(c, 2, 0, 7, kBlack), "###....");
  EXPECT_EQ(Row(c, 3, 0, 7, kWhite), "...###.");
  EXPECT_EQ(c.Pixel(6, 0), qRgb(1, 2, 3));
  // Shrinking picks every other pixel.
  QImage img2(1, 1, QImage::Format_RGB32);
  // A new QImage holds no defined pixels, so the blit alone accounts for the value checked.
  Canvas c2(img2);
  c2.Blit(QRect(0, 0, 1, 1), src, src.rect());
  EXPECT_EQ(c2.Pixel(0, 0), kRed);
}

TEST(CanvasTest, OppositeSizesMirror) {
  QImage src(3, 1, QImage::Format_RGB32);
  src.setPixel(0, 0, kRed);
  src.setPixel(1, 0, kBlue);
  src.setPixel(2, 0, kBlack);
  QImage img = White(8, 1);
  Canvas c(img);
  // A negative width counts leftwards from x = 5 and covers 2..4. The source's first pixel goes to
  // the starting side, x = 4.
  c.Blit(QRect(5, 0, -3, 1), src, src.rect());  // the three pixels left of x = 5, mirrored
  EXPECT_EQ(c.Pixel(2, 0), kBlack);
  EXPECT_EQ(c.Pixel(3, 0), kBlue);
  EXPECT_EQ(c.Pixel(4, 0), kRed);
  EXPECT_EQ(Count(c, kWhite), 5);
}

TEST(CanvasTest, BlitsAreClipped) {
  QImage src(8, 8, QImage::Format_RGB32);
  src.fill(kRed);
  QImage img = White(16, 16);
  Canvas c(img);
  c.SetClipRect(QRect(4, 4, 2, 2));
  c.Blit(0, 0, src);
  EXPECT_EQ(Count(c, kRed), 4);
  c.ClearClip();
  c.Blit(12, 12, src);  // runs off the image
  // The blit at (12, 12) has 4 by 4 pixels on the image, 16 in all, and they do not overlap the 4
  // from the clipped blit.
  EXPECT_EQ(Count(c, kRed), 20);
}

TEST(CanvasTest, TextDrawsInsideTheClip) {
  TestApplication();  // fonts need the application object
  QImage img = White(200, 60);
  Canvas c(img);
  QFont font;
  font.setPixelSize(20);
  const QSize size = c.DrawText(10, 10, QStringLiteral("Logo"), font, kBlack);
  // Glyph shapes depend on the fonts installed, so the checks on the text use loose bounds and
  // compare sizes with each other, not with fixed numbers.
  EXPECT_GT(size.width(), 10);
  EXPECT_GT(Count(c, kBlack), 0);
  EXPECT_EQ(Canvas::TextSize(QStringLiteral("Logo"), font).height(), size.height());
  QImage img2 = White(200, 60);
  Canvas c2(img2);
  c2.SetClipRect(QRect(0, 0, 5, 5));
  c2.DrawText(10, 10, QStringLiteral("Logo"), font, kBlack);
  // The text starts at (10, 10), beyond the clip's 0..4, so all 12000 pixels stay white.
  EXPECT_EQ(Count(c2, kWhite), 200 * 60);
  // At the ends of int: nothing painted, the size still answered; half off the left edge: the
  // visible half painted.
  QImage img3 = White(200, 60);
  Canvas c3(img3);
  for (const QPoint at : {QPoint(INT32_MAX, INT32_MAX), QPoint(INT32_MIN, INT32_MIN),
                          QPoint(10, INT32_MAX), QPoint(INT32_MAX, 10)})
    EXPECT_EQ(c3.DrawText(at.x(), at.y(), QStringLiteral("Logo"), font, kBlack), size);
  EXPECT_EQ(Count(c3, kWhite), 200 * 60);
  c3.DrawText(-size.width() / 2, 10, QStringLiteral("Logo"), font, kBlack);
  EXPECT_GT(Count(c3, kBlack), 0);
}

TEST(CanvasTest, DrawsOnAThreadOfItsOwn) {
  TestApplication();
  QImage img = White(200, 100);
  // The canvas lives entirely on the worker. The image is shared by reference, so the main thread
  // leaves it alone until the join.
  std::thread worker([&img] {
    Canvas c(img);
    c.SetPen(kBlack, 1, PenStyle::Solid);
    c.SetBrush(kRed, BrushStyle::Solid);
    c.Rectangle(0, 0, 50, 50);
    c.SetPenWidth(4);
    c.Ellipse(60, 0, 110, 50);
    c.Line(0, 70, 190, 70);
    c.SetBrush(kBlue, BrushStyle::Cross);
    // The seed lies in the white surroundings, so the blue hatch spreads around the finished
    // shapes and leaves their black and red as they are.
    c.FloodFill(150, 20);
    QFont font;
    font.setPixelSize(14);
    c.DrawText(120, 75, QStringLiteral("ok"), font, kBlack);
  });
  // Waiting here puts all of the worker's writes before the reads below.
  worker.join();
  Canvas c(img);
  EXPECT_EQ(c.Pixel(0, 0), kBlack);
  EXPECT_EQ(c.Pixel(25, 25), kRed);
  EXPECT_EQ(c.Pixel(85, 25), kRed);
  EXPECT_EQ(c.Pixel(100, 70), kBlack);
  // Column 148 is 18 * 8 + 4, so this pixel also lies on one of the hatch's verticals.
  EXPECT_EQ(c.Pixel(148, 3), kBlue);  // on the cross hatch's row 3
}

// Pens and brushes number their patterns differently: 7 is Solid for a pen but Clear for a brush.
// For a brush, -1 gives Solid.
TEST(CanvasTest, PatternNumbersMapToStyles) {
  EXPECT_EQ(PenStyleFromPattern(0), PenStyle::InsideFrame);
  EXPECT_EQ(PenStyleFromPattern(6), PenStyle::Clear);
  EXPECT_EQ(PenStyleFromPattern(7), PenStyle::Solid);
  EXPECT_EQ(BrushStyleFromPattern(1), BrushStyle::BDiagonal);
  EXPECT_EQ(BrushStyleFromPattern(7), BrushStyle::Clear);
  EXPECT_EQ(BrushStyleFromPattern(-1), BrushStyle::Solid);
}

}  // namespace
