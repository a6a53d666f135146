/*
 * Checks the conversion between single-byte Logo text and QString for Windows-1252 and
 * Windows-1250. A table of pairs is tested in both directions, every byte value makes a round
 * trip, and characters that a page lacks become question marks. The current page is shared state,
 * so the test that switches it also puts Windows-1252 back.
 */
#include <gtest/gtest.h>

#include "platform/CodePage.h"

namespace {

struct tCase {
  tCodePage page;
  unsigned char byte;
  char16_t unicode;
};

TEST(CodePageTest, BytesAndCharactersCorrespond) {
  const tCase cases[] = {
      {tCodePage::Windows1252, 'A', u'A'},    {tCodePage::Windows1252, 0xE9, 0x00E9},
      {tCodePage::Windows1252, 0x80, 0x20AC}, {tCodePage::Windows1252, 0x8A, 0x0160},
      {tCodePage::Windows1252, 0x9F, 0x0178}, {tCodePage::Windows1252, 0xB7, 0x00B7},
      {tCodePage::Windows1252, 0xB6, 0x00B6}, {tCodePage::Windows1250, 0x8A, 0x0160},
      {tCodePage::Windows1250, 0xB9, 0x0105}, {tCodePage::Windows1250, 0xE8, 0x010D},
      {tCodePage::Windows1250, 0xF8, 0x0159}, {tCodePage::Windows1250, 0xFF, 0x02D9},
      {tCodePage::Windows1250, 0xA5, 0x0104}, {tCodePage::Windows1250, 0xE9, 0x00E9},
  };
  for (const tCase& c : cases) {
    const std::string byte(1, char(c.byte));
    const QString u = ToUnicode(byte, c.page);
    // An ASSERT, because at(0) below needs a character to be there.
    ASSERT_EQ(u.size(), 1) << int(c.byte);
    EXPECT_EQ(u.at(0).unicode(), c.unicode) << int(c.byte);
    EXPECT_EQ(FromUnicode(QString(QChar(c.unicode)), c.page), byte) << int(c.byte);
  }
}

TEST(CodePageTest, EveryByteSurvivesARoundTrip) {
  std::string all;
  // Byte 0 is among them, so both conversions have to go by the length and not stop at a
  // terminator.
  for (int b = 0; b < 256; ++b) all.push_back(char(b));
  for (tCodePage page : {tCodePage::Windows1252, tCodePage::Windows1250}) {
    const QString u = ToUnicode(all, page);
    // One UTF-16 unit for each byte, including bytes such as 0x81 to which Windows-1252 assigns no
    // character.
    EXPECT_EQ(u.size(), 256);
    EXPECT_EQ(FromUnicode(u, page), all);
  }
}

TEST(CodePageTest, UnmappableCharactersBecomeQuestionMarks) {
  // U+4E2D, then a character outside the basic plane (a surrogate pair), then U+0105 which
  // Windows-1252 lacks.
  const QString text = QString::fromUtf8(
      "a\xE4\xB8\xAD"
      "b\xF0\x9F\x98\x80"
      "c\xC4\x85");
  // The surrogate pair gives one question mark, not two.
  EXPECT_EQ(FromUnicode(text, tCodePage::Windows1252), "a?b?c?");
  EXPECT_EQ(FromUnicode(text, tCodePage::Windows1250), "a?b?c\xB9");
}

TEST(CodePageTest, TheProjectCodePageIsUsedByDefault) {
  EXPECT_EQ(CurrentCodePage(), tCodePage::Windows1252);
  EXPECT_EQ(ToUnicode("\x8C"), QString(QChar(0x0152)));
  // Byte 0x8C is U+0152 in Windows-1252 and U+015A in Windows-1250, so the same call tells which
  // page is current.
  SetCodePage(tCodePage::Windows1250);
  EXPECT_EQ(ToUnicode("\x8C"), QString(QChar(0x015A)));
  EXPECT_EQ(FromUnicode(QString(QChar(0x015A))), "\x8C");
  SetCodePage(tCodePage::Windows1252);
  EXPECT_EQ(FromUnicode(QString(QChar(0x015A))), "?");
}

TEST(CodePageTest, TheLanguagesCharsetNamesItsCodePage) {
  EXPECT_EQ(CodePageOfCharset("windows-1250"), tCodePage::Windows1250);
  EXPECT_EQ(CodePageOfCharset("Windows-1250"), tCodePage::Windows1250);
  EXPECT_EQ(CodePageOfCharset("windows-1252"), tCodePage::Windows1252);
  EXPECT_EQ(CodePageOfCharset(""), tCodePage::Windows1252);  // a dictionary without the entry
}

}  // namespace
