// The evaluator end to end: Logo text through the compiler, the evaluator and user procedures,
// with the test primitives of EvalTestSupport.h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/prims/LogoWordPrims.h"
#include "core/processes/LogoThread.h"
#include "core/services/WorldServices.h"
#include "core/tables/ObjectCommands.h"
#include "core/values/LogoWord.h"
#include "tests/core/EvalTestSupport.h"

namespace {

using evaltest::tEvalWorld;

struct PrintCase {
  const char* text;
  const char* printed;
};

TEST_F(EvalTest, PrecedenceAndOperators) {
  const PrintCase cases[] = {
      {"print 2 + 3 * 4", "14\n"},   {"print - 2 * 3", "-6\n"},
      {"print 2 * - 3", "-6\n"},     {"print 10 - 2 - 3", "5\n"},
      {"print 12 / 2 / 2", "3\n"},   {"print (2 + 3) * 4", "20\n"},
      {"print 7 / 2", "3.5\n"},      {"print 1 + 2 < 2 * 2", "true\n"},
      {"print 3 = 1 + 2", "true\n"}, {"print - - 4", "4\n"},
      {"print + 4", "4\n"},
  };
  for (const PrintCase& c : cases) {
    evaltest::Printed().clear();
    EXPECT_EQ(tEvalWorld::RunCatching(c.text), -1) << c.text;
    EXPECT_EQ(Printed(), c.printed) << c.text;
  }
}

struct ErrorCase {
  const char* text;
  errorConst code;
};

TEST_F(EvalTest, SyntaxErrors) {
  W().Define("one", {"x"}, "print :x");
  W().Define("two", {"a", "b"}, "print :a + :b");
  RunText("make \"g 5");
  const ErrorCase cases[] = {
      {"print 1 < 2 < 3", erWrongSequence},
      {"print (2 + 3", erMissingRpar},
      {"(print 1", erMissingRpar},
      {"3", erWhatToDo},
      {":g", erWhatToDo},
      {"print 1 2", erWhatToDo},
      {"sum 1 2", erWhatToDo},  // a command must not output
      {"print", erNotEnoughInputs},
      {"two 1", erNotEnoughInputs},
      {"print * 3", erWrongSequence},
      {")", erWrongSequence},
      {"+ 3", erWrongSequence},
      {"nosuchname 1", erDoNotKnowHowTo},
      {"usual'print 1", erUsual},  // a plain value has no class chain to continue in
      {"print :nosuchvar", erNoVal},
      {"print print 1", erDidNotReport},
      {"print output 3", erDidNotReport},
      {"print stop", erDidNotReport},
      // A fixed-input procedure in parentheses takes its count; the surplus is an error.
      {"(one 1 2)", erMissingRpar},
      {"(make \"h 1 2)", erMissingRpar},
      // An etFun procedure reads its input as a sum: < 2 is left over.
      {"one 1 < 2", erWrongSequence},
  };
  for (const ErrorCase& c : cases) EXPECT_EQ(tEvalWorld::RunCatching(c.text), c.code) << c.text;
  // After every failure the world still runs.
  evaltest::Printed().clear();
  RunText("print :g");
  EXPECT_EQ(Printed(), "5\n");
  EXPECT_EQ(CurrentThreadState().valueStack->count, 0);
  EXPECT_EQ(CurrentThreadState().depth, 0u);
}

TEST_F(EvalTest, ComparisonInputsOfIfFunProcedures) {
  W().Define("one", {"x"}, "print :x");
  RunText("print 1 < 2");
  RunText("print 2 < 1");
  RunText("make \"c 1 < 2 print :c");
  EXPECT_EQ(Printed(), "true\nfalse\ntrue\n");
}

TEST_F(EvalTest, VariableInputsInParentheses) {
  RunText("print (sum 1 2 3)");
  RunText("print (sum)");
  RunText("print sum 1 2");
  RunText("(print 1 2 3)");
  RunText("(print)");
  // Inside parentheses an etFun procedure's inputs end before a comparison, which then
  // compares its result.
  RunText("print (sum 1 2 < 3)");
  EXPECT_EQ(Printed(), "6\n0\n3\n1 2 3\n\nfalse\n");
}

TEST_F(EvalTest, EvalCodeAnswersOneValue) {
  EXPECT_EQ(tEvalWorld::Eval("2 + 3"), "5");
  EXPECT_EQ(tEvalWorld::Eval("(1 < 2)"), "true");
  try {
    tEvalWorld::Eval("");
    ADD_FAILURE();
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erWrongSequence);
  }
  try {
    tEvalWorld::Eval("1 2 3");
    ADD_FAILURE();
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erWhatToDo);
    ASSERT_NE(e.value, nullptr);
    EXPECT_EQ(e.value->AsText(), "2");
  }
}

