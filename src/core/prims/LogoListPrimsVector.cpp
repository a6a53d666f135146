// Vector and curve primitives: arithmetic over number lists and point lists, geometry, curves.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/Evaluator.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/prims/LogoListPrims.h"
#include "core/services/TurtleServices.h"
#include "core/support/LogoRandom.h"
#include "core/tables/Descriptors.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoListPrimsBuild.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"


namespace {

// Degrees are the unit at every public entry here, while the C math functions take and return
// radians.
constexpr treal kRadToDeg = 57.295779513082320876798154814105170332L;
constexpr treal kDegToRad = 0.017453292519943295769236907684886127134L;

// An empty list or empty word inside a point list separates strokes, so it counts as a legal item
// there and not as a broken point.
bool IsEmptyItem(tlogoobject* v) { return v->IsEmpty() && (v->IsList() || v->IsWord()); }

// Exactly two cells, both numbers: [3 4] passes, while [3] fails on the missing rest and [3 4 5]
// on the third cell.
bool IsPoint(tlogoobject* v) {
  tLogoList* l = tLogoList::Cast(v);
  return l && l->first && l->rest && !l->rest->rest && l->first->IsNumber() &&
         l->rest->first->IsNumber();
}

// ---- one element: the word's own primitive when its table has one, else the same rules here

enum class tOp { plus, minus, times, divide, div, mod, negate, unaryPlus, random, toInt, round };

// Holds the operators whose key is interned as it stands; nullptr sends OpCode on to OpDictKey.
const char* OpKey(tOp op) {
  switch (op) {
    case tOp::plus:
      return "+";
    case tOp::minus:
      return "-";
    case tOp::times:
      return "*";
    case tOp::divide:
      return "/";
    case tOp::negate:
      return "<unary ->";
    case tOp::unaryPlus:
      return "<unary +>";
    default:
      return nullptr;
  }
}

// Holds the operations whose name goes through the language dictionary. Together with OpKey it
// covers every tOp, so a new operation needs an entry in one of the two.
const char* OpDictKey(tOp op) {
  switch (op) {
    case tOp::div:
      return "div";
    case tOp::mod:
      return "mod";
    case tOp::random:
      return "random";
    case tOp::toInt:
      return "int";
    case tOp::round:
      return "round";
    default:
      return nullptr;
  }
}

tNameCode OpCode(tOp op) {
  if (const char* k = OpKey(op)) return InternName(k);
  return GetDictNameCode(OpDictKey(op));
}

// Keeps integer results integer while they fit 32 bits and continues in reals beyond: 2147483647 +
// 1 becomes the real 2147483648.
tlogoobject* IntOrReal(int64_t v) {
  if (v >= INT32_MIN && v <= INT32_MAX) return NewLogoInt(int32_t(v));
  return NewLogoReal(treal(v));
}

// The sign of n picks the side of zero: 5 draws from 0 to 4 and -5 from -4 to 0. Zero returns at
// once without drawing. Widening before the negation keeps -2147483648 from overflowing.
int32_t SignedRandom(int32_t n) {
  if (n >= 0) return n == 0 ? 0 : int32_t(LogoRandomBelow(uint32_t(n)));
  return -int32_t(LogoRandomBelow(uint32_t(-int64_t(n))));
}

// Fallback rules for elements whose table offers no procedure. The two-input operations need a
// non-null b; the one-input ones never touch it.
tlogoobject* LocalOp(tOp op, tlogoobject* a, tlogoobject* b) {
  switch (op) {
    case tOp::plus:
    case tOp::minus:
    case tOp::times: {
      if (!a->IsNumber()) RaiseValue(erExpectNumber, a);
      // Two 32-bit operands cannot overflow a 64-bit sum, difference or product, so the range test
      // can wait for IntOrReal: 65536 * 65536 gives the real 4294967296.
      if (a->IsInteger() && b->IsInteger()) {
        const int64_t x = a->AsInteger(), y = b->AsInteger();
        const int64_t r = op == tOp::plus ? x + y : op == tOp::minus ? x - y : x * y;
        return IntOrReal(r);
      }
      const treal x = a->AsReal(), y = b->AsReal();
      return NewLogoReal(op == tOp::plus ? x + y : op == tOp::minus ? x - y : x * y);
    }
    // Division yields a real even for integers that divide evenly. A zero divisor is caught first,
    // and 0 / 0 raises a different fault from 5 / 0.
    case tOp::divide: {
      if (!a->IsNumber()) RaiseValue(erExpectNumber, a);
      const treal x = a->AsReal(), y = b->AsReal();
      if (y == 0) {
        if (x == 0) throw eRealFault();
        throw eDivideByZero();
      }
      return NewLogoReal(x / y);
    }
    case tOp::div:
    case tOp::mod: {
      if (!a->IsNumber()) RaiseValue(erExpectNumber, a);
      // The declaration order matters: the divisor is converted before the dividend.
      const int64_t y = b->AsInteger(), x = a->AsInteger();
      if (y == 0) throw eDivideByZero();
      int64_t q = x / y, r = x % y;
      // C++ truncates towards zero, and this step turns that into flooring. For -7 and 2, q = -3
      // and r = -1 become -4 and 1, so the remainder takes the divisor's sign and x = q * y + r
      // still holds.
      if (r != 0 && ((r < 0) != (y < 0))) --q, r += y;
      return IntOrReal(op == tOp::div ? q : r);
    }
    case tOp::negate:
      if (!a->IsNumber()) RaiseValue(erExpectNumber, a);
      // Widened first because -2147483648 has no 32-bit negation; IntOrReal turns that one case
      // into a real.
      if (a->IsInteger()) return IntOrReal(-int64_t(a->AsInteger()));
      return NewLogoReal(-a->AsReal());
    case tOp::unaryPlus:
      if (!a->IsNumber()) RaiseValue(erExpectNumber, a);
      if (a->IsInteger()) return NewLogoInt(a->AsInteger());
      return NewLogoReal(a->AsReal());
    case tOp::random:
      if (!a->IsNumber()) RaiseValue(erExpectNumber, a);
      return NewLogoInt(SignedRandom(a->AsInteger()));
    case tOp::toInt:
    case tOp::round: {
      if (!a->IsNumber()) RaiseValue(erExpectNumber, a);
      if (a->IsInteger()) return NewLogoInt(a->AsInteger());
      const treal x = a->AsReal();
      // The range test must come before the casts, since converting an out-of-range real to
      // int32_t is undefined. Larger magnitudes stay real, truncated or rounded half away from
      // zero.
      if (std::fabs(x) <= treal(INT32_MAX))
        return NewLogoInt(op == tOp::toInt ? int32_t(x) : int32_t(RoundHalfAway(double(x))));
      return NewLogoReal(op == tOp::toInt ? std::trunc(x)
                                          : std::trunc(x > 0 ? x + 0.5L : x - 0.5L));
    }
  }
  RaiseCode(erUnexpected);
}

// One element operation, unowned result; b is nil for the one-input operations.
struct tElementOp {
  tOp op;
  tNameCode code;
  // The name code is resolved once per list operation, so the element loop does no repeated name
  // lookup.
  explicit tElementOp(tOp o) : op(o), code(OpCode(o)) {}

