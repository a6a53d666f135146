// Arithmetic and mathematics of the word classes: 32-bit integers that continue in 80-bit
// reals when a result does not fit, reals checked after every operation.
#include "core/prims/LogoListPrims.h"
#include "core/prims/LogoWordPrims.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/errors/Errors.h"
#include "core/eval/Evaluator.h"
#include "core/support/LogoRandom.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"


namespace {

constexpr treal kDegToRad = 0.017453292519943295;
constexpr treal kRadToDeg = 57.29577951308232;
// From this magnitude on, in radians, the trigonometric methods answer 0 without calling the
// library.
constexpr treal kTwoPow63 = 9223372036854775808.0L;

// The receiver as a number: integer and integer text, or real and real text.
struct tNum {
  // Selects which value field counts: i when true, r when false.
  bool isInt = false;
  // Remembers that the number came from text, because Int, Round and Random treat text differently
  // from real number objects.
  bool isText = false;
  int32_t i = 0;
  treal r = 0;
  treal Real() const { return isInt ? treal(i) : r; }
};

// Common entry for the receiver's side of arithmetic: dispatches on the stored kind and raises
// erExpectNumber for everything that is neither a number nor numeric text.
tNum ReadReceiver(tLogoWord* w) {
  tNum n;
  switch (w->valueKind) {
    case vkInt:
      n.isInt = true;
      n.i = static_cast<tLogoInt*>(w)->value;
      return n;
    case vkReal:
      n.r = static_cast<tLogoReal*>(w)->value;
      return n;
    case vkString: {
      auto* sv = static_cast<tLogoString*>(w);
      // An "any" word is no number as a receiver, only as an argument.
      if (sv->IsAnyWord() || !sv->IsNumber()) RaiseValue(erExpectNumber, w);
      n.isText = true;
      // Integer text is kept as an integer, so it takes the exact 32-bit path and not the real
      // one.
      if (sv->IsInteger()) {
        n.isInt = true;
        n.i = sv->AsInteger();
      } else {
        n.r = sv->AsReal();
      }
      return n;
    }
    default:
      RaiseValue(erExpectNumber, w);
  }
}

// Every real result passes here: an infinity or NaN is a floating-point fault.
treal Checked(treal x) {
  if (!std::isfinite(x)) throw eRealFault();
  return x;
}

tlogoobject* RealResult(treal x) { return NewLogoReal(Checked(x)); }

tlogoobject* NumberResult(const tNum& n) {
  return n.isInt ? static_cast<tlogoobject*>(NewLogoInt(n.i)) : RealResult(n.r);
}

enum class tOp { add, sub, mul };

// Checks after each single operation, so a long sum or product stops at the step that left the
// finite range.
treal RealOp(tOp op, treal a, treal b) {
  switch (op) {
    case tOp::add:
      return Checked(a + b);
    case tOp::sub:
      return Checked(a - b);
    case tOp::mul:
      return Checked(a * b);
  }
  return 0;
}

// False when the 32-bit result would overflow; nothing overflows before the test.
bool IntOp(tOp op, int32_t a, int32_t b, int32_t& r) {
  // The builtins return true on overflow, hence the negation. The caller may use r only after a
  // true result.
  switch (op) {
    case tOp::add:
      return !__builtin_add_overflow(a, b, &r);
    case tOp::sub:
      return !__builtin_sub_overflow(a, b, &r);
    case tOp::mul:
      return !__builtin_mul_overflow(a, b, &r);
  }
  return false;
}

// Integer arithmetic is tried only when both sides are integers. On overflow the original operands
// are computed again as reals: 2147483647 + 1 gives 2147483648, not a wrapped value.
tlogoobject* Arith(tLogoWord* w, tOp op, tlogoobject* b) {
  const tNum a = ReadReceiver(w);
  if (a.isInt) {
    if (b->IsInteger()) {
      int32_t r;
      if (IntOp(op, a.i, b->AsInteger(), r)) return NewLogoInt(r);
    }
    return RealResult(RealOp(op, treal(a.i), b->AsReal()));
  }
  return RealResult(RealOp(op, a.r, b->AsReal()));
}

// A real rounded half away from zero inside the 32-bit range; false outside (and for NaN).
bool RoundToInt32(treal x, int32_t& out) {
  // The limits are half a unit outside the integer range, because 2147483647.4 still rounds into
  // it and 2147483647.5 does not. Writing the test as a negation also sends NaN to false, ahead of
  // a cast that would be undefined.
  if (!(x > -2147483648.5L && x < 2147483647.5L)) return false;
  const treal r = x >= 0 ? std::trunc(x + 0.5L) : std::trunc(x - 0.5L);
  out = static_cast<int32_t>(r);
  return true;
}

// Both operands of div and mod as 32-bit integers, the argument first.
void DivOperands(tLogoWord* w, tlogoobject* other, int32_t& a, int32_t& b) {
  // Called only for its error: a receiver that is no number is refused before either operand is
  // converted.
  ReadReceiver(w);
  b = other->AsInteger();
  a = w->AsInteger();
  if (b == 0) throw eDivideByZero();
}

enum class tBitOp { bitAnd, bitOr, bitXor };

// Folds n stack values into acc, top first. A value is popped only after its conversion, so one
// that fails is still on the stack; with n = 0 acc comes back unchanged.
tlogoobject* BitWithStack(int32_t acc, tLogoStack& stack, int32_t n, tBitOp op) {
  for (int32_t k = 0; k < n; ++k) {
    const int32_t v = stack.Top()->AsInteger();
    stack.PopRelease();
    switch (op) {
      case tBitOp::bitAnd:
        acc &= v;
        break;
      case tBitOp::bitOr:
        acc |= v;
        break;
      case tBitOp::bitXor:
        acc ^= v;
        break;
    }
  }
  return NewLogoInt(acc);
}

// Folds in two phases that share the counter k: exact integers as long as possible, then reals for
// the rest. Once in reals it does not return to integers.
tlogoobject* OverStack(tLogoWord* w, tLogoStack& stack, int32_t n, tOp op) {
  const tNum r = ReadReceiver(w);
  int32_t k = 0;
  treal racc = 0;
  if (r.isInt) {
    int32_t acc = r.i;
    for (; k < n; ++k) {
      tlogoobject* v = stack.Top();
      int32_t next;
      // Leaves before the pop, so the value that was real or caused the overflow is still on top
      // and the second loop takes it. Starting at 2147483647 with 1 and 2 above, the reals run
      // 2147483648, then 2147483650.
      if (!v->IsInteger() || !IntOp(op, acc, v->AsInteger(), next)) break;
      acc = next;
      stack.PopRelease();
    }
    // Every value was consumed as an integer, so the result stays one. This also covers n = 0.
    if (k == n) return NewLogoInt(acc);
    racc = acc;
  } else {
    racc = r.r;
  }
  for (; k < n; ++k) {
    racc = RealOp(op, racc, stack.Top()->AsReal());
    stack.PopRelease();
  }
  return RealResult(racc);
}

// The sign of n chooses the side of zero: 5 draws from 0 to 4. Zero gives 0 without drawing.
tlogoobject* RandomBelowSigned(int32_t n) {
  if (n >= 0) return NewLogoInt(n == 0 ? 0 : static_cast<int32_t>(LogoRandomBelow(uint32_t(n))));
  // -n - 1 as unsigned covers n = -2147483648 as well.
  const uint32_t span = uint32_t(-(int64_t(n) + 1)) + 1u;
  // For n = -5 the span is 4 + 1 = 5 and the result lies between -4 and 0. The largest draw,
  // 2147483647, can still be negated.
  return NewLogoInt(-static_cast<int32_t>(LogoRandomBelow(span)));
}

// Returns an integer when the magnitude allows it and a real otherwise. Truncation takes -2.5 to
// -2, rounding takes it to -3.
tlogoobject* RoundReal(treal x, bool truncate) {
  if (std::fabs(x) <= 2147483647.0L) {
    const treal r =
        truncate ? std::trunc(x) : (x >= 0 ? std::trunc(x + 0.5L) : std::trunc(x - 0.5L));
    return NewLogoInt(static_cast<int32_t>(r));
  }
  if (truncate) return RealResult(std::trunc(x));
  return RealResult(x > 0 ? std::trunc(x + 0.5L) : std::trunc(x - 0.5L));
}

}  // namespace

