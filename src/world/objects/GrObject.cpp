// The control events bridge: mouse events to Logo events, interactive move, resize and drag,
// tool actions, and the coordinate conversions of a control.
#include "world/objects/GrObject.h"

#include <algorithm>
#include <mutex>

#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/support/GuiCall.h"
#include "core/values/LogoWord.h"
#include "world/objects/Container.h"
#include "world/project/Project.h"
#include "world/services/DesktopServices.h"
#include "world/services/WindowServices.h"

namespace {

// Process names that depend on no object.
const char kToolActionName[] = "@toolaction";
const char kDragStepName[] = "@drag";

// What a GUI-started process runs, found once it holds the interpreter lock.
tlogoobject* ResolveToolAction(tlogoobject*, uint32_t event, std::string& name) {
  name = kToolActionName;
  tmultiobject* button = AsMultiObject(WindowServices().ActiveToolButton());
  return button && button->Alive() ? button->GetEventHandler(event) : nullptr;
}

tlogoobject* ResolveDragStep(tlogoobject* object, uint32_t, std::string& name) {
  name = kDragStepName;
  // Climbs the parents, so an object finds the text of the nearest prototype in its line that
  // still holds one.
  for (tmultiobject* c = AsMultiObject(object); c; c = c->MyParent())
    if (auto* proto = dynamic_cast<tLogoControlPrototype*>(c))
      if (proto->dragStepCode) return proto->dragStepCode;
  return nullptr;
}

tNameCode ButtonEvent(uint8_t button, bool up) {
  // The table holds the three press events first and the three release events after them, which is
  // why a release adds 3. A button number above kMiddleButton counts as the left button, which
  // keeps the index inside the table.
  const int index = (button > kMiddleButton ? int(kLeftButton) : int(button)) + (up ? 3 : 0);
  return Names().mouseButtonEventCodes[index];
}

// Runs fn in the GUI thread; an error there is dropped (a destructor's or a clean-up's call).
template <class F>
void QuietlyInGuiThread(F&& fn) {
  try {
    CallInGuiThread(fn);
  } catch (...) {
  }
}

}  // namespace

tLogoGrObject::tLogoGrObject(tWindowControl* aControl, bool aVisible, tmultiobject* aObject)
    : control(aControl), object(aObject), visible(aVisible) {
  // The place link comes first, so that once the bridge is set and events arrive, IsFrozen already
  // has its chain to follow.
  RefreshPlaceLink();
  if (Control()) QuietlyInGuiThread([this] { Control()->SetBridge(this); });
}

tLogoGrObject::~tLogoGrObject() {
  // First no event can start a process any more, then the processes started forget this
  // object, then the control goes.
  DisconnectInGuiThread();
  try {
    AllThreads().ForgetDoneTarget(this);
  } catch (...) {
  }
  // After DetachControl this is null and the control isn't freed here. Otherwise the field is
  // cleared before Free, so a call coming back through Control() meanwhile finds nothing.
  if (tWindowControl* c = control) {
    control = nullptr;
    QuietlyInGuiThread([c] { c->Free(); });
  }
  object = nullptr;
}

void tLogoGrObject::ClickPos(int32_t& x, int32_t& y) const {
  const uint64_t packed = uint64_t(clickPos_.load(std::memory_order_acquire));
  x = int32_t(uint32_t(packed >> 32));
  y = int32_t(uint32_t(packed));
}

void tLogoGrObject::SetClickPos(int32_t x, int32_t y) {
  // Both halves go into one atomic value, so a reader on another thread can't see the x of one
  // click with the y of another. The cast of y to uint32_t keeps a negative y from spreading its
  // sign over x: 3 and -2 are stored as 0x00000003FFFFFFFE.
  clickPos_.store(int64_t((uint64_t(uint32_t(x)) << 32) | uint32_t(y)), std::memory_order_release);
}

// --- the virtual operations ---

void* tLogoGrObject::ChildHostControl() {
  tWindowControl* c = Control();
  return c ? c->NativeHandle() : nullptr;
}

tWindowControl* tLogoGrObject::Control() const { return control; }