  // Lets the element's own class decide first: a procedure found in its table under this code runs
  // with the element as receiver. Otherwise LocalOp computes the result.
  tlogoobject* operator()(tlogoobject* a, tlogoobject* b = nullptr) const {
    tTabDesc* e = (a->Table() && code) ? a->Table()->Lookup(code) : nullptr;
    if (e && e->isProc) {
      tLogoStack& s = CurrentValueStack();
      const int32_t n = b ? 1 : 0;
      // The second operand travels on the value stack, so n must match what was pushed: 1 with b,
      // 0 without. The result comes back on the same stack and is popped below.
      if (b) s.Push(b);
      static_cast<tProcDesc*>(e)->RunOnReceiverForValue(n, a);
      return Unowned(s.PopKeep());
    }
    return LocalOp(op, a, b);
  }
};

// Elementwise over two number lists of one length, or a number list with one number.
tLogoList* Elementwise(const tElementOp& f, tLogoList* a, tlogoobject* b) {
  // Walks both lists in step: [1 2] plus [10 20] gives [11 22], and [1 2] times 3 gives [3 6]. The
  // end of b is not tested in the loop, so callers must have compared the lengths.
  tListBuilder out;
  tLogoList* bl = tLogoList::Cast(b);
  tLogoList* bc = bl;
  for (tLogoList* c = a; c && c->first; c = c->rest) {
    out.Add(f(c->first, bl ? bc->first : b));
    if (bl) bc = bc->rest;
  }
  return out.Take();
}

// Point list A with vector or number B: each point p becomes p op B, empty items kept.
tLogoList* PointsWith(const tElementOp& f, tLogoList* points, tlogoobject* b) {
  tListBuilder out;
  for (tLogoList* c = points; c && c->first; c = c->rest) {
    // Empty items pass through to keep strokes apart: [[1 2] [] [3 4]] plus [10 20] gives [[11 22]
    // [] [13 24]]. The cast below relies on the caller having tested IsPointList.
    if (IsEmptyItem(c->first))
      out.Add(c->first);
    else
      out.Add(Elementwise(f, static_cast<tLogoList*>(c->first), b));
  }
  return out.Take();
}

// Vector A with point list B: each point q becomes A op q, empty items kept.
tLogoList* VectorWithPoints(const tElementOp& f, tLogoList* a, tLogoList* points) {
  // The vector stays the left operand, which matters for minus and divide: [10 10] minus [[1 2]]
  // gives [[9 8]].
  tListBuilder out;
  for (tLogoList* c = points; c && c->first; c = c->rest) {
    if (IsEmptyItem(c->first))
      out.Add(c->first);
    else
      out.Add(Elementwise(f, a, c->first));
  }
  return out.Take();
}

// A number list of two items, else erBadStructure naming who.
void CheckVector(tlogoobject* v, tlogoobject* who) {
  tLogoList* l = tLogoList::Cast(v);
  if (!l) RaiseValue(erBadStructure, who);
  // CountNumberList raises by itself for an empty list (erEmptyList) and for a non-number item
  // (erBadStructure), so this line decides only on a wrong count.
  if (CountNumberList(l) != 2) RaiseValue(erBadStructure, who);
}

tLogoList* PlusMinus(tOp op, tLogoList* a, tlogoobject* b) {
  tLogoList* bl = tLogoList::Cast(b);
  // A plain number is refused here, unlike in TimesDivide: a list can be scaled by a number but
  // not shifted by one.
  if (!bl) RaiseValue(erBadStructure, b);
  const tElementOp f(op);
  // Point lists are tested before number lists, because CountNumberList would reject them. If both
  // operands are point lists, CheckVector raises, since the second one is no pair of numbers.
  if (IsPointList(a)) {
    CheckVector(bl, b);
    return PointsWith(f, a, bl);
  }
  if (IsPointList(bl)) {
    CheckVector(a, a);
    return VectorWithPoints(f, a, bl);
  }
  // Number lists may have any length from one up, as long as both agree.
  const int32_t n = CountNumberList(a);
  if (CountNumberList(bl) != n) RaiseValue(erBadStructure, b);
  return Elementwise(f, a, bl);
}

tLogoList* TimesDivide(tOp op, tLogoList* a, tlogoobject* b) {
  const tElementOp f(op);
  tLogoList* bl = tLogoList::Cast(b);
  if (IsPointList(a)) {
    // A point can be scaled by one number for both coordinates or by a pair: [[2 3]] times 10
    // gives [[20 30]], times [10 100] gives [[20 300]].
    if (bl)
      CheckVector(bl, b);
    else if (!b->IsNumber())
      RaiseValue(erBadStructure, b);
    return PointsWith(f, a, b);
  }
  if (bl && IsPointList(bl)) {
    CheckVector(a, a);
    return VectorWithPoints(f, a, bl);
  }
  const int32_t n = CountNumberList(a);
  if (bl) {
    // Tested ahead of CountNumberList so that an empty second operand raises erBadStructure
    // instead of erEmptyList.
    if (bl->IsEmpty()) RaiseValue(erBadStructure, b);
    if (CountNumberList(bl) != n) RaiseValue(erBadStructure, b);
  } else if (!b->IsNumber()) {
    RaiseValue(erBadStructure, b);
  }
  return Elementwise(f, a, b);
}

tLogoList* DivMod(tOp op, tLogoList* a, tlogoobject* b) {
  // Point lists are not accepted here; as a first operand they raise erBadStructure in this count.
  const int32_t n = CountNumberList(a);
  if (tLogoList* bl = tLogoList::Cast(b)) {
    // The non-raising count gives -1 for a list with a non-number in it. As n is never negative,
    // one comparison rejects both wrong items and wrong length.
    if (bl->IsEmpty() || !bl->first || CountNumberListNoThrow(bl) != n)
      RaiseValue(erBadStructure, b);
  } else if (!b->IsNumber()) {
    RaiseValue(erBadStructure, b);
  }
  return Elementwise(tElementOp(op), a, b);
}

tLogoList* EveryItem(tOp op, tLogoList* a) {
  const tElementOp f(op);
  if (IsPointList(a)) {
    tListBuilder out;
    for (tLogoList* c = a; c && c->first; c = c->rest)
      out.Add(IsEmptyItem(c->first) ? c->first
                                    : Elementwise(f, static_cast<tLogoList*>(c->first), nullptr));
    return out.Take();
  }
  // Called only for its errors; the count is not needed.
  CountNumberList(a);
  return Elementwise(f, a, nullptr);
}

}  // namespace

