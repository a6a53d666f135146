// The composer's form offscreen: the staff's geometry, clicks, holds and drops on it, the
// palette, the keyboard and the letter keys, the scale dialog, Erase All and Play. The hold and
// note timers are run by the tests (DragTimerFired, NoteTimerFired) instead of waiting.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/names/LangUI.h"
#include "core/services/LogoDialogs.h"
#include "core/services/MemoryClipboard.h"
#include "core/services/Service.h"
#include "core/services/WorldServices.h"
#include "media/Composer.h"
#include "media/lSlider.h"
#include "platform/CodePage.h"
#include "platform/ModalDialogDriver.h"
#include "tests/platform/QtTestApp.h"

namespace {

class ComposerDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { TestApplication(); }
  void TearDown() override { SetModalDialogDriver(nullptr); }

  std::unique_ptr<TPlayChooser> Make(const std::string& melody = "", int32_t octaves = 4) {
    auto form = std::make_unique<TPlayChooser>(nullptr, melody, false, true, 4, 3, 120, 0,
                                               octaves);
    form->show();
    // Editing is silent unless a test wants to hear it.
    form->buRepro->setChecked(false);
    return form;
  }
  static std::string Tail(const TPlayChooser& f) {
    const std::string header = "S0 I0 T120 L4";
    const std::string text = f.MelodyText();
    return text.rfind(header, 0) == 0 ? text.substr(std::min(text.size(), header.size() + 1))
                                      : text;
  }
  // A click on the staff: press and release at once.
  static void Click(TPlayChooser& f, QPoint at, Qt::KeyboardModifiers mods = {}) {
    QTest::mousePress(f.idNotes, Qt::LeftButton, mods, at);
    QTest::mouseRelease(f.idNotes, Qt::LeftButton, mods, at);
  }
  static QPoint Head(TPlayChooser& f, int32_t slot, int32_t octave, int32_t step) {
    return {f.SlotCentreX(slot), f.HeadY(octave, step)};
  }
  // A palette picture dragged to a point of the staff.
  static void Drop(TPlayChooser& f, int32_t tag, QPoint onStaff,
                   Qt::KeyboardModifiers mods = {}) {
    TComposerBox* box = f.PalettePicture(tag);
    ASSERT_NE(box, nullptr);
    QTest::mousePress(box, Qt::LeftButton, mods, QPoint(5, 5));
    f.DragTimerFired();
    const QPoint local = box->mapFromGlobal(f.idNotes->mapToGlobal(onStaff));
    QTest::mouseRelease(box, Qt::LeftButton, mods, local);
  }
  static void PaletteClick(TPlayChooser& f, int32_t tag) {
    TComposerBox* box = f.PalettePicture(tag);
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 5));
    f.DragTimerFired();
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(6, 6));
  }

  tHeadlessDialogs dialogs;
  tScopedService<tDialogServices> installed{gDialogServices, dialogs};
};

TEST_F(ComposerDialogTest, TheStaffGeometryOfEachOctaveSetting) {
  for (int32_t octaves = 1; octaves <= 4; ++octaves) {
    auto f = Make("", octaves);
    const tStaffLayout layout = StaffLayoutFor(octaves);
    EXPECT_EQ(f->size(), QSize(616, 396));
    EXPECT_EQ(f->idKluc->width(), 28);
    EXPECT_EQ(f->idStup->width(), 52);
    const QRect s = f->SystemRect();
    EXPECT_EQ(s.height(), 8 * (layout.above + layout.below + 4)) << octaves;
    EXPECT_EQ(f->VisibleSlots(), f->idNotes->width() / 23);
    const int32_t bottom = s.top() + s.height();
    EXPECT_EQ(f->HeadY(3, 0), bottom - 84 - 8 * layout.below + 64) << octaves;
    // A click at each drawn head inserts the note drawn there.
    const int32_t lowest = layout.lowestOctave;
    Click(*f, Head(*f, 1, lowest, 0));
    Click(*f, Head(*f, 2, lowest + octaves - 1, 6));
    ASSERT_EQ(f->Model().Count(), 2) << octaves;
    EXPECT_EQ(f->Model().Items()[0].octave, lowest);
    EXPECT_EQ(f->Model().Items()[0].semitone, 1);
    EXPECT_EQ(f->Model().Items()[1].octave, lowest + octaves - 1);
    EXPECT_EQ(f->Model().Items()[1].semitone, 12);
  }
}

