/*
 * Checks the two comparisons for Logo names and the letter folding behind them. The global
 * NoAnsiNames flag chooses between them: when false, accented letters equal their plain ones; when
 * true, only case is ignored. The cases are written in UTF-8, turned into code-page bytes by Cp
 * and compared in both directions by CheckCases. The fixture saves the flag and puts it back, so a
 * test may set it freely.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/names/NameCompare.h"

namespace {

// Reduces a result to -1, 0 or 1, because the tests rely only on its sign and not on its size.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

class NameCompareTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = NoAnsiNames(); }
  void TearDown() override { NoAnsiNames() = saved_; }
  bool saved_ = true;
};

struct CompareCase {
  std::string a, b;
  int sign;
};

// UTF-8 in the source, code-page bytes in the tests: code points below 0x100 are their own
// byte (Latin-1 agrees with both code pages on the letters used here), the rest from a list.
std::string Cp(const char* utf8) {
  struct Wide {
    unsigned cp;
    unsigned char byte;
  };
  // The list mixes two code pages: œ and Ÿ have their windows-1252 bytes, Č and ť their
  // windows-1250 ones. A new letter above 0xFF in a test case needs an entry here.
  static const Wide kWide[] = {{0x160, 0x8A}, {0x161, 0x9A}, {0x152, 0x8C}, {0x153, 0x9C},
                               {0x17D, 0x8E}, {0x17E, 0x9E}, {0x178, 0x9F}, {0x10C, 0xC8},
                               {0x10D, 0xE8}, {0x165, 0x9D}};
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
    unsigned cp = *p++;
    // Decodes sequences of two or three bytes. Ž is C5 BD: 0xC5 & 0x1F is 5, and (5 << 6) | 0x3D
    // is 0x17D, which the list turns into 0x8E. A lone byte below 0xC0, such as "\x80", passes
    // through as it is.
    if (cp >= 0xC0) {
      const int more = cp >= 0xE0 ? 2 : 1;
      cp &= more == 2 ? 0x0F : 0x1F;
      for (int i = 0; i < more && *p; ++i) cp = (cp << 6) | (*p++ & 0x3F);
    }
    if (cp < 0x100) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    bool found = false;
    for (const Wide& w : kWide)
      if (w.cp == cp) {
        out.push_back(static_cast<char>(w.byte));
        found = true;
      }
    // The failure is recorded and the character left out, but the conversion goes on.
    if (!found) ADD_FAILURE() << "no byte for U+" << std::hex << cp;
  }
  return out;
}

void CheckCases(const std::vector<CompareCase>& cases) {
  for (const auto& c : cases) {
    const std::string a = Cp(c.a.c_str()), b = Cp(c.b.c_str());
    EXPECT_EQ(Sign(CompareLogoNames(a, b)), c.sign) << c.a << " / " << c.b;
    // Swapping the names must turn the sign round; a comparison without this property would upset
    // the sorted name tables.
    EXPECT_EQ(Sign(CompareLogoNames(b, a)), -c.sign) << c.b << " / " << c.a;
  }
}

TEST_F(NameCompareTest, FoldingTableCases) {
  NoAnsiNames() = false;
  CheckCases({
      {"Žaba", "zaba", 0},
      {"Žaba", "ŽABA", 0},
      {"zaba", "ŽABA", 0},
      {"žaba", "ZABA", 0},
      {"Straße", "STRASSE", 1},  // ß is no letter to fold: 0xDF sorts above S
      {"ä", "a", 0},
      {"ä", "A", 0},
      {"Ä", "ä", 0},
      {"Čierna", "cierna", 0},
      {"", "a", -1},
      {"", "", 0},
      {"", "\x01", -1},
      {"forward", "FORWARD", 0},
      {"abc", "abd", -1},
      {"ab", "abc", -1},  // a prefix sorts first
      {"×", "x", 1},      // × and ÷ stay themselves
      {"×", "÷", -1},
      {"ß", "ß", 0},
      {"[", "a", 1},  // 0x5B sorts above the folded 'A'
  });
}

TEST_F(NameCompareTest, FixedComparisonCases) {
  NoAnsiNames() = true;
  CheckCases({
      {"forward", "FORWARD", 0},
      {"Forward", "fOrWaRd", 0},
      {"Žaba", "zaba", 1},  // accents are kept: Ž 0x8E sorts above Z
      {"Žaba", "žaba", 0},
      {"Žaba", "ŽABA", 0},
      {"š", "Š", 0},
      {"œ", "Œ", 0},
      {"ÿ", "Ÿ", 0},
      {"ä", "Ä", 0},
      {"ä", "a", 1},
      {"à", "À", 0},
      {"þ", "Þ", 0},
      {"÷", "×", 1},  // no letters: they stay apart
      {"Straße", "STRASSE", 1},
      {"µ", "µ", 0},
      {"", "a", -1},
      {"", "", 0},
      {"ab", "abc", -1},
      {"\x80", "a", 1},  // unsigned bytes: 0x80 sorts above 'A'
  });
}

// The name tables hash through NameHashFold: whatever either table calls the same letter must
// hash alike, or an interned name would not be found again.
TEST_F(NameCompareTest, HashFoldIsCoarserThanBothComparisons) {
  for (bool noAnsi : {true, false}) {
    NoAnsiNames() = noAnsi;
    // Tries all 65536 pairs of single bytes under each setting. The hash may put letters together
    // that the comparison keeps apart, but not the other way round.
    for (int a = 0; a < 256; ++a)
      for (int b = 0; b < 256; ++b)
        if (CompareLogoNames(std::string(1, char(a)), std::string(1, char(b))) == 0) {
          ASSERT_EQ(NameHashFold(uint8_t(a)), NameHashFold(uint8_t(b)))
              << "bytes " << a << " and " << b << (noAnsi ? " without" : " with") << " ansi";
        }
  }
}

TEST_F(NameCompareTest, HooksUseTheComparison) {
  EXPECT_EQ(gCompareNames, &CompareLogoNames);
  EXPECT_EQ(gCodeTableCompare, &CompareLogoNames);
}

TEST_F(NameCompareTest, FoldTablePartA) {
  for (int i = 0; i < 256; ++i) {
    unsigned char expect = static_cast<unsigned char>(i);
    if (i >= 'a' && i <= 'z') expect = static_cast<unsigned char>(i - 32);
    const unsigned char got = gLetterFoldTable[i];
    if (i < 0x80) {
      EXPECT_EQ(got, expect) << "byte " << i;
    } else {
      // Upper bytes are either themselves or a plain capital.
      EXPECT_TRUE(got == i || (got >= 'A' && got <= 'Z')) << "byte " << i;
    }
  }
  struct Entry {
    unsigned char byte;
    char base;
  };
  // The table has two parts. The first 256 entries fold to capitals; those from 256 on cover bytes
  // 0x80 to 0xFF and keep the case. For ä, byte 0xE4, entry 0xE4 is 'A' and entry 256 + 0x64 is
  // 'a'.
  const std::vector<Entry> accented = {
      {0xA5, 'A'}, {0xC1, 'A'}, {0xC2, 'A'}, {0xC3, 'A'}, {0xC4, 'A'}, {0xB9, 'a'}, {0xE1, 'a'},
      {0xE2, 'a'}, {0xE3, 'a'}, {0xE4, 'a'}, {0xC6, 'C'}, {0xC7, 'C'}, {0xC8, 'C'}, {0xE6, 'c'},
      {0xE7, 'c'}, {0xE8, 'c'}, {0xCF, 'D'}, {0xD0, 'D'}, {0xEF, 'd'}, {0xF0, 'd'}, {0xC9, 'E'},
      {0xCA, 'E'}, {0xCB, 'E'}, {0xCC, 'E'}, {0xE9, 'e'}, {0xEA, 'e'}, {0xEB, 'e'}, {0xEC, 'e'},
      {0xCD, 'I'}, {0xCE, 'I'}, {0xED, 'i'}, {0xEE, 'i'}, {0xA3, 'L'}, {0xBC, 'L'}, {0xC5, 'L'},
      {0xB3, 'l'}, {0xBE, 'l'}, {0xE5, 'l'}, {0xD1, 'N'}, {0xD2, 'N'}, {0xF1, 'n'}, {0xF2, 'n'},
      {0xD3, 'O'}, {0xD4, 'O'}, {0xD5, 'O'}, {0xD6, 'O'}, {0xF3, 'o'}, {0xF4, 'o'}, {0xF5, 'o'},
      {0xF6, 'o'}, {0xC0, 'R'}, {0xD8, 'R'}, {0xE0, 'r'}, {0xF8, 'r'}, {0x8A, 'S'}, {0x8C, 'S'},
      {0xAA, 'S'}, {0x9A, 's'}, {0x9C, 's'}, {0xBA, 's'}, {0x8D, 'T'}, {0xDE, 'T'}, {0x9D, 't'},
      {0xFE, 't'}, {0xD9, 'U'}, {0xDA, 'U'}, {0xDB, 'U'}, {0xDC, 'U'}, {0xF9, 'u'}, {0xFA, 'u'},
      {0xFB, 'u'}, {0xFC, 'u'}, {0xDD, 'Y'}, {0xFD, 'y'}, {0x8E, 'Z'}, {0x8F, 'Z'}, {0xAF, 'Z'},
      {0x9E, 'z'}, {0x9F, 'z'}, {0xBF, 'z'},
  };
  bool isAccented[256] = {};
  for (const auto& e : accented) {
    isAccented[e.byte] = true;
    const char upper = (e.base >= 'a') ? static_cast<char>(e.base - 32) : e.base;
    EXPECT_EQ(gLetterFoldTable[e.byte], static_cast<unsigned char>(upper)) << int(e.byte);
    EXPECT_EQ(gLetterFoldTable[256 + e.byte - 0x80], static_cast<unsigned char>(e.base))
        << int(e.byte);
  }
  // Upper bytes that aren't in the list must map to themselves in both parts.
  for (int i = 0x80; i < 0x100; ++i) {
    if (isAccented[i]) continue;
    EXPECT_EQ(gLetterFoldTable[i], i) << "part A byte " << i;
    EXPECT_EQ(gLetterFoldTable[256 + i - 0x80], i) << "part B byte " << i;
  }
  // The non-letters named for the code page stay.
  for (unsigned char b : {0xDF, 0xD7, 0xF7, 0xFF}) EXPECT_EQ(gLetterFoldTable[b], b);
}

TEST_F(NameCompareTest, Folding) {
  // Folding to plain letters removes accents but keeps case, while FoldNameUpper below also raises
  // the letters to capitals.
  EXPECT_EQ(FoldToPlainLetters(Cp("Čierna")), "Cierna");
  EXPECT_EQ(FoldToPlainLetters(Cp("žluťoučký ÄÖÜ")), "zlutoucky AOU");
  std::string low;
  // Starts at 1 and ends at 0x7F: plain ASCII must come through unchanged.
  for (int i = 1; i < 0x80; ++i) low.push_back(static_cast<char>(i));
  EXPECT_EQ(FoldToPlainLetters(low), low);
  EXPECT_EQ(FoldToPlainLetters(""), "");
  EXPECT_EQ(FoldNameUpper(Cp("žaba-ß1")), Cp("ZABA-ß1"));
  EXPECT_EQ(FoldNameUpper("Hello, World"), "HELLO, WORLD");
  // The length of 3 keeps the NUL in the string and shows that folding doesn't stop there.
  const std::string withNul("a\0b", 3);
  EXPECT_EQ(FoldNameUpper(withNul), std::string("A\0B", 3));
}

}  // namespace
