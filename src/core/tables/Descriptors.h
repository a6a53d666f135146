// Table entries and procedure descriptors, and the descriptor families of native primitives.
//
// The evaluator never calls a routine directly: it finds a descriptor by name code and calls
// one of its seven call entries. An entry is a plain function pointer with the data pointer
// it receives first, so a call costs one indirect call and nothing is allocated.
//
// The call contract (every entry and Execute): the count inputs lie on top of the calling
// thread's value stack, the first deepest; the call removes exactly these and pushes exactly
// one result (nil when there is none). Errors leave the stack as it is; callers cut it back.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/support/LogoTypes.h"
#include "core/support/ThreadRecord.h"
#include "core/tables/ThreadContext.h"
#include "core/values/LogoObject.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"

class TStream;
class tLogoTab;

// --- entry flags ---
constexpr uint8_t kDoNotSavePerm = 0x01;  // never written when the table is saved
constexpr uint8_t kDoNotSaveNow = 0x04;   // not written until a make or a setter clears it
constexpr uint8_t kBuiltin = 0x08;        // made during the start-up registration
constexpr uint8_t kHidden = 0x10;         // left out of listings
constexpr uint8_t kBuried = 0x20;         // left out of listings unless buried names are asked
// Bits a redefined user procedure takes over from the one it replaces.
constexpr uint8_t kRedefineKeptFlags = kDoNotSavePerm | kHidden | kBuried;

// What a world is registering or making while its start-up runs.
struct tRegistrationState : tStatePart {
  // Set by the start-up around the registration routine: entries made then are built-in,
  // unless one of the two window flags below is set at that moment.
  bool startupRegistering = false;
  bool pageListRefreshRunning = false;  // a window runs its page-list-changed notification
  bool creatingDefaultTurtle = false;   // a window makes its first turtle of the default class
};

inline tRegistrationState& Registration() { return WorldPart<tRegistrationState>(kPartTables); }

// Save modes of tTabDesc::SaveToStream.
constexpr int32_t kSaveOwnVars = 0;        // own variables of an object that has a class
constexpr int32_t kSaveGlobals = 1;        // global variables of the world
constexpr int32_t kSaveEvents = 2;         // events of an object
constexpr int32_t kSaveProcedures = 3;     // procedures of an object or value
constexpr int32_t kSaveClasslessVars = 4;  // own variables of an object without a class

// One name filed in a name table. Plain object (not counted): its table owns it.
class tTabDesc {
 public:
  tNameCode code;
  uint8_t flags;
  // Cheap kind test for the hot lookup path (set by tProcDesc).
  bool isProc = false;
  tTabDesc* next = nullptr;  // insertion-order neighbours; only the table changes them
  tTabDesc* prev = nullptr;
  tLogoTab* owner = nullptr;  // nil until put into a table

  // The flags as given, plus kBuiltin while the start-up registration runs.
  tTabDesc(tNameCode aCode, uint8_t aFlags);
  tTabDesc(const tTabDesc&) = delete;
  tTabDesc& operator=(const tTabDesc&) = delete;
  virtual ~tTabDesc() = default;

  // The entry's value as text for listings. Base: empty.
  virtual std::string GetText() { return {}; }
  // Base: nil. Variable entries answer their value (property entries run their getter; the
  // caller gets a value it does not own).
  virtual tlogoobject* GetValue() { return nullptr; }
  virtual std::string GetName();
  // Writes the entry as project text (variable entries; procedures override).
  virtual void SaveToStream(TStream& stream, int32_t level, int32_t mode);
  // Whether the entry may be erased or redefined now. Base: false (primitives).
  virtual bool CanErase(bool checkRunning) { return false; }
  // The name of the entry's family in descriptor listings where its C++ type does not spell
  // it (an instance of a template). Base: nil, the type's own name.
  virtual const char* FamilyName() const { return nullptr; }
};

