// Keyword tables, key menus, time units and drawing-command names.
#include "world/prims/Environment.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <unordered_map>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/processes/Processes.h"
#include "core/streams/Streams.h"
#include "core/tables/SaveText.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "world/objects/MultiObj.h"

namespace {}  // namespace

namespace {

// Turns localised words into the small integers the runtime stores, and back again, for
// alignments, pen and edge modes, menu keys and drawing commands. Key menus go through
// ParseKeyMenu, which has ParseKeyWord strip prefixes and find the key for each word, then
// attaches the action that follows; KeyToText spells an entry in the same prefix order. The
// drawing-command lookups read two tables in Environment() that stay empty until
// RegisterDrawingCommands has run, so before that they answer -1 and "error". The time conversions
// and text helpers keep no state.
const char* const kAlignmentKeys[] = {"top_align", "bottom_align", "left_align", "right_align"};
const char* const kPenModeKeys[] = {"penup", "pendown", "penreverse", "penerase"};
const char* const kEdgeModeKeys[] = {"wrap", "window", "fence", "bounce"};
// Indexed by key code minus kFirstNamedKey, so order matters: "f1" is 59, "home" is 59 + 12 = 71
// and "esc" is 59 + 28 = 87. The two "nokey" entries hold the places of codes 74 and 78.
const char* const kKeyNameKeys[] = {
    "f1",  "f2",   "f3",       "f4",     "f5",     "f6",    "f7",        "f8",   "f9",    "f10",
    "f11", "f12",  "home",     "up",     "pageup", "nokey", "left",      "num5", "right", "nokey",
    "end", "down", "pagedown", "insert", "delete", "enter", "backspace", "tab",  "esc"};
// Inserting or dropping a name would shift every later key code; this at least catches a changed
// count (29 = 87 - 59 + 1).
static_assert(sizeof(kKeyNameKeys) / sizeof(kKeyNameKeys[0]) == kLastNamedKey - kFirstNamedKey + 1);

std::string TextOf(tlogoobject* value) { return value ? value->AsText() : std::string(); }

// Folds only a to z; accented letters in the project's code page pass unchanged.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool SameAsciiFold(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

}  // namespace

// =============================================================================================
// Keyword tables.

int32_t FindParamWord(const std::string& text, const char* const* keys, int32_t lastIndex) {
  // Runs downwards, so a text that is a synonym of two keys gets the higher index. Null or empty
  // slots in the table are skipped.
  for (int32_t i = lastIndex; i >= 0; --i)
    if (keys[i] && keys[i][0] && IsSectionSynonym("param", keys[i], text)) return i;
  return -1;
}

// The table counts from 0 but alignments from 1: "left_align" at index 2 gives 3. AlignmentToWord
// takes the 1 off again.
int32_t ValueToAlignment(tlogoobject* value) {
  const int32_t i = FindParamWord(TextOf(value), kAlignmentKeys, 3);
  if (i < 0) RaiseValue(erBadValue, value);
  return i + 1;
}

tlogoobject* AlignmentToWord(int32_t alignment) {
  if (alignment < 1 || alignment > 4) alignment = 1;
  return tLogoString::Create(GetDictWord("param", kAlignmentKeys[alignment - 1]));
}

int32_t PenModeFromText(const std::string& text) {
  // Runs upwards, unlike FindParamWord, so the lowest mode wins when a word fits two.
  for (int32_t i = 0; i < 4; ++i)
    if (IsDictSynonym(kPenModeKeys[i], text)) return i;
  throw eLogoException::CreateValueText(erExpectPen, text);
}

// Makes the same test as PenModeFromText but answers false instead of raising.
bool IsPenModeWord(const std::string& text) {
  for (const char* key : kPenModeKeys)
    if (IsDictSynonym(key, text)) return true;
  return false;
}

tlogoobject* PenModeToWord(int32_t mode) {
  if (mode < 0 || mode > 3) mode = 0;
  return tLogoString::Create(GetDictName(kPenModeKeys[mode]));
}

int32_t EdgeModeFromText(const std::string& text) {
  for (int32_t i = 0; i < 4; ++i)
    if (IsSectionSynonym("param", kEdgeModeKeys[i], text)) return i;
  throw eLogoException::CreateValueText(erBadValue, text);
}

