// The bridge between a visible object's window control and its Logo object: the parameter
// object every control, page and pane holds in its paramsCode variable. It turns the
// control's mouse events into Logo events, one process at a time per control (a mouse-up, an
// enter and a leave that arrive meanwhile are replayed when the process ends; a click, a press
// and a move are dropped); it moves the control with Shift and the right button, resizes it
// with Ctrl and the right button in its lower-right grip, drags objects whose autoDrag is set,
// runs the active tool button's action on the object clicked, and converts between Logo
// coordinates, control pixels and screen pixels.
//
// Threads: the event handlers, the tracking and every call of the control run on the GUI
// thread, which never makes, shares or frees a Logo value: what it needs of the Logo object it
// reads from atomics the lock holder keeps (the object's handler mask, the frozen flags up the
// places, autoDrag, movable, resizable), and the processes it starts find their handler once
// they hold the interpreter lock. The lock holder reaches the control only through the GUI
// call queue.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/support/LogoTypes.h"
#include "core/values/LogoObject.h"

class tLogoGrObject;
class tmultiobject;

// The shift set of mouse events.
enum : uint8_t {
  kShiftHeld = 1,
  kAltHeld = 2,
  kCtrlHeld = 4,
  kLeftHeld = 8,
  kRightHeld = 16,
  kMiddleHeld = 32,
  kDoubleClick = 64,
};
// Mouse buttons: 0 left, 1 right, 2 middle.
enum : uint8_t { kLeftButton = 0, kRightButton = 1, kMiddleButton = 2 };

// One mouse event as the control reports it: the point in control pixels and on the screen.
struct tMouseInput {
  uint8_t button = kLeftButton;
  uint8_t shift = 0;
  int32_t x = 0, y = 0;
  int32_t screenX = 0, screenY = 0;
};

// Left and top in the parent's client pixels.
struct tControlBounds {
  int32_t left = 0, top = 0, width = 0, height = 0;
  bool operator==(const tControlBounds&) const = default;
};

// A parameter object's window control as the world sees it. Every call on the GUI thread.
class tWindowControl {
 public:
  virtual ~tWindowControl() = default;
  virtual tControlBounds Bounds() = 0;
  virtual void SetBounds(const tControlBounds& bounds) = 0;
  // The control's own visibility: true on a hidden parent.
  virtual bool OwnVisible() = 0;
  virtual void SetOwnVisible(bool shown) = 0;
  virtual bool Enabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  // The hint as Logo text, and whether its window shows.
  virtual std::string HintText() = 0;
  virtual bool HintEnabled() = 0;
  virtual void SetHint(const std::string& text, bool enabled) = 0;
  virtual void CaptureMouse() = 0;
  virtual void ReleaseMouse() = 0;
  virtual void BringToFront() = 0;
  virtual void SendToBack() = 0;
  virtual void ClientToScreen(int32_t x, int32_t y, int32_t& sx, int32_t& sy) = 0;
  virtual void ScreenToClient(int32_t sx, int32_t sy, int32_t& x, int32_t& y) = 0;
  // The events go to the bridge from now on; nil: to nobody.
  virtual void SetBridge(tLogoGrObject* bridge) = 0;
  // The native window that parents the controls created inside (a QWidget on the Qt side).
  virtual void* NativeHandle() = 0;
  // Ends the control; nothing may call it afterwards.
  virtual void Free() = 0;
};

// The frozen flag of a parameter object and the link to its place's, so the GUI thread walks
// them without touching an object. A link keeps the node it points to alive.
struct tGrChainNode {
  std::atomic<bool> frozen{false};
  std::atomic<std::shared_ptr<tGrChainNode>> place;
};

class tLogoGrObject : public tTabledObject {
 public:
  // With a control, its events come here from now on. Under the interpreter lock.
  explicit tLogoGrObject(tWindowControl* aControl = nullptr, bool aVisible = true,
                         tmultiobject* aObject = nullptr);
  ~tLogoGrObject() override;
  tLogoGrObject(const tLogoGrObject&) = delete;
  tLogoGrObject& operator=(const tLogoGrObject&) = delete;

  tWindowControl* control;  // freed with the parameter object (unless detached)
  tmultiobject* object;     // not counted

  // --- what the GUI thread keeps (also under Containers().grObjectEventLock on the up, enter,
  // leave and end paths) ---
  bool busy = false;
  bool pendingMouseUp = false;
  bool pendingLeave = false;
  bool pendingEnter = false;
  tMouseInput pendingUp;
  bool toolConsumedClick = false;
  bool moving = false;
  bool autoDragPending = false;
  bool resizing = false;
  int16_t savedCursor = 0;
  int32_t startCursorX = 0, startCursorY = 0;
  int32_t startA = 0, startB = 0;

  // --- what both sides read ---
  std::atomic<bool> movable{true};
  std::atomic<bool> resizable{true};
  std::atomic<bool> autoDrag{false};
  bool visible;          // applied when the object's creation finishes
  bool placed = false;   // the object is registered in its container

