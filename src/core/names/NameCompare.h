// Comparison of Logo names: case-insensitive, and with the folding table also accent-blind.
#pragma once
#include <array>
#include <string>

// The world's: set until its Logo dictionary says otherwise (system.ansi holds text ->
// cleared). Kept with the language (core/names/LangDict.h).
bool& NoAnsiNames();

// Negative, 0 (same name) or positive.
int CompareLogoNames(const std::string& a, const std::string& b);

using tNameCompare = int (*)(const std::string&, const std::string&);
// The comparison of names in general and the one the name codes' table files them by.
inline constexpr tNameCompare gCompareNames = CompareLogoNames;
inline constexpr tNameCompare gCodeTableCompare = CompareLogoNames;

// The text through the table CompareLogoNames compares with: two names are the same exactly
// when their keys are equal, so a hash of keys finds names in one step.
std::string LogoNameKey(const std::string& text);

// A letter folded so that two names CompareLogoNames calls the same, with either table, fold
// alike byte by byte: for hashing names (two names may fold alike and still differ).
extern const std::array<unsigned char, 256> gNameHashFold;
inline unsigned char NameHashFold(unsigned char c) { return gNameHashFold[c]; }

std::string FoldNameUpper(const std::string& text);
std::string FoldToPlainLetters(const std::string& text);

// The 384-byte table: 256 bytes to capitals without accents, 128 bytes to plain letters.
extern const unsigned char gLetterFoldTable[384];
