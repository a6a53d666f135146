// Pages and panes from Logo text: creation, the background pen and drawing commands, the
// pixels they leave, their errors, the tell state, voice commands and the ends of pages and
// panes.
#include <QCoreApplication>
#include <QThread>

#include "core/services/TurtleServices.h"
#include "core/values/LogoList.h"
#include "tests/screens/PagesFixture.h"

namespace {

using pagetest::ScreenOf;

// --- creation ---

struct tCreation {
  // Placed in the creation list after the page's name and place; an empty text leaves the defaults
  // of 796 by 499.
  const char* params;
  // The Logo origin is the middle of the page, so this is minus half the width and plus half the
  // height, halves rounded down: 796 by 499 gives -398 249.
  const char* upperLeft;
  int width, height;
};

TEST_F(PagesTest, APageTakesItsSizeFromSizeWidthAndHeight) {
  // A width or height replaces just its own side of size: size [200 100] with width 300 gives 300
  // by 100. A side that is not named keeps its default.
  const tCreation cases[] = {
      {"", "-398 249", 796, 499},
      {"size [200 100]", "-100 50", 200, 100},
      {"size [200 100] width 300", "-150 50", 300, 100},
      {"width 300", "-150 249", 300, 499},
      {"height 10", "-398 5", 796, 10},
  };
  int n = 0;
  for (const tCreation& c : cases) {
    // The pages of earlier cases stay in the world, so each case needs a fresh name.
    const std::string name = "p" + std::to_string(++n);
    tlogopage* page = NewPage(name, c.params);
    ASSERT_NE(page, nullptr) << c.params;
    EXPECT_EQ(Ask(name, "upperleft"), c.upperLeft) << c.params;
    tgrScreen* screen = ScreenOf(page);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->width(), c.width) << c.params;
    EXPECT_EQ(screen->height(), c.height) << c.params;
    EXPECT_EQ(screen->parentWidget(), panel_);
    EXPECT_TRUE(screen->Ready());
  }
}

TEST_F(PagesTest, APaneIsAHundredSquareOnItsPagesScreen) {
  tlogopage* page = NewPage("p1");
  tlogopane* pane = NewPane("q", "p1");
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(Ask("q", "upperleft"), "-50 50");
  tgrScreen* screen = ScreenOf(pane);
  EXPECT_EQ(screen->size(), QSize(100, 100));
  EXPECT_EQ(screen->parentWidget(), ScreenOf(page));
  EXPECT_FALSE(screen->isHidden());
  EXPECT_TRUE(screen->Ready());
  // Placed at the page's Logo origin unless told otherwise.
  EXPECT_EQ(screen->pos(), QPoint(398, 249));
  // pos is a Logo point of the page: x is -398 + 398 = 0 and y is 249 - 249 = 0, the page's upper
  // left pixel. aPos below gives pixels directly.
  tlogopane* moved = NewPane("r", "p1", "pos [-398 249]");
  EXPECT_EQ(ScreenOf(moved)->pos(), QPoint(0, 0));
  tlogopane* pixels = NewPane("s", "p1", "aPos [10 20] shown false");
  EXPECT_EQ(ScreenOf(pixels)->pos(), QPoint(10, 20));
  EXPECT_TRUE(ScreenOf(pixels)->isHidden());
}

// Records the page the shape animation is told is shown.
class tAnimationPages : public tTurtleServices {
 public:
  void SetAnimationPage(const void* page) override { pages.push_back(page); }
  std::vector<const void*> pages;
};

TEST_F(PagesTest, ANewPageStaysHiddenUntilItsWindowShowsIt) {
  // Must be cleared before the page is made, because creation calls the window's AddPage, which
  // would otherwise show the page at once.
  window_->showOnAdd = false;
  tAnimationPages animation;
  // Declared after animation, so it is destroyed first and does not outlive the object it refers
  // to.
  tScopedService<tTurtleServices> turtles(gTurtleServices, animation);
  tlogopage* page = NewPage("p1");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(window_->pages, std::vector<tmultiobject*>{page});
  EXPECT_TRUE(ScreenOf(page)->isHidden());
  // Making a page does not touch the shape animation; it is told when the page is shown.
  EXPECT_TRUE(animation.pages.empty());
  ShowPageScreen(page);
  EXPECT_FALSE(ScreenOf(page)->isHidden());
  EXPECT_EQ(animation.pages, std::vector<const void*>{page});
  HidePageScreen(page);
  EXPECT_TRUE(ScreenOf(page)->isHidden());
}

