/*
 * Lets the user make one mouse gesture on a screen while a Logo process sleeps until it is over.
 * WaitForTool has the GUI thread select the tool, lists the process in the shared gesture waits
 * and blocks on the gesture's ended event or the stop event. The mouse handler moves the tool's
 * start and current points, and ending the tool copies them into the shared gesture, drops its
 * waits and sets the event, in that order. Freehand and spray change the background itself; the
 * other shapes only show in the overlay and come back as two points.
 */
#include "screens/ScreenTools.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMetaObject>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/errors/Errors.h"
#include "core/support/GuiCall.h"
#include "core/support/IntGeometry.h"
#include "platform/QtWindowControl.h"
#include "screens/Screen.h"
#include "screens/ScreensLayer.h"

tScreenTools::tScreenTools(tgrScreen* screen) : sprayTimer(screen), random(std::random_device{}()) {
  sprayTimer.setInterval(kSprayPeriodMs);
}

// ---------------------------------------------------------------- constraints

QPoint ConstrainLine(QPoint start, QPoint p) {
  // The differences are taken in 64 bits because two int coordinates can lie further apart than an
  // int holds.
  const int64_t dx = int64_t{p.x()} - start.x(), dy = int64_t{p.y()} - start.y();
  if (dx == 0 || dy == 0) return p;
  const double a = std::fabs(std::atan(double(dy) / double(dx)));
  // The angle ignores the quadrant and lies between 0 and 90 degrees. Up to 22.5 snaps to the
  // horizontal, above 67.5 to the vertical: dx = 100, dy = 30 is about 17 degrees, so y stays at
  // start's.
  if (a <= std::numbers::pi / 8) return {p.x(), start.y()};
  if (a > 3 * std::numbers::pi / 8) return {start.x(), p.y()};
  // The diagonal end keeps its distance from start: dx = 30, dy = 40 is 50 long, so each axis gets
  // sqrt(2500 / 2), rounded to 35.
  const int64_t l = RoundHalfAwayInt(std::sqrt((double(dx) * dx + double(dy) * dy) / 2));
  return {ClampedAdd(start.x(), dx > 0 ? l : -l), ClampedAdd(start.y(), dy > 0 ? l : -l)};
}

QPoint ConstrainSquare(QPoint start, QPoint p) {
  const int64_t dx = int64_t{p.x()} - start.x(), dy = int64_t{p.y()} - start.y();
  // dx = -50, dy = 20 gives (-20, +20) from start. When either difference is 0 the square
  // collapses onto start.
  const int64_t g = std::min(std::llabs(dx), std::llabs(dy));
  return {ClampedAdd(start.x(), dx >= 0 ? g : -g), ClampedAdd(start.y(), dy >= 0 ? g : -g)};
}

namespace {

tIntRect Span(QPoint a, QPoint b) { return {a.x(), a.y(), b.x(), b.y()}; }

// The waits that end: their processes go on once they have the lock.
template <typename Which>
void ForgetGestureWaits(Which&& which) {
  tGestureWaits& waits = ScreensLayer().gestureWaits;
  // The lock is recursive, so EndTool can call this while already holding it. The count in seen is
  // refreshed under the lock for GestureAwaited, which reads it without one.
  std::lock_guard<std::recursive_mutex> guard(waits.lock);
  std::erase_if(waits.waits, which);
  waits.seen.store(int32_t(waits.waits.size()), std::memory_order_relaxed);
}

}  // namespace

// ---------------------------------------------------------------- selecting and ending

std::shared_ptr<tToolGesture> tgrScreen::SelectTool(uint8_t mode) {
  if (!tools_) tools_ = std::make_unique<tScreenTools>(this);
  tScreenTools& t = *tools_;
  // A screen runs one gesture at a time: a request during an active one starts nothing and gets
  // the active gesture. It is copied first because EndTool empties t.gesture.
  if (toolMode.load() != kToolNone) {
    std::shared_ptr<tToolGesture> active = t.gesture;
    if (mode == kToolNone) EndTool();
    return active;
  }
  if (mode == kToolNone) return nullptr;
  auto gesture = std::make_shared<tToolGesture>();
  gesture->mode = mode;
  t.gesture = gesture;
  // The pen is copied under the bitmap lock, so later changes of the screen's pen leave the
  // running gesture alone.
  LockBitmap();
  t.penColour = LogoColourToRgb(penColour_);
  t.penWidth = DrawWidth();
  t.penStyle = FromWindowsPenStyle(penStyle_);
  UnlockBitmap();
  // The gesture starts where the cursor stands now, not at a button press.
  t.start = t.current = mapFromGlobal(QCursor::pos());
  t.freehand.clear();
  if (mode == kToolFreehand) t.freehand.push_back(t.start);
  toolMode = mode;
  if (mode == kToolSpray) t.sprayTimer.start();
  // Nobody can end a gesture on a screen that is not shown.
  if (!isVisible()) CancelTool();
  // On a hidden screen this gesture has already ended, which WaitForTool checks before it lists
  // its wait.
  return gesture;
}

