// Named critical sections: runcritical name instructions runs the instructions for one process
// at a time, holding the section across every wait inside while the interpreter lock is
// released and taken as usual.
//
// A section is an auto-reset event created signalled: signalled means free, a successful wait
// takes it, setting it frees it and lets exactly one waiter through. The thread that took it
// owns it and may take it again without waiting (a process nesting sections of one name):
// the takes are counted, and only the release of the outermost frees it. Other threads wait.
// A section is acquired only while the interpreter lock is released, never the other way
// round, so holding one never keeps the lock holder waiting.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "core/errors/Errors.h"
#include "core/processes/Processes.h"

class tlogoobject;
class tPrimRegistrar;

class tLogoCriticalSection {
 public:
  tLogoCriticalSection() = default;  // signalled: free
  tLogoCriticalSection(const tLogoCriticalSection&) = delete;
  tLogoCriticalSection& operator=(const tLogoCriticalSection&) = delete;
  virtual ~tLogoCriticalSection() = default;

  // Waits without a time limit and takes the section. On the GUI thread the wait keeps
  // running queued GUI calls.
  virtual void Acquire();
  // Gives back one take; the last frees the section and lets one waiter take it. A free
  // section stays free.
  virtual void Release();

  // Takes the section when it is free or the calling thread holds it already; never waits.
  bool TryAcquire();
  // Waits until the section is taken (true) or the stop event is set (false); when both are
  // set at once the section is taken. A nil stop event never ends the wait.
  bool AcquireOrStop(tLogoEvent* stop);
  // Threads waiting for the section now.
  int32_t Waiting() const { return waiting_.load(); }

 private:
  std::mutex mutex_;  // guards signalled_, the owner and the count; keeps freeEvent_ in step
  bool signalled_ = true;
  std::thread::id owner_;
  int32_t takes_ = 0;  // nested takes of the owner
  // Set exactly while the section is free: what a waiter waits for, next to its stop event.
  tLogoEvent freeEvent_{true};
  std::atomic<int32_t> waiting_{0};
};

// The section of a name: names that are equal under the Logo name comparison share one. A
// name seen for the first time gets a new free section; sections live until the program ends.
tLogoCriticalSection* FindNamedSection(const std::string& name);
// Sections made so far.
int32_t NamedSectionCount();

// Waits for the section and for the calling process's stop event at once; true when the
// section was taken. Called by a process thread that does not hold the interpreter lock; on
// a thread without a process nothing can stop the wait.
bool WaitSectionOrStop(tLogoCriticalSection* section);

// Runs body() holding the section: leaves the interpreter lock (every level, without touching
// the thread's release nesting), waits for the section, takes the lock again; a stop during
// the wait ends the process quietly (eTerminateException 0) without the section. Then runs the
// body and frees the section, also when the body raises.
template <class F>
void RunInCriticalSection(tLogoCriticalSection* section, F&& body);

// runcritical as a command and in value position.
tlogoobject* LogoRunCritical(void* object, tlogoobject* name, tlogoobject* instructions);
tlogoobject* LogoRunCriticalValue(void* object, tlogoobject* name, tlogoobject* instructions);

// The unit's table of the world's library: runcritical.
void RegisterCriticalPrimitives(tPrimRegistrar& registrar);

// ---------------------------------------------------------------------------------------------

template <class F>
void RunInCriticalSection(tLogoCriticalSection* section, F&& body) {
  const int32_t levels = gInterpreterLock.LeaveAll();
  bool taken = false;
  try {
    taken = WaitSectionOrStop(section);
  } catch (...) {
    gInterpreterLock.EnterLevels(levels);
    throw;
  }
  gInterpreterLock.EnterLevels(levels);
  if (!taken) throw eTerminateException(0);
  try {
    body();
  } catch (...) {
    section->Release();
    throw;
  }
  section->Release();
}
