// Drawing lists placed on a page: the transform's items, bounds and hot spot, the pixels they
// paint, the hit test and the pictures rendered from them.
#include <QImage>
#include <memory>

#include "platform/Canvas.h"
#include "tests/turtles/DrawingTestSupport.h"
#include "turtles/DrawingListPicture.h"

namespace {

using drawingtest::tDrawingTest;

class DrawingPaint : public tDrawingTest {
 protected:
  // A list compiled and transformed to the origin with the scale and angle.
  std::unique_ptr<tDrawingList> Placed(const std::string& text, RealPoint origin = {50, 50},
                                       RealPoint scale = {1, 1}, treal angle = 0) {
    std::unique_ptr<tDrawingList> list(
        tDrawingList::CreateCompiled(V(text), DefaultFontRec(), nullptr, scale, angle, origin));
    return list;
  }
  // The transformed item of a kind (the first), or an item of kind 0.
  static intDrawingItem ItemOfKind(tDrawingList& list, uint8_t kind) {
    for (const intDrawingItem& item : list.Transformed().items)
      if (item.kind == kind) return item;
    return {};
  }
  static QImage White(int w = 100, int h = 100) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
  }
  static int CountNot(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF)) ++n;
    return n;
  }
};

TEST_F(DrawingPaint, BoundsSizeAndHotSpot) {
  auto list = Placed("[rt 90 fd 20]", {50, 50});
  // The line's pixels widened by the pen's margin (width 1: one pixel).
  EXPECT_EQ(list->Bounds(), (tIntRect{49, 49, 72, 52}));
  EXPECT_EQ(list->Size(), (tIntPoint{23, 3}));
  EXPECT_EQ(list->HotSpot(), (tIntPoint{1, 1}));
  EXPECT_EQ(list->MarginRect(), (tIntRect{45, 45, 76, 56}));
  EXPECT_FALSE(list->Empty());
  // Scaled and turned about the origin; the pen is scaled too, and its margin with it.
  list->Transform({50, 50}, {2, 2}, 90);
  EXPECT_EQ(list->Bounds(), (tIntRect{48, 48, 53, 93}));
  EXPECT_EQ(list->HotSpot(), (tIntPoint{2, 2}));
}

TEST_F(DrawingPaint, NothingDrawnHasNoBounds) {
  auto colourOnly = Placed("[setpencolour 4 point 0]");
  auto settingsOnly = Placed("[setpencolour 4]");
  EXPECT_TRUE(settingsOnly->Empty());
  EXPECT_EQ(settingsOnly->Size(), (tIntPoint{0, 0}));
  EXPECT_EQ(settingsOnly->Bounds(), tIntRect{});
  EXPECT_EQ(settingsOnly->MarginRect(), tIntRect{});
  EXPECT_EQ(settingsOnly->HotSpot(), (tIntPoint{0, 0}));
  EXPECT_FALSE(colourOnly->Empty());
  tRenderedDrawing picture;
  EXPECT_FALSE(RenderDrawing(V("[]"), false, false, picture));
  EXPECT_FALSE(RenderDrawing(V("[setpencolour 4 rt 90]"), false, false, picture));
}

TEST_F(DrawingPaint, ANewCompileIsTransformedAgainUnderTheSameKey) {
  tDrawingList list;
  list.Compile(V("[fd 10]"), nullptr, DefaultFontRec());
  list.Transform({50, 50}, {1, 1}, 0);
  const tIntRect before = list.Bounds();
  list.Transform({50, 50}, {1, 1}, 0);
  EXPECT_EQ(list.Bounds(), before);
  list.Compile(V("[fd 30]"), nullptr, DefaultFontRec());
  list.Transform({50, 50}, {1, 1}, 0);
  EXPECT_EQ(list.Bounds(), (tIntRect{49, 19, 52, 52}));
  list.Transform({50, 60}, {1, 1}, 0);
  EXPECT_EQ(list.Bounds(), (tIntRect{49, 29, 52, 62}));
}

