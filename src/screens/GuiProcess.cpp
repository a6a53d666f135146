#include "screens/GuiProcess.h"

#include "core/processes/ThreadState.h"
#include "core/tables/Locals.h"

tGuiLaunchedProcess::tGuiLaunchedProcess(tInprocType kind, tDoneCallback done)
    : tLogoprocess({.kind = kind, .done = done}) {}

void tGuiLaunchedProcess::Run() {
  // Marked stopped once it has ended, as every process is: set sooner, the code would end at
  // its first turn of the lock.
  struct tEnded {
    std::atomic<uint8_t>& flag;
    ~tEnded() { flag.store(1, std::memory_order_release); }
  } ended{stopRequested};
  tlogoobject* target = nullptr;
  std::string text;
  tlogoobject* found = Resolve(target, text);
  ThreadState& state = CurrentThreadState();
  {
    // Renaming and taking an object are what the process list watches.
    std::lock_guard<std::recursive_mutex> guard(AllThreads().ListLock());
    name = std::move(text);
    code = found;
    object = found ? target : nullptr;
    if (object) state.currentObject = object;
  }
  if (!code || !state.locals) return;
  state.locals->PushFrame(nullptr, 0);
  try {
    RunCodeOnce();
  } catch (...) {
    state.locals->PopFrame();
    throw;
  }
  state.locals->PopFrame();
}
