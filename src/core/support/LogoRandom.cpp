/*
 * Draws all its numbers from one shared generator, seeded from the system on first use, so
 * reseeding affects every later draw.
 */
#include "core/support/LogoRandom.h"

#include <random>

namespace {
// Used under the interpreter lock only.
std::mt19937_64& Generator() {
  static std::mt19937_64 gen{std::random_device{}()};
  return gen;
}
}  // namespace

uint32_t LogoRandomBelow(uint32_t n) {
  // Also keeps n - 1 from wrapping at 0.
  if (n <= 1) return 0;
  return std::uniform_int_distribution<uint32_t>(0, n - 1)(Generator());
}

double LogoRandomReal() { return std::uniform_real_distribution<double>(0.0, 1.0)(Generator()); }

void LogoRandomize(uint64_t seed) { Generator().seed(seed); }