TEST_F(EvalTest, DidNotReportNamesBoth) {
  eLogoException e = RunError("print output 3");
  EXPECT_EQ(e.code, erDidNotReport);
  EXPECT_EQ(e.word, InternName("output"));
  EXPECT_EQ(e.procName, "print");
  W().Define("halt", {}, "stop");
  e = RunError("print halt");
  EXPECT_EQ(e.code, erDidNotReport);
  EXPECT_EQ(e.word, InternName("halt"));
  EXPECT_EQ(e.procName, "print");
}

TEST_F(EvalTest, OutputAndStopAtTheTopLevel) {
  ThreadState& state = CurrentThreadState();
  RunText("output 3 print 1");
  EXPECT_EQ(Printed(), "");
  EXPECT_EQ(state.stopFlag, 1);
  // The literal outlived its text: the slot's reference is the only one.
  ASSERT_NE(state.outputSlot, nullptr);
  EXPECT_EQ(state.outputSlot->AsText(), "3");
  EXPECT_EQ(state.outputSlot->RefCount(), 1);
  DropOutputSlot(state);
  state.stopFlag = 0;

  RunText("stop print 1");
  EXPECT_EQ(state.stopFlag, 1);
  EXPECT_EQ(state.outputSlot, nullptr);
  state.stopFlag = 0;
  EXPECT_EQ(state.valueStack->count, 0);
}

TEST_F(EvalTest, OutputAndStopInProcedures) {
  W().Define("five", {}, "repeat 3 [output 5]\r\nprint \"not");
  W().Define("early", {"n"}, "if :n > 1 [stop]\r\nprint :n");
  // Through their descriptors (native code) the output carrier reaches the procedure.
  W().Define("viaapply", {}, "applycommand \"output [7]\r\nprint \"not");
  W().Define("stopapply", {}, "applycommand \"stop []\r\nprint \"not");
  RunText("print five");
  RunText("early 1 early 2");
  RunText("print viaapply");
  RunText("stopapply");
  EXPECT_EQ(Printed(), "5\n1\n7\n");
  EXPECT_EQ(tEvalWorld::Eval("five + 1"), "6");
  EXPECT_EQ(CurrentThreadState().valueStack->count, 0);
  EXPECT_EQ(CurrentThreadState().stopFlag, 0);
  // A value call of a command through native code.
  EXPECT_EQ(tEvalWorld::RunCatching("print stopapply"), erDidNotReport);
  // The carrier reaching a value call of a primitive is that primitive not reporting.
  eLogoException e = RunError("print apply \"output [5]");
  EXPECT_EQ(e.code, erDidNotReport);
  EXPECT_EQ(e.word, InternName("apply"));
}

TEST_F(EvalTest, TheSystemsOutputAndStopDescriptors) {
  W().Table()->Replace(new tOutput(InternName("output")));
  W().Table()->Replace(new tStop(InternName("stop")));
  W().Define("five", {}, "repeat 3 [output 5]\r\nprint \"not");
  W().Define("viaapply", {}, "applycommand \"output [7]\r\nprint \"not");
  W().Define("halt", {}, "applycommand \"stop []\r\nprint \"not");
  RunText("print five print viaapply halt");
  EXPECT_EQ(Printed(), "5\n7\n");
  EXPECT_EQ(tEvalWorld::RunCatching("print output 1"), erDidNotReport);
  EXPECT_EQ(tEvalWorld::RunCatching("print halt"), erDidNotReport);
  EXPECT_EQ(CurrentThreadState().valueStack->count, 0);
}

TEST_F(EvalTest, UnaryMinusIsRewrittenOnce) {
  tRefHolder list(tLogoList::CreateFromText("- 2 * 3", false));
  tCodeBlock* block = list.get()->Compile(kCompileLine);
  EXPECT_EQ((*block)[0].kind, etAddOp);
  tRefHolder first(EvalCode(block));
  EXPECT_EQ(first.get()->AsText(), "-6");
  EXPECT_EQ((*block)[0].kind, etUnOp);
  EXPECT_EQ(GetCodeName((*block)[0].Code()), "<unary ->");
  tRefHolder second(EvalCode(list.get()->Compile(kCompileLine)));
  EXPECT_EQ(second.get()->AsText(), "-6");
}

