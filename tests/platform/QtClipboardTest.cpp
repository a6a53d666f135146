#include <gtest/gtest.h>

#include <QClipboard>
#include <QEventLoop>
#include <QMimeData>
#include <thread>

#include "platform/QtClipboard.h"
#include "platform/QtGuiCalls.h"
#include "tests/platform/QtTestApp.h"

namespace {

class QtClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    gClipboardService.Install(&QtClipboard());
    ClipboardService().Clear();
  }
  void TearDown() override { gClipboardService.Install(nullptr); }
};

TEST_F(QtClipboardTest, MimeTypesAreNamedAfterTheFormats) {
  EXPECT_EQ(ClipboardMimeType(kClipFormatImages),
            QStringLiteral("application/x-logo-skelvane-images"));
  EXPECT_EQ(ClipboardMimeType(kClipFormatFrameItems),
            QStringLiteral("application/x-logo-skelvane-frame-items"));
  EXPECT_EQ(ClipboardMimeType(kClipFormatLgw), QStringLiteral("application/x-logo-lgw"));
}

TEST_F(QtClipboardTest, TextRoundTripsThroughUnicode) {
  ClipboardService().SetText("caf\xE9 \x80");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"));
  EXPECT_EQ(ClipboardService().GetText(), "caf\xE9 \x80");
  // Text put there by another program, with a character the code page lacks.
  QGuiApplication::clipboard()->setText(QString::fromUtf8("na\xC3\xAFve \xE4\xB8\xAD"));
  EXPECT_EQ(ClipboardService().GetText(), "na\xEFve ?");
}

TEST_F(QtClipboardTest, SeveralFormatsStandTogether) {
  const std::string image("LGF\0\x01\xFF", 6);
  ClipboardService().SetFormats(
      {{kClipFormatImages, image}, {kClipFormatLgw, "pictures"}, {kClipFormatText, "\xE9t\xE9"}});
  std::string data;
  EXPECT_TRUE(ClipboardService().GetFormat(kClipFormatImages, data));
  EXPECT_EQ(data, image);
  EXPECT_TRUE(ClipboardService().GetFormat(kClipFormatLgw, data));
  EXPECT_EQ(data, "pictures");
  EXPECT_EQ(ClipboardService().GetText(), "\xE9t\xE9");
  EXPECT_TRUE(ClipboardService().HasFormat(kClipFormatImages));
  EXPECT_FALSE(ClipboardService().HasFormat(kClipFormatFrames));
  EXPECT_FALSE(ClipboardService().GetFormat(kClipFormatFrames, data));
  EXPECT_TRUE(data.empty());
  // Setting again replaces all of them.
  ClipboardService().SetFormats({{kClipFormatFrames, "f"}});
  EXPECT_FALSE(ClipboardService().HasFormat(kClipFormatImages));
  EXPECT_FALSE(ClipboardService().HasFormat(kClipFormatText));
  EXPECT_TRUE(ClipboardService().GetFormat(kClipFormatFrames, data));
  EXPECT_EQ(data, "f");
}

TEST_F(QtClipboardTest, OtherThreadsGoThroughTheGuiThread) {
  TQtGuiCalls calls(TestApplication());
  QEventLoop loop;
  std::string read;
  std::thread worker([&] {
    ClipboardService().SetText("from a process \xE4");
    read = ClipboardService().GetText();
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  EXPECT_EQ(read, "from a process \xE4");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("from a process \xC3\xA4"));
}

}  // namespace
