// The interpreter lock (re-entry, release nesting, arrival-order hand-over, GUI-thread waits)
// and the event class.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "core/eval/Evaluator.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/support/GuiCall.h"

namespace {

constexpr int64_t kLongWaitMs = 60000;

// Until the condition holds (bounded): for states no event announces, such as "queued".
template <class F>
bool SpinUntil(F condition) {
  // The bound counts yields, not time, so a condition that never holds ends in false instead of a
  // hang. The check after the loop catches a change made during the last yield.
  for (int i = 0; i < 6000000; ++i) {
    if (condition()) return true;
    std::this_thread::yield();
  }
  return condition();
}

TEST(ProcessLockTest, ReentersAndLeavesEveryLevel) {
  EXPECT_FALSE(gInterpreterLock.OwnedByCurrentThread());
  gInterpreterLock.Enter();
  gInterpreterLock.Enter();
  EXPECT_TRUE(gInterpreterLock.OwnedByCurrentThread());
  gInterpreterLock.Leave();
  EXPECT_TRUE(gInterpreterLock.OwnedByCurrentThread());
  gInterpreterLock.Enter();
  // Two levels are held here: two entered, one left, one entered again. LeaveAll drops them
  // together and returns their number, or 0 when the thread holds nothing.
  EXPECT_EQ(gInterpreterLock.LeaveAll(), 2);
  EXPECT_FALSE(gInterpreterLock.OwnedByCurrentThread());
  EXPECT_EQ(gInterpreterLock.LeaveAll(), 0);
  // Takes three levels at once, so it needs three single leaves before the lock is free.
  gInterpreterLock.EnterLevels(3);
  gInterpreterLock.Leave();
  gInterpreterLock.Leave();
  EXPECT_TRUE(gInterpreterLock.OwnedByCurrentThread());
  gInterpreterLock.Leave();
  EXPECT_FALSE(gInterpreterLock.OwnedByCurrentThread());
  // Leaving a lock one does not hold changes nothing.
  gInterpreterLock.Leave();
  EXPECT_FALSE(gInterpreterLock.OwnedByCurrentThread());
}

TEST(ProcessLockTest, TryEnterFailsWhileAnotherHolds) {
  // The two events pin the holder inside the lock: TryEnter runs after held is set and before done
  // lets the guard go.
  tLogoEvent held, done;
  std::thread holder([&] {
    tInterpreterLockGuard lock;
    held.Set();
    done.Wait();
  });
  ASSERT_TRUE(held.WaitFor(kLongWaitMs));
  EXPECT_FALSE(gInterpreterLock.TryEnter());
  done.Set();
  holder.join();
  ASSERT_TRUE(gInterpreterLock.TryEnter());
  EXPECT_TRUE(gInterpreterLock.TryEnter());  // re-entry
  EXPECT_EQ(gInterpreterLock.LeaveAll(), 2);
}

TEST(ProcessLockTest, OnlyTheOutermostReleaseLeavesAndTheMatchingRegainEnters) {
  ThreadState& state = CurrentThreadState();
  ASSERT_EQ(state.lockNesting, 0);
  gInterpreterLock.Enter();
  gInterpreterLock.Enter();
  // The count runs 0, -1, -2, -1, 0. Only the step from 0 to -1 gives the lock up, and only the
  // step back to 0 takes it again, with both levels.
  ReleaseLock(false);
  EXPECT_EQ(state.lockNesting, -1);
  EXPECT_FALSE(gInterpreterLock.OwnedByCurrentThread());
  // Another thread gets the lock now.
  std::atomic<bool> got{false};
  // The join below can return only if the release really freed the lock, as this thread has to
  // pass through it.
  std::thread other([&] {
    tInterpreterLockGuard lock;
    got = true;
  });
  other.join();
  EXPECT_TRUE(got);
  ReleaseLock(false);
  EXPECT_EQ(state.lockNesting, -2);
  RegainLock(false);
  EXPECT_EQ(state.lockNesting, -1);
  EXPECT_FALSE(gInterpreterLock.OwnedByCurrentThread());
  RegainLock(true);
  EXPECT_EQ(state.lockNesting, 0);
  EXPECT_TRUE(gInterpreterLock.OwnedByCurrentThread());
  // Both levels came back.
  EXPECT_EQ(gInterpreterLock.LeaveAll(), 2);
}

TEST(ProcessLockTest, ReleaseWithoutTheLockKeepsTheCountOnly) {
  ThreadState& state = CurrentThreadState();
  // Nothing is held, so the count moves to -1 and back while the regain leaves the lock untaken.
  ReleaseLock(true);
  EXPECT_EQ(state.lockNesting, -1);
  RegainLock(true);
  EXPECT_EQ(state.lockNesting, 0);
  EXPECT_FALSE(gInterpreterLock.OwnedByCurrentThread());
}

TEST(ProcessLockTest, WaitersGetTheLockInArrivalOrder) {
  std::mutex orderLock;
  std::vector<int> order;
  gInterpreterLock.Enter();
  EXPECT_EQ(gYieldRequest.load(), 0u);
  std::vector<std::thread> threads;
  for (int i = 1; i <= 3; ++i) {
    // The loop variable is captured by value, because the thread reads it only after it gets the
    // lock, when the loop has moved on.
    threads.emplace_back([&, i] {
      tInterpreterLockGuard lock;
      std::lock_guard<std::mutex> guard(orderLock);
      order.push_back(i);
    });
    // Each thread must be queued before the next one starts; otherwise the scheduler would decide
    // the arrival order.
    ASSERT_TRUE(SpinUntil([i] { return gInterpreterLock.WaiterCount() == i; }));
  }
  // Somebody waits: the holder's next block start hands over.
  EXPECT_NE(gYieldRequest.load(), 0u);
  // Must come before the joins, since the threads cannot finish while this one holds the lock.
  gInterpreterLock.Leave();
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(gYieldRequest.load(), 0u);
  EXPECT_FALSE(gInterpreterLock.HasWaiters());
}

TEST(ProcessLockTest, AYieldLetsTheWaiterInFirst) {
  std::atomic<bool> waiterRan{false};
  gInterpreterLock.Enter();
  std::thread waiter([&] {
    tInterpreterLockGuard lock;
    waiterRan = true;
  });
  // The yield proves something only once the other thread is queued, so wait for that first.
  ASSERT_TRUE(SpinUntil([] { return gInterpreterLock.HasWaiters(); }));
  EXPECT_FALSE(waiterRan);
  YieldLock();
  // Back with the lock only after the waiter had its turn.
  EXPECT_TRUE(waiterRan);
  EXPECT_TRUE(gInterpreterLock.OwnedByCurrentThread());
  gInterpreterLock.Leave();
  waiter.join();
}

TEST(ProcessLockTest, AGuiThreadWaitingForTheLockServesQueuedCalls) {
  // The two threads need each other: the holder keeps the lock until its GUI call has run, and
  // this thread wants that lock. Enter therefore has to run queued calls while it waits, or
  // neither would go on.
  RegisterGuiThread();
  tLogoEvent held;
  std::atomic<bool> ranOnGui{false};
  const std::thread::id gui = std::this_thread::get_id();
  std::thread holder([&] {
    tInterpreterLockGuard lock;
    held.Set();
    // Needs the GUI thread while holding the lock, as a process does.
    CallInGuiThread([&] { ranOnGui = std::this_thread::get_id() == gui; });
  });
  ASSERT_TRUE(held.WaitFor(kLongWaitMs));
  gInterpreterLock.Enter();
  EXPECT_TRUE(ranOnGui);
  gInterpreterLock.Leave();
  holder.join();
  UnregisterGuiThread();
}

TEST(ProcessLockTest, SleepOutsideAProcessIsAnError) {
  try {
    SleepUnlocked(1);
    FAIL() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erInternWait0);
  }
}

