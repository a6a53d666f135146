/*
 * Builds the modal forms that turn a typed or picked value into a result code and a text. Do it
 * and Write it go through Finish, which asks the form's CanClose first, while Cancel ends at once
 * with 2. Tchsimple keeps each edit box and its list in step in both directions, TDefaultCh quotes
 * one or two typed inputs, and TPicker hands over the selected row. RunDefaultChForm builds a new
 * form per call, but RunPicker refills one that lives on between calls, so rows and font carry
 * over unless set again.
 */
#include "controls/ChooserForms.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "controls/Choosers.h"
#include "controls/ControlsLayer.h"
#include "core/names/LangDict.h"
#include "core/names/LangUI.h"
#include "core/names/NameCompare.h"
#include "platform/Canvas.h"
#include "platform/CodePage.h"
#include "platform/ModalDialogDriver.h"
#include "world/services/ControlServices.h"

QString ChooserUIText(const std::string& key, const char* fallback) {
  const std::string text = GetUIString(key);
  return text.empty() ? QString::fromUtf8(fallback) : ToUnicode(text);
}

// ------------------------------------------------------------------ TPrimCHform

TPrimCHform::TPrimCHform(QWidget* parent, std::vector<std::string> classChain, int helpContext,
                         bool doIt, bool writeIt)
    : TLangForm(parent, std::move(classChain)),
      doIt_(new QPushButton(tr("&Do it!"), this)),
      writeIt_(new QPushButton(tr("&Write it!"), this)),
      cancel_(new QPushButton(tr("Cancel"), this)),
      helpContext_(helpContext),
      doItAllowed_(doIt),
      writeItAllowed_(writeIt) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  doIt_->setObjectName("DoItBtn");
  writeIt_->setObjectName("WriteItBtn");
  cancel_->setObjectName("CancelBtn");
  doIt_->setDefault(true);
  // With autoDefault off, a focused Write it or Cancel does not become the default button, so
  // Enter in an edit box stays with Do it.
  doIt_->setAutoDefault(false);
  writeIt_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  connect(doIt_, &QPushButton::clicked, this, [this] { Finish(21); });
  connect(writeIt_, &QPushButton::clicked, this, [this] { Finish(22); });
  // Goes past Finish and CanClose, so an empty edit box cannot keep the form from being cancelled.
  connect(cancel_, &QPushButton::clicked, this, [this] { done(2); });
}

// Write it is hidden only when both flags are off; with just one flag on, the other button stays
// visible but disabled.
void TPrimCHform::ApplyFlags() {
  if (!doItAllowed_ && !writeItAllowed_) {
    const std::string ok = GetUISectionString("$common", "OKBtn");
    doIt_->setText(ok.empty() ? QStringLiteral("OK") : ToUnicode(ok));
    writeIt_->hide();
  }
  EnableChoice(true);
}

QHBoxLayout* TPrimCHform::ButtonRow() {
  // Made only for a form with a layout, which then owns it.
  if (!buttons_) {
    buttons_ = new QHBoxLayout;
    buttons_->addStretch(1);
    buttons_->addWidget(doIt_);
    buttons_->addWidget(writeIt_);
    buttons_->addWidget(cancel_);
  }
  return buttons_;
}

// Side by side from x = 10 the buttons start at 10, 104 and 198, and the answer is 286: the last
// gap of 6 is taken off again. A hidden Write it still takes up its place.
int TPrimCHform::PlaceButtons(int x, int y, bool vertical) {
  int end = vertical ? y : x;
  for (QPushButton* b : {doIt_, writeIt_, cancel_}) {
    const int h = b->sizeHint().height();
    b->setGeometry(vertical ? x : end, vertical ? end : y, 88, h);
    end += (vertical ? h : 88) + 6;
  }
  return end - 6;
}

void TPrimCHform::EnableChoice(bool on) {
  // With both flags off, Do it serves as the OK button and must stay usable.
  const bool plainOk = !doItAllowed_ && !writeItAllowed_;
  doIt_->setEnabled(on && (doItAllowed_ || plainOk));
  writeIt_->setEnabled(on && writeItAllowed_);
}

