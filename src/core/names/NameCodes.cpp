/*
 * Turns names into small integer codes and back, and fills the language-dependent tables built on
 * those codes. InternName resolves middle-dot references, gives "#number" names a computed code,
 * and otherwise finds or adds a record that both byText (by spelling) and byCode (by number) point
 * to. RebuildNameCodes drops the tables and interns the built-in names, property rows and class
 * synonyms again from the dictionary, so codes obtained before it no longer count. The state lives
 * in the registry behind Names(). Because codes follow the order of interning, the order of the
 * steps in RegisterBuiltinNames matters.
 */
#include "core/names/NameCodes.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "core/names/LangDict.h"
#include "core/names/LangUI.h"
#include "core/names/NameCompare.h"
#include "core/services/LogoDialogs.h"

// The executable's, whatever world runs.
std::string gExePath, gExeDir;

namespace {

const char kUnknownName[] = "<Unknown name>";

// Resets the rows and, with them, the synonym index derived from them.
void ClearPropertyRows() {
  for (pcrecord& row : PropertyRows()) row = pcrecord{};
  PropertyRowsChanged();
}

tNameRegistry& EnsureTables() {
  // Names interned before the first rebuild (tests, early start-up) still get tables.
  tNameRegistry& names = Names();
  if (!names.byText) names.byText = new tcodetab;
  if (!names.byCode) names.byCode = new tstringtab;
  return names;
}

// byCode only points at records that byText owns, so it is emptied and deleted first. Both
// pointers end as null, which lets EnsureTables make new tables later and makes a second call
// harmless.
void FreeTables(tNameRegistry& names) {
  if (names.byCode) {
    names.byCode->RemoveAllItems();
    delete names.byCode;
    names.byCode = nullptr;
  }
  delete names.byText;  // owns the records
  names.byText = nullptr;
}

}  // namespace

// Reads "#", an optional sign and decimal digits as a 32-bit number and keeps its low 16 bits:
// "#-1" gives 0xFFFF and "#70000" gives 4464. A sign without digits or any other character fails,
// and low16 is written only on success.
bool ParseObjectNumber(const std::string& name, uint32_t& low16) {
  if (name.size() < 2 || name[0] != '#') return false;
  size_t i = 1;
  bool negative = false;
  if (name[i] == '+' || name[i] == '-') {
    negative = name[i] == '-';
    ++i;
  }
  if (i >= name.size()) return false;
  int64_t n = 0;
  for (; i < name.size(); ++i) {
    const char c = name[i];
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
    // Stopping here keeps n far from the 64-bit limit however many digits follow. The one value
    // above INT32_MAX is let through because it is valid with a minus sign; the check after the
    // loop refuses it without one.
    if (n > int64_t(INT32_MAX) + 1) return false;
  }
  if (negative) n = -n;
  if (n > INT32_MAX || n < INT32_MIN) return false;
  low16 = static_cast<uint32_t>(n) & 0xFFFFu;
  return true;
}

