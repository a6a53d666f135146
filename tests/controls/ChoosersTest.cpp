// The choosers on real forms, offscreen, driven through the modal dialog driver by QTest: the
// registry as the chooser primitive reaches it from a Logo process (synonyms, counts, the
// default chooser, the picker), the typed-input rule, and the colour, pattern, width, angle,
// label and position forms with their pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <functional>

#include "controls/AngleChoosers.h"
#include "controls/ChooserForms.h"
#include "controls/ChooserKinds.h"
#include "controls/Choosers.h"
#include "controls/ColorChooser.h"
#include "controls/FontChooser.h"
#include "controls/PenChoosers.h"
#include "controls/PositionChooser.h"
#include "controls/QtControls.h"
#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCompare.h"
#include "platform/Canvas.h"
#include "platform/ModalDialogDriver.h"
#include "tests/screens/ControlTestSupport.h"
#include "world/prims/Colours.h"

namespace {

using tDriver = std::function<void(QWidget*)>;

// Each dialog shown gets the next step; a dialog beyond them is cancelled, so nothing waits.
class tDriverSteps {
 public:
  // The step is put off by a zero timer, so it runs from the event loop once the dialog is being
  // shown. The timer has the dialog as its context and the step is guarded by a QPointer, because
  // the dialog can be destroyed before its turn comes. The driver captures this, so the object
  // must live until the last dialog has ended.
  explicit tDriverSteps(std::vector<tDriver> steps) : steps_(std::move(steps)) {
    SetModalDialogDriver([this](QWidget* w) {
      QPointer<QWidget> guard(w);
      QTimer::singleShot(0, w, [this, guard] {
        if (!guard) return;
        ++shown;
        if (next_ < steps_.size()) {
          // next_ moves on before the step runs, so a dialog opened from within the step gets the
          // following step and not the same one again.
          tDriver step = steps_[next_++];
          step(guard);
        }
        // A step may have closed or even deleted its form, hence both checks. Escape ends a form
        // the step left open, for example when an ASSERT returned early from the lambda; without
        // it the modal loop would keep the test waiting.
        if (guard && guard->isVisible()) QTest::keyClick(guard, Qt::Key_Escape);
      });
    });
  }
  // The installed driver points at this object and must not outlive it.
  ~tDriverSteps() { SetModalDialogDriver(nullptr); }
  int shown = 0;

