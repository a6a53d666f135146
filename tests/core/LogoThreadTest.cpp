#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>
#include <string>

#include "core/processes/LogoThread.h"

namespace {

// Recursion that needs far more than a default 8 MB stack: frames of 4 KB, so 100 MB of them
// stay within the call depth ThreadSanitizer follows (its shadow stack holds 65536 calls).
int Deep(int n) {
  volatile char pad[4096];
  pad[0] = static_cast<char>(n);
  if (n == 0) return pad[0];
  return Deep(n - 1) + 1 + (pad[0] & 0);
}

}  // namespace

TEST(LogoThreadTest, RunsRoutineAndJoins) {
  int value = 0;
  tLogoThread thread([&] { value = 42; });
  EXPECT_TRUE(thread.Joinable());
  thread.Join();
  EXPECT_FALSE(thread.Joinable());
  EXPECT_EQ(value, 42);
  EXPECT_EQ(thread.Exception(), nullptr);
}

TEST(LogoThreadTest, StackHasRequestedSize) {
  std::size_t size = 0;
  RunOnLogoThread([&] {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  });
  EXPECT_GE(size, kLogoThreadStackSize);
}

TEST(LogoThreadTest, DeepRecursionFitsInLargeStack) {
  int result = 0;
  // About 100 MB of frames.
  RunOnLogoThread([&] { result = Deep(25000); });
  EXPECT_EQ(result, 25000);
}

TEST(LogoThreadTest, ExceptionIsKeptAndRaisedAgain) {
  tLogoThread thread([] { throw std::runtime_error("boom"); });
  thread.Join();
  ASSERT_NE(thread.Exception(), nullptr);
  EXPECT_THROW(RunOnLogoThread([] { throw std::runtime_error("boom"); }), std::runtime_error);
}

TEST(LogoThreadTest, DestructorJoinsAndMoveTransfers) {
  int value = 0;
  {
    tLogoThread a([&] { value = 1; });
    tLogoThread b(std::move(a));
    EXPECT_FALSE(a.Joinable());
    EXPECT_TRUE(b.Joinable());
  }
  EXPECT_EQ(value, 1);
  tLogoThread c;
  EXPECT_FALSE(c.Joinable());
  c.Join();  // no-op
  c.Start([&] { value = 2; });
  EXPECT_THROW(c.Start([] {}), std::logic_error);
  c.Join();
  EXPECT_EQ(value, 2);
}
