/*
 * Lets the user choose a font in a dialog and turns the choice into the text of Logo inputs. A
 * chooser reads the present font from the top of the stack, hands it to ChooseFontDialog as a
 * tFontChoice, and writes the result text from what comes back. The dialog has two forms: the full
 * one also offers underline, strikeout and scripts, while the short one leaves them out and passes
 * the character set through unchanged. The raw result, 107 or 1 for the two accepting buttons,
 * tells the callers how the dialog ended.
 */
#include "controls/FontChooser.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QScreen>
#include <QVBoxLayout>

#include "controls/AngleChoosers.h"
#include "controls/Choosers.h"
#include "core/names/LangUI.h"
#include "core/values/LogoStack.h"
#include "platform/CodePage.h"
#include "world/prims/LogoFont.h"

namespace {

const int kStandardSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// The Windows character sets of the scripts the list offers.
struct tScript {
  QFontDatabase::WritingSystem system;
  int charset;
};
// The charset becomes the data of the script's list entry, and Choice() returns it from there.
const tScript kScripts[] = {
    {QFontDatabase::Latin, 0},        {QFontDatabase::Greek, 161},
    {QFontDatabase::Cyrillic, 204},   {QFontDatabase::Hebrew, 177},
    {QFontDatabase::Arabic, 178},     {QFontDatabase::Thai, 222},
    {QFontDatabase::Vietnamese, 163}, {QFontDatabase::Japanese, 128},
    {QFontDatabase::SimplifiedChinese, 134}, {QFontDatabase::TraditionalChinese, 136},
    {QFontDatabase::Korean, 129},     {QFontDatabase::Symbol, 2},
};

int ScreenDpiY() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? int(screen->logicalDotsPerInchY()) : 96;
}

}  // namespace

