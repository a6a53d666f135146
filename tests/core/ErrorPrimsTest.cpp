// catch, throw, error and throwerror through the evaluator.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/names/NameCompare.h"
#include "core/prims/ErrorPrims.h"
#include "core/tables/PrimTables.h"
#include "tests/core/EvalTestSupport.h"
#include "tests/core/ProcessTestSupport.h"

namespace {

using evaltest::tEvalWorld;

// The items of a list value; "<word>" for a value that is no list.
std::vector<std::string> Items(tlogoobject* v) {
  std::vector<std::string> out;
  tLogoList* list = tLogoList::Cast(v);
  if (!list) return {"<word>"};
  // Words by their text as stored (printing turns a lone CR into CR LF).
  for (tLogoList* c = list; c && c->first; c = c->rest)
    out.push_back(c->first->IsWord() ? c->first->AsText() : c->first->DisplayText(true));
  return out;
}

void RaiseRuntime(tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  throw std::runtime_error("native failure");
}
void RaiseStopped(tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  throw eTerminateException(0);
}
void RaiseStopPlay(tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  throw eStopPlayException();
}
void RaiseWordError(tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  throw eLogoException::CreateValueWord(erNoVal, InternName("someword"));
}
void RaiseTwoLines(tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  throw eLogoException::CreateMessage("first\r\nsecond\r\nthird", nullptr);
}
// The height of the value stack when it runs.
void Height(tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  stack.Push(NewLogoInt(stack.count));
}

class ErrorPrimsTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    tLogoTab* tab = W().Table();
    RegisterPrimUnit(tab, nullptr, &RegisterErrorPrimitives);
    W().Prim("raiseruntime", etFun, 0, 0, &RaiseRuntime);
    W().Prim("raisestopped", etFun, 0, 0, &RaiseStopped);
    W().Prim("raisestopplay", etFun, 0, 0, &RaiseStopPlay);
    W().Prim("raisewordError", etFun, 0, 0, &RaiseWordError);
    W().Prim("raisetwolines", etFun, 0, 0, &RaiseTwoLines);
    W().Prim("height", etFun, 0, 0, &Height);
  }

  // The answer of error, as its items.
  std::vector<std::string> ErrorItems() {
    tRefHolder source(NewLogoString("error"));
    tRefHolder value(EvalCode(source.get()->Compile(kCompileLine)));
    return Items(value.get());
  }

  ThreadState& State() { return CurrentThreadState(); }
};

TEST_F(ErrorPrimsTest, ErrorTagCatchesDivisionByZeroAndErrorAnswersOnce) {
  RunText("catch \"error [print 1 / 0] print \"after");
  EXPECT_EQ(Printed(), "after\n");

  eLogoException expected = eLogoException::CreateProcWord(erDiv0, InternName("/"));
  expected.ExpandMessage();
  std::string message = expected.MessageWithSeparator("\r");

  const std::vector<std::string> items = ErrorItems();
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0], "32");
  EXPECT_EQ(items[1], message);
  EXPECT_EQ(items[2], "[]");
  EXPECT_EQ(items[3], "0");
  EXPECT_EQ(items[4], "/");
  EXPECT_EQ(items[5], "[]");
  EXPECT_EQ(State().errorRecorded, 0);

  // Answered once: then the empty list.
  EXPECT_EQ(ErrorItems(), std::vector<std::string>{});
  // The other fields stay until the next caught error.
  EXPECT_EQ(State().errorCode, 32);
  EXPECT_EQ(State().errorProcName, "/");
}

TEST_F(ErrorPrimsTest, ErrorWithoutCaughtErrorIsTheSharedEmptyList) {
  tRefHolder source(NewLogoString("error"));
  tRefHolder value(EvalCode(source.get()->Compile(kCompileLine)));
  EXPECT_EQ(value.get(), SharedEmptyList());
}

struct CaughtCase {
  const char* text;
  std::vector<std::string> items;
};

