// Named critical sections and runcritical.
#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Critical.h"
#include "ErrorPrims.h"
#include "EvalTestSupport.h"
#include "LogoThread.h"

namespace {

using evaltest::tEvalWorld;

class CriticalTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    RegisterCriticalPrimitives(W().Table());
    RegisterErrorPrimitives(W().Table());
  }
};

TEST(CriticalSection, AutoResetEventCreatedFree) {
  tLogoCriticalSection section;
  EXPECT_TRUE(section.TryAcquire());
  EXPECT_FALSE(section.TryAcquire());  // taken: a successful wait resets it
  section.Release();
  section.Acquire();  // free again: does not wait
  EXPECT_FALSE(section.TryAcquire());
  section.Release();
  section.Release();  // freeing twice frees once
  EXPECT_TRUE(section.TryAcquire());
  EXPECT_FALSE(section.TryAcquire());
  section.Release();
  EXPECT_EQ(section.Waiting(), 0);
}

TEST(CriticalSection, NamesCompareAsLogoNames) {
  tLogoCriticalSection* music = FindNamedSection("Music");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(FindNamedSection("MUSIC"), music);
  EXPECT_EQ(FindNamedSection("music"), music);
  EXPECT_NE(FindNamedSection("Musik"), music);
  EXPECT_NE(FindNamedSection("Music "), music);
  // Kept for the whole run: asking again makes no new record.
  const int32_t count = NamedSectionCount();
  EXPECT_EQ(FindNamedSection("mUsIc"), music);
  EXPECT_EQ(NamedSectionCount(), count);
  EXPECT_NE(FindNamedSection(""), music);
  EXPECT_EQ(FindNamedSection(""), FindNamedSection(""));
}

TEST_F(CriticalTest, RunsTheInstructionsAndFreesTheSection) {
  RunText("runcritical \"Alpha [print 1 print 2]");
  EXPECT_EQ(Printed(), "1\n2\n");
  tLogoCriticalSection* section = FindNamedSection("alpha");
  EXPECT_TRUE(section->TryAcquire());
  section->Release();
}

TEST_F(CriticalTest, ValuePositionAnswersTheValue) {
  RunText("print runcritical \"beta [3 + 4] print runcritical \"BETA [[a b]]");
  EXPECT_EQ(Printed(), "7\na b\n");
  EXPECT_EQ(tEvalWorld::Eval("runcritical \"beta [\"x]"), "x");
  tLogoCriticalSection* section = FindNamedSection("Beta");
  EXPECT_TRUE(section->TryAcquire());
  section->Release();
}

TEST_F(CriticalTest, TheSectionIsFreedAfterAnError) {
  EXPECT_EQ(tEvalWorld::RunCatching("runcritical \"gamma [print 1 print 1 / 0 print 2]"), erDiv0);
  EXPECT_EQ(Printed(), "1\n");
  tLogoCriticalSection* section = FindNamedSection("Gamma");
  ASSERT_TRUE(section->TryAcquire());
  section->Release();
  // A later runcritical of the name proceeds at once, also after an error caught around it.
  RunText("catch \"error [runcritical \"GAMMA [throwerror \"no 1]] runcritical \"gamma [print 3]");
  EXPECT_EQ(Printed(), "1\n3\n");
  ASSERT_TRUE(section->TryAcquire());
  section->Release();
}

TEST_F(CriticalTest, TheSectionIsFreedAfterThrowsQuietEndsOutputAndStop) {
  W().Prim("raisestopped", etFun, 0, 0, [](tLogoStack& stack, int32_t count) {
    stack.DropN(count);
    throw eTerminateException(0);
  });
  W().Define("five", {}, "runcritical \"delta [output 5]\r\nprint \"not");
  W().Define("halt", {}, "runcritical \"delta [stop]\r\nprint \"not");
  W().Define("seven", {}, "runcritical \"delta [apply \"output [7]]\r\nprint \"not");
  RunText("print five halt print seven");
  RunText("catch \"t [runcritical \"delta [throw \"t]]");
  EXPECT_THROW(RunText("runcritical \"delta [raisestopped]"), eTerminateException);
  EXPECT_EQ(Printed(), "5\n7\n");
  tLogoCriticalSection* section = FindNamedSection("delta");
  ASSERT_TRUE(section->TryAcquire());
  section->Release();
}

TEST_F(CriticalTest, AnyValueNamesASectionByItsPrintedForm) {
  RunText("runcritical [Two Words] [print 1] runcritical 12 [print 2]");
  EXPECT_EQ(Printed(), "1\n2\n");
  const int32_t count = NamedSectionCount();
  FindNamedSection("two WORDS");
  FindNamedSection("12");
  EXPECT_EQ(NamedSectionCount(), count);
}

