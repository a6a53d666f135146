// Where the value classes take their memory: the block arena of their size. Logo process
// threads use the arena's own lists (under the interpreter lock); any other thread takes heap
// blocks and gives blocks back through the arena's return list.
#pragma once
#include <cstddef>

#include "core/support/BlockArena.h"
#include "core/support/ThreadRecord.h"

// Whether the calling thread is a Logo process thread, as OnProcessThread answers, without
// making a thread record where none exists yet (such a thread is no process thread).
inline bool OnPoolThread() {
  const ThreadState* state = gCurrentThreadState;
  return state && state->process;
}

template <std::size_t kSize>
struct tValueBlocks : tBlockArena<kSize> {
  static void* Take() {
    return OnPoolThread() ? tBlockArena<kSize>::TakeLocal() : tBlockArena<kSize>::TakeForeign();
  }
  static void Give(void* p) {
    if (OnPoolThread())
      tBlockArena<kSize>::GiveLocal(p);
    else
      tBlockArena<kSize>::GiveForeign(p);
  }
};
