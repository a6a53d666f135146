/*
 * Saturates 64-bit values and sums to the 32-bit range.
 */
#include "core/support/IntGeometry.h"

#include <limits>

namespace {

constexpr int64_t kMinInt = std::numeric_limits<int32_t>::min();
constexpr int64_t kMaxInt = std::numeric_limits<int32_t>::max();

}  // namespace

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(v < kMinInt ? kMinInt : v > kMaxInt ? kMaxInt : v);
}

// The 64-bit parameters keep two 32-bit operands from overflowing before the clamp.
int32_t ClampedAdd(int64_t a, int64_t b) { return Clamp32(a + b); }