inline bool IsBuried(const tTabDesc* entry) { return (entry->flags & kBuried) != 0; }
inline void SetBuried(tTabDesc* entry, bool on) {
  entry->flags = on ? (entry->flags | kBuried) : (entry->flags & ~kBuried);
}
// Names that begin with "@" are never saved and never listed; "" is not internal.
inline bool IsInternalName(const std::string& text) { return !text.empty() && text[0] == '@'; }

// --- call entries ---
using tCallRoutine = void (*)(void* data, int32_t count);
using tReceiverRoutine = void (*)(void* data, int32_t count, tlogoobject* receiver);
struct tCallEntry {
  tCallRoutine routine;
  void* data;
};
struct tReceiverEntry {
  tReceiverRoutine routine;
  void* data;
};

// Operations of the integer class that the receiver dispatch carries out inline, the
// boolean class's not (kFastNot), which a planned flow condition takes inline, and the text
// class's own count (kFastCount), which a planned call of a text word takes inline.
enum tFastOp : uint8_t {
  kFastNone = 0,
  kFastAdd,
  kFastSub,
  kFastMul,
  kFastLess,
  kFastGreater,
  kFastLessOrEqual,
  kFastGreaterOrEqual,
  kFastEqual,
  kFastNotEqual,
  kFastNot,
  kFastCount,
};

// Advances whenever a procedure descriptor enters or leaves any name table (the tables do
// it): what a name resolved to before may have changed. Read under the interpreter lock.
extern std::atomic<uint64_t> gProcEpoch;
inline uint64_t ProcEpoch() { return gProcEpoch.load(std::memory_order_relaxed); }
inline void AdvanceProcEpoch() { gProcEpoch.fetch_add(1, std::memory_order_relaxed); }

// Control kinds: the evaluator carries out output and stop itself in statement position.
constexpr uint8_t kControlOrdinary = 0;
constexpr uint8_t kControlOutput = 1;
constexpr uint8_t kControlStop = 2;

// Flow kinds: the built-in primitives whose literal instruction lists the evaluator runs
// itself, without their call entries (the primitive's own routine does the same). A
// procedure of the same name is another descriptor, so it keeps kFlowNone.
constexpr uint8_t kFlowNone = 0;
constexpr uint8_t kFlowIf = 1;
constexpr uint8_t kFlowIfElse = 2;
constexpr uint8_t kFlowRepeat = 3;
constexpr uint8_t kFlowMake = 4;  // make: a quoted name's binding is assigned on the spot
constexpr uint8_t kFlowWhile = 5;
constexpr uint8_t kFlowFor = 6;

// Something that can be called. The virtual constructors of the families are C++
// constructors here; the registration helpers (NameTables.h) take the class as a template
// argument and call the constructor with the arguments listed there.
class tProcDesc : public tTabDesc {
 public:
  int32_t defpar = 0;       // inputs when the call is not in parentheses
  uint8_t varpar = 0;       // 1: in parentheses any number of inputs
  uint8_t funtype = 0;      // an ElementTypes value: etFun 0, etIfFun 1, etRelOp 2, etUnOp 3,
                            // etAddOp 4, etMulOp 5
  uint8_t controlkind = 0;  // kControlOrdinary, kControlOutput, kControlStop
  uint8_t tailcallable = 0;
  // kFlowIf ... on the built-in flow primitives, kFlowNone on every other descriptor.
  uint8_t flowKind = kFlowNone;
  int32_t runcount = 0;  // activations running now (user procedures, getters, setters)
  // An integer operation the receiver dispatch may do itself when both inputs are integers
  // (set on the integer class's own primitives only); kFastNone otherwise.
  uint8_t fastOp = 0;
  // 1 on the dispatch descriptors whose receiver is the first input (tObjectProc1Desc).
  uint8_t receiverFirst = 0;
  // The seven call entries, one per way a descriptor is called.
  tCallEntry asCommand;         // a statement
  tCallEntry forValue;          // an input, an expression
  tCallEntry asTailCall;        // the last call of a procedure body
  tCallEntry fromCode;          // native code runs it as a command (loops, CallOnObject)
  tCallEntry fromCodeForValue;  // native code wants its value
  tReceiverEntry onReceiver;    // a value-class primitive on a receiver handed over apart
  tReceiverEntry onReceiverForValue;
  // The five entries without a receiver, for the families that point them all at one routine.
  static constexpr tCallEntry tProcDesc::*kCallEntries[] = {
      &tProcDesc::asCommand, &tProcDesc::forValue, &tProcDesc::asTailCall, &tProcDesc::fromCode,
      &tProcDesc::fromCodeForValue};

