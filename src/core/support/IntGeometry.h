// Integer points and rectangles of bitmap pixels, and the saturating rounding and sums that
// put reals and far corners on them. Shared by screens and drawing lists.
#pragma once
#include <cstdint>

#include "core/support/LogoTypes.h"

// Left, top, right, bottom in bitmap pixels; the corners stay as given unless normalised.
struct tIntRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const tIntRect&) const = default;
};

struct tIntPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const tIntPoint&) const = default;
};

// Clamped to the 32-bit range.
int32_t Clamp32(int64_t v);
// The nearest integer, ties to even, for |x| below 2^62. On x87 one store in the unit's own
// rounding: a C++ conversion would switch the unit to truncation and back for every call.
inline int64_t NearestEven(treal x) {
#if defined(__x86_64__) || defined(__i386__)
  long long n;
  __asm__("fistpll %0" : "=m"(n) : "t"(x) : "st");
  return n;
#else
  return static_cast<int64_t>(__builtin_rintl(x));
#endif
}

// Rounds half away from zero; NaN gives 0 and the result is clamped to the 32-bit range.
// Inline: transforms round every point of a shape this way.
inline int32_t RoundHalfAwayInt(treal x) {
  if (!(x > -2147483648.5L)) return x < 0 ? INT32_MIN : 0;  // below the range, or NaN
  if (x >= 2147483647.5L) return INT32_MAX;
  int64_t n = NearestEven(x);
  const treal rest = x - treal(n);  // exact
  if (rest == 0.5L && x > 0) ++n;
  if (rest == -0.5L && x < 0) --n;
  return static_cast<int32_t>(n);
}
// Sum clamped to the 32-bit range, so corner arithmetic on extreme inputs cannot wrap.
int32_t ClampedAdd(int64_t a, int64_t b);
