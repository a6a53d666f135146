/*
 * Draws the light slider and turns mouse movement into a position. TlSlider describes itself in a
 * tSliderGeometry, built afresh from its size, thumb length and orientation whenever it paints or
 * tests the mouse, and hands that to the free functions. Positions become pixels through
 * SliderThumbRect and pixels become positions through DragTo, so the two must stay inverse to each
 * other. After construction, position and bounds change in SetRange alone, which repaints and then
 * reports through Change.
 */
#include "media/lSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <initializer_list>

#include "core/values/LogoWord.h"

// ============================================================================================
// The shared geometry and painting.

namespace {

const QColor kGrooveGray(0x80, 0x80, 0x80);
const QColor kGrooveSilver(0xC0, 0xC0, 0xC0);

// A polyline as the platform draws it: every point but the last; segments run along an axis.
// For a vertical slider x and y are exchanged.
void Polyline(QPainter& painter, const QColor& colour, bool vertical,
              std::initializer_list<QPoint> points) {
  const QPoint* prev = nullptr;
  const size_t n = points.size();
  size_t i = 0;
  for (const QPoint& p : points) {
    ++i;
    if (prev) {
      // A QRect made from two points includes both, so a segment fills both its ends and only the
      // last one is pulled back a pixel: (6, 11), (6, 9), (144, 9) fills column 6 from 9 to 11,
      // then row 9 from 6 to 143.
      QPoint a = *prev, b = p;
      if (i == n) {
        // The last point is left out.
        if (b.x() != a.x())
          b.rx() += b.x() > a.x() ? -1 : 1;
        else if (b.y() != a.y())
          b.ry() += b.y() > a.y() ? -1 : 1;
        else {
          // A last point equal to the one before has no direction to be pulled back in, so nothing
          // is drawn for it.
          prev = &p;
          continue;
        }
      }
      if (vertical) {
        a = a.transposed();
        b = b.transposed();
      }
      painter.fillRect(QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                             QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y()))),
                       colour);
    }
    prev = &p;
  }
}

}  // namespace

QRect SliderThumbRect(const tSliderGeometry& g, int32_t low, int32_t high, int32_t position) {
  // The differences are taken in 64 bits, as high - low can pass the 32-bit range. With equal
  // bounds the scale is 0 and the thumb rests at the border. For 0 to 10 with L 150 and T 18 the
  // travel is 129: position 4 gives 4 x 12.9 + 6 = 57.6, so 58, and position 10 gives 135.
  const double s = high > low ? double(g.Travel()) / double(int64_t(high) - low) : 0.0;
  const int64_t c64 = RoundHalfAway(double(int64_t(position) - low) * s + g.Border());
  const int32_t c = int32_t(std::clamp<int64_t>(c64, -32768, 32767));
  const int32_t h = g.Half();
  return g.vertical ? QRect(2, c, g.thumb, h + 1) : QRect(c, 2, h + 1, g.thumb);
}

void PaintSliderGroove(QPainter& painter, const tSliderGeometry& g) {
  // For L 150 and T 18 these are a 9, b2 4, c 6 and e 144: the groove covers 9 to 12 across and 6
  // to 144 along.
  const int32_t a = g.Half(), b2 = a / 2, c = b2 + 2, e = g.length - c;
  const bool v = g.vertical;
  Polyline(painter, kGrooveGray, v, {{c, a + 2}, {c, a}, {e, a}});
  Polyline(painter, Qt::white, v, {{c, a + 3}, {e, a + 3}, {e, a - 1}});
  Polyline(painter, kGrooveSilver, v, {{b2 + 3, a + 2}, {e - 1, a + 2}, {e - 1, a}});
  Polyline(painter, Qt::black, v, {{b2 + 3, a + 1}, {e - 1, a + 1}});
}

void PaintSliderThumb(QPainter& painter, const QRect& t, const QColor& face) {
  // Rectangle fields as the platform has them: right and bottom one past the last pixel.
  const int32_t left = t.left(), top = t.top(), right = t.left() + t.width(),
                bottom = t.top() + t.height();
  painter.fillRect(t, face);
  painter.setPen(Qt::white);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRect(left, top, t.width() - 1, t.height() - 1));
  // The shadow lies one pixel outside t, below it and to its right, so the thumb as drawn is one
  // pixel larger than its rectangle each way.
  Polyline(painter, Qt::black, false, {{left, bottom}, {right, bottom}, {right, top - 1}});
  // Replaces the white frame's bottom and right edges, so it has to come after the frame.
  Polyline(painter, kGrooveGray, false,
           {{left, bottom - 1}, {right - 1, bottom - 1}, {right - 1, top}});
}

// ============================================================================================
// The drawn slider.

TlSlider::TlSlider(QWidget* owner, const QColor& colour, bool vertical, int32_t max, int32_t min,
                   int32_t left, int32_t top, int32_t width, int32_t height)
    : QWidget(owner), colour_(colour), orientation_(vertical ? 1 : 0), min_(min), max_(max) {
  if (max_ < min_) max_ = min_ + 1;
  // Position 0, within the range.
  position_ = std::clamp(0, min_, max_);
  // One negative size replaces both: 150 x 23 for a horizontal slider with the initial thumb
  // length of 18.
  if (width < 0 || height < 0) {
    width = vertical ? thumbLength_ + 5 : 150;
    height = vertical ? 150 : thumbLength_ + 5;
  }
  setGeometry(left, top, width, height);
  show();
}

