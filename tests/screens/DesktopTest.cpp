// The desktop on Qt, offscreen: the screens' cursors, cursors from pictures, metrics, and web
// addresses handed to the desktop (caught by a handler of the test, so no browser starts).
#include <gtest/gtest.h>

#include <QBitmap>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QUrl>

#include "screens/Desktop.h"
#include "screens/ScreenCursors.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/screens/UrlCatcher.h"

namespace {

// Every test runs on the shared Qt application, where the override cursor is global state.
// TearDown also runs after a failed ASSERT, so cursor 0 clears what a test left behind and the
// next one starts without an override.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override { TestApp(); }
  void TearDown() override { ApplyScreenCursor(0); }
};

TEST_F(DesktopTest, ProgramCursorsCarryTheirHotSpots) {
  const QCursor turtle = ScreenCursor(2);
  EXPECT_EQ(turtle.shape(), Qt::BitmapCursor);
  EXPECT_EQ(turtle.pixmap().size(), QSize(32, 32));
  EXPECT_EQ(turtle.hotSpot(), QPoint(16, 16));
  // setmousecursor 36 is the hand, pointing with its fingertip.
  EXPECT_EQ(ScreenCursor(22).hotSpot(), QPoint(12, 3));
  EXPECT_EQ(ScreenCursor(13).hotSpot(), QPoint(3, 28));  // the pencil's tip
  for (int n = 2; n <= 25; ++n) EXPECT_FALSE(ScreenCursor(n).pixmap().isNull()) << n;
}

TEST_F(DesktopTest, PredefinedNumbersAreThePlatformsShapes) {
  // 99 stands for a number without a shape of its own, which must fall back to the arrow just as 0
  // gives it.
  const std::pair<int, Qt::CursorShape> cases[] = {
      {0, Qt::ArrowCursor},      {-1, Qt::BlankCursor},        {-3, Qt::CrossCursor},
      {-4, Qt::IBeamCursor},     {-11, Qt::WaitCursor},        {-21, Qt::PointingHandCursor},
      {-22, Qt::SizeAllCursor},  {-9, Qt::SizeHorCursor},      {-7, Qt::SizeVerCursor},
      {-20, Qt::WhatsThisCursor}, {99, Qt::ArrowCursor},
  };
  for (const auto& [number, shape] : cases) EXPECT_EQ(ScreenCursor(number).shape(), shape) << number;
}

TEST_F(DesktopTest, APictureBecomesTheCustomCursorInColourOrBlackAndWhite) {
  tPicturePixels picture;
  picture.width = 2;
  picture.height = 2;
  // Pixels run row by row as alpha, red, green, blue. Index 3 = 1 * 2 + 1 is the opaque red at (1,
  // 1) read back below, and index 2 is the clear one at (0, 1).
  picture.pixels = {0xFF000000u, 0xFFFFFFFFu, 0x00000000u, 0xFFFF0000u};
  // With a width of 2 the last column is 1, so 5 becomes 1; hotY is already the last row and
  // stays.
  picture.hotX = 5;  // outside: kept inside the picture
  picture.hotY = 1;
  QCursor cursor;
  ASSERT_TRUE(CursorFromPicture(picture, true, cursor));
  EXPECT_EQ(cursor.hotSpot(), QPoint(1, 1));
  EXPECT_EQ(cursor.pixmap().toImage().pixel(1, 1), 0xFFFF0000u);
  ASSERT_TRUE(CursorFromPicture(picture, false, cursor));
  const QImage mask = cursor.mask().toImage();
  EXPECT_TRUE(mask.pixelIndex(0, 0) != mask.pixelIndex(0, 1));  // opaque and clear differ
  // Number 1 shows whatever cursor was set here last, so this call must come before applying it.
  SetCustomScreenCursor(cursor);
  ApplyScreenCursor(1);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->hotSpot(), QPoint(1, 1));
  ApplyScreenCursor(-11);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Two cursors were applied before this, yet one 0 must leave no override at all: applied cursors
  // may not pile up on Qt's override stack.
  ApplyScreenCursor(0);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(DesktopTest, BrokenPicturesMakeNoCursor) {
  QCursor cursor;
  tPicturePixels empty;
  EXPECT_FALSE(CursorFromPicture(empty, true, cursor));
  tPicturePixels short_;
  short_.width = 4;
  short_.height = 4;
  // Three pixels where 4 by 4 needs 16: the count has to be checked before the pixels are read.
  short_.pixels.assign(3, 0);
  EXPECT_FALSE(CursorFromPicture(short_, true, cursor));
  tPicturePixels png;
  // It begins with the PNG signature, but no valid chunk follows, so decoding must fail.
  png.png = std::string("\x89PNG\r\n\x1a\n", 8) + "broken";
  EXPECT_FALSE(CursorFromPicture(png, true, cursor));
  EXPECT_FALSE(QtDesktop().SetCustomCursor(png, true));
}

TEST_F(DesktopTest, MetricsComeFromTheScreenTheStyleAndTheFixedFont) {
  EXPECT_EQ(QtDesktop().SystemMetric(0), QGuiApplication::primaryScreen()->geometry().width());
  EXPECT_EQ(QtDesktop().SystemMetric(1), QGuiApplication::primaryScreen()->geometry().height());
  EXPECT_GT(QtDesktop().SystemMetric(2), 0);
  EXPECT_EQ(QtDesktop().SystemMetric(80), 1);
  // Unknown numbers, too high or negative, answer 0 instead of raising an error.
  EXPECT_EQ(QtDesktop().SystemMetric(9999), 0);
  EXPECT_EQ(QtDesktop().SystemMetric(-1), 0);
  int32_t width = 0, height = 0;
  QtDesktop().FixedFontCharSize(width, height);
  EXPECT_GT(width, 0);
  EXPECT_GT(height, width);
}

TEST_F(DesktopTest, OnlyWebAddressesReachTheDesktop) {
  tUrlCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Catch");
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Catch");
  // A file address is caught too, so one that slipped through would show in the count below
  // instead of opening something.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Catch");
  // The single byte E9 must reach the handler as the letter that the UTF-8 bytes C3 A9 spell in
  // the path check below.
  EXPECT_TRUE(QtDesktop().OpenUrl("http://example.org/caf\xE9"));
  EXPECT_TRUE(QtDesktop().OpenUrl("https://example.org"));
  EXPECT_FALSE(QtDesktop().OpenUrl("file:///etc/passwd"));
  EXPECT_FALSE(QtDesktop().OpenUrl("http://"));
  EXPECT_FALSE(QtDesktop().OpenUrl("http://exa mple.org"));
  // The handlers point at the local catcher, so they are removed before the first ASSERT that
  // could leave the test early.
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  // Only the first two of the five calls may arrive; the ASSERT also guards the indexing that
  // follows.
  ASSERT_EQ(catcher.urls.size(), 2);
  EXPECT_EQ(catcher.urls[0].host(), QStringLiteral("example.org"));
  EXPECT_EQ(catcher.urls[0].path(), QString::fromUtf8("/caf\xC3\xA9"));
}

}  // namespace
