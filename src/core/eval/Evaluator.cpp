// The evaluator: the entry points, and the walk of expressions and statements. EvalInternal.h
// names the other units.
#include "core/eval/Evaluator.h"

#include <string>

#include "core/eval/EvalInternal.h"

std::atomic<uint32_t> gYieldRequest{0};

namespace eval {

// The native stack guard. Block nesting is bounded by the depth count, but one line may nest
// without limit (thousands of parentheses, signs or calls as inputs), and a thread with a small
// stack (the GUI thread) may not hold 10001 blocks: below this address a Logo error is raised
// while there is still room to raise it.
constinit thread_local uintptr_t tStackFloor = 0;

uintptr_t ComputeStackFloor() {
  uintptr_t floor = 1;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* base = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &base, &size) == 0 && base && size > 0) {
      // Room kept for raising and reporting the error and for what primitives need.
      const std::size_t reserve =
          size >= (std::size_t(8) << 20) ? (std::size_t(1) << 20) : size / 4;
      floor = reinterpret_cast<uintptr_t>(base) + reserve;
    }
    pthread_attr_destroy(&attr);
  }
  return floor;
}

namespace {

tNameCode UnaryCode(bool minus) {
  tNameCode c = minus ? BuiltinCodes().unaryMinus : BuiltinCodes().unaryPlus;
  return c ? c : InternName(minus ? "<unary ->" : "<unary +>");
}
tNameCode MinusCode() { return BuiltinCodes().minus ? BuiltinCodes().minus : InternName("-"); }

// --- expressions ---

// The operator kind that joins the operands of a level.
template <tLevel kLevel>
constexpr uint8_t kOperatorOf = kLevel == tLevel::kProduct ? etMulOp
                                : kLevel == tLevel::kSum   ? etAddOp
                                                           : etRelOp;

template <tLevel kLevel>
[[gnu::always_inline]] inline void EvalLevel(ThreadState& state, CodeCell*& pc);
void EvalPrimary(ThreadState& state, CodeCell*& pc);
bool RunOtherStatement(ThreadState& state, CodeCell*& pc);

void EvalPrimary(ThreadState& state, CodeCell*& pc) {
  CheckNativeStack();
  switch (pc->kind) {
    case etAddOp:
      // A sign where an operand begins: rewritten once in the cached block.
      pc->datum = UnaryCode(pc->Code() == MinusCode());
      pc->kind = etUnOp;
      pc->cacheEpoch = 0;  // resolved under its binary name before, if at all
      [[fallthrough]];
    case etUnOp: {
      CallTarget target = ResolveCall(state, pc);
      ++pc;
      EvalPrimary(state, pc);
      CallForValue(state, target, 1);
      return;
    }
    case etLpar:
      ++pc;
      EvalLevel<tLevel::kComparison>(state, pc);
      if (pc->kind != etRpar) RaiseCode(erMissingRpar);
      ++pc;
      return;
    case etVariable:
      state.valueStack->Push(ReadVariable(state, pc));
      ++pc;
      return;
    case etConst:
      state.valueStack->Push(pc->Value());
      ++pc;
      return;
    case etFun:
    case etIfFun:
    case etUnknownOp:
    case etObjectPrefixFun:
    case etUsualPrefix:
      CallValue(state, pc);
      return;
    default:
      RaiseOutOfPlace(pc, false);
  }
}

// Constants and variables, most operands, without a call; nothing nests there.
[[gnu::always_inline]] inline void EvalOperand(ThreadState& state, CodeCell*& pc) {
  if (pc->kind == etConst) {
    state.valueStack->Push(pc->Value());
    ++pc;
  } else if (pc->kind == etVariable) {
    state.valueStack->Push(ReadVariable(state, pc));
    ++pc;
  } else {
    EvalPrimary(state, pc);
  }
}

// A constant or variable that no operator follows is the whole operand, whatever the level:
// it is pushed without entering the grammar's walk.
inline bool LoneOperand(const CodeCell* pc) {
  return pc->shape == kShapeLoneConst || pc->shape == kShapeLoneVariable;
}

// Whether the cell after a right operand makes that operand part of a larger one for an
// operator of the level: an operator of a level that binds tighter follows.
template <tLevel kLevel>
inline bool ContinuesOperand(uint8_t next) {
  return (kLevel > tLevel::kProduct && next == kOperatorOf<tLevel::kProduct>) ||
         (kLevel > tLevel::kSum && next == kOperatorOf<tLevel::kSum>);
}

// The operator cell of the level under the cursor with its left operand on the stack; its right
// operand is of the level below (a primary for a product). An operator whose cell holds the
// integer shortcut applies it to two integers: at once, without pushing the right operand, when
// that is a constant or a variable alone, else after the right operand.
template <tLevel kLevel>
[[gnu::noinline]] void BinaryOperator(ThreadState& state, CodeCell*& pc) {
  CodeCell* const op = pc;
  const uint8_t operation = CellIntegerOperation(state, op);
  if (operation != kFastNone) {
    CodeCell* const right = op + 1;
    const uint8_t kind = right->kind;
    tLogoStack& s = *state.valueStack;
    if ((kind == etConst || kind == etVariable) && !ContinuesOperand<kLevel>(right[1].kind) &&
        s.count > 0) [[likely]] {
      pc = right;
      tlogoobject* b = kind == etConst ? right->Value() : ReadVariable(state, right);
      pc = right + 1;
      auto* a = static_cast<tlogoobject*>(s.items[s.count - 1]);
      if (a && IntegerShortcut<tStackedOperands::kLeft>(state, operation, a, b)) return;
      // Another class or an overflow: the routine runs as for any operator.
      s.Push(b);
      CallForValue(state, CallTarget{op->cacheDesc, nullptr, op->cacheLevel}, 2);
      return;
    }
  }
  CallTarget target = ResolveCall(state, pc);
  ++pc;
  try {
    if constexpr (kLevel == tLevel::kComparison) {
      if (LoneOperand(pc))
        EvalOperand(state, pc);
      else
        EvalLevel<tLevel::kSum>(state, pc);
    } else if constexpr (kLevel == tLevel::kSum) {
      EvalLevel<tLevel::kProduct>(state, pc);
    } else {
      EvalOperand(state, pc);
    }
  } catch (eLogoException& e) {
    if (e.code == erWrongSequence) NameInputOwner(e, op->Code());
    throw;
  }
  if (IntegerShortcutOnStack(state, CellIntegerOperation(state, op, target))) return;
  CallForValue(state, target, 2);
}

// The levels of the grammar in one walk, so an operand costs one call however many levels it
// passes. Every operator cell is resolved before its right operand, as the calls of its level.
template <tLevel kLevel>
[[gnu::always_inline]] inline void EvalLevel(ThreadState& state, CodeCell*& pc) {
  EvalOperand(state, pc);
  while (pc->kind == kOperatorOf<tLevel::kProduct>) BinaryOperator<tLevel::kProduct>(state, pc);
  if constexpr (kLevel >= tLevel::kSum)
    while (pc->kind == kOperatorOf<tLevel::kSum>) BinaryOperator<tLevel::kSum>(state, pc);
  if constexpr (kLevel >= tLevel::kComparison)
    if (pc->kind == kOperatorOf<tLevel::kComparison>)
      BinaryOperator<tLevel::kComparison>(state, pc);
}

}  // namespace