TEST_F(DrawingPaint, TurnedEllipses) {
  // A circle stays a circle at any angle.
  auto circle = Placed("[circle 10]", {50, 50}, {1, 1}, 30);
  EXPECT_EQ(ItemOfKind(*circle, dkEllipse).k, 5);
  EXPECT_EQ(ItemOfKind(*circle, dkPath).kind, 0);
  // An ellipse at 30 degrees becomes its outline's path.
  auto slanted = Placed("[ellipse [20 10]]", {50, 50}, {1, 1}, 30);
  EXPECT_EQ(ItemOfKind(*slanted, dkEllipse).kind, 0);
  EXPECT_GT(ItemOfKind(*slanted, dkPath).count, 10u);
  auto filled = Placed("[filledellipse [20 10]]", {50, 50}, {1, 1}, 30);
  EXPECT_GT(ItemOfKind(*filled, dkPolygon).count, 10u);
  // At 90 degrees it stays an ellipse with its half sizes exchanged; at 180 they stay.
  auto upright = Placed("[ellipse [20 10]]", {50, 50}, {1, 1}, 90);
  const intDrawingItem e = ItemOfKind(*upright, dkEllipse);
  EXPECT_EQ(e.k, 5);
  EXPECT_EQ(e.j, 10);
  EXPECT_EQ(upright->Bounds(), (tIntRect{44, 39, 57, 62}));
  const intDrawingItem back = ItemOfKind(*Placed("[rt 90 ellipse [20 10]]", {50, 50}, {1, 1}, 90),
                                         dkEllipse);
  EXPECT_EQ(back.k, 10);
  EXPECT_EQ(back.j, 5);
  // The heading the ellipse was drawn at counts as well.
  EXPECT_EQ(ItemOfKind(*Placed("[rt 60 ellipse [20 10]]", {50, 50}, {1, 1}, 30), dkEllipse).j,
            10);
}

TEST_F(DrawingPaint, ScaledWidthsAndDots) {
  auto thin = Placed("[fd 10]", {50, 50}, {0.3L, 0.3L});
  EXPECT_EQ(ItemOfKind(*thin, dkPenWidth).value, 1);
  auto wide = Placed("[setpenwidth 4 fd 10]", {50, 50}, {3, 0.5L});
  EXPECT_EQ(ItemOfKind(*wide, dkPenWidth).value, 2);
  // A dot takes the x factor only.
  auto dot = Placed("[point 5]", {50, 50}, {2, 0.5L});
  EXPECT_EQ(ItemOfKind(*dot, dkDot).k, 10);
  EXPECT_EQ(dot->Size(), (tIntPoint{11, 11}));
}