TEST_F(ErrorPrimsTest, ErrorItemsOfCaughtErrors) {
  const CaughtCase cases[] = {
      // throwerror: the message without the outer brackets, the value as the last item.
      {"catch \"error [throwerror [a [b] c] 5]", {"1", "a [b] c", "[]", "0", "throwerror", "5"}},
      {"catch \"error [throwerror \"oops [x y]]", {"1", "oops", "[]", "0", "throwerror", "[x y]"}},
      // A word instead of a value: its text.
      {"catch \"error [raisewordError]", {"24", "", "[]", "0", "raisewordError", "someword"}},
      // Exceptions outside the Logo errors: code 0 and their own message.
      {"catch \"error [raiseruntime]", {"0", "native failure", "[]", "0", "[]", "[]"}},
      // The first line break of the message becomes a CR; later ones stay as they are.
      {"catch \"error [raisetwolines]",
       {"1", "first\rsecond\r\nthird", "[]", "0", "raisetwolines", "[]"}},
  };
  for (const CaughtCase& c : cases) {
    RunText(c.text);
    std::vector<std::string> items = ErrorItems();
    if (std::string(c.text).find("raisewordError") != std::string::npos) {
      // The message is the dictionary's text for the identifier, expanded.
      ASSERT_EQ(items.size(), 6u);
      eLogoException e = eLogoException::CreateValueWord(erNoVal, InternName("someword"));
      e.SetErrorWord(InternName("raisewordError"));
      e.ExpandMessage();
      EXPECT_EQ(items[1], e.MessageWithSeparator("\r"));
      items[1].clear();
    }
    EXPECT_EQ(items, c.items) << c.text;
  }
}

TEST_F(ErrorPrimsTest, ErrorReleasesTheRecordedValue) {
  RunText("catch \"error [throwerror \"m [1 2 3]]");
  ASSERT_NE(State().errorValue, nullptr);
  tlogoobject* value = State().errorValue;
  tlogoobject::AddRef(value);
  const int32_t held = value->RefCount();
  {
    tRefHolder source(NewLogoString("error"));
    tRefHolder list(EvalCode(source.get()->Compile(kCompileLine)));
    EXPECT_EQ(State().errorValue, nullptr);
    // The list holds it now instead of the record.
    EXPECT_EQ(value->RefCount(), held);
  }
  EXPECT_EQ(value->RefCount(), held - 1);
  tlogoobject::Release(value);
}

TEST_F(ErrorPrimsTest, ALaterCaughtErrorReplacesTheRecord) {
  RunText("catch \"error [throwerror \"first 1] catch \"error [print 1 / 0]");
  const std::vector<std::string> items = ErrorItems();
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0], "32");
  EXPECT_EQ(items[5], "[]");
}

TEST_F(ErrorPrimsTest, ThrowReachesItsCatchWhateverTheCase) {
  struct Case {
    const char* text;
    const char* printed;
  };
  const Case cases[] = {
      {"catch \"done [print 1 throw \"DONE print 2] print 3", "1\n3\n"},
      {"catch \"DoNe [throw \"done print 2] print 3", "3\n"},
      // The innermost catch of the tag stops it; an inner one of another tag lets it pass.
      {"catch \"a [catch \"b [throw \"a print 1] print 2] print 3", "3\n"},
      {"catch \"a [catch \"a [throw \"a print 1] print 2] print 3", "2\n3\n"},
      // Throws pass a catch of the error word.
      {"catch \"a [catch \"error [throw \"a] print 1] print 2", "2\n"},
      // A number or a quoted word serve as tags alike.
      {"catch 7 [throw 7 print 1] print 2", "2\n"},
  };
  for (const Case& c : cases) {
    evaltest::Printed().clear();
    EXPECT_EQ(tEvalWorld::RunCatching(c.text), -1) << c.text;
    EXPECT_EQ(Printed(), c.printed) << c.text;
    EXPECT_TRUE(State().catchTags.empty()) << c.text;
  }
  // A throw passing a catch of the error word is not recorded as an error.
  EXPECT_EQ(State().errorRecorded, 0);
}

