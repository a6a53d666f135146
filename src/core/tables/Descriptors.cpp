#include "core/tables/Descriptors.h"

#include <cstring>

#include "core/errors/Errors.h"
#include "core/eval/IntegerShortcut.h"
#include "core/names/NameCodes.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoWord.h"

std::atomic<uint64_t> gProcEpoch{1};

bool gStartupRegistering = false;
bool gPageListRefreshRunning = false;
bool gCreatingDefaultTurtle = false;

// --- entries ---

tTabDesc::tTabDesc(tNameCode aCode, uint8_t aFlags) : code(aCode), flags(aFlags) {
  if (gStartupRegistering && !gPageListRefreshRunning && !gCreatingDefaultTurtle) flags |= kBuiltin;
}

std::string tTabDesc::GetName() { return GetCodeName(code); }

// --- procedure descriptors ---

tProcDesc::tProcDesc(tNameCode aCode, uint8_t aFlags, uint8_t aFuntype, uint8_t aVarpar,
                     int32_t aDefpar)
    : tTabDesc(aCode, aFlags), defpar(aDefpar), varpar(aVarpar), funtype(aFuntype) {
  isProc = true;
  for (tCallEntry& e : entries) e = {&ExecuteEntry, this};
  for (tReceiverEntry& e : receiverEntries) e = {&RaiseInternExecuteEntry, this};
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

void CheckFixedCount(tProcDesc* d, int32_t count) {
  if (count < d->defpar) throw eLogoException::CreateProcWord(erNotEnoughInputs, d->code);
  if (count > d->defpar) throw eLogoException::CreateProcWord(erTooManyInputs, d->code);
}

void DropFixedInputs(tLogoStack& s, int32_t base, int32_t n) {
  // A routine that cut the stack below its own inputs has taken them already.
  if (base < 0 || s.count < base + n) return;
  tlogoobject* in[3];
  tlogoobject** slot = reinterpret_cast<tlogoobject**>(s.items) + base;
  for (int32_t i = 0; i < n; ++i) in[i] = slot[i];
  std::memmove(slot, slot + n, sizeof(tlogoobject*) * size_t(s.count - base - n));
  s.count -= n;
  for (int32_t i = 0; i < n; ++i) tlogoobject::Release(in[i]);
}

void CallOnObject(tProcDesc* d, tlogoobject* object, int32_t count) {
  WithPushedWho(object, [&] { d->RunFromCode(count); });
}

tlogoobject* PooledBool(bool v) { return NewLogoBool(v); }
tlogoobject* PooledInt(int32_t v) { return NewLogoInt(v); }

namespace {

// Points entries 0 to 4 at one routine (the descriptor as data).
void SetCodeEntries(tProcDesc* d, tCallRoutine routine) {
  for (int i = 0; i < 5; ++i) d->SetEntry(i, routine);
}

inline void CheckCount(tProcDesc* d, int32_t count) {
  if (count != d->defpar) [[unlikely]]
    CheckFixedCount(d, count);
}

}  // namespace

// --- main-object primitives, variable inputs ---

tMainPasProcDesc::tMainPasProcDesc(tNameCode aCode, uint8_t aFuntype, int32_t aDefpar,
                                   tMethodRef<tRoutineN> aRoutine)
    : tProcDesc(aCode, 0, aFuntype, 1, aDefpar), routine(aRoutine) {
  SetCodeEntries(this, &Entry);
}

void tMainPasProcDesc::Entry(void* data, int32_t count) {
  auto* self = static_cast<tMainPasProcDesc*>(data);
  tLogoStack& s = CurrentValueStack();
  s.Push(self->routine.code(self->routine.object, s, count));
}

void tMainPasProcDesc::Execute(int32_t count) { Entry(this, count); }

tMainPasProcDescBF::tMainPasProcDescBF(tNameCode aCode, uint8_t aFuntype, int32_t aDefpar,
                                       tMethodRef<tRoutineBF> aRoutine)
    : tProcDesc(aCode, 0, aFuntype, 1, aDefpar), routine(aRoutine) {
  SetCodeEntries(this, &Entry);
  SetEntry(1, &ValueEntry);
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

// --- main-object primitives, fixed inputs ---

tMainPasProcDesc0p::tMainPasProcDesc0p(tNameCode aCode, uint8_t aFuntype,
                                       tMethodRef<tRoutine0p> aRoutine)
    : tProcDesc(aCode, 0, aFuntype, 0, 0), routine(aRoutine) {
  SetCodeEntries(this, &Entry);
}

void tMainPasProcDesc0p::Entry(void* data, int32_t count) {
  auto* self = static_cast<tMainPasProcDesc0p*>(data);
  CheckCount(self, count);
  CurrentValueStack().Push(self->routine.code(self->routine.object));
}

void tMainPasProcDesc0p::Execute(int32_t count) { Entry(this, count); }

tMainPasProcDesc0i::tMainPasProcDesc0i(tNameCode aCode, uint8_t aFuntype,
                                       tMethodRef<tRoutine0i> aRoutine)
    : tProcDesc(aCode, 0, aFuntype, 0, 0), routine(aRoutine) {
  SetCodeEntries(this, &Entry);
}

void tMainPasProcDesc0i::Entry(void* data, int32_t count) {
  auto* self = static_cast<tMainPasProcDesc0i*>(data);
  CheckCount(self, count);
  const int32_t r = self->routine.code(self->routine.object);
  CurrentValueStack().Push(NewLogoInt(r));
}

void tMainPasProcDesc0i::Execute(int32_t count) { Entry(this, count); }

tMainPasProcDesc0b::tMainPasProcDesc0b(tNameCode aCode, uint8_t aFuntype,
                                       tMethodRef<tRoutine0b> aRoutine)
    : tProcDesc(aCode, 0, aFuntype, 0, 0), routine(aRoutine) {
  SetCodeEntries(this, &Entry);
}

void tMainPasProcDesc0b::Entry(void* data, int32_t count) {
  auto* self = static_cast<tMainPasProcDesc0b*>(data);
  CheckCount(self, count);
  const bool r = self->routine.code(self->routine.object);
  CurrentValueStack().Push(NewLogoBool(r));
}

void tMainPasProcDesc0b::Execute(int32_t count) { Entry(this, count); }

tMainPasProcDesc1p::tMainPasProcDesc1p(tNameCode aCode, uint8_t aFuntype,
                                       tMethodRef<tRoutine1p> aRoutine)
    : tProcDesc(aCode, 0, aFuntype, 0, 1), routine(aRoutine) {
  SetCodeEntries(this, &Entry);
}

tMainPasProcDesc1p::tMainPasProcDesc1p(tNameCode aCode, uint8_t aFuntype,
                                       tMethodRef<tRoutine1p> aRoutine, tCallRoutine entry)
    : tProcDesc(aCode, 0, aFuntype, 0, 1), routine(aRoutine) {
  SetCodeEntries(this, entry);
}

void tMainPasProcDesc1p::Entry(void* data, int32_t count) {
  auto* self = static_cast<tMainPasProcDesc1p*>(data);
  CheckCount(self, count);
  const auto routine = self->routine;
  CallFixed<1>([&](tlogoobject** in) { return routine.code(routine.object, in[0]); });
}

void tMainPasProcDesc1p::Execute(int32_t count) { Entry(this, count); }

tMainPasProcDesc1pF::tMainPasProcDesc1pF(tNameCode aCode, uint8_t aFuntype,
                                         tMethodRef<tRoutine1p> aRoutine,
                                         tMethodRef<tRoutine1p> aValueRoutine)
    : tMainPasProcDesc1p(aCode, aFuntype, aRoutine), valueRoutine(aValueRoutine) {
  SetEntry(1, &ValueEntry);
}

void tMainPasProcDesc1pF::ValueEntry(void* data, int32_t count) {
  auto* self = static_cast<tMainPasProcDesc1pF*>(data);
  CheckCount(self, count);
  const auto routine = self->valueRoutine;
  CallFixed<1>([&](tlogoobject** in) { return routine.code(routine.object, in[0]); });
}

tMainPasProcDesc1b::tMainPasProcDesc1b(tNameCode aCode, uint8_t aFuntype,
                                       tMethodRef<tRoutine1b> aRoutine)
    : tProcDesc(aCode, 0, aFuntype, 0, 1), routine(aRoutine) {
  SetCodeEntries(this, &Entry);
}

void tMainPasProcDesc1b::Entry(void* data, int32_t count) {
  auto* self = static_cast<tMainPasProcDesc1b*>(data);
  CheckCount(self, count);
  const auto routine = self->routine;
  CallFixed<1>([&](tlogoobject** in) -> tlogoobject* {
    return NewLogoBool(routine.code(routine.object, in[0]));
  });
}

void tMainPasProcDesc1b::Execute(int32_t count) { Entry(this, count); }

tMainPasProcDesc2p::tMainPasProcDesc2p(tNameCode aCode, uint8_t aFuntype,
                                       tMethodRef<tRoutine2p> aRoutine)
    : tProcDesc(aCode, 0, aFuntype, 0, 2), routine(aRoutine) {
  SetCodeEntries(this, &Entry);
}

tMainPasProcDesc2p::tMainPasProcDesc2p(tNameCode aCode, uint8_t aFuntype,
                                       tMethodRef<tRoutine2p> aRoutine, tCallRoutine entry)
    : tProcDesc(aCode, 0, aFuntype, 0, 2), routine(aRoutine) {
  SetCodeEntries(this, entry);
}

void tMainPasProcDesc2p::Entry(void* data, int32_t count) {
  auto* self = static_cast<tMainPasProcDesc2p*>(data);
  CheckCount(self, count);
  const auto routine = self->routine;
  CallFixed<2>([&](tlogoobject** in) { return routine.code(routine.object, in[0], in[1]); });
}

void tMainPasProcDesc2p::Execute(int32_t count) { Entry(this, count); }

tMainPasProcDesc2pF::tMainPasProcDesc2pF(tNameCode aCode, uint8_t aFuntype,
                                         tMethodRef<tRoutine2p> aRoutine,
                                         tMethodRef<tRoutine2p> aValueRoutine)
    : tMainPasProcDesc2p(aCode, aFuntype, aRoutine), valueRoutine(aValueRoutine) {
  SetEntry(1, &ValueEntry);
}

void tMainPasProcDesc2pF::ValueEntry(void* data, int32_t count) {
  auto* self = static_cast<tMainPasProcDesc2pF*>(data);
  CheckCount(self, count);
  const auto routine = self->valueRoutine;
  CallFixed<2>([&](tlogoobject** in) { return routine.code(routine.object, in[0], in[1]); });
}

tMainPasProcDesc3p::tMainPasProcDesc3p(tNameCode aCode, uint8_t aFuntype,
                                       tMethodRef<tRoutine3p> aRoutine)
    : tProcDesc(aCode, 0, aFuntype, 0, 3), routine(aRoutine) {
  SetCodeEntries(this, &Entry);
}

void tMainPasProcDesc3p::Entry(void* data, int32_t count) {
  auto* self = static_cast<tMainPasProcDesc3p*>(data);
  CheckCount(self, count);
  const auto routine = self->routine;
  CallFixed<3>([&](tlogoobject** in) { return routine.code(routine.object, in[0], in[1], in[2]); });
}

void tMainPasProcDesc3p::Execute(int32_t count) { Entry(this, count); }

tMainPasProcDesc3pF::tMainPasProcDesc3pF(tNameCode aCode, uint8_t aFuntype,
                                         tMethodRef<tRoutine3p> aRoutine,
                                         tMethodRef<tRoutine3p> aValueRoutine)
    : tMainPasProcDesc3p(aCode, aFuntype, aRoutine), valueRoutine(aValueRoutine) {
  SetEntry(1, &ValueEntry);
}

void tMainPasProcDesc3pF::ValueEntry(void* data, int32_t count) {
  auto* self = static_cast<tMainPasProcDesc3pF*>(data);
  CheckCount(self, count);
  const auto routine = self->valueRoutine;
  CallFixed<3>([&](tlogoobject** in) { return routine.code(routine.object, in[0], in[1], in[2]); });
}

// --- value-class primitives ---

tPasProcRoot::tPasProcRoot(tNameCode aCode, uint8_t aFuntype, int32_t aDefpar)
    : tProcDesc(aCode, 0, aFuntype, 0, aDefpar) {
  SetEntry(0, &RaiseEntry);
  SetEntry(1, &RaiseEntry);
  SetEntry(3, &RaiseEntry);
  SetEntry(4, &RaiseEntry);
  SetReceiverEntry(0, &ReceiverEntry);
  SetReceiverEntry(1, &ReceiverEntry);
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
[[gnu::always_inline]] inline tProcDesc* ReceiverMethod(tlogoobject* receiver, tNameCode code,
                                                        int32_t& place) {
  if (receiver->valueKind != vkOther) [[likely]] {
    tLogoTab* const table = gValueClassTables[receiver->valueKind];
    tTabDesc* e = table ? table->Lookup(code) : nullptr;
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
  SetCodeEntries(this, &Entry);
}

// Flattened: the inline integer path is then this entry's own and leaves no second copy of
// it behind for the linker to choose between.
[[gnu::flatten]] void tObjectProc1Desc::Entry(void* data, int32_t count) {
  auto* self = static_cast<tObjectProc1Desc*>(data);
  if (count < 1) [[unlikely]]
    RaiseNoReceiver(self);
  ThreadState& ts = CurrentThreadState();
  tLogoStack& s = *ts.valueStack;
  if (count == 2 && IntegerShortcutOfCall(ts, self->code)) return;
  // The receiver stays on the stack, which keeps it alive through the call.
  tlogoobject* receiver = s.Peek(count - 1);
  tProcDesc* d = ReceiverMethod(receiver, self->code, ts.foundPlace);
  d->RunOnReceiver(count - 1, receiver);
  s.DropSecond();
}

void tObjectProc1Desc::Execute(int32_t count) { Entry(this, count); }

tObjectProcEndDesc::tObjectProcEndDesc(tNameCode aCode, uint8_t aFuntype, uint8_t aVarpar,
                                       int32_t aDefpar)
    : tProcDesc(aCode, 0, aFuntype, aVarpar, aDefpar) {
  SetCodeEntries(this, &Entry);
}

void tObjectProcEndDesc::Entry(void* data, int32_t count) {
  auto* self = static_cast<tObjectProcEndDesc*>(data);
  if (count < 1) [[unlikely]]
    RaiseNoReceiver(self);
  ThreadState& ts = CurrentThreadState();
  tlogoobject* receiver = ts.valueStack->PopKeep();
  try {
    tProcDesc* d = ReceiverMethod(receiver, self->code, ts.foundPlace);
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
  SetCodeEntries(this, &Entry);
}

void tObjectProcNDesc::Entry(void* data, int32_t count) {
  auto* self = static_cast<tObjectProcNDesc*>(data);
  // The receiver must be one of the call's own inputs.
  if (self->receiverDepth < 0 || count <= self->receiverDepth) [[unlikely]]
    RaiseNoReceiver(self);
  ThreadState& ts = CurrentThreadState();
  tLogoStack& s = *ts.valueStack;
  tlogoobject* receiver = tlogoobject::AddRef(s.Peek(self->receiverDepth));
  try {
    s.DropAt(self->receiverDepth);
    tProcDesc* d = ReceiverMethod(receiver, self->code, ts.foundPlace);
    d->RunOnReceiver(count - 1, receiver);
  } catch (...) {
    tlogoobject::Release(receiver);
    throw;
  }
  ReleaseOnThread(receiver, ts);
}

void tObjectProcNDesc::Execute(int32_t count) { Entry(this, count); }
