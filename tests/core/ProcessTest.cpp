// Logo processes on real threads: turn-taking, stopping, pausing, timed waits, the end of a
// process and how it reports, the process kinds.
#include <chrono>
#include <thread>

#include "tests/core/ProcessTestSupport.h"

using proctest::Signals;

namespace {

// Notes what the thread state looks like once a stopped run has unwound to the top.
struct tUnwound {
  // The starting values are ones a finished unwind does not leave, so a probe whose catch did not
  // run shows up as a failed check instead of passing by luck.
  bool terminated = false;
  int32_t whoCount = -1;
  int32_t localsDepth = -1;
  uint32_t depth = 99;
  int32_t bodyNesting = -1;
};
// Written by the probe's own thread and read by the test after StopAndWait has returned. That
// order is what lets it be a plain struct, and it holds one probe at a time.
tUnwound gUnwound;

// Runs code as an ordinary process, but looks at the thread state at the moment the stop's
// exception leaves the base class's Run, before the rest of the process's ending goes on.
class tProbeProcess : public tLogoprocess {
 public:
  // The constructor is protected, so this is the way to make a probe. The interpreter lock is held
  // over both the construction and the launch.
  static tProcessRef Start(Icommander* commander, tlogoobject* object, tlogoobject* code) {
    tInterpreterLockGuard lock;
    return Launch(new tProbeProcess(commander, object, code));
  }

 protected:
  tProbeProcess(Icommander* commander, tlogoobject* object, tlogoobject* code)
      : tLogoprocess({.name = "probe",
                      .kind = ipLaunch,
                      .commander = commander,
                      .object = object,
                      .code = code}) {}
  void Run() override {
    try {
      tLogoprocess::Run();
    } catch (const eTerminateException&) {
      // The catch runs on the process's own thread, so this is the state of that process. The test
      // thread could not get at it by the same call.
      ThreadState& state = CurrentThreadState();
      gUnwound.terminated = true;
      // A missing stack gives -1, which keeps it apart from a stack that exists and has been
      // emptied to 0.
      gUnwound.whoCount = state.whoStack ? state.whoStack->count : -1;
      gUnwound.localsDepth = state.locals ? state.locals->depth : -1;
      gUnwound.depth = state.depth;
      gUnwound.bodyNesting = state.bodyNesting;
      // Passed on so that the caller of Run still learns of the stop; the test also expects
      // terminatedEvent to be set.
      throw;
    }
  }
};

}  // namespace

TEST_F(ProcessTest, TwoForeverProcessesTakeTurnsWhileAThirdWaits) {
  // Set before the processes start, because their threads read this plain array. Reset leaves each
  // target at 1, which a single pass would meet; 300 makes both loops get on over many turns.
  Signals().targets[0] = 300;
  Signals().targets[1] = 300;
  tProcessRef sleeper = Launch("sleeper", "sleepunits 100000");
  tProcessRef a, b;
  {
    // Held while the Logo values and the processes are made, and given up at the end of the block.
    // Waiting with the lock held would keep the loops from running at all.
    tInterpreterLockGuard lock;
    a = tLogoForeverProcess::Create({.kind = ipForever,
                                     .commander = &commander_,
                                     .object = World(),
                                     .code = Code("count 0"),
                                     .nameValue = Code("a")});
    b = tLogoForeverProcess::Create({.kind = ipForever,
                                     .commander = &commander_,
                                     .object = World(),
                                     .code = Code("count 1"),
                                     .nameValue = Code("b")});
  }
  // Neither loop ever waits: each gets on only because the other hands over.
  EXPECT_TRUE(Signals().reached[0].WaitFor(proctest::kLongWaitMs));
  EXPECT_TRUE(Signals().reached[1].WaitFor(proctest::kLongWaitMs));
  // The sleeper is still in its timed wait: the turns of the two loops neither ended it nor were
  // held up by it.
  EXPECT_FALSE(Ended(sleeper));
  EXPECT_FALSE(Ended(a));
  // With true the call waits for the ends as well, which is why the next line can test all three
  // without a wait of its own.
  AllThreads().StopAll(true);
  EXPECT_TRUE(Ended(a) && Ended(b) && Ended(sleeper));
  EXPECT_TRUE(a->terminatedEvent.IsSet());
  EXPECT_TRUE(sleeper->terminatedEvent.IsSet());
  // Being stopped is not an error, so none of the three has told the commander anything.
  EXPECT_TRUE(commander_.Reports().empty());
}