 private:
  std::vector<tDriver> steps_;
  size_t next_ = 0;
};

template <class T>
T* As(QWidget* w) {
  // A form of another class is a non-fatal failure that names the real class; the null pointer
  // still goes back to the caller.
  T* form = qobject_cast<T*>(w);
  EXPECT_NE(form, nullptr) << (w ? w->metaObject()->className() : "nil");
  return form;
}

// Sends key events instead of setting the text, so the edit goes through the same path as for a
// user's typing.
void Type(QWidget* edit, const QString& text) {
  edit->setFocus();
  QTest::keyClicks(edit, text);
}

// Saved for a look when LOGO_SCREENSHOTS names a folder.
void Screenshot(QWidget* w, const char* name) {
  // An unset and an empty variable both mean that no picture is saved.
  const char* dir = std::getenv("LOGO_SCREENSHOTS");
  if (dir && *dir) w->grab().save(QString("%1/%2.png").arg(dir, name));
}

class ChoosersTest : public ControlsTest {
 protected:
  // The Qt services go in before the base fixture starts, so whatever it builds already finds
  // them. A fatal failure in the base SetUp returns only from that function, which is why it is
  // asked for here before the choosers are initialised under the interpreter lock.
  void SetUp() override {
    before_ = gControlServices.Install(&QtControls());
    ControlsTest::SetUp();
    if (HasFatalFailure()) return;
    tInterpreterLockGuard lock;
    ControlServices().InitChoosers();
  }
  // Undoes SetUp in reverse: the base fixture is taken down while the Qt services are still
  // installed, and only then do the earlier ones return.
  void TearDown() override {
    SetModalDialogDriver(nullptr);
    ControlsTest::TearDown();
    gControlServices.Install(before_);
  }
  // The services found installed at SetUp, kept so that TearDown can put them back.
  tControlServices* before_ = nullptr;
};

// ------------------------------------------------------------------ the registry

TEST_F(ChoosersTest, EverySynonymFindsTheChooserAndTheCommandUsesIt) {
  std::vector<std::string> names;
  {
    // The lock covers only the dictionary lookup and is released before Print runs Logo code.
    tInterpreterLockGuard lock;
    names = GetNameSynonyms("setpencolour");
  }
  // With fewer than two names the loop would not try a synonym at all.
  ASSERT_GE(names.size(), 2u);
  for (const std::string& name : names) {
    tDriverSteps steps({[](QWidget* w) {
      // An ASSERT inside a step leaves only the lambda; the driver then cancels the form and the
      // test goes on to compare the answer.
      ASSERT_NE(As<TColorForm>(w), nullptr);
      QTest::mouseClick(As<TColorForm>(w)->DoItBtn(), Qt::LeftButton);
    }});
    // No turtle: the getter fails and the form starts at black.
    EXPECT_EQ(Print("chooser \"" + name), name + " \"black") << name;
    EXPECT_EQ(steps.shown, 1);
  }
}

TEST_F(ChoosersTest, GivenInputsMustSuitTheChooser) {
  // No steps are given, so a form that did appear would be cancelled and counted. The zero at the
  // end proves that the inputs are refused before a form is made.
  tDriverSteps steps({});
  struct tCase {
    const char* text;
    int error;
  } cases[] = {
      {"ignore (chooser \"setpencolour 1 2)", 38},
      {"ignore (chooser \"setpenwidth 1 2 3)", 38},
      {"ignore (chooser \"setpos [1 2])", 38},
      {"ignore (chooser \"setxy 1)", 38},
      {"ignore chooser \"nosuchcommand", 15},
  };
  for (const tCase& c : cases) EXPECT_EQ(Run(c.text), c.error) << c.text;
  EXPECT_EQ(steps.shown, 0);
}

TEST_F(ChoosersTest, AGivenInputPresetsTheForm) {
  // Do It is pressed without touching the form, so the answer shows what the input was turned
  // into. Pattern 9 is brought down to 4 and a word that is no number becomes 0. left starts its
  // turn at 0 even when 90 is given, while setheading keeps its 30. The commands are typed in
  // lower case and come back in their mixed-case spelling.
  struct tCase {
    const char* text;
    const char* expected;
  } cases[] = {
      {"(chooser \"setpenpattern 9)", "setpenPattern 4"},
      {"(chooser \"setpenpattern \"abc)", "setpenPattern 0"},
      {"(chooser \"setfillpattern 3)", "setfillPattern 3"},
      {"(chooser \"setpenwidth 4)", "setpenWidth 4"},
      {"(chooser \"setpencolour [1 2 3])", "setpenColour [1 2 3]"},
      {"(chooser \"setheading 30)", "setheading 30"},
      {"(chooser \"left 90)", "left 0"},
  };
  for (const tCase& c : cases) {
    tDriverSteps steps({[](QWidget* w) {
      QTest::mouseClick(As<TPrimCHform>(w)->DoItBtn(), Qt::LeftButton);
    }});
    EXPECT_EQ(Print(c.text), c.expected) << c.text;
  }
}

TEST_F(ChoosersTest, CancelAnswersTheEmptyListAndABadInputShowsNoForm) {
  tDriverSteps steps({[](QWidget* w) {
    QTest::mouseClick(As<TPrimCHform>(w)->CancelBtn(), Qt::LeftButton);
  }});
  // The empty list prints as nothing, so the cancelled form is seen as an empty line.
  EXPECT_EQ(Print("chooser \"setpenwidth"), "");
  EXPECT_EQ(Run("ignore (chooser \"setpencolour \"nocolour)"), 121);
  // Still 1 after both calls: the unknown colour name raised its error without a second form.
  EXPECT_EQ(steps.shown, 1);
}

// ------------------------------------------------------------------ the default chooser

TEST_F(ChoosersTest, TheDefaultChooserLabelsTheInputsAndQuotesWhatIsTyped) {
  // The first list of a definition holds the input names, and these become the labels of the form.
  // The bodies are empty because the procedures are only looked up, not run.
  Ok("define \"move [[steps] []]");
  Ok("define \"jump [[a b] []]");
  struct tCase {
    const char* name;
    const char* typed1;
    const char* typed2;
    const char* expected;
  } cases[] = {
      {"move", "10 20", "", "move [10 20]"},
      {"move", "hello", "", "move \"hello"},
      {"jump", "1", ":x", "jump 1 :x"},
  };
  for (const tCase& c : cases) {
    // The step writes into these by reference. That works because Print returns only after the
    // dialog has ended, so they are still alive while the step runs.
    QString label1, label2;
    bool second = false;
    tDriverSteps steps({[&](QWidget* w) {
      auto* form = As<TDefaultCh>(w);
      ASSERT_NE(form, nullptr);
      Screenshot(form, "default-chooser");
      label1 = form->Label1->text();
      label2 = form->Label2->text();
      // isHidden tells whether the edit itself was hidden, whatever the state of the window around
      // it. A procedure with one input hides the second edit.
      second = !form->Edit2->isHidden();
      // The form's own focus: on X the window may not be active yet.
      EXPECT_EQ(form->focusWidget(), form->Edit1);
      Type(form->Edit1, c.typed1);
      if (second) Type(form->Edit2, c.typed2);
      // Return in an edit does what Do It does, so no button is needed here.
      QTest::keyClick(form->Edit1, Qt::Key_Return);
    }});
    EXPECT_EQ(Print(std::string("chooser \"") + c.name), c.expected) << c.name;
    if (std::string(c.name) == "move") {
      EXPECT_EQ(label1, "steps");
      EXPECT_FALSE(second);
    } else {
      EXPECT_EQ(label1, "a");
      EXPECT_EQ(label2, "b");
    }
  }
}

TEST_F(ChoosersTest, QuoteChooserInputTable) {
  // A lone word gets a quote and its special characters a backslash: a+b becomes "a\+b. Numbers
  // and text that starts with a colon or a parenthesis stay unquoted, though :a b gets its blank
  // escaped. Several words become a list, 12 34 giving [12 34], unless a leading quote makes them
  // one word. Brackets that don't pair up give the empty text once there is a blank or an opening
  // bracket in front, as in [1 2 or a ] b, but ] and ][ alone are escaped as words. Backslashes
  // already typed are not doubled.
  struct tCase {
    const char* typed;
    const char* logo;
  } cases[] = {
      {"abc", "\"abc"},      {"a+b", "\"a\\+b"},     {"12 34", "[12 34]"}, {"]", "\"\\]"},
      {"7", "7"},            {":a b", ":a\\ b"},     {"[1 2", ""},         {"(3+4)", "(3+4)"},
      {"][", "\"\\]\\["},   {"[]][", ""},           {"a ][ b", ""},       {"[a]]", ""},           {"a\\ b", "\"a\\ b"}, {"\"", "\""},
      {"", ""},              {"\"x y", "\"x\\ y"},   {"a ] b", ""},        {"\" x", "\"\\ x"},
      {"[a [b] c]", "[a [b] c]"},                    {"\\[", "\"\\["},
  };
  for (const tCase& c : cases) EXPECT_EQ(QuoteChooserInput(c.typed), c.logo) << c.typed;
}

// ------------------------------------------------------------------ the picker

TEST_F(ChoosersTest, ThePickerShowsItsRowsAgainAfterACancelledChooser) {
  std::vector<std::string> rows;
  // Makes a step that selects a row by its text and presses Do It, which goes on to the inputs, or
  // Write It, which takes the bare name.
  auto pick = [](const char* row, bool inputs) {
    return [row, inputs](QWidget* w) {
      auto* picker = As<TPicker>(w);
      ASSERT_NE(picker, nullptr);
      // MatchFixedString ignores case, so setpenwidth finds the row whatever its capitals.
      auto found = picker->ListBox1->findItems(row, Qt::MatchFixedString);
      // front() below needs a match, so a missing row has to leave the step here.
      ASSERT_EQ(found.size(), 1) << row;
      picker->ListBox1->setCurrentItem(found.front());
      QTest::mouseClick(inputs ? picker->DoItBtn() : picker->WriteItBtn(), Qt::LeftButton);
    };
  };
  {
    // Three dialogs in a row: the picker opens the dial for left, the dial is cancelled, and the
    // picker comes back for Write It. The rows are copied on the first showing, while the form
    // exists.
    tDriverSteps steps({[&](QWidget* w) {
                          rows = As<TPicker>(w)->Rows();
                          Screenshot(w, "picker");
                          pick("left", true)(w);
                        },
                        [](QWidget* w) {  // the dial: cancelled
                          QTest::mouseClick(As<TAngleForm>(w)->CancelBtn(), Qt::LeftButton);
                        },
                        pick("left", false)});
    EXPECT_EQ(Print("chooser []"), "left");
    // Picker, dial, picker: a count of 2 would mean that cancelling the dial had ended the whole
    // choice.
    EXPECT_EQ(steps.shown, 3);
  }
  ASSERT_EQ(rows.size(), 16u);
  // The order is that of the project's own name comparison, which need not be the byte order of
  // std::string.
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
    return gCompareNames(a, b) < 0;
  }));
  {
    // No chooser and no procedure: the bare name, to be written.
    tDriverSteps steps({pick("forward", true)});
    EXPECT_EQ(Print("chooser []"), "forward");
  }
  {
    // The picker hands over to the chooser of the picked command, and that chooser's answer
    // becomes the answer of the whole call.
    tDriverSteps steps({pick("setpenwidth", true), [](QWidget* w) {
                          auto* form = As<TPenListForm>(w);
                          form->Edit1->setText("7");
                          QTest::keyClick(form->Edit1, Qt::Key_Return);
                        }});
    EXPECT_EQ(Print("chooser []"), "setpenWidth 7");
  }
}

