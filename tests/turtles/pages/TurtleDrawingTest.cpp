// What turtles leave on a page and how they are shown: dots, pens, fills, stamps, drawing lists,
// labels, shapes, overlap and collisions.
#include <QImage>
#include <QMouseEvent>

#include "tests/turtles/pages/TurtleFixture.h"

namespace {

// Gives Logo commands to a turtle on a small page and compares what they leave with expected
// pixels, counts and reported values. Most tests draw into the page's background and read single
// points in Logo coordinates, with y upwards, or count the coloured pixels. Others render the
// whole screen or send it mouse events. Event handlers run as processes of their own, so tests
// wait for these before they read what a handler recorded.
constexpr tColour kWhite = 0xFFFFFF;
constexpr tColour kBlack = 0;

}  // namespace

TEST_F(TurtleTest, DotsOfOneTwoAndThreePixels) {
  PageWithTurtle();
  DoOk("pu setpos [0 0] dot");
  EXPECT_EQ(At(0, 0), kBlack);
  EXPECT_EQ(Coloured(), 1);
  // Wipes the drawing so that the next count starts at 0; the turtle stays at [0 0].
  Ok("ask \"p [cleanbgpicture]");
  DoOk("point 2");
  // An even size has no middle pixel, so the dot extends left and up: columns -1 and 0, rows 0 and
  // 1. That is why (1, 0) stays white.
  EXPECT_EQ(Coloured(), 4);
  EXPECT_EQ(At(-1, 1), kBlack) << "(x - 1, y - 1) in page pixels";
  EXPECT_EQ(At(0, 0), kBlack);
  EXPECT_EQ(At(1, 0), kWhite);
  Ok("ask \"p [cleanbgpicture]");
  DoOk("point 3");
  // Three pixels are centred on the turtle, from -1 to 1 both ways, so two opposite corners are
  // black and (2, 0) is white.
  EXPECT_EQ(At(-1, 1), kBlack);
  EXPECT_EQ(At(1, -1), kBlack);
  EXPECT_EQ(At(2, 0), kWhite);
}

TEST_F(TurtleTest, PenModes) {
  PageWithTurtle();
  DoOk("seth 90 fd 20");
  const int line = Coloured();
  EXPECT_EQ(line, 21) << "a line of width 1 has its end pixel";
  // Going back over the same 20 steps has to erase the end pixel as well, or one would be left.
  DoOk("penerase bk 20");
  EXPECT_EQ(Coloured(), 0);
  // The same stroke from home at heading 45 is made twice, so the second has to undo the first
  // pixel by pixel, even at width 3 on a slant.
  DoOk("setpenwidth 3 penreverse home seth 45 fd 30 home seth 45 fd 30");
  EXPECT_EQ(Coloured(), 0) << "reverse twice restores the page";
  DoOk("pu home fd 30");
  EXPECT_EQ(Coloured(), 0);
}

TEST_F(TurtleTest, FillModes) {
  PageWithTurtle();
  // A square ring of colour 1 with a cross of colour 2 inside; the turtle in one quarter.
  DoOk("setpc [255 0 0] pu setpos [-20 -20] pd repeat 4 [fd 40 rt 90]");
  // The cross runs from -19 to 19, one pixel short of the ring at 20, so it closes off the
  // quarters without painting over the ring.
  DoOk("setpc [0 0 255] pu setpos [0 -19] pd fd 38 pu setpos [-19 0] seth 90 pd fd 38");
  DoOk("pu setpos [5 5] setfillcolor [0 255 0]");
  DoOk("fill");
  EXPECT_EQ(At(10, 10), 0x00FF00u);
  EXPECT_EQ(At(-10, 10), kWhite) << "mode 0 floods the white quarter only";
  Ok("make \"fillmode 1");
  // The order matters: setpc also sets the fill colour, so setfc has to come after it. Red is now
  // the border, and blue no longer stops the flood.
  DoOk("setpc [255 0 0] setfc [0 255 0] setpos [-10 -10] fill");
  EXPECT_EQ(At(-10, 10), 0x00FF00u) << "mode 1 floods up to the pen colour, over the cross";
  EXPECT_EQ(At(0, 10), 0x00FF00u);
  EXPECT_EQ(At(-30, 0), kWhite);
  Ok("make \"fillmode \"abc");
  // The flood starts outside the ring, which keeps it away from the green inside.
  DoOk("setfillcolor [0 0 0] setpos [-30 -30] fill");
  EXPECT_EQ(At(-40, 40), kBlack) << "an unreadable mode counts as 0";
  EXPECT_EQ(At(10, 10), 0x00FF00u);
}

