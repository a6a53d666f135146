// Colours: the 16-entry palette, the table of 16 hues by 12 shades, the three special colours,
// the localised colour names of both dictionaries, the conversions between palette numbers,
// colour words, [r g b] lists and colour values, random colours, and the colour primitives.
//
// A colour value holds red in its lowest byte, then green, then blue; a value with the top bit
// set is a system colour whose index is in the low bits.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/support/LogoTypes.h"

class tLogoTab;
class tlogoobject;
class tPrimRegistrar;
class tLogoList;

// The unit's table of the world's library.
void RegisterColourPrimitives(tPrimRegistrar& registrar);

constexpr int32_t kHueCount = 16;
constexpr int32_t kShadeCount = 12;
constexpr int32_t kSpecialCount = 3;  // white, black, lightGrey
constexpr int32_t kGreyHue = 16;

// Colour value of red, green and blue bytes.
constexpr tColour MakeColour(uint32_t r, uint32_t g, uint32_t b) {
  return tColour((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline bool IsSystemColour(tColour c) { return (c & 0x80000000u) != 0; }

// A system colour turned into its current value (the window layer's SystemColour); other
// colours unchanged.
tColour ResolveSystemColour(tColour colour);
// The classic defaults of the system palette by index (0 beyond it): the absent window
// layer's answer.
tColour ClassicSystemColour(int32_t index);

// 0..15 the palette; negative numbers answered unchanged (system colours); 16 and above 0.
tColour PaletteColour(int32_t number);
// Hue 1..16, shade 1..12; 0 outside.
tColour ShadeColour(int32_t hue, int32_t shade);
// Specials 1 white, 2 black, 3 lightGrey; 0 outside.
tColour SpecialColour(int32_t special);
// A uniformly chosen colour of the hue table.
tColour RandomTableColour();

// A colour word: a hue name with an optional shade 1..12, a special name, or an "any" word.
// erExpectNumber (12), erMinMax (26), erColorWrongName (121).
tColour ColourNameToRGB(const std::string& word);
// "[r g b]" text (numbers at single blanks, each modulo 256; malformed: 0), else a colour word.
tColour LogoToColour(const std::string& text);
// [r g b] of integers; unowned.
tLogoList* ColourToRGBList(tColour colour);
// By the global colourstyle: 1 the name (falling back as below), 2 [r g b], otherwise the
// palette number or [r g b]. Unowned.
tlogoobject* ColourToLogo(tColour colour);
// The Logo name ("red", "red3"); empty when the colour is in no table.
std::string ColourName(tColour colour, bool withSpecials);
// The same with the user-interface names.
std::string ColourUiName(tColour colour, bool withSpecials);
// A user-interface colour name (with a shade number) as the Logo name; empty when unknown.
std::string TranslateColourName(const std::string& uiName);
// The main names of white and black, then of the 16 hues; unowned.
tLogoList* ColourNamesList();
// Reads the Logo dictionary's name lists of the hues and the special colours; the user
// interface's are read when first asked for.
void LoadColourNames();
// The name lists: index 0..15 the hues, 16..18 the specials.
const std::vector<std::vector<std::string>>& LogoColourNames();
const std::vector<std::vector<std::string>>& UiColourNames();
