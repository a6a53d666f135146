// What the evaluator's units share: the call target, entering blocks, the error mapping around
// calls, the fast paths of call resolution and variables, reading inputs, command calls and
// procedure calls, and running a block by its plan. Everything a call goes through on its hot
// path is here, inline, so the split into units costs no call of its own.
//
//   Evaluator.cpp      the entry points, the walk of expressions and statements
//   EvalCalls.cpp      call resolution, value calls, statements' calls, tail calls
//   EvalFlow.cpp       the walk's if, ifelse, repeat and make; the loops of foreach and for
//   EvalPlanRun.cpp    running a plan: its expressions, calls and commands, binding routines
//   EvalPlanFlow.cpp   a plan's literal lists: if, ifelse, repeat, while, for, output, stop, make
//   EvalErrors.cpp     the errors the walk raises and the names they take
#pragma once
#include <pthread.h>

#include <cstdint>

#include "core/errors/Errors.h"
#include "core/eval/EvalPlan.h"
#include "core/eval/Evaluator.h"
#include "core/eval/LogoProc.h"
#include "core/eval/LogoProcCall.h"
#include "core/names/NameCodes.h"
#include "core/tables/Descriptors.h"
#include "core/tables/IntegerShortcut.h"
#include "core/tables/Locals.h"
#include "core/tables/ThreadContext.h"
#include "core/values/LogoList.h"
#include "core/values/LogoObject.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"

namespace eval {

// What a call cell resolved to; a local of each call.
struct CallTarget {
  tProcDesc* descriptor;
  tlogoobject* addressee;  // nil: the current object stays
  int32_t level;
};

// Leaves a block: depth, body nesting and the block's run count are taken back on every exit.
// A block its value dropped while it ran is freed by its last run.
struct tBlockGuard {
  ThreadState& state;
  tCodeBlock* block;
  bool statements;
  ~tBlockGuard() {
    --state.depth;
    if (statements) --state.bodyNesting;
    EndBlockUse(block);
  }
};

// The native stack guard. Block nesting is bounded by the depth count, but one line may nest
// without limit (thousands of parentheses, signs or calls as inputs), and a thread with a small
// stack (the GUI thread) may not hold 10001 blocks: below this address a Logo error is raised
// while there is still room to raise it.
extern constinit thread_local uintptr_t tStackFloor;
uintptr_t ComputeStackFloor();
[[noreturn]] void RaiseNativeStackOverflow();

inline void CheckNativeStack() {
  uintptr_t floor = tStackFloor;
  if (floor == 0) [[unlikely]]
    tStackFloor = floor = ComputeStackFloor();
  if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < floor) [[unlikely]]
    RaiseNativeStackOverflow();
}

// Enters a block: the yield point, the depth limit and the counts. filled: the state's stack and
// locals are known to be there (a body from a call, which checked them; a list chosen by a
// running block).
inline void EnterBlock(ThreadState& state, tCodeBlock* block, bool statements, bool yield = true,
                       bool filled = false) {
  if (yield) YieldCheck();
  if (state.depth > kMaxBlockDepth) [[unlikely]]
    RaiseCode(erStackOverflow);
  CheckNativeStack();
  if (!filled && (!state.valueStack || !state.locals)) [[unlikely]]
    RaiseCode(erUnexpected);  // a thread whose state was never filled
  ++state.depth;
  if (statements) ++state.bodyNesting;
  ++block->useCount;
}

// --- errors (EvalErrors.cpp) ---

[[noreturn]] void RaiseDidNotReport(tProcDesc* d);
// A cell where a value or an instruction should begin (statement: an instruction).
[[noreturn]] void RaiseOutOfPlace(const CodeCell* pc, bool statement);
// An input that could not begin names the call it belonged to.
void NameInputOwner(eLogoException& e, tNameCode code);
// A call in command position left a value.
[[noreturn]] void RaiseUnusedOutput(tlogoobject* value, tProcDesc* d);
// The output carrier reached a value call.
[[noreturn]] void OutputInValueCall(eOutputException* carrier, tProcDesc* d);
[[noreturn]] void RaiseNotEnoughInputs(tProcDesc* d);
// An error while an input of the call to d was read. at: the cell the reading came to, when
// known.
void NameInputError(eLogoException& e, tProcDesc* d, const CodeCell* at = nullptr);
// A value call that left no value: a pending tail call is abandoned first.
[[noreturn]] void CallDidNotReport(ThreadState& state, tProcDesc* d);

