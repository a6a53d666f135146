// The drawing-list compiler: which items a list gives, in order, or which error it raises;
// where strokes start and end; the limits that keep nested repeats from hanging.
#include <string>

#include "core/values/LogoWord.h"
#include "tests/turtles/DrawingTestSupport.h"

namespace {

using drawingtest::tDrawingTest;

class DrawingCompiler : public tDrawingTest {
 protected:
  // The items as kinds, strokes and ellipses with their point counts ("3:2"), or the error.
  std::string Items(const std::string& text) {
    tDrawingList list;
    try {
      list.Compile(V(text), nullptr, DefaultFontRec());
    } catch (const eLogoException& e) {
      return "error " + std::to_string(e.code);
    }
    std::string out;
    for (int32_t i = 0; i < list.Count(); ++i) {
      const DrawingItem item = list.GetItem(i);
      if (!out.empty()) out += ' ';
      out += std::to_string(item.kind);
      if (!item.points.empty()) out += ":" + std::to_string(item.points.size());
    }
    return out;
  }

  DrawingItem Item(tDrawingList& list, const std::string& text, int32_t i) {
    list.Compile(V(text), nullptr, DefaultFontRec());
    return list.GetItem(i);
  }
};

struct tCase {
  const char* drawing;
  const char* items;
};

// Settings come before the first drawing that needs them: pen colour 4, fill 5, width 7,
// style 8; paths 3, polygons 2, ellipses 10 and 12, dots 13, fonts 20, labels 21 and 22.
const tCase kItems[] = {
    {"[]", ""},
    {"[setpencolour 4 setpenwidth 3 rt 90]", ""},
    {"[fd 10 setpencolour 4 fd 10]", "4 5 7 8 3:2 4 5 3:2"},
    // The same colour again still ends the stroke.
    {"[setpencolour 0 fd 10 setpencolour 0 fd 10]", "4 5 7 8 3:2 4 5 3:2"},
    {"[fd 10 setfillcolour 4 fd 10]", "4 5 7 8 3:2 5 3:2"},
    {"[fd 10 setpenwidth 2 fd 10 setpenpattern 1 fd 10]", "4 5 7 8 3:2 7 3:2 8 3:2"},
    {"[fd 10 rt 90 fd 10 bk 5]", "4 5 7 8 3:4"},
    {"[pu fd 10 pd fd 10]", "4 5 7 8 3:2"},
    {"[fd 10 pu fd 10 pd fd 10]", "4 5 7 8 3:2 3:2"},
    {"[10 90 10 90 10 90 10 90]", "4 5 7 8 3:5"},
    {"[4 [10 90]]", "4 5 7 8 3:5"},
    {"[0 [10 90]]", ""},
    {"[repeat 4 [fd 10 rt 90]]", "4 5 7 8 3:5"},
    {"[repeat 0 [fd 10]]", ""},
    {"[repeat -2 [fd 10]]", ""},
    {"[repeat 2 [repeat 2 [fd 10 rt 90]]]", "4 5 7 8 3:5"},
    {"[polygon [fd 10 rt 90 fd 10]]", "4 5 7 8 2:4"},
    // Inside a polygon the pen does not matter, and settings wait for its end.
    {"[polygon [fd 10 pu rt 90 fd 10 setpencolour 2] pd fd 5]", "4 5 7 8 2:4 4 5 3:2"},
    {"[polygon [point 5 label hi fd 10]]", "4 5 7 8 2:3"},
    {"[drawspline [fd 10 rt 90 fd 10]]", "4 5 7 8 3:21"},
    {"[circle 10]", "4 5 7 8 10:31"},
    {"[filledcircle 10]", "4 5 7 8 12:31"},
    {"[ellipse [20 10]]", "4 5 7 8 10:31"},
    // A quarter in steps of 12 degrees and its end; a sector begins and ends at the centre.
    {"[ellipse [20 10 0 90]]", "4 5 7 8 3:9"},
    {"[filledellipse [20 10 0 90]]", "4 5 7 8 2:11"},
    // Large figures take smaller steps.
    {"[circle 1200]", "4 5 7 8 10:361"},
    // A circle ends the polygon around it; the rest is drawn as lines.
    {"[polygon [fd 10 circle 4 rt 90 fd 10]]", "4 5 7 8 2:3 10:31 3:2"},
    {"[point 5 label hi]", "4 13 5 20 21"},
    {"[label2 hi]", "4 5 20 22"},
    {"[dot fd 10 dot]", "4 13 5 7 8 3:2 13"},
    {"[outline [[0 0] [10 0] [] [0 10] [10 10]]]", "4 5 7 8 3:2 3:2"},
    // The first vector leads to the stroke's first point, as tovectors writes it.
    {"[drawvectors [[0 10] [10 0]]]", "4 5 7 8 3:2"},
    {"[drawvectors [[0 0] [0 10] [] [5 0] [0 -10]]]", "4 5 7 8 3:2 3:2"},
    {"[setpos [1 2]]", "4 5 7 8 3:2"},
    {"[setheading 90 fd 10 seth 180 fd 10]", "4 5 7 8 3:3"},
    {"[setfont [[Arial] [12]] label hi]", "4 5 20 21"},
};

TEST_F(DrawingCompiler, ItemsOfEachCommand) {
  for (const tCase& c : kItems) EXPECT_EQ(Items(c.drawing), c.items) << c.drawing;
}

// The error of each missing, misplaced or wrong input.
const tCase kErrors[] = {
    {"[fooo]", "error 93"},
    {"[10 forward 10]", "error 93"},
    {"[4 [forward 10 right 90]]", "error 93"},
    {"[polygon]", "error 94"},
    {"[drawspline]", "error 94"},
    {"[repeat 3]", "error 94"},
    {"[outline]", "error 95"},
    {"[drawvectors]", "error 95"},
    {"[outline [[1]]]", "error 96"},
    {"[outline [[1 2 3]]]", "error 96"},
    {"[outline [[a b]]]", "error 96"},
    {"[drawvectors [5]]", "error 96"},
    {"[setfont]", "error 97"},
    {"[label]", "error 98"},
    {"[label2]", "error 98"},
    {"[setpencolour]", "error 99"},
    {"[setfillcolour]", "error 99"},
    {"[setfillpattern]", "error 100"},
    {"[setpenpattern]", "error 101"},
    {"[fd]", "error 102"},
    {"[bk]", "error 102"},
    {"[rt]", "error 102"},
    {"[lt]", "error 102"},
    {"[circle]", "error 102"},
    {"[filledcircle]", "error 102"},
    {"[point]", "error 102"},
    {"[setpenwidth]", "error 102"},
    {"[setheading]", "error 102"},
    {"[setpos]", "error 102"},
    {"[repeat]", "error 102"},
    {"[ellipse]", "error 103"},
    {"[filledellipse]", "error 103"},
    {"[forward 10 10]", "error 104"},
    {"[polygon 5]", "error 6"},
    {"[drawspline x]", "error 6"},
    {"[repeat 3 5]", "error 6"},
    {"[outline 5]", "error 6"},
    {"[setfont Arial]", "error 6"},
    {"[ellipse 5]", "error 6"},
    {"[[fd 10]]", "error 8"},
    {"[fd 10 [fd 10]]", "error 8"},
    {"[ellipse [1 2 3]]", "error 10"},
    {"[ellipse []]", "error 10"},
    {"[fd x]", "error 12"},
    {"[circle x]", "error 12"},
    {"[repeat x [fd 1]]", "error 12"},
    {"[setpos [1]]", "error 13"},
    {"[setpos 5]", "error 13"},
    {"[setpos [1 2 3]]", "error 13"},
    {"[setpenwidth -1]", "error 26"},
    {"[setfillpattern 8]", "error 26"},
    {"[setpenpattern 7]", "error 26"},
    {"[setfont [[Arial] [20000]]]", "error 26"},
};

TEST_F(DrawingCompiler, ErrorsOfEachCommand) {
  for (const tCase& c : kErrors) EXPECT_EQ(Items(c.drawing), c.items) << c.drawing;
}

TEST_F(DrawingCompiler, TheCommandNamesItsError) {
  tDrawingList list;
  std::string proc;
  EXPECT_EQ(CompileError(list, V("[fd 10 rt]"), &proc), erDrawingMissingNumber);
  EXPECT_EQ(proc, "rt");
  EXPECT_EQ(CompileError(list, V("[setpos [1]]"), &proc), erExpectList2);
  EXPECT_EQ(proc, "setpos");
  // An unknown word is no command: it is the error's value.
  try {
    list.Compile(V("[fooo]"), nullptr, DefaultFontRec());
    ADD_FAILURE();
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.procName, "");
    ASSERT_NE(e.value, nullptr);
    EXPECT_EQ(e.value->AsText(), "fooo");
  }
}