void tLogoGrObject::ControlToLogo(treal px, treal py, treal& x, treal& y) const {
  x = px;
  y = py;
}

void tLogoGrObject::RoundedPixels(treal x, treal y, int32_t& px, int32_t& py) {
  // The clamp runs on 64 bits before the narrowing: 2.5 becomes 3, -2.5 becomes -3, and 1e12
  // becomes 2147483647 instead of wrapping.
  px = int32_t(std::clamp<int64_t>(RoundHalfAway(double(x)), INT32_MIN, INT32_MAX));
  py = int32_t(std::clamp<int64_t>(RoundHalfAway(double(y)), INT32_MIN, INT32_MAX));
}

void tLogoGrObject::LogoToControl(treal x, treal y, int32_t& px, int32_t& py) const {
  RoundedPixels(x, y, px, py);
}

void tLogoGrObject::LogoToScreen(treal x, treal y, int32_t& sx, int32_t& sy) const {
  int32_t px = 0, py = 0;
  RoundedPixels(x, y, px, py);
  sx = px;
  sy = py;
  if (tWindowControl* c = Control()) c->ClientToScreen(px, py, sx, sy);
}

void tLogoGrObject::ScreenToLogo(int32_t sx, int32_t sy, treal& x, treal& y) const {
  int32_t px = sx, py = sy;
  if (tWindowControl* c = Control()) c->ScreenToClient(sx, sy, px, py);
  x = px;
  y = py;
}

void tLogoGrObject::SetBounds(const tControlBounds& bounds) {
  if (tWindowControl* c = Control()) c->SetBounds(bounds);
}

tControlBounds tLogoGrObject::GetBounds() const {
  tWindowControl* c = Control();
  return c ? c->Bounds() : tControlBounds{};
}

void tLogoGrObject::CaptureMouse() {
  if (tWindowControl* c = Control()) c->CaptureMouse();
}

void tLogoGrObject::ReleaseMouse() {
  if (tWindowControl* c = Control()) c->ReleaseMouse();
}

void tLogoGrObject::BringToFront() {
  if (tWindowControl* c = Control()) c->BringToFront();
}

void tLogoGrObject::SendToBack() {
  if (tWindowControl* c = Control()) c->SendToBack();
}

void tLogoGrObject::ApplyVisible() {
  if (!Control()) return;
  const bool shown = visible;
  CallInGuiThread([this, shown] {
    if (tWindowControl* c = Control()) c->SetOwnVisible(shown);
  });
}

void tLogoGrObject::Placed(bool) {
  placed = true;
  RefreshPlaceLink();
}

// --- events ---

void tLogoGrObject::StartProcess(tStartKind kind, tNameCode event) {
  tGuiStart start;
  switch (kind) {
    case tStartKind::event:
      start.resolve = &ResolveEventHandler;
      start.data = event;
      break;
    case tStartKind::toolAction:
      start.resolve = &ResolveToolAction;
      start.data = event;
      start.toolAction = true;
      break;
    case tStartKind::dragStep:
      start.resolve = &ResolveDragStep;
      start.kind = ipAutoDrag;
      break;
  }
  try {
    // DoneRoutine leads back to EventDone when the process is over, which is what clears busy and
    // replays remembered events.
    tGuiStartedProcess::Create(start, tDoneCallback{&DoneRoutine, this, object});
  } catch (...) {
    // No thread could be made: the event is over.
    EventDone();
  }
}

void tLogoGrObject::StartEvent(tNameCode event) {
  tmultiobject* o = object;
  // The caller has set busy before. With no object or no possible handler there is no process to
  // end the event, so EventDone is called at once; otherwise busy would stay set and later presses
  // would be ignored.
  if (!o || !o->MayHandle(event)) {
    EventDone();
    return;
  }
  StartProcess(tStartKind::event, event);
}

void tLogoGrObject::DoneRoutine(void* target, void*) {
  static_cast<tLogoGrObject*>(target)->EventDone();
}

