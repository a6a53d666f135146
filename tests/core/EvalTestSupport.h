// Running Logo text through the evaluator in tests and benchmarks: the English dictionary,
// a thread state, a world value whose table holds a few small test primitives, globals, and
// user procedures defined from text.
//
// The primitives are the tests' own, not the system's library: arithmetic on integers and
// reals, comparisons, print (collected into a text), make, local, thing, if, ifelse, repeat,
// run, test/iftrue, output/stop, a probe that records the deepest nesting seen, and apply.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/eval/Evaluator.h"
#include "core/eval/LogoProc.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/processes/ThreadState.h"
#include "core/tables/Descriptors.h"
#include "core/tables/Locals.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"

namespace evaltest {

// A test primitive: a plain routine that pops its count inputs and pushes one result.
using tPrimRoutine = void (*)(tLogoStack& stack, int32_t count);

class tTestPrim : public tProcDesc {
 public:
  tPrimRoutine routine;
  tTestPrim(tNameCode aCode, uint8_t aFuntype, uint8_t aVarpar, int32_t aDefpar,
            tPrimRoutine aRoutine)
      : tProcDesc(aCode, aFuntype, aVarpar, aDefpar), routine(aRoutine) {
    SetCallEntries(&Entry);
  }
  void Execute(int32_t count) override { routine(*CurrentThreadState().valueStack, count); }
  static void Entry(void* data, int32_t count) {
    auto* self = static_cast<tTestPrim*>(data);
    self->routine(*CurrentThreadState().valueStack, count);
  }
};

// Output and stop: carried out by the evaluator in statement position; through their entries
// (native callers) they raise the thread's output carrier.
class tTestControl : public tProcDesc {
 public:
  tTestControl(tNameCode aCode, bool output) : tProcDesc(aCode, etIfFun, 0, output ? 1 : 0) {
    controlkind = output ? kControlOutput : kControlStop;
  }
  void Execute(int32_t count) override {
    tlogoobject* value = nullptr;
    if (controlkind == kControlOutput && count > 0) {
      value = CurrentThreadState().valueStack->PopKeep();
      --count;
    }
    CurrentThreadState().valueStack->DropN(count);
    RaiseOutput(value);
  }
};

// The printed lines of the running test.
inline std::string& Printed() {
  static std::string text;
  return text;
}
// Deepest block nesting and locals depth seen by the probe primitive.
inline uint32_t& ProbeMaxDepth() {
  static uint32_t depth = 0;
  return depth;
}
inline int32_t& ProbeMaxLocals() {
  static int32_t depth = 0;
  return depth;
}
inline int32_t& ProbeCalls() {
  static int32_t calls = 0;
  return calls;
}

// Holds one reference for the routine's scope on each popped input (no allocation for the
// few inputs of the test primitives).
struct tInputs {
  static constexpr int32_t kInline = 8;
  tlogoobject* inline_[kInline];
  std::vector<tlogoobject*> more;
  tlogoobject** values;
  int32_t count;
  tInputs(tLogoStack& stack, int32_t n) : count(std::max(n, 0)) {
    if (count > kInline) more.resize(std::size_t(count));
    values = count > kInline ? more.data() : inline_;
    for (int32_t i = count - 1; i >= 0; --i) values[i] = stack.PopKeep();
  }
  ~tInputs() {
    for (int32_t i = 0; i < count; ++i) tlogoobject::Release(values[i]);
  }
  tInputs(const tInputs&) = delete;
  tInputs& operator=(const tInputs&) = delete;
  tlogoobject* operator[](std::size_t i) const { return values[i]; }
  int32_t size() const { return count; }
};

inline bool BothIntegers(tlogoobject* a, tlogoobject* b) {
  return a->IsInteger() && b->IsInteger();
}

template <char kOp>
void Arith(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  tlogoobject* a = in[0];
  tlogoobject* b = in[1];
  if (kOp != '/' && BothIntegers(a, b)) {
    const int64_t x = a->AsInteger(), y = b->AsInteger();
    int64_t r = kOp == '+' ? x + y : kOp == '-' ? x - y : x * y;
    if (r >= INT32_MIN && r <= INT32_MAX) {
      stack.Push(NewLogoInt(static_cast<int32_t>(r)));
      return;
    }
  }
  const treal x = a->AsReal(), y = b->AsReal();
  if (kOp == '/' && y == 0) throw eDivideByZero();
  treal r = kOp == '+' ? x + y : kOp == '-' ? x - y : kOp == '*' ? x * y : x / y;
  stack.Push(NewLogoReal(r));
}

template <char kOp>
void Compare(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  const treal x = in[0]->AsReal(), y = in[1]->AsReal();
  const bool r = kOp == '<' ? x < y : kOp == '>' ? x > y : x == y;
  stack.Push(NewLogoBool(r));
}

inline void Negate(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  if (in[0]->IsInteger())
    stack.Push(NewLogoInt(-in[0]->AsInteger()));
  else
    stack.Push(NewLogoReal(-in[0]->AsReal()));
}

inline void Identity(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  stack.Push(in[0]);
}

inline void Print(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  std::string line;
  for (int32_t i = 0; i < in.size(); ++i) {
    if (i) line += ' ';
    line += in[std::size_t(i)]->DisplayText(false);
  }
  Printed() += line + "\n";
  stack.Push(nullptr);
}

// sum: any number of inputs in parentheses, 2 without.
inline void Sum(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  int32_t total = 0;
  for (int32_t i = 0; i < in.size(); ++i) total += in[std::size_t(i)]->AsInteger();
  stack.Push(NewLogoInt(total));
}

// keep value: the test keeps a reference to every value it is given, in order.
inline std::vector<tlogoobject*>& Kept() {
  static std::vector<tlogoobject*> kept;
  return kept;
}
inline void Keep(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  Kept().push_back(tlogoobject::AddRef(in[0]));
  stack.Push(nullptr);
}
inline void ReleaseKept() {
  for (tlogoobject* v : Kept()) tlogoobject::Release(v);
  Kept().clear();
}
inline std::vector<std::string> KeptTexts() {
  std::vector<std::string> texts;
  for (tlogoobject* v : Kept()) texts.push_back(v->DisplayText(true));
  return texts;
}

inline void Make(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  CurrentThreadState().locals->Make(in[0]->NameCode(), in[1], 0);
  stack.Push(nullptr);
}

inline void Local(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  CurrentThreadState().locals->DeclareLocal(in[0]->NameCode(), nullptr);
  stack.Push(nullptr);
}

inline void Thing(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  stack.Push(CurrentThreadState().locals->Thing(in[0]->NameCode()));
}

inline void If(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  if (in[0]->AsBool()) RunValue(in[1]);
  stack.Push(nullptr);
}

// ifelse as a reporter: the chosen list is evaluated.
inline void IfElse(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  tlogoobject* chosen = in[0]->AsBool() ? in[1] : in[2];
  tRefHolder hold(chosen);
  stack.Push(EvalCode(chosen->Compile(kCompileLine)));
}

inline void Repeat(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  const int32_t n = in[0]->AsInteger();
  ThreadState& state = CurrentThreadState();
  const int32_t kept = state.repeatCounter;
  try {
    for (int32_t i = 1; i <= n; ++i) {
      state.repeatCounter = i;
      RunValue(in[1]);
      if (state.stopFlag) break;
    }
  } catch (...) {
    state.repeatCounter = kept;
    throw;
  }
  state.repeatCounter = kept;
  stack.Push(nullptr);
}

inline void Run(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  RunValue(in[0]);
  stack.Push(nullptr);
}

inline void Test(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  CurrentThreadState().testFlag = in[0]->AsBool() ? 1 : 0;
  stack.Push(nullptr);
}

inline void IfTrue(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  ThreadState& state = CurrentThreadState();
  if (state.testFlag == 2) RaiseCode(erUnexpected);
  if (state.testFlag == 1) RunValue(in[0]);
  stack.Push(nullptr);
}

inline void Probe(tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  ThreadState& state = CurrentThreadState();
  ProbeMaxDepth() = std::max(ProbeMaxDepth(), state.depth);
  ProbeMaxLocals() = std::max(ProbeMaxLocals(), state.locals->depth);
  ++ProbeCalls();
  stack.Push(nullptr);
}

// apply name [inputs]: a call from native code (entry 4, for a value; entry 3 as a command).
inline void ApplyCommon(tLogoStack& stack, int32_t count, bool wantValue) {
  tInputs in(stack, count);
  int32_t level = 0;
  tlogoobject* world = CurrentThreadState().currentObject;
  tProcDesc* d = world->FindMethod(in[0]->NameCode(), level);
  int32_t n = 0;
  for (tLogoList* c = tLogoList::Cast(in[1]); c && c->first; c = c->rest, ++n) stack.Push(c->first);
  if (wantValue)
    d->RunFromCodeForValue(n);
  else
    d->RunFromCode(n);
  if (!wantValue) stack.PopNil(), stack.Push(nullptr);
}
inline void Apply(tLogoStack& stack, int32_t count) { ApplyCommon(stack, count, true); }
inline void ApplyCommand(tLogoStack& stack, int32_t count) { ApplyCommon(stack, count, false); }

// The world of a test: a plain value with its own procedure table.
class tTestWorld : public tTabledObject {
 public:
  tTestWorld() { table = new tLogoTab(this); }
  ~tTestWorld() override {
    delete table;
    table = nullptr;
  }
  const char* ClassName() const override { return "tTestWorld"; }
};

// Everything a run needs, set up on the calling thread and taken down again.
class tEvalWorld {
 public:
  tTestWorld* world = nullptr;
  tLogoGlobalVarTab* globals = nullptr;

