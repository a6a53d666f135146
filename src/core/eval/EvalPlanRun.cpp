// Running a plan (EvalPlan.h): its expressions, calls and commands, and the routine each node
// of a new plan is bound to. The plan's literal lists are EvalPlanFlow.cpp's.
#include "core/eval/EvalPlanRun.h"

namespace eval {

// The cell resolved again, the plan no longer holding: false when what it finds reads its
// inputs otherwise than the planned descriptor (or has an addressee).
[[gnu::noinline]] bool ResolveAgain(tPlanRun& r, const tPlanNode& n, CallTarget& target) {
  r.pc = n.cell;
  target = ResolveCall(r.state, r.pc);
  return !target.addressee && ShapeOf(target.descriptor) == n.shape;
}

namespace {

[[gnu::noinline]] void OperatorAgain(tPlanRun& r, const CodeCell* cell, CallTarget& target) {
  r.pc = const_cast<CodeCell*>(cell);
  target = ResolveCall(r.state, r.pc);
}

// An operator's target at its cell: how it reads its operands does not depend on what it
// resolves to. Answers whether it is the planned one (its integer operation is then the plan's).
[[gnu::always_inline]] inline bool OperatorTarget(tPlanRun& r, const tPlanNode& n,
                                                  const CodeCell* cell, CallTarget& target) {
  if (PlanChecked(r)) [[likely]] {
    target = CallTarget{n.desc, nullptr, n.descLevel};
    return true;
  }
  OperatorAgain(r, cell, target);
  return false;
}

// The integer operation of an operator whose operands are on the stack, as the walk's
// CellIntegerOperation finds it.
inline uint8_t OperatorOperation(const tPlanRun& r, const CodeCell* op, const CallTarget& target,
                                 bool planned, uint8_t plannedOperation) {
  if (!planned) return CellIntegerOperation(r.state, op, target);
  return r.state.tailDescriptor ? uint8_t(kFastNone) : plannedOperation;
}

}  // namespace

[[gnu::noinline]] tlogoobject* PlanReadAgain(tPlanRun& r, CodeCell* cell) {
  r.pc = cell;
  return ReadVariable(r.state, cell);
}

namespace {

// Closes the parentheses around a node that left the plan, as the walk closes them.
[[gnu::noinline]] void CloseParens(tPlanRun& r, const tPlanNode& n) {
  for (int k = 0; k < n.parens; ++k) {
    if (r.pc->kind != etRpar) RaiseCode(erMissingRpar);
    ++r.pc;
  }
}

void PushConst(tPlanRun& r, const tPlanNode& n) { r.state.valueStack->Push(n.cell->Value()); }

void PushVar(tPlanRun& r, const tPlanNode& n) {
  tlogoobject* const value = PlanRead(r, n.cell);
  r.state.valueStack->Push(value);
}

}  // namespace

// One operator between two constants or variables, as the walk's grammar reads it: the left
// operand pushed, the operator resolved, the right operand pushed, the operator called.
[[gnu::noinline]] void PlanBinary(tPlanRun& r, const tPlanNode& n) {
  ThreadState& state = r.state;
  CodeCell* const x = n.cell;
  CodeCell* const op = x + 1;
  CodeCell* const y = x + 2;
  tLogoStack& s = *state.valueStack;
  s.Push(PlanOperand(r, x));
  CallTarget target;
  const uint8_t plannedOperation = n.fastOp;
  const bool planned = OperatorTarget(r, n, op, target);
  s.Push(PlanOperand(r, y));
  r.pc = y + 1;
  if (IntegerShortcutOnStack(state, OperatorOperation(r, op, target, planned, plannedOperation)))
    return;
  CallForValue(state, target, 2);
  r.verified = false;
}

// A planned operator of two operands at hand whose integer shortcut does not answer (another
// class, an overflow): its routine runs as for any operator.
[[gnu::noinline]] void BinaryByRoutine(tPlanRun& r, const tPlanNode& n, tlogoobject* a,
                                       tlogoobject* b) {
  tLogoStack& s = *r.state.valueStack;
  s.Push(a);
  s.Push(b);
  r.pc = n.cell + 3;
  CallForValue(r.state, CallTarget{n.desc, nullptr, n.descLevel}, 2);
  r.verified = false;
}

namespace {

void PushBinary(tPlanRun& r, const tPlanNode& n) {
  if (PlanBinaryShort(r, n, nullptr)) [[likely]]
    return;
  PlanBinary(r, n);
}

// count of a text word while the plan holds and the text class answers count with its own
// (n's fastOp, which a plan found to hold again takes anew): the text's length, as the routine
// counts it, without the call. False, nothing done, for anything else: a list, a number, an
// object with its own count, an input that is not a constant or a variable at hand.
[[gnu::always_inline]] inline bool PlanCountAtHand(tPlanRun& r, const tPlanNode& n,
                                                   int32_t* count) {
  const tPlanNode& input = r.Node(n.child);
  if ((input.op != tPlanOp::kConst && input.op != tPlanOp::kVar) || input.parens ||
      !PlanChecked(r) || n.fastOp != kFastCount || r.state.tailDescriptor)
    return false;
  tlogoobject* const v = PlanOperandAtHand(r, input.cell);
  if (!v || v->valueKind != vkString) return false;
  const std::size_t length = static_cast<tLogoString*>(v)->text.size();
  *count = length > std::size_t(INT32_MAX) ? INT32_MAX : int32_t(length);
  return true;
}

// An operator of a chain and its right operand, as BinaryOperator reads them.
[[gnu::always_inline]] inline void PlanOperator(tPlanRun& r, const tPlanNode& n) {
  ThreadState& state = r.state;
  CodeCell* const op = n.cell;
  const tPlanNode& right = r.Node(n.child);
  tLogoStack& s = *state.valueStack;
  if (n.fastOp != kFastNone && (right.op == tPlanOp::kConst || right.op == tPlanOp::kVar) &&
      right.parens == 0 && PlanChecked(r) && !state.tailDescriptor && s.count > 0) [[likely]] {
    tlogoobject* const b = PlanOperand(r, right.cell);
    auto* const a = static_cast<tlogoobject*>(s.items[s.count - 1]);
    if (a && IntegerShortcut<tStackedOperands::kLeft>(state, n.fastOp, a, b)) return;
    s.Push(b);
    r.pc = right.end;
    CallForValue(state, CallTarget{n.desc, nullptr, n.descLevel}, 2);
    r.verified = false;
    return;
  }
  // The right operand a count answered at hand: the integer operation takes its length.
  int32_t length;
  if (right.fastOp == kFastCount && right.op == tPlanOp::kCall && right.count == 1 &&
      !right.parens && n.fastOp != kFastNone && s.count > 0 &&
      PlanCountAtHand(r, right, &length)) {
    auto* const a = static_cast<tlogoobject*>(s.items[s.count - 1]);
    if (a && a->valueKind == vkInt && n.fastOp <= kFastNotEqual)
      if (tlogoobject* result = FastIntegerResult(n.fastOp, static_cast<tLogoInt*>(a)->value,
                                                  length, state.process != nullptr)) {
        s.items[s.count - 1] = result;
        result->AddRefOne();
        if (a->DropRefIsLast()) DisposeOnThread(a, state);
        return;
      }
    s.Push(FastNewInt(length, state.process != nullptr));
    r.pc = right.end;
    CallForValue(state, CallTarget{n.desc, nullptr, n.descLevel}, 2);
    r.verified = false;
    return;
  }
  CallTarget target;
  const uint8_t plannedOperation = n.fastOp;
  const bool planned = OperatorTarget(r, n, op, target);
  try {
    Push(r, right);
  } catch (eLogoException& e) {
    if (e.code == erWrongSequence) NameInputOwner(e, op->Code());
    throw;
  }
  if (!r.diverged) r.pc = n.end;
  if (IntegerShortcutOnStack(state, OperatorOperation(r, op, target, planned, plannedOperation)))
    return;
  CallForValue(state, target, 2);
  r.verified = false;
}

// An expression of a level: its operand and its operators, the walk's from where a node left
// the plan.
void PushChain(tPlanRun& r, const tPlanNode& n) {
  const tPlanNode* item = &r.Node(n.child);
  Push(r, *item);
  uint8_t stage = etMulOp;
  while (!r.diverged) {
    if (!item->next) return;
    item = &r.Node(item->next);
    PlanOperator(r, *item);
    stage = item->opKind;
  }
  EvalLevelFrom(r.state, r.pc, tLevel(n.opKind), stage);
  CloseParens(r, n);
}

// The inputs of a planned call, as ReadInputsHere reads them; answers their count. An input
// that left the plan leaves the rest to the walk. The cursor ends after the inputs.
[[gnu::always_inline]] inline int32_t PlanInputs(tPlanRun& r, const tPlanNode& n,
                                                 tProcDesc* d) {
  try {
    int32_t read = 0;
    for (int32_t i = n.child; i; i = r.Node(i).next) {
      const tPlanNode& input = r.Node(i);
      // A variable (the commonest input) read here, as its node's routine reads it.
      if (input.op == tPlanOp::kVar)
        r.state.valueStack->Push(PlanRead(r, input.cell));
      else if (input.op != tPlanOp::kBinary || !PlanBinaryShort(r, input, nullptr))
        Push(r, input);
      ++read;
      if (r.diverged) [[unlikely]] {
        ReadFixedInputs(r.state, r.pc, d, read);
        return n.count;
      }
    }
  } catch (eLogoException& e) {
    NameInputError(e, d, n.child ? r.Node(n.child).cell : nullptr);
    throw;
  }
  r.pc = n.end;
  return n.count;
}

}  // namespace

// A planned call left the plan at its name: the walk reads and calls it.
[[gnu::noinline]] void ValueCallAgain(tPlanRun& r, const tPlanNode& n, const CallTarget& target) {
  r.diverged = true;
  ValueCallOf(r.state, r.pc, target);
  CloseParens(r, n);
}

namespace {

// A user procedure's value call must leave its value on the stack.
[[gnu::always_inline]] inline void AfterValueCall(ThreadState& state, tProcDesc* d) {
  const tLogoStack& stack = *state.valueStack;
  if (!state.tailDescriptor && stack.count > 0 && stack.items[stack.count - 1]) [[likely]]
    return;
  CallDidNotReport(state, d);
}

// A user procedure called for a value, as CallForValue calls it.
[[gnu::always_inline]] inline void CallProcForValue(ThreadState& state, const CallTarget& target,
                                                    int32_t n) {
  tProcDesc* const d = target.descriptor;
  state.callLevel = target.level;
  Mapped<true>(d, [&] { CallProc<false>(state, d, n); });
  AfterValueCall(state, d);
}

void PushCall(tPlanRun& r, const tPlanNode& n) {
  ThreadState& state = r.state;
  CallTarget target;
  if (!PlannedTarget(r, n, target)) [[unlikely]] {
    ValueCallAgain(r, n, target);
    return;
  }
  const int32_t count = PlanInputs(r, n, target.descriptor);
  r.verified = false;
  if (n.shape.tailcallable && n.shape.controlkind == kControlOrdinary)
    CallProcForValue(state, target, count);
  else
    CallForValue(state, target, count);
  if (r.diverged) [[unlikely]]
    CloseParens(r, n);
}

// A planned call of a user procedure of fixed inputs for its value: PushCall's, the call on the
// plan's terms (CallPlannedProc).
void PushProcCall(tPlanRun& r, const tPlanNode& n) {
  if (!PlanChecked(r)) [[unlikely]] {
    PushCall(r, n);
    return;
  }
  ThreadState& state = r.state;
  auto* const d = static_cast<tLogoProcDesc*>(n.desc);
  const int32_t count = PlanInputs(r, n, d);
  r.verified = false;
  Mapped<true>(d, [&] { CallPlannedProc(state, d, count, n.descLevel); });
  AfterValueCall(state, d);
  if (r.diverged) [[unlikely]]
    CloseParens(r, n);
}

// A count call of one input as PlanCountAtHand finds it, or the call.
void PushCountCall(tPlanRun& r, const tPlanNode& n) {
  int32_t count;
  if (PlanCountAtHand(r, n, &count)) [[likely]] {
    r.state.valueStack->Push(FastNewInt(count, r.state.process != nullptr));
    r.pc = n.end;
    return;
  }
  PushCall(r, n);
}

void PushParen(tPlanRun& r, const tPlanNode& n) {
  Push(r, r.Node(n.child));
  if (r.diverged) [[unlikely]] {
    if (r.pc->kind != etRpar) RaiseCode(erMissingRpar);
    ++r.pc;
  }
}

void PushUnary(tPlanRun& r, const tPlanNode& n) {
  CallTarget target;
  OperatorTarget(r, n, n.cell, target);
  Push(r, r.Node(n.child));
  const tPlanNode& operand = r.Node(n.child);
  if (!r.diverged) r.pc = operand.end + operand.parens;
  CallForValue(r.state, target, 1);
  r.verified = false;
}

}  // namespace

// A planned statement left the plan at its name: the walk reads and runs it.
[[gnu::noinline]] bool StatementAgain(tPlanRun& r, const CallTarget& target) {
  r.diverged = true;
  return StatementOf(r.state, r.pc, target);
}

namespace {

bool RunCommand(tPlanRun& r, const tPlanNode& n) {
  CallTarget target;
  if (!PlannedTarget(r, n, target)) [[unlikely]]
    return StatementAgain(r, target);
  const int32_t count = PlanInputs(r, n, target.descriptor);
  r.verified = false;
  return CallAsStatement(r.state, target, count, r.pc);
}

// A planned command calling a user procedure of fixed inputs: RunCommand's, the call on the
// plan's terms; the last statement of a body leaves it as the pending tail call.
bool RunProcCommand(tPlanRun& r, const tPlanNode& n) {
  if (!PlanChecked(r)) [[unlikely]]
    return RunCommand(r, n);
  ThreadState& state = r.state;
  auto* const d = static_cast<tLogoProcDesc*>(n.desc);
  const int32_t count = PlanInputs(r, n, d);
  r.verified = false;
  if (r.pc->kind == etEnd && state.bodyNesting == 1)
    return LeaveTailCall(state, CallTarget{d, nullptr, n.descLevel}, count);
  Mapped<false>(d, [&] { CallPlannedProc(state, d, count, n.descLevel); });
  return AfterCommandCall(state, *state.valueStack, d);
}

// --- routines of the common shapes ---
//
// BindPlan picks these for the shapes they know. Each takes its short way while the plan holds
// and its operands are what the shape needs; otherwise it hands the node to the general
// routine before it has changed anything (a variable read again reads the same).

// One operator of integer operation kOp between two constants or variables.
template <uint8_t kOp, tPlanOp kA, tPlanOp kB>
void PushBinaryOf(tPlanRun& r, const tPlanNode& n) {
  ThreadState& state = r.state;
  if (!PlanChecked(r) || state.tailDescriptor) [[unlikely]] {
    PlanBinary(r, n);
    return;
  }
  tlogoobject* const a = LeafValue<kA>(r, n.cell);
  tlogoobject* const b = LeafValue<kB>(r, n.cell + 2);
  if (a->valueKind == vkInt && b->valueKind == vkInt) [[likely]] {
    if (tlogoobject* const result =
            FastIntegerResult(kOp, static_cast<tLogoInt*>(a)->value,
                              static_cast<tLogoInt*>(b)->value, state.process != nullptr))
        [[likely]] {
      state.valueStack->Push(result);
      return;
    }
  }
  BinaryByRoutine(r, n, a, b);
}

template <uint8_t kOp, tPlanOp kA, tPlanOp kB>
struct tBinaryRoutine {
  static void* Routine() { return reinterpret_cast<void*>(&PushBinaryOf<kOp, kA, kB>); }
};

// A call node whose descriptor is a user procedure of fixed inputs.
bool IsPlannedProc(const tPlanNode& n) {
  return n.desc && n.shape.tailcallable && n.shape.controlkind == kControlOrdinary &&
         !n.shape.varpar && n.desc->IsUserProc() &&
         static_cast<const tLogoProcDesc*>(n.desc)->paramcount == n.count;
}

// The routine of each node of a new plan.
void BindPlan(tBlockPlan& plan) {
  tPlanNode* const nodes = plan.Nodes();
  for (int32_t i = 1; i < plan.count; ++i) {
    tPlanNode& n = nodes[i];
    void* run = nullptr;
    switch (n.op) {
      case tPlanOp::kConst: run = reinterpret_cast<void*>(&PushConst); break;
      case tPlanOp::kVar: run = reinterpret_cast<void*>(&PushVar); break;
      case tPlanOp::kBinary:
        run = ByOperation<tBinaryRoutine>(n.fastOp, n.cell, n.cell + 2);
        if (!run) run = reinterpret_cast<void*>(&PushBinary);
        break;
      case tPlanOp::kParen: run = reinterpret_cast<void*>(&PushParen); break;
      case tPlanOp::kUnary: run = reinterpret_cast<void*>(&PushUnary); break;
      case tPlanOp::kChain: run = reinterpret_cast<void*>(&PushChain); break;
      case tPlanOp::kCall:
        run = n.fastOp == kFastCount && n.count == 1 ? reinterpret_cast<void*>(&PushCountCall)
              : IsPlannedProc(n)                     ? reinterpret_cast<void*>(&PushProcCall)
                                                     : reinterpret_cast<void*>(&PushCall);
        break;
      case tPlanOp::kIfElseValue: run = reinterpret_cast<void*>(&PushIfElseValue); break;
      case tPlanOp::kCommand:
        run = IsPlannedProc(n) ? reinterpret_cast<void*>(&RunProcCommand)
                               : reinterpret_cast<void*>(&RunCommand);
        break;
      case tPlanOp::kStop: run = StopRoutine(plan, n); break;
      case tPlanOp::kFlow:
        if (n.shape.flowKind == kFlowIf) {
          run = IfRoutine(plan, n);
          if (!run) run = reinterpret_cast<void*>(&RunIf);
        } else if (n.shape.flowKind == kFlowWhile) {
          run = reinterpret_cast<void*>(&RunWhile);
        } else if (n.shape.flowKind == kFlowFor) {
          run = reinterpret_cast<void*>(&RunFor);
        } else {
          run = reinterpret_cast<void*>(&RunFlow);
        }
        break;
      case tPlanOp::kMake: run = reinterpret_cast<void*>(&RunMakeTakingOver); break;
      case tPlanOp::kBlock:
        n.opKind = LeavesAtOnce(plan, n) ? kListLeavesAtOnce : 0;
        break;
      case tPlanOp::kLink:
      case tPlanOp::kRest: break;
    }
    n.run = run;
  }
}

}  // namespace

bool RunChain(tPlanRun& r, int32_t first) { return RunChainHere(r, first); }

[[gnu::noinline]] const tBlockPlan* PlanMiss(ThreadState& state, tCodeBlock* block) {
  if (state.contextTable || !state.currentObject) return nullptr;
  tBlockPlan* const plan = block->plan;
  if (plan && RevalidatePlan(state, *plan)) {
    BindPlan(*plan);  // the operations may be others now
    return plan;
  }
  if (!plan && block->unplannedRuns++ == 0) return nullptr;
  ++block->planBuilds;
  tBlockPlan* const fresh = BuildBlockPlan(state, block);
  if (!fresh) return nullptr;
  BindPlan(*fresh);
  fresh->retired = plan;
  block->plan = fresh;
  return fresh;
}

}  // namespace eval
