// Rounding reals to pixels: halves away from zero whichever way the unit itself rounds ties,
// the 32-bit range's edges, and the values that have no integer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/support/IntGeometry.h"

namespace {

TEST(IntGeometry, RoundsHalvesAwayFromZero) {
  struct tCase {
    treal x;
    int32_t rounded;
  } const cases[] = {
      {0, 0},          {0.5L, 1},       {1.5L, 2},        {2.5L, 3},
      {-0.5L, -1},     {-1.5L, -2},     {-2.5L, -3},      {2.4999999999L, 2},
      {-2.5000000001L, -3}, {-0.4L, 0}, {1e9L + 0.5L, 1000000001}, {-1e9L - 0.5L, -1000000001},
      {2147483646.5L, 2147483647},      {2147483647.4L, 2147483647},
      {2147483647.5L, 2147483647},      {1e30L, 2147483647},
      {-2147483647.5L, -2147483647 - 1}, {-2147483648.4L, -2147483647 - 1},
      {-2147483648.5L, -2147483647 - 1}, {-1e30L, -2147483647 - 1},
      {std::numeric_limits<treal>::infinity(), 2147483647},
      {-std::numeric_limits<treal>::infinity(), -2147483647 - 1},
      {std::numeric_limits<treal>::quiet_NaN(), 0},
  };
  for (const tCase& c : cases) EXPECT_EQ(RoundHalfAwayInt(c.x), c.rounded) << double(c.x);
}

TEST(IntGeometry, SumsClampToTheRange) {
  EXPECT_EQ(ClampedAdd(2147483647, 1), 2147483647);
  EXPECT_EQ(ClampedAdd(-2147483647 - 1, -1), -2147483647 - 1);
  EXPECT_EQ(ClampedAdd(5, -7), -2);
}

}  // namespace
