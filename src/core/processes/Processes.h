// Logo processes, the interpreter lock and the process list.
//
// Every Logo process is a thread with a large stack. All of them share the interpreter's data
// without locks of their own, because only the holder of the one interpreter lock runs Logo
// code. A process holds the lock from the start of its thread to its end and gives it up only
// at block starts (when somebody waits) and around its waits. The lock hands over in arrival
// order, so a process that yields lets the longest waiter in and nobody starves.
//
// No thread is ever killed: stopping sets the process's stop flag and events, and the process
// leaves through eTerminateException at its next yield point or wait.
#pragma once
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/processes/LogoThread.h"
#include "core/processes/ThreadState.h"
#include "core/support/LogoTypes.h"

class tlogoobject;
class tLogoEvent;
class tLogoTab;
class tLogoLocaltab;
class tLogoStack;

// =============================================================================================
// The interpreter lock.

// Re-entrant for its owner; waiters are served first come, first served. While anybody waits,
// gYieldRequest is non-zero, so the holder hands over at its next block start.
class tInterpreterLock {
 public:
  constexpr tInterpreterLock() = default;
  tInterpreterLock(const tInterpreterLock&) = delete;
  tInterpreterLock& operator=(const tInterpreterLock&) = delete;

  // Waits in line. On the GUI thread the wait keeps running queued GUI calls.
  void Enter();
  bool TryEnter();
  // One level; the outermost leave hands the lock to the first waiter.
  void Leave();
  bool OwnedByCurrentThread() const {
    return owner_.load(std::memory_order_relaxed) == pthread_self();
  }
  bool HasWaiters() const { return waiters_.load(std::memory_order_relaxed) != 0; }
  int32_t WaiterCount() const { return waiters_.load(std::memory_order_relaxed); }
  // Leaves every level the caller holds and answers how many (0 when it holds none).
  int32_t LeaveAll();
  // Enters again with that many levels (nothing for 0).
  void EnterLevels(int32_t levels);
  // The event is set by the next outermost leave of another thread (the next time somebody
  // else has run), once; a watch is forgotten before its event goes.
  void SetAtNextLeave(tLogoEvent* event);
  void ForgetLeaveWatch(tLogoEvent* event);

 private:
  struct tWaiter;
  void EnterQueued(std::unique_lock<std::mutex>& guard);
  void HandOver();  // under mutex_: the first waiter becomes the owner, else nobody

  std::mutex mutex_;
  std::atomic<pthread_t> owner_{0};
  int32_t levels_ = 0;  // touched by the owner only
  tWaiter* head_ = nullptr;
  tWaiter* tail_ = nullptr;
  std::atomic<int32_t> waiters_{0};
  struct tLeaveWatch {
    tLogoEvent* event;
    pthread_t thread;
  };
  std::vector<tLeaveWatch> leaveWatches_;  // under mutex_
};

extern tInterpreterLock gInterpreterLock;

class tInterpreterLockGuard {
 public:
  tInterpreterLockGuard() { gInterpreterLock.Enter(); }
  ~tInterpreterLockGuard() { gInterpreterLock.Leave(); }
  tInterpreterLockGuard(const tInterpreterLockGuard&) = delete;
  tInterpreterLockGuard& operator=(const tInterpreterLockGuard&) = delete;
};

// Release nesting through the thread's lockNesting: only the outermost release leaves the lock
// (all its levels), only the matching regain enters it again. A thread that does not hold the
// lock keeps the count and nothing else happens.
// With waitWhilePaused, a paused process then waits (without the lock) until resumed.
void ReleaseLock(bool waitWhilePaused);
// With endIfStopped, a stopped process raises eTerminateException once it holds the lock again.
void RegainLock(bool endIfStopped);
// Release (waiting while paused) and regain (ending when stopped): other processes get their
// turn here, and at the evaluator's block starts (YieldAtBlockStart).
void YieldLock();
// Leaves the lock for n elapse units (the world's option ellapseunit converts them), waking
// early when the process is stopped; then raises eTerminateException if it was.
// erInternWait0 (67) outside a Logo process.
void SleepUnlocked(int32_t n);
// Leaves the lock until another thread has held it and left it (somebody else ran, so what
// the caller tests may have changed), the process is stopped, or ms pass; then takes it
// again, ending when stopped. Outside a Logo process only yields.
void WaitForOthersToRun(int64_t ms);
// After a wait that kept the lock (a dialog shown for the process): a process stopped
// meanwhile ends here with eTerminateException, as at the end of any other wait.
void EndIfStopped();

