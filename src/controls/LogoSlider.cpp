// The slider's geometry and painting, its widget with the mouse, and the parameter object with
// the model and the change events.
#include "controls/LogoSlider.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "controls/ControlCommands.h"
#include "controls/ControlsLayer.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/support/GuiCall.h"
#include "core/values/LogoWord.h"
#include "platform/QtWindowControl.h"
#include "world/services/WindowServices.h"

namespace {

// Takes 64 bits so that a sum such as position plus page is clamped before it can overflow. low
// must not exceed high.
int32_t Clamp64(int64_t v, int32_t low, int32_t high) {
  return int32_t(std::clamp<int64_t>(v, low, high));
}

// A call to the slider queued for the GUI thread; the slider may be gone by then, and then the
// call does nothing.
template <class F>
void PostToSlider(TLogoSlider* slider, F&& f) {
  if (!slider) return;
  // The closure outlives this call, so f is stored in it and must not refer to the caller's
  // locals. The guard turns null when the widget is destroyed.
  PostToGuiThread([guard = QPointer<TLogoSlider>(slider), f = std::forward<F>(f)] {
    if (guard) f(guard.data());
  });
}

// The window control of a slider: its bridge is the slider's parameter object too.
class tSliderWindowControl : public tQtWindowControl {
 public:
  explicit tSliderWindowControl(TLogoSlider* slider) : tQtWindowControl(slider) {}
  void SetBridge(tLogoGrObject* bridge) override {
    // The slider gets the same pointer as the window control. With a null bridge, painting and the
    // mouse handlers do nothing.
    tQtWindowControl::SetBridge(bridge);
    if (auto* slider = qobject_cast<TLogoSlider*>(Widget()))
      slider->SetParams(bridge);
  }
};

}  // namespace

tNameCode SliderVarCode() {
  // Interned on the first call and kept in the controls layer; a code of 0 means not yet made.
  if (!ControlsLayer().sliderCode) ControlsLayer().sliderCode = InternName("@Slider");
  return ControlsLayer().sliderCode;
}

// ============================================================================================
// The value under the pointer.

bool SliderPositionAt(const tSliderGeometry& g, int32_t low, int32_t high, int32_t p,
                      int32_t& position) {
  const int32_t travel = g.Travel();
  // Leaves position untouched, so the caller must look at the result before using it.
  if (travel <= 0 || high <= low) return false;
  const double count = double(int64_t(high) - low + 1);
  // Each value gets an equal share of the travel. With 0..100 and a travel of 202, a share is 2
  // pixels: 50 pixels past the border gives 25, and 202 gives 101, clamped to 100. The clamp to
  // 4e18 keeps the double inside 64 bits before it is rounded.
  const double v = double(p - g.Border()) / (double(travel) / count) + low;
  position = Clamp64(RoundHalfAway(std::clamp(v, -4e18, 4e18)), low, high);
  return true;
}

int32_t SliderPage(int32_t low, int32_t high) {
  // 0..100 has 101 values and gives 10; 0..5 gives 6 / 10 = 0, raised to 1 so that a step always
  // moves.
  const int64_t page = (int64_t(high) - low + 1) / 10;
  return int32_t(std::clamp<int64_t>(page, 1, INT32_MAX));
}

// ============================================================================================
// The model.

bool tSliderModel::Set(int32_t v, int32_t a, int32_t z) {
  int32_t newLow, newHigh;
  bool newReversed;
  int64_t inner;
  // A maximum below the minimum is kept as an ordered range plus a flag, with the value mirrored.
  // Minimum 100, maximum 0 and value 30 give low 0, high 100 and inner 100 + 0 - 30 = 70, which
  // Position() turns back into 30.
  if (z < a) {
    newLow = z;
    newHigh = a;
    newReversed = true;
    inner = int64_t(a) + z - v;
  } else {
    newLow = a;
    newHigh = z;
    newReversed = false;
    inner = v;
  }
  // A value outside the range is pulled to the nearer end and not refused, so narrowing the range
  // can move the position.
  const int32_t newPosition = Clamp64(inner, newLow, newHigh);
  if (newReversed == reversed && newLow == low && newHigh == high && newPosition == position)
    return false;
  reversed = newReversed;
  low = newLow;
  high = newHigh;
  position = newPosition;
  return true;
}

// Takes the mirrored position, not the Logo value: on a reversed slider a larger inner means a
// smaller value.
bool tSliderModel::SetInner(int32_t inner) {
  const int32_t p = std::clamp(inner, low, high);
  if (p == position) return false;
  position = p;
  return true;
}

// ============================================================================================
// The control.

TLogoSlider::TLogoSlider(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // Moves now arrive with no button held too, so mouseMoveEvent has to check the buttons itself.
  setMouseTracking(true);
}