// --- events ---

TEST(ProcessEventTest, SetResetAndTimedWaits) {
  tLogoEvent e;
  EXPECT_FALSE(e.IsSet());
  EXPECT_FALSE(e.WaitFor(0));
  EXPECT_FALSE(e.WaitFor(5));  // nothing sets it: the wait ends by its time
  e.Set();
  EXPECT_TRUE(e.IsSet());
  EXPECT_TRUE(e.WaitFor(0));
  e.Wait();  // manual reset: stays set
  EXPECT_TRUE(e.IsSet());
  e.Reset();
  EXPECT_FALSE(e.IsSet());
  tLogoEvent initiallySet(true);
  EXPECT_TRUE(initiallySet.WaitFor(-1));
}

TEST(ProcessEventTest, WaitAnyAnswersTheFirstSetInOrder) {
  tLogoEvent a, b, c;
  EXPECT_EQ(tLogoEvent::WaitAny({&a, &b, &c}, 0), -1);
  EXPECT_EQ(tLogoEvent::WaitAny({&a, nullptr, &b}, 5), -1);
  c.Set();
  b.Set();
  // The position in the list decides, not the order of setting: c was set first, yet b is answered
  // with index 1.
  EXPECT_EQ(tLogoEvent::WaitAny({&a, &b, &c}, -1), 1);
  EXPECT_EQ(tLogoEvent::WaitAny({&c, &b}, -1), 0);
  // A null entry is skipped but keeps its place, so c is still index 1.
  EXPECT_EQ(tLogoEvent::WaitAny({nullptr, &c}, -1), 1);
}

TEST(ProcessEventTest, ASetFromAnotherThreadWakesTheWaiter) {
  for (int round = 0; round < 20; ++round) {
    tLogoEvent a, b, started;
    // Odd rounds set a and expect 0, even rounds set b and expect 1. The set may come before or
    // during the wait; the answer is the same because a set event stays set.
    std::thread setter([&] {
      started.Wait();
      (round % 2 ? a : b).Set();
    });
    started.Set();
    EXPECT_EQ(tLogoEvent::WaitAny({&a, &b}, kLongWaitMs), round % 2 ? 0 : 1);
    setter.join();
  }
}

TEST(ProcessEventTest, TheSharedEventCountsItsTwoHolders) {
  // The count starts at 2 without any AddRef. SetAndReleaseRoutine sets the event and gives up one
  // reference, so the event can still be read until the Release below, and not after it.
  auto* e = new tmyevent;
  EXPECT_EQ(e->RefCount(), 2);
  tmyevent::SetAndReleaseRoutine(e, nullptr);
  EXPECT_TRUE(e->IsSet());
  EXPECT_EQ(e->RefCount(), 1);
  e->Release();                                      // the last holder frees it
  tmyevent::SetAndReleaseRoutine(nullptr, nullptr);  // a nil target is ignored
}

}  // namespace