// --- error mapping around every call ---

template <bool kValueCall, class F>
[[gnu::always_inline]] inline void Mapped(tProcDesc* d, F&& call) {
  try {
    call();
  } catch (eLogoException& e) {
    e.SetErrorWord(d->code);
    throw;
  } catch (eOutputException* carrier) {
    if constexpr (kValueCall) OutputInValueCall(carrier, d);
    throw;
  } catch (eDivideByZero&) {
    throw eLogoException::CreateProcWord(erDiv0, d->code);
  } catch (eRealFault&) {
    throw eLogoException::CreateProcWord(erReal, d->code);
  }
}

template <bool kFilled = false>
inline void RunCodeIn(ThreadState& state, tCodeBlock* block);
inline void RunBodyIn(ThreadState& state, tCodeBlock* block);

// A user procedure called on the evaluator's own state, its body's block run inline (kTail:
// in the frame of the procedure it replaces).
template <bool kTail>
[[gnu::always_inline]] inline void CallProc(ThreadState& state, tProcDesc* d, int32_t n) {
  static_cast<tLogoProcDesc*>(d)->CallWith<kTail, false>(
      state, n, state.callLevel, [](ThreadState& s, tCodeBlock* b) {
        if (b) RunBodyIn(s, b);
      });
}

// A plan's call of a user procedure of fixed inputs with their count on the stack.
[[gnu::always_inline]] inline void CallPlannedProc(ThreadState& state, tLogoProcDesc* d, int32_t n,
                                                   int32_t level) {
  d->CallWith<false, true>(state, n, level, [](ThreadState& s, tCodeBlock* b) {
    if (b) RunBodyIn(s, b);
  });
}

// Runs a call with its addressee as the current object, when it has one.
template <class F>
inline void WithAddressee(tlogoobject* addressee, F&& call) {
  if (!addressee)
    call();
  else
    WithPushedWho(addressee, call);
}

// --- calls (EvalCalls.cpp) ---

// A value call met a pending tail call: the tail-calling procedure left its frame open.
void AbandonTailCall(ThreadState& state);
// The top of the stack must be the call's result.
void CallForValue(ThreadState& state, const CallTarget& target, int32_t n);
// A call in value position whose name cell, under the cursor, resolved to the target.
void ValueCallOf(ThreadState& state, CodeCell*& pc, const CallTarget& target);
// A call cell in value position.
void CallValue(ThreadState& state, CodeCell*& pc);
// The inputs of a call in parentheses to a procedure that takes any number.
int32_t CollectInputs(ThreadState& state, CodeCell*& pc, tProcDesc* d);
// Output and stop: the stop flag is set, output's value waits in the slot.
bool StopStatement(ThreadState& state, tProcDesc* d, int32_t n);
// The last statement of a body calls a procedure: the call waits for the body to end.
bool LeaveTailCall(ThreadState& state, const CallTarget& target, int32_t n);
bool CallAsStatementOutOfLine(ThreadState& state, const CallTarget& target, int32_t n,
                              CodeCell* pc);

// --- the walk (Evaluator.cpp) ---

void EvalComparison(ThreadState& state, CodeCell*& pc);
void EvalSum(ThreadState& state, CodeCell*& pc);
// The rest of an expression of a level from an operator of kind stage on.
void EvalLevelFrom(ThreadState& state, CodeCell*& pc, tLevel level, uint8_t stage);
// Answers true when the statement set the stop flag.
bool RunStatement(ThreadState& state, CodeCell*& pc);

// --- the walk's control flow (EvalFlow.cpp) ---

bool FlowValue(ThreadState& state, CodeCell*& pc, const CallTarget& target);
bool FlowStatement(ThreadState& state, CodeCell*& pc, const CallTarget& target);
bool FlowStatementRest(ThreadState& state, CodeCell*& pc, const CallTarget& target, int truth);
bool RunFlowList(ThreadState& state, tProcDesc* d, tLogoList* list);
void FlowValueAfterFirst(ThreadState& state, CodeCell*& pc, const CallTarget& target, int truth);
bool MakeStatement(ThreadState& state, CodeCell*& pc, const CallTarget& target);
bool MakeAfterValue(ThreadState& state, CodeCell*& pc, const CallTarget& target,
                    const CodeCell* nameCell);

// --- name resolution ---

