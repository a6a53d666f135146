// The font chooser "Set Font" for settt and setfont: the faces, styles, sizes and scripts of the
// system's font database, a sample, the strikeout and underline effects (full dialog), the two
// Logo effects (fill the background, turtle on the base line) and Do it (107), Write it (113),
// Cancel (2). A form of our own; GUI thread only.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <string>

#include "platform/LangForm.h"

// What the dialog starts from and answers.
struct tFontChoice {
  std::string face;
  int size = 0;  // points
  int weight = 400;
  int style = 0;  // full: italic + 2 underline + 4 strikeout; short: 1 when italic
  bool fill = false;
  bool baseline = false;
  int charset = 1;
};

class TFontDialog : public TLangForm {
  Q_OBJECT
 public:
  TFontDialog(const tFontChoice& choice, bool full, bool doIt, bool writeIt);
  // The raw code: 107 Do it, 1 Write it, 2 cancelled.
  int Raw() const { return raw_; }
  tFontChoice Choice() const;
  void reject() override {
    raw_ = 2;
    done(2);
  }

  QListWidget* Faces;
  QListWidget* Styles;
  QLineEdit* SizeEdit;
  QListWidget* Sizes;
  QComboBox* Scripts = nullptr;
  QCheckBox* Strikeout = nullptr;
  QCheckBox* Underline = nullptr;
  QCheckBox* Fill;
  QCheckBox* Baseline;
  QLabel* Sample;
  QPushButton* DoIt;
  QPushButton* WriteIt;
  QPushButton* Cancel;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FillStyles(const QString& preferred);
  void UpdateSample();
  QFont SampleFont() const;

  bool full_;
  int raw_ = 2;
  int charset_;
};

// The dialog run modally; the raw code, the choice changed in place on 107 and 1.
int ChooseFontDialog(tFontChoice& choice, bool full, bool doIt, bool writeIt);
