// The process list (names, stopping, pausing, objects going away) and the launchers that run
// an object's events as processes.
#include "tests/core/ProcessTestSupport.h"

using proctest::Signals;

namespace {

// Event handlers of the test objects: object slot -> handler text (empty: none).
std::string gHandlerText[proctest::kSlots];
tlogoobject* gHandlers[proctest::kSlots];

// The test objects' names and handlers, as the object model would answer them.
class tSlotObjects : public tWorldServices {
 public:
  std::string ObjectName(tlogoobject* object) override {
    for (int i = 0; i < proctest::kSlots; ++i)
      if (Signals().objects[i] == object) return "obj" + std::to_string(i);
    return "?";
  }
  tlogoobject* EventHandler(tlogoobject* object, tNameCode event) override {
    if (event != Signals().eventCode) return nullptr;
    for (int i = 0; i < proctest::kSlots; ++i)
      if (Signals().objects[i] == object) return gHandlers[i];
    return nullptr;
  }
};

// Notes the done calls: their target and sender.
struct tDoneNote {
  std::atomic<int> calls{0};
  std::atomic<void*> sender{nullptr};
  tLogoEvent called;
};
void NoteDone(void* target, void* sender) {
  auto* note = static_cast<tDoneNote*>(target);
  note->sender = sender;
  ++note->calls;
  note->called.Set();
}

}  // namespace

class ProcessListTest : public ProcessTest {
 protected:
  void SetUp() override {
    ProcessTest::SetUp();
    gWorldServices.Install(&objects_);
    Signals().eventCode = BuiltinCodes().onClick;
    for (tlogoobject*& h : gHandlers) h = nullptr;
  }
  void TearDown() override {
    AllThreads().StopAll(true);
    {
      tInterpreterLockGuard lock;
      for (tlogoobject*& h : gHandlers) {
        tlogoobject::Release(h);
        h = nullptr;
      }
    }
    ProcessTest::TearDown();
    gWorldServices.Install(nullptr);
  }

  // Object n whose onClick handler is the text (none when empty).
  tlogoobject* ObjectWithHandler(int n, const std::string& text) {
    tlogoobject* object = MakeObject(n);
    if (!text.empty()) {
      tInterpreterLockGuard lock;
      gHandlers[n] = tlogoobject::AddRef(tLogoList::CreateFromText(text, false));
    }
    return object;
  }

  std::string EventName(int n) {
    return "@obj" + std::to_string(n) + GetCodeName(Signals().eventCode);
  }

  tSlotObjects objects_;
};

TEST_F(ProcessListTest, UniqueNamesCountUpFromTheName) {
  EXPECT_EQ(AllThreads().UniqueName("x"), "x");
  tProcessRef x = Launch("x", "sleepunits 100000");
  EXPECT_EQ(AllThreads().UniqueName("x"), "x1");
  tProcessRef x1 = Launch("x1", "sleepunits 100000");
  EXPECT_EQ(AllThreads().UniqueName("x"), "x2");
  // Names compare without regard to case.
  EXPECT_EQ(AllThreads().UniqueName("X"), "X2");
  EXPECT_TRUE(AllThreads().NameExists("X1"));
  EXPECT_FALSE(AllThreads().NameExists("x2"));
}

TEST_F(ProcessListTest, ThreeButtonProcessesForOneButtonGetNumberedNames) {
  ObjectWithHandler(1, "waitgate 0");
  std::string names[3];
  for (std::string& name : names) {
    tInterpreterLockGuard lock;
    RunButtonProcess(Signals().objects[1], Signals().eventCode, tButtonProcessClass::plain, name,
                     false, false, {});
  }
  EXPECT_EQ(names[0], EventName(1));
  EXPECT_EQ(names[1], EventName(1) + "1");
  EXPECT_EQ(names[2], EventName(1) + "2");
  EXPECT_EQ(AllThreads().Count(), 3);
}

