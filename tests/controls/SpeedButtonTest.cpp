// The speed button on real widgets, offscreen: its layout arithmetic, bitmap faces and their
// shared lists, the click, toggle and group rules driven by QTest mouse events, hover with a
// lost leave notice, the accelerator, and what it paints (screenshots kept beside the tests
// in the build's screenshots folder, or the one LOGO_SCREENSHOTS names).
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "controls/LogoSpeedButton.h"
#include "tests/platform/QtTestApp.h"

namespace {

constexpr QRgb kOlive = 0xFF808000u;
const QRgb kFaces[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};

// Classic colours, so pictures show what a Windows button shows.
QPalette ClassicPalette() {
  QPalette p;
  p.setColor(QPalette::Button, QColor(0xC0, 0xC0, 0xC0));
  p.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  p.setColor(QPalette::Light, Qt::white);
  p.setColor(QPalette::Midlight, QColor(0xDF, 0xDF, 0xDF));
  p.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
  p.setColor(QPalette::Shadow, Qt::black);
  p.setColor(QPalette::ButtonText, Qt::black);
  return p;
}

// A strip of n faces of side x side, each an olive frame of one pixel round a solid colour.
QImage Strip(int n, int side, const QRgb* colours = kFaces) {
  QImage strip(n * side, side, QImage::Format_RGB32);
  strip.fill(kOlive);
  QPainter p(&strip);
  for (int i = 0; i < n; ++i) p.fillRect(i * side + 1, 1, side - 2, side - 2, QColor::fromRgb(colours[i]));
  return strip;
}

void Keep(QWidget* w, const char* name) {
  QByteArray dir = qgetenv("LOGO_SCREENSHOTS");
#ifdef LOGO_SCREENSHOTS_DIR
  if (dir.isEmpty()) dir = LOGO_SCREENSHOTS_DIR;
#endif
  if (dir.isEmpty()) return;
  w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

class SpeedButton : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    form_ = std::make_unique<QWidget>();
    form_->setPalette(ClassicPalette());
    form_->setAutoFillBackground(true);
    form_->resize(300, 200);
    form_->move(20, 20);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }
  void TearDown() override { form_.reset(); }

  TLogoSpeedButton* Button(QRect geometry = QRect(10, 10, 40, 30)) {
    auto* b = new TLogoSpeedButton(form_.get());
    b->setGeometry(geometry);
    b->show();
    return b;
  }
  static QImage Picture(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  static void Click(QWidget* w, QPoint at = QPoint(5, 5)) { QTest::mouseClick(w, Qt::LeftButton, {}, at); }
  static void Hover(QWidget* w) {
    const QPoint inside = w->mapToGlobal(QPoint(2, 2));
    QCursor::setPos(inside);
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(inside));
    QCoreApplication::sendEvent(w, &e);
  }

  std::unique_ptr<QWidget> form_;
};

// --- layout ---

TEST(ButtonLayout, TheFormulasPlaceFaceAndCaption) {
  struct tCase {
    QRect client;
    TButtonLayout layout;
    int32_t margin, spacing;
    QSize face, caption;
    bool rightToLeft;
    QPoint facePos, captionPos;
  };
  const QSize face(16, 16), caption(30, 13);
  const tCase cases[] = {
      // Margin -1: face and caption centred together.
      {{0, 0, 100, 20}, blGlyphLeft, -1, 4, face, caption, false, {25, 2}, {45, 4}},
      // Both -1: the free space in three.
      {{0, 0, 100, 20}, blGlyphLeft, -1, -1, face, caption, false, {18, 2}, {52, 4}},
      // Spacing -1 alone: the rest between face and caption.
      {{0, 0, 100, 20}, blGlyphLeft, 5, -1, face, caption, false, {5, 2}, {45, 4}},
      {{0, 0, 100, 20}, blGlyphRight, -1, 4, face, caption, false, {59, 2}, {25, 4}},
      // Reading right to left exchanges left and right.
      {{0, 0, 100, 20}, blGlyphLeft, -1, 4, face, caption, true, {59, 2}, {25, 4}},
      {{0, 0, 40, 60}, blGlyphTop, -1, 4, face, caption, false, {12, 14}, {5, 34}},
      {{0, 0, 40, 60}, blGlyphBottom, 3, 4, face, caption, false, {12, 41}, {5, 24}},
      // Without a caption there is no spacing.
      {{0, 0, 100, 20}, blGlyphLeft, -1, 4, face, {0, 0}, false, {42, 2}, {58, 10}},
      // Division rounds toward zero, also below zero; the paint rectangle's corner moves both.
      {{2, 3, 10, 20}, blGlyphLeft, -1, -1, {17, 16}, caption, false, {-10, 5}, {-5, 7}},
  };
  for (const tCase& c : cases) {
    TButtonLayoutInput in;
    in.client = c.client;
    in.layout = c.layout;
    in.margin = c.margin;
    in.spacing = c.spacing;
    in.face = c.face;
    in.caption = c.caption;
    in.rightToLeft = c.rightToLeft;
    const TButtonLayoutResult r = CalcButtonLayout(in);
    EXPECT_EQ(r.facePos, c.facePos) << c.layout << " " << c.margin << " " << c.spacing;
    EXPECT_EQ(r.captionRect.topLeft(), c.captionPos) << c.layout << " " << c.margin;
    EXPECT_EQ(r.captionRect.size(), c.caption);
  }
  // The pressed offset moves both.
  TButtonLayoutInput in;
  in.client = {0, 0, 100, 20};
  in.face = face;
  in.caption = caption;
  in.offset = {1, 1};
  EXPECT_EQ(CalcButtonLayout(in).facePos, QPoint(26, 3));
}

