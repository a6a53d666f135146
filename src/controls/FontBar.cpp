/*
 * Formats the selection of a text box from a small tool window, and draws the faces of its
 * buttons. A font or colour change is stored in the controls layer under a new number and a
 * process is started with that number; ResolveChange later takes the change out and builds the
 * setter and its value from it. Alignment skips this path and edits the paragraphs at once. In the
 * other direction, Refresh shows the attributes at the cursor, with refreshing_ set so that the
 * style buttons do not apply what they are only showing.
 */
#include "controls/FontBar.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <map>
#include <mutex>

#include "controls/ControlsLayer.h"
#include "controls/LogoSpeedButton.h"
#include "controls/LogoText.h"
#include "core/names/LangUI.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "platform/CodePage.h"
#include "world/prims/OptionPrims.h"
#include "world/services/ControlServices.h"

namespace {

// Built from the last item to the first, since each new cell takes the list that follows it: for a
// setter and a value, the value's cell is made first. No items give an empty list object, not
// null.
tLogoList* ListOf(std::initializer_list<tlogoobject*> items) {
  tLogoList* list = nullptr;
  for (auto it = std::rbegin(items); it != std::rend(items); ++it) list = new tLogoList(*it, list);
  return list ? list : new tLogoList();
}

// Under the interpreter lock: [setter value], both made from values.
tlogoobject* ResolveChange(tlogoobject*, uint32_t number, std::string& name) {
  name = "@font";
  tFontBarChange change;
  {
    // The change is copied and erased under changesLock, so a number works once; the Logo values
    // are made after the lock is released. A number no longer in the map gives null.
    tControlsLayer& layer = ControlsLayer();
    std::lock_guard<std::mutex> guard(layer.changesLock);
    auto it = layer.changes.find(number);
    if (it == layer.changes.end()) return nullptr;
    change = it->second;
    layer.changes.erase(it);
  }
  const uint8_t row = change.colour ? kRowColour : kRowFontText;
  tlogoobject* setter = tLogoString::Create(GetCodeName(PropertyRows()[row].setterCode));
  // rgb holds red in its high byte, and the list runs red, green, blue: 0xFF8000 becomes 255 128
  // 0.
  tlogoobject* value =
      change.colour ? static_cast<tlogoobject*>(ListOf({NewLogoInt(int32_t((change.rgb >> 16) & 0xFF)),
                                                        NewLogoInt(int32_t((change.rgb >> 8) & 0xFF)),
                                                        NewLogoInt(int32_t(change.rgb & 0xFF))}))
                    : FontListFromRecord(change.record);
  return ListOf({setter, value});
}

// The process ended: the box takes the focus again.
void ChangeDone(void* target, void*) {
  if (tlogotext* box = static_cast<tLogoTextParams*>(target)->Box()) box->setFocus();
}

bool FunctionKeysForFontBar() { return Options().functionKeyMode.load() == 0; }

}  // namespace

void RunFontBarChange(tlogotext* box, const tFontBarChange& change) {
  tLogoTextParams* params = box ? box->Params() : nullptr;
  if (!params || !params->object) return;
  uint32_t number;
  {
    // The change is in the map before the process starts, so ResolveChange can find it however
    // soon it runs. Numbers rise from 1 and the map is ordered by them, so begin() is the oldest
    // change: storing a 65th drops the first.
    tControlsLayer& layer = ControlsLayer();
    std::lock_guard<std::mutex> guard(layer.changesLock);
    number = ++layer.nextChange;
    layer.changes[number] = change;
    // A change whose process never ran is forgotten in time.
    while (layer.changes.size() > 64) layer.changes.erase(layer.changes.begin());
  }
  tGuiStart start;
  start.resolve = &ResolveChange;
  start.data = number;
  start.kind = ipMenu;
  try {
    tGuiStartedProcess::Create(start, tDoneCallback{&ChangeDone, params, params->object});
  } catch (...) {
    // No thread: the change is lost.
  }
}

