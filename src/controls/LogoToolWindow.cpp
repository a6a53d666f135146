/*
 * Docks tool windows as strips along the four sides of a host widget and gives Logo the class that
 * makes and controls them. A panel only stores its side and order; a change shows after
 * RequestAlign, which separates equal orders and then has the host laid out. The layout ends in
 * DockToolWindows, which places the panels and returns the free rectangle, either called by the
 * host itself or from here. Property commands run in the Logo process and reach the panel through
 * InPanel on the GUI thread.
 */
#include "controls/LogoToolWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "controls/ControlsLayer.h"
#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/support/GuiCall.h"
#include "core/tables/InitLists.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "platform/QtWindowControl.h"
#include "world/prims/Environment.h"
#include "world/prims/QueryPrims.h"
#include "world/services/WindowServices.h"

namespace {

// Used when no size is given. Only one of the two matters once docked: the height on a horizontal
// side, the width on a vertical one.
constexpr int32_t kDefaultWidth = 100, kDefaultHeight = 34;
// Small enough that rounding in GetOrder brings back the whole number: 3.0002 still answers 3.
constexpr double kTieStep = 0.0001;

// The tool windows of a host.
std::vector<tlogotoolwindow*> ToolWindowsOf(QWidget* host) {
  std::vector<tlogotoolwindow*> panels;
  if (!host) return panels;
  // Only direct children count. They come in the host's child order, which is also the order the
  // stable sort in DockToolWindows keeps for equal panels.
  for (QObject* child : host->children())
    if (auto* panel = qobject_cast<tlogotoolwindow*>(child)) panels.push_back(panel);
  return panels;
}

// Shown on the host and at least a pixel each way: what lies on a side.
bool Docked(const tlogotoolwindow* panel, bool countHidden) {
  // isHidden tells whether the panel itself was hidden, so a panel that is to be shown still
  // counts while its host is not on screen yet.
  return (countHidden || !panel->isHidden()) && panel->width() >= 1 && panel->height() >= 1;
}

// A host that does not lay its tool windows out itself gets them over its client area, again
// whenever it is resized.
class tToolDock : public QObject {
 public:
  // The host is the QObject parent, so the filter is deleted along with it.
  explicit tToolDock(QWidget* host) : QObject(host) { host->installEventFilter(this); }
  static void LayOut(QWidget* host) {
    if (!host->findChild<tToolDock*>(QString(), Qt::FindDirectChildrenOnly)) new tToolDock(host);
    DockToolWindows(host, host->rect());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && watched == parent())
      DockToolWindows(static_cast<QWidget*>(watched), static_cast<QWidget*>(watched)->rect());
    // False lets the host go on to handle the event itself.
    return false;
  }
};

void LayOutHost(QWidget* host) {
  if (!host) return;
  // A host with this property does its own layout and is only asked for it. sendEvent delivers at
  // once, so the panels are in place when this returns, unlike with a posted event; the event can
  // therefore live on the stack.
  if (host->property(kDocksToolWindows).toBool()) {
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(host, &request);
  } else {
    tToolDock::LayOut(host);
  }
}

tmultiobject* CurrentObject() { return AsMultiObject(CurrentThreadState().currentObject); }

// The parameter object of the current object's tool window; erInitToolWindow (89) without one.
tToolWindowParams* CurrentToolWindow() {
  return GetWhoParamsWithControl<tToolWindowParams>(ToolWindowVarCode(), erInitToolWindow);
}

template <class F>
void InPanel(tToolWindowParams* params, F&& f) {
  // Captures by reference are good here because callers continue only after f has run. Without a
  // panel f is skipped, so variables that f would fill need a sensible start value, such as
  // kAlignTop in GetAlign.
  CallInGuiThread([&] {
    if (tlogotoolwindow* panel = params->Panel()) f(panel);
  });
}

// --- the properties ---

void GetAlign(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    int32_t side = kAlignTop;
    InPanel(CurrentToolWindow(), [&](tlogotoolwindow* panel) { side = panel->Align(); });
    return AlignmentToWord(side);
  });
}