tlogoobject* EdgeModeToWord(int32_t mode) {
  if (mode < 0 || mode > 3) mode = 0;
  return tLogoString::Create(GetDictWord("param", kEdgeModeKeys[mode]));
}

std::string DeclarationPrefix(int32_t kind) { return DeclarationPrefixText(kind); }

const char* KeyNameKey(int32_t keyCode) {
  if (keyCode < kFirstNamedKey || keyCode > kLastNamedKey) return nullptr;
  return kKeyNameKeys[keyCode - kFirstNamedKey];
}

std::string RemoveSpaces(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

void WriteTextToStream(TStream& stream, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // The count goes to Write as an int32_t, so a long text is cut into pieces of at most 1 GiB:
    // 2.5 GiB takes three writes.
    const size_t chunk = std::min<size_t>(text.size() - done, size_t(1) << 30);
    const int32_t n = static_cast<int32_t>(chunk);
    // A short write is not retried, and the pieces written before it stay in the stream.
    if (stream.Write(text.data() + done, n) != n) throw EStreamError("Stream write error");
    done += chunk;
  }
}

// =============================================================================================
// Key menus.

KeyMenuEntry::KeyMenuEntry(const KeyMenuEntry& other)
    : KeyStroke(other), owner(other.owner), action(other.action) {
  // Each copy holds its own reference, which its destructor gives back; this keeps the count right
  // when the table's vector moves its entries. The owner is a plain pointer and is not counted.
  tlogoobject::AddRef(action);
}

KeyMenuEntry& KeyMenuEntry::operator=(const KeyMenuEntry& other) {
  if (this != &other) {
    // The new action is referenced before the old one is released: both entries may share one
    // object, and releasing first could destroy it.
    tlogoobject::AddRef(other.action);
    tlogoobject::Release(action);
    static_cast<KeyStroke&>(*this) = other;
    owner = other.owner;
    action = other.action;
  }
  return *this;
}

KeyMenuEntry::~KeyMenuEntry() { tlogoobject::Release(action); }

namespace {

std::string KeyWord(const char* key) { return GetDictWord("keynames", key); }

// Strips a leading modifier (or "off.") written as a synonym of its key or in the
// language-neutral form; true when one was there.
bool StripKeyPrefix(std::string& text, const char* key) {
  // The forms are tried in order and the first that matches the head is cut off; without a match
  // the text stays as it was.
  std::vector<std::string> forms = SplitWords(getStr("keynames", key, false));
  forms.push_back(std::string(1, static_cast<char>(kMiddleDot)) + "keynames" +
                  static_cast<char>(kMiddleDot) + key);
  for (const std::string& w : forms) {
    if (w.empty() || text.size() < w.size()) continue;
    const std::string head = text.substr(0, w.size());
    if (gCompareNames(head, w) == 0 || SameAsciiFold(head, w)) {
      text.erase(0, w.size());
      return true;
    }
  }
  return false;
}

bool IsKeyWord(const std::string& text, const char* key) {
  const std::string neutral = std::string(1, static_cast<char>(kMiddleDot)) + "keynames" +
                              static_cast<char>(kMiddleDot) + key;
  return SameAsciiFold(text, neutral) || IsSectionSynonym("keynames", key, text);
}

// One key word of a menu into an entry; erUnknownKeyMenu with the element otherwise.
KeyMenuEntry ParseKeyWord(tlogoobject* element) {
  KeyMenuEntry entry;
  std::string text = element->AsText();
  // Looked for once, before the modifiers, so "off." has to come first in the word.
  if (StripKeyPrefix(text, "off.")) entry.released = 1;
  // A lone character without modifiers keeps its case: "a" is stored as 97, while "alt.a" below
  // becomes 65.
  if (text.size() == 1) {
    entry.character = static_cast<uint8_t>(text[0]);
    return entry;
  }
  // Repeats until a pass strips nothing, so modifiers may come in any order: "alt.shift.f1" loses
  // "alt." in the first pass and "shift." in the second.
  for (bool stripped = true; stripped;) {
    stripped = false;
    if (StripKeyPrefix(text, "shift.")) {
      entry.modifiers |= kKeyShift;
      stripped = true;
    }
    if (StripKeyPrefix(text, "ctrl.")) {
      entry.modifiers |= kKeyCtrl;
      stripped = true;
    }
    if (StripKeyPrefix(text, "alt.")) {
      entry.modifiers |= kKeyAlt;
      stripped = true;
    }
  }
  if (text.size() == 1) {
    const char c = UpperAscii(text[0]);
    // Only '@' (64) to '_' (95) may follow a modifier, so that taking off 64 lands in 0..31.
    // "alt.5" is refused too, since '5' is 53.
    if (c < '@' || c > '_') RaiseValue(erUnknownKeyMenu, element);
    // Ctrl is folded into the character and its bit cleared: "ctrl.c" becomes 67 - 64 = 3.
    // KeyToText relies on this when it adds 64 back.
    if (entry.modifiers & kKeyCtrl) {
      entry.character = static_cast<uint8_t>(c - 64);
      entry.modifiers &= static_cast<uint8_t>(~kKeyCtrl);
    } else {
      entry.character = static_cast<uint8_t>(c);
    }
    return entry;
  }
  // Runs downwards, so the neutral form of "nokey" gives 78, not 74.
  for (int32_t code = kLastNamedKey; code >= kFirstNamedKey; --code) {
    if (IsKeyWord(text, KeyNameKey(code))) {
      entry.keyCode = static_cast<uint16_t>(code);
      return entry;
    }
  }
  // Space keeps its Ctrl bit, as it is not folded into a control character.
  if (IsKeyWord(text, "space")) {
    entry.character = 32;
    return entry;
  }
  RaiseValue(erUnknownKeyMenu, element);
}

}  // namespace

