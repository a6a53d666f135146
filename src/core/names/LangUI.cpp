/*
 * Loads one built-in user-interface block into the world's dictionary on first use and answers
 * text lookups from it. A lookup by section and key goes through LoadUIStrings, which picks the
 * block whose name matches the project's language and otherwise takes the first block present. The
 * state behind UIDictionary() owns the tables, and the calling thread's uiStringFound flag tells
 * an entry with an empty text from a missing one.
 */
#include "core/names/LangUI.h"

#include <iterator>
#include <memory>

#include "core/names/LangDict.h"
#include "core/names/LangDictTab.h"
#include "core/services/WorldServices.h"
#include "core/streams/Resources.h"
#include "core/support/ThreadRecord.h"

tUIDictionaryState::~tUIDictionaryState() { delete dictionary; }

namespace {
// Resource type of the built-in user-interface blocks; the English block comes first.
constexpr const char* kUIBlockType = "UIBLOCK";
const char* const kBlockOrder[] = {"ENGLISH",   "CZECH",  "PORTUGUESE", "HUNGARIAN",
                                   "POLISH", "PORTUGUES_BRASIL", "SLOVAK"};

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

struct tBlock {
  const tResourceEntry* resource;
  // With CZECH absent, PORTUGUESE still has place 2, which is what BlockPrefix tests.
  size_t place;  // in block order, counting blocks a build may lack
};

// The built-in blocks present, in block order.
std::vector<tBlock> Blocks() {
  std::vector<tBlock> out;
  for (size_t i = 0; i < std::size(kBlockOrder); ++i)
    if (const tResourceEntry* r = FindResource(kUIBlockType, kBlockOrder[i])) out.push_back({r, i});
  return out;
}

// A block that cannot be read gives null instead of an exception, so LoadUIStrings can fall back
// to the first block.
std::unique_ptr<TDTables> ReadBlock(const tResourceEntry* r) {
  try {
    return TDTables::CreateFromBlock(r->data, r->size);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The toolbar bitmaps of the third block carry a prefix of their own.
std::string BlockPrefix(size_t place) { return place == 2 ? "Portuguese" : ""; }

void SetDictionary(std::unique_ptr<TDTables> d) {
  delete UIDictionary().dictionary;
  UIDictionary().dictionary = d.release();
}
}  // namespace

std::vector<std::string> UIBlockNames() {
  std::vector<std::string> names;
  for (const tBlock& b : Blocks())
    names.push_back(ReadBlockName(b.resource->data, b.resource->size));
  return names;
}

// The loading flag covers a call that comes back here while UILanguage runs. The inner call skips
// the choice, takes the first block for the moment and leaves loaded false; the outer call then
// goes on and puts the chosen block in its place.
void LoadUIStrings() {
  if (UIDictionary().loaded) return;
  std::vector<tBlock> blocks = Blocks();
  if (!UIDictionary().loading) {
    UIDictionary().loading = true;
    std::string wanted = "english";
    try {
      const std::string lang = WorldServices().UILanguage();
      if (!lang.empty() && lang != "*") wanted = lang;
    } catch (...) {
      // An unreadable project keeps English.
    }
    UIDictionary().bitmapPrefix.clear();
    for (const tBlock& b : blocks) {
      if (Upper(ReadBlockName(b.resource->data, b.resource->size)) == Upper(wanted)) {
        SetDictionary(ReadBlock(b.resource));
        UIDictionary().bitmapPrefix = BlockPrefix(b.place);
        break;
      }
    }
    UIDictionary().loading = false;
  }
  if (!UIDictionary().dictionary && !blocks.empty())
    SetDictionary(ReadBlock(blocks.front().resource));
  // Without a block the run goes on without user-interface texts.
  UIDictionary().loaded = !UIDictionary().loading;
}

void ResetUIStrings() {
  SetDictionary(nullptr);
  UIDictionary().loaded = false;
  UIDictionary().loading = false;
  UIDictionary().bitmapPrefix.clear();
}

std::string GetUISectionString(const std::string& section, const std::string& key) {
  LoadUIStrings();
  std::string value;
  TDTables* dictionary = UIDictionary().dictionary;
  // A missing entry leaves uiStringFound as it was; only GetUIStringFromSections clears it.
  if (!dictionary || !dictionary->Lookup(section, key, value)) return std::string();
  CurrentThreadState().uiStringFound = true;
  std::string out;
  out.reserve(value.size() + 8);
  for (char c : value) {
    if (static_cast<unsigned char>(c) == 0xB6)
      out += "\r\n";
    else
      out += c;
  }
  return out;
}

std::string GetUIString(const std::string& key) { return GetUISectionString("strings", key); }

std::string FormatUIString(const std::string& key, const std::string& argument) {
  return ReplaceFirstPlaceholder(GetUIString(key), "%s", argument);
}

std::string GetUIStringFromSections(const std::vector<std::string>& sections,
                                    const std::string& key) {
  CurrentThreadState().uiStringFound = false;
  for (const std::string& s : sections) {
    std::string v = GetUISectionString(s, key);
    // An entry with an empty text sets the flag, yet the search goes on to the next section.
    if (!v.empty()) return v;
  }
  return std::string();
}

bool UIStringFound() { return CurrentThreadState().uiStringFound; }

// The chain TMainForm, TLangForm, TForm gives "MainForm" and "$common": the base and what follows
// it are left out.
std::vector<std::string> BuildFormSectionList(const std::vector<std::string>& classChain) {
  std::vector<std::string> sections;
  for (const std::string& cls : classChain) {
    if (cls == "TLangForm") break;
    sections.push_back(cls.empty() ? cls : cls.substr(1));
  }
  sections.push_back("$common");
  return sections;
}