// Strikeout, Underline and Scripts are made only when full is true, so the methods below test
// these pointers before use.
TFontDialog::TFontDialog(const tFontChoice& choice, bool full, bool doIt, bool writeIt)
    : TLangForm(nullptr, {"TFontDialog", "TLangForm"}), full_(full), charset_(choice.charset) {
  setWindowTitle(tr("Set Font"));
  auto* faceLabel = new QLabel(tr("&Font:"), this);
  Faces = new QListWidget(this);
  Faces->setObjectName("Faces");
  faceLabel->setBuddy(Faces);
  auto* styleLabel = new QLabel(tr("Font st&yle:"), this);
  Styles = new QListWidget(this);
  Styles->setObjectName("Styles");
  styleLabel->setBuddy(Styles);
  auto* sizeLabel = new QLabel(tr("&Size:"), this);
  SizeEdit = new QLineEdit(this);
  SizeEdit->setObjectName("SizeEdit");
  SizeEdit->setValidator(new QIntValidator(1, 1638, SizeEdit));
  sizeLabel->setBuddy(SizeEdit);
  Sizes = new QListWidget(this);
  Sizes->setObjectName("Sizes");
  for (int s : kStandardSizes) Sizes->addItem(QString::number(s));
  Faces->addItems(QFontDatabase::families());

  auto* grid = new QGridLayout;
  grid->addWidget(faceLabel, 0, 0);
  grid->addWidget(styleLabel, 0, 1);
  grid->addWidget(sizeLabel, 0, 2);
  grid->addWidget(Faces, 1, 0, 2, 1);
  grid->addWidget(Styles, 1, 1, 2, 1);
  grid->addWidget(SizeEdit, 1, 2);
  grid->addWidget(Sizes, 2, 2);

  auto* effects = new QGroupBox(tr("Effects"), this);
  auto* effectsLayout = new QVBoxLayout(effects);
  if (full_) {
    Strikeout = new QCheckBox(tr("Stri&keout"), effects);
    Underline = new QCheckBox(tr("&Underline"), effects);
    // Bits of style in the full form: 1 italic, 2 underline, 4 strikeout; Choice() puts them
    // together the same way.
    Strikeout->setChecked(choice.style & 4);
    Underline->setChecked(choice.style & 2);
    effectsLayout->addWidget(Strikeout);
    effectsLayout->addWidget(Underline);
  } else {
    effects->hide();
  }
  auto* logo = new QGroupBox(tr("Logo effects"), this);
  logo->setObjectName("108");
  auto* logoLayout = new QVBoxLayout(logo);
  Fill = new QCheckBox(tr("Fill the Background &Colour"), logo);
  Fill->setObjectName("110");
  Baseline = new QCheckBox(tr("Turtle on the &Base Line"), logo);
  Baseline->setObjectName("111");
  Fill->setChecked(choice.fill);
  Baseline->setChecked(choice.baseline);
  logoLayout->addWidget(Fill);
  logoLayout->addWidget(Baseline);

  Sample = new QLabel(QStringLiteral("AaBbYyZz"), this);
  Sample->setObjectName("Sample");
  Sample->setFrameShape(QFrame::Box);
  Sample->setAlignment(Qt::AlignCenter);
  Sample->setMinimumSize(160, 56);

  auto* lower = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(effects);
  left->addWidget(logo);
  lower->addLayout(left);
  auto* right = new QVBoxLayout;
  right->addWidget(Sample);
  if (full_) {
    auto* scriptLabel = new QLabel(tr("Sc&ript:"), this);
    Scripts = new QComboBox(this);
    Scripts->setObjectName("Scripts");
    scriptLabel->setBuddy(Scripts);
    right->addWidget(scriptLabel);
    right->addWidget(Scripts);
  }
  lower->addLayout(right);

  DoIt = new QPushButton(tr("&Do it!"), this);
  DoIt->setObjectName("107");
  WriteIt = new QPushButton(tr("&Write it!"), this);
  WriteIt->setObjectName("113");
  Cancel = new QPushButton(tr("&Cancel"), this);
  Cancel->setObjectName("2");
  for (QPushButton* b : {DoIt, WriteIt, Cancel}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(DoIt);
  buttons->addWidget(WriteIt);
  buttons->addWidget(Cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(lower);
  layout->addLayout(buttons);
  Localise();
  // With neither flag the dialog is a plain one: Write it is hidden, and the Do it button reads OK
  // but still ends with 107.
  if (doIt || writeIt) {
    DoIt->setEnabled(doIt);
    WriteIt->setEnabled(writeIt);
    // The "W" layout: Write it is the default when Do it is not allowed.
    (doIt || !writeIt ? DoIt : WriteIt)->setDefault(true);
  } else {
    const std::string ok = GetUISectionString("$common", "OKBtn");
    DoIt->setText(ok.empty() ? QStringLiteral("OK") : ToUnicode(ok));
    DoIt->setDefault(true);
    WriteIt->setEnabled(false);
    WriteIt->hide();
  }
  connect(DoIt, &QPushButton::clicked, this, [this] {
    raw_ = 107;
    done(107);
  });
  connect(WriteIt, &QPushButton::clicked, this, [this] {
    raw_ = 1;
    done(1);
  });
  connect(Cancel, &QPushButton::clicked, this, [this] { reject(); });

  // The start: the face (the system's default without one) at its size or its default size.
  const QString face = choice.face.empty() ? QApplication::font().family() : ToUnicode(choice.face);
  // MatchFixedString compares whole names without regard to case. A face that is not installed is
  // added to the list, so that found.front() has an item and the given name is kept.
  QList<QListWidgetItem*> found = Faces->findItems(face, Qt::MatchFixedString);
  if (found.isEmpty()) {
    Faces->addItem(face);
    found = Faces->findItems(face, Qt::MatchFixedString);
  }
  Faces->setCurrentItem(found.front());
  const bool bold = choice.weight >= 600;
  const bool italic = full_ ? (choice.style & 1) : (choice.style == 1);
  // The face's style of that slant nearest to the weight, upright and plain first.
  QString preferred;
  int best = 1 << 30;
  const int target = bold ? 700 : 400;
  for (const QString& style : QFontDatabase::styles(face)) {
    const QFont f = QFontDatabase::font(face, style, 10);
    if (f.italic() != italic) continue;
    const bool narrowOrWide = style.contains(QLatin1String("Condensed")) ||
                              style.contains(QLatin1String("Narrow")) ||
                              style.contains(QLatin1String("Expanded")) ||
                              (f.stretch() != QFont::AnyStretch && f.stretch() != QFont::Unstretched);
    // Weight comes first and width only breaks ties. For a target of 400, a Regular of 400 scores
    // 0, a Condensed of 400 scores 1 and a Medium of 500 scores 400; equal scores keep the style
    // listed first.
    const int distance = std::abs(int(f.weight()) - target) * 4 + (narrowOrWide ? 1 : 0);
    if (distance < best) {
      best = distance;
      preferred = style;
    }
  }
  // If no style had the wanted slant, preferred is empty and FillStyles takes the first style. The
  // signals are connected after this, so the setup does not update the sample at each step.
  FillStyles(preferred);
  // A font whose size is set in pixels reports a point size of -1, hence the fallback to 10.
  const int size = choice.size > 0 ? choice.size : QFont(face).pointSize();
  SizeEdit->setText(QString::number(size > 0 ? size : 10));
  // The style's name is carried over if the new face has it too. FillStyles blocks the list's
  // signals, so the sample is updated here.
  connect(Faces, &QListWidget::currentTextChanged, this, [this] {
    FillStyles(Styles->currentItem() ? Styles->currentItem()->text() : QString());
    UpdateSample();
  });
  connect(Styles, &QListWidget::currentTextChanged, this, [this] { UpdateSample(); });
  // A size picked from the list goes through SizeEdit, whose textChanged updates the sample; a
  // typed size does not move the list.
  connect(Sizes, &QListWidget::currentTextChanged, this, [this](const QString& s) {
    if (!s.isEmpty() && SizeEdit->text() != s) SizeEdit->setText(s);
  });
  connect(SizeEdit, &QLineEdit::textChanged, this, [this] { UpdateSample(); });
  for (QCheckBox* box : {Strikeout, Underline})
    if (box) connect(box, &QCheckBox::toggled, this, [this] { UpdateSample(); });
  UpdateSample();
  resize(460, 380);
}

void TFontDialog::FillStyles(const QString& preferred) {
  // Without the block, clearing and refilling would report each change of the current style and
  // update the sample from a half-filled list.
  const QSignalBlocker block(Styles);
  Styles->clear();
  const QString family = Faces->currentItem() ? Faces->currentItem()->text() : QString();
  QStringList styles = QFontDatabase::styles(family);
  // At least one entry must exist, since item(0) is made current when preferred matches nothing.
  if (styles.isEmpty()) styles = {QStringLiteral("Regular")};
  Styles->addItems(styles);
  QList<QListWidgetItem*> match = Styles->findItems(preferred, Qt::MatchFixedString);
  Styles->setCurrentItem(match.isEmpty() ? Styles->item(0) : match.front());
  if (Scripts) {
    const QSignalBlocker blockScripts(Scripts);
    Scripts->clear();
    for (const tScript& s : kScripts) {
      if (!QFontDatabase::writingSystems(family).contains(s.system)) continue;
      Scripts->addItem(QFontDatabase::writingSystemName(s.system), s.charset);
    }
    // A character set the list does not name (1, the default) stays unless one is chosen.
    if (Scripts->findData(charset_) < 0)
      Scripts->insertItem(0, QFontDatabase::writingSystemName(QFontDatabase::Any), charset_);
    // charset_ has an entry by now, found or just inserted, so the index is not -1.
    Scripts->setCurrentIndex(Scripts->findData(charset_));
  }
}

QFont TFontDialog::SampleFont() const {
  const QString family = Faces->currentItem() ? Faces->currentItem()->text() : QString();
  const QString style = Styles->currentItem() ? Styles->currentItem()->text() : QString();
  QFont font = QFontDatabase::font(family, style, 10);
  // The points on the screen's vertical resolution.
  const int points = std::max(1, SizeEdit->text().toInt());
  // Replaces the 10 points given to the database: 12 points at 96 dots per inch give 12 * 96 / 72
  // = 16 pixels. An empty size box counts as 1 point.
  font.setPixelSize(std::max(1, points * ScreenDpiY() / 72));
  if (Strikeout) font.setStrikeOut(Strikeout->isChecked());
  if (Underline) font.setUnderline(Underline->isChecked());
  return font;
}

void TFontDialog::UpdateSample() { Sample->setFont(SampleFont()); }

tFontChoice TFontDialog::Choice() const {
  tFontChoice c;
  const QString family = Faces->currentItem() ? Faces->currentItem()->text() : QString();
  const QString style = Styles->currentItem() ? Styles->currentItem()->text() : QString();
  c.face = FromUnicode(family);
  c.size = std::max(1, SizeEdit->text().toInt());
  // Oblique counts as italic; a weight of 400 or 700 (the database names light weights
  // "Book" on some systems).
  const QFont f = QFontDatabase::font(family, style, 10);
  // Weights are reduced to two: 600 and above give 700, so DemiBold counts as bold, while Medium
  // at 500 gives 400.
  c.weight = f.weight() >= QFont::DemiBold ? 700 : 400;
  const bool italic = f.italic();
  if (full_) {
    c.style = (italic ? 1 : 0) + (Underline && Underline->isChecked() ? 2 : 0) +
              (Strikeout && Strikeout->isChecked() ? 4 : 0);
    c.charset = Scripts && Scripts->currentIndex() >= 0 ? Scripts->currentData().toInt() : charset_;
  } else {
    c.style = italic ? 1 : 0;
    c.charset = charset_;
  }
  c.fill = Fill->isChecked();
  c.baseline = Baseline->isChecked();
  return c;
}

// The chosen face may lie far down the list, so it is brought into view once the dialog is shown.
void TFontDialog::showEvent(QShowEvent* e) {
  TLangForm::showEvent(e);
  Faces->setFocus();
  if (Faces->currentItem()) Faces->scrollToItem(Faces->currentItem());
}

// choice is both the start and the result. It is overwritten only after 107 or 1, so after a
// cancel the caller still has the font it passed in.
int ChooseFontDialog(tFontChoice& choice, bool full, bool doIt, bool writeIt) {
  TFontDialog dialog(choice, full, doIt, writeIt);
  dialog.ShowModal();
  const int raw = dialog.Raw();
  if (raw == 107 || raw == 1) choice = dialog.Choice();
  return raw;
}

// ------------------------------------------------------------------ chooser classes

namespace {

// The first character of BarredWord's result is dropped; Choose() writes the quotation mark itself
// where the face is a separate word, and none inside a list.
std::string BarredFace(const std::string& face) {
  // The face as one word in bars, its blanks kept (the same escape as the label's text).
  return BarredWord(face).substr(1);
}

// Serves both forms: with kFull the result is one list holding the face and a list of six numbers,
// otherwise a quoted word and a list of five.
template <bool kFull>
class chooserSetFontPrim : public tfunctionchooser {
 public:
  void TakeInputs(tLogoStack& stack, int32_t count) override {
    if (count <= 0) return;
    // Only the top value is read. Without inputs, or with null there, font_ stays the default
    // font.
    tlogoobject* v = stack.Top();
    if (v) font_ = FontFromValue(v, DefaultFontRec());
  }
  int32_t Choose() override {
    tFontChoice c;
    c.face = font_.face;
    c.size = font_.size;
    c.weight = font_.Has(LogoFontRec::kBold) ? 700 : 400;
    c.style = kFull ? (font_.Has(LogoFontRec::kItalic) ? 1 : 0) +
                          (font_.Has(LogoFontRec::kUnderline) ? 2 : 0) +
                          (font_.Has(LogoFontRec::kStrikeOut) ? 4 : 0)
                    : (font_.Has(LogoFontRec::kItalic) ? 1 : 0);
    c.fill = font_.Opaque();
    c.baseline = font_.Baseline();
    c.charset = kFull ? font_.charset : 1;
    const int raw = ChooseFontDialog(c, kFull, run_.doIt, run_.writeIt);
    // The order is size, weight, style, fill, base line; the full form adds the character set.
    // Bold italic at 12 points with the background filled gives 12 700 1 1 0. After a cancel the
    // text is built too, from the unchanged font, and raw tells the cases apart.
    const std::string numbers = std::to_string(c.size) + " " + std::to_string(c.weight) + " " +
                                std::to_string(c.style) + " " + (c.fill ? "1" : "0") + " " +
                                (c.baseline ? "1" : "0");
    if (kFull)
      resultText_ = "[" + BarredFace(c.face) + " [" + numbers + " " + std::to_string(c.charset) + "]]";
    else
      resultText_ = "\"" + BarredFace(c.face) + " [" + numbers + "]";
    return raw;
  }

 private:
  LogoFontRec font_ = DefaultFontRec();
};

const tChooserClass kSetTT{&MakeChooser<chooserSetFontPrim<false>>};
const tChooserClass kSetFont{&MakeChooser<chooserSetFontPrim<true>>};

}  // namespace

// The last number agrees with the inputs in the result text: settt gives a word and a list, so 2,
// and the others one list, so 1.
void RegisterFontChoosers() {
  tchlist& list = ChooserList();
  list.AddChooser("settt", "font", kChooserFormat, kSetTT, 2);
  list.AddChooser("setfont", "font", kChooserFormat, kSetFont, 1);
  list.AddChooser("setfont_text", "font_text", kChooserFormat, kSetFont, 1);
  list.AddChooser("setwholefont", "font_text", kChooserFormat, kSetFont, 1);
}