TEST_F(EvalTest, ErrorPositionsInnermostFirst) {
  eLogoException e = RunError("print 1 nosuch");
  EXPECT_EQ(e.positions, (std::vector<int32_t>{3}));  // the unknown name's own cell
  e = RunError("print 1 / 0");
  EXPECT_EQ(e.code, erDiv0);
  EXPECT_EQ(e.procName, "/");
  EXPECT_EQ(e.positions, (std::vector<int32_t>{5}));  // the cell after the last input
  e = RunError("run [print 1 / 0] print 2");
  EXPECT_EQ(e.positions, (std::vector<int32_t>{5, 3}));
}

void RaiseRealFault(tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  throw eRealFault();
}

TEST_F(EvalTest, FloatingPointFaultsNameTheProcedure) {
  W().Prim("overflow", etFun, 0, 0, &RaiseRealFault);
  eLogoException e = RunError("print overflow");
  EXPECT_EQ(e.code, erReal);
  EXPECT_EQ(e.procName, "overflow");
}

TEST_F(EvalTest, DynamicScopeOfLocals) {
  RunText("make \"v 1");
  W().Define("callee", {}, "print :v\r\nmake \"v 3");
  W().Define("caller", {"v"}, "callee\r\nprint :v");
  RunText("caller 2");
  RunText("print :v");
  EXPECT_EQ(Printed(), "2\n3\n1\n");
  // make of a name nobody binds creates a global.
  W().Define("maker", {}, "make \"fresh 9");
  RunText("maker print :fresh");
  EXPECT_EQ(Printed(), "2\n3\n1\n9\n");
  EXPECT_EQ(CurrentThreadState().locals->depth, 0);
}

TEST_F(EvalTest, VariableInputProcedures) {
  W().DefineVar("collect", "rest", 2, "output :rest");
  RunText("print collect 1 2");
  RunText("print (collect 1 2 3)");
  RunText("print (collect)");
  RunText("print (collect 4)");
  EXPECT_EQ(Printed(), "1 2\n1 2 3\n\n4\n");
  EXPECT_EQ(tEvalWorld::Eval("collect 5 6"), "5 6");
  tRefHolder empty(EvalCode(
      tRefHolder(tLogoList::CreateFromText("(collect)", false)).get()->Compile(kCompileLine)));
  ASSERT_TRUE(empty.get()->IsList());
  EXPECT_TRUE(empty.get()->IsEmpty());
}

TEST_F(EvalTest, ErrorPlaceFromTheInnermostProcedure) {
  W().Define("inner", {}, "print 1\r\nprint 2 nosuch\r\nprint 3");
  W().Define("outer", {}, "print 0\r\ninner");
  eLogoException e = RunError("outer");
  EXPECT_EQ(e.code, erDoNotKnowHowTo);
  EXPECT_EQ(e.placeName, "inner");
  EXPECT_EQ(e.placeLine, 2);
  EXPECT_EQ(e.placeKind, ipProc);
  EXPECT_EQ(e.placeObject, W().world);
  EXPECT_EQ(Printed(), "0\n1\n2\n");
}

TEST_F(EvalTest, ErrorLineInsideListsAndAfterComments) {
  W().Define("p", {}, "print 1\r\nrepeat 2 [print 2 nosuch]\r\nprint 3");
  eLogoException e = RunError("p");
  EXPECT_EQ(e.placeName, "p");
  EXPECT_EQ(e.placeLine, 2);
  W().Define("q", {}, "; a comment\r\nprint 1\r\n  ; another\r\nprint 1 / 0");
  e = RunError("q");
  EXPECT_EQ(e.code, erDiv0);
  EXPECT_EQ(e.placeName, "q");
  EXPECT_EQ(e.placeLine, 2);
  W().Define("r", {}, "print 1\r\nprint 2\r\nif 1 < 2 [run [print 1 / 0]]");
  e = RunError("r");
  EXPECT_EQ(e.placeLine, 3);
}

TEST_F(EvalTest, RedefinitionTakesEffectWithoutRecompiling) {
  tRefHolder line(tLogoList::CreateFromText("f", false));
  W().Define("f", {}, "print 1");
  RunValue(line.get());
  tCodeBlock* block = static_cast<tLogoList*>(line.get())->Code();
  W().Define("f", {}, "print 2");
  RunValue(line.get());
  EXPECT_EQ(static_cast<tLogoList*>(line.get())->Code(), block);
  EXPECT_EQ(Printed(), "1\n2\n");
}

TEST_F(EvalTest, TestFlagBelongsToTheCaller) {
  W().Define("t", {}, "test 1 = 1");
  W().Define("seen", {}, "iftrue [print \"inside]");
  RunText("test 1 = 2 t iftrue [print \"yes]");
  // A procedure starts with its caller's test state visible.
  RunText("test 1 = 1 seen");
  // A tail chain restores the caller's state as well.
  W().Define("chain", {}, "test 1 = 1\r\nt");
  RunText("test 1 = 2 chain iftrue [print \"after]");
  EXPECT_EQ(Printed(), "inside\n");
}