// ------------------------------------------------------------------ the colour form

TEST_F(ChoosersTest, ColourSquaresSlidersAndTheirNames) {
  tInterpreterLockGuard lock;  // the colour names come from the dictionary
  // Two shades of one hue: shade 6 goes by the bare colour name, and shade 3 by the same name with
  // its digit added.
  const tColour green6 = ShadeColour(9, 6), green3 = ShadeColour(9, 3);
  const QString greenName = QString::fromStdString(ColourUiName(green6, true));
  ASSERT_FALSE(greenName.isEmpty());
  {
    TColorForm form(nullptr, 0, green6, true, false, QString());
    ASSERT_NE(form.Control->Selected(), nullptr);
    EXPECT_EQ(form.Control->Selected()->hue, 9);
    EXPECT_EQ(form.Edit1->text(), greenName);
    EXPECT_FALSE(form.Edit1->text().back().isDigit());
    EXPECT_FALSE(form.Control->ShadeSlider()->isHidden());
    // The edit shows the name from ColourUiName, but the result is built with ColourName, so the
    // two are compared with different functions.
    EXPECT_EQ(form.ResultText(), ColourName(green6, true));
    // The square paints its colour.
    form.show();
    QApplication::processEvents();
    const QImage shot = form.grab().toImage();
    // The square's geometry is relative to Control and the picture is of the whole form, so
    // Control's position is added.
    const QRect square = form.Control->Selected()->geometry().translated(form.Control->pos());
    // A grabbed pixel carries an alpha byte that the Logo colour does not, so only the lower 24
    // bits are compared.
    EXPECT_EQ(shot.pixel(square.center()) & 0xFFFFFF, LogoColourToRgb(green6) & 0xFFFFFF);
    Screenshot(&form, "colours");
    // Off the palette: no square, no shade slider, the numbers.
    form.Control->Slider(0)->setValue(int((green6 & 0xFF) ^ 1));
    // Flipping the lowest bit moved one component by 1, say 128 to 129. Squares match exact
    // colours only, so even this step deselects.
    EXPECT_EQ(form.Control->Selected(), nullptr);
    EXPECT_TRUE(form.Control->ShadeSlider()->isHidden());
    EXPECT_TRUE(form.Edit1->text().startsWith('['));
    EXPECT_EQ(form.ResultText(), form.Edit1->text().toStdString());
  }
  {
    TColorForm form(nullptr, 0, green3, true, false, QString());
    // The text is the same name as for shade 6, with the shade's digit at its end.
    EXPECT_EQ(form.Edit1->text(), greenName + "3");
  }
  {
    // A non-empty last argument adds a square for no colour, which is selected when the form
    // starts without one. There is then nothing to shade or preview, so both parts are hidden.
    TColorForm form(nullptr, 0, kNoColour, true, false, "None");
    EXPECT_EQ(form.Control->Selected(), form.Control->NoneSquare());
    EXPECT_EQ(form.Edit1->text(), "[]");
    EXPECT_TRUE(form.Control->ShadeSlider()->isHidden());
    EXPECT_TRUE(form.Control->Preview()->isHidden());
  }
  {
    TColorForm form(nullptr, 0, ShadeColour(kGreyHue, 6), true, false, QString());
    // The grey scale runs into black and white: shade 1 selects the black square, 12 the white
    // one, and a shade between them grey again. The last step starts from white, so it shows that
    // the slider stays usable at the end of the scale.
    ASSERT_EQ(form.Control->Selected(), form.Control->GreySquare());
    form.Control->ShadeSlider()->setValue(1);
    EXPECT_EQ(form.Control->Selected(), form.Control->BlackSquare());
    form.Control->ShadeSlider()->setValue(12);
    EXPECT_EQ(form.Control->Selected(), form.Control->WhiteSquare());
    form.Control->ShadeSlider()->setValue(4);
    EXPECT_EQ(form.Control->Selected(), form.Control->GreySquare());
    EXPECT_EQ(form.Control->Colour(), ShadeColour(kGreyHue, 4));
  }
  {
    // No colour and no none square: the sliders' black.
    TColorForm form(nullptr, 0, kNoColour, true, false, QString());
    EXPECT_EQ(form.Control->Colour(), 0u);
  }
}

