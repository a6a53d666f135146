/*
 * Lets the user pick a point on a screen widget and returns it as text. ChoosePosition creates the
 * picker, calls Tick once to grab mouse and keyboard, and runs a local event loop until the picker
 * reports itself closed. Meanwhile mouse moves and arrow keys are turned into target coordinates
 * by OverTarget and into the value x_, y_ by the virtual PointToValue. The input handlers do
 * nothing until the first Tick has set tracking_. A click, Enter or Escape ends in Finish, which
 * records the outcome that ChoosePosition reads before it destroys the picker.
 */
#include "controls/PositionChooser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "controls/Choosers.h"
#include "controls/QtControls.h"
#include "core/support/GuiCall.h"
#include "core/support/IntGeometry.h"
#include "platform/ModalDialogDriver.h"
#include "world/objects/GrObject.h"

// Height comes before width in the parameters: TchSetPos passes 40, 110 and gets a window 110 wide
// and 40 high.
TchCommon::TchCommon(std::vector<std::string> classChain, QWidget* target, int height, int width)
    : TLangForm(nullptr, std::move(classChain)), target_(target) {
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  setFocusPolicy(Qt::StrongFocus);
  // Without this, Qt reports moves only while a button is held, and the value could not follow the
  // free mouse.
  setMouseTracking(true);
  setFixedSize(width, height);
  if (target_) {
    // The bottom-right corner meets the target's top-right corner.
    const QPoint topRight = target_->mapToGlobal(QPoint(target_->width() - width, -height));
    // Keeps the window from starting above y 0: over a target whose top is at 20, a picker 40 high
    // would land at -20 and is placed at 0 instead.
    move(topRight.x(), std::max(0, topRight.y()));
  }
  timer_.setInterval(100);
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

TchCommon::~TchCommon() {
  timer_.stop();
  releaseMouse();
  releaseKeyboard();
  // The override cursor is a stack shared by the whole application, so it is popped only if this
  // picker pushed one. Finish leaves it in place, so the cross remains until the picker is
  // destroyed.
  if (cursorSet_) QApplication::restoreOverrideCursor();
}

std::string TchCommon::ValueText() const { return std::to_string(x_) + " " + std::to_string(y_); }

void TchCommon::Tick() {
  if (closed_) return;
  // target_ is a QPointer and turns null when the screen is destroyed; picking is then cancelled.
  if (!target_) {
    Finish(true);
    return;
  }
  // Taken again whenever another window took them.
  if (QWidget::mouseGrabber() != this && !grabbed_) grabMouse();
  if (QWidget::keyboardGrabber() != this && !grabbed_) grabKeyboard();
  if (!grabbed_) {
    raise();
    activateWindow();
  }
  grabbed_ = true;
  // Pushed once only, because the destructor pops a single cursor.
  if (!cursorSet_) {
    QApplication::setOverrideCursor(Qt::CrossCursor);
    cursorSet_ = true;
  }
  if (!tracking_) {
    // Set before the driver is let in, since the handlers drop input while it is false.
    tracking_ = true;
    DriveModalDialog(this);
  }
}

// Converts a global point to the target's client coordinates and tells whether it lies inside.
// Callers may use client only when the answer is true, as it stays unset for a missing or hidden
// target.
bool TchCommon::OverTarget(const QPoint& global, QPoint& client) const {
  if (!target_ || !target_->isVisible()) return false;
  client = target_->mapFromGlobal(global);
  return target_->rect().contains(client);
}

void TchCommon::mouseMoveEvent(QMouseEvent* e) {
  if (!tracking_) return;
  QPoint client;
  // With the mouse grabbed, events arrive here even when the pointer is over the target, so the
  // global position is used, not the one relative to this window. Off the target the last value
  // stays shown.
  if (OverTarget(e->globalPosition().toPoint(), client) && AcceptsPoint(client)) {
    PointToValue(client, x_, y_);
    repaint();
  }
}

void TchCommon::mousePressEvent(QMouseEvent* e) {
  if (!tracking_ || e->button() != Qt::LeftButton) return;
  QPoint client;
  // The value is taken again from the click itself, so it does not depend on an earlier move. A
  // left click anywhere else beeps and cancels.
  if (OverTarget(e->globalPosition().toPoint(), client) && AcceptsPoint(client)) {
    PointToValue(client, x_, y_);
    Finish(false);
  } else {
    QApplication::beep();
    Finish(true);
  }
}

void TchCommon::keyPressEvent(QKeyEvent* e) {
  if (!tracking_) return;
  // Arrow keys move the real mouse pointer by one pixel, or by 10 with Ctrl.
  const int step = (e->modifiers() & Qt::ControlModifier) ? 10 : 1;
  QPoint move;
  switch (e->key()) {
    case Qt::Key_Left: move = QPoint(-step, 0); break;
    case Qt::Key_Right: move = QPoint(step, 0); break;
    case Qt::Key_Up: move = QPoint(0, -step); break;
    case Qt::Key_Down: move = QPoint(0, step); break;
    case Qt::Key_Return:
    // Takes the value last computed, which is 0 0 if no point of the target has been seen yet.
    case Qt::Key_Enter: Finish(false); return;
    case Qt::Key_Escape: Finish(true); return;
    default: return;  // swallowed
  }
  const QPoint to = QCursor::pos() + move;
  QCursor::setPos(to);
  QPoint client;
  // The value is computed from the new position at once, without waiting for a mouse move event.
  if (OverTarget(to, client) && AcceptsPoint(client)) {
    PointToValue(client, x_, y_);
    repaint();
  }
}

bool TchCommon::event(QEvent* e) {
  // Losing activation cancels only when the pointer is off the target; over the target the picker
  // stays open.
  if (e->type() == QEvent::WindowDeactivate && tracking_ && !closed_) {
    QPoint client;
    if (!OverTarget(QCursor::pos(), client)) Finish(true);
  }
  return TLangForm::event(e);
}

void TchCommon::closeEvent(QCloseEvent* e) {
  // A close that did not come through Finish counts as cancelled, while an outcome already
  // recorded is kept.
  if (!closed_) {
    cancelled_ = true;
    closed_ = true;
  }
  timer_.stop();
  releaseMouse();
  releaseKeyboard();
  e->accept();
}

void TchCommon::Finish(bool cancelled) {
  if (closed_) return;
  cancelled_ = cancelled;
  // Set before hide, because hiding can deactivate the window, and event would then try to cancel
  // a choice already made. The first call decides the outcome.
  closed_ = true;
  timer_.stop();
  releaseMouse();
  releaseKeyboard();
  hide();
  WakeGuiThread();
}

void TchCommon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::Text));
  p.drawText(QRect(0, 2, width(), height() - 2), Qt::AlignHCenter | Qt::AlignTop,
             QString::fromStdString(ValueText()));
}

