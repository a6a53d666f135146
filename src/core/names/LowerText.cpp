#include "core/names/LowerText.h"

#include <array>

#include "core/names/NameCompare.h"

namespace {

using tLowerTable = std::array<unsigned char, 256>;

// Letters both code pages share: ASCII, the accented block 0xC0-0xDE (not the multiplication
// sign) and Š, Ž with their neighbour at 0x8C.
constexpr tLowerTable SharedLower() {
  tLowerTable t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  for (int i = 'A'; i <= 'Z'; ++i) t[i] = static_cast<unsigned char>(i + 0x20);
  for (int i = 0xC0; i <= 0xDE; ++i)
    if (i != 0xD7) t[i] = static_cast<unsigned char>(i + 0x20);
  t[0x8A] = 0x9A;
  t[0x8C] = 0x9C;
  t[0x8E] = 0x9E;
  return t;
}

constexpr tLowerTable MakeLower1252() {
  tLowerTable t = SharedLower();
  t[0x9F] = 0xFF;  // Ÿ
  return t;
}

constexpr tLowerTable MakeLower1250() {
  tLowerTable t = SharedLower();
  t[0x8D] = 0x9D;  // Ť
  t[0x8F] = 0x9F;  // Ź
  t[0xA3] = 0xB3;  // Ł
  t[0xA5] = 0xB9;  // Ą
  t[0xAA] = 0xBA;  // Ş
  t[0xAF] = 0xBF;  // Ż
  t[0xBC] = 0xBE;  // Ľ
  return t;
}

constexpr tLowerTable kLower1252 = MakeLower1252();
constexpr tLowerTable kLower1250 = MakeLower1250();

}  // namespace

std::string LowerLogoText(const std::string& text) {
  const tLowerTable& table = NoAnsiNames() ? kLower1252 : kLower1250;
  std::string out(text);
  for (char& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  return out;
}