TEST_F(ProcessTest, StoppingEndsALongTimedWaitAtOnce) {
  // Mark 0 tells the test that the code has begun, and mark 1 can be set only if the code goes on
  // past the wait.
  tProcessRef p = Launch("long", "mark 0 sleepunits 100000 mark 1");
  ASSERT_TRUE(WaitMark(0));
  const auto start = std::chrono::steady_clock::now();
  p->StopAndWait();
  const auto took = std::chrono::steady_clock::now() - start;
  // The wait was 100 seconds long.
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_TRUE(Ended(p));
  EXPECT_TRUE(p->terminatedEvent.IsSet());
  // The stop did more than cut the wait short: it left the running code there, so the statement
  // after the wait was not reached.
  EXPECT_FALSE(Signals().marks[1].IsSet());
  EXPECT_TRUE(commander_.Reports().empty());
}

TEST_F(ProcessTest, AShortTimedWaitEndsByItselfAndTheCodeGoesOn) {
  tProcessRef p = Launch("short", "sleepunits 1 mark 1");
  ASSERT_TRUE(WaitEnded(p));
  EXPECT_TRUE(Signals().marks[1].IsSet());
  // This event tells a stopped process from one that came to its own end. Both set endedEvent.
  EXPECT_FALSE(p->terminatedEvent.IsSet());
}

// The replaced world service answers 0 milliseconds to whatever it is asked, so the process ends
// quickly although 123456 units were requested. The number it was asked for shows that the
// conversion went through the service.
TEST_F(ProcessTest, TheElapseUnitConvertsTheTimedWait) {
  struct tUnitsOfTheWorld : tWorldServices {
    std::atomic<int32_t> asked{0};
    int64_t ElapseUnitsToMs(int32_t units) override {
      asked = units;
      return 0;
    }
  } world;
  // Declared after the service object, so the scope ends before the object goes. The process has
  // to end inside the scope too, since its thread calls the service.
  tScopedService scoped(gWorldServices, world);
  tProcessRef p = Launch("unit", "sleepunits 123456 mark 1");
  ASSERT_TRUE(WaitEnded(p));
  EXPECT_EQ(world.asked.load(), 123456);
  EXPECT_TRUE(Signals().marks[1].IsSet());
}

// The evaluator's yield point: a stop takes effect where the next block starts (every pass of
// a loop's block is one), not between the statements of the running block. The text marks 0,
// is stopped while it waits at gate 1, and goes on when the gate opens.
TEST_F(ProcessTest, AStopTakesEffectAtTheNextBlockStart) {
  // Both texts share the same marks, gates and counters, so each run starts with a Reset, made
  // while no process is alive. A failed ASSERT in here returns from the lambda only; the checks
  // after the call still run.
  auto stoppedAtTheGate = [&](const std::string& text) {
    Signals().Reset();
    tProcessRef p = Launch("stopped", text);
    ASSERT_TRUE(WaitMark(0)) << text;
    // Stop only asks. StopAndWait would hang here, because waitgatequiet does not listen to the
    // stop and the gate opens only on the next line.
    p->Stop();
    // Opened after the stop was asked for, so the request is already pending when the text goes
    // on.
    Signals().gates[1].Set();
    ASSERT_TRUE(WaitEnded(p)) << text;
    EXPECT_TRUE(p->terminatedEvent.IsSet()) << text;
  };
  // The line's own statements run; the block run starts does not.
  stoppedAtTheGate("mark 0 waitgatequiet 1 mark 2 run [mark 3]");
  EXPECT_TRUE(Signals().marks[2].IsSet());
  EXPECT_FALSE(Signals().marks[3].IsSet());
  // The second pass never begins.
  stoppedAtTheGate("blockloop 3 [count 2 mark 0 waitgatequiet 1]");
  // The loop was asked for 3 passes. The first adds 1 and then waits at the gate, where the stop
  // arrives; a second pass would have made the counter 2.
  EXPECT_EQ(Signals().counters[2].load(), 1);
  EXPECT_TRUE(commander_.Reports().empty());
}