TEST_F(PagesTest, APaneTakesItsColourFromTheVariablesOfItsPlace) {
  struct tCase {
    const char* variables;
    const char* colour;
  };
  // The page is white, which reads back as 15. bgcolour1 is taken when it differs from the page's
  // colour; when it is the same, bgcolour2 steps in, so [255 255 255] with [1 2 3] gives 1 2 3.
  const tCase cases[] = {
      {"", "15"},
      {"haveown \"bgcolour1 [10 20 30]", "10 20 30"},
      {"haveown \"bgcolour1 [255 255 255] haveown \"bgcolour2 [1 2 3]", "1 2 3"},
      // The same colour as the page's and no second one: the first stays.
      {"haveown \"bgcolour1 [255 255 255]", "15"},
      // A colour that cannot be read leaves the pane's own, and no error.
      {"haveown \"bgcolour1 \"nosuchcolour", "15"},
  };
  int n = 0;
  for (const tCase& c : cases) {
    const std::string page = "p" + std::to_string(++n);
    NewPage(page);
    // The variables have to exist before the pane is made, since it looks them up while it is
    // created.
    Ok("ask \"" + page + " [" + c.variables + "]");
    const std::string pane = "q" + std::to_string(n);
    ASSERT_NE(NewPane(pane, page), nullptr) << c.variables;
    EXPECT_EQ(Ask(pane, "bgColour"), c.colour) << c.variables;
  }
  // A colour given to the pane wins.
  Ok("ask \"p2 [haveown \"bgcolour1 [10 20 30]]");
  // bgcolour1 on p2 now differs from the page's white and would be taken, so this shows that the
  // pane's own bgColour goes first.
  NewPane("given", "p2", "bgColour [7 8 9]");
  EXPECT_EQ(Ask("given", "bgColour"), "7 8 9");
}

TEST_F(PagesTest, BadSidesRaiseAnErrorAndMakeNoScreen) {
  struct tCase {
    const char* params;
    int error;
  };
  // Sides run from 1 to 8192. A height given next to a valid size is checked as well, and so are
  // positions: 40000 is too far in either direction.
  const tCase cases[] = {
      {"size [0 10]", erMinMax},       {"size [-5 5]", erMinMax},
      {"size [100000 10]", erMinMax},  {"size [a b]", erExpectNumber},
      {"width 9000", erMinMax},        {"size [5]", erExpectList2},
      {"size [100 100] height 0", erMinMax},
      {"aPos [40000 0]", erMinMax},   {"pos [0 -40000]", erMinMax},
      {"aPos [1 2 3]", erExpectList2},
  };
  for (const tCase& c : cases) {
    // Run answers the error code of the Logo text, or -1 when it ran without one.
    EXPECT_EQ(Run(std::string("new \"Page [name bad myPlace win ") + c.params + "]"), c.error)
        << c.params;
    EXPECT_EQ(Obj("bad"), nullptr) << c.params;
    // The search goes through the whole tree under the panel, so it holds only while no page
    // exists; p1 is therefore made after the loop.
    EXPECT_TRUE(panel_->findChildren<tgrScreen*>().isEmpty()) << c.params;
  }
  NewPage("p1");
  // 8193 is one past the largest side. The failed pane may not leave a half-made screen on its
  // page either.
  EXPECT_EQ(Run("new \"Pane [name bad myPlace p1 size [1 8193]]"), erMinMax);
  EXPECT_EQ(ScreenOf(Obj("p1"))->findChildren<tgrScreen*>().size(), 0);
}

TEST_F(PagesTest, RenamingTellsTheWindowUnlessItRenamesThePageItself) {
  tlogopage* page = NewPage("p1");
  page->Rename("first");
  // The flag silences the message to the window but not the renaming: the window hears of "first"
  // alone, while the page's name becomes "second".
  page->renameSuppressed = true;
  page->Rename("second");
  EXPECT_EQ(window_->renamed, std::vector<std::string>{"first"});
  EXPECT_EQ(page->nameCode, InternName("second"));
}

// --- the background pen and the commands ---