TEST_F(DrawingCompiler, AFailedCompileKeepsTheItemsAndTheSource) {
  tDrawingList list;
  tlogoobject* good = V("[fd 10 rt 90 fd 10]");
  list.Compile(good, nullptr, DefaultFontRec());
  list.Transform({100, 100}, {1, 1}, 0);
  const tIntRect bounds = list.Bounds();
  EXPECT_EQ(CompileError(list, V("[fd 20 circle]")), erDrawingMissingNumber);
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.GetItem(4).points.size(), 3u);
  EXPECT_EQ(list.GetSource(), good);
  // The transform is still the old one and still valid.
  list.Transform({100, 100}, {1, 1}, 0);
  EXPECT_EQ(list.Bounds(), bounds);
}

TEST_F(DrawingCompiler, StrokesStartWhereTheLastEnded) {
  tDrawingList list;
  list.Compile(V("[fd 10 setpencolour 4 rt 90 fd 10]"), nullptr, DefaultFontRec());
  const DrawingItem first = list.GetItem(4), second = list.GetItem(7);
  ASSERT_EQ(first.points.size(), 2u);
  ASSERT_EQ(second.points.size(), 2u);
  EXPECT_EQ(first.points[1], (RealPoint{0, -10}));
  EXPECT_EQ(second.points[0], (RealPoint{0, -10}));
  EXPECT_EQ(second.points[1], (RealPoint{10, -10}));
  EXPECT_EQ(list.GetItem(5).colour, list.GetItem(6).colour);
}