TEST_F(ProcessTest, StoppingAPausedProcessEndsIt) {
  tProcessRef p;
  {
    tInterpreterLockGuard lock;
    p = tLogoForeverProcess::Create({.kind = ipForever,
                                     .commander = &commander_,
                                     .object = World(),
                                     .code = Code("mark 0"),
                                     .nameValue = Code("f")});
  }
  // At least one pass has run, so the pause meets a process that is under way and not one still
  // starting.
  ASSERT_TRUE(WaitMark(0));
  p->Pause();
  // IsPaused is true as soon as the pause is asked for. pausedEvent comes later, when the process
  // has reached a yield point and is held there.
  EXPECT_TRUE(p->IsPaused());
  ASSERT_TRUE(p->pausedEvent.WaitFor(proctest::kLongWaitMs));
  EXPECT_FALSE(Ended(p));
  // No Resume comes first: the stop itself has to wake the held process, or this call would not
  // return.
  p->StopAndWait();
  EXPECT_TRUE(Ended(p));
  EXPECT_TRUE(p->terminatedEvent.IsSet());
}

TEST_F(ProcessTest, PauseAllStopsEveryProcessAtItsYieldPointAndResumeAllGoesOn) {
  tProcessRef a, b;
  {
    tInterpreterLockGuard lock;
    a = tLogoForeverProcess::Create({.kind = ipForever,
                                     .commander = &commander_,
                                     .object = World(),
                                     .code = Code("mark 0"),
                                     .nameValue = Code("a")});
    b = tLogoForeverProcess::Create({.kind = ipForever,
                                     .commander = &commander_,
                                     .object = World(),
                                     .code = Code("mark 1"),
                                     .nameValue = Code("b")});
  }
  ASSERT_TRUE(WaitMark(0));
  ASSERT_TRUE(WaitMark(1));
  AllThreads().PauseAll();
  // Both loops must be held before the marks are cleared. A loop still finishing a pass could set
  // its mark again after the Reset, and the waits at the end would then prove nothing.
  ASSERT_TRUE(a->pausedEvent.WaitFor(proctest::kLongWaitMs));
  ASSERT_TRUE(b->pausedEvent.WaitFor(proctest::kLongWaitMs));
  Signals().marks[0].Reset();
  Signals().marks[1].Reset();
  AllThreads().ResumeAll();
  EXPECT_FALSE(a->IsPaused());
  // The marks were cleared while both processes stood still, so each can be set again only by a
  // pass made after the resume.
  EXPECT_TRUE(WaitMark(0));
  EXPECT_TRUE(WaitMark(1));
}

// A tight loop planned into its procedure's compiled form still yields at every pass: a pause
// holds it there within a tenth of a second, a resume lets it go on, a stop ends it as soon.
TEST_F(ProcessTest, APlannedLoopPausesResumesAndStopsAtItsPasses) {
  {
    tInterpreterLockGuard lock;
    // The test world's repeat runs as the evaluator's own loop once its list is planned.
    auto* repeat = static_cast<tProcDesc*>(W().Table()->Lookup(InternName("repeat")));
    ASSERT_NE(repeat, nullptr);
    // Changes the descriptor of this test's world only. SetUp makes a new world with its own
    // repeat for each test, so the others keep the plain primitive.
    repeat->flowKind = kFlowRepeat;
    W().Define("spin", {}, "repeat 1000000000 [count 0]");
  }
  // A hundred passes before the pause put the loop well inside its run, with nearly all of the
  // thousand million passes still to come.
  Signals().targets[0] = 100;
  tProcessRef p = Launch("spin", "spin");
  ASSERT_TRUE(Signals().reached[0].WaitFor(proctest::kLongWaitMs));
  p->Pause();
  ASSERT_TRUE(p->pausedEvent.WaitFor(100));
  // Read once the process is held; the same number 30 milliseconds later shows that no pass
  // slipped through.
  const int32_t paused = Signals().counters[0].load();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(Signals().counters[0].load(), paused);
  // The event and its target are changed while the loop is held, so no pass can race with them.
  // Paused at 150, for example, the target becomes 250, and the event then means 100 new passes.
  Signals().reached[0].Reset();
  Signals().targets[0] = paused + 100;
  p->Resume();
  ASSERT_TRUE(Signals().reached[0].WaitFor(proctest::kLongWaitMs));
  // Stop and a wait of 100 milliseconds take the place of StopAndWait, which sets no bound on how
  // long the end may take.
  p->Stop();
  ASSERT_TRUE(p->endedEvent.WaitFor(100));
  EXPECT_TRUE(p->terminatedEvent.IsSet());
}

