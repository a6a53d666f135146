// The inline integer path of the receiver dispatch: two integer inputs of an operator that
// the integer class marks (tProcDesc::fastOp) get the result its routine would answer,
// without the routine. Used by the dispatch entry and by the evaluator's operator calls.
#pragma once
#include <cstdint>

#include "core/eval/LogoStack.h"
#include "core/processes/ThreadState.h"
#include "core/tables/Descriptors.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoWord.h"

// A result value as NewLogoInt and NewLogoBool make it, for a caller that knows whether it
// runs on a Logo process thread (only those take from the pools).
[[gnu::always_inline]] inline tLogoInt* FastNewInt(int32_t v, bool onProcess) {
  if (gFreeIntBoxes != 0 && onProcess) [[likely]] {
    tLogoInt* b = gIntBoxes[--gFreeIntBoxes];
    gIntBoxes[gFreeIntBoxes] = nullptr;
    b->value = v;
    return b;
  }
  return NewLogoIntUnpooled(v);
}
[[gnu::always_inline]] inline tLogoBool* FastNewBool(bool v, bool onProcess) {
  if (gFreeBoolBoxes != 0 && onProcess) [[likely]] {
    tLogoBool* b = gBoolBoxes[--gFreeBoolBoxes];
    gBoolBoxes[gFreeBoolBoxes] = nullptr;
    b->value = v ? 1 : 0;
    return b;
  }
  return NewLogoBoolUnpooled(v);
}

// The marked routine's result for two integers, or nil when the routine must run itself (an
// overflow continues in reals there).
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
      return FastNewBool(a < b, onProcess);
    case kFastGreater:
      return FastNewBool(a > b, onProcess);
    case kFastLessOrEqual:
      return FastNewBool(a <= b, onProcess);
    case kFastGreaterOrEqual:
      return FastNewBool(a >= b, onProcess);
    case kFastEqual:
      return FastNewBool(a == b, onProcess);
    case kFastNotEqual:
      return FastNewBool(a != b, onProcess);
    default:
      return nullptr;
  }
}
inline tlogoobject* FastIntegerResult(uint8_t op, int32_t a, int32_t b) {
  return FastIntegerResult(op, a, b, OnProcessThread());
}

// The call of a first-input dispatch descriptor under the code with the two inputs on top of
// the stack: true when done here (the inputs replaced by the result). The lookup is the one
// FindMethod makes on an integer (integers have no lookup of their own).
[[gnu::always_inline]] inline bool TryFastIntegerCall(tNameCode code, tLogoStack& s) {
  if (s.count < 2) return false;
  tlogoobject* b = s.Peek(0);
  tlogoobject* a = s.Peek(1);
  if (!a || !b || a->valueKind != vkInt || b->valueKind != vkInt || !a->table) return false;
  tTabDesc* e = a->table->Lookup(code);
  if (!e || !e->isProc) return false;
  const uint8_t op = static_cast<tProcDesc*>(e)->fastOp;
  if (op == kFastNone) return false;
  tlogoobject* r =
      FastIntegerResult(op, static_cast<tLogoInt*>(a)->value, static_cast<tLogoInt*>(b)->value);
  if (!r) return false;
  s.ReplaceTopTwo(r);
  return true;
}