// Prefixes are put in front one after another, so the last one added is read first: off, alt,
// shift, ctrl, then the key.
std::string KeyToText(const KeyStroke& entry) {
  std::string text;
  const uint8_t m = entry.modifiers;
  if (entry.keyCode >= kFirstNamedKey && entry.keyCode <= kLastNamedKey) {
    text = KeyWord(KeyNameKey(entry.keyCode));
    if (m & kKeyCtrl) text = KeyWord("ctrl.") + text;
    if (m & kKeyShift) text = KeyWord("shift.") + text;
    if (m & kKeyAlt) text = KeyWord("alt.") + text;
  } else if (entry.keyCode == kAnyKey) {
    // Any key has no text of its own.
  } else if (entry.character >= 32) {
    text = entry.character == 32 ? KeyWord("space") : std::string(1, char(entry.character));
    if (m & kKeyCtrl) text = KeyWord("ctrl.") + text;
    // Shift alone is left out for a character; it is written only beside Alt or Ctrl.
    if ((m & kKeyShift) && (m & (kKeyAlt | kKeyCtrl))) text = KeyWord("shift.") + text;
    if (m & kKeyAlt) text = KeyWord("alt.") + text;
  } else {
    // Undoes the folding of ParseKeyWord: character 3 gives 3 + 64 = 67, "C" after the Ctrl word.
    text = KeyWord("ctrl.") + static_cast<char>(entry.character + 64);
    if (m & kKeyShift) text = KeyWord("shift.") + text;
    if (m & kKeyAlt) text = KeyWord("alt.") + text;
  }
  if (entry.released) text = KeyWord("off.") + text;
  return text;
}

