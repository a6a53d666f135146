// The font bar of a text box on real widgets, offscreen: the name box empty for a selection in
// two fonts, a typed size that waits for Enter and bad sizes ignored, F9 giving the focus back,
// a cancelled colour that runs nothing, and a face name that Logo never reads as code.
#include <gtest/gtest.h>

#include <QComboBox>
#include <algorithm>
#include <QLineEdit>
#include <QTest>

#include "controls/FontBar.h"
#include "controls/LogoSpeedButton.h"
#include "controls/LogoText.h"
#include "tests/screens/ControlTestSupport.h"

namespace {

// Each test starts with a text box "a" holding abc, all three characters selected, in editing mode
// and with its font bar showing. box_ and bar_ belong to the widgets under test; the fixture never
// deletes them.
class FontBarTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // code below would go on with a world that isn't ready.
    if (HasFatalFailure()) return;
    {
      tInterpreterLockGuard lock;
      RegisterTextBoxClass();
    }
    Ok("new \"textbox [name a myPlace p1 value abc editing true]");
    Ok("ask \"a [showme setselection [0 3] setshowToolbar \"true]");
    auto* params = dynamic_cast<tLogoTextParams*>(ParamsOf(Obj("a")));
    // A fatal failure here makes GoogleTest skip the test body, which is why the tests use box_
    // and bar_ without checking them.
    ASSERT_NE(params, nullptr);
    box_ = params->Box();
    ASSERT_NE(box_, nullptr);
    bar_ = box_->FontBar();
    ASSERT_NE(bar_, nullptr);
    ASSERT_TRUE(bar_->isVisible());
  }
  void TearDown() override {
    Quiet();
    ControlsTest::TearDown();
  }
  // Waits until no Logo thread is left, so that what a click or Enter started is finished before
  // its result is read.
  void Quiet() { TQtGuiCalls::WaitUntil([] { return AllThreads().Count() == 0; }); }
  void Type(QComboBox* box, const QString& text) {
    // Clearing first makes the typed characters the whole text. No Enter is sent, so a test can
    // look at the state between typing and confirming.
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), text);
  }
  static void Enter(QComboBox* box) { QTest::keyClick(box->lineEdit(), Qt::Key_Return); }
  tlogotext* box_ = nullptr;
  TFontSet* bar_ = nullptr;
};