TEST_F(PagesTest, ThePropertiesReadBackAsSet) {
  NewPage("p1");
  struct tCase {
    const char* set;
    const char* get;
    const char* expected;
  };
  // The cases run in order on one page, so values carry over: the pattern 6 set here is the one
  // expected after the errors at the end. The last two set the same colour to check the property
  // and then the pixels.
  const tCase cases[] = {
      {"setorigin [0 0]", "upperleft", "0 0"},
      {"setorigin [10 20]", "origin", "10 20"},
      {"setbgLinePattern 5", "bgLinePattern", "5"},
      {"setbgLinePattern 0", "bgLinePattern", "0"},
      {"setbgLinePattern 6", "bgLinePattern", "6"},
      {"setbgLineWidth 7", "bgLineWidth", "7"},
      {"setbgLineColour [1 2 3]", "bgLineColour", "1 2 3"},
      {"setbgColour [1 2 3]", "bgColour", "1 2 3"},
      {"setbgColour [1 2 3]", "dotcolourat [0 0]", "1 2 3"},
  };
  for (const tCase& c : cases) {
    ASSERT_EQ(AskRun("p1", c.set), -1) << c.set;
    EXPECT_EQ(Ask("p1", c.get), c.expected) << c.set;
  }
  // The word for "any" gives a width from 1 to 20 while anypenwidth is unset.
  for (int i = 0; i < 50; ++i) {
    // The width is drawn at random, so one draw proves little; fifty make a value outside the
    // range likely to show.
    Ok("ask \"p1 [setbgLineWidth \"any]");
    const int width = std::stoi(Ask("p1", "bgLineWidth"));
    EXPECT_GE(width, 1);
    EXPECT_LE(width, 20);
  }
  // The world's anypenwidth bounds it: a number the highest, a list both.
  Ok("make \"anypenwidth [7 7]");
  // Equal bounds leave one possible value, which makes this draw certain.
  Ok("ask \"p1 [setbgLineWidth \"any]");
  EXPECT_EQ(Ask("p1", "bgLineWidth"), "7");
  // A negative number counts by its size: -2 allows 1 and 2.
  Ok("make \"anypenwidth -2");
  for (int i = 0; i < 20; ++i) {
    Ok("ask \"p1 [setbgLineWidth \"any]");
    const int width = std::stoi(Ask("p1", "bgLineWidth"));
    EXPECT_GE(width, 1);
    EXPECT_LE(width, 2);
  }
  // The refused values may not change anything: the pattern still reads 6 afterwards.
  EXPECT_EQ(AskRun("p1", "setbgLinePattern 7"), erMinMax);
  EXPECT_EQ(AskRun("p1", "setbgLineWidth -1"), erMinMax);
  EXPECT_EQ(Ask("p1", "bgLinePattern"), "6");
  EXPECT_EQ(AskRun("p1", "setorigin [1 2 3]"), erExpectList2);
}

TEST_F(PagesTest, CreationValuesBecomePropertiesAfterCreation) {
  NewPage("p1", "bgColour [9 9 9] bgLineWidth 4");
  EXPECT_EQ(Ask("p1", "bgColour"), "9 9 9");
  // The colour given at creation must also have filled the bitmap, not just have been stored as a
  // property.
  EXPECT_EQ(Ask("p1", "dotcolourat [0 0]"), "9 9 9");
  EXPECT_EQ(Ask("p1", "bgLineWidth"), "4");
}

// Tests of single pixels on a 100 by 100 page. The drawing commands take bitmap pixels, while
// dotcolourat takes Logo points, so the origin is put at the upper left to make the two differ
// only in the sign of y.
class PagePixels : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    NewPage("p1", "size [100 100]");
    // Logo (x, -y) is then pixel (x, y).
    Ok("ask \"p1 [setorigin [0 0]]");
  }
  // Takes a bitmap pixel and turns y round for Logo: At(5, 28) asks for dotcolourat [5 -28]. This
  // is right only while the origin is [0 0]; a test that moves the origin must put it back before
  // calling it.
  std::string At(int x, int y) {
    return Ask("p1", "dotcolourat [" + std::to_string(x) + " " + std::to_string(-y) + "]");
  }
  // Pixels of the colour in the box (edges included).
  int CountIn(int left, int top, int right, int bottom, tColour colour) {
    // Reads the screen's bitmap directly, so it does not depend on the origin. The colour has red
    // in its low byte: 0x0000C8 is [200 0 0].
    tgrScreen* screen = ScreenOf(Obj("p1"));
    int n = 0;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) n += screen->PixelColor(x, y) == colour;
    return n;
  }
};

TEST_F(PagePixels, ALineEndsOnItsLastPixel) {
  // Both ends belong to the line, so (10, 10) is drawn and (11, 11) is not. The pen is black, 0,
  // unless told otherwise.
  Ok("ask \"p1 [bgline [0 0 10 10]]");
  EXPECT_EQ(At(0, 0), "0");
  EXPECT_EQ(At(5, 5), "0");
  EXPECT_EQ(At(10, 10), "0");
  EXPECT_EQ(At(11, 10), "15");
  EXPECT_EQ(At(11, 11), "15");
  // Whatever the origin: the shapes take bitmap pixels.
  Ok("ask \"p1 [setorigin [50 50] bgline [[20 0] [30 0]]]");
  // At converts through the origin, so it goes back to [0 0] before the pixels are read.
  Ok("ask \"p1 [setorigin [0 0]]");
  EXPECT_EQ(At(20, 0), "0");
  EXPECT_EQ(At(30, 0), "0");
}

