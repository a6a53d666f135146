// The interpreter lock, events, the yield point and the life of a process thread.
#include "core/processes/Processes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "core/eval/Evaluator.h"
#include "core/names/NameCodes.h"
#include "core/services/CoreWindowServices.h"
#include "core/services/MediaServices.h"
#include "core/services/WorldServices.h"
#include "core/support/GuiCall.h"
#include "core/support/ThreadRecord.h"
#include "core/tables/Locals.h"

// Constant-initialised, so it is ready before any dynamic initialiser runs.
constinit tInterpreterLock gInterpreterLock;

namespace {

// The process whose thread this is; only its own thread sets it, so it is safe to follow
// (the thread state's process field may be a stand-in in tests).
thread_local tLogoprocess* tOwnProcess = nullptr;
// Levels the outermost ReleaseLock left, for the matching RegainLock.
thread_local int32_t tReleasedLevels = 0;

}  // namespace

// =============================================================================================
// The interpreter lock.

struct tInterpreterLock::tWaiter {
  // A waiter lives on the stack of the waiting thread and is linked into a first-come queue. The
  // granted flag is the real signal; the condition variable only wakes a thread that is not the
  // GUI thread.
  pthread_t thread{};
  std::condition_variable cv;
  std::atomic<bool> granted{false};
  bool gui = false;
  tWaiter* next = nullptr;
};

// Re-entry needs no mutex, because only the owner changes levels_ while it holds the lock. A
// newcomer takes a free lock only when nobody is queued, so it cannot overtake.
void tInterpreterLock::Enter() {
  if (OwnedByCurrentThread()) {
    ++levels_;
    return;
  }
  std::unique_lock<std::mutex> guard(mutex_);
  if (owner_.load(std::memory_order_relaxed) == 0 && !head_) {
    owner_.store(pthread_self(), std::memory_order_relaxed);
    levels_ = 1;
    return;
  }
  EnterQueued(guard);
}

// Gives up instead of queueing. A success adds a level like Enter does and needs its own Leave.
bool tInterpreterLock::TryEnter() {
  if (OwnedByCurrentThread()) {
    ++levels_;
    return true;
  }
  std::lock_guard<std::mutex> guard(mutex_);
  if (owner_.load(std::memory_order_relaxed) != 0 || head_) return false;
  owner_.store(pthread_self(), std::memory_order_relaxed);
  levels_ = 1;
  return true;
}

void tInterpreterLock::EnterQueued(std::unique_lock<std::mutex>& guard) {
  // The GUI thread must go on serving queued calls: the holder may be waiting for one.
  guard.unlock();
  const bool gui = OnGuiThread();
  guard.lock();
  // The mutex was open for a moment, so the lock may have come free. Without this second look the
  // thread would queue behind no owner, and no Leave would come to wake it.
  if (owner_.load(std::memory_order_relaxed) == 0 && !head_) {
    owner_.store(pthread_self(), std::memory_order_relaxed);
    levels_ = 1;
    return;
  }
  tWaiter waiter;
  waiter.thread = pthread_self();
  waiter.gui = gui;
  if (tail_)
    tail_->next = &waiter;
  else
    head_ = &waiter;
  tail_ = &waiter;
  waiters_.fetch_add(1, std::memory_order_relaxed);
  // Sends the running process into YieldAtBlockStart, where it sees the waiter and lets the lock
  // go. HandOver takes the count back.
  gYieldRequest.fetch_add(1, std::memory_order_release);
  // The mutex must be open during the GUI wait, since HandOver runs under it. The condition
  // variable in the other branch opens it by itself.
  if (gui) {
    guard.unlock();
    GuiWaitUntil([&] { return waiter.granted.load(std::memory_order_acquire); });
    guard.lock();  // pairs with the hand-over's writes for the new owner
  } else {
    waiter.cv.wait(guard, [&] { return waiter.granted.load(std::memory_order_relaxed); });
  }
  // HandOver has already entered this thread as owner, so only the depth is left to set.
  levels_ = 1;
}

// Called with mutex_ held. Ownership passes straight to the first waiter and owner_ is not 0 in
// between, so no third thread can slip in.
void tInterpreterLock::HandOver() {
  tWaiter* first = head_;
  if (!first) {
    owner_.store(0, std::memory_order_relaxed);
    return;
  }
  head_ = first->next;
  if (!head_) tail_ = nullptr;
  waiters_.fetch_sub(1, std::memory_order_relaxed);
  gYieldRequest.fetch_sub(1, std::memory_order_release);
  owner_.store(first->thread, std::memory_order_relaxed);
  if (first->gui) {
    // The GUI waiter may return as soon as it sees the grant: do not touch it afterwards.
    first->granted.store(true, std::memory_order_release);
  } else {
    first->granted.store(true, std::memory_order_relaxed);
    first->cv.notify_one();  // under the mutex: the waiter cannot leave before it is awake
  }
}