void tLogoGrObject::ClickEvent() {
  if (moving) return;
  // A press that went to a tool sets toolConsumedClick, and the click belonging to it is swallowed
  // here; the flag is then cleared for the next one.
  if (!busy && !toolConsumedClick) {
    busy = true;
    StartEvent(BuiltinCodes().onClick);
  }
  toolConsumedClick = false;
}

bool tLogoGrObject::InGrip(int32_t width, int32_t height, int32_t x, int32_t y) {
  // The grip is a tenth of each side, held between 8 and 24 pixels. At 100 by 50 it is 10 wide and
  // 8 high, so x from 90 to 99 with y from 42 to 49 hits it.
  const int32_t gw = std::min(std::max(width / 10, 8), 24);
  const int32_t gh = std::min(std::max(height / 10, 8), 24);
  return x >= width - gw && x < width && y >= height - gh && y < height;
}

void tLogoGrObject::MouseDownEvent(const tMouseInput& in) {
  WindowServices().ForceForeground();
  if (moving || resizing) return;
  if (in.button == kLeftButton) toolConsumedClick = false;
  // A press while an event still runs is dropped, not remembered as a release is.
  if (busy) return;
  tmultiobject* o = object;
  if (!o) return;
  if (in.button == kLeftButton && WindowServices().ActiveToolButton() && o->AcceptsToolsMark()) {
    busy = true;
    toolConsumedClick = true;
    StartProcess(tStartKind::toolAction, BuiltinCodes().onTool);
    return;
  }
  // When the object isn't movable or is frozen, the press goes on below as an ordinary right
  // press. The same holds for a resize that isn't allowed or misses the grip.
  if (in.button == kRightButton && (in.shift & kShiftHeld)) {
    if (movable.load() && !IsFrozen()) {
      ProjectLoader().projectChanged = 1;
      BeginTracking(moving, &in, kMoveCursor, true);
      return;
    }
  } else if (in.button == kRightButton && (in.shift & kCtrlHeld)) {
    const tControlBounds b = GetBounds();
    if (resizable.load() && !IsFrozen() && InGrip(b.width, b.height, in.x, in.y)) {
      ProjectLoader().projectChanged = 1;
      resizing = true;
      trackingMark_ = true;
      CaptureMouse();
      startCursorX = in.screenX;
      startCursorY = in.screenY;
      // While resizing, startA and startB hold width and height; for a move BeginTracking puts
      // left and top in them.
      startA = b.width;
      startB = b.height;
      savedCursor = int16_t(DesktopServices().ScreenCursor());
      DesktopServices().SetScreenCursor(kResizeCursor);
      return;
    }
  }
  busy = true;
  if (in.button == kLeftButton && (in.shift & kDoubleClick)) {
    StartEvent(o->MayHandle(BuiltinCodes().onDoubleClick) ? BuiltinCodes().onDoubleClick
                                                          : BuiltinCodes().onClick);
    return;
  }
  if (in.button == kLeftButton) {
    // Stored before the event starts, so a handler that asks for clickedpos gets this press.
    SetClickPos(in.x, in.y);
    AdjustClickPos();
    if (autoDrag.load()) BeginTracking(autoDragPending, &in, 0, false);
  }
  StartEvent(ButtonEvent(in.button, false));
}

void tLogoGrObject::BeginTracking(bool& flag, const tMouseInput* at, int16_t cursor,
                                  bool withCursor) {
  flag = true;
  trackingMark_ = true;
  dragMissed_ = false;
  CaptureMouse();
  if (at) {
    startCursorX = at->screenX;
    startCursorY = at->screenY;
  } else {
    DesktopServices().PointerPos(startCursorX, startCursorY);
  }
  const tControlBounds b = GetBounds();
  startA = b.left;
  startB = b.top;
  if (withCursor) {
    savedCursor = int16_t(DesktopServices().ScreenCursor());
    DesktopServices().SetScreenCursor(cursor);
  }
}

void tLogoGrObject::EndTracking() {
  // Read before the flags are cleared. An automatic drag didn't change the cursor, so there is
  // none to restore for it.
  const bool restoreCursor = moving || resizing;
  moving = resizing = false;
  autoDragPending = false;
  dragMissed_ = false;
  trackingMark_ = false;
  ReleaseMouse();
  if (restoreCursor) DesktopServices().SetScreenCursor(savedCursor);
}