void TPrimCHform::Finish(int code) {
  if (!CanClose(code)) return;
  done(code);
}

void TPrimCHform::CloseByDoubleClick() {
  if (doIt_->isEnabled())
    Finish(21);
  else if (writeIt_->isEnabled() && writeIt_->isVisible())
    Finish(22);
}

// ------------------------------------------------------------------ list rows

void TChooserRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  // An empty rectangle would give a null image, which cannot be painted on.
  if (option.rect.isEmpty()) return;
  QImage image(option.rect.size(), QImage::Format_RGB32);
  // A new QImage holds undefined pixels, so the whole row is filled before the routine draws on
  // it.
  image.fill(option.palette.color(QPalette::Base));
  Canvas canvas(image);
  // The routine gets the value stored in the row, not the row number.
  painter_(canvas, index.data(Qt::UserRole).toInt(), option.state & QStyle::State_Selected);
  painter->drawImage(option.rect.topLeft(), image);
}

QSize TChooserRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width(), rowHeight_);
}

// ------------------------------------------------------------------ Tchsimple

Tchsimple::Tchsimple(QWidget* parent, std::vector<std::string> classChain,
                     const std::string& initial, int nameCode, int helpContext, bool doIt,
                     bool writeIt)
    : TPrimCHform(parent, std::move(classChain), helpContext ? helpContext : nameCode, doIt,
                  writeIt) {
  (void)initial;
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
}

// Give the list its final geometry before this call, as the row sizes are worked out from it once,
// here. A third pair is ignored.
void Tchsimple::AddPair(QListWidget* list, QLineEdit* edit, const std::function<int(int)>& value,
                        int initialRow, int columns, int first, int last,
                        const std::string& initialText) {
  if (pairs_.size() >= 2) return;
  // The text signal below keeps this index rather than a pointer to the pair, because a second
  // push_back may move the vector's elements.
  const int pairIndex = int(pairs_.size());
  pairs_.push_back({list, edit, first, last});
  columns = std::max(1, columns);
  // Rounded up, so a part-filled column still counts: values 0 to 9 in 3 columns give (10 + 2) / 3
  // = 4 rows.
  const int rows = (last - first + 1 + columns - 1) / columns;
  // The list's client area, as its geometry gives it before any layout.
  const int clientWidth = list->width() - 2 * list->frameWidth();
  // A list 100 pixels high with a frame of 1 and 4 rows gives 98 / 4 = 24 pixels a row. The inner
  // max guards the division when last is below first.
  const int itemHeight =
      std::max(1, (list->height() - 2 * list->frameWidth()) / std::max(1, rows));
  if (columns > 1) {
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
  }
  for (int n = first; n <= last; ++n) {
    auto* item = new QListWidgetItem(list);
    item->setData(Qt::UserRole, value(n));
    item->setSizeHint(QSize(clientWidth / columns, itemHeight));
  }
  // 65535, a negative row or one past the end leaves no row current.
  if (initialRow != 65535 && initialRow >= 0 && initialRow < list->count())
    list->setCurrentRow(initialRow);
  else
    list->setCurrentRow(-1);
  // Row and text are both set before the signals are connected, so neither overwrites the other,
  // even when the caller passes a row and a text that disagree.
  edit->setText(ToUnicode(initialText));
  // A click on the row already selected changes no selection, so the click has to write the text
  // itself.
  connect(list, &QListWidget::itemClicked, this, [edit](QListWidgetItem* item) {
    edit->setText(QString::number(item->data(Qt::UserRole).toInt()));
  });
  // Rows chosen by keys too; a current row without a selection (focus) writes nothing.
  connect(list, &QListWidget::itemSelectionChanged, this, [list, edit] {
    const QList<QListWidgetItem*> chosen = list->selectedItems();
    if (!chosen.isEmpty())
      edit->setText(QString::number(chosen.front()->data(Qt::UserRole).toInt()));
  });
  connect(list, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem*) { CloseByDoubleClick(); });
  connect(edit, &QLineEdit::textChanged, this, [this, pairIndex] { SelectTypedValue(pairIndex); });
}

