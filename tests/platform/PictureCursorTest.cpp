/*
 * Checks how a picture and an optional mask become a square mouse cursor of kCursorSize pixels. A
 * colour cursor has a colour plane and a mask plane where white means transparent; a monochrome
 * one has an AND plane and an XOR plane. Larger pictures shrink on each axis together with their
 * hot spot, while smaller ones stay in the top left corner with transparent pixels around them.
 * The planes are tested as plain images; the last test builds real QCursor objects, which need the
 * application object.
 */
#include "platform/PictureCursor.h"

#include <gtest/gtest.h>

#include <QBitmap>
#include <QPixmap>
#include <string>
#include <vector>

#include "tests/platform/QtTestApp.h"

namespace {

// The alpha byte is 0xFF because pixel() returns opaque values for RGB32 images, so these compare
// directly with its results.
constexpr QRgb kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u, kSilver = 0xFFC0C0C0u,
               kRed = 0xFFFF0000u;

QImage Filled(int w, int h, QRgb c) {
  QImage i(w, h, QImage::Format_RGB32);
  i.fill(c);
  return i;
}
// Alpha is masked off: black reads as 0xFF000000, which would otherwise count as set.
bool Set(const QImage& plane, int x, int y) { return (plane.pixel(x, y) & 0xFFFFFF) != 0; }

// "A X" of a monochrome cursor pixel.
std::string Bits(const tMonoCursorPlanes& p, int x, int y) {
  // The screen is ANDed with the first bit and XORed with the second: "00" gives black, "01"
  // white, "10" leaves the screen as it is and "11" inverts it.
  return std::string(Set(p.andPlane, x, y) ? "1" : "0") + (Set(p.xorPlane, x, y) ? "1" : "0");
}

TEST(PictureCursor, ASmallPictureKeepsItsHotSpotAndIsTransparentAroundIt) {
  // A red square with a transparent left half.
  QImage image = Filled(16, 16, kRed);
  QImage mask = Filled(16, 16, kBlack);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      mask.setPixel(x, y, kWhite);
      image.setPixel(x, y, kBlack);
    }
  const tColourCursorPlanes colour = ColourCursorPlanes(QPoint(8, 8), image, mask);
  EXPECT_EQ(colour.hotspot, QPoint(8, 8));
  ASSERT_EQ(colour.mask.size(), QSize(kCursorSize, kCursorSize));
  EXPECT_TRUE(Set(colour.mask, 3, 3));    // masked
  EXPECT_FALSE(Set(colour.mask, 12, 3));  // shown
  EXPECT_EQ(colour.colour.pixel(12, 3), kRed);
  // The picture covers columns and rows 0 to 15, so column 16 and row 20 lie in the padding along
  // their whole length.
  for (int i = 0; i < kCursorSize; ++i) {
    EXPECT_TRUE(Set(colour.mask, 16, i)) << i;
    EXPECT_TRUE(Set(colour.mask, i, 20)) << i;
  }
  const tMonoCursorPlanes mono = MonochromeCursorPlanes(QPoint(8, 8), image, mask);
  EXPECT_EQ(mono.hotspot, QPoint(8, 8));
  for (int i = 0; i < kCursorSize; ++i) {
    EXPECT_EQ(Bits(mono, 16, i), "10") << i;
    EXPECT_EQ(Bits(mono, i, 31), "10") << i;
  }
  EXPECT_EQ(Bits(mono, 3, 3), "10");  // black under the mask: transparent
}

TEST(PictureCursor, WithoutAMaskOnlyThePictureIsOpaque) {
  const tColourCursorPlanes colour =
      ColourCursorPlanes(QPoint(0, 0), Filled(16, 10, kRed), QImage());
  EXPECT_FALSE(Set(colour.mask, 15, 9));
  EXPECT_TRUE(Set(colour.mask, 16, 9));
  EXPECT_TRUE(Set(colour.mask, 15, 10));
  // Folds the mask into the alpha channel: the padding gets alpha 0 and the picture stays opaque.
  const QImage shown = ColourCursorImage(colour);
  EXPECT_EQ(shown.pixel(15, 9), kRed);
  EXPECT_EQ(qAlpha(shown.pixel(16, 0)), 0);
  EXPECT_EQ(qAlpha(shown.pixel(0, 10)), 0);
}

TEST(PictureCursor, LargePicturesShrinkWithTheirHotSpot) {
  struct Case {
    QSize size;
    QPoint hot, want;
    QSize fitted;
  };
  // Only an axis longer than 32 is scaled, and the hot spot is truncated: 40 * 32 / 64 = 20 while
  // y stays 10 in the second case, and 99 * 32 / 100 = 31.68 becomes 31 in the third.
  const std::vector<Case> cases = {
      {{64, 48}, {32, 24}, {16, 16}, {32, 32}},
      {{64, 16}, {40, 10}, {20, 10}, {32, 16}},  // only the width shrinks
      {{20, 100}, {19, 99}, {19, 31}, {20, 32}},
      {{32, 32}, {31, 31}, {31, 31}, {32, 32}},  // fits as it is
  };
  for (const Case& c : cases) {
    const QImage image = Filled(c.size.width(), c.size.height(), kRed);
    const tColourCursorPlanes colour = ColourCursorPlanes(c.hot, image, QImage());
    const tMonoCursorPlanes mono = MonochromeCursorPlanes(c.hot, image, QImage());
    EXPECT_EQ(colour.hotspot, c.want) << c.size.width() << "x" << c.size.height();
    EXPECT_EQ(mono.hotspot, c.want) << c.size.width() << "x" << c.size.height();
    for (int y = 0; y < kCursorSize; ++y)
      for (int x = 0; x < kCursorSize; ++x) {
        // Pixels outside the fitted picture must be masked and also black in the colour plane.
        const bool inside = x < c.fitted.width() && y < c.fitted.height();
        ASSERT_EQ(Set(colour.mask, x, y), !inside) << x << "," << y;
        ASSERT_EQ(colour.colour.pixel(x, y), inside ? kRed : kBlack) << x << "," << y;
      }
  }
}