void tLogoGrObject::CancelTracking() {
  if (moving || resizing || autoDragPending) EndTracking();
}

void tLogoGrObject::MouseMoveEvent(const tMouseInput& in) {
  if (moving) {
    const tControlBounds b = GetBounds();
    // Counted from the start of the move in screen pixels, since client coordinates would shift
    // with the control. With a start left of 40 and a start cursor of 300, a pointer at 325 gives
    // a left of 65.
    SetBounds({startA + in.screenX - startCursorX, startB + in.screenY - startCursorY, b.width,
               b.height});
    return;
  }
  if (resizing) {
    const tControlBounds b = GetBounds();
    SetBounds({b.left, b.top, std::max(startA + in.screenX - startCursorX, 4),
               std::max(startB + in.screenY - startCursorY, 4)});
    return;
  }
  // A move that comes after the mouse-up (its release waits for the step) makes no step more.
  if (busy && autoDragPending && !pendingMouseUp && (in.shift & kLeftHeld)) {
    // However many moves come during one step, they leave this single mark, and EventDone makes
    // one step for them.
    dragMissed_ = true;
    return;
  }
  if (!busy && (in.shift & kLeftHeld)) {
    busy = true;
    if (autoDragPending)
      StartProcess(tStartKind::dragStep, 0);
    else
      StartEvent(BuiltinCodes().onDrag);
    return;
  }
  if (busy || (in.shift & (kLeftHeld | kRightHeld | kMiddleHeld))) return;
  busy = true;
  StartEvent(BuiltinCodes().onMouseMove);
}

void tLogoGrObject::MouseUpEvent(const tMouseInput& in) {
  // Only the choice is made under the lock. StartEvent can call EventDone directly, which takes
  // the same std::mutex, so acting with the lock held would block the thread on itself.
  enum { kEndTracking, kRemembered, kStart } what;
  {
    std::lock_guard<std::mutex> guard(Containers().grObjectEventLock);
    if (moving || resizing) {
      what = kEndTracking;
    } else if (busy) {
      // A later mouse-up replaces an earlier one.
      pendingMouseUp = true;
      pendingUp = in;
      what = kRemembered;
    } else {
      busy = true;
      what = kStart;
    }
  }
  if (what == kEndTracking) {
    EndTracking();
  } else if (what == kStart) {
    if (autoDragPending) EndTracking();
    StartEvent(ButtonEvent(in.button, true));
  }
}

void tLogoGrObject::Crossing(bool& pendingThis, bool& pendingOther, tNameCode event) {
  bool start = false;
  {
    std::lock_guard<std::mutex> guard(Containers().grObjectEventLock);
    if (!busy) {
      busy = start = true;
    } else if (pendingOther) {
      // An enter and a leave while busy cancel out.
      pendingOther = false;
    } else {
      pendingThis = true;
    }
  }
  if (start) StartEvent(event);
}

void tLogoGrObject::MouseLeaveEvent() {
  Crossing(pendingLeave, pendingEnter, BuiltinCodes().onMouseLeave);
}

void tLogoGrObject::MouseEnterEvent() {
  Crossing(pendingEnter, pendingLeave, BuiltinCodes().onMouseEnter);
}

void tLogoGrObject::EventDone() {
  enum { kNothing, kDragStep, kUp, kEnter, kLeave } replay = kNothing;
  tMouseInput up;
  {
    std::lock_guard<std::mutex> guard(Containers().grObjectEventLock);
    // One remembered event is replayed per call, in the order drag step, release, enter, leave;
    // the others wait for the EventDone that ends the replayed one. The drag step sets busy here
    // because StartProcess doesn't, while the other handlers claim it themselves.
    busy = false;
    if (autoDragPending && dragMissed_) {
      // The step for the moves that came meanwhile; a mouse-up that came too waits for it.
      dragMissed_ = false;
      busy = true;
      replay = kDragStep;
    } else if (pendingMouseUp) {
      pendingMouseUp = false;
      up = pendingUp;
      replay = kUp;
    } else if (pendingEnter) {
      pendingEnter = false;
      replay = kEnter;
    } else if (pendingLeave) {
      pendingLeave = false;
      replay = kLeave;
    }
  }
  switch (replay) {
    case kDragStep:
      StartProcess(tStartKind::dragStep, 0);
      break;
    case kUp:
      MouseUpEvent(up);
      break;
    case kEnter:
      MouseEnterEvent();
      break;
    case kLeave:
      MouseLeaveEvent();
      break;
    case kNothing:
      break;
  }
}