TEST_F(ChoosersTest, ChooseColorAnswersOkAndKeepsTheColourOnABadText) {
  // The same variable goes through all three calls: the first sets it to white, and the other two
  // must leave it so or answer false.
  tColour colour = ShadeColour(3, 6);
  {
    tDriverSteps steps({[](QWidget* w) {
      auto* form = As<TColorForm>(w);
      // There is no command to write down here, so Write It is hidden and Do It is labelled OK.
      EXPECT_TRUE(form->WriteItBtn()->isHidden());
      EXPECT_EQ(form->DoItBtn()->text(), "OK");
      form->Control->Select(form->Control->WhiteSquare());
      QTest::mouseClick(form->DoItBtn(), Qt::LeftButton);
    }});
    // ChooseColor is called directly and not from a Logo process, so the test takes the
    // interpreter lock itself.
    tInterpreterLockGuard lock;
    EXPECT_TRUE(ChooseColor(colour));
  }
  EXPECT_EQ(colour, MakeColour(255, 255, 255));
  {
    tDriverSteps steps({[](QWidget* w) {
      auto* form = As<TColorForm>(w);
      form->Edit1->setText("nocolourname");
      QTest::mouseClick(form->DoItBtn(), Qt::LeftButton);
    }});
    tInterpreterLockGuard lock;
    // OK with a name that is no colour still answers true; the colour checked below is the one
    // from the call before.
    EXPECT_TRUE(ChooseColor(colour));
  }
  EXPECT_EQ(colour, MakeColour(255, 255, 255));
  {
    // With no steps the driver presses Escape, and a cancelled form answers false.
    tDriverSteps steps({});
    EXPECT_FALSE(ChooseColor(colour));
  }
}

// ------------------------------------------------------------------ patterns and widths

// Inside a one-pixel frame.
int DarkRun(const QImage& image, int y) {
  // Counts the dark pixels of row y over the whole inner width, not the longest stretch of them.
  // In an image 10 wide, columns 1 to 8 are looked at. A grey value below 64 counts as dark.
  int count = 0;
  for (int x = 1; x + 1 < image.width(); ++x)
    if (qGray(image.pixel(x, y)) < 64) ++count;
  return count;
}