// =============================================================================================
// Events: manual reset, with timed waits and waits for the first of several.

class tLogoEvent {
 public:
  explicit tLogoEvent(bool signalled = false) : signalled_(signalled) {}
  tLogoEvent(const tLogoEvent&) = delete;
  tLogoEvent& operator=(const tLogoEvent&) = delete;
  virtual ~tLogoEvent() = default;

  void Set();
  // Set for an event only processes wait for: no GUI-thread wait is woken to test again.
  void SetForProcesses();
  void Reset();
  bool IsSet() const { return signalled_.load(std::memory_order_acquire); }
  void Wait() { WaitAny({this}, -1); }
  // True when the event was set within ms milliseconds (negative: no limit).
  bool WaitFor(int64_t ms) { return WaitAny({this}, ms) == 0; }
  // Index of the first event (in the given order) found set; -1 when ms passed first
  // (negative ms: no limit). Nil entries never fire.
  static int WaitAny(std::initializer_list<tLogoEvent*> events, int64_t ms);
  static int WaitAny(const std::vector<tLogoEvent*>& events, int64_t ms);

 private:
  struct tListener;
  static int FirstSetIn(const std::vector<tLogoEvent*>& events);
  mutable std::mutex mutex_;
  std::atomic<bool> signalled_;
  std::vector<tListener*> listeners_;
};

// The event a waiter and a done callback share: two references at creation, one for each;
// the last release frees it.
class tmyevent : public tLogoEvent {
 public:
  tmyevent() : tLogoEvent(false) {}
  void Release();
  void SetAndRelease() {
    Set();
    Release();
  }
  // As a done routine: target is the tmyevent.
  static void SetAndReleaseRoutine(void* target, void* sender);
  int32_t RefCount() const { return refs_.load(); }

 private:
  std::atomic<int32_t> refs_{2};
};

// =============================================================================================
// Processes.

class tLogoprocess;

// Run in the GUI thread when a process ends, with the process as sender; also called at once
// with the object as sender when a launcher finds no handler. forObject is the Logo object the
// target stands for (a control bridge's object, the object itself, or nil): destroying that
// object clears the callback.
using tDoneRoutine = void (*)(void* target, void* sender);
struct tDoneCallback {
  tDoneRoutine routine = nullptr;
  void* target = nullptr;
  tlogoobject* forObject = nullptr;
  explicit operator bool() const { return routine != nullptr; }
};

