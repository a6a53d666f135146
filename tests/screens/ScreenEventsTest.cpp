/*
 * Sends Qt mouse events to a screen and checks who receives them, then covers sprite painting,
 * centring, clean-up and drawing from a second thread. Test sprites and the page parameters append
 * each call to a text log, so one string comparison checks both the calls and their order. A
 * sprite under the mouse takes the event; otherwise it goes to the page. The sprites are locals
 * whose addresses the screen keeps in its list, so a test takes them out again before they go out
 * of scope.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>
#include <atomic>
#include <thread>

#include "core/processes/ThreadState.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "platform/QtGuiCalls.h"
#include "screens/Screen.h"
#include "tests/screens/ScreenTestSupport.h"

namespace {

// Logs its mouse calls with the point as received, which is relative to the sprite's top-left
// corner: a press at (15, 16) on a sprite at (10, 10) logs "down(5,6) ". Each entry ends in a
// space, which the expected strings must include.
struct tEventSprite : tScreenSprite {
  // bounds belongs to the base class, so it is assigned in the body and not in the initialiser
  // list.
  explicit tEventSprite(QRect b, QRgb c = qRgb(255, 0, 0)) : colour(c) { bounds = b; }
  void PaintOn(QPainter& p) override { p.fillRect(bounds, QColor(colour)); }
  void ReturnHome() override { ++homes; }
  void MouseDown(tgrScreen*, Qt::MouseButton, QPoint p, Qt::KeyboardModifiers) override {
    log += "down" + Point(p);
  }
  void MouseUp(tgrScreen*, Qt::MouseButton, QPoint p, Qt::KeyboardModifiers) override {
    log += "up" + Point(p);
  }
  void MouseMove(tgrScreen*, QPoint p, Qt::KeyboardModifiers) override { log += "move" + Point(p); }
  void Click(tgrScreen*) override { log += "click "; }
  void MouseEnter(tgrScreen*) override { log += "enter "; }
  void MouseLeave(tgrScreen*) override { log += "leave "; }
  static std::string Point(QPoint p) {
    return "(" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ") ";
  }
  QRgb colour;
  // A count and not a flag, so that being sent home twice would show.
  int homes = 0;
  std::string log;
};

struct tEventParams : tLogoScreenParams {
  // Takes the width first, then passes the height first as the base constructor expects.
  tEventParams(int w, int h, bool centred = false, QWidget* parent = nullptr)
      : tLogoScreenParams(parent, false, centred, false, nullptr, h, w, 0, 0) {}
  // The page's own events reach the bridge.
  void MouseDownEvent(const tMouseInput& in) override {
    // The double click arrives as a bit in the shift state, and the log marks it with a 2.
    log += "pagedown" + std::string(in.shift & kDoubleClick ? "2 " : " ");
  }
  void MouseUpEvent(const tMouseInput&) override { log += "pageup "; }
  void ClickEvent() override { log += "pageclick "; }
  std::string log;
};

struct ScreenEventsFixture : ::testing::Test {
  // Qt needs its application object before any widget is made, so this runs ahead of each test's
  // screen.
  void SetUp() override { TestApp(); }
};

TEST_F(ScreenEventsFixture, ASpriteHitByMouseDownKeepsTheMouseUntilRelease) {
  tEventParams params(100, 100);
  tgrScreen* s = params.Screen();
  tEventSprite a(QRect(10, 10, 20, 20));
  s->AddSprite(&a);
  Send(s, QEvent::MouseButtonPress, {15, 16}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(s->CapturedSprite(), &a);
  // (60, 60) lies outside the sprite, yet the captured sprite still gets the move, as (50, 50)
  // from its corner.
  Send(s, QEvent::MouseMove, {60, 60}, Qt::NoButton, Qt::LeftButton);
  Send(s, QEvent::MouseButtonRelease, {12, 12}, Qt::LeftButton, Qt::NoButton);
  // The click before the release, as on the page and its controls; only the left button's.
  EXPECT_EQ(a.log, "down(5,6) move(50,50) click up(2,2) ");
  EXPECT_EQ(s->CapturedSprite(), nullptr);
  a.log.clear();
  // The right button gives down and up without a click.
  Send(s, QEvent::MouseButtonPress, {15, 16}, Qt::RightButton, Qt::RightButton);
  Send(s, QEvent::MouseButtonRelease, {15, 16}, Qt::RightButton, Qt::NoButton);
  // A double click reaches the sprite as another down, and the release after it adds no click.
  Send(s, QEvent::MouseButtonDblClick, {15, 16}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(s->DoubleClickPress());
  Send(s, QEvent::MouseButtonRelease, {15, 16}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(a.log, "down(5,6) up(5,6) down(5,6) up(5,6) ");
  EXPECT_EQ(params.log, "");
  // Away from the sprite the page gets the events, the click before the release.
  Send(s, QEvent::MouseButtonPress, {80, 80}, Qt::LeftButton, Qt::LeftButton);
  Send(s, QEvent::MouseButtonRelease, {80, 80}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(params.log, "pagedown pageclick pageup ");
  // The second press of a double click says so, and its release is no click.
  params.log.clear();
  Send(s, QEvent::MouseButtonDblClick, {80, 80}, Qt::LeftButton, Qt::LeftButton);
  Send(s, QEvent::MouseButtonRelease, {80, 80}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(params.log, "pagedown2 pageup ");
  // The sprite is declared after params and so is destroyed first; the screen must drop its
  // pointer before that.
  s->RemoveSprite(&a);
}

TEST_F(ScreenEventsFixture, HoverFollowsTheMouseOverShownSprites) {
  tEventParams params(100, 100);
  tgrScreen* s = params.Screen();
  tEventSprite a(QRect(10, 10, 20, 20)), hidden(QRect(50, 50, 20, 20));
  hidden.shown = false;
  s->AddSprite(&a);
  s->AddSprite(&hidden);
  // Entering comes before the first move, and the move is already relative to the sprite: (11, 11)
  // becomes (1, 1).
  Send(s, QEvent::MouseMove, {11, 11}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(s->HoveredSprite(), &a);
  // This point is inside the hidden sprite, which is passed over, so the first sprite is left and
  // nothing is hovered.
  Send(s, QEvent::MouseMove, {55, 55}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(s->HoveredSprite(), nullptr);
  EXPECT_EQ(a.log, "enter move(1,1) leave ");
  EXPECT_EQ(hidden.log, "");
  s->RemoveSprite(&a);
  s->RemoveSprite(&hidden);
}

TEST_F(ScreenEventsFixture, SpritesPaintBottomFirst) {
  tEventParams params(40, 40);
  tgrScreen* s = params.Screen();
  tEventSprite low(QRect(0, 0, 20, 20), qRgb(255, 0, 0)),
      high(QRect(10, 10, 20, 20), qRgb(0, 0, 255));
  s->AddSprite(&low);
  s->AddSprite(&high);
  s->SetReady(true);
  // RGB32 has a fixed opaque alpha, so pixel() can be compared directly with qRgb values.
  QImage shot = s->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.pixel(5, 5), qRgb(255, 0, 0));
  // (15, 15) lies in both sprites, and the one added later is painted over the other. After
  // SpriteToFront the order is reversed.
  EXPECT_EQ(shot.pixel(15, 15), qRgb(0, 0, 255));
  s->SpriteToFront(&low);
  shot = s->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.pixel(15, 15), qRgb(255, 0, 0));
  s->RemoveSprite(&low);
  s->RemoveSprite(&high);
}

TEST_F(ScreenEventsFixture, RecentreKeepsTheScreenInTheMiddleOfItsParent) {
  // Declared before params so that it outlives them.
  QWidget parent;
  parent.resize(300, 200);
  tEventParams params(100, 80, true, &parent);
  tgrScreen* s = params.Screen();
  s->RecentreInParent();
  // (300 - 100) / 2 = 100 and (200 - 80) / 2 = 60.
  EXPECT_EQ(s->pos(), QPoint(100, 60));
  s->resize(400, 100);
  s->RecentreInParent();
  // The screen is now wider than its parent: (300 - 400) / 2 = -50 is raised to 0 so that the left
  // edge stays visible, while y is (200 - 100) / 2 = 50.
  EXPECT_EQ(s->pos(), QPoint(0, 50));
}

TEST_F(ScreenEventsFixture, HomeAllSpritesOnAProcessThread) {
  tEventParams params(40, 40);
  tgrScreen* s = params.Screen();
  tEventSprite a(QRect(0, 0, 5, 5)), b(QRect(0, 0, 5, 5));
  s->AddSprite(&a);
  s->AddSprite(&b);
  // Any non-null process marks this thread as a process thread. The pointer is a mere marker and
  // must not be dereferenced, and it is reset right after the call so that later code on this
  // thread does not see it.
  CurrentThreadState().process = reinterpret_cast<tLogoprocess*>(1);
  tgrScreen::HomeAllSprites(s->Link());
  CurrentThreadState().process = nullptr;
  EXPECT_EQ(a.homes, 1);
  EXPECT_EQ(b.homes, 1);
  s->RemoveSprite(&a);
  s->RemoveSprite(&b);
}

TEST_F(ScreenEventsFixture, MouseStateIsButtonsKeysAndALogoPoint) {
  tEventParams params(40, 40);
  tRefHolder state(params.Screen()->MouseState());
  tLogoList* list = tLogoList::Cast(state.get());
  // Stops the test here, as do the three-item check and its ASSERT below, because the following
  // lines walk the list through its pointers.
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(ListCount(list), 3);
  EXPECT_TRUE(list->first->IsNumber());
  EXPECT_TRUE(list->rest->first->IsNumber());
  EXPECT_EQ(CheckTwoItemList(list->rest->rest->first), 2);
}

TEST_F(ScreenEventsFixture, FreeScreenObjectsDestroysEachOwnerOnce) {
  // The callback captures nothing, so it reaches the screen, the sprites and the count through
  // statics. They are set afresh before the call.
  static tgrScreen* screen;
  static std::vector<tEventSprite*> sprites;
  static int destroyed;
  tEventParams params(40, 40);
  screen = params.Screen();
  tEventSprite a(QRect(0, 0, 5, 5)), b(QRect(0, 0, 5, 5)), stuck(QRect(0, 0, 5, 5)),
      free(QRect(0, 0, 5, 5));
  tRefHolder oa(NewLogoInt(1)), ob(NewLogoInt(2)), os(NewLogoInt(3));
  a.owner = oa.get();
  b.owner = ob.get();
  stuck.owner = os.get();
  // stuck is left out on purpose: destroying its owner does not remove the sprite, and
  // FreeScreenObjects must still finish without asking for that owner again.
  sprites = {&a, &b};
  destroyed = 0;
  for (tEventSprite* s : {&a, &free, &stuck, &b}) screen->AddSprite(s);
  // The callback removes sprites while the call is in progress, so FreeScreenObjects has to cope
  // with a list that changes under it.
  FreeScreenObjects(screen, [](tlogoobject* owner) {
    ++destroyed;
    for (tEventSprite* s : sprites)
      if (s->owner == owner) screen->RemoveSprite(s);
  });
  // One call each for the owners of a, b and stuck; free has no owner and causes none.
  EXPECT_EQ(destroyed, 3);
  tSpriteListLock list(screen->Sprites());
  EXPECT_EQ(list.items, (std::vector<tScreenSprite*>{&free, &stuck}));
  // Emptied while the lock is held, so that the screen keeps no pointers to the two remaining
  // local sprites.
  list.items.clear();
}

TEST_F(ScreenEventsFixture, ProcessDrawingWhileTheGuiThreadPaints) {
  // The drawing thread's updates reach this one through the GUI call queue.
  TQtGuiCalls calls(TestApp());
  tEventParams params(60, 60);
  tgrScreen* s = params.Screen();
  s->SetReady(true);
  s->SetPenColour(0x0000FF);
  std::atomic<bool> done{false};
  std::thread drawer([&] {
    // i % 60 sweeps the 60 rows five times, so row 30, checked at the end, is certain to be drawn.
    for (int i = 0; i < 300; ++i) s->DrawLine({0, i % 60, 59, i % 60});
    done = true;
  });
  int grabs = 0;
  // The second condition forces at least one grab even if the drawing thread finishes first.
  while (!done.load() || grabs == 0) {
    (void)s->grab();
    // Lets the queued calls from the drawing thread run here while it is still working.
    QCoreApplication::processEvents();
    ++grabs;
  }
  drawer.join();
  // Handles what was queued between the last pass of the loop and the join.
  QCoreApplication::processEvents();
  const QImage shot = s->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.pixel(30, 30), qRgb(255, 0, 0));
}

}  // namespace
