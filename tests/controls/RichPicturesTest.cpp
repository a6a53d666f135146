// Pictures, objects and fields in a text box's rich text, read by our reader and drawn through
// the image layer's picture readers on real Qt, offscreen: each kind of picture data, the sizes
// a group asks for, an object kept as the RTF it came in and shown by its result, a field shown
// by its result, and the bounds on outside data.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QTextBlock>
#include <QTextDocument>

#include "controls/LogoText.h"
#include "controls/RichPictures.h"
#include "controls/RichText.h"
#include "tests/screens/ControlTestSupport.h"
#include "tests/turtles/ImageFixtures.h"
#include "tests/turtles/MetafileFixtures.h"
#include "turtles/LogoImageServices.h"

namespace {

using fixtures::Art;

std::string Hex(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 40 == 0) out += "\r\n";
    out += kHex[uint8_t(bytes[i]) >> 4];
    out += kHex[uint8_t(bytes[i]) & 15];
  }
  return out;
}

std::string Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

std::string Rtf(const std::string& body) {
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}}\n" + body + "}";
}

// The picture group of the data in hex, after the given words.
std::string Pict(const std::string& words, const std::string& data) {
  return "{\\pict" + words + " " + Hex(data) + "}";
}

QRgb Opaque(QRgb c) { return c | 0xFF000000u; }

class RichPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    before_ = gImageServices.Install(&LogoImageServices());
  }
  void TearDown() override { gImageServices.Install(before_); }

  tRichDocument Read(const std::string& rtf) {
    tRichDocument doc;
    std::string error;
    EXPECT_TRUE(ReadRtf(rtf, doc, error)) << error;
    return doc;
  }
  // The document's only picture as it is shown.
  QImage Shown(const std::string& rtf) {
    const tRichDocument doc = Read(rtf);
    if (doc.embeds.size() != 1) {
      ADD_FAILURE() << doc.embeds.size() << " embeds";
      return QImage();
    }
    int64_t budget = kRtfMaxPicturePixels;
    return RichPictureImage(doc.embeds[0].picture, budget);
  }

  tImageServices* before_ = nullptr;
};

TEST_F(RichPicturesTest, EveryKindOfPictureDataIsDrawnAtTheSizeItsGroupAsks) {
  const QImage red = Art({"rrrr", "rrrr"});
  fixtures::tBmpOptions dib;
  dib.fileHeader = false;
  const std::string dibBytes = fixtures::Bitmap(Art({"rgb", "wkb"}), dib);
  struct tCase {
    const char* what;
    std::string rtf;
    QSize size;
    QPoint at;
    QRgb colour;
  } cases[] = {
      // A PNG at its goal of 240 x 180 twips: 16 x 12 pixels.
      {"png", Rtf(Pict("\\pngblip\\picw4\\pich2\\picwgoal240\\pichgoal180", Png(red))), {16, 12},
       {8, 6}, 0xFFFF0000},
      // Its data as \bin, at its own size.
      {"png bin",
       Rtf("{\\pict\\pngblip\\bin" + std::to_string(Png(red).size()) + " " + Png(red) + "}"),
       {4, 2}, {3, 1}, 0xFFFF0000},
      {"jpeg", Rtf(Pict("\\jpegblip", fixtures::Jpeg(Art({"gggg", "gggg", "gggg", "gggg"})))),
       {4, 4}, {2, 2}, 0},
      // A bitmap scaled to twice its size.
      {"dib", Rtf(Pict("\\dibitmap0\\picscalex200\\picscaley200", dibBytes)), {6, 4}, {5, 1},
       0xFF0000FF},
      // A device-dependent bitmap of one bit: set bits white, in rows of two bytes.
      {"wbitmap",
       Rtf(Pict("\\wbitmap0\\picw8\\pich2\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2",
                std::string("\xF0\x00\x0F\x00", 4))),
       {8, 2}, {1, 0}, 0xFFFFFFFF},
      {"wbitmap black", Rtf(Pict("\\wbitmap0\\picw8\\pich2\\wbmbitspixel1\\wbmwidthbytes2",
                                 std::string("\xF0\x00\x0F\x00", 4))),
       {8, 2}, {1, 1}, 0xFF000000},
      // Metafiles at their goal of 1500 x 750 twips: 100 x 50, the red rectangle inside.
      {"wmf", Rtf(Pict("\\wmetafile8\\picwgoal1500\\pichgoal750", fixtures::MetafileFixture(false))),
       {100, 50}, {30, 20}, 0xFFFF0000},
      {"emf", Rtf(Pict("\\emfblip\\picw2646\\pich1323", fixtures::MetafileFixture(true))),
       {100, 50}, {30, 20}, 0xFFFF0000},
  };
  for (const tCase& c : cases) {
    const QImage shown = Shown(c.rtf);
    ASSERT_FALSE(shown.isNull()) << c.what;
    EXPECT_EQ(shown.size(), c.size) << c.what;
    if (c.colour) {
      EXPECT_EQ(Opaque(shown.pixel(c.at)), c.colour) << c.what;
    }
  }
  // The JPEG is green, give or take its compression.
  const QImage jpeg = Shown(cases[2].rtf);
  EXPECT_GT(qGreen(jpeg.pixel(2, 2)), 200);
  EXPECT_LT(qRed(jpeg.pixel(2, 2)), 60);
}