  // The frozen flag (the property frozen).
  bool Frozen() const { return node_->frozen.load(std::memory_order_acquire); }
  void SetFrozenFlag(bool on) { node_->frozen.store(on, std::memory_order_release); }
  // The last left-button press in control pixels (after AdjustClickPos).
  void ClickPos(int32_t& x, int32_t& y) const;
  void SetClickPos(int32_t x, int32_t y);

  // --- the virtual operations, in their order ---
  // The native window that parents controls created inside the object. Base: the control's.
  virtual void* ChildHostControl();
  virtual void ClickEvent();
  // The control used for events and coordinates. Base: control.
  virtual tWindowControl* Control() const;
  // Control pixels to Logo coordinates and back. Base: the same numbers (rounded half away).
  virtual void ControlToLogo(treal px, treal py, treal& x, treal& y) const;
  virtual void LogoToControl(treal x, treal y, int32_t& px, int32_t& py) const;
  // Logo coordinates to screen pixels and back, through Control's client pixels.
  virtual void LogoToScreen(treal x, treal y, int32_t& sx, int32_t& sy) const;
  virtual void ScreenToLogo(int32_t sx, int32_t sy, treal& x, treal& y) const;
  virtual void MouseDownEvent(const tMouseInput& in);
  virtual void MouseUpEvent(const tMouseInput& in);
  virtual void MouseMoveEvent(const tMouseInput& in);
  virtual void MouseLeaveEvent();
  virtual void MouseEnterEvent();
  // A windowless subclass keeps its own bounds.
  virtual void SetBounds(const tControlBounds& bounds);
  virtual tControlBounds GetBounds() const;
  virtual void SetBoundsRect(const tControlBounds&) {}
  virtual void CaptureMouse();
  virtual void ReleaseMouse();
  // Before a left-button event: turtles turn clickPos into their own terms. Base: nothing.
  virtual void AdjustClickPos() {}
  virtual void BringToFront();
  virtual void SendToBack();
  // The object's creation has finished: the control takes visible (in the GUI thread).
  virtual void ApplyVisible();
  // The object was registered in its container (loading: during a project load).
  virtual void Placed(bool loading);

  // --- on the GUI thread ---
  // Own frozen flag, else the frozen flags up the places that have parameter objects.
  bool IsFrozen() const;
  // An interactive move with the pointer at the control's centre, ending at the next mouse-up.
  void StartMove();
  // Dragging while the left button is held: the first drag step starts now.
  void StartAutoDrag();
  // The process of a control event ended (its done routine, on the GUI thread).
  void EventDone();
  // A move, resize or drag ends as a mouse-up would: the window lost the mouse or the control
  // went away from the screen. Nothing while none runs.
  void CancelTracking();
  // A move, resize or drag runs.
  bool Tracking() const { return moving || resizing || autoDragPending; }
  // Each number rounded half away from zero, saturated to 32 bits.
  static void RoundedPixels(treal x, treal y, int32_t& px, int32_t& py);
  // Whether (x, y) lies in the resize grip of a control of that size.
  static bool InGrip(int32_t width, int32_t height, int32_t x, int32_t y);

  // --- under the interpreter lock ---
  // The control is forgotten, not freed: its kind frees it. Its events stop coming here.
  void DetachControl();
  // The object ends before its parameter object: no event reaches it from now on.
  void ForgetObject();
  // The link to the place's frozen flag follows the object's place.
  void RefreshPlaceLink();
  // A windowless parameter object that leaves its screen: a move, resize or drag of it that
  // still runs ends in the GUI thread (capture and cursor come back).
  void CancelTrackingInGuiThread();
  const std::shared_ptr<tGrChainNode>& Node() const { return node_; }
  const char* ClassName() const override { return "tLogoGrObject"; }

 private:
  enum class tStartKind : uint8_t { event, toolAction, dragStep };
  // Starts a process for the event; an event without handler costs nothing (EventDone at
  // once).
  void StartEvent(tNameCode event);
  void StartProcess(tStartKind kind, tNameCode event);
  // The mouse entered or left: the event starts, or waits in its pending flag.
  void Crossing(bool& pendingThis, bool& pendingOther, tNameCode event);
  void BeginTracking(bool& flag, const tMouseInput* at, int16_t cursor, bool withCursor);
  void EndTracking();
  static void DoneRoutine(void* target, void* sender);
  // Unhooks the control in the GUI thread: from then on no event of it reaches this object.
  void DisconnectInGuiThread();

  std::shared_ptr<tGrChainNode> node_ = std::make_shared<tGrChainNode>();
  std::atomic<int64_t> clickPos_{0};
  // Set by the GUI thread while a move, resize or drag runs, so an end on another thread knows
  // whether the GUI thread has anything to end.
  std::atomic<bool> trackingMark_{false};
  // A drag move came while the last drag step ran: one more step follows it, so the object
  // ends under the pointer however fast the mouse went.
  bool dragMissed_ = false;
};

// Older name of the parameter object's base.
using tParamsObject = tLogoGrObject;