// Holds one reference on a process object, which therefore stays valid (not its thread).
class tProcessRef {
 public:
  tProcessRef() = default;
  explicit tProcessRef(tLogoprocess* p);  // adds a reference
  tProcessRef(const tProcessRef& other) : tProcessRef(other.p_) {}
  tProcessRef(tProcessRef&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  tProcessRef& operator=(tProcessRef other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~tProcessRef();
  tLogoprocess* get() const { return p_; }
  tLogoprocess* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  tLogoprocess* p_ = nullptr;
};

// What a process starts with; each kind takes the parts it uses. The code gets a reference;
// the ask list and the locals pass to the process.
struct tProcessLaunch {
  std::string name{};
  uint32_t data = 0;  // event processes: the event's name code
  tInprocType kind = ipNone;
  AskList* askList = nullptr;
  tDoneCallback done{};
  Icommander* commander = nullptr;  // nil: the default commander
  tLogoLocaltab* locals = nullptr;  // nil: a new table
  tLogoTab* table = nullptr;        // the context procedure table
  tlogoobject* object = nullptr;    // the current object from the start
  tlogoobject* code = nullptr;
  tlogoobject* nameValue = nullptr;  // processes started by Logo code: the name as a value
  int32_t interval = 0;              // every and after: elapse units
};

class tLogoprocess {
 public:
  // The process's error display and command channel; the default commander when none given.
  Icommander* commander;
  tLogoLocaltab* initialLocals;  // owned until the thread takes it
  tlogoobject* object;           // its current object from the start
  tLogoTab* table;               // context procedure table, or nil
  tLogoStack* initialStack = nullptr;
  AskList* initialAskList;  // owned until the thread takes it
  tLogoEvent stopEvent{false};
  tLogoEvent terminatedEvent{false};  // set when the process ended by eTerminateException
  tLogoEvent runEvent{true};          // reset: paused
  tLogoEvent handoffEvent{true};
  std::atomic<uint8_t> finished{0};
  // Where the thread keeps its addressee stack, current object and ask list; valid while
  // published is set (read and written only under the interpreter lock).
  WhoStack** publishedWhoStack = nullptr;
  tlogoobject** publishedCurrentObject = nullptr;
  AskList** publishedAskList = nullptr;
  tNameCode* publishedVanishedAddressee = nullptr;
  std::atomic<uint8_t> published{0};
  uint32_t data;  // event processes: the event's name code
  tInprocType kind;
  uint8_t hasAssocWindow = 0;
  std::atomic<uint8_t> stopRequested{0};
  tlogoobject* code;  // one reference until the thread ends
  std::string name{};

  // Set after everything else, when the thread is past its last use of the lock.
  tLogoEvent endedEvent{false};
  // Set while the process waits at a pause.
  tLogoEvent pausedEvent{false};
  uint32_t exitCode = 0;

  // Creates the process, adds it to the process list and starts its thread. The caller
  // normally holds the interpreter lock.
  static tProcessRef Create(const tProcessLaunch& launch);
  // The same from its parts in launch order, as callers written before tProcessLaunch do.
  static tProcessRef Create(const std::string& name, uint32_t data, tInprocType kind,
                            AskList* askList, tDoneCallback done, Icommander* commander,
                            tLogoLocaltab* locals, tLogoTab* table, tlogoobject* object,
                            tlogoobject* code);

  virtual ~tLogoprocess();

  // Flag and events; a paused process wakes to notice.
  void Stop();
  void StopAndWait();
  // Stop, leave the list lock (held once by the caller), wait for the end.
  void StopAndWaitUnlocking(std::recursive_mutex& listLock);
  // The same: the process object is freed when the last reference goes.
  void StopAndFree(std::recursive_mutex& listLock);
  void Pause();
  void Resume();
  // On the process's own thread, without the lock: until the run event is set.
  void WaitWhilePaused();
  virtual uint32_t WaitEnd();
  // Waits for the end without holding the interpreter lock (left and entered again when the
  // caller holds it). A process caller that is stopped meanwhile stops waiting and ends
  // quietly after regaining the lock; a GUI-thread caller keeps running queued GUI calls.
  uint32_t WaitEndUnlocked();

  bool IsPaused() const { return !runEvent.IsSet(); }
  tDoneCallback DoneCallback();  // under the list lock
  void ClearDoneCallback();      // under the list lock
  void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release();

 protected:
  explicit tLogoprocess(const tProcessLaunch& launch);

  // Adds the process to the list and starts its thread; answers a reference to it. On failure
  // the process is taken out again and the error goes on.
  static tProcessRef Launch(tLogoprocess* process);

  virtual void Execute();
  // Under the lock, before the thread's state is set up: a process started without its
  // object, name or code takes them here. Base: nothing. Never raises.
  virtual void PrepareStart() {}
  // Runs the done callback in the GUI thread (the process still holds the lock).
  virtual void DoTerminate();
  virtual void Run();
  // Runs, then reports what went wrong through the commander.
  virtual void RunAndReport();
  // End of the thread under the lock: values the process still holds.
  virtual void ReleaseValues();
  // RunValue of the code once (nil code: nothing).
  void RunCodeOnce();
  // With uninterruptible, a stopped caller goes on waiting (object destruction).
  uint32_t WaitEndUnlocked(bool interruptible);
  // After a tool action: the active tool button goes up when its tool acts once.
  void LetOneShotToolUp();

 private:
  friend class tallthreads;
  friend struct tEndedList;
  void ThreadMain();
  void SetYieldMark(uint8_t mark, bool on);

  std::atomic<int32_t> refs_{0};
  tDoneCallback done_;
  std::mutex controlLock_;  // stop, pause and resume marks
  uint8_t yieldMarks_ = 0;  // 1 stop counted, 2 pause counted in gYieldRequest
  tLogoThread thread_;
};

// Started by Logo code: the name is a value (the launch's nameValue).
class tLogouserProcess : public tLogoprocess {
 public:
  tlogoobject* nameValue;  // one reference until the thread ends

  static tProcessRef Create(const tProcessLaunch& launch);

 protected:
  explicit tLogouserProcess(const tProcessLaunch& launch);
  void ReleaseValues() override;
};

// Runs the code again and again until stopped (or until an error or a top-level stop).
class tLogoForeverProcess : public tLogouserProcess {
 public:
  static tProcessRef Create(const tProcessLaunch& launch);

 protected:
  using tLogouserProcess::tLogouserProcess;
  void Run() override;
};

// Runs the code, sleeps the interval (elapse units), and again; its kind is ipEvery.
class tLogoEveryProcess : public tLogouserProcess {
 public:
  int32_t interval;
  static tProcessRef Create(const tProcessLaunch& launch);

 protected:
  explicit tLogoEveryProcess(const tProcessLaunch& launch);
  void Run() override;
};

// Sleeps the interval, then runs the code once; its kind is ipAfter.
class tLogoAfterProcess : public tLogouserProcess {
 public:
  int32_t interval;
  static tProcessRef Create(const tProcessLaunch& launch);

 protected:
  explicit tLogoAfterProcess(const tProcessLaunch& launch);
  void Run() override;
};

// A tool button's action on an object; a one-shot tool is let up afterwards.
class tToolActionProcess : public tLogoprocess {
 public:
  static tProcessRef Create(const tProcessLaunch& launch);

 protected:
  using tLogoprocess::tLogoprocess;
  void Run() override;
};

// A tool button pressed: the active tool is cleared before the handler runs.
class tToolPressedProcess : public tLogoprocess {
 public:
  static tProcessRef Create(const tProcessLaunch& launch);

 protected:
  using tLogoprocess::tLogoprocess;
  void Run() override;
};

// A window's start-up procedure: its thread records its object as the associated window.
class tLogoAssocProcess : public tLogoprocess {
 public:
  static tProcessRef Create(const tProcessLaunch& launch);

 protected:
  explicit tLogoAssocProcess(const tProcessLaunch& launch);
};

// A process the GUI thread starts, which never makes, shares or frees Logo values: the process
// finds its object, name and code once it holds the interpreter lock. Its object is its done
// callback's forObject, which lives as long as that callback stays set (an object's end clears
// the callbacks aimed at it, a done target's end those aimed at the target). A cleared callback,
// or a resolver that finds no code, runs nothing.
struct tGuiStart {
  // The process's name and code (the process takes a reference); nil: nothing to run. Runs
  // under the interpreter lock.
  tlogoobject* (*resolve)(tlogoobject* object, uint32_t data, std::string& name) = nullptr;
  uint32_t data = 0;
  tInprocType kind = ipEvent;
  bool toolAction = false;  // as tToolActionProcess: a one-shot tool goes up after the run
};

class tGuiStartedProcess : public tLogoprocess {
 public:
  // On any thread, usually the GUI thread; the process gets a fresh locals table with an
  // empty frame.
  static tProcessRef Create(const tGuiStart& start, tDoneCallback done);

 protected:
  tGuiStartedProcess(const tGuiStart& start, tDoneCallback done);
  void PrepareStart() override;
  void Run() override;

 private:
  tGuiStart start_;
};

// The resolver of an object's event: "@" + the object's name + the event's name, and the
// object's handler for the event.
tlogoobject* ResolveEventHandler(tlogoobject* object, uint32_t event, std::string& name);

// "@clean": restarts the world with a project, running none of the old code. Its errors go to
// the commander given (the default one when nil).
class tcleaningthread : public tLogoprocess {
 public:
  std::string projectName;
  uint8_t restartOptions;
  static tProcessRef Create(const std::string& projectName, uint8_t restartOptions,
                            Icommander* commander = nullptr);

 protected:
  tcleaningthread(const std::string& aProjectName, uint8_t aRestartOptions, Icommander* commander);
  void Run() override;
};

// The calling thread's own process (nil on the GUI thread and other threads).
tLogoprocess* CurrentProcess();

// Output or stop reached a top level of statements (a process's code, a loaded statement):
// the stop flag is cleared and the output's value (the carrier's when one is given, else the
// slot's) is given back. An output raises erWrongPlace (34) naming its word; so does a stop
// when stopIsError.
void EndAtTopLevel(ThreadState& state, eOutputException* carrier, bool stopIsError);

// Joins and frees the threads of processes that have ended. Ending threads do it for each
// other; this does the rest (program end, tests).
void ReapEndedProcesses();

// routine(object) in the GUI thread: through the GUI call queue when a process thread is
// given, directly otherwise.
void SyncCall(tLogoprocess* thread, void (*routine)(void* object), void* object);

// =============================================================================================
// The process list.

class tallthreads {
 public:
  tallthreads() = default;
  tallthreads(const tallthreads&) = delete;
  tallthreads& operator=(const tallthreads&) = delete;

  void AddProcess(tLogoprocess* process);
  // Nothing when the process is not in the list.
  void RemoveProcess(tLogoprocess* process);
  // Stops every process but the caller's and waits for them; without all, processes whose
  // name begins with "%p%" are spared.
  void StopAll(bool all);
  // Stops every process but the caller's, without waiting.
  void StopOthers();
  // Stops and waits for every other process of the name; true when the caller has the name.
  bool StopByName(const std::string& name);
  bool NameExists(const std::string& name);
  // The name itself when no process has it, else the name with 1, 2, 3 ... appended.
  std::string UniqueName(const std::string& name);
  // A list of the names, in creation order (unowned, count 0). Under the interpreter lock.
  tlogoobject* NameList();
  void PauseAll();
  void ResumeAll();
  // Sets the stop of every process and empties the list; the threads are left to end on
  // their own or to be abandoned by the program's quick exit.
  void KillAll();
  // Before an object goes away (under the interpreter lock): callbacks aimed at it are
  // cleared, processes working for it are stopped and waited for, other processes forget it
  // in their ask lists and saved contexts.
  void DetachObject(tlogoobject* object);
  // While the caller erases objects: callbacks aimed at the target are cleared.
  void ForgetDoneTarget(void* target);

  int32_t Count();
  std::vector<tProcessRef> Snapshot();
  std::recursive_mutex& ListLock() { return lock_; }

 private:
  std::recursive_mutex lock_;
  std::vector<tLogoprocess*> items_;
};

// The calling thread's world's process list, made on first use. The program's world is
// never destroyed (abandoned threads may still reach it); a world of a test ends its
// processes before it ends.
tallthreads& AllThreads();

// Unit start: makes the process list. Safe to call again.
void InitProcesses();
// Program end: stops every process (KillAll), flushes the standard streams and leaves at once
// without running destructors that abandoned threads could still need.
[[noreturn]] void QuickExitProgram(int code);

// =============================================================================================
// Launchers.

// "@" + the object's name + the event's name; "@nil" + the event's name without an object.
std::string EventProcessName(tlogoobject* object, tNameCode event);

// Starts the object's handler for the event as a process; true when one started. Otherwise
// the done routine runs at once with the object as sender.
bool RunEvent(tlogoobject* object, tNameCode event, tDoneCallback done);
// As RunEvent, with the variable bound as a local of the new process.
bool RunEventWithLocal(tlogoobject* object, tNameCode event, tNameCode variable, tlogoobject* value,
                       tDoneCallback done);

enum class tButtonProcessClass : uint8_t { plain, toolAction, toolPressed };
// A button or tool process under a unique name, stored in name (cleared when none started).
// With usePage, the nearest page lends its procedure table and a copy of its ask list.
void RunButtonProcess(tlogoobject* object, tNameCode event, tButtonProcessClass processClass,
                      std::string& name, bool force, bool usePage, tDoneCallback done);
// Runs the object's handler as a process and returns after its end. A process caller that is
// stopped meanwhile ends quietly; the handler goes on.
void RunEventAndWait(tlogoobject* object, tNameCode event);
