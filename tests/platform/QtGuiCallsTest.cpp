/*
 * Checks that calls made on worker threads run on the GUI thread, here the test's main thread.
 * CallInGuiThread holds its caller until the call has run, so the main thread has to keep serving
 * calls, in WaitUntil or in an event loop, before it joins a worker. The TQtGuiCalls object is
 * made before the workers start and outlives them.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <atomic>
#include <thread>

#include "core/services/LogoDialogs.h"
#include "core/support/GuiCall.h"
#include "platform/QtGuiCalls.h"
#include "tests/platform/QtTestApp.h"

namespace {

TEST(QtGuiCallsTest, CallsDrainFromWaitsOnTheGuiThread) {
  TQtGuiCalls calls(TestApplication());
  EXPECT_TRUE(OnGuiThread());
  std::atomic<int> ran{0};
  std::atomic<bool> finished{false};
  // Needs no atomic: it is written by calls that run on this thread and read here too.
  std::thread::id ranOn;
  std::thread worker([&] {
    for (int i = 0; i < 20; ++i)
      CallInGuiThread([&] {
        ranOn = std::this_thread::get_id();
        ++ran;
      });
    finished = true;
    // The flag is set before the wake, so a wait that looks again finds it true.
    WakeGuiThread();
  });
  TQtGuiCalls::WaitUntil([&] { return finished.load(); });
  worker.join();
  EXPECT_EQ(ran.load(), 20);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(QtGuiCallsTest, QueuedCallsScheduleADrainOnTheEventLoop) {
  TQtGuiCalls calls(TestApplication());
  QEventLoop loop;
  std::atomic<int> ran{0};
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) CallInGuiThread([&] { ++ran; });
    // Posted once the fifth call has returned, so the loop cannot end with calls still to run.
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  EXPECT_EQ(ran.load(), 5);
}

// A GUI call that runs a nested event loop (a modal dialog's) still lets other threads' calls
// run inside it, and calls queued in bursts are all run.
TEST(QtGuiCallsTest, QueuedCallsRunInsideANestedEventLoop) {
  TQtGuiCalls calls(TestApplication());
  QEventLoop outer;
  std::atomic<bool> nestedRunning{false};
  std::atomic<int> ranInside{0};
  // Set, used and cleared only inside calls on the GUI thread, so a plain pointer will do.
  QEventLoop* nested = nullptr;
  std::thread opener([&] {
    CallInGuiThread([&] {
      QEventLoop loop;
      nested = &loop;
      nestedRunning = true;
      loop.exec();
      nested = nullptr;
    });
    QMetaObject::invokeMethod(&outer, "quit", Qt::QueuedConnection);
  });
  std::thread other([&] {
    while (!nestedRunning) std::this_thread::yield();
    // The quit comes after these 50 have returned. If calls were not served while the opener's
    // call is still running, nothing would end the nested loop and the test would hang.
    for (int i = 0; i < 50; ++i) CallInGuiThread([&] { ++ranInside; });
    CallInGuiThread([&] { nested->quit(); });
  });
  outer.exec();
  opener.join();
  other.join();
  EXPECT_EQ(ranInside.load(), 50);
}

TEST(QtGuiCallsTest, RegistersAndForgetsTheGuiThread) {
  {
    // The inner block ends this object's life, so the checks after it see the registration gone.
    TQtGuiCalls calls(TestApplication());
    EXPECT_EQ(TQtGuiCalls::Instance(), &calls);
    EXPECT_TRUE(GuiThreadRegistered());
    // An exception raised on the GUI thread reaches the caller on its own thread.
    std::atomic<bool> caught{false};
    std::thread worker([&] {
      try {
        CallInGuiThread([] { throw 7; });
      } catch (int) {
        caught = true;
      }
    });
    // The throw happens on this thread during the wait, yet must not leave WaitUntil here; it has
    // to surface in the worker's catch.
    TQtGuiCalls::WaitUntil([&] { return caught.load(); });
    worker.join();
    EXPECT_TRUE(caught);
  }
  EXPECT_EQ(TQtGuiCalls::Instance(), nullptr);
  EXPECT_FALSE(GuiThreadRegistered());
}

}  // namespace