// --- the root operations of every word ---

tlogoobject* tLogoWord::Plus(tlogoobject* other) { return Arith(this, tOp::add, other); }
tlogoobject* tLogoWord::Minus(tlogoobject* other) { return Arith(this, tOp::sub, other); }

tlogoobject* tLogoWord::Negate() {
  const tNum a = ReadReceiver(this);
  if (a.isInt) {
    // The one integer without a 32-bit negation; negating it as int32_t would be undefined.
    if (a.i == INT32_MIN) return RealResult(-treal(a.i));
    return NewLogoInt(-a.i);
  }
  return RealResult(-a.r);
}

// Turns numeric text into a number object, so text 12 becomes the integer 12.
tlogoobject* tLogoWord::UnaryPlus() { return NumberResult(ReadReceiver(this)); }

tlogoobject* tLogoWord::Times(tlogoobject* other) {
  // A list argument makes the list the left operand, which is allowed because the order of factors
  // does not matter: 3 times [1 2] gives [3 6].
  if (tLogoList* list = tLogoList::Cast(other)) {
    return ListTimes(list, this);
  }
  return Arith(this, tOp::mul, other);
}

tlogoobject* tLogoWord::Divide(tlogoobject* other) {
  // Number divided by list is a rotation: the receiver is the angle in degrees, so 90 with [0 1]
  // gives [1 0].
  if (tLogoList* list = tLogoList::Cast(other)) {
    return ListRotate(list, this);
  }
  // Division is done in reals even for two integers. The zero test separates 0 / 0, a real fault,
  // from division by zero.
  const treal a = ReadReceiver(this).Real();
  const treal b = other->AsReal();
  if (b == 0) {
    if (a == 0) throw eRealFault();
    throw eDivideByZero();
  }
  return RealResult(a / b);
}