TEST_F(ProcessTest, AStoppedProcessUnwindsItsFramesAskStackAndRunCounts) {
  // Clears what an earlier run of this test in the same program may have left, so the checks below
  // cannot pass on old values.
  gUnwound = tUnwound{};
  tLogoProcDesc* spin;
  {
    tInterpreterLockGuard lock;
    // Gives the stop something to unwind: a procedure frame with an input and a local, an
    // addressee pushed around the loop and a second one pushed inside each pass.
    spin = W().Define("spin", {"n"},
                      "local \"x\r\npushobj 0 [repeat 2000000000 [mark 0 pushobj 0 [count 1]]]");
  }
  // pushobj takes its addressee from this slot, so it has to be filled before the process starts.
  Signals().objects[0] = World();
  tProcessRef p = tProbeProcess::Start(&commander_, World(), Code("spin 5"));
  // Mark 0 is set inside the procedure, the first pushobj and the loop, so the stop arrives with
  // all of these still open.
  ASSERT_TRUE(WaitMark(0));
  p->StopAndWait();
  EXPECT_TRUE(gUnwound.terminated);
  // Zero means that the addressees pushed by pushobj were all taken off again, although the
  // exception left its code early.
  EXPECT_EQ(gUnwound.whoCount, 0);
  EXPECT_EQ(gUnwound.localsDepth, 0);
  EXPECT_EQ(gUnwound.depth, 0u);
  EXPECT_EQ(gUnwound.bodyNesting, 1);
  EXPECT_TRUE(p->terminatedEvent.IsSet());
  EXPECT_TRUE(commander_.Reports().empty());
  // The test thread may look at Logo values only under the lock. It is taken after StopAndWait,
  // because the process needs the lock to unwind.
  tInterpreterLockGuard lock;
  // The procedure no longer counts as running, though it was left by an exception and did not
  // reach its end.
  EXPECT_EQ(spin->runcount, 0);
}

// Runs each text as the top level of a process of the given kind. The quiet cases must leave the
// commander empty; the others must give exactly one report, with the error, the word and the kind.
TEST_F(ProcessTest, TopLevelOutputIsAnErrorAndStopIsQuietExceptWithoutAKind) {
  struct Case {
    const char* code;
    tInprocType kind;
    int error;  // -1: none
    const char* word;
  };
  const Case cases[] = {
      {"output 3", ipLaunch, erWrongPlace, "output"},
      {"output 3", ipNone, erWrongPlace, "output"},
      {"stop", ipLaunch, -1, ""},
      {"stop", ipEvent, -1, ""},
      {"stop", ipNone, erWrongPlace, "stop"},
      // Through a descriptor: the thread's output carrier reaches the top.
      {"applycommand \"output [3]", ipLaunch, erWrongPlace, "output"},
      {"applycommand \"stop []", ipLaunch, -1, ""},
      {"applycommand \"stop []", ipNone, erWrongPlace, "stop"},
  };
  for (const Case& c : cases) {
    // Each case has a commander of its own, so a report can belong only to the case being checked.
    proctest::tRecordingCommander commander;
    tProcessRef p;
    {
      tInterpreterLockGuard lock;
      p = tLogoprocess::Create("top", 7, c.kind, nullptr, {}, &commander, nullptr, nullptr, World(),
                               Code(c.code));
    }
    ASSERT_TRUE(WaitEnded(p)) << c.code;
    auto reports = commander.Reports();
    if (c.error < 0) {
      EXPECT_TRUE(reports.empty()) << c.code;
      // A quiet case has no report, and the checks below read the first one.
      continue;
    }
    ASSERT_EQ(reports.size(), 1u) << c.code;
    EXPECT_EQ(reports[0].code, c.error) << c.code;
    // The word is the one that went wrong, also when it was reached through another: applycommand
    // "output [3] reports output, not applycommand.
    EXPECT_EQ(reports[0].procName, c.word) << c.code;
    EXPECT_EQ(reports[0].placeKind, c.kind) << c.code;
  }
}

TEST_F(ProcessTest, AnErrorIsReportedWithThePlaceAndTheProcessEnds) {
  tNameCode place = InternName("onclick");
  tProcessRef p;
  {
    tInterpreterLockGuard lock;
    // The unknown word is an error only when the run reaches it. Mark 0 before it is therefore
    // set, while mark 1 after it is not.
    p = tLogoprocess::Create("@xonclick", place, ipEvent, nullptr, {}, &commander_, nullptr,
                             nullptr, World(), Code("mark 0 nosuchprocedure mark 1"));
  }
  ASSERT_TRUE(WaitEnded(p));
  EXPECT_TRUE(Signals().marks[0].IsSet());
  EXPECT_FALSE(Signals().marks[1].IsSet());
  auto reports = commander_.Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, erDoNotKnowHowTo);
  EXPECT_EQ(reports[0].placeName, GetCodeName(place));
  EXPECT_EQ(reports[0].placeObject, World());
  EXPECT_EQ(reports[0].placeKind, ipEvent);
  // The error also made the process call AbortInput on its commander, once.
  EXPECT_EQ(commander_.Aborts(), 1);
  // An end by error is not a stop, so terminatedEvent stays clear.
  EXPECT_FALSE(p->terminatedEvent.IsSet());
}