  // The call entries go to Execute, the receiver entries to RaiseInternExecute.
  tProcDesc(tNameCode aCode, uint8_t aFlags, uint8_t aFuntype, uint8_t aVarpar, int32_t aDefpar);
  // CreateProc: the same with flags 0.
  tProcDesc(tNameCode aCode, uint8_t aFuntype, uint8_t aVarpar, int32_t aDefpar)
      : tProcDesc(aCode, 0, aFuntype, aVarpar, aDefpar) {}

  void RunAsCommand(int32_t count) { asCommand.routine(asCommand.data, count); }
  void RunForValue(int32_t count) { forValue.routine(forValue.data, count); }
  void RunAsTailCall(int32_t count) { asTailCall.routine(asTailCall.data, count); }
  void RunFromCode(int32_t count) { fromCode.routine(fromCode.data, count); }
  void RunFromCodeForValue(int32_t count) {
    fromCodeForValue.routine(fromCodeForValue.data, count);
  }
  void RunOnReceiver(int32_t count, tlogoobject* receiver) {
    onReceiver.routine(onReceiver.data, count, receiver);
  }
  void RunOnReceiverForValue(int32_t count, tlogoobject* receiver) {
    onReceiverForValue.routine(onReceiverForValue.data, count, receiver);
  }

  // Every call entry without a receiver at one routine (the descriptor as data unless given).
  void SetCallEntries(tCallRoutine routine, void* data) {
    for (tCallEntry tProcDesc::*e : kCallEntries) this->*e = {routine, data};
  }
  void SetCallEntries(tCallRoutine routine) { SetCallEntries(routine, this); }
  void SetReceiverEntries(tReceiverRoutine routine) {
    onReceiver = onReceiverForValue = {routine, this};
  }

  // Runs the procedure under the call contract. Base: erInternExecute (a descriptor whose
  // class provides no body).
  virtual void Execute(int32_t count);
  // The procedure as a Logo list. Base: nil.
  virtual tlogoobject* AsList() { return nullptr; }

  // --- what saving and the body walk need of user procedures (they override these) ---
  virtual bool IsUserProc() const { return false; }
  // The definition text as written, empty when built from lists.
  virtual std::string StoredSource() const { return {}; }
  // The body list (a list of lines), nil for every other descriptor.
  virtual tlogoobject* UserBody() const { return nullptr; }

  // User procedures: "define'" name and the definition. Others write nothing.
  void SaveToStream(TStream& stream, int32_t level, int32_t mode) override;

  // Default entry targets.
  static void ExecuteEntry(void* data, int32_t count);
  static void RaiseInternExecuteEntry(void* data, int32_t count, tlogoobject* receiver);
};

// erInternExecute 153 naming the descriptor: called on a receiver it does not take.
[[noreturn]] void RaiseInternExecute(tProcDesc* d);
// erInternExecuteF 154 naming the descriptor: a value-class primitive called without one.
[[noreturn]] void RaiseInternExecuteF(tProcDesc* d);
// erNotEnoughInputs 27 or erTooManyInputs 38 naming the descriptor, when a fixed-input
// descriptor is handed another number of inputs than it takes (it would otherwise pop values
// that belong to its caller).
void CheckFixedCount(tProcDesc* d, int32_t count);