TEST_F(ChoosersTest, TheWidthFormSelectsTypedValuesAndPreviewsThem) {
  // 4 is not among the listed widths, so the form opens with the number in the edit and no row
  // selected.
  TPenListForm form(tPenChooser::lineWidth, 0, 4, true, false);
  form.show();
  // The preview and the rows are read back as pixels, so the window has to be exposed first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.Edit1->text(), "4");
  EXPECT_TRUE(form.ListBox1->selectedItems().isEmpty());
  ASSERT_NE(form.Preview, nullptr);
  auto previewWidth = [&] {
    // The preview's line crosses the middle scan line, so the dark pixels there are its width.
    const QImage shot = form.Preview->grab().toImage();
    return DarkRun(shot, shot.height() / 2);
  };
  EXPECT_EQ(previewWidth(), 4);
  Screenshot(&form, "line-widths");
  form.Edit1->setText("10");
  // 10 is the value of row 5, so typing it selects that row. 11 is in no row: the selection goes,
  // but the preview still follows the edit.
  ASSERT_EQ(form.ListBox1->selectedItems().size(), 1);
  EXPECT_EQ(form.ListBox1->currentRow(), 5);
  form.Edit1->setText("11");
  EXPECT_TRUE(form.ListBox1->selectedItems().isEmpty());
  EXPECT_EQ(previewWidth(), 11);
  // A huge number is kept within the preview's range.
  form.Edit1->setText("99999999999");
  // 99999999999 does not fit a 32-bit integer and previews as 0, while 70000 does fit and is cut
  // to 255.
  EXPECT_EQ(form.Preview->LineWidth(), 0);
  form.Edit1->setText("70000");
  EXPECT_EQ(form.Preview->LineWidth(), 255);
  // A click on a row writes its value.
  const QRect row2 = form.ListBox1->visualItemRect(form.ListBox1->item(2));
  QTest::mouseClick(form.ListBox1->viewport(), Qt::LeftButton, {}, row2.center());
  EXPECT_EQ(form.Edit1->text(), "3");
  // The row paints its width through the Canvas.
  const QImage rows = form.ListBox1->viewport()->grab().toImage();
  // The sample line lies along the row, so its thickness is counted down a column through the
  // row's middle. Row 2 has the value 3, hence three dark pixels.
  int dark = 0;
  for (int y = row2.top(); y <= row2.bottom(); ++y)
    if (qGray(rows.pixel(row2.center().x(), y)) < 64) ++dark;
  EXPECT_EQ(dark, 3);
}

TEST_F(ChoosersTest, AnEmptyEditRefusesDoItAndCancelCloses) {
  tDriverSteps steps({[](QWidget* w) {
    auto* form = As<TPenListForm>(w);
    form->Edit1->clear();
    QTest::mouseClick(form->DoItBtn(), Qt::LeftButton);
    // Do It with an empty edit must leave the form open. This is checked inside the step, because
    // the driver would close a form that is still open afterwards.
    EXPECT_TRUE(form->isVisible());
    QTest::mouseClick(form->CancelBtn(), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
  }});
  std::string text;
  // The preset 2 is cleared by the step, so the only way out left is Cancel.
  EXPECT_EQ(RunPenChooser(tPenChooser::fillPattern, 2, text), kChooserCancelled);
  EXPECT_EQ(steps.shown, 1);
}

TEST_F(ChoosersTest, PatternRowsPaintTheProjectsStylesAndADoubleClickChooses) {
  {
    TPenListForm form(tPenChooser::fillPattern, 0, 0, true, false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QImage rows = form.ListBox1->viewport()->grab().toImage();
    const QRect solid = form.ListBox1->visualItemRect(form.ListBox1->item(0));
    const QRect cross = form.ListBox1->visualItemRect(form.ListBox1->item(2));
    // Row 0 is the solid pattern: its middle is dark. Row 2 must show both dark and light pixels
    // along one scan line, as a hatching does.
    EXPECT_LT(qGray(rows.pixel(solid.center())), 32);
    int dark = 0, light = 0;
    // Four pixels at each end are left out, so that the edge of the sample does not count as part
    // of the pattern.
    for (int x = cross.left() + 4; x < cross.right() - 4; ++x)
      (qGray(rows.pixel(x, cross.center().y() + 1)) < 64 ? dark : light)++;
    EXPECT_GT(dark, 0);
    EXPECT_GT(light, 0);
    Screenshot(&form, "fill-patterns");
  }
  {
    // The expression comes to 4, the value that an input of 9 ended at in
    // AGivenInputPresetsTheForm, and selects the row with that index.
    TPenListForm form(tPenChooser::linePattern, 0, 9 > 4 ? 4 : 9, true, false);
    EXPECT_EQ(form.ListBox1->currentRow(), 4);
    Screenshot(&form, "line-patterns");
  }
  tDriverSteps steps({[](QWidget* w) {
    auto* form = As<TPenListForm>(w);
    const QRect row = form->ListBox1->visualItemRect(form->ListBox1->item(3));
    QWidget* viewport = form->ListBox1->viewport();
    const QPointF at(row.center());
    const QPointF global(viewport->mapToGlobal(row.center()));
    // The double click is built from single events in the order Qt delivers them. An item view
    // accepts a double click only on the item that was pressed just before; without the first
    // press it would treat it as an ordinary press.
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, {}, {});
    QApplication::sendEvent(viewport, &release);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &twice);
  }});
  std::string text;
  // The form opens at 0 and the double click is on row 3, so a text of 3 shows that the click both
  // selected the row and closed the form as Do It.
  EXPECT_EQ(RunPenChooser(tPenChooser::linePattern, 0, text), kChooserDoIt);
  EXPECT_EQ(text, "3");
}

