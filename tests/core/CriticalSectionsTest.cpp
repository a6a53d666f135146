// Named critical sections and runcritical.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/prims/ErrorPrims.h"
#include "core/processes/CriticalSections.h"
#include "core/tables/PrimTables.h"
#include "tests/core/EvalTestSupport.h"
#include "tests/core/ProcessTestSupport.h"

namespace {

using evaltest::tEvalWorld;

// Fixture for the single-threaded tests: each test runs Logo text on its own thread against a
// world whose table also holds the critical and the error primitives. The base SetUp comes first,
// and both units are then registered into the table that W() gives.
class CriticalTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    RegisterPrimUnit(W().Table(), nullptr, &RegisterCriticalPrimitives);
    RegisterPrimUnit(W().Table(), nullptr, &RegisterErrorPrimitives);
  }
};

// Whether another thread could take the section now; it gives the section back when it could.
bool OtherThreadTakes(tLogoCriticalSection& section) {
  // A second thread is needed because the section nests for its holder: asked from the holding
  // thread, TryAcquire would answer true even while the section is taken. The thread that took the
  // section also releases it. taken needs no lock, since join orders the write before the read.
  bool taken = false;
  std::thread other([&] {
    taken = section.TryAcquire();
    if (taken) section.Release();
  });
  other.join();
  return taken;
}

TEST(CriticalSection, AutoResetEventCreatedFree) {
  tLogoCriticalSection section;
  EXPECT_TRUE(section.TryAcquire());
  EXPECT_FALSE(OtherThreadTakes(section));  // taken: a successful wait resets it
  section.Release();
  section.Acquire();  // free again: does not wait
  EXPECT_FALSE(OtherThreadTakes(section));
  section.Release();
  section.Release();  // freeing a free section changes nothing
  EXPECT_TRUE(OtherThreadTakes(section));
  EXPECT_TRUE(section.TryAcquire());
  EXPECT_FALSE(OtherThreadTakes(section));
  section.Release();
  // The refused TryAcquire calls above leave no trace in the count of waiters.
  EXPECT_EQ(section.Waiting(), 0);
}

// Takes are counted per holder. Three takes and two releases leave one, so the other thread is
// refused; the third release brings the count to zero and lets it in.
TEST(CriticalSection, TheHolderNestsAndTheOutermostReleaseFrees) {
  tLogoCriticalSection section;
  section.Acquire();
  EXPECT_TRUE(section.TryAcquire());  // the holder again: no wait
  section.Acquire();
  section.Release();
  section.Release();
  EXPECT_FALSE(OtherThreadTakes(section));  // one take is still held
  section.Release();
  EXPECT_TRUE(OtherThreadTakes(section));
  section.Release();  // one too many: the section stays free and unowned
  EXPECT_TRUE(OtherThreadTakes(section));
}

TEST(CriticalSection, NamesCompareAsLogoNames) {
  tLogoCriticalSection* music = FindNamedSection("Music");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(FindNamedSection("MUSIC"), music);
  EXPECT_EQ(FindNamedSection("music"), music);
  // Only letter case is ignored: another spelling, or a trailing space as on the next line, names
  // a different section.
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
  // The last value of the list becomes the value of runcritical: 3 + 4 gives 7, and [[a b]] gives
  // the inner list, which prints without its brackets.
  RunText("print runcritical \"beta [3 + 4] print runcritical \"BETA [[a b]]");
  EXPECT_EQ(Printed(), "7\na b\n");
  EXPECT_EQ(tEvalWorld::Eval("runcritical \"beta [\"x]"), "x");
  tLogoCriticalSection* section = FindNamedSection("Beta");
  EXPECT_TRUE(section->TryAcquire());
  section->Release();
}

TEST_F(CriticalTest, TheSectionIsFreedAfterAnError) {
  // The list stops at the division, so 1 is printed and 2 never is. RunCatching hands back the
  // error code, which shows that runcritical passes the error on and does not swallow it.
  EXPECT_EQ(tEvalWorld::RunCatching("runcritical \"gamma [print 1 print 1 / 0 print 2]"), erDiv0);
  EXPECT_EQ(Printed(), "1\n");
  tLogoCriticalSection* section = FindNamedSection("Gamma");
  ASSERT_TRUE(section->TryAcquire());
  section->Release();
  // A later runcritical of the name proceeds at once, also after an error caught around it.
  RunText("catch \"error [runcritical \"GAMMA [throwerror \"no 1]] runcritical \"gamma [print 3]");
  // The output of the first run is still in the buffer, so the expected text is the earlier 1
  // followed by the new 3.
  EXPECT_EQ(Printed(), "1\n3\n");
  ASSERT_TRUE(section->TryAcquire());
  section->Release();
}

