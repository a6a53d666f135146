/*
 * Gives table entries and procedure descriptors their shared behaviour and carries each call from
 * a descriptor's entries to the code behind it. The constructors point the entries at static
 * functions, which get the descriptor back as data and work on the calling thread's value stack.
 * Main-object primitives run their routine and push its answer, while value-class primitives need
 * a receiver and raise without one. The dispatch families join the two sides: they take one input
 * as the receiver, look up their own name code among its methods and run what they find with one
 * input fewer.
 */
#include "core/tables/Descriptors.h"

#include <cstring>

#include "core/errors/Errors.h"
#include "core/names/NameCodes.h"
#include "core/tables/IntegerShortcut.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoWord.h"

std::atomic<uint64_t> gProcEpoch{1};

// --- entries ---

tTabDesc::tTabDesc(tNameCode aCode, uint8_t aFlags) : code(aCode), flags(aFlags) {
  // The mark is decided once, when the entry is made, and added to the flags given: 0x01 becomes
  // 0x09 during registration. An entry made while either window flag is set stays unmarked even
  // though registration is still running.
  const tRegistrationState& registration = Registration();
  if (registration.startupRegistering && !registration.pageListRefreshRunning &&
      !registration.creatingDefaultTurtle)
    flags |= kBuiltin;
}

std::string tTabDesc::GetName() { return GetCodeName(code); }

// --- procedure descriptors ---

tProcDesc::tProcDesc(tNameCode aCode, uint8_t aFlags, uint8_t aFuntype, uint8_t aVarpar,
                     int32_t aDefpar)
    : tTabDesc(aCode, aFlags), defpar(aDefpar), varpar(aVarpar), funtype(aFuntype) {
  isProc = true;
  // ExecuteEntry makes the virtual call, so a family that only overrides Execute is reached
  // through all five entries. Families with a static entry of their own replace these in their
  // constructors, which run after this one.
  SetCallEntries(&ExecuteEntry);
  SetReceiverEntries(&RaiseInternExecuteEntry);
}

void tProcDesc::Execute(int32_t count) { RaiseInternExecute(this); }

void tProcDesc::ExecuteEntry(void* data, int32_t count) {
  static_cast<tProcDesc*>(data)->Execute(count);
}

void tProcDesc::RaiseInternExecuteEntry(void* data, int32_t count, tlogoobject* receiver) {
  RaiseInternExecute(static_cast<tProcDesc*>(data));
}

void RaiseInternExecute(tProcDesc* d) {
  throw eLogoException::CreateProcWord(erInternExecute, d->code);
}

void RaiseInternExecuteF(tProcDesc* d) {
  throw eLogoException::CreateProcWord(erInternExecuteF, d->code);
}

// Returns only when the count equals defpar: with defpar 2, a count of 1 raises erNotEnoughInputs
// and 3 raises erTooManyInputs.
void CheckFixedCount(tProcDesc* d, int32_t count) {
  if (count < d->defpar) throw eLogoException::CreateProcWord(erNotEnoughInputs, d->code);
  if (count > d->defpar) throw eLogoException::CreateProcWord(erTooManyInputs, d->code);
}

void DropFixedInputs(tLogoStack& s, int32_t base, int32_t n) {
  // A routine that cut the stack below its own inputs has taken them already.
  if (base < 0 || s.count < base + n) return;
  // Three places are enough because a fixed-input routine takes at most three inputs; a larger n
  // would overrun the array.
  tlogoobject* in[3];
  tlogoobject** slot = reinterpret_cast<tlogoobject**>(s.items) + base;
  for (int32_t i = 0; i < n; ++i) in[i] = slot[i];
  // With x, a, b, t on the stack, base 1 and n 2, one pointer (4 - 1 - 2) moves down and x, t
  // remain. The ranges may overlap, hence memmove.
  std::memmove(slot, slot + n, sizeof(tlogoobject*) * size_t(s.count - base - n));
  s.count -= n;
  // Released last, when the stack no longer shows them, so no slot points at a value whose
  // reference is already given up.
  for (int32_t i = 0; i < n; ++i) tlogoobject::Release(in[i]);
}

void CallOnObject(tProcDesc* d, tlogoobject* object, int32_t count) {
  WithPushedWho(object, [&] { d->RunFromCode(count); });
}