TEST_F(EvalTest, TailCallsRunInConstantDepth) {
  std::exception_ptr failure;
  RunOnLogoThread([&] {
    tEvalWorld world;
    world.Define("down", {"n"}, "probe\r\nif :n = 0 [stop]\r\ndown :n - 1");
    try {
      RunText("down 100000");
    } catch (...) {
      failure = std::current_exception();
    }
    EXPECT_EQ(evaltest::ProbeCalls(), 100001);
    EXPECT_LE(evaltest::ProbeMaxDepth(), 2u);
    // One frame: its marker and the one parameter.
    EXPECT_EQ(evaltest::ProbeMaxLocals(), 2);
    EXPECT_EQ(CurrentThreadState().locals->depth, 0);
    EXPECT_EQ(CurrentThreadState().bodyNesting, 1);
  });
  EXPECT_FALSE(failure);
}

TEST_F(EvalTest, TailCallsAreCommands) {
  W().Define("count", {"n", "acc"}, "if :n = 0 [output :acc]\r\noutput count :n - 1 :acc + :n");
  W().Define("tailcount", {"n", "acc"}, "if :n = 0 [output :acc]\r\ntailcount :n - 1 :acc + :n");
  RunText("print count 1000 0");
  EXPECT_EQ(Printed(), "500500\n");
  // A chain that ends in an output is a command that outputs a value.
  EXPECT_EQ(tEvalWorld::RunCatching("tailcount 3 0"), erWhatToDo);
  // Called for a value, a body ending in a pending tail call did not output; the frame the
  // chain would have used is closed all the same.
  EXPECT_EQ(tEvalWorld::RunCatching("print tailcount 3 0"), erDidNotReport);
  EXPECT_EQ(CurrentThreadState().locals->depth, 0);
  EXPECT_EQ(CurrentThreadState().tailDescriptor, nullptr);
  EXPECT_EQ(CurrentThreadState().stopFlag, 0);
}

TEST_F(EvalTest, CallsInsideListsOrThroughApplyAreNotTailCalls) {
  W().Define("r", {"n"}, "probe\r\nif :n > 0 [r :n - 1]");
  RunText("r 10");
  // Each level nests its body and its if list.
  EXPECT_EQ(evaltest::ProbeMaxDepth(), 22u);
  W().Define("loopy", {"n"}, "probe\r\nif :n = 0 [stop]\r\nloopy :n - 1");
  evaltest::ProbeMaxDepth() = 0;
  RunText("loopy 5");
  EXPECT_EQ(evaltest::ProbeMaxDepth(), 2u);
  evaltest::ProbeMaxDepth() = 0;
  RunText("applycommand \"loopy [5]");
  EXPECT_EQ(evaltest::ProbeMaxDepth(), 3u);  // the body run from native code nests its call
  EXPECT_EQ(CurrentThreadState().locals->depth, 0);
}

TEST_F(EvalTest, InputCountsOfProcedures) {
  W().Define("two", {"a", "b"}, "print :a + :b");
  EXPECT_EQ(tEvalWorld::RunCatching("applycommand \"two [1 2 3]"), erTooManyInputs);
  EXPECT_EQ(tEvalWorld::RunCatching("applycommand \"two [1]"), erNotEnoughInputs);
  RunText("applycommand \"two [1 2]");
  EXPECT_EQ(Printed(), "3\n");
  EXPECT_EQ(CurrentThreadState().locals->depth, 0);
}

TEST_F(EvalTest, StackOverflowLeavesTheThreadAlive) {
  std::vector<int> codes;
  uint32_t maxDepth = 0;
  std::string printed;
  RunOnLogoThread([&] {
    tEvalWorld world;
    world.Define("deep", {"n"}, "probe\r\ndeep :n + 1\r\nstop");
    codes.push_back(tEvalWorld::RunCatching("deep 1"));
    maxDepth = evaltest::ProbeMaxDepth();
    ThreadState& state = CurrentThreadState();
    EXPECT_EQ(state.depth, 0u);
    EXPECT_EQ(state.bodyNesting, 1);
    EXPECT_EQ(state.locals->depth, 0);
    EXPECT_EQ(state.valueStack->count, 0);
    codes.push_back(tEvalWorld::RunCatching("print 2"));
    // Twice: the limit is a count, not a state that sticks.
    codes.push_back(tEvalWorld::RunCatching("deep 1"));
    printed = evaltest::Printed();
  });
  EXPECT_EQ(codes, (std::vector<int>{erStackOverflow, -1, erStackOverflow}));
  // 10001 blocks ran at once: the text's and 10000 bodies.
  EXPECT_EQ(maxDepth, 10001u);
  EXPECT_EQ(printed, "2\n");
}