TEST_F(TurtleTest, DrawListTurnsWithTheHeading) {
  PageWithTurtle();
  DoOk("pu home seth 90 drawlist [fd 10]");
  // At heading 90 the list's fd 10 runs along the x axis, so (5, 0) is drawn and (0, 5) is not.
  EXPECT_EQ(At(5, 0), kBlack);
  EXPECT_EQ(At(0, 5), kWhite);
  EXPECT_EQ(Of("pos"), "[0 0]") << "the turtle stays";
  EXPECT_EQ(Do("drawlist 5"), erExpectList);
}

TEST_F(TurtleTest, CirclesAroundTheTurtle) {
  PageWithTurtle();
  DoOk("pu home circle 20");
  // The input is the diameter: a circle of 20 passes 10 from the turtle.
  EXPECT_EQ(At(-10, 0), kBlack);
  EXPECT_EQ(At(0, 0), kWhite);
  DoOk("setfillpattern 7 filledcircle 10");
  EXPECT_EQ(At(0, 0), kWhite) << "a clear fill leaves the inside";
  DoOk("setfillpattern 0 filledcircle 10");
  EXPECT_EQ(At(0, 0), kBlack);
}

TEST_F(TurtleTest, AStampHasTheShownShapesPixels) {
  PageWithTurtle("[100 100]", "shown true");
  DoOk("setshape [setpc [255 0 0] fd 10 rt 90 fd 10] pu home");
  tgrScreen* s = Screen();
  QImage shown(100, 100, QImage::Format_RGB32);
  // The screen is a widget, so it is rendered in the GUI thread.
  CallInGuiThread([&] { s->render(&shown); });
  // The turtle is hidden after stamping, so the second rendering shows just what the stamp left in
  // the background.
  DoOk("stamp ht");
  QImage stamped(100, 100, QImage::Format_RGB32);
  CallInGuiThread([&] { s->render(&stamped); });
  int red = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      EXPECT_EQ(shown.pixel(x, y) & 0xFFFFFF, stamped.pixel(x, y) & 0xFFFFFF) << x << "," << y;
      red += (stamped.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
    }
  // Makes sure that the shape was drawn at all; two blank pages would also match pixel by pixel.
  EXPECT_GT(red, 15);
}

TEST_F(TurtleTest, ShapeRectanglesOfVectorShapes) {
  PageWithTurtle();
  DoOk("pu home setshape [fd 20 rt 90 fd 10]");
  const std::string up = Of("shaperectangle");
  DoOk("rt 90");
  const std::string turned = Of("shaperectangle");
  EXPECT_NE(up, turned);
  // After a quarter turn the width, item 3, has to equal the height before it, item 4.
  EXPECT_EQ(Of("item 3 shaperectangle"), Of("item 4 " + up)) << "turned, wide as high";
  DoOk("setframemode \"true rt 90");
  // The heading is 180 by now, yet the rectangle is the one from heading 0, because frame mode
  // doesn't turn the list.
  EXPECT_EQ(Of("shaperectangle"), up) << "frame mode shows the list level";
}