TEST_F(CriticalTest, DifferentNamesNest) {
  RunText("runcritical \"outer [runcritical \"inner [print 1]]");
  EXPECT_EQ(Printed(), "1\n");
  for (const char* name : {"outer", "inner"}) {
    tLogoCriticalSection* section = FindNamedSection(name);
    ASSERT_TRUE(section->TryAcquire()) << name;
    section->Release();
  }
}

TEST_F(CriticalTest, RegistrationIsAFixedTwoInputCommandWithAValueForm) {
  tLogoTab tab(nullptr);
  RegisterCriticalPrimitives(&tab);
  const std::vector<tNameCode> codes = GetRegistrationCodes("runcritical");
  ASSERT_FALSE(codes.empty());
  for (tNameCode c : codes) {
    auto* d = dynamic_cast<tMainPasProcDesc2pF*>(tab.Lookup(c));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->defpar, 2);
    EXPECT_EQ(d->varpar, 0);
    EXPECT_EQ(d->funtype, etFun);
  }
}

// --- two threads taking turns under a stand-in interpreter lock ---

// The stand-in lock, and each worker's stop request as the section wait sees it.
std::mutex gStandInLock;
thread_local std::atomic<bool>* tStopRequest = nullptr;

// What the workers record, under the stand-in lock; the count is read without it.
std::vector<std::string> gMarks;
std::atomic<int32_t> gMarkCount{0};
std::atomic<int32_t> gWorkersDone{0};
tLogoCriticalSection* gWatched = nullptr;

void Mark(tLogoStack& stack, int32_t count) {
  evaltest::tInputs in(stack, count);
  gMarks.push_back(in[0]->AsText());
  ++gMarkCount;
  stack.Push(nullptr);
}

// Leaves the lock until something happens elsewhere: a thread waits for the watched section,
// another worker marks, or the other worker has ended. Nothing is timed: one of these is bound
// to come.
void Pause(tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  const int32_t marks = gMarkCount.load();
  CriticalLeaveInterpreterLock();
  while (gWatched->Waiting() == 0 && gMarkCount.load() == marks && gWorkersDone.load() == 0)
    std::this_thread::yield();
  CriticalEnterInterpreterLock();
  stack.Push(nullptr);
}

class CriticalThreadsTest : public CriticalTest {
 protected:
  void SetUp() override {
    CriticalTest::SetUp();
    W().Prim("mark", etFun, 0, 1, &Mark);
    W().Prim("pause", etFun, 0, 0, &Pause);
    gMarks.clear();
    gMarkCount = 0;
    gWorkersDone = 0;
    gCriticalLeaveLockHook = [] { gStandInLock.unlock(); };
    gCriticalEnterLockHook = [] { gStandInLock.lock(); };
    gCriticalStopRequestedHook = [] { return tStopRequest && tStopRequest->load(); };
  }
  void TearDown() override {
    gCriticalLeaveLockHook = nullptr;
    gCriticalEnterLockHook = nullptr;
    gCriticalStopRequestedHook = nullptr;
    gWatched = nullptr;
    CriticalTest::TearDown();
  }

  // A worker: a thread with its own thread state acting as a process, running the text in
  // the test's world under the stand-in lock. What the text raised is kept in error.
  struct tWorker {
    std::atomic<bool> stop{false};
    std::exception_ptr error;
    tLogoThread thread;
  };
  void Start(tWorker& worker, const std::string& text) {
    tlogoobject* world = W().world;
    worker.thread.Start([&worker, world, text] {
      std::lock_guard<std::mutex> hold(gStandInLock);
      tStopRequest = &worker.stop;
      InitThreadState(reinterpret_cast<tLogoprocess*>(2), nullptr, nullptr, nullptr);
      CurrentThreadState().currentObject = world;
      try {
        RunText(text);
      } catch (...) {
        worker.error = std::current_exception();
      }
      DoneThreadState();
      CurrentThreadState().process = nullptr;
      tStopRequest = nullptr;
      ++gWorkersDone;
    });
  }
  static void ExpectQuietEnd(const tWorker& worker) {
    ASSERT_TRUE(worker.error);
    try {
      std::rethrow_exception(worker.error);
    } catch (const eTerminateException& e) {
      EXPECT_EQ(e.kind, 0);
    } catch (...) {
      ADD_FAILURE() << "another exception than the quiet end";
    }
  }
  static void ExpectFree(tLogoCriticalSection* section) {
    ASSERT_TRUE(section->TryAcquire());
    section->Release();
  }
};

