#include "core/support/ThreadRecord.h"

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
  gCurrentThreadState = &tStateHolder.state;
  return tStateHolder.state;
}