TEST_F(ProcessListTest, AButtonProcessWithoutHandlerCallsTheDoneRoutineAtOnce) {
  tlogoobject* object = ObjectWithHandler(1, "");
  // The forced process calls back while it ends, and the test holds no reference to wait for
  // that end: the note outlives the test, as the process may still be setting its event.
  static tDoneNote note;
  std::string name = "old";
  {
    tInterpreterLockGuard lock;
    RunButtonProcess(object, Signals().eventCode, tButtonProcessClass::plain, name, false, false,
                     {&NoteDone, &note, nullptr});
  }
  EXPECT_EQ(name, "");
  EXPECT_EQ(note.calls.load(), 1);
  EXPECT_EQ(note.sender.load(), static_cast<void*>(object));
  note.called.Reset();
  // Forced, a process runs anyway (doing nothing) and calls back at its end.
  {
    tInterpreterLockGuard lock;
    RunButtonProcess(object, Signals().eventCode, tButtonProcessClass::plain, name, true, false,
                     {&NoteDone, &note, nullptr});
  }
  EXPECT_EQ(name, EventName(1));
  ASSERT_TRUE(note.called.WaitFor(proctest::kLongWaitMs));
  EXPECT_EQ(note.calls.load(), 2);
  EXPECT_NE(note.sender.load(), static_cast<void*>(object));
}

TEST_F(ProcessListTest, AButtonProcessOnAPageTakesItsTableAndACopyOfItsAskList) {
  // Every object is on one page with its own table and ask list.
  struct tOnePage : tCoreWindowServices {
    tlogoobject* page = nullptr;
    tLogoTab* table = nullptr;
    AskList* askList = nullptr;
    tlogoobject* NearestPage(tlogoobject*) override { return page; }
    tLogoTab* PageTable(tlogoobject* p) override { return p == page ? table : nullptr; }
    const AskList* PageAskList(tlogoobject* p) override { return p == page ? askList : nullptr; }
  } windows;
  ObjectWithHandler(1, "probestate mark 0");
  windows.page = MakeObject(2);
  tLogoTab table(nullptr);
  windows.table = &table;
  windows.askList = NewAskList(2);
  AskList*& pageAsk = windows.askList;
  tScopedService scoped(gCoreWindowServices, windows);
  std::string name;
  {
    tInterpreterLockGuard lock;
    RunButtonProcess(Signals().objects[1], Signals().eventCode, tButtonProcessClass::plain, name,
                     false, true, {});
  }
  ASSERT_TRUE(WaitMark(0));
  AllThreads().StopAll(true);
  EXPECT_EQ(Signals().contextTable, &table);
  EXPECT_EQ(Signals().askCount, 2);
  EXPECT_EQ(Signals().currentObject, Signals().objects[1]);
  FreeAskList(pageAsk);
}

TEST_F(ProcessListTest, RunEventNamesTheProcessAfterObjectAndEvent) {
  tlogoobject* object = ObjectWithHandler(1, "waitgate 0");
  ObjectWithHandler(2, "");
  tDoneNote note;
  {
    tInterpreterLockGuard lock;
    EXPECT_TRUE(RunEvent(object, Signals().eventCode, {&NoteDone, &note, nullptr}));
    EXPECT_FALSE(RunEvent(Signals().objects[2], Signals().eventCode, {&NoteDone, &note, nullptr}));
    EXPECT_FALSE(RunEvent(nullptr, Signals().eventCode, {}));
  }
  EXPECT_EQ(note.calls.load(), 1);  // the one without handler, at once
  EXPECT_TRUE(AllThreads().NameExists(EventName(1)));
  EXPECT_EQ(EventProcessName(nullptr, Signals().eventCode),
            "@nil" + GetCodeName(Signals().eventCode));
  auto processes = AllThreads().Snapshot();
  ASSERT_EQ(processes.size(), 1u);
  EXPECT_EQ(processes[0]->kind, ipEvent);
  EXPECT_EQ(processes[0]->data, Signals().eventCode);
  EXPECT_EQ(processes[0]->object, object);
  Signals().gates[0].Set();
  ASSERT_TRUE(WaitEnded(processes[0]));
  EXPECT_EQ(note.calls.load(), 2);
  EXPECT_EQ(note.sender.load(), static_cast<void*>(processes[0].get()));
}

TEST_F(ProcessListTest, AProcessTheGuiThreadStartsFindsItsNameAndHandlerUnderTheLock) {
  tlogoobject* object = ObjectWithHandler(1, "probestate mark 1 waitgate 0");
  ObjectWithHandler(2, "");
  tGuiStart start;
  start.resolve = &ResolveEventHandler;
  start.data = Signals().eventCode;
  tDoneNote note, none;
  // Started without the lock, as the GUI thread starts it.
  tProcessRef p = tGuiStartedProcess::Create(start, {&NoteDone, &note, object});
  ASSERT_TRUE(WaitMark(1));
  EXPECT_EQ(p->name, EventName(1));
  EXPECT_EQ(p->object, object);
  EXPECT_EQ(p->kind, ipEvent);
  EXPECT_EQ(Signals().currentObject, object);
  Signals().gates[0].Set();
  ASSERT_TRUE(WaitEnded(p));
  EXPECT_EQ(note.calls.load(), 1);
  EXPECT_EQ(note.sender.load(), static_cast<void*>(p.get()));
  // An object without the handler runs nothing; the end is reported all the same.
  tProcessRef q = tGuiStartedProcess::Create(start, {&NoteDone, &none, Signals().objects[2]});
  ASSERT_TRUE(WaitEnded(q));
  EXPECT_EQ(none.calls.load(), 1);
}