namespace {

// False both when the entry is missing and when it has no main word, so the caller goes on to its
// next reading of the reference.
bool HasMainWord(const std::string& section, const std::string& key, std::string& word) {
  std::string value;
  if (!FindLogoEntry(section, key, value)) return false;
  word = MainWord(value);
  return !word.empty();
}

// Before interning: a word that begins with the middle dot names a dictionary entry.
std::string ResolveInternReference(const std::string& name) {
  // The rest is tried first as a key of "dict". If that fails, a rest beginning with "set" is read
  // as the setter of a "dict" key, and any other rest is split at its next middle dot into section
  // and key, as in "class", dot, "main".
  const std::string rest = name.substr(1);
  std::string word;
  if (HasMainWord("dict", rest, word)) return word;
  if (rest.compare(0, 3, "set") == 0) {
    if (HasMainWord("dict", rest.substr(3), word)) return MakeSetterName(word);
  } else {
    const size_t dot = rest.find(static_cast<char>(kMiddleDot));
    if (dot != std::string::npos && HasMainWord(rest.substr(0, dot), rest.substr(dot + 1), word))
      return word;
  }
  // A damaged project can hold the same stray reference many times, or many of them: each is
  // shown once, and only the first hundred, so a load never turns into a row of message boxes.
  static std::mutex shownLock;
  static std::unordered_set<std::string> shown;
  bool show = false;
  {
    std::lock_guard<std::mutex> guard(shownLock);
    if (shown.size() < 100) show = shown.insert(name).second;
  }
  // Shown after the lock is released, so an open message does not hold up another thread that
  // meets a stray reference.
  if (show) ShowMessageLang("???" + name);
  // The unresolved name comes back with its dot. InternName passes it to InternText, not to
  // itself, so it is interned as it stands and not resolved again.
  return name;
}

// Joins the words from index from onwards with single blanks, each in its setter form if asked.
// FillPropertyRow passes 1 to leave out the main word.
std::string JoinWords(const sstrings& words, size_t from, bool setterForms) {
  std::string out;
  for (size_t i = from; i < words.size(); ++i) {
    if (!out.empty()) out += ' ';
    out += setterForms ? SetterForm(words[i]) : words[i];
  }
  return out;
}

tNameCode InternDictName(const char* key) { return InternName(GetDictName(key)); }
tNameCode InternDictWord(const char* section, const char* key) {
  return InternName(GetDictWord(section, key));
}

// Property ids and their dictionary keys; row 29 and rows 185 to 194 stay empty.
// clang-format off
const char* const kPropertyKeys[kPropertyRowCount] = {
    /*   0 */ "name", "aPos", "xCor", "yCor", "pos", "size", "width", "height", "hint", "enabled",
    /*  10 */ "shown", "value", "richText", "font_text", "colour",
    /*  15 */ "bgcolour_text", "editing", "transparent", "stayEditing", "activePage",
    /*  20 */ "caption_window", "caption", "oneShot", "style", "down",
    /*  25 */ "allUp", "flat", "group", "picture", nullptr,
    /*  30 */ "min", "max", "value_slider", "vertical", "origin",
    /*  35 */ "bgLineColour", "bgLineWidth", "bgPicture", "pageWho", "bgColour",
    /*  40 */ "heading", "homeState", "xCor", "yCor", "fillColour",
    /*  45 */ "fillPattern", "pen", "penColour", "penWidth", "penPattern",
    /*  50 */ "rangeStyle", "range", "frame", "shape", "shapeScale",
    /*  55 */ "shapeColour", "animation", "font", "transparentClick", "parentHandle",
    /*  60 */ "fullPicture", "voiceMenu", "mainvoiceMenu", "frameItem", "autoDrag",
    /*  65 */ "sensitive", "windowState", "x", "y", "z",
    /*  70 */ "r", "u", "v", "rangeX", "rangeY",
    /*  75 */ "rangeZ", "rangeR", "rangeU", "rangeV", "deadZoneX",
    /*  80 */ "deadZoneY", "deadZoneZ", "deadZoneR", "deadZoneU", "deadZoneV",
    /*  85 */ "axesCount", "buttonCount", "pov", "button1", "button2",
    /*  90 */ "button3", "button4", "button5", "button6", "button7",
    /*  95 */ "button8", "button9", "button10", "button11", "button12",
    /* 100 */ "button13", "button14", "button15", "button16", "button17",
    /* 105 */ "button18", "button19", "button20", "button21", "button22",
    /* 110 */ "button23", "button24", "button25", "button26", "button27",
    /* 115 */ "button28", "button29", "button30", "button31", "button32",
    /* 120 */ "frameMode", "bgcolour_slider", "thumbLength", "bgLinePattern", "selection",
    /* 125 */ "selectedText", "velocityXY", "velocity", "angle", "prompt",
    /* 130 */ "readlistPrompt", "shownRange", ".name", "switch", "useWho",
    /* 135 */ "transparent_slider", "filename", "showbuttons_mm", "address", "maximized_web",
    /* 140 */ "style_web", "host", "userID", "port_email", "attachments",
    /* 145 */ "body", "fromAddress", "fromName", "replyTo", "subject",
    /* 150 */ "toAddress", "toBlindCarbonCopy", "toCarbonCopy", "showToolbar", "server",
    /* 155 */ "delayScale", "position", "playState", "style_net", "port",
    /* 160 */ "controlledObject", "align", "order", "caption_web", "showTitleBar",
    /* 165 */ "caption_mm", "showtitlebar_mm", "maximized", "style_mm", "runEnabled",
    /* 170 */ "nickName", "myPlace", "number", "borderColour", "acceptCommands",
    /* 175 */ "acceptKeyMenu", "keyMenu", "acceptVoiceMenu", "frozen", "userCanStop",
    /* 180 */ "growWithValue", "oneLine", "screenState", "mainbarShown", "paintbarShown",
    /* 185 */ nullptr, nullptr, nullptr, nullptr, nullptr,
    /* 190 */ nullptr, nullptr, nullptr, nullptr, nullptr,
};
// clang-format on

// The event keys in code order, each with the field that keeps its code.
struct EventKey {
  const char* key;
  // A pointer to member, so one loop in RegisterBuiltinNames can store each code in its own field.
  tNameCode tBuiltinCodes::*field;
};
// RegisterBuiltinNames interns these in one run, so the order here decides the codes, and
// EventNameKey uses the same order for its index.
const EventKey kEventKeys[] = {
    {"onCreate", &tBuiltinCodes::onCreate},
    {"onClean", &tBuiltinCodes::onClean},
    {"onClick", &tBuiltinCodes::onClick},
    {"onDoubleClick", &tBuiltinCodes::onDoubleClick},
    {"onLeftDown", &tBuiltinCodes::onLeftDown},
    {"onRightDown", &tBuiltinCodes::onRightDown},
    {"onMiddleDown", &tBuiltinCodes::onMiddleDown},
    {"onLeftUp", &tBuiltinCodes::onLeftUp},
    {"onRightUp", &tBuiltinCodes::onRightUp},
    {"onMiddleUp", &tBuiltinCodes::onMiddleUp},
    {"onDrag", &tBuiltinCodes::onDrag},
    {"onPush", &tBuiltinCodes::onPush},
    {"onRelease", &tBuiltinCodes::onRelease},
    {"onTool", &tBuiltinCodes::onTool},
    {"onChange", &tBuiltinCodes::onChange},
    {"onChanged", &tBuiltinCodes::onChanged},
    {"onPagelistChanged", &tBuiltinCodes::onPagelistChanged},
    {"onMouseMove", &tBuiltinCodes::onMouseMove},
    {"onMouseEnter", &tBuiltinCodes::onMouseEnter},
    {"onMouseLeave", &tBuiltinCodes::onMouseLeave},
    {"onVoiceCommand", &tBuiltinCodes::onVoiceCommand},
    {"onAddBehaviour", &tBuiltinCodes::onAddBehaviour},
    {"onDeleteBehaviour", &tBuiltinCodes::onDeleteBehaviour},
    {"onCollide", &tBuiltinCodes::onCollide},
    {"onBounce", &tBuiltinCodes::onBounce},
    {"onLoad", &tBuiltinCodes::onLoad},
    {"onPositionChange", &tBuiltinCodes::onPositionChange},
    {"onPlayStateChange", &tBuiltinCodes::onPlayStateChange},
    {"onStatusChanged", &tBuiltinCodes::onStatusChanged},
    {"onReceive", &tBuiltinCodes::onReceive},
    {"onJoystickButton1Down", &tBuiltinCodes::onJoystickButton1Down},
    {"onJoystickButton1Up", &tBuiltinCodes::onJoystickButton1Up},
    {"onJoystickButton2Down", &tBuiltinCodes::onJoystickButton2Down},
    {"onJoystickButton2Up", &tBuiltinCodes::onJoystickButton2Up},
    {"onJoystickButton3Down", &tBuiltinCodes::onJoystickButton3Down},
    {"onJoystickButton3Up", &tBuiltinCodes::onJoystickButton3Up},
    {"onJoystickButton4Down", &tBuiltinCodes::onJoystickButton4Down},
    {"onJoystickButton4Up", &tBuiltinCodes::onJoystickButton4Up},
    {"onJoystickMove", &tBuiltinCodes::onJoystickMove},
    {"onBegin", &tBuiltinCodes::onBegin},
    {"onComplete", &tBuiltinCodes::onComplete},
    {"onShowPage", &tBuiltinCodes::onShowPage},
    {"onHidePage", &tBuiltinCodes::onHidePage},
    {"onTurnToolBar", &tBuiltinCodes::onTurnToolBar},
    {"onReceiveObject", &tBuiltinCodes::onReceiveObject},
    {"onErase", &tBuiltinCodes::onErase},
};
// EventNameKey checks its index against kEventNameCount, so the table and the constant have to
// grow together.
static_assert(sizeof(kEventKeys) / sizeof(kEventKeys[0]) == kEventNameCount);

// Keys of the "class" section whose entries may list several words for one class; see
// AddClassSynonyms.
const char* const kClassKeys[] = {
    "button",      "colorslider",  "colourbutton", "joystick",    "main",       "mainwindow",
    "mediaplayer", "melodybutton", "net",          "page",        "pageswitch", "pane",
    "separator",   "slider",       "switch",       "textbox",     "toolbar",    "toolbutton",
    "toolwindow",  "turtle",       "web",          "widthswitch", "window",
};
static_assert(sizeof(kClassKeys) / sizeof(kClassKeys[0]) == 23);

void AppendWordCodes(acodes& out, const std::string& text) {
  for (tNameCode c : TextToCodes(text)) out.push_back(c);
}

}  // namespace