void Tchsimple::SelectTypedValue(int pair) {
  const tPair& p = pairs_.at(size_t(pair));
  const QString text = p.edit->text();
  // The row just chosen wrote the text: nothing to change (a click goes on to a double click).
  if (QListWidgetItem* current = p.list->currentItem()) {
    // The current row may be unselected, so being current with the right value is not enough to
    // stop here.
    if (current->isSelected() && QString::number(current->data(Qt::UserRole).toInt()) == text)
      return;
  }
  // Without the block, the selection made below would write back into the edit box while the user
  // is typing in it.
  const QSignalBlocker block(p.list);
  for (int i = 0; i < p.list->count(); ++i) {
    // Compared as text, so "07" does not find the row with value 7. When values repeat, the first
    // such row wins.
    if (QString::number(p.list->item(i)->data(Qt::UserRole).toInt()) == text) {
      p.list->setCurrentRow(i);
      p.list->viewport()->update();
      return;
    }
  }
  p.list->setCurrentRow(-1);
  p.list->clearSelection();
  p.list->viewport()->update();
}

// Two boxes holding 3 and 5 give "3 5".
std::string Tchsimple::ResultText() const {
  std::string text;
  for (const tPair& p : pairs_) {
    if (!text.empty()) text += ' ';
    text += FromUnicode(p.edit->text());
  }
  return text;
}

// Only a truly empty box refuses: a blank passes, and so does a form without pairs.
bool Tchsimple::CanClose(int) {
  for (const tPair& p : pairs_)
    if (p.edit->text().isEmpty()) return false;
  return true;
}

void Tchsimple::showEvent(QShowEvent* e) {
  TPrimCHform::showEvent(e);
  if (!pairs_.empty()) pairs_.front().list->setFocus();
}

// ------------------------------------------------------------------ TDefaultCh

TDefaultCh::TDefaultCh(QWidget* parent, const tDefaultChSetup& setup)
    : TPrimCHform(parent, {"TDefaultCh", "TPrimCHform", "TLangForm"}, 0, setup.doIt,
                  setup.writeIt),
      inputs_(setup.inputs) {
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  Edit2 = new QLineEdit(this);
  Edit2->setObjectName("Edit2");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Edit1);
  layout->addWidget(Label2);
  layout->addWidget(Edit2);
  layout->addLayout(ButtonRow());
  Localise();
  // The caller's caption and labels go in after Localise, so they have the last word over the
  // localised texts.
  setWindowTitle(ToUnicode(setup.caption));
  // The labels are used all or none: a single label for two inputs is dropped and both boxes get
  // the general names.
  if (setup.labels.size() >= size_t(inputs_)) {
    Label1->setText(ToUnicode(setup.labels[0]));
    if (inputs_ == 2) Label2->setText(ToUnicode(setup.labels[1]));
  } else if (inputs_ == 1) {
    Label1->setText(ChooserUIText("Input", "Input"));
  } else {
    Label1->setText(ChooserUIText("First Input", "First input"));
    Label2->setText(ChooserUIText("Second Input", "Second input"));
  }
  Label1->setBuddy(Edit1);
  Label2->setBuddy(Edit2);
  if (inputs_ == 1) {
    Label2->hide();
    Edit2->hide();
  }
  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, DoItBtn());
  setTabOrder(DoItBtn(), WriteItBtn());
  setTabOrder(WriteItBtn(), CancelBtn());
  ApplyFlags();
  // The height is asked for after the second pair may have been hidden; a layout leaves hidden
  // widgets out, so a form with one input comes out shorter.
  resize(280, sizeHint().height());
}

