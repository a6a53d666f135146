// Pictures: the registry's counts, rotation, tint, the picture chunk, drawing through the mask.
#include "turtles/LogoPicture.h"

#include <memory>

#include "platform/Canvas.h"
#include "tests/turtles/TurtlesTestSupport.h"
#include "turtles/Dib.h"
#include "turtles/PayloadReader.h"

using namespace fixtures;
using namespace turtlestest;

namespace {

// The helper takes the hot spot before the delay, the reverse of FromImages. With the default null
// mask, nothing in the picture is hidden.
std::unique_ptr<tLogoPicture> Picture(const QImage& image, QPoint hot = QPoint(), int delay = 0,
                                      const QImage& mask = QImage()) {
  return std::unique_ptr<tLogoPicture>(tLogoPicture::FromImages(image, delay, hot, mask));
}

// The reader works on the string's own bytes, so the picture is built while `chunk` is alive. A
// loading error passes straight through to the test.
std::unique_ptr<tLogoPicture> FromChunk(const std::string& chunk) {
  tMemoryPayloadReader in(chunk.data(), chunk.size());
  return std::unique_ptr<tLogoPicture>(tLogoPicture::CreateFromStream(in));
}

}  // namespace

TEST(BitmapRegistry, CountsEveryBitmapOncePerHolder) {
  // The registry is shared by the whole process, so these tests compare with the count at their
  // start and not with zero.
  const int32_t before = CountSharedBitmaps();
  auto* bitmap = new TDIB(Pattern(2, 2));
  // Two holders of one bitmap: the count rises by one entry, and two releases are needed before
  // the entry goes.
  RetainBitmap(bitmap);
  RetainBitmap(bitmap);
  EXPECT_EQ(CountSharedBitmaps(), before + 1);
  ReleaseBitmap(bitmap);
  EXPECT_EQ(CountSharedBitmaps(), before + 1);  // one holder left
  ReleaseBitmap(bitmap);
  EXPECT_EQ(CountSharedBitmaps(), before);
  // The pointer's bitmap is already gone here, so the registry has to recognise an unknown address
  // without looking into the object.
  ReleaseBitmap(bitmap);  // no longer registered: ignored (and not freed twice)
  EXPECT_EQ(CountSharedBitmaps(), before);
  EXPECT_EQ(CompactSharedBitmaps(), 0);
}

TEST(BitmapRegistry, CopiesShareTheBitmapsAndTheLastPictureFreesThem) {
  const int32_t before = CountSharedBitmaps();
  {
    // The image and the mask are registered separately, hence two entries for one picture.
    auto a = Picture(Pattern(4, 4), QPoint(1, 2), 30, MaskFromImage(Art({"w...", "....", "....", "...w"})));
    EXPECT_EQ(CountSharedBitmaps(), before + 2);
    std::unique_ptr<tLogoPicture> b(a->CreateCopy());
    EXPECT_EQ(CountSharedBitmaps(), before + 2);
    // These compare pointers, not pixels: a copy must hold the very same bitmaps.
    EXPECT_EQ(b->ImageDib(), a->ImageDib());
    EXPECT_EQ(b->MaskDib(), a->MaskDib());
    EXPECT_EQ(b->Hotspot(), QPoint(1, 2));
    EXPECT_EQ(b->delay, 30);
    // With the first picture gone, the copy is the only holder, and its pixels must still be
    // readable.
    a.reset();
    EXPECT_EQ(CountSharedBitmaps(), before + 2);
    EXPECT_EQ(b->Image().pixel(1, 1), Pattern(4, 4).pixel(1, 1));
    EXPECT_EQ(b->Image().pixel(0, 0) & 0xFFFFFF, 0u);  // hidden by the mask: black
    // Only the tinted image is new: the two shared bitmaps and this one make three.
    std::unique_ptr<tLogoPicture> tinted(TintPicture(*b, 0x0000FF));
    EXPECT_EQ(tinted->MaskDib(), b->MaskDib());  // the tint shares the mask
    EXPECT_EQ(CountSharedBitmaps(), before + 3);
  }
  EXPECT_EQ(CountSharedBitmaps(), before);
}

TEST(BitmapRegistry, TenThousandPicturesRegisterAndLeave) {
  const int32_t before = CountSharedBitmaps();
  std::vector<std::unique_ptr<tLogoPicture>> pictures;
  const QImage image = Pattern(2, 2);
  // Sharing comes from copying a picture, not from equal pixels: the same source image registers a
  // new bitmap each time.
  for (int i = 0; i < 10000; ++i) pictures.push_back(Picture(image));
  EXPECT_EQ(CountSharedBitmaps(), before + 10000);
  pictures.clear();
  EXPECT_EQ(CountSharedBitmaps(), before);
}

