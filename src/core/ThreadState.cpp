/*
 * Gives each thread its own record, built on the thread's first call and destroyed when it ends.
 */
#include "ThreadState.h"

ThreadState& CurrentThreadState() {
  static thread_local ThreadState state;
  return state;
}
