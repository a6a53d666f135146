/*
 * Keeps the options that Logo programs set and ask for, and the rows and font of the picker.
 * Setoption and option both turn a name into an index with FindOption and then choose by a switch;
 * setoption searches a shorter range, so it does not find the options that can only be read. The
 * values live in shared records such as Options() and Environment(), where other units read them
 * directly, as the media primitives do with the sound option.
 */
#include "world/prims/OptionPrims.h"

#include <algorithm>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/LangDictTab.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoListPrimsBuild.h"
#include "core/values/LogoWord.h"
#include "world/objects/Container.h"
#include "world/prims/Environment.h"
#include "world/project/Project.h"
#include "world/project/Startup.h"

namespace {

// The picker's rows; while it has its own, none are kept and the defaults are made anew in the
// current language whenever asked.

const char* const kPickerDefaultKeys[] = {
    "left",          "right",       "setheading",     "forward",     "back",      "loadimage",
    "setpenpattern", "setfillpattern", "setpenwidth", "setshape",    "setmousecursor",
    "setfont",       "setpencolour", "setbgcolour",   "setfillcolour", "label"};

std::vector<std::string> DefaultPickerRows() {
  std::vector<std::string> rows;
  for (const char* key : kPickerDefaultKeys)
    rows.push_back(ResolveDotReference(std::string("\xB7") + key));
  // Sorting has to follow the lookup of the names, since the order wanted is that of the words
  // shown, not of the keys.
  std::stable_sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
    return gCompareNames(a, b) < 0;
  });
  return rows;
}

}  // namespace

int32_t GetComposerOctaves() { return Options().composerOctaves; }
// Values outside 1 to 4 are clamped for direct callers, whereas setoption raises an error for them
// before it gets here.
void SetComposerOctaves(int32_t octaves) { Options().composerOctaves = std::clamp(octaves, 1, 4); }

void SetPickerList(tlogoobject* list) {
  tLogoList* rows = tLogoList::Cast(list);
  if (!rows) RaiseValue(erExpectList, list);
  // An empty list brings back the default rows; it does not mean a picker without rows.
  if (rows->IsEmpty()) {
    ResetPickerRows();
    return;
  }
  tLogoList* c = rows;
  // A list in first place is the font and the rest are rows: [[Arial 10] left right] sets the font
  // and two rows, while [[Arial 10]] sets the font and leaves the rows as they are.
  if (c->first->IsList()) {
    Options().pickerFont = c->first->DisplayText(true);
    c = c->rest;
    if (!c || c->IsEmpty()) return;
  }
  // The old rows are cleared only here, once there is at least one new row to take their place.
  Options().pickerRows.clear();
  for (; c && c->first; c = c->rest) Options().pickerRows.push_back(c->first->DisplayText(false));
  Options().pickerHasRows = true;
}

// Answers a copy, so a caller can change it without touching the stored rows.
std::vector<std::string> PickerRows() {
  return Options().pickerHasRows ? Options().pickerRows : DefaultPickerRows();
}

std::string PickerFont() { return Options().pickerFont; }

tlogoobject* GetPickerList() {
  tListBuilder b;
  for (const std::string& row : PickerRows()) b.Add(NewLogoString(row));
  return b.Take();
}

// The picker's font is not part of the reset and stays as last set.
void ResetPickerRows() {
  Options().pickerHasRows = false;
  Options().pickerRows.clear();
}

// Resets the picker rows, colour cursor, sound, year threshold and both time units. The other
// options, among them octaves, strictness and the HTML texts, keep their values.
void ResetWorldOptions() {
  ResetPickerRows();
  Options().colourCursorOption = 1;
  Options().soundOption = 1;
  Environment().thresholdY2k = 10;
  // Unit code 0 stands for 1000 units per second.
  Environment().ellapseUnit = 0;
  Environment().timeUnit = 0;
}