// Works from the model copy passed in, so that the geometry agrees with the range and position the
// caller took at the same moment.
tSliderGeometry TLogoSlider::Geometry(const tSliderModel& m) const {
  tSliderGeometry g;
  g.vertical = m.vertical;
  g.length = m.vertical ? height() : width();
  g.thumb = m.thumbLength;
  return g;
}

void TLogoSlider::paintEvent(QPaintEvent*) {
  if (!params_) return;
  // One copy taken under the lock serves the whole painting, so a change from another thread
  // cannot mix old and new values.
  const tSliderModel m = Params()->Model();
  QPainter painter(this);
  if (!m.transparent) painter.fillRect(rect(), m.colour);
  const tSliderGeometry g = Geometry(m);
  PaintSliderGroove(painter, g);
  PaintSliderThumb(painter, SliderThumbRect(g, m.low, m.high, m.position),
                   palette().color(QPalette::Button));
}

void TLogoSlider::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(event);
}

// The cast is valid only once the parameter object is fully built; before that params_ points to
// its base part.
tLogoSliderParams* TLogoSlider::Params() const { return static_cast<tLogoSliderParams*>(params_); }

bool TLogoSlider::Tracking() const { return params_ && (Params()->moving || Params()->resizing); }

void TLogoSlider::mousePressEvent(QMouseEvent* e) {
  // The window control has told the bridge already (the Logo mouse-down).
  if (!params_) return;
  const tSliderModel m = Params()->Model();
  // Noted before the early return below, so the release can tell whether the value changed even
  // when this press starts no drag.
  if (e->button() == Qt::LeftButton) valueAtPress_ = m.position;
  WindowServices().ForceForeground();
  if (Tracking() || e->button() != Qt::LeftButton || e->buttons() != Qt::LeftButton ||
      !isEnabled() || m.low == m.high)
    return;
  dragging_ = true;
  const tSliderGeometry g = Geometry(m);
  const QRect thumb = SliderThumbRect(g, m.low, m.high, m.position);
  const QPoint at = e->position().toPoint();
  // The pointer's offset inside the thumb keeps the thumb from jumping: with the thumb at 40 and a
  // press at 45, a move to 60 puts its start at 55.
  grab_ = at - thumb.topLeft();
  if (!thumb.contains(at)) {
    // The thumb jumps centred under the pointer, then follows it.
    (g.vertical ? grab_.ry() : grab_.rx()) = (g.Half() + 1) / 2;
    DragTo(at);
  }
}

void TLogoSlider::DragTo(QPoint at) {
  const tSliderModel m = Params()->Model();
  const tSliderGeometry g = Geometry(m);
  const int32_t p = g.vertical ? at.y() - grab_.y() : at.x() - grab_.x();
  int32_t position = 0;
  if (SliderPositionAt(g, m.low, m.high, p, position)) Params()->SetInner(position);
}

void TLogoSlider::mouseMoveEvent(QMouseEvent* e) {
  if (!params_ || Tracking()) return;
  const tSliderModel m = Params()->Model();
  if (m.low == m.high) return;
  const QPoint at = e->position().toPoint();
  if (dragging_) {
    DragTo(at);
    return;
  }
  // Reached only when no drag is under way. With just the left button held, each move beyond the
  // thumb steps the value by a page towards the pointer.
  if (e->buttons() != Qt::LeftButton || !isEnabled()) return;
  const tSliderGeometry g = Geometry(m);
  const QRect thumb = SliderThumbRect(g, m.low, m.high, m.position);
  const int32_t along = g.vertical ? at.y() : at.x();
  const int32_t nearEnd = g.vertical ? thumb.top() : thumb.left();
  // Start plus size, because QRect's bottom() and right() lie one pixel short of that.
  const int32_t farEnd = g.vertical ? thumb.top() + thumb.height() : thumb.left() + thumb.width();
  const int64_t page = SliderPage(m.low, m.high);
  if (along > farEnd)
    Params()->SetInner(Clamp64(m.position + page, m.low, m.high));
  else if (along < nearEnd)
    Params()->SetInner(Clamp64(m.position - page, m.low, m.high));
}

void TLogoSlider::mouseReleaseEvent(QMouseEvent* e) {
  if (!Tracking()) dragging_ = false;
  if (!params_ || e->button() != Qt::LeftButton) return;
  // Compares with the value at the press, so dragging away and back again runs no onChanged.
  if (Params()->Model().position != valueAtPress_) Params()->ChangedNoticeNow();
}

// ============================================================================================
// The parameter object.