TEST_F(FontBarTest, TheBarIsAStayOnTopToolOfItsSize) {
  EXPECT_TRUE(bar_->windowFlags() & Qt::Tool);
  EXPECT_TRUE(bar_->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(bar_->size(), QSize(435, 28));
  EXPECT_EQ(bar_->Button(TFontSet::kBold)->geometry(), QRect(216, 0, 27, 27));
  // The last button ends at 407 + 27 = 434, one pixel inside the bar's width of 435.
  EXPECT_EQ(bar_->Button(TFontSet::kJustify)->geometry(), QRect(407, 0, 27, 27));
  EXPECT_EQ(Print("ask \"a [showToolbar]"), "true");
  // A scalable font offers the sixteen sizes.
  EXPECT_EQ(FontSizesOf(QString()).size(), 16u);
}

TEST_F(FontBarTest, TwoFontsInTheSelectionEmptyTheNameBox) {
  bar_->Refresh();
  EXPECT_EQ(bar_->NameBox()->currentText(), QStringLiteral("Arial"));
  EXPECT_EQ(bar_->SizeBox()->currentText(), QStringLiteral("10"));
  // Only the first character gets Courier 12; widening the selection to all three then covers both
  // that and the Arial 10 of the other two.
  Ok("ask \"a [setselection [0 1] setfont_text [[Courier] [12]] setselection [0 3]]");
  bar_->Refresh();
  EXPECT_EQ(bar_->NameBox()->currentText(), QString());
  EXPECT_EQ(bar_->SizeBox()->currentText(), QString());
}

TEST_F(FontBarTest, ATypedSizeWaitsForEnterAndBadSizesAreIgnored) {
  Type(bar_->SizeBox(), QStringLiteral("1"));
  Quiet();
  // The last item of font_text is a list that begins with the size, so this reads 10 from it: the
  // typed 1 has not been applied yet.
  EXPECT_EQ(Print("ask \"a [first last font_text]"), "10");
  Enter(bar_->SizeBox());
  Quiet();
  EXPECT_EQ(Print("ask \"a [first last font_text]"), "1");
  // Two numbers out of range and one text that is no number. Each must leave the 1 applied above,
  // and the streamed text names the one that failed.
  for (const char* bad : {"0", "-3", "abc"}) {
    Type(bar_->SizeBox(), QString::fromLatin1(bad));
    Enter(bar_->SizeBox());
    Quiet();
    EXPECT_EQ(Print("ask \"a [first last font_text]"), "1") << bad;
  }
}

TEST_F(FontBarTest, BoldFromTheBarIsTheProgramsOwnChange) {
  QTest::mouseClick(bar_->Button(TFontSet::kBold), Qt::LeftButton, {}, QPoint(5, 5));
  Quiet();
  EXPECT_EQ(Print("ask \"a [item 2 last font_text]"), "700");
  EXPECT_EQ(Print("ask \"a [item 3 last font_text]"), "0");
}

TEST_F(FontBarTest, F9HidesTheBarAndGivesTheBoxTheFocus) {
  QTest::keyClick(bar_, Qt::Key_F9);
  EXPECT_FALSE(bar_->isVisible());
  // Asks the window for its focus widget instead of asking the box whether it has the focus, as
  // the latter also depends on the window being active.
  EXPECT_EQ(box_->window()->focusWidget(), box_);
  // F9 changes the property itself, unlike ending the editing, which hides the bar and leaves
  // showToolbar true.
  EXPECT_EQ(Print("ask \"a [showToolbar]"), "false");
  // F9 in the box brings it back.
  QTest::keyClick(box_, Qt::Key_F9);
  EXPECT_TRUE(bar_->isVisible());
}

TEST_F(FontBarTest, ACancelledColourRunsNothingAndTheButtonComesUp) {
  QTest::mouseClick(bar_->Button(TFontSet::kColour), Qt::LeftButton, {}, QPoint(5, 5));
  // Read without Quiet on purpose: Quiet waits for the count to reach zero and would hide a
  // process that the click had started.
  EXPECT_EQ(AllThreads().Count(), 0);
  EXPECT_FALSE(bar_->Button(TFontSet::kColour)->Down());
}

TEST_F(FontBarTest, AFaceNameIsAppliedAndNeverRunAsCode) {
  Ok("make \"ran \"false");
  // The bracket would close a list and the rest would set ran to true if this text were ever
  // pasted into instructions. As ran starts false, the last check can tell.
  Type(bar_->NameBox(), QStringLiteral("a] make \"ran \"true bye ["));
  Enter(bar_->NameBox());
  Quiet();
  EXPECT_EQ(Print("ask \"a [first font_text]"), "a] make \"ran \"true bye [");
  EXPECT_EQ(Print(":ran"), "false");
}

TEST_F(FontBarTest, TheBarHidesWithTheBoxAndComesBack) {
  Ok("ask \"a [setediting \"false]");
  EXPECT_FALSE(bar_->isVisible());
  // The property outlives the hiding, so turning editing on again is enough to bring the bar back.
  EXPECT_EQ(Print("ask \"a [showToolbar]"), "true");
  Ok("ask \"a [setediting \"true]");
  EXPECT_TRUE(bar_->isVisible());
}

TEST_F(FontBarTest, TheCloseBoxEndsEditingUnlessTheBoxStaysEditing) {
  Ok("ask \"a [setstayEditing \"true]");
  bar_->close();
  EXPECT_TRUE(box_->Editing());
  // Shows the bar again after the first close, so that the second close acts on a visible bar and
  // differs only in stayEditing.
  Ok("ask \"a [setshowToolbar \"true setstayEditing \"false]");
  ASSERT_TRUE(bar_->isVisible());
  bar_->close();
  EXPECT_FALSE(box_->Editing());
  EXPECT_FALSE(bar_->isVisible());
}

TEST_F(FontBarTest, AnAlignmentButtonSetsTheParagraphs) {
  QTest::mouseClick(bar_->Button(TFontSet::kJustify), Qt::LeftButton, {}, QPoint(5, 5));
  // The mask drops vertical alignment flags, which would otherwise make the comparison fail.
  EXPECT_EQ(box_->textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
            Qt::AlignJustify);
  EXPECT_NE(Print("ask \"a [richText]").find("\\qj"), std::string::npos);
  QTest::mouseClick(bar_->Button(TFontSet::kCentre), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(bar_->Button(TFontSet::kCentre)->Down());
  EXPECT_FALSE(bar_->Button(TFontSet::kJustify)->Down());
  EXPECT_NE(Print("ask \"a [richText]").find("\\qc"), std::string::npos);
}

}  // namespace

namespace {

// The left and right ends of the dark runs of each row of a picture that has any.
struct tRowEnds {
  // left[i] and right[i] belong to the same row, but i counts only rows with dark pixels and is
  // not the y position.
  std::vector<int> left, right;
};
tRowEnds DarkRows(const QImage& picture) {
  tRowEnds ends;
  for (int y = 0; y < picture.height(); ++y) {
    int l = -1, r = -1;
    for (int x = 0; x < picture.width(); ++x)
      if (qGray(picture.pixel(x, y)) < 64) {
        // Only the first dark pixel sets l, while each one moves r, so gaps are ignored: dark
        // pixels at 3, 4 and 9 give the ends 3 and 9.
        if (l < 0) l = x;
        r = x;
      }
    if (l < 0) continue;
    ends.left.push_back(l);
    ends.right.push_back(r);
  }
  return ends;
}
bool AllSame(const std::vector<int>& v) {
  // An empty list counts as not the same, so a face without dark rows can't pass an alignment
  // check by having nothing to compare.
  return !v.empty() && std::all_of(v.begin(), v.end(), [&](int x) { return x == v.front(); });
}

TEST_F(FontBarTest, TheButtonsShowTheirFacesAsPicturesNotLetters) {
  const QImage shown = bar_->grab().toImage();
  auto face = [&](int button) { return shown.copy(bar_->Button(button)->geometry()); };
  // Relies on the button constants from kBold to kJustify being consecutive.
  for (int i = TFontSet::kBold; i <= TFontSet::kJustify; ++i) {
    TLogoSpeedButton* b = bar_->Button(i);
    EXPECT_TRUE(b->Caption().isEmpty()) << i;
    EXPECT_EQ(b->Glyph().size(), QSize(4 * kFontBarFaceSize, kFontBarFaceSize)) << i;
    EXPECT_EQ(b->NumGlyphs(), 4) << i;
    EXPECT_FALSE(DarkRows(face(i)).left.empty()) << i;
  }
  // The alignments: lines with their left ends in one column, their right ends, their middles;
  // justified all as long but the last.
  const tRowEnds left = DarkRows(face(TFontSet::kLeft)), right = DarkRows(face(TFontSet::kRight)),
                 centre = DarkRows(face(TFontSet::kCentre)),
                 justify = DarkRows(face(TFontSet::kJustify));
  EXPECT_EQ(left.left.size(), 5u);
  EXPECT_TRUE(AllSame(left.left));
  EXPECT_FALSE(AllSame(left.right));
  EXPECT_TRUE(AllSame(right.right));
  EXPECT_FALSE(AllSame(right.left));
  std::vector<int> middles;
  // The sum of the ends is twice the middle, which avoids rounding: rows from 4 to 11 and from 6
  // to 9 both give 15.
  for (size_t i = 0; i < centre.left.size(); ++i) middles.push_back(centre.left[i] + centre.right[i]);
  EXPECT_TRUE(AllSame(middles));
  EXPECT_FALSE(AllSame(centre.left));
  EXPECT_TRUE(AllSame(justify.left));
  EXPECT_FALSE(AllSame(justify.right));
  // Leaves out the last row: right ends of 20, 20, 20, 20 and 14 differ as a whole, but the first
  // four agree.
  EXPECT_TRUE(AllSame({justify.right.begin(), justify.right.end() - 1}));
  // The colour's letter stands over red.
  const QImage colour = face(TFontSet::kColour);
  // Counts pure red pixels; the mask removes the alpha byte, so opaque red 0xFFFF0000 matches too.
  int reds = 0;
  for (int y = 0; y < colour.height(); ++y)
    for (int x = 0; x < colour.width(); ++x) reds += (colour.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
  EXPECT_GE(reds, 12);
  // The style faces are the language's letters: English here; another letter, another picture.
  EXPECT_EQ(bar_->Button(TFontSet::kBold)->Glyph(), FontBarFaces(TFontSet::kBold, "B"));
  // The letter and the style must each change the picture, so one is varied while the other is
  // kept.
  EXPECT_NE(FontBarFaces(TFontSet::kBold, "T"), FontBarFaces(TFontSet::kBold, "B"));
  EXPECT_NE(FontBarFaces(TFontSet::kItalic, "I"), FontBarFaces(TFontSet::kBold, "I"));
  // The underline face is underlined: a dark row wider than the letter at its foot.
  const tRowEnds underline = DarkRows(face(TFontSet::kUnderline));
  // Rows are gathered from top to bottom, so back() is the lowest dark one. A difference of 7
  // means it spans at least 8 pixels.
  EXPECT_GE(underline.right.back() - underline.left.back(), 7);
}

}  // namespace