TEST_F(ProcessTest, AToolEventErrorNamesTheActiveToolButton) {
  struct tActiveButton : tCoreWindowServices {
    tlogoobject* button = nullptr;
    tlogoobject* ActiveToolButton() override { return button; }
  } windows;
  // The fixture keeps a reference to the object until TearDown, so the pointer stays good for the
  // service and for the comparison at the end.
  windows.button = MakeObject(1);
  tlogoobject* button = windows.button;
  tScopedService scoped(gCoreWindowServices, windows);
  tProcessRef p;
  {
    tInterpreterLockGuard lock;
    // The process works for the world, but its place is onTool. That place makes the report name
    // the button, where the onclick process of the test before names the world.
    p = tLogoprocess::Create("@tool", BuiltinCodes().onTool, ipEvent, nullptr, {}, &commander_,
                             nullptr, nullptr, World(), Code("nosuchprocedure"));
  }
  ASSERT_TRUE(WaitEnded(p));
  auto reports = commander_.Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].placeObject, button);
}

TEST_F(ProcessTest, AnAfterProcessStoppedDuringItsIntervalNeverRuns) {
  tProcessRef p;
  {
    tInterpreterLockGuard lock;
    p = tLogoAfterProcess::Create({.commander = &commander_,
                                   .object = World(),
                                   .code = Code("mark 0"),
                                   .nameValue = Code("later"),
                                   .interval = 100000});
  }
  // No kind was passed in; the class sets it.
  EXPECT_EQ(p->kind, ipAfter);
  // The interval of 100000 is still running, so the stop has to end that wait, and the code after
  // it is not begun.
  p->StopAndWait();
  EXPECT_FALSE(Signals().marks[0].IsSet());
  EXPECT_TRUE(p->terminatedEvent.IsSet());
}

TEST_F(ProcessTest, AnAfterProcessRunsOnceAndAnEveryProcessRepeats) {
  // Three runs are asked of the repeating process, so one or two would not be enough to pass.
  Signals().targets[1] = 3;
  tProcessRef after, every;
  {
    tInterpreterLockGuard lock;
    after = tLogoAfterProcess::Create({.commander = &commander_,
                                       .object = World(),
                                       .code = Code("count 0"),
                                       .nameValue = Code("after"),
                                       .interval = 1});
    every = tLogoEveryProcess::Create({.commander = &commander_,
                                       .object = World(),
                                       .code = Code("count 1"),
                                       .nameValue = Code("every"),
                                       .interval = 1});
  }
  EXPECT_EQ(every->kind, ipEvery);
  ASSERT_TRUE(WaitEnded(after));
  // Its process has ended, so this count is final: the code ran once.
  EXPECT_EQ(Signals().counters[0].load(), 1);
  EXPECT_TRUE(Signals().reached[1].WaitFor(proctest::kLongWaitMs));
  EXPECT_FALSE(Ended(every));
  every->StopAndWait();
  EXPECT_TRUE(commander_.Reports().empty());
}

TEST_F(ProcessTest, AForeverProcessEndsAtAnErrorOrATopLevelStop) {
  tProcessRef failing, stopping, empty;
  {
    tInterpreterLockGuard lock;
    failing = tLogoForeverProcess::Create({.kind = ipForever,
                                           .commander = &commander_,
                                           .object = World(),
                                           .code = Code("count 0 nosuchthing"),
                                           .nameValue = Code("f")});
    stopping = tLogoForeverProcess::Create({.kind = ipForever,
                                            .commander = &commander_,
                                            .object = World(),
                                            .code = Code("count 1 stop"),
                                            .nameValue = Code("g")});
    // Without code the loop still yields, so it can be stopped.
    empty = tLogoForeverProcess::Create(
        {.kind = ipForever, .commander = &commander_, .object = World(), .nameValue = Code("h")});
  }
  ASSERT_TRUE(WaitEnded(failing));
  ASSERT_TRUE(WaitEnded(stopping));
  // Each of the two loops ended in its first pass: the counter comes before the failing word or
  // the stop, and a second pass would have made it 2.
  EXPECT_EQ(Signals().counters[0].load(), 1);
  EXPECT_EQ(Signals().counters[1].load(), 1);
  auto reports = commander_.Reports();
  // Two loops ended but only one report came, because a stop at the top level is quiet.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, erDoNotKnowHowTo);
  EXPECT_FALSE(Ended(empty));
  empty->StopAndWait();
  EXPECT_TRUE(Ended(empty));
}