// --- bitmap faces ---

TEST_F(SpeedButton, AStripWhoseWidthIsAMultipleOfItsHeightGivesThatManyFaces) {
  TLogoSpeedButton* b = Button();
  b->SetGlyph(Strip(4, 16));
  EXPECT_EQ(b->NumGlyphs(), 4);
  EXPECT_EQ(b->Face()->FaceWidth(), 16);
  EXPECT_EQ(b->Face()->FaceHeight(), 16);
  // Six faces would be more than four: one face as wide as the strip.
  b->SetGlyph(QImage(96, 16, QImage::Format_RGB32));
  EXPECT_EQ(b->NumGlyphs(), 1);
  EXPECT_EQ(b->Face()->FaceWidth(), 96);
  // Not a multiple: the count stays.
  b->SetNumGlyphs(2);
  b->SetGlyph(QImage(40, 16, QImage::Format_RGB32));
  EXPECT_EQ(b->NumGlyphs(), 2);
  EXPECT_EQ(b->Face()->FaceWidth(), 20);
  // Seven faces are four; a margin below -1 is refused.
  b->SetNumGlyphs(7);
  EXPECT_EQ(b->NumGlyphs(), 4);
  b->SetMargin(3);
  b->SetMargin(-2);
  EXPECT_EQ(b->Margin(), 3);
  b->SetMargin(-1);
  EXPECT_EQ(b->Margin(), -1);
}

TEST_F(SpeedButton, TheStateChoosesTheFace) {
  struct tCase {
    int faces;
    TButtonState state;
    bool mouseIn;
    int face;
  };
  const tCase cases[] = {
      {2, bsUp, true, 0},      {3, bsUp, true, 2},      {4, bsUp, true, 2},
      {2, bsPressed, true, 0}, {3, bsPressed, false, 0}, {4, bsPressed, false, 3},
      {4, bsDisabled, true, 1}, {1, bsUp, false, 0},
  };
  TLogoSpeedButton* b = Button();
  for (const tCase& c : cases) {
    b->SetGlyph(Strip(c.faces, 16));
    auto* face = static_cast<TButtonGlyphBitmap*>(b->Face());
    const int chosen = face->FaceOf(c.state, c.mouseIn);
    EXPECT_EQ(chosen < c.faces ? chosen : 0, c.face) << c.faces << " " << int(c.state);
  }
  // Drawn: hot shows face 2 of four, pressed face 3, and the face lists' colours are the strip's.
  b->SetGlyph(Strip(4, 16));
  b->SetFlat(true);
  Hover(b);
  ASSERT_TRUE(b->MouseIn());
  // Flat and hot, face 2 at its place: (40 - 16 + 1) / 2 = 12, (30 - 16 + 1) / 2 = 7.
  EXPECT_EQ(At(Picture(b), 12 + 8, 7 + 8), kFaces[2]);
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
  // Pressed: face 3, one pixel right and down.
  EXPECT_EQ(At(Picture(b), 13 + 8, 8 + 8), kFaces[3]);
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
}

