// The integer shortcut: two integer inputs of an operation the integer class marks
// (tProcDesc::fastOp) get the result its routine would answer, without the routine. One
// function for every path that takes it: the receiver dispatch entry, the evaluator's value
// calls and its operator cells, whichever of the two operands the value stack holds.
#pragma once
#include <cstdint>

#include "core/support/ThreadRecord.h"
#include "core/tables/Descriptors.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"

// A result value as NewLogoInt and NewLogoBool make it, for a caller that knows whether it
// runs on a Logo process thread (only those take from the pools).
[[gnu::always_inline]] inline tLogoInt* FastNewInt(int32_t v, bool onProcess) {
  if (gWordBoxes.freeInts != 0 && onProcess) [[likely]] {
    tLogoInt* b = gWordBoxes.ints[--gWordBoxes.freeInts];
    gWordBoxes.ints[gWordBoxes.freeInts] = nullptr;
    b->value = v;
    return b;
  }
  return NewLogoIntUnpooled(v);
}
[[gnu::always_inline]] inline tLogoBool* FastNewBool(bool v, bool onProcess) {
  if (gWordBoxes.freeBools != 0 && onProcess) [[likely]] {
    tLogoBool* b = gWordBoxes.bools[--gWordBoxes.freeBools];
    gWordBoxes.bools[gWordBoxes.freeBools] = nullptr;
    b->value = v ? 1 : 0;
    return b;
  }
  return NewLogoBoolUnpooled(v);
}

// The truth of a comparison operation (kFastLess ... kFastNotEqual) of two integers.
[[gnu::always_inline]] inline bool IntegerComparison(uint8_t op, int32_t a, int32_t b) {
  switch (op) {
    case kFastLess:
      return a < b;
    case kFastGreater:
      return a > b;
    case kFastLessOrEqual:
      return a <= b;
    case kFastGreaterOrEqual:
      return a >= b;
    case kFastEqual:
      return a == b;
    default:
      return a != b;
  }
}

// The marked routine's result for two integers, or nil when the routine must run itself (an
// overflow continues in reals there; kFastNone marks no routine).
[[gnu::always_inline]] inline tlogoobject* FastIntegerResult(uint8_t op, int32_t a, int32_t b,
                                                             bool onProcess) {
  int32_t r;
  switch (op) {
    case kFastAdd:
      return __builtin_add_overflow(a, b, &r) ? nullptr : FastNewInt(r, onProcess);
    case kFastSub:
      return __builtin_sub_overflow(a, b, &r) ? nullptr : FastNewInt(r, onProcess);
    case kFastMul:
      return __builtin_mul_overflow(a, b, &r) ? nullptr : FastNewInt(r, onProcess);
    case kFastLess:
    case kFastGreater:
    case kFastLessOrEqual:
    case kFastGreaterOrEqual:
    case kFastEqual:
    case kFastNotEqual:
      return FastNewBool(IntegerComparison(op, a, b), onProcess);
    default:
      return nullptr;
  }
}

// How many of the two operands the value stack holds when the shortcut runs (the left one
// below the right one); the others are held elsewhere (a block's constant, a binding).
enum class tStackedOperands : uint8_t { kNone, kLeft, kBoth };

// The shortcut of operation op for the operands a and b: true when done, the result then
// stands where the stacked operands stood (pushed when none did) and the stack's references
// of the operands are released. False, nothing changed, when the routine must run: another
// class, an overflow, kFastNone.
template <tStackedOperands kStacked>
[[gnu::always_inline]] inline bool IntegerShortcut(const ThreadState& state, uint8_t op,
                                                   tlogoobject* a, tlogoobject* b) {
  if (op == kFastNone) return false;
  if (a->valueKind != vkInt || b->valueKind != vkInt) return false;
  tlogoobject* r = FastIntegerResult(op, static_cast<tLogoInt*>(a)->value,
                                     static_cast<tLogoInt*>(b)->value, state.process != nullptr);
  if (!r) return false;
  tLogoStack& s = *state.valueStack;
  if constexpr (kStacked == tStackedOperands::kNone) {
    s.Push(r);
  } else {
    // The stack's slot is written before the count's add, whose rare spill is a call.
    if constexpr (kStacked == tStackedOperands::kBoth) {
      // Taken out before the releases, so no dispose ever sees a stale item in the stack.
      s.items[s.count - 2] = r;
      --s.count;
      r->AddRefOne();
      if (b->DropRefIsLast()) [[unlikely]]
        DisposeOnThread(b, state);
    } else {
      s.items[s.count - 1] = r;
      r->AddRefOne();
    }
    if (a->DropRefIsLast()) DisposeOnThread(a, state);
  }
  return true;
}

// The shortcut with both operands on top of the stack, the right one at the top.
[[gnu::always_inline]] inline bool IntegerShortcutOnStack(const ThreadState& state, uint8_t op) {
  const tLogoStack& s = *state.valueStack;
  if (s.count < 2) [[unlikely]]
    return false;
  auto* b = static_cast<tlogoobject*>(s.items[s.count - 1]);
  auto* a = static_cast<tlogoobject*>(s.items[s.count - 2]);
  if (!a || !b) return false;
  return IntegerShortcut<tStackedOperands::kBoth>(state, op, a, b);
}

// The operation the integer class marks under a name: what an integer receiver's lookup of
// a dispatch descriptor's name finds (integers have no lookup of their own).
inline uint8_t IntegerOperation(tNameCode code) {
  const tLogoTab* table = IntPrimTable();
  const tTabDesc* e = table ? table->Lookup(code) : nullptr;
  return e && e->isProc ? static_cast<const tProcDesc*>(e)->fastOp : uint8_t(kFastNone);
}

// The call of a first-input dispatch descriptor with its two inputs on top of the stack,
// carried out by the shortcut when they are integers: true when done.
[[gnu::always_inline]] inline bool IntegerShortcutOfCall(const ThreadState& state, tNameCode code) {
  const tLogoStack& s = *state.valueStack;
  if (s.count < 2) [[unlikely]]
    return false;
  // Inputs of other classes leave before the lookup.
  auto* a = static_cast<tlogoobject*>(s.items[s.count - 2]);
  if (!a || a->valueKind != vkInt) return false;
  return IntegerShortcutOnStack(state, IntegerOperation(code));
}
