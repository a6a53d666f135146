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
// Rounds half away from zero; NaN gives 0 and the result is clamped to the 32-bit range.
int32_t RoundHalfAwayInt(treal x);
// Sum clamped to the 32-bit range, so corner arithmetic on extreme inputs cannot wrap.
int32_t ClampedAdd(int64_t a, int64_t b);
