// The per-thread interpreter record and the thread-local pointer that reaches it. Data only,
// so that values and names can read it (the pools ask whether the thread is a process, the
// user-interface lookups leave a mark) without the process machinery; processes/ThreadState.h
// adds the routines that fill it, the ask lists and the addressee stack.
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
struct AskList;
struct WhoStack;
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
  // worlds of their own; InitThreadState leaves it. Never nil in a record CurrentThreadState
  // answers (MakeCurrentThreadState sets it; every change copies a world that is there).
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
inline tWorldState& WorldOf(const ThreadState& state) { return *state.world; }

// The calling thread's world.
[[gnu::always_inline]] inline tWorldState& CurrentWorld() { return WorldOf(CurrentThreadState()); }

// The calling thread's part with the id, made on first use: inline everywhere, since it is
// what every part's accessor is.
template <class T>
[[gnu::always_inline]] inline T& WorldPart(uint8_t id) {
  return CurrentWorld().Part<T>(id);
}
