// The random generator behind "any" words, fractional truth values and random.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

// Uniform integer 0..n-1 (n >= 1).
uint32_t LogoRandomBelow(uint32_t n);
// Uniform real in [0, 1).
double LogoRandomReal();
void LogoRandomize(uint64_t seed);

// Puts n items in random order, every order equally likely: a Fisher-Yates pass, each place
// from the last down drawing its item among those not yet placed. Linear in n.
template <class T>
void LogoShuffle(T* items, size_t n) {
  for (size_t k = n; k > 1; --k) std::swap(items[k - 1], items[LogoRandomBelow(uint32_t(k))]);
}