// A plain call cell's last resolution still holds: no descriptor entered or left a table
// since, and the same object calls without a context table. The descriptor was found in that
// object's own table, which every lookup searches first; it leaves it, and the object loses
// its table, only by erasing, which advances the epoch. (A matching epoch means the cell was
// filled, with a non-nil object; cells of other kinds are never filled.)
inline bool CachedResolution(const ThreadState& state, const CodeCell* pc) {
  return pc->cacheEpoch == ProcEpoch() && pc->cacheObject == state.currentObject &&
         !state.contextTable;
}

CallTarget ResolveCallMiss(ThreadState& state, CodeCell*& pc);

// Leaves the cursor on the cell that names the procedure.
inline CallTarget ResolveCall(ThreadState& state, CodeCell*& pc) {
  if (CachedResolution(state, pc)) [[likely]]
    return CallTarget{pc->cacheDesc, nullptr, pc->cacheLevel};
  return ResolveCallMiss(state, pc);
}

// --- variables ---

tlogoobject* ReadGlobalMiss(CodeCell* pc);

// The value of a variable cell: the visible local binding, else the global variable. Locals
// are looked up every time (a procedure may bind the name now); only the global entry is
// cached, and it is used only while no entry entered or left a shared table.
inline tlogoobject* ReadVariable(ThreadState& state, CodeCell* pc) {
  tLogoLocaltab* locals = state.locals;
  if (tTabDesc* local = locals->Lookup(pc->Code())) {
    if (tlogoobject* value = static_cast<tLogoVarDesc*>(local)->value) [[likely]]
      return value;
    return locals->Thing(pc->Code());  // raises: the local has no value
  }
  if (pc->cacheEpoch == VarEntryEpoch()) {
    tLogoVarDesc* entry = pc->cacheVar;
    if (entry->owner == GlobalVariables(state).globalVarTab) [[likely]]
      if (tlogoobject* value = entry->value) [[likely]]
        return value;
  }
  return ReadGlobalMiss(pc);
}

// --- inputs ---

// The integer operation an operator cell carries out itself: the one kept with its resolution
// while that still holds and nothing asks for the call's full protocol (a pending tail call
// must meet the routine's checks); kFastNone otherwise.
[[gnu::always_inline]] inline uint8_t CellIntegerOperation(const ThreadState& state,
                                                           const CodeCell* op) {
  const uint8_t operation = op->fastOp;
  if (operation == kFastNone || !CachedResolution(state, op) || state.tailDescriptor)
    return kFastNone;
  return operation;
}

// The same for the descriptor a call resolved to, once its inputs are read: the cell's operation
// while the cell's resolution under the current epoch is that descriptor (which object filled
// it does not matter: the operation depends on the descriptor and the integer class alone).
[[gnu::always_inline]] inline uint8_t CellIntegerOperation(const ThreadState& state,
                                                           const CodeCell* op,
                                                           const CallTarget& target) {
  if (op->cacheDesc != target.descriptor || op->cacheEpoch != ProcEpoch() || target.addressee ||
      state.tailDescriptor)
    return kFastNone;
  return op->fastOp;
}

// An input of one operator between two constants or variables with nothing after it that
// binds to them (its first cell's shape says so), the commonest input of all: its operator is
// applied here, and two integers are computed without pushing either operand, when the
// operator's cell holds its resolution and an integer shortcut. False (nothing done) otherwise.
//
// With a truth to fill, a comparison of two integers is not made a value at all: its truth (0
// or 1) is stored there and nothing is pushed; the truth stays -1 whenever a value is pushed.
template <bool kTruth = false>
[[gnu::always_inline]] inline bool SimpleBinaryInput(ThreadState& state, CodeCell*& pc,
                                                     int* truth = nullptr) {
  CodeCell* const x = pc;
  CodeCell* const op = x + 1;
  CodeCell* const y = x + 2;
  const uint8_t operation = CellIntegerOperation(state, op);
  if (operation == kFastNone) return false;
  tlogoobject* a = x->kind == etConst ? x->Value() : ReadVariable(state, x);
  pc = y;
  tlogoobject* b = y->kind == etConst ? y->Value() : ReadVariable(state, y);
  pc = y + 1;
  if constexpr (kTruth) {
    if (operation >= kFastLess && a->valueKind == vkInt && b->valueKind == vkInt) {
      *truth = IntegerComparison(operation, static_cast<tLogoInt*>(a)->value,
                                 static_cast<tLogoInt*>(b)->value);
      return true;
    }
  }
  if (IntegerShortcut<tStackedOperands::kNone>(state, operation, a, b)) return true;
  // Another class or an overflow: the routine runs as for any operator.
  tLogoStack& s = *state.valueStack;
  s.Push(a);
  s.Push(b);
  CallForValue(state, CallTarget{op->cacheDesc, nullptr, op->cacheLevel}, 2);
  return true;
}

