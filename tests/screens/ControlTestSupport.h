// Controls on real widgets, offscreen: the real world with its library, a place kind ("Place":
// a 400 by 300 window whose Logo origin is its centre, y growing upwards, so Logo [x y] is
// pixel [x + 200, 150 - y]) and a control kind ("Knob": a 50 by 50 widget in its place), the
// desktop on Qt, and primitives that let handlers report (note) and wait (waitflag).
//
// The test thread is the GUI thread. It runs Logo text as processes and waits for them while
// serving Qt's events and the GUI call queue; it never sleeps.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/processes/Processes.h"
#include "core/support/GuiCall.h"
#include "platform/QtGuiCalls.h"
#include "platform/QtWindowControl.h"
#include "screens/Desktop.h"
#include "tests/core/ProcessTestSupport.h"
#include "tests/platform/QtTestApp.h"
#include "tests/world/MainWorldTestSupport.h"
#include "world/objects/Container.h"
#include "world/prims/MainObj.h"
#include "world/project/Project.h"
#include "world/services/DesktopServices.h"
#include "world/services/WorldModel.h"

namespace controltest {

constexpr int kPlaceWidth = 400, kPlaceHeight = 300;
constexpr int kOriginX = kPlaceWidth / 2, kOriginY = kPlaceHeight / 2;
constexpr int kKnobSize = 50;

// --- what handlers report and wait for ---

class tKnobParams;

struct tSignals {
  std::mutex lock;
  std::vector<std::string> notes;
  tLogoEvent flags[4];
  std::vector<std::string> bridgeLog;  // GUI thread only
  std::set<tKnobParams*> knobs;        // under lock

  void Reset() {
    std::lock_guard<std::mutex> guard(lock);
    notes.clear();
    for (tLogoEvent& f : flags) f.Reset();
    bridgeLog.clear();
  }
  std::vector<std::string> Notes() {
    std::lock_guard<std::mutex> guard(lock);
    return notes;
  }
};

inline tSignals& Signals() {
  static auto* s = new tSignals;
  return *s;
}

// note value: the value's text joins the notes.
inline void NotePrim(tLogoStack& stack, int32_t count) {
  evaltest::tInputs in(stack, count);
  const std::string text = in[0] ? in[0]->DisplayText(false) : std::string();
  stack.Push(nullptr);
  std::lock_guard<std::mutex> guard(Signals().lock);
  Signals().notes.push_back(text);
}

// noteprocess: the running process's name joins the notes.
inline void NoteProcessPrim(tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  stack.Push(nullptr);
  tLogoprocess* p = CurrentProcess();
  std::lock_guard<std::mutex> guard(Signals().lock);
  Signals().notes.push_back(p ? p->name : std::string("?"));
}

// waitflag n: waits without the lock until the test raises flag n or the process is stopped.
inline void WaitFlagPrim(tLogoStack& stack, int32_t count) {
  evaltest::tInputs in(stack, count);
  const int n = std::clamp(in[0]->AsInteger(), 0, 3);
  stack.Push(nullptr);
  ReleaseLock(false);
  tLogoEvent::WaitAny({&Signals().flags[n], &CurrentProcess()->stopEvent}, -1);
  RegainLock(true);
}

// --- the place kind ---

class tPlaceParams : public tLogoGrObject {
 public:
  using tLogoGrObject::tLogoGrObject;
  void ControlToLogo(treal px, treal py, treal& x, treal& y) const override {
    x = px - kOriginX;
    y = kOriginY - py;
  }
  void LogoToControl(treal x, treal y, int32_t& px, int32_t& py) const override {
    RoundedPixels(x + kOriginX, kOriginY - y, px, py);
  }
};

inline tNameCode PlaceParamsCode() { return InternName("@placeparams"); }
inline tNameCode KnobParamsCode() { return InternName("@knobparams"); }

class tPlace : public tcontainerobject {
 public:
  void InitTable() override {
    tcontainerobject::InitTable();
    paramsCode = PlaceParamsCode();
  }
  void ReadCreationParams() override {
    tQtWindowControl* control = nullptr;
    CallInGuiThread([&] {
      auto* window = new QWidget;
      window->setGeometry(30, 40, kPlaceWidth, kPlaceHeight);
      control = new tQtWindowControl(window);
    });
    auto* params = new tPlaceParams(control, shownAtCreation, this);
    ownVarTable->Make(paramsCode, params, 0);
    ownVarTable->Make(BuiltinCodes().childdestination, tLogoInt::Create(int32_t(paramsCode)), 0);
  }
};

// --- the control kind ---

// Notes the mouse-ups that reach it while it is not busy, so a replay shows its x and y.
class tKnobParams : public tLogoGrObject {
 public:
  tKnobParams(tWindowControl* control, bool visible, tmultiobject* object)
      : tLogoGrObject(control, visible, object) {
    std::lock_guard<std::mutex> guard(Signals().lock);
    Signals().knobs.insert(this);
  }
  ~tKnobParams() override {
    std::lock_guard<std::mutex> guard(Signals().lock);
    Signals().knobs.erase(this);
  }
  void MouseUpEvent(const tMouseInput& in) override {
    if (!busy && !moving && !resizing)
      Signals().bridgeLog.push_back("up " + std::to_string(in.x) + " " + std::to_string(in.y));
    tLogoGrObject::MouseUpEvent(in);
  }
};

class tKnob : public tControlObject {
 public:
  void InitTable() override {
    tControlObject::InitTable();
    paramsCode = KnobParamsCode();
  }
  void ReadCreationParams() override {
    int32_t x = 0, y = 0;
    InitialPosition(x, y);
    // A knob without a place that converts stands in a window of its own.
    QWidget* parent = nullptr;
    if (place)
      if (tLogoGrObject* d = ChildDestinationParams(place))
        parent = static_cast<QWidget*>(d->ChildHostControl());
    tQtWindowControl* control = nullptr;
    CallInGuiThread([&] {
      auto* widget = new QWidget(parent);
      widget->setGeometry(x, y, kKnobSize, kKnobSize);
      control = new tQtWindowControl(widget);
    });
    ownVarTable->Make(paramsCode, new tKnobParams(control, shownAtCreation, this), 0);
  }
};

template <class TInstance>
class tKind : public tLogoControlPrototype {
 public:
  void InitTable() override {
    tLogoControlPrototype::InitTable();
    instanceClass = &NewOfClass<TInstance>;
  }
};

// The place's mousepos: where the pointer is, in the place's Logo coordinates.
inline void PlaceMousePos(void* self, int32_t count) {
  tLogoStack& stack = CurrentValueStack();
  stack.DropN(count);
  tLogoGrObject* place = CurrentParams(static_cast<tmultiobject*>(self));
  treal x = 0, y = 0;
  CallInGuiThread([&] {
    int32_t sx = 0, sy = 0;
    DesktopServices().PointerPos(sx, sy);
    int32_t px = 0, py = 0;
    place->Control()->ScreenToClient(sx, sy, px, py);
    place->ControlToLogo(px, py, x, y);
  });
  stack.Push(MakeRealPointList(x, y));
}

}  // namespace controltest