// ------------------------------------------------------------------ TchSetPos

TchSetPos::TchSetPos(QWidget* target, tLogoGrObject* params)
    : TchCommon({"TchSetPos", "TchCommon", "TLangForm"}, target, 40, 110), params_(params) {
  setWindowTitle(tr("Coordinates"));
  Localise();
}

void TchSetPos::PointToValue(const QPoint& client, int& x, int& y) {
  // Without params x and y keep their previous values.
  if (!params_) return;
  treal lx = 0, ly = 0;
  // The screen's own conversion, under its own lock; never the interpreter lock.
  params_->ControlToLogo(client.x(), client.y(), lx, ly);
  x = RoundHalfAwayInt(lx);
  y = RoundHalfAwayInt(ly);
}

int ChoosePosition(QPointer<TchCommon>& open, tLogoGrObject* page, bool brackets, bool doIt,
                   bool writeIt, std::string& text) {
  (void)doIt;
  QWidget* target = page ? static_cast<QWidget*>(page->ChildHostControl()) : nullptr;
  // One picker at a time: a second one is cancelled at once.
  if (!target || open) return 2;
  auto picker = std::make_unique<TchSetPos>(target, page);
  // The caller's QPointer marks the picker as open and clears itself when the picker is destroyed
  // below.
  open = picker.get();
  picker->show();
  // Called directly so that the grabs and tracking are in place before the loop starts.
  picker->Tick();
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    // Finish only sets a flag and hides the window, so the loop learns of the end by polling every
    // 10 ms.
    if (picker->Closed()) loop.quit();
  });
  poll.start(10);
  // The first Tick lets the dialog driver in and may already have closed the picker, in which case
  // the loop is not entered.
  if (!picker->Closed()) loop.exec();
  const bool cancelled = picker->Cancelled();
  const std::string value = picker->ValueText();
  picker.reset();
  if (cancelled) return 2;
  // The point 12, -30 becomes "[12 -30]" or "12 -30"; on cancel text is left untouched.
  text = brackets ? "[" + value + "]" : value;
  return writeIt ? 1 : 107;
}

// ------------------------------------------------------------------ chooser classes

namespace {

template <bool kBrackets>
class chooserPosition : public tfunctionchooser {
 public:
  int32_t Choose() override {
    // All position choosers share the one OpenPicker slot, so a second picker is refused whichever
    // primitive asks for it.
    return ChoosePosition(QtControls().OpenPicker(), run_.page, kBrackets, run_.doIt, run_.writeIt,
                          resultText_);
  }
};

const tChooserClass kSetPos{&MakeChooser<chooserPosition<true>>, false};
const tChooserClass kSetXY{&MakeChooser<chooserPosition<false>>, false};

}  // namespace

void RegisterPositionChoosers() {
  tchlist& list = ChooserList();
  list.AddChooserWithoutInputs("setPos", "", kChooserFormat, kSetPos, 1);
  list.AddChooserWithoutInputs("setXY", "", kChooserFormat, kSetXY, 2);
  // These take the point as one bracketed list, like setPos.
  for (const char* key : {"dotColourAt", "overlappedPos", "toAbsolute", "toScreen", "setMousePos"})
    list.AddChooserWithoutInputs(key, "", kChooserFormat, kSetPos, 1);
}