TEST_F(EvalTest, ValueRecursionOverflowsAsWell) {
  int code = 0;
  RunOnLogoThread([&] {
    tEvalWorld world;
    world.Define("up", {"n"}, "output up :n + 1");
    code = tEvalWorld::RunCatching("print up 1");
    EXPECT_EQ(CurrentThreadState().depth, 0u);
    EXPECT_EQ(CurrentThreadState().locals->depth, 0);
  });
  EXPECT_EQ(code, erStackOverflow);
}

// One line can nest without blocks: the native stack guard answers before the stack ends,
// here on the test's own thread with its ordinary stack.
TEST_F(EvalTest, DeepNestingInOneLineIsAnError) {
  const int n = 200000;
  std::string parens = "print " + std::string(n, '(');
  parens += "1";
  parens += std::string(n, ')');
  std::string signs = "print ";
  for (int i = 0; i < n; ++i) signs += "- ";
  signs += "1";
  std::string calls;
  for (int i = 0; i < n; ++i) calls += "sum 1 ";
  calls += "1";
  for (const std::string* text : {&parens, &signs, &calls})
    EXPECT_EQ(tEvalWorld::RunCatching(*text), erStackOverflow);
  // Statement parentheses cost little stack each: deep enough to exhaust any stack.
  std::string statements(5 * n, '(');
  statements += "print 1";
  EXPECT_EQ(tEvalWorld::RunCatching(statements), erStackOverflow);
  EXPECT_EQ(CurrentThreadState().depth, 0u);
  EXPECT_EQ(CurrentThreadState().valueStack->count, 0);
  RunText("print 2");
  EXPECT_EQ(Printed(), "2\n");
}

TEST_F(EvalTest, ErrorLineAfterADeeplyNestedLiteral) {
  const int n = 50000;
  std::string text = std::string(n, '[') + "x" + std::string(n, ']');
  W().Define("p", {}, "print 1\r\nrun [] make \"v " + text + "\r\nnosuch");
  eLogoException e = RunError("p");
  EXPECT_EQ(e.code, erDoNotKnowHowTo);
  EXPECT_EQ(e.placeLine, 3);
}

TEST_F(EvalTest, ForeachThroughTheLoopRunner) {
  tRefHolder items(tLogoList::CreateFromText("a b c", false));
  tRefHolder name(NewLogoString("x"));
  tRefHolder body(tLogoList::CreateFromText("print :x", false));
  items.get()->ForEach(name.get(), body.get());
  EXPECT_EQ(Printed(), "a\nb\nc\n");
  EXPECT_EQ(tEvalWorld::RunCatching("print :x"), erNoVal);
  EXPECT_EQ(CurrentThreadState().locals->depth, 0);
  // Inside a procedure the name is local to its frame; stop ends the loop.
  W().Define("each", {"x"}, "print :x\r\nforeachtest\r\nprint :x");
  W().Prim("foreachtest", etFun, 0, 0, [](tLogoStack& stack, int32_t) {
    tRefHolder list(tLogoList::CreateFromText("1 2 3", false));
    tRefHolder n(NewLogoString("x"));
    tRefHolder instructions(tLogoList::CreateFromText("print :x if :x = 2 [stop]", false));
    list.get()->ForEach(n.get(), instructions.get());
    stack.Push(nullptr);
  });
  evaltest::Printed().clear();
  // The stop inside the loop body ends the loop and, passed on, the procedure.
  RunText("each \"q");
  EXPECT_EQ(Printed(), "q\n1\n2\n");
  CurrentThreadState().stopFlag = 0;
}

TEST_F(EvalTest, ABlockDroppedWhileItRunsIsFreedAfterwards) {
  // The body list is also a global; running it as a line replaces its running body block.
  tLogoList* body = tLogoList::CreateFromText("make \"k :k + 1\r\nrun :code", true);
  tRefHolder holdBody(body);
  W().Table()->Replace(
      tLogoProcDescF::Create(InternName("selfrun"), etFun, 0, body, std::string(), {}));
  CurrentThreadState().locals->Make(InternName("code"), body, 0);
  RunText("make \"k 0");
  // As one line the body is two literal lists: a value with nothing to do.
  eLogoException e = RunError("selfrun");
  EXPECT_EQ(e.code, erWhatToDo);
  EXPECT_EQ(e.positions, (std::vector<int32_t>{2, 8, 2}));
  EXPECT_EQ(tEvalWorld::RunCatching("selfrun"), erWhatToDo);
  EXPECT_EQ(tEvalWorld::Eval(":k"), "2");
}

