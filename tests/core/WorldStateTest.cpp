/*
 * Checks that worlds build their parts lazily, keep them apart and destroy them, and that the
 * current world follows the innermost live binding. Parts are tracked through a shared live count,
 * bindings by comparing addresses.
 */
#include <gtest/gtest.h>

#include "core/processes/LogoThread.h"
#include "core/processes/ThreadState.h"
#include "core/support/ThreadRecord.h"

namespace {

// A part that counts how many of its kind are alive.
struct tCountingPart : tStatePart {
  static inline int alive = 0;
  int value = 0;
  tCountingPart() { ++alive; }
  ~tCountingPart() override { --alive; }
};

constexpr uint8_t kTestPart = kStatePartCount - 1;

}  // namespace

TEST(WorldStateTest, EachWorldMakesItsOwnPartsOnFirstUseAndEndsThem) {
  {
    tWorldState a, b;
    // Declaring two worlds builds no part; the first Part call on each does, so the count goes
    // from 0 to 2.
    EXPECT_EQ(tCountingPart::alive, 0);
    a.Part<tCountingPart>(kTestPart).value = 1;
    b.Part<tCountingPart>(kTestPart).value = 2;
    EXPECT_EQ(tCountingPart::alive, 2);
    EXPECT_EQ(&a.Part<tCountingPart>(kTestPart), &a.Part<tCountingPart>(kTestPart));
    EXPECT_EQ(a.Part<tCountingPart>(kTestPart).value, 1);
    EXPECT_EQ(b.Part<tCountingPart>(kTestPart).value, 2);
  }
  EXPECT_EQ(tCountingPart::alive, 0);
}

TEST(WorldStateTest, AThreadUsesItsBoundWorldElseTheProgramsAndItsThreadsInheritIt) {
  EXPECT_EQ(&CurrentWorld(), &ProgramWorld());
  tWorldState own;
  {
    tWorldBinding bound(own);
    EXPECT_EQ(&CurrentWorld(), &own);
    tWorldState* seen = nullptr;
    // The lambda writes a local by reference and the next line reads it, so the call must finish
    // the lambda before returning.
    RunOnLogoThread([&] { seen = &CurrentWorld(); });
    EXPECT_EQ(seen, &own);
    {
      tWorldState inner;
      // Declared after inner, so the binding ends first, while its world still exists.
      tWorldBinding again(inner);
      EXPECT_EQ(&CurrentWorld(), &inner);
    }
    EXPECT_EQ(&CurrentWorld(), &own);
  }
  EXPECT_EQ(&CurrentWorld(), &ProgramWorld());
  tWorldState* seen = nullptr;
  RunOnLogoThread([&] { seen = &CurrentWorld(); });
  EXPECT_EQ(seen, &ProgramWorld());
}
