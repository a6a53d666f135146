// The shape graphic in image mode: frame sets by heading and by number, the animation's steps,
// hit tests, taking a new image.
#include "turtles/LogoGraphic.h"

#include "platform/Canvas.h"
#include "tests/turtles/TurtlesTestSupport.h"
#include "turtles/Dib.h"

using namespace fixtures;
using namespace turtlestest;

namespace {

// Frame sets of n pictures each, every picture 4 x 2 with the delay 100 and its own hot spot.
tLogoImage* Frames(int sets, int pictures, uint8_t style, long double zero = 0, uint8_t loop = 1) {
  // tNewValue keeps the unfinished image until Take hands it to the caller, so an exception on the
  // way does not leak it. Each frame set is passed to the image in the same way.
  tNewValue<tLogoImage> image(new tLogoImage());
  image->info = tImageInfo{style, zero, loop};
  for (int s = 0; s < sets; ++s) {
    tNewValue<tLogoFrame> frame(new tLogoFrame());
    // The hot spot (s, p) names the frame set and the picture, so GetHotspot tells a test which
    // one is shown. The mask hides only the top left pixel.
    for (int p = 0; p < pictures; ++p)
      frame->Add(tLogoPicture::FromImages(Pattern(4, 2), 100, QPoint(s, p),
                                          MaskFromImage(Art({"w...", "...."}))));
    image->AddFrameSet(frame.Take());
  }
  return image.Take();
}

// Stands in for the timer: it records what the graphic asks for and never calls NextFrame itself.
class tPlan : public tShapeAnimation {
 public:
  void Schedule(uint32_t delay, tLogoGraphic* graphic, void* page) override {
    // The pending flag is what makes Draw ask for a step. Clearing it here means that painting
    // again does not schedule the same step twice.
    delays.push_back(delay);
    graphic->SetStepPending(false);
  }
  void Unschedule(tLogoGraphic*) override { ++removed; }
  std::vector<uint32_t> delays;
  int removed = 0;
};

class tOwner : public tShapeOwner {
 public:
  long double Heading() const override { return 0; }
  // Keeps the reported rectangles in order, so that a test can look at the first one.
  void ShapeBoundsChanged(const QRect& r) override { bounds.push_back(r); }
  std::vector<QRect> bounds;
};

}  // namespace

TEST(Graphic, EightFrameSetsFollowTheHeading) {
  tHeld<tLogoImage> image(Frames(8, 1, kStyleHeading));
  tLogoGraphic g;
  g.SetImage(image.get());
  struct tCase {
    // Eight sets cover 45 degrees each, centred on their direction: set 0 runs from 337.5 up to
    // but not including 22.5. Headings are first brought into one turn, so -90 is 270, which is
    // set 6, and 765 is 45, which is set 1.
    long double heading;
    int32_t frameSet;
  } cases[] = {{0, 0}, {337.5L, 0}, {359, 0}, {22.4L, 0}, {22.5L, 1}, {90, 2}, {-90, 6}, {720 + 45, 1}};
  for (const tCase& c : cases) {
    g.UpdateForHeading(c.heading);
    EXPECT_EQ(g.Current().frameSet, c.frameSet) << double(c.heading);
    EXPECT_EQ(g.GetHotspot(), QPoint(c.frameSet, 0));
  }
  EXPECT_TRUE(g.UpdateForHeading(180));   // another frame set: redraw
  EXPECT_FALSE(g.UpdateForHeading(181));  // the same
  // The 90 is the heading at which set 0 is shown. Heading 0 then lies at -90 from it, which is
  // 270 / 45 = set 6.
  tHeld<tLogoImage> turned(Frames(8, 1, kStyleHeading, 90));
  g.SetImage(turned.get());
  g.UpdateForHeading(90);
  EXPECT_EQ(g.Current().frameSet, 0);
  g.UpdateForHeading(0);
  EXPECT_EQ(g.Current().frameSet, 6);
}