TEST_F(PagePixels, AFilledRectangleCoversItsInsideOnly) {
  // The last two numbers are width and height, and the far edges are left out: 0 + 10 covers
  // pixels 0 to 9, so 10 stays white.
  Ok("ask \"p1 [setbgLineColour [200 0 0] bgfilledrectangle [0 0 10 10]]");
  EXPECT_EQ(At(0, 0), "200 0 0");
  EXPECT_EQ(At(9, 9), "200 0 0");
  EXPECT_EQ(At(10, 10), "15");
  EXPECT_EQ(At(10, 0), "15");
}

TEST_F(PagePixels, AFillStopsAtTheOutline) {
  // The outline starts at 10 and is 20 wide and high, so (11, 28) lies inside it and (31, 15)
  // outside.
  Ok("ask \"p1 [setbgLineColour [200 0 0] bgrectangle [10 10 20 20]]");
  // The fill uses the pen's new blue and spreads from (15, 15) until it meets another colour. The
  // red outline keeps its own colour, and the white outside is not reached.
  Ok("ask \"p1 [setbgLineColour [0 0 200] bgfill [15 15]]");
  EXPECT_EQ(At(15, 15), "0 0 200");
  EXPECT_EQ(At(11, 28), "0 0 200");
  EXPECT_EQ(At(10, 15), "200 0 0");
  EXPECT_EQ(At(5, 5), "15");
  EXPECT_EQ(At(31, 15), "15");
}

TEST_F(PagePixels, EmptyInputsDrawNothing) {
  // An empty list is accepted as nothing to draw, not refused as a bad rectangle or point. Every
  // seventh pixel is sampled in both directions.
  Ok("ask \"p1 [bgline [] bgfilledrectangle [] bgrectangle [] bgfilledellipse [] bgellipse [] "
     "bgdots [] 10 5]");
  for (int y = 0; y < 100; y += 7)
    for (int x = 0; x < 100; x += 7) ASSERT_EQ(At(x, y), "15") << x << "," << y;
}

TEST_F(PagePixels, ShapesEllipsesArcsAndDots) {
  // The box runs from 20 to 60, so the centre is (40, 40), while (21, 21) is in the box's corner,
  // outside the curve.
  Ok("ask \"p1 [setbgLineColour [0 200 0] bgfilledellipse [20 20 40 40]]");
  EXPECT_EQ(At(40, 40), "0 200 0");
  EXPECT_EQ(At(21, 21), "15");
  // The box spans x 0 to 40 and y 60 to 100: the top of the curve is at (20, 60), and the centre
  // (20, 80) must stay white, as this one is not filled.
  Ok("ask \"p1 [setbgLineColour [0 0 200] bgellipse [0 60 40 40]]");
  EXPECT_EQ(At(20, 60), "0 0 200");
  EXPECT_EQ(At(20, 80), "15");
  Ok("ask \"p1 [bgdots [80 20] 40 0]");
  EXPECT_EQ(At(80, 20), "0 0 200");
  // From the ray through the upper left to the one through the upper right, counter-clockwise:
  // round the bottom, not over the top.
  Ok("ask \"p1 [setbgLineColour [200 0 0] bgellipsearc [60 60 30 30] [[100 60] [60 60]]]");
  // The arc's box is 60 to 90 both ways. The strip at y 85 to 89 is its bottom and must hold red
  // pixels; the one at y 60 to 64 is its top and must hold none.
  EXPECT_GT(CountIn(70, 85, 80, 89, 0x0000C8), 0);
  EXPECT_EQ(CountIn(70, 60, 80, 64, 0x0000C8), 0);
}

TEST_F(PagePixels, ClearScreenAndCleanFillWithTheBackground) {
  Ok("ask \"p1 [bgfilledrectangle [0 0 50 50]]");
  Ok("ask \"p1 [cleanbgpicture]");
  EXPECT_EQ(At(5, 5), "15");
  // Setting the background colour repaints the whole bitmap, so the rectangle drawn just before it
  // disappears too.
  Ok("ask \"p1 [bgfilledrectangle [0 0 50 50] setbgColour [4 5 6]]");
  EXPECT_EQ(At(5, 5), "4 5 6");
  Ok("ask \"p1 [bgfilledrectangle [0 0 50 50] clearscreen]");
  EXPECT_EQ(At(5, 5), "4 5 6");
  // Cleaning starts the onClean event.
  Ok("make \"cleaned 0");
  Ok("ask \"p1 [setevent \"onClean [make \"cleaned :cleaned + 1]]");
  // Both commands start the event, hence 2. The handler was set after the cleanings above, so
  // those do not count.
  Ok("ask \"p1 [clearscreen cleanbgpicture]");
  // The handlers run as processes that need the interpreter lock, which this thread gives away
  // while it waits; reading the counter earlier could miss them.
  WaitForProcesses();
  EXPECT_EQ(Eval(":cleaned"), "2");
}