tNameRegistry::~tNameRegistry() { FreeTables(*this); }

// index is the place in kEventKeys, not a name code; out of range gives an empty string.
const char* EventNameKey(int index) {
  return index >= 0 && index < kEventNameCount ? kEventKeys[index].key : "";
}

tcodetab::~tcodetab() = default;

namespace {

// Names that gCodeTableCompare calls equal must hash alike, so the letters are folded first;
// otherwise Find would start at another slot and miss the record.
uint32_t NameHash(const std::string& text) {
  uint32_t h = 0x811C9DC5u;  // FNV-1a over the folded letters
  for (char c : text) h = (h ^ NameHashFold(static_cast<unsigned char>(c))) * 0x01000193u;
  return h;
}

}  // namespace

// Open addressing with linear probing. A slot holds 0 when empty, else 1 plus the record's index.
// The mask works because the slot count is a power of two, and the loop ends because Add keeps at
// least half of the slots empty.
tcoderec* tcodetab::Find(const std::string& text) const {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = NameHash(text) & mask;; i = (i + 1) & mask) {
    const uint32_t at = slots_[i];
    if (at == 0) return nullptr;
    tcoderec* r = records_[at - 1];
    // The same spelling, the usual case, needs no folding.
    if (r->text == text || gCodeTableCompare(r->text, text) == 0) return r;
  }
}