TEST(PictureCursor, ShrinkingKeepsThinBlackLines) {
  QImage image = Filled(64, 48, kWhite);
  // Two source columns share one target column: 33 * 32 / 64 gives 16, where the black line has to
  // win over the white column 32.
  for (int y = 0; y < 48; ++y) image.setPixel(33, y, kBlack);
  // Row 47 lands in the last target row, as 47 * 32 / 48 is 31.33; the loop over the vertical line
  // therefore stops before row 31.
  for (int x = 0; x < 64; ++x) image.setPixel(x, 47, kBlack);
  const tMonoCursorPlanes mono = MonochromeCursorPlanes(QPoint(), image, QImage());
  for (int y = 0; y < 31; ++y) {
    EXPECT_EQ(Bits(mono, 16, y), "00") << y;  // the line: black
    EXPECT_EQ(Bits(mono, 15, y), "01") << y;  // white beside it
  }
  for (int x = 0; x < kCursorSize; ++x) EXPECT_EQ(Bits(mono, x, 31), "00") << x;
}

TEST(PictureCursor, MonochromeColours) {
  QImage image(4, 1, QImage::Format_RGB32);
  image.setPixel(0, 0, kBlack);
  image.setPixel(1, 0, kWhite);
  // Silver is the colour that inverts the screen; red is neither black, white nor silver and ends
  // up transparent.
  image.setPixel(2, 0, kSilver);
  image.setPixel(3, 0, kRed);
  const tMonoCursorPlanes mono = MonochromeCursorPlanes(QPoint(), image, QImage());
  EXPECT_EQ(Bits(mono, 0, 0), "00");  // black
  EXPECT_EQ(Bits(mono, 1, 0), "01");  // white
  EXPECT_EQ(Bits(mono, 2, 0), "11");  // inverts the screen
  EXPECT_EQ(Bits(mono, 3, 0), "10");  // transparent
  EXPECT_EQ(Bits(mono, 4, 0), "10");  // outside the picture
  // Qt's bitmaps: black, white, black (no inversion on X11), transparent, transparent.
  QImage bitmap, mask;
  MonochromeCursorBitmaps(mono, bitmap, mask);
  // In a Qt cursor a bitmap bit of 1 means black and a mask bit of 1 means opaque, so white is 0
  // with 1 and transparent is 0 with 0.
  const int wantBitmap[5] = {1, 0, 1, 0, 0}, wantMask[5] = {1, 1, 1, 0, 0};
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(bitmap.pixelIndex(x, 0), wantBitmap[x]) << x;
    EXPECT_EQ(mask.pixelIndex(x, 0), wantMask[x]) << x;
  }
}

TEST(PictureCursor, DeviceBitmapsOfPictures) {
  EXPECT_TRUE(DIBToBitmap(QImage()).isNull());
  QImage mono(9, 3, QImage::Format_MonoLSB);
  mono.setColor(0, kBlack);
  mono.setColor(1, kWhite);
  mono.fill(0);
  // With nine pixels a row needs a second byte: pixel 8 is the first bit of that byte and pixel 7
  // the last of the one before, so a wrong bit order or row length would show.
  mono.setPixel(8, 2, 1);
  const QImage m = DIBToBitmap(mono);
  EXPECT_EQ(m.depth(), 1);
  EXPECT_EQ(m.pixel(8, 2), kWhite);
  EXPECT_EQ(m.pixel(7, 2), kBlack);
  QImage rgb(2, 2, QImage::Format_RGB888);
  // Three different channel values, so that swapped red and blue would be noticed.
  rgb.fill(QColor(10, 20, 30));
  const QImage c = DIBToBitmap(rgb);
  EXPECT_EQ(c.format(), QImage::Format_RGB32);
  EXPECT_EQ(c.pixel(1, 1), qRgb(10, 20, 30));
}

TEST(PictureCursor, QtCursorsOfBothKinds) {
  TestApplication();
  const QImage image = Filled(64, 48, kRed);
  // The hot spot shrinks with the 64 by 48 picture: 32 * 32 / 64 = 16 and 24 * 32 / 48 = 16. The
  // last argument chooses colour, held as a pixmap, or monochrome, held as a bitmap.
  const QCursor colour = CreateCursorFromImage(32, 24, image, QImage(), true);
  EXPECT_EQ(colour.hotSpot(), QPoint(16, 16));
  EXPECT_EQ(colour.pixmap().size(), QSize(kCursorSize, kCursorSize));
  // An 8 by 8 picture is padded rather than enlarged, so its hot spot stays while the bitmap has
  // the full cursor size.
  const QCursor mono = CreateCursorFromImage(2, 3, Filled(8, 8, kBlack), QImage(), false);
  EXPECT_EQ(mono.hotSpot(), QPoint(2, 3));
  ASSERT_FALSE(mono.bitmap().isNull());
  EXPECT_EQ(mono.bitmap().size(), QSize(kCursorSize, kCursorSize));
}

}  // namespace
