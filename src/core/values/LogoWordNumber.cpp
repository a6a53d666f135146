// Reading texts as numbers and printing numbers; locale-independent throughout.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

#include "core/values/LogoWord.h"

namespace {

// Turns texts into 32-bit integers or reals and prints both back as text. ReadNumberText tries the
// integer reader first and falls back to the real reader, so a decimal too big for 32 bits still
// becomes a real. The real reader splits the text itself and hands ParseDecimal a mantissa rebuilt
// with ".", so gDecimalPoint matters only when a text is taken apart and when RealToText prints.
// That variable is the one piece of shared state read here.
bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Spaces, then a signed decimal in the 32-bit range, or "$", "x", "X", "0x", "0X" and up to
// 32 bits of hexadecimal taken as two's complement; nothing after the digits.
bool ReadIntegerText(const std::string& s, int32_t& out) {
  const size_t n = s.size();
  size_t i = 0;
  while (i < n && s[i] == ' ') ++i;
  if (i >= n) return false;
  const char c = s[i];
  bool hex = false;
  if (c == '$' || c == 'x' || c == 'X') {
    hex = true;
    i += 1;
  } else if (c == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Hexadecimal takes no sign: "-$10" goes down the decimal path and fails at the "$".
  if (hex) {
    if (i >= n) return false;
    uint64_t v = 0;
    for (; i < n; ++i) {
      const int h = HexDigitValue(s[i]);
      if (h < 0) return false;
      v = v * 16 + static_cast<uint64_t>(h);
      // Checking after each digit keeps v small enough that the next multiplication cannot wrap,
      // however long the text is.
      if (v > 0xFFFFFFFFull) return false;
    }
    // "$FFFFFFFF" gives -1 and "$80000000" gives -2147483648.
    out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
  }
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    ++i;
  }
  if (i >= n) return false;
  uint64_t v = 0;
  for (; i < n; ++i) {
    if (!IsDecimalDigit(s[i])) return false;
    v = v * 10 + static_cast<uint64_t>(s[i] - '0');
    // 2147483648 gets through here because it is valid after a minus; the check below the loop
    // refuses it otherwise.
    if (v > 2147483648ull) return false;
  }
  if (!negative && v > 2147483647ull) return false;
  // Negated in 64 bits, as 2147483648 does not fit a positive int32_t.
  out = negative ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
  return true;
}

// Mantissa "1.5" with exponent 3 is read as "1.5e3". On failure out is left alone.
bool ParseDecimal(const std::string& mantissa, int32_t exponent, treal& out) {
  const std::string full = mantissa + "e" + std::to_string(exponent);
  treal v = 0;
  const auto r =
      std::from_chars(full.data(), full.data() + full.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != full.data() + full.size()) return false;
  out = v;
  return true;
}

// The real grammar: spaces, sign, digits, "." and digits (a digit or the point present), an
// exponent whose digits are taken until its value reaches 500, spaces, end. Overflow is no
// number.
bool ReadRealText(const std::string& s, treal& out) {
  const size_t n = s.size();
  size_t i = 0;
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  const size_t intStart = i;
  while (i < n && IsDecimalDigit(s[i])) ++i;
  const std::string intDigits = s.substr(intStart, i - intStart);
  bool point = false;
  std::string fracDigits;
  if (i < n && s[i] == gDecimalPoint) {
    point = true;
    ++i;
    const size_t fracStart = i;
    while (i < n && IsDecimalDigit(s[i])) ++i;
    fracDigits = s.substr(fracStart, i - fracStart);
  }
  // A lone decimal point passes and is read as zero further down; an empty or blank text is
  // refused.
  if (intDigits.empty() && fracDigits.empty() && !point) return false;
  int32_t exponent = 0;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
      expNegative = s[i] == '-';
      ++i;
    }
    // "1e4999" is taken whole, but "1e5000" stops at 500 and the leftover "0" makes the text no
    // number.
    while (i < n && IsDecimalDigit(s[i]) && exponent < 500) {
      exponent = exponent * 10 + (s[i] - '0');
      ++i;
    }
    if (expNegative) exponent = -exponent;
  }
  while (i < n && s[i] == ' ') ++i;
  if (i != n) return false;

  const std::string all = intDigits + fracDigits;
  const size_t firstNonZero = all.find_first_not_of('0');
  // With no digit but zeros the exponent has no effect, and the sign survives as negative zero.
  if (firstNonZero == std::string::npos) {
    out = negative ? -0.0L : 0.0L;
    return true;
  }
  const std::string mantissa =
      (intDigits.empty() ? std::string("0") : intDigits) + "." + fracDigits;
  treal v = 0;
  if (!ParseDecimal(mantissa, exponent, v)) {
    // Out of range: a value of 1 or more overflowed; anything smaller underflowed and is
    // read in two steps so that small values keep what precision they have.
    const int64_t leading =
        static_cast<int64_t>(intDigits.size()) - 1 - static_cast<int64_t>(firstNonZero) + exponent;
    // leading is the power of ten of the first nonzero digit: "0.005" gives 1 - 1 - 3 + 0 = -3.
    if (leading >= 0) return false;
    treal scaled = 0;
    if (ParseDecimal(mantissa, exponent + 64, scaled)) {
      v = scaled * 1e-64L;
    } else {
      // Too small even when scaled up: the text still counts as a number, with the value zero.
      v = 0;
    }
  }
  if (!std::isfinite(v)) return false;
  out = negative ? -v : v;
  return true;
}

}  // namespace

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Results outside the 64-bit range are
// clamped before the cast, which would be undefined for them, and NaN gives INT64_MIN.
int64_t RoundHalfAway(double x) {
  if (std::isnan(x)) return INT64_MIN;
  const double r = x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
  if (r >= 9223372036854775808.0) return INT64_MAX;
  if (r < -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(r);
}

// An integer fills realValue too. "12 " is a real, since only the real grammar allows trailing
// spaces.
tNumberReading ReadNumberText(const std::string& text) {
  tNumberReading r;
  int32_t i = 0;
  if (ReadIntegerText(text, i)) {
    r.isNumber = r.isInteger = true;
    r.intValue = i;
    r.realValue = i;
    return r;
  }
  treal v = 0;
  if (ReadRealText(text, v)) {
    r.isNumber = true;
    r.realValue = v;
  }
  return r;
}

// Only the real grammar counts here, so "$1F" fails although ReadNumberText accepts it.
bool IsNumberText(const std::string& text) {
  treal v = 0;
  return ReadRealText(text, v);
}

std::string IntToText(int32_t value) {
  // The longest result, "-2147483648", needs 11 characters; to_chars writes no terminator, so
  // r.ptr marks the end.
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

// 18 significant digits, correctly rounded, are rounded again to 6 on the decimal digits
// (halves away from zero), the way the general format of the original number printing works.
std::string RealToText(treal value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Negative zero also prints without a sign.
  if (value == 0) return "0";
  const bool negative = value < 0;
  const treal a = negative ? -value : value;

  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 17);
  const std::string sci(buf, r.ptr);  // d.ddddddddddddddddde[+-]x
  const size_t ePos = sci.find('e');
  std::string digits;
  for (size_t k = 0; k < ePos; ++k)
    if (IsDecimalDigit(sci[k])) digits += sci[k];
  int exp10 = std::stoi(sci.substr(ePos + 1));

  // The seventh digit must be looked at before resize cuts it off.
  const bool roundUp = digits.size() > 6 && digits[6] >= '5';
  digits.resize(6, '0');
  if (roundUp) {
    int k = 5;
    while (k >= 0 && digits[k] == '9') digits[k--] = '0';
    if (k >= 0) {
      ++digits[k];
    } else {
      // All six digits were nines: 999999.5 becomes 100000 with exp10 raised from 5 to 6, and
      // prints as "1E6".
      digits = "100000";
      ++exp10;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const int e = exp10 + 1;  // digits before the decimal point
  std::string out = negative ? "-" : "";
  // 0.0001 has e = -3 and stays in plain notation; 0.00001 has e = -4 and prints as "1E-5".
  if (e > 6 || e < -3) {
    out += digits[0];
    if (digits.size() > 1) {
      out += gDecimalPoint;
      out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    if (exp10 < 0) out += '-';
    out += std::to_string(exp10 < 0 ? -exp10 : exp10);
  } else if (e <= 0) {
    out += '0';
    out += gDecimalPoint;
    out.append(static_cast<size_t>(-e), '0');
    out += digits;
  } else if (digits.size() <= static_cast<size_t>(e)) {
    out += digits;
    // Puts back zeros trimmed above: 1500 has digits "15" and e = 4, so two are added.
    out.append(static_cast<size_t>(e) - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<size_t>(e));
    out += gDecimalPoint;
    out.append(digits, static_cast<size_t>(e), std::string::npos);
  }
  return out;
}