TEST_F(SpeedButton, ButtonsOfOneFaceSizeShareOneListThatGoesWithTheLast) {
  {
    QWidget form;
    auto* a = new TLogoSpeedButton(&form);
    auto* b = new TLogoSpeedButton(&form);
    a->SetGlyph(Strip(2, 12));
    b->SetGlyph(Strip(1, 12));
    a->Face()->PrepareFace(bsUp, false);
    b->Face()->PrepareFace(bsUp, false);
    b->Face()->PrepareFace(bsDisabled, false);
    ASSERT_NE(GlyphCache(), nullptr);
    EXPECT_EQ(GlyphCache()->ListCount(), 1);
    auto* c = new TLogoSpeedButton(&form);
    c->SetGlyph(Strip(1, 20));
    c->Face()->PrepareFace(bsUp, false);
    EXPECT_EQ(GlyphCache()->ListCount(), 2);
    delete c;
    EXPECT_EQ(GlyphCache()->ListCount(), 1);
  }
  // The cache lives while a bitmap face does: the fixture's form holds none.
  EXPECT_EQ(GlyphCache(), nullptr);
}

TEST_F(SpeedButton, ADisabledFaceIsItsEmbossedSilhouetteOrFaceOne) {
  const QRgb black[1] = {0xFF000000u};
  TLogoSpeedButton* b = Button(QRect(10, 10, 40, 30));
  // Highlight and shadow other than white and grey, so the conversions show.
  QPalette colours = ClassicPalette();
  colours.setColor(QPalette::Light, QColor(0xF0, 0xF0, 0xF0));
  colours.setColor(QPalette::Dark, QColor(0x70, 0x70, 0x70));
  b->setPalette(colours);
  b->SetFlat(true);
  b->SetGlyph(Strip(1, 10, black));
  b->setEnabled(false);
  const QImage one = Picture(b);
  Keep(b, "disabled-silhouette");
  // Face at ((40 - 10 + 1) / 2, (30 - 10 + 1) / 2) = (15, 10); its black inside is 1..8.
  EXPECT_EQ(At(one, 15 + 1, 10 + 1), 0xFF707070u);  // shadow in place
  EXPECT_EQ(At(one, 15 + 9, 10 + 9), 0xFFF0F0F0u);  // highlight moved by (1, 1)
  EXPECT_EQ(At(one, 15 + 0, 10 + 0), 0xFFC0C0C0u);  // the olive frame is gone
  // Two faces: face 1 with its white as highlight and its grey as shadow.
  const QRgb whiteAndGrey[2] = {0xFFFFFFFFu, 0xFF808080u};
  b->SetGlyph(Strip(2, 10, whiteAndGrey));
  EXPECT_EQ(At(Picture(b), 15 + 4, 10 + 4), 0xFF707070u);
  const QRgb greyAndWhite[2] = {0xFF808080u, 0xFFFFFFFFu};
  b->SetGlyph(Strip(2, 10, greyAndWhite));
  EXPECT_EQ(At(Picture(b), 15 + 4, 10 + 4), 0xFFF0F0F0u);
  // Enabled again: face 0 as it is.
  b->setEnabled(true);
  EXPECT_EQ(At(Picture(b), 15 + 4, 10 + 4), 0xFF808080u);
  // A change of the system colours makes the faces again in the new ones.
  b->setEnabled(false);
  colours.setColor(QPalette::Light, QColor(0xE0, 0xE0, 0xE0));
  b->setPalette(colours);
  EXPECT_EQ(At(Picture(b), 15 + 4, 10 + 4), 0xFFE0E0E0u);
}

// --- press, release, toggle and groups ---

TEST_F(SpeedButton, GroupZeroTogglesAndMinusOneNeverStaysDown) {
  TLogoSpeedButton* b = Button();
  QSignalSpy clicks(b, &TLogoSpeedButton::clicked);
  Click(b);
  EXPECT_TRUE(b->Down());
  Click(b);
  EXPECT_FALSE(b->Down());
  EXPECT_EQ(clicks.count(), 2);
  b->SetGroupIndex(-1);
  Click(b);
  EXPECT_FALSE(b->Down());
  EXPECT_EQ(b->State(), bsUp);
  EXPECT_EQ(clicks.count(), 3);
}

TEST_F(SpeedButton, AReleaseCountsInsideAndOnTheBottomEdgeOnly) {
  TLogoSpeedButton* b = Button(QRect(10, 10, 40, 30));
  QSignalSpy clicks(b, &TLogoSpeedButton::clicked);
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(b->State(), bsPressed);
  QTest::mouseMove(b, QPoint(60, 5));
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(60, 5));
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_FALSE(b->Down());
  EXPECT_EQ(b->State(), bsUp);
  // y = height lies on the bottom edge: still a click.
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 30));
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_TRUE(b->Down());
  // x = width does not count.
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(40, 5));
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_TRUE(b->Down());
  // A disabled button takes no press.
  b->setEnabled(false);
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(b->Dragging());
}

