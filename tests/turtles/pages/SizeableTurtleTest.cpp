// The floating picture on a page: its handles and hit codes, dragging and scaling, the stamp
// with Ctrl, its frame, its keys, and the selection commands that make and end it.
#include <gtest/gtest.h>

#include <QMouseEvent>

#include "core/services/MemoryClipboard.h"
#include "screens/ScreenPictureServices.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/turtles/pages/TurtleFixture.h"
#include "turtles/LogoClipboard.h"
#include "turtles/LogoImage.h"
#include "turtles/LogoPicture.h"
#include "turtles/ScreenPictures.h"
#include "turtles/SizeableTurtle.h"

namespace {

// Puts one floating picture on a 200 x 150 page and drives it with made-up mouse and key events,
// then checks its rectangles, hit codes, cursors and pixels. The geometry tests call the plain
// functions without a page. This fixture builds the picture directly, while the derived one cuts
// it out of the page with Logo commands and adds a memory clipboard. Both rely on two globals, the
// floating picture and the form's key hook, which are set and cleared together. Pixels are read in
// two ways: the screen's background, which the floating picture is not part of, and a grab, which
// shows it.
class SizeableTurtleTest : public TurtleTest {
 protected:
  void SetUp() override {
    TurtleTest::SetUp();
    NewPage("p", "size [200 150]");
    screen_ = Screen();
    screen_->SetReady(true);
  }
  // Ends the picture before the base class tears down, so that the globals don't carry over into
  // the next test. It is also called when nothing floats any more.
  void TearDown() override {
    EndFloatingPicture(false);
    TurtleTest::TearDown();
  }
  // A floating picture of w x h green pixels with its corner at (50, 40).
  tSizeableTurtle* Float(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(0, 200, 0));
    // With a width of 0 there are no pixels to build from, so an empty image object stands for the
    // picture.
    tLogoImage* shape =
        w > 0 ? tLogoImage::CreateFromPicture(tLogoPicture::FromImages(image, 0, {0, 0}, QImage()))
              : new tLogoImage();
    tRefHolder hold(shape);
    auto* picture = tlogoobject::AddRef(
        new tSizeableTurtle(ScreenParamsOf(Obj("p"))->Link(), QPoint(50, 40), shape));
    // Both globals are set, the same state that createselection leaves behind.
    SetFloatingPicture(picture);
    SetFormKeyHook(picture);
    return picture;
  }
  // The button is passed twice: as the one that changed and as the one now held.
  void Press(QPoint p, Qt::KeyboardModifiers keys = Qt::NoModifier,
             Qt::MouseButton button = Qt::LeftButton) {
    Send(screen_, QEvent::MouseButtonPress, p, button, button, keys);
  }
  // A move has no changed button, but the left one counts as held, which makes it a drag.
  void DragTo(QPoint p) { Send(screen_, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
  void Release(QPoint p) {
    Send(screen_, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  }
  // Converted to RGB32 so that a pixel can be compared directly with qRgb, whose alpha is always
  // 255.
  QImage Shot() { return screen_->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  tgrScreen* screen_ = nullptr;
};

TEST(SizeableGeometry, HandlesSitOnePixelAwayFromTheInnerRectangle) {
  // Inner (10, 10) to (40, 30), right and bottom exclusive.
  const std::array<QRect, 8> h = HandleRects(10, 10, 40, 30);
  // In the order of the hit codes, so index i belongs to code i + 1. The top-left handle covers 3
  // to 8 and leaves pixel 9 free before the picture at 10; on the right, pixel 40 is free and the
  // handle starts at 41.
  const QRect expected[8] = {
      {3, 3, 6, 6},    // top-left
      {41, 3, 6, 6},   // top-right
      {3, 31, 6, 6},   // bottom-left
      {41, 31, 6, 6},  // bottom-right
      {22, 31, 6, 6},  // bottom-middle: mx = 10 + (30 - 6) div 2
      {41, 17, 6, 6},  // right-middle: my = 10 + (20 - 6) div 2
      {22, 3, 6, 6},   // top-middle
      {3, 17, 6, 6},   // left-middle
  };
  for (int i = 0; i < 8; ++i) EXPECT_EQ(h[size_t(i)], expected[i]) << i;
}

TEST(SizeableGeometry, ADragMovesTheSidesThatFollowThePointer) {
  const QRect now(100, 50, 40, 30);
  const QSize atPress(30, 20);
  struct tCase {
    uint8_t grip;
    QRect expected;
  };
  // A left or top side takes the drag off the current size: the width is 40 - 10 = 30 and x moves
  // to 110. A right or bottom side adds it to the size at the press: 30 + 10 = 40 wide, 20 + 5 =
  // 25 high. A middle handle leaves the other dimension at its current value.
  const tCase cases[] = {
      {kGripTopLeft, {110, 55, 30, 25}},   {kGripTopRight, {100, 55, 40, 25}},
      {kGripBottomLeft, {110, 50, 30, 25}}, {kGripBottomRight, {100, 50, 40, 25}},
      {kGripBottomMiddle, {100, 50, 40, 25}}, {kGripRightMiddle, {100, 50, 40, 30}},
      {kGripTopMiddle, {100, 55, 40, 25}},  {kGripLeftMiddle, {110, 50, 30, 30}},
      {kGripBody, {110, 55, 40, 30}},       {kGripNone, now},
  };
  for (const tCase& c : cases)
    EXPECT_EQ(DraggedBounds(c.grip, 10, 5, now, atPress), c.expected) << int(c.grip);
}

TEST_F(SizeableTurtleTest, HitCodesInsideHandlesAndNineOnTheirOuterRowAndColumn) {
  tSizeableTurtle* f = Float(30, 20);
  EXPECT_EQ(f->Inner(), QRect(50, 40, 30, 20));
  // Each side adds 7 pixels, 6 for a handle and 1 for the gap: 30 + 14 = 44 and 20 + 14 = 34.
  EXPECT_EQ(f->bounds, QRect(43, 33, 44, 34));
  const QPoint origin = f->bounds.topLeft();
  // HitTest counts from the corner of the bounds, while the handles are in page pixels.
  auto hit = [&](QPoint page) { return int(f->HitTest(page.x() - origin.x(), page.y() - origin.y())); };
  const QRect inner = f->Inner();
  for (int i = 0; i < 8; ++i) {
    const QRect& h = f->Handles()[size_t(i)];
    EXPECT_EQ(hit(h.center()), i + 1) << i;
    // The handle's row or column farthest from the picture lies outside the ring; one pixel
    // nearer the picture it is the handle again.
    const int sx = h.right() < inner.left() ? -1 : h.left() > inner.right() ? 1 : 0;
    const int sy = h.bottom() < inner.top() ? -1 : h.top() > inner.bottom() ? 1 : 0;
    // A corner handle is probed at its outermost corner, a middle one at the centre of its outer
    // edge. The top-left handle starts at (43, 33), which gives the body code; (44, 34) gives code
    // 1.
    const QPoint outer(sx < 0 ? h.left() : sx > 0 ? h.right() : h.center().x(),
                       sy < 0 ? h.top() : sy > 0 ? h.bottom() : h.center().y());
    EXPECT_EQ(hit(outer), int(kGripBody)) << i;
    EXPECT_EQ(hit(outer - QPoint(sx, sy)), i + 1) << i;
  }
  EXPECT_EQ(hit({55, 45}), int(kGripBody));       // the picture
  // The top-left handle ends at y 38 and the left-middle one starts at 47, so y 45 hits neither.
  EXPECT_EQ(hit({45, 45}), int(kGripBody));       // the band between two handles
}

TEST_F(SizeableTurtleTest, TheBottomRightHandleGrowsThePictureKeepingItsCorner) {
  tSizeableTurtle* f = Float(30, 20);
  const QPoint handle = f->Handles()[kGripBottomRight - 1].center();
  Press(handle);
  EXPECT_EQ(f->Grip(), kGripBottomRight);
  DragTo(handle + QPoint(10, 5));
  Release(handle + QPoint(10, 5));
  EXPECT_EQ(f->Inner(), QRect(50, 40, 40, 25));
  // The picture is drawn stretched into the grown rectangle.
  const QImage shot = Shot();
  // The old picture ended at (79, 59), so green here shows that it was stretched and not just
  // framed larger.
  EXPECT_EQ(shot.pixel(88, 63), qRgb(0, 200, 0));
  EXPECT_EQ(f->Grip(), kGripNone);
}

TEST_F(SizeableTurtleTest, DraggingInwardPastTheOtherSideStopsAtNoPictureWithTheFrameShown) {
  tSizeableTurtle* f = Float(30, 20);
  const QPoint handle = f->Handles()[kGripTopLeft - 1].center();
  Press(handle);
  DragTo(handle + QPoint(100, 100));
  Release(handle + QPoint(100, 100));
  // The size stops at 0 and doesn't turn negative, which leaves just the two margins of 7 pixels.
  EXPECT_EQ(f->bounds.size(), QSize(14, 14));
  EXPECT_EQ(f->Inner().size(), QSize(0, 0));
  // The handles are still drawn, black.
  const QImage shot = Shot();
  const QPoint h = f->Handles()[0].center();
  EXPECT_EQ(shot.pixel(h), qRgb(0, 0, 0));
}

TEST_F(SizeableTurtleTest, ACtrlPressOnTheBodyStampsThenTheBodyMovesWithoutItsFrame) {
  tSizeableTurtle* f = Float(30, 20);
  // Still white, because the picture floats above the background and is not drawn into it.
  EXPECT_EQ(screen_->PixelColor(60, 50), 0xFFFFFFu);
  Press({60, 50}, Qt::ControlModifier);
  EXPECT_EQ(screen_->PixelColor(60, 50), 0x00C800u);
  DragTo({100, 90});
  // The press was 10 pixels right of and below the corner, and the drag keeps that distance: 100 -
  // 10 = 90 and 90 - 10 = 80.
  EXPECT_EQ(f->Inner().topLeft(), QPoint(90, 80));
  // No frame or handles while the body moves.
  QImage shot = Shot();
  EXPECT_NE(shot.pixel(f->Handles()[0].center()), qRgb(0, 0, 0));
  Release({100, 90});
  shot = Shot();
  EXPECT_EQ(shot.pixel(f->Handles()[0].center()), qRgb(0, 0, 0));
  // The stamp stays where the picture was.
  EXPECT_EQ(screen_->PixelColor(60, 50), 0x00C800u);
}

TEST_F(SizeableTurtleTest, ARightPressDoesNothing) {
  tSizeableTurtle* f = Float(30, 20);
  const QRect before = f->bounds;
  Press({60, 50}, Qt::NoModifier, Qt::RightButton);
  EXPECT_EQ(f->Grip(), kGripNone);
  // A move with the right button held must not drag either, since the press took no grip.
  Send(screen_, QEvent::MouseMove, {90, 90}, Qt::NoButton, Qt::RightButton);
  EXPECT_EQ(f->bounds, before);
}

TEST_F(SizeableTurtleTest, AnEmptyPictureKeepsScaleOneAndCopiesNothing) {
  tScopedMemoryClipboard memory;
  tSizeableTurtle* f = Float(0, 0);
  EXPECT_EQ(f->bounds.size(), QSize(14, 14));
  EXPECT_FALSE(f->CopyToClipboard());
  EXPECT_TRUE(memory.Service().Items().empty());
  // The handles take pixels 0 to 5 and 8 to 13 of the 14, so (7, 7) falls in the gap between them
  // and counts as the body.
  EXPECT_EQ(f->HitTest(7, 7), kGripBody);
}

TEST_F(SizeableTurtleTest, HandleCursorsFollowTheHitCodes) {
  tSizeableTurtle* f = Float(30, 20);
  // Indexed by hit code, from no grip at 0 to the body at 9. Opposite handles share a cursor, for
  // example codes 1 and 4.
  const int32_t expected[10] = {10, -8, -6, -6, -8, -7, -9, -7, -9, 22};
  for (uint8_t g = 0; g <= kGripBody; ++g) EXPECT_EQ(GripCursor(g), expected[g]);
  int32_t cursor = 0;
  const QPoint rel = f->Handles()[kGripRightMiddle - 1].center() - f->bounds.topLeft();
  EXPECT_TRUE(f->HandleCursor(rel, cursor));
  EXPECT_EQ(cursor, -9);
}

// --- the selection commands and the keys, through the image layer ---

class SelectionTest : public SizeableTurtleTest {
 protected:
  // As members, both replacements are in place before SetUp and last until after TearDown.
  tScopedService<tScreenPictureServices> pictures_{ScreenPictureServicesSlot(),
                                                   LogoScreenPictureServices()};
  tScopedMemoryClipboard memory_;

  // The green square 10..19 cut out, floating.
  void Cut() {
    Ok("ask \"p [setbgLineColour [0 200 0] bgfilledrectangle [10 10 10 10]]");
    // Logo coordinates count from the page's centre at pixel (100, 75) with y upwards: -95 gives
    // 100 - 95 = 5, and 70 gives 75 - 70 = 5. The cut is wider than the square, so it has a white
    // margin.
    Ok("ask \"p [createselection [[-95 70] [-80 55]]]");  // pixels (5, 5) to (20, 20)
  }
  // Lets the processes the keys started run.
  void Key(int key, Qt::KeyboardModifiers m, bool taken = true) {
    // A failed ASSERT leaves just this helper; the calling test goes on.
    ASSERT_NE(FloatingPicture(), nullptr);
    EXPECT_EQ(FloatingPicture()->KeyDown(key, m), taken) << key;
    WaitForProcesses();
  }
};

TEST_F(SelectionTest, TheCutIsErasedToTheBackgroundOnlyThere) {
  Ok("ask \"p [setbgLineColour [200 0 0] bgfilledrectangle [30 30 10 10]]");
  Cut();
  ASSERT_NE(FloatingPicture(), nullptr);
  EXPECT_EQ(screen_->PixelColor(15, 15), 0xFFFFFFu);
  // PixelColor has red in its lowest byte, unlike qRgb, so [200 0 0] reads as 0x0000C8. This
  // square lies outside the cut and must survive it.
  EXPECT_EQ(screen_->PixelColor(35, 35), 0x0000C8u);
  EXPECT_EQ(FormKeyHook(), FloatingPicture());
  // It floats at the corner of the cut, the picture shown.
  EXPECT_EQ(FloatingPicture()->Inner().topLeft(), QPoint(5, 5));
  EXPECT_EQ(Shot().pixel(15, 15), qRgb(0, 200, 0));
}

TEST_F(SelectionTest, KeysStampDiscardCopyAndCut) {
  struct tCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool floats;   // still floating afterwards
    bool stamped;  // the picture is back in the background
    bool copied;
  };
  // The modifiers decide as much as the key: Delete alone discards, while with Shift it copies
  // first.
  const tCase cases[] = {
      {Qt::Key_Return, Qt::NoModifier, false, true, false},
      {Qt::Key_Escape, Qt::NoModifier, false, true, false},
      {Qt::Key_Delete, Qt::NoModifier, false, false, false},
      {Qt::Key_C, Qt::ControlModifier, true, false, true},
      {Qt::Key_Insert, Qt::ControlModifier, true, false, true},
      {Qt::Key_X, Qt::ControlModifier, false, false, true},
      {Qt::Key_Delete, Qt::ShiftModifier, false, false, true},
  };
  for (const tCase& c : cases) {
    Ok("ask \"p [cleanbgpicture]");
    // Without this, an image copied by an earlier case would count as copied in the next one.
    memory_.Service().SetFormats({});
    Cut();
    Key(c.key, c.modifiers);
    EXPECT_EQ(FloatingPicture() != nullptr, c.floats) << c.key;
    EXPECT_EQ(screen_->PixelColor(15, 15), c.stamped ? 0x00C800u : 0xFFFFFFu) << c.key;
    EXPECT_EQ(Clipboard().HasImageData(), c.copied) << c.key;
    EXPECT_EQ(FormKeyHook() != nullptr, c.floats) << c.key;
    // The copy cases leave the picture floating. The next createselection would stamp it onto the
    // page just cleaned.
    EndFloatingPicture(false);
  }
  // One more picture, which has to survive the keys that are not taken. Return with Alt and Delete
  // with Ctrl are among them, though both keys act without a modifier.
  Cut();
  for (int key : {int(Qt::Key_A), int(Qt::Key_Space)}) Key(key, Qt::NoModifier, false);
  Key(Qt::Key_Return, Qt::AltModifier, false);
  Key(Qt::Key_Delete, Qt::ControlModifier, false);
  EXPECT_NE(FloatingPicture(), nullptr);
}

TEST_F(SelectionTest, FinishSelectionAndASecondSelectionStampTheFirst) {
  Cut();
  Ok("finishselection \"true");
  EXPECT_EQ(FloatingPicture(), nullptr);
  EXPECT_EQ(screen_->PixelColor(15, 15), 0x00C800u);
  Cut();
  Ok("finishselection \"false");
  EXPECT_EQ(screen_->PixelColor(15, 15), 0xFFFFFFu);
  Cut();
  // Pixels (100, 75) to (110, 85), well away from the first cut, so the green at (15, 15) can only
  // come from stamping the first picture.
  Ok("ask \"p [createselection [[0 0] [10 -10]]]");
  EXPECT_EQ(screen_->PixelColor(15, 15), 0x00C800u);
  // finishselection without a floating picture does nothing.
  Ok("finishselection \"true");
  // The call before ended the second selection, so this one finds nothing floating and must still
  // succeed.
  Ok("finishselection \"true");
}

TEST_F(SelectionTest, ItsScreensEndDiscardsIt) {
  Cut();
  // The screen goes while its picture floats, and both globals must be cleared with it. The
  // pointer dangles from here on, so nothing below or in this fixture's TearDown may use it.
  delete screen_;
  EXPECT_EQ(FloatingPicture(), nullptr);
  EXPECT_EQ(FormKeyHook(), nullptr);
  WaitForProcesses();
}

TEST_F(SelectionTest, BadInputs) {
  EXPECT_EQ(Run("ask \"p [createselection \"a]"), erExpectList);
  EXPECT_EQ(Run("ask \"p [createselection [1 2 3 4 5]]"), erBadStructure);
  // Input that is refused must not leave a half-made selection behind.
  EXPECT_EQ(FloatingPicture(), nullptr);
}

}  // namespace