TEST_F(DrawingCompiler, PointsAreRoundedToHundredths) {
  tDrawingList list;
  const DrawingItem path = Item(list, "[rt 30 fd 10]", 4);
  ASSERT_EQ(path.points.size(), 2u);
  EXPECT_EQ(path.points[1], (RealPoint{5, -8.66L}));
}

TEST_F(DrawingCompiler, FiguresKeepTheirCentreSizesAndHeading) {
  tDrawingList list;
  const DrawingItem circle = Item(list, "[circle 10]", 4);
  EXPECT_EQ(circle.kind, dkEllipse);
  EXPECT_EQ(circle.x, 0);
  EXPECT_EQ(circle.y, 0);
  EXPECT_EQ(circle.halfWidth, 5);
  EXPECT_EQ(circle.halfHeight, 5);
  // The outline starts straight ahead, is closed, and the pen width narrows its radius.
  EXPECT_EQ(circle.points.front(), (RealPoint{0, -5}));
  EXPECT_EQ(circle.points.back(), circle.points.front());
  const DrawingItem wide = Item(list, "[setpenwidth 3 rt 90 ellipse [20 -10]]", 4);
  EXPECT_EQ(wide.halfWidth, 10);
  EXPECT_EQ(wide.halfHeight, 5);
  EXPECT_EQ(wide.heading, 90);
  EXPECT_EQ(wide.points.front(), (RealPoint{6, 0}));
  const DrawingItem sector = Item(list, "[fd 5 filledellipse [20 10 0 90]]", 5);
  EXPECT_EQ(sector.kind, dkPolygon);
  EXPECT_EQ(sector.points.front(), (RealPoint{0, -5}));
  EXPECT_EQ(sector.points.back(), (RealPoint{0, -5}));
  // The figure leaves the position where it was.
  const DrawingItem after = Item(list, "[fd 5 circle 4 fd 5]", 6);
  EXPECT_EQ(after.points.front(), (RealPoint{0, -5}));
  EXPECT_EQ(after.points.back(), (RealPoint{0, -10}));
}

TEST_F(DrawingCompiler, FarArcAnglesEndAtOnce) {
  tDrawingList list;
  const DrawingItem arc = Item(list, "[ellipse [20 10 -1e30 1e30]]", 4);
  EXPECT_FALSE(arc.points.empty());
  const DrawingItem turned = Item(list, "[ellipse [20 10 450 360]]", 4);
  EXPECT_EQ(turned.kind, dkPath);
  // 450 is 90: three quarters of the ellipse, from its right end round to straight ahead.
  EXPECT_EQ(turned.points.front(), (RealPoint{10, 0}));
  EXPECT_EQ(turned.points.back(), (RealPoint{0, -5}));
}

TEST_F(DrawingCompiler, DotsAndLabels) {
  tDrawingList list;
  list.Compile(V("[setpenwidth 3 fd 5 dot point 7 rt 45 label [a [b] c]]"), nullptr,
               DefaultFontRec());
  const DrawingItem dot = list.GetItem(5);
  EXPECT_EQ(dot.kind, dkDot);
  EXPECT_EQ(dot.diameter, 3);
  EXPECT_EQ(dot.y, -5);
  EXPECT_EQ(list.GetItem(6).diameter, 7);
  const DrawingItem label = list.GetItem(8);
  EXPECT_EQ(label.kind, dkLabel);
  EXPECT_EQ(label.text, "a [b] c");
  EXPECT_EQ(label.heading, 45);
  EXPECT_EQ(label.y, -5);
  EXPECT_EQ(list.GetItem(7).kind, dkFont);
  EXPECT_EQ(list.GetItem(7).font, DefaultFontRec());
}