// Runs a descriptor with an object as the current object: PushWho, fromCode, PopWho (also
// when the call raises). The inputs lie on the stack already; the result is left there.
void CallOnObject(tProcDesc* d, tlogoobject* object, int32_t count);

// The calling thread's value stack.
inline tLogoStack& CurrentValueStack() { return *CurrentThreadState().valueStack; }

// ============================================================================================
// Routines: a code pointer and the object it runs on (a method reference without allocation).

template <class Fn>
struct tMethodRef {
  Fn code = nullptr;
  void* object = nullptr;
};

// Main-object routines.
using tRoutineN = tlogoobject* (*)(void* object, tLogoStack& stack, int32_t count);
using tRoutineBF = tlogoobject* (*)(void* object, tLogoStack& stack, int32_t count, bool wantValue);
using tRoutine0p = tlogoobject* (*)(void* object);
using tRoutine0i = int32_t (*)(void* object);
using tRoutine0b = bool (*)(void* object);
using tRoutine1p = tlogoobject* (*)(void* object, tlogoobject* a);
using tRoutine1b = bool (*)(void* object, tlogoobject* a);
using tRoutine2p = tlogoobject* (*)(void* object, tlogoobject* a, tlogoobject* b);
using tRoutine3p = tlogoobject* (*)(void* object, tlogoobject* a, tlogoobject* b, tlogoobject* c);

// Binding a member function as a routine: BindMethod<&tMainObj::Foo>(mainObject) gives a
// tMethodRef whose code calls mainObject->Foo(inputs...).
template <auto M>
struct tMethodThunk;
template <class C, class R, class... A, R (C::*M)(A...)>
struct tMethodThunk<M> {
  static R Call(void* object, A... a) { return (static_cast<C*>(object)->*M)(a...); }
};
template <auto M, class C>
auto BindMethod(C* object) {
  return tMethodRef<decltype(&tMethodThunk<M>::Call)>{&tMethodThunk<M>::Call,
                                                      static_cast<void*>(object)};
}
template <class Fn>
tMethodRef<Fn> MakeRoutine(Fn code, void* object = nullptr) {
  return tMethodRef<Fn>{code, object};
}

// --- main-object primitives ---

// Variable inputs: the routine pops its count inputs itself.
class tMainPasProcDesc : public tProcDesc {
 public:
  tMethodRef<tRoutineN> routine;
  // CreateMainN: varpar 1.
  tMainPasProcDesc(tNameCode aCode, uint8_t aFuntype, int32_t aDefpar,
                   tMethodRef<tRoutineN> aRoutine);
  void Execute(int32_t count) override;
  static void Entry(void* data, int32_t count);
};

// Variable inputs, told whether a value is wanted (true only through forValue).
class tMainPasProcDescBF : public tProcDesc {
 public:
  tMethodRef<tRoutineBF> routine;
  tMainPasProcDescBF(tNameCode aCode, uint8_t aFuntype, int32_t aDefpar,
                     tMethodRef<tRoutineBF> aRoutine);
  void Execute(int32_t count) override;
  static void Entry(void* data, int32_t count);
  static void ValueEntry(void* data, int32_t count);
};

// What a fixed-input routine takes and answers: Fn is R (*)(void* object, tlogoobject*...)
// with up to three inputs, R a value (or nil for nothing), bool or int32_t.
template <class Fn>
struct tFixedRoutine;
template <class R, class... A>
struct tFixedRoutine<R (*)(void*, A...)> {
  static_assert((std::is_same_v<A, tlogoobject*> && ...), "a fixed-input routine takes values");
  static_assert(sizeof...(A) <= 3, "a fixed-input routine takes at most three inputs");
  static constexpr int kInputs = int(sizeof...(A));
  using tResult = R;
};

