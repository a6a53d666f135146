// Real processes in tests: a world with a few primitives that let Logo code signal the test
// (marks, counters), wait (timed and on gates the test opens) and call into the process unit.
//
// The test thread is not a process: it touches Logo values only while it holds the
// interpreter lock, and it ends every process before the world goes.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/processes/Processes.h"
#include "core/services/CoreWindowServices.h"
#include "core/services/WorldServices.h"
#include "core/support/GuiCall.h"
#include "tests/core/EvalTestSupport.h"
#include "tests/core/ThreadCount.h"

namespace proctest {

constexpr int kSlots = 10;
// Generous bound for anything the test waits for: never reached unless something is broken.
constexpr int64_t kLongWaitMs = 60000;

struct tSignals {
  tLogoEvent marks[kSlots];
  tLogoEvent gates[kSlots];
  std::atomic<int32_t> counters[kSlots];
  int32_t targets[kSlots];
  tLogoEvent reached[kSlots];
  tlogoobject* objects[kSlots];
  tNameCode eventCode = 0;
  std::atomic<bool> stopResult{false};
  std::atomic<uint8_t> erasedOwn{0};
  std::atomic<tNameCode> erasedAddressee{0};
  std::atomic<bool> guiCallOnGui{false};
  // What the probe saw of its thread state.
  tLogoTab* contextTable = nullptr;
  int32_t askCount = -1;
  tlogoobject* assocWindow = nullptr;
  tlogoobject* currentObject = nullptr;
  std::thread::id guiThread;

  void Reset() {
    for (int i = 0; i < kSlots; ++i) {
      marks[i].Reset();
      gates[i].Reset();
      counters[i] = 0;
      targets[i] = 1;
      reached[i].Reset();
      objects[i] = nullptr;
    }
    eventCode = 0;
    stopResult = false;
    erasedOwn = 0;
    erasedAddressee = 0;
    guiCallOnGui = false;
    contextTable = nullptr;
    askCount = -1;
    assocWindow = nullptr;
    currentObject = nullptr;
    guiThread = std::this_thread::get_id();
  }
};

inline tSignals& Signals() {
  static tSignals* s = new tSignals;
  return *s;
}

inline int Slot(tlogoobject* v) {
  int n = v->AsInteger();
  return n < 0 ? 0 : n >= kSlots ? kSlots - 1 : n;
}

// mark n: sets the test's event n.
inline void MarkPrim(tLogoStack& stack, int32_t count) {
  evaltest::tInputs in(stack, count);
  Signals().marks[Slot(in[0])].Set();
  stack.Push(nullptr);
}

// count n: adds 1 to counter n; its event is set once the counter reaches its target.
inline void CountPrim(tLogoStack& stack, int32_t count) {
  evaltest::tInputs in(stack, count);
  const int n = Slot(in[0]);
  if (++Signals().counters[n] >= Signals().targets[n]) Signals().reached[n].Set();
  stack.Push(nullptr);
}

// sleepunits n: the timed wait of the process unit.
inline void SleepPrim(tLogoStack& stack, int32_t count) {
  evaltest::tInputs in(stack, count);
  const int32_t units = in[0]->AsInteger();
  stack.Push(nullptr);
  SleepUnlocked(units);
}

// waitgate n: waits without the lock until the test opens gate n or the process is stopped.
inline void WaitGatePrim(tLogoStack& stack, int32_t count) {
  evaltest::tInputs in(stack, count);
  const int n = Slot(in[0]);
  stack.Push(nullptr);
  ReleaseLock(false);
  tLogoEvent::WaitAny({&Signals().gates[n], &CurrentProcess()->stopEvent}, -1);
  RegainLock(true);
}

// Waits without the lock, deaf to the stop, until the test opens the gate; then takes the lock
// again and, when endIfStopped, ends there if the process was stopped meanwhile.
inline void WaitDeafAtGate(tLogoStack& stack, int32_t count, bool endIfStopped) {
  evaltest::tInputs in(stack, count);
  const int n = Slot(in[0]);
  stack.Push(nullptr);
  ReleaseLock(false);
  Signals().gates[n].Wait();
  RegainLock(endIfStopped);
}
// waitgatehard n: as waitgate, but deaf to the stop until the gate opens.
inline void WaitGateHardPrim(tLogoStack& stack, int32_t count) {
  WaitDeafAtGate(stack, count, true);
}
// waitgatequiet n: as waitgatehard, and a stop meanwhile does not end it when the gate opens:
// the process goes on to its next yield point.
inline void WaitGateQuietPrim(tLogoStack& stack, int32_t count) {
  WaitDeafAtGate(stack, count, false);
}

// blockloop n [code]: the code's block entered once and run pass after pass, as the loop
// primitives do.
inline void BlockLoopPrim(tLogoStack& stack, int32_t count) {
  evaltest::tInputs in(stack, count);
  const int32_t passes = in[0]->AsInteger();
  tlogoobject* code = in[1];
  stack.Push(nullptr);
  tBlockLoop loop(code->Compile(kCompileLine));
  for (int32_t i = 0; i < passes; ++i) loop.RunPass();
}

// pushobj n [code]: runs the code with the test's object n as the addressee.
inline void PushObjPrim(tLogoStack& stack, int32_t count) {
  evaltest::tInputs in(stack, count);
  tlogoobject* object = Signals().objects[Slot(in[0])];
  tlogoobject* code = in[1];
  WithPushedWho(object, [code] { RunValue(code); });
  stack.Push(nullptr);
}

// stopbyname name
inline void StopByNamePrim(tLogoStack& stack, int32_t count) {
  evaltest::tInputs in(stack, count);
  const std::string name = in[0]->DisplayText(false);
  stack.Push(nullptr);
  Signals().stopResult = AllThreads().StopByName(name);
}

// detachobj n erasing: the process list forgets the test's object n.
inline void DetachPrim(tLogoStack& stack, int32_t count) {
  evaltest::tInputs in(stack, count);
  tlogoobject* object = Signals().objects[Slot(in[0])];
  const bool erasing = in[1]->AsInteger() != 0;
  stack.Push(nullptr);
  ThreadState& state = CurrentThreadState();
  state.erasing = erasing ? 1 : 0;
  state.erasedOwnObject = 0;
  state.erasedAddressee = 0;
  AllThreads().DetachObject(object);
  Signals().erasedOwn = state.erasedOwnObject;
  Signals().erasedAddressee = state.erasedAddressee;
  state.erasing = 0;
  state.erasedAddressee = 0;
}

// waitevent n: runs the test's event of object n as a process and waits for its end.
inline void WaitEventPrim(tLogoStack& stack, int32_t count) {
  evaltest::tInputs in(stack, count);
  tlogoobject* object = Signals().objects[Slot(in[0])];
  stack.Push(nullptr);
  RunEventAndWait(object, Signals().eventCode);
}

// guicall: a routine run through the GUI call queue notes whether it ran on the GUI thread.
inline void GuiCallPrim(tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  stack.Push(nullptr);
  RunInMainThread(
      [](void*) { Signals().guiCallOnGui = std::this_thread::get_id() == Signals().guiThread; },
      nullptr);
}

// probe: notes the thread state's context table, ask list size, associated window.
inline void ProbeStatePrim(tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  stack.Push(nullptr);
  ThreadState& state = CurrentThreadState();
  Signals().contextTable = state.contextTable;
  Signals().askCount = state.askList ? state.askList->count : -1;
  Signals().assocWindow = state.assocWindow;
  Signals().currentObject = state.currentObject;
}

// Records what processes report.
class tRecordingCommander : public Icommander {
 public:
  struct Report {
    int code = -1;  // -1: not a Logo error
    std::string procName;
    std::string placeName;
    tlogoobject* placeObject = nullptr;
    tInprocType placeKind = ipNone;
  };

