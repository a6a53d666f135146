// Turtles moving on a 100 x 100 page: range styles, headings, home, ranges, towards, creation.
#include "tests/turtles/pages/TurtleFixture.h"

namespace {

// The turtle runs setup, then expression is asked and its printed text must equal expected, so
// numbers are compared as Logo shows them.
struct tCase {
  const char* setup;
  const char* expression;
  const char* expected;
};

}  // namespace

TEST_F(TurtleTest, RangeStylesOnTheWholePage) {
  PageWithTurtle();
  // The cases share one turtle, so home resets what the case before left. x runs from -50 to 49:
  // bounce turns 80 into 49 - 31 = 18, and backwards into -50 + 30 = -20. Wrap shifts by 98, so 40
  // + 20 = 60 becomes -38. The fence limits x and y separately, hence [49 50] on a diagonal. The
  // moves of 1e15 only have to end with a two-number position.
  const tCase cases[] = {
      {"wrap setpos [40 0] seth 90 fd 20", "pos", "[-38 0]"},
      {"wrap setpos [40 0] seth 90 bk 100", "pos", "[38 0]"},
      {"setrangestyle \"bounce home seth 90 fd 80", "(list pos heading)", "[[18 0] 270]"},
      {"setrangestyle \"bounce home seth 90 bk 80", "(list pos heading)", "[[-20 0] 270]"},
      {"setrangestyle \"fence home seth 45 fd 1000", "pos", "[49 50]"},
      {"window home seth 90 fd 1000", "pos", "[1000 0]"},
      {"setrangestyle \"wrap seth 0 fd 1e15", "count pos", "2"},
      {"setrangestyle \"bounce seth 33 fd 1e15", "count pos", "2"},
  };
  for (const tCase& c : cases) {
    // A failed assertion inside DoOk leaves DoOk alone; the expectation below still runs.
    DoOk(c.setup);
    EXPECT_EQ(Of(c.expression), c.expected) << c.setup;
  }
}

TEST_F(TurtleTest, HeadingsStayInTheCircle) {
  PageWithTurtle();
  // Headings grow clockwise from 0 at the top and are brought into 0 up to 360, fractions kept: 10
  // - 30 gives 340.
  const tCase cases[] = {
      {"seth -90", "heading", "270"},
      {"seth 720", "heading", "0"},
      {"seth 359.5", "heading", "359.5"},
      {"seth 10 lt 30", "heading", "340"},
      {"seth 350 rt 20", "heading", "10"},
      {"setpos [0 10]", "towards [0 0]", "180"},
      {"setpos [0 0]", "towards [10 0]", "90"},
      {"setpos [0 0]", "towards [-10 0]", "270"},
      {"setpos [0 0]", "towards [10 10]", "45"},
  };
  for (const tCase& c : cases) {
    DoOk(c.setup);
    EXPECT_EQ(Of(c.expression), c.expected) << c.setup;
  }
}

TEST_F(TurtleTest, AxisMovesStayExact) {
  PageWithTurtle("[101 99]");
  // Each round adds 1 to y, then 1 to x, and turns back to 0. Window is needed because the walk
  // ends far outside the page.
  DoOk("window home repeat 1000 [fd 1 rt 90 fd 1 lt 90]");
  EXPECT_EQ(Of("pos"), "[1000 1000]");
}

TEST_F(TurtleTest, HomeBeyondAFenceMovesTheHome) {
  PageWithTurtle("[100 100]", "homeState [[200 0] 90]");
  EXPECT_EQ(Of("homeState"), "[[200 0] 90]");
  // Home at x = 200 is cut to the edge, 49, and homeState itself is rewritten to match.
  DoOk("setrangestyle \"fence home");
  EXPECT_EQ(Of("(list pos heading homeState)"), "[[49 0] 90 [[49 0] 90]]");
}

TEST_F(TurtleTest, RangesAndTheirGetters) {
  PageWithTurtle();
  EXPECT_EQ(Of("range"), "[]");
  // The list is left, top, width, height: x ends at -20 + 40 - 1 = 19 and y at the top, 20.
  DoOk("setrange [-20 20 40 40]");
  EXPECT_EQ(Of("range"), "[-20 20 40 40]");
  DoOk("setrangestyle \"fence setpos [100 100]");
  EXPECT_EQ(Of("pos"), "[19 20]");
  DoOk("setrangestyle \"window");
  DoOk("setpos [100 100]");
  EXPECT_EQ(Of("pos"), "[100 100]") << "window lets the turtle leave";
  DoOk("setrangestyle \"wrap");
  EXPECT_EQ(Of("pos"), "[19 20]") << "wrap pulls it in at once";
  // Without an input the command also clears both ranges; with a list it sets both.
  DoOk("wrap");
  EXPECT_EQ(Of("(list range shownRange rangeStyle)"), "[[] [] wrap]");
  DoOk("(window [-10 -10 20 20])");
  EXPECT_EQ(Of("(list range shownRange rangeStyle)"), "[[-10 -10 20 20] [-10 -10 20 20] window]");
  EXPECT_EQ(Do("(wrap [] [])"), erTooManyInputs);
  EXPECT_EQ(Do("setrangestyle \"xyz"), erBadValue);
  // An empty list is accepted as a style and means wrap, unlike an unknown word.
  DoOk("setrangestyle []");
  EXPECT_EQ(Of("rangeStyle"), "wrap");
}