TEST_F(ProcessListTest, AGuiStartedProcessWhoseObjectEndsBeforeItStartsRunsNothing) {
  tlogoobject* object = ObjectWithHandler(1, "mark 1");
  tGuiStart start;
  start.resolve = &ResolveEventHandler;
  start.data = Signals().eventCode;
  tDoneNote note;
  tProcessRef p;
  {
    // While the lock is held the process cannot start: the object ends first.
    tInterpreterLockGuard lock;
    p = tGuiStartedProcess::Create(start, {&NoteDone, &note, object});
    AllThreads().DetachObject(object);
  }
  ASSERT_TRUE(WaitEnded(p));
  EXPECT_FALSE(Signals().marks[1].IsSet());
  EXPECT_EQ(p->object, nullptr);
  EXPECT_EQ(note.calls.load(), 0);
}

TEST_F(ProcessListTest, RunEventWithLocalBindsTheVariable) {
  tlogoobject* object = ObjectWithHandler(1, "count :v");
  {
    tInterpreterLockGuard lock;
    EXPECT_TRUE(RunEventWithLocal(object, Signals().eventCode, InternName("v"), NewLogoInt(4), {}));
  }
  ASSERT_TRUE(Signals().reached[4].WaitFor(proctest::kLongWaitMs));
  EXPECT_EQ(Signals().counters[4].load(), 1);
}

TEST_F(ProcessListTest, RunEventAndWaitReturnsAfterTheHandlerEnded) {
  ObjectWithHandler(1, "mark 0");
  tProcessRef p = Launch("caller", "waitevent 1 mark 1");
  ASSERT_TRUE(WaitEnded(p));
  EXPECT_TRUE(Signals().marks[0].IsSet());
  EXPECT_TRUE(Signals().marks[1].IsSet());
  EXPECT_TRUE(commander_.Reports().empty());
}

TEST_F(ProcessListTest, RunEventAndWaitEndsAStoppedCallerQuietlyAndTheHandlerGoesOn) {
  ObjectWithHandler(1, "mark 0 waitgate 0");
  tProcessRef p = Launch("caller", "waitevent 1 mark 1");
  ASSERT_TRUE(WaitMark(0));
  p->StopAndWait();
  EXPECT_TRUE(p->terminatedEvent.IsSet());
  EXPECT_FALSE(Signals().marks[1].IsSet());
  EXPECT_TRUE(commander_.Reports().empty());
  EXPECT_TRUE(AllThreads().NameExists(EventName(1)));
  Signals().gates[0].Set();
}

TEST_F(ProcessListTest, RunEventAndWaitOnTheGuiThreadServesTheQueue) {
  ObjectWithHandler(1, "guicall mark 0");
  RegisterGuiThread();
  {
    // As at start-up: the GUI thread holds the lock, and gives it up while it waits.
    tInterpreterLockGuard lock;
    RunEventAndWait(Signals().objects[1], Signals().eventCode);
    EXPECT_TRUE(gInterpreterLock.OwnedByCurrentThread());
  }
  UnregisterGuiThread();
  EXPECT_TRUE(Signals().marks[0].IsSet());
  EXPECT_TRUE(Signals().guiCallOnGui);
  // Without a handler nothing happens.
  RunEventAndWait(nullptr, Signals().eventCode);
}

TEST_F(ProcessListTest, StopByNameStopsTheOthersAndAnswersWhetherTheCallerHasTheName) {
  tProcessRef k1 = Launch("k", "waitgate 0");
  tProcessRef k2 = Launch("K", "waitgate 0");
  tProcessRef other = Launch("other", "waitgate 0");
  tProcessRef caller = Launch("k", "stopbyname \"k mark 1");
  ASSERT_TRUE(WaitEnded(caller));
  EXPECT_TRUE(Signals().stopResult);
  EXPECT_TRUE(Ended(k1));
  EXPECT_TRUE(Ended(k2));
  EXPECT_FALSE(Ended(other));
  EXPECT_TRUE(Signals().marks[1].IsSet());
  // From outside any process nobody is the caller.
  EXPECT_FALSE(AllThreads().StopByName("other"));
  EXPECT_TRUE(Ended(other));
  EXPECT_FALSE(AllThreads().StopByName("nobody"));
}

