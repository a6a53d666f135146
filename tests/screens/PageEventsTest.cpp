// Pages and panes as control objects: their own mouse events through the events bridge, and
// the properties and routines every control kind shares, answered by their screens.
#include <QMouseEvent>

#include "tests/screens/PagesFixture.h"

namespace {

using pagetest::ScreenOf;

TEST_F(PagesTest, APagesOwnClickAndPressRunItsHandlers) {
  tlogopage* page = NewPage("p1", "size [200 100]");
  Ok("ask \"p1 [setevent \"onClick [make \"seen lput \"click :seen]]");
  Ok("ask \"p1 [setevent \"onLeftDown [make \"seen lput \"down :seen]]");
  Ok("make \"seen []");
  tgrScreen* screen = ScreenOf(page);
  Send(screen, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
  WaitForProcesses();
  Send(screen, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
  WaitForProcesses();
  EXPECT_EQ(Eval(":seen"), "down click");
}

TEST_F(PagesTest, APanesSizePositionAndVisibilityAreItsScreens) {
  NewPage("p1");
  tlogopane* pane = NewPane("q", "p1", "aPos [10 20]");
  tgrScreen* screen = ScreenOf(pane);
  EXPECT_EQ(Ask("q", "list aPos size"), "[10 20] [100 100]");
  Ok("ask \"q [setsize [60 40] .setapos [5 6]]");
  EXPECT_EQ(screen->geometry(), QRect(5, 6, 60, 40));
  // pos is in the page's Logo coordinates: its origin is the middle of 796 by 499.
  Ok("ask \"q [setpos [0 0]]");
  EXPECT_EQ(screen->pos(), QPoint(398, 249));
  EXPECT_EQ(Ask("q", "pos"), "0 0");
  Ok("ask \"q [hideme]");
  EXPECT_TRUE(screen->isHidden());
  EXPECT_EQ(Ask("q", "shown"), "false");
  // The pane converts its own coordinates (its origin stays where its screen had it), and
  // drags when told to.
  EXPECT_EQ(Ask("q", "toabsolute [0 0]"), "50 50");
  EXPECT_EQ(Ask("q", "autoDrag"), "false");
  Ok("ask \"q [setautoDrag \"true toFront toBack]");
  EXPECT_EQ(Ask("q", "autoDrag"), "true");
  // Sides of pages and panes stay within 1..8192.
  EXPECT_EQ(AskRun("q", "setsize [9000 10]"), erMinMax);
  EXPECT_EQ(AskRun("q", "setsize [10 0]"), erMinMax);
  EXPECT_EQ(screen->size(), QSize(60, 40));
}

}  // namespace