TEST_F(ComposerDialogTest, AClickPlacesTheNoteOfThePaletteWithItsModifiers) {
  auto f = Make();
  PaletteClick(*f, 8);
  EXPECT_EQ(f->Model().PaletteLength(), 8);
  Click(*f, Head(*f, 1, 3, 0));
  EXPECT_EQ(f->MelodyText(), "S0 I0 T120 L4 O3 8C");
  Click(*f, Head(*f, 2, 3, 0), Qt::ShiftModifier);
  Click(*f, Head(*f, 3, 3, 1), Qt::ControlModifier);
  EXPECT_EQ(Tail(*f), "O3 8C 8C# 8DB");
  // The dot of the palette toggles the default dot.
  PaletteClick(*f, kPaletteDot);
  EXPECT_TRUE(f->DefaultDotted());
  Click(*f, Head(*f, 4, 2, 2));
  EXPECT_EQ(Tail(*f), "O3 8C 8C# 8DB O2 8E.");
  PaletteClick(*f, kPaletteDot);
  EXPECT_FALSE(f->DefaultDotted());
  // The picture shows the head where the click was.
  const QImage staff = f->idNotes->grab().toImage();
  const QPoint head = Head(*f, 1, 3, 0);
  EXPECT_LT(qGray(staff.pixel(head)), 100);
  EXPECT_GT(qGray(staff.pixel(head + QPoint(0, 6))), 200);
  const QPoint e2 = Head(*f, 4, 2, 2);
  EXPECT_LT(qGray(staff.pixel(e2)), 100);
  // For a look: LOGO_SCREENSHOTS names a folder to keep the picture in.
  if (const char* dir = std::getenv("LOGO_SCREENSHOTS"))
    f->grab().save(QString::fromLocal8Bit(dir) + "/composer.png");
}

TEST_F(ComposerDialogTest, InAScaleWithOneSharpTheFLineGivesFSharp) {
  auto f = Make();
  ASSERT_TRUE(f->Model().SetScale(1));
  Click(*f, Head(*f, 1, 3, 3));
  ASSERT_EQ(f->Model().Count(), 1);
  const tComposerNote n = f->Model().Items()[0];
  EXPECT_EQ(n.semitone, 7);
  EXPECT_EQ(n.spelling, 1);
  EXPECT_EQ(f->MelodyText(), "S1 I0 T120 L4 O3 F#");
  EXPECT_EQ(DisplayNote(1, n).sign, tNoteSign::none);
  tComposerNote natural = n;
  natural.semitone = 6;
  EXPECT_EQ(DisplayNote(1, natural).sign, tNoteSign::natural);
  // The natural sign stands left of the head of an F natural.
  ASSERT_TRUE(f->Model().LoadMelodyText("F", false));
  const QImage staff = f->idNotes->grab().toImage();
  auto darkLeftOf = [&](int32_t slot) {
    int dark = 0;
    const int32_t x = f->SlotCentreX(slot), y = f->HeadY(3, 3);
    for (int dx = -10; dx <= -6; ++dx)
      for (int dy = -6; dy <= 6; ++dy)
        if (qGray(staff.pixel(x + dx, y + dy)) < 128) ++dark;
    return dark;
  };
  f->update();
  EXPECT_GT(darkLeftOf(2), 4);
  EXPECT_LT(darkLeftOf(1), darkLeftOf(2));
}