  // The English dictionary and the built-in name codes.
  static void LoadEnglish() {
    LoadLogoLanguage("english", false);
    RebuildNameCodes();
  }

  explicit tEvalWorld(bool processThread = true) {
    InitThreadState(processThread ? reinterpret_cast<tLogoprocess*>(1) : nullptr, nullptr, nullptr,
                    nullptr);
    ThreadState& state = CurrentThreadState();
    // Process threads take their temporaries from the value pools.
    if (processThread) FillValuePools();
    savedGlobals_ = GlobalVariables().globalVarTab;
    globals = new tLogoGlobalVarTab(nullptr);
    GlobalVariables().globalVarTab = globals;
    world = new tTestWorld();
    tlogoobject::AddRef(world);
    state.currentObject = world;
    Printed().clear();
    ProbeMaxDepth() = 0;
    ProbeMaxLocals() = 0;
    ProbeCalls() = 0;
    RegisterPrimitives();
  }

  ~tEvalWorld() {
    ThreadState& state = CurrentThreadState();
    // Locals and the stack hold values (and name procedures' bodies) first.
    DoneThreadState();
    state.process = nullptr;
    GlobalVariables().globalVarTab = savedGlobals_;
    delete globals;
    tlogoobject::Release(world);
  }

  tLogoTab* Table() const { return world->table; }