TEST(RotatePicture, ZeroDegreesKeepsEveryPixel) {
  auto p = Picture(Pattern(9, 7), QPoint(3, 2));
  std::unique_ptr<tLogoPicture> r(RotatePicture(*p, 0));
  EXPECT_TRUE(SamePixels(r->Image(), p->Image()));
  // The source has no mask, so a hidden pixel here would mean the rotation left part of the
  // rectangle uncovered.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_TRUE(r->IsOpaqueAt(QPoint(x, y)));
  EXPECT_EQ(r->Hotspot(), QPoint(3, 2));
}

// The hot spot is the centre of rotation, counted at pixel corners. Pixel (0, 0) has its middle at
// (0.5, 0.5), which is (-4.5, -4.5) from (5, 5); a clockwise quarter turn makes that (4.5, -4.5),
// so it lands at (9.5, 0.5), in pixel (9, 0).
TEST(RotatePicture, NinetyDegreesAboutTheCentreTurnsClockwise) {
  const QImage source = Pattern(10, 10);
  auto p = Picture(source, QPoint(5, 5), 40);
  std::unique_ptr<tLogoPicture> r(RotatePicture(*p, 90));
  EXPECT_EQ(r->Image().pixel(9, 0), source.pixel(0, 0));
  // Every pixel is kept: (x, y) goes to (9 - y, x).
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(r->Image().pixel(9 - y, x), source.pixel(x, y)) << x << "," << y;
      EXPECT_TRUE(r->IsOpaqueAt(QPoint(x, y)));
    }
  EXPECT_EQ(r->delay, 40);
  EXPECT_EQ(r->Size(), QSize(10, 10));
}

// The result keeps the source's rectangle and does not grow to fit. About (0, 0), pixel (x, y)
// goes to (-1 - y, x), left of the edge for every y, so nothing remains visible.
TEST(RotatePicture, AboutTheCornerEverythingLeavesTheRectangle) {
  auto p = Picture(Pattern(10, 10), QPoint(0, 0));
  std::unique_ptr<tLogoPicture> r(RotatePicture(*p, 90));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      EXPECT_FALSE(r->IsOpaqueAt(QPoint(x, y)));
      EXPECT_EQ(r->Image().pixel(x, y) & 0xFFFFFF, 0u);  // uncovered pixels are black
    }
}

// Half a turn about (2, 2) takes (x, y) to (3 - x, 3 - y): the hidden corner (0, 0) moves to (3,
// 3), and the visible (3, 3) takes its place.
TEST(RotatePicture, TheMaskTurnsWithTheImage) {
  const QImage mask = MaskFromImage(Art({"w...", "....", "....", "...."}));
  auto p = Picture(Pattern(4, 4), QPoint(2, 2), 0, mask);
  std::unique_ptr<tLogoPicture> r(RotatePicture(*p, 180));
  EXPECT_FALSE(r->IsOpaqueAt(QPoint(3, 3)));
  EXPECT_TRUE(r->IsOpaqueAt(QPoint(0, 0)));
}

