// Basic types shared by the whole interpreter.
#pragma once
#include <cstdint>
#include <string>

using tNameCode = uint32_t;    // interned name; 0 is no name
using treal = long double;    // the 80-bit real of positions, headings and numbers
using tColour = uint32_t;     // red + 256*green + 65536*blue; 0x7f000000 is no colour

constexpr uint8_t kMiddleDot = 0xB7;      // language-neutral dictionary reference
constexpr uint8_t kLineBreakChar = 0xB6;  // line break inside a word