  void ShowError(const std::exception& e) override {
    Report r;
    if (auto* logo = dynamic_cast<const eLogoException*>(&e)) {
      r.code = logo->code;
      r.procName = logo->procName;
      r.placeName = logo->placeName;
      r.placeObject = logo->placeObject;
      r.placeKind = logo->placeKind;
    }
    std::lock_guard<std::mutex> guard(lock_);
    reports_.push_back(r);
  }
  void PrintText(const std::string& text) override {
    std::lock_guard<std::mutex> guard(lock_);
    printed_ += text;
  }
  void ShowStatus(const std::string&) override {}
  void ReadLine(int, std::string&, void (*)(tlogoobject*), tlogoobject*) override {}
  void ClearText() override {}
  bool HidesProgress() override { return true; }
  void AbortInput() override { ++aborts_; }

  std::vector<Report> Reports() {
    std::lock_guard<std::mutex> guard(lock_);
    return reports_;
  }
  // What was printed and the first Logo error reported since the last take (-1: none).
  std::string TakePrinted(int& error) {
    std::lock_guard<std::mutex> guard(lock_);
    std::string out = std::move(printed_);
    printed_.clear();
    error = reports_.empty() ? -1 : reports_.front().code;
    reports_.clear();
    return out;
  }
  int Aborts() const { return aborts_; }