// ---------------------------------------------------------------- shared checks

int32_t CountNumberListNoThrow(tLogoList* list) {
  // Returns -1 at the first non-number and 0 for an empty list, so callers that care about
  // emptiness must test it themselves.
  int32_t n = 0;
  for (tLogoList* c = list; c && c->first; c = c->rest, ++n)
    if (!c->first->IsNumber()) return -1;
  return n;
}

// Raising variant: a caller that gets a result knows the list was not empty and held only numbers.
int32_t CountNumberList(tLogoList* list) {
  if (list->IsEmpty()) RaiseValue(erEmptyList, list);
  const int32_t n = CountNumberListNoThrow(list);
  if (n < 0) RaiseValue(erBadStructure, list);
  return n;
}

bool IsPointList(tLogoList* list) {
  if (list->IsEmpty()) return false;
  // At least one real point is required: [[1 2] []] qualifies, while [[] []] does not. A single
  // item of another kind, as in [1 2] or [[1 2] 7], rejects the whole list.
  bool anyPoint = false;
  for (tLogoList* c = list; c; c = c->rest) {
    if (IsPoint(c->first))
      anyPoint = true;
    else if (!IsEmptyItem(c->first))
      return false;
  }
  return anyPoint;
}

// ---------------------------------------------------------------- arithmetic

