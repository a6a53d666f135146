#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/errors/Errors.h"
#include "core/support/GuiCall.h"

namespace {

// A plain thread that acts as the GUI thread: it registers itself and serves the queue
// until told to stop.
class GuiThreadFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::atomic<bool> ready{false};
    gui_ = std::thread([this, &ready] {
      RegisterGuiThread();
      guiId_ = std::this_thread::get_id();
      ready = true;
      GuiWaitUntil([this] { return stop_.load(); });
      UnregisterGuiThread();
    });
    while (!ready) std::this_thread::yield();
  }
  void TearDown() override {
    stop_ = true;
    WakeGuiThread();
    gui_.join();
    EXPECT_FALSE(GuiThreadRegistered());
  }

  std::thread gui_;
  std::thread::id guiId_;
  std::atomic<bool> stop_{false};
};

}  // namespace

TEST(GuiCallTest, WithoutGuiThreadCallsAreDirect) {
  ASSERT_FALSE(GuiThreadRegistered());
  std::thread::id ranOn;
  CallInGuiThread([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_FALSE(OnGuiThread());
  EXPECT_EQ(DrainGuiCalls(), 0);
  EXPECT_THROW(CallInGuiThread([] { throw std::runtime_error("x"); }), std::runtime_error);
}

TEST(GuiCallTest, OnGuiThreadCallRunsAtOnceWithoutDraining) {
  std::thread gui([] {
    RegisterGuiThread();
    EXPECT_TRUE(OnGuiThread());
    int value = 0;
    CallInGuiThread([&] { value = 1; });
    EXPECT_EQ(value, 1);
    // Nested calls from a routine on the GUI thread are direct too.
    RunInMainThread([](void* p) { CallInGuiThread([p] { *static_cast<int*>(p) = 2; }); }, &value);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(DrainGuiCalls(), 0);
    UnregisterGuiThread();
  });
  gui.join();
}

using GuiCallQueueTest = GuiThreadFixture;

TEST_F(GuiCallQueueTest, CallFromOtherThreadRunsOnGuiThreadAndWaits) {
  std::thread::id ranOn;
  int value = 0;
  CallInGuiThread([&] {
    ranOn = std::this_thread::get_id();
    value = 7;
  });
  EXPECT_EQ(ranOn, guiId_);
  EXPECT_EQ(value, 7);  // the call has finished when it returns
  EXPECT_FALSE(OnGuiThread());
  EXPECT_EQ(DrainGuiCalls(), 0);  // not the GUI thread: nothing to do here
}

TEST_F(GuiCallQueueTest, RoutineExceptionIsRaisedAgainInCaller) {
  try {
    CallInGuiThread([] { throw eLogoException::CreateCode(erDeepAsk); });
    FAIL() << "no exception";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erDeepAsk);
  }
  // Pointer exceptions (the output carrier) cross as well.
  static int marker = 0;
  EXPECT_THROW(CallInGuiThread([] { throw &marker; }), int*);
  // The GUI thread goes on serving.
  int value = 0;
  RunInMainThread([](void* p) { *static_cast<int*>(p) = 3; }, &value);
  EXPECT_EQ(value, 3);
}

TEST_F(GuiCallQueueTest, ManyCallersAreServedOneAtATime) {
  constexpr int kThreads = 8, kCalls = 200;
  int counter = 0;  // touched only on the GUI thread
  std::atomic<int> inside{0}, overlap{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < kThreads; ++t)
    callers.emplace_back([&] {
      for (int i = 0; i < kCalls; ++i)
        CallInGuiThread([&] {
          if (inside.fetch_add(1) != 0) ++overlap;
          ++counter;
          inside.fetch_sub(1);
        });
    });
  for (auto& c : callers) c.join();
  EXPECT_EQ(counter, kThreads * kCalls);
  EXPECT_EQ(overlap.load(), 0);
}

TEST_F(GuiCallQueueTest, GuiWaitKeepsServingCallsOfTheAwaitedThread) {
  // The GUI thread waits for a worker that itself needs the GUI thread: the wait must drain.
  std::atomic<bool> workerDone{false};
  bool guiRan = false;
  CallInGuiThread([&] {
    std::thread worker([&] {
      CallInGuiThread([&] { guiRan = true; });
      workerDone = true;
      WakeGuiThread();
    });
    GuiWaitUntil([&] { return workerDone.load(); });
    worker.join();
  });
  EXPECT_TRUE(guiRan);
}

// An event loop that counts the calls it is told of.
struct tCountingEventLoop : tGuiEventLoop {
  std::atomic<int> queued{0};
  void CallQueued() override { ++queued; }
};

TEST(GuiCallTest, TheEventLoopIsToldWhenACallIsQueued) {
  tCountingEventLoop loop;
  InstallGuiEventLoop(&loop);
  std::atomic<bool> ready{false}, stop{false};
  std::thread gui([&] {
    RegisterGuiThread();
    ready = true;
    GuiWaitUntil([&] { return stop.load(); });
    UnregisterGuiThread();
  });
  while (!ready) std::this_thread::yield();
  CallInGuiThread([] {});
  InstallGuiEventLoop(nullptr);
  stop = true;
  WakeGuiThread();
  gui.join();
  EXPECT_EQ(loop.queued.load(), 1);
}

// The event loop's owner deletes it once removed: a wake still inside it holds the removal back.
TEST(GuiCallTest, RemovingTheEventLoopWaitsForAWakeInsideIt) {
  struct tSlowLoop : tGuiEventLoop {
    std::atomic<bool> inside{false}, release{false};
    void Wake() override {
      inside = true;
      while (!release) std::this_thread::yield();
    }
  } loop;
  InstallGuiEventLoop(&loop);
  std::thread waker([] { WakeGuiThread(); });
  while (!loop.inside) std::this_thread::yield();
  std::atomic<bool> removed{false};
  std::thread remover([&] {
    InstallGuiEventLoop(nullptr);
    removed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(removed.load());
  loop.release = true;
  waker.join();
  remover.join();
  EXPECT_TRUE(removed.load());
}

TEST(GuiCallTest, UnregisterRunsPendingCallsAndLaterCallsAreDirect) {
  std::atomic<bool> registered{false}, release{false};
  std::thread gui([&] {
    RegisterGuiThread();
    registered = true;
    // Does not drain until told to leave; the pending call runs during unregistration.
    while (!release) std::this_thread::yield();
    UnregisterGuiThread();
  });
  while (!registered) std::this_thread::yield();
  tCountingEventLoop loop;
  InstallGuiEventLoop(&loop);
  std::thread::id ranOn;
  std::thread caller([&] { CallInGuiThread([&] { ranOn = std::this_thread::get_id(); }); });
  std::thread::id guiId = gui.get_id();
  while (loop.queued.load() == 0) std::this_thread::yield();
  InstallGuiEventLoop(nullptr);
  release = true;
  caller.join();
  gui.join();
  EXPECT_EQ(ranOn, guiId);
  std::thread::id directOn;
  CallInGuiThread([&] { directOn = std::this_thread::get_id(); });
  EXPECT_EQ(directOn, std::this_thread::get_id());
}

// A posted call returns at once; it runs later on the GUI thread, in order with the waited-for
// calls, and is destroyed there; what it raises goes nowhere.
TEST_F(GuiCallQueueTest, PostedCallsRunInOrderOnTheGuiThreadWithoutWaiting) {
  std::atomic<bool> inside{false}, release{false};
  std::vector<int> order;  // touched on the GUI thread only
  std::thread::id postedOn;
  std::atomic<bool> destroyedOnGui{false};
  struct tNoteDestruction {
    std::thread::id gui;
    std::atomic<bool>* onGui;
    ~tNoteDestruction() { *onGui = std::this_thread::get_id() == gui; }
  };
  // The GUI thread is held in another thread's call, so the posts wait in the queue.
  std::thread holder([&] {
    CallInGuiThread([&] {
      inside = true;
      while (!release.load()) std::this_thread::yield();
      order.push_back(1);
    });
  });
  while (!inside.load()) std::this_thread::yield();
  PostToGuiThread([] { throw std::runtime_error("dropped"); });
  auto note = std::make_shared<tNoteDestruction>(tNoteDestruction{guiId_, &destroyedOnGui});
  PostToGuiThread([&, note] {
    postedOn = std::this_thread::get_id();
    order.push_back(2);
  });
  note.reset();
  release = true;
  CallInGuiThread([&] { order.push_back(3); });
  holder.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(postedOn, guiId_);
  EXPECT_TRUE(destroyedOnGui.load());
}

TEST(GuiCallTest, WithoutGuiThreadPostsRunAtOnce) {
  ASSERT_FALSE(GuiThreadRegistered());
  int value = 0;
  PostToGuiThread([&] { value = 1; });
  EXPECT_EQ(value, 1);
  PostToGuiThread([] { throw std::runtime_error("dropped"); });
}

// A try leaves the routine to its caller where no GUI thread would run it, and queues it where
// one would.
TEST(GuiCallTest, ATryToPostWithoutGuiThreadRunsNothing) {
  ASSERT_FALSE(GuiThreadRegistered());
  int value = 0;
  std::function<void()> routine = [&] { value = 1; };
  EXPECT_FALSE(TryPostToGuiThread(routine));
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(routine);
  routine();
  EXPECT_EQ(value, 1);
}

TEST_F(GuiCallQueueTest, ATryToPostIsQueuedForTheGuiThread) {
  std::atomic<bool> ran{false};
  std::thread::id ranOn;
  std::function<void()> routine = [&] {
    ranOn = std::this_thread::get_id();
    ran = true;
  };
  EXPECT_TRUE(TryPostToGuiThread(routine));
  while (!ran) std::this_thread::yield();
  EXPECT_EQ(ranOn, guiId_);
}

// On the GUI thread a post waits for the next drain: it never runs inside its caller.
TEST(GuiCallTest, APostOnTheGuiThreadWaitsForTheNextDrain) {
  std::thread gui([] {
    RegisterGuiThread();
    int value = 0;
    PostToGuiThread([&] { value = 1; });
    EXPECT_EQ(value, 0);
    EXPECT_EQ(DrainGuiCalls(), 1);
    EXPECT_EQ(value, 1);
    UnregisterGuiThread();
  });
  gui.join();
}