tlogoobject* tLogoWord::Div(tlogoobject* other) {
  int32_t a, b;
  DivOperands(this, other, a, b);
  // The one quotient beyond 32 bits continues in reals, as the other operations do.
  if (a == INT32_MIN && b == -1) return RealResult(2147483648.0L);
  int32_t q = a / b;
  // Corrects truncation to flooring: -7 by 2 gives -3 with remainder -1, and the differing signs
  // lower it to -4.
  if (a % b != 0 && ((a < 0) != (b < 0))) --q;
  return NewLogoInt(q);
}

tlogoobject* tLogoWord::Mod(tlogoobject* other) {
  int32_t a, b;
  DivOperands(this, other, a, b);
  // Every integer is divisible by -1, and returning early avoids INT32_MIN % -1, which is
  // undefined in C++.
  if (b == -1) return NewLogoInt(0);
  int32_t m = a % b;
  // Gives the remainder the divisor's sign and keeps it consistent with Div: -7 by 2 has m = -1,
  // corrected to 1, and 2 * -4 + 1 = -7.
  if (m != 0 && ((a < 0) != (b < 0))) m += b;
  return NewLogoInt(m);
}

tlogoobject* tLogoWord::SumWithStack(tLogoStack& stack, int32_t n) {
  return OverStack(this, stack, n, tOp::add);
}

tlogoobject* tLogoWord::ProductWithStack(tLogoStack& stack, int32_t n) {
  return OverStack(this, stack, n, tOp::mul);
}

tlogoobject* tLogoWord::Random() {
  const tNum a = ReadReceiver(this);
  if (a.isInt) return RandomBelowSigned(a.i);
  int32_t n;
  // A real limit is rounded first, so 2.5 draws below 3. Out of range, text and real objects raise
  // different errors.
  if (!RoundToInt32(a.r, n)) {
    if (a.isText) RaiseValue(erNumTooBig, this);
    RaiseMinMax(this, INT32_MIN, INT32_MAX);
  }
  return RandomBelowSigned(n);
}

tlogoobject* tLogoWord::Abs() {
  const tNum a = ReadReceiver(this);
  if (a.isInt) {
    // The magnitude of the smallest integer does not fit 32 bits, so it is returned as a real.
    if (a.i == INT32_MIN) return RealResult(2147483648.0L);
    return NewLogoInt(a.i < 0 ? -a.i : a.i);
  }
  return RealResult(std::fabs(a.r));
}

tlogoobject* tLogoWord::Int() {
  const tNum a = ReadReceiver(this);
  // A genuine integer is returned as the same object; integer text yields a new integer object.
  if (a.isInt) return a.isText ? static_cast<tlogoobject*>(NewLogoInt(a.i)) : this;
  // Real text keeps a real result: text 2.7 gives the real 2, while the real 2.7 gives the integer
  // 2 through RoundReal.
  if (a.isText) return RealResult(std::trunc(a.r));
  return RoundReal(a.r, true);
}

tlogoobject* tLogoWord::Round() {
  const tNum a = ReadReceiver(this);
  if (a.isInt) return a.isText ? static_cast<tlogoobject*>(NewLogoInt(a.i)) : this;
  // Real text and real objects share this path, unlike in Int.
  return RoundReal(a.r, false);
}