TEST_F(CriticalTest, TheSectionIsFreedAfterThrowsQuietEndsOutputAndStop) {
  // A primitive that leaves by a C++ exception other than a Logo error, to send that kind of
  // unwinding through runcritical. It drops its inputs before throwing.
  W().Prim("raisestopped", etFun, 0, 0, [](tLogoStack& stack, int32_t count) {
    stack.DropN(count);
    throw eTerminateException(0);
  });
  // output and stop inside the list must end the whole procedure, not just the list. If they ended
  // only the list, the print after runcritical would add "not" to the output. The third procedure
  // reaches output through apply, one level further down.
  W().Define("five", {}, "runcritical \"delta [output 5]\r\nprint \"not");
  W().Define("halt", {}, "runcritical \"delta [stop]\r\nprint \"not");
  W().Define("seven", {}, "runcritical \"delta [apply \"output [7]]\r\nprint \"not");
  RunText("print five halt print seven");
  RunText("catch \"t [runcritical \"delta [throw \"t]]");
  EXPECT_THROW(RunText("runcritical \"delta [raisestopped]"), eTerminateException);
  // five gives 5, halt prints nothing and seven gives 7; the throw and the quiet end add no text.
  EXPECT_EQ(Printed(), "5\n7\n");
  tLogoCriticalSection* section = FindNamedSection("delta");
  ASSERT_TRUE(section->TryAcquire());
  section->Release();
}

TEST_F(CriticalTest, AnyValueNamesASectionByItsPrintedForm) {
  RunText("runcritical [Two Words] [print 1] runcritical 12 [print 2]");
  EXPECT_EQ(Printed(), "1\n2\n");
  // Counted after the run, so both names must already have records. If runcritical had named its
  // sections differently, the two lookups below would create new ones and raise the count.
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
  RegisterPrimUnit(&tab, nullptr, &RegisterCriticalPrimitives);
  const std::vector<tNameCode> codes = GetRegistrationCodes("runcritical");
  // Without this check an empty list of codes would skip the loop and the test would pass having
  // examined nothing.
  ASSERT_FALSE(codes.empty());
  for (tNameCode c : codes) {
    auto* d = dynamic_cast<tMainPasProcDesc2pF*>(tab.Lookup(c));
    ASSERT_NE(d, nullptr);
    // The two inputs are the section name and the instruction list; with varpar at 0 their number
    // is fixed.
    EXPECT_EQ(d->defpar, 2);
    EXPECT_EQ(d->varpar, 0);
    EXPECT_EQ(d->funtype, etFun);
    EXPECT_TRUE(d->valueForm);
  }
}

}  // namespace

// --- processes taking turns ---

namespace {

// What the processes record, in order (written under the interpreter lock).
std::vector<std::string> gTrace;

// Runs inside a process that holds the interpreter lock, so the append needs no lock of its own.
// The nullptr pushed at the end stands in for a result.
void TracePrim(tLogoStack& stack, int32_t count) {
  evaltest::tInputs in(stack, count);
  gTrace.push_back(in[0]->AsText());
  stack.Push(nullptr);
}

}  // namespace

// Fixture for tests with several processes. A process sets a mark to tell the test how far it has
// come, then waits at the gate of the same number until the test opens it. That pins a process
// inside its section at a known point, so the order of events does not depend on timing.
class CriticalProcessTest : public ProcessTest {
 protected:
  void SetUp() override {
    ProcessTest::SetUp();
    RegisterPrimUnit(W().Table(), nullptr, &RegisterCriticalPrimitives);
    proctest::AddPrim(W().Table(), "trace", 1, &TracePrim);
    // The trace is a global and outlives each fixture, so entries of an earlier test must be
    // removed.
    gTrace.clear();
  }
  void TearDown() override {
    // Nothing may stay shut: the gates let every process that still waits at one go on.
    for (tLogoEvent& gate : proctest::Signals().gates) gate.Set();
    ProcessTest::TearDown();
  }

