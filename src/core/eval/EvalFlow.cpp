// The walk's compiled control flow (if, ifelse, repeat and make with a quoted name), and the
// loops of foreach and for.
#include <vector>

#include "core/eval/EvalInternal.h"

namespace eval {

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

namespace {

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

}  // namespace

[[gnu::noinline]] bool RunFlowList(ThreadState& state, tProcDesc* d, tLogoList* list) {
  return RunChosenList(state, d, list);
}

// The rest of a flow statement whose first input is read.
[[gnu::noinline]] bool FlowStatementRest(ThreadState& state, CodeCell*& pc,
                                         const CallTarget& target, int truth) {
  tProcDesc* const d = target.descriptor;
  // while and for are the evaluator's only in a plan: here they are called.
  if (d->flowKind == kFlowWhile || d->flowKind == kFlowFor) {
    const int32_t n = ReadFlowRest(state, pc, d, truth);
    return CallAsStatementOutOfLine(state, target, n, pc);
  }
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
  state.callLevel = target.level;
  if (MakeTakesOver(state, static_cast<tLogoString*>(name)->CachedNameCode())) [[likely]]
    return false;
  tlogoobject* const taken = s.PopTake();
  s.Push(name);
  s.PushTaken(taken);
  return CallAsStatementOutOfLine(state, target, 2, pc);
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

}  // namespace eval

using namespace eval;

bool ConditionTruth(tlogoobject* v) { return Truth(v); }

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

bool LoopStepWith(tlogoobject* value, tLoopPass pass, void* data) {
  ThreadState& state = CurrentThreadState();
  ++state.repeatCounter;
  state.locals->Make(tLoops.back().name, value, 0);
  pass(data);
  return state.stopFlag == 0;
}

bool LoopStep(tlogoobject* value, tlogoobject* instructions) {
  return LoopStepWith(value, [](void* data) { RunValue(static_cast<tlogoobject*>(data)); },
                      instructions);
}

namespace {

treal RangeNumber(tlogoobject* v) {
  if (!v || !v->IsNumber()) RaiseValue(erExpectNumber, v);
  return v->AsReal();
}

// Ends the loop's local and restores the counter on every way out.
struct tLoopScope {
  ~tLoopScope() {
    try {
      LoopEnd();
    } catch (...) {
    }
  }
};

}  // namespace

void ForLoop(tlogoobject* name, tlogoobject* range, tLoopPass pass, void* data) {
  if (!name || !name->IsWord()) RaiseValue(erExpectWord, name);
  const tNameCode code = name->NameCode();
  tLogoList* list = tLogoList::Cast(range);
  if (!list) RaiseValue(erBadStructure, range);
  std::vector<tlogoobject*> items;
  for (tLogoList* c = list; c && c->first; c = c->rest) items.push_back(c->first);
  if (items.size() < 2 || items.size() > 3) RaiseValue(erBadStructure, range);
  const treal start = RangeNumber(items[0]);
  const treal end = RangeNumber(items[1]);
  treal step = end > start ? 1 : -1;
  if (items.size() == 3) {
    step = RangeNumber(items[2]);
    if (step == 0) RaiseValue(erBadStructure, range);
  }
  tHeldValue held;
  LoopBegin(code);
  tLoopScope scope;
  for (treal v = start; step > 0 ? v <= end : v >= end; v += step) {
    // The pass's number is changed in place only while nothing a program could keep holds it
    // (a stored value never changes).
    auto* value = static_cast<tLogoReal*>(held.v);
    if (value && LoopValueHeldOnlyByLoop(value)) {
      value->SetValue(v);
    } else {
      value = tLogoReal::Create(v);
      held.Set(value);
    }
    if (!LoopStepWith(value, pass, data)) break;
  }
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