// Starts with 8192 slots and doubles from there, so the first growth comes with the 4097th name.
// Every slot depends on the mask, so all records are placed again; they need no comparing, since
// they are already distinct.
void tcodetab::Grow() {
  // Room at once for the names a language's start-up interns.
  std::vector<uint32_t> slots(slots_.empty() ? 8192 : slots_.size() * 2, 0);
  const size_t mask = slots.size() - 1;
  for (size_t k = 0; k < records_.size(); ++k) {
    size_t i = NameHash(records_[k]->text) & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = uint32_t(k + 1);
  }
  slots_.swap(slots);
}

// The caller must have looked for the text with Find first: Add does not check for duplicates. The
// new code is the record count plus one, so codes run from 1 without gaps and 0 stays free to mean
// no name.
tcoderec* tcodetab::Add(const std::string& text) {
  // At most half full, so every probe ends soon.
  if ((records_.size() + 1) * 2 > slots_.size()) Grow();
  // records_ and byCode keep this address, so store_ must not move its elements when it grows.
  tcoderec* const record = &store_.emplace_back(tcoderec{tNameCode(records_.size() + 1), text});
  records_.push_back(record);
  const size_t mask = slots_.size() - 1;
  size_t i = NameHash(record->text) & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = uint32_t(records_.size());
  return record;
}