// An empty family, which the bar passes when it is made, counts as scalable. For the others the
// database's order is kept and a repeated size is dropped.
std::vector<int32_t> FontSizesOf(const QString& family) {
  if (family.isEmpty() || QFontDatabase::isSmoothlyScalable(family))
    return {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
  std::vector<int32_t> sizes;
  for (int s : QFontDatabase::pointSizes(family))
    if (std::find(sizes.begin(), sizes.end(), s) == sizes.end()) sizes.push_back(s);
  return sizes;
}

QStringList FontBarFamilies() {
  QStringList names;
  for (const QString& f : QFontDatabase::families())
    if (QFontDatabase::isSmoothlyScalable(f) && !names.contains(f)) names.push_back(f);
  names.sort(Qt::CaseInsensitive);
  return names;
}

// Both tables are indexed by the button number, so their order must follow the enum from kBold to
// kColour. The alignment buttons get an empty string, as their faces are drawn without a letter.
QString FontBarFaceLetter(int button) {
  static const char* const kKeys[] = {"BoldFace", "ItalicFace", "UnderlineFace", "ColourFace"};
  static const char* const kEnglish[] = {"B", "I", "U", "A"};
  if (button < TFontSet::kBold || button > TFontSet::kColour) return QString();
  const std::string letter = GetUISectionString("FontSet", kKeys[button]);
  return letter.empty() ? QString::fromLatin1(kEnglish[button]) : ToUnicode(letter).left(1);
}

QImage FontBarFaces(int button, const QString& letter) {
  constexpr int kSize = kFontBarFaceSize;
  const QRgb kOlive = qRgb(0x80, 0x80, 0x00);
  QImage strip(4 * kSize, kSize, QImage::Format_RGB32);
  strip.fill(kOlive);
  QPainter p(&strip);
  // Whole pixels only: a blended edge would not show the olive through.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  QFont font(QStringLiteral("Arial"));
  font.setStyleStrategy(QFont::NoAntialias);
  font.setPixelSize(button == TFontSet::kColour ? 11 : 13);
  font.setBold(button == TFontSet::kBold || button == TFontSet::kColour);
  font.setItalic(button == TFontSet::kItalic);
  p.setFont(font);
  for (int face = 0; face < 4; ++face) {
    // The disabled face in grey, the others in black.
    const QColor ink = face == 1 ? QColor(0x80, 0x80, 0x80) : QColor(Qt::black);
    const QRect r(face * kSize, 0, kSize, kSize);
    p.setPen(ink);
    if (button <= TFontSet::kUnderline) {
      p.drawText(r.adjusted(0, button == TFontSet::kUnderline ? -2 : 0, 0, 0), Qt::AlignCenter, letter);
      if (button == TFontSet::kUnderline) p.fillRect(r.left() + 4, 13, 8, 1, ink);
    } else if (button == TFontSet::kColour) {
      p.drawText(QRect(r.left(), 0, kSize, 12), Qt::AlignCenter, letter);
      p.fillRect(r.left() + 2, 12, 12, 3, face == 1 ? ink : QColor(0xFF, 0x00, 0x00));
    } else {
      // Five lines of text, long and short in turn; justified, all long but the last.
      for (int line = 0; line < 5; ++line) {
        const bool last = line == 4;
        // Lines are 12 pixels wide or shorter, within columns 2 to 13. An 8-pixel line starts at 2
        // for left, 2 + (12 - 8) / 2 = 4 for centre and 14 - 8 = 6 for right, where it ends level
        // with the long ones.
        const int width = button == TFontSet::kJustify ? (last ? 7 : 12) : (line % 2 ? 8 : 12);
        const int left = button == TFontSet::kRight    ? 14 - width
                         : button == TFontSet::kCentre ? 2 + (12 - width) / 2
                                             : 2;
        p.fillRect(r.left() + left, 2 + 3 * line, width, 1, ink);
      }
    }
  }
  return strip;
}

TFontSet::TFontSet(tlogotext* box)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), box_(box) {
  const std::string caption = GetUISectionString("FontSet", "$");
  setWindowTitle(caption.empty() ? QStringLiteral("Font Settings") : ToUnicode(caption));
  setFixedSize(kWidth, kHeight);
  setFocusPolicy(Qt::StrongFocus);
  // The row number is also the button number of the enum, and the click handler passes it on.
  // Bold, italic and underline each have a group of their own and may be up, so they combine; the
  // four alignments share group 1, where one stays down.
  struct {
    int left, group;
    bool allUp;
  } kButtons[] = {{216, 10, true}, {243, 11, true}, {270, 12, true}, {297, 0, true},
                  {326, 1, false}, {353, 1, false}, {380, 1, false}, {407, 1, false}};
  for (int i = 0; i < 8; ++i) {
    auto* b = new TLogoSpeedButton(this);
    b->SetBoundsRect(QRect(kButtons[i].left, 0, 27, 27));
    b->SetFlat(true);
    b->SetGroupIndex(kButtons[i].group);
    b->SetAllowAllUp(kButtons[i].allUp);
    b->SetGlyph(FontBarFaces(i, FontBarFaceLetter(i)));
    b->SetNumGlyphs(4);
    buttons_.push_back(b);
    connect(b, &TLogoSpeedButton::clicked, this, [this, i] {
      if (i <= kUnderline) StyleClicked(i);
      else if (i == kColour) ColourClicked();
      else AlignClicked(i);
    });
  }
  const int boldLeft = kButtons[0].left;
  names_ = new QComboBox(this);
  names_->setEditable(true);
  names_->setGeometry(0, 3, boldLeft * 145 / 216, 22);
  sizes_ = new QComboBox(this);
  sizes_->setEditable(true);
  sizes_->setGeometry(boldLeft * 152 / 216, 3, boldLeft * 57 / 216, 22);
  names_->addItems(FontBarFamilies());
  names_->setInsertPolicy(QComboBox::NoInsert);
  sizes_->setInsertPolicy(QComboBox::NoInsert);
  // Chosen from the list: at once; typed: with Enter.
  connect(names_, &QComboBox::activated, this, [this](int) { ApplyName(); });
  connect(sizes_, &QComboBox::activated, this, [this](int) { ApplySize(); });
  // An editable combo box has a line edit only after setEditable(true), so the filters come after
  // it. They are how a typed name or size is applied.
  names_->lineEdit()->installEventFilter(this);
  sizes_->lineEdit()->installEventFilter(this);
  FillSizes(QString());
}