TEST_F(ComposerDialogTest, AShortPressInsertsBeforeAHoldMovesOrDeletes) {
  auto f = Make("C D");
  // Less than 250 ms on C at E's height: E goes in before it.
  const QPoint onC(f->SlotCentreX(1) - 9, f->HeadY(3, 2));
  Click(*f, onC);
  EXPECT_EQ(Tail(*f), "O3 E C D");
  // Held 250 ms over D and dropped off the staff: deleted.
  QTest::mousePress(f->idNotes, Qt::LeftButton, {}, Head(*f, 3, 3, 1));
  EXPECT_TRUE(f->DragTimer().isActive());
  EXPECT_EQ(f->DragTimer().interval(), 250);
  f->DragTimerFired();
  EXPECT_TRUE(f->Dragging());
  // The form stays open while the drag runs.
  f->DoItbtn->click();
  EXPECT_TRUE(f->isVisible());
  QTest::mouseRelease(f->idNotes, Qt::LeftButton, {}, QPoint(f->SlotCentreX(3), f->idNotes->height() - 1));
  EXPECT_FALSE(f->Dragging());
  EXPECT_EQ(Tail(*f), "O3 E C");
  // A drag whose release went elsewhere does not keep the form open.
  {
    auto g = Make("C");
    QTest::mousePress(g->idNotes, Qt::LeftButton, {}, Head(*g, 1, 3, 0));
    g->DragTimerFired();
    QTest::mouseRelease(g->idKeyboard, Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_TRUE(g->Dragging());
    g->DoItbtn->click();
    EXPECT_FALSE(g->isVisible());
    EXPECT_EQ(g->Model().Count(), 1);
  }
  // Held over E and dropped on its own slot at G: changed in place.
  QTest::mousePress(f->idNotes, Qt::LeftButton, {}, Head(*f, 1, 3, 2));
  f->DragTimerFired();
  QTest::mouseRelease(f->idNotes, Qt::LeftButton, Qt::ShiftModifier, Head(*f, 1, 3, 4) - QPoint(8, 0));
  EXPECT_EQ(Tail(*f), "O3 G# C");
  // Dropped past the end: moved there.
  QTest::mousePress(f->idNotes, Qt::LeftButton, {}, Head(*f, 1, 3, 4));
  f->DragTimerFired();
  QTest::mouseRelease(f->idNotes, Qt::LeftButton, {}, Head(*f, 5, 4, 0));
  EXPECT_EQ(Tail(*f), "O3 C O4 C");
}

TEST_F(ComposerDialogTest, SignsAndTheDotDroppedOnNotes) {
  auto f = Make("E D");
  Drop(*f, kPaletteSharp, Head(*f, 1, 3, 2));
  EXPECT_EQ(Tail(*f), "O3 E D");
  Drop(*f, kPaletteSharp, Head(*f, 2, 3, 1));
  EXPECT_EQ(Tail(*f), "O3 E D#");
  Drop(*f, kPaletteFlat, Head(*f, 1, 3, 2));
  EXPECT_EQ(Tail(*f), "O3 EB D#");
  // The dot right of the first note dots it.
  Drop(*f, kPaletteDot, QPoint(f->SlotCentreX(2) - 2, f->HeadY(3, 2)));
  EXPECT_EQ(Tail(*f), "O3 EB. D#");
  // A palette note and a rest dropped at the end, each with its own length.
  Drop(*f, 16, Head(*f, 3, 3, 4));
  Drop(*f, kPaletteRest + 2, Head(*f, 4, 3, 4));
  EXPECT_EQ(Tail(*f), "O3 EB. D# 16G 2P");
  EXPECT_EQ(f->Model().PaletteLength(), 4);
}

TEST_F(ComposerDialogTest, TheKeyboardAndTheLetterKeys) {
  auto f = Make();
  const QRect r = f->idKeyboard->rect();
  const double kw = double(r.width()) / 28;
  // The upper first quarter of D of octave 2, then of C: C# and C.
  QTest::mouseClick(f->idKeyboard, Qt::LeftButton, {}, QPoint(int(8 * kw + kw * 0.1), 5));
  QTest::mouseClick(f->idKeyboard, Qt::LeftButton, {}, QPoint(int(7 * kw + kw * 0.1), 5));
  // The lower part: the white key.
  QTest::mouseClick(f->idKeyboard, Qt::LeftButton, {},
                    QPoint(int(8 * kw + kw * 0.1), r.height() - 3));
  EXPECT_EQ(Tail(*f), "O2 C# C D");
  f->Model().EraseAll();
  QWidget* focus = f->focusWidget() ? f->focusWidget() : f.get();
  for (char c : std::string("cdeb")) QTest::keyClick(focus, c);
  EXPECT_EQ(Tail(*f), "O2 C D E B");
  // Without Record the keys only sound.
  f->buRecord->setChecked(false);
  QTest::keyClick(focus, 'a');
  EXPECT_EQ(Tail(*f), "O2 C D E B");
}

TEST_F(ComposerDialogTest, EraseAllAsksFirst) {
  auto f = Make("C D E");
  dialogs.scriptedResults = {mrNo};
  f->buClear->click();
  EXPECT_EQ(f->Model().Count(), 3);
  dialogs.scriptedResults = {mrYes};
  f->buClear->click();
  EXPECT_EQ(f->Model().Count(), 0);
  EXPECT_EQ(f->MelodyText(), "S0 I0 T120 L4");
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[1].buttons, Btn(mbYes) | Btn(mbNo));
}