  void Prim(const std::string& name, uint8_t funtype, uint8_t varpar, int32_t defpar,
            tPrimRoutine routine) {
    Table()->Replace(new tTestPrim(InternName(name), funtype, varpar, defpar, routine));
  }

  void RegisterPrimitives() {
    Prim("+", etAddOp, 0, 2, &Arith<'+'>);
    Prim("-", etAddOp, 0, 2, &Arith<'-'>);
    Prim("*", etMulOp, 0, 2, &Arith<'*'>);
    Prim("/", etMulOp, 0, 2, &Arith<'/'>);
    Prim("<", etRelOp, 0, 2, &Compare<'<'>);
    Prim(">", etRelOp, 0, 2, &Compare<'>'>);
    Prim("=", etRelOp, 0, 2, &Compare<'='>);
    Prim("<unary ->", etUnOp, 0, 1, &Negate);
    Prim("<unary +>", etUnOp, 0, 1, &Identity);
    Prim("print", etIfFun, 1, 1, &Print);
    Prim("sum", etFun, 1, 2, &Sum);
    Prim("make", etIfFun, 0, 2, &Make);
    Prim("local", etFun, 0, 1, &Local);
    Prim("thing", etFun, 0, 1, &Thing);
    Prim("if", etIfFun, 0, 2, &If);
    Prim("ifelse", etIfFun, 0, 3, &IfElse);
    Prim("repeat", etFun, 0, 2, &Repeat);
    Prim("run", etFun, 0, 1, &Run);
    Prim("test", etIfFun, 0, 1, &Test);
    Prim("iftrue", etIfFun, 0, 1, &IfTrue);
    Prim("probe", etFun, 0, 0, &Probe);
    Prim("apply", etFun, 0, 2, &Apply);
    Prim("applycommand", etFun, 0, 2, &ApplyCommand);
    Table()->Replace(new tTestControl(InternName("output"), true));
    Table()->Replace(new tTestControl(InternName("stop"), false));
  }