// Fixed inputs: the descriptor hands its kInputs inputs (first input deepest) to the routine
// and leaves the routine's result in their place; a boolean or integer result becomes the
// pooled word. The stack holds each input until the result is in place (CallFixed below), so
// an input nobody keeps ends (or goes back to its pool) also when the routine raises.
//
// The value forms (F1 ... F3) run a second routine when the call is for a value (forValue);
// every other entry runs the first. The families of the world's key list are the instances
// named below (tMainPasProcDesc0p ... tMainPasProcDesc3pF).
template <class Fn>
class tMainPasProcDescT : public tProcDesc {
 public:
  static constexpr int kInputs = tFixedRoutine<Fn>::kInputs;
  using tResult = typename tFixedRoutine<Fn>::tResult;

  tMethodRef<Fn> routine;
  tMethodRef<Fn> valueRoutine;  // routine itself unless made as a value form
  bool valueForm = false;

  // The call entries at one given entry that runs routine (by default Entry).
  tMainPasProcDescT(tNameCode aCode, uint8_t aFuntype, tMethodRef<Fn> aRoutine,
                    tCallRoutine entry = &Entry)
      : tProcDesc(aCode, 0, aFuntype, 0, kInputs), routine(aRoutine), valueRoutine(aRoutine) {
    SetCallEntries(entry);
  }
  // A value form; the given entries run the routines (by default Entry and ValueEntry).
  tMainPasProcDescT(tNameCode aCode, uint8_t aFuntype, tMethodRef<Fn> aRoutine,
                    tMethodRef<Fn> aValueRoutine, tCallRoutine entry = &Entry,
                    tCallRoutine valueEntry = &ValueEntry)
      : tMainPasProcDescT(aCode, aFuntype, aRoutine, entry) {
    valueRoutine = aValueRoutine;
    valueForm = true;
    forValue = {valueEntry, this};
  }

  void Execute(int32_t count) override { Entry(this, count); }
  const char* FamilyName() const override;

  static void Entry(void* data, int32_t count) {
    auto* self = static_cast<tMainPasProcDescT*>(data);
    RunRoutine(self, self->routine, count);
  }
  static void ValueEntry(void* data, int32_t count) {
    auto* self = static_cast<tMainPasProcDescT*>(data);
    RunRoutine(self, self->valueRoutine, count);
  }
  // Entry with the routine known when compiled, so it runs inside the entry: no call through
  // the routine pointer. R must be routine.code (or valueRoutine.code in forValue).
  template <Fn R>
  static void BoundEntry(void* data, int32_t count);
  // As BoundEntry for a routine S (ThreadState& state, inputs...) that is handed the calling
  // thread's state the entry has read; routine.code (which Execute runs) must do the same as S
  // on the calling thread's state.
  template <auto S>
  static void StateEntry(void* data, int32_t count);

 private:
  static void RunRoutine(tMainPasProcDescT* self, tMethodRef<Fn> r, int32_t count);
};

using tMainPasProcDesc0p = tMainPasProcDescT<tRoutine0p>;
using tMainPasProcDesc0i = tMainPasProcDescT<tRoutine0i>;
using tMainPasProcDesc0b = tMainPasProcDescT<tRoutine0b>;
using tMainPasProcDesc1p = tMainPasProcDescT<tRoutine1p>;
using tMainPasProcDesc1b = tMainPasProcDescT<tRoutine1b>;
using tMainPasProcDesc2p = tMainPasProcDescT<tRoutine2p>;
using tMainPasProcDesc3p = tMainPasProcDescT<tRoutine3p>;
// The value forms are the same classes made with two routines.
using tMainPasProcDesc1pF = tMainPasProcDesc1p;
using tMainPasProcDesc2pF = tMainPasProcDesc2p;
using tMainPasProcDesc3pF = tMainPasProcDesc3p;

// ============================================================================================
// Value-class primitives: run on a receiver handed over apart from the stack (the receiver
// entries). The other entries raise erInternExecuteF. defpar counts the further inputs.

