// The voice dialog offscreen, driven by its buttons and list; it never waits for a person.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "controls/VoiceDialog.h"
#include "core/names/LangUI.h"
#include "tests/platform/QtTestApp.h"

namespace {

// Language code, product, gender and age for each voice. The tests rely on this order for rows 0
// to 2, and on the three entries covering each gender label and both a known age and an age of 0.
std::vector<tVoiceEntry> Voices() {
  return {{"English (Great Britain)", {"en-gb", "eSpeak NG", 1, 0}},
          {"Czech", {"cs", "eSpeak NG", 2, 30}},
          {"Polish", {"pl", "eSpeak NG", 0, 0}}};
}

// One call of the callback that speaks a text, recorded instead of making a sound.
struct tTried {
  std::string voice, text;
};

class VoiceDialog : public ::testing::Test {
 protected:
  void SetUp() override { TestApplication(); }
  // Runs the dialog modally; act is done on it once it is shown.
  int Run(bool doIt, bool writeIt, std::string& name,
          const std::function<void(TLogoEngineModeForm&)>& act) {
    // Queued before the dialog opens, because ChooseVoice blocks until it closes; the dialog's own
    // event loop then fires the timer. Capturing by reference works since Run is still waiting in
    // that call.
    QTimer::singleShot(0, [&] {
      auto* form = qobject_cast<TLogoEngineModeForm*>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      act(*form);
      // Whatever the act left open is cancelled.
      if (form->isVisible()) form->CancelBtn->click();
    });
    return ChooseVoice(nullptr, Voices(), name, doIt, writeIt,
                       [this](const std::string& v, const std::string& t) { tried.push_back({v, t}); });
  }
  std::vector<tTried> tried;
};

TEST_F(VoiceDialog, ButtonsByTheFlags) {
  struct tCase {
    bool doIt, writeIt;
    bool doShown, writeShown;
    bool writeDefault;
  };
  // With neither flag the first button still shows, as a plain OK. The write button is the default
  // just when it stands alone; with both, it is not.
  const tCase cases[] = {{false, false, true, false, false},
                         {true, false, true, false, false},
                         {false, true, false, true, true},
                         {true, true, true, true, false}};
  for (const tCase& c : cases) {
    TLogoEngineModeForm form(nullptr, Voices(), "Czech", c.doIt, c.writeIt, nullptr);
    form.show();
    EXPECT_EQ(form.DoitBtn->isVisible(), c.doShown);
    EXPECT_EQ(form.WriteitBtn->isVisible(), c.writeShown);
    EXPECT_EQ(form.WriteitBtn->isDefault(), c.writeDefault);
    EXPECT_TRUE(form.CancelBtn->isVisible());
    if (!c.doIt && !c.writeIt) {
      // The caption comes from the interface strings, and "OK" is expected when they have none.
      const std::string ok = GetUISectionString("$common", "OKBtn");
      EXPECT_EQ(form.DoitBtn->text().toStdString(), ok.empty() ? "OK" : ok);
    }
  }
}

TEST_F(VoiceDialog, ResultsAndTheChosenName) {
  struct tCase {
    const char* button;
    int result;
    const char* name;
  };
  // The row is moved to Polish in all three cases, yet cancelling must leave the caller's name at
  // "Czech".
  const tCase cases[] = {{"DoitBtn", 107, "Polish"}, {"WriteitBtn", 113, "Polish"},
                         {"CancelBtn", 2, "Czech"}};
  for (const tCase& c : cases) {
    std::string name = "Czech";
    const int result = Run(true, true, name, [&](TLogoEngineModeForm& form) {
      form.ListBox1->setCurrentRow(2);
      // Found by object name, so the names set on the form's buttons are part of what this test
      // relies on.
      form.findChild<QPushButton*>(c.button)->click();
    });
    EXPECT_EQ(result, c.result) << c.button;
    EXPECT_EQ(name, c.name) << c.button;
  }
}

TEST_F(VoiceDialog, TheSelectedVoicesProperties) {
  TLogoEngineModeForm form(nullptr, Voices(), "Czech", false, false, nullptr);
  // The name passed in picks the starting row: "Czech" is entry 1.
  EXPECT_EQ(form.ListBox1->currentRow(), 1);
  EXPECT_EQ(form.lLanguage->text(), "Czech");
  EXPECT_EQ(form.lProduct->text(), "eSpeak NG");
  EXPECT_EQ(form.lAge->text(), "30");
  EXPECT_EQ(form.lGender->text().toStdString(), GetUIString("GENDER_FEMALE"));
  form.ListBox1->setCurrentRow(0);
  // The label is made from the language code en-gb and not from the entry's name, which says Great
  // Britain.
  EXPECT_EQ(form.lLanguage->text(), "English (United Kingdom)");
  // An age of 0 is shown as an empty label rather than as a number.
  EXPECT_EQ(form.lAge->text(), "");
  EXPECT_EQ(form.lGender->text().toStdString(), GetUIString("GENDER_MALE"));
  form.ListBox1->setCurrentRow(2);
  EXPECT_EQ(form.lGender->text().toStdString(), GetUIString("GENDER_NEUTRAL"));
  // The greeting in the text field follows the selection and now names Polish.
  EXPECT_EQ(form.TextToSay->text().toStdString(), FormatUIString("HelloThisIs", "Polish"));
}

TEST_F(VoiceDialog, TryItSpeaksTheTextOrTheGreeting) {
  TLogoEngineModeForm form(nullptr, Voices(), "Czech", false, false,
                           [this](const std::string& v, const std::string& t) { tried.push_back({v, t}); });
  form.TextToSay->setText("ahoj");
  form.Button4->click();
  // With the field emptied, the greeting for the selected voice is spoken instead of nothing.
  form.TextToSay->clear();
  form.Button4->click();
  ASSERT_EQ(tried.size(), 2u);
  EXPECT_EQ(tried[0].voice, "Czech");
  EXPECT_EQ(tried[0].text, "ahoj");
  EXPECT_EQ(tried[1].text, FormatUIString("HelloThisIs", "Czech"));
  // The line above compares two results of the same lookup, so this makes sure that the greeting
  // really contains the voice's name.
  EXPECT_NE(tried[1].text.find("Czech"), std::string::npos);
}

TEST_F(VoiceDialog, DoubleClickGivesTheDefaultButtonsResult) {
  // With both buttons the result is that of DoitBtn, 107; with the write button alone it is 113.
  for (const auto& [writeOnly, expected] : {std::pair{false, 107}, std::pair{true, 113}}) {
    std::string name;
    const int result = Run(!writeOnly, true, name, [](TLogoEngineModeForm& form) {
      QListWidgetItem* item = form.ListBox1->item(0);
      form.ListBox1->setCurrentItem(item);
      // The signal is emitted directly, which does not move the selection as a real click would,
      // so the item is made current first.
      Q_EMIT form.ListBox1->itemDoubleClicked(item);
    });
    EXPECT_EQ(result, expected);
    EXPECT_EQ(name, "English (Great Britain)");
  }
}

}  // namespace