TEST_F(CriticalThreadsTest, SectionsOfOneNameNeverInterleave) {
  gWatched = FindNamedSection("Music");
  tWorker a, b;
  Start(a, "runcritical \"Music [mark \"a1 pause mark \"a2 pause mark \"a3]");
  Start(b, "runcritical \"MUSIC [mark \"b1 pause mark \"b2 pause mark \"b3]");
  a.thread.Join();
  b.thread.Join();
  EXPECT_FALSE(a.error);
  EXPECT_FALSE(b.error);
  ASSERT_EQ(gMarks.size(), 6u);
  // Whoever came first ran its whole list before the other started its own.
  const std::string first = gMarks[0].substr(0, 1);
  const std::string second = first == "a" ? "b" : "a";
  EXPECT_EQ(gMarks, (std::vector<std::string>{first + "1", first + "2", first + "3", second + "1",
                                              second + "2", second + "3"}));
  ExpectFree(gWatched);
}

TEST_F(CriticalThreadsTest, SectionsOfOtherNamesRunAtTheSameTime) {
  // Each pause ends only when the other worker marks (no waiter, nobody done yet), so the
  // two lists must run side by side.
  gWatched = FindNamedSection("left");
  FindNamedSection("right");
  tWorker a, b;
  Start(a, "runcritical \"left [mark \"a1 pause mark \"a2]");
  Start(b, "runcritical \"right [mark \"b1 pause mark \"b2]");
  a.thread.Join();
  b.thread.Join();
  EXPECT_FALSE(a.error);
  EXPECT_FALSE(b.error);
  ASSERT_EQ(gMarks.size(), 4u);
  EXPECT_NE(gMarks[0].substr(0, 1), gMarks[1].substr(0, 1));
}

TEST_F(CriticalThreadsTest, StoppingAWaiterEndsItAndLeavesTheHolderAlone) {
  gWatched = FindNamedSection("hold");
  tWorker holder, waiter;
  static tWorker* waiterOf = nullptr;
  waiterOf = &waiter;
  // The holder waits inside until the waiter waits for the section, stops the waiter, and
  // goes on once the waiter has ended.
  W().Prim("stopwaiter", etFun, 0, 0, [](tLogoStack& stack, int32_t count) {
    stack.DropN(count);
    CriticalLeaveInterpreterLock();
    while (gWatched->Waiting() == 0) std::this_thread::yield();
    waiterOf->stop = true;
    gWatched->WakeWaiters();
    while (gWorkersDone.load() == 0) std::this_thread::yield();
    CriticalEnterInterpreterLock();
    stack.Push(nullptr);
  });
  Start(holder, "runcritical \"hold [mark \"h1 stopwaiter mark \"h2]");
  while (gMarkCount.load() == 0) std::this_thread::yield();
  Start(waiter, "runcritical \"HOLD [mark \"w]");
  holder.thread.Join();
  waiter.thread.Join();
  waiterOf = nullptr;
  EXPECT_FALSE(holder.error);
  ExpectQuietEnd(waiter);
  EXPECT_EQ(gMarks, (std::vector<std::string>{"h1", "h2"}));
  ExpectFree(gWatched);
}

TEST_F(CriticalThreadsTest, ANestedSectionOfTheSameNameWaitsUntilStopped) {
  gWatched = FindNamedSection("nest");
  tWorker nested;
  Start(nested, "runcritical \"nest [mark \"n1 runcritical \"NEST [mark \"n2]]");
  while (gWatched->Waiting() == 0) std::this_thread::yield();
  nested.stop = true;
  gWatched->WakeWaiters();
  nested.thread.Join();
  ExpectQuietEnd(nested);
  EXPECT_EQ(gMarks, std::vector<std::string>{"n1"});
  // The outer list ended by the stop freed the section.
  ExpectFree(gWatched);
}

TEST_F(CriticalThreadsTest, AnErrorInOneWorkerFreesTheSectionForTheOther) {
  gWatched = FindNamedSection("shared");
  tWorker a, b;
  Start(a, "runcritical \"shared [mark \"a1 pause print 1 / 0]");
  Start(b, "runcritical \"Shared [mark \"b1 pause mark \"b2]");
  a.thread.Join();
  b.thread.Join();
  ASSERT_EQ(gMarks.size(), 3u);
  const bool aFirst = gMarks[0] == "a1";
  if (aFirst) {
    EXPECT_EQ(gMarks, (std::vector<std::string>{"a1", "b1", "b2"}));
  } else {
    EXPECT_EQ(gMarks, (std::vector<std::string>{"b1", "b2", "a1"}));
  }
  ASSERT_TRUE(a.error);
  try {
    std::rethrow_exception(a.error);
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erDiv0);
  } catch (...) {
    ADD_FAILURE() << "not a Logo error";
  }
  EXPECT_FALSE(b.error);
  ExpectFree(gWatched);
}

}  // namespace