class ControlsTest : public ::testing::Test, protected proctest::tLogoTextRuns {
 protected:
  static void SetUpTestSuite() { worldtest::PrepareMainWorldSuite(); }

  void SetUp() override {
    calls_ = new TQtGuiCalls(TestApplication());
    InitProcesses();
    controltest::Signals().Reset();
    gWorldServices.Install(&WorldModel());
    gDesktopServices.Install(&QtDesktop());
    InitThreadState(nullptr, nullptr, nullptr, nullptr);
    ProjectLoader().projectChanged = 0;
    {
      tInterpreterLockGuard lock;
      world_ = CreateMainObject();
      CurrentThreadState().currentObject = world_;
      AddPrim("note", 1, &controltest::NotePrim);
      AddPrim("noteprocess", 0, &controltest::NoteProcessPrim);
      AddPrim("waitflag", 1, &controltest::WaitFlagPrim);
      place_ = MakeKind<controltest::tPlace>("Place", controltest::PlaceParamsCode());
      static const tPrimEntry kMousePos[] = {
          {0, "mousepos", Bound<&controltest::PlaceMousePos, 0>}};
      RegisterPrimTable(place_->table, kMousePos, place_);
      RegisterControlRoutines(place_, true);
      knob_ = MakeKind<controltest::tKnob>("Knob", controltest::KnobParamsCode());
      RegisterControlRoutines(knob_, true);
    }
    Ok("new \"Place [name p1]");
    Ok("ask \"p1 [showme]");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(PlaceWidget()));
  }

  void TearDown() override {
    for (tLogoEvent& f : controltest::Signals().flags) f.Set();
    AllThreads().StopAll(true);
    WaitIdle();
    ReapEndedProcesses();
    EXPECT_EQ(AllThreads().Count(), 0);
    {
      tInterpreterLockGuard lock;
      SetActiveToolButton(nullptr);
      DestroyMainObject();
      ClearPendingProperties();
    }
    EXPECT_TRUE(controltest::Signals().knobs.empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QtDesktop().SetScreenCursor(0);
    DoneThreadState();
    gDesktopServices.Install(nullptr);
    gWorldServices.Install(nullptr);
    delete calls_;
    calls_ = nullptr;
  }

  template <class TInstance>
  tLogoControlPrototype* MakeKind(const std::string& name, tNameCode paramsCode) {
    tLogoStack& stack = CurrentValueStack();
    stack.Push(world_);
    auto* kind = CreateObjectOf<controltest::tKind<TInstance>>(stack, name, 1);
    kind->paramsCode = paramsCode;
    world_->RegisterName(name, kind, 0);
    return kind;
  }

  void AddPrim(const std::string& name, int32_t defpar, evaltest::tPrimRoutine routine) {
    world_->table->Replace(new evaltest::tTestPrim(InternName(name), etFun, 0, defpar, routine));
  }

  // Not testing::Test's own Run.
  using proctest::tLogoTextRuns::Run;
  tlogoobject* TextWorld() override { return world_; }
  void WaitForEnd(tLogoprocess& process) override {
    TQtGuiCalls::WaitUntil([&] { return process.endedEvent.IsSet(); });
  }
  // What the text prints, without the line end.
  std::string Print(const std::string& text) { return Printed("print " + text); }

  // A named object of the world, or of the place p1.
  tmultiobject* Obj(const std::string& name) {
    if (tmultiobject* o = world_->LookupChild(InternName(name))) return o;
    tmultiobject* p1 = world_->LookupChild(InternName("p1"));
    return p1 ? p1->LookupChild(InternName(name)) : nullptr;
  }
  static tLogoGrObject* ParamsOf(tmultiobject* object) {
    auto* c = dynamic_cast<tControlObject*>(object);
    return c ? dynamic_cast<tLogoGrObject*>(c->OwnParams()) : nullptr;
  }
  QWidget* PlaceWidget() {
    return static_cast<tQtWindowControl*>(ParamsOf(Obj("p1"))->control)->Widget();
  }
  // A knob made in the place p1 with the given extra parameters.
  QWidget* MakeKnob(const std::string& name, const std::string& more = std::string()) {
    Ok("new \"Knob [name " + name + " myPlace p1 " + more + "]");
    tmultiobject* knob = Obj(name);
    if (!knob) {
      ADD_FAILURE() << "no knob " << name;
      return nullptr;
    }
    tLogoGrObject* params = ParamsOf(knob);
    return params ? static_cast<tQtWindowControl*>(params->control)->Widget() : nullptr;
  }
  tLogoGrObject* KnobParams(const std::string& name) { return ParamsOf(Obj(name)); }

  // Every knob's events have ended and no process runs: the bridge's busy flag goes last.
  void WaitIdle() {
    TQtGuiCalls::WaitUntil([&] {
      if (AllThreads().Count() != 0) return false;
      std::lock_guard<std::mutex> guard(controltest::Signals().lock);
      for (controltest::tKnobParams* p : controltest::Signals().knobs)
        if (p->busy) return false;
      return true;
    });
  }
  // Until the handlers have noted n times.
  void WaitNotes(size_t n) {
    TQtGuiCalls::WaitUntil([&] { return controltest::Signals().Notes().size() >= n; });
  }
  static std::vector<std::string> Notes() { return controltest::Signals().Notes(); }
  static void RaiseFlag(int n) { controltest::Signals().flags[n].Set(); }

  // --- mouse events on a widget, with the screen position they carry ---
  static QPoint Global(QWidget* w, QPoint p) { return w->mapToGlobal(p); }
  static void Mouse(QWidget* w, QEvent::Type type, QPoint local, QPoint global,
                    Qt::MouseButton button, Qt::MouseButtons held,
                    Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(local), QPointF(global), button, held, keys);
    QCoreApplication::sendEvent(w, &e);
  }
  // A move of the pointer to the screen point (the pointer follows), buttons held.
  static void MoveTo(QWidget* w, QPoint global, Qt::MouseButtons held,
                     Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QCursor::setPos(global);
    Mouse(w, QEvent::MouseMove, w->mapFromGlobal(global), global, Qt::NoButton, held, keys);
  }
  static void Enter(QWidget* w) {
    QEnterEvent e(QPointF(1, 1), QPointF(Global(w, {1, 1})), QPointF(Global(w, {1, 1})));
    QCoreApplication::sendEvent(w, &e);
  }
  static void Leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
  }

  TQtGuiCalls* calls_ = nullptr;
  tMainLogoObject* world_ = nullptr;
  tLogoControlPrototype* place_ = nullptr;
  tLogoControlPrototype* knob_ = nullptr;
};
