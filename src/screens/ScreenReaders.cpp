/*
 * Reads points, rectangles and random ranges out of Logo values, raising a Logo error that fits
 * the part that is malformed. The readers share small list helpers that fetch an item by position
 * and insist on a number or a list. RectFromList is the most lenient: it accepts several
 * spellings, converts corners to pixels by its mode, and in mode 2 also fills empty sides and
 * sorts the corners. The others return coordinates as written, sorted only where normalising is
 * part of the job.
 */
#include "screens/ScreenReaders.h"

#include <utility>

#include "core/errors/Errors.h"
#include "core/support/LogoRandom.h"
#include "core/values/LogoList.h"
#include "world/prims/MainObj.h"

namespace {

// The n-th item (0-based) of a list whose length the caller has checked.
tlogoobject* Item(tLogoList* list, int32_t n) {
  tLogoList* cell = list;
  while (n-- > 0 && cell) cell = cell->rest;
  return cell ? cell->first : nullptr;
}

int32_t ItemInt(tLogoList* list, int32_t n) {
  tlogoobject* v = Item(list, n);
  // Item gives null past the end of the list, which must be caught before the value is used.
  if (!v) RaiseCode(erExpectNumber);
  return v->AsInteger();
}

tLogoList* AsList(tlogoobject* v) {
  tLogoList* list = tLogoList::Cast(v);
  if (!list) RaiseValue(erExpectList, v);
  return list;
}

// Converts a corner from Logo coordinates in modes 1 and 2.
void ToPixels(int mode, const tRectFrame& frame, int32_t& x, int32_t& y) {
  if (mode == 0) return;
  x = ClampedAdd(x, frame.originX);
  // Negated in 64 bits, since the negative of INT32_MIN does not fit in 32; the sum is then
  // clamped.
  y = ClampedAdd(frame.originY, -static_cast<int64_t>(y));
}

}  // namespace

tIntPoint ListToPoint(tlogoobject* v) {
  tLogoList* list = AsList(v);
  if (ListCount(list) != 2) RaiseValue(erExpectPoint, v);
  return {ItemInt(list, 0), ItemInt(list, 1)};
}

tIntPoint TwoItemPoint(tlogoobject* v) {
  tLogoList* list = tLogoList::Cast(v);
  // A value that is not a list and a wrong count raise the same error here, unlike in ListToPoint,
  // which tells them apart.
  if (!list || ListCount(list) != 2) RaiseValue(erExpectList2, v);
  return {ItemInt(list, 0), ItemInt(list, 1)};
}

// Two items are corners, four are a corner with width and height: [[10 20] [30 40]] gives 10, 20,
// 30, 40, but [10 20 30 40] gives 10, 20, 40, 60. A negative width leaves the corners reversed.
tIntRect ListToRect(tlogoobject* v) {
  tLogoList* list = AsList(v);
  switch (ListCount(list)) {
    case 2: {
      const tIntPoint a = ListToPoint(Item(list, 0));
      const tIntPoint b = ListToPoint(Item(list, 1));
      return {a.x, a.y, b.x, b.y};
    }
    case 4: {
      const int32_t x = ItemInt(list, 0), y = ItemInt(list, 1);
      const int32_t w = ItemInt(list, 2), h = ItemInt(list, 3);
      return {x, y, ClampedAdd(x, w), ClampedAdd(y, h)};
    }
    default:
      RaiseValue(erExpectRect, v);
  }
}

void NormaliseRect(tIntRect& r) {
  if (r.right < r.left) std::swap(r.left, r.right);
  if (r.bottom < r.top) std::swap(r.top, r.bottom);
}

tIntRect ListToNormalRect(tlogoobject* v) {
  tIntRect r = ListToRect(v);
  NormaliseRect(r);
  return r;
}