TEST_F(ProcessTest, AUserProcessIsNamedByThePrintedFormOfItsNameValue) {
  tProcessRef p;
  {
    tInterpreterLockGuard lock;
    // The list has two words and is printed without brackets, which gives the name "my job". No
    // name is passed to Create.
    tlogoobject* name = tLogoList::CreateFromText("my job", false);
    p = tLogouserProcess::Create({.kind = ipLaunch,
                                  .commander = &commander_,
                                  .object = World(),
                                  .code = Code("sleepunits 100000"),
                                  .nameValue = name});
  }
  EXPECT_EQ(p->name, "my job");
  // The lookup does not depend on upper or lower case, and it finds the process only until its
  // end.
  EXPECT_TRUE(AllThreads().NameExists("MY JOB"));
  p->StopAndWait();
  EXPECT_FALSE(AllThreads().NameExists("my job"));
}

TEST_F(ProcessTest, ANewProcessSetsUpItsThreadStateFromItsParts) {
  // An object other than the world, so the checks below can tell the two apart. MakeObject gives
  // it the test primitives, probestate among them.
  tlogoobject* object = MakeObject(2);
  // Lives on the test's stack and the process uses it as its context table, so the process must
  // end before the test returns.
  tLogoTab table(nullptr);
  AskList* askList = NewAskList(3);
  tProcessRef p;
  {
    tInterpreterLockGuard lock;
    p = tLogoAssocProcess::Create({.name = "@startup",
                                   .kind = ipStartup,
                                   .askList = askList,
                                   .commander = &commander_,
                                   .table = &table,
                                   .object = object,
                                   .code = Code("probestate")});
  }
  ASSERT_TRUE(WaitEnded(p));
  EXPECT_TRUE(commander_.Reports().empty());
  // probestate copied these values from the process's own thread state. They are plain fields,
  // read here only after the process has ended.
  EXPECT_EQ(Signals().contextTable, &table);
  EXPECT_EQ(Signals().askCount, 3);
  EXPECT_EQ(Signals().assocWindow, object);
  EXPECT_EQ(Signals().currentObject, object);
  EXPECT_EQ(p->finished.load(), 1);
}

TEST_F(ProcessTest, TheDoneCallbackRunsInTheGuiThreadWhileItWaitsForTheEnd) {
  // The test thread plays the GUI thread, and it is also the thread whose id SetUp noted in the
  // signals for guicall to compare with.
  RegisterGuiThread();
  // A lambda passed as a plain function pointer cannot capture, so what it needs is static or
  // comes in through its two pointers.
  static std::atomic<bool> onGui{false};
  static std::atomic<void*> sender{nullptr};
  static std::thread::id guiId;
  guiId = std::this_thread::get_id();
  int target = 0;
  tDoneCallback done{[](void* t, void* s) {
                       onGui = std::this_thread::get_id() == guiId;
                       sender = s;
                       ++*static_cast<int*>(t);
                     },
                     &target, nullptr};
  // The process also needs the GUI thread while it runs.
  tProcessRef p = Launch("gui", "guicall mark 0", ipLaunch, nullptr, nullptr, done);
  // WaitEnd and not the fixture's WaitEnded: the process needs this thread to run its GUI routine,
  // and a plain wait on the event would leave each waiting for the other.
  p->WaitEnd();
  UnregisterGuiThread();
  EXPECT_TRUE(Signals().guiCallOnGui);
  EXPECT_TRUE(onGui);
  EXPECT_EQ(sender.load(), static_cast<void*>(p.get()));
  // Exactly one call: the callback adds 1 to the target each time it runs.
  EXPECT_EQ(target, 1);
}