// Reads runs of key words, each closed by one action list. In [a b [x] [y]] both a and b get [x],
// and the final [y], with no keys before it, becomes the entry for any key.
tKeyMenuTable ParseKeyMenu(tlogoobject* value) {
  auto* list = dynamic_cast<tLogoList*>(value);
  if (!list) RaiseValue(erExpectList, value);
  tKeyMenuTable table;
  size_t pendingFrom = 0;  // entries from here on wait for their action
  bool pending = false;
  for (tLogoList* cell = list; cell && cell->first; cell = cell->rest) {
    tlogoobject* element = cell->first;
    // The end of a list is a missing next cell or one without an element, as in the loop's own
    // condition.
    const bool last = !cell->rest || !cell->rest->first;
    if (element->IsWord()) {
      // Only the first word of a run sets the start, so that the action reaches all the keys of
      // the run.
      if (!pending) pendingFrom = table.size();
      table.push_back(ParseKeyWord(element));
      pending = true;
    } else if (element->IsList() && pending) {
      // An empty list leaves the keys without action: they are caught and do nothing.
      if (!element->IsEmpty())
        for (size_t i = pendingFrom; i < table.size(); ++i) SetRef(table[i].action, element);
      pending = false;
    } else if (element->IsList() && last) {
      if (!element->IsEmpty()) {
        KeyMenuEntry any;
        any.keyCode = kAnyKey;
        SetRef(any.action, element);
        table.push_back(any);
      }
    } else {
      // Reached by an element that is neither word nor list, or by a list without keys that is not
      // the last element.
      RaiseValue(erBadStructure, value);
    }
  }
  // Keys at the end without an action list are an error; an empty list gives an empty table.
  if (pending) RaiseValue(erBadStructure, value);
  return table;
}

// =============================================================================================
// Time units.

int64_t ElapseUnitsToMs(int64_t value, int32_t unit) {
  switch (unit) {
    case 1:
      return value * 10;
    case 2:
      return value * 100;
    default:
      return value;
  }
}

// Rounds to the nearest unit and stops at the largest one- or two-digit fraction: with unit 1, 994
// ms gives 99, and 995 ms would give 100 but is held at 99. Longer times therefore do not survive
// a round trip through ElapseUnitsToMs.
int64_t MsToElapseUnits(int64_t ms, int32_t unit) {
  switch (unit) {
    case 1:
      return std::min<int64_t>(99, (ms + 5) / 10);
    case 2:
      return std::min<int64_t>(9, (ms + 50) / 100);
    default:
      return ms;
  }
}

// =============================================================================================
// Drawing commands.

void RegisterDrawingCommands() {
  struct tCommand {
    int32_t code;
    const char* key;  // dict key, or nil for a property row
    int row;
  };
  // The order counts where commands share a name, since the later row takes it over. Code 3 has no
  // row, so its name is "error".
  static const tCommand kCommands[] = {
      {0, "penup", 0},    {1, "pendown", 0},       {2, "polygon", 0},      {4, nullptr, 47},
      {5, nullptr, 44},   {7, nullptr, 48},        {8, nullptr, 49},       {6, nullptr, 45},
      {9, "circle", 0},   {11, "filledcircle", 0}, {10, "ellipse", 0},     {12, "filledellipse", 0},
      {13, "dot", 0},     {14, "point", 0},        {15, nullptr, 4},       {16, nullptr, 40},
      {17, "outline", 0}, {18, "drawspline", 0},   {19, "drawvectors", 0}, {20, nullptr, 57},
      {21, "label", 0},   {22, "label2", 0},       {23, "forward", 0},     {24, "back", 0},
      {25, "right", 0},   {26, "left", 0},         {27, "repeat", 0}};
  // Both tables are emptied first, so a repeated call rebuilds them instead of adding duplicates.
  Environment().drawingCommands.clear();
  Environment().drawingCommandCodes.clear();
  for (const tCommand& c : kCommands) {
    const std::vector<std::string> names =
        c.key ? SplitWords(getStr("dict", c.key, false)) : GetPropertySetterNames(c.row);
    for (const std::string& n : names) {
      if (n.empty()) continue;
      Environment().drawingCommands.emplace_back(c.code, InternName(n));
      // A name that stands for two codes keeps the one registered last.
      Environment().drawingCommandCodes[Environment().drawingCommands.back().second] = c.code;
    }
  }
}

int32_t DrawingCommandCode(tNameCode name) {
  const auto found = Environment().drawingCommandCodes.find(name);
  return found == Environment().drawingCommandCodes.end() ? -1 : found->second;
}

// Returns the first name registered for the code. If a later command shares that name,
// DrawingCommandCode answers with the later code instead.
std::string DrawingCommandName(int32_t code) {
  for (const auto& p : Environment().drawingCommands)
    if (p.first == code) return GetCodeName(p.second);
  return "error";
}
