// The text source's names.
#include <gtest/gtest.h>

#include "media/TextSourceName.h"

namespace {

// Checks how a text source's name is recognised and taken apart into a tTextSourceSpec.
// IsTextSourceName looks at the prefix alone, so it accepts a name with no text after it.
// ParseTextSourceName then reads the escaped text up to the question mark and the settings behind
// it, and on failure returns false with a reason in the error string.
TEST(TextSourceName, TheProtocolIsExact) {
  EXPECT_TRUE(IsTextSourceName("pttextprotocol://hello"));
  EXPECT_TRUE(IsTextSourceName("pttextprotocol://"));
  EXPECT_FALSE(IsTextSourceName("PTTEXTPROTOCOL://hello"));
  EXPECT_FALSE(IsTextSourceName("pttextprotocol:/hello"));
  EXPECT_FALSE(IsTextSourceName(" pttextprotocol://hello"));
}

TEST(TextSourceName, TextAndSettings) {
  tTextSourceSpec s;
  std::string error;
  // With no settings given, the fields checked below hold the defaults: five seconds, 320 by 240,
  // 15 frames a second, opaque white on opaque black.
  ASSERT_TRUE(ParseTextSourceName("pttextprotocol://Hello", s, error));
  EXPECT_EQ(s.text, "Hello");
  EXPECT_EQ(s.duration, 5 * kMediaTimeUnitsPerSecond);
  EXPECT_EQ(s.width, 320);
  EXPECT_EQ(s.height, 240);
  EXPECT_EQ(s.framesPerSecond, 15);
  EXPECT_EQ(s.colour, 0xFFFFFFFFu);
  EXPECT_EQ(s.background, 0xFF000000u);
  // The escaped question mark and ampersand belong to the text and must not split the name, so
  // splitting comes before unescaping. The empty settings left by the two ampersands at the end
  // are skipped.
  ASSERT_TRUE(ParseTextSourceName(
      "pttextprotocol://Two%0Alines%3F%26?duration=2.5&width=160&height=120&fps=10&size=0.25"
      "&font=DejaVu%20Sans&colour=FFFF00&background=800000FF&&",
      s, error))
      << error;
  EXPECT_EQ(s.text, "Two\nlines?&");
  // 2.5 seconds at 10,000,000 units a second.
  EXPECT_EQ(s.duration, 25000000);
  EXPECT_EQ(s.width, 160);
  EXPECT_EQ(s.height, 120);
  EXPECT_EQ(s.framesPerSecond, 10);
  EXPECT_DOUBLE_EQ(s.size, 0.25);
  EXPECT_EQ(s.font, "DejaVu Sans");
  // Six digits are red, green and blue and get an opaque alpha of FF in front; eight digits, as in
  // the background below, bring their own alpha first.
  EXPECT_EQ(s.colour, 0xFFFFFF00u);
  EXPECT_EQ(s.background, 0x800000FFu);
  // The spec of the previous parse is used again, and its text must not survive. The setting is
  // also accepted under the spelling color.
  ASSERT_TRUE(ParseTextSourceName("pttextprotocol://?color=000000", s, error));
  EXPECT_EQ(s.text, "");
  EXPECT_EQ(s.colour, 0xFF000000u);
}

TEST(TextSourceName, BadNamesSayWhy) {
  // Each name is paired with a word its error must contain. A width of 161 lies between the
  // accepted 160 and the default 320, so it is not the range that refuses it. The numbers take
  // neither an exponent nor a lone point, and an escaped zero byte counts as a bad escape.
  const std::pair<std::string, const char*> cases[] = {
      {"file://x", "not a text source"},
      {"pttextprotocol://a%4", "badly escaped"},
      {"pttextprotocol://a%zz", "badly escaped"},
      {"pttextprotocol://a%00b", "badly escaped"},
      {"pttextprotocol://a?duration", "no value"},
      {"pttextprotocol://a?duration=0", "duration"},
      {"pttextprotocol://a?duration=3601", "duration"},
      {"pttextprotocol://a?duration=1e3", "duration"},
      {"pttextprotocol://a?duration=.", "duration"},
      {"pttextprotocol://a?width=15", "width"},
      {"pttextprotocol://a?width=161", "width"},
      {"pttextprotocol://a?height=99999999999", "height"},
      {"pttextprotocol://a?fps=0", "fps"},
      {"pttextprotocol://a?size=2", "size"},
      {"pttextprotocol://a?colour=FFF", "colour"},
      {"pttextprotocol://a?background=GGGGGG", "background"},
      {"pttextprotocol://a?font=", "font"},
      {"pttextprotocol://a?speed=3", "unknown setting"},
      {"pttextprotocol://" + std::string(4097, 'a'), "too long"},
      {"pttextprotocol://a?font=" + std::string(200, 'b'), "font"},
      {"pttextprotocol://" + std::string(20000, 'a'), "too long"},
  };
  for (const auto& [name, why] : cases) {
    tTextSourceSpec s;
    std::string error;
    EXPECT_FALSE(ParseTextSourceName(name, s, error)) << name.substr(0, 60);
    EXPECT_NE(error.find(why), std::string::npos) << name.substr(0, 60) << ": " << error;
    // Holds for the name of 20,000 letters too, so an error may not repeat its whole input.
    EXPECT_LT(error.size(), 200u);
  }
}

}  // namespace