// Does nothing for a thread that does not own the lock, and only counts down while outer levels
// remain. The last level hands the lock over and fires the leave watches.
void tInterpreterLock::Leave() {
  if (!OwnedByCurrentThread()) return;
  if (--levels_ > 0) return;
  bool wakeGui, wakeProcess;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // Noted before HandOver, which unlinks this waiter and may let it vanish.
    wakeGui = head_ && head_->gui;
    wakeProcess = head_ && !head_->gui;
    HandOver();
    if (!leaveWatches_.empty()) {
      // Under the mutex: a watcher forgets its watch before its event goes.
      const pthread_t self = pthread_self();
      // A thread's own watch stays, or the release inside WaitForOthersToRun would fire it at
      // once. Watches of other threads fire a single time and are removed.
      std::erase_if(leaveWatches_, [self](const tLeaveWatch& w) {
        if (pthread_equal(w.thread, self)) return false;
        w.event->SetForProcesses();
        return true;
      });
    }
  }
  if (wakeGui) WakeGuiThread();
  if (wakeProcess) GuiThreadWokeAThread();
}

void tInterpreterLock::SetAtNextLeave(tLogoEvent* event) {
  std::lock_guard<std::mutex> guard(mutex_);
  leaveWatches_.push_back({event, pthread_self()});
}

void tInterpreterLock::ForgetLeaveWatch(tLogoEvent* event) {
  std::lock_guard<std::mutex> guard(mutex_);
  std::erase_if(leaveWatches_, [event](const tLeaveWatch& w) { return w.event == event; });
}

// Drops any depth in one step by pretending it is 1, and returns the true depth for EnterLevels. A
// thread without the lock gets 0.
int32_t tInterpreterLock::LeaveAll() {
  if (!OwnedByCurrentThread()) return 0;
  const int32_t levels = levels_;
  levels_ = 1;
  Leave();
  return levels;
}

// Restores a depth from LeaveAll: for 3, Enter gives one level and 3 - 1 = 2 are added. For 0 the
// lock was not held and is not taken.
void tInterpreterLock::EnterLevels(int32_t levels) {
  if (levels <= 0) return;
  Enter();
  levels_ += levels - 1;
}

// =============================================================================================
// Release nesting, yield and the timed wait.

void ReleaseLock(bool waitWhilePaused) {
  ThreadState& state = CurrentThreadState();
  // Only the step from 0 to -1 really leaves the lock; deeper calls go to -2 and beyond and just
  // count.
  if (state.lockNesting == 0) tReleasedLevels = gInterpreterLock.LeaveAll();
  --state.lockNesting;
  if (waitWhilePaused) {
    // The pause is waited out after the lock has gone, so a paused process does not hold up the
    // others.
    if (tLogoprocess* process = tOwnProcess) process->WaitWhilePaused();
  }
}

void RegainLock(bool endIfStopped) {
  ThreadState& state = CurrentThreadState();
  ++state.lockNesting;
  // Only the call that brings the count back to 0 takes the lock again; from -2 to -1 it stays
  // open.
  if (state.lockNesting != 0) return;
  // Taken out and cleared before entering: the GUI thread serves queued calls while it waits for
  // the lock, and such a call may use the same variable for a release of its own.
  const int32_t levels = tReleasedLevels;
  tReleasedLevels = 0;
  gInterpreterLock.EnterLevels(levels);
  // Unwinding runs Logo clean-up, so it may only start with the lock held.
  tLogoprocess* process = tOwnProcess;
  if (endIfStopped && process && process->stopRequested.load(std::memory_order_acquire) &&
      gInterpreterLock.OwnedByCurrentThread())
    throw eTerminateException(0);
}

void EndIfStopped() {
  tLogoprocess* process = tOwnProcess;
  if (process && process->stopRequested.load(std::memory_order_acquire) &&
      gInterpreterLock.OwnedByCurrentThread())
    throw eTerminateException(0);
}

// With others queued, the release passes the lock to the first of them and this thread lines up at
// the end. Throws when the process has been stopped.
void YieldLock() {
  ReleaseLock(true);
  RegainLock(true);
}

// Reached only while gYieldRequest is set.
void YieldAtBlockStart() {
  tLogoprocess* process = tOwnProcess;
  if (!process || CurrentThreadState().lockNesting != 0) return;
  // gYieldRequest counts the requests of all threads, so it may be set on account of another
  // process. If nobody waits and this process is neither paused nor stopped, it just goes on.
  if (!gInterpreterLock.HasWaiters() && process->runEvent.IsSet() &&
      !process->stopRequested.load(std::memory_order_acquire))
    return;
  YieldLock();
}