TEST_F(DrawingCompiler, OutlineReturnsToItsStart) {
  tDrawingList list;
  list.Compile(V("[fd 5 outline [[0 0] [10 0] [] [0 10] [10 10]] rt 90 fd 1]"), nullptr,
               DefaultFontRec());
  ASSERT_EQ(list.Count(), 8);
  EXPECT_EQ(list.GetItem(5).points[0], (RealPoint{0, -5}));
  EXPECT_EQ(list.GetItem(5).points[1], (RealPoint{10, -5}));
  EXPECT_EQ(list.GetItem(6).points[1], (RealPoint{10, -15}));
  EXPECT_EQ(list.GetItem(7).points[0], (RealPoint{0, -5}));
  EXPECT_EQ(list.GetItem(7).points[1], (RealPoint{1, -5}));
  // Vectors turn with the heading, exactly at right angles; each leads on from the last.
  list.Compile(V("[fd 5 rt 90 drawvectors [[0 10] [10 0] [0 10]]]"), nullptr, DefaultFontRec());
  const DrawingItem path = list.GetItem(5);
  ASSERT_EQ(path.points.size(), 3u);
  EXPECT_EQ(path.points[0], (RealPoint{10, -5}));
  EXPECT_EQ(path.points[1], (RealPoint{10, 5}));
  EXPECT_EQ(path.points[2], (RealPoint{20, 5}));
}

TEST_F(DrawingCompiler, StartsFromThePen) {
  tDrawingList list;
  const tDrawingPen pen{0x0000FF, 4, 2, 0x00FF00, 3};
  list.Compile(V("[fd 10]"), &pen, DefaultFontRec());
  EXPECT_EQ(list.GetItem(0).colour, 0x0000FFu);
  EXPECT_EQ(list.GetItem(1).colour, 0x00FF00u);
  EXPECT_EQ(list.GetItem(1).fillStyle, 3);
  EXPECT_EQ(list.GetItem(2).width, 4);
  EXPECT_EQ(list.GetItem(3).penStyle, 2);
  // The pen colour is the fill colour too.
  list.Compile(V("[setpencolour 4 fd 10]"), &pen, DefaultFontRec());
  EXPECT_EQ(list.GetItem(0).colour, list.GetItem(1).colour);
  EXPECT_NE(list.GetItem(0).colour, 0x0000FFu);
}

TEST_F(DrawingCompiler, RepeatsStopAtTenThousand) {
  tDrawingList list;
  list.Compile(V("[repeat 20000 [dot]]"), nullptr, DefaultFontRec());
  EXPECT_EQ(list.Count(), 1 + kMaxDrawingRepeat);
  list.Compile(V("[20000 [dot]]"), nullptr, DefaultFontRec());
  EXPECT_EQ(list.Count(), 1 + kMaxDrawingRepeat);
}

TEST_F(DrawingCompiler, APathKeepsAtMostItsLimitOfPoints) {
  tDrawingList list;
  list.Compile(V("[repeat 5000 [fd 1 rt 90 fd 1 lt 90]]"), nullptr, DefaultFontRec());
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list.GetItem(4).points.size(), size_t(kMaxPathPoints));
}

// Nested repeats would make a trillion passes: the compiler stops at its limit at once, with
// memory for no more than the limit's items and points.
TEST_F(DrawingCompiler, NestedRepeatsStopAtTheLimit) {
  for (const char* text : {"[repeat 10000 [repeat 10000 [repeat 10000 [setpencolour 1 fd 1]]]]",
                           "[repeat 10000 [repeat 10000 [repeat 10000 []]]]",
                           "[10000 [10000 [10000 [dot]]]]", "[10000 [10000 [10000 [1 90]]]]"}) {
    tDrawingList list;
    EXPECT_EQ(CompileError(list, V(text)), erNumTooBig) << text;
    EXPECT_EQ(list.Count(), 0);
  }
}

// In number mode the turtle's commands are unknown words, so this one fails at its first
// forward.
TEST_F(DrawingCompiler, NumberModeRefusesTurtleCommandsAtOnce) {
  tDrawingList list;
  EXPECT_EQ(CompileError(list, V("[10000 [10000 [10000 [setpencolour 1 fd 1]]]]")), erDrawingComm);
}

TEST_F(DrawingCompiler, GetItemPastTheEnd) {
  tDrawingList list;
  try {
    list.GetItem(3);
    ADD_FAILURE();
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erInternDrawingIndex);
  }
  list.Compile(V("[fd 10]"), nullptr, DefaultFontRec());
  EXPECT_EQ(list.GetItem(99).kind, dkPenColour);
  EXPECT_EQ(list.GetItem(-1).kind, dkPenColour);
}

TEST_F(DrawingCompiler, OnlyListsCompile) {
  tDrawingList list;
  EXPECT_EQ(CompileError(list, V("fd")), erExpectList);
  list.Clear();
  EXPECT_EQ(list.GetSource(), nullptr);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