void SetAlign(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    // Converted before the tool window is looked up or touched, so a bad word leaves the panel as
    // it was.
    const int32_t side = ValueToAlignment(v);
    tToolWindowParams* params = CurrentToolWindow();
    int32_t was = kAlignTop;
    bool shown = false;
    // The old side and the visibility are read together before anything changes; the first decides
    // whether this is a turn, the second whether to show the panel again at the end.
    InPanel(params, [&](tlogotoolwindow* panel) {
      was = panel->Align();
      shown = !panel->isHidden();
    });
    // From top to bottom is no turn, since the strip stays horizontal; from top to left is one,
    // since its contents now have to run downwards.
    const bool turns = (IsHorizontalSide(was) && IsVerticalSide(side)) ||
                       (IsVerticalSide(was) && IsHorizontalSide(side));
    if (!turns) {
      InPanel(params, [&](tlogotoolwindow* panel) {
        panel->SetAlign(side);
        panel->RequestAlign();
      });
      return nullptr;
    }
    // Turned between a horizontal and a vertical side: hidden while the project rearranges it.
    InPanel(params, [&](tlogotoolwindow* panel) {
      // Hidden before the side changes, so the panel is not seen on the new side with its old
      // arrangement. BreakTies leaves a hidden panel alone, so equal orders on the new side are
      // settled only by the RequestAlign after show.
      panel->hide();
      panel->SetAlign(side);
      panel->RequestAlign();
    });
    if (tmultiobject* object = CurrentObject()) {
      // Keeps the object in memory while its handler runs, even if the handler erases it.
      tRefHolder hold(object);
      // Runs between the GUI calls and not inside one, and is waited for, so the panel comes back
      // only after the handler has finished.
      RunEventAndWait(object, BuiltinCodes().onTurnToolBar);
    }
    // A panel that was hidden before the turn stays hidden.
    if (shown)
      InPanel(params, [&](tlogotoolwindow* panel) {
        panel->show();
        panel->RequestAlign();
      });
    return nullptr;
  });
}

void GetOrder(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    double order = 0;
    InPanel(CurrentToolWindow(), [&](tlogotoolwindow* panel) { order = panel->Order(); });
    // Rounded half away from zero: a tie moved behind by 0.0001 still answers its order.
    return NewLogoInt(int32_t(std::clamp<double>(std::round(order), 0, INT32_MAX)));
  });
}

void SetOrder(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    if (!v) RaiseCode(erExpectNumber);
    const int32_t order = v->AsIntegerInRange(0, INT32_MAX);
    InPanel(CurrentToolWindow(), [&](tlogotoolwindow* panel) {
      // This panel keeps exactly the order given and the others make way: if another panel on the
      // side already has 2, setting 2 here moves that one to 2.0001.
      panel->SetOrder(order);
      panel->RequestAlign();
    });
    return nullptr;
  });
}

// allof: the objects of the tool window that are the class or descend from it.
void AllOf(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    tmultiobject* current = CurrentObject();
    // Called only for its error when the current object has no tool window; the result is not
    // needed.
    CurrentToolWindow();
    return AllOfClass(current, v);
  });
}

const tmultiobject::tRoutineProperty kProperties[] = {
    {kRowAlign, &GetAlign, &SetAlign},
    {kRowOrder, &GetOrder, &SetOrder},
};

const tPrimEntry kCommands[] = {
    {0, "allof", Bound<&AllOf, 1>},
};

}  // namespace

tNameCode ToolWindowVarCode() {
  // Interned on the first call and kept in the controls layer; 0 stands for not yet interned.
  if (!ControlsLayer().toolWindowCode) ControlsLayer().toolWindowCode = InternName("@ToolWindow");
  return ControlsLayer().toolWindowCode;
}

// ============================================================================================
// The panel and its side.

tlogotoolwindow::tlogotoolwindow(QWidget* host) : QWidget(host) {
  setObjectName("toolwindow");
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
}

// Only stores the side. Nothing moves until RequestAlign.
void tlogotoolwindow::SetAlign(int32_t side) { align_ = side; }

void tlogotoolwindow::paintEvent(QPaintEvent*) {
  // The separator: a lowered line 2 pixels high along the top, as wide as the strip.
  QPainter painter(this);
  painter.fillRect(QRect(0, 0, width(), 1), palette().color(QPalette::Dark));
  painter.fillRect(QRect(0, 1, width(), 1), palette().color(QPalette::Light));
}

void tlogotoolwindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The remaining panels close the gap as soon as this one is hidden, without the caller having to
  // ask.
  LayOutHost(parentWidget());
}

// Makes the orders on one side distinct by moving the others behind this panel. A moved panel may
// land on another's order, so it breaks its own ties in turn. With A, B and C all at 0 and A
// asking, B goes to 0.0001; then C goes there too and pushes B on to 0.0002.
void tlogotoolwindow::BreakTies(int32_t depth) {
  if (isHidden() || align_ < kAlignTop || align_ > kAlignRight) return;
  const std::vector<tlogotoolwindow*> siblings = ToolWindowsOf(parentWidget());
  const int32_t bound = int32_t(siblings.size());
  // The number of tool windows on the host limits the recursion.
  if (depth > bound) return;
  std::vector<double> lower;
  for (tlogotoolwindow* s : siblings)
    if (s != this && Docked(s, false) && s->align_ == align_ && s->order_ < order_)
      lower.push_back(s->order_);
  for (tlogotoolwindow* s : siblings) {
    // Only shown panels on the same side with exactly the same order are ties; a hidden one is
    // left until it is shown and asks for alignment.
    if (s == this || !Docked(s, false) || s->align_ != align_ || s->order_ != order_) continue;
    // The smallest step behind this one that none of the lower ones has.
    int32_t k = 1;
    while (k < bound && std::find(lower.begin(), lower.end(), order_ + k * kTieStep) != lower.end())
      ++k;
    s->order_ = order_ + k * kTieStep;
    s->BreakTies(depth + 1);
  }
}