TEST_F(PagesTest, CommandErrors) {
  NewPage("p1");
  struct tCase {
    // The object asked: an instance such as p1, or the class objects "page" and "pane", which know
    // the commands but have no screen to run them on.
    const char* who;
    const char* command;
    int error;
  };
  const tCase cases[] = {
      {"p1", "bgline \"a", erExpectList},
      {"p1", "bgfilledrectangle \"a", erExpectList},
      {"p1", "print dotcolourat [1]", erExpectList2},
      {"p1", "print dotcolourat \"a", erExpectList2},
      {"p1", "bgfill [1 2 3]", erExpectList2},
      {"p1", "bgdots [1 2 3] 5 5", erExpectPoint},
      {"p1", "bgline [1 2 3]", erExpectRect},
      {"p1", "bgellipsearc [1 2 3 4] [1 2 3]", erExpectRect},
      {"p1", "print allof_page \"nosuchclass", erNoObject},
      {"p1", "printme", erNoPrint},
      {"p1", "reorder 5", erTurtleUnknown},
      {"p1", "setvoiceMenu \"a", erExpectList},
      {"p1", "print toabsolute [1]", erExpectList2},
      {"p1", "print tocartesian \"a", erExpectList2},
      // The class object has no screen.
      {"page", "print upperleft", erInitPane},
      {"page", "bgline [0 0 1 1]", erInitPane},
      {"page", "print bgColour", erInitPane},
      {"page", "print voiceMenu", erInitPage},
      {"pane", "clearscreen", erInitPane},
  };
  for (const tCase& c : cases)
    EXPECT_EQ(AskRun(c.who, c.command), c.error) << c.who << ": " << c.command;
  // The pictures need an image layer, which is absent.
  for (const char* later : {"createselection []", "loadbgpicture \"x", "putpicture \"x []"})
    EXPECT_EQ(AskRun("p1", later), erDoNotKnowHowTo) << later;
}

TEST_F(PagesTest, APaneReachesItsPagesVoiceMenuButIsNoPage) {
  NewPage("p1");
  NewPane("q", "p1");
  // This pane stands directly on the window. No page lends it voiceMenu or printme, so the words
  // are unknown to it.
  Ok("new \"Pane [name alone myPlace win]");
  EXPECT_EQ(AskRun("alone", "print voiceMenu"), erDoNotKnowHowTo);
  EXPECT_EQ(AskRun("alone", "printme"), erDoNotKnowHowTo);
  // What its place lends runs with the pane as the current object.
  EXPECT_EQ(AskRun("q", "print voiceMenu"), erInitPage);
  // Drawing needs just a screen, which the pane has, so the borrowed-command error above does not
  // arise here.
  EXPECT_EQ(AskRun("q", "bgline [0 0 5 5]"), -1);
}

TEST_F(PagesTest, CoordinatesOfPagesAndPanes) {
  NewPage("p1", "size [200 100]");
  // The origin of a 200 by 100 page is pixel (100, 50). x is added and y subtracted, so [-100 50]
  // becomes 100 - 100 = 0 and 50 - 50 = 0.
  EXPECT_EQ(Ask("p1", "toabsolute [0 0]"), "100 50");
  EXPECT_EQ(Ask("p1", "toabsolute [-100 50]"), "0 0");
  EXPECT_EQ(Ask("p1", "tocartesian [0 0]"), "-100 50");
  // toscreen and toobject go through the screen's place on the desktop, and back.
  EXPECT_EQ(Ask("p1", "toobject toscreen [12 -7]"), "12 -7");
  // (100, 50) is the pixel of the page's Logo origin, so its place on the desktop is what toscreen
  // must give for [0 0].
  const QPoint desktop = ScreenOf(Obj("p1"))->mapToGlobal(QPoint(100, 50));
  EXPECT_EQ(Ask("p1", "toscreen [0 0]"),
            std::to_string(desktop.x()) + " " + std::to_string(desktop.y()));
  // The pointer put on a Logo point of the page is found there.
  Ok("ask \"p1 [setmousepos [30 -20]]");
  EXPECT_EQ(Ask("p1", "mousepos"), "30 -20");
  // The refused input must leave the pointer alone: mousestate still finds it at 30 -20.
  EXPECT_EQ(AskRun("p1", "setmousepos [1]"), erExpectList2);
  // mousestate: buttons, keys and the pointer as a Logo point.
  EXPECT_EQ(Ask("p1", "mousestate"), "0 0 [30 -20]");
}

