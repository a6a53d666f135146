// Per-thread interpreter record, reached through thread-local storage.
#pragma once

class tLogoprocess;

struct ThreadState {
  // nil on the GUI thread and on helper threads: that is how the system tells a Logo
  // process thread from any other. Value pools are used only where it is set.
  tLogoprocess* process = nullptr;
  // Set by user-interface lookups whose entry exists (tells an empty entry from a missing one).
  bool uiStringFound = false;
};

// The calling thread's record (created on first use).
ThreadState& CurrentThreadState();

inline bool OnProcessThread() { return CurrentThreadState().process != nullptr; }
