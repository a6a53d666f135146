// A parameter object's window control over a QWidget: the widget's geometry, visibility,
// enabled state, hint and stacking, and its mouse events turned into the bridge's handlers
// (press, click before release, double click, move, enter, leave). Mouse tracking is on, so
// moves without a button are reported too. Everything on the GUI thread.
#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <string>

#include "world/objects/GrObject.h"

class QMouseEvent;

class tQtWindowControl : public QObject, public tWindowControl {
  Q_OBJECT
 public:
  // What the control reports to its bridge: every mouse event, or only what ends a move,
  // resize or drag (a widget that routes its own mouse events to the bridge).
  enum tReports : uint8_t { kAllEvents, kTrackingEnds };

  // On the GUI thread. The control takes the widget and frees it (Free); a widget its parent
  // ended meanwhile is simply gone.
  explicit tQtWindowControl(QWidget* widget, tReports reports = kAllEvents);
  ~tQtWindowControl() override;

  QWidget* Widget() const { return widget_; }

  tControlBounds Bounds() override;
  void SetBounds(const tControlBounds& bounds) override;
  bool OwnVisible() override;
  void SetOwnVisible(bool shown) override;
  bool Enabled() override;
  void SetEnabled(bool enabled) override;
  std::string HintText() override { return hint_; }
  bool HintEnabled() override { return hintEnabled_; }
  void SetHint(const std::string& text, bool enabled) override;
  void CaptureMouse() override;
  void ReleaseMouse() override;
  void BringToFront() override;
  void SendToBack() override;
  void ClientToScreen(int32_t x, int32_t y, int32_t& sx, int32_t& sy) override;
  void ScreenToClient(int32_t sx, int32_t sy, int32_t& x, int32_t& y) override;
  void SetBridge(tLogoGrObject* bridge) override { bridge_ = bridge; }
  // The bridge the events go to (nil: nobody); a widget that routes its own events asks it.
  tLogoGrObject* Bridge() const { return bridge_; }
  void* NativeHandle() override { return widget_.data(); }
  void Free() override;

  // The bridge's reading of a Qt mouse event.
  static tMouseInput MouseInput(const QMouseEvent& event);
  // The same from its parts: a windowless sprite's events (a turtle's) arrive so.
  static tMouseInput MouseInput(Qt::MouseButton button, Qt::MouseButtons held,
                                Qt::KeyboardModifiers keys, QPoint at, QPoint global);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> widget_;
  tReports reports_;
  tLogoGrObject* bridge_ = nullptr;
  std::string hint_;
  bool hintEnabled_ = false;
  // The press of a double click: its release is no click.
  bool noClickOnRelease_ = false;
};