TEST_F(RichPicturesTest, TheNewerPictureOfAGroupIsReadAndTheOlderOneSkipped) {
  const std::string rtf = Rtf("a{\\*\\shppict" + Pict("\\pngblip", Png(Art({"g"}))) +
                              "}{\\nonshppict" + Pict("\\wmetafile8", "\x01\x02") + "}b");
  const tRichDocument doc = Read(rtf);
  ASSERT_EQ(doc.embeds.size(), 1u);
  EXPECT_EQ(doc.embeds[0].picture.kind, tRichPictureKind::kPng);
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  QString text;
  for (const tRichRun& r : doc.paragraphs[0].runs) text += r.text;
  EXPECT_EQ(text, QStringLiteral("a\uFFFCb"));
}

TEST_F(RichPicturesTest, AnObjectIsKeptAsItCameAndShowsItsResult) {
  const std::string object = "{\\object\\objemb{\\*\\objclass Paint.Picture}\\objw600\\objh300"
                             "{\\*\\objdata 01050000020000000b000000}{\\result" +
                             Pict("\\pngblip\\picwgoal60\\pichgoal30", Png(Art({"bb"}))) + "}}";
  const std::string rtf = Rtf("x" + object + "y\\par");
  const tRichDocument doc = Read(rtf);
  ASSERT_EQ(doc.embeds.size(), 1u);
  EXPECT_EQ(doc.embeds[0].rtf, object);
  int64_t budget = kRtfMaxPicturePixels;
  const QImage shown = RichPictureImage(doc.embeds[0].picture, budget);
  EXPECT_EQ(shown.size(), QSize(4, 2));
  EXPECT_EQ(Opaque(shown.pixel(1, 1)), 0xFF0000FFu);
  // Written back, read again and through a box's document: the same object, word for word.
  const std::string written = WriteRtf(doc);
  EXPECT_NE(written.find(object), std::string::npos);
  QTextDocument box;
  RichToDocument(doc, box);
  const tRichDocument out = DocumentToRich(box);
  ASSERT_EQ(out.embeds.size(), 1u);
  EXPECT_EQ(out.embeds[0].rtf, object);
  EXPECT_NE(WriteRtf(out).find(object), std::string::npos);
  EXPECT_EQ(box.toPlainText(), QStringLiteral("x\uFFFCy"));
  // Only an object that opens a group of its own, and one cut short, are not kept.
  EXPECT_TRUE(Read(Rtf("x{a\\object\\objemb z}y")).embeds.empty());
  // A blank before the word is text of its group: the object is not kept, and the text is
  // written once, so that a text box's rich text stays the same however often it is stored.
  const tRichDocument blank = Read(Rtf("x{ \\object\\objemb z}y"));
  EXPECT_TRUE(blank.embeds.empty());
  EXPECT_EQ(WriteRtf(Read(WriteRtf(blank))), WriteRtf(blank));
  // Line breaks are not text: such an object is kept.
  EXPECT_EQ(Read(Rtf("x{\r\n\\object\\objemb z}y")).embeds.size(), 1u);
  EXPECT_TRUE(Read("{\\rtf1 x{\\object\\objemb {\\result z}").embeds.empty());
}

TEST_F(RichPicturesTest, AFieldShowsItsResultAndNotItsInstruction) {
  const tRichDocument doc = Read(Rtf(
      "see {\\field{\\*\\fldinst HYPERLINK \"http://example.org\"}{\\fldrslt{\\ul here}}} now"));
  QString text;
  bool underlined = false;
  for (const tRichRun& r : doc.paragraphs[0].runs) {
    text += r.text;
    underlined |= r.underline && r.text == QStringLiteral("here");
  }
  EXPECT_EQ(text, QStringLiteral("see here now"));
  EXPECT_TRUE(underlined);
}