// The rest of an expression of a level whose operand, and the operators before an operator of
// kind stage, are read (their value on the stack): the walk from there on.
[[gnu::noinline]] void EvalLevelFrom(ThreadState& state, CodeCell*& pc, tLevel level,
                                     uint8_t stage) {
  if (stage == etMulOp)
    while (pc->kind == etMulOp) BinaryOperator<tLevel::kProduct>(state, pc);
  if (level >= tLevel::kSum && stage != etRelOp)
    while (pc->kind == etAddOp) BinaryOperator<tLevel::kSum>(state, pc);
  if (level >= tLevel::kComparison && stage != etRelOp && pc->kind == etRelOp)
    BinaryOperator<tLevel::kComparison>(state, pc);
}

void EvalSum(ThreadState& state, CodeCell*& pc) { EvalLevel<tLevel::kSum>(state, pc); }

void EvalComparison(ThreadState& state, CodeCell*& pc) {
  EvalLevel<tLevel::kComparison>(state, pc);
}

// --- statements ---

bool RunStatement(ThreadState& state, CodeCell*& pc) {
  switch (pc->kind) {
    case etFun:
    case etIfFun:
    case etUnknownOp:
    case etObjectPrefixFun:
    case etUsualPrefix: {
      CallTarget target = ResolveCall(state, pc);
      return StatementOf(state, pc, target);
    }
    default:
      return RunOtherStatement(state, pc);
  }
}

