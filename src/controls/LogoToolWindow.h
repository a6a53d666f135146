// The Logo class "ToolWindow": a strip docked to one side of a Logo window that holds buttons
// and other controls, like a toolbar. Its objects are containers: controls made in a tool
// window take its panel as their parent. Tool windows on one side are stacked from the edge
// inward by their order; turning one between a horizontal and a vertical side runs its
// onTurnToolBar handler, so the project can rearrange its buttons.
//
// The pattern of visible objects: the class object (tToolWindowPrototype), the Logo object
// (ttoolwindow) with its parameter object (tToolWindowParams) in the variable "@ToolWindow",
// and the panel (tlogotoolwindow), made, aligned and realigned in the GUI thread. The form that
// hosts tool windows lays them out (DockToolWindows) and puts its own client in what is left.
#pragma once
#include <QWidget>
#include <cstdint>

#include "world/objects/Container.h"

// The code of "@ToolWindow", the variable of a tool window's parameter object.
tNameCode ToolWindowVarCode();

// The sides a tool window is docked to (the values of the property align).
enum : int32_t { kAlignTop = 1, kAlignBottom = 2, kAlignLeft = 3, kAlignRight = 4 };
inline bool IsHorizontalSide(int32_t side) { return side == kAlignTop || side == kAlignBottom; }
inline bool IsVerticalSide(int32_t side) { return side == kAlignLeft || side == kAlignRight; }

// A host widget that lays its tool windows out itself sets this property true and does it on
// QEvent::LayoutRequest; other hosts get them laid out over their whole client area.
inline constexpr char kDocksToolWindows[] = "docksToolWindows";

// The panel: a strip with a 2-pixel sunken line along its top edge. GUI thread only.
class tlogotoolwindow : public QWidget {
  Q_OBJECT
 public:
  explicit tlogotoolwindow(QWidget* host);
  int32_t Align() const { return align_; }
  void SetAlign(int32_t side);
  // The order among the tool windows of its side; a tie with another is broken by moving that
  // one 0.0001 behind (kept as a double, so 2147483647 + k x 0.0001 stays distinct).
  double Order() const { return order_; }
  void SetOrder(double order) { order_ = order; }
  // The panel's align request: ties of its order are broken, then its host lays out again.
  void RequestAlign();

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Hidden (or going), the side closes up.
  void hideEvent(QHideEvent* event) override;

 private:
  // The tool windows of the same side with this order move behind it, each then placed too.
  void BreakTies(int32_t depth);
  int32_t align_ = kAlignTop;
  double order_ = 0;
};

// Lays the shown tool windows of the host out inside client, each side from the edge inward in
// increasing order (child order among equals): top and bottom across the client's width first,
// then left and right across the height left. Answers what remains of client.
QRect DockToolWindows(QWidget* host, const QRect& client);
// What the docked tool windows take of the host: the heights of the top and bottom ones and the
// widths of the left and right ones (the hidden ones too when asked).
QSize DockedToolWindowsExtent(QWidget* host, bool countHidden);

class tToolWindowParams : public tLogoGrObject {
 public:
  // Under the interpreter lock; the panel is made in the GUI thread, hidden, owned by the host
  // (a window of its own without one).
  tToolWindowParams(tmultiobject* object, bool visible, void* host, int32_t width, int32_t height,
                    int32_t order, int32_t align);
  const char* ClassName() const override { return "tToolWindowParams"; }
  // The panel while it lives; GUI thread only.
  tlogotoolwindow* Panel() const;
  // Controls made in the tool window stand on its panel.
  void* ChildHostControl() override;
  // Shown, the panel takes its place on its side.
  void ApplyVisible() override;
  // A new size: the side is laid out again with it.
  void SetBounds(const tControlBounds& bounds) override;

 private:
  static tWindowControl* MakeControl(void* host, int32_t width, int32_t height, int32_t order,
                                     int32_t align);
};

class ttoolwindow : public tcontainerobject {
 public:
  void InitTable() override;
  void ReadCreationParams() override;
  const char* ClassName() const override { return "ttoolwindow"; }
  tToolWindowParams* Params();
};

class tToolWindowPrototype : public tLogoControlPrototype {
 public:
  void InitTable() override;
  // Shown or hidden, the panel's side is laid out again and a hosted main window takes the
  // size it needs.
  void SetVisible(bool shown) override;
  const char* ClassName() const override { return "tToolWindowPrototype"; }
};

// Makes the class "ToolWindow" and names it in the main world object.
void RegisterToolWindowClass();
