// The two 8-bit code pages of Logo text, Windows-1252 and Windows-1250, beside UTF-8: the
// build's conversion of UTF-8 sources, the tools' conversion of a UTF-8 project, and Logo text
// read as UTF-8 on its way to a terminal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

bool IsKnownCodePage(int codePage);  // 1252 or 1250

// The code page a charset name stands for: 1250 for "windows-1250" in any case, else 1252.
int CharsetCodePage(const std::string& charset);

// Unicode of a byte; 0 for a byte the code page leaves undefined (0 itself maps to 0).
uint32_t CodePageToUnicode(int codePage, uint8_t byte);
// The same for bytes 0x80 to 0xFF as a table, 0 where undefined; nil for an unknown code page.
const uint16_t* CodePageUpperHalf(int codePage);

// The byte of a code point; false when the code page has no place for it.
bool UnicodeToCodePage(int codePage, uint32_t codePoint, uint8_t& byte);

// The length of the well-formed UTF-8 sequence at i (1 for an ASCII byte), its code point in
// code; 0 when none starts there (a stray or cut byte, an overlong form, a surrogate).
size_t Utf8SequenceAt(const std::string& text, size_t i, uint32_t& code);

// Whether the text is well-formed UTF-8 with a character beyond ASCII: text written in UTF-8,
// which 8-bit text of real words almost never is.
bool HoldsUtf8BeyondAscii(const std::string& text);

void AppendUtf8(std::string& out, uint32_t code);

// UTF-8 to the code page. On failure answers false with the 1-based line and a message.
bool Utf8ToCodePage(int codePage, const std::string& utf8, std::string& out, int& errorLine,
                    std::string& error);

// The code page to UTF-8; undefined bytes fail.
bool CodePageToUtf8(int codePage, const std::string& text, std::string& out, std::string& error);

// The code page's text as UTF-8 for reading: a byte the code page leaves undefined becomes
// U+FFFD. With utf8Kept a well-formed UTF-8 sequence of a printable character beyond ASCII
// (none of the C1 controls) stands for that character: the text came in UTF-8 and was kept as
// it came.
std::string CodePageTextToUtf8(int codePage, const std::string& text, bool utf8Kept);
// The other way for text kept as it came in UTF-8: each such sequence whose character the code
// page holds becomes its byte, so kept text compares with the code page's; the rest stays.
std::string KeptUtf8ToCodePage(int codePage, const std::string& text);