class tPasProcRoot : public tProcDesc {
 public:
  tPasProcRoot(tNameCode aCode, uint8_t aFuntype, int32_t aDefpar);
  // Pops the further inputs, runs the routine on the receiver, pushes the result.
  virtual void ExecuteOnReceiver(int32_t count, tlogoobject* receiver) = 0;
  // Never reached through a correct call; a value-class primitive needs a receiver.
  void Execute(int32_t count) override;

  static void RaiseEntry(void* data, int32_t count);
  static void ReceiverEntry(void* data, int32_t count, tlogoobject* receiver);
};

// Value routines take the receiver first, then the further inputs in Logo order.
using tValueRoutine0p = tlogoobject* (*)(tlogoobject* receiver);
using tValueRoutine1p = tlogoobject* (*)(tlogoobject* receiver, tlogoobject* a);
using tValueRoutine2p = tlogoobject* (*)(tlogoobject* receiver, tlogoobject* a, tlogoobject* b);
using tValueRoutine0b = bool (*)(tlogoobject* receiver);
using tValueRoutine1b = bool (*)(tlogoobject* receiver, tlogoobject* a);
using tValueRoutine0i = int32_t (*)(tlogoobject* receiver);
using tValueRoutine1i = int32_t (*)(tlogoobject* receiver, tlogoobject* a);

// Binding a member function of a value class: ValueMethod<&tLogoList::First>() gives a value
// routine that calls receiver->First(inputs...). The receiver's class is guaranteed by the
// table the descriptor sits in.
template <auto M>
struct tValueThunk;
template <class C, class R, class... A, R (C::*M)(A...)>
struct tValueThunk<M> {
  static R Call(tlogoobject* receiver, A... a) { return (static_cast<C*>(receiver)->*M)(a...); }
};
template <auto M>
constexpr auto ValueMethod() {
  return &tValueThunk<M>::Call;
}

// CreateValueProc(code, funtype, routine) of each kind.
template <class Fn, int Inputs>
class tPasProcDescT : public tPasProcRoot {
 public:
  using tRoutine = Fn;
  Fn routine;
  tPasProcDescT(tNameCode aCode, uint8_t aFuntype, Fn aRoutine)
      : tPasProcRoot(aCode, aFuntype, Inputs), routine(aRoutine) {
    SetReceiverEntries(&DirectEntry);
  }
  void ExecuteOnReceiver(int32_t count, tlogoobject* receiver) override;
  // The receiver entries without the virtual call.
  static void DirectEntry(void* data, int32_t count, tlogoobject* receiver) {
    static_cast<tPasProcDescT*>(data)->tPasProcDescT::ExecuteOnReceiver(count, receiver);
  }
};
using tPasProcDesc0p = tPasProcDescT<tValueRoutine0p, 0>;
using tPasProcDesc1p = tPasProcDescT<tValueRoutine1p, 1>;
using tPasProcDesc2p = tPasProcDescT<tValueRoutine2p, 2>;
using tPasProcDesc0b = tPasProcDescT<tValueRoutine0b, 0>;
using tPasProcDesc1b = tPasProcDescT<tValueRoutine1b, 1>;
using tPasProcDesc0i = tPasProcDescT<tValueRoutine0i, 0>;
using tPasProcDesc1i = tPasProcDescT<tValueRoutine1i, 1>;

// ============================================================================================
// Receiver dispatch: world entries under the names of value-class primitives. They pick one
// input as the receiver, find the same name in the receiver's table (FindMethod) and call
// that descriptor's onReceiver entry with the other inputs.

// The receiver is the first input; it stays on the stack and is dropped from below the result.
class tObjectProc1Desc : public tProcDesc {
 public:
  // CreateProc.
  tObjectProc1Desc(tNameCode aCode, uint8_t aFuntype, uint8_t aVarpar, int32_t aDefpar);
  void Execute(int32_t count) override;
  static void Entry(void* data, int32_t count);
};

// The receiver is the last input, popped and released after the call.
class tObjectProcEndDesc : public tProcDesc {
 public:
  tObjectProcEndDesc(tNameCode aCode, uint8_t aFuntype, uint8_t aVarpar, int32_t aDefpar);
  void Execute(int32_t count) override;
  static void Entry(void* data, int32_t count);
};

