/*
 * Tests how a form takes its texts from the language dictionary. SetUp parses a small dictionary
 * and installs it globally; TFontSetForm then builds its components with stored texts and calls
 * Localise, which replaces those that have an entry. Sections are searched in the order of the
 * class chain given to the constructor, with $common last. The last two tests show a form modally
 * and read its position in the langFormShown hook, which also has to close the form so that
 * ShowModal returns.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <memory>

#include "core/names/LangDictTab.h"
#include "core/names/LangUI.h"
#include "platform/LangForm.h"
#include "platform/PlatformLayer.h"
#include "tests/platform/QtTestApp.h"

namespace {

class LangFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    ResetUIStrings();
    auto d = std::make_unique<TDTables>();
    // Choice has no Items2 and Notes has no Lines4, and the tests below depend on these gaps. The
    // byte 0xB6 inside a value comes out as a line break, and 0xE9 as é.
    const std::string text =
        "[FontSet]\n"
        "$=Font settings\n"
        "OkButton=Okay\n"
        "OkButton$Hint=Press to accept\n"
        "Title=Own title\n"
        "Choice=Pick one\n"
        "Choice$Items1=First\n"
        "Choice$Items3=Third\n"
        "Notes$Lines1=one\n"
        "Notes$Lines2=\n"
        "Notes$Lines3=three\xB6"
        "more\n"
        "Notes$Lines5=five\n"
        "Page=Sheet\n"
        "[Dialog]\n"
        "$=Base caption\n"
        "Inherited=From the base\n"
        "[$common]\n"
        "$=Common caption\n"
        "Title=Common title\n"
        "Bold=Bol\xE9\n";
    d->LoadFromText(text.data(), text.size());
    d->Finish();
    // The global holds a raw pointer: the previous dictionary is deleted here, and release() hands
    // over the new one so that the unique_ptr does not free it too.
    delete UIDictionary().dictionary;
    UIDictionary().dictionary = d.release();
    UIDictionary().loaded = true;
  }
  void TearDown() override {
    // The hooks outlive a test but capture its locals by reference, so they are cleared before the
    // next test shows a form.
    PlatformLayer().langFormShown = nullptr;
    PlatformLayer().mainLogoWindow = nullptr;
    ResetUIStrings();
  }
};

class TFontSetForm : public TLangForm {
 public:
  // Class names run from the form's own class to its base. The section name drops the leading T,
  // so this chain gives FontSet, Dialog and then $common.
  explicit TFontSetForm(std::vector<std::string> chain = {"TFontSet", "TDialog", "TLangForm"})
      : TLangForm(nullptr, std::move(chain)) {
    setWindowTitle(QStringLiteral("stored caption"));
    ok = Named<QPushButton>("OkButton", "stored ok");
    title = Named<QLabel>("Title", "stored title");
    bold = Named<QCheckBox>("Bold", "stored bold");
    inherited = Named<QLabel>("Inherited", "stored inherited");
    missing = Named<QLabel>("Missing", "stored missing");
    choice = new TRadioGroup(this);
    choice->setObjectName(QStringLiteral("Choice"));
    choice->AddItem(QStringLiteral("a"));
    choice->AddItem(QStringLiteral("b"));
    choice->AddItem(QStringLiteral("c"));
    notes = new QPlainTextEdit(QStringLiteral("stored"), this);
    notes->setObjectName(QStringLiteral("Notes"));
    tabs = new QTabWidget(this);
    // Made without a parent, since addTab takes the page over.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Page"));
    tabs->addTab(page, QStringLiteral("stored page"));
    // Comes last: components are matched by object name, so they must exist and be named by now.
    Localise();
  }
  template <class W>
  W* Named(const char* name, const char* text) {
    // The form is the parent and deletes the widget; the object name is the key looked up in the
    // dictionary.
    auto* w = new W(QString::fromLatin1(text), this);
    w->setObjectName(QString::fromLatin1(name));
    return w;
  }
  QPushButton* ok;
  QLabel *title, *inherited, *missing;
  QCheckBox* bold;
  TRadioGroup* choice;
  QPlainTextEdit* notes;
  QTabWidget* tabs;
};

TEST_F(LangFormTest, SectionsFollowTheClassChain) {
  TFontSetForm form;
  EXPECT_EQ(form.Sections(), (std::vector<std::string>{"FontSet", "Dialog", "$common"}));
}

TEST_F(LangFormTest, ComponentsTakeTheirTextsByName) {
  TFontSetForm form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Font settings"));
  EXPECT_EQ(form.ok->text(), QStringLiteral("Okay"));
  EXPECT_EQ(form.ok->toolTip(), QStringLiteral("Press to accept"));
  // The own section comes before the base's and the common one.
  EXPECT_EQ(form.title->text(), QStringLiteral("Own title"));
  EXPECT_EQ(form.inherited->text(), QStringLiteral("From the base"));
  // Logo text converts from the code page.
  EXPECT_EQ(form.bold->text(), QString::fromUtf8("Bol\xC3\xA9"));
  EXPECT_EQ(form.missing->text(), QStringLiteral("stored missing"));
  EXPECT_EQ(form.choice->title(), QStringLiteral("Pick one"));
  EXPECT_EQ(form.tabs->tabText(0), QStringLiteral("Sheet"));
}

TEST_F(LangFormTest, RadioItemsWithoutEntriesKeepTheirTexts) {
  TFontSetForm form;
  // The dictionary counts items from 1 and Item() from 0, so Choice$Items3 is Item(2).
  EXPECT_EQ(form.choice->Item(0)->text(), QStringLiteral("First"));
  EXPECT_EQ(form.choice->Item(1)->text(), QStringLiteral("b"));
  EXPECT_EQ(form.choice->Item(2)->text(), QStringLiteral("Third"));
}

TEST_F(LangFormTest, MemoLinesStopAtTheFirstMissingNumber) {
  TFontSetForm form;
  // Line 2 exists empty; line 4 is missing, so line 5 never shows.
  EXPECT_EQ(form.notes->toPlainText(), QStringLiteral("one\n\nthree\nmore"));
}

TEST_F(LangFormTest, CaptionComesOnlyFromTheOwnSection) {
  // No section of its own: the base's and the common "$" are not captions of this form.
  TFontSetForm form({"TOther", "TDialog", "TLangForm"});
  EXPECT_EQ(form.windowTitle(), QStringLiteral("stored caption"));
  // Without the FontSet section Title falls through to $common, while OkButton, which has an entry
  // in FontSet alone, keeps its stored text.
  EXPECT_EQ(form.title->text(), QStringLiteral("Common title"));
  EXPECT_EQ(form.ok->text(), QStringLiteral("stored ok"));
}

TEST_F(LangFormTest, HintsCanBeSwitchedOff) {
  class THintless : public TLangForm {
   public:
    THintless() : TLangForm(nullptr, {"TFontSet", "TLangForm"}) {
      button = new QPushButton(this);
      button->setObjectName(QStringLiteral("OkButton"));
      // Set before Localise, which reads it: the text is still replaced, but the OkButton$Hint
      // entry is not applied.
      button->setProperty("showHint", false);
      Localise();
    }
    QPushButton* button;
  } form;
  EXPECT_EQ(form.button->text(), QStringLiteral("Okay"));
  EXPECT_TRUE(form.button->toolTip().isEmpty());
}

// The mainLogoWindow lambda captures nothing, so it reaches the test's window through this
// variable.
QWidget* gTestMain = nullptr;

TEST_F(LangFormTest, ModalFormsCentreOverTheMainWindow) {
  QWidget main;
  main.setGeometry(100, 80, 400, 300);
  main.show();
  gTestMain = &main;
  PlatformLayer().mainLogoWindow = [] { return gTestMain; };
  TFontSetForm form;
  form.setFixedSize(200, 100);
  QPoint shownAt;
  PlatformLayer().langFormShown = [&](TLangForm& shown) {
    shownAt = shown.pos();
    // Ends the modal loop; the 5 is what ShowModal returns.
    shown.done(5);
  };
  EXPECT_EQ(form.ShowModal(), 5);
  const QRect control(main.mapToGlobal(QPoint(0, 0)), main.size());
  EXPECT_EQ(shownAt, CentredPosition(main.screen()->geometry(), control, QSize(200, 100)));
  // Half the spare room on each axis is added to the window's corner: (400 - 200) / 2 = 100 and
  // (300 - 100) / 2 = 100.
  EXPECT_EQ(shownAt, QPoint(control.left() + 100, control.top() + 100));
  gTestMain = nullptr;
}

TEST_F(LangFormTest, WithoutMainWindowTheFormStaysWhereItIs) {
  TFontSetForm form;
  form.setFixedSize(200, 100);
  form.move(7, 9);
  QPoint shownAt;
  PlatformLayer().langFormShown = [&](TLangForm& shown) {
    shownAt = shown.pos();
    shown.done(1);
  };
  EXPECT_EQ(form.ShowModal(), 1);
  EXPECT_EQ(shownAt, QPoint(7, 9));
}

}  // namespace