// Only for a process thread. A count of zero or less becomes 0 ms, but the lock is still released
// once so that others can run.
void SleepUnlocked(int32_t n) {
  tLogoprocess* process = tOwnProcess;
  if (!process) RaiseCode(erInternWait0);
  int64_t ms = 0;
  if (n > 0) ms = WorldServices().ElapseUnitsToMs(n);
  if (ms < 0) ms = 0;
  ReleaseLock(false);
  // Waiting on the stop event rather than plainly sleeping lets Stop end a long wait at once.
  const bool stopped = process->stopEvent.WaitFor(ms);
  RegainLock(false);
  if (stopped && gInterpreterLock.OwnedByCurrentThread()) throw eTerminateException(0);
}

// Waits until another thread has held and left the lock, the process is stopped, or the time is
// up. Outside a process it is a simple yield.
void WaitForOthersToRun(int64_t ms) {
  tLogoprocess* process = tOwnProcess;
  if (!process) {
    YieldLock();
    return;
  }
  tLogoEvent ran;
  // Registered before the release, so a thread that takes the lock right away and leaves it again
  // is not missed.
  gInterpreterLock.SetAtNextLeave(&ran);
  ReleaseLock(true);
  tLogoEvent::WaitAny({&process->stopEvent, &ran}, ms);
  // The event lives on this stack, so its watch must go before the return. Leave sets events under
  // the same mutex and thus cannot be using it afterwards.
  gInterpreterLock.ForgetLeaveWatch(&ran);
  RegainLock(true);
}

// =============================================================================================
// Events.

struct tLogoEvent::tListener {
  std::mutex mutex;
  std::condition_variable cv;
  // Stays true until the waiter clears it, so a Set between the check of the events and the wait
  // is not lost.
  bool fired = false;
};

void tLogoEvent::Set() {
  SetForProcesses();
  // A GUI-thread wait tests its condition again at once.
  WakeGuiThread();
}

void tLogoEvent::SetForProcesses() {
  bool woke = false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // Stored before the listeners are notified, because a woken waiter looks at the events again
    // to learn which one is set.
    signalled_.store(true, std::memory_order_release);
    for (tListener* listener : listeners_) {
      std::lock_guard<std::mutex> inner(listener->mutex);
      listener->fired = true;
      listener->cv.notify_all();
      woke = true;
    }
  }
  if (woke) GuiThreadWokeAThread();
}

void tLogoEvent::Reset() {
  std::lock_guard<std::mutex> guard(mutex_);
  signalled_.store(false, std::memory_order_release);
}

int tLogoEvent::WaitAny(std::initializer_list<tLogoEvent*> events, int64_t ms) {
  return WaitAny(std::vector<tLogoEvent*>(events), ms);
}

// The lowest index wins, so the order of the events is a ranking. Null entries are skipped but
// keep their place in the numbering.
int tLogoEvent::FirstSetIn(const std::vector<tLogoEvent*>& events) {
  for (std::size_t i = 0; i < events.size(); ++i)
    if (events[i] && events[i]->IsSet()) return static_cast<int>(i);
  return -1;
}

// Returns the index of a set event, or -1 when the time runs out. Zero only polls and a negative
// time waits without limit. The event found is left set.
int tLogoEvent::WaitAny(const std::vector<tLogoEvent*>& events, int64_t ms) {
  int found = FirstSetIn(events);
  if (found >= 0 || ms == 0) return found;
  using Clock = std::chrono::steady_clock;
  const auto deadline =
      ms > 0 ? Clock::now() + std::chrono::milliseconds(ms) : Clock::time_point::max();
  tListener listener;
  for (tLogoEvent* e : events) {
    if (!e) continue;
    std::lock_guard<std::mutex> guard(e->mutex_);
    // Listening starts before the events are checked again, so a Set in between is either seen by
    // that check or recorded in fired.
    e->listeners_.push_back(&listener);
  }
  for (;;) {
    found = FirstSetIn(events);
    if (found >= 0) break;
    std::unique_lock<std::mutex> guard(listener.mutex);
    if (ms < 0) {
      listener.cv.wait(guard, [&] { return listener.fired; });
    } else if (!listener.cv.wait_until(guard, deadline, [&] { return listener.fired; })) {
      guard.unlock();
      // An event set right at the deadline still counts.
      found = FirstSetIn(events);
      break;
    }
    // Cleared before the next check. If the event has been reset meanwhile, the loop simply waits
    // again.
    listener.fired = false;
  }
  for (tLogoEvent* e : events) {
    if (!e) continue;
    // The listener is on this stack; taking each event's mutex makes sure that no SetForProcesses
    // is still working with it when it goes.
    std::lock_guard<std::mutex> guard(e->mutex_);
    auto& list = e->listeners_;
    list.erase(std::remove(list.begin(), list.end(), &listener), list.end());
  }
  return found;
}

