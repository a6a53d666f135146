#include "core/support/GuiCall.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include <sched.h>

namespace {

struct tGuiCall {
  const std::function<void()>* routine;
  std::exception_ptr error;
  bool done = false;
  // A posted call owns its routine and itself: nobody waits for it.
  std::function<void()> owned;
  bool posted = false;
};

struct tGuiQueue {
  std::mutex lock;
  std::condition_variable work;  // the GUI thread: a call or a wake arrived
  std::condition_variable done;  // callers: some call finished
  std::deque<tGuiCall*> calls;
  bool registered = false;
  std::thread::id guiThread;
  unsigned wakeCount = 0;
  // For the GUI thread's short spin: the calls queued, and the GUI thread as the spin reads
  // it without the lock; until when the GUI thread spins (its own).
  std::atomic<size_t> queued{0};
  std::atomic<std::thread::id> spinner{};
  std::chrono::steady_clock::time_point spinUntil{};
  // The event loop the GUI thread sleeps in, if any. Its own lock: a wake or a queued call's
  // signal uses it under the lock, so its removal waits for those in flight before it goes.
  std::mutex loopLock;
  tGuiEventLoop* loop = nullptr;
};

// Never destroyed: threads abandoned at program end may still reach it.
tGuiQueue& Queue() {
  static tGuiQueue* queue = new tGuiQueue;
  return *queue;
}

void SignalCallQueued(tGuiQueue& q) {
  std::lock_guard<std::mutex> guard(q.loopLock);
  if (q.loop) q.loop->CallQueued();
}

// How long the GUI thread, having just woken a thread, looks for the call that thread will
// likely queue next before it sleeps: a sleep and a wake cost more than this on a loaded
// machine, and an answer comes within it (a process's send after its handler).
constexpr auto kAnswerSpin = std::chrono::microseconds(100);

void RunCall(tGuiCall& call) {
  try {
    (*call.routine)();
  } catch (...) {
    call.error = std::current_exception();
  }
}

}  // namespace

void RegisterGuiThread() {
  tGuiQueue& q = Queue();
  std::lock_guard<std::mutex> guard(q.lock);
  q.registered = true;
  q.guiThread = std::this_thread::get_id();
  q.spinner.store(q.guiThread);
}

void UnregisterGuiThread() {
  if (!OnGuiThread()) return;
  DrainGuiCalls();
  tGuiQueue& q = Queue();
  std::unique_lock<std::mutex> guard(q.lock);
  // Calls queued after the drain above still find the GUI thread registered: run them too.
  while (!q.calls.empty()) {
    guard.unlock();
    DrainGuiCalls();
    guard.lock();
  }
  q.registered = false;
  q.guiThread = std::thread::id();
  q.spinner.store(std::thread::id());
}

bool GuiThreadRegistered() {
  tGuiQueue& q = Queue();
  std::lock_guard<std::mutex> guard(q.lock);
  return q.registered;
}

bool OnGuiThread() {
  tGuiQueue& q = Queue();
  std::lock_guard<std::mutex> guard(q.lock);
  return q.registered && q.guiThread == std::this_thread::get_id();
}

void CallInGuiThread(const std::function<void()>& routine) {
  tGuiQueue& q = Queue();
  tGuiCall call{&routine, nullptr, false, {}, false};
  {
    std::unique_lock<std::mutex> guard(q.lock);
    if (!q.registered || q.guiThread == std::this_thread::get_id()) {
      guard.unlock();
      routine();
      return;
    }
    q.calls.push_back(&call);
    q.queued.store(q.calls.size(), std::memory_order_release);
    q.work.notify_all();
  }
  SignalCallQueued(q);
  {
    std::unique_lock<std::mutex> guard(q.lock);
    q.done.wait(guard, [&] { return call.done; });
  }
  if (call.error) std::rethrow_exception(call.error);
}

bool TryPostToGuiThread(std::function<void()>& routine) {
  tGuiQueue& q = Queue();
  {
    std::unique_lock<std::mutex> guard(q.lock);
    // Posted from the GUI thread too it waits for the next drain: never inside its caller,
    // whose locks it might take in another order.
    if (!q.registered) return false;
    auto call = std::make_unique<tGuiCall>();
    call->owned = std::move(routine);
    call->routine = &call->owned;
    call->posted = true;
    q.calls.push_back(call.release());
    q.queued.store(q.calls.size(), std::memory_order_release);
    q.work.notify_all();
  }
  SignalCallQueued(q);
  return true;
}

void PostToGuiThread(std::function<void()> routine) {
  if (TryPostToGuiThread(routine)) return;
  try {
    routine();
  } catch (...) {
  }
}

void RunInMainThread(void (*routine)(void* object), void* object) {
  CallInGuiThread([routine, object] { routine(object); });
}

int DrainGuiCalls() {
  tGuiQueue& q = Queue();
  int ran = 0;
  std::unique_lock<std::mutex> guard(q.lock);
  if (!q.registered || q.guiThread != std::this_thread::get_id()) return 0;
  while (!q.calls.empty()) {
    tGuiCall* call = q.calls.front();
    q.calls.pop_front();
    q.queued.store(q.calls.size(), std::memory_order_relaxed);
    guard.unlock();
    RunCall(*call);
    ++ran;
    if (call->posted) {
      delete call;
      guard.lock();
      continue;
    }
    guard.lock();
    call->done = true;
    q.done.notify_all();
  }
  return ran;
}

void GuiWaitUntil(const std::function<bool()>& ready) {
  tGuiQueue& q = Queue();
  bool onGui = OnGuiThread();
  for (;;) {
    if (onGui) DrainGuiCalls();
    if (ready()) return;
    std::unique_lock<std::mutex> guard(q.lock);
    unsigned seen = q.wakeCount;
    q.work.wait_for(guard, kGuiWaitSlice,
                    [&] { return q.wakeCount != seen || (onGui && !q.calls.empty()); });
  }
}

void WakeGuiThread() {
  tGuiQueue& q = Queue();
  {
    std::lock_guard<std::mutex> guard(q.lock);
    // The GUI thread itself is awake: it tests its condition when it waits next.
    if (q.registered && q.guiThread == std::this_thread::get_id()) return;
    ++q.wakeCount;
    q.work.notify_all();
  }
  std::lock_guard<std::mutex> guard(q.loopLock);
  if (q.loop) q.loop->Wake();
}

void InstallGuiEventLoop(tGuiEventLoop* loop) {
  tGuiQueue& q = Queue();
  std::lock_guard<std::mutex> guard(q.loopLock);
  q.loop = loop;
}

void GuiThreadWokeAThread() {
  tGuiQueue& q = Queue();
  if (q.spinner.load(std::memory_order_relaxed) != std::this_thread::get_id()) return;
  q.spinUntil = std::chrono::steady_clock::now() + kAnswerSpin;
}

bool GuiSpinForCalls() {
  tGuiQueue& q = Queue();
  if (q.spinner.load(std::memory_order_relaxed) != std::this_thread::get_id()) return false;
  // The window stays for the calls that follow the first.
  const auto until = q.spinUntil;
  for (unsigned turn = 1; q.queued.load(std::memory_order_acquire) == 0; ++turn) {
    if (std::chrono::steady_clock::now() >= until) {
      q.spinUntil = {};
      return false;
    }
    // Now and then the core goes to the thread woken, which may stand behind this one there.
    if (turn % 256 == 0) {
      sched_yield();
    } else {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }
  return true;
}
