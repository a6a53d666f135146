/*
 * Tests the screen widget that a params object creates: coordinate conversion, resizing, the
 * sprite list, painting, invalidation and teardown, together with the locked list type that
 * sprites are kept in. A screen test gets its params from the fixture, takes the screen from them,
 * and locks the bitmap around direct access to the background. Sprites are locals declared after
 * the params, so they die first and have to be removed from the screen, unless the screen itself
 * is deleted earlier. Painting starts once the screen is marked ready, and its progress is read
 * from a count shared by all screens.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <thread>

#include "core/processes/ThreadState.h"
#include "core/values/LogoWord.h"
#include "platform/QtGuiCalls.h"
#include "screens/Screen.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/screens/ScreenTestSupport.h"

namespace {

// A sprite that paints its bounds in one colour and records what reached it.
struct tTestSprite : tScreenSprite {
  // The bounds belong to the base class, so they are assigned in the body; a member initializer
  // list can't name an inherited field.
  explicit tTestSprite(QRect b, QRgb c = qRgb(255, 0, 0)) : colour(c) { bounds = b; }
  void PaintOn(QPainter& p) override { p.fillRect(bounds, QColor(colour)); }
  // The point is relative to the top-left corner of the bounds, so a sprite with a hole misses at
  // exactly that one pixel.
  bool HitShape(const QPoint& rel) override { return !hole || rel != QPoint(0, 0); }
  void Detach() override { detached = true; }
  void ReapplyRange() override { ++reapplied; }
  QRgb colour;
  bool hole = false;
  bool detached = false;
  int reapplied = 0;
};

struct ScreenFixture : ::testing::Test {
  // Qt needs the application object before the first widget is constructed.
  void SetUp() override { TestApp(); }
  std::unique_ptr<tLogoScreenParams> Make(int w = 796, int h = 499) {
    // The constructor takes the height before the width, the reverse of this helper's own order.
    return std::make_unique<tLogoScreenParams>(nullptr, false, true, false, nullptr, h, w, 0, 0);
  }
};

TEST_F(ScreenFixture, DefaultScreenHasItsOriginInTheMiddle) {
  auto params = Make();
  tgrScreen* s = params->Screen();
  // The origin is half the size in whole pixels: 796 / 2 = 398 and 499 / 2 = 249.
  EXPECT_EQ(s->OriginX(), 398);
  EXPECT_EQ(s->OriginY(), 249);
  const TurtleRange r = s->Range();
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 795);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, 498);
  // The upper-left pixel is Logo [-398 249].
  EXPECT_EQ(s->ScreenToLogoX(0), -398);
  EXPECT_EQ(s->ScreenToLogoY(0), 249);
  EXPECT_EQ(params->LogoToControl(0, 0), QPoint(398, 249));
  // Logo's y grows upwards, so it is subtracted: 398 + 1.5 = 399.5 becomes 400, and 249 + 2.5 =
  // 251.5 becomes 252.
  EXPECT_EQ(params->LogoToControl(1.5L, -2.5L), QPoint(400, 252));
  treal x = 0, y = 0;
  // The way back starts from the whole pixel, so the fractions are lost: 400 - 398 = 2 and 249 -
  // 252 = -3.
  params->ControlToLogo(400, 252, x, y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, -3);
}

TEST_F(ScreenFixture, SetOriginMovesTheConversionOnly) {
  auto params = Make(100, 80);
  tgrScreen* s = params->Screen();
  s->SetOrigin(0, 0);
  // With the origin at 0 the half is rounded away from zero, to -1 and not to 0.
  EXPECT_EQ(s->LogoToScreenX(-0.5L), -1);
  EXPECT_EQ(s->LogoToScreenY(10), -10);
  EXPECT_EQ(s->Range().right, 99);
}

TEST_F(ScreenFixture, GrowingKeepsOldPixelsAndFillsWithTheBackgroundColour) {
  auto params = Make(20, 10);
  tgrScreen* s = params->Screen();
  s->LockBitmap();
  s->Background().fill(qRgb(0, 0, 255));
  // Marks the last pixel of the old 20 x 10 bitmap, so that a copy one row or column short would
  // show.
  s->Background().setPixel(19, 9, qRgb(1, 2, 3));
  s->UnlockBitmap();
  s->SetBgColourValue(0x00FF00);  // green, red in the low byte
  tTestSprite sprite(QRect(0, 0, 1, 1));
  s->AddSprite(&sprite);
  s->show();  // a hidden widget gets its resize event only when shown
  s->resize(30, 15);
  s->LockBitmap();
  const QImage& bg = s->Background();
  EXPECT_EQ(bg.size(), QSize(30, 15));
  EXPECT_EQ(bg.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(bg.pixel(19, 9), qRgb(1, 2, 3));
  EXPECT_EQ(bg.pixel(20, 0), qRgb(0, 255, 0));
  EXPECT_EQ(bg.pixel(29, 14), qRgb(0, 255, 0));
  EXPECT_EQ(bg.pixel(0, 10), qRgb(0, 255, 0));
  s->UnlockBitmap();
  // The origin stays at the middle of the old size, 20 / 2 and 10 / 2, while the range below
  // follows the new one.
  EXPECT_EQ(s->OriginX(), 10);
  EXPECT_EQ(s->OriginY(), 5);
  EXPECT_EQ(s->Range().right, 29);
  EXPECT_EQ(s->Range().bottom, 14);
  EXPECT_GE(sprite.reapplied, 1);
  // Shrinking keeps the top-left too.
  s->resize(5, 5);
  s->LockBitmap();
  EXPECT_EQ(s->Background().size(), QSize(5, 5));
  EXPECT_EQ(s->Background().pixel(4, 4), qRgb(0, 0, 255));
  s->UnlockBitmap();
  s->RemoveSprite(&sprite);
}

TEST_F(ScreenFixture, InvalidationIsWidenedByHalfThePenPlusThree) {
  // The corners may come in either order. The margin is 1 / 2 + 3 = 3, so x runs from 10 - 3 = 7
  // up to, but not including, 20 + 3 = 23; QRect's corner form is inclusive, hence 22.
  EXPECT_EQ(tgrScreen::InflatedRect({20, 10, 10, 5}, 1), QRect(QPoint(7, 2), QPoint(22, 12)));
  EXPECT_EQ(tgrScreen::InflatedRect({10, 5, 20, 10}, 7), QRect(QPoint(4, -1), QPoint(25, 15)));
  // A negative width still goes through the same sum: -3 / 2 + 3 = 2, which gives 8 on the left
  // and 20 + 2 - 1 = 21 on the right.
  EXPECT_EQ(tgrScreen::InflatedRect({10, 5, 20, 10}, -3), QRect(QPoint(8, 3), QPoint(21, 11)));
  // Extreme corners and widths stay bounded.
  const QRect huge = tgrScreen::InflatedRect({-2147483647 - 1, 0, 2147483647, 0}, 2147483647);
  EXPECT_LT(huge.left(), 0);
  EXPECT_GT(huge.right(), 0);
  // QRect computes its width as an int from both edges, so a positive value shows that the
  // difference did not overflow.
  EXPECT_GT(huge.width(), 0);
}

TEST_F(ScreenFixture, SpriteListOrderAndHitTest) {
  auto params = Make(100, 100);
  tgrScreen* s = params->Screen();
  tTestSprite a(QRect(0, 0, 50, 50)), b(QRect(25, 25, 50, 50)), c(QRect(0, 0, 10, 10));
  s->AddSprite(&a);
  s->AddSprite(&b);
  s->AddSprite(&c);
  EXPECT_EQ(b.creationNumber, a.creationNumber + 1);
  EXPECT_EQ(c.creationNumber, b.creationNumber + 1);
  int index = -1;
  QPoint rel;
  // The point (30, 30) lies in both a and b but not in c, so the order of the list decides.
  ASSERT_TRUE(s->HitSprite(QPoint(30, 30), index, rel));
  EXPECT_EQ(index, 1);  // b is above a
  EXPECT_EQ(rel, QPoint(5, 5));
  s->SpriteToFront(&a);
  ASSERT_TRUE(s->HitSprite(QPoint(30, 30), index, rel));
  // The list is now b, c, a. The relative point changes too, because the bounds of a begin at (0,
  // 0).
  EXPECT_EQ(index, 2);
  EXPECT_EQ(rel, QPoint(30, 30));
  // Hidden and disabled sprites are never hit; a turtle's shape decides within its bounds.
  a.shown = false;
  b.enabled = false;
  EXPECT_FALSE(s->HitSprite(QPoint(30, 30), index, rel));
  // With a hidden, c is the one candidate at (0, 0), and its hole lets the point through.
  c.hole = true;
  EXPECT_FALSE(s->HitSprite(QPoint(0, 0), index, rel));
  // For this kind the bounds alone decide, so the hole no longer matters.
  c.kind = tScreenSprite::kTextBox;
  EXPECT_TRUE(s->HitSprite(QPoint(0, 0), index, rel));
  s->SpriteToBack(&c);
  {
    tSpriteListLock list(s->Sprites());
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0], &c);
  }
  s->SetHoverSprite(&c);
  s->RemoveSprite(&c);
  // Removing the hovered sprite also clears the hover pointer, which would otherwise dangle once
  // the sprite is gone.
  EXPECT_EQ(s->HoveredSprite(), nullptr);
  s->RemoveSprite(&a);
  s->RemoveSprite(&b);
}

TEST_F(ScreenFixture, DestroyingTheScreenDetachesSpritesAndTheParams) {
  auto params = Make(10, 10);
  tTestSprite a(QRect(0, 0, 5, 5));
  params->Screen()->AddSprite(&a);
  // The screen may be deleted before its params. They then answer null, and the sprite has been
  // told to detach, so it needs no removal.
  delete params->Screen();
  EXPECT_TRUE(a.detached);
  EXPECT_EQ(params->Screen(), nullptr);
}

TEST(TWeakThreadList, DuplicatesAndFirstOccurrence) {
  TWeakThreadList list;
  tScreenSprite a, b;
  list.Add(&a);
  list.Add(&b);
  list.Add(&a);
  // From a, b, a the first a goes, which leaves b, a.
  list.Remove(&a);
  // The reference is to the list itself, so it is read only between LockList and UnlockList.
  auto& items = list.LockList();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], &b);
  EXPECT_EQ(items[1], &a);
  list.UnlockList();
}

TEST(TWeakThreadList, UnlockedReadsOnlyOnProcessThreads) {
  TWeakThreadList list;
  const eLogoException e = ExpectError([&] { list.UnlockedSprites(); }, erInternCanvas);
  EXPECT_EQ(e.message, "internal error - weaklocklist in the basic thread");
  // The value just has to be non-null to mark this thread as a process thread; it points at no
  // object and must not be dereferenced.
  CurrentThreadState().process = reinterpret_cast<tLogoprocess*>(1);
  EXPECT_NO_THROW(list.UnlockedSprites());
  // Put back so that later tests on this thread don't appear to run in a process.
  CurrentThreadState().process = nullptr;
}

TEST_F(ScreenFixture, PaintComposesBackgroundAndSpritesOnlyWhenReady) {
  auto params = Make(40, 30);
  tgrScreen* s = params->Screen();
  s->LockBitmap();
  s->Background().fill(qRgb(0, 0, 255));
  s->UnlockBitmap();
  tTestSprite top(QRect(5, 5, 4, 4), qRgb(255, 0, 0));
  tTestSprite hidden(QRect(20, 5, 4, 4), qRgb(0, 255, 0));
  hidden.shown = false;
  s->AddSprite(&top);
  s->AddSprite(&hidden);
  const int64_t before = tgrScreen::PaintCount();
  (void)s->grab();
  EXPECT_EQ(tgrScreen::PaintCount(), before);  // not ready: nothing painted
  s->SetReady(true);
  // RGB32 pixels read back with full alpha, as qRgb makes them, so the two can be compared
  // directly.
  const QImage shot = s->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_GT(tgrScreen::PaintCount(), before);
  EXPECT_EQ(shot.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(shot.pixel(6, 6), qRgb(255, 0, 0));
  // This pixel is inside the hidden sprite's bounds, so blue proves that the sprite was skipped.
  EXPECT_EQ(shot.pixel(21, 6), qRgb(0, 0, 255));
  // The shared buffer is at least the default size and never shrinks.
  EXPECT_GE(tgrScreen::CompositionBuffer().width(), 796);
  EXPECT_GE(tgrScreen::CompositionBuffer().height(), 499);
  s->RemoveSprite(&top);
  s->RemoveSprite(&hidden);
}

TEST_F(ScreenFixture, TwoScreensShareOneCompositionBuffer) {
  auto a = Make(50, 40), b = Make(60, 30);
  a->Screen()->SetReady(true);
  b->Screen()->SetReady(true);
  (void)a->Screen()->grab();
  // An unchanged data pointer after the second paint means that the buffer was not allocated
  // again; constBits does not detach a shared image.
  const uchar* bits = tgrScreen::CompositionBuffer().constBits();
  (void)b->Screen()->grab();
  EXPECT_EQ(tgrScreen::CompositionBuffer().constBits(), bits);
}

// Page params that record the owner they are asked to end.
class tRecordingParams : public tLogoScreenParams {
 public:
  // The record is a reference to the test's own variable, so it can still be read after the params
  // are destroyed.
  tRecordingParams(tlogoobject* owner, tlogoobject*& freed)
      : tLogoScreenParams(nullptr, false, true, false, owner, 10, 10, 0, 0), freed_(freed) {}
  void FreeOwner(tlogoobject* owner) override { freed_ = owner; }

 private:
  tlogoobject*& freed_;
};

TEST_F(ScreenFixture, DestroyingTheWindowFreesTheOwnerStillReferred) {
  tlogoobject* freed = nullptr;
  tRefHolder owner(NewLogoInt(7));
  auto params = std::make_unique<tRecordingParams>(owner.get(), freed);
  // Here the window goes first while the owner is still referred to, so the params ask for the
  // owner to be ended and drop their pointer.
  delete params->Screen();
  EXPECT_EQ(freed, owner.get());
  EXPECT_EQ(params->Owner(), nullptr);
  // Params ended by their owner leave it alone.
  freed = nullptr;
  auto other = std::make_unique<tRecordingParams>(owner.get(), freed);
  other.reset();
  EXPECT_EQ(freed, nullptr);
}

TEST_F(ScreenFixture, InvalidationFromAnotherThreadIsPaintedByTheGuiThread) {
  // The other thread's update reaches this one through the GUI call queue, which Qt's events
  // serve.
  TQtGuiCalls calls(TestApp());
  auto params = Make(40, 30);
  tgrScreen* s = params->Screen();
  s->SetReady(true);
  s->show();
  // The first paint of the shown screen is over before the invalidation.
  for (int64_t seen = -1; seen != tgrScreen::PaintCount();) {
    seen = tgrScreen::PaintCount();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  const int64_t before = tgrScreen::PaintCount();
  std::thread t([&] { s->InvalidateInflated({1, 1, 5, 5}, 1); });
  // The join comes before any events are processed, so the other thread must be able to post its
  // update without waiting for the GUI thread.
  t.join();
  // The number of rounds is bounded, so a lost update fails the test instead of hanging it.
  for (int i = 0; i < 200 && tgrScreen::PaintCount() == before; ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_GT(tgrScreen::PaintCount(), before);
  s->hide();
  // An update posted for a screen that is gone when the GUI thread comes to it is dropped.
  auto gone = Make(40, 30);
  tgrScreen* g = gone->Screen();
  std::thread u([&] { g->InvalidateInflated({1, 1, 5, 5}, 1); });
  u.join();
  // The update is still queued at this point, and processing it below must not touch the deleted
  // screen.
  delete g;
  QCoreApplication::processEvents();
  EXPECT_EQ(gone->Screen(), nullptr);
}

}  // namespace