TEST_F(TurtleTest, FramesByHeadingAndByNumber) {
  // The built-in turtle: 36 frame sets chosen by heading, 10 degrees each, centred on theirs.
  PageWithTurtle();
  const struct {
    const char* heading;
    const char* frame;
  } byHeading[] = {{"0", "1"}, {"4.9", "1"}, {"5", "2"}, {"354.9", "36"}, {"355", "1"}, {"-90", "28"}};
  // Frame n is centred on (n - 1) * 10 degrees, so frame 1 reaches from 355 up to just below 5.
  // The heading -90 counts as 270, and 270 / 10 + 1 = 28.
  for (const auto& c : byHeading) {
    DoOk(std::string("seth ") + c.heading);
    EXPECT_EQ(Of("frame"), c.frame) << c.heading;
  }
  DoOk("setframe 5");
  // The heading is still -90 from the last case, hence 28 again.
  EXPECT_EQ(Of("frame"), "28") << "in heading mode the number is ignored";
  DoOk("setframemode \"true");
  const struct {
    const char* number;
    const char* frame;
  } byNumber[] = {{"0", "36"}, {"37", "1"}, {"5", "5"}, {"-1", "35"}};
  // Numbers wrap around the 36 frames: 37 gives 1, 0 gives 36 and -1 gives 35. The heading of 100
  // would choose frame 11, so it is shown to have no effect here.
  for (const auto& c : byNumber) {
    DoOk(std::string("setframe ") + c.number + " seth 100");
    EXPECT_EQ(Of("frame"), c.frame) << c.number;
  }
}

TEST_F(TurtleTest, OverlapInBothModes) {
  PageWithTurtle("[200 200]", "shape [] shown true");
  Ok("ask \"p [new \"turtle [name u shown true]]");
  tLogoTurtleParams* t = T();
  ASSERT_TRUE(t);
  const struct {
    QRect a, b;
    bool byEllipses, byRectangles;
  } cases[] = {
      {QRect(0, 0, 20, 20), QRect(19, 0, 20, 20), true, true},
      {QRect(0, 0, 20, 20), QRect(15, 15, 20, 20), false, true},
      {QRect(0, 0, 20, 20), QRect(20, 0, 20, 20), false, false},
      {QRect(0, 0, 40, 10), QRect(10, 5, 10, 30), true, true},
      {QRect(0, 0, 0, 10), QRect(0, 0, 10, 10), false, false},
  };
  for (const auto& c : cases) {
    // In the second case the rectangles share a 5 x 5 corner, but the circles' centres are 15
    // apart both ways, about 21.2, more than the two radii of 10 together. In the third they are
    // exactly 20 apart, and touching is no overlap.
    EXPECT_EQ(EllipsesOverlap(c.a, c.b) && c.a.intersects(c.b), c.byEllipses)
        << c.a.x() << "," << c.a.y() << " " << c.b.x() << "," << c.b.y();
  }
  // The turtles' own bounds: one on the other overlaps in both modes.
  EXPECT_EQ(Of("overlap? \"u"), "true");
  // The turtle that is asked is left out of the answer, even when the list names it.
  EXPECT_EQ(Of("overlaplist [u t]"), "[u]");
  EXPECT_EQ(Of("overlapped"), "[u]");
  DoOk("pu setpos [60 60]");
  EXPECT_EQ(Of("overlap? \"u"), "false");
  Ok("make \"overlapmode 1");
  EXPECT_EQ(Of("overlapped"), "[]");
  EXPECT_EQ(Do("print overlap? \"nobody"), erNoObject);
  // The name p exists, but it is a page, so the error differs from that for an unknown name.
  EXPECT_EQ(Do("print overlaplist [p]"), erTurtleUnknown);
  EXPECT_EQ(Do("print overlaplist [[u]]"), erExpectWord);
}

