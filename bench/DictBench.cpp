// The dictionary's table lookup (TDTables::Lookup), which every localised name, message and
// class word goes through: keys of every section of the English dictionary found, and keys
// that are not there.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/names/LangDictTab.h"

namespace {

struct tDictionary {
  TDTables tables;
  std::vector<std::pair<std::string, std::string>> keys;  // as the code writes them
  tDictionary() {
    std::ifstream in(LOGO_SOURCE_DIR "/data/dict/english.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    tables.LoadFromText(s.data(), s.size());
    tables.Finish();
    // Every 7th pair of each section, its key with its first letter upper-cased as callers
    // often write them ("onMouseEnter", "Turtle").
    for (int32_t i = 0; i < tables.SectionCount(); ++i) {
      const TDTable& t = tables.Section(i);
      for (int32_t p = 0; p < t.Count(); p += 7) {
        std::string key = t.Pair(p).key;
        if (!key.empty() && key[0] >= 'a' && key[0] <= 'z') key[0] = char(key[0] - 'a' + 'A');
        keys.push_back({t.Name(), key});
      }
    }
  }
};

tDictionary& Dictionary() {
  static tDictionary* d = new tDictionary;
  return *d;
}

void BM_DictLookupFound(benchmark::State& state) {
  tDictionary& d = Dictionary();
  std::string value;
  for (auto _ : state)
    for (const auto& [section, key] : d.keys) {
      const bool found = d.tables.Lookup(section, key, value);
      benchmark::DoNotOptimize(found);
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(d.keys.size()));
}
BENCHMARK(BM_DictLookupFound);

void BM_DictLookupMissing(benchmark::State& state) {
  tDictionary& d = Dictionary();
  std::string value;
  for (auto _ : state)
    for (const auto& [section, key] : d.keys) {
      const bool found = d.tables.Lookup(section, key + "x", value);
      benchmark::DoNotOptimize(found);
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(d.keys.size()));
}
BENCHMARK(BM_DictLookupMissing);

}  // namespace

BENCHMARK_MAIN();
