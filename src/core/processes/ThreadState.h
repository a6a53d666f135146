// Per-thread interpreter record, reached through thread-local storage, and the addressee
// context stack that ask, tell and object calls push and pop.
//
// Everything here is touched only by its own thread, except what the process list reads and
// clears through the locations a process publishes (under the interpreter lock).
//
// Objects are held as tlogoobject*: the Logo objects of the object model derive from it, and
// the name lookup the evaluator needs (LookupMethod ...) is a virtual operation of the root.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/support/LogoTypes.h"
#include "core/support/WorldState.h"

class tlogoobject;
class tLogoprocess;  // Logo process (thread class)
class tLogoEvent;
class tLogoTab;      // name table
class tLogoLocaltab;
class tLogoStack;
class tProcDesc;
class eOutputException;

// Objects addressed at once by group commands. One allocation: the header, then count
// pointers; an entry becomes nil when its object is destroyed. The holder owns it.
struct alignas(alignof(void*)) AskList {
  int32_t count;

  tlogoobject** Items() { return reinterpret_cast<tlogoobject**>(this + 1); }
  tlogoobject* const* Items() const { return reinterpret_cast<tlogoobject* const*>(this + 1); }
  tlogoobject*& operator[](int32_t i) { return Items()[i]; }
  tlogoobject* operator[](int32_t i) const { return Items()[i]; }
};

// A list with count n and all entries nil (a negative n gives count 0).
AskList* NewAskList(int32_t n);
// nil gives nil.
AskList* CopyAskList(const AskList* list);
// Frees the list and sets the reference nil; nil allowed.
void FreeAskList(AskList*& list);
// Sets every entry equal to the object nil; true when there was one (a nil list gives false).
bool AskListForget(AskList* list, tlogoobject* object);
// True for nil, for a count of 0 or less, and when every entry is nil.
bool AskListIsEmpty(const AskList* list);

// One saved addressee context; the entry owns its ask list.
struct WhoEntry {
  tlogoobject* object;
  tLogoTab* table;
  AskList* askList;
  tNameCode vanished = 0;  // the name of the object taken out of object, once destroyed
};

inline constexpr int32_t kWhoStackStep = 100;
inline constexpr int32_t kWhoStackLimit = 1000;

// The addressee context stack. The record itself never moves (only its entry array grows),
// so a process publishes its address once.
struct WhoStack {
  int32_t capacity = 0;
  int32_t count = 0;
  WhoEntry* entries = nullptr;
};

// A stack with capacity 100 and count 0.
WhoStack* NewWhoStack();
// Grows by 100 entries; erDeepAsk (159) when the capacity is already 1000.
void GrowWhoStack(WhoStack& stack);
// Frees every entry's ask list and the stack, and sets the reference nil; nil allowed.
void FreeWhoStack(WhoStack*& stack);
// In every saved context: a saved current object equal to the object becomes nil and the
// context keeps the object's name, otherwise the matching entries of the saved ask list
// become nil (the process list, when an object goes).
void WhoStackForget(WhoStack* stack, tlogoobject* object, tNameCode name);

// Melody and MIDI state of a thread; the music unit (world/media/Music.h) owns its meaning.
struct ProcessMusicState {
  int32_t octave = 0;
  int32_t tempo = 0;  // beats per minute
  int32_t defaultLength = 0;
  int32_t tempoStep = 0;
  int32_t durations[7] = {};  // milliseconds of the lengths 1, 2, 4 ... 64
  int32_t program = 0;        // 128: no program, notes are not sounded
  int32_t channel = 0;
  int32_t velocity = 0;
  uint8_t notInitialised = 0;
  // How deep the thread is in BeginMusic; only a music user is stopped by a stop of all music.
  int32_t userDepth = 0;
  // Set when all music stops; made on the thread's first BeginMusic, freed by FreeMusicChannel.
  tLogoEvent* stopEvent = nullptr;
};

// How deeply apply, map, filter and generate nest on a thread; the flow primitives own their
// meaning (a nested call names its temporary procedure by its depth).
struct FlowDepths {
  int32_t apply = 0;
  int32_t map = 0;
  int32_t filter = 0;
  int32_t generate = 0;
};

struct ThreadState {
  // What the evaluator reads on every call comes first, in as few cache lines as may be.
  // Owned.
  tLogoLocaltab* locals = nullptr;
  // The value of the last statement-position output, with a reference of its own (the block
  // that made it may end before anyone takes it), until the enclosing procedure call takes it.
  tlogoobject* outputSlot = nullptr;
  // 1 after output, stop or a recorded tail call, until consumed.
  uint8_t stopFlag = 0;
  // Result of the last test: 0 false, 1 true, 2 none yet.
  uint8_t testFlag = 0;
  int32_t repeatCounter = 0;
  // Owned.
  tLogoStack* valueStack = nullptr;
  // The one output carrier of the thread, made at start and reused; owned.
  eOutputException* outputException = nullptr;
  // The object whose tables resolve names; borrowed.
  tlogoobject* currentObject = nullptr;
  // Consulted first for every name code above the event codes; borrowed.
  tLogoTab* contextTable = nullptr;
  // RunCode blocks open inside the running procedure body; tail calls are recorded at 1 only.
  int32_t bodyNesting = 0;
  // The pending tail call; tailDescriptor nil when none.
  tProcDesc* tailDescriptor = nullptr;
  tlogoobject* tailAddressee = nullptr;
  int32_t tailLevel = 0;
  int32_t tailCount = 0;
  uint8_t savedTestFlag = 0;
  // Active RunCode and EvalCode blocks.
  uint32_t depth = 0;
  // Owned.
  AskList* askList = nullptr;
  // Owned.
  WhoStack* whoStack = nullptr;
  // Level at which the running user procedure was found (start of a "usual" lookup).
  int32_t procLevel = 0;
  // Level of the descriptor about to be called.
  int32_t callLevel = 0;
  // nil on the GUI thread and on helper threads: that is how the system tells a Logo
  // process thread from any other. Value pools are used only where it is set.
  tLogoprocess* process = nullptr;
  // The last object created on this thread; borrowed.
  tlogoobject* lastObject = nullptr;
  // Where the last object lookup of a dispatcher or group call found its descriptor.
  int32_t foundPlace = 0;