TEST_F(ErrorPrimsTest, ThrowFromInsideProcedures) {
  W().Define("down", {"n"}, "if :n = 0 [throw \"bottom]\r\ndown :n - 1\r\nprint :n");
  RunText("catch \"bottom [down 50] print \"out");
  EXPECT_EQ(Printed(), "out\n");
  EXPECT_EQ(State().locals->depth, 0);
  EXPECT_EQ(State().depth, 0u);
  EXPECT_TRUE(State().catchTags.empty());
}

TEST_F(ErrorPrimsTest, ErrorCaughtInsideProceduresLeavesTheStateClean) {
  W().Define("deep", {"n"}, "if :n = 0 [print 1 / 0]\r\ndeep :n - 1");
  W().Define("deep2", {"n"}, "if :n = 0 [print 1 / 0]\r\ndeep2 :n - 1\r\nprint :n");
  for (const char* text : {"catch \"error [deep 20]", "catch \"error [deep2 20]"}) {
    RunText(text);
    EXPECT_EQ(State().locals->depth, 0) << text;
    EXPECT_EQ(State().depth, 0u) << text;
    EXPECT_EQ(State().tailDescriptor, nullptr) << text;
    EXPECT_EQ(ErrorItems().at(0), "32") << text;
  }
  // The world still runs procedures afterwards.
  evaltest::Printed().clear();
  W().Define("twice", {"x"}, "output :x * 2");
  RunText("print twice 4");
  EXPECT_EQ(Printed(), "8\n");
}

TEST_F(ErrorPrimsTest, TheStackIsCutBackToItsHeightAtTheCatch) {
  RunText("print height");
  RunText("catch \"error [print 1 + (2 + (3 / 0))] print height");
  RunText("catch \"t [print 1 + (2 + throw \"t)] print height");
  EXPECT_EQ(Printed(), "0\n0\n0\n");
}

TEST_F(ErrorPrimsTest, UncaughtThrowsAreErNoCatch) {
  {
    eLogoException e = RunError("throw \"Nowhere");
    EXPECT_EQ(e.code, erNoCatch);
    ASSERT_NE(e.value, nullptr);
    EXPECT_EQ(e.value->DisplayText(false), "nowhere");
  }
  {
    // Another tag's catch does not count.
    eLogoException e = RunError("catch \"here [throw \"there]");
    EXPECT_EQ(e.code, erNoCatch);
    EXPECT_TRUE(State().catchTags.empty());
  }
  {
    // A throw of the error word inside a catch of it is let through and reaches the top.
    eLogoException e = RunError("catch \"error [throw \"error] print 1");
    EXPECT_EQ(e.code, erNoCatch);
    EXPECT_EQ(Printed(), "");
    EXPECT_EQ(State().errorRecorded, 0);
  }
}

TEST_F(ErrorPrimsTest, TopLevelWord) {
  // Without its catch it ends the process quietly: a terminate exception of kind 1.
  try {
    RunText("throw \"TopLevel print 1");
    ADD_FAILURE() << "no terminate exception";
  } catch (const eTerminateException& e) {
    EXPECT_EQ(e.kind, 1);
  }
  EXPECT_EQ(Printed(), "");
  // A catch of the top-level word stops it.
  RunText("catch \"toplevel [throw \"toplevel print 1] print 2");
  EXPECT_EQ(Printed(), "2\n");
  // It stops nothing else: errors, throws, other quiet ends.
  EXPECT_EQ(tEvalWorld::RunCatching("catch \"toplevel [print 1 / 0]"), erDiv0);
  EXPECT_EQ(tEvalWorld::RunCatching("catch \"a [catch \"toplevel [throw \"a] print 3]"), -1);
  EXPECT_THROW(RunText("catch \"toplevel [raisestopped]"), eTerminateException);
  EXPECT_THROW(RunText("catch \"toplevel [raisestopplay]"), eStopPlayException);
  EXPECT_EQ(Printed(), "2\n");
  EXPECT_TRUE(State().catchTags.empty());
}