TEST_F(TurtleTest, CollideRunsOnceForTheMoverOnly) {
  PageWithTurtle("[200 200]", "shown true sensitive true");
  Ok("ask \"p [new \"turtle [name u shown true sensitive true pos [40 0]]]");
  Ok("make \"hits []");
  Ok("ask \"p [ask \"t [setevent \"onCollide [make \"hits lput \"t :hits]]]");
  // The other turtle has a handler too, so a wrong call would show up as u in the list.
  Ok("ask \"p [ask \"u [setevent \"onCollide [make \"hits lput \"u :hits]]]");
  DoOk("pu seth 90 fd 40");
  WaitForProcesses();
  EXPECT_EQ(Eval("(list :hits)"), "[t]");
  DoOk("fd 1");
  WaitForProcesses();
  // Still on top of the other turtle after one step: a further move that ends in an overlap counts
  // as a new collision.
  EXPECT_EQ(Eval("(list :hits)"), "[t t]");
  Ok("ask \"p [ask \"u [setsensitive \"false]]");
  DoOk("fd 1");
  WaitForProcesses();
  EXPECT_EQ(Eval("(list :hits)"), "[t t]") << "an insensitive turtle is not hit";
}

TEST_F(TurtleTest, BounceRunsItsEventOnce) {
  PageWithTurtle("[100 100]");
  Ok("make \"bounces 0");
  Ok("ask \"p [ask \"t [setevent \"onBounce [make \"bounces :bounces + 1]]]");
  // The edge is 50 from the centre, so 80 steps cross it once and end about 30 inside it. The 10
  // steps that follow can't reach an edge, so the count must stay at 1.
  DoOk("setrangestyle \"bounce seth 90 fd 80");
  WaitForProcesses();
  EXPECT_EQ(Eval(":bounces"), "1");
  DoOk("fd 10");
  WaitForProcesses();
  EXPECT_EQ(Eval(":bounces"), "1");
}

TEST_F(TurtleTest, InsideAndOutsideAtTouchingEdges) {
  PageWithTurtle("[200 200]", "shown true");
  tLogoTurtleParams* t = T();
  const QRect b = t->bounds;
  tgrScreen* s = Screen();
  // Turns a rectangle in page pixels into the Logo list of left, top, width and height; y is
  // subtracted from the origin because it points upwards in Logo.
  auto logo = [&](int64_t x, int64_t y, int64_t w, int64_t h) {
    return "[" + std::to_string(x - s->OriginX()) + " " + std::to_string(s->OriginY() - y) + " " +
           std::to_string(w) + " " + std::to_string(h) + "]";
  };
  // The right and bottom edges are exclusive here, one more than QRect::right() and bottom()
  // return.
  const int64_t l = b.left(), top = b.top(), r = l + b.width(), bottom = top + b.height();
  EXPECT_EQ(Of("inside? " + logo(r, top, 10, 10)), "true") << "touching the right edge";
  EXPECT_EQ(Of("inside? " + logo(r + 1, top, 10, 10)), "false");
  EXPECT_EQ(Of("outside? " + logo(l, top, b.width(), b.height())), "false") << "exactly inside";
  // Moved right by one pixel, the rectangle no longer covers the turtle's leftmost column; in the
  // next check it is one row too short.
  EXPECT_EQ(Of("outside? " + logo(l + 1, top, b.width(), b.height())), "true");
  EXPECT_EQ(Of("outside? " + logo(l, top, b.width(), bottom - top - 1)), "true");
}

TEST_F(TurtleTest, StateListsAndPenColours) {
  PageWithTurtle("[100 100]", "penColour [1 2 3] fillColour [4 5 6]");
  // Although setting a pen colour also changes the fill colour, creating a turtle with both must
  // keep both.
  EXPECT_EQ(Of("(list penColour fillColour)"), "[[1 2 3] [4 5 6]]") << "each as created";
  DoOk("setpc [7 8 9]");
  EXPECT_EQ(Of("fillColour"), "[7 8 9]") << "the pen colour sets the fill colour";
  DoOk("ht");
  EXPECT_EQ(Of("item 5 turtlestate"), "ht");
  EXPECT_EQ(Of("shapeScale"), "1");
  DoOk("setshapescale [-2 3]");
  // The sign is dropped. Two different factors come back as a list, equal ones as a single number.
  EXPECT_EQ(Of("shapeScale"), "[2 3]");
  DoOk("setshapescale 2");
  EXPECT_EQ(Of("shapeScale"), "2");
}