// Reads one input of a call to d, pushing its value.
[[gnu::always_inline]] inline void ReadInput(ThreadState& state, CodeCell*& pc, tProcDesc* d,
                                             bool comparisons) {
  switch (pc->shape) {
    case kShapeLoneConst:
      state.valueStack->Push(pc->Value());
      ++pc;
      return;
    case kShapeLoneVariable:
      state.valueStack->Push(ReadVariable(state, pc));
      ++pc;
      return;
    case kShapeRelBinary:
      if (comparisons && SimpleBinaryInput(state, pc)) return;
      break;
    case kShapeBinary:
      if (SimpleBinaryInput(state, pc)) return;
      break;
    default:
      if (pc->kind == etEnd) [[unlikely]]
        RaiseNotEnoughInputs(d);
  }
  if (comparisons)
    EvalComparison(state, pc);
  else
    EvalSum(state, pc);
}

// Reads the fixed inputs of a call from input number first on (the name cell and the inputs
// before it are behind the cursor); answers the count.
[[gnu::always_inline]] inline int32_t ReadFixedInputs(ThreadState& state, CodeCell*& pc,
                                                      tProcDesc* d, int32_t first) {
  const bool comparisons = d->funtype == etIfFun;
  const int32_t wanted = d->defpar;
  for (int32_t n = first; n < wanted; ++n) ReadInput(state, pc, d, comparisons);
  return wanted > 0 ? wanted : 0;
}

// Reads the inputs of the call whose name cell is under the cursor; answers their count.
[[gnu::always_inline]] inline int32_t ReadInputsHere(ThreadState& state, CodeCell*& pc,
                                                     tProcDesc* d) {
  const bool collect = d->varpar && pc->afterParen;
  ++pc;
  try {
    if (collect) [[unlikely]]
      return CollectInputs(state, pc, d);
    return ReadFixedInputs(state, pc, d, 0);
  } catch (eLogoException& e) {
    NameInputError(e, d, pc);
    throw;
  }
}

// --- statements ---

// What a command call to d left: a tail call it recorded runs now; true when the stop flag
// stays set; a value it left is an error; else its nil result goes.
[[gnu::always_inline]] inline bool AfterCommandCall(ThreadState& state, tLogoStack& stack,
                                                    tProcDesc* d) {
  bool chained = false;
  if (state.stopFlag) [[unlikely]] {
    if (state.tailDescriptor) {
      RunTailCalls(state);
      chained = true;  // a value left now is the chain's, not the call's
    }
    if (state.stopFlag) return true;
  }
  if (!chained && stack.count > 0 && stack.items[stack.count - 1]) [[unlikely]]
    RaiseUnusedOutput(stack.Top(), d);
  stack.PopNil();
  return false;
}

// Answers true when the statement set the stop flag.
[[gnu::always_inline]] inline bool CallAsStatement(ThreadState& state, const CallTarget& target,
                                                   int32_t n, CodeCell* pc) {
  tProcDesc* d = target.descriptor;
  tLogoStack& stack = *state.valueStack;
  if (d->controlkind != kControlOrdinary) [[unlikely]]
    return StopStatement(state, d, n);
  if (d->tailcallable && pc->kind == etEnd && state.bodyNesting == 1 && !target.addressee)
    return LeaveTailCall(state, target, n);
  state.callLevel = target.level;
  if (d->tailcallable && !target.addressee)
    Mapped<false>(d, [&] { CallProc<false>(state, d, n); });
  else
    Mapped<false>(d, [&] {
      WithAddressee(target.addressee, [&] {
        d->RunAsCommand(n);
        // A tail call left by the call runs while the addressee is still current.
        if (target.addressee && state.stopFlag && state.tailDescriptor) RunTailCalls(state);
      });
    });
  return AfterCommandCall(state, stack, d);
}

// A statement whose name cell, under the cursor, resolved to the target.
[[gnu::always_inline]] inline bool StatementOf(ThreadState& state, CodeCell*& pc,
                                               const CallTarget& target) {
  if (target.descriptor->flowKind != kFlowNone && !target.addressee) [[unlikely]]
    return target.descriptor->flowKind == kFlowMake ? MakeStatement(state, pc, target)
                                                    : FlowStatement(state, pc, target);
  int32_t n = ReadInputsHere(state, pc, target.descriptor);
  return CallAsStatement(state, target, n, pc);
}