TEST_F(ErrorPrimsTest, ErrorTagLetsQuietEndsPass) {
  EXPECT_THROW(RunText("catch \"error [raisestopped]"), eTerminateException);
  EXPECT_THROW(RunText("catch \"error [raisestopplay]"), eStopPlayException);
  try {
    RunText("catch \"error [throw \"toplevel]");
    ADD_FAILURE() << "no terminate exception";
  } catch (const eTerminateException& e) {
    EXPECT_EQ(e.kind, 1);
  }
  EXPECT_EQ(State().errorRecorded, 0);
  EXPECT_TRUE(State().catchTags.empty());
}

TEST_F(ErrorPrimsTest, OutputAndStopPassThroughCatch) {
  W().Define("five", {}, "catch \"x [output 5]\r\nprint \"not");
  W().Define("halt", {}, "catch \"error [stop]\r\nprint \"not");
  // Through its descriptor output raises the carrier, which passes too.
  W().Define("seven", {}, "catch \"error [apply \"output [7]]\r\nprint \"not");
  W().Define("eight", {}, "catch \"toplevel [applycommand \"output [8]]\r\nprint \"not");
  RunText("print five halt print seven print eight");
  EXPECT_EQ(Printed(), "5\n7\n8\n");
  EXPECT_EQ(State().errorRecorded, 0);
  EXPECT_TRUE(State().catchTags.empty());
}

TEST_F(ErrorPrimsTest, ThrowErrorRaisesUserErrors) {
  eLogoException e = RunError("throwerror [a [b c]] [1 2]");
  EXPECT_EQ(e.code, erUser);
  EXPECT_EQ(e.message, "a [b c]");
  ASSERT_NE(e.value, nullptr);
  EXPECT_EQ(e.value->DisplayText(true), "[1 2]");
  EXPECT_EQ(e.procName, "throwerror");
}

TEST_F(ErrorPrimsTest, TagsMustBeWords) {
  EXPECT_NE(tEvalWorld::RunCatching("catch [a] [print 1]"), -1);
  EXPECT_NE(tEvalWorld::RunCatching("throw [a]"), -1);
  EXPECT_EQ(Printed(), "");
  EXPECT_TRUE(State().catchTags.empty());
}

TEST_F(ErrorPrimsTest, CatchTagsNestInnermostLast) {
  std::vector<std::vector<std::string>> seen;
  static std::vector<std::vector<std::string>>* sink = nullptr;
  sink = &seen;
  W().Prim("tags", etFun, 0, 0, [](tLogoStack& stack, int32_t count) {
    stack.DropN(count);
    sink->push_back(CurrentThreadState().catchTags);
    stack.Push(nullptr);
  });
  RunText("catch \"Outer [catch \"error [catch \"INNER [tags]] tags] tags");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"outer", "error", "inner"}));
  EXPECT_EQ(seen[1], (std::vector<std::string>{"outer"}));
  EXPECT_TRUE(seen[2].empty());
  sink = nullptr;
}

TEST(ErrorPrimsText, LowerCaseByTheCodePageInForce) {
  const bool saved = NoAnsiNames();
  NoAnsiNames() = true;  // Windows-1252
  EXPECT_EQ(LowerLogoText("AbC-\xC9\xD7\x8A\x9F"), "abc-\xE9\xD7\x9A\xFF");
  NoAnsiNames() = false;  // Windows-1250
  EXPECT_EQ(LowerLogoText("\xA3\xA5\x8D\x9F\xC8"), "\xB3\xB9\x9D\x9F\xE8");
  NoAnsiNames() = saved;
}