TEST_F(TurtleTest, LabelsAndWhereTheyLeaveTheTurtle) {
  PageWithTurtle("[200 100]");
  DoOk("pu home seth 90 pd label \"Hello");
  EXPECT_EQ(Of("pos"), "[0 0]") << "label leaves the turtle where it was";
  const int text = Coloured();
  EXPECT_GT(text, 10);
  Ok("ask \"p [cleanbgpicture]");
  // The turtle still stands at [0 0] with its pen down, so a line drawn by the move to the text's
  // end would raise the count.
  DoOk("label2 \"Hello");
  EXPECT_EQ(Coloured(), text) << "the move to the end draws nothing";
  EXPECT_NE(Of("pos"), "[0 0]");
  EXPECT_EQ(Of("pen"), "pendown");
  EXPECT_EQ(Of("count textsize \"Hello"), "4");
}

TEST_F(TurtleTest, AClickOnTheShapeRunsTheTurtlesEvent) {
  PageWithTurtle("[200 200]", "shown true");
  Ok("make \"clicked []");
  DoOk("setevent \"onClick [make \"clicked lput clickedpos :clicked]");
  tgrScreen* s = Screen();
  const QPoint at = T()->bounds.center();
  QMouseEvent press(QEvent::MouseButtonPress, at, s->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, s->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  // This thread gives up all its levels of the interpreter lock while the events are delivered,
  // then takes the same number back.
  const int32_t levels = gInterpreterLock.LeaveAll();
  QCoreApplication::sendEvent(s, &press);
  QCoreApplication::sendEvent(s, &release);
  gInterpreterLock.EnterLevels(levels);
  WaitForProcesses();
  const QPoint hot = at - T()->graphic->anchor;
  // The position is relative to the shape's anchor with y upwards: a click 3 pixels right of it
  // and 2 below gives [3 -2].
  EXPECT_EQ(Eval("(list :clicked)"),
            "[[" + std::to_string(hot.x()) + " " + std::to_string(-hot.y()) + "]]");
}

TEST_F(TurtleTest, HandlersThatDrawOrEndTheTurtleWhileItMoves) {
  // clearscreen sends the turtles home with no use of the screen held, so a bounce handler
  // that draws does not wait for it; a handler that ends its turtle ends it after the move.
  PageWithTurtle("[100 100]");
  Ok("ask \"p [new \"turtle [name u]]");
  Ok("ask \"p [ask \"t [setevent \"onBounce [fd 1]]]");
  Ok("ask \"p [ask \"u [setevent \"onBounce [ask \"p [eraseobject \"u]]]]");
  DoOk("setrangestyle \"bounce sethomestate [[0 0] 90] seth 90 fd 80");
  // This home lies 40 steps beyond the right edge, so sending the turtle home makes it bounce, and
  // its handler erases it.
  DoOk("sethomestate [[90 0] 90]", "u");
  DoOk("setrangestyle \"bounce", "u");
  Ok("ask \"p [clearscreen]");
  WaitForProcesses();
  // Only the turtle whose handler erased it is gone.
  EXPECT_EQ(Eval("(list ask \"p [allturtles])"), "[t]");
  // The remaining turtle crosses the edge as well; its handler moves it again, and it must still
  // answer afterwards.
  DoOk("fd 80 ");
  WaitForProcesses();
  EXPECT_EQ(Of("rangestyle"), "bounce");
}