TEST(TintBitmap, BlackWhiteAndMidGrey) {
  const QImage source = Art({".wk", "rgb"});
  struct tCase {
    tColour tint;
    std::vector<QRgb> expected;  // the six pixels
  } cases[] = {
      // black: everything black
      {0x000000, {0, 0, 0, 0, 0, 0}},
      // white: everything white
      {0xFFFFFF, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
  };
  for (const tCase& c : cases) {
    const QImage t = TintBitmap(c.tint, source, QImage());
    // The index runs along rows of three: i = 4 is pixel (1, 1), the green one.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t.pixel(i % 3, i / 3) & 0xFFFFFF, c.expected[size_t(i)]) << i;
  }
  // A pixel of brightness 128 takes exactly the tint colour, bright or dark.
  const QImage grey = Art({"k"});
  // A tColour keeps red in its lowest byte, the reverse of a QRgb: 0x204060 is expected as the
  // pixel 0x604020.
  for (tColour tint : {tColour(0x204060), tColour(0xA0C0E0), tColour(0x0000FF)}) {
    const QRgb expected = LogoColourToRgb(tint) & 0xFFFFFF;
    EXPECT_EQ(TintBitmap(tint, grey, QImage()).pixel(0, 0) & 0xFFFFFF, expected) << std::hex << tint;
  }
  // Black stays black under a dark tint.
  EXPECT_EQ(TintBitmap(0x204060, Art({"."}), QImage()).pixel(0, 0) & 0xFFFFFF, 0u);
  // Pixels the mask hides become black.
  const QImage masked = TintBitmap(0xFFFFFF, Art({"ww"}), MaskFromImage(Art({"w."})));
  // A white tint turns even black pixels white, so black here can come only from the mask.
  EXPECT_EQ(masked.pixel(0, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(masked.pixel(1, 0) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(PictureChunk, WrittenAndReadBackTheSame) {
  const QImage mask = MaskFromImage(Art({"w..", ".w.", "..w", "..."}));
  // A negative hot spot checks that coordinates keep their sign, and unequal sides would show a
  // swapped width and height.
  auto p = Picture(Pattern(3, 4), QPoint(-2, 7), 250, mask);
  std::string chunk;
  p->SaveToStream(chunk);
  auto back = FromChunk(chunk);
  EXPECT_EQ(back->Hotspot(), QPoint(-2, 7));
  EXPECT_EQ(back->delay, 250);
  EXPECT_EQ(back->Size(), QSize(3, 4));
  // Compared with the picture and not with the pattern, because pixels under the mask were already
  // blackened when it was made.
  EXPECT_TRUE(SamePixels(back->Image(), p->Image()));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(back->IsOpaqueAt(QPoint(x, y)), p->IsOpaqueAt(QPoint(x, y)));
  // Without a mask: a count of 2 and no "FM 1".
  auto plain = Picture(Pattern(2, 2));
  std::string plainChunk;
  plain->SaveToStream(plainChunk);
  EXPECT_EQ(plainChunk.substr(0, 4), Le32(2));
  EXPECT_EQ(plainChunk.find("FM 1"), std::string::npos);
  EXPECT_FALSE(FromChunk(plainChunk)->HasMask());
}

TEST(PictureChunk, CountZeroIsAnEmptyPicture) {
  // Four bytes are a complete chunk when they hold zero; it is valid, unlike the cut chunks below.
  auto p = FromChunk(Le32(0));
  EXPECT_FALSE(p->HasImage());
  EXPECT_FALSE(p->HasMask());
  EXPECT_EQ(p->Hotspot(), QPoint(0, 0));
  EXPECT_EQ(p->delay, 0);
  EXPECT_EQ(p->Size(), QSize(0, 0));
  QImage target = NewRgbImage(4, 4, qRgb(1, 2, 3));
  Canvas canvas(target);
  p->Draw(canvas, QRect(0, 0, 4, 4));
  EXPECT_EQ(target.pixel(2, 2) & 0xFFFFFF, 0x010203u);  // draws nothing
}

TEST(PictureChunk, OtherToolsChunksAreSkippedByTheirLength) {
  const QImage mask = MaskFromImage(Art({"w.", ".."}));
  const std::string plain = PictureChunk(Pattern(2, 2), mask, 1, 1, 5);
  const std::string extra =
      PictureChunk(Pattern(2, 2), mask, 1, 1, 5, {{"FE 1", std::string("\x01\x02\x03\x04", 4)}});
  auto a = FromChunk(plain), b = FromChunk(extra);
  EXPECT_TRUE(SamePixels(a->Image(), b->Image()));
  EXPECT_EQ(a->IsOpaqueAt(QPoint(0, 0)), b->IsOpaqueAt(QPoint(0, 0)));
  EXPECT_EQ(b->Hotspot(), QPoint(1, 1));
  // A repeated "F  1" is not interpreted.
  auto repeated = FromChunk(Le32(2) + Chunk("F  1", Le32(3) + Le32(4) + Le32(5)) +
                            Chunk("F  1", Le32(9) + Le32(9) + Le32(9)));
  // The first "F  1" gives x = 3 and y = 4; the second, all nines, must not replace them.
  EXPECT_EQ(repeated->Hotspot(), QPoint(3, 4));
}

TEST(PictureChunk, DamagedChunksAreRefused) {
  const std::string good = PictureChunk(Pattern(3, 3), MaskFromImage(Art({"w..", "...", "..w"})), 1, 1, 0);
  // Every shorter prefix must fail, from no bytes at all, where even the count is missing, to one
  // byte short.
  for (size_t n = 0; n < good.size(); ++n) {
    tMemoryPayloadReader in(good.data(), n);
    // The delete frees the picture should the call return one instead of throwing.
    EXPECT_THROW(delete tLogoPicture::CreateFromStream(in), EInvalidGraphic) << n;
  }
  // In turn: a negative count, a count far beyond the data, a negative length, and a length of 100
  // with only 10 bytes following.
  for (const std::string& bad : {Le32(-1), Le32(1000000), Le32(1) + "FI 1" + Le32(-5),
                                 Le32(1) + "FI 1" + Le32(100) + std::string(10, 'x')}) {
    tMemoryPayloadReader in(bad.data(), bad.size());
    EXPECT_THROW(delete tLogoPicture::CreateFromStream(in), EInvalidGraphic);
  }
}

TEST(PictureDrawing, TheMaskLeavesHiddenPixelsAlone) {
  const QImage mask = MaskFromImage(Art({"w.", ".w"}));
  auto p = Picture(Art({"rr", "rr"}), QPoint(), 0, mask);
  QImage target = NewRgbImage(4, 4, qRgb(0, 0, 255));
  Canvas canvas(target);
  // Each source pixel covers a 2 x 2 block: target (1, 1) still belongs to the hidden (0, 0), and
  // (2, 0) to the visible (1, 0).
  p->Draw(canvas, QRect(0, 0, 4, 4));  // stretched twice
  EXPECT_EQ(target.pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(target.pixel(1, 1) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(target.pixel(2, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(target.pixel(3, 3) & 0xFFFFFF, 0x0000FFu);
  // Opacity is asked in the picture's own pixels, whatever size it was drawn at; a point outside
  // counts as not opaque.
  EXPECT_FALSE(p->IsOpaqueAt(QPoint(0, 0)));
  EXPECT_TRUE(p->IsOpaqueAt(QPoint(1, 0)));
  EXPECT_FALSE(p->IsOpaqueAt(QPoint(5, 0)));  // outside
}

TEST(PictureDrawing, RecolouredSwapsOneColour) {
  auto p = Picture(Art({"rg", "gr"}), QPoint(), 0, MaskFromImage(Art({"..", ".w"})));
  QImage target = NewRgbImage(2, 2, qRgb(255, 255, 255));
  Canvas canvas(target);
  // The new colour comes before the one it replaces. The source's second red pixel, at (1, 1), is
  // masked, so the target's white must survive there.
  p->DrawRecoloured(canvas, QRect(0, 0, 2, 2), 0xFF0000 /* blue */, 0x0000FF /* red */);
  EXPECT_EQ(target.pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(target.pixel(1, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(target.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);  // hidden
}

TEST(PictureDrawing, PreviewIsOverWhiteAndLimitedTo64) {
  auto p = Picture(Art({"rr", "rr"}), QPoint(), 0, MaskFromImage(Art({"w.", ".."})));
  const QImage preview = p->PreviewBitmap(false);
  EXPECT_EQ(preview.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(preview.pixel(1, 0) & 0xFFFFFF, 0xFF0000u);
  auto big = Picture(Pattern(200, 50));
  // The longer side is brought to 64 and the other follows in proportion: 50 * 64 / 200 = 16.
  // Without the flag the size stays.
  EXPECT_EQ(big->PreviewBitmap(true).size(), QSize(64, 16));
  EXPECT_EQ(big->PreviewBitmap(false).size(), QSize(200, 50));
}

TEST(PictureDrawing, RenderedAtAnotherSize) {
  auto p = Picture(Art({"rg"}), QPoint(), 0, MaskFromImage(Art({"w."})));
  QImage image, mask;
  // The 2 x 1 picture doubles both ways, and its mask with it: columns 0 and 1 come from the
  // hidden pixel, 2 and 3 from the green one.
  ASSERT_TRUE(p->RenderToBitmaps(QRect(0, 0, 4, 2), true, image, mask));
  EXPECT_EQ(image.size(), QSize(4, 2));
  EXPECT_EQ(image.pixel(3, 1) & 0xFFFFFF, 0x00FF00u);
  EXPECT_TRUE(Hidden(mask, 1, 0));
  EXPECT_FALSE(Hidden(mask, 2, 0));
  tLogoPicture empty(nullptr, 0, QPoint(), nullptr);
  QImage untouched = Pattern(1, 1);
  // With no image to render, the call reports false and must leave the caller's image as it was.
  EXPECT_FALSE(empty.RenderToBitmaps(QRect(0, 0, 4, 2), true, untouched, mask));
  EXPECT_TRUE(SamePixels(untouched, Pattern(1, 1)));
}