TEST_F(ProcessListTest, StopAllWithoutTheFlagSparesPercentPNames) {
  tProcessRef spared = Launch("%p%keep", "waitgate 0");
  tProcessRef spared2 = Launch("%P%KEEP2", "waitgate 0");
  tProcessRef a = Launch("a", "waitgate 0");
  tProcessRef b = Launch("b", "waitgate 0");
  AllThreads().StopAll(false);
  EXPECT_TRUE(Ended(a));
  EXPECT_TRUE(Ended(b));
  EXPECT_FALSE(Ended(spared));
  EXPECT_FALSE(Ended(spared2));
  EXPECT_FALSE(spared->stopRequested.load());
  AllThreads().StopAll(true);
  EXPECT_TRUE(Ended(spared));
}

TEST_F(ProcessListTest, StopAllFromAProcessSparesTheCaller) {
  static std::atomic<bool> callerAlive{false};
  W().Prim("stopall", etFun, 0, 0, [](tLogoStack& stack, int32_t count) {
    stack.DropN(count);
    stack.Push(nullptr);
    AllThreads().StopAll(false);
    callerAlive = AllThreads().Count() == 1;
  });
  tProcessRef a = Launch("a", "waitgate 0");
  tProcessRef b = Launch("b", "waitgate 0");
  tProcessRef caller = Launch("caller", "stopall mark 2");
  ASSERT_TRUE(WaitEnded(caller));
  EXPECT_TRUE(callerAlive);
  EXPECT_TRUE(Signals().marks[2].IsSet());
  EXPECT_TRUE(Ended(a) && Ended(b));
}

TEST_F(ProcessListTest, StopOthersAndKillAllOnlySetTheStops) {
  tProcessRef a = Launch("a", "waitgatehard 0");
  tProcessRef b = Launch("b", "waitgatehard 1");
  AllThreads().StopOthers();
  EXPECT_TRUE(a->stopRequested.load() && b->stopRequested.load());
  EXPECT_EQ(AllThreads().Count(), 2);
  AllThreads().KillAll();
  EXPECT_EQ(AllThreads().Count(), 0);
  // The threads end on their own once they can.
  Signals().gates[0].Set();
  Signals().gates[1].Set();
  ASSERT_TRUE(WaitEnded(a));
  ASSERT_TRUE(WaitEnded(b));
  EXPECT_TRUE(a->terminatedEvent.IsSet());
}

TEST_F(ProcessListTest, NameListHasEveryNameInCreationOrder) {
  tProcessRef plain = Launch("@obj1onclick", "waitgate 0");
  tProcessRef user;
  {
    tInterpreterLockGuard lock;
    user = tLogouserProcess::Create({.kind = ipLaunch,
                                     .commander = &commander_,
                                     .object = World(),
                                     .code = Code("waitgate 0"),
                                     .nameValue = tLogoList::CreateFromText("job 2", false)});
  }
  tInterpreterLockGuard lock;
  tRefHolder names(AllThreads().NameList());
  EXPECT_EQ(names.get()->DisplayText(true), "[@obj1onclick [job 2]]");
}

