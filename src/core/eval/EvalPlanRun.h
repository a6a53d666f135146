// What the two units of plan running share (EvalPlanRun.cpp: expressions, calls, commands;
// EvalPlanFlow.cpp: literal lists and the statements that leave): the plan's checks, reading
// its operands and inputs, and the routines each binds.
#pragma once
#include "core/eval/EvalInternal.h"

namespace eval {

inline bool PlanChecked(tPlanRun& r) {
  if (r.verified) [[likely]]
    return true;
  r.verified = r.plan.epoch == ProcEpoch() && r.plan.object == r.state.currentObject &&
               !r.state.contextTable;
  return r.verified;
}

// The cell resolved again, the plan no longer holding (EvalPlanRun.cpp).
bool ResolveAgain(tPlanRun& r, const tPlanNode& n, CallTarget& target);

// The target of a planned call at the point where the walk resolves its cell.
[[gnu::always_inline]] inline bool PlannedTarget(tPlanRun& r, const tPlanNode& n,
                                                 CallTarget& target) {
  if (PlanChecked(r)) [[likely]] {
    target = CallTarget{n.desc, nullptr, n.descLevel};
    return true;
  }
  return ResolveAgain(r, n, target);
}

tlogoobject* PlanReadAgain(tPlanRun& r, CodeCell* cell);

// A variable's value as ReadVariable reads it; the cursor goes to its cell only when that
// raises.
[[gnu::always_inline]] inline tlogoobject* PlanRead(tPlanRun& r, CodeCell* cell) {
  ThreadState& state = r.state;
  if (tTabDesc* local = state.locals->Lookup(cell->Code())) {
    if (tlogoobject* value = static_cast<tLogoVarDesc*>(local)->value) [[likely]]
      return value;
  } else if (cell->cacheEpoch == VarEntryEpoch()) {
    tLogoVarDesc* entry = cell->cacheVar;
    if (entry->owner == GlobalVariables(state).globalVarTab) [[likely]]
      if (tlogoobject* value = entry->value) [[likely]]
        return value;
  }
  return PlanReadAgain(r, cell);
}

[[gnu::always_inline]] inline tlogoobject* PlanOperand(tPlanRun& r, CodeCell* cell) {
  return cell->kind == etConst ? cell->Value() : PlanRead(r, cell);
}

// One operator between two constants or variables, as the walk reads it (EvalPlanRun.cpp).
void PlanBinary(tPlanRun& r, const tPlanNode& n);
// A planned operator whose integer shortcut does not answer: its routine (EvalPlanRun.cpp).
void BinaryByRoutine(tPlanRun& r, const tPlanNode& n, tlogoobject* a, tlogoobject* b);

// The same while the plan holds and the operator has its integer shortcut, as SimpleBinaryInput
// computes it: false, nothing done, otherwise. With a truth to fill, a comparison of two
// integers stores its truth there and pushes nothing.
[[gnu::always_inline]] inline bool PlanBinaryShort(tPlanRun& r, const tPlanNode& n, int* truth) {
  ThreadState& state = r.state;
  if (n.fastOp == kFastNone || !PlanChecked(r) || state.tailDescriptor) [[unlikely]]
    return false;
  CodeCell* const x = n.cell;
  CodeCell* const y = x + 2;
  const uint8_t operation = n.fastOp;
  tlogoobject* const a = PlanOperand(r, x);
  tlogoobject* const b = PlanOperand(r, y);
  if (a->valueKind == vkInt && b->valueKind == vkInt) [[likely]] {
    const int32_t u = static_cast<tLogoInt*>(a)->value;
    const int32_t v = static_cast<tLogoInt*>(b)->value;
    if (truth && operation >= kFastLess) {
      *truth = IntegerComparison(operation, u, v);
      return true;
    }
    if (tlogoobject* result = FastIntegerResult(operation, u, v, state.process != nullptr))
        [[likely]] {
      state.valueStack->Push(result);
      return true;
    }
  }
  BinaryByRoutine(r, n, a, b);
  return true;
}

// A constant's or a variable's value where PlanRead finds it without its long way; nil
// otherwise (PlanRead then finds it, or raises).
[[gnu::always_inline]] inline tlogoobject* PlanOperandAtHand(tPlanRun& r, CodeCell* cell) {
  if (cell->kind == etConst) return cell->Value();
  if (tTabDesc* local = r.state.locals->Lookup(cell->Code()))
    return static_cast<tLogoVarDesc*>(local)->value;
  if (cell->cacheEpoch == VarEntryEpoch()) {
    tLogoVarDesc* entry = cell->cacheVar;
    if (entry->owner == GlobalVariables(r.state).globalVarTab) return entry->value;
  }
  return nullptr;
}

// not of one comparison of two integers while the plan holds, the boolean's own not: the
// negated truth into truth, nothing pushed and no value made. False, nothing done, for
// anything else (the call is then made).
[[gnu::always_inline]] inline bool PlanNotShort(tPlanRun& r, const tPlanNode& call, int* truth) {
  const tPlanNode& input = r.Node(call.child);
  if (input.op != tPlanOp::kBinary || input.parens || input.next || input.fastOp < kFastLess ||
      input.fastOp > kFastNotEqual || !PlanChecked(r) || r.state.tailDescriptor)
    return false;
  tlogoobject* const a = PlanOperandAtHand(r, input.cell);
  tlogoobject* const b = PlanOperandAtHand(r, input.cell + 2);
  if (!a || !b || a->valueKind != vkInt || b->valueKind != vkInt) return false;
  *truth = IntegerComparison(input.fastOp, static_cast<tLogoInt*>(a)->value,
                             static_cast<tLogoInt*>(b)->value)
               ? 0
               : 1;
  return true;
}

// The first input of a call of if, ifelse or repeat, as ReadFlowFirstInput reads it: a
// comparison of two integers, or not of one, answers its truth and pushes nothing; anything
// else is pushed (-1). The cursor ends after the input.
[[gnu::always_inline]] inline int PlanFirstInput(tPlanRun& r, const tPlanNode& n,
                                                 tProcDesc* d) {
  const tPlanNode& input = r.Node(n.child);
  int truth = -1;
  if (input.op == tPlanOp::kCall && input.fastOp == kFastNot && PlanNotShort(r, input, &truth)) {
    r.pc = input.end + input.parens;
    return truth;
  }
  try {
    if (input.op == tPlanOp::kBinary) {
      if (!PlanBinaryShort(r, input, &truth)) PlanBinary(r, input);
    } else {
      Push(r, input);
    }
  } catch (eLogoException& e) {
    NameInputError(e, d);
    throw;
  }
  if (!r.diverged) r.pc = input.end + input.parens;
  return truth;
}

// A planned call or statement left the plan at its name: the walk reads it (EvalPlanRun.cpp).
void ValueCallAgain(tPlanRun& r, const tPlanNode& n, const CallTarget& target);
bool StatementAgain(tPlanRun& r, const CallTarget& target);

// output of a value at hand: the slot takes a reference of its own, the stop flag is set.
[[gnu::always_inline]] inline void OutputAtHand(ThreadState& state, tlogoobject* value) {
  value->AddRefOne();  // the slot's own
  tlogoobject* const old = state.outputSlot;
  state.outputSlot = value;
  tlogoobject::Release(old);
  state.stopFlag = 1;
}

// --- routines of the common shapes ---

template <tPlanOp kKind>
[[gnu::always_inline]] inline tlogoobject* LeafValue(tPlanRun& r, CodeCell* cell) {
  if constexpr (kKind == tPlanOp::kConst)
    return cell->Value();
  else
    return PlanRead(r, cell);
}

// The routine table of a shape over the two operand kinds, constant (0) or variable (1).
template <template <uint8_t, tPlanOp, tPlanOp> class T, uint8_t kOp>
void* ByOperands(const CodeCell* a, const CodeCell* b) {
  constexpr tPlanOp C = tPlanOp::kConst, V = tPlanOp::kVar;
  const bool va = a->kind == etVariable, vb = b->kind == etVariable;
  return va ? (vb ? T<kOp, V, V>::Routine() : T<kOp, V, C>::Routine())
            : (vb ? T<kOp, C, V>::Routine() : T<kOp, C, C>::Routine());
}

template <template <uint8_t, tPlanOp, tPlanOp> class T>
void* ByOperation(uint8_t op, const CodeCell* a, const CodeCell* b) {
  switch (op) {
    case kFastAdd: return ByOperands<T, kFastAdd>(a, b);
    case kFastSub: return ByOperands<T, kFastSub>(a, b);
    case kFastMul: return ByOperands<T, kFastMul>(a, b);
    case kFastLess: return ByOperands<T, kFastLess>(a, b);
    case kFastGreater: return ByOperands<T, kFastGreater>(a, b);
    case kFastLessOrEqual: return ByOperands<T, kFastLessOrEqual>(a, b);
    case kFastGreaterOrEqual: return ByOperands<T, kFastGreaterOrEqual>(a, b);
    case kFastEqual: return ByOperands<T, kFastEqual>(a, b);
    case kFastNotEqual: return ByOperands<T, kFastNotEqual>(a, b);
    default: return nullptr;
  }
}

// --- the routines of a plan's flow, for BindPlan (EvalPlanFlow.cpp) ---

// A planned list marked as one statement that leaves the procedure (output of a constant or a
// variable, or stop) run without its chain: nothing runs inside the list but that statement, so
// its block's entry is the yield point and the depth limit alone. False, nothing done, when
// either has work to do or the value is not at hand: the list then runs as any planned list.
constexpr uint8_t kListLeavesAtOnce = 1;  // a kBlock node's opKind
// Whether a planned list is one statement that leaves the procedure.
bool LeavesAtOnce(const tBlockPlan& plan, const tPlanNode& list);
// The routine of an if node of a known shape; nil for any other.
void* IfRoutine(const tBlockPlan& plan, const tPlanNode& n);
// The routine of an output or stop node.
void* StopRoutine(const tBlockPlan& plan, const tPlanNode& n);
void PushIfElseValue(tPlanRun& r, const tPlanNode& n);
bool RunIf(tPlanRun& r, const tPlanNode& n);
bool RunFlow(tPlanRun& r, const tPlanNode& n);
bool RunWhile(tPlanRun& r, const tPlanNode& n);
bool RunFor(tPlanRun& r, const tPlanNode& n);
bool RunMakeTakingOver(tPlanRun& r, const tPlanNode& n);

}  // namespace eval