// The receiver lies receiverDepth places below the top (0 = the last input).
class tObjectProcNDesc : public tProcDesc {
 public:
  int32_t receiverDepth;
  // CreateObjectProcN.
  tObjectProcNDesc(tNameCode aCode, uint8_t aFuntype, uint8_t aVarpar, int32_t aDefpar,
                   int32_t aReceiverDepth);
  void Execute(int32_t count) override;
  static void Entry(void* data, int32_t count);
};

// ============================================================================================
// Template bodies.

// Onto the calling thread's value stack (the stack takes its reference).
inline void PushResult(tlogoobject* v) { CurrentValueStack().Push(v); }
// PopDetach from the calling thread's value stack: an unowned input.
inline tlogoobject* PopInput() { return CurrentValueStack().PopDetach(); }
tlogoobject* PooledBool(bool v);
tlogoobject* PooledInt(int32_t v);

// --- fixed-input calls ---
//
// The n inputs stay in their stack slots while the routine runs: the slots hold them, so
// nothing is popped, counted again and pushed back. On return the first slot takes the
// result and the inputs are released, first input first. When the routine raises, the inputs
// leave the stack and are released, and whatever the routine left above them moves down in
// their place, as if they had been popped before the call.

// The error path: takes the n inputs at base out from under what lies above them.
void DropFixedInputs(tLogoStack& s, int32_t base, int32_t n);

template <int N>
[[gnu::always_inline]] inline tlogoobject** FixedInputs(tLogoStack& s) {
  if (s.count < N) [[unlikely]]
    RaiseCode(erStackPopdec);
  return reinterpret_cast<tlogoobject**>(s.items) + (s.count - N);
}

// The result into the first input's slot, then the inputs released.
template <int N>
[[gnu::always_inline]] inline void FinishFixed(const ThreadState& state, tLogoStack& s,
                                               int32_t base, tlogoobject* r) {
  if constexpr (N == 0) {
    s.Push(r);
  } else {
    if (s.count != base + N) [[unlikely]] {
      // The routine broke the balance of the stack: its inputs are no longer known to be
      // where they were, so they are left to whoever cuts the stack back.
      s.Push(r);
      return;
    }
    tlogoobject** slot = reinterpret_cast<tlogoobject**>(s.items) + base;
    tlogoobject* a = slot[0];
    tlogoobject* b = N > 1 ? slot[1] : nullptr;
    tlogoobject* c = N > 2 ? slot[2] : nullptr;
    if (r) r->AddRefOne();
    slot[0] = r;
    s.count = base + 1;
    ReleaseOnThread(a, state);
    if constexpr (N > 1) ReleaseOnThread(b, state);
    if constexpr (N > 2) ReleaseOnThread(c, state);
  }
}

// Runs call(inputs) with the n inputs of the top of the given (the calling) thread's stack.
template <int N, class F>
[[gnu::always_inline]] inline void CallFixedOn(ThreadState& state, F&& call) {
  tLogoStack& s = *state.valueStack;
  tlogoobject** in = FixedInputs<N>(s);
  const int32_t base = s.count - N;
  tlogoobject* r;
  if constexpr (N == 0) {
    r = call(in);
  } else {
    try {
      r = call(in);
    } catch (...) {
      DropFixedInputs(s, base, N);
      throw;
    }
  }
  FinishFixed<N>(state, s, base, r);
}

// Runs call(inputs) with the n inputs of the top of the calling thread's stack.
template <int N, class F>
[[gnu::always_inline]] inline void CallFixed(F&& call) {
  CallFixedOn<N>(CurrentThreadState(), static_cast<F&&>(call));
}

