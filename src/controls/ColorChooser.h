// The colour chooser "Colours": a palette of squares from the colour table (16 hues of 12
// shades, white, black and an adjustable grey), a shade slider, red, green and blue sliders, a
// preview and the colour's name as a Logo program writes it. The selection and the sliders
// always describe the same colour. GUI thread only.
#pragma once
#include <QFrame>
#include <QLineEdit>
#include <QSlider>
#include <functional>
#include <vector>

#include "controls/ChooserForms.h"
#include "core/support/LogoTypes.h"

inline constexpr tColour kNoColour = 0x7f000000u;

class tcolorsquare : public QWidget {
  Q_OBJECT
 public:
  tcolorsquare(QWidget* parent, int hue, int shade, bool fixed);
  int hue;
  int currentShade;
  int defaultShade;
  bool fixed;
  bool selected = false;
  QString hint;  // the colour's name without its shade digits
  QString caption;  // the none square's text
  std::function<void(tcolorsquare*)> onClick, onDoubleClick;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
};

class tcolorcontrol : public QWidget {
  Q_OBJECT
 public:
  // noneCaption empty: no none square.
  tcolorcontrol(QWidget* parent, const QString& noneCaption);
  tColour Colour() const;
  void SetColour(tColour colour);
  void Select(tcolorsquare* square);
  tcolorsquare* Selected() const { return selected_; }
  const std::vector<tcolorsquare*>& Squares() const { return squares_; }
  tcolorsquare* NoneSquare() const { return none_; }
  tcolorsquare* BlackSquare() const { return black_; }
  tcolorsquare* WhiteSquare() const { return white_; }
  tcolorsquare* GreySquare() const { return grey_; }
  QSlider* ShadeSlider() const { return shade_; }
  QSlider* Slider(int i) const { return rgb_[i]; }
  QFrame* Preview() const { return preview_; }
  std::function<void()> onChange;
  std::function<void()> onDoubleClick;

 private:
  void Refresh();
  void SetSlidersFrom(tColour colour);
  void SlidersRule();
  void ShadeChanged(int position);

  tcolorsquare* selected_ = nullptr;
  QSlider* shade_;
  QSlider* rgb_[3];
  bool refreshing_ = false;
  bool settingSliders_ = false;
  QFrame* preview_;
  tcolorsquare* none_ = nullptr;
  tcolorsquare* black_ = nullptr;
  tcolorsquare* white_ = nullptr;
  tcolorsquare* grey_ = nullptr;
  std::vector<tcolorsquare*> squares_;  // in creation order, the none square first
};

class TColorForm : public TPrimCHform {
  Q_OBJECT
 public:
  TColorForm(QWidget* parent, int helpContext, tColour colour, bool doIt, bool writeIt,
             const QString& noneCaption);
  // Edit1's text, a colour name translated into the Logo language.
  std::string ResultText() const;
  QLineEdit* Edit1;
  tcolorcontrol* Control;

 protected:
  void showEvent(QShowEvent* e) override;
};

// The colour's text as Edit1 shows it: "[]", a user-interface name, or [r g b].
QString ColourText(tColour colour);