TEST_F(ComposerDialogTest, TheScaleDialogStartsAtTheCurrentScale) {
  auto f = Make();
  ASSERT_TRUE(f->Model().SetScale(9));
  int32_t preselected = -1;
  SetModalDialogDriver([&](QWidget* w) {
    auto* d = dynamic_cast<TStupDlg*>(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->size(), QSize(465, 111));
    EXPECT_EQ(d->ListBox1->count(), 15);
    preselected = d->ItemIndex();
    if (const char* dir = std::getenv("LOGO_SCREENSHOTS"))
      d->grab().save(QString::fromLocal8Bit(dir) + "/scales.png");
    d->SetItemIndex(3);
    d->CancelBtn->click();
  });
  f->buScales->click();
  EXPECT_EQ(preselected, 9);
  EXPECT_EQ(f->Model().Scale(), 9);
  SetModalDialogDriver([&](QWidget* w) {
    auto* d = static_cast<TStupDlg*>(w);
    d->SetItemIndex(3);
    d->OKBtn->click();
  });
  f->buScales->click();
  EXPECT_EQ(f->Model().Scale(), 3);
  EXPECT_EQ(f->MelodyText(), "S3 I0 T120 L4");
}

TEST_F(ComposerDialogTest, InstrumentButtonsAndTheList) {
  auto f = Make();
  QToolButton* b19 = f->instrumentButtons[2];
  QToolButton* b1 = f->instrumentButtons[0];
  b19->click();
  EXPECT_EQ(f->Model().Instrument(), 19);
  EXPECT_TRUE(b19->isChecked());
  EXPECT_EQ(f->idInstrList->currentIndex(), 19);
  EXPECT_EQ(f->MelodyText(), "S0 I19 T120 L4");
  ASSERT_TRUE(f->SelectInstrument(128, true));
  EXPECT_EQ(f->Model().Instrument(), 1);
  EXPECT_FALSE(b19->isChecked());
  EXPECT_TRUE(b1->isChecked());
  EXPECT_EQ(f->idInstrList->count(), 128);
}

TEST_F(ComposerDialogTest, TheGivenMelodysHeaderSetsTheControls) {
  auto f = Make("T200 I19 C");
  EXPECT_EQ(f->MelodyText(), "S0 I19 T200 L4 O3 C");
  EXPECT_EQ(f->tempoSlider->Position(), 200);
  EXPECT_EQ(f->idInstrList->currentIndex(), 19);
  EXPECT_TRUE(f->instrumentButtons[2]->isChecked());
  EXPECT_NE(f->tempoText->text().toStdString().find("200"), std::string::npos);
  // The slider sets the tempo; a melody tempo beyond its range stays as it was.
  f->tempoSlider->SetPosition(90);
  EXPECT_EQ(f->MelodyText(), "S0 I19 T90 L4 O3 C");
  auto fast = Make("T400 C");
  EXPECT_EQ(fast->MelodyText(), "S0 I0 T400 L4 O3 C");
}

