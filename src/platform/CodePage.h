// Logo text is 8-bit in the project's code page; Qt speaks Unicode. Every conversion at the Qt
// boundary goes through here.
#pragma once
#include <QString>
#include <string>

enum class tCodePage { Windows1252, Windows1250 };

// The project's code page (Windows-1252 until the language says otherwise).
void SetCodePage(tCodePage page);
tCodePage CurrentCodePage();
// The code page a charset name stands for ("windows-1250" in any case; else Windows-1252).
tCodePage CodePageOfCharset(const std::string& charset);

QString ToUnicode(const std::string& text);
QString ToUnicode(const std::string& text, tCodePage page);
// Characters the code page cannot hold become '?'.
std::string FromUnicode(const QString& text);
std::string FromUnicode(const QString& text, tCodePage page);