// ------------------------------------------------------------------ the dial

TEST_F(ChoosersTest, TheDialStartsAtTheHeadingAndSnapsOutsideItsCircle) {
  // left at heading 90: the pointer points right and the text is 0.
  TAngleForm left(nullptr, 0, false, true, -1, 0, 90);
  left.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&left));
  // The text is the turn from the current heading, not the heading itself, so it starts at 0
  // although the pointer stands at 90.
  EXPECT_EQ(left.Edit1->text(), "0");
  const QImage dial = left.PaintBox1->grab().toImage();
  // The dial's centre is at 72, 72. Thirty pixels to its right the red pointer is found, and
  // thirty above it is not.
  EXPECT_EQ(dial.pixel(72 + 30, 72) & 0xFFFFFF, 0xFF0000u);
  EXPECT_NE(dial.pixel(72, 72 - 30) & 0xFFFFFF, 0xFF0000u);
  Screenshot(&left, "turn");
  // A quarter turn counterclockwise: straight up.
  left.MoveTo(72, 20);
  // The point lies straight above the centre, which is heading 0. Counterclockwise from 90 that is
  // a turn of 90.
  EXPECT_EQ(left.Edit1->text(), "90");

  // With 1 as the direction and 0 as the start, the text is the heading itself.
  TAngleForm seth(nullptr, 0, false, true, 1, 0, 0);
  // Degrees count clockwise from straight up, while cos and sin start at the right, so 90 is taken
  // off; y grows downwards on the screen, which keeps the turn clockwise. For 30 degrees at
  // distance 60 the angle is -60, and the point is 72 + 30 = 102 and 72 - 52 = 20.
  auto at = [&](double degrees, double distance) {
    const double r = (degrees - 90) * M_PI / 180;
    seth.MoveTo(int(std::lround(72 + std::cos(r) * distance)),
                int(std::lround(72 + std::sin(r) * distance)));
    return seth.Edit1->text();
  };
  EXPECT_EQ(at(30, 30), "30");    // inside: as it stands
  // Outside the circle the angle goes to the nearest multiple of 45: 30 is nearer to 45 than to 0,
  // while 10 falls back to 0 and 200 to 180.
  EXPECT_EQ(at(30, 60), "45");    // outside: snapped
  EXPECT_EQ(at(10, 60), "0");
  EXPECT_EQ(at(200, 60), "180");
  EXPECT_EQ(at(340, 60), "0");    // 337.5 and above: 0
  EXPECT_EQ(at(180, 30), "180");  // straight down
}

TEST_F(ChoosersTest, TheAngleBoxKeepsItsLastValidText) {
  TAngleForm form(nullptr, 0, true, true, 1, 0, 0);
  form.show();
  // The rows share one form and depend on their order, since a refused text brings back the one
  // before it: 400 and 4a return to 45, and 360.5 to -360. The limit itself is allowed. A lone
  // minus and an empty box are accepted as the start of a number, but both buttons stay disabled
  // until there is one.
  struct tCase {
    const char* typed;
    const char* shown;
    bool enabled;
  } cases[] = {
      {"45", "45", true},       {"400", "45", true},   {"4a", "45", true},
      {"-", "-", false},        {"", "", false},       {"-360", "-360", true},
      {"360.5", "-360", true},  {"12.5", "12.5", true},
      {"1234567890123456789012x", "12.5", true},
  };
  for (const tCase& c : cases) {
    form.Edit1->setText(c.typed);
    EXPECT_EQ(form.Edit1->text(), c.shown) << c.typed;
    EXPECT_EQ(form.DoItBtn()->isEnabled(), c.enabled) << c.typed;
    EXPECT_EQ(form.WriteItBtn()->isEnabled(), c.enabled) << c.typed;
  }
}

// ------------------------------------------------------------------ the label box

TEST_F(ChoosersTest, TheLabelTextReadsBackAsTypedAlsoWithBars) {
  // Blanks, bars, brackets and quotes would each break up or end a Logo word if the answer did not
  // protect them.
  struct tCase {
    const char* typed;
  } cases[] = {{"hello world"}, {"a|b"}, {"|"}, {"[x] \"y"}};
  for (const tCase& c : cases) {
    tDriverSteps steps({[&](QWidget* w) {
      auto* form = As<TLabelForm>(w);
      form->Edit1->setText(QString::fromUtf8(c.typed));
      Screenshot(form, "type-your-text");
      QTest::mouseClick(form->DoItBtn(), Qt::LeftButton);
    }});
    // The answer is kept in a variable, so it is read back by Logo and looked at twice without
    // opening the form again.
    Ok("make \"answer chooser \"label");
    EXPECT_EQ(Print(":answer"), std::string("label \"") + c.typed) << c.typed;
    // The command and one word, even where the typed text has blanks in it.
    EXPECT_EQ(Print("count :answer"), "2") << c.typed;
  }
}