TEST_F(SpeedButton, ButtonsOfAGroupAreDownOneAtATime) {
  TLogoSpeedButton* one = Button(QRect(10, 10, 30, 30));
  TLogoSpeedButton* two = Button(QRect(50, 10, 30, 30));
  TLogoSpeedButton* three = Button(QRect(90, 10, 30, 30));
  TLogoSpeedButton* other = Button(QRect(130, 10, 30, 30));
  for (TLogoSpeedButton* b : {one, two, three}) b->SetGroupIndex(5);
  other->SetGroupIndex(6);
  other->SetDown(true);
  QSignalSpy oneClicks(one, &TLogoSpeedButton::clicked);
  Click(one);
  EXPECT_TRUE(one->Down());
  Click(two);
  EXPECT_FALSE(one->Down());
  EXPECT_TRUE(two->Down());
  EXPECT_FALSE(three->Down());
  EXPECT_TRUE(other->Down());  // another group
  EXPECT_EQ(oneClicks.count(), 1);  // its release by the group runs no click
  // AllowAllUp off: the down one stays down when clicked.
  Click(two);
  EXPECT_TRUE(two->Down());
  // On (told to the group): it comes up.
  two->SetAllowAllUp(true);
  EXPECT_TRUE(three->AllowAllUp());
  Click(two);
  EXPECT_FALSE(two->Down());
}

TEST_F(SpeedButton, FullPicturesTakeTheFacesSizeAndStayFlatWithoutCaption) {
  TLogoSpeedButton* b = Button(QRect(10, 10, 60, 30));
  b->SetCaption("Caption");
  b->SetGlyph(Strip(1, 18));
  b->SetFullPictures(true);
  EXPECT_EQ(b->size(), QSize(18, 18));
  EXPECT_TRUE(b->Flat());
  b->SetFlat(false);
  EXPECT_TRUE(b->Flat());
  b->SetBoundsRect(QRect(5, 6, 100, 100));
  EXPECT_EQ(b->geometry(), QRect(5, 6, 18, 18));
  // Only the face: its colour fills the inside, nothing else is drawn on the form's grey.
  const QImage picture = Picture(b);
  EXPECT_EQ(At(picture, 9, 9), kFaces[0]);
  EXPECT_EQ(At(picture, 0, 0), 0xFFC0C0C0u);
  b->SetFullPictures(false);
  b->SetFlat(false);
  EXPECT_FALSE(b->Flat());
}

// --- hover ---

TEST_F(SpeedButton, AButtonLeftWithoutItsNoticeIsLetGoWhenTheNextIsHovered) {
  TLogoSpeedButton* one = Button(QRect(10, 10, 30, 30));
  TLogoSpeedButton* two = Button(QRect(100, 10, 30, 30));
  one->SetFlat(true);
  two->SetFlat(true);
  Hover(one);
  EXPECT_TRUE(one->MouseIn());
  EXPECT_EQ(TLogoSpeedButton::HoverTimerButton(), one);
  EXPECT_TRUE(TLogoSpeedButton::HoverTimerActive());
  // The cursor reached the second without a leave notice to the first.
  Hover(two);
  EXPECT_FALSE(one->MouseIn());
  EXPECT_TRUE(two->MouseIn());
  EXPECT_EQ(TLogoSpeedButton::HoverTimerButton(), two);
  // The timer's tick finds the cursor gone: the second comes up too, and the timer stops.
  QCursor::setPos(form_->mapToGlobal(QPoint(250, 150)));
  TLogoSpeedButton::HoverTimerTick();
  EXPECT_FALSE(two->MouseIn());
  EXPECT_FALSE(TLogoSpeedButton::HoverTimerActive());
}

TEST_F(SpeedButton, TheAcceleratorClicksAnEnabledShownButton) {
  TLogoSpeedButton* b = Button();
  b->SetCaption("&Go");
  QSignalSpy clicks(b, &TLogoSpeedButton::clicked);
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  QTest::keyClick(form_.get(), Qt::Key_G, Qt::AltModifier);
  EXPECT_EQ(clicks.count(), 1);
  b->setEnabled(false);
  QTest::keyClick(form_.get(), Qt::Key_G, Qt::AltModifier);
  EXPECT_EQ(clicks.count(), 1);
}

// --- pictures ---