TEST_F(ComposerDialogTest, PlayIsASequenceOfTimedNotes) {
  auto f = Make("C 8D. P");
  f->buPlay->click();
  ASSERT_TRUE(f->Playing());
  EXPECT_FALSE(f->Cancelbtn->isEnabled());
  EXPECT_FALSE(f->buClear->isEnabled());
  EXPECT_EQ(f->HighlightedItem(), 0);
  EXPECT_EQ(f->NoteTimer().interval(), 500);
  f->NoteTimerFired();
  EXPECT_EQ(f->NoteTimer().interval(), 375);  // an eighth, dotted
  f->NoteTimerFired();
  f->NoteTimerFired();
  EXPECT_FALSE(f->Playing());
  const std::vector<int32_t> expected = {73, 75, 128};
  EXPECT_EQ(f->SoundedNotes(), expected);
  EXPECT_TRUE(f->Cancelbtn->isEnabled());
  // Stop ends the play with the sounding note.
  f->buPlay->click();
  ASSERT_TRUE(f->Playing());
  f->buStop->click();
  EXPECT_FALSE(f->Playing());
  EXPECT_FALSE(f->Sounding());
  EXPECT_EQ(f->SoundedNotes().size(), 4u);
  f->DoItbtn->click();
  EXPECT_FALSE(f->isVisible());
}

