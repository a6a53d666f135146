// The two 8-bit code pages of Logo text, for converting UTF-8 sources at build time.
#pragma once
#include <cstdint>
#include <string>

bool IsKnownCodePage(int codePage);  // 1252 or 1250

// Unicode of a byte; 0 for a byte the code page leaves undefined (0 itself maps to 0).
uint32_t CodePageToUnicode(int codePage, uint8_t byte);

// The byte of a code point; false when the code page has no place for it.
bool UnicodeToCodePage(int codePage, uint32_t codePoint, uint8_t& byte);

// UTF-8 to the code page. On failure answers false with the 1-based line and a message.
bool Utf8ToCodePage(int codePage, const std::string& utf8, std::string& out, int& errorLine,
                    std::string& error);

// The code page to UTF-8; undefined bytes fail.
bool CodePageToUtf8(int codePage, const std::string& text, std::string& out, std::string& error);