tLogoList* ListPlus(tLogoList* a, tlogoobject* b) { return PlusMinus(tOp::plus, a, b); }
tLogoList* ListMinus(tLogoList* a, tlogoobject* b) { return PlusMinus(tOp::minus, a, b); }
tLogoList* ListTimes(tLogoList* a, tlogoobject* b) { return TimesDivide(tOp::times, a, b); }
tLogoList* ListDivide(tLogoList* a, tlogoobject* b) { return TimesDivide(tOp::divide, a, b); }
tLogoList* ListDiv(tLogoList* a, tlogoobject* b) { return DivMod(tOp::div, a, b); }
tLogoList* ListMod(tLogoList* a, tlogoobject* b) { return DivMod(tOp::mod, a, b); }
tLogoList* ListNegate(tLogoList* a) { return EveryItem(tOp::negate, a); }
tLogoList* ListUnaryPlus(tLogoList* a) { return EveryItem(tOp::unaryPlus, a); }

// Random, int and round accept flat number lists only. The count runs first for its errors, as
// Elementwise does no checking of its own.
tLogoList* ListRandom(tLogoList* a) {
  CountNumberList(a);
  return Elementwise(tElementOp(tOp::random), a, nullptr);
}
tLogoList* ListInt(tLogoList* a) {
  CountNumberList(a);
  return Elementwise(tElementOp(tOp::toInt), a, nullptr);
}
tLogoList* ListRound(tLogoList* a) {
  CountNumberList(a);
  return Elementwise(tElementOp(tOp::round), a, nullptr);
}

