#include "core/support/ThreadRecord.h"

#include "core/support/WorldState.h"

constinit thread_local ThreadState* gCurrentThreadState = nullptr;


namespace {

// The record itself; reached only on first use, the hot path reads the pointer above.
struct ThreadStateHolder {
  ThreadState state;
  ~ThreadStateHolder() { gCurrentThreadState = nullptr; }
};
thread_local ThreadStateHolder tStateHolder;

}  // namespace

ThreadState& MakeCurrentThreadState() {
  ThreadState& state = tStateHolder.state;
  if (!state.world) state.world = &ProgramWorld();
  gCurrentThreadState = &state;
  return state;
}

// --- the thread's world ---

tWorldBinding::tWorldBinding(tWorldState& world) : before_(CurrentThreadState().world) {
  CurrentThreadState().world = &world;
}

tWorldBinding::~tWorldBinding() { CurrentThreadState().world = before_; }