tlogoobject* PooledBool(bool v) { return NewLogoBool(v); }
tlogoobject* PooledInt(int32_t v) { return NewLogoInt(v); }

// --- main-object primitives, variable inputs ---

tMainPasProcDesc::tMainPasProcDesc(tNameCode aCode, uint8_t aFuntype, int32_t aDefpar,
                                   tMethodRef<tRoutineN> aRoutine)
    : tProcDesc(aCode, 0, aFuntype, 1, aDefpar), routine(aRoutine) {
  SetCallEntries(&Entry);
}

void tMainPasProcDesc::Entry(void* data, int32_t count) {
  auto* self = static_cast<tMainPasProcDesc*>(data);
  tLogoStack& s = CurrentValueStack();
  // The count is not checked here, since the routine takes any number of inputs and must pop
  // exactly count of them. If it raises, nothing is pushed.
  s.Push(self->routine.code(self->routine.object, s, count));
}

void tMainPasProcDesc::Execute(int32_t count) { Entry(this, count); }

tMainPasProcDescBF::tMainPasProcDescBF(tNameCode aCode, uint8_t aFuntype, int32_t aDefpar,
                                       tMethodRef<tRoutineBF> aRoutine)
    : tProcDesc(aCode, 0, aFuntype, 1, aDefpar), routine(aRoutine) {
  SetCallEntries(&Entry);
  // Must follow SetCallEntries, which sets forValue too. The other four entries keep Entry and so
  // pass false for wantValue.
  forValue = {&ValueEntry, this};
}

void tMainPasProcDescBF::Entry(void* data, int32_t count) {
  auto* self = static_cast<tMainPasProcDescBF*>(data);
  tLogoStack& s = CurrentValueStack();
  s.Push(self->routine.code(self->routine.object, s, count, false));
}

void tMainPasProcDescBF::ValueEntry(void* data, int32_t count) {
  auto* self = static_cast<tMainPasProcDescBF*>(data);
  tLogoStack& s = CurrentValueStack();
  s.Push(self->routine.code(self->routine.object, s, count, true));
}

void tMainPasProcDescBF::Execute(int32_t count) { Entry(this, count); }

// --- value-class primitives ---

tPasProcRoot::tPasProcRoot(tNameCode aCode, uint8_t aFuntype, int32_t aDefpar)
    : tProcDesc(aCode, 0, aFuntype, 0, aDefpar) {
  // Replaces the base class's entries, so a call without a receiver raises erInternExecuteF
  // instead of erInternExecute.
  SetCallEntries(&RaiseEntry);
  SetReceiverEntries(&ReceiverEntry);
}

void tPasProcRoot::Execute(int32_t count) { RaiseInternExecuteF(this); }

void tPasProcRoot::RaiseEntry(void* data, int32_t count) {
  RaiseInternExecuteF(static_cast<tProcDesc*>(data));
}

void tPasProcRoot::ReceiverEntry(void* data, int32_t count, tlogoobject* receiver) {
  static_cast<tPasProcRoot*>(data)->ExecuteOnReceiver(count, receiver);
}

// --- receiver dispatch ---

namespace {

[[noreturn]] void RaiseNoReceiver(tProcDesc* d) {
  throw eLogoException::CreateProcWord(erNotEnoughInputs, d->code);
}

// A word or list finds its methods in its class table alone (the value root's FindMethod,
// which none of their classes overrides): the lookup is made here without the virtual call.
// Every other receiver, and every miss, goes through FindMethod, which also raises.
[[gnu::always_inline]] inline tProcDesc* ReceiverMethod(ThreadState& ts, tlogoobject* receiver,
                                                        tNameCode code) {
  int32_t& place = ts.foundPlace;
  if (receiver->valueKind != vkOther) [[likely]] {
    // valueKind is the index into the world's tables, so vkOther must be ruled out first. A table
    // pointer may still be null, which counts as a miss.
    tLogoTab* const table = WorldOf(ts).valueClassTables[receiver->valueKind];
    tTabDesc* e = table ? table->Lookup(code) : nullptr;
    // isProc is set by tProcDesc's constructor, which is what makes the downcast valid; an entry
    // of another sort falls through to FindMethod.
    if (e && e->isProc) [[likely]]
      return static_cast<tProcDesc*>(e);
  }
  return receiver->FindMethod(code, place);
}

}  // namespace