void tmyevent::Release() {
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

// Has the form of a done callback; it uses up the reference that was counted for the callback.
void tmyevent::SetAndReleaseRoutine(void* target, void*) {
  if (target) static_cast<tmyevent*>(target)->SetAndRelease();
}

// =============================================================================================
// Ended threads wait here to be joined; whoever reaps them drops the thread's reference.

// The world's processes whose threads have ended but are not joined yet.
struct tEndedList : tStatePart {
  std::mutex lock;
  std::vector<tLogoprocess*> items;
  ~tEndedList() override { Reap(); }
  void Reap();
};

namespace {

tEndedList& Ended() { return WorldPart<tEndedList>(kPartEndedProcesses); }

}  // namespace

// =============================================================================================
// Processes.

tProcessRef::tProcessRef(tLogoprocess* p) : p_(p) {
  if (p_) p_->AddRef();
}

tProcessRef::~tProcessRef() {
  if (p_) p_->Release();
}

void tLogoprocess::Release() {
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

// Locals and ask list are taken over as they are, while code gets a reference of its own that
// ReleaseValues drops. The object is held as a plain pointer, which DetachObject compares when it
// looks for processes to stop.
tLogoprocess::tLogoprocess(const tProcessLaunch& l)
    : commander(l.commander ? l.commander : &DefaultCommander()),
      initialLocals(l.locals),
      object(l.object),
      table(l.table),
      initialAskList(l.askList),
      data(l.data),
      kind(l.kind),
      code(tlogoobject::AddRef(l.code)),
      name(l.name),
      done_(l.done) {}

tLogoprocess::~tLogoprocess() {
  // Values went at the end of the thread (under the lock); only a never started process
  // still owns its parts here.
  if (initialLocals) DestroyLocalTable(initialLocals);
  FreeAskList(initialAskList);
}

tProcessRef tLogoprocess::Create(const tProcessLaunch& launch) {
  return Launch(new tLogoprocess(launch));
}

tProcessRef tLogoprocess::Create(const std::string& name, uint32_t data, tInprocType kind,
                                 AskList* askList, tDoneCallback done, Icommander* commander,
                                 tLogoLocaltab* locals, tLogoTab* table, tlogoobject* object,
                                 tlogoobject* code) {
  return Create({.name = name,
                 .data = data,
                 .kind = kind,
                 .askList = askList,
                 .done = done,
                 .commander = commander,
                 .locals = locals,
                 .table = table,
                 .object = object,
                 .code = code});
}

tProcessRef tLogoprocess::Launch(tLogoprocess* process) {
  tProcessRef ref(process);
  ReapEndedProcesses();
  // Listed before the thread starts, so the process can be found and stopped from the beginning,
  // and its own removal cannot come before the adding.
  AllThreads().AddProcess(process);
  process->AddRef();  // the thread's, dropped once it has been joined
  try {
    process->thread_.Start([process] { process->ThreadMain(); });
  } catch (...) {
    AllThreads().RemoveProcess(process);
    process->ReleaseValues();
    // Takes back the thread's reference without the deletion test, since ref still holds one and
    // frees the process while the exception leaves.
    process->refs_.fetch_sub(1, std::memory_order_relaxed);
    throw;
  }
  return ref;
}

// Keeps gYieldRequest at one count per set mark: 1 for a stop, 2 for a pause. Pause and then Stop
// goes from marks 2 through 3 to 1, and the count from one through two back to one. A finished
// process gets no new marks, as nobody would take them back.
void tLogoprocess::SetYieldMark(uint8_t mark, bool on) {
  // Under controlLock_.
  const bool has = (yieldMarks_ & mark) != 0;
  if (on && !has && !finished.load(std::memory_order_relaxed)) {
    yieldMarks_ |= mark;
    gYieldRequest.fetch_add(1, std::memory_order_release);
  } else if (!on && has) {
    yieldMarks_ &= uint8_t(~mark);
    gYieldRequest.fetch_sub(1, std::memory_order_release);
  }
}

// Only asks: the process ends when it next checks the request. Asking twice does no harm, because
// a mark already set is not counted again.
void tLogoprocess::Stop() {
  {
    std::lock_guard<std::mutex> guard(controlLock_);
    stopRequested.store(1, std::memory_order_release);
    SetYieldMark(1, true);
    SetYieldMark(2, false);
  }
  // Wakes the process out of a sleep or an interruptible wait; runEvent ends a pause.
  stopEvent.Set();
  runEvent.Set();
}

void tLogoprocess::StopAndWait() {
  Stop();
  WaitEnd();
}

// The reference is taken while the list lock still protects the process. Once that is open, the
// process may end and be reaped before the wait is over.
void tLogoprocess::StopAndWaitUnlocking(std::recursive_mutex& listLock) {
  tProcessRef hold(this);
  Stop();
  listLock.unlock();
  WaitEnd();
}

// This wait cannot be cut short by a stop of the caller, because DetachObject must not go on while
// the process may still work for the object. It also does not throw eTerminateException, so the
// caller can count on relocking the list.
void tLogoprocess::StopAndFree(std::recursive_mutex& listLock) {
  tProcessRef hold(this);
  listLock.unlock();
  Stop();
  WaitEndUnlocked(false);
}

// Takes effect at the next yield: the mark leads the process to YieldAtBlockStart, and the reset
// runEvent then holds it in WaitWhilePaused.
void tLogoprocess::Pause() {
  std::lock_guard<std::mutex> guard(controlLock_);
  runEvent.Reset();
  SetYieldMark(2, true);
}

void tLogoprocess::Resume() {
  {
    std::lock_guard<std::mutex> guard(controlLock_);
    SetYieldMark(2, false);
  }
  runEvent.Set();
}

void tLogoprocess::WaitWhilePaused() {
  if (runEvent.IsSet()) return;
  // Tells observers that the process has really halted, not merely been asked to.
  pausedEvent.Set();
  // A stopped process never stays paused.
  tLogoEvent::WaitAny({&runEvent, &stopEvent}, -1);
  pausedEvent.Reset();
}

uint32_t tLogoprocess::WaitEnd() { return WaitEndUnlocked(); }

uint32_t tLogoprocess::WaitEndUnlocked() { return WaitEndUnlocked(true); }

// Waits with the interpreter lock released, since the process needs it to end. If interruptible, a
// stop of the calling process ends the wait with eTerminateException once the lock is back.
uint32_t tLogoprocess::WaitEndUnlocked(bool interruptible) {
  tProcessRef hold(this);
  tLogoprocess* caller = tOwnProcess;
  // A process never waits for its own end: it would wait forever.
  if (caller == this) return exitCode;
  ThreadState& state = CurrentThreadState();
  const bool held = state.lockNesting == 0 && gInterpreterLock.OwnedByCurrentThread();
  // ThreadMain passes handoffEvent before it files itself as ended. Reset under the lock and set
  // after the release, it holds the ending thread back until this one has let go.
  if (held) handoffEvent.Reset();
  ReleaseLock(false);
  if (held) handoffEvent.Set();
  bool callerStopped = false;
  if (OnGuiThread()) {
    GuiWaitUntil([this] { return endedEvent.IsSet(); });
  } else if (caller && interruptible) {
    // Index 0 is the end of the process, so an end and a stop seen together count as the end.
    callerStopped = tLogoEvent::WaitAny({&endedEvent, &caller->stopEvent}, -1) != 0;
  } else {
    endedEvent.Wait();
  }
  RegainLock(false);
  if (callerStopped && gInterpreterLock.OwnedByCurrentThread()) throw eTerminateException(0);
  return exitCode;
}

tDoneCallback tLogoprocess::DoneCallback() { return done_; }

// DetachObject and ForgetDoneTarget call this under the list lock. Once the process is off the
// list neither finds it, so DoTerminate can read done_ without that lock.
void tLogoprocess::ClearDoneCallback() { done_ = tDoneCallback{}; }

// Runs the process, then joins earlier ended threads, files itself for the next reaper and reports
// its end. It reaps before filing itself, because a thread cannot join itself.
void tLogoprocess::ThreadMain() {
  tOwnProcess = this;
  try {
    Execute();
  } catch (...) {
  }
  tOwnProcess = nullptr;
  // The waiter, if any, is waiting by now; nobody waiting finds it still set.
  handoffEvent.Wait();
  // Joins the threads that ended before this one; this one waits for the next.
  ReapEndedProcesses();
  {
    tEndedList& ended = Ended();
    std::lock_guard<std::mutex> guard(ended.lock);
    ended.items.push_back(this);
  }
  // A reaper may already have picked this process up, but its Join returns only after this thread
  // has exited, so the object is still there for this call.
  endedEvent.Set();
}

// The whole life of a process under the interpreter lock: prepare, publish the state, run until
// stopped, then withdraw everything and report the end. Failures are swallowed on the way, so the
// clean-up is reached in any case.
void tLogoprocess::Execute() {
  gInterpreterLock.Enter();
  ThreadState& state = CurrentThreadState();
  try {
    // Comes before InitThreadState, because a GUI-started process only gets its locals here.
    PrepareStart();
    InitThreadState(this, initialLocals, initialStack, initialAskList);
    // The thread state has them now; left in place, ReleaseValues would destroy them a second
    // time.
    initialLocals = nullptr;
    initialStack = nullptr;
    initialAskList = nullptr;
    if (hasAssocWindow) state.assocWindow = object;
    {
      std::lock_guard<std::recursive_mutex> guard(AllThreads().ListLock());
      publishedWhoStack = &state.whoStack;
      publishedCurrentObject = &state.currentObject;
      publishedAskList = &state.askList;
      publishedVanishedAddressee = &state.vanishedAddressee;
      state.contextTable = table;
      if (object) state.currentObject = object;
      published.store(1, std::memory_order_release);
    }
    // A process stopped before it started runs nothing.
    if (stopRequested.load(std::memory_order_acquire)) terminatedEvent.Set();
    while (!stopRequested.load(std::memory_order_acquire)) RunAndReport();
  } catch (...) {
  }

  // Ending, still under the lock.
  {
    std::lock_guard<std::recursive_mutex> guard(AllThreads().ListLock());
    // Withdrawn before DoneThreadState, under the lock DetachObject holds while it follows these
    // pointers, so nobody looks into a state that is being torn down.
    published.store(0, std::memory_order_release);
    publishedWhoStack = nullptr;
    publishedCurrentObject = nullptr;
    publishedAskList = nullptr;
    publishedVanishedAddressee = nullptr;
  }
  try {
    DoneThreadState();
  } catch (...) {
  }
  {
    std::lock_guard<std::recursive_mutex> guard(AllThreads().ListLock());
    // Out of the list nobody can clear the done callback any more.
    AllThreads().RemoveProcess(this);
  }
  ReleaseValues();
  try {
    MediaServices().FreeMusicChannel(state.music);
  } catch (...) {
  }
  {
    std::lock_guard<std::mutex> guard(controlLock_);
    // Gives the counts back to gYieldRequest, or the other processes would keep being sent to
    // yield. From finished on, SetYieldMark adds none.
    SetYieldMark(1, false);
    SetYieldMark(2, false);
    finished.store(1, std::memory_order_release);
  }
  DoTerminate();
  state.lockNesting = 0;
  gInterpreterLock.LeaveAll();
}

void tLogoprocess::DoTerminate() {
  const tDoneCallback done = done_;
  if (!done.routine) return;
  try {
    // The interpreter lock is still held here. A GUI thread waiting for that lock goes on serving
    // queued calls, so the two do not block each other.
    CallInGuiThread([this, done] { done.routine(done.target, this); });
  } catch (...) {
  }
}

// Each pointer to a value is cleared before its release, so whatever the release sets off no
// longer finds it here.
void tLogoprocess::ReleaseValues() {
  tlogoobject* value = code;
  code = nullptr;
  tlogoobject::Release(value);
  if (initialLocals) {
    DestroyLocalTable(initialLocals);
    initialLocals = nullptr;
  }
  FreeAskList(initialAskList);
}

void tLogoprocess::RunCodeOnce() {
  if (code) RunValue(code);
}

// One pass of the code. The stop request set on both ways out is what ends the loop in Execute;
// the overrides that run their own code keep to the same rule.
void tLogoprocess::Run() {
  try {
    RunCodeOnce();
  } catch (...) {
    stopRequested.store(1, std::memory_order_release);
    throw;
  }
  stopRequested.store(1, std::memory_order_release);
}

// Handles an output or stop that no procedure took. An output is an error for each kind of
// process, a bare stop only when stopIsError is set: an event handler may end with stop, but not
// with output.
void EndAtTopLevel(ThreadState& state, eOutputException* carrier, bool stopIsError) {
  tlogoobject* value = carrier ? TakeOutputValue(carrier) : TakeOutputSlot(state);
  const bool withValue = value != nullptr;
  tlogoobject::Release(value);
  state.stopFlag = 0;
  if (!withValue && !stopIsError) return;
  const tNameCode word = withValue ? BuiltinCodes().output : BuiltinCodes().stop;
  std::string text = word ? GetCodeName(word) : std::string(withValue ? "output" : "stop");
  throw eLogoException::CreateProcText(erWrongPlace, text);
}

void tLogoprocess::RunAndReport() {
  ThreadState& state = CurrentThreadState();
  // A failure while showing an error is dropped, so that it cannot replace the end of the process.
  auto report = [this](const std::exception& e) {
    try {
      commander->AbortInput();
      commander->ShowError(e);
    } catch (...) {
    }
  };
  auto place = [this](eLogoException& e) {
    tlogoobject* placeObject = object;
    // For this event the error is placed at the active tool button instead of the process's
    // object.
    if (kind == ipEvent && data && data == BuiltinCodes().onTool)
      placeObject = CoreWindowServices().ActiveToolButton();
    e.SetErrorPlace(data, placeObject, 0, kind);
  };
  // A process that ends because its addressee was destroyed says which one.
  auto terminated = [&] {
    terminatedEvent.Set();
    const tNameCode vanished = state.vanishedAddressee;
    if (!vanished) return;
    // Cleared once it is taken, so the same addressee is not reported twice.
    state.vanishedAddressee = 0;
    eLogoException e = eLogoException::CreateValueWord(erNoObject, vanished);
    place(e);
    report(e);
  };
  try {
    // The inner block turns a stray output or stop into a Logo error, which the outer handlers
    // then place and report like any other.
    try {
      Run();
    } catch (const eTerminateException&) {
      terminated();
    } catch (eOutputException* carrier) {
      // Output or stop through a descriptor reached the top level.
      EndAtTopLevel(state, carrier, kind == ipNone);
    }
    // A stop or output can also come back as a flag without an exception, so a normal return is
    // checked too.
    if (state.stopFlag == 1) EndAtTopLevel(state, nullptr, kind == ipNone);
  } catch (eLogoException& e) {
    place(e);
    report(e);
  } catch (const eTerminateException&) {
    terminated();
  } catch (const std::exception& e) {
    report(e);
  } catch (eOutputException*) {
    report(eLogoException(erWrongPlace));
  } catch (...) {
    report(eLogoException(erUnexpected));
  }
  stopRequested.store(1, std::memory_order_release);
}

// --- the kinds ---

namespace {

// A user process is named by the text of its name value.
tProcessLaunch NamedByValue(tProcessLaunch l) {
  // Without a name value the process has an empty name.
  l.name = l.nameValue ? l.nameValue->DisplayText(false) : std::string();
  return l;
}

tProcessLaunch OfKind(tProcessLaunch l, tInprocType kind) {
  l.kind = kind;
  return l;
}

}  // namespace

tLogouserProcess::tLogouserProcess(const tProcessLaunch& launch)
    : tLogoprocess(NamedByValue(launch)), nameValue(tlogoobject::AddRef(launch.nameValue)) {}

tProcessRef tLogouserProcess::Create(const tProcessLaunch& launch) {
  return Launch(new tLogouserProcess(launch));
}

void tLogouserProcess::ReleaseValues() {
  tLogoprocess::ReleaseValues();
  tlogoobject* value = nameValue;
  nameValue = nullptr;
  tlogoobject::Release(value);
}

tProcessRef tLogoForeverProcess::Create(const tProcessLaunch& launch) {
  return Launch(new tLogoForeverProcess(launch));
}

void tLogoForeverProcess::Run() {
  ThreadState& state = CurrentThreadState();
  try {
    // The loop does not test the stop request itself; a stop arrives as eTerminateException when
    // the lock is regained.
    for (;;) {
      RunCodeOnce();
      // A top-level stop or output leaves the loop; the report handles it.
      if (state.stopFlag) break;
      // Without code nothing else would yield.
      YieldCheck();
    }
  } catch (...) {
    stopRequested.store(1, std::memory_order_release);
    throw;
  }
  stopRequested.store(1, std::memory_order_release);
}

tLogoEveryProcess::tLogoEveryProcess(const tProcessLaunch& launch)
    : tLogouserProcess(OfKind(launch, ipEvery)), interval(launch.interval) {}

tProcessRef tLogoEveryProcess::Create(const tProcessLaunch& launch) {
  return Launch(new tLogoEveryProcess(launch));
}

// Runs first and sleeps afterwards, so the interval counts from the end of one run: a run of 200
// ms with an interval worth 1000 ms starts about every 1200 ms.
void tLogoEveryProcess::Run() {
  ThreadState& state = CurrentThreadState();
  try {
    for (;;) {
      RunCodeOnce();
      if (state.stopFlag) break;
      SleepUnlocked(interval);
    }
  } catch (...) {
    stopRequested.store(1, std::memory_order_release);
    throw;
  }
  stopRequested.store(1, std::memory_order_release);
}

tLogoAfterProcess::tLogoAfterProcess(const tProcessLaunch& launch)
    : tLogouserProcess(OfKind(launch, ipAfter)), interval(launch.interval) {}

tProcessRef tLogoAfterProcess::Create(const tProcessLaunch& launch) {
  return Launch(new tLogoAfterProcess(launch));
}

// A stop during the sleep throws, so the code is then not run at all.
void tLogoAfterProcess::Run() {
  try {
    SleepUnlocked(interval);
    RunCodeOnce();
  } catch (...) {
    stopRequested.store(1, std::memory_order_release);
    throw;
  }
  stopRequested.store(1, std::memory_order_release);
}

tProcessRef tToolActionProcess::Create(const tProcessLaunch& launch) {
  return Launch(new tToolActionProcess(launch));
}

// The button is let up only after a normal return; an exception from the code skips it.
void tToolActionProcess::Run() {
  tLogoprocess::Run();
  LetOneShotToolUp();
}

void tLogoprocess::LetOneShotToolUp() {
  tCoreWindowServices& windows = CoreWindowServices();
  tlogoobject* button = windows.ActiveToolButton();
  if (!button || !windows.ToolIsOneShot(button)) return;
  // The setter runs Logo code: it must not end at its first block start.
  const uint8_t saved = stopRequested.exchange(0);
  try {
    windows.SetToolDown(button, false);
  } catch (...) {
    stopRequested.store(saved);
    throw;
  }
  // After a normal Run this is 1 again, so Execute's loop ends.
  stopRequested.store(saved);
}

tProcessRef tToolPressedProcess::Create(const tProcessLaunch& launch) {
  return Launch(new tToolPressedProcess(launch));
}

void tToolPressedProcess::Run() {
  try {
    CoreWindowServices().SetActiveToolButton(nullptr);
  } catch (...) {
    stopRequested.store(1, std::memory_order_release);
    throw;
  }
  tLogoprocess::Run();
}

tLogoAssocProcess::tLogoAssocProcess(const tProcessLaunch& launch) : tLogoprocess(launch) {
  hasAssocWindow = 1;
}

tProcessRef tLogoAssocProcess::Create(const tProcessLaunch& launch) {
  return Launch(new tLogoAssocProcess(launch));
}

// Starts without object, code or locals; PrepareStart finds them on the process's own thread,
// under the interpreter lock.
tGuiStartedProcess::tGuiStartedProcess(const tGuiStart& start, tDoneCallback done)
    : tLogoprocess({.data = start.data, .kind = start.kind, .done = done}), start_(start) {}

tProcessRef tGuiStartedProcess::Create(const tGuiStart& start, tDoneCallback done) {
  return Launch(new tGuiStartedProcess(start, done));
}

void tGuiStartedProcess::PrepareStart() {
  try {
    tlogoobject* target;
    {
      std::lock_guard<std::recursive_mutex> guard(AllThreads().ListLock());
      // The target is read from the callback because DetachObject clears that when the object
      // goes; a callback still in place means the object is there.
      const tDoneCallback done = DoneCallback();
      target = done.routine ? done.forObject : nullptr;
    }
    // The object ended before the process got the lock: nothing runs.
    if (!target || !start_.resolve) return;
    std::string text;
    tlogoobject* found = start_.resolve(target, data, text);
    tLogoLocaltab* locals = tLogoLocaltab::CreateWithFrame();
    // Other threads read the name and object of a listed process under this lock, so they are
    // filled in under it too.
    std::lock_guard<std::recursive_mutex> guard(AllThreads().ListLock());
    name = std::move(text);
    object = target;
    // An empty handler becomes null, which RunCodeOnce passes over.
    code = tlogoobject::AddRef(found && !found->IsEmpty() ? found : nullptr);
    initialLocals = locals;
  } catch (...) {
    // What could not be resolved does not run; the done callback still reports the end.
  }
}

void tGuiStartedProcess::Run() {
  tLogoprocess::Run();
  if (start_.toolAction && object) LetOneShotToolUp();
}

tlogoobject* ResolveEventHandler(tlogoobject* object, uint32_t event, std::string& name) {
  name = EventProcessName(object, event);
  return WorldServices().EventHandler(object, event);
}

tcleaningthread::tcleaningthread(const std::string& aProjectName, uint8_t aRestartOptions,
                                 Icommander* commander)
    : tLogoprocess({.name = "@clean",
                    .kind = ipCleaning,
                    .commander = commander,
                    .object = WorldServices().MainWorld()}),
      projectName(aProjectName),
      restartOptions(aRestartOptions) {}

tProcessRef tcleaningthread::Create(const std::string& projectName, uint8_t restartOptions,
                                    Icommander* commander) {
  return Launch(new tcleaningthread(projectName, restartOptions, commander));
}

void tcleaningthread::Run() {
  try {
    WorldServices().RestartWorld(projectName, restartOptions);
  } catch (...) {
    stopRequested.store(1, std::memory_order_release);
    throw;
  }
  stopRequested.store(1, std::memory_order_release);
}

// --- helpers ---

tLogoprocess* CurrentProcess() { return tOwnProcess; }

// A world that ends joins what its last processes left too.
void tEndedList::Reap() {
  std::vector<tLogoprocess*> batch;
  {
    // Taken out in one move and joined outside the lock, so that threads ending meanwhile can
    // still file themselves.
    std::lock_guard<std::mutex> guard(lock);
    batch.swap(items);
  }
  for (tLogoprocess* process : batch) {
    // Joined before the release, which may delete the process together with its thread object.
    process->thread_.Join();
    process->Release();
  }
}

void ReapEndedProcesses() { Ended().Reap(); }

// The process is only tested for null: with one the routine goes to the main thread, without one
// it runs right here.
void SyncCall(tLogoprocess* thread, void (*routine)(void* object), void* object) {
  if (thread)
    RunInMainThread(routine, object);
  else
    routine(object);
}

void InitProcesses() { AllThreads(); }

// The processes are asked to stop but not waited for. The streams are flushed by hand because
// quick_exit runs neither static destructors nor atexit handlers.
void QuickExitProgram(int code) {
  AllThreads().KillAll();
  std::fflush(nullptr);
  std::quick_exit(code);
}