TEST(Graphic, FrameNumbersInFrameStyle) {
  tHeld<tLogoImage> image(Frames(4, 2, kStyleFrame));
  tLogoGraphic g;
  g.SetImage(image.get());
  EXPECT_FALSE(g.HeadingMode());
  // Numbers wrap round the four sets: -1 becomes 3, and 6 below becomes 2. The result tells
  // whether the shown set has changed.
  EXPECT_TRUE(g.SetFrame(-1));
  EXPECT_EQ(g.Current().frameSet, 3);
  EXPECT_FALSE(g.SetFrame(3));  // unchanged
  EXPECT_TRUE(g.SetFrame(6));
  EXPECT_EQ(g.Current().frameSet, 2);
  EXPECT_FALSE(g.UpdateForHeading(90));  // not by heading
  // Chooses the picture inside the current set 2, so the hot spot becomes (2, 1).
  EXPECT_TRUE(g.SetFrameItem(1));
  EXPECT_EQ(g.Current().picture, 1);
  EXPECT_EQ(g.GetHotspot(), QPoint(2, 1));
  EXPECT_EQ(g.FrameItemCount(), 2);
  EXPECT_EQ(g.FrameSetCount(), 4);
  tHeld<tLogoImage> headings(Frames(4, 1, kStyleHeading));
  g.SetImage(headings.get());
  EXPECT_FALSE(g.SetFrame(2));  // in heading style the number does nothing
}

TEST(Graphic, ANewImageOfFrameStyleKeepsTheFrameSet) {
  tHeld<tLogoImage> first(Frames(4, 1, kStyleFrame)), second(Frames(3, 1, kStyleFrame)),
      small(Frames(2, 1, kStyleFrame)), heading(Frames(3, 1, kStyleHeading));
  tLogoGraphic g;
  g.SetImage(first.get());
  g.SetFrame(2);
  g.SetImage(second.get());
  // Set 2 exists among the three sets of the new image, so it stays. The image with two sets below
  // does not have it, and the graphic falls back to set 0.
  EXPECT_EQ(g.Current().frameSet, 2);
  g.SetImage(small.get());  // index 2 is past its end
  EXPECT_EQ(g.Current().frameSet, 0);
  g.SetImage(second.get());
  g.SetFrame(2);
  // This image also has a set 2, but in heading style the set comes from the heading and the
  // earlier number is not kept.
  g.SetImage(heading.get());
  EXPECT_EQ(g.Current().frameSet, 0);
  EXPECT_TRUE(g.HeadingMode());
  g.SetImage(first.get());  // the shape was in heading mode
  EXPECT_EQ(g.Current().frameSet, 0);
}

TEST(Graphic, TheAnimationLoopsOrStopsOnTheLastPicture) {
  for (uint8_t loop : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(loop);
    tHeld<tLogoImage> image(Frames(1, 3, kStyleFrame, 0, loop));
    tLogoGraphic g;
    tOwner owner;
    g.owner = &owner;
    g.anchor = QPoint(50, 60);
    g.SetImage(image.get());
    g.SetAnimation(true);
    std::vector<int32_t> shown;
    for (int i = 0; i < 5; ++i) {
      // The test makes the steps itself, since no animation plan is installed here.
      g.NextFrame();
      shown.push_back(g.Current().picture);
    }
    // Picture 0 is shown at the start, so the list begins with the result of the first step.
    // Without the loop, further steps stay on picture 2.
    const std::vector<int32_t> expected =
        loop ? std::vector<int32_t>{1, 2, 0, 1, 2} : std::vector<int32_t>{1, 2, 2, 2, 2};
    EXPECT_EQ(shown, expected);
    ASSERT_FALSE(owner.bounds.empty());
    // The first report comes from the step to picture 1. Its hot spot is (0, 1), which moves the
    // corner from (50, 60) to (50, 59).
    EXPECT_EQ(owner.bounds.front(), QRect(QPoint(50, 59), QSize(4, 2)));  // anchor - hot spot
  }
}

TEST(Graphic, PaintingSchedulesTheNextStepWithTheDelayScale) {
  tPlan plan;
  InstallShapeAnimation(&plan);
  tHeld<tLogoImage> image(Frames(1, 3, kStyleFrame));
  tLogoGraphic g;
  g.SetImage(image.get());
  QImage page = NewRgbImage(20, 20, qRgb(255, 255, 255));
  Canvas canvas(page);
  g.Draw(canvas, QRect(0, 0, 4, 2));
  EXPECT_TRUE(plan.delays.empty());  // not animating
  g.SetAnimation(true);
  g.Draw(canvas, QRect(0, 0, 4, 2));
  g.Draw(canvas, QRect(0, 0, 4, 2));  // no step pending any more
  // The braces make a vector with one element of value 100, not one with 100 elements. It shows
  // that only the first of the two paintings scheduled a step.
  EXPECT_EQ(plan.delays, std::vector<uint32_t>{100});
  // A new scale withdraws the step already scheduled and makes the next painting ask again, now
  // with 100 * 0.5 = 50.
  g.SetDelayScale(0.5L);
  EXPECT_EQ(plan.removed, 1);
  g.Draw(canvas, QRect(0, 0, 4, 2));
  EXPECT_EQ(plan.delays.back(), 50u);
  g.SetAnimation(false);
  EXPECT_EQ(plan.removed, 2);
  // A still shape of one picture is never scheduled.
  tHeld<tLogoImage> still(Frames(1, 1, kStyleFrame));
  tLogoGraphic s;
  s.SetImage(still.get());
  s.SetAnimation(true);
  s.Draw(canvas, QRect(0, 0, 4, 2));
  // Still the delays 100 and 50 from the first graphic; the still shape has added none.
  EXPECT_EQ(plan.delays.size(), 2u);
  // The installed pointer refers to a local object, so it has to be withdrawn before plan goes out
  // of scope.
  InstallShapeAnimation(nullptr);
}

