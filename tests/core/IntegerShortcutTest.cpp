// The integer shortcut with its operands in each of the places its callers hold them.
#include <gtest/gtest.h>

#include <string>

#include "core/processes/ThreadState.h"
#include "core/tables/IntegerShortcut.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"

namespace {

struct tCase {
  uint8_t op;
  int32_t a, b;
  const char* result;  // nil: the routine must run
};
const tCase kCases[] = {
    {kFastAdd, 2, 3, "5"},
    {kFastSub, 2, 3, "-1"},
    {kFastMul, -4, 3, "-12"},
    {kFastLess, 2, 3, "true"},
    {kFastGreater, 2, 3, "false"},
    {kFastLessOrEqual, 3, 3, "true"},
    {kFastGreaterOrEqual, 2, 3, "false"},
    {kFastEqual, 3, 3, "true"},
    {kFastNotEqual, 3, 3, "false"},
    {kFastAdd, 2147483647, 1, nullptr},
    {kFastSub, -2147483647 - 1, 1, nullptr},
    {kFastMul, 65536, 65536, nullptr},
    {kFastNone, 2, 3, nullptr},
};

class IntegerShortcutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ThreadState& ts = CurrentThreadState();
    savedStack_ = ts.valueStack;
    ts.valueStack = &stack_;
    ts.process = reinterpret_cast<tLogoprocess*>(1);  // the pools serve process threads only
    FillValuePools();
  }
  void TearDown() override {
    ThreadState& ts = CurrentThreadState();
    stack_.Clear();
    ts.valueStack = savedStack_;
    ts.process = nullptr;
  }
  // Two operands kept alive by the test, placed on the stack as the caller holds them.
  template <tStackedOperands kStacked>
  bool Run(uint8_t op, tlogoobject* a, tlogoobject* b) {
    stack_.Push(marker_.get());  // what lies below must stay
    if constexpr (kStacked != tStackedOperands::kNone) stack_.Push(a);
    if constexpr (kStacked == tStackedOperands::kBoth) stack_.Push(b);
    return IntegerShortcut<kStacked>(CurrentThreadState(), op, a, b);
  }
  std::string Top() const { return stack_.Top() ? stack_.Top()->DisplayText(true) : "nil"; }

  // Every case with the stack holding that many of the operands.
  template <tStackedOperands kStacked>
  void Check(int32_t stacked) {
    for (const tCase& c : kCases) {
      tRefHolder a(NewLogoIntUnpooled(c.a)), b(NewLogoIntUnpooled(c.b));
      const bool done = Run<kStacked>(c.op, a.get(), b.get());
      const std::string what = "operation " + std::to_string(c.op) + " of " +
                               std::to_string(c.a) + " and " + std::to_string(c.b) + ", " +
                               std::to_string(stacked) + " on the stack";
      EXPECT_EQ(done, c.result != nullptr) << what;
      if (done) {
        // The result alone stands where the stacked operands stood.
        ASSERT_EQ(stack_.count, 2) << what;
        EXPECT_EQ(Top(), c.result) << what;
        EXPECT_EQ(stack_.Top()->RefCount(), 1) << what;
        EXPECT_EQ(stack_.Top()->poolBorn, 1) << what;  // from the pool of a process thread
      } else {
        // Nothing changed: the routine finds its inputs as they were.
        ASSERT_EQ(stack_.count, 1 + stacked) << what;
        if (stacked == 2) {
          EXPECT_EQ(stack_.Peek(0), b.get()) << what;
        }
        if (stacked >= 1) {
          EXPECT_EQ(stack_.Peek(stacked - 1), a.get()) << what;
        }
      }
      // The stack's references of the operands went with them; the test's remain.
      stack_.DropTo(1);
      EXPECT_EQ(a.get()->RefCount(), 1) << what;
      EXPECT_EQ(b.get()->RefCount(), 1) << what;
      EXPECT_EQ(Top(), "below") << what;
      stack_.DropTo(0);
    }
  }

  tLogoStack stack_{16};
  tRefHolder marker_{NewLogoString("below")};
  tLogoStack* savedStack_ = nullptr;
};

TEST_F(IntegerShortcutTest, EveryOperationWhereverTheStackHoldsTheOperands) {
  Check<tStackedOperands::kNone>(0);
  Check<tStackedOperands::kLeft>(1);
  Check<tStackedOperands::kBoth>(2);
}

TEST_F(IntegerShortcutTest, OtherClassesAndLoneOperandsAreLeftToTheRoutine) {
  tRefHolder two(NewLogoIntUnpooled(2)), real(NewLogoReal(1.5)), text(NewLogoString("3"));
  EXPECT_FALSE(Run<tStackedOperands::kBoth>(kFastAdd, two.get(), real.get()));
  stack_.DropTo(0);
  EXPECT_FALSE(Run<tStackedOperands::kNone>(kFastAdd, text.get(), two.get()));
  stack_.DropTo(0);
  // Of a call's inputs only integers take the shortcut, and two are needed.
  stack_.Push(two.get());
  EXPECT_FALSE(IntegerShortcutOnStack(CurrentThreadState(), kFastAdd));
  stack_.Push(nullptr);
  EXPECT_FALSE(IntegerShortcutOnStack(CurrentThreadState(), kFastAdd));
  EXPECT_EQ(stack_.count, 2);
}

TEST_F(IntegerShortcutTest, AnOperandThatOnlyTheStackHeldGoesBackToItsPool) {
  const uint8_t before = gWordBoxes.freeInts;
  stack_.Push(NewLogoInt(20));
  stack_.Push(NewLogoInt(22));
  EXPECT_EQ(gWordBoxes.freeInts, before - 2);
  ASSERT_TRUE(IntegerShortcutOnStack(CurrentThreadState(), kFastAdd));
  EXPECT_EQ(Top(), "42");
  EXPECT_EQ(stack_.count, 1);
  // Two operands back, one result out.
  EXPECT_EQ(gWordBoxes.freeInts, before - 1);
}

}  // namespace
