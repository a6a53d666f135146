// Colours: the palette, colour names and red-green-blue lists.
#include "world/prims/Colours.h"

#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/names/LangDict.h"
#include "core/names/LangUI.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/support/LogoRandom.h"
#include "core/tables/Descriptors.h"
#include "core/tables/Locals.h"
#include "core/tables/NameTables.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoListPrimsBuild.h"
#include "core/values/LogoWord.h"
#include "world/WorldParts.h"
#include "world/services/WindowServices.h"

namespace {

// Red, green, blue written as 0xRRGGBB, as the tables are read.
constexpr tColour Rgb(uint32_t hex) { return MakeColour(hex >> 16, hex >> 8, hex); }

// The position is the palette number that Logo programs use, so the order must not change. Each
// entry goes through Rgb before use, because a colour value holds its bytes the other way round:
// 0xFF0000 here becomes 0x0000FF.
constexpr uint32_t kPaletteHex[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                      0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                      0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Rows follow kHueKeys and columns are the shades 1 to 12, from dark to light. The sixth column is
// the hue's plain colour, the one meant by a name without a number. The last row is grey and also
// holds the three special colours.
constexpr uint32_t kHueHex[kHueCount][kShadeCount] = {
    {0x280010, 0x480820, 0x700838, 0x981048, 0xD01860, 0xF81878, 0xF85098, 0xF880B0, 0xF8A0C8,
     0xFFB8D0, 0xFFD0E0, 0xFFE0F0},
    {0x280028, 0x500050, 0x800080, 0xA800A8, 0xD800D8, 0xFF00FF, 0xFF48FF, 0xFF70FF, 0xFF90FF,
     0xFFB0FF, 0xFFC8FF, 0xFFE0FF},
    {0x180028, 0x300048, 0x480070, 0x680098, 0x8800D0, 0xA800F8, 0xC040F8, 0xD068F8, 0xD898F8,
     0xE0B0FF, 0xE8C8FF, 0xF8E0FF},
    {0x000020, 0x100838, 0x200860, 0x300888, 0x3808B8, 0x4810E8, 0x7848E8, 0x9870F0, 0xB098F8,
     0xC8B0F8, 0xD8C8F8, 0xE8E0FF},
    {0x000028, 0x000050, 0x000080, 0x0000A8, 0x0000D8, 0x0000FF, 0x4040FF, 0x6868FF, 0x9090FF,
     0xB0B0FF, 0xC8C8FF, 0xE0E0FF},
    {0x001828, 0x003040, 0x005068, 0x007098, 0x0090D0, 0x00B0F8, 0x40C0F8, 0x68D0F8, 0x90E0F8,
     0xB0E8FF, 0xD0F0F8, 0xE0F8FF},
    {0x002828, 0x005050, 0x008080, 0x00A8A8, 0x00D8D8, 0x00FFFF, 0x40FFFF, 0x68FFFF, 0x90FFFF,
     0xB0FFFF, 0xD0FFF8, 0xE0FFFF},
    {0x002818, 0x004030, 0x006848, 0x009068, 0x00C890, 0x00F0B0, 0x40F0C0, 0x70F8D0, 0x90F8E0,
     0xB0F8E0, 0xD0F8F0, 0xE0FFF8},
    {0x002800, 0x005000, 0x008000, 0x00A800, 0x00D000, 0x00FF00, 0x40FF40, 0x70FF70, 0x90FF90,
     0xB0FFB0, 0xC8FFC8, 0xE0FFE0},
    {0x182800, 0x284800, 0x407000, 0x609800, 0x80D000, 0x98F800, 0xB0F848, 0xC0F870, 0xD0FF98,
     0xE0FFB0, 0xE8FFC8, 0xF0FFE0},
    {0x282800, 0x505000, 0x808000, 0xA8A800, 0xD8D800, 0xFFFF00, 0xFFFF40, 0xFFFF70, 0xFFFF98,
     0xFFFFB0, 0xFFFFC8, 0xFFFFE0},
    {0x281800, 0x482800, 0x704800, 0x986000, 0xD08010, 0xF8A010, 0xF8B850, 0xF8C878, 0xFFD898,
     0xFFE0B0, 0xFFE8C8, 0xFFF8E8},
    {0x200800, 0x382018, 0x583820, 0x785030, 0xA86840, 0xC88048, 0xD8A078, 0xE0B898, 0xE8C8B0,
     0xF0D8C8, 0xF8E8D8, 0xF8F0F0},
    {0x280800, 0x401800, 0x682000, 0x983000, 0xC84010, 0xF04810, 0xF07850, 0xF89878, 0xF8B898,
     0xF8C8B0, 0xFFD8D0, 0xFFE8E0},
    {0x280000, 0x500000, 0x800000, 0xA80000, 0xD80000, 0xFF0000, 0xFF4040, 0xFF6868, 0xFF9090,
     0xFFB0B0, 0xFFC8C8, 0xFFE8E8},
    {0x000000, 0x202020, 0x383838, 0x505050, 0x686868, 0x808080, 0x989898, 0xB0B0B0, 0xC0C0C0,
     0xD8D8D8, 0xF0F0F0, 0xFFFFFF},
};

// These are dictionary keys, not the names users type. Their order must match the rows of kHueHex,
// since one index serves the names and the colours.
constexpr const char* kHueKeys[kHueCount] = {
    "magenta", "pink",  "purple", "darkBlue", "blue",  "paleBlue", "cyan", "darkGreen",
    "green",   "olive", "yellow", "orange",   "taupe", "paleRed",  "red",  "grey"};
// The order here, in kSpecialHex and in SpecialPlace must agree: special numbers 1, 2 and 3 are
// positions 0, 1 and 2.
constexpr const char* kSpecialKeys[kSpecialCount] = {"white", "black", "lightGrey"};
constexpr uint32_t kSpecialHex[kSpecialCount] = {0xFFFFFF, 0x000000, 0xC0C0C0};

// The classic defaults of the system colours, by index, for a run without a window layer.
constexpr uint32_t kSystemDefaultHex[] = {
    0xC0C0C0, 0x008080, 0x000080, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000,
    0x000000, 0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0x808080, 0x000080, 0xFFFFFF, 0xC0C0C0,
    0x808080, 0x808080, 0x000000, 0xC0C0C0, 0xFFFFFF, 0x000000, 0xDFDFDF, 0x000000,
    0xFFFFE1, 0xB5B5B5, 0x0000FF, 0x1084D0, 0xB5D5FF, 0x000080, 0xF0F0F0};

// What is read of them: kNoNames, kLogoNamesRead (at a language's load), or kAllNamesRead (the
// user-interface names too, read on first use, since the user-interface dictionary is read then).
enum : uint8_t { kNoNames, kLogoNamesRead, kAllNamesRead };
// The colour names of a world's languages.
struct tColourNamesState : tStatePart {
  // Index 0..15 the hues, 16..18 the specials.
  std::vector<std::vector<std::string>> logoNames =
      std::vector<std::vector<std::string>>(kHueCount + kSpecialCount);
  // Uses the same index order as logoNames, which lets TranslateColourName carry an index from one
  // table to the other.
  std::vector<std::vector<std::string>> uiNames =
      std::vector<std::vector<std::string>>(kHueCount + kSpecialCount);
  uint8_t namesLoaded = kNoNames;
  // Raised while one element of an anycolour list is converted.
  int32_t anyColourDepth = 0;
};

tColourNamesState& ColourNames() { return WorldPart<tColourNamesState>(kPartColours); }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Without a dictionary the state stays kNoNames, so a later call tries again once a language is
// there.
void EnsureNames() {
  if (ColourNames().namesLoaded == kNoNames && LogoLanguage().dictionary) LoadColourNames();
}

// Goes on only from the state kLogoNamesRead. That skips the work both when the names have been
// read already and when there was no dictionary to load the Logo names from.
void EnsureUiNames() {
  EnsureNames();
  if (ColourNames().namesLoaded != kLogoNamesRead) return;
  for (size_t i = 0; i < ColourNames().uiNames.size(); ++i)
    ColourNames().uiNames[i] = SplitWords(GetUISectionString(
        "colors", i < size_t(kHueCount) ? kHueKeys[i] : kSpecialKeys[i - size_t(kHueCount)]));
  ColourNames().namesLoaded = kAllNamesRead;
}

bool MatchesAny(const std::vector<std::string>& names, const std::string& text) {
  for (const std::string& n : names)
    if (gCompareNames(n, text) == 0) return true;
  return false;
}

// The name list index (specials first, then the hues) whose names hold the text; -1.
int32_t FindNameIndex(const std::vector<std::vector<std::string>>& names, const std::string& text) {
  // Specials are tried before hues, so a name listed under both means the special colour. The
  // answer is nevertheless the list index, with the specials at 16 to 18.
  for (int32_t s = 0; s < kSpecialCount; ++s)
    if (MatchesAny(names[size_t(kHueCount + s)], text)) return kHueCount + s;
  for (int32_t h = 0; h < kHueCount; ++h)
    if (MatchesAny(names[size_t(h)], text)) return h;
  return -1;
}

// The hue row and shade of a special colour.
void SpecialPlace(int32_t special, int32_t& hue, int32_t& shade) {
  // The specials lie in the grey row: white at shade 12, black at shade 1 and light grey
  // (0xC0C0C0) at shade 9.
  hue = kGreyHue;
  shade = special == 1 ? 12 : special == 2 ? 1 : 9;
}

// The key is first translated through the dictionary's "name" section, because the variable is
// called differently in each language. Answers null when the table, the dictionary or the
// translated name is missing, which callers treat as an unset variable.
tlogoobject* GlobalValue(const char* key) {
  if (!GlobalVariables().globalVarTab || !LogoLanguage().dictionary) return nullptr;
  const std::string name = GetDictWord("name", key);
  if (name.empty()) return nullptr;
  return GlobalVariables().globalVarTab->ValueOrNil(InternName(name));
}

// An unset, non-numeric or unconvertible value counts as style 0, so a bad setting does not make
// ColourToLogo raise an error.
int32_t ColourStyle() {
  tlogoobject* v = GlobalValue("colourstyle");
  if (!v || !v->IsNumber() || v->IsAnyWord()) return 0;
  try {
    return v->AsInteger();
  } catch (const eLogoException&) {
    return 0;
  }
}

// The global anycolour narrows the choice. A list gives one of its elements at random, a number
// gives black or white or the first palette entries, and anything else, or no value, gives the
// whole hue table.
tColour RandomAnyColour() {
  tlogoobject* any = GlobalValue("anycolour");
  if (!any) return RandomTableColour();
  tRefHolder hold(any);
  if (any->IsList()) {
    tLogoList* list = static_cast<tLogoList*>(any);
    const int32_t n = ListCount(list);
    // An element may itself be an "any" word, which can lead back here. The raised depth makes
    // that inner call take a table colour instead of choosing from the same list again without
    // end.
    if (n <= 0 || ColourNames().anyColourDepth > 0) return RandomTableColour();
    tLogoList* c = list;
    // Draws a position from 0 to n - 1 and follows that many links to reach it.
    for (uint32_t k = LogoRandomBelow(uint32_t(n)); k > 0 && c; --k) c = c->rest;
    if (!c || !c->first) return RandomTableColour();
    ++ColourNames().anyColourDepth;
    try {
      const tColour colour = c->first->AsColour();
      --ColourNames().anyColourDepth;
      return colour;
    } catch (...) {
      // The depth must also come down when the conversion fails. Left raised, it would make later
      // calls ignore the list and pick from the table.
      --ColourNames().anyColourDepth;
      throw;
    }
  }
  // Stands for a value that is not a number; being above 16, it ends at the whole table.
  int64_t n = 140;
  if (any->IsNumber() && !any->IsAnyWord()) {
    const treal r = any->AsReal();
    // Clamps before converting, since a real beyond the range of int64_t has no defined integer
    // value.
    n = r < -1e9 ? -1000000000 : r > 1e9 ? 1000000000 : int64_t(r);
  }
  // Below 2 the choice is black or white, from 2 to 16 it is among the first n palette entries (8
  // gives numbers 0 to 7), and above that it is the hue table.
  if (n < 2) return LogoRandomBelow(2) == 0 ? Rgb(0x000000) : Rgb(0xFFFFFF);
  if (n <= 16) return PaletteColour(int32_t(LogoRandomBelow(uint32_t(n))));
  return RandomTableColour();
}

// Searches the colour tables for an exact match and takes the name at the same index. Callers pass
// a reference to a name table before EnsureNames runs here; that works because LoadColourNames
// refills the lists in place and never resizes the outer vector.
std::string NameOf(const std::vector<std::vector<std::string>>& names, tColour colour,
                   bool withSpecials) {
  EnsureNames();
  colour = ResolveSystemColour(colour);
  // The specials must be tested first, as the grey row contains the same colours. Without them
  // white comes out as the grey name followed by 12.
  if (withSpecials)
    for (int32_t s = 0; s < kSpecialCount; ++s)
      if (colour == Rgb(kSpecialHex[s])) return GetFirstDisplayName(names[size_t(kHueCount + s)]);
  for (int32_t h = 0; h < kHueCount; ++h)
    for (int32_t s = 0; s < kShadeCount; ++s)
      if (colour == Rgb(kHueHex[h][s])) {
        std::string name = GetFirstDisplayName(names[size_t(h)]);
        // The column counts from 0, so 5 is the plain shade 6 and gets no number. In the red row
        // 0xFF0000 gives the bare name and 0x800000, column 2, the name with 3.
        if (s != 5) name += std::to_string(s + 1);
        return name;
      }
  return std::string();
}

// A whole-number text (optional sign, digits); false on anything else or overflow.
bool ReadInteger(const std::string& text, int64_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Refuses an empty text or a lone sign, and more than nine digits, so the sum below cannot
  // overflow. Leading zeros count as digits here.
  if (i >= text.size() || text.size() - i > 9) return false;
  value = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  return true;
}

// --- primitives ---

tlogoobject* LogoQuorvinColours(void*) { return ColourNamesList(); }

tlogoobject* LogoToRGB(void*, tlogoobject* value) {
  // The missing value must be reported before AsColour is called through the pointer.
  if (!value) RaiseCode(erNoVal);
  return ColourToRGBList(value->AsColour());
}

tlogoobject* LogoAny(void*) {
  // Answers the language's first "any" word, or an empty word when the language has none.
  return tLogoString::Create(Names().anyWords.empty() ? std::string() : Names().anyWords.front());
}

}  // namespace

// Only the lowest byte of a system colour is used as the index. Masking the answer to 24 bits
// clears the top bit, so the result is not taken for a system colour again.
tColour ResolveSystemColour(tColour colour) {
  if (!IsSystemColour(colour)) return colour;
  const int32_t index = int32_t(colour & 0xFF);
  return WindowServices().SystemColour(index) & 0xFFFFFF;
}

tColour ClassicSystemColour(int32_t index) {
  constexpr int32_t n = int32_t(sizeof(kSystemDefaultHex) / sizeof(kSystemDefaultHex[0]));
  return index >= 0 && index < n ? Rgb(kSystemDefaultHex[index]) : 0;
}

tColour PaletteColour(int32_t number) {
  // A negative number has its top bit set, which is the mark IsSystemColour tests for, so the cast
  // alone yields a system colour.
  if (number < 0) return tColour(number);
  if (number > 15) return 0;
  return Rgb(kPaletteHex[number]);
}

// Hue and shade count from 1, the table from 0. The 0 for a bad argument is also the value of
// black, so callers that must tell them apart have to check the range first.
tColour ShadeColour(int32_t hue, int32_t shade) {
  if (hue < 1 || hue > kHueCount || shade < 1 || shade > kShadeCount) return 0;
  return Rgb(kHueHex[hue - 1][shade - 1]);
}

tColour SpecialColour(int32_t special) {
  if (special < 1 || special > kSpecialCount) return 0;
  return Rgb(kSpecialHex[special - 1]);
}

// One draw over the 192 cells gives both indexes: 30 is row 2, column 6, which is hue 3, shade 7.
tColour RandomTableColour() {
  const uint32_t k = LogoRandomBelow(uint32_t(kHueCount * kShadeCount));
  return Rgb(kHueHex[k / kShadeCount][k % kShadeCount]);
}

// Lowers the case, drops one leading quote mark and tries the "any" words before anything else.
// The rest is split at its first digit into a name and a shade, and the shade is checked before
// the name, so a word wrong in both reports the number.
tColour ColourNameToRGB(const std::string& word) {
  EnsureNames();
  std::string text;
  text.reserve(word.size());
  for (char c : word) text += LowerAscii(c);
  if (!text.empty() && text[0] == '"') text.erase(0, 1);
  if (IsAnyWord(text)) return RandomAnyColour();
  int32_t shade = 0;
  size_t digit = 0;
  while (digit < text.size() && !IsDigit(text[digit])) ++digit;
  if (digit < text.size()) {
    const std::string number = text.substr(digit);
    bool allDigits = true;
    for (char c : number) allDigits = allDigits && IsDigit(c);
    // Digits must run to the end of the word: "red3x" fails with "3x" as the offending value.
    if (!allDigits) RaiseValue(erExpectNumber, tLogoString::Create(number));
    size_t first = 0;  // leading zeros do not make the number long
    while (first + 1 < number.size() && number[first] == '0') ++first;
    // More than nine significant digits become a number that surely fails the range check, since
    // std::stoll could throw on a very long text. "007" is read as 7.
    const int64_t n = number.size() - first > 9 ? 1000000000 : std::stoll(number.substr(first));
    if (n < 1 || n > kShadeCount) RaiseMinMax(tLogoString::Create(number), 1, kShadeCount);
    shade = int32_t(n);
    text.erase(digit);
  }
  const int32_t index = FindNameIndex(ColourNames().logoNames, text);
  // The error carries the word as it was given, before the case change and the cuts.
  if (index < 0) throw eLogoException::CreateValueText(erColorWrongName, word);
  // A hue without a number means shade 6; 0 can mark "no shade" because a written 0 was refused
  // above.
  if (index < kHueCount) return ShadeColour(index + 1, shade ? shade : 6);
  const int32_t special = index - kHueCount + 1;
  if (!shade) return SpecialColour(special);
  // A special with a shade picks that shade of the grey row, and the special's own place in the
  // row is dropped. White with 3 is therefore 0x383838, the same as grey with 3.
  int32_t hue, ignored;
  SpecialPlace(special, hue, ignored);
  return ShadeColour(hue, shade);
}

// Text that does not begin with a bracket goes to ColourNameToRGB and may raise its errors. A
// malformed list raises nothing and gives 0, which is black.
tColour LogoToColour(const std::string& text) {
  if (text.empty() || text[0] != '[') return ColourNameToRGB(text);
  if (text.size() < 2) return 0;
  const std::string inner = text.substr(1, text.size() - 2);
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t blank = inner.find(' ', start);
    // The third part takes everything that is left, so in "1 2 3 4" it is "3 4", which ReadInteger
    // refuses. Two blanks in a row make an empty part, refused in the same way.
    if (blank == std::string::npos || parts.size() == 2) {
      parts.push_back(inner.substr(start));
      break;
    }
    parts.push_back(inner.substr(start, blank - start));
    start = blank + 1;
  }
  if (parts.size() != 3) return 0;
  uint32_t rgb[3];
  for (int i = 0; i < 3; ++i) {
    int64_t v;
    if (!ReadInteger(parts[size_t(i)], v)) return 0;
    // The remainder of a negative number is negative in C++, so 256 is added and the remainder
    // taken again: -1 gives 255, and 300 gives 44.
    rgb[i] = uint32_t(((v % 256) + 256) % 256);
  }
  return MakeColour(rgb[0], rgb[1], rgb[2]);
}