TEST_F(ErrorPrimsTest, RegistrationUnderTheDictionaryKeys) {
  tLogoTab tab(nullptr);
  RegisterPrimUnit(&tab, nullptr, &RegisterErrorPrimitives);
  struct Expect {
    const char* key;
    int32_t defpar;
  };
  for (const Expect& x :
       {Expect{"catch", 2}, Expect{"throw", 1}, Expect{"error", 0}, Expect{"throwerror", 2}}) {
    const std::vector<tNameCode> codes = GetRegistrationCodes(x.key);
    ASSERT_FALSE(codes.empty()) << x.key;
    for (tNameCode c : codes) {
      auto* d = dynamic_cast<tProcDesc*>(tab.Lookup(c));
      ASSERT_NE(d, nullptr) << x.key;
      EXPECT_EQ(d->defpar, x.defpar) << x.key;
      EXPECT_EQ(d->varpar, 0) << x.key;
      EXPECT_EQ(d->funtype, etFun) << x.key;
    }
  }
  EXPECT_NE(dynamic_cast<tMainPasProcDesc2p*>(tab.Lookup(GetRegistrationCodes("catch")[0])),
            nullptr);
  EXPECT_NE(dynamic_cast<tMainPasProcDesc0p*>(tab.Lookup(GetRegistrationCodes("error")[0])),
            nullptr);
}

}  // namespace

// --- in processes ---

class ErrorPrimsProcessTest : public ProcessTest {
 protected:
  void SetUp() override {
    ProcessTest::SetUp();
    RegisterPrimUnit(W().Table(), nullptr, &RegisterErrorPrimitives);
  }
  void TearDown() override {
    for (tLogoEvent& gate : proctest::Signals().gates) gate.Set();
    ProcessTest::TearDown();
  }
};

TEST_F(ErrorPrimsProcessTest, AThrowToTheTopLevelEndsTheProcessQuietly) {
  tProcessRef p = Launch("top", "mark 0 throw \"toplevel mark 1");
  ASSERT_TRUE(WaitEnded(p));
  EXPECT_TRUE(proctest::Signals().marks[0].IsSet());
  EXPECT_FALSE(proctest::Signals().marks[1].IsSet());
  EXPECT_TRUE(p->terminatedEvent.IsSet());
  EXPECT_TRUE(commander_.Reports().empty());
}

TEST_F(ErrorPrimsProcessTest, UncaughtThrowsAreReportedAsErNoCatch) {
  tProcessRef p = Launch("nocatch", "catch \"error [throw \"error] mark 1");
  tProcessRef q = Launch("other", "throw \"elsewhere");
  ASSERT_TRUE(WaitEnded(p));
  ASSERT_TRUE(WaitEnded(q));
  EXPECT_FALSE(proctest::Signals().marks[1].IsSet());
  const auto reports = commander_.Reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].code, erNoCatch);
  EXPECT_EQ(reports[1].code, erNoCatch);
}

TEST_F(ErrorPrimsProcessTest, AThrowReachesOnlyTheCatchesOfItsOwnProcess) {
  // The first process waits inside a catch of the tag; a throw of the tag by another process
  // does not see that catch.
  tProcessRef holder = Launch("holder", "catch \"shared [mark 0 waitgate 0 mark 1]");
  ASSERT_TRUE(WaitMark(0));
  tProcessRef thrower = Launch("thrower", "throw \"shared");
  ASSERT_TRUE(WaitEnded(thrower));
  const auto reports = commander_.Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, erNoCatch);
  EXPECT_FALSE(Ended(holder));
  proctest::Signals().gates[0].Set();
  ASSERT_TRUE(WaitEnded(holder));
  EXPECT_TRUE(proctest::Signals().marks[1].IsSet());
  EXPECT_EQ(commander_.Reports().size(), 1u);
}

TEST_F(ErrorPrimsProcessTest, TheErrorWordDoesNotStopAStop) {
  // Stopping a process that waits inside a catch of the error word ends it quietly.
  tProcessRef p = Launch("stopped", "catch \"error [mark 0 waitgate 0 mark 1] mark 2");
  ASSERT_TRUE(WaitMark(0));
  p->StopAndWait();
  EXPECT_TRUE(p->terminatedEvent.IsSet());
  EXPECT_FALSE(proctest::Signals().marks[1].IsSet());
  EXPECT_FALSE(proctest::Signals().marks[2].IsSet());
  EXPECT_TRUE(commander_.Reports().empty());
}