TEST_F(RichPicturesTest, OutsideSizesAreBoundedBeforeAnythingIsMade) {
  // A PNG whose header claims 20000 x 20000: refused by its header, nothing decoded.
  std::string huge = Png(Art({"r"}));
  const char side[4] = {0, 0, 0x4E, 0x20};
  huge.replace(16, 4, side, 4);
  huge.replace(20, 4, side, 4);
  tRichDocument doc = Read(Rtf(Pict("\\pngblip", huge)));
  ASSERT_EQ(doc.embeds.size(), 1u);
  int64_t budget = kRtfMaxPicturePixels;
  EXPECT_TRUE(RichPictureImage(doc.embeds[0].picture, budget).isNull());
  EXPECT_EQ(budget, kRtfMaxPicturePixels);
  // A goal beyond the largest side is cut to it; a spent budget shows nothing more.
  doc = Read(Rtf(Pict("\\pngblip\\picwgoal99999999\\pichgoal15", Png(Art({"r"})))));
  budget = kRtfMaxPicturePixels;
  EXPECT_EQ(RichPictureImage(doc.embeds[0].picture, budget).size(), QSize(kRtfMaxPictureSide, 1));
  budget = 3;
  EXPECT_TRUE(RichPictureImage(doc.embeds[0].picture, budget).isNull());
  // Bits cut short, or of a depth without a palette, make no bitmap.
  doc = Read(Rtf(Pict("\\wbitmap0\\picw64\\pich64\\wbmbitspixel1", "\x01")));
  EXPECT_TRUE(DibOfBitmapBits(doc.embeds[0].picture).empty());
  doc = Read(Rtf(Pict("\\wbitmap0\\picw2\\pich2\\wbmbitspixel8", std::string(8, '\0'))));
  EXPECT_TRUE(DibOfBitmapBits(doc.embeds[0].picture).empty());
  // Data that are no picture of their kind show nothing, and the text still reads.
  doc = Read(Rtf("a" + Pict("\\jpegblip\\picwgoal150\\pichgoal150", "not a jpeg") + "b"));
  budget = kRtfMaxPicturePixels;
  EXPECT_TRUE(RichPictureImage(doc.embeds[0].picture, budget).isNull());
  EXPECT_EQ(RichPictureSize(doc.embeds[0].picture, QSize()), QSize(10, 10));
  // More pictures than a text may hold refuse the text.
  std::string many;
  for (size_t i = 0; i <= kRtfMaxEmbeds; ++i) many += "{\\pict\\pngblip 00}";
  tRichDocument refused;
  std::string error;
  EXPECT_FALSE(ReadRtf(Rtf(many), refused, error));
  EXPECT_EQ(error, "rich text with too many paragraphs or runs");
}

class RichPicturesInBoxTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    if (HasFatalFailure()) return;
    before_ = gImageServices.Install(&LogoImageServices());
    tInterpreterLockGuard lock;
    RegisterTextBoxClass();
  }
  void TearDown() override {
    TQtGuiCalls::WaitUntil([] { return AllThreads().Count() == 0; });
    gImageServices.Install(before_);
    ControlsTest::TearDown();
  }
  tImageServices* before_ = nullptr;
};

TEST_F(RichPicturesInBoxTest, ATextBoxDrawsThePictureAndGivesItBackAsRichText) {
  Ok("new \"textbox [name a myPlace p1 size [80 40]]");
  auto* params = dynamic_cast<tLogoTextParams*>(ParamsOf(Obj("a")));
  ASSERT_NE(params, nullptr);
  tlogotext* box = params->Box();
  const std::string png = Png(Art({"rrrrrrrrrr", "rrrrrrrrrr", "rrrrrrrrrr", "rrrrrrrrrr"}));
  tRichDocument rich;
  std::string error;
  ASSERT_TRUE(ReadRtf(Rtf(Pict("\\pngblip\\picwgoal300\\pichgoal120", png)), rich, error));
  box->SetRichText(rich);
  // Drawn in the box's picture: 20 x 8 of red by the top-left corner, white beside it.
  const QImage shown = box->RenderToPicture();
  if (const char* dir = std::getenv("LOGO_SCREENSHOTS"))
    shown.save(QString::fromLocal8Bit(dir) + "/textbox-picture.png");
  int reds = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) reds += (shown.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
  EXPECT_EQ(reds, 20 * 8);
  EXPECT_EQ(shown.pixel(60, 30) & 0xFFFFFF, 0xFFFFFFu);
  // Read back: the same picture, its data in hex.
  const std::string back = Print("ask \"a [richText]");
  EXPECT_NE(back.find("\\pngblip"), std::string::npos);
  EXPECT_NE(back.find("\\picwgoal300\\pichgoal120"), std::string::npos);
  std::string hex;
  for (char c : Hex(png))
    if (c != '\r' && c != '\n') hex += c;
  std::string backHex;
  for (char c : back.substr(back.find("\\picscaley100")))
    if (std::isxdigit(uint8_t(c))) backHex += c;
  EXPECT_NE(backHex.find(hex), std::string::npos);
  // An image pasted into the box without its RTF is written as a PNG of what it shows.
  QImage green(6, 3, QImage::Format_ARGB32);
  green.fill(Qt::green);
  box->document()->addResource(QTextDocument::ImageResource, QUrl("pasted"), green);
  QTextCursor end(box->document());
  end.movePosition(QTextCursor::End);
  QTextImageFormat pasted;
  pasted.setName("pasted");
  end.insertImage(pasted);
  const tRichDocument out = DocumentToRich(*box->document());
  ASSERT_EQ(out.embeds.size(), 2u);
  tRichDocument again;
  ASSERT_TRUE(ReadRtf(Rtf(out.embeds[1].rtf), again, error));
  ASSERT_EQ(again.embeds.size(), 1u);
  int64_t budget = kRtfMaxPicturePixels;
  const QImage read = RichPictureImage(again.embeds[0].picture, budget);
  EXPECT_EQ(read.size(), QSize(6, 3));
  EXPECT_EQ(read.pixel(2, 1) & 0xFFFFFF, 0x00FF00u);
}

}  // namespace