tWindowControl* tLogoSliderParams::MakeControl(const tSliderCreation& c) {
  // Runs while the base class is being built, so it is static and uses the creation record only.
  // The widget has to be made on the GUI thread, and control is filled before the call returns.
  tWindowControl* control = nullptr;
  CallInGuiThread([&] {
    auto* slider = new TLogoSlider(static_cast<QWidget*>(c.parent));
    slider->hide();
    constexpr int32_t kThumb = 18;
    // A negative size asks for the default: 150 by 23 lying, 23 by 150 standing. A size of 0 is
    // taken as given.
    const int32_t width = c.width >= 0 ? c.width : c.vertical ? kThumb + 5 : 150;
    const int32_t height = c.height >= 0 ? c.height : c.vertical ? 150 : kThumb + 5;
    slider->setGeometry(c.left, c.top, width, height);
    control = new tSliderWindowControl(slider);
  });
  return control;
}

tLogoSliderParams::tLogoSliderParams(tmultiobject* object, bool visible, const tSliderCreation& c)
    : tLogoGrObject(MakeControl(c), visible, object),
      notices_(this, {BuiltinCodes().onChange, BuiltinCodes().onChanged}) {
  std::lock_guard<std::mutex> guard(lock_);
  // Writes the model directly, so setting up the first range and value sends no change notice.
  model_.Set(c.min, c.min, c.max);
  // A new slider starts at the low end, where the thumb stands at the start of the groove:
  // its minimum either way.
  model_.position = model_.low;
  model_.vertical = c.vertical;
  model_.colour = ColourToQColor(c.colour);
}

// Null when the control is of another kind or its widget is no slider, so callers check the
// result.
TLogoSlider* tLogoSliderParams::Slider() const {
  auto* c = dynamic_cast<tQtWindowControl*>(control);
  return c ? qobject_cast<TLogoSlider*>(c->Widget()) : nullptr;
}

tSliderModel tLogoSliderParams::Model() {
  std::lock_guard<std::mutex> guard(lock_);
  return model_;
}

void tLogoSliderParams::Repaint() {
  if (OnGuiThread()) {
    if (TLogoSlider* s = Slider()) s->update();
    return;
  }
  // The process holds the interpreter lock, so the slider cannot go while this is posted;
  // the posted call finds the parameter object through the slider, gone or not.
  if (repaintPosted_.exchange(true)) return;
  PostToSlider(Slider(), [](TLogoSlider* s) {
    // Cleared before update(), so a change arriving from here on posts a repaint of its own.
    if (tLogoSliderParams* p = s->Params()) p->repaintPosted_ = false;
    s->update();
  });
}

bool tLogoSliderParams::SetLogo(tPart part, int32_t value) {
  bool changed = false, positionChanged = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The two parts that stay are read under the same lock as the write, so a mouse move cannot
    // slip in between. On 0..100 at 80, a maximum of 50 moves the value to 50 and answers true; a
    // maximum of 200 runs onChange but answers false.
    const int32_t before = model_.Position();
    const int32_t v = part == kValue ? value : before;
    const int32_t a = part == kMin ? value : model_.Min();
    const int32_t z = part == kMax ? value : model_.Max();
    changed = model_.Set(v, a, z);
    positionChanged = model_.Position() != before;
  }
  // Done after the lock is released: lock_ is not recursive, and anything that calls Model() from
  // here would block on it.
  if (changed) {
    Repaint();
    ChangeNotice();
  }
  return positionChanged;
}

bool tLogoSliderParams::SetInner(int32_t inner) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    changed = model_.SetInner(inner);
  }
  if (changed) {
    Repaint();
    ChangeNotice();
  }
  return changed;
}

// Only the look changes here, as in the setters below, so there is a repaint but no change notice.
void tLogoSliderParams::SetVertical(bool vertical) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (model_.vertical == vertical) return;
    model_.vertical = vertical;
  }
  Repaint();
}

void tLogoSliderParams::SetTransparent(bool transparent) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (model_.transparent == transparent) return;
    model_.transparent = transparent;
  }
  Repaint();
}

void tLogoSliderParams::SetThumbLength(int32_t length) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (model_.thumbLength == length) return;
    model_.thumbLength = length;
  }
  Repaint();
}

void tLogoSliderParams::SetColour(tColour colour) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    model_.colour = ColourToQColor(colour);
  }
  Repaint();
}

// The number is the event's place in the list given to notices_ in the constructor: 0 is onChange,
// 1 is onChanged.
void tLogoSliderParams::ChangeNotice() { notices_.Notice(0); }

void tLogoSliderParams::ChangedNoticeNow() { notices_.Notice(1); }

void tLogoSliderParams::ChangedNotice() {
  if (OnGuiThread()) {
    ChangedNoticeNow();
    return;
  }
  // Asked first, so that no call is queued for a notice that does not matter.
  if (!notices_.Matters(1)) return;
  PostToSlider(Slider(), [](TLogoSlider* s) {
    if (tLogoSliderParams* p = s->Params()) p->ChangedNoticeNow();
  });
}

void tLogoSliderParams::Placed(bool loading) {
  tLogoGrObject::Placed(loading);
  notices_.Placed(loading);
}
