// The random generator behind "any" words, fractional truth values and random.
#pragma once
#include <cstdint>

// Uniform integer 0..n-1 (n >= 1).
uint32_t LogoRandomBelow(uint32_t n);
// Uniform real in [0, 1).
double LogoRandomReal();
void LogoRandomize(uint64_t seed);
