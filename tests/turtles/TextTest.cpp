// Text of font records drawn offscreen with the installed fonts. The checks are relations
// (lines one line height apart, the point after the text, pixels that only take the text's
// colours), not glyph widths, which belong to the fonts. The tests' main makes the application.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <set>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "turtles/TextLines.h"

namespace {

// A tColour keeps red in its low byte while a QRgb keeps it in bits 16 to 23, so the tests pass
// both colours through LogoColourToRgb before comparing them with pixels.
constexpr tColour kInk = 0x0000FF;    // red
constexpr tColour kPaper = 0x00FF00;  // green
// Differs from both text colours, so a pixel of this value is one the text left alone. The alpha
// byte is FF because pixel() reports RGB32 pixels as opaque.
constexpr QRgb kGround = 0xFF808080u;

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { image_.fill(kGround); }

  static LogoFontRec Font(const char* face, int32_t size, uint8_t flags = 0, uint8_t style = 0) {
    LogoFontRec f;
    f.face = face;
    f.size = size;
    f.flags = flags;
    f.style = style;
    return f;
  }
  // The point is passed by value and moved by DrawTextLines, so the result is where the text ended
  // and the caller's own point stays. The image is not cleared first: drawings pile up until a
  // test fills it with kGround again.
  tIntPoint Draw(tIntPoint at, const LogoFontRec& font, treal angle, const std::string& text) {
    Canvas canvas(image_);
    DrawTextLines(canvas, at, font, angle, kPaper, kInk, text);
    return at;
  }
  // The step from one line's top to the next: the leading counts here, though a measured box
  // leaves it out.
  int LineHeight(const LogoFontRec& font) {
    Canvas canvas(image_);
    const tTextSizeInfo info = TextSizeInfo(canvas, "x", font);
    return info.height + info.leading;
  }
  // The rectangle of the pixels the text coloured (empty when none).
  QRect Ink(QRgb colour = LogoColourToRgb(kInk)) const {
    // A null QRect united with another gives the other, so the first matching pixel sets the box.
    // Only exact matches count; a blended edge pixel would be missed.
    QRect box;
    for (int y = 0; y < image_.height(); ++y)
      for (int x = 0; x < image_.width(); ++x)
        if (image_.pixel(x, y) == colour) box |= QRect(x, y, 1, 1);
    return box;
  }
  std::set<QRgb> Colours() const {
    std::set<QRgb> seen;
    for (int y = 0; y < image_.height(); ++y)
      for (int x = 0; x < image_.width(); ++x) seen.insert(image_.pixel(x, y));
    return seen;
  }

  QImage image_{400, 300, QImage::Format_RGB32};
};

TEST_F(TextTest, FontsOfRecords) {
  // Pixel sizes are 4/3 of the record's size, rounded: 9 gives 12, and 10 gives 13.33, so 13. Size
  // 0 gets the same 16 pixels as size 12.
  EXPECT_EQ(FontPixelSize(12), 16);
  EXPECT_EQ(FontPixelSize(0), 16);
  EXPECT_EQ(FontPixelSize(9), 12);
  EXPECT_EQ(FontPixelSize(10), 13);
  const QFont system = FontOfRecord(DefaultFontRec());
  EXPECT_EQ(system.pixelSize(), 16);
  EXPECT_FALSE(IsRotatableFont(DefaultFontRec()));
  EXPECT_FALSE(IsRotatableFont(Font("FIXEDSYS", 10)));
  EXPECT_TRUE(IsRotatableFont(Font("Arial", 10)));
  const QFont bold = FontOfRecord(Font("Arial", 24, 0, LogoFontRec::kBold | LogoFontRec::kItalic |
                                                           LogoFontRec::kUnderline));
  EXPECT_EQ(bold.pixelSize(), 32);
  EXPECT_EQ(bold.weight(), QFont::Bold);
  EXPECT_TRUE(bold.italic());
  EXPECT_TRUE(bold.underline());
  EXPECT_FALSE(bold.strikeOut());
  // Set-up installs the metric twins of the classic faces.
  EXPECT_EQ(QFontInfo(FontOfRecord(Font("Arial", 12))).family(), "Liberation Sans");
  EXPECT_EQ(QFontInfo(FontOfRecord(Font("Times New Roman", 12))).family(), "Liberation Serif");
  EXPECT_EQ(QFontInfo(FontOfRecord(Font("Courier New", 12))).family(), "Liberation Mono");
}