// --- objects through the object model's services ---

evaltest::tTestWorld* gChild = nullptr;

// An object model with one object, "obj", an instance unless told otherwise.
class tOneChildModel : public tWorldServices {
 public:
  bool instances = true;
  tlogoobject* FindObject(tlogoobject*, tNameCode code) override {
    if (code == InternName("obj")) return gChild;
    throw eLogoException::CreateValueWord(erNoObject, code);
  }
  tlogoobject* LookupChildOrSelf(tlogoobject*, tNameCode code) override {
    return code == InternName("obj") ? gChild : nullptr;
  }
  bool IsInstance(tlogoobject*) override { return instances; }
};

void PrintWho(tLogoStack& stack, int32_t) {
  evaltest::Printed() += CurrentThreadState().currentObject == gChild ? "child\n" : "world\n";
  stack.Push(nullptr);
}

class EvalObjectTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    gChild = new evaltest::tTestWorld();
    tlogoobject::AddRef(gChild);
    saved_ = gWorldServices.Install(&model_);
    W().Prim("who", etFun, 0, 0, &PrintWho);
    gChild->table->Replace(new evaltest::tTestPrim(InternName("who"), etFun, 0, 0, &PrintWho));
  }
  void TearDown() override {
    gWorldServices.Install(saved_);
    EvalTest::TearDown();
    tlogoobject::Release(gChild);
    gChild = nullptr;
  }
  tOneChildModel model_;
  tWorldServices* saved_ = nullptr;
};

TEST_F(EvalObjectTest, QualifiedCallsRunInTheAddressee) {
  auto* hello = tLogoProcDescF::Create(InternName("hello"), etFun, 0,
                                       tLogoList::CreateFromText("who", true), "", {});
  gChild->table->Replace(hello);
  RunText("obj'hello who");
  EXPECT_EQ(Printed(), "child\nworld\n");
  // Only the addressee's tables count: the world's print is not there.
  EXPECT_EQ(tEvalWorld::RunCatching("obj'print 1"), erDoNotKnowHowTo);
  EXPECT_EQ(tEvalWorld::RunCatching("other'hello"), erNoObject);
  EXPECT_EQ(CurrentThreadState().currentObject, W().world);
}

TEST_F(EvalObjectTest, AChildNameRunsItsDefaultAction) {
  gChild->table->Replace(tLogoProcDescF::Create(BuiltinCodes().defaultaction, etFun, 0,
                                                tLogoList::CreateFromText("who", true), "", {}));
  RunText("obj");
  EXPECT_EQ(Printed(), "child\n");
  model_.instances = false;
  EXPECT_EQ(tEvalWorld::RunCatching("obj"), erDoNotKnowHowTo);
}

TEST_F(EvalObjectTest, AddressedCallsAreNeverTailCalls) {
  auto* step = tLogoProcDescF::Create(InternName("step"), etFun, 0,
                                      tLogoList::CreateFromText("probe", true), "", {});
  gChild->table->Replace(step);
  gChild->table->Replace(
      new evaltest::tTestPrim(InternName("probe"), etFun, 0, 0, &evaltest::Probe));
  W().Define("viaobj", {}, "probe\r\nobj'step");
  RunText("viaobj");
  EXPECT_EQ(evaltest::ProbeMaxDepth(), 3u);
  EXPECT_EQ(evaltest::ProbeCalls(), 2);
}

// A loop primitive's block entered once counts as a block start; an error names its cell, and
// the depth is given back whatever happens. (That every pass is a yield point the process tests
// show: a stopped process ends before its next pass.)
TEST_F(EvalTest, ABlockRunPassAfterPass) {
  RunText("make \"k 0");
  tRefHolder line(tLogoList::CreateFromText("make \"k :k + 1 print :k", false));
  // Outside a process the yield point lets every pass run.
  gYieldRequest.store(1);
  {
    tBlockLoop loop(line.get()->Compile(kCompileLine));
    for (int i = 0; i < 3; ++i) loop.RunPass();
    EXPECT_EQ(CurrentThreadState().depth, 1u);
  }
  gYieldRequest.store(0);
  EXPECT_EQ(Printed(), "1\n2\n3\n");
  EXPECT_EQ(CurrentThreadState().depth, 0u);

  tRefHolder failing(tLogoList::CreateFromText("print 1 print :nosuch", false));
  std::vector<int32_t> positions;
  try {
    tBlockLoop loop(failing.get()->Compile(kCompileLine));
    loop.RunPass();
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erNoVal);
    positions = e.positions;
  }
  EXPECT_EQ(positions, (std::vector<int32_t>{4}));
  EXPECT_EQ(CurrentThreadState().depth, 0u);
  EXPECT_THROW(tBlockLoop(nullptr), eLogoException);
}

