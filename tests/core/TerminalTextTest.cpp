#include <gtest/gtest.h>

#include <string>

#include "core/support/CodePages.h"
#include "core/support/TerminalText.h"

// The codeset names of nl_langinfo and of locale names, as the three kinds of terminal.
TEST(TerminalTextTest, CodesetsNameTheirKind) {
  struct Case {
    const char* codeset;
    tTerminalEncoding::tKind kind;
  };
  const Case cases[] = {
      {"UTF-8", tTerminalEncoding::kUtf8},
      {"utf8", tTerminalEncoding::kUtf8},
      {"ANSI_X3.4-1968", tTerminalEncoding::kAsHeld},
      {"", tTerminalEncoding::kAsHeld},
      {"ISO-8859-2", tTerminalEncoding::kOther},
      {"CP1250", tTerminalEncoding::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalEncodingOf(c.codeset).kind, c.kind) << c.codeset;
}

// Text held in a code page reaches each kind of terminal as it should: UTF-8 converted, the C
// locale's as held, another encoding through iconv with "?" for what it cannot hold.
TEST(TerminalTextTest, LogoTextIsWrittenInTheTerminalsEncoding) {
  // "d\xecl\xed \x9a\x8d\x81" in Windows-1250: d, e caron, l, i acute, space, s caron, T caron,
  // an undefined byte.
  const std::string czech = "d\xecl\xed \x9a\x8d\x81";
  EXPECT_EQ(LogoTextForTerminal(czech, 1250, false, TerminalEncodingOf("UTF-8")),
            "d\xc4\x9bl\xc3\xad \xc5\xa1\xc5\xa4\xef\xbf\xbd");
  EXPECT_EQ(LogoTextForTerminal(czech, 1250, false, TerminalEncodingOf("ANSI_X3.4-1968")), czech);
  // ISO-8859-2 holds the letters at other places; it has no replacement character.
  EXPECT_EQ(LogoTextForTerminal(czech, 1250, false, TerminalEncodingOf("ISO-8859-2")),
            "d\xecl\xed \xb9\xab?");
  // The same bytes in Windows-1252: other letters; the Euro sign has no place in Latin-1.
  EXPECT_EQ(LogoTextForTerminal("\xe9\x80", 1252, false, TerminalEncodingOf("UTF-8")),
            "\xc3\xa9\xe2\x82\xac");
  EXPECT_EQ(LogoTextForTerminal("\xe9\x80", 1252, false, TerminalEncodingOf("ISO-8859-1")),
            "\xe9?");
}

// Text kept as it came in UTF-8: a well-formed sequence of a printable character is that
// character, whatever the code page would make of its bytes; a C1 control's sequence and a
// stray byte are the code page's.
TEST(TerminalTextTest, Utf8KeptAsItCameStaysWhole) {
  const tTerminalEncoding utf8 = TerminalEncodingOf("UTF-8");
  EXPECT_EQ(LogoTextForTerminal("prin\xc4\x8d", 1252, true, utf8), "prin\xc4\x8d");
  EXPECT_EQ(LogoTextForTerminal("prin\xc4\x8d", 1252, false, utf8), "prin\xc3\x84\xef\xbf\xbd");
  EXPECT_EQ(LogoTextForTerminal("\xc2\x9b\xe9z", 1252, true, utf8),
            "\xc3\x82\xe2\x80\xba\xc3\xa9z");
  EXPECT_EQ(Utf8ForTerminal("k\xc5\xaf\xc5\x88", TerminalEncodingOf("ISO-8859-2")), "k\xf9\xf2");
}

// Kept text brought to the code page compares with the language's words: what the code page
// holds becomes its byte, a character it lacks, a C1 control's sequence and a stray byte stay.
TEST(TerminalTextTest, KeptUtf8ComesToTheCodePage) {
  EXPECT_EQ(KeptUtf8ToCodePage(1250, "dop\xc5\x99" "edu"), "dop\xf8" "edu");
  EXPECT_EQ(KeptUtf8ToCodePage(1252, "caf\xc3\xa9"), "caf\xe9");
  EXPECT_EQ(KeptUtf8ToCodePage(1252, "prin\xc4\x8d"), "prin\xc4\x8d");  // no č in 1252
  EXPECT_EQ(KeptUtf8ToCodePage(1252, "\xc2\x9b\xe9z"), "\xc2\x9b\xe9z");
}

TEST(TerminalTextTest, Utf8TextIsToldFromEightBitText) {
  EXPECT_TRUE(HoldsUtf8BeyondAscii("caf\xc3\xa9"));
  EXPECT_FALSE(HoldsUtf8BeyondAscii("cafe"));          // ASCII alone is both
  EXPECT_FALSE(HoldsUtf8BeyondAscii("caf\xe9"));       // Windows-1252
  EXPECT_FALSE(HoldsUtf8BeyondAscii("\xc3\xa9\xff"));  // a byte no UTF-8 holds
  EXPECT_FALSE(HoldsUtf8BeyondAscii("\xed\xa0\x80"));  // a surrogate
}