void TDefaultCh::showEvent(QShowEvent* e) {
  TPrimCHform::showEvent(e);
  Edit1->setFocus();
}

// Each input is quoted by itself before joining, so the blank between them separates the two
// results.
std::string TDefaultCh::ResultText() const {
  std::string text = QuoteChooserInput(FromUnicode(Edit1->text()));
  if (inputs_ == 2) text += " " + QuoteChooserInput(FromUnicode(Edit2->text()));
  return text;
}

int RunDefaultChForm(const tDefaultChSetup& setup, std::string& text) {
  TDefaultCh form(nullptr, setup);
  const int code = form.ShowModal();
  // The text is read here because the form and its edit boxes end with this function.
  text = code == 2 ? "" : form.ResultText();
  return code == 21 || code == 22 ? code : 2;
}

// ------------------------------------------------------------------ the picker

TPicker::TPicker(QWidget* parent)
    : TPrimCHform(parent, {"TPicker", "TPrimCHform", "TLangForm"}, 0, true, true) {
  setWindowTitle(tr("List of Commands"));
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  DoItBtn()->setText(tr("&Inputs"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ListBox1);
  layout->addLayout(ButtonRow());
  Localise();
  connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  // Ends with 21 directly; CanClose then takes the current row as for a button.
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { Finish(21); });
  resize(240, 320);
}

void TPicker::SetRows(const std::vector<std::string>& rows) {
  ListBox1->clear();
  for (const std::string& r : rows) ListBox1->addItem(ToUnicode(r));
  ListBox1->setCurrentRow(ListBox1->count() ? 0 : -1);
  // Called directly because an empty list that stays empty keeps row -1 and sends no row change,
  // which would leave the buttons as they were.
  UpdateButtons();
}

std::vector<std::string> TPicker::Rows() const {
  std::vector<std::string> rows;
  for (int i = 0; i < ListBox1->count(); ++i) rows.push_back(FromUnicode(ListBox1->item(i)->text()));
  return rows;
}

void TPicker::UpdateButtons() {
  const bool selected = ListBox1->currentRow() >= 0;
  DoItBtn()->setEnabled(selected);
  WriteItBtn()->setEnabled(selected);
}

bool TPicker::CanClose(int) {
  QListWidgetItem* item = ListBox1->currentItem();
  if (!item) return false;
  // Kept as a copy, so Chosen does not depend on the list's rows after the form closes.
  chosen_ = FromUnicode(item->text());
  return true;
}

void TPicker::showEvent(QShowEvent* e) {
  TPrimCHform::showEvent(e);
  if (ListBox1->count() && ListBox1->currentRow() < 0) ListBox1->setCurrentRow(0);
  ListBox1->setFocus();
  UpdateButtons();
}

int RunPicker(const tPickerSetup& setup, std::string& picked) {
  // One picker for the run, made on first use on the GUI thread.
  TPicker*& picker = ControlsLayer().picker;
  // The name refers to the layer's own pointer, so the form made here is found again by the next
  // call.
  if (!picker) picker = new TPicker(nullptr);
  // Starts from the font the list has now: without haveFont, or with no usable face or size, those
  // parts stay as an earlier run left them. The four style bits are set afresh, so style 5 gives
  // bold and underline and turns the other two off.
  if (setup.haveFont) {
    QFont font = picker->ListBox1->font();
    if (!setup.face.empty() && setup.face != "System") font.setFamily(ToUnicode(setup.face));
    if (setup.size > 0) font.setPointSize(setup.size);
    font.setBold(setup.style & 1);
    font.setItalic(setup.style & 2);
    font.setUnderline(setup.style & 4);
    font.setStrikeOut(setup.style & 8);
    picker->ListBox1->setFont(font);
  }
  picker->SetRows(setup.rows);
  const int code = picker->ShowModal();
  // On cancel picked keeps the caller's value; chosen_ could still hold the row of an earlier run,
  // so it is not read.
  if (code != 21 && code != 22) return 2;
  picked = picker->Chosen();
  return code;
}