TEST_F(ComposerDialogTest, SoundWhenEditingSoundsTheClickedNote) {
  auto f = Make();
  f->buRepro->setChecked(true);
  Click(*f, Head(*f, 1, 3, 0));
  ASSERT_TRUE(f->Sounding());
  EXPECT_EQ(f->SoundedNotes(), std::vector<int32_t>{73});
  EXPECT_EQ(f->NoteTimer().interval(), 500);
  // A keyboard click while the note sounds is ignored.
  QTest::mouseClick(f->idKeyboard, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(f->Model().Count(), 1);
  f->NoteTimerFired();
  EXPECT_FALSE(f->Sounding());
}

TEST_F(ComposerDialogTest, AFormClosedWhileANoteSoundsClosesWhenItEnds) {
  auto f = Make();
  f->buRepro->setChecked(true);
  Click(*f, Head(*f, 1, 3, 0));
  ASSERT_TRUE(f->Sounding());
  f->DoItbtn->click();
  EXPECT_TRUE(f->isVisible());
  f->NoteTimerFired();
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(f->result(), 21);

  // Escape during a play: the play stops with the sounding note, then the form closes.
  auto g = Make("C D E");
  g->buPlay->click();
  QTest::keyClick(g.get(), Qt::Key_Escape);
  EXPECT_TRUE(g->isVisible());
  g->NoteTimerFired();
  EXPECT_FALSE(g->Playing());
  EXPECT_FALSE(g->isVisible());
  EXPECT_EQ(g->result(), 2);
  EXPECT_EQ(g->SoundedNotes().size(), 1u);
}

TEST_F(ComposerDialogTest, TheScrollBarFollowsTheNotes) {
  std::string melody;
  for (int i = 0; i < 30; ++i) melody += "C ";
  auto f = Make(melody);
  const int32_t visible = f->VisibleSlots();
  ASSERT_EQ(visible, 22);
  EXPECT_TRUE(f->scrol->isEnabled());
  EXPECT_EQ(f->scrol->maximum(), 30 - visible);
  EXPECT_EQ(f->FirstVisible(), 30 - visible);
  // A click after the last visible note appends and keeps it in view.
  Click(*f, Head(*f, visible + 1, 3, 1));
  EXPECT_EQ(f->Model().Count(), 31);
  EXPECT_EQ(f->FirstVisible(), 31 - visible);
  // Play with Highlight starts at the first note and follows it.
  f->buPlay->click();
  EXPECT_EQ(f->FirstVisible(), 0);
  EXPECT_EQ(f->HighlightedItem(), 0);
  EXPECT_FALSE(f->scrol->isEnabled());
  for (int i = 0; i < 25; ++i) f->NoteTimerFired();
  EXPECT_EQ(f->HighlightedItem(), 25);
  EXPECT_EQ(f->FirstVisible(), 25 - visible + 1);
  f->buStop->click();
  EXPECT_TRUE(f->scrol->isEnabled());
  EXPECT_EQ(f->HighlightedItem(), -1);
}

TEST_F(ComposerDialogTest, CopyAndPasteGoThroughTheClipboard) {
  tScopedMemoryClipboard scoped;
  tMemoryClipboardService& clipboard = scoped.Service();
  auto f = Make("C D");
  f->idCopy->click();
  EXPECT_EQ(clipboard.GetText(), "[S0 I0 T120 L4 O3 C D]");
  clipboard.SetText("[T200 E]");
  dialogs.scriptedResults = {mrYes};
  f->idPaste->click();
  EXPECT_EQ(f->MelodyText(), "S0 I0 T200 L4 O3 C D E");
  EXPECT_NE(f->tempoText->text().toStdString().find("200"), std::string::npos);
  clipboard.SetText("");
  f->idPaste->click();
  EXPECT_NE(dialogs.messages.back().message.find("no text"), std::string::npos);
}

// A project whose language the world answers.
struct tProjectLanguage : tWorldServices {
  std::string language;
  std::string UILanguage() override { return language; }
};

TEST_F(ComposerDialogTest, TheFormsTakeTheirTextsFromTheProjectsLanguage) {
  struct tCase {
    const char* language;
    tCodePage page;
    const char* caption;
    const char* recordHint;
    const char* doIt;
    const char* copy;
    const char* scaleCaption;
    const char* cancel;
  };
  const tCase cases[] = {
      {"english", tCodePage::Windows1252, "Compose a Melody", "Record Keystrokes", "&Do it!",
       "Copy", "Choose a Scale", "Cancel"},
      {"czech", tCodePage::Windows1250, "Slo\u017E melodii", "Nahr\u00E1vat stisky kl\u00E1ves",
       "&Ud\u011Blej to!", "Kop\u00EDrovat", "Vyber stupnici", "Zru\u0161it"},
      {"hungarian", tCodePage::Windows1250, "Kompon\u00E1lj dallamot",
       "Billenty\u0171le\u00FCt\u00E9sek r\u00F6gz\u00EDt\u00E9se", "&Csin\u00E1ld!",
       "M\u00E1sol\u00E1s", "V\u00E1lassz sk\u00E1l\u00E1t", "M\u00E9gse"},
  };
  tProjectLanguage world;
  tScopedService<tWorldServices> scoped(gWorldServices, world);
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.language);
    ResetUIStrings();
    world.language = c.language;
    SetCodePage(c.page);
    auto f = Make();
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_EQ(f->buRecord->toolTip(), QString::fromUtf8(c.recordHint));
    EXPECT_EQ(f->DoItbtn->text(), QString::fromUtf8(c.doIt));
    EXPECT_EQ(f->idCopy->text(), QString::fromUtf8(c.copy));
    // The instrument buttons keep their instruments' names.
    EXPECT_EQ(f->instrumentButtons[0]->toolTip().toStdString(),
              ToUnicode(GetUISectionString("instrumentNames", "1")).toStdString());
    TStupDlg scales(f.get());
    EXPECT_EQ(scales.windowTitle(), QString::fromUtf8(c.scaleCaption));
    EXPECT_EQ(scales.CancelBtn->text(), QString::fromUtf8(c.cancel));
    EXPECT_EQ(scales.OKBtn->text(), "OK");
    // On its own (neither Do it nor Write it) the composer is answered by OK, not Do it.
    TPlayChooser plain(nullptr, "", false, false, 4, 3, 120, 0, 4);
    EXPECT_EQ(plain.DoItbtn->text(), "OK");
    EXPECT_EQ(plain.windowTitle(), QString::fromUtf8(c.caption));
  }
  ResetUIStrings();
  SetCodePage(tCodePage::Windows1252);
}

}  // namespace
