/*
 * Checks how colours pass between their forms: numbers, palette indexes, colour words, bracketed
 * text, RGB lists and display names. The table tests come first, since the later ones rely on hue
 * and shade lookups giving distinct colours. Expected values go through one packing helper, so the
 * byte order of a colour stays in one place. Several tests set world variables such as colourstyle
 * or anycolour and then convert again, so the order of statements within a test matters.
 */
#include <set>
#include <string>
#include <vector>

#include "core/names/LangDict.h"
#include "core/prims/LogoListPrims.h"
#include "core/prims/LogoWordPrims.h"
#include "tests/world/MainWorldTestSupport.h"
#include "tests/world/RecordingWindowLayer.h"
#include "world/prims/Colours.h"
#include "world/prims/MainObj.h"

namespace {

// The second and third arguments still carry the higher bytes, so the result depends on MakeColour
// keeping just the low eight bits of each: for 0x102030 it receives 0x10, 0x1020 and 0x102030.
constexpr tColour Hex(uint32_t rrggbb) { return MakeColour(rrggbb >> 16, rrggbb >> 8, rrggbb); }

class ColoursTest : public MainWorldTest {
 protected:
  // Turns the outcome into a number that EXPECT_EQ can compare. Exceptions of other types pass
  // through and fail the test by themselves.
  static int ErrorOf(const std::string& word) {
    try {
      ColourNameToRGB(word);
    } catch (const eLogoException& e) {
      return e.code;
    }
    // Reached only when the word was accepted, so an unexpected success shows up as -1.
    return -1;
  }
  // The holder keeps the freshly made value alive until its text has been taken, so callers can
  // pass the result of a conversion directly.
  static std::string Shown(tlogoobject* v) {
    tRefHolder hold(v);
    return v->DisplayText(true);
  }
};

TEST_F(ColoursTest, TheHueTableHoldsEveryColourOnceAndThePalette) {
  std::set<tColour> seen;
  // Hues and shades count from 1, and insert reports false for a colour already seen, so a
  // duplicate is named by its hue and shade.
  for (int32_t h = 1; h <= kHueCount; ++h)
    for (int32_t s = 1; s <= kShadeCount; ++s)
      EXPECT_TRUE(seen.insert(ShadeColour(h, s)).second) << h << " " << s;
  // As each insertion has to be new, 192 is also the product of the two loop limits.
  EXPECT_EQ(seen.size(), 192u);
  for (int32_t p = 0; p < 16; ++p) EXPECT_EQ(seen.count(PaletteColour(p)), 1u) << p;
  for (int32_t s = 1; s <= kSpecialCount; ++s) EXPECT_EQ(seen.count(SpecialColour(s)), 1u);
  // A hue or shade outside the table answers 0 and raises nothing; shade 13 is one past the last.
  EXPECT_EQ(ShadeColour(0, 1), 0u);
  EXPECT_EQ(ShadeColour(1, 13), 0u);
}

TEST_F(ColoursTest, PaletteNumbers) {
  EXPECT_EQ(PaletteColour(0), Hex(0x000000));
  EXPECT_EQ(PaletteColour(1), Hex(0x000080));
  EXPECT_EQ(PaletteColour(12), Hex(0xFF0000));
  EXPECT_EQ(PaletteColour(15), Hex(0xFFFFFF));
  // Only 0 to 15 are palette indexes. 16 falls back to 0, while a negative number comes back
  // unchanged as a colour.
  EXPECT_EQ(PaletteColour(16), 0u);
  EXPECT_EQ(PaletteColour(-5), tColour(-5));
}

TEST_F(ColoursTest, ColourWords) {
  // A number after the name picks the shade, case and a leading quote do not matter, and 03 counts
  // as 3. White, black and light grey followed by a number use the grey scale, which runs from
  // black at 1 to white at 12; so black12 is white and white3 a dark grey.
  const std::vector<std::pair<const char*, uint32_t>> cases = {
      {"red", 0xFF0000},        {"red3", 0x800000},      {"red12", 0xFFE8E8},
      {"white3", 0x383838},     {"lightGrey", 0xC0C0C0}, {"\"red", 0xFF0000},
      {"RED", 0xFF0000},        {"gray", 0x808080},      {"black12", 0xFFFFFF},
      {"lightgray1", 0x000000}, {"magenta1", 0x280010},  {"grey6", 0x808080},
      {"red03", 0x800000},
  };
  for (const auto& c : cases) EXPECT_EQ(ColourNameToRGB(c.first), Hex(c.second)) << c.first;
  EXPECT_EQ(ErrorOf("red13"), erMinMax);
  EXPECT_EQ(ErrorOf("red0"), erMinMax);
  // A number too long for an integer must be reported as out of range, not wrap round to a valid
  // shade.
  EXPECT_EQ(ErrorOf("red99999999999999999999"), erMinMax);
  // Once digits have begun, a stray letter is a number error, not an unknown name.
  EXPECT_EQ(ErrorOf("red3x"), erExpectNumber);
  EXPECT_EQ(ErrorOf("fuchsia"), erColorWrongName);
  EXPECT_EQ(ErrorOf(""), erColorWrongName);
  EXPECT_EQ(ErrorOf("3"), erColorWrongName);
}

TEST_F(ColoursTest, TheWrongNameErrorNamesTheWordAsGiven) {
  try {
    ColourNameToRGB("FuchSia");
    FAIL() << "no error";
  } catch (eLogoException& e) {
    // The exception is caught by non-const reference because ExpandMessage completes its text in
    // place. The match ignores case, but the message has to keep the capitals as typed.
    e.ExpandMessage();
    EXPECT_NE(e.message.find("FuchSia"), std::string::npos) << e.message;
  }
}

TEST_F(ColoursTest, BracketedTexts) {
  EXPECT_EQ(LogoToColour("[255 0 0]"), Hex(0xFF0000));
  // Components are cut to their low byte: 300 is 0x12C, which leaves 0x2C. In the same way -1
  // below becomes 0xFF.
  EXPECT_EQ(LogoToColour("[300 0 0]"), Hex(0x2C0000));
  // Malformed text answers 0 and raises no error; even a doubled space between numbers counts as
  // malformed.
  EXPECT_EQ(LogoToColour("[1  2 3]"), 0u);
  EXPECT_EQ(LogoToColour("[1 2]"), 0u);
  EXPECT_EQ(LogoToColour("[1 2 3 4]"), 0u);
  EXPECT_EQ(LogoToColour("[a b c]"), 0u);
  EXPECT_EQ(LogoToColour("["), 0u);
  EXPECT_EQ(LogoToColour("[]"), 0u);
  EXPECT_EQ(LogoToColour("[1 2 99999999999999]"), 0u);
  EXPECT_EQ(LogoToColour("[0 0 -1]"), Hex(0x0000FF));
  EXPECT_EQ(LogoToColour("green"), Hex(0x00FF00));
}

TEST_F(ColoursTest, RGBListsAndSystemColours) {
  EXPECT_EQ(Shown(ColourToRGBList(Hex(0x102030))), "[16 32 48]");
  // Without a window layer the classic system palette answers.
  EXPECT_EQ(Shown(ColourToRGBList(0x80000005u)), "[255 255 255]");
  {
    tRecordingWindowLayer windows;
    // The high bit of 0x80000005 marks a system colour and the rest is its index, 5, which the
    // recording layer maps here.
    windows.systemColours = {{5, Hex(0x010203)}};
    tScopedWindowServices installed(windows);
    EXPECT_EQ(Shown(ColourToRGBList(0x80000005u)), "[1 2 3]");
  }
  // Resolving has to give a plain colour, otherwise a caller could be handed the marker again.
  EXPECT_FALSE(IsSystemColour(ResolveSystemColour(0x80000005u)));
}

TEST_F(ColoursTest, ColourStyles) {
  // With no style set, a palette colour shows as its index and other colours as an RGB list.
  EXPECT_EQ(Shown(ColourToLogo(Hex(0xFF0000))), "12");
  EXPECT_EQ(Shown(ColourToLogo(Hex(0xFE0000))), "[254 0 0]");
  Ok("make \"colourstyle 1");
  EXPECT_EQ(Shown(ColourToLogo(Hex(0xFF0000))), "red");
  EXPECT_EQ(Shown(ColourToLogo(Hex(0xC0C0C0))), "lightGrey");
  EXPECT_EQ(Shown(ColourToLogo(Hex(0x800000))), "red3");
  EXPECT_EQ(Shown(ColourToLogo(Hex(0xFFFFFF))), "white");
  // Style 1 gives words, but 0xFE0000 is not in the table, so the list remains the fallback.
  EXPECT_EQ(Shown(ColourToLogo(Hex(0xFE0000))), "[254 0 0]");
  Ok("make \"colourstyle 2");
  EXPECT_EQ(Shown(ColourToLogo(Hex(0xFF0000))), "[255 0 0]");
  // A style that is not a number acts like the unset one, so red is 12 again.
  Ok("make \"colourstyle \"abc");
  EXPECT_EQ(Shown(ColourToLogo(Hex(0xFF0000))), "12");
}

TEST_F(ColoursTest, NamesOfColours) {
  EXPECT_EQ(ColourName(Hex(0xFF0000), true), "red");
  EXPECT_EQ(ColourName(Hex(0x800000), true), "red3");
  EXPECT_EQ(ColourName(Hex(0xFFFFFF), true), "white");
  // The flag decides whether the special names are tried first. Without them white is found in the
  // grey row, as shade 12.
  EXPECT_EQ(ColourName(Hex(0xFFFFFF), false), "grey12");
  EXPECT_EQ(ColourName(Hex(0x000000), false), "grey1");
  EXPECT_EQ(ColourName(Hex(0xFE0000), true), "");
  EXPECT_EQ(ColourUiName(Hex(0xC0C0C0), true), "lightGrey");
  EXPECT_EQ(TranslateColourName("red3"), "red3");
  // The answer uses the first spelling listed for the colour, so Gray12 turns into grey12 with its
  // shade kept.
  EXPECT_EQ(TranslateColourName("Gray12"), "grey12");
  EXPECT_EQ(TranslateColourName("lightgray"), "lightGrey");
  EXPECT_EQ(TranslateColourName("fuchsia"), "");
}

TEST_F(ColoursTest, TheNameListsComeFromBothDictionaries) {
  const auto& logo = LogoColourNames();
  const auto& ui = UiColourNames();
  ASSERT_EQ(logo.size(), 19u);
  ASSERT_EQ(ui.size(), 19u);
  // Each entry holds the accepted spellings, the preferred one first. Indexes 0 to 15 are the
  // hues, from magenta to grey; the special names follow.
  EXPECT_EQ(logo[15], (std::vector<std::string>{"grey", "gray"}));
  EXPECT_EQ(logo[18], (std::vector<std::string>{"lightGrey", "lightGray"}));
  EXPECT_EQ(ui[0], (std::vector<std::string>{"magenta"}));
  tRefHolder names(ColourNamesList());
  // White and black are put before the sixteen hues and lightGrey is left out, which gives 18
  // names from 19 entries.
  EXPECT_EQ(names.get()->DisplayText(false),
            "white black magenta pink purple darkBlue blue paleBlue cyan darkGreen green olive "
            "yellow orange taupe paleRed red grey");
}

TEST_F(ColoursTest, AsColourAsksTheWorld) {
  tRefHolder word(tLogoString::Create("blue2"));
  // The core value classes answer through the world's conversion: a word is read as a colour word,
  // and the number 9 below as a palette index.
  EXPECT_EQ(word.get()->AsColour(), Hex(0x000050));
  tRefHolder number(tLogoInt::Create(9));
  EXPECT_EQ(number.get()->AsColour(), Hex(0x0000FF));
}

TEST_F(ColoursTest, RandomColours) {
  std::set<tColour> table;
  for (int32_t h = 1; h <= kHueCount; ++h)
    for (int32_t s = 1; s <= kShadeCount; ++s) table.insert(ShadeColour(h, s));
  // The pick is random, so only membership in the table can be checked, over repeated draws.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(table.count(ColourNameToRGB("any")), 1u);
  // The value 16 narrows the choice to the palette. Values that select nothing usable, such as 100
  // or a word, go back to the whole table.
  Ok("make \"anycolour 16");
  std::set<tColour> palette;
  for (int32_t p = 0; p < 16; ++p) palette.insert(PaletteColour(p));
  for (int i = 0; i < 50; ++i) EXPECT_EQ(palette.count(ColourNameToRGB("ANY")), 1u);
  Ok("make \"anycolour 100");
  for (int i = 0; i < 50; ++i) EXPECT_EQ(table.count(ColourNameToRGB("any")), 1u);
  Ok("make \"anycolour \"notanumber");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(table.count(ColourNameToRGB("any")), 1u);
  // A list supplies the candidates itself, so a single entry makes the result predictable.
  Ok("make \"anycolour [red3]");
  EXPECT_EQ(ColourNameToRGB("any"), Hex(0x800000));
  Ok("make \"anycolour []");
  EXPECT_EQ(table.count(ColourNameToRGB("any")), 1u);
  // An "any" inside the list picks from the table instead of recursing.
  Ok("make \"anycolour [any]");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(table.count(ColourNameToRGB("any")), 1u);
}

TEST_F(ColoursTest, Primitives) {
  EXPECT_EQ(Eval("count quorvincolours"), "18");
  EXPECT_EQ(Eval("torgb \"red3"), "128 0 0");
  EXPECT_EQ(Eval("torgb 12"), "255 0 0");
  EXPECT_EQ(Eval("any"), "any");
  EXPECT_EQ(Run("torgb \"red13"), erMinMax);
  // The primitive is stricter than LogoToColour, which answers 0 for the text [1 2]; here a list
  // of two numbers is an error.
  EXPECT_EQ(Run("torgb [1 2]"), erExpectColors);
}

}  // namespace