TEST_F(PagesTest, AllOfPageAndAllTurtles) {
  NewPage("p1");
  NewPane("a", "p1");
  NewPane("b", "p1");
  NewPage("p2");
  NewPane("c", "p2");
  // Answers the panes on this page in the order they were made; c on p2 is left out. The page does
  // not count itself, so asking for pages gives nothing.
  EXPECT_EQ(Ask("p1", "allof_page \"pane"), "a b");
  EXPECT_EQ(Ask("p2", "allof_page \"pane"), "c");
  EXPECT_EQ(Ask("p1", "allof_page \"page"), "");
  EXPECT_EQ(Ask("p1", "allturtles"), "");
}

// --- the tell state ---

TEST_F(PagesTest, PageWhoAnswersAWordOrAList) {
  tlogopage* page = NewPage("p1");
  // Made by the page itself, so a and b are names of p1 and read back plain. w, made from the
  // world, reads back as main'w.
  Ok("ask \"p1 [new \"Pane [name a] new \"Pane [name b]]");
  NewPane("w", "p1");  // named in the world
  struct tCase {
    const char* set;
    const char* read;
    // Whether the stored value is a list. A list of one member collapses to the member, so [a]
    // reads as a word, while the empty list stays a list.
    bool list;
  };
  const tCase cases[] = {
      {"[]", "", true},
      {"\"a", "a", false},
      {"[a]", "a", false},
      {"[a b]", "a b", true},
      {"[b w]", "b main'w", true},
  };
  for (const tCase& c : cases) {
    ASSERT_EQ(AskRun("p1", std::string("setpageWho ") + c.set), -1) << c.set;
    EXPECT_EQ(Ask("p1", "pageWho"), c.read) << c.set;
    tRefHolder who(PageWhoValue(page));
    EXPECT_EQ(who.get()->IsList(), c.list) << c.set;
  }
  // One unknown name refuses the whole list, so the members set before are still there.
  EXPECT_EQ(AskRun("p1", "setpageWho [a nosuch]"), erNoObject);
  EXPECT_EQ(Ask("p1", "pageWho"), "b main'w");
  // The tell state is what an event on the page starts with.
  EXPECT_EQ(layer_.PageAskList(page), page->askList);
  EXPECT_EQ(layer_.PageTable(page), page->procTable);
  // The search climbs from the pane to the page it stands on; from the world object there is no
  // page to find, hence null.
  EXPECT_EQ(layer_.NearestPage(page->LookupChild(InternName("a"))), page);
  EXPECT_EQ(layer_.NearestPage(ObjectModel().mainObject), nullptr);
}

TEST_F(PagesTest, PushPageWhoNamesTheNumberedMembers) {
  tlogopage* page = NewPage("p1");
  tlogopane* a = NewPane("a", "p1");
  tlogopane* b = NewPane("b", "p1");
  Ok("ask \"p1 [setpageWho [a b]]");
  // Neither pane has a saveNumber yet, and members without one are passed over, so the answer is
  // an empty list.
  tRefHolder none(PushPageWho(page));
  EXPECT_TRUE(none.get()->IsList());
  EXPECT_TRUE(none.get()->IsEmpty());
  a->saveNumber = 3;
  tRefHolder one(PushPageWho(page));
  // One numbered member is answered by itself; it takes two to make a list, as with [#3 #4] below.
  EXPECT_FALSE(one.get()->IsList());
  EXPECT_EQ(one.get()->DisplayText(false), "#3");
  b->saveNumber = 4;
  tRefHolder two(layer_.PageWho(page));
  EXPECT_EQ(two.get()->DisplayText(true), "[#3 #4]");
  // A member that ends leaves the ask list.
  Ok("eraseobject \"a");
  tRefHolder after(PushPageWho(page));
  EXPECT_EQ(after.get()->DisplayText(false), "#4");
  EXPECT_EQ(Ask("p1", "pageWho"), "main'b");
}

// --- voice menus and commands ---

TEST_F(PagesTest, TheVoiceMenuReadsBackAndGoesToTheFormAsACopy) {
  tlogopage* page = NewPage("p1");
  EXPECT_EQ(Ask("p1", "voiceMenu"), "");
  // The menu alternates phrases with their actions. Logo reads the whole list back, while the form
  // is sent the phrases alone, here hello and bye.
  Ok("ask \"p1 [setvoiceMenu [hello [make \"said 1] bye []]]");
  EXPECT_EQ(Ask("p1", "voiceMenu"), "hello [make \"said 1] bye []");
  ASSERT_FALSE(layer_.posted.empty());
  EXPECT_EQ(layer_.posted.back().container, page);
  EXPECT_EQ(layer_.posted.back().message, 1027);
  EXPECT_EQ(layer_.posted.back().phrases, (std::vector<std::string>{"hello", "bye"}));
  // A repeated phrase: the menu stays.
  EXPECT_EQ(AskRun("p1", "setvoiceMenu [a [] a []]"), erBadStructure);
  EXPECT_EQ(Ask("p1", "voiceMenu"), "hello [make \"said 1] bye []");
  // Showing the page posts its phrases again.
  layer_.posted.clear();
  // The record was emptied first, so the one entry counted below comes from this call.
  ShowPageScreen(page);
  ASSERT_EQ(layer_.posted.size(), 1u);
  EXPECT_EQ(layer_.posted[0].phrases, (std::vector<std::string>{"hello", "bye"}));
}

