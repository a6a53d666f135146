#include "media/lSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "core/values/LogoWord.h"

TlSlider::TlSlider(QWidget* owner, const QColor& colour, bool vertical, int32_t max, int32_t min,
                   int32_t left, int32_t top, int32_t width, int32_t height)
    : QWidget(owner), colour_(colour), orientation_(vertical ? 1 : 0), min_(min), max_(max) {
  if (max_ < min_) max_ = min_ + 1;
  // Position 0, within the range.
  position_ = std::clamp(0, min_, max_);
  if (width < 0 || height < 0) {
    width = vertical ? thumbLength_ + 5 : 150;
    height = vertical ? 150 : thumbLength_ + 5;
  }
  setGeometry(left, top, width, height);
  show();
}

void TlSlider::SetRange(int32_t position, int32_t min, int32_t max) {
  if (max < min) max = min + 1;
  position = std::clamp(position, min, max);
  if (position == position_ && min == min_ && max == max_) return;
  position_ = position;
  min_ = min;
  max_ = max;
  update();
  Change();
}

void TlSlider::SetMin(int32_t min) {
  if (min <= max_) SetRange(position_, min, max_);
}

void TlSlider::SetMax(int32_t max) {
  if (max >= min_) SetRange(position_, min_, max);
}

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

double TlSlider::Scale() const {
  const int32_t h = thumbLength_ / 2;
  const int32_t m = h / 2 + 2;
  if (int64_t(max_) - min_ <= 0) return 0;
  return double(Length() - 2 * m - h) / (double(max_) - min_);
}

int32_t TlSlider::ThumbPos() const {
  const int32_t m = thumbLength_ / 2 / 2 + 2;
  return int32_t(RoundHalfAway((double(position_) - min_) * Scale() + m));
}

TlSlider::tEdges TlSlider::ThumbRect() const {
  const int32_t p = ThumbPos();
  const int32_t h = thumbLength_ / 2;
  if (orientation_ == 0) return {p, 2, p + h + 1, thumbLength_ + 2};
  return {2, p, thumbLength_ + 2, p + h + 1};
}

namespace {

// A polyline as the system's line drawing makes it: the last point is left out.
void Polyline(QPainter& painter, std::vector<QPoint> points) {
  if (points.size() < 2) return;
  QPoint& end = points.back();
  const QPoint& before = points[points.size() - 2];
  end -= QPoint((end.x() > before.x()) - (end.x() < before.x()),
                (end.y() > before.y()) - (end.y() < before.y()));
  if (points.size() == 2 && end == before) return;
  painter.drawPolyline(points.data(), int(points.size()));
}

}  // namespace

void TlSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const bool vertical = orientation_ != 0;
  // Painted as horizontal; a vertical slider exchanges x and y.
  auto at = [vertical](int32_t x, int32_t y) { return vertical ? QPoint(y, x) : QPoint(x, y); };
  if (!transparent_) painter.fillRect(rect(), colour_);
  const QColor face = palette().color(QPalette::Button);
  const QColor gray(0x80, 0x80, 0x80), silver(0xC0, 0xC0, 0xC0);
  const int32_t a = thumbLength_ / 2;
  const int32_t b = a / 2;
  const int32_t c = b + 2;
  const int32_t e = Length() - c;
  painter.setBrush(face);
  painter.setPen(gray);
  Polyline(painter, {at(c, a + 2), at(c, a), at(e, a)});
  painter.setPen(Qt::white);
  Polyline(painter, {at(c, a + 3), at(e, a + 3), at(e, a - 1)});
  painter.setPen(silver);
  Polyline(painter, {at(b + 3, a + 2), at(e - 1, a + 2), at(e - 1, a)});
  painter.setPen(Qt::black);
  Polyline(painter, {at(b + 3, a + 1), at(e - 1, a + 1)});
  // The thumb, in the slider's own directions.
  const tEdges t = ThumbRect();
  painter.setPen(Qt::white);
  painter.drawRect(t.left, t.top, t.right - t.left - 1, t.bottom - t.top - 1);
  painter.setPen(Qt::black);
  Polyline(painter, {QPoint(t.left, t.bottom), QPoint(t.right, t.bottom), QPoint(t.right, t.top - 1)});
  painter.setPen(gray);
  Polyline(painter,
           {QPoint(t.left, t.bottom - 1), QPoint(t.right - 1, t.bottom - 1), QPoint(t.right - 1, t.top)});
}

void TlSlider::DragTo(int32_t along) {
  const double k = Scale();
  // No room for the thumb to move, or no range: it stays.
  if (k <= 0) return;
  const int32_t m = thumbLength_ / 2 / 2 + 2;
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
  if (!(event->buttons() & Qt::LeftButton)) return;
  // Pressed but not dragging: the position steps towards the mouse.
  const int32_t step = int32_t((int64_t(max_) - min_ + 1) / 10);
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
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

void TlSlider::mouseDoubleClickEvent(QMouseEvent* event) { event->ignore(); }

void TlSlider::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) update();
}
