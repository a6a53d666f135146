// The chooser forms' bases and the generic ones: TPrimCHform (Do it, Write it, Cancel with the
// modal results 21, 22, 2), Tchsimple (up to two pairs of an edit box over an owner-drawn
// list), the default chooser TDefaultCh and the command picker TPicker. All live on the GUI
// thread only.
#pragma once
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <functional>
#include <string>
#include <vector>

#include "platform/LangForm.h"

class Canvas;
class QHBoxLayout;

// Do it, Write it, Cancel. With neither Do it nor Write it allowed, Do it reads "OK" and
// answers 21 and Write it is hidden. Esc and closing answer 2.
class TPrimCHform : public TLangForm {
  Q_OBJECT
 public:
  TPrimCHform(QWidget* parent, std::vector<std::string> classChain, int helpContext, bool doIt,
              bool writeIt);

  QPushButton* DoItBtn() const { return doIt_; }
  QPushButton* WriteItBtn() const { return writeIt_; }
  QPushButton* CancelBtn() const { return cancel_; }
  bool DoItAllowed() const { return doItAllowed_; }
  bool WriteItAllowed() const { return writeItAllowed_; }
  // The buttons, in a row for the derived form's layout (which takes it over).
  QHBoxLayout* ButtonRow();
  // The three buttons 88 pixels wide from (x, y), one below the other or side by side; the
  // answer is the bottom (or the right edge) of the last one.
  int PlaceButtons(int x, int y, bool vertical);
  // Do it and Write it enabled as the flags allow, or both off.
  void EnableChoice(bool on);
  // A double click: Do it when it is enabled, else Write it when enabled.
  void CloseByDoubleClick();

  void reject() override { done(2); }

 protected:
  // Whether the form may close with the code (21 or 22); true in the base.
  virtual bool CanClose(int) { return true; }
  void Finish(int code);
  // The flags applied to the buttons once the form is localised.
  void ApplyFlags();

 private:
  QPushButton* doIt_;
  QPushButton* writeIt_;
  QPushButton* cancel_;
  QHBoxLayout* buttons_ = nullptr;
  int helpContext_;
  bool doItAllowed_, writeItAllowed_;
};

// Paints a list's rows through the form's Canvas routine.
class TChooserRowDelegate : public QStyledItemDelegate {
 public:
  using tPainter = std::function<void(Canvas&, int value, bool selected)>;
  TChooserRowDelegate(QObject* parent, int rowHeight, tPainter painter)
      : QStyledItemDelegate(parent), rowHeight_(rowHeight), painter_(std::move(painter)) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override;

 private:
  int rowHeight_;
  tPainter painter_;
};

// Up to two pairs of an edit box and a list of value rows; the result text is the edit texts
// joined by blanks. Do it or Write it with an empty edit box does not close the form.
class Tchsimple : public TPrimCHform {
  Q_OBJECT
 public:
  Tchsimple(QWidget* parent, std::vector<std::string> classChain, const std::string& initial,
            int nameCode, int helpContext, bool doIt, bool writeIt);

  struct tPair {
    QListWidget* list = nullptr;
    QLineEdit* edit = nullptr;
    int first = 0, last = 0;
  };
  // The pair's rows: one per value number first..last, each holding value(number).
  void AddPair(QListWidget* list, QLineEdit* edit, const std::function<int(int)>& value,
               int initialRow, int columns, int first, int last, const std::string& initialText);
  std::string ResultText() const;
  const tPair& Pair(int i) const { return pairs_.at(size_t(i)); }
  int PairCount() const { return int(pairs_.size()); }

  QLineEdit* Edit1 = nullptr;
  QListWidget* ListBox1 = nullptr;

 protected:
  bool CanClose(int code) override;
  void showEvent(QShowEvent* e) override;
  // Selects the row of the pair whose value, as decimal text, is the text; else none.
  void SelectTypedValue(int pair);

 private:
  std::vector<tPair> pairs_;
};

// The default chooser's set-up, read on the calling thread.
struct tDefaultChSetup {
  std::string caption;
  int inputs = 1;
  std::vector<std::string> labels;  // a user procedure's input names
  bool doIt = true, writeIt = false;
};

class TDefaultCh : public TPrimCHform {
  Q_OBJECT
 public:
  TDefaultCh(QWidget* parent, const tDefaultChSetup& setup);
  std::string ResultText() const;

  QLabel* Label1;
  QLineEdit* Edit1;
  QLabel* Label2;
  QLineEdit* Edit2;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  int inputs_;
};

// The command picker "List of Commands": Inputs (21) and Write it (22) take the selected row.
class TPicker : public TPrimCHform {
  Q_OBJECT
 public:
  explicit TPicker(QWidget* parent);
  void SetRows(const std::vector<std::string>& rows);
  std::vector<std::string> Rows() const;
  std::string Chosen() const { return chosen_; }

  QListWidget* ListBox1;

 protected:
  bool CanClose(int code) override;
  void showEvent(QShowEvent* e) override;

 private:
  void UpdateButtons();
  std::string chosen_;
};

// GUI thread: the default chooser run modally; its code, and its result text in text.
int RunDefaultChForm(const tDefaultChSetup& setup, std::string& text);
// The picker's rows and font as the world keeps them, read on the calling thread.
struct tPickerSetup {
  std::vector<std::string> rows;
  bool haveFont = false;
  std::string face;
  int size = 0;
  int style = 0;  // bold, italic, underline, strikeout as bits 0 to 3
};
// GUI thread: the picker (made on first use) run modally; 21 or 22 with the row in picked.
int RunPicker(const tPickerSetup& setup, std::string& picked);

// The control's UI text of strings.key (the built-in fallback when the dictionary has none).
QString ChooserUIText(const std::string& key, const char* fallback);
