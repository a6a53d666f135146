/*
 * Drives a QWidget through the tWindowControl interface and, as the widget's event filter, turns
 * its Qt events into calls on the bridge. The widget is held by a QPointer, which turns null when
 * the widget is deleted elsewhere, so methods that touch the widget test it first. The filter only
 * observes: it returns false on every path, and the widget still handles its events itself.
 * Nothing is reported until SetBridge has given a bridge.
 */
#include "platform/QtWindowControl.h"

#include <QEvent>
#include <QMouseEvent>
#include <algorithm>

#include "platform/CodePage.h"

tQtWindowControl::tQtWindowControl(QWidget* widget, tReports reports)
    : widget_(widget), reports_(reports) {
  if (!widget) return;
  widget->setMouseTracking(true);
  // The control's mouse events are its own: the control it stands on must not get them too.
  widget->setAttribute(Qt::WA_NoMousePropagation);
  widget->installEventFilter(this);
}

tQtWindowControl::~tQtWindowControl() {
  if (widget_) widget_->removeEventFilter(this);
}

tControlBounds tQtWindowControl::Bounds() {
  if (!widget_) return {};
  const QRect g = widget_->geometry();
  return {g.x(), g.y(), g.width(), g.height()};
}

void tQtWindowControl::SetBounds(const tControlBounds& b) {
  // Negative sizes are raised to 0, so a width of -5 becomes 0.
  if (widget_) widget_->setGeometry(b.left, b.top, std::max(b.width, 0), std::max(b.height, 0));
}

// isHidden reads the widget's own state: a shown widget on a hidden parent still counts as visible
// here, which isVisible would deny.
bool tQtWindowControl::OwnVisible() { return widget_ && !widget_->isHidden(); }

void tQtWindowControl::SetOwnVisible(bool shown) {
  if (widget_) widget_->setVisible(shown);
}

// The control's own state: a disabled parent does not disable it in these terms.
bool tQtWindowControl::Enabled() {
  // setEnabled(false) sets this attribute on the widget it is called for, while a widget disabled
  // through its parent does not get it; isEnabled would mix the two.
  return widget_ && !widget_->testAttribute(Qt::WA_ForceDisabled);
}

void tQtWindowControl::SetEnabled(bool enabled) {
  if (widget_) widget_->setEnabled(enabled);
}

void tQtWindowControl::SetHint(const std::string& text, bool enabled) {
  // Text and flag are kept even when the tooltip is cleared, so HintText still answers the text
  // while hints are off.
  hint_ = text;
  hintEnabled_ = enabled;
  if (widget_) widget_->setToolTip(enabled ? ToUnicode(text) : QString());
}

void tQtWindowControl::CaptureMouse() {
  if (widget_ && widget_->isVisible()) widget_->grabMouse();
}

void tQtWindowControl::ReleaseMouse() {
  // Only a grab held by this widget is released; another widget's grab stays.
  if (widget_ && QWidget::mouseGrabber() == widget_) widget_->releaseMouse();
}

void tQtWindowControl::BringToFront() {
  if (widget_) widget_->raise();
}

void tQtWindowControl::SendToBack() {
  if (widget_) widget_->lower();
}

void tQtWindowControl::ClientToScreen(int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
  // Without a widget the coordinates pass through unchanged.
  const QPoint p = widget_ ? widget_->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
  sx = p.x();
  sy = p.y();
}

void tQtWindowControl::ScreenToClient(int32_t sx, int32_t sy, int32_t& x, int32_t& y) {
  const QPoint p = widget_ ? widget_->mapFromGlobal(QPoint(sx, sy)) : QPoint(sx, sy);
  x = p.x();
  y = p.y();
}

void tQtWindowControl::Free() {
  // The bridge and the filter go before hide(), whose Hide event would otherwise reach
  // CancelTracking on the bridge.
  bridge_ = nullptr;
  if (QWidget* w = widget_) {
    w->removeEventFilter(this);
    w->hide();
    // Later: the free may come while Qt still delivers an event to the widget.
    w->deleteLater();
  }
  // The control must have been made with new, and the caller must not touch it after this call.
  delete this;
}