// ------------------------------------------------------------------ the position picker

TEST_F(ChoosersTest, ThePositionPickerTakesAClickEnterOrCancels) {
  // Each case below addresses this knob with tell, so the choosers have an object whose position
  // is being picked.
  MakeKnob("k1");
  QWidget* place = PlaceWidget();
  // Makes a step that clicks at a point given in the coordinates of the place widget. The point
  // goes through global coordinates into the picker's own, because the events are sent straight to
  // the picker. The move comes first, so the picker has followed the pointer there before the
  // button goes down.
  auto press = [place](QPoint p) {
    return [place, p](QWidget* w) {
      auto* picker = As<TchCommon>(w);
      ASSERT_TRUE(picker->Tracking());
      Screenshot(picker, "coordinates");
      const QPoint global = place->mapToGlobal(p);
      QMouseEvent move(QEvent::MouseMove, QPointF(picker->mapFromGlobal(global)), QPointF(global),
                       Qt::NoButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(picker, &move);
      QMouseEvent down(QEvent::MouseButtonPress, QPointF(picker->mapFromGlobal(global)),
                       QPointF(global), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(picker, &down);
    };
  };
  // The origin is the middle of the place, with y upwards: x is the widget's x less 200, and y is
  // 150 less the widget's y. So 220, 130 gives 20 20 and the top left corner gives -200 150. Enter
  // without a move answers the starting 0 0, and a press outside the place, at -20, cancels.
  struct tCase {
    const char* text;
    tDriver step;
    const char* expected;
  } cases[] = {
      {"chooser \"setpos", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, "setpos [0 0]"},
      {"chooser \"setxy", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, "setxy 0 0"},
      {"chooser \"setpos", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, ""},
      {"chooser \"setpos", press(QPoint(220, 130)), "setpos [20 20]"},
      {"chooser \"setxy", press(QPoint(0, 0)), "setxy -200 150"},
      {"chooser \"setpos", press(QPoint(-20, 5)), ""},
      // The arrows move the pointer by 1, with Ctrl by 10, and the value follows it.
      {"chooser \"setpos",
       [place](QWidget* w) {
         // The pointer is set first so that the result does not depend on where it was. From 100,
         // 100 the keys take it to 110, 101, which is -90 49 in Logo's coordinates.
         QCursor::setPos(place->mapToGlobal(QPoint(100, 100)));
         QTest::keyClick(w, Qt::Key_Right, Qt::ControlModifier);
         QTest::keyClick(w, Qt::Key_Down);
         QTest::keyClick(w, Qt::Key_Return);
       },
       "setpos [-90 49]"},
  };
  for (const tCase& c : cases) {
    tDriverSteps steps({c.step});
    int error = -1;
    // tell and the chooser stand in one run, so the chooser works for the knob just addressed.
    std::string out = RunLogo(std::string("tell \"k1 print ") + c.text, error);
    EXPECT_EQ(error, -1) << c.text;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    // The line end that print adds has been cut off, so a cancelled picker leaves an empty text.
    EXPECT_EQ(out, c.expected) << c.text;
    EXPECT_EQ(steps.shown, 1);
  }
}

// ------------------------------------------------------------------ the font dialog

TEST_F(ChoosersTest, TheFontDialogAnswersDoItWriteItAndOk) {
  // The flags say which of Do It and Write It the caller offers. With neither, the dialog serves
  // as a plain OK dialog, and its OK still answers the Do It code.
  struct tCase {
    bool doIt, writeIt;
    const char* press;  // the button's object name
    int code;
  } cases[] = {
      {true, true, "107", kChooserDoIt},
      {true, true, "113", kChooserWriteIt},
      {false, false, "107", kChooserDoIt},
      {true, true, "2", kChooserCancelled},
  };
  for (const tCase& c : cases) {
    bool okLabel = false, writeHidden = false;
    tDriverSteps steps({[&](QWidget* w) {
      auto* form = As<TFontDialog>(w);
      ASSERT_NE(form, nullptr);
      // The labels are noted while the dialog is open and compared after the call has returned.
      okLabel = form->DoIt->text() == "OK";
      writeHidden = form->WriteIt->isHidden();
      QTest::mouseClick(form->findChild<QPushButton*>(c.press), Qt::LeftButton);
    }});
    std::string text;
    tInterpreterLockGuard lock;
    EXPECT_EQ(::ChooseInputs("settt", text, c.doIt, c.writeIt), c.code) << c.press;
    EXPECT_EQ(okLabel, !c.doIt && !c.writeIt);
    EXPECT_EQ(writeHidden, !c.doIt && !c.writeIt);
    // rfind with position 0 looks only at the start of the text. The face follows in bars there,
    // and which one it is depends on the machine's fonts.
    if (c.code != kChooserCancelled) EXPECT_EQ(text.rfind("settt \"|", 0), 0u) << text;
    else EXPECT_EQ(text, "");
  }
}

TEST_F(ChoosersTest, TheFontChoosersKeepTheFaceInBarsTheWeightAndTheFlags) {
  QString face;
  // Looks for a family with a blank in its name, which only bars keep together as one word, and
  // with more than one style, so that a weight can be chosen.
  for (const QString& f : QFontDatabase::families())
    if (f.contains(' ') && QFontDatabase::styles(f).size() > 1) {
      face = f;
      break;
    }
  // The fonts installed differ between machines, so a missing family skips the test and does not
  // fail it.
  if (face.isEmpty()) GTEST_SKIP() << "no font family with a blank in its name";
  const std::string name = face.toStdString();
  auto pressDoIt = [](QWidget* w) {
    QTest::mouseClick(As<TFontDialog>(w)->DoIt, Qt::LeftButton);
  };
  {
    // Both start at the opposite of what is expected, so the checks fail if the step never ran.
    bool fill = false, baseline = true;
    QString shownFace;
    tDriverSteps steps({[&](QWidget* w) {
      auto* form = As<TFontDialog>(w);
      shownFace = form->Faces->currentItem()->text();
      fill = form->Fill->isChecked();
      baseline = form->Baseline->isChecked();
      EXPECT_EQ(form->Strikeout, nullptr);  // the short dialog
      Screenshot(form, "set-font-short");
      pressDoIt(w);
    }});
    Ok("make \"c (chooser \"settt [|" + name + "| [12 700 1 1 0]])");
    EXPECT_EQ(shownFace, face);
    EXPECT_TRUE(fill);
    EXPECT_FALSE(baseline);
    // The command, the quoted face and the list of numbers. The face keeps its quote as part of
    // the word, and the numbers come back as they were given, since nothing was changed in the
    // form.
    EXPECT_EQ(Print("count :c"), "3");
    EXPECT_EQ(Print("item 2 :c"), "\"" + name);
    EXPECT_EQ(Print("last :c"), "12 700 1 1 0");
  }
  {
    QString size;
    tDriverSteps steps({[&](QWidget* w) {
      auto* form = As<TFontDialog>(w);
      // Read before anything is changed: the size depends on the font found, so the expected
      // answer below is built from it.
      size = form->SizeEdit->text();
      ASSERT_NE(form->Underline, nullptr);  // the full dialog
      form->Underline->setChecked(true);
      Screenshot(form, "set-font");
      form->Baseline->setChecked(true);
      pressDoIt(w);
    }});
    Ok("make \"c (chooser \"setfont [|" + name + "| [0 400 0 0 0 1]])");
    // Size 0: the face's own size.
    EXPECT_NE(size.toInt(), 0);
    // setfont takes one list, so the answer has two items, and the face and the numbers are both
    // inside the second.
    EXPECT_EQ(Print("count :c"), "2");
    EXPECT_EQ(Print("first last :c"), name);
    // The two ticked boxes turn the third number from 0 to 2 and the fifth from 0 to 1; the weight
    // and the other two numbers stay as given.
    EXPECT_EQ(Print("last last :c"), size.toStdString() + " 400 2 0 1 1");
  }
}

// ------------------------------------------------------------------ getters

// stopme: a stop request, as a stopped process meets it.
void StopMePrim(tLogoStack&, int32_t) { throw eTerminateException(0); }
// getter text: notes what EvalGetterText answers (nil or the value's text).
void GetterPrim(tLogoStack& stack, int32_t count) {
  // The value returned is the caller's to release, so its text is copied out first; Release is
  // called for nil as well. A stop request thrown inside EvalGetterText leaves this function
  // before anything is noted.
  evaltest::tInputs in(stack, count);
  const std::string text = in[0]->AsText();
  tlogoobject* v = EvalGetterText(text);
  const std::string shown = v ? v->DisplayText(false) : "nil";
  tlogoobject::Release(v);
  stack.Push(nullptr);
  // The notes are shared with the test that reads them, so they are added under their mutex.
  std::lock_guard<std::mutex> guard(controltest::Signals().lock);
  controltest::Signals().notes.push_back(shown);
}

TEST_F(ChoosersTest, AFailingGetterGivesNilButAStopRequestPasses) {
  {
    // The primitives are added under the interpreter lock, which is given back before Ok runs Logo
    // code that uses them.
    tInterpreterLockGuard lock;
    AddPrim("stopme", 0, &StopMePrim);
    AddPrim("getter", 1, &GetterPrim);
  }
  // Bars make each expression a single word, blanks included. An error, an unknown name, an unset
  // variable and an empty text all come out as nil, and the note at the end shows that the process
  // went on after them.
  Ok("getter \"|sum 1 2| getter \"|nosuchthing| getter \"|:novariable| getter \"|| note \"after");
  EXPECT_EQ(Notes(), (std::vector<std::string>{"3", "nil", "nil", "nil", "after"}));
  // Drops the notes of the first run, so that what follows can come only from the second.
  controltest::Signals().Reset();
  Run("getter \"|stopme| note \"after");
  // Neither the getter's note nor the one after it may appear: the stop request must not be turned
  // into nil. The message is evaluated only on failure, when there is a first note to show.
  EXPECT_TRUE(Notes().empty()) << Notes().front();
}

}  // namespace