void tgrScreen::EndTool() {
  tScreenTools& t = *tools_;
  t.sprayTimer.stop();
  // With the gesture moved out and the mode reset, a later CancelTool finds nothing to end.
  std::shared_ptr<tToolGesture> gesture = std::move(t.gesture);
  t.freehand.clear();
  toolMode = kToolNone;
  update();
  if (!gesture) return;
  // The points must be written before ended is set, since the woken process reads them without a
  // lock.
  gesture->start = t.start;
  gesture->current = t.current;
  // Under the waits' lock, so a wait is never begun for a gesture that has ended.
  std::lock_guard<std::recursive_mutex> guard(ScreensLayer().gestureWaits.lock);
  ForgetGestureWaits(
      [&](const tGestureWaits::tWait& w) { return w.gesture == gesture.get(); });
  gesture->ended.Set();
}

void tgrScreen::CancelTool() {
  if (!tools_ || toolMode.load() == kToolNone) return;
  tools_->current = tools_->start;
  EndTool();
}

bool tgrScreen::SprayTimerActive() const { return tools_ && tools_->sprayTimer.isActive(); }

void tgrScreen::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  CancelTool();
}

// ---------------------------------------------------------------- the mouse

void tgrScreen::ToolMouse(QMouseEvent* event) {
  tScreenTools& t = *tools_;
  const QPoint p = event->position().toPoint();
  const uint8_t mode = toolMode.load();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // The gesture began when the tool was selected: the left button adds nothing.
      if (event->button() == Qt::RightButton && mode != kToolFreehand) CancelTool();
      if (event->button() == Qt::MiddleButton)
        WithParams([&](tLogoScreenParams* params) {
          params->MouseDownEvent(tQtWindowControl::MouseInput(*event));
        });
      return;
    case QEvent::MouseMove: {
      if (mode == kToolFreehand) {
        t.current = p;
        // Only the newest segment needs repainting, and start then moves on to p, so in freehand
        // start is the previous point of the path.
        update(InflatedRect(Span(t.start, p), t.penWidth));
        t.freehand.push_back(p);
        t.start = p;
        return;
      }
      if (mode > kToolEllipse) return;
      QPoint q = p;
      if (event->modifiers() & Qt::ShiftModifier)
        q = mode == kToolLine ? ConstrainLine(t.start, p) : ConstrainSquare(t.start, p);
      // The old shape's area is repainted as well as the new one's, or the previous rubber band
      // would stay on the window.
      update(InflatedRect(Span(t.start, t.current), t.penWidth));
      t.current = q;
      update(InflatedRect(Span(t.start, q), t.penWidth));
      return;
    }
    case QEvent::MouseButtonRelease:
      if (event->button() == Qt::LeftButton) {
        // A path of one point, a click without a move, leaves the background unchanged.
        if (mode == kToolFreehand && t.freehand.size() > 1) {
          // The path goes into the background with the pen the tool started with.
          LockBitmap();
          changeSuppressed_ = true;
          tIntRect box{t.freehand[0].x(), t.freehand[0].y(), t.freehand[0].x(),
                       t.freehand[0].y()};
          {
            Canvas canvas(background_);
            canvas.SetPen(t.penColour, t.penWidth, t.penStyle);
            canvas.SetPenMode(PenMode::CopyPen);
            canvas.MoveTo(t.freehand[0].x(), t.freehand[0].y());
            for (const QPoint& q : t.freehand) {
              canvas.LineTo(q.x(), q.y());
              box = {std::min(box.left, q.x()), std::min(box.top, q.y()),
                     std::max(box.right, q.x()), std::max(box.bottom, q.y())};
            }
          }
          InvalidateInflated(box, t.penWidth);
          changeSuppressed_ = false;
          UnlockBitmap();
        }
        // Ending comes after the drawing because EndTool clears the freehand path.
        EndTool();
      } else if (event->button() == Qt::MiddleButton) {
        WithParams([&](tLogoScreenParams* params) {
          params->MouseUpEvent(tQtWindowControl::MouseInput(*event));
        });
      }
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------- the spray

void tgrScreen::SprayStep() {
  // A timer tick can still arrive after the tool has ended.
  if (!tools_ || toolMode.load() != kToolSpray) return;
  tScreenTools& t = *tools_;
  const QPoint p = mapFromGlobal(QCursor::pos());
  const int r = std::clamp(t.penWidth, 0, kMaxSprayRadius);
  // The pen width serves as the radius and sets the dots per step: width 2 gives 4 dots, width 10
  // gives 25.
  const int n = r > 2 ? r * r / 4 : r * r;
  if (n == 0) return;
  std::uniform_int_distribution<int> offset(-r, r);
  LockBitmap();
  {
    const int w = background_.width(), h = background_.height();
    uchar* bits = background_.bits();
    const qsizetype stride = background_.bytesPerLine();
    for (int i = 0; i < n; ++i) {
      int dx, dy;
      // Offsets outside the circle are drawn again, which spreads the dots evenly over the disc
      // instead of the square.
      do {
        dx = offset(t.random);
        dy = offset(t.random);
      } while (dx * dx + dy * dy > r * r);
      // The cursor may be off the bitmap, so each dot is checked before the raw pixel write.
      const int64_t x = int64_t{p.x()} + dx, y = int64_t{p.y()} + dy;
      if (x >= 0 && y >= 0 && x < w && y < h)
        reinterpret_cast<QRgb*>(bits + y * stride)[x] = t.penColour;
    }
  }
  UnlockBitmap();
  update(QRect(p.x() - r, p.y() - r, 2 * r + 1, 2 * r + 1));
}

// ---------------------------------------------------------------- the overlay

void tgrScreen::PaintToolOverlay(QImage& buffer, const QRect& rect) {
  if (!tools_) return;
  const tScreenTools& t = *tools_;
  const uint8_t mode = toolMode.load();
  // Spray dots are already in the background, so there is nothing to overlay.
  if (mode == kToolNone || mode == kToolSpray) return;
  Canvas canvas(buffer);
  canvas.SetClipRect(rect);
  canvas.SetPen(t.penColour, t.penWidth, t.penStyle);
  canvas.SetPenMode(PenMode::CopyPen);
  const bool hollow = mode == kToolRectangle || mode == kToolEllipse;
  canvas.SetBrush(t.penColour, hollow ? BrushStyle::Clear : BrushStyle::Solid);
  const QPoint a = t.start, b = t.current;
  switch (mode) {
    case kToolFreehand:
      if (t.freehand.size() < 2) return;
      canvas.MoveTo(t.freehand[0].x(), t.freehand[0].y());
      for (const QPoint& q : t.freehand) canvas.LineTo(q.x(), q.y());
      return;
    case kToolLine:
      canvas.Line(a.x(), a.y(), b.x(), b.y());
      return;
    case kToolFilledRectangle:
    case kToolRectangle:
      canvas.Rectangle(a.x(), a.y(), b.x(), b.y());
      return;
    default:
      canvas.Ellipse(a.x(), a.y(), b.x(), b.y());
      return;
  }
}

// ---------------------------------------------------------------- the waiting process

tToolShape WaitForTool(const std::shared_ptr<tScreenLink>& link, uint8_t mode, tLogoEvent* stop) {
  std::shared_ptr<tToolGesture> gesture;
  CallInGuiThread([&] {
    std::lock_guard<std::recursive_mutex> guard(link->lock);
    if (tgrScreen* screen = link->screen) gesture = screen->SelectTool(mode);
  });
  if (!gesture) RaiseCode(erInitPane);
  tGestureWaits& waits = ScreensLayer().gestureWaits;
  tLogoprocess* self = CurrentProcess();
  {
    std::lock_guard<std::recursive_mutex> guard(waits.lock);
    // Tested under the lock EndTool holds while it removes waits and sets the event, so no entry
    // is left behind for an ended gesture.
    if (!gesture->ended.IsSet()) {
      waits.waits.push_back({gesture.get(), self});
      waits.seen.store(int32_t(waits.waits.size()), std::memory_order_relaxed);
    }
  }
  const int woken = tLogoEvent::WaitAny({&gesture->ended, stop}, -1);
  // After a normal end EndTool has already removed the entry; after a stop this call removes it.
  ForgetGestureWaits([self](const tGestureWaits::tWait& w) { return w.process == self; });
  if (woken != 0) {
    // The GUI cancels the gesture when it comes to it; the stopped process goes at once.
    PostToGuiThread([link, gesture] {
      std::lock_guard<std::recursive_mutex> guard(link->lock);
      // The screen may be gone by now, or this gesture over and another one running, which must
      // not be cancelled.
      if (link->screen && !gesture->ended.IsSet()) link->screen->CancelTool();
    });
    throw eTerminateException(0);
  }
  return {gesture->start, gesture->current};
}

bool GestureAwaited() {
  return ScreensLayer().gestureWaits.seen.load(std::memory_order_relaxed) > 0;
}

bool WhileGestureAwaited(const std::function<void()>& f, std::vector<tProcessRef>& woken) {
  tGestureWaits& waits = ScreensLayer().gestureWaits;
  // Held throughout f: a waiter that f wakes stops at this lock in ForgetGestureWaits until f has
  // returned.
  std::lock_guard<std::recursive_mutex> guard(waits.lock);
  if (waits.waits.empty()) return false;
  std::vector<tProcessRef> waiting;
  for (const tGestureWaits::tWait& w : waits.waits) waiting.emplace_back(w.process);
  f();
  for (tProcessRef& p : waiting) {
    // A process that was listed before f and is missing now had its gesture ended by f.
    bool still = false;
    for (const tGestureWaits::tWait& w : waits.waits) still = still || w.process == p.get();
    if (!still) woken.push_back(std::move(p));
  }
  return true;
}
