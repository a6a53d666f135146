/*
 * Checks the clipboard service against Qt's real clipboard: what the service sets is read back
 * through both the service and QGuiApplication, and what is put there through Qt alone plays
 * another program's part. The fixture installs the Qt service and clears the clipboard before each
 * test, since the clipboard belongs to the whole process and outlives a test. Text is code-page
 * bytes on the service's side and Unicode on Qt's.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <algorithm>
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
    // The application comes first: Qt's clipboard cannot be used before a QGuiApplication exists.
    TestApplication();
    gClipboardService.Install(&QtClipboard());
    // Drops what an earlier test left; the format list test begins by expecting nothing at all.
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
  // E9 is é and 80 the euro sign, as in Windows-1252. Their UTF-8 forms, C3 A9 and E2 82 AC, are
  // what Qt's text is compared with. The euro matters: in Latin-1 the byte 80 would be a control
  // character.
  ClipboardService().SetText("caf\xE9 \x80");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"));
  EXPECT_EQ(ClipboardService().GetText(), "caf\xE9 \x80");
  // Text put there by another program, with a character the code page lacks.
  QGuiApplication::clipboard()->setText(QString::fromUtf8("na\xC3\xAFve \xE4\xB8\xAD"));
  // EF is ï. The Chinese character, three bytes in UTF-8, becomes one question mark, not three.
  EXPECT_EQ(ClipboardService().GetText(), "na\xEFve ?");
}

TEST_F(QtClipboardTest, SeveralFormatsStandTogether) {
  // The length is given because of the zero byte: from the literal alone the string would stop
  // after LGF, 3 bytes instead of 6.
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
  // data still held "pictures" from the read above, so a failed read has to empty it.
  EXPECT_TRUE(data.empty());
  // Setting again replaces all of them.
  ClipboardService().SetFormats({{kClipFormatFrames, "f"}});
  EXPECT_FALSE(ClipboardService().HasFormat(kClipFormatImages));
  EXPECT_FALSE(ClipboardService().HasFormat(kClipFormatText));
  EXPECT_TRUE(ClipboardService().GetFormat(kClipFormatFrames, data));
  EXPECT_EQ(data, "f");
}

TEST_F(QtClipboardTest, TheFormatListNamesOwnAndOtherTypesAndNumbersTextAndPictures) {
  EXPECT_TRUE(ClipboardService().Formats().empty());
  auto* data = new QMimeData;
  data->setText(QStringLiteral("words"));
  data->setData(ClipboardMimeType(kClipFormatImages), QByteArray("LGF05"));
  data->setData(QStringLiteral("application/x-other"), QByteArray("x"));
  data->setImageData(QImage(2, 2, QImage::Format_RGB32));
  // The clipboard takes ownership of data, so the test does not delete it.
  QGuiApplication::clipboard()->setMimeData(data);
  std::vector<std::string> listed;
  for (const tClipFormat& f : ClipboardService().Formats())
    listed.push_back(f.name.empty() ? std::to_string(f.number) : f.name);
  // Sorting makes the check independent of the order in which the formats are listed; digits come
  // before letters.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"1", "8", kClipFormatImages, "application/x-other"}));
}

TEST_F(QtClipboardTest, OtherThreadsGoThroughTheGuiThread) {
  TQtGuiCalls calls(TestApplication());
  QEventLoop loop;
  std::string read;
  std::thread worker([&] {
    ClipboardService().SetText("from a process \xE4");
    read = ClipboardService().GetText();
    // Queued, so that it is handled inside the loop: a direct quit made before exec has begun
    // would be lost.
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  // The loop must run before the join. The worker waits for its clipboard calls to run on this
  // thread, so joining first would leave both waiting.
  loop.exec();
  worker.join();
  EXPECT_EQ(read, "from a process \xE4");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("from a process \xC3\xA4"));
}

}  // namespace

namespace {

TEST_F(QtClipboardTest, ABitmapIsTheClipboardsImageBothWays) {
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(qRgb(10, 200, 30));
  picture.setPixel(2, 1, qRgb(255, 0, 0));
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "BMP");
  // The bitmap format carries a whole BMP file, headers included, as QImage writes it.
  ClipboardService().SetFormats({{kClipFormatBitmap, std::string(bmp.constData(), size_t(bmp.size()))},
                                 {kClipFormatImages, "LGF04"}});
  const QImage seen = QGuiApplication::clipboard()->image();
  ASSERT_EQ(seen.size(), QSize(3, 2));
  // The mask leaves out the alpha byte, so only red, green and blue are compared.
  EXPECT_EQ(seen.pixel(2, 1) & 0xFFFFFF, 0xFF0000u);
  EXPECT_TRUE(ClipboardService().HasFormat(kClipFormatImages));
  // Another program's image, transparent where its alpha is 0, comes back as a bitmap file.
  QImage theirs(2, 1, QImage::Format_ARGB32);
  // A new QImage's pixels are uninitialised, so both are set.
  theirs.setPixel(0, 0, qRgba(0, 0, 255, 255));
  theirs.setPixel(1, 0, qRgba(0, 0, 0, 0));
  QGuiApplication::clipboard()->setImage(theirs);
  ASSERT_TRUE(ClipboardService().HasFormat(kClipFormatBitmap));
  std::string data;
  ASSERT_TRUE(ClipboardService().GetFormat(kClipFormatBitmap, data));
  const QImage back = QImage::fromData(reinterpret_cast<const uchar*>(data.data()), int(data.size()), "BMP");
  ASSERT_EQ(back.size(), QSize(2, 1));
  EXPECT_EQ(back.pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
  // The transparent pixel was stored as black, so white shows that it was laid on a white ground;
  // merely dropping its alpha would give 000000.
  EXPECT_EQ(back.pixel(1, 0) & 0xFFFFFF, 0xFFFFFFu);
  // Setting the image through Qt replaced the whole content, the LGF04 data too.
  EXPECT_FALSE(ClipboardService().HasFormat(kClipFormatImages));
}

}  // namespace