void tlogotoolwindow::RequestAlign() {
  // Ties are broken first, since the layout sorts by the orders that this step changes.
  BreakTies(0);
  LayOutHost(parentWidget());
}

// Top and bottom strips take the full width first; left and right ones share the height that
// remains. On each side the lowest order lies nearest the edge. With a client of 200 by 100, a top
// strip 20 high and a left one 30 wide, the left strip gets y 20 and height 80, and the rest
// returned is 170 by 80 at (30, 20).
QRect DockToolWindows(QWidget* host, const QRect& client) {
  std::vector<tlogotoolwindow*> sides[5];
  for (tlogotoolwindow* panel : ToolWindowsOf(host))
    if (Docked(panel, false) && panel->Align() >= kAlignTop && panel->Align() <= kAlignRight)
      sides[panel->Align()].push_back(panel);
  for (auto& side : sides)
    std::stable_sort(side.begin(), side.end(), [](tlogotoolwindow* a, tlogotoolwindow* b) {
      return a->Order() < b->Order();
    });
  QRect rest = client;
  for (tlogotoolwindow* p : sides[kAlignTop]) {
    p->setGeometry(rest.left(), rest.top(), rest.width(), p->height());
    rest.setTop(rest.top() + p->height());
  }
  for (tlogotoolwindow* p : sides[kAlignBottom]) {
    // QRect::bottom is the last row inside, one less than top plus height, hence the + 1. In a
    // client 100 high bottom is 99, so a strip 20 high starts at 80 and the new bottom is 79.
    p->setGeometry(rest.left(), rest.bottom() + 1 - p->height(), rest.width(), p->height());
    rest.setBottom(rest.bottom() - p->height());
  }
  for (tlogotoolwindow* p : sides[kAlignLeft]) {
    // Strips higher than the client together leave a negative height, which is cut to 0 for the
    // panel.
    p->setGeometry(rest.left(), rest.top(), p->width(), std::max(rest.height(), 0));
    rest.setLeft(rest.left() + p->width());
  }
  for (tlogotoolwindow* p : sides[kAlignRight]) {
    p->setGeometry(rest.right() + 1 - p->width(), rest.top(), p->width(),
                   std::max(rest.height(), 0));
    rest.setRight(rest.right() - p->width());
  }
  // Strips that take more than there is leave a negative size; the caller gets 0 instead.
  if (rest.width() < 0) rest.setWidth(0);
  if (rest.height() < 0) rest.setHeight(0);
  return rest;
}

QSize DockedToolWindowsExtent(QWidget* host, bool countHidden) {
  int width = 0, height = 0;
  for (tlogotoolwindow* panel : ToolWindowsOf(host)) {
    if (!Docked(panel, countHidden)) continue;
    // Horizontal strips are stacked and add height, vertical ones stand side by side and add
    // width. Two top strips of 34 and a left one of 50 give 50 by 68. A panel on neither kind of
    // side adds nothing.
    if (IsHorizontalSide(panel->Align()))
      height += panel->height();
    else if (IsVerticalSide(panel->Align()))
      width += panel->width();
  }
  return {width, height};
}

// ============================================================================================
// The parameter object.

tWindowControl* tToolWindowParams::MakeControl(void* host, int32_t width, int32_t height,
                                               int32_t order, int32_t align) {
  // This is a static function because it runs while the base class is being constructed, before
  // the parameter object itself is complete.
  tWindowControl* control = nullptr;
  CallInGuiThread([&] {
    auto* panel = new tlogotoolwindow(static_cast<QWidget*>(host));
    // A child made before its host is shown would otherwise appear together with the host. It
    // stays hidden until visibility is applied.
    panel->hide();
    panel->move(0, 0);
    // A size that is not positive both ways is ignored and the widget keeps its own.
    if (width > 0 && height > 0) panel->resize(width, height);
    panel->SetAlign(align);
    panel->SetOrder(order);
    control = new tQtWindowControl(panel);
  });
  return control;
}

tToolWindowParams::tToolWindowParams(tmultiobject* object, bool visible, void* host,
                                     int32_t width, int32_t height, int32_t order, int32_t align)
    : tLogoGrObject(MakeControl(host, width, height, order, align), visible, object) {}