// Sorts a copy of the pointers. records_ has to stay in code order, because the slots refer to
// records by index.
std::vector<const tcoderec*> tcodetab::InTextOrder() const {
  std::vector<const tcoderec*> sorted(records_.begin(), records_.end());
  std::stable_sort(sorted.begin(), sorted.end(), [](const tcoderec* a, const tcoderec* b) {
    return gCodeTableCompare(a->text, b->text) < 0;
  });
  return sorted;
}

// Compares instead of subtracting, so no difference can wrap around.
int tstringtab::CompareKeys(const void* key1, const void* key2) const {
  const tNameCode a = *static_cast<const tNameCode*>(key1);
  const tNameCode b = *static_cast<const tNameCode*>(key2);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// With codes from 1 without gaps, code k lies at index k - 1 and is found without a search. The
// record's own code is checked before that place is trusted; anything else goes to the sorted
// search of the base class.
bool tstringtab::FindKey(const void* key, int32_t& index) const {
  const tNameCode code = *static_cast<const tNameCode*>(key);
  if (code >= 1 && code <= tNameCode(count) &&
      static_cast<tcoderec*>(items[code - 1])->code == code) {
    index = int32_t(code - 1);
    return true;
  }
  return tOWLsortedCollection::FindKey(key, index);
}

// A code above the last one can go straight to the end without breaking the order. This is the
// usual case, since tcodetab gives out rising codes.
void tstringtab::AddItem(void* item) {
  const tNameCode code = static_cast<tcoderec*>(item)->code;
  if (count == 0 || static_cast<tcoderec*>(items[count - 1])->code < code)
    InsertAt(count, item);
  else
    tOWLsortedCollection::AddItem(item);
}

namespace {

// An object number gets its code by arithmetic and takes no record, so it uses up no entry in
// either table. Any other text is added to both tables together, which keeps them in step.
tNameCode InternText(const std::string& text) {
  uint32_t low16;
  if (ParseObjectNumber(text, low16)) return kObjectNumberBase + low16;
  tNameRegistry& names = EnsureTables();
  if (const tcoderec* known = names.byText->Find(text)) return known->code;
  tcoderec* const rec = names.byText->Add(text);
  names.byCode->AddItem(rec);
  return rec->code;
}

}  // namespace

tNameCode InternName(const std::string& name) {
  // A lone middle dot has no reference after it and is interned as an ordinary name.
  const bool dotted = name.size() >= 2 && static_cast<unsigned char>(name[0]) == kMiddleDot;
  if (dotted) [[unlikely]]
    return InternText(ResolveInternReference(name));
  return InternText(name);
}

// Looks up without adding and gives 0 for an unknown name. Unlike InternName it neither resolves
// middle-dot references nor computes codes for object numbers.
tNameCode FindNameCode(const std::string& name) {
  const tcodetab* byText = Names().byText;
  const tcoderec* known = byText ? byText->Find(name) : nullptr;
  return known ? known->code : 0;
}

// A code without a record, or a call before the tables exist, gives the "<Unknown name>" text, so
// a caller cannot tell failure by an empty string.
std::string GetCodeName(tNameCode code) {
  int32_t index;
  tstringtab* byCode = Names().byCode;
  if (!byCode || !byCode->FindKey(&code, index)) return kUnknownName;
  return static_cast<tcoderec*>(byCode->ItemAt(index))->text;
}

size_t InternedNameCount() {
  const tcodetab* byText = Names().byText;
  return byText ? size_t(byText->Count()) : 0;
}

// The language supplies both parts: with the prefix "set" and an empty suffix, "size" becomes
// "setsize".
std::string SetterForm(const std::string& word) {
  const tLogoLanguage& language = LogoLanguage();
  return language.setterPrefix + word + language.setterSuffix;
}

// Only the first word of the text is used; without a blank, find returns npos and substr takes the
// whole text.
std::string MakeSetterName(const std::string& text) {
  return SetterForm(text.substr(0, text.find(' ')));
}

tNameCode GetSetterCode(const std::string& word) { return InternName(SetterForm(word)); }

const char* PropertyRowKey(int id) {
  return (id >= 0 && id < kPropertyRowCount) ? kPropertyKeys[id] : nullptr;
}

std::string GetPropertyRowName(int id) {
  if (id < 0 || id >= kPropertyRowCount) return kUnknownName;
  return GetCodeName(PropertyRows()[id].mainCode);
}

// The lists are cleared before the id is checked, so a bad id leaves them empty and not with old
// codes.
void GetPropertyRowCodes(int id, acodes& setCodes, acodes& getCodes) {
  setCodes.clear();
  getCodes.clear();
  if (id < 0 || id >= kPropertyRowCount) return;
  setCodes = TextToCodes(PropertyRows()[id].setNames);
  getCodes = TextToCodes(PropertyRows()[id].getNames);
}

// The setter of the main word comes first. It has to be built here because setNames holds the
// setter forms of the other synonyms only, followed by the words of the "set" entry.
sstrings GetPropertySetterNames(int id) {
  sstrings names;
  if (id < 0 || id >= kPropertyRowCount) return names;
  const pcrecord& row = PropertyRows()[id];
  if (!row.synonyms.empty()) names = SplitWords(MakeSetterName(row.synonyms[0]));
  for (const std::string& w : SplitWords(row.setNames)) names.push_back(w);
  return names;
}

bool IsPropertySetterName(int id, const std::string& word) {
  const std::string w = ResolveDotReference(word);
  for (const std::string& name : GetPropertySetterNames(id))
    if (gCompareNames(w, name) == 0) return true;
  return false;
}

// Must be called whenever the synonyms of a row change. The index is only marked stale, so filling
// all rows in turn costs one rebuild, at the next PropertyRowsWithSynonym.
void PropertyRowsChanged() {
  tNameRegistry& names = Names();
  names.rowsBySynonym.clear();
  names.rowsBySynonymStale = true;
}

// The returned reference points into the index and lasts only until PropertyRowsChanged. A code
// that is no synonym gets a shared empty list.
const std::vector<uint8_t>& PropertyRowsWithSynonym(tNameCode code) {
  tNameRegistry& names = Names();
  if (names.rowsBySynonymStale) {
    names.rowsBySynonym.clear();
    for (int id = 0; id < kPropertyRowCount; ++id) {
      const sstrings& words = names.propertyRows[id].synonyms;
      // Starts at 1: the main word is not indexed, as the row already keeps its code in mainCode.
      for (size_t i = 1; i < words.size(); ++i) {
        std::vector<uint8_t>& rows = names.rowsBySynonym[InternName(words[i])];
        // Rows are visited in rising order, so comparing with the last entry is enough to keep a
        // row from being listed twice when two of its synonyms share a code. Row ids up to 194 fit
        // in a byte.
        if (rows.empty() || rows.back() != id) rows.push_back(uint8_t(id));
      }
    }
    names.rowsBySynonymStale = false;
  }
  static const std::vector<uint8_t> kNone;
  auto it = names.rowsBySynonym.find(code);
  return it == names.rowsBySynonym.end() ? kNone : it->second;
}

// Builds a row from the "set", "get" and "dict" entries of the key. With "colour color" under
// "dict" and "hue" under "get", the main word is "colour", getNames becomes "color hue", and
// setNames starts with the setter form of "color".
void FillPropertyRow(int id, const std::string& key) {
  if (id < 0 || id >= kPropertyRowCount) return;
  PropertyRowsChanged();
  pcrecord& row = PropertyRows()[id];
  row.setNames = getStrView("set", key, false);
  row.getNames = getStrView("get", key, false);
  sstrings words;
  ForEachWord(getStrView("dict", key, true), [&](std::string_view w) { words.emplace_back(w); });
  // Without a dictionary entry the key itself serves as the main word, so words[0] below exists.
  if (words.empty()) words.push_back(key);
  if (words.size() > 1) {
    std::string gets = JoinWords(words, 1, false), sets = JoinWords(words, 1, true);
    if (!row.getNames.empty()) gets += " " + row.getNames;
    if (!row.setNames.empty()) sets += " " + row.setNames;
    row.getNames = gets;
    row.setNames = sets;
  }
  row.mainCode = InternName(words[0]);
  row.setterCode = GetSetterCode(words[0]);
  // Moved last, because the codes above still read words[0].
  row.synonyms = std::move(words);
}

// Interns the fixed names of the current language and fills what depends on them. It expects fresh
// tables, as RebuildNameCodes provides: a name that already has a code keeps it, which would put
// an event outside the range measured below.
void RegisterBuiltinNames() {
  tNameRegistry& names = Names();
  tBuiltinCodes& b = names.builtinCodes;
  b = tBuiltinCodes{};
  GetRegistrationCodes("create");
  GetRegistrationCodes("destroy");
  b.defaultaction = InternDictWord("name", "defaultaction");
  // The count equals the last code given out, so newly interned event names have codes above
  // eventCodesLow and up to eventCodesHigh. With 5 names before and 46 new events, low is 5, high
  // is 51 and the events have codes 6 to 51. Nothing else may be interned between the two counts.
  names.eventCodesLow = static_cast<tNameCode>(InternedNameCount());
  for (const EventKey& e : kEventKeys) b.*(e.field) = InternDictName(e.key);
  names.eventCodesHigh = static_cast<tNameCode>(InternedNameCount());
  b.output = InternDictName("output");
  b.stop = InternDictName("stop");
  b.minus = InternName("-");
  b.plus = InternName("+");
  b.askobj = InternName("@askobj");
  b.childdestination = InternName("@childdestination");
  b.unaryMinus = InternName("<unary ->");
  b.unaryPlus = InternName("<unary +>");
  b.classMain = InternDictWord("class", "main");
  b.initList = InternDictWord("name", "initList");
  b.namePrefix = InternDictWord("name", "namePrefix");
  b.savePicture = InternDictWord("name", "savePicture");
  b.voiceCommand = InternDictWord("name", "voiceCommand");
  b.fileName = InternDictWord("name", "fileName");
  b.acceptsTools = InternDictWord("name", "acceptsTools");
  b.classWindow = InternDictWord("class", "Window");
  names.anyWords = SplitWords(GetDictEntry("any"));
  names.topLevelWord = GetDictName("toplevel");
  names.errorWord = GetDictWord("other", "error");
  // Down events first, then up events, each in the order left, right, middle; users of
  // mouseButtonEventCodes depend on these places.
  const tNameCode mouse[6] = {b.onLeftDown, b.onRightDown, b.onMiddleDown,
                              b.onLeftUp,   b.onRightUp,   b.onMiddleUp};
  for (int i = 0; i < 6; ++i) names.mouseButtonEventCodes[i] = mouse[i];
  // Clears every row first, so the rows without a key do not keep anything from an earlier
  // language.
  ClearPropertyRows();
  for (int id = 0; id < kPropertyRowCount; ++id)
    if (kPropertyKeys[id]) FillPropertyRow(id, kPropertyKeys[id]);
  names.askExcludedCodes.clear();
  for (const char* key : {"create", "destroy", "addBehaviour", "removeBehaviour"})
    AppendWordCodes(names.askExcludedCodes, GetDictEntry(key));
  names.namePropertyCodes.clear();
  for (const char* key : {"name", ".name"}) {
    // The codes for "name" come first and those for ".name" from this index on. If "name" adds one
    // code and its getter entry two, dotNamePropertyFrom is 3.
    if (key[0] == '.') names.dotNamePropertyFrom = names.namePropertyCodes.size();
    names.namePropertyCodes.push_back(InternDictName(key));
    AppendWordCodes(names.namePropertyCodes, GetGetEntry(key));
  }
}

// Adds a group only when the class has at least two words. Each record keeps the index of the
// group's first record and the code of its first word: with 3 records present, "window win" adds
// records 3 and 4, both with first 3 and the code of "window".
void AddClassSynonyms(const std::string& key) {
  tNameRegistry& names = Names();
  const sstrings words = SplitWords(getStr("class", key, false));
  if (words.size() < 2) return;
  const int first = static_cast<int>(names.classSynonyms.size());
  const tNameCode code = InternName(words[0]);
  for (const std::string& w : words) names.classSynonyms.push_back({w, first, code});
}

void BuildClassSynonyms() {
  tNameRegistry& names = Names();
  names.classSynonyms.clear();
  for (const char* key : kClassKeys) AddClassSynonyms(key);
  names.hasClassSynonyms = !names.classSynonyms.empty();
}

// Returns the code of the group's first word, whichever of its words was asked for. A class with a
// single word has no group, so 0 does not mean that the class is unknown.
tNameCode ClassSynonymCode(const std::string& word) {
  for (const ClassSynonymRecord& r : Names().classSynonyms)
    if (CompareLogoNames(r.synonym, word) == 0) return r.groupCode;
  return 0;
}

bool IsAnyWord(const std::string& word) {
  for (const std::string& w : Names().anyWords)
    if (gCodeTableCompare(word, w) == 0) return true;
  return false;
}

// Tables go first, then the comparison mode, then the names, since each step relies on the one
// before. An option whose dictionary entry is empty keeps its present value.
void RebuildNameCodes() {
  FreeTables(Names());
  EnsureTables();
  // Set before RegisterBuiltinNames interns anything, because the way names compare depends on it.
  NoAnsiNames() = getStr("system", "ansi", false).empty();
  std::string v = getStr("system", "HTMLcharset", false);
  tNameOptions& options = NameOptions();
  if (!v.empty()) options.htmlCharset = v;
  v = getStr("system", "HTMLbottomLine", false);
  if (!v.empty()) options.htmlBottomLine = v;
  // The two web addresses come from the user-interface texts and are left to WebPages, so a
  // rebuild does not load that dictionary.
  options.fromTextsPending = true;
  RegisterBuiltinNames();
  BuildClassSynonyms();
}

namespace {

// Reads the two user-interface texts on the first request after a rebuild; an empty text leaves
// the option as it was.
tNameOptions& WebPages() {
  tNameOptions& o = NameOptions();
  if (o.fromTextsPending) {
    // Cleared before the texts are fetched, so a request made during the fetch does not start it
    // again.
    o.fromTextsPending = false;
    std::string v = GetUIString("pluginpage");
    if (!v.empty()) o.pluginpage = v;
    v = GetUIString("HomePage");
    if (!v.empty()) o.homepage = v;
  }
  return o;
}

}  // namespace

std::string& OptionHTMLcharset() { return NameOptions().htmlCharset; }
std::string& OptionHTMLbottomLine() { return NameOptions().htmlBottomLine; }
// The pending texts are read before the reference is handed out, so a value the caller assigns
// through it stays until a rebuild makes the texts pending again.
std::string& OptionPluginpage() { return WebPages().pluginpage; }
std::string& OptionHomepage() { return WebPages().homepage; }

// Takes the registry back to its empty state, but leaves NameOptions alone. Interning afterwards
// still works, since EnsureTables makes new tables, with codes starting at 1 again.
void FreeNameCodes() {
  tNameRegistry& names = Names();
  FreeTables(names);
  names.classSynonyms.clear();
  names.hasClassSynonyms = false;
  names.askExcludedCodes.clear();
  names.namePropertyCodes.clear();
  names.dotNamePropertyFrom = 0;
  names.errorWord.clear();
  names.topLevelWord.clear();
  names.anyWords.clear();
  ClearPropertyRows();
  names.builtinCodes = tBuiltinCodes{};
  names.eventCodesLow = names.eventCodesHigh = 0;
  for (tNameCode& c : names.mouseButtonEventCodes) c = 0;
}

// gExeDir keeps its trailing slash so that a file name can be appended directly: "/opt/app/run"
// gives "/opt/app/", and a bare "run" gives "./".
void SetExePath(const std::string& path) {
  gExePath = path;
  const size_t slash = path.rfind('/');
  gExeDir = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string ExecutablePath() {
  std::string buffer(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long path without an error, so a result that fills the buffer may be
  // incomplete and counts as a failure. It also writes no ending NUL, which is why the length is
  // set from n.
  if (n <= 0 || size_t(n) >= buffer.size()) return std::string();
  buffer.resize(size_t(n));
  return buffer;
}
