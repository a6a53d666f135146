// The evaluator: statements, expressions, call resolution, the call path and tail calls.
#include "core/eval/Evaluator.h"

#include <pthread.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/IntegerShortcut.h"
#include "core/eval/LogoStack.h"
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

// Enters a block: the yield point, the depth limit and the counts.
inline void EnterBlock(ThreadState& state, tCodeBlock* block, bool statements, bool yield = true) {
  if (yield) YieldCheck();
  if (state.depth > kMaxBlockDepth) [[unlikely]]
    RaiseCode(erStackOverflow);
  CheckNativeStack();
  if (!state.valueStack || !state.locals) [[unlikely]]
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
  eLogoException e = eLogoException::CreateVariant(
      erWrongSequence, statement ? "statement" : "value",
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
inline void Mapped(tProcDesc* d, F&& call) {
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
    if (!target.descriptor) throw eLogoException::CreateValueWord(erDoNotKnowHowTo, pc->Code());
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
        if (own && !state.contextTable && target.descriptor->owner == own &&
            epoch == ProcEpoch()) {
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

// The levels of the expression grammar, from the one that binds tightest: product = primary
// {mul primary}; sum = product {add product}; comparison = sum [rel sum] (one comparison only:
// a second operator is left for the caller).
enum class tLevel : uint8_t { kProduct, kSum, kComparison };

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

// A call cell in value position.
void CallValue(ThreadState& state, CodeCell*& pc) {
  CallTarget target = ResolveCall(state, pc);
  int32_t n = ReadInputs(state, pc, target.descriptor);
  CallForValue(state, target, n);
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
[[gnu::always_inline]] inline bool SimpleBinaryInput(ThreadState& state, CodeCell*& pc) {
  CodeCell* const x = pc;
  CodeCell* const op = x + 1;
  CodeCell* const y = x + 2;
  const uint8_t operation = CellIntegerOperation(state, op);
  if (operation == kFastNone) return false;
  tlogoobject* a = x->kind == etConst ? x->Value() : ReadVariable(state, x);
  pc = y;
  tlogoobject* b = y->kind == etConst ? y->Value() : ReadVariable(state, y);
  pc = y + 1;
  if (IntegerShortcut<tStackedOperands::kNone>(state, operation, a, b)) return true;
  // Another class or an overflow: the routine runs as for any operator.
  tLogoStack& s = *state.valueStack;
  s.Push(a);
  s.Push(b);
  CallForValue(state, CallTarget{op->cacheDesc, nullptr, op->cacheLevel}, 2);
  return true;
}

// Reads the inputs of the call whose name cell is under the cursor; answers their count.
[[gnu::always_inline]] inline int32_t ReadInputsHere(ThreadState& state, CodeCell*& pc,
                                                     tProcDesc* d) {
  const bool collect = d->varpar && pc->afterParen;
  ++pc;
  try {
    if (collect) [[unlikely]]
      return CollectInputs(state, pc, d);
    const bool comparisons = d->funtype == etIfFun;
    const int32_t wanted = d->defpar;
    for (int32_t n = 0; n < wanted; ++n) {
      switch (pc->shape) {
        case kShapeLoneConst:
          state.valueStack->Push(pc->Value());
          ++pc;
          continue;
        case kShapeLoneVariable:
          state.valueStack->Push(ReadVariable(state, pc));
          ++pc;
          continue;
        case kShapeRelBinary:
          if (comparisons && SimpleBinaryInput(state, pc)) continue;
          break;
        case kShapeBinary:
          if (SimpleBinaryInput(state, pc)) continue;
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
    return wanted > 0 ? wanted : 0;
  } catch (eLogoException& e) {
    if (e.code == erDidNotReport)
      e.SetErrorWord(d->code);
    else if (e.code == erWrongSequence)
      NameInputOwner(e, d->code);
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
bool CallAsStatement(ThreadState& state, const CallTarget& target, int32_t n, CodeCell* pc) {
  tProcDesc* d = target.descriptor;
  tLogoStack& stack = *state.valueStack;
  if (d->controlkind != kControlOrdinary) [[unlikely]]
    return StopStatement(state, d, n);
  if (d->tailcallable && pc->kind == etEnd && state.bodyNesting == 1 && !target.addressee)
    return LeaveTailCall(state, target, n);
  state.callLevel = target.level;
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

bool RunStatement(ThreadState& state, CodeCell*& pc) {
  switch (pc->kind) {
    case etFun:
    case etIfFun:
    case etUnknownOp:
    case etObjectPrefixFun:
    case etUsualPrefix: {
      CallTarget target = ResolveCall(state, pc);
      int32_t n = ReadInputsHere(state, pc, target.descriptor);
      return CallAsStatement(state, target, n, pc);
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
      Mapped<false>(d, [&] { d->RunAsTailCall(n); });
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
    while (pc->kind != etEnd)
      if (RunStatement(state, pc)) break;
  } catch (eLogoException& e) {
    e.AddPosition(block->PositionOf(pc));
    throw;
  }
}

[[gnu::always_inline]] inline void RunCodeIn(ThreadState& state, tCodeBlock* block) {
  EnterBlock(state, block, true);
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