// --- compiled control flow, shared by the walk and the plans ---

// make with a quoted name: a value only the stack holds, on its top, goes to a binding of the
// name that holds a value already, as make's own entry puts it there (the binding takes the
// stack's reference, the old value is released). A text not interned yet (code 0, and the empty
// one) takes the usual way, as do the values a binding stores as copies and a thread without
// the pools the old value may go back to: false, nothing done.
[[gnu::always_inline]] inline bool MakeTakesOver(ThreadState& state, tNameCode code) {
  tLogoStack& s = *state.valueStack;
  tlogoobject* const value = static_cast<tlogoobject*>(s.items[s.count - 1]);
  if (value && value->refs == 1 && code != 0 && state.process) [[likely]] {
    if (tlogoobject* const held = state.locals->MakeTakeOver(code, value)) [[likely]] {
      --s.count;
      ReleaseOnProcessLast(held);
      return true;
    }
  }
  return false;
}

// The literal list under the cursor when it is a whole input by itself; nil otherwise.
inline tLogoList* LiteralListInput(const CodeCell* pc) {
  if (pc->kind != etConst || pc->shape != kShapeLoneConst) return nullptr;
  tlogoobject* v = pc->Value();
  return v->valueKind == vkList ? static_cast<tLogoList*>(v) : nullptr;
}

// One replaceable reference.
struct tHeldValue {
  tlogoobject* v = nullptr;
  ~tHeldValue() { tlogoobject::Release(v); }
  void Set(tlogoobject* value) { SetRef(v, value); }
};

// The top input taken off the stack with the stack's reference, given up on every way out.
class tTakenInput {
 public:
  explicit tTakenInput(ThreadState& state) : state_(state), v_(state.valueStack->PopTake()) {}
  ~tTakenInput() { ReleaseOnThread(v_, state_); }
  tTakenInput(const tTakenInput&) = delete;
  tTakenInput& operator=(const tTakenInput&) = delete;
  tlogoobject* get() const { return v_; }

 private:
  ThreadState& state_;
  tlogoobject* v_;
};

[[gnu::always_inline]] inline bool Truth(tlogoobject* v) {
  if (!v) [[unlikely]]
    RaiseCode(erNotBool);
  if (v->valueKind == vkBool) [[likely]]
    return static_cast<tLogoBool*>(v)->value != 0;
  return v->AsBool();
}

// The condition's truth: the one read already, or the pushed value's, as the routine reads it.
inline bool FlowCondition(ThreadState& state, int truth) {
  if (truth >= 0) return truth != 0;
  tTakenInput condition(state);
  return Truth(condition.get());
}

// The statement once a list is chosen: its run, the call's error mapping around it.
[[gnu::always_inline]] inline bool RunChosenList(ThreadState& state, tProcDesc* d,
                                                 tLogoList* list) {
  Mapped<false>(d, [&] {
    if (tCodeBlock* block = list->CompiledAs(kCompileLine)) RunCodeIn<true>(state, block);
  });
  if (state.stopFlag) [[unlikely]] {
    if (state.tailDescriptor) RunTailCalls(state);
    if (state.stopFlag) return true;
  }
  return false;
}

// The compiled statement, or the general one when the lists are not literal, once its first
// input is read: what RunStatement answers. An if whose condition compares two integers takes
// the shortest way.
[[gnu::always_inline]] inline bool FlowAfterFirst(ThreadState& state, CodeCell*& pc,
                                                  const CallTarget& target, int truth) {
  tProcDesc* const d = target.descriptor;
  if (d->flowKind == kFlowIf) [[likely]] {
    if (tLogoList* const list = LiteralListInput(pc)) [[likely]] {
      ++pc;
      state.callLevel = target.level;
      if (truth < 0) Mapped<false>(d, [&] { truth = FlowCondition(state, truth); });
      return truth ? RunFlowList(state, d, list) : false;
    }
  }
  return FlowStatementRest(state, pc, target, truth);
}

// --- running a plan (EvalPlan.h) ---
//
// Every node has a routine of its own, picked when the plan is made by its kind and shape.
// The cursor is set where the walk would have it before anything that may raise or that reads
// it (a call, a variable without a value, a node's resolution again), and is exact from a node
// that left the plan on: the walk moves it from there.