tMouseInput tQtWindowControl::MouseInput(const QMouseEvent& e) {
  const QPoint p = e.position().toPoint(), g = e.globalPosition().toPoint();
  return MouseInput(e.button(), e.buttons(), e.modifiers(), p, g);
}

tMouseInput tQtWindowControl::MouseInput(Qt::MouseButton button, Qt::MouseButtons held,
                                         Qt::KeyboardModifiers keys, QPoint at, QPoint global) {
  tMouseInput in;
  switch (button) {
    case Qt::RightButton:
      in.button = kRightButton;
      break;
    case Qt::MiddleButton:
      in.button = kMiddleButton;
      break;
    // A move carries no button of its own and lands here too, so it also reads as kLeftButton; the
    // held bits in shift tell whether a button is really down.
    default:
      in.button = kLeftButton;
      break;
  }
  // Qt leaves the released button out of the held ones, so releasing left alone, with Shift down,
  // gives kShiftHeld without kLeftHeld.
  in.shift = uint8_t((keys & Qt::ShiftModifier ? kShiftHeld : 0) |
                     (keys & Qt::AltModifier ? kAltHeld : 0) |
                     (keys & Qt::ControlModifier ? kCtrlHeld : 0) |
                     (held & Qt::LeftButton ? kLeftHeld : 0) |
                     (held & Qt::RightButton ? kRightHeld : 0) |
                     (held & Qt::MiddleButton ? kMiddleHeld : 0));
  in.x = at.x();
  in.y = at.y();
  in.screenX = global.x();
  in.screenY = global.y();
  return in;
}

bool tQtWindowControl::eventFilter(QObject* watched, QEvent* event) {
  tLogoGrObject* bridge = bridge_;
  if (!bridge || watched != widget_) return false;
  if (reports_ == kTrackingEnds) {
    if (event->type() == QEvent::Hide || event->type() == QEvent::WindowDeactivate)
      bridge->CancelTracking();
    return false;
  }
  // The cast holds only for mouse events, so both lambdas may be called only from the mouse cases
  // below.
  auto mouse = [event] { return MouseInput(*static_cast<QMouseEvent*>(event)); };
  auto handled = [event] {
    const Qt::MouseButton b = static_cast<QMouseEvent*>(event)->button();
    return b == Qt::LeftButton || b == Qt::RightButton || b == Qt::MiddleButton;
  };
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (handled()) {
        noClickOnRelease_ = false;
        bridge->MouseDownEvent(mouse());
      }
      break;
    case QEvent::MouseButtonDblClick:
      if (handled()) {
        tMouseInput in = mouse();
        in.shift |= kDoubleClick;
        // Qt sends press, release, double click, release. The first release has already reported
        // the click, so the flag keeps the second from reporting another.
        noClickOnRelease_ = true;
        bridge->MouseDownEvent(in);
      }
      break;
    case QEvent::MouseButtonRelease:
      if (handled()) {
        const tMouseInput in = mouse();
        // While a button is held the widget also gets releases outside itself, and those are no
        // click: with a width of 100, x = 99 counts and x = 100 does not.
        const bool click = in.button == kLeftButton && !noClickOnRelease_ &&
                           widget_->rect().contains(in.x, in.y);
        noClickOnRelease_ = false;
        // The click first: the release that ends a move is no click.
        if (click) bridge->ClickEvent();
        bridge->MouseUpEvent(in);
      }
      break;
    case QEvent::MouseMove:
      bridge->MouseMoveEvent(mouse());
      break;
    case QEvent::Enter:
      bridge->MouseEnterEvent();
      break;
    case QEvent::Leave:
      bridge->MouseLeaveEvent();
      break;
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
      // The release that would end a move may never arrive once the widget is hidden or its window
      // inactive, so tracking ends here.
      bridge->CancelTracking();
      break;
    default:
      break;
  }
  return false;
}