// The routine's answer as the value to leave on the stack.
template <class R>
[[gnu::always_inline]] inline tlogoobject* AsResult(R r) {
  if constexpr (std::is_same_v<R, bool>) {
    return NewLogoBool(r);
  } else if constexpr (std::is_same_v<R, int32_t>) {
    return NewLogoInt(r);
  } else {
    return r;
  }
}

// code(object, in[0], ... in[N-1]) as a value.
template <int N, class Fn>
[[gnu::always_inline]] inline tlogoobject* CallWithInputs(Fn code, void* object, tlogoobject** in) {
  if constexpr (N == 0) {
    return AsResult(code(object));
  } else if constexpr (N == 1) {
    return AsResult(code(object, in[0]));
  } else if constexpr (N == 2) {
    return AsResult(code(object, in[0], in[1]));
  } else {
    return AsResult(code(object, in[0], in[1], in[2]));
  }
}

template <class Fn>
void tMainPasProcDescT<Fn>::RunRoutine(tMainPasProcDescT* self, tMethodRef<Fn> r, int32_t count) {
  if (count != kInputs) [[unlikely]]
    CheckFixedCount(self, count);
  CallFixed<kInputs>(
      [&](tlogoobject** in) { return CallWithInputs<kInputs>(r.code, r.object, in); });
}

template <class Fn>
template <Fn R>
void tMainPasProcDescT<Fn>::BoundEntry(void* data, int32_t count) {
  auto* self = static_cast<tMainPasProcDescT*>(data);
  if (count != kInputs) [[unlikely]]
    CheckFixedCount(self, count);
  void* const object = self->routine.object;
  CallFixed<kInputs>([&](tlogoobject** in) { return CallWithInputs<kInputs>(R, object, in); });
}

template <class Fn>
template <auto S>
void tMainPasProcDescT<Fn>::StateEntry(void* data, int32_t count) {
  auto* self = static_cast<tMainPasProcDescT*>(data);
  if (count != kInputs) [[unlikely]]
    CheckFixedCount(self, count);
  ThreadState& state = CurrentThreadState();
  CallFixedOn<kInputs>(state, [&](tlogoobject** in) -> tlogoobject* {
    if constexpr (kInputs == 1) {
      return AsResult(S(state, in[0]));
    } else {
      static_assert(kInputs == 2, "state entries take one or two inputs");
      return AsResult(S(state, in[0], in[1]));
    }
  });
}

// The family's name in listings: tMainPasProcDesc, the inputs, p, b or i for the result, and
// F for a value form.
constexpr std::array<char, 20> FixedFamilyName(int inputs, char result, bool valueForm) {
  std::array<char, 20> name{};
  const char prefix[] = "tMainPasProcDesc";
  size_t i = 0;
  for (; prefix[i]; ++i) name[i] = prefix[i];
  name[i++] = char('0' + inputs);
  name[i++] = result;
  if (valueForm) name[i] = 'F';
  return name;
}

template <class Fn>
const char* tMainPasProcDescT<Fn>::FamilyName() const {
  constexpr char kind = std::is_same_v<tResult, bool>      ? 'b'
                        : std::is_same_v<tResult, int32_t> ? 'i'
                                                           : 'p';
  static constexpr std::array<char, 20> kPlain = FixedFamilyName(kInputs, kind, false);
  static constexpr std::array<char, 20> kValueForm = FixedFamilyName(kInputs, kind, true);
  return valueForm ? kValueForm.data() : kPlain.data();
}

template <class Fn, int Inputs>
void tPasProcDescT<Fn, Inputs>::ExecuteOnReceiver(int32_t count, tlogoobject* receiver) {
  if (count != Inputs) [[unlikely]]
    CheckFixedCount(this, count);
  CallFixed<Inputs>([&](tlogoobject** in) -> tlogoobject* {
    if constexpr (Inputs == 0) {
      return AsResult(routine(receiver));
    } else if constexpr (Inputs == 1) {
      return AsResult(routine(receiver, in[0]));
    } else {
      return AsResult(routine(receiver, in[0], in[1]));
    }
  });
}
