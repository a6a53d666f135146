// The evaluator: statements, expressions, call resolution, the call path and tail calls.
#include "core/eval/Evaluator.h"

#include <pthread.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/EvalPlan.h"
#include "core/eval/IntegerShortcut.h"
#include "core/eval/LogoProc.h"
#include "core/eval/LogoProcCall.h"
#include "core/eval/LogoStack.h"
#include "core/eval/UnknownNames.h"
#include "core/names/NameCodes.h"
#include "core/processes/ThreadState.h"
#include "core/services/WorldServices.h"
#include "core/tables/Descriptors.h"
#include "core/tables/Locals.h"
#include "core/values/LogoList.h"
#include "core/values/LogoObject.h"
#include "core/values/LogoWord.h"

std::atomic<uint32_t> gYieldRequest{0};

namespace {

// What a call cell resolved to; a local of each call.
struct CallTarget {
  tProcDesc* descriptor;
  tlogoobject* addressee;  // nil: the current object stays
  int32_t level;
};

tNameCode UnaryCode(bool minus) {
  tNameCode c = minus ? gBuiltinCodes.unaryMinus : gBuiltinCodes.unaryPlus;
  return c ? c : InternName(minus ? "<unary ->" : "<unary +>");
}
tNameCode MinusCode() { return gBuiltinCodes.minus ? gBuiltinCodes.minus : InternName("-"); }

// Leaves a block: depth, body nesting and the block's run count are taken back on every exit.
// A block its value dropped while it ran is freed by its last run.
struct tBlockGuard {
  ThreadState& state;
  tCodeBlock* block;
  bool statements;
  ~tBlockGuard() {
    --state.depth;
    if (statements) --state.bodyNesting;
    if (--block->useCount <= 0 && block->orphaned) {
      block->orphaned = 0;
      block->useCount = 0;
      FreeCodeBlock(block);
    }
  }
};

// The native stack guard. Block nesting is bounded by the depth count, but one line may nest
// without limit (thousands of parentheses, signs or calls as inputs), and a thread with a small
// stack (the GUI thread) may not hold 10001 blocks: below this address a Logo error is raised
// while there is still room to raise it.
thread_local uintptr_t tStackFloor = 0;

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

[[noreturn, gnu::noinline]] void RaiseNativeStackOverflow() { RaiseCode(erStackOverflow); }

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

// --- error mapping around every call ---

[[noreturn]] void RaiseDidNotReport(tProcDesc* d) {
  throw eLogoException::CreateValueWord(erDidNotReport, d->code);
}

// --- errors that name what the walk has at hand ---

// A cell where a value or an instruction should begin: the token is named (a ")" or an
// operator); the end of the instructions has none. Without a token a learner can see, the
// general message.
[[noreturn, gnu::noinline]] void RaiseOutOfPlace(const CodeCell* pc, bool statement) {
  if (pc->kind == etEnd) throw eLogoException::CreateVariant(erWrongSequence, "end", nullptr);
  const bool op = pc->kind == etAddOp || pc->kind == etMulOp || pc->kind == etRelOp;
  if (!op && pc->kind != etRpar) RaiseCode(erWrongSequence);
  eLogoException e =
      eLogoException::CreateVariant(erWrongSequence, statement ? "statement" : "value",
                                    op ? nullptr : static_cast<tlogoobject*>(NewLogoString(")")));
  if (op) e.word = pc->Code();
  throw e;
}

// An input that could not begin names the call it belonged to: the innermost call, since an
// outer one finds the procedure named already.
[[gnu::noinline]] void NameInputOwner(eLogoException& e, tNameCode code) {
  if (!e.procName.empty() || !e.variant || e.expanded) return;
  const char* next = std::strcmp(e.variant, "value") == 0 ? "input"
                     : std::strcmp(e.variant, "end") == 0 ? "endInput"
                                                          : nullptr;
  if (!next) return;
  e.message = ErrorVariantText(erWrongSequence, next);
  e.variant = next;
  e.procName = GetCodeName(code);
}

// A call in command position left a value: it is named with the call that output it.
[[noreturn, gnu::noinline]] void RaiseUnusedOutput(tlogoobject* value, tProcDesc* d) {
  eLogoException e = eLogoException::CreateVariant(erWhatToDo, "output", value);
  e.procName = GetCodeName(d->code);
  throw e;
}

// The output carrier reached a value call: its value is dropped.
[[noreturn]] void OutputInValueCall(eOutputException* carrier, tProcDesc* d) {
  tlogoobject::Release(TakeOutputValue(carrier));
  RaiseDidNotReport(d);
}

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

// A user procedure called on the evaluator's own state, its body's block run inline (kTail:
// in the frame of the procedure it replaces).
template <bool kTail>
[[gnu::always_inline]] inline void CallProc(ThreadState& state, tProcDesc* d, int32_t n) {
  static_cast<tLogoProcDesc*>(d)->CallWith<kTail>(state, n, [](ThreadState& s, tCodeBlock* b) {
    if (b) RunCodeIn<true>(s, b);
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

// A value call met a pending tail call: the tail-calling procedure left its frame open.
void AbandonTailCall(ThreadState& state) {
  state.tailDescriptor = nullptr;
  state.tailAddressee = nullptr;
  state.stopFlag = 0;
  if (state.locals) state.locals->PopFrame();
  state.testFlag = state.savedTestFlag;
}

// --- name resolution ---

tProcDesc* LookupIn(tlogoobject* object, tNameCode code, int32_t& level) {
  if (!object) return nullptr;
  return object->LookupMethod(code, level);
}

// Sets the thread's context table aside while an addressee's own tables are searched.
struct tContextAside {
  ThreadState& state;
  tLogoTab* saved;
  explicit tContextAside(ThreadState& s) : state(s), saved(s.contextTable) {
    s.contextTable = nullptr;
  }
  ~tContextAside() { state.contextTable = saved; }
};

CallTarget ResolveCallSlow(ThreadState& state, CodeCell*& pc) {
  CallTarget target{nullptr, nullptr, 0};
  tlogoobject* base = state.currentObject;
  if (pc->kind == etObjectPrefixFun) {
    tlogoobject* object = base;
    while (pc->kind == etObjectPrefixFun) {
      const tNameCode q = pc->Code();
      object = WorldServices().FindObject(object, q);
      if (!object) throw eLogoException::CreateValueWord(erNoObject, q);
      ++pc;
    }
    target.addressee = object;
    base = object;
    tContextAside aside(state);
    target.descriptor = LookupIn(object, pc->Code(), target.level);
  } else if (pc->kind == etUsualPrefix) {
    target.level = state.procLevel;
    if (!base) throw eLogoException::CreateValueWord(erDoNotKnowHowTo, pc->Code());
    target.descriptor = base->FindUsualMethod(target.level, pc->Code());
  } else {
    target.descriptor = LookupIn(base, pc->Code(), target.level);
  }
  if (!target.descriptor) {
    // The name of a child object: its default action runs with the child addressed.
    tlogoobject* child = nullptr;
    if (base) child = WorldServices().LookupChildOrSelf(base, pc->Code());
    if (child) {
      target.addressee = child;
      if (WorldServices().IsInstance(child))
        target.descriptor = LookupIn(child, gBuiltinCodes.defaultaction, target.level);
    }
    if (!target.descriptor) RaiseUnknownName(base, pc->Code());
  }
  return target;
}

// A plain call cell's last resolution still holds: no descriptor entered or left a table
// since, and the same object calls without a context table. The descriptor was found in that
// object's own table, which every lookup searches first; it leaves it, and the object loses
// its table, only by erasing, which advances the epoch. (A matching epoch means the cell was
// filled, with a non-nil object; cells of other kinds are never filled.)
inline bool CachedResolution(const ThreadState& state, const CodeCell* pc) {
  return pc->cacheEpoch == ProcEpoch() && pc->cacheObject == state.currentObject &&
         !state.contextTable;
}

[[gnu::noinline]] CallTarget ResolveCallMiss(ThreadState& state, CodeCell*& pc) {
  try {
    if (pc->kind != etObjectPrefixFun && pc->kind != etUsualPrefix) [[likely]] {
      CallTarget target{nullptr, nullptr, 0};
      tlogoobject* object = state.currentObject;
      const uint64_t epoch = ProcEpoch();
      target.descriptor = LookupIn(object, pc->Code(), target.level);
      if (target.descriptor) [[likely]] {
        // Kept only when found in the caller's own table with no context table in front.
        tLogoTab* const own = object ? object->Table() : nullptr;
        if (own && !state.contextTable && target.descriptor->owner == own && epoch == ProcEpoch()) {
          pc->cacheEpoch = epoch;
          pc->cacheLevel = target.level;
          pc->cacheObject = object;
          pc->cacheDesc = target.descriptor;
          pc->fastOp = target.descriptor->receiverFirst ? IntegerOperation(target.descriptor->code)
                                                        : uint8_t(kFastNone);
        }
        return target;
      }
    }
    return ResolveCallSlow(state, pc);
  } catch (eLogoException& e) {
    e.SetErrorWord(pc->Code());
    throw;
  }
}

// Leaves the cursor on the cell that names the procedure.
inline CallTarget ResolveCall(ThreadState& state, CodeCell*& pc) {
  if (CachedResolution(state, pc)) [[likely]]
    return CallTarget{pc->cacheDesc, nullptr, pc->cacheLevel};
  return ResolveCallMiss(state, pc);
}

// --- variables ---

// A name no running procedure binds, read through the global table; the entry is kept in the
// cell when nothing can have moved it before the check that follows.
[[gnu::noinline]] tlogoobject* ReadGlobalMiss(CodeCell* pc) {
  const tNameCode code = pc->Code();
  tLogoGlobalVarTab* globals = gGlobalVarTab;
  if (!globals) throw eLogoException::CreateValueWord(erNoVal, code);
  const uint64_t epoch = VarEntryEpoch();
  tlogoobject* value = globals->Thing(code);
  auto* entry = static_cast<tLogoVarDesc*>(globals->Lookup(code));
  if (entry && entry->value == value && epoch == VarEntryEpoch()) {
    pc->cacheEpoch = epoch;
    pc->cacheVar = entry;
  }
  return value;
}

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
    if (entry->owner == gGlobalVarTab) [[likely]]
      if (tlogoobject* value = entry->value) [[likely]]
        return value;
  }
  return ReadGlobalMiss(pc);
}

// --- expressions ---

// The operator kind that joins the operands of a level.
template <tLevel kLevel>
constexpr uint8_t kOperatorOf = kLevel == tLevel::kProduct ? etMulOp
                                : kLevel == tLevel::kSum   ? etAddOp
                                                           : etRelOp;

void EvalComparison(ThreadState& state, CodeCell*& pc);
void EvalSum(ThreadState& state, CodeCell*& pc);
template <tLevel kLevel>
[[gnu::always_inline]] inline void EvalLevel(ThreadState& state, CodeCell*& pc);
void EvalPrimary(ThreadState& state, CodeCell*& pc);
int32_t ReadInputs(ThreadState& state, CodeCell*& pc, tProcDesc* d);
bool RunOtherStatement(ThreadState& state, CodeCell*& pc);
bool FlowValue(ThreadState& state, CodeCell*& pc, const CallTarget& target);
bool MakeAfterValue(ThreadState& state, CodeCell*& pc, const CallTarget& target,
                    const CodeCell* nameCell);

// The shortcut of a value call whose descriptor dispatches on its first input, out of line:
// inline, it would cost every value call registers of its own.
[[gnu::noinline]] bool ValueCallShortcut(const ThreadState& state, tNameCode code) {
  return IntegerShortcutOfCall(state, code);
}

// The top of the stack must be the call's result.
void CallForValue(ThreadState& state, const CallTarget& target, int32_t n) {
  tProcDesc* d = target.descriptor;
  if (d->controlkind != kControlOrdinary) [[unlikely]]
    RaiseDidNotReport(d);
  state.callLevel = target.level;
  // An integer operator of two integers needs neither the entry nor the error mapping.
  if (d->receiverFirst && n == 2 && !target.addressee && !state.tailDescriptor &&
      ValueCallShortcut(state, d->code))
    return;
  if (d->tailcallable && !target.addressee)
    Mapped<true>(d, [&] { CallProc<false>(state, d, n); });
  else
    Mapped<true>(d, [&] { WithAddressee(target.addressee, [&] { d->RunForValue(n); }); });
  if (!state.tailDescriptor) [[likely]] {
    tLogoStack& stack = *state.valueStack;
    if (stack.count > 0 && stack.Top() != nullptr) [[likely]]
      return;
  } else {
    AbandonTailCall(state);
  }
  state.stopFlag = 0;
  RaiseDidNotReport(d);
}

// A call in value position whose name cell, under the cursor, resolved to the target.
void ValueCallOf(ThreadState& state, CodeCell*& pc, const CallTarget& target) {
  if (target.descriptor->flowKind == kFlowIfElse && !target.addressee)
    if (FlowValue(state, pc, target)) return;
  int32_t n = ReadInputs(state, pc, target.descriptor);
  CallForValue(state, target, n);
}

// A call cell in value position.
void CallValue(ThreadState& state, CodeCell*& pc) {
  CallTarget target = ResolveCall(state, pc);
  ValueCallOf(state, pc, target);
}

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

// The inputs of a call in parentheses to a procedure that takes any number: up to the closing
// parenthesis.
[[gnu::noinline]] int32_t CollectInputs(ThreadState& state, CodeCell*& pc, tProcDesc* d) {
  const bool comparisons = d->funtype == etIfFun;
  int32_t n = 0;
  while (pc->kind != etRpar && pc->kind != etEnd) {
    if (comparisons)
      EvalComparison(state, pc);
    else if (pc->kind == etRelOp)
      break;
    else
      EvalSum(state, pc);
    ++n;
  }
  return n;
}

[[noreturn, gnu::noinline]] void RaiseNotEnoughInputs(tProcDesc* d) {
  throw eLogoException::CreateProcWord(erNotEnoughInputs, d->code);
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

// An error while an input of the call to d was read: the call is named as its owner. at: the
// cell the reading came to, when known.
[[gnu::noinline]] void NameInputError(eLogoException& e, tProcDesc* d,
                                      const CodeCell* at = nullptr) {
  if (e.code == erDidNotReport)
    e.SetErrorWord(d->code);
  else if (e.code == erWrongSequence)
    NameInputOwner(e, d->code);
  else if (e.code == erDoNotKnowHowTo)
    ExplainMissingQuote(e, d, at);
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

int32_t ReadInputs(ThreadState& state, CodeCell*& pc, tProcDesc* d) {
  return ReadInputsHere(state, pc, d);
}

// --- statements ---

// Output and stop: the stop flag is set, output's value waits in the slot.
[[gnu::noinline]] bool StopStatement(ThreadState& state, tProcDesc* d, int32_t n) {
  tLogoStack& stack = *state.valueStack;
  tlogoobject* value = nullptr;
  if (d->controlkind == kControlOutput && n > 0) {
    value = stack.PopKeep();
    --n;
  }
  if (n > 0) stack.DropN(n);
  // The stack's reference becomes the slot's: the value may be a literal of a block that ends
  // before the procedure call (or the top level) takes it.
  if (d->controlkind == kControlOutput) {
    tlogoobject* old = state.outputSlot;
    state.outputSlot = value;
    tlogoobject::Release(old);
  }
  state.stopFlag = 1;
  return true;
}

// The last statement of a body calls a procedure: the call waits for the body to end.
[[gnu::noinline]] bool LeaveTailCall(ThreadState& state, const CallTarget& target, int32_t n) {
  state.tailDescriptor = target.descriptor;
  state.tailAddressee = nullptr;
  state.tailLevel = target.level;
  state.tailCount = n;
  state.stopFlag = 1;
  return true;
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

// The same, for the paths that leave it to the general one now and then.
[[gnu::noinline]] bool CallAsStatementOutOfLine(ThreadState& state, const CallTarget& target,
                                                int32_t n, CodeCell* pc) {
  return CallAsStatement(state, target, n, pc);
}

// --- compiled control flow ---
//
// A call of the built-in if, ifelse or repeat whose instruction lists are literal lists is
// carried out here, as the primitive's routine carries it out: the first input is read as
// the call would read it, the chosen list's block runs as RunCode runs it (a block of its
// own: depth, body nesting, a yield point, its own error position), and the call's error
// mapping wraps the routine's part. Left out are only the list pushes, the call entry and,
// when the condition compares two integers, the boolean value. The descriptor decides, so a
// procedure of the same name (an object's own if) is called as any procedure is. Anything
// else (a computed list, a word, an input missing) goes on along the general path with the
// inputs read so far.

// The literal list under the cursor when it is a whole input by itself; nil otherwise.
inline tLogoList* LiteralListInput(const CodeCell* pc) {
  if (pc->kind != etConst || pc->shape != kShapeLoneConst) return nullptr;
  tlogoobject* v = pc->Value();
  return v->valueKind == vkList ? static_cast<tLogoList*>(v) : nullptr;
}

// Reads the first input of a flow call, as ReadInputsHere would: a comparison of two integers
// answers its truth (0 or 1) and pushes nothing; any other input is pushed (-1).
int ReadFlowFirstInput(ThreadState& state, CodeCell*& pc, tProcDesc* d) {
  ++pc;
  try {
    const bool comparisons = d->funtype == etIfFun;
    int truth = -1;
    if (comparisons && pc->shape == kShapeRelBinary && SimpleBinaryInput<true>(state, pc, &truth))
      return truth;
    ReadInput(state, pc, d, comparisons);
    return -1;
  } catch (eLogoException& e) {
    NameInputError(e, d);
    throw;
  }
}

// The general path from the second input on, the first read already (a truth is pushed as
// the boolean it stands for).
int32_t ReadFlowRest(ThreadState& state, CodeCell*& pc, tProcDesc* d, int truth) {
  if (truth >= 0) state.valueStack->Push(FastNewBool(truth != 0, state.process != nullptr));
  try {
    return ReadFixedInputs(state, pc, d, 1);
  } catch (eLogoException& e) {
    NameInputError(e, d);
    throw;
  }
}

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

[[gnu::noinline]] bool RunFlowList(ThreadState& state, tProcDesc* d, tLogoList* list) {
  return RunChosenList(state, d, list);
}

// The rest of a flow statement whose first input is read.
[[gnu::noinline]] bool FlowStatementRest(ThreadState& state, CodeCell*& pc,
                                         const CallTarget& target, int truth) {
  tProcDesc* const d = target.descriptor;
  tLogoList* const first = LiteralListInput(pc);
  tLogoList* const second =
      first && d->flowKind == kFlowIfElse ? LiteralListInput(pc + 1) : nullptr;
  if (!first || (d->flowKind == kFlowIfElse && !second)) {
    const int32_t n = ReadFlowRest(state, pc, d, truth);
    return CallAsStatementOutOfLine(state, target, n, pc);
  }
  pc += second ? 2 : 1;
  state.callLevel = target.level;
  Mapped<false>(d, [&] {
    if (d->flowKind == kFlowRepeat) {
      tTakenInput count(state);
      tCodeBlock* block = first->CompiledAs(kCompileLine);
      RunRepeat(state, block, count.get()->AsInteger());
      return;
    }
    const bool chosen = FlowCondition(state, truth);
    tLogoList* list = chosen ? first : second;
    if (!list) return;
    if (tCodeBlock* block = list->CompiledAs(kCompileLine)) RunCodeIn<true>(state, block);
  });
  if (state.stopFlag) [[unlikely]] {
    if (state.tailDescriptor) RunTailCalls(state);
    if (state.stopFlag) return true;
  }
  return false;
}

// make with a quoted name: a value only the stack holds goes to a binding that holds a value
// already, as make's own entry puts it there (the binding takes the stack's reference, the old
// value is released); anything else is make's call with the name pushed under the value.
[[gnu::noinline]] bool MakeStatement(ThreadState& state, CodeCell*& pc, const CallTarget& target) {
  tProcDesc* const d = target.descriptor;
  CodeCell* const nameCell = pc + 1;
  if (nameCell->kind != etConst || nameCell->shape != kShapeLoneConst ||
      nameCell->Value()->valueKind != vkString) [[unlikely]] {
    const int32_t n = ReadInputsHere(state, pc, d);
    return CallAsStatementOutOfLine(state, target, n, pc);
  }
  pc = nameCell + 1;
  try {
    ReadInput(state, pc, d, d->funtype == etIfFun);
  } catch (eLogoException& e) {
    NameInputError(e, d);
    throw;
  }
  return MakeAfterValue(state, pc, target, nameCell);
}

// make with a quoted name once its value is read onto the stack.
bool MakeAfterValue(ThreadState& state, CodeCell*& pc, const CallTarget& target,
                    const CodeCell* nameCell) {
  tlogoobject* const name = nameCell->Value();
  tLogoStack& s = *state.valueStack;
  tlogoobject* const value = static_cast<tlogoobject*>(s.items[s.count - 1]);
  // A text not interned yet (and the empty one) takes the usual way, as do the values a
  // binding stores as copies and a thread without the pools the old value may go back to.
  const tNameCode code = static_cast<tLogoString*>(name)->CachedNameCode();
  state.callLevel = target.level;
  if (value && value->refs == 1 && code != 0 && state.process) [[likely]] {
    if (tlogoobject* const held = state.locals->MakeTakeOver(code, value)) [[likely]] {
      --s.count;
      ReleaseOnProcessLast(held);
      return false;
    }
  }
  tlogoobject* const taken = s.PopTake();
  s.Push(name);
  s.PushTaken(taken);
  return CallAsStatementOutOfLine(state, target, 2, pc);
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

[[gnu::noinline]] bool FlowStatement(ThreadState& state, CodeCell*& pc, const CallTarget& target) {
  const int truth = ReadFlowFirstInput(state, pc, target.descriptor);
  return FlowAfterFirst(state, pc, target, truth);
}

// ifelse in value position once its first input is read: the chosen literal list's value, as
// the value routine answers it.
void FlowValueAfterFirst(ThreadState& state, CodeCell*& pc, const CallTarget& target,
                         int truth) {
  tProcDesc* const d = target.descriptor;
  tLogoList* const first = LiteralListInput(pc);
  tLogoList* const second = first ? LiteralListInput(pc + 1) : nullptr;
  if (!second) {
    const int32_t n = ReadFlowRest(state, pc, d, truth);
    CallForValue(state, target, n);
    return;
  }
  pc += 2;
  state.callLevel = target.level;
  tlogoobject* value = nullptr;
  Mapped<true>(d, [&] {
    tLogoList* list = FlowCondition(state, truth) ? first : second;
    value = EvalCode(list->CompiledAs(kCompileLine));
  });
  if (!value || state.tailDescriptor) [[unlikely]] {
    if (state.tailDescriptor) AbandonTailCall(state);
    state.stopFlag = 0;
    RaiseDidNotReport(d);
  }
  state.valueStack->Push(value);
}

bool FlowValue(ThreadState& state, CodeCell*& pc, const CallTarget& target) {
  const int truth = ReadFlowFirstInput(state, pc, target.descriptor);
  FlowValueAfterFirst(state, pc, target, truth);
  return true;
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

inline bool PlanChecked(tPlanRun& r) {
  if (r.verified) [[likely]]
    return true;
  r.verified = r.plan.epoch == ProcEpoch() && r.plan.object == r.state.currentObject &&
               !r.state.contextTable;
  return r.verified;
}

// The cell resolved again, the plan no longer holding: false when what it finds reads its
// inputs otherwise than the planned descriptor (or has an addressee).
[[gnu::noinline]] bool ResolveAgain(tPlanRun& r, const tPlanNode& n, CallTarget& target) {
  r.pc = n.cell;
  target = ResolveCall(r.state, r.pc);
  return !target.addressee && ShapeOf(target.descriptor) == n.shape;
}

// The target of a planned call at the point where the walk resolves its cell.
[[gnu::always_inline]] inline bool PlannedTarget(tPlanRun& r, const tPlanNode& n,
                                                 CallTarget& target) {
  if (PlanChecked(r)) [[likely]] {
    target = CallTarget{n.desc, nullptr, n.descLevel};
    return true;
  }
  return ResolveAgain(r, n, target);
}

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

[[gnu::noinline]] tlogoobject* PlanReadAgain(tPlanRun& r, CodeCell* cell) {
  r.pc = cell;
  return ReadVariable(r.state, cell);
}

// A variable's value as ReadVariable reads it; the cursor goes to its cell only when that
// raises.
[[gnu::always_inline]] inline tlogoobject* PlanRead(tPlanRun& r, CodeCell* cell) {
  ThreadState& state = r.state;
  if (tTabDesc* local = state.locals->Lookup(cell->Code())) {
    if (tlogoobject* value = static_cast<tLogoVarDesc*>(local)->value) [[likely]]
      return value;
  } else if (cell->cacheEpoch == VarEntryEpoch()) {
    tLogoVarDesc* entry = cell->cacheVar;
    if (entry->owner == gGlobalVarTab) [[likely]]
      if (tlogoobject* value = entry->value) [[likely]]
        return value;
  }
  return PlanReadAgain(r, cell);
}

[[gnu::always_inline]] inline tlogoobject* PlanOperand(tPlanRun& r, CodeCell* cell) {
  return cell->kind == etConst ? cell->Value() : PlanRead(r, cell);
}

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
  // Another class or an overflow: the routine runs as for any operator.
  tLogoStack& s = *state.valueStack;
  s.Push(a);
  s.Push(b);
  r.pc = y + 1;
  CallForValue(state, CallTarget{n.desc, nullptr, n.descLevel}, 2);
  r.verified = false;
  return true;
}

void PushBinary(tPlanRun& r, const tPlanNode& n) {
  if (PlanBinaryShort(r, n, nullptr)) [[likely]]
    return;
  PlanBinary(r, n);
}

// A constant's or a variable's value where PlanRead finds it without its long way; nil
// otherwise (PlanRead then finds it, or raises).
[[gnu::always_inline]] inline tlogoobject* PlanOperandAtHand(tPlanRun& r, CodeCell* cell) {
  if (cell->kind == etConst) return cell->Value();
  if (tTabDesc* local = r.state.locals->Lookup(cell->Code()))
    return static_cast<tLogoVarDesc*>(local)->value;
  if (cell->cacheEpoch == VarEntryEpoch()) {
    tLogoVarDesc* entry = cell->cacheVar;
    if (entry->owner == gGlobalVarTab) return entry->value;
  }
  return nullptr;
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
      if (input.op != tPlanOp::kBinary || !PlanBinaryShort(r, input, nullptr)) Push(r, input);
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

// A planned call left the plan at its name: the walk reads and calls it.
[[gnu::noinline]] void ValueCallAgain(tPlanRun& r, const tPlanNode& n, const CallTarget& target) {
  r.diverged = true;
  ValueCallOf(r.state, r.pc, target);
  CloseParens(r, n);
}

[[gnu::noinline]] void CallDidNotReport(ThreadState& state, tProcDesc* d) {
  if (state.tailDescriptor) AbandonTailCall(state);
  state.stopFlag = 0;
  RaiseDidNotReport(d);
}

// A user procedure called for a value, as CallForValue calls it.
[[gnu::always_inline]] inline void CallProcForValue(ThreadState& state, const CallTarget& target,
                                                    int32_t n) {
  tProcDesc* const d = target.descriptor;
  state.callLevel = target.level;
  Mapped<true>(d, [&] { CallProc<false>(state, d, n); });
  const tLogoStack& stack = *state.valueStack;
  if (!state.tailDescriptor && stack.count > 0 && stack.items[stack.count - 1]) [[likely]]
    return;
  CallDidNotReport(state, d);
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

void PushIfElseValue(tPlanRun& r, const tPlanNode& n) {
  CallTarget target;
  if (!PlannedTarget(r, n, target)) [[unlikely]] {
    ValueCallAgain(r, n, target);
    return;
  }
  const int truth = PlanFirstInput(r, n, target.descriptor);
  r.verified = false;
  FlowValueAfterFirst(r.state, r.pc, target, truth);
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

// A planned statement left the plan at its name: the walk reads and runs it.
[[gnu::noinline]] bool StatementAgain(tPlanRun& r, const CallTarget& target) {
  r.diverged = true;
  return StatementOf(r.state, r.pc, target);
}

bool RunCommand(tPlanRun& r, const tPlanNode& n) {
  CallTarget target;
  if (!PlannedTarget(r, n, target)) [[unlikely]]
    return StatementAgain(r, target);
  const int32_t count = PlanInputs(r, n, target.descriptor);
  r.verified = false;
  return CallAsStatement(r.state, target, count, r.pc);
}

// output and stop, as StopStatement carries them out: the stop flag is set, output's value
// waits in the slot (the stack's reference becomes the slot's).
bool RunStop(tPlanRun& r, const tPlanNode& n) {
  CallTarget target;
  if (!PlannedTarget(r, n, target)) [[unlikely]]
    return StatementAgain(r, target);
  ThreadState& state = r.state;
  if (n.count > 0) {
    // output's one input, as PlanInputs reads it.
    try {
      Push(r, r.Node(n.child));
    } catch (eLogoException& e) {
      NameInputError(e, target.descriptor);
      throw;
    }
    if (r.diverged) [[unlikely]]
      ReadFixedInputs(state, r.pc, target.descriptor, 1);
  }
  if (n.shape.controlkind == kControlOutput) {
    tlogoobject* const value = n.count > 0 ? state.valueStack->PopKeep() : nullptr;
    tlogoobject* const old = state.outputSlot;
    state.outputSlot = value;
    tlogoobject::Release(old);
  } else if (n.count > 0) {
    state.valueStack->DropN(n.count);
  }
  state.stopFlag = 1;
  return true;
}

// if with a literal list, as FlowAfterFirst carries it out.
bool RunIf(tPlanRun& r, const tPlanNode& n) {
  CallTarget target;
  if (!PlannedTarget(r, n, target)) [[unlikely]]
    return StatementAgain(r, target);
  ThreadState& state = r.state;
  int truth = PlanFirstInput(r, n, target.descriptor);
  r.verified = false;
  tLogoList* const list = static_cast<tLogoList*>(r.pc->Value());
  ++r.pc;
  state.callLevel = target.level;
  if (truth < 0) Mapped<false>(target.descriptor, [&] { truth = FlowCondition(state, truth); });
  return truth ? RunChosenList(state, target.descriptor, list) : false;
}

// ifelse and repeat with literal lists.
bool RunFlow(tPlanRun& r, const tPlanNode& n) {
  CallTarget target;
  if (!PlannedTarget(r, n, target)) [[unlikely]]
    return StatementAgain(r, target);
  const int truth = PlanFirstInput(r, n, target.descriptor);
  r.verified = false;
  return FlowAfterFirst(r.state, r.pc, target, truth);
}

// make with a quoted name.
bool RunMake(tPlanRun& r, const tPlanNode& n) {
  CallTarget target;
  if (!PlannedTarget(r, n, target)) [[unlikely]]
    return StatementAgain(r, target);
  const tPlanNode& value = r.Node(n.child);
  try {
    Push(r, value);
  } catch (eLogoException& e) {
    NameInputError(e, target.descriptor);
    throw;
  }
  if (!r.diverged) r.pc = n.end;
  r.verified = false;
  return MakeAfterValue(r.state, r.pc, target, n.cell + 1);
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
      case tPlanOp::kBinary: run = reinterpret_cast<void*>(&PushBinary); break;
      case tPlanOp::kParen: run = reinterpret_cast<void*>(&PushParen); break;
      case tPlanOp::kUnary: run = reinterpret_cast<void*>(&PushUnary); break;
      case tPlanOp::kChain: run = reinterpret_cast<void*>(&PushChain); break;
      case tPlanOp::kCall:
        run = n.fastOp == kFastCount && n.count == 1 ? reinterpret_cast<void*>(&PushCountCall)
                                                     : reinterpret_cast<void*>(&PushCall);
        break;
      case tPlanOp::kIfElseValue: run = reinterpret_cast<void*>(&PushIfElseValue); break;
      case tPlanOp::kCommand: run = reinterpret_cast<void*>(&RunCommand); break;
      case tPlanOp::kStop: run = reinterpret_cast<void*>(&RunStop); break;
      case tPlanOp::kFlow:
        run = n.shape.flowKind == kFlowIf ? reinterpret_cast<void*>(&RunIf)
                                          : reinterpret_cast<void*>(&RunFlow);
        break;
      case tPlanOp::kMake: run = reinterpret_cast<void*>(&RunMake); break;
      case tPlanOp::kLink:
      case tPlanOp::kRest: break;
    }
    n.run = run;
  }
}

// A block's statements by its plan, which holds now; a statement that ended elsewhere than the
// plan has it, and the one the plan could not read, leave the rest to the walk.
[[gnu::always_inline]] inline void RunPlanned(ThreadState& state, const tBlockPlan& plan,
                                             CodeCell*& pc) {
  tPlanRun r{state, plan, pc, true, false};
  for (int32_t i = plan.first; i;) {
    const tPlanNode& s = plan[i];
    if (s.op == tPlanOp::kRest) {
      pc = s.cell;
      break;
    }
    if (reinterpret_cast<tStatementRoutine>(s.run)(r, s)) return;
    if (r.diverged) [[unlikely]] {
      r.diverged = false;
      if (pc != s.end) break;
    }
    i = s.next;
    if (!i) return;
  }
  while (pc->kind != etEnd)
    if (RunStatement(state, pc)) return;
}

// A block is planned at its second run; one whose plan stopped holding is checked again and,
// failing that, planned again, at most this many times in all.
constexpr uint8_t kMaxPlanBuilds = 8;

[[gnu::noinline]] const tBlockPlan* PlanMiss(ThreadState& state, tCodeBlock* block) {
  if (state.contextTable || !state.currentObject) return nullptr;
  tBlockPlan* const plan = block->plan;
  if (plan && RevalidatePlan(state, *plan)) return plan;
  if (!plan && block->unplannedRuns++ == 0) return nullptr;
  ++block->planBuilds;
  tBlockPlan* const fresh = BuildBlockPlan(state, block);
  if (!fresh) return nullptr;
  BindPlan(*fresh);
  fresh->retired = plan;
  block->plan = fresh;
  return fresh;
}

// The block's plan when it holds, or can be made to; nil: the walk runs it.
[[gnu::always_inline]] inline const tBlockPlan* PlanFor(ThreadState& state, tCodeBlock* block) {
  const tBlockPlan* const plan = block->plan;
  if (plan && plan->epoch == ProcEpoch() && plan->object == state.currentObject &&
      !state.contextTable) [[likely]]
    return plan;
  if (block->planBuilds >= kMaxPlanBuilds) return nullptr;
  return PlanMiss(state, block);
}

}  // namespace

void RunTailCalls(ThreadState& state) {
  // The chain's own copy: tail chains inside the chain's bodies store theirs in the state.
  const uint8_t savedTest = state.savedTestFlag;
  try {
    do {
      tProcDesc* d = state.tailDescriptor;
      const int32_t n = state.tailCount;
      state.tailDescriptor = nullptr;
      state.tailAddressee = nullptr;
      state.stopFlag = 0;
      state.callLevel = state.tailLevel;
      // Only user procedures are ever recorded as tail calls.
      Mapped<false>(d, [&] { CallProc<true>(state, d, n); });
    } while (state.stopFlag && state.tailDescriptor);
  } catch (...) {
    if (state.locals) state.locals->PopFrame();
    state.testFlag = savedTest;
    throw;
  }
  if (state.locals) state.locals->PopFrame();
  state.testFlag = savedTest;
}

namespace {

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

}  // namespace

void RunCode(tCodeBlock* block) {
  if (block) RunCodeIn(CurrentThreadState(), block);
}

void RunCode(ThreadState& state, tCodeBlock* block) {
  if (block) RunCodeIn(state, block);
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

bool ConditionTruth(tlogoobject* v) { return Truth(v); }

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

// --- foreach and for ---

namespace {

struct tLoop {
  tNameCode name;
  int32_t counter;
  bool ownFrame;
};
// Per thread: loops nest, and every process runs its own.
thread_local std::vector<tLoop> tLoops;

}  // namespace

void LoopBegin(tNameCode name) {
  ThreadState& state = CurrentThreadState();
  if (!state.locals) RaiseCode(erUnexpected);
  tLoop loop{name, state.repeatCounter, false};
  // Outside every procedure there is no frame to declare the name in: the loop opens one.
  if (state.locals->depth == 0) {
    state.locals->PushFrame(nullptr, 0);
    loop.ownFrame = true;
  }
  try {
    state.locals->DeclareLocal(name, nullptr);
  } catch (...) {
    if (loop.ownFrame) state.locals->PopFrame();
    throw;
  }
  tLoops.push_back(loop);
  state.repeatCounter = 0;
}

bool LoopStep(tlogoobject* value, tlogoobject* instructions) {
  ThreadState& state = CurrentThreadState();
  ++state.repeatCounter;
  state.locals->Make(tLoops.back().name, value, 0);
  RunValue(instructions);
  return state.stopFlag == 0;
}

bool LoopValueHeldOnlyByLoop(tlogoobject* value) {
  ThreadState& state = CurrentThreadState();
  if (!value || tLoops.empty() || !state.locals) return false;
  tTabDesc* entry = state.locals->Lookup(tLoops.back().name);
  const bool bound = entry && static_cast<tLogoVarDesc*>(entry)->value == value;
  return value->RefCount() <= (bound ? 2 : 1);
}

void LoopEnd() {
  ThreadState& state = CurrentThreadState();
  if (tLoops.empty()) return;
  tLoop loop = tLoops.back();
  tLoops.pop_back();
  state.repeatCounter = loop.counter;
  if (!state.locals) return;
  if (loop.ownFrame)
    state.locals->PopFrame();
  else
    state.locals->UndoLocal(loop.name);
}