  // A procedure with fixed inputs; body lines separated by CR LF. The source text is the
  // definition as written (comment lines included); the body leaves them out.
  tLogoProcDesc* Define(const std::string& name, const std::vector<std::string>& params,
                        const std::string& bodyText) {
    std::string source = "to " + name;
    std::vector<tNameCode> codes;
    for (const std::string& p : params) {
      source += " :" + p;
      codes.push_back(InternName(p));
    }
    source += "\r\n" + bodyText + "\r\nend";
    tLogoList* body = tLogoList::CreateFromText(StripCommentLines(bodyText), true);
    auto* d =
        tLogoProcDescF::Create(InternName(name), etFun, int32_t(codes.size()), body, source, codes);
    Table()->Replace(d);
    return d;
  }

  // A procedure whose one parameter takes all inputs as a list; defpar without parentheses.
  tLogoProcDesc* DefineVar(const std::string& name, const std::string& param, int32_t defpar,
                           const std::string& bodyText) {
    tLogoList* body = tLogoList::CreateFromText(StripCommentLines(bodyText), true);
    auto* d = tLogoProcDescV::Create(InternName(name), etFun, defpar, body, std::string(),
                                     InternName(param));
    Table()->Replace(d);
    return d;
  }

  // Runs the text; on an error the Logo error code, else -1.
  static int RunCatching(const std::string& text) {
    try {
      RunText(text);
    } catch (const eLogoException& e) {
      return e.code;
    }
    return -1;
  }

  // The text evaluated as one expression, shown as print shows it.
  static std::string Eval(const std::string& text) {
    tRefHolder source(NewLogoString(text));
    tRefHolder value(EvalCode(source.get()->Compile(kCompileLine)));
    return value.get() ? value.get()->DisplayText(false) : std::string("<nil>");
  }

 private:
  tLogoGlobalVarTab* savedGlobals_ = nullptr;
};

// Values read from Logo text for a test, each held until Clear or the holder's end.
class tHeldValues {
 public:
  // The first value the text reads as.
  tlogoobject* Read(const std::string& text) {
    tLogoList* read = tLogoList::CreateFromText(text, false);
    held_.push_back(std::make_unique<tRefHolder>(read));
    return read->first;
  }
  void Clear() { held_.clear(); }

 private:
  std::vector<std::unique_ptr<tRefHolder>> held_;
};

}  // namespace evaltest

#ifndef LOGO_EVAL_SUPPORT_NO_GTEST
#include <gtest/gtest.h>

// A fixture: English dictionary per suite, a fresh world per test.
class EvalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { evaltest::tEvalWorld::LoadEnglish(); }
  void SetUp() override { world_ = new evaltest::tEvalWorld(); }
  void TearDown() override {
    delete world_;
    world_ = nullptr;
  }

  evaltest::tEvalWorld& W() { return *world_; }
  // The error raised by running the text (fails the test when none is raised).
  eLogoException RunError(const std::string& text) {
    try {
      RunText(text);
    } catch (const eLogoException& e) {
      return e;
    }
    ADD_FAILURE() << "no error from: " << text;
    return eLogoException(erUnexpected);
  }
  std::string Printed() const { return evaltest::Printed(); }

  evaltest::tEvalWorld* world_ = nullptr;
};

// The same with "keep" (the test keeps every value given to it) and a global x of 0.
class EvalKeepTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    W().Prim("keep", etFun, 0, 1, &evaltest::Keep);
    RunText("make \"x 0");
  }
  void TearDown() override {
    evaltest::ReleaseKept();
    CurrentThreadState().stopFlag = 0;
    EvalTest::TearDown();
  }
};
#endif