TEST_F(TextTest, CharsetsChooseTheCodePage) {
  const std::string c = "\xE8";  // c with caron in Windows-1250, e with grave in Windows-1252
  LogoFontRec f = Font("Arial", 12);
  // The byte stays the same and only the charset changes: 238 reads it as U+010D, 0 as U+00E8.
  f.charset = 238;
  EXPECT_EQ(FontText(f, c), QString(QChar(0x010D)));
  f.charset = 0;
  EXPECT_EQ(FontText(f, c), QString(QChar(0x00E8)));
}

TEST_F(TextTest, LinesStepDownAndThePointEndsAfterTheText) {
  const LogoFontRec font = Font("Arial", 12);
  const int lh = LineHeight(font);
  Canvas canvas(image_);
  const int widthCd = TextSizeInfo(canvas, "cd", font).width;
  const tIntPoint end = Draw({10, 10}, font, 0, "ab\rcd");
  // The end point is the top of the last line, not the line below it: x has moved by the width of
  // "cd" alone, y by one line height for the single break.
  EXPECT_EQ(end.x, 10 + widthCd);
  EXPECT_EQ(end.y, 10 + lh);
  // The second line's ink starts a line height below the first line's.
  const QRect both = Ink();
  // The first line is drawn again alone, so its ink can be compared with that of both lines.
  image_.fill(kGround);
  Draw({10, 10}, font, 0, "ab");
  const QRect first = Ink();
  ASSERT_FALSE(first.isEmpty());
  EXPECT_EQ(both.top(), first.top());
  EXPECT_GT(both.bottom(), first.bottom() + lh / 2);
  // One pixel of slack for a glyph that reaches left of its starting point.
  EXPECT_GE(both.left(), 10 - 1);

  // A LF after a CR is skipped; a lone LF breaks too; two CRs make an empty line.
  struct Case {
    const char* text;
    int lines;
  };
  // Only CR followed by LF counts as one break. In "ab\n\rcd" the order is reversed, so both break
  // and the text has 3 lines, ending at 10 + 2 * lh. The drawings overlap, which does no harm as
  // only the end points are checked.
  for (const Case& c : std::vector<Case>{{"ab\r\ncd", 2}, {"ab\ncd", 2}, {"ab\r\rcd", 3},
                                         {"ab\n\rcd", 3}}) {
    const tIntPoint p = Draw({10, 10}, font, 0, c.text);
    EXPECT_EQ(p.y, 10 + (c.lines - 1) * lh) << c.text;
    EXPECT_EQ(p.x, 10 + widthCd) << c.text;
  }
  // An empty last line leaves the point at the line's start.
  EXPECT_EQ(Draw({10, 10}, font, 0, "ab\r").x, 10);
}

TEST_F(TextTest, AFollowingTextContinuesWhereTheTextEnded) {
  for (treal angle : {treal(0), treal(90), treal(180)}) {
    const LogoFontRec font = Font("Times New Roman", 15);
    // The text is cut between f and i, a pair that many fonts join into a ligature or kern, so
    // equal images show that glyphs are placed the same whether or not their neighbour is in the
    // same call.
    const tIntPoint whole = Draw({200, 150}, font, angle, "Wavy fiords");
    const QImage inOnePiece = image_.copy();
    image_.fill(kGround);
    const tIntPoint middle = Draw({200, 150}, font, angle, "Wavy f");
    // This call also paints the second piece, which the image comparison below depends on.
    EXPECT_EQ(Draw(middle, font, angle, "iords").x, whole.x);
    EXPECT_EQ(inOnePiece, image_) << double(angle);
    image_.fill(kGround);
  }
}