// --- the resolution kept in call cells ---

// An object whose lookup searches a context table, its own table, then a parent's table, as
// the object model's lookup does.
class tLayeredObject : public evaltest::tTestWorld {
 public:
  tLogoTab* parent = nullptr;
  tProcDesc* LookupMethod(tNameCode code, int32_t& level) override {
    if (tLogoTab* context = CurrentThreadState().contextTable) {
      tTabDesc* e = context->Lookup(code);
      if (e && e->isProc) {
        level = 1;
        return static_cast<tProcDesc*>(e);
      }
    }
    for (tLogoTab* t : {table, parent}) {
      tTabDesc* e = t ? t->Lookup(code) : nullptr;
      if (e && e->isProc) {
        level = t == table ? 1 : 2;
        return static_cast<tProcDesc*>(e);
      }
    }
    return nullptr;
  }
};

void PrintOwn(tLogoStack& stack, int32_t) {
  evaltest::Printed() += "own\n";
  stack.Push(nullptr);
}
void PrintFirstParent(tLogoStack& stack, int32_t) {
  evaltest::Printed() += "first parent\n";
  stack.Push(nullptr);
}
void PrintSecondParent(tLogoStack& stack, int32_t) {
  evaltest::Printed() += "second parent\n";
  stack.Push(nullptr);
}
void PrintContext(tLogoStack& stack, int32_t) {
  evaltest::Printed() += "context\n";
  stack.Push(nullptr);
}

class CallCellTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    object_ = new tLayeredObject();
    tlogoobject::AddRef(object_);
    first_ = new tLogoTab(nullptr);
    second_ = new tLogoTab(nullptr);
    context_ = new tLogoTab(nullptr);
    first_->Replace(new evaltest::tTestPrim(InternName("who"), etFun, 0, 0, &PrintFirstParent));
    second_->Replace(new evaltest::tTestPrim(InternName("who"), etFun, 0, 0, &PrintSecondParent));
    context_->Replace(new evaltest::tTestPrim(InternName("who"), etFun, 0, 0, &PrintContext));
    object_->parent = first_;
  }
  void TearDown() override {
    ThreadState& state = CurrentThreadState();
    state.currentObject = W().world;
    state.contextTable = nullptr;
    EvalTest::TearDown();
    tlogoobject::Release(object_);
    delete first_;
    delete second_;
    delete context_;
  }
  // Runs the line with the object as the current object.
  void RunAsObject(tlogoobject* line) {
    ThreadState& state = CurrentThreadState();
    tlogoobject* saved = state.currentObject;
    state.currentObject = object_;
    try {
      RunValue(line);
    } catch (...) {
      state.currentObject = saved;
      throw;
    }
    state.currentObject = saved;
  }
  tLayeredObject* object_ = nullptr;
  tLogoTab* first_ = nullptr;
  tLogoTab* second_ = nullptr;
  tLogoTab* context_ = nullptr;
};

TEST_F(CallCellTest, TheSameCellCalledByAnotherObjectResolvesAgain) {
  W().Prim("who", etFun, 0, 0, &PrintOwn);
  tRefHolder line(tLogoList::CreateFromText("who", false));
  RunValue(line.get());
  RunAsObject(line.get());
  RunValue(line.get());
  EXPECT_EQ(Printed(), "own\nfirst parent\nown\n");
}

TEST_F(CallCellTest, ANameFoundInAParentFollowsTheParentsOfTheMoment) {
  // No table changes when the object takes another parent: only the own table's names stay.
  tRefHolder line(tLogoList::CreateFromText("who who", false));
  RunAsObject(line.get());
  object_->parent = second_;
  RunAsObject(line.get());
  object_->table->Replace(new evaltest::tTestPrim(InternName("who"), etFun, 0, 0, &PrintOwn));
  RunAsObject(line.get());
  object_->parent = first_;
  RunAsObject(line.get());
  EXPECT_EQ(Printed(),
            "first parent\nfirst parent\nsecond parent\nsecond parent\nown\nown\nown\nown\n");
}