  // The error caught by a catch with the error tag, waiting to be read by error.
  uint8_t errorRecorded = 0;
  uint8_t errorCode = 0;  // errorConst; 0 for a non-Logo error
  int32_t errorLine = 0;  // always 0
  std::string errorMessage;
  std::string errorExtra;  // always empty
  std::string errorProcName;
  tlogoobject* errorValue = nullptr;  // one reference held
  tNameCode errorWord = 0;
  // Tags of the enclosing catch calls, innermost last.
  std::vector<std::string> catchTags;

  uint8_t erasing = 0;
  uint8_t erasedOwnObject = 0;
  // The name of the current addressee (not the process's own object) that this thread's
  // erasure destroyed: the erasure then raises erNoObject naming it.
  tNameCode erasedAddressee = 0;
  // The name of the addressee whose end ends this process: the end reports erNoObject
  // naming it instead of being quiet.
  tNameCode vanishedAddressee = 0;

  // The Logo window a process is associated with (processes made with that flag), else nil.
  tlogoobject* assocWindow = nullptr;
  ProcessMusicState music;
  FlowDepths flowDepths;
  // 0 while the thread holds the interpreter lock; minus the nested releases otherwise.
  int32_t lockNesting = 0;

  // Set by user-interface lookups whose entry exists (tells an empty entry from a missing one).
  bool uiStringFound = false;

  // The world this thread works in (core/support/WorldState.h): the program's when the record
  // is made, copied from the creator by every thread the runtime starts, bound by tests to
  // worlds of their own; InitThreadState leaves it.
  tWorldState* world = nullptr;
};

// The calling thread's record: one thread-local read on the hot path, created on first use.
extern constinit thread_local ThreadState* gCurrentThreadState;
ThreadState& MakeCurrentThreadState();

inline ThreadState& CurrentThreadState() {
  ThreadState* state = gCurrentThreadState;
  if (!state) [[unlikely]]
    return MakeCurrentThreadState();
  return *state;
}

inline bool OnProcessThread() { return CurrentThreadState().process != nullptr; }

// The thread's world, for the paths that hold the thread state already.
inline tWorldState& WorldOf(const ThreadState& state) {
  tWorldState* world = state.world;
  if (!world) [[unlikely]]
    return ProgramWorld();
  return *world;
}

// Fills the calling thread's record. A process calls it at the start of its thread with
// its own parts (each nil for a new one; the ask list passes to the state); the start-up
// calls it once on the GUI thread with all nil. Parts the record still owns are freed first.
void InitThreadState(tLogoprocess* process, tLogoLocaltab* locals, tLogoStack* stack,
                     AskList* askList);
// Frees what the record owns and clears it (end of a process thread, still under the
// interpreter lock). Safe on a record that was never filled.
void DoneThreadState();

// Pushes an addressee context (current object, context table, ask list) and clears the
// context table and ask list; the current object stays. erDeepAsk (159) at 1000 contexts.
void SaveWho();
// As SaveWho, then the object becomes the current object.
void PushWho(tlogoobject* object);
// Restores the last pushed context; erInternPopWho (160) when none. A restored current
// object that is nil (destroyed meanwhile) ends a process (eTerminateException), which then
// reports the vanished addressee (vanishedAddressee).
void PopWho();

// Runs fn with the object as the current object; the context is popped again on every exit.
// A failing pop replaces the routine's error, as a finally block would.
template <class F>
void WithPushedWho(tlogoobject* object, F&& fn) {
  PushWho(object);
  try {
    fn();
  } catch (...) {
    PopWho();
    throw;
  }
  PopWho();
}

// Output through its descriptor (not as a statement): the thread's output carrier takes the
// value (the carrier takes over the caller's reference; nil for stop) and is thrown as a
// pointer, eOutputException*, so the one carrier is reused. The running user procedure
// catches it and takes the value with TakeOutputValue.
[[noreturn]] void RaiseOutput(tlogoobject* value);
// Empties the carrier's slot: the caller receives the value with the reference it held.
tlogoobject* TakeOutputValue(eOutputException* carrier);

// Empties the output slot: the caller receives the value with the slot's reference.
inline tlogoobject* TakeOutputSlot(ThreadState& state) {
  tlogoobject* value = state.outputSlot;
  state.outputSlot = nullptr;
  return value;
}
// Empties the output slot and gives its reference back.
void DropOutputSlot(ThreadState& state);