TEST_F(TextTest, MeasuringGivesABoxPerLineAroundItsInk) {
  const LogoFontRec font = Font("Times New Roman", 20, 0, LogoFontRec::kItalic);
  const int lh = LineHeight(font);
  Canvas canvas(image_);
  std::vector<tIntPoint> boxes;
  tIntPoint p{30, 40};
  treal angle = 0;
  MeasureTextLines(canvas, p, font, boxes, angle, "ff\r\rjf");
  // Each line with text adds two points, its top-left and bottom-right corners, so two such lines
  // give 4.
  ASSERT_EQ(boxes.size(), 4u);  // the empty line has none
  EXPECT_EQ(boxes[0].y, 40);
  // The empty line adds no box but still takes its height, which puts "jf" two line heights down.
  EXPECT_EQ(boxes[2].y, 40 + 2 * lh);
  EXPECT_EQ(boxes[1].y - boxes[0].y, lh - TextSizeInfo(canvas, "x", font).leading);
  EXPECT_EQ(p.y, 40 + 2 * lh);
  // Italic letters lean out of their advance: the overhangs keep the ink inside the boxes.
  const tIntPoint end = Draw({30, 40}, font, 0, "ff\r\rjf");
  EXPECT_EQ(end.x, p.x);
  EXPECT_EQ(end.y, p.y);
  const QRect ink = Ink();
  const QRect measured = QRect(QPoint(boxes[0].x, boxes[0].y), QPoint(boxes[1].x, boxes[1].y)) |
                         QRect(QPoint(boxes[2].x, boxes[2].y), QPoint(boxes[3].x, boxes[3].y));
  EXPECT_TRUE(measured.contains(ink)) << ink.left() << "," << ink.top() << " " << ink.right()
                                      << "," << ink.bottom();
}

TEST_F(TextTest, TheBaselineFlagLiftsTheTextByTheAscent) {
  const LogoFontRec top = Font("Arial", 16);
  const LogoFontRec base = Font("Arial", 16, LogoFontRec::kBaseline);
  Canvas canvas(image_);
  const int ascent = TextSizeInfo(canvas, "Ag", top).ascent;
  ASSERT_GT(ascent, 0);
  std::vector<tIntPoint> boxes;
  tIntPoint p{20, 100};
  treal angle = 0;
  MeasureTextLines(canvas, p, base, boxes, angle, "Ag");
  ASSERT_EQ(boxes.size(), 2u);
  // With the flag the given y is the baseline, so the box starts one ascent above it.
  EXPECT_EQ(boxes[0].y, 100 - ascent);
  Draw({20, 100}, base, 0, "Ag");
  const QImage onBaseline = image_.copy();
  image_.fill(kGround);
  // Without the flag, starting one ascent higher must give the very same pixels.
  Draw({20, 100 - ascent}, top, 0, "Ag");
  EXPECT_EQ(onBaseline, image_);
}

TEST_F(TextTest, TurnedTextStepsItsLinesSideways) {
  const LogoFontRec font = Font("Arial", 12);
  const int lh = LineHeight(font);
  Canvas canvas(image_);
  const int widthCd = TextSizeInfo(canvas, "cd", font).width;
  // At 90 degrees the text runs down and each next line lies one line height to the left.
  const tIntPoint end = Draw({200, 100}, font, 90, "ab\rcd");
  EXPECT_EQ(end.x, 200 - lh);
  EXPECT_EQ(end.y, 100 + widthCd);
  const QRect ink = Ink();
  EXPECT_LE(ink.right(), 200);
  // Two lines reach at most two line heights to the left; the extra 2 pixels allow for overhang.
  EXPECT_GT(ink.left(), 200 - 2 * lh - 2);
  EXPECT_GE(ink.top(), 99);
  EXPECT_GT(ink.height(), ink.width() / 2);
  // Measured, the point turns the same way.
  tIntPoint p{0, 0};
  std::vector<tIntPoint> boxes;
  treal angle = 90;
  MeasureTextLines(canvas, p, font, boxes, angle, "ab\rcd");
  EXPECT_EQ(angle, 90);
  // Measuring started at (0, 0), so p is the offset itself: the level offset (widthCd, lh) turned
  // to (-lh, widthCd). RotatePoint counts angles the other way round from text, hence -90.
  const tLogoPoint level = RotatePoint({widthCd, lh}, -90);
  EXPECT_EQ(p.x, level.x);
  EXPECT_EQ(p.y, level.y);
}