tlogoobject* ListLength(tLogoList* a) {
  CountNumberList(a);
  // Euclidean length over any number of items: [3 4] gives 5 and [1 2 2] gives 3.
  treal sum = 0;
  for (tLogoList* c = a; c && c->first; c = c->rest) {
    const treal v = c->first->AsReal();
    sum += v * v;
  }
  return NewLogoReal(std::sqrt(sum));
}

namespace {
// Folds the top n values of the stack into the list with one list operation, top first;
// each value is popped once it is taken.
tlogoobject* FoldStackIntoList(tLogoList* list, tLogoStack& stack, int32_t n,
                               tLogoList* (*op)(tLogoList*, tlogoobject*)) {
  // With nothing to fold, the same list object is returned after the number check, so a point list
  // raises here although it would be accepted with operands.
  if (n <= 0) {
    CountNumberList(list);
    return list;
  }
  // The accumulator holds its own reference, because results of the list operations arrive
  // unowned.
  tlogoobject* acc = tlogoobject::AddRef(list);
  try {
    for (int32_t i = 0; i < n; ++i) {
      // The holder keeps the operand referenced while the operation runs.
      tRefHolder v(stack.Top());
      // The new result is referenced before the old accumulator is released, so the order stays
      // correct even if both are one object. The operand is popped only after success; a failing
      // operation leaves it on the stack.
      tlogoobject* next = tlogoobject::AddRef(op(static_cast<tLogoList*>(acc), v.get()));
      tlogoobject::Release(acc);
      acc = next;
      stack.PopRelease();
    }
  } catch (...) {
    tlogoobject::Release(acc);
    throw;
  }
  // Hands the result over unowned, in the same form as the single list operations return theirs.
  return Unowned(acc);
}
}  // namespace

tlogoobject* ListSumN(tLogoList* list, tLogoStack& stack, int32_t n) {
  return FoldStackIntoList(list, stack, n, &ListPlus);
}

tlogoobject* ListProductN(tLogoList* list, tLogoStack& stack, int32_t n) {
  return FoldStackIntoList(list, stack, n, &ListTimes);
}

// ---------------------------------------------------------------- geometry

treal VectorDirection(treal a, treal b) {
  // Directions run clockwise from the positive second axis: (0, 1) is 0, (1, 0) is 90, (-1, 0) is
  // 270. b == 0 is handled apart to avoid the division, and the zero vector gets 0.
  if (b == 0) return a == 0 ? 0 : a < 0 ? 270 : 90;
  // Each quadrant takes the arctangent of a non-negative ratio and adds its offset: (1, 1) gives
  // 45, (-1, 1) gives 360 - 45 = 315, (1, -1) gives 135 and (-1, -1) gives 225.
  if (b > 0) return a >= 0 ? std::atan(a / b) * kRadToDeg : 360 - std::atan(-a / b) * kRadToDeg;
  return a >= 0 ? 180 - std::atan(-a / b) * kRadToDeg : std::atan(a / b) * kRadToDeg + 180;
}

// Clockwise turn from the first vector to the second. From direction 90 to direction 0 the
// difference is -90, which becomes 270.
treal AngleBetweenVectors(treal x1, treal y1, treal x2, treal y2) {
  treal d = VectorDirection(x2, y2) - VectorDirection(x1, y1);
  if (d < 0) d += 360;
  return d;
}

