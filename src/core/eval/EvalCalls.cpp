// The evaluator's calls: name resolution and variables off their fast paths, calls for a value,
// the calls of statements and the pending tail calls.
#include "core/eval/EvalInternal.h"
#include "core/eval/UnknownNames.h"
#include "core/services/WorldServices.h"

namespace eval {

// --- name resolution ---

namespace {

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
        target.descriptor = LookupIn(child, BuiltinCodes().defaultaction, target.level);
    }
    if (!target.descriptor) RaiseUnknownName(base, pc->Code());
  }
  return target;
}

}  // namespace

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

// --- variables ---

// A name no running procedure binds, read through the global table; the entry is kept in the
// cell when nothing can have moved it before the check that follows.
[[gnu::noinline]] tlogoobject* ReadGlobalMiss(CodeCell* pc) {
  const tNameCode code = pc->Code();
  tLogoGlobalVarTab* globals = GlobalVariables().globalVarTab;
  if (!globals) throw eLogoException::CreateValueWord(erNoVal, code);
  const uint64_t epoch = VarEntryEpoch();
  tlogoobject* value = nullptr;
  try {
    value = globals->Thing(code);
  } catch (eLogoException& e) {
    // A misspelt name: the variables the procedure can see that are near it.
    SuggestVariable(e);
    throw;
  }
  auto* entry = static_cast<tLogoVarDesc*>(globals->Lookup(code));
  if (entry && entry->value == value && epoch == VarEntryEpoch()) {
    pc->cacheEpoch = epoch;
    pc->cacheVar = entry;
  }
  return value;
}

// --- value calls ---

namespace {

// The shortcut of a value call whose descriptor dispatches on its first input, out of line:
// inline, it would cost every value call registers of its own.
[[gnu::noinline]] bool ValueCallShortcut(const ThreadState& state, tNameCode code) {
  return IntegerShortcutOfCall(state, code);
}

int32_t ReadInputs(ThreadState& state, CodeCell*& pc, tProcDesc* d) {
  return ReadInputsHere(state, pc, d);
}

}  // namespace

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

// The same, for the paths that leave it to the general one now and then.
[[gnu::noinline]] bool CallAsStatementOutOfLine(ThreadState& state, const CallTarget& target,
                                                int32_t n, CodeCell* pc) {
  return CallAsStatement(state, target, n, pc);
}

// A value call met a pending tail call: the tail-calling procedure left its frame open.
void AbandonTailCall(ThreadState& state) {
  state.tailDescriptor = nullptr;
  state.tailAddressee = nullptr;
  state.stopFlag = 0;
  if (state.locals) state.locals->PopFrame();
  state.testFlag = state.savedTestFlag;
}

}  // namespace eval

using namespace eval;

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