// One run of a block's plan: the cursor; whether the plan was found to hold since the last
// call (only a call can change that); whether a node had to leave the plan (the nodes around
// it then finish on the walk).
struct tPlanRun {
  ThreadState& state;
  const tBlockPlan& plan;
  CodeCell*& pc;
  bool verified;
  bool diverged;

  const tPlanNode& Node(int32_t i) const { return plan[i]; }
};

using tPushRoutine = void (*)(tPlanRun&, const tPlanNode&);
using tStatementRoutine = bool (*)(tPlanRun&, const tPlanNode&);

// Pushes the value of an expression node.
[[gnu::always_inline]] inline void Push(tPlanRun& r, const tPlanNode& n) {
  reinterpret_cast<tPushRoutine>(n.run)(r, n);
}

// The statements of a chain (EvalPlanRun.cpp).
bool RunChain(tPlanRun& r, int32_t first);
// A block's plan made or made to hold again (EvalPlanRun.cpp); nil: the walk runs the block.
const tBlockPlan* PlanMiss(ThreadState& state, tCodeBlock* block);

// A chain of planned statements of one block from node first, the cursor in that block; a
// statement that ended elsewhere than the plan has it, and the one the plan could not read,
// leave the rest of the block to the walk. Answers whether the stop flag was set.
[[gnu::always_inline]] inline bool RunChainHere(tPlanRun& r, int32_t first) {
  for (int32_t i = first; i;) {
    const tPlanNode& s = r.Node(i);
    if (s.op == tPlanOp::kRest) {
      r.pc = s.cell;
      break;
    }
    if (reinterpret_cast<tStatementRoutine>(s.run)(r, s)) return true;
    if (r.diverged) [[unlikely]] {
      r.diverged = false;
      if (r.pc != s.end) break;
    }
    i = s.next;
    if (!i) return false;
  }
  if (r.pc->kind == etEnd) return false;
  r.verified = false;  // the walk calls what it calls
  while (r.pc->kind != etEnd)
    if (RunStatement(r.state, r.pc)) return true;
  return false;
}

// A block's statements by its plan, which holds now.
[[gnu::always_inline]] inline void RunPlanned(ThreadState& state, const tBlockPlan& plan,
                                             CodeCell*& pc) {
  tPlanRun r{state, plan, pc, true, false};
  RunChainHere(r, plan.first);
}

// A block is planned at its second run; one whose plan stopped holding is checked again and,
// failing that, planned again, at most this many times in all.
constexpr uint8_t kMaxPlanBuilds = 8;

// The block's plan when it holds, or can be made to; nil: the walk runs it.
[[gnu::always_inline]] inline const tBlockPlan* PlanFor(ThreadState& state, tCodeBlock* block) {
  const tBlockPlan* const plan = block->plan;
  if (plan && plan->epoch == ProcEpoch() && plan->object == state.currentObject &&
      !state.contextTable) [[likely]]
    return plan;
  if (block->planBuilds >= kMaxPlanBuilds) return nullptr;
  return PlanMiss(state, block);
}

// --- running a block ---

// A block's statements until etEnd or until the stop flag is set; an error takes the position
// of the cell it happened at.
[[gnu::always_inline]] inline void RunStatements(ThreadState& state, tCodeBlock* block) {
  CodeCell* pc = block->Cells();
  try {
    if (const tBlockPlan* plan = PlanFor(state, block)) [[likely]]
      RunPlanned(state, *plan, pc);
    else
      while (pc->kind != etEnd)
        if (RunStatement(state, pc)) break;
  } catch (eLogoException& e) {
    e.AddPosition(block->PositionOf(pc));
    throw;
  }
}

template <bool kFilled>
[[gnu::always_inline]] inline void RunCodeIn(ThreadState& state, tCodeBlock* block) {
  EnterBlock(state, block, true, true, kFilled);
  tBlockGuard guard{state, block, true};
  RunStatements(state, block);
}

// A procedure's own body block (LogoProc.h): no other use can free it while the call runs, and
// the call sets and restores the body nesting itself.
struct tDepthGuard {
  ThreadState& state;
  ~tDepthGuard() { --state.depth; }
};

[[gnu::always_inline]] inline void RunBodyIn(ThreadState& state, tCodeBlock* block) {
  YieldCheck();
  if (state.depth > kMaxBlockDepth) [[unlikely]]
    RaiseCode(erStackOverflow);
  CheckNativeStack();
  ++state.depth;
  tDepthGuard guard{state};
  RunStatements(state, block);
}

}  // namespace eval