tlogoobject* ListVectorAngle(tLogoList* a, tlogoobject* b) {
  // The empty test and the non-raising count make every bad first operand report erBadStructure;
  // CountNumberList would report an empty one differently.
  if (a->IsEmpty() || CountNumberListNoThrow(a) != 2) RaiseValue(erBadStructure, a);
  tLogoList* bl = tLogoList::Cast(b);
  if (!bl || bl->IsEmpty() || CountNumberListNoThrow(bl) != 2) RaiseValue(erBadStructure, b);
  return NewLogoReal(AngleBetweenVectors(a->first->AsReal(), a->rest->first->AsReal(),
                                         bl->first->AsReal(), bl->rest->first->AsReal()));
}

namespace {

// Rotates clockwise, matching VectorDirection: (0, 1) turned by 90 has c = 0 and s = 1 and becomes
// (1, 0).
tLogoList* RotatePoint(tLogoList* p, treal c, treal s) {
  const treal x = p->first->AsReal(), y = p->rest->first->AsReal();
  return MakeRealPointList(x * c + y * s, y * c - x * s);
}

}  // namespace

tLogoList* ListRotate(tLogoList* list, tlogoobject* angle) {
  if (!angle->IsNumber()) RaiseValue(erBadStructure, angle);
  // Sine and cosine are computed once and shared by all points. Snapping keeps quarter turns free
  // of tiny residues.
  treal s, c;
  SnappedSinCos(angle->AsReal(), s, c);
  if (IsPointList(list)) {
    tListBuilder out;
    for (tLogoList* i = list; i && i->first; i = i->rest)
      out.Add(IsEmptyItem(i->first) ? i->first
                                    : RotatePoint(static_cast<tLogoList*>(i->first), c, s));
    return out.Take();
  }
  if (list->IsEmpty() || CountNumberListNoThrow(list) != 2) RaiseValue(erBadStructure, list);
  return RotatePoint(list, c, s);
}

namespace {

// Reads numbers one after another from a list, with the area's error rules.
struct tAreaReader {
  tLogoList* area;
  tLogoList* cursor;
  // Advances the caller's own cursor c, so one reader serves both the outer list and a nested
  // corner. Running out of items names the whole area, with an error chosen by strictness; a wrong
  // item names itself.
  int32_t Next(tLogoList*& c) {
    if (!c || !c->first) {
      if (ValueOptions().strictness > 0) RaiseValue(erEmptyList, area);
      RaiseValue(erExpectNumber, area);
    }
    tlogoobject* v = c->first;
    c = c->rest;
    if (!v->IsNumber()) RaiseValue(erExpectNumber, v);
    return v->AsInteger();
  }
};

}  // namespace

tLogoList* ListRandomPos(tLogoList* area) {
  if (area->IsEmpty()) RaiseValue(erEmptyList, area);
  tAreaReader r{area, area};
  int32_t x0, y0, x1, y1;
  tLogoList* c = area;
  // Each half of the area may be a nested pair or two loose numbers. A nested first pair moves the
  // outer cursor by one item, loose numbers by two.
  if (tLogoList* corner = tLogoList::Cast(c->first)) {
    tLogoList* k = corner;
    x0 = r.Next(k);
    y0 = r.Next(k);
    c = c->rest;
  } else {
    x0 = r.Next(c);
    y0 = r.Next(c);
  }
  if (!c || !c->first) RaiseValue(erBadStructure, area);
  if (tLogoList* corner = tLogoList::Cast(c->first)) {
    tLogoList* k = corner;
    x1 = r.Next(k);
    y1 = r.Next(k);
    c = c->rest;
  } else {
    const int64_t w = r.Next(c);
    const int64_t h = r.Next(c);
    // Loose numbers in the second half are a size, not a corner: 10 20 30 40 starts at (10, 20)
    // and ends at (40, 60). The sum is taken in 64 bits and tested before it is narrowed.
    int64_t ex = x0 + w, ey = y0 + h;
    // These two lines work as a pair: if either size is zero, both collapse, so a width of 0 with
    // a height of 50 leaves only the starting point.
    if (ex == x0) ey = y0;
    if (ey == y0) ex = x0;
    if (ex < INT32_MIN || ex > INT32_MAX || ey < INT32_MIN || ey > INT32_MAX)
      RaiseValue(erBadStructure, area);
    x1 = int32_t(ex);
    y1 = int32_t(ey);
  }
  if (c && c->first) RaiseValue(erBadStructure, area);
  // Two valid 32-bit corners can lie up to 4294967295 apart, so the spans are computed in 64 bits
  // and must fit SignedRandom's argument.
  const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
  if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX)
    RaiseValue(erBadStructure, area);
  // The far edge is excluded: x0 = 10 with dx = 30 draws from 10 to 39. The coordinates are drawn
  // in separate statements, which fixes the order in which random numbers are consumed.
  const int64_t x = x0 + int64_t(SignedRandom(int32_t(dx)));
  const int64_t y = y0 - int64_t(SignedRandom(int32_t(dy)));
  tListBuilder out;
  out.Add(IntOrReal(x));
  out.Add(IntOrReal(y));
  return out.Take();
}