tlogotoolwindow* tToolWindowParams::Panel() const {
  auto* c = dynamic_cast<tQtWindowControl*>(control);
  // Null when there is no control of this kind or its widget is not a tool window, which is the
  // case InPanel tests for.
  return c ? qobject_cast<tlogotoolwindow*>(c->Widget()) : nullptr;
}

void* tToolWindowParams::ChildHostControl() {
  void* panel = nullptr;
  // Objects inside the tool window get the panel as their host, so they move and hide with it.
  CallInGuiThread([&] { panel = Panel(); });
  return panel;
}

void tToolWindowParams::ApplyVisible() {
  const bool shown = visible;
  CallInGuiThread([&] {
    tlogotoolwindow* panel = Panel();
    if (!panel) return;
    panel->setVisible(shown);
    // Asked for when showing as well as when hiding: a panel that appears has to settle ties and
    // take its strip from the others.
    panel->RequestAlign();
  });
}

void tToolWindowParams::SetBounds(const tControlBounds& bounds) {
  // The base sets the bounds first, then the layout corrects them. DockToolWindows keeps just the
  // thickness of the strip; position and length come from the host.
  tLogoGrObject::SetBounds(bounds);
  if (tlogotoolwindow* panel = Panel()) panel->RequestAlign();
}

// ============================================================================================
// The Logo object.

void ttoolwindow::InitTable() {
  tcontainerobject::InitTable();
  instanceClass = &NewOfClass<ttoolwindow>;
  paramsCode = ToolWindowVarCode();
  onPageOnly = false;
  RegisterContainerPrimitives(table, this);
}

tToolWindowParams* ttoolwindow::Params() {
  return dynamic_cast<tToolWindowParams*>(OwnParams());
}

void ttoolwindow::ReadCreationParams() {
  // A tool window has no position of its own: the one given is read and dropped.
  int32_t x = 0, y = 0;
  // Still called although the result is unused, so that a position in the creation list is
  // consumed.
  InitialPosition(x, y);
  int32_t width = kDefaultWidth, height = kDefaultHeight;
  InitialSize(width, height);
  // Order and side are read before the panel is made, so the constructor gets final values.
  // Without them the panel goes to the top with order 0.
  tRefHolder order(TakeRowValue(kRowOrder));
  const int32_t n = order.get() ? order.get()->AsIntegerInRange(0, INT32_MAX) : 0;
  tRefHolder align(TakeRowValue(kRowAlign));
  const int32_t side = align.get() ? ValueToAlignment(align.get()) : kAlignTop;
  void* host = place ? place->ToolWindowHostControl() : nullptr;
  auto* params = new tToolWindowParams(this, shownAtCreation, host, width, height, n, side);
  // Holds the new object until Make has stored it in the object's variable.
  tRefHolder hold(params);
  ownVarTable->Make(ToolWindowVarCode(), params, 0);
}

// ============================================================================================
// The class object.

void tToolWindowPrototype::InitTable() {
  // The base comes first because the loop below removes properties that it may have entered.
  tLogoControlPrototype::InitTable();
  // A tool window stands on its side, never at a position.
  for (uint8_t row : {kRowAPos, kRowPos})
    if (ownVarTable->Lookup(PropertyRows()[row].mainCode)) RemoveProperty(row);
  instanceClass = &NewOfClass<ttoolwindow>;
  paramsCode = ToolWindowVarCode();
  onPageOnly = false;
  AddRoutineProperties(kProperties);
  RegisterWindowCoordinatePrimitives(table, this);
  RegisterPrimTable(table, kCommands, this);
  ownVarTable->Define(BuiltinCodes().childdestination,
                      tLogoInt::Create(int32_t(ToolWindowVarCode())));
  DefineVar(BuiltinCodes().namePrefix, tLogoString::Create(GetDictWord("prefix", "toolwindow")));
  paramsToMove = tparamstomove::Create(
      ownVarTable, {kRowShown, kRowSize, kRowWidth, kRowHeight, kRowOrder, kRowAlign}, {kRowHint});
}

void tToolWindowPrototype::SetVisible(bool shown) {
  // Looked up before the GUI call, so a missing tool window raises its error in the calling
  // process.
  tToolWindowParams* params = CurrentToolWindow();
  InPanel(params, [&](tlogotoolwindow* panel) {
    panel->setVisible(shown);
    panel->RequestAlign();
  });
  // Comes after the panel has been laid out, since showing or hiding a strip changes the room left
  // for the pages.
  WindowServices().FitMainWindowToPages();
}

void RegisterToolWindowClass() {
  // Interns the variable's name before the class is made, whose InitTable uses the code.
  ToolWindowVarCode();
  MakeBuiltinClass<tToolWindowPrototype>("toolwindow");
}