  // Until a process waits for the section; false when the other event (the waiter got in
  // after all) came first, or nothing within the long bound, which only keeps a broken build
  // from hanging.
  static bool WaitForWaiter(tLogoCriticalSection* section, const tLogoEvent* gotIn = nullptr) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(proctest::kLongWaitMs);
    while (section->Waiting() == 0) {
      // gotIn is a mark set inside the waiter's own list. Once it is set the process has entered
      // the section, so waiting on for it to block would be pointless.
      if ((gotIn && gotIn->IsSet()) || std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }
  // Called from the test thread, which is not the holder, so TryAcquire succeeds only if the
  // processes have given up every nested take. The release leaves the section free again.
  static void ExpectFree(tLogoCriticalSection* section) {
    ASSERT_TRUE(section->TryAcquire());
    section->Release();
  }
  std::vector<std::string> Trace() {
    // Processes append under this lock, so the copy is made under it too and cannot meet a
    // half-finished append.
    tInterpreterLockGuard lock;
    return gTrace;
  }
};

TEST_F(CriticalProcessTest, SectionsOfOneNameTakeTurns) {
  tLogoCriticalSection* section = FindNamedSection("Music");
  tProcessRef a = Launch("a", "runcritical \"Music [trace \"a1 mark 0 waitgate 0 trace \"a2]");
  ASSERT_TRUE(WaitMark(0));
  tProcessRef b = Launch("b", "runcritical \"MUSIC [trace \"b1 mark 1 waitgate 1 trace \"b2]");
  // b waits for the section while a waits inside it: neither holds the interpreter lock.
  ASSERT_TRUE(WaitForWaiter(section, &proctest::Signals().marks[1]));
  EXPECT_FALSE(proctest::Signals().marks[1].IsSet());
  // TryEnter succeeds only if neither blocked process kept the interpreter lock. It must be left
  // again at once, or a could not go on after its gate opens.
  ASSERT_TRUE(gInterpreterLock.TryEnter());
  gInterpreterLock.Leave();
  EXPECT_EQ(Trace(), std::vector<std::string>{"a1"});
  // a finishes its list; only then does b start its own.
  proctest::Signals().gates[0].Set();
  ASSERT_TRUE(WaitEnded(a));
  ASSERT_TRUE(WaitMark(1));
  proctest::Signals().gates[1].Set();
  ASSERT_TRUE(WaitEnded(b));
  EXPECT_EQ(Trace(), (std::vector<std::string>{"a1", "a2", "b1", "b2"}));
  EXPECT_TRUE(commander_.Reports().empty());
  ExpectFree(section);
}

TEST_F(CriticalProcessTest, SectionsOfOtherNamesDoNotWaitForEachOther) {
  tProcessRef a = Launch("a", "runcritical \"left [mark 0 waitgate 0]");
  ASSERT_TRUE(WaitMark(0));
  tProcessRef b = Launch("b", "runcritical \"right [mark 1]");
  // b ends while a is still held at gate 0 inside "left"; if the two names shared a section, this
  // wait would fail.
  ASSERT_TRUE(WaitEnded(b));
  EXPECT_TRUE(proctest::Signals().marks[1].IsSet());
  proctest::Signals().gates[0].Set();
  ASSERT_TRUE(WaitEnded(a));
  ExpectFree(FindNamedSection("left"));
  ExpectFree(FindNamedSection("right"));
}

TEST_F(CriticalProcessTest, StoppingAWaiterEndsItAndLeavesTheHolderAlone) {
  tLogoCriticalSection* section = FindNamedSection("hold");
  tProcessRef holder =
      Launch("holder", "runcritical \"hold [trace \"h1 mark 0 waitgate 0 trace \"h2]");
  ASSERT_TRUE(WaitMark(0));
  tProcessRef waiter = Launch("waiter", "runcritical \"HOLD [trace \"w]");
  ASSERT_TRUE(WaitForWaiter(section));
  // The stop has to reach a process that is blocked on the section, not one that is running
  // instructions. Afterwards the waiter is no longer counted, and "w" is absent from the trace
  // because its list never began.
  waiter->StopAndWait();
  EXPECT_TRUE(Ended(waiter));
  EXPECT_TRUE(waiter->terminatedEvent.IsSet());
  EXPECT_EQ(section->Waiting(), 0);
  EXPECT_FALSE(Ended(holder));
  proctest::Signals().gates[0].Set();
  ASSERT_TRUE(WaitEnded(holder));
  EXPECT_EQ(Trace(), (std::vector<std::string>{"h1", "h2"}));
  EXPECT_TRUE(commander_.Reports().empty());
  ExpectFree(section);
}

TEST_F(CriticalProcessTest, ANestedSectionOfTheSameNameRunsAndOthersStillWait) {
  tLogoCriticalSection* section = FindNamedSection("nest");
  // a takes the section twice and stops at gate 0 with two takes held. Opening that gate ends the
  // inner list and leaves one take, so at mark 2 b must still be waiting. Only the end of the
  // outer list lets b in, which puts b1 last.
  tProcessRef a = Launch("a",
                         "runcritical \"nest [trace \"a1 runcritical \"NEST [trace \"a2 mark 0 "
                         "waitgate 0] trace \"a3 mark 2 waitgate 2 trace \"a4]");
  ASSERT_TRUE(WaitMark(0));
  tProcessRef b = Launch("b", "runcritical \"Nest [trace \"b1 mark 1]");
  ASSERT_TRUE(WaitForWaiter(section, &proctest::Signals().marks[1]));
  // The inner section has ended; the outer one still holds b back.
  proctest::Signals().gates[0].Set();
  ASSERT_TRUE(WaitMark(2));
  EXPECT_FALSE(proctest::Signals().marks[1].IsSet());
  EXPECT_EQ(section->Waiting(), 1);
  proctest::Signals().gates[2].Set();
  ASSERT_TRUE(WaitEnded(a));
  ASSERT_TRUE(WaitEnded(b));
  EXPECT_EQ(Trace(), (std::vector<std::string>{"a1", "a2", "a3", "a4", "b1"}));
  EXPECT_TRUE(commander_.Reports().empty());
  ExpectFree(section);
}

TEST_F(CriticalProcessTest, StoppingAHolderInsideNestedSectionsFreesThem) {
  tLogoCriticalSection* section = FindNamedSection("deep");
  // The process is stopped with two takes held, so unwinding has to release both; a single one
  // left over would make ExpectFree fail on the test thread.
  tProcessRef p = Launch("p", "runcritical \"deep [runcritical \"deep [mark 0 waitgate 0]]");
  ASSERT_TRUE(WaitMark(0));
  p->StopAndWait();
  EXPECT_TRUE(p->terminatedEvent.IsSet());
  EXPECT_TRUE(commander_.Reports().empty());
  ExpectFree(section);
}

TEST_F(CriticalProcessTest, AnErrorFreesTheSectionForTheNextProcess) {
  tLogoCriticalSection* section = FindNamedSection("shared");
  tProcessRef a =
      Launch("a", "runcritical \"shared [trace \"a1 mark 0 waitgate 0 print 1 / 0 trace \"a2]");
  ASSERT_TRUE(WaitMark(0));
  tProcessRef b = Launch("b", "runcritical \"Shared [trace \"b1]");
  ASSERT_TRUE(WaitForWaiter(section));
  proctest::Signals().gates[0].Set();
  ASSERT_TRUE(WaitEnded(a));
  ASSERT_TRUE(WaitEnded(b));
  EXPECT_EQ(Trace(), (std::vector<std::string>{"a1", "b1"}));
  const auto reports = commander_.Reports();
  // Exactly one report: the error of a reaches the commander once, and b ends without any.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, erDiv0);
  ExpectFree(section);
}

TEST_F(CriticalProcessTest, ValuePositionInAProcess) {
  tLogoCriticalSection* section = FindNamedSection("value");
  // trace takes one input, which puts runcritical in value position. The number 7 is recorded
  // through AsText, hence the string "7".
  tProcessRef p = Launch("v", "trace runcritical \"value [3 + 4] trace runcritical \"VALUE [\"x]");
  ASSERT_TRUE(WaitEnded(p));
  EXPECT_EQ(Trace(), (std::vector<std::string>{"7", "x"}));
  EXPECT_TRUE(commander_.Reports().empty());
  ExpectFree(section);
}