TEST_F(DrawingPaint, ADotOfOnePixel) {
  auto list = Placed("[setpencolour [255 0 0] point 1]", {10, 10});
  QImage image = White();
  Canvas canvas(image);
  list->PaintClipped(canvas, list->Bounds());
  EXPECT_EQ(CountNot(image, 0xFFFFFF), 1);
  EXPECT_EQ(image.pixel(10, 10) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(DrawingPaint, PaintsWhereTheRectangleSays) {
  auto list = Placed("[setpencolour [0 0 255] rt 90 fd 10]", {50, 50});
  QImage image = White();
  Canvas canvas(image);
  const tIntRect b = list->Bounds();
  // Moved by (-40, -40): the line lies from (10, 10) to (19, 10) (its end pixel left out).
  list->PaintClipped(canvas, {b.left - 40, b.top - 40, b.right - 40, b.bottom - 40});
  EXPECT_EQ(image.pixel(10, 10) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image.pixel(19, 10) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image.pixel(50, 50) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(CountNot(image, 0xFFFFFF), 10);
}

TEST_F(DrawingPaint, PaintingKeepsTheCanvasClip) {
  auto list = Placed("[setpenwidth 3 rt 90 fd 60]", {20, 50});
  QImage image = White();
  Canvas canvas(image);
  canvas.SetClipRect(QRect(0, 0, 40, 100));
  list->PaintClipped(canvas, list->Bounds());
  EXPECT_EQ(canvas.ClipRect(), QRect(0, 0, 40, 100));
  EXPECT_NE(image.pixel(30, 50) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(image.pixel(60, 50) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(DrawingPaint, PolygonsFillWithTheFill) {
  auto list = Placed("[setpencolour [255 0 0] setfillcolour [0 255 0] polygon [repeat 4 [fd 20 rt 90]]]",
                     {50, 50});
  QImage image = White();
  Canvas canvas(image);
  list->PaintClipped(canvas, list->Bounds());
  EXPECT_EQ(image.pixel(60, 40) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(image.pixel(50, 40) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.pixel(75, 40) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(DrawingPaint, HitsNearLines) {
  auto thin = Placed("[rt 90 fd 20]", {50, 50});
  // Tolerance 4 and half the pen: 3 pixels beside hits, 5 misses.
  EXPECT_TRUE(thin->HitTest({60, 53}));
  EXPECT_TRUE(thin->HitTest({60, 47}));
  EXPECT_FALSE(thin->HitTest({60, 55}));
  // Past the ends the sum of the distances to them decides.
  EXPECT_TRUE(thin->HitTest({72, 50}));
  EXPECT_FALSE(thin->HitTest({76, 50}));
  auto wide = Placed("[setpenwidth 5 rt 90 fd 20]", {50, 50});
  // Tolerance 1 and half the pen (2.5): 3 pixels beside hits, 4 misses.
  EXPECT_TRUE(wide->HitTest({60, 53}));
  EXPECT_FALSE(wide->HitTest({60, 54}));
}

TEST_F(DrawingPaint, HitsInsideFilledShapes) {
  auto square = Placed("[polygon [repeat 4 [fd 20 rt 90]]]", {50, 50});
  EXPECT_TRUE(square->HitTest({60, 40}));
  EXPECT_TRUE(square->HitTest({51, 31}));
  EXPECT_FALSE(square->HitTest({74, 40}));
  EXPECT_FALSE(square->HitTest({60, 54}));
  // A point level with two corners: one crossing inside, two beyond the far corner.
  auto diamond = Placed("[rt 45 polygon [repeat 4 [fd 20 rt 90]]]", {50, 50});
  EXPECT_TRUE(diamond->HitTest({60, 50}));
  EXPECT_TRUE(diamond->HitTest({76, 50}));
  EXPECT_FALSE(diamond->HitTest({82, 50}));
  EXPECT_FALSE(diamond->HitTest({46, 50}));
  auto ring = Placed("[circle 40]", {50, 50});
  EXPECT_FALSE(ring->HitTest({50, 50}));
  EXPECT_TRUE(ring->HitTest({70, 50}));
  EXPECT_TRUE(ring->HitTest({50, 32}));
  auto disc = Placed("[filledcircle 40]", {50, 50});
  EXPECT_TRUE(disc->HitTest({50, 50}));
  EXPECT_FALSE(disc->HitTest({50, 74}));
  auto dot = Placed("[point 6]", {50, 50});
  EXPECT_TRUE(dot->HitTest({54, 50}));
  EXPECT_FALSE(dot->HitTest({55, 50}));
}

TEST_F(DrawingPaint, LabelsMeasuredPaintedAndHit) {
  auto list = Placed("[setpencolour [0 0 255] label Hello]", {20, 40});
  const intDrawingItem label = ItemOfKind(*list, dkLabel);
  ASSERT_EQ(label.count, 2u);
  const tTransformedDrawing t = list->Transformed();
  const tIntPoint tl = t.points[label.first], br = t.points[label.first + 1];
  EXPECT_EQ(tl, (tIntPoint{20, 40}));
  EXPECT_GT(br.x, 30);
  EXPECT_GT(br.y, 45);
  EXPECT_EQ(list->Bounds(), (tIntRect{20, 40, br.x + 1, br.y + 1}));
  EXPECT_TRUE(list->HitTest({22, 42}));
  EXPECT_FALSE(list->HitTest({18, 42}));
  QImage image = White();
  Canvas canvas(image);
  list->PaintClipped(canvas, list->Bounds());
  int blue = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const QRgb p = image.pixel(x, y) & 0xFFFFFF;
      if (p == 0x0000FF) ++blue;
      EXPECT_TRUE(p == 0x0000FF || p == 0xFFFFFF) << x << "," << y;
      if (p != 0xFFFFFF) {
        EXPECT_GE(x, tl.x);
        EXPECT_LT(x, br.x);
      }
    }
  EXPECT_GT(blue, 10);
}

TEST_F(DrawingPaint, PicturesWithMaskAndCrop) {
  tRenderedDrawing picture;
  // Bounds 20 wide: the line from 0 to 17 and one pixel of margin on each side.
  ASSERT_TRUE(RenderDrawing(V("[setpencolour [255 255 255] rt 90 fd 17]"), false, false, picture));
  EXPECT_EQ(picture.image.width(), 20);
  EXPECT_EQ(picture.hotSpot, (tIntPoint{1, 1}));
  EXPECT_EQ(picture.image.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(picture.image.pixel(0, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(picture.mask.pixel(1, 1) & 0xFFFFFF, 0u);
  EXPECT_EQ(picture.mask.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  ASSERT_TRUE(RenderDrawing(V("[setpencolour [255 255 255] rt 90 fd 17]"), false, true, picture));
  EXPECT_EQ(picture.image.width(), 18);
  EXPECT_EQ(picture.image.height(), 1);
  EXPECT_EQ(picture.hotSpot, (tIntPoint{1, 1}));
  EXPECT_EQ(picture.image.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(picture.mask.pixel(0, 0) & 0xFFFFFF, 0u);
}

TEST_F(DrawingPaint, PictureErrors) {
  tRenderedDrawing picture;
  try {
    RenderDrawing(V("fd"), false, false, picture);
    ADD_FAILURE();
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erExpectList);
  }
  // Far bigger than any picture: an error, not a huge bitmap.
  try {
    RenderDrawing(V("[fd 100000 rt 90 fd 100000]"), false, false, picture);
    ADD_FAILURE();
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erMinMax);
  }
}

TEST_F(DrawingPaint, FarPointsSaturate) {
  auto list = Placed("[fd 1e12 rt 90 fd 1e12]", {50, 50});
  EXPECT_EQ(list->Bounds().top, INT32_MIN);
  EXPECT_EQ(list->Bounds().right, INT32_MAX);
  EXPECT_TRUE(list->HitTest({50, 40}));
  EXPECT_FALSE(list->HitTest({60, 40}));
  QImage image = White();
  Canvas canvas(image);
  list->PaintClipped(canvas, {0, 0, 100, 100});
  // Scaled far beyond the page, pen and all.
  list->Transform({50, 50}, {1e9L, 1e9L}, 33);
  list->PaintClipped(canvas, list->Bounds());
  EXPECT_EQ(ItemOfKind(*list, dkPenWidth).value, 1000000000);
}

}  // namespace

#include "core/services/ImageServices.h"
#include "turtles/QtTurtleServices.h"

namespace {

// A cursor from a drawing list: its template evaluated, transparent where nothing is drawn,
// the origin its hot spot; errors name the primitive.
TEST_F(DrawingPaint, CursorPixelsOfADrawing) {
  tPicturePixels picture;
  tLogoList* drawing = tLogoList::Cast(V("[setpencolour [255 0 0] rt 90 fd (2 + 2)]"));
  QtTurtleServices().PictureFromDrawing(drawing, InternName("setmousecursor"), picture);
  EXPECT_EQ(picture.width, 7);
  EXPECT_EQ(picture.height, 3);
  EXPECT_EQ(picture.hotX, 1);
  EXPECT_EQ(picture.hotY, 1);
  ASSERT_EQ(picture.pixels.size(), 21u);
  EXPECT_EQ(picture.pixels[7 + 1], 0xFFFF0000u);
  EXPECT_EQ(picture.pixels[0] >> 24, 0u);
  try {
    QtTurtleServices().PictureFromDrawing(tLogoList::Cast(V("[setpencolour 1]")),
                                          InternName("setmousecursor"), picture);
    ADD_FAILURE();
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erEmptyImage);
    EXPECT_EQ(e.procName, "setmousecursor");
  }
}

}  // namespace