tlogoobject* tLogoWord::Sin() {
  // The receiver is read with AsReal directly, without ReadReceiver's checks, and is taken in
  // degrees. Cos and Tan follow the same steps.
  const treal x = AsReal() * kDegToRad;
  if (std::fabs(x) >= kTwoPow63) return NewLogoReal(0);
  return RealResult(std::sin(x));
}

tlogoobject* tLogoWord::Cos() {
  const treal x = AsReal() * kDegToRad;
  if (std::fabs(x) >= kTwoPow63) return NewLogoReal(0);
  return RealResult(std::cos(x));
}

tlogoobject* tLogoWord::Tan() {
  const treal x = AsReal() * kDegToRad;
  // As sine and cosine: no meaningful angle is left at that size.
  if (std::fabs(x) >= kTwoPow63) return NewLogoReal(0);
  return RealResult(std::tan(x));
}

// The result is in degrees, between -90 and 90.
tlogoobject* tLogoWord::Arctan() { return RealResult(std::atan(AsReal()) * kRadToDeg); }

tlogoobject* tLogoWord::Exp() { return RealResult(std::exp(AsReal())); }

tlogoobject* tLogoWord::Ln() {
  const treal x = AsReal();
  // Both tests precede the library call so that zero and negative input raise separate errors;
  // left to the library, both would end as the same fault in Checked.
  if (x == 0) throw eDivideByZero();
  if (x < 0) throw eRealFault();
  return RealResult(std::log(x));
}

tlogoobject* tLogoWord::Sqrt() {
  const treal x = AsReal();
  if (x < 0) throw eRealFault();
  return RealResult(std::sqrt(x));
}

// Default for words without a truth value; texts and booleans define their own version below.
tlogoobject* tLogoWord::Not() { RaiseValue(erNotBool, this); }

// Default for words without integer bits, such as reals: the error states the permitted 32-bit
// range. Texts and integers define working versions below.
tlogoobject* tLogoWord::BitNot() { RaiseMinMax(this, INT32_MIN, INT32_MAX); }
tlogoobject* tLogoWord::BitAndWithStack(tLogoStack&, int32_t) {
  RaiseMinMax(this, INT32_MIN, INT32_MAX);
}
tlogoobject* tLogoWord::BitOrWithStack(tLogoStack&, int32_t) {
  RaiseMinMax(this, INT32_MIN, INT32_MAX);
}
tlogoobject* tLogoWord::BitXorWithStack(tLogoStack&, int32_t) {
  RaiseMinMax(this, INT32_MIN, INT32_MAX);
}

// --- texts ---

tlogoobject* tLogoString::Not() { return NewLogoBool(!AsBool()); }
tlogoobject* tLogoString::BitNot() { return NewLogoInt(~AsInteger()); }
// The text is converted before the first stack access, so a failing conversion leaves all operands
// on the stack.
tlogoobject* tLogoString::BitAndWithStack(tLogoStack& stack, int32_t n) {
  return BitWithStack(AsInteger(), stack, n, tBitOp::bitAnd);
}
tlogoobject* tLogoString::BitOrWithStack(tLogoStack& stack, int32_t n) {
  return BitWithStack(AsInteger(), stack, n, tBitOp::bitOr);
}
tlogoobject* tLogoString::BitXorWithStack(tLogoStack& stack, int32_t n) {
  return BitWithStack(AsInteger(), stack, n, tBitOp::bitXor);
}

// --- integers ---

tlogoobject* tLogoInt::BitNot() { return NewLogoInt(~value); }
// The stored value seeds the fold without conversion: 12 with 10 on the stack gives 8 here, 14 for
// or, and 6 for exclusive or.
tlogoobject* tLogoInt::BitAndWithStack(tLogoStack& stack, int32_t n) {
  return BitWithStack(value, stack, n, tBitOp::bitAnd);
}
tlogoobject* tLogoInt::BitOrWithStack(tLogoStack& stack, int32_t n) {
  return BitWithStack(value, stack, n, tBitOp::bitOr);
}
tlogoobject* tLogoInt::BitXorWithStack(tLogoStack& stack, int32_t n) {
  return BitWithStack(value, stack, n, tBitOp::bitXor);
}

// --- booleans ---

tlogoobject* tLogoBool::Not() { return NewLogoBool(value == 0); }