// ---------------------------------------------------------------- curves

RealPoint RoundedToHundredths(RealPoint p) {
  // Rounds half away from zero on both sides: 0.125 becomes 12.5, then 13, then 0.13, and -0.125
  // becomes -0.13.
  auto r = [](treal v) {
    const treal t = v * 100;
    return std::trunc(t < 0 ? t - 0.5L : t + 0.5L) / 100;
  };
  return {r(p.x), r(p.y)};
}

void SnappedSinCos(treal degrees, treal& s, treal& c) {
  const treal r = degrees * kDegToRad;
  s = std::sin(r);
  c = std::cos(r);
  // The radian conversion is inexact, so the sine of 180 degrees would be a tiny nonzero value.
  // When one function reaches exactly 1 or -1, the other must be 0 and is set so.
  if (std::fabs(c) == 1)
    s = 0;
  else if (std::fabs(s) == 1)
    c = 0;
}

namespace {

void Emit(std::vector<RealPoint>& out, RealPoint p) {
  // Rounding comes before the comparison, so neighbours that agree to a hundredth merge into one.
  // Only the last point is compared; a curve may still return to an earlier place.
  p = RoundedToHundredths(p);
  if (!out.empty() && out.back() == p) return;
  out.push_back(p);
}

}  // namespace

// Runs a cubic Hermite curve through every input point. result is cleared first, so it must not be
// the same vector as points. One or two points are only rounded and copied.
void SmoothPoints(const std::vector<RealPoint>& points, std::vector<RealPoint>& result) {
  result.clear();
  result.reserve(1000);
  if (points.empty()) return;
  Emit(result, points[0]);
  if (points.size() == 1) return;
  if (points.size() == 2) {
    Emit(result, points[1]);
    return;
  }
  std::vector<RealPoint> p(points);
  // Equal end points mean a closed curve. The duplicate is dropped from the copy, since otherwise
  // wrapping would meet the same point twice and spoil the tangents there.
  const bool closed = p.front().x == p.back().x && p.front().y == p.back().y;
  if (closed) p.pop_back();
  const int64_t n = int64_t(p.size());
  // Supplies neighbours beyond the ends. Closed curves wrap, so -1 with n = 4 gives 3; open curves
  // clamp, so -1 gives 0 and n gives n - 1.
  auto at = [&](int64_t i) -> const RealPoint& {
    if (closed) return p[size_t(((i % n) + n) % n)];
    return p[size_t(i < 0 ? 0 : i >= n ? n - 1 : i)];
  };
  // A closed curve has one segment more, from the last kept point back to the first.
  const int64_t segments = closed ? n : n - 1;
  for (int64_t i = 0; i < segments; ++i) {
    const RealPoint& p0 = at(i);
    const RealPoint& p1 = at(i + 1);
    const RealPoint& pm = at(i - 1);
    const RealPoint& p2 = at(i + 2);
    // The tangent at a point is half the way between its two neighbours. Adjacent segments compute
    // the same tangent at their shared point, so the curve has no corner there.
    const treal m0x = (p1.x - pm.x) / 2, m0y = (p1.y - pm.y) / 2;
    const treal m1x = (p2.x - p0.x) / 2, m1y = (p2.y - p0.y) / 2;
    const treal len = std::hypot(p1.x - p0.x, p1.y - p0.y);
    // Longer segments get more samples, judged by the straight distance: 2 units use 5 steps, 50
    // units use 20.
    const int steps = len < 3 ? 5 : len < 20 ? 10 : len < 100 ? 20 : 50;
    for (int k = 0; k < steps; ++k) {
      const treal t = treal(k) / steps, t2 = t * t, t3 = t2 * t;
      // Hermite weights: at t = 0 only h00 is 1, giving p0; at t = 0.5 the end points weigh 0.5
      // each and the tangents 0.125 and -0.125.
      const treal h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t;
      const treal h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
      Emit(result, {h00 * p0.x + h10 * m0x + h01 * p1.x + h11 * m1x,
                    h00 * p0.y + h10 * m0y + h01 * p1.y + h11 * m1y});
    }
    // The loop stops before t = 1, so the end point is added directly. The next segment starts on
    // it again, and Emit drops that repeat.
    Emit(result, p1);
  }
}