TEST_F(ProcessTest, AProcessWaitingForAnotherDoesNotHoldTheLock) {
  tProcessRef target = Launch("target", "mark 3 waitgate 0 mark 0");
  // The target must be running before the waiter looks it up by name. Gate 0 stays closed in this
  // test, so only a stop can end it.
  ASSERT_TRUE(WaitMark(3));
  tProcessRef waiter = Launch("waiter", "stopbyname \"target mark 1");
  tProcessRef other = Launch("other", "mark 2");
  // The waiter waits for the target; meanwhile another process runs.
  EXPECT_TRUE(WaitMark(2));
  ASSERT_TRUE(WaitEnded(waiter));
  EXPECT_TRUE(Ended(target));
  EXPECT_TRUE(Signals().marks[1].IsSet());
  // The target was ended in its wait at the gate and did not go on to the statement after it.
  EXPECT_FALSE(Signals().marks[0].IsSet());
}

TEST_F(ProcessTest, AWaiterThatIsStoppedStopsWaiting) {
  // Two processes waiting for each other's end would otherwise never end.
  tProcessRef target = Launch("target", "mark 2 waitgatehard 0");
  // The target is now at, or about to enter, a wait that does not heed a stop, so the waiter's
  // request cannot end it while the gate is closed.
  ASSERT_TRUE(WaitMark(2));
  tProcessRef waiter = Launch("waiter", "mark 0 stopbyname \"target mark 1");
  ASSERT_TRUE(WaitMark(0));
  // Returns only if the waiter gives up its own wait, since the target cannot end yet.
  waiter->StopAndWait();
  EXPECT_TRUE(waiter->terminatedEvent.IsSet());
  EXPECT_FALSE(Signals().marks[1].IsSet());
  // Lets the target end. With the gate left closed, the StopAll in TearDown would wait for it
  // without end.
  Signals().gates[0].Set();
  EXPECT_TRUE(WaitEnded(target));
}

TEST_F(ProcessTest, TwoHundredProcessesStartedAndStoppedLeaveNoThreadBehind) {
  // One process first: a sanitizer's runtime starts a thread of its own at the first thread
  // made, and that one is counted before as well as after.
  Launch("first", "count 0")->StopAndWait();
  // Clears away the first process's thread before the count is taken, so it is not part of the
  // number compared at the end.
  ReapEndedProcesses();
  const int before = ThreadCount();
  for (int i = 0; i < 200; ++i) {
    tProcessRef p;
    // Odd rounds stop a process in a timed wait, even rounds one in an endless loop, so both ways
    // of noticing a stop are used a hundred times.
    if (i % 2) {
      p = Launch("sleeper", "sleepunits 100000");
    } else {
      // The lock belongs to this branch and is given up before StopAndWait, which could not finish
      // while the test held it.
      tInterpreterLockGuard lock;
      p = tLogoForeverProcess::Create({.kind = ipForever,
                                       .commander = &commander_,
                                       .object = World(),
                                       .code = Code("count 0"),
                                       .nameValue = Code("loop")});
    }
    if (i % 3 == 0) std::this_thread::yield();  // some stop before they start, some later
    p->StopAndWait();
    ASSERT_TRUE(Ended(p));
  }
  ReapEndedProcesses();
  EXPECT_EQ(AllThreads().Count(), 0);
  EXPECT_EQ(ThreadCount(), before);
  EXPECT_TRUE(commander_.Reports().empty());
}

TEST_F(ProcessTest, ToolProcessesClearTheActiveToolOrLetAOneShotToolUp) {
  // A one-shot tool button that counts how it is cleared and let up.
  struct tToolButton : tCoreWindowServices {
    tlogoobject* button = nullptr;
    std::atomic<int> cleared{0};
    std::atomic<int> letUp{0};
    // Stays -1 until a tool is set down or let up; afterwards it holds that process's stop request
    // as seen at that moment.
    std::atomic<int> stopSeen{-1};
    tlogoobject* ActiveToolButton() override { return button; }
    void SetActiveToolButton(tlogoobject* b) override {
      // Only a null button counts as clearing the active tool; setting a real one is ignored.
      if (!b) ++cleared;
    }
    bool ToolIsOneShot(tlogoobject* b) override { return b == button; }
    void SetToolDown(tlogoobject*, bool down) override {
      if (!down) ++letUp;
      // The service is called on the process's own thread, so this reads the request of the
      // process that is letting the tool up.
      stopSeen = CurrentProcess()->stopRequested.load();
    }
  } tools;
  tools.button = MakeObject(1);
  tScopedService scoped(gCoreWindowServices, tools);
  std::atomic<int>& cleared = tools.cleared;
  std::atomic<int>& letUp = tools.letUp;
  std::atomic<int>& stopSeen = tools.stopSeen;
  tProcessRef action, pressed;
  {
    tInterpreterLockGuard lock;
    action = tToolActionProcess::Create({.name = "@toolaction",
                                         .kind = ipEvent,
                                         .commander = &commander_,
                                         .object = World(),
                                         .code = Code("mark 0")});
  }
  ASSERT_TRUE(WaitEnded(action));
  EXPECT_EQ(letUp.load(), 1);
  EXPECT_EQ(stopSeen.load(), 0);
  // The one-shot tool was let up instead of being cleared. This zero also shows that the clearing
  // counted further down comes from the second process.
  EXPECT_EQ(cleared.load(), 0);
  {
    tInterpreterLockGuard lock;
    pressed = tToolPressedProcess::Create({.name = "@pressed",
                                           .kind = ipClearClick,
                                           .commander = &commander_,
                                           .object = World(),
                                           .code = Code("mark 1")});
  }
  ASSERT_TRUE(WaitEnded(pressed));
  EXPECT_EQ(cleared.load(), 1);
  EXPECT_TRUE(Signals().marks[1].IsSet());
}