 private:
  std::mutex lock_;
  std::vector<Report> reports_;
  std::string printed_;
  std::atomic<int> aborts_{0};
};

// A small object with its own table of the test primitives, for processes working for it.
class tTestObject : public evaltest::tTestWorld {
 public:
  const char* ClassName() const override { return "tTestObject"; }
};

inline void AddPrim(tLogoTab* table, const std::string& name, int32_t defpar,
                    evaltest::tPrimRoutine routine) {
  table->Replace(new evaltest::tTestPrim(InternName(name), etFun, 0, defpar, routine));
}

inline void AddProcessPrims(tLogoTab* table) {
  AddPrim(table, "mark", 1, &MarkPrim);
  AddPrim(table, "count", 1, &CountPrim);
  AddPrim(table, "sleepunits", 1, &SleepPrim);
  AddPrim(table, "waitgate", 1, &WaitGatePrim);
  AddPrim(table, "waitgatehard", 1, &WaitGateHardPrim);
  AddPrim(table, "waitgatequiet", 1, &WaitGateQuietPrim);
  AddPrim(table, "blockloop", 2, &BlockLoopPrim);
  AddPrim(table, "pushobj", 2, &PushObjPrim);
  AddPrim(table, "stopbyname", 1, &StopByNamePrim);
  AddPrim(table, "detachobj", 2, &DetachPrim);
  AddPrim(table, "waitevent", 1, &WaitEventPrim);
  AddPrim(table, "guicall", 0, &GuiCallPrim);
  AddPrim(table, "probestate", 0, &ProbeStatePrim);
  AddPrim(table, "repeat", 2, &evaltest::Repeat);
}

// Logo text run to its end as a process of the fixture's world: what it printed and the first
// error it reported (-1: none). The fixture says where the text runs and how it waits.
class tLogoTextRuns {
 protected:
  virtual ~tLogoTextRuns() = default;
  virtual tlogoobject* TextWorld() = 0;
  // Waits for the end of the process (with the fixture's event loop and bounds).
  virtual void WaitForEnd(tLogoprocess& process) = 0;

  std::string RunLogo(const std::string& text, int& error) {
    tProcessRef process;
    {
      tInterpreterLockGuard lock;
      process = tLogoprocess::Create("@test", 0, ipLaunch, nullptr, {}, &commander_, nullptr,
                                     nullptr, TextWorld(), NewLogoString(text));
    }
    WaitForEnd(*process.get());
    return commander_.TakePrinted(error);
  }
  int Run(const std::string& text) {
    int error = -1;
    RunLogo(text, error);
    return error;
  }
  void Ok(const std::string& text) {
    const int code = Run(text);
    ASSERT_EQ(code, -1) << "error " << code << " (" << ErrorConstName(code) << ") from: " << text;
  }
  // What the text prints, without the line end; it must raise no error.
  std::string Printed(const std::string& text) {
    int error = -1;
    std::string out = RunLogo(text, error);
    EXPECT_EQ(error, -1) << text;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }

  tRecordingCommander commander_;
};

}  // namespace proctest

// A world on the test thread (not a process), the process primitives and a recording
// commander. Every test ends all its processes; the fixture checks that nothing is left.
class ProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { evaltest::tEvalWorld::LoadEnglish(); }

  void SetUp() override {
    InitProcesses();
    proctest::Signals().Reset();
    world_ = new evaltest::tEvalWorld(false);
    proctest::AddProcessPrims(world_->Table());
  }

  void TearDown() override {
    AllThreads().StopAll(true);
    ReapEndedProcesses();
    EXPECT_EQ(AllThreads().Count(), 0);
    EXPECT_EQ(gYieldRequest.load(), 0u);
    for (tlogoobject*& object : objects_) tlogoobject::Release(object);
    objects_.clear();
    delete world_;
    world_ = nullptr;
  }

  evaltest::tEvalWorld& W() { return *world_; }
  tlogoobject* World() { return world_->world; }

  // A word of Logo text to run (call with the lock held).
  static tlogoobject* Code(const std::string& text) { return NewLogoString(text); }

  // A process of kind ipLaunch working for the world, reporting to the recording commander.
  tProcessRef Launch(const std::string& name, const std::string& text, tInprocType kind = ipLaunch,
                     tlogoobject* object = nullptr, AskList* askList = nullptr,
                     tDoneCallback done = {}) {
    tInterpreterLockGuard lock;
    return tLogoprocess::Create(name, 0, kind, askList, done, &commander_, nullptr, nullptr,
                                object ? object : World(), Code(text));
  }

  // A test object with the process primitives, kept in slot n.
  tlogoobject* MakeObject(int n) {
    tInterpreterLockGuard lock;
    auto* object = new proctest::tTestObject();
    tlogoobject::AddRef(object);
    proctest::AddProcessPrims(object->table);
    objects_.push_back(object);
    proctest::Signals().objects[n] = object;
    return object;
  }

  static bool WaitMark(int n) {
    return proctest::Signals().marks[n].WaitFor(proctest::kLongWaitMs);
  }
  static bool Ended(const tProcessRef& p) { return p->endedEvent.IsSet(); }
  // Waits for the end of the process; false when it did not end within the long bound.
  static bool WaitEnded(const tProcessRef& p) {
    return p->endedEvent.WaitFor(proctest::kLongWaitMs);
  }

  proctest::tRecordingCommander commander_;
  evaltest::tEvalWorld* world_ = nullptr;
  std::vector<tlogoobject*> objects_;
};