// The first corner is a sublist or two plain numbers; then comes nothing, a second corner as a
// sublist, or a width and height. The forms mix, as in [10 20 [30 40]], and used counts the items
// consumed so that leftovers can be rejected.
tIntRect RectFromList(tlogoobject* v, int mode, const tRectFrame& frame) {
  tLogoList* list = AsList(v);
  tIntRect r;
  const int32_t count = ListCount(list);
  if (count > 0) {
    int32_t used = 0;
    tlogoobject* first = Item(list, 0);
    if (tLogoList* corner = tLogoList::Cast(first)) {
      // Only a minimum is checked, so further items in a corner are ignored.
      if (ListCount(corner) < 2) RaiseValue(erExpectPoint, first);
      r.left = ItemInt(corner, 0);
      r.top = ItemInt(corner, 1);
      used = 1;
    } else {
      if (count < 2) RaiseValue(erExpectPoint, v);
      r.left = ItemInt(list, 0);
      r.top = ItemInt(list, 1);
      used = 2;
    }
    ToPixels(mode, frame, r.left, r.top);
    if (used == count) {
      r.right = r.left;
      r.bottom = r.top;
    } else if (tLogoList* corner = tLogoList::Cast(Item(list, used))) {
      if (ListCount(corner) < 2) RaiseValue(erExpectPoint, corner);
      r.right = ItemInt(corner, 0);
      r.bottom = ItemInt(corner, 1);
      ToPixels(mode, frame, r.right, r.bottom);
      used += 1;
    } else {
      if (count - used < 2) RaiseValue(erBadStructure, v);
      const int32_t w = ItemInt(list, used), h = ItemInt(list, used + 1);
      // Added after the conversion, so the height runs down the bitmap in each mode: with origin
      // (200,150) and mode 1, [10 20 30 40] spans 210 to 240 and 130 to 170.
      r.right = ClampedAdd(r.left, w);
      r.bottom = ClampedAdd(r.top, h);
      // One empty side collapses both, which in mode 2 makes both reach to the edge.
      if (w == 0 || r.bottom == r.top) {
        r.right = r.left;
        r.bottom = r.top;
      }
      used += 2;
    }
    if (used != count) RaiseValue(erBadStructure, v);
  }
  if (mode == 2) {
    // In a 400 by 300 frame, a lone point at pixel (50,60) becomes the rectangle from there to
    // (400,300).
    if (r.left == r.right) r.right = frame.width;
    if (r.top == r.bottom) r.bottom = frame.height;
    NormaliseRect(r);
  }
  return r;
}

// A number in the setting replaces only hi, a list of two replaces both bounds, and otherwise the
// caller's bounds stand.
int32_t RandomFromSetting(const std::string& key, int32_t lo, int32_t hi) {
  auto bound = [](tlogoobject* v, int32_t& b) {
    // A bound that is not a number keeps its default.
    if (!v || !v->IsNumber()) return;
    const int64_t n = v->AsInteger();
    b = Clamp32(n < 0 ? -n : n);
  };
  tlogoobject* setting = GetMainVar(key);
  if (setting && setting->IsNumber()) {
    bound(setting, hi);
  } else if (tLogoList* list = tLogoList::Cast(setting); list && ListCount(list) == 2) {
    bound(Item(list, 0), lo);
    bound(Item(list, 1), hi);
  }
  // Needed when a lone number lies below lo: 5 with lo = 10 gives the range 5 to 10.
  if (hi < lo) std::swap(lo, hi);
  if (lo == hi) return lo;
  // Both ends are included: 3 to 7 has span 5, and adding 0 to 4 to lo covers it.
  const int64_t span = int64_t(hi) - lo + 1;
  // The full int32_t range holds 2^32 values, a span that would become 0 if cast to uint32_t.
  if (span > int64_t(UINT32_MAX)) return Clamp32(int64_t(lo) + LogoRandomBelow(UINT32_MAX));
  return Clamp32(int64_t(lo) + LogoRandomBelow(uint32_t(span)));
}
