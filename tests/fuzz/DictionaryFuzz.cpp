// Dictionary text: read from memory and from a stream alike, every entry of every section is
// found afterwards, with the value of the last section of that name that holds the key.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "core/names/LangDictTab.h"
#include "core/streams/Streams.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// What the text says, written out plainly: per section and key, the values the last section of
// that name holding the key gave it (a key may repeat inside one section).
using tModel = std::map<std::pair<std::string, std::string>, std::set<std::string>>;

tModel ModelOf(const std::string& text) {
  tModel model;
  std::map<std::pair<std::string, std::string>, int> holder;  // the section occurrence
  std::string section;
  bool open = false;
  int occurrence = 0;
  // The text ends at a NUL; lines end at CR, LF or CR LF.
  const std::string_view all(text.data(), text.find('\0') == std::string::npos
                                              ? text.size()
                                              : text.find('\0'));
  size_t i = 0;
  while (i < all.size()) {
    size_t e = i;
    while (e < all.size() && all[e] != '\r' && all[e] != '\n') ++e;
    const std::string_view line = Trim(all.substr(i, e - i));
    i = e;
    if (i < all.size() && all[i] == '\r') {
      ++i;
      if (i < all.size() && all[i] == '\n') ++i;
    } else if (i < all.size() && all[i] == '\n') {
      ++i;
    }
    if (line.empty() || line[0] == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = DictLower(std::string(Trim(line.substr(1, line.size() - 2))));
      open = true;
      ++occurrence;
      continue;
    }
    const size_t eq = line.find('=');
    if (!open || eq == std::string_view::npos) continue;
    const std::string key = DictLower(std::string(Trim(line.substr(0, eq))));
    if (key.empty()) continue;
    const auto at = std::make_pair(section, key);
    auto& values = model[at];
    if (holder[at] != occurrence) values.clear();
    holder[at] = occurrence;
    values.insert(std::string(Trim(line.substr(eq + 1))));
  }
  return model;
}

void CheckTables(const TDTables& tables, const tModel& model) {
  for (const auto& [at, values] : model) {
    std::string value;
    FUZZ_CHECK(tables.Lookup(at.first, at.second, value));
    FUZZ_CHECK(values.count(value) == 1);
  }
  // No section holds a key the text did not give it.
  for (int32_t i = 0; i < tables.SectionCount(); ++i) {
    const TDTable& section = tables.Section(i);
    for (int32_t k = 0; k < section.Count(); ++k)
      FUZZ_CHECK(model.count({section.Name(), section.Pair(k).key}) == 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = FuzzBytes(data, size);
  const tModel model = ModelOf(text);

  TDTables fromText;
  fromText.LoadFromText(text.data(), text.size());
  fromText.Finish();
  CheckTables(fromText, model);

  TDTables fromStream;
  tObjStream stream(text.data(), text.size());
  fromStream.LoadFromStream(stream);
  fromStream.Finish();
  CheckTables(fromStream, model);
  return 0;
}