TEST_F(TextTest, RasterFacesDrawLevel) {
  const LogoFontRec system = DefaultFontRec();
  Canvas canvas(image_);
  std::vector<tIntPoint> boxes;
  tIntPoint p{10, 10};
  treal angle = 90;
  MeasureTextLines(canvas, p, system, boxes, angle, "level");
  // The angle is also an output: a face that cannot be turned sets it to 0, while Arial above
  // keeps its 90.
  EXPECT_EQ(angle, 0);
  const tIntPoint turned = Draw({50, 60}, system, 90, "level\rtext");
  const QImage asTurned = image_.copy();
  image_.fill(kGround);
  const tIntPoint straight = Draw({50, 60}, system, 0, "level\rtext");
  EXPECT_EQ(asTurned, image_);
  EXPECT_EQ(turned.x, straight.x);
  EXPECT_EQ(turned.y, straight.y);
}

TEST_F(TextTest, OnlyTheTextsColoursAppear) {
  const QRgb ink = LogoColourToRgb(kInk), paper = LogoColourToRgb(kPaper);
  // Smoothed edges would add blends of ink and ground to the set, most likely at the slanted
  // angles, so the sets must match exactly.
  for (treal angle : {treal(0), treal(30), treal(-135.5)}) {
    image_.fill(kGround);
    Draw({150, 150}, Font("Arial", 14, LogoFontRec::kOpaque), angle, "Quartz glyphs\rjump");
    EXPECT_EQ(Colours(), (std::set<QRgb>{kGround, ink, paper})) << double(angle);
    image_.fill(kGround);
    Draw({150, 150}, Font("Times New Roman", 14, 0, LogoFontRec::kItalic), angle, "Quartz");
    EXPECT_EQ(Colours(), (std::set<QRgb>{kGround, ink})) << double(angle);
  }
}

TEST_F(TextTest, OpaqueTextFillsItsLineBoxes) {
  const LogoFontRec font = Font("Arial", 12, LogoFontRec::kOpaque);
  Canvas canvas(image_);
  const tTextSizeInfo info = TextSizeInfo(canvas, "i i", font);
  Draw({40, 50}, font, 0, "i i");
  const QRgb ink = LogoColourToRgb(kInk), paper = LogoColourToRgb(kPaper);
  // The gaps between the letters must hold paper, not ground. The box excludes its right and
  // bottom edges, so the pixels checked after the loop lie just outside it.
  for (int y = 50; y < 50 + info.height; ++y)
    for (int x = 40; x < 40 + info.width; ++x) {
      const QRgb c = image_.pixel(x, y);
      ASSERT_TRUE(c == ink || c == paper) << x << "," << y;
    }
  EXPECT_EQ(image_.pixel(39, 50), kGround);
  EXPECT_EQ(image_.pixel(40 + info.width, 50), kGround);
  EXPECT_EQ(image_.pixel(40, 50 + info.height), kGround);
}

TEST_F(TextTest, TheCanvasClipHoldsTheText) {
  Canvas canvas(image_);
  // The clip keeps columns 0 to 44, so of text starting at x = 40 only five columns can show.
  canvas.SetClipRect(QRect(0, 0, 45, 300));
  tIntPoint p{40, 40};
  // Drawn directly because Draw makes a canvas of its own, which would not have this clip.
  DrawTextLines(canvas, p, Font("Arial", 20, LogoFontRec::kOpaque), 0, kPaper, kInk, "WWW");
  const QRect painted = Ink(LogoColourToRgb(kPaper)) | Ink();
  EXPECT_FALSE(painted.isEmpty());
  EXPECT_LE(painted.right(), 44);
}

}  // namespace