TEST_F(PagesTest, VoiceCommandsRunTheActionOrTheEvent) {
  tlogopage* page = NewPage("p1");
  Ok("ask \"p1 [new \"Pane [name a] new \"Pane [name b]]");
  Ok("ask \"p1 [setpageWho [a b]]");
  // hello has an action of its own; bye has an empty one, which makes its command fall through to
  // the onVoiceCommand event.
  Ok("ask \"p1 [setvoiceMenu [hello [make \"heard (list processname who myname)] bye []]]");
  Ok("ask \"p1 [setevent \"onVoiceCommand [make \"heard (list \"event :voiceCommand)]]");
  Ok("make \"heard \"none");
  // The number picks the phrase, counting from 1. The action runs in a process called @voice, with
  // the page as the current object and its pageWho as the ones told.
  RunPageVoiceCommand(page, "hello", 1);
  WaitForProcesses();
  EXPECT_EQ(Eval(":heard"), "@voice [a b] p1");
  RunPageVoiceCommand(page, "bye", 2);
  WaitForProcesses();
  EXPECT_EQ(Eval(":heard"), "event bye");
  // Number 0 matches no phrase but still starts the event, with an empty list as voiceCommand.
  RunPageVoiceCommand(page, "", 0);
  WaitForProcesses();
  EXPECT_EQ(Eval(":heard"), "event []");
  Ok("make \"heard \"none");
  // With two phrases, 3 and -1 are out of range and must start no process at all, neither the
  // action nor the event.
  for (int n : {3, -1}) {
    RunPageVoiceCommand(page, "x", n);
    EXPECT_EQ(AllThreads().Count(), 0) << n;
  }
  WaitForProcesses();
  EXPECT_EQ(Eval(":heard"), "none");
}

// --- the ends of pages and panes ---

TEST_F(PagesTest, APanesEndEndsTheObjectsOnIt) {
  NewPage("p1");
  tlogopane* outer = NewPane("outer", "p1");
  NewPane("inner", "outer");
  Ok("newclass [] \"drawn []");
  struct tOwned : tScreenSprite {};
  // The screen keeps a pointer to this local sprite. That works because erasing outer destroys the
  // screen before the sprite leaves scope.
  tOwned sprite;
  // The owner ties the drawn thing to a Logo object, which has to end together with the screen it
  // is drawn on.
  sprite.owner = Obj("drawn");
  ScreenOf(outer)->AddSprite(&sprite);
  EXPECT_EQ(ScreenOf(Obj("inner"))->parentWidget(), ScreenOf(outer));
  Ok("eraseobject \"outer");
  EXPECT_EQ(Obj("outer"), nullptr);
  EXPECT_EQ(Obj("inner"), nullptr);
  EXPECT_EQ(Obj("drawn"), nullptr);
  EXPECT_TRUE(ScreenOf(Obj("p1"))->findChildren<tgrScreen*>().isEmpty());
}

TEST_F(PagesTest, APagesEndLeavesItsWindowAndTakesItsScreens) {
  tlogopage* page = NewPage("p1");
  NewPane("q", "p1");
  // r is named inside the page and q in the world; the page's end must take both, since what
  // matters is where they stand and not where they are named.
  Ok("ask \"p1 [new \"Pane [name r]]");
  ASSERT_EQ(window_->pages, std::vector<tmultiobject*>{page});
  Ok("eraseobject \"p1");
  EXPECT_TRUE(window_->pages.empty());
  EXPECT_EQ(Obj("q"), nullptr);
  EXPECT_TRUE(panel_->findChildren<tgrScreen*>().isEmpty());
  // No process was needed for the screens that went with it.
  EXPECT_EQ(AllThreads().Count(), 0);
}

TEST_F(PagesTest, AScreenTheGuiDestroysEndsItsPage) {
  NewPage("p1");
  NewPane("q", "p1");
  NewPage("p2");
  NewPane("r", "p2");
  // The GUI destroys the page's screen (its pane's goes with it) and a pane's.
  delete ScreenOf(Obj("p1"));
  delete ScreenOf(Obj("r"));
  // Until the ending process runs, the objects answer without a screen.
  EXPECT_EQ(AskRun("p1", "bgline [0 0 5 5]"), erInitPane);
  // The interpreter lock has not been given away since the screens were deleted, so r still exists
  // here and fails for want of a screen, not as an unknown object.
  EXPECT_EQ(AskRun("r", "print upperleft"), erInitPane);
  EXPECT_EQ(AskRun("p1", "print toscreen [0 0]"), erInitPane);
  WaitForProcesses();
  EXPECT_EQ(Obj("p1"), nullptr);
  EXPECT_EQ(Obj("q"), nullptr);
  EXPECT_EQ(Obj("r"), nullptr);
  ASSERT_NE(Obj("p2"), nullptr);
  // The lost pane r ends alone; its page p2 stays in the window with its screen.
  EXPECT_EQ(window_->pages, std::vector<tmultiobject*>{Obj("p2")});
  EXPECT_EQ(Ask("p2", "upperleft"), "-398 249");
}