// --- frozen, move and drag ---

bool tLogoGrObject::IsFrozen() const {
  if (node_->frozen.load(std::memory_order_acquire)) return true;
  // Places never loop; the bound only keeps a damaged chain from holding the GUI thread.
  std::shared_ptr<tGrChainNode> at = node_->place.load();
  // The walk uses atomics and shared nodes alone, so the GUI thread needs no interpreter lock, and
  // a node stays valid while it is read even if its object goes meanwhile.
  for (int steps = 0; at && steps < 100000; ++steps) {
    if (at->frozen.load(std::memory_order_acquire)) return true;
    at = at->place.load();
  }
  return false;
}

void tLogoGrObject::StartMove() {
  if (!movable.load()) return;
  const tControlBounds b = GetBounds();
  treal x = 0, y = 0;
  // The pointer is set to the middle of the control, 50 20 for one of 100 by 40, and the same
  // screen point becomes the start of the tracking, so the first mouse move causes no jump.
  ControlToLogo(b.width / 2, b.height / 2, x, y);
  int32_t sx = 0, sy = 0;
  LogoToScreen(x, y, sx, sy);
  DesktopServices().SetPointerPos(sx, sy);
  tMouseInput at;
  at.screenX = sx;
  at.screenY = sy;
  BeginTracking(moving, &at, kMoveCursor, true);
}

void tLogoGrObject::StartAutoDrag() {
  if (!movable.load() || !(DesktopServices().ButtonsDown() & 1)) return;
  // With a clicked point of 0 0 the drag step subtracts nothing, so the object's position itself
  // follows the pointer.
  SetClickPos(0, 0);
  BeginTracking(autoDragPending, nullptr, 0, false);
  // This first step leaves busy as it is.
  StartProcess(tStartKind::dragStep, 0);
}

// --- under the interpreter lock ---

void tLogoGrObject::CancelTrackingInGuiThread() {
  if (trackingMark_.load()) QuietlyInGuiThread([this] { CancelTracking(); });
}

void tLogoGrObject::DisconnectInGuiThread() {
  if (!control) {
    CancelTrackingInGuiThread();
    return;
  }
  // Both steps share one GUI call, so no event can begin new tracking between the cancel and the
  // loss of the bridge.
  QuietlyInGuiThread([this] {
    CancelTracking();
    if (tWindowControl* c = control) c->SetBridge(nullptr);
  });
}

void tLogoGrObject::DetachControl() {
  DisconnectInGuiThread();
  control = nullptr;
}

void tLogoGrObject::ForgetObject() {
  DisconnectInGuiThread();
  object = nullptr;
  node_->place.store(nullptr);
}

void tLogoGrObject::RefreshPlaceLink() {
  // The first place up the chain that has a parameter object: the places between lend its
  // frozen property.
  std::shared_ptr<tGrChainNode> link;
  int steps = 0;
  for (tmultiobject* at = object ? object->place : nullptr; at && !link && steps < 100000;
       at = at->place, ++steps)
    if (auto* place = dynamic_cast<tControlObject*>(at))
      if (auto* params = dynamic_cast<tLogoGrObject*>(place->OwnParams()); params && params != this)
        link = params->node_;
  // The finished link is stored in one go, so a walk in IsFrozen on the GUI thread meets the old
  // link or the new one. With no object or no fitting place it is null, and only the object's own
  // flag counts.
  node_->place.store(std::move(link));
}