// Keys are typed into the line edits, so the bar catches them here first. Enter applies the box it
// was pressed in and stops, which keeps the combo box from acting on it too; F9 goes to the bar's
// own handler.
bool TFontSet::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      if (watched == names_->lineEdit()) ApplyName();
      else if (watched == sizes_->lineEdit()) ApplySize();
      return true;
    }
    if (k->key() == Qt::Key_F9) {
      keyPressEvent(k);
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// Clearing and refilling an editable combo box also changes its edit text, so the size shown is
// saved and put back; it need not be in the new list.
void TFontSet::FillSizes(const QString& family) {
  const QString text = sizes_->currentText();
  sizes_->clear();
  for (int32_t s : FontSizesOf(family)) sizes_->addItem(QString::number(s));
  sizes_->setEditText(text);
}

void TFontSet::Refresh() {
  if (!isVisible() || !box_) return;
  refreshing_ = true;
  const tmytextattributes a = ReadTextAttributes(box_->textCursor());
  const QString name = a.valid & kValidFace ? ToUnicode(a.name) : QString();
  names_->setEditText(name);
  if (name != shownName_) {
    shownName_ = name;
    FillSizes(name);
  }
  buttons_[kBold]->SetDown(a.style & kStyleBold);
  buttons_[kItalic]->SetDown(a.style & kStyleItalic);
  buttons_[kUnderline]->SetDown(a.style & kStyleUnderline);
  // Set after FillSizes, which puts the previous size text back.
  sizes_->setEditText(a.valid & kValidSize ? QString::number(a.size) : QString());
  const Qt::Alignment align = box_->textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask;
  const int which = align & Qt::AlignHCenter   ? kCentre
                    : align & Qt::AlignRight   ? kRight
                    : align & Qt::AlignJustify ? kJustify
                                               : kLeft;
  for (int i = kLeft; i <= kJustify; ++i)
    if (i == which) buttons_[size_t(i)]->SetDown(true);
  refreshing_ = false;
}

// A box 635 wide at x = 100 puts the bar at 100 + (635 - 435) / 2 = 200; a box at y = 20 would put
// it at -13, which becomes 0. The inner max keeps the upper bound from falling below 0, since
// std::clamp needs its bounds in order.
void TFontSet::PlaceAboveBox() {
  if (!box_) return;
  const QPoint corner = box_->mapToGlobal(QPoint(0, 0));
  int left = corner.x() + (box_->width() - kWidth) / 2;
  int top = corner.y() - kHeight - 5;
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect r = s->geometry();
    left = std::clamp(left, 0, std::max(r.width() - kWidth, 0));
    top = std::clamp(top, 0, std::max(r.height() - kHeight, 0));
  }
  move(left, top);
}