TEST_F(PagesTest, AnOwnerThatEndedFirstIsNotEndedAgain) {
  tlogopage* page = NewPage("p1");
  tgrScreen* screen = ScreenOf(page);
  // The GUI asks for the end; the page ends on its own before the process runs.
  delete screen;
  // The lock is still held, so this end comes before the process that the deleted screen asked
  // for.
  Ok("eraseobject \"p1");
  // The name is reused on purpose: the late ending process must go by the object it was started
  // for, or it would end this new page.
  NewPage("p1");
  WaitForProcesses();
  // The new page of the same name lives on.
  ASSERT_NE(Obj("p1"), nullptr);
  EXPECT_NE(ScreenOf(Obj("p1")), nullptr);
}

TEST_F(PagesTest, DrawingReachesThePaintedScreen) {
  NewPage("p1", "size [60 40]");
  Ok("ask \"p1 [setbgLineColour [255 0 0] bgfilledrectangle [0 0 30 20]]");
  tgrScreen* screen = ScreenOf(Obj("p1"));
  // grab makes the widget paint itself, so this tests the way from bitmap to painted window, which
  // PixelColor and dotcolourat skip.
  const QImage shot = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.pixel(10, 10), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(40, 30), qRgb(255, 255, 255));
}

}  // namespace

// --- pages used by Logo processes ---


TEST_F(PagesTest, AProcessMakesAndDrawsOnAPageThroughTheGuiThread) {
  // The process reports to this local object, so the process has to end before the test returns;
  // the wait below sees to that.
  pagetest::tErrorCommander errors;
  tLogoprocess::Create("maker", 0, ipLaunch, nullptr, tDoneCallback{}, &errors, nullptr, nullptr,
                       ObjectModel().mainObject,
                       NewLogoString("new \"Page [name p9 myPlace win size [40 40]] ask \"p9 "
                                     "[setbgLineColour [200 0 0] bgfilledrectangle [0 0 10 10]]"));
  WaitForProcesses();
  EXPECT_TRUE(errors.codes.empty());
  tgrScreen* screen = ScreenOf(Obj("p9"));
  ASSERT_NE(screen, nullptr);
  // Qt widgets must live on the GUI thread. The page was asked for on the process's thread, so its
  // creation has to be handed over to this one.
  EXPECT_EQ(screen->thread(), QThread::currentThread());
  EXPECT_EQ(screen->PixelColor(5, 5), 0x0000C8u);
  EXPECT_FALSE(screen->isHidden());
}

TEST_F(PagesTest, TheGuiDestroysAScreenAProcessDrawsOn) {
  NewPage("p1", "size [100 100]");
  tgrScreen* screen = ScreenOf(Obj("p1"));
  pagetest::tErrorCommander errors;
  // So many repeats that the process is still drawing when its screen goes away.
  tLogoprocess::Create("drawer", 0, ipLaunch, nullptr, tDoneCallback{}, &errors, nullptr, nullptr,
                       ObjectModel().mainObject,
                       NewLogoString("repeat 1000000 [ask \"p1 [bgline [0 0 99 99]]]"));
  // WaitForProcesses would wait for the whole loop to end, so the lock is given away by hand,
  // leaving room to delete the screen in between.
  const int32_t levels = gInterpreterLock.LeaveAll();
  // More than 200 update requests show that drawing is well under way before the screen is
  // deleted. After that, the pointer must not be used again.
  GuiWaitUntil([&] { return screen->UpdateRequests() > 200; });
  delete screen;
  // Waits for both the drawing process, stopped by its error, and the one that ends the page.
  GuiWaitUntil([] { return AllThreads().Count() == 0; });
  ReapEndedProcesses();
  gInterpreterLock.EnterLevels(levels);
  // The drawing process met the screen gone (or its page ended), and the page is gone.
  ASSERT_EQ(errors.codes.size(), 1u);
  EXPECT_TRUE(errors.codes[0] == erInitPane || errors.codes[0] == erNoObject) << errors.codes[0];
  EXPECT_EQ(Obj("p1"), nullptr);
  EXPECT_TRUE(window_->pages.empty());
}
