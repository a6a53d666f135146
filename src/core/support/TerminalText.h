// What the programs write to a terminal (standard output and standard error) goes in the
// encoding the locale names (LC_ALL, LC_CTYPE, LANG), whatever the text is held in inside: Logo
// text stays in its project's code page, the tools' own messages are UTF-8.
#pragma once
#include <string>

struct tTerminalEncoding {
  // kAsHeld: the locale names no encoding beyond ASCII (C, POSIX), so the bytes go as they are
  // held; kOther: an encoding of iconv's, codeset its name.
  enum tKind { kUtf8, kAsHeld, kOther } kind = kAsHeld;
  std::string codeset;
};

// The encoding a codeset name (nl_langinfo's, or the part of a locale name after the dot)
// stands for.
tTerminalEncoding TerminalEncodingOf(const std::string& codeset);

// The locale's, read once: the program's locale never changes while it runs. A locale the
// system lacks counts by the codeset its name gives ("en_US.UTF-8"), as the terminal set up for
// it expects.
const tTerminalEncoding& TerminalEncoding();

// UTF-8 text in the terminal's encoding; a character it cannot hold becomes "?".
std::string Utf8ForTerminal(const std::string& utf8, const tTerminalEncoding& terminal);

// Logo text held in the code page, in the terminal's encoding. With utf8Kept a well-formed
// UTF-8 sequence in it stands for its character (CodePageTextToUtf8).
std::string LogoTextForTerminal(const std::string& text, int codePage, bool utf8Kept,
                                const tTerminalEncoding& terminal);