tObjectProc1Desc::tObjectProc1Desc(tNameCode aCode, uint8_t aFuntype, uint8_t aVarpar,
                                   int32_t aDefpar)
    : tProcDesc(aCode, 0, aFuntype, aVarpar, aDefpar) {
  receiverFirst = 1;
  SetCallEntries(&Entry);
}

// Flattened: the inline integer path is then this entry's own and leaves no second copy of
// it behind for the linker to choose between.
[[gnu::flatten]] void tObjectProc1Desc::Entry(void* data, int32_t count) {
  auto* self = static_cast<tObjectProc1Desc*>(data);
  if (count < 1) [[unlikely]]
    RaiseNoReceiver(self);
  ThreadState& ts = CurrentThreadState();
  tLogoStack& s = *ts.valueStack;
  // A true answer ends the call, so the shortcut must by then have left one result in place of
  // both inputs.
  if (count == 2 && IntegerShortcutOfCall(ts, self->code)) return;
  // The receiver stays on the stack, which keeps it alive through the call.
  tlogoobject* receiver = s.Peek(count - 1);
  tProcDesc* d = ReceiverMethod(ts, receiver, self->code);
  // With count 3 the receiver lies under two further inputs; the method replaces those two with
  // its result, leaving receiver and result for DropSecond. If the method raises, the receiver
  // stays on the stack for the caller to cut back, so no handler is needed.
  d->RunOnReceiver(count - 1, receiver);
  s.DropSecond();
}

void tObjectProc1Desc::Execute(int32_t count) { Entry(this, count); }

tObjectProcEndDesc::tObjectProcEndDesc(tNameCode aCode, uint8_t aFuntype, uint8_t aVarpar,
                                       int32_t aDefpar)
    : tProcDesc(aCode, 0, aFuntype, aVarpar, aDefpar) {
  SetCallEntries(&Entry);
}

void tObjectProcEndDesc::Entry(void* data, int32_t count) {
  auto* self = static_cast<tObjectProcEndDesc*>(data);
  if (count < 1) [[unlikely]]
    RaiseNoReceiver(self);
  ThreadState& ts = CurrentThreadState();
  // The stack's reference passes to this function, which must therefore give it up on both the
  // normal and the error path.
  tlogoobject* receiver = ts.valueStack->PopKeep();
  try {
    tProcDesc* d = ReceiverMethod(ts, receiver, self->code);
    d->RunOnReceiver(count - 1, receiver);
  } catch (...) {
    tlogoobject::Release(receiver);
    throw;
  }
  // Mostly a comparison's pooled result: back to its pool inline.
  ReleaseOnThread(receiver, ts);
}

void tObjectProcEndDesc::Execute(int32_t count) { Entry(this, count); }

tObjectProcNDesc::tObjectProcNDesc(tNameCode aCode, uint8_t aFuntype, uint8_t aVarpar,
                                   int32_t aDefpar, int32_t aReceiverDepth)
    : tProcDesc(aCode, 0, aFuntype, aVarpar, aDefpar), receiverDepth(aReceiverDepth) {
  SetCallEntries(&Entry);
}

void tObjectProcNDesc::Entry(void* data, int32_t count) {
  auto* self = static_cast<tObjectProcNDesc*>(data);
  // The receiver must be one of the call's own inputs.
  if (self->receiverDepth < 0 || count <= self->receiverDepth) [[unlikely]]
    RaiseNoReceiver(self);
  ThreadState& ts = CurrentThreadState();
  tLogoStack& s = *ts.valueStack;
  // The extra reference comes before DropAt, which takes away the slot's own and could otherwise
  // end the receiver. With inputs a, b, c and depth 1, b is the receiver and the method finds a, c
  // with a count of 2.
  tlogoobject* receiver = tlogoobject::AddRef(s.Peek(self->receiverDepth));
  try {
    // Inside the try, so that the added reference is also given up if taking the slot out raises.
    s.DropAt(self->receiverDepth);
    tProcDesc* d = ReceiverMethod(ts, receiver, self->code);
    d->RunOnReceiver(count - 1, receiver);
  } catch (...) {
    tlogoobject::Release(receiver);
    throw;
  }
  ReleaseOnThread(receiver, ts);
}

void tObjectProcNDesc::Execute(int32_t count) { Entry(this, count); }
