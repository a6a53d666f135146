/*
 * Converts text between UTF-8 and two 8-bit Windows code pages, whose bytes below 0x80 are plain
 * ASCII and whose upper halves come from 128-entry tables. UpperHalf picks the table, and both
 * single-character lookups go through it: one indexes by byte, the other searches for the code
 * point. The two string converters check the code page first, then work character by character
 * through those lookups. They stop at the first character or byte that can't be converted, leaving
 * in the output what was converted before it.
 */
#include "tools/CodePages.h"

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

const uint16_t* UpperHalf(int codePage) {
  switch (codePage) {
    case 1252:
      return kUpper1252;
    case 1250:
      return kUpper1250;
    default:
      return nullptr;
  }
}

// Three bytes are the longest form needed, since table entries are 16 bits wide. For example
// 0x20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Pads to at least four digits; the largest 32-bit value needs 11 bytes with its NUL, so the
// buffer is ample.
std::string Hex(uint32_t cp) {
  char b[16];
  std::snprintf(b, sizeof b, "U+%04X", unsigned(cp));
  return b;
}

}  // namespace

bool IsKnownCodePage(int codePage) { return UpperHalf(codePage) != nullptr; }

uint32_t CodePageToUnicode(int codePage, uint8_t byte) {
  if (byte < 0x80) return byte;
  const uint16_t* t = UpperHalf(codePage);
  return t ? t[byte - 0x80] : 0;
}

// ASCII succeeds before the table is chosen, even for an unknown code page, so callers that care
// must check that separately. Otherwise the index found is the byte's distance from 0x80: 0x0160
// sits at index 10 of the 1252 table and gives 0x8A. On failure byte is left untouched.
bool UnicodeToCodePage(int codePage, uint32_t codePoint, uint8_t& byte) {
  if (codePoint < 0x80) {
    byte = uint8_t(codePoint);
    return true;
  }
  const uint16_t* t = UpperHalf(codePage);
  if (!t) return false;
  for (int i = 0; i < 128; ++i)
    if (t[i] != 0 && t[i] == codePoint) {
      byte = uint8_t(0x80 + i);
      return true;
    }
  return false;
}

bool Utf8ToCodePage(int codePage, const std::string& utf8, std::string& out, int& errorLine,
                    std::string& error) {
  // The input must be a different string from out, which is emptied before anything is read.
  out.clear();
  // Stays 0 when the code page is unknown, as that error belongs to no line.
  errorLine = 0;
  if (!IsKnownCodePage(codePage)) {
    error = "unknown code page " + std::to_string(codePage);
    return false;
  }
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  size_t n = utf8.size(), i = 0;
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) i = 3;  // byte-order mark
  int line = 1;
  while (i < n) {
    uint32_t c = p[i];
    int len = c < 0x80             ? 1
              : (c & 0xE0) == 0xC0 ? 2
              : (c & 0xF0) == 0xE0 ? 3
              : (c & 0xF8) == 0xF0 ? 4
                                   : 0;
    // Rejects stray continuation bytes and sequences cut off by the end of the text, so the reads
    // of p[i + k] below stay inside the buffer.
    if (len == 0 || i + size_t(len) > n) {
      errorLine = line;
      error = "invalid UTF-8";
      return false;
    }
    if (len > 1) {
      // Strips the length marker from the lead byte: the mask is 0x1F, 0x0F or 0x07 for 2, 3 or 4
      // bytes.
      c &= 0x7Fu >> len;
      for (int k = 1; k < len; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) {
          errorLine = line;
          error = "invalid UTF-8";
          return false;
        }
        c = c << 6 | (p[i + k] & 0x3F);
      }
      // Smallest code point for each length; a lower one is an overlong form, such as C0 80 for 0.
      static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
      if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        errorLine = line;
        error = "invalid UTF-8";
        return false;
      }
    }
    uint8_t b;
    if (!UnicodeToCodePage(codePage, c, b)) {
      errorLine = line;
      error = "character " + Hex(c) + " has no place in Windows-" + std::to_string(codePage);
      return false;
    }
    out += char(b);
    // A CR directly before an LF is not counted, so CR LF ends one line, while a lone CR or LF
    // ends one too.
    if (c == '\n' || (c == '\r' && (i + 1 >= n || p[i + 1] != '\n'))) ++line;
    i += size_t(len);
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
    // Byte 0 also maps to 0 but is valid, hence the test on b.
    if (b >= 0x80 && cp == 0) {
      error = "byte " + std::to_string(b) + " at offset " + std::to_string(i) +
              " is undefined in Windows-" + std::to_string(codePage);
      return false;
    }
    AppendUtf8(out, cp);
  }
  return true;
}