TEST_F(ProcessTest, TheCleaningProcessRestartsTheWorld) {
  struct tRestartingWorld : tWorldServices {
    std::string project;
    std::atomic<int> options{-1};
    std::atomic<int> kind{-1};
    void RestartWorld(const std::string& name, uint8_t o) override {
      // A plain string written on the process's thread, so the test reads it only after the
      // process has ended.
      project = name;
      options = o;
      kind = CurrentProcess()->kind;
    }
  } world;
  tScopedService scoped(gWorldServices, world);
  const std::string& project = world.project;
  std::atomic<int>& options = world.options;
  std::atomic<int>& kind = world.kind;
  tProcessRef p;
  {
    tInterpreterLockGuard lock;
    p = tcleaningthread::Create("|demo.lgf|", 6);
  }
  // The name comes from the class. Create was given only the project and the options, which must
  // reach RestartWorld unchanged.
  EXPECT_EQ(p->name, "@clean");
  ASSERT_TRUE(WaitEnded(p));
  EXPECT_EQ(project, "|demo.lgf|");
  EXPECT_EQ(options.load(), 6);
  EXPECT_EQ(kind.load(), ipCleaning);
}

TEST_F(ProcessTest, TheCleaningProcessReportsToTheCommanderItIsGiven) {
  struct tBrokenProject : tWorldServices {
    // Fails inside the cleaning process, so the error has to travel out of the service call to
    // reach the commander passed to Create.
    void RestartWorld(const std::string&, uint8_t) override { RaiseCode(erQuorvinProject); }
  } world;
  tScopedService scoped(gWorldServices, world);
  proctest::tRecordingCommander commander;
  tProcessRef p;
  {
    tInterpreterLockGuard lock;
    p = tcleaningthread::Create("broken.lgf", 0, &commander);
  }
  ASSERT_TRUE(WaitEnded(p));
  const auto reports = commander.Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, erQuorvinProject);
  EXPECT_EQ(reports[0].placeKind, ipCleaning);
}

TEST_F(ProcessTest, SyncCallRunsDirectlyWithoutAThread) {
  int value = 0;
  // With a null process the routine has already run when the call returns, so the local can be
  // read at once.
  SyncCall(
      nullptr, [](void* v) { *static_cast<int*>(v) = 5; }, &value);
  EXPECT_EQ(value, 5);
}

TEST_F(ProcessTest, DeepNestingInAProcessEndsInALogoErrorOnItsLargeStack) {
  // The value is shared by the whole test program, so what earlier tests left in it must be
  // cleared first.
  evaltest::ProbeMaxDepth() = 0;
  {
    tInterpreterLockGuard lock;
    // Each level calls the next from inside an if block. An input of 100000 asks for more nesting
    // than the evaluator allows, so the run ends in the error and not by counting down to 0.
    W().Define("down", {"n"}, "probe\r\nif :n > 0 [down :n - 1]");
  }
  tProcessRef p = Launch("deep", "down 100000");
  ASSERT_TRUE(WaitEnded(p));
  auto reports = commander_.Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, erStackOverflow);
  tInterpreterLockGuard lock;
  // The run got at least as deep as the block limit before it failed, so the process's stack was
  // large enough for all the nesting the evaluator permits.
  EXPECT_GE(evaltest::ProbeMaxDepth(), kMaxBlockDepth);
}
