// The font bar of a text box: a small stay-on-top tool window with the font name and size boxes
// and eight speed buttons (bold, italic, underline, colour; left, centre, right, justify), with
// which the user formats the selection of the box in edit mode. A change of the font or the
// colour goes through Logo, as the program's own would: a process "@font" runs the box's
// setter with a font list (or colour) built from values, never from composed text. The
// alignment is set on the box's paragraphs directly. GUI thread only.
#pragma once
#include <QWidget>
#include <cstdint>
#include <vector>

#include "controls/TextAttributes.h"

class QComboBox;
class TLogoSpeedButton;
class tlogotext;

// The sizes of a font: the sixteen of a scalable one, else those the font offers.
std::vector<int32_t> FontSizesOf(const QString& family);
// The scalable font families installed, each once, sorted.
QStringList FontBarFamilies();

// The faces of the bar's buttons (TFontSet's button numbers), 16 x 16 pictures in a strip of
// four (up, disabled, hot, pressed) on the olive that shows through: the language's letter of
// bold, italic and underline drawn so, its letter of the colour over a red bar, and the four
// alignments as lines of text aligned so.
inline constexpr int kFontBarFaceSize = 16;
QImage FontBarFaces(int button, const QString& letter);
// The letter of a face in the user-interface language (English when it has none).
QString FontBarFaceLetter(int button);

class TFontSet : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 435, kHeight = 28;
  explicit TFontSet(tlogotext* box);

  // Shows the selection's attributes (only while the bar is shown).
  void Refresh();
  // Centred above the box, 5 pixels above its top, kept on the screen.
  void PlaceAboveBox();

  QComboBox* NameBox() const { return names_; }
  QComboBox* SizeBox() const { return sizes_; }
  TLogoSpeedButton* Button(int i) const { return buttons_[size_t(i)]; }
  enum : int { kBold, kItalic, kUnderline, kColour, kLeft, kCentre, kRight, kJustify };

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillSizes(const QString& family);
  // Applies the one attribute changed (valid in the record) through a Logo process.
  void Apply(tmytextattributes record);
  void ApplyName();
  void ApplySize();
  void StyleClicked(int which);
  void ColourClicked();
  void AlignClicked(int which);

  tlogotext* box_;
  QComboBox* names_ = nullptr;
  QComboBox* sizes_ = nullptr;
  std::vector<TLogoSpeedButton*> buttons_;
  QString shownName_;
  bool refreshing_ = false;
};

// What a change of the bar runs: the font list of the record, or the colour.
struct tFontBarChange {
  bool colour = false;
  tmytextattributes record;
  uint32_t rgb = 0;
};
// Starts "@font" in the box's object with the change; its end gives the box the focus again.
void RunFontBarChange(tlogotext* box, const tFontBarChange& change);