TEST_F(CallCellTest, AContextTableComesFirstWhenItAppears) {
  object_->table->Replace(new evaltest::tTestPrim(InternName("who"), etFun, 0, 0, &PrintOwn));
  tRefHolder line(tLogoList::CreateFromText("who", false));
  RunAsObject(line.get());
  CurrentThreadState().contextTable = context_;
  RunAsObject(line.get());
  CurrentThreadState().contextTable = nullptr;
  RunAsObject(line.get());
  EXPECT_EQ(Printed(), "own\ncontext\nown\n");
}

TEST_F(CallCellTest, AnErasedOrReplacedNameIsLookedUpAgain) {
  W().Define("f", {}, "print 1");
  tRefHolder line(tLogoList::CreateFromText("f", false));
  RunValue(line.get());
  W().Table()->Erase(InternName("f"));
  EXPECT_EQ(tEvalWorld::RunCatching("f"), erDoNotKnowHowTo);
  int code = -1;
  try {
    RunValue(line.get());
  } catch (const eLogoException& e) {
    code = e.code;
  }
  EXPECT_EQ(code, erDoNotKnowHowTo);
  // A name of another table changing counts as well: a variable-only change does not matter.
  W().Define("f", {}, "print 2");
  RunValue(line.get());
  W().Table()->Replace(new evaltest::tTestPrim(InternName("f"), etFun, 0, 0, &PrintOwn));
  RunValue(line.get());
  EXPECT_EQ(Printed(), "1\n2\nown\n");
}

TEST_F(CallCellTest, ARedefinitionInsideALoopReachesTheLoopsNextTurn) {
  W().Define("g", {}, "print 1");
  W().Prim("redefine", etFun, 0, 0, [](tLogoStack& stack, int32_t) {
    auto* d = tLogoProcDescF::Create(InternName("g"), etFun, 0,
                                     tLogoList::CreateFromText("print 2", true), "", {});
    CurrentThreadState().currentObject->Table()->Replace(d);
    stack.Push(nullptr);
  });
  RunText("repeat 3 [g redefine]");
  EXPECT_EQ(Printed(), "1\n2\n2\n");
}

// An operator cell computes two integers itself only for the descriptor its cache holds: an
// object that finds another "+" in a parent (never kept in the cell) gets that one.
TEST_F(CallCellTest, AnIntegerShortcutServesOnlyTheOperatorTheCellResolvedTo) {
  RegisterWordPrimitives();
  W().Table()->Replace(new tObjectProc1Desc(InternName("+"), etAddOp, 0, 2));
  first_->Replace(new evaltest::tTestPrim(InternName("print"), etIfFun, 1, 1, &evaltest::Print));
  first_->Replace(
      new evaltest::tTestPrim(InternName("+"), etAddOp, 0, 2, [](tLogoStack& stack, int32_t count) {
        stack.DropN(count);
        stack.Push(NewLogoIntUnpooled(99));
      }));
  tRefHolder line(tLogoList::CreateFromText("print 2 + 3", false));
  RunValue(line.get());
  RunValue(line.get());
  RunAsObject(line.get());
  RunValue(line.get());
  // A new "+" in the world's own table is looked up again.
  W().Prim("+", etAddOp, 0, 2, [](tLogoStack& stack, int32_t count) {
    stack.DropN(count);
    stack.Push(NewLogoIntUnpooled(7));
  });
  RunValue(line.get());
  EmptyWordPrimitiveTables();
  EXPECT_EQ(Printed(), "5\n5\n99\n5\n7\n");
}

// One variable cell read again and again: its kept global entry must give way to a local
// binding, to an erased and made-again global and to another installed global table.
TEST_F(EvalTest, AVariableCellFollowsBindingsAndGlobalEntries) {
  const tNameCode g = InternName("gv");
  auto* other = new tLogoGlobalVarTab(nullptr);
  {
    tRefHolder nine(NewLogoInt(9));
    other->Make(g, nine.get(), 0);
  }
  RunText("make \"gv 1 make \"shown [print :gv]");
  other->Make(InternName("shown"), W().globals->Thing(InternName("shown")), 0);
  W().Define("callp", {"gv"}, "run :shown");
  RunText("run :shown make \"gv 2 run :shown");
  RunText("callp 5 run :shown");
  W().globals->Erase(g);
  EXPECT_EQ(RunError("run :shown").code, erNoVal);
  RunText("make \"gv 7 run :shown");
  GlobalVariables().globalVarTab = other;
  RunText("run :shown");
  GlobalVariables().globalVarTab = W().globals;
  RunText("run :shown");
  delete other;
  EXPECT_EQ(Printed(), "1\n2\n5\n2\n7\n9\n7\n");
}

}  // namespace
