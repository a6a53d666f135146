/*
 * Converts text between UTF-8 and two 8-bit code pages, using one table per page for the upper
 * half; bytes below 0x80 stand for themselves. Utf8SequenceAt validates and decodes for the
 * functions that read UTF-8, and AppendUtf8 encodes for those that write it. The strict
 * conversions stop at the first item without a counterpart and fill in a message. The two at the
 * end have no failure result: they substitute or keep what they cannot map.
 */
#include "core/support/CodePages.h"

#include <cstdio>

namespace {

// Upper halves, bytes 0x80 to 0xFF; 0 marks an undefined byte.
const uint16_t kUpper1252[128] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,  // 88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
};

// Indexed by byte - 0x80 like the table above, so the order of entries is the mapping. The same
// byte can differ between the pages: 0xA3 is U+00A3 there and U+0141 here.
const uint16_t kUpper1250[128] = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0000, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// Pads to at least four digits: 0xE9 gives U+00E9, while 0x1F600 keeps its five. The buffer has
// room for all eight digits of a 32-bit value.
std::string Hex(uint32_t cp) {
  char b[16];
  std::snprintf(b, sizeof b, "U+%04X", unsigned(cp));
  return b;
}

}  // namespace

// The one place that ties a number to a table. IsKnownCodePage and both per-character lookups go
// through it, so a page added here is known to them at once; CharsetCodePage needs its own case.
const uint16_t* CodePageUpperHalf(int codePage) {
  switch (codePage) {
    case 1252:
      return kUpper1252;
    case 1250:
      return kUpper1250;
    default:
      return nullptr;
  }
}

bool IsKnownCodePage(int codePage) { return CodePageUpperHalf(codePage) != nullptr; }

int CharsetCodePage(const std::string& charset) {
  // Lowers ASCII letters by hand, so the result does not depend on the locale.
  std::string lower = charset;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return lower == "windows-1250" ? 1250 : 1252;
}

// Picks the length by the size of the code point and puts six bits in each trailing byte: 0xE9
// becomes C3 A9. The value is not checked, so callers must pass a valid code point.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Needs i inside the text. On an answer of 0, code may hold a partly built value and must not be
// used.
size_t Utf8SequenceAt(const std::string& text, size_t i, uint32_t& code) {
  const auto c = static_cast<unsigned char>(text[i]);
  size_t n = 0;
  if (c < 0x80) {
    code = c;
    return 1;
  }
  // The lead byte gives the length and the top bits. C0 and C1 could only start overlong forms,
  // and F5 upwards would exceed U+10FFFF, so they are refused along with stray trailing bytes.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    code = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    code = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto t = static_cast<unsigned char>(text[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    // For E2 82 AC the code grows from 0x2 to 0x82 to 0x20AC.
    code = (code << 6) | (t & 0x3F);
  }
  // Smallest code point that needs each length, indexed by n. E0 80 80 decodes to 0, which is
  // below 0x800, so it is refused as overlong.
  static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

bool HoldsUtf8BeyondAscii(const std::string& text) {
  bool beyond = false;
  uint32_t code = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceAt(text, i, code);
    // A single malformed byte settles the answer, even after valid characters beyond ASCII.
    if (n == 0) return false;
    beyond = beyond || n > 1;
    i += n;
  }
  return beyond;
}

uint32_t CodePageToUnicode(int codePage, uint8_t byte) {
  if (byte < 0x80) return byte;
  const uint16_t* t = CodePageUpperHalf(codePage);
  return t ? t[byte - 0x80] : 0;
}

bool UnicodeToCodePage(int codePage, uint32_t codePoint, uint8_t& byte) {
  if (codePoint < 0x80) {
    byte = uint8_t(codePoint);
    return true;
  }
  const uint16_t* t = CodePageUpperHalf(codePage);
  if (!t) return false;
  // The tables run from byte to code point, so the reverse is a search through them; byte stays
  // untouched when nothing matches.
  for (int i = 0; i < 128; ++i)
    if (t[i] != 0 && t[i] == codePoint) {
      byte = uint8_t(0x80 + i);
      return true;
    }
  return false;
}

bool Utf8ToCodePage(int codePage, const std::string& utf8, std::string& out, int& errorLine,
                    std::string& error) {
  out.clear();
  errorLine = 0;
  if (!IsKnownCodePage(codePage)) {
    error = "unknown code page " + std::to_string(codePage);
    return false;
  }
  const size_t n = utf8.size();
  size_t i = utf8.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // byte-order mark
  int line = 1;
  while (i < n) {
    uint32_t c = 0;
    const size_t len = Utf8SequenceAt(utf8, i, c);
    if (len == 0) {
      errorLine = line;
      error = "invalid UTF-8";
      return false;
    }
    uint8_t b;
    if (!UnicodeToCodePage(codePage, c, b)) {
      errorLine = line;
      error = "character " + Hex(c) + " has no place in Windows-" + std::to_string(codePage);
      return false;
    }
    out += char(b);
    // A CR directly before an LF is not counted, since the LF will be; CRLF, a lone LF and a lone
    // CR thus each make one line.
    if (c == '\n' || (c == '\r' && (i + 1 >= n || utf8[i + 1] != '\n'))) ++line;
    i += len;
  }
  return true;
}

bool CodePageToUtf8(int codePage, const std::string& text, std::string& out, std::string& error) {
  out.clear();
  if (!IsKnownCodePage(codePage)) {
    error = "unknown code page " + std::to_string(codePage);
    return false;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t b = uint8_t(text[i]);
    uint32_t cp = CodePageToUnicode(codePage, b);
    // A zero means undefined only in the upper half; byte 0 is a valid character and passes.
    if (b >= 0x80 && cp == 0) {
      error = "byte " + std::to_string(b) + " at offset " + std::to_string(i) +
              " is undefined in Windows-" + std::to_string(codePage);
      return false;
    }
    AppendUtf8(out, cp);
  }
  return true;
}

std::string CodePageTextToUtf8(int codePage, const std::string& text, bool utf8Kept) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    uint32_t code = 0;
    const size_t n = b >= 0x80 && utf8Kept ? Utf8SequenceAt(text, i, code) : 0;
    // Sequences below U+00A0 are read byte by byte as code page text instead. With utf8Kept, C3 A9
    // stays as it is and reads as U+00E9; without it, Windows-1252 turns the two bytes into U+00C3
    // and U+00A9.
    if (n > 1 && code >= 0xA0) {
      out.append(text, i, n);
      i += n;
      continue;
    }
    code = CodePageToUnicode(codePage, b);
    AppendUtf8(out, b >= 0x80 && code == 0 ? 0xFFFD : code);
    ++i;
  }
  return out;
}

std::string KeptUtf8ToCodePage(int codePage, const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t code = 0;
    const size_t n = static_cast<uint8_t>(text[i]) >= 0x80 ? Utf8SequenceAt(text, i, code) : 0;
    uint8_t byte = 0;
    // The code page may lack the character, so the lookup is part of the condition. In
    // Windows-1252, E2 82 AC shrinks to the byte 0x80.
    if (n > 1 && code >= 0xA0 && UnicodeToCodePage(codePage, code, byte)) {
      out += char(byte);
      i += n;
      continue;
    }
    // Copies one byte only. The trailing bytes of an unmapped sequence cannot start a new one, so
    // the next rounds copy them unchanged too.
    out += text[i];
    ++i;
  }
  return out;
}
