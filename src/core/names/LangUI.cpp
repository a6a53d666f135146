#include "core/names/LangUI.h"

#include <iterator>
#include <memory>

#include "core/names/LangDict.h"
#include "core/names/LangDictTab.h"
#include "core/services/WorldServices.h"
#include "core/streams/Resources.h"
#include "core/support/ThreadRecord.h"

TDTables* gUIDictionary = nullptr;
bool gUILoaded = false;
bool gUILoading = false;
std::string gUIBitmapPrefix;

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
  size_t place;  // in block order, counting blocks a build may lack
};

// The built-in blocks present, in block order.
std::vector<tBlock> Blocks() {
  std::vector<tBlock> out;
  for (size_t i = 0; i < std::size(kBlockOrder); ++i)
    if (const tResourceEntry* r = FindResource(kUIBlockType, kBlockOrder[i])) out.push_back({r, i});
  return out;
}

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
  delete gUIDictionary;
  gUIDictionary = d.release();
}
}  // namespace

std::vector<std::string> UIBlockNames() {
  std::vector<std::string> names;
  for (const tBlock& b : Blocks())
    names.push_back(ReadBlockName(b.resource->data, b.resource->size));
  return names;
}

void LoadUIStrings() {
  if (gUILoaded) return;
  std::vector<tBlock> blocks = Blocks();
  if (!gUILoading) {
    gUILoading = true;
    std::string wanted = "english";
    try {
      const std::string lang = WorldServices().UILanguage();
      if (!lang.empty() && lang != "*") wanted = lang;
    } catch (...) {
      // An unreadable project keeps English.
    }
    gUIBitmapPrefix.clear();
    for (const tBlock& b : blocks) {
      if (Upper(ReadBlockName(b.resource->data, b.resource->size)) == Upper(wanted)) {
        SetDictionary(ReadBlock(b.resource));
        gUIBitmapPrefix = BlockPrefix(b.place);
        break;
      }
    }
    gUILoading = false;
  }
  if (!gUIDictionary && !blocks.empty()) SetDictionary(ReadBlock(blocks.front().resource));
  // Without a block the run goes on without user-interface texts.
  gUILoaded = !gUILoading;
}

void ResetUIStrings() {
  SetDictionary(nullptr);
  gUILoaded = false;
  gUILoading = false;
  gUIBitmapPrefix.clear();
}

std::string GetUISectionString(const std::string& section, const std::string& key) {
  LoadUIStrings();
  std::string value;
  if (!gUIDictionary || !gUIDictionary->Lookup(section, key, value)) return std::string();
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
    if (!v.empty()) return v;
  }
  return std::string();
}

bool UIStringFound() { return CurrentThreadState().uiStringFound; }

std::vector<std::string> BuildFormSectionList(const std::vector<std::string>& classChain) {
  std::vector<std::string> sections;
  for (const std::string& cls : classChain) {
    if (cls == "TLangForm") break;
    sections.push_back(cls.empty() ? cls : cls.substr(1));
  }
  sections.push_back("$common");
  return sections;
}