TEST_F(ProcessListTest, DestroyingAnObjectStopsItsProcessesAndClearsItFromOthers) {
  tlogoobject* doomed = MakeObject(1);
  tlogoobject* keep = MakeObject(2);
  Signals().objects[3] = World();
  tDoneNote note;
  AskList* askList = NewAskList(2);
  (*askList)[0] = doomed;
  (*askList)[1] = keep;
  // Works for the object.
  tProcessRef worker = Launch("worker", "waitgate 0", ipLaunch, doomed);
  // Has it in its ask list, and a callback aimed at it.
  tProcessRef asker =
      Launch("asker", "mark 0 waitgate 1", ipLaunch, nullptr, askList, {&NoteDone, &note, doomed});
  // Has it as a saved addressee: ends when it comes back to it.
  tProcessRef saver = Launch("saver", "pushobj 1 [pushobj 3 [mark 2 waitgate 2] mark 3] mark 4");
  // Has it as its current object right now.
  tProcessRef current = Launch("current", "pushobj 1 [mark 5 waitgate 5]");
  ASSERT_TRUE(WaitMark(0));
  ASSERT_TRUE(WaitMark(2));
  ASSERT_TRUE(WaitMark(5));
  {
    tInterpreterLockGuard lock;
    AllThreads().DetachObject(doomed);
    EXPECT_TRUE(Ended(worker));
    EXPECT_TRUE(Ended(current));
    EXPECT_FALSE(Ended(asker));
    EXPECT_FALSE(Ended(saver));
    AskList* seen = *asker->publishedAskList;
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ((*seen)[0], nullptr);
    EXPECT_EQ((*seen)[1], keep);
  }
  Signals().gates[2].Set();
  ASSERT_TRUE(WaitEnded(saver));
  EXPECT_TRUE(saver->terminatedEvent.IsSet());
  EXPECT_FALSE(Signals().marks[3].IsSet());
  EXPECT_FALSE(Signals().marks[4].IsSet());
  Signals().gates[1].Set();
  ASSERT_TRUE(WaitEnded(asker));
  EXPECT_EQ(note.calls.load(), 0);  // the cleared callback never runs
  // The two that only addressed it say so as they end; the one working for it ends quietly.
  const std::vector<proctest::tRecordingCommander::Report> reports = commander_.Reports();
  ASSERT_EQ(reports.size(), 2u);
  for (const proctest::tRecordingCommander::Report& r : reports) EXPECT_EQ(r.code, erNoObject);
}

TEST_F(ProcessListTest, ErasingTheCallersOwnObjectMarksItInsteadOfStopping) {
  tlogoobject* own = MakeObject(1);
  tProcessRef erasing = Launch("eraser", "detachobj 1 1 repeat 1 [mark 0]", ipLaunch, own);
  ASSERT_TRUE(WaitEnded(erasing));
  EXPECT_EQ(Signals().erasedOwn.load(), 1);
  EXPECT_TRUE(Signals().marks[0].IsSet());
  EXPECT_FALSE(erasing->terminatedEvent.IsSet());
  // Not erasing, the caller stops at its next block start instead of waiting for itself.
  tProcessRef destroying = Launch("destroyer", "detachobj 1 0 repeat 1 [mark 1]", ipLaunch, own);
  ASSERT_TRUE(WaitEnded(destroying));
  EXPECT_EQ(Signals().erasedOwn.load(), 0);
  EXPECT_FALSE(Signals().marks[1].IsSet());
  EXPECT_TRUE(destroying->terminatedEvent.IsSet());
  EXPECT_TRUE(commander_.Reports().empty());
}

TEST_F(ProcessListTest, ErasingTheCallersAddresseeMarksItByName) {
  tlogoobject* addressee = MakeObject(1);
  const tNameCode name = InternName(objects_.ObjectName(addressee));
  // Erasing: the erasure is to raise erNoObject naming it; the caller goes on.
  tProcessRef erasing = Launch("eraser", "pushobj 1 [detachobj 1 1 mark 0]");
  ASSERT_TRUE(WaitEnded(erasing));
  EXPECT_EQ(Signals().erasedOwn.load(), 0);
  EXPECT_EQ(Signals().erasedAddressee.load(), name);
  EXPECT_TRUE(Signals().marks[0].IsSet());
  EXPECT_TRUE(commander_.Reports().empty());
  // Not erasing, the caller stops at its next block start and its end names the addressee.
  tProcessRef destroying = Launch("destroyer", "pushobj 1 [detachobj 1 0 repeat 1 [mark 1]]");
  ASSERT_TRUE(WaitEnded(destroying));
  EXPECT_FALSE(Signals().marks[1].IsSet());
  EXPECT_TRUE(destroying->terminatedEvent.IsSet());
  const std::vector<proctest::tRecordingCommander::Report> reports = commander_.Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, erNoObject);
}

TEST_F(ProcessListTest, ForgetDoneTargetClearsCallbacksAimedAtTheTarget) {
  tDoneNote note, other;
  tProcessRef a = Launch("a", "waitgate 0", ipLaunch, nullptr, nullptr, {&NoteDone, &note});
  tProcessRef b = Launch("b", "waitgate 0", ipLaunch, nullptr, nullptr, {&NoteDone, &other});
  AllThreads().ForgetDoneTarget(&note);
  AllThreads().ForgetDoneTarget(nullptr);
  Signals().gates[0].Set();
  ASSERT_TRUE(WaitEnded(a));
  ASSERT_TRUE(WaitEnded(b));
  EXPECT_EQ(note.calls.load(), 0);
  EXPECT_EQ(other.calls.load(), 1);
}
