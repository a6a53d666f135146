// Text boxes in display mode on a real page: the rendered picture is one of the page's
// sprites, so a grab of the page shows it; a transparent box lets the page show through all but
// its letters, an opaque one covers its area with its colour, and a stamp leaves the letters in
// the page's background.
#include <QImage>

#include "controls/LogoText.h"
#include "screens/TextBoxSprite.h"
#include "tests/turtles/pages/TurtleFixture.h"
#include "turtles/LogoImageServices.h"

namespace {

class TextBoxPageTest : public TurtleTest {
 protected:
  void SetUp() override {
    TurtleTest::SetUp();
    Registration().startupRegistering = true;
    RegisterTextBoxClass();
    Registration().startupRegistering = false;
  }
  tScopedService<tTextBoxGraphics> graphics_{TextBoxGraphicsSlot(), ScreenTextBoxGraphics()};
  tScopedService<tImageServices> images_{gImageServices, LogoImageServices()};

  // The page in blue with a box of 120 x 40 at pixels (20, 20) showing "WWW" in 20 points.
  void BlueWithBox(const std::string& more) {
    NewPage("p", "size [200 100]");
    Ok("ask \"p [setbgLineColour [0 0 200] bgfilledrectangle [0 0 200 100]]");
    Ok("ask \"p [new \"textbox [name t1 aPos [20 20] size [120 40] value WWW " + more + "]]");
    Ok("ask \"p [ask \"t1 [setselection [0 3] setfont_text [[] [20]] setselection [0 0]]]");
  }
  struct tCount {
    int page = 0, box = 0, letters = 0, other = 0;
  };
  // What the grabbed page shows inside the box's client area.
  tCount InBox(QRgb boxColour, const char* shot) {
    QCoreApplication::processEvents();
    const QImage image = Screen()->grab().toImage();
    if (const char* dir = std::getenv("LOGO_SCREENSHOTS"))
      image.save(QString::fromLocal8Bit(dir) + "/" + shot);
    tCount n;
    for (int y = 20; y < 60; ++y)
      for (int x = 20; x < 140; ++x) {
        const QRgb p = image.pixel(x, y) & 0xFFFFFF;
        if (p == 0x0000C8u) ++n.page;
        else if (p == (boxColour & 0xFFFFFF)) ++n.box;
        else if (qGray(p) < 60) ++n.letters;
        else ++n.other;
      }
    return n;
  }
};

TEST_F(TextBoxPageTest, ATransparentBoxShowsThePageButAtItsLetters) {
  BlueWithBox("transparent true");
  const tCount n = InBox(qRgb(255, 255, 255), "textbox-page-transparent.png");
  EXPECT_GT(n.page, 3000);
  EXPECT_GT(n.letters, 100);
  EXPECT_EQ(n.box, 0);
  EXPECT_EQ(n.other, 0);
}

TEST_F(TextBoxPageTest, AnOpaqueBoxShowsItsColour) {
  BlueWithBox("bgcolour_text [255 255 0]");
  const tCount n = InBox(qRgb(255, 255, 0), "textbox-page-opaque.png");
  EXPECT_EQ(n.page, 0);
  EXPECT_GT(n.box, 3000);
  EXPECT_GT(n.letters, 50);
}

TEST_F(TextBoxPageTest, AStampLeavesTheLettersInTheBackground) {
  BlueWithBox("transparent true");
  Ok("ask \"p [ask \"t1 [stamp_text hideme]]");
  tgrScreen* s = Screen();
  int blue = 0, dark = 0;
  s->LockBitmap();
  const QImage& b = s->Background();
  for (int y = 20; y < 60; ++y)
    for (int x = 20; x < 140; ++x) {
      const QRgb p = b.pixel(x, y) & 0xFFFFFF;
      (p == 0x0000C8u ? blue : dark) += qGray(p) < 60 || p == 0x0000C8u;
    }
  s->UnlockBitmap();
  EXPECT_GT(blue, 3000);
  EXPECT_GT(dark, 100);
}

TEST_F(TextBoxPageTest, ATransparentBoxsPictureIsMaskedWhereNoLetterIs) {
  BlueWithBox("transparent true");
  Ok("ask \"p [new \"turtle [name t] ask \"t [pu setpos [-100 0] hideturtle]]");
  // The picture stamped with its corner at the turtle, pixels (0, 50) to (120, 90).
  Ok("ask \"p [ask \"t [stamppicture ask \"t1 [picture_text]]]");
  tgrScreen* s = Screen();
  int blue = 0, dark = 0;
  s->LockBitmap();
  const QImage& b = s->Background();
  for (int y = 50; y < 90; ++y)
    for (int x = 0; x < 120; ++x) {
      const QRgb p = b.pixel(x, y) & 0xFFFFFF;
      if (p == 0x0000C8u) ++blue;
      else if (qGray(p) < 60) ++dark;
    }
  s->UnlockBitmap();
  EXPECT_GT(blue, 3000);
  EXPECT_GT(dark, 100);
}

TEST_F(TextBoxPageTest, ABoxBroughtToTheFrontTakesItsPictureThere) {
  NewPage("p", "size [200 100]");
  Ok("ask \"p [new \"textbox [name t1] new \"textbox [name t2]]");
  auto top = [&] {
    tSpriteListLock sprites(Screen()->Sprites());
    return sprites.items.empty() ? nullptr : sprites.items.back()->owner;
  };
  tmultiobject* page = Obj("p");
  tmultiobject* t1 = page->LookupChild(InternName("t1"));
  tmultiobject* t2 = page->LookupChild(InternName("t2"));
  EXPECT_EQ(top(), t2);
  Ok("ask \"p [ask \"t1 [toFront]]");
  EXPECT_EQ(top(), t1);
  Ok("ask \"p [ask \"t1 [toBack]]");
  EXPECT_EQ(top(), t2);
}

}  // namespace