TEST_F(TurtleTest, ANewTurtleStandsAtThePagesCentre) {
  NewPage("p", "size [100 60]");
  Ok("ask \"p [setorigin [10 10]]");
  Ok("ask \"p [new \"turtle [name t]]");
  // aPos counts from the page's top left with y downwards, so the moved origin does not shift the
  // centre.
  EXPECT_EQ(Of("aPos"), "[50 30]");
  // Origin [10 10] and pos [5 5] give aPos [10 + 5, 10 - 5]; the starting pos and heading also
  // become the home state.
  Ok("ask \"p [new \"turtle [name u pos [5 5] heading -90]]");
  EXPECT_EQ(Of("(list aPos heading homeState)", "u"), "[[15 5] 270 [[5 5] 270]]");
}

TEST_F(TurtleTest, TheFirstTurtleIsThePagesAddressee) {
  NewPage("p");
  Ok("ask \"p [new \"turtle [name t1] new \"turtle [name t2]]");
  tlogopage* page = dynamic_cast<tlogopage*>(Obj("p"));
  ASSERT_TRUE(page->askList);
  // The second turtle neither joins nor replaces the first.
  ASSERT_EQ(page->askList->count, 1);
  EXPECT_EQ((*page->askList)[0], Obj("p")->LookupChild(InternName("t1")));
}

TEST_F(TurtleTest, ClassesAndTheirObjectsKeepTheKindsNumber) {
  NewPage("p");
  NewPane("q", "p");
  Ok("ask \"p [new \"turtle [name t]]");
  auto kind = [](tlogoobject* o) {
    auto* c = dynamic_cast<tControlObject*>(o);
    return c ? c->kindNumber : -1;
  };
  EXPECT_EQ(kind(TurtleClassObject()), kTurtleKind);
  // The literal pins the number itself, which a comparison with the constant would not.
  EXPECT_EQ(kind(Obj("p")->LookupChild(InternName("t"))), 7);
  EXPECT_EQ(kind(Obj(GetDictWord("class", "page"))), kPageKind);
  EXPECT_EQ(kind(Obj("p")), 9);
  EXPECT_EQ(kind(Obj(GetDictWord("class", "pane"))), kPaneKind);
  EXPECT_EQ(kind(Obj("q")), 11);
}

TEST_F(TurtleTest, BadInputsRaiseAndChangeNothing) {
  PageWithTurtle();
  // Values set beforehand, so that a refused input which was partly applied shows in the last
  // check.
  DoOk("setpenstate [pd 4 3 2]");
  const struct {
    const char* text;
    int code;
  } cases[] = {
      {"setpenstate [pd 1 2]", erBadStructure},
      {"setpenstate [xyz 1 2 3]", erExpectPen},
      {"setpenstate [pd 1 0 3]", erMinMax},
      {"setpenpattern 7", erMinMax},
      {"setfillpattern 8", erMinMax},
      {"point 0", erMinMax},
      {"setpos [1 2 3]", erExpectList2},
      {"sethomestate 5", erExpectList},
      {"sethomestate [[1 2] 3 4]", erBadStructure},
      {"print towards \"p", erTurtleUnknown},
      {"print towards [1 2 3]", erExpectList2},
      {"glide [fd 10] 5", erExpectList},
      {"glide [fd 10] [step]", erBadStructure},
      {"glide [fd 10] [[a] 4]", erExpectWord},
      {"glide [fd 10] [step \"x]", erExpectNumber},
  };
  for (const auto& c : cases) EXPECT_EQ(Do(c.text), c.code) << c.text;
  // pos is still [0 0], so the glides with bad options were refused before fd 10 ran.
  EXPECT_EQ(Of("(list first penstate item 3 penstate item 4 penstate pos)"), "[pendown 3 2 [0 0]]");
}

TEST_F(TurtleTest, GlideWalksThePathInSteps) {
  PageWithTurtle("[200 200]");
  DoOk("make \"n 0 glide [fd 20 rt 90 fd 10] [step 5 wait 0 todo [make \"n (thing \"n) + 1]]");
  EXPECT_EQ(Of("(list pos heading :n)"), "[[10 20] 90 6]");
  // A step of 0 must still end, at the path's end.
  DoOk("home glide [fd 3] [step 0 wait 0]");
  EXPECT_EQ(Of("pos"), "[0 3]");
}
