// Small letters of Logo text by the code page in force: catch and throw tags, and the words
// the spelling suggestions compare.
#pragma once
#include <string>

// Small letters of the code page in force (Windows-1252 while names compare without the
// folding table, else Windows-1250), by our own table; every other byte stays.
std::string LowerLogoText(const std::string& text);