void TlSlider::SetRange(int32_t position, int32_t min, int32_t max) {
  if (max < min) max = min + 1;
  // Clamped against the new bounds: at 8 in 0 to 10, a new maximum of 5 also moves the position to
  // 5, and both are reported by one Change.
  position = std::clamp(position, min, max);
  if (position == position_ && min == min_ && max == max_) return;
  position_ = position;
  min_ = min;
  max_ = max;
  update();
  // Comes last, so that a handler reads the new values and may itself call SetRange.
  Change();
}

void TlSlider::SetMin(int32_t min) {
  if (min <= max_) SetRange(position_, min, max_);
}

void TlSlider::SetMax(int32_t max) {
  if (max >= min_) SetRange(position_, min_, max);
}

// The position is untouched, so Change does not run; the widget's own size stays as it is too.
void TlSlider::SetThumbLength(int32_t length) {
  if (length == thumbLength_) return;
  thumbLength_ = length;
  update();
}

void TlSlider::SetTransparent(bool transparent) {
  if (transparent == transparent_) return;
  transparent_ = transparent;
  update();
}

void TlSlider::SetOrientation(uint8_t orientation) {
  if (orientation == orientation_) return;
  orientation_ = orientation;
  setGeometry(geometry());
  update();
}

void TlSlider::Change() {
  if (OnChange) OnChange(*this);
}

tSliderGeometry TlSlider::Geometry() const {
  tSliderGeometry g;
  g.vertical = orientation_ != 0;
  g.length = Length();
  g.thumb = thumbLength_;
  return g;
}

// The same factor as in SliderThumbRect, 129 / 10 = 12.9 with the default sizes and range. DragTo
// divides by it and takes 0 as the sign to do nothing.
double TlSlider::Scale() const {
  const int32_t travel = Geometry().Travel();
  if (int64_t(max_) - min_ <= 0 || travel <= 0) return 0;
  return double(travel) / (double(max_) - min_);
}

int32_t TlSlider::ThumbPos() const {
  const QRect r = SliderThumbRect(Geometry(), min_, max_, position_);
  return orientation_ == 0 ? r.left() : r.top();
}

TlSlider::tEdges TlSlider::ThumbRect() const {
  const QRect r = SliderThumbRect(Geometry(), min_, max_, position_);
  // QRect's own right() and bottom() name the last pixel inside, so the exclusive edges are built
  // from width and height.
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void TlSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (!transparent_) painter.fillRect(rect(), colour_);
  const tSliderGeometry g = Geometry();
  PaintSliderGroove(painter, g);
  PaintSliderThumb(painter, SliderThumbRect(g, min_, max_, position_),
                   palette().color(QPalette::Button));
}

void TlSlider::DragTo(int32_t along) {
  const double k = Scale();
  // No room for the thumb to move, or no range: it stays.
  if (k <= 0) return;
  const int32_t m = Geometry().Border();
  // Undoes SliderThumbRect: the mouse less the grab offset is the thumb's start. At 76 with an
  // offset of 4 it is 72, and (72 - 6) / 12.9 = 5.1 gives position 5 when the minimum is 0. The
  // clamp below holds the thumb at its end when the mouse goes past.
  const double s = double(along) - (orientation_ == 0 ? grabX_ : grabY_);
  const int64_t position = RoundHalfAway((s - m) / k + min_);
  SetRange(int32_t(std::clamp<int64_t>(position, min_, max_)), min_, max_);
}

void TlSlider::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier || !isEnabled())
    return;
  const QPoint point = event->position().toPoint();
  const tEdges t = ThumbRect();
  dragging_ = true;
  // The mouse's distance from the thumb's corner, kept for the whole drag so that a thumb taken
  // off its centre does not jump.
  grabX_ = point.x() - t.left;
  grabY_ = point.y() - t.top;
  const bool inside = point.x() >= t.left && point.x() < t.right && point.y() >= t.top &&
                      point.y() < t.bottom;
  if (inside) return;
  // Beside the thumb: its centre jumps under the mouse.
  if (orientation_ == 0)
    grabX_ = (t.right - t.left) / 2;
  else
    grabY_ = (t.bottom - t.top) / 2;
  // With a thumb 10 pixels long the offset is 5: a press at 100 asks for a start of 95, and (95 -
  // 6) / 12.9 = 6.9 gives position 7.
  DragTo(orientation_ == 0 ? point.x() : point.y());
}

void TlSlider::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  const QPoint point = event->position().toPoint();
  const int32_t along = orientation_ == 0 ? point.x() : point.y();
  if (dragging_) {
    DragTo(along);
    return;
  }
  // Reached after a press with a modifier key held or after a double click, neither of which
  // starts a drag.
  if (!(event->buttons() & Qt::LeftButton)) return;
  // Pressed but not dragging: the position steps towards the mouse.
  const int32_t step = int32_t((int64_t(max_) - min_ + 1) / 10);
  // For 0 to 100 the step is 101 / 10 = 10. A mouse over the thumb meets neither test below, so
  // the stepping stops there.
  const tEdges t = ThumbRect();
  const int32_t before = orientation_ == 0 ? t.left : t.top;
  const int32_t beyond = orientation_ == 0 ? t.right : t.bottom;
  if (along >= beyond)
    SetRange(int32_t(std::min<int64_t>(int64_t(position_) + step, max_)), min_, max_);
  else if (along < before)
    SetRange(int32_t(std::max<int64_t>(int64_t(position_) - step, min_)), min_, max_);
}

void TlSlider::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // Another button released during a drag leaves it going.
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

// QWidget's own handler would pass the second press to mousePressEvent and start a drag.
void TlSlider::mouseDoubleClickEvent(QMouseEvent* event) { event->ignore(); }

void TlSlider::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) update();
}