TEST_F(SpeedButton, FramedFlatPressedAndDisabledLooks) {
  const QRect g(10, 10, 40, 30);
  TLogoSpeedButton* b = Button(g);
  b->SetGlyph(Strip(1, 10));
  // Framed, up: white outer top-left, black outer bottom-right, the face on the button grey.
  QImage up = Picture(b);
  Keep(b, "framed");
  EXPECT_EQ(At(up, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(At(up, 39, 29), 0xFF000000u);
  EXPECT_EQ(At(up, 1, 1), 0xFFDFDFDFu);
  EXPECT_EQ(At(up, 38, 28), 0xFF808080u);
  // The interior is (2, 2, 36, 26): the face at 2 + (36 - 10 + 1) / 2 = 15, 2 + (26 - 10 + 1) / 2 = 10.
  EXPECT_EQ(At(up, 15, 10), 0xFFC0C0C0u);  // the olive frame is masked
  EXPECT_EQ(At(up, 16, 11), kFaces[0]);
  // Pressed: sunken, and the face one pixel right and down.
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
  const QImage down = Picture(b);
  Keep(b, "pressed");
  EXPECT_EQ(At(down, 0, 0), 0xFF808080u);
  EXPECT_EQ(At(down, 16, 11), 0xFFC0C0C0u);
  EXPECT_EQ(At(down, 17, 12), kFaces[0]);
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(60, 5));
  // Flat and hot: a raised edge of one pixel, white above, grey below.
  b->SetFlat(true);
  Hover(b);
  const QImage hot = Picture(b);
  Keep(b, "flat-hot");
  EXPECT_EQ(At(hot, 5, 0), 0xFFFFFFFFu);
  EXPECT_EQ(At(hot, 5, 29), 0xFF808080u);
  // Flat and left: no edge at all.
  QCursor::setPos(form_->mapToGlobal(QPoint(250, 150)));
  TLogoSpeedButton::HoverTimerTick();
  EXPECT_EQ(At(Picture(b), 5, 0), 0xFFC0C0C0u);
}

TEST_F(SpeedButton, ADisabledCaptionIsItsHighlightWithTheShadowAbove) {
  TLogoSpeedButton* b = Button(QRect(10, 10, 80, 30));
  b->SetCaption("Mw");
  b->setEnabled(false);
  const QImage picture = Picture(b);
  Keep(b, "disabled-caption");
  QRect shadow, highlight;
  for (int y = 2; y < 28; ++y)
    for (int x = 2; x < 78; ++x) {
      const QRgb c = At(picture, x, y);
      if (c == 0xFF808080u) shadow |= QRect(x, y, 1, 1);
      if (c == 0xFFFFFFFFu) highlight |= QRect(x, y, 1, 1);
    }
  ASSERT_FALSE(shadow.isEmpty());
  ASSERT_FALSE(highlight.isEmpty());
  // The highlight is the same text one pixel right and down: it shows past the shadow there.
  EXPECT_EQ(highlight.right(), shadow.right() + 1);
  EXPECT_EQ(highlight.bottom(), shadow.bottom() + 1);
  EXPECT_GE(highlight.left(), shadow.left());
}

TEST_F(SpeedButton, TheFaceStandsWhereTheLayoutPutsItOnEverySide) {
  const int margin = 3;
  struct tCase {
    TButtonLayout layout;
    const char* name;
    QPoint face;  // the face's corner in the frame's interior (2, 2, 56, 36)
  };
  // Face 10 x 10; across the layout's axis it is centred: (36 - 10 + 1) / 2 = 13,
  // (56 - 10 + 1) / 2 = 23.
  const tCase cases[] = {
      {blGlyphLeft, "layout-left", {2 + margin, 2 + 13}},
      {blGlyphRight, "layout-right", {2 + 56 - margin - 10, 2 + 13}},
      {blGlyphTop, "layout-top", {2 + 23, 2 + margin}},
      {blGlyphBottom, "layout-bottom", {2 + 23, 2 + 36 - margin - 10}},
  };
  TLogoSpeedButton* b = Button(QRect(10, 10, 60, 40));
  b->SetGlyph(Strip(1, 10));
  b->SetCaption("ab");
  b->SetMargin(margin);
  for (const tCase& c : cases) {
    b->SetLayout(c.layout);
    const QImage picture = Picture(b);
    Keep(b, c.name);
    EXPECT_EQ(At(picture, c.face.x(), c.face.y()), 0xFFC0C0C0u) << c.name;
    EXPECT_EQ(At(picture, c.face.x() + 1, c.face.y() + 1), kFaces[0]) << c.name;
    EXPECT_EQ(At(picture, c.face.x() + 8, c.face.y() + 8), kFaces[0]) << c.name;
    EXPECT_EQ(At(picture, c.face.x() + 9, c.face.y() + 9), 0xFFC0C0C0u) << c.name;
  }
}

}  // namespace