TEST(Graphic, HitTestsSeeThroughTransparentPixels) {
  tHeld<tLogoImage> image(Frames(1, 1, kStyleFrame));
  tLogoGraphic g;
  g.SetImage(image.get());
  const QRect rect(10, 10, 4, 2);
  EXPECT_FALSE(g.HitTest(rect, QPoint(10, 10)));  // transparent
  EXPECT_TRUE(g.HitTest(rect, QPoint(11, 10)));
  EXPECT_FALSE(g.HitTest(rect, QPoint(20, 10)));
  // The whole rectangle now counts as a hit, so the transparent corner is hit too.
  g.wholeRectHit = true;
  EXPECT_TRUE(g.HitTest(rect, QPoint(10, 10)));
  g.clipToRange = true;
  // The range starts at x = 11 and leaves out the point (10, 10). It limits hits even while
  // wholeRectHit is set.
  g.rangeRect = QRect(11, 10, 10, 10);
  EXPECT_FALSE(g.HitTest(rect, QPoint(10, 10)));
  g.wholeRectHit = false;
  g.clipToRange = false;
  g.SetScale(2, 2);
  EXPECT_FALSE(g.HitTest(QRect(10, 10, 8, 4), QPoint(10, 10)));
  // Points are scaled back to the picture before the mask is asked: (14, 11) lies (4, 1) inside
  // the rectangle, which is pixel (2, 0) and opaque.
  EXPECT_TRUE(g.HitTest(QRect(10, 10, 8, 4), QPoint(14, 11)));
}

TEST(Graphic, DrawingClipsToTheShownRange) {
  tHeld<tLogoImage> image(Frames(1, 1, kStyleFrame));
  tLogoGraphic g;
  g.SetImage(image.get());
  QImage page = NewRgbImage(10, 10, qRgb(255, 255, 255));
  Canvas canvas(page);
  g.clipToRange = true;
  // A width of 3 covers the columns 0 to 2, so column 2 is the last one painted and column 3 keeps
  // the white of the page.
  g.rangeRect = QRect(0, 0, 3, 10);
  g.Draw(canvas, QRect(0, 0, 4, 2));
  EXPECT_EQ(page.pixel(2, 1), Pattern(4, 2).pixel(2, 1));
  EXPECT_EQ(page.pixel(3, 1) & 0xFFFFFF, 0xFFFFFFu);  // outside the range
  EXPECT_EQ(canvas.ClipRect(), page.rect());           // the clip is given back
}

TEST(Graphic, VectorShapesWaitForTheirUnit) {
  tLogoGraphic g;
  tHeld<tLogoList> list(tLogoList::CreateFromText("[fd 10]", false));
  ExpectError([&] { g.SetDrawingLists(list.get(), nullptr, nullptr, nullptr); }, erDoNotKnowHowTo);
  // The failed call must not leave the graphic switched to vector mode.
  EXPECT_FALSE(g.VectorMode());
}

TEST(Graphic, TheFrameShownAsAnImage) {
  tHeld<tLogoImage> image(Frames(2, 2, kStyleFrame));
  tLogoGraphic g;
  g.SetImage(image.get());
  g.SetFrame(1);
  g.SetFrameItem(1);
  tHeld<tLogoImage> frame(g.CurrentFrameAsImage(QRect(0, 0, 8, 4)));
  EXPECT_EQ(frame->PictureSize({}), QSize(8, 4));
  // Set 1 and picture 1 give the hot spot (1, 1). It stays the same although the picture is now
  // twice as large.
  EXPECT_EQ(frame->PictureHotspot({}), QPoint(1, 1));
  EXPECT_EQ(frame->info.style, kStyleFrame);
  // The one transparent pixel of the 4 x 2 picture covers (0, 0) to (1, 1) at double size.
  EXPECT_FALSE(frame->IsOpaqueAt(QPoint(1, 1), {}));
  // Making the copy leaves the graphic's own image in place: the very same object is returned.
  EXPECT_EQ(g.ShapeValue(), image.get());
}
