// TlSlider: the light slider the program draws itself, a sunken groove and a raised thumb,
// horizontal or vertical, with an integer position between a minimum and a maximum and a change
// event. The media player's transport bar and the melody composer use it; the Logo "Slider"
// objects have a control of their own.
#pragma once
#include <QColor>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>

class QPainter;

// ============================================================================================
// The geometry and the painting both sliders have, this one and the control of the Logo
// "Slider" objects, free of any widget. L is the length along the groove, T the thumb length
// across it; h = T div 2, b = h div 2 + 2.

struct tSliderGeometry {
  bool vertical = false;
  int32_t length = 150;  // L
  int32_t thumb = 18;    // T
  int32_t Half() const { return thumb / 2; }
  int32_t Border() const { return Half() / 2 + 2; }
  // The thumb's travel, L - 2b - h; 0 or less leaves it no room.
  int32_t Travel() const { return length - 2 * Border() - Half(); }
};

// The thumb's rectangle for the position in [low, high]: h + 1 along the groove from
// RoundHalfAway((position - low) x travel / (high - low) + b), T across from 2.
QRect SliderThumbRect(const tSliderGeometry& g, int32_t low, int32_t high, int32_t position);
// The sunken groove, and the raised thumb with its face colour.
void PaintSliderGroove(QPainter& painter, const tSliderGeometry& g);
void PaintSliderThumb(QPainter& painter, const QRect& thumb, const QColor& face);

// ============================================================================================
// The drawn slider.

class TlSlider : public QWidget {
 public:
  // The thumb's rectangle, right and bottom exclusive.
  struct tEdges {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
  };

  // In the owner (nil: a window of its own), with the colour behind it; a negative width or
  // height takes the default, 150 long and the thumb's length + 5 across. Position 0 (or the
  // bound nearest to it), visible.
  TlSlider(QWidget* owner, const QColor& colour, bool vertical, int32_t max, int32_t min,
           int32_t left = 0, int32_t top = 0, int32_t width = -1, int32_t height = -1);

  // A maximum below the minimum becomes minimum + 1; the position is kept within them. Any
  // change repaints and runs Change once; no change does nothing.
  void SetRange(int32_t position, int32_t min, int32_t max);
  int32_t Position() const { return position_; }
  int32_t Min() const { return min_; }
  int32_t Max() const { return max_; }
  void SetPosition(int32_t position) { SetRange(position, min_, max_); }
  // A minimum above the maximum, or a maximum below the minimum, is ignored.
  void SetMin(int32_t min);
  void SetMax(int32_t max);
  int32_t ThumbLength() const { return thumbLength_; }
  void SetThumbLength(int32_t length);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  // 0 horizontal, 1 vertical.
  uint8_t Orientation() const { return orientation_; }
  void SetOrientation(uint8_t orientation);
  bool Dragging() const { return dragging_; }

  // Where the thumb starts along the slider, and its rectangle.
  int32_t ThumbPos() const;
  tEdges ThumbRect() const;

  // Runs after every change of the position, the minimum or the maximum.
  std::function<void(TlSlider&)> OnChange;

 protected:
  virtual void Change();
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The thumb's scale: pixels per step, 0 when it has no room or no range.
  double Scale() const;
  int32_t Length() const { return orientation_ == 0 ? width() : height(); }
  tSliderGeometry Geometry() const;
  void DragTo(int32_t along);

  QColor colour_;
  uint8_t orientation_ = 0;
  bool transparent_ = false;
  int32_t min_ = 0, max_ = 10, position_ = 0;
  int32_t thumbLength_ = 18;
  bool dragging_ = false;
  int32_t grabX_ = 0, grabY_ = 0;
};
