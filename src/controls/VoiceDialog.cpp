/*
 * Shows a modal dialog for picking a speech voice and reports how it was closed. ChooseVoice
 * builds the form, runs it and hands back the chosen name. Inside the form the list rows and
 * voices_ share one order, so the current row is the index by which the properties are shown and
 * the name is found. The two flags decide which buttons are visible and which result a double
 * click gives.
 */
#include "controls/VoiceDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>

#include "core/names/LangUI.h"
#include "platform/CodePage.h"

namespace {

QLabel* Label(QWidget* parent, const char* name, const QString& text, int x, int y, int w = 80) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(x, y, w, 16);
  return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry(x, y, 75, 25);
  // Only the button made default is: focus does not move the default.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

const char* GenderKey(int32_t gender) {
  return gender == 1 ? "GENDER_MALE" : gender == 2 ? "GENDER_FEMALE" : "GENDER_NEUTRAL";
}

// The territory is added only when the locale itself names one: QLocale fills in a likely
// territory for a bare language, so "en" would otherwise show a country nobody gave.
QString LanguageName(const std::string& locale) {
  if (locale.empty()) return QString();
  const QLocale system(QString::fromStdString(locale));
  QString name = QLocale::languageToString(system.language());
  if (locale.find('-') != std::string::npos && system.territory() != QLocale::AnyTerritory)
    name += " (" + QLocale::territoryToString(system.territory()) + ")";
  return name;
}

TLogoEngineModeForm::TLogoEngineModeForm(QWidget* parent, std::vector<tVoiceEntry> voices,
                                         const std::string& current, bool doIt, bool writeIt,
                                         tTryVoice tryVoice)
    : TLangForm(parent, {"TLogoEngineModeForm", "TLangForm"}),
      voices_(std::move(voices)),
      tryVoice_(std::move(tryVoice)) {
  setWindowTitle("Select Voice for Text to Speech Engine");
  setFixedSize(464, 293);
  Label(this, "Label1", "Available Modes:", 8, 6, 200);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setGeometry(8, 24, 361, 137);
  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  panel->setGeometry(8, 168, 361, 89);
  // These four arrays run in step, one entry to a row. The last holds the addresses of the label
  // fields, so the loop can fill them; rows stand 17 pixels apart, from 4 to 72.
  const char* captions[] = {"Language", "Product", "Style", "Gender", "Age"};
  const char* captionNames[] = {"Label2", "Label4", "Label8", "Label9", "Label10"};
  const char* valueNames[] = {"lLanguage", "lProduct", "lStyle", "lGender", "lAge"};
  QLabel** values[] = {&lLanguage, &lProduct, &lStyle, &lGender, &lAge};
  for (int i = 0; i < 5; ++i) {
    Label(panel, captionNames[i], captions[i], 8, 4 + i * 17);
    *values[i] = Label(panel, valueNames[i], QString(), 96, 4 + i * 17, 260);
  }
  DoitBtn = Button(this, "DoitBtn", "&Do it!", 384, 24);
  WriteitBtn = Button(this, "WriteitBtn", "&Write it!", 384, 56);
  CancelBtn = Button(this, "CancelBtn", "Cancel", 384, 88);
  Button4 = Button(this, "Button4", "Try It!", 384, 264);
  TextToSay = new QLineEdit(this);
  TextToSay->setObjectName("TextToSay");
  TextToSay->setGeometry(8, 264, 361, 21);
  // Runs once all the widgets exist and before the OK caption is set, so that caption is the one
  // left on the button.
  Localise();
  // Neither flag: an OK dialog; Write it only: Write it is the default.
  if (!doIt && !writeIt) {
    // The plain "OK" stays when the string table gives an empty text.
    DoitBtn->setText("OK");
    const std::string ok = GetUISectionString("$common", "OKBtn");
    if (!ok.empty()) DoitBtn->setText(ToUnicode(ok));
  }
  // Do it is hidden only when Write it stands alone. With both flags both buttons show and Do it
  // is the default; with neither, the OK button is Do it and returns its result.
  DoitBtn->setHidden(!doIt && writeIt);
  WriteitBtn->setHidden(!writeIt);
  writeDefault_ = writeIt && !doIt;
  (writeDefault_ ? WriteitBtn : DoitBtn)->setDefault(true);
  connect(DoitBtn, &QPushButton::clicked, this, [this] { done(kVoiceDoIt); });
  connect(WriteitBtn, &QPushButton::clicked, this, [this] { done(kVoiceWriteIt); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(kVoiceCancel); });
  connect(Button4, &QPushButton::clicked, this, [this] { TryIt(); });
  // Rows are added in the order of voices_, and nothing may sort the list later, or a row would
  // name another voice. If several voices carry the current name, the last of them ends up
  // selected.
  for (const tVoiceEntry& voice : voices_) {
    ListBox1->addItem(ToUnicode(voice.name));
    if (voice.name == current) ListBox1->setCurrentRow(ListBox1->count() - 1);
  }
  // Connected after the list is filled, so filling it does not refresh the properties; the call at
  // the end shows the row selected at the start.
  connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ShowSelected(); });
  // A double click closes the dialog with the same result as its default button.
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { done(DefaultResult()); });
  ListBox1->setFocus();
  ShowSelected();
}

int TLogoEngineModeForm::DefaultResult() const {
  return writeDefault_ ? kVoiceWriteIt : kVoiceDoIt;
}

// The row is -1 when nothing is selected, hence the test before it is used as an index.
std::string TLogoEngineModeForm::Chosen() const {
  const int row = ListBox1->currentRow();
  return row >= 0 && size_t(row) < voices_.size() ? voices_[size_t(row)].name : std::string();
}

// Without a valid row the labels and the text to try keep what they show.
void TLogoEngineModeForm::ShowSelected() {
  const int row = ListBox1->currentRow();
  if (row < 0 || size_t(row) >= voices_.size()) return;
  const tVoiceEntry& voice = voices_[size_t(row)];
  lLanguage->setText(LanguageName(voice.info.language));
  lProduct->setText(QString::fromStdString(voice.info.product));
  lStyle->setText(QString());
  lGender->setText(ToUnicode(GetUIString(GenderKey(voice.info.gender))));
  // An age of 0 counts as unknown and shows blank.
  lAge->setText(voice.info.age ? QString::number(voice.info.age) : QString());
  // The greeting is made anew for each voice selected, so a text typed for the previous one is
  // replaced.
  TextToSay->setText(ToUnicode(FormatUIString("HelloThisIs", voice.name)));
}

// Leaves the dialog open. Nothing is spoken without a selected voice or when no function to speak
// with was passed; an emptied text field falls back on the greeting.
void TLogoEngineModeForm::TryIt() {
  const std::string voice = Chosen();
  if (voice.empty() || !tryVoice_) return;
  std::string text = FromUnicode(TextToSay->text());
  if (text.empty()) text = FormatUIString("HelloThisIs", voice);
  tryVoice_(voice, text);
}

// The name goes in as the voice to select at the start and comes out as the choice. If the dialog
// is accepted with no row selected, it comes out empty.
int ChooseVoice(QWidget* parent, const std::vector<tVoiceEntry>& voices, std::string& name,
                bool doIt, bool writeIt, const tTryVoice& tryVoice) {
  TLogoEngineModeForm form(parent, voices, name, doIt, writeIt, tryVoice);
  const int result = form.ShowModal();
  // Every result other than these two, such as that of a closed window, is returned as a cancel
  // and leaves the name untouched.
  if (result == kVoiceDoIt || result == kVoiceWriteIt) {
    name = form.Chosen();
    return result;
  }
  return kVoiceCancel;
}