tLogoList* ListSpline(tLogoList* list) {
  if (list->IsEmpty()) return new tLogoList();
  if (!IsPointList(list)) RaiseCode(erWrongPoints);
  tListBuilder out;
  std::vector<RealPoint> stroke, smooth;
  tLogoList* c = list;
  while (c) {
    while (c && IsEmptyItem(c->first)) c = c->rest;
    if (!c) break;
    stroke.clear();
    // Collects one stroke up to the next empty item; each stroke is smoothed alone, so no curve
    // bridges a gap.
    for (; c && !IsEmptyItem(c->first); c = c->rest) {
      tLogoList* pt = tLogoList::Cast(c->first);
      if (!pt || !pt->first || !pt->rest || pt->rest->rest) RaiseValue(erExpectedXY, c->first);
      stroke.push_back({pt->first->AsReal(), pt->rest->first->AsReal()});
    }
    SmoothPoints(stroke, smooth);
    // A separator is written only between strokes with output. Leading, trailing and repeated
    // empty items therefore vanish: [[0 0] [] [] [1 1]] yields one gap.
    if (!smooth.empty() && !out.Empty()) out.Add(new tLogoList());
    for (const RealPoint& p : smooth) out.Add(MakeRealPointList(p.x, p.y));
  }
  return out.Take();
}

namespace {

// Evaluates the drawing as a template, has the turtle services compile it into strokes, then lists
// their points. The flag chooses absolute positions or steps from point to point.
tLogoList* DrawingToPointList(tLogoList* drawing, bool relative) {
  tRefHolder evaluated(EvaluateTemplate(drawing));
  std::vector<tDrawingStroke> items;
  TurtleServices().CompileDrawing(static_cast<tLogoList*>(evaluated.get()),
                                  GetDictNameCode(relative ? "tovectors" : "topoints"), items);
  tListBuilder out;
  RealPoint last{0, 0};
  for (const tDrawingStroke& item : items) {
    // Skipped items leave last untouched, so they do not shift the vectors that follow.
    if ((item.kind != 2 && item.kind != 3) || item.points.empty()) continue;
    if (!out.Empty()) out.Add(new tLogoList());
    // The first vector of a stroke starts at the end of the previous listed stroke, or at the
    // origin for the first one, so the jump between strokes is kept.
    RealPoint prev = last;
    for (const RealPoint& p : item.points) {
      // The vertical axis is flipped in both forms. A first point (10, -20) gives [10 20] either
      // way; a following (15, -20) gives the vector [5 0] but the position [15 20].
      if (relative)
        out.Add(MakeRealPointList(p.x - prev.x, prev.y - p.y));
      else
        out.Add(MakeRealPointList(p.x, -p.y));
      prev = p;
    }
    last = item.points.back();
  }
  return out.Take();
}

}  // namespace

tLogoList* DrawingToPoints(tLogoList* drawing) { return DrawingToPointList(drawing, false); }
tLogoList* DrawingToVectors(tLogoList* drawing) { return DrawingToPointList(drawing, true); }