void TFontSet::Apply(tmytextattributes record) {
  tFontBarChange change;
  change.record = record;
  RunFontBarChange(box_, change);
}

void TFontSet::ApplyName() {
  const QString name = names_->currentText();
  if (name.isEmpty() || !box_) return;
  // The record starts from the cursor's present attributes, but valid names the face alone, so
  // that the rest does not count as changed.
  tmytextattributes r = ReadTextAttributes(box_->textCursor());
  r.name = FromUnicode(name);
  r.valid = kValidFace;
  Apply(r);
  // Noted here so that the next Refresh, finding the same name, leaves the size list alone.
  shownName_ = name;
  FillSizes(name);
}

void TFontSet::ApplySize() {
  bool ok = false;
  const int size = sizes_->currentText().trimmed().toInt(&ok);
  // Only a whole number above 0.
  if (!ok || size <= 0 || size > 16384 || !box_) return;
  tmytextattributes r = ReadTextAttributes(box_->textCursor());
  r.size = size;
  r.valid = kValidSize;
  Apply(r);
}

void TFontSet::StyleClicked(int which) {
  if (!box_ || refreshing_) return;
  tmytextattributes r = ReadTextAttributes(box_->textCursor());
  const uint8_t bit = which == kBold ? kStyleBold : which == kItalic ? kStyleItalic : kStyleUnderline;
  // The button's state after the click decides: down sets the style bit, up clears it.
  r.style = buttons_[size_t(which)]->Down() ? (r.style | bit) : (r.style & ~bit);
  r.valid = which == kBold ? kValidBold : which == kItalic ? kValidItalic : kValidUnderline;
  Apply(r);
}

void TFontSet::ColourClicked() {
  if (!box_) return;
  const tmytextattributes a = ReadTextAttributes(box_->textCursor());
  // The text attributes keep red in the high byte and the colour dialog takes it in the low one,
  // so the outer bytes change places: 0xFF8000 goes in as 0x0080FF, and the chosen colour is
  // turned back the same way for rgb.
  tColour colour = ((a.colour >> 16) & 0xFF) | (a.colour & 0xFF00) | ((a.colour & 0xFF) << 16);
  const bool chosen = ControlServices().ChooseColour(colour);
  // Released before the test, so that a cancelled choice does not leave the button down.
  buttons_[kColour]->SetDown(false);
  if (!chosen) return;
  tFontBarChange change;
  change.colour = true;
  change.rgb = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  RunFontBarChange(box_, change);
}

void TFontSet::AlignClicked(int which) {
  if (!box_) return;
  static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                         Qt::AlignJustify};
  Qt::Alignment a = kAlign[which - kLeft];
  // A box that reads right to left exchanges left and right.
  if (box_->layoutDirection() == Qt::RightToLeft) {
    if (a == Qt::AlignLeft) a = Qt::AlignRight;
    else if (a == Qt::AlignRight) a = Qt::AlignLeft;
  }
  QTextBlockFormat f;
  f.setAlignment(a);
  QTextCursor c = box_->textCursor();
  // Merging changes the alignment only and keeps the paragraphs' other format. No process runs
  // here, so the focus goes back at once.
  c.mergeBlockFormat(f);
  box_->setFocus();
}

void TFontSet::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F9 && e->modifiers() == Qt::NoModifier) {
    // Handled either way.
    if (FunctionKeysForFontBar() && box_) {
      box_->setFocus();
      box_->SetFontBarShown(false);
    }
    return;
  }
  QWidget::keyPressEvent(e);
}

void TFontSet::closeEvent(QCloseEvent* e) {
  if (box_ && !box_->stayEditing) box_->SetEditing(false);
  if (box_) box_->fontBarWanted = false;
  QWidget::closeEvent(e);
}

void TFontSet::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Refresh does nothing while the bar is hidden, so it catches up on the selection here.
  Refresh();
}