namespace {

// A statement in parentheses, or a value where a statement belongs.
[[gnu::noinline]] bool RunOtherStatement(ThreadState& state, CodeCell*& pc) {
  switch (pc->kind) {
    case etLpar:
      CheckNativeStack();
      ++pc;
      if (RunStatement(state, pc)) return true;
      if (pc->kind != etRpar) RaiseCode(erMissingRpar);
      ++pc;
      return false;
    case etVariable:
    case etConst:
      EvalPrimary(state, pc);
      state.valueStack->PopNil();
      return false;
    default:
      RaiseOutOfPlace(pc, true);
  }
}

}  // namespace

}  // namespace eval

using namespace eval;

void RunCode(tCodeBlock* block) {
  if (block) RunCodeIn(CurrentThreadState(), block);
}

void RunCode(ThreadState& state, tCodeBlock* block) {
  if (block) RunCodeIn(state, block);
}

void RunBodyBlock(ThreadState& state, tCodeBlock* block) {
  if (block) RunBodyIn(state, block);
}

tBlockLoop::tBlockLoop(tCodeBlock* block) : state_(CurrentThreadState()), block_(block) {
  if (!block) RaiseCode(erWhatToDo);
  EnterBlock(state_, block, true, false);  // each pass yields
}

tBlockLoop::~tBlockLoop() { tBlockGuard guard{state_, block_, true}; }

void tBlockLoop::RunPass() {
  YieldCheck();
  RunStatements(state_, block_);
}

void RunRepeat(ThreadState& state, tCodeBlock* block, int32_t n) {
  const int32_t kept = state.repeatCounter;
  try {
    if (n >= 1 && block) {
      // One block for every pass: a list never changes, so a block its list has dropped in
      // the meantime still holds the same cells.
      tBlockLoop loop(block);
      for (int32_t i = 1; i <= n; ++i) {
        state.repeatCounter = i;
        loop.RunPass();
        if (state.stopFlag == 1) break;
      }
    }
  } catch (...) {
    state.repeatCounter = kept;
    throw;
  }
  state.repeatCounter = kept;
}

tlogoobject* EvalCode(tCodeBlock* block) {
  if (!block) RaiseCode(erWrongSequence);
  ThreadState& state = CurrentThreadState();
  EnterBlock(state, block, false);
  tBlockGuard guard{state, block, false};
  CodeCell* pc = block->Cells();
  try {
    EvalComparison(state, pc);
    if (pc->kind != etEnd) {
      EvalComparison(state, pc);
      state.valueStack->PopNil();
    }
  } catch (eLogoException& e) {
    e.AddPosition(block->PositionOf(pc));
    throw;
  }
  return state.valueStack->PopDetach();
}

void RunValue(tlogoobject* instructions) {
  if (!instructions) RaiseCode(erExpectList);
  tRefHolder hold(instructions);
  RunCode(CompileValue(instructions, kCompileLine));
}

void RunText(const std::string& text) {
  ThreadState& state = CurrentThreadState();
  if (!state.valueStack) RaiseCode(erUnexpected);
  const int32_t height = state.valueStack->count;
  tlogoobject* source = tlogoobject::AddRef(NewLogoString(text));
  try {
    RunCode(source->Compile(kCompileLine));
  } catch (...) {
    tlogoobject::Release(source);
    state.valueStack->DropTo(height);
    throw;
  }
  tlogoobject::Release(source);
  state.valueStack->DropTo(height);
}