tLogoList* ColourToRGBList(tColour colour) {
  colour = ResolveSystemColour(colour);
  tListBuilder b;
  b.Add(NewLogoInt(int32_t(colour & 0xFF)));
  b.Add(NewLogoInt(int32_t((colour >> 8) & 0xFF)));
  b.Add(NewLogoInt(int32_t((colour >> 16) & 0xFF)));
  return b.Take();
}

// The system colour is resolved first, so that names and palette entries are compared with real
// colours. Style 1 falls through to the palette when the colour has no name.
tlogoobject* ColourToLogo(tColour colour) {
  const int32_t style = ColourStyle();
  colour = ResolveSystemColour(colour);
  if (style == 1) {
    const std::string name = ColourName(colour, true);
    if (!name.empty()) return tLogoString::Create(name);
  } else if (style == 2) {
    return ColourToRGBList(colour);
  }
  // Exact matches only: pure red gives 12, while a red one step away gives a list.
  for (int32_t i = 0; i < 16; ++i)
    if (colour == Rgb(kPaletteHex[i])) return NewLogoInt(i);
  return ColourToRGBList(colour);
}

std::string ColourName(tColour colour, bool withSpecials) {
  return NameOf(ColourNames().logoNames, colour, withSpecials);
}

std::string ColourUiName(tColour colour, bool withSpecials) {
  // NameOf loads only the Logo names, so the user-interface names must be made ready here.
  EnsureUiNames();
  return NameOf(ColourNames().uiNames, colour, withSpecials);
}