namespace {

// The option names, in the order a name is matched.
enum tOption {
  opError,
  opPicker,
  opColourCursor,
  opAnsi,
  opSound,
  opFkeys,
  opThresholdY2k,
  opEllapseUnit,
  opTimeUnit,
  opStrict,
  opOctaves,
  opHomePage,
  opPluginPage,
  opHtmlCharset,
  opHtmlBottomLine,
  opState,
  opVersion,
  opBuild,
  opCount
};
// Indexed by tOption, so a name must be added at the same position in both lists. The fixed size
// rejects a surplus name, but a missing one compiles and leaves a null pointer at the end. An
// option that setoption should know has to stand no later than opHtmlBottomLine, or
// kSettableOptions must change with it.
const char* const kOptionKeys[opCount] = {
    "error",  "picker",   "colourcursor", "ansi",      "sound",        "fkeys",
    "thresholdy2k", "ellapseunit", "timeunit", "strict", "octaves",   "homepage",
    "pluginpage", "HTMLcharset", "HTMLbottomLine", "state", "version", "build"};
// setoption knows the options up to HTMLbottomLine; option also state, version and build.
constexpr int kSettableOptions = opHtmlBottomLine + 1;

// The first option with a matching synonym wins, so the order of the keys matters if two share a
// word. The name is lowered once, before the loop, and -1 means no match among the first count
// options.
int FindOption(const std::string& name, int count) {
  const std::string lower = DictLower(name);
  for (int i = 0; i < count; ++i)
    if (IsSectionSynonym("option", kOptionKeys[i], lower)) return i;
  return -1;
}

// 10, 100 and 1000 units per second as their codes; the other numbers of the range are refused.
uint8_t UnitCode(tlogoobject* value) {
  switch (value->AsIntegerInRange(10, 1000)) {
    case 10:
      return 2;
    case 100:
      return 1;
    case 1000:
      return 0;
    default:
      RaiseValue(erBadValue, value);
  }
}

// The inverse of UnitCode; a code other than 1 or 2 reads as 1000.
int32_t UnitsPerSecond(uint8_t code) { return code == 2 ? 10 : code == 1 ? 100 : 1000; }

void SetOne(int option, tlogoobject* value) {
  switch (option) {
    case opError:
      // The value is checked to be 0 or 1 but not stored; option answers 0 for this name.
      value->AsIntegerInRange(0, 1);
      break;
    case opPicker:
      SetPickerList(value);
      break;
    case opColourCursor:
      Options().colourCursorOption = uint8_t(value->AsIntegerInRange(0, 1));
      break;
    case opAnsi:
      LogoLanguage().ansiOption = value->AsIntegerInRange(0, 1) == 1;
      break;
    case opSound:
      Options().soundOption = uint8_t(value->AsIntegerInRange(0, 1));
      break;
    case opFkeys: {
      // 0 gives mode 1, 12 gives mode 2, and 1 to 11 give mode 0.
      const int32_t keys = value->AsIntegerInRange(0, 12);
      Options().functionKeyMode = keys == 0 ? 1 : keys == 12 ? 2 : 0;
      break;
    }
    case opThresholdY2k:
      Environment().thresholdY2k = value->AsIntegerInRange(0, 99);
      break;
    case opEllapseUnit:
      Environment().ellapseUnit = UnitCode(value);
      break;
    case opTimeUnit:
      Environment().timeUnit = UnitCode(value);
      break;
    case opStrict:
      ValueOptions().strictness = uint8_t(value->AsIntegerInRange(0, 2));
      break;
    case opOctaves:
      SetComposerOctaves(value->AsIntegerInRange(1, 4));
      break;
    case opHomePage:
      OptionHomepage() = value->AsText();
      break;
    case opPluginPage:
      OptionPluginpage() = value->AsText();
      break;
    case opHtmlCharset:
      OptionHTMLcharset() = value->AsText();
      break;
    case opHtmlBottomLine:
      OptionHTMLbottomLine() = value->AsText();
      break;
    // SetOption does not get here, because its search stops at kSettableOptions.
    default:
      break;
  }
}

// setoption [name value name value ...]: each pair in turn; a failing pair leaves the pairs
// before it in force.
tlogoobject* SetOption(void*, tlogoobject* input) {
  tLogoList* list = tLogoList::Cast(input);
  if (!list) RaiseValue(erExpectList, input);
  // Moves on by two cells, a name and its value. For [sound 0 octaves 3] the first pass sets the
  // sound and the second the octaves.
  for (tLogoList* c = list; c && c->first; c = c->rest ? c->rest->rest : nullptr) {
    tlogoobject* name = c->first;
    if (!name->IsWord()) RaiseValue(erExpectWord, name);
    // A name without a value raises an error that shows the whole list; the pairs before it have
    // already been applied.
    if (!c->rest || !c->rest->first) RaiseValue(erBadStructure, list);
    const int option = FindOption(name->AsText(), kSettableOptions);
    if (option < 0) RaiseValue(erBadValue, name);
    SetOne(option, c->rest->first);
  }
  return nullptr;
}

tlogoobject* Flag(bool set) { return NewLogoInt(set ? 1 : 0); }

tlogoobject* Option(void*, tlogoobject* input) {
  const std::string name = input->AsText();
  const int option = FindOption(name, opCount);
  // An unknown name has the index -1, which falls to the default case and on to the checks after
  // the switch.
  switch (option) {
    case opError:
      return NewLogoInt(0);
    case opPicker:
      return GetPickerList();
    case opColourCursor:
      return Flag(Options().colourCursorOption != 0);
    case opAnsi:
      return Flag(LogoLanguage().ansiOption);
    case opSound:
      return Flag(Options().soundOption != 0);
    case opFkeys:
      return NewLogoInt(12);
    case opThresholdY2k:
      return NewLogoInt(Environment().thresholdY2k);
    case opEllapseUnit:
      return NewLogoInt(UnitsPerSecond(Environment().ellapseUnit));
    case opTimeUnit:
      return NewLogoInt(UnitsPerSecond(Environment().timeUnit));
    case opState:
      // The two conditions add separate amounts, so system mode during startup gives 386 + 8 + 16
      // = 410.
      return NewLogoInt(386 + (Containers().systemMode ? 8 : 0) + (StartupState().startingUp ? 16 : 0));
    case opOctaves:
      return NewLogoInt(GetComposerOctaves());
    case opStrict:
      return NewLogoInt(ValueOptions().strictness);
    case opVersion:
      return NewLogoString(DictLower(GetCurrentLanguage()));
    case opHomePage:
      return NewLogoString(OptionHomepage());
    case opPluginPage:
      return NewLogoString(OptionPluginpage());
    case opHtmlCharset:
      return NewLogoString(OptionHTMLcharset());
    case opHtmlBottomLine:
      return NewLogoString(OptionHTMLbottomLine());
    case opBuild: {
      const std::string version = GetProgramVersion();
      // The build is what follows the last dot, so "5.1.230" would give "230"; a version without a
      // dot is answered whole.
      const size_t dot = version.rfind('.');
      return NewLogoString(dot == std::string::npos ? version : version.substr(dot + 1));
    }
    default:
      break;
  }
  // This name is compared literally and not through the language dictionary, and only after the
  // option names have failed to match. Any other name is a bad value.
  if (DictLower(name) == "params") return new tLogoList();
  RaiseValue(erBadValue, input);
}

// The changed flag is kept, but no operation decides anything on it.
tlogoobject* Changed(void*) { return NewLogoBool(false); }

tlogoobject* SetChanged(void*, tlogoobject* flag) {
  // Stored as 1 or 0. Reading the flag back with .changed? does not show it, since that primitive
  // answers false in every case.
  ProjectLoader().projectChanged = flag->AsBool() ? 1 : 0;
  return nullptr;
}

const tPrimEntry kOptionPrims[] = {
    {286, "setoption", Fixed<&SetOption>},
    {287, "option", Fixed<&Option>},
    {356, ".changed?", Fixed<&Changed>},
    {357, ".setchanged", Fixed<&SetChanged>},
};

}  // namespace

void RegisterOptionPrimitives(tPrimRegistrar& registrar) { registrar.Add(kOptionPrims); }