// Cuts off the trailing digits, finds the name's index among the user-interface names and puts the
// digits back behind the Logo name at that index. The shade number is passed on without a range
// check.
std::string TranslateColourName(const std::string& uiName) {
  EnsureUiNames();
  size_t end = uiName.size();
  while (end > 0 && IsDigit(uiName[end - 1])) --end;
  const int32_t index = FindNameIndex(ColourNames().uiNames, uiName.substr(0, end));
  if (index < 0) return std::string();
  return GetFirstDisplayName(ColourNames().logoNames[size_t(index)]) + uiName.substr(end);
}

tLogoList* ColourNamesList() {
  EnsureNames();
  tListBuilder b;
  // Indexes 16 and 17 are white and black. Light grey, at 18, is left out of the list.
  b.Add(tLogoString::Create(GetFirstDisplayName(ColourNames().logoNames[size_t(kHueCount)])));
  b.Add(tLogoString::Create(GetFirstDisplayName(ColourNames().logoNames[size_t(kHueCount + 1)])));
  for (int32_t h = 0; h < kHueCount; ++h)
    b.Add(tLogoString::Create(GetFirstDisplayName(ColourNames().logoNames[size_t(h)])));
  return b.Take();
}

// Call this again when the language changes. It also empties the user-interface names and sets the
// state back, so that EnsureUiNames reads them anew on their next use.
void LoadColourNames() {
  std::vector<const char*> keys(kHueKeys, kHueKeys + kHueCount);
  keys.insert(keys.end(), kSpecialKeys, kSpecialKeys + kSpecialCount);
  for (size_t i = 0; i < keys.size(); ++i) {
    std::string value;
    // Clearing first means that a key the new dictionary lacks leaves no names of the previous
    // language behind.
    ColourNames().logoNames[i].clear();
    if (LogoLanguage().dictionary && FindLogoEntry("colors", keys[i], value))
      ColourNames().logoNames[i] = SplitWords(value);
  }
  for (std::vector<std::string>& names : ColourNames().uiNames) names.clear();
  ColourNames().namesLoaded = LogoLanguage().dictionary ? kLogoNamesRead : kNoNames;
}

// The reference points into the world's state, so a later LoadColourNames changes what the caller
// sees through it.
const std::vector<std::vector<std::string>>& LogoColourNames() {
  EnsureNames();
  return ColourNames().logoNames;
}

const std::vector<std::vector<std::string>>& UiColourNames() {
  EnsureUiNames();
  return ColourNames().uiNames;
}

namespace {

// Place in the world's registration order, key, shape; the routines run on the world.
const tPrimEntry kColourPrims[] = {
    {96, "quorvincolours", Fixed<&LogoQuorvinColours>},
    {97, "torgb", Fixed<&LogoToRGB>},
    {98, "any", Fixed<&LogoAny>},
};

}  // namespace

void RegisterColourPrimitives(tPrimRegistrar& registrar) {
  registrar.Add(kColourPrims);
}
