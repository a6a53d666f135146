// The built-in languages as the program carries them: each language's Logo dictionary and
// user-interface block hold exactly the English sections and keys, its Logo words stay apart
// under the language's own name comparison (no two keys share a word unless the English keys
// do), its text is in the language's code page, and every message keeps the English
// placeholders.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/names/LangDict.h"
#include "core/names/LangDictTab.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/streams/Resources.h"

namespace {

// One run of the LanguagesTest suite: the resource to load and what its contents must show.
struct tLanguage {
  const char* resource;  // LDI and UIBLOCK resource name
  const char* name;      // as a project's language chunk writes it
  // Also decides the expected code page: windows-1250 when true, windows-1252 when false.
  bool folds;            // the Central European comparison: accents do not count
  const char* key;       // a word of section dict written in the code page
  // The main word expected for key, as raw bytes. Some rows split the literal because the next
  // letter (e, d or a) is a hex digit and would extend the escape.
  const char* word;
};

// clang-format off
const tLanguage kLanguages[] = {
    {"CZECH",            "czech",            true,  "forward", "dop\xF8" "edu"},
    {"HUNGARIAN",        "hungarian",        true,  "forward", "el\xF5re"},
    {"POLISH",           "polish",           true,  "forward", "naprz\xF3" "d"},
    {"PORTUGUESE",       "portuguese",       false, "back",    "paratr\xE1s"},
    {"PORTUGUES_BRASIL", "portugues_brasil", false, "back",    "paratr\xE1s"},
    {"SLOVAK",           "slovak",           true,  "left",    "v\xBE" "avo"},
};
// clang-format on

void PrintTo(const tLanguage& language, std::ostream* os) { *os << language.name; }

using tSections = std::map<std::string, std::map<std::string, std::string>>;

// Copies a dictionary into sorted maps so that two can be compared by name. emplace keeps the
// first value if a key occurs twice, and a section without pairs still gets its empty map.
tSections Contents(const TDTables& d) {
  tSections out;
  for (int32_t s = 0; s < d.SectionCount(); ++s) {
    auto& section = out[d.Section(s).Name()];
    for (int32_t i = 0; i < d.Section(s).Count(); ++i)
      section.emplace(d.Section(s).Pair(i).key, d.Section(s).Pair(i).value);
  }
  return out;
}

std::unique_ptr<TDTables> LogoDictionary(const std::string& resource) {
  return TDTables::CreateFromFile(resource, "", "LDI");  // the resource, never a file
}

std::unique_ptr<TDTables> UIDictionary(const std::string& resource) {
  const tResourceEntry* r = FindResource("UIBLOCK", resource);
  return r ? TDTables::CreateFromBlock(r->data, r->size) : nullptr;
}

// The names of an entry: words, and in InstrumentNames also names of several words in brackets.
std::vector<std::string> Names(const std::string& value, bool brackets) {
  if (!brackets) return SplitWords(value);
  std::vector<std::string> out;
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && value[i] == ' ') ++i;
    if (i >= value.size()) break;
    // A name runs to its closing bracket or to the next blank; the added 1 takes the bracket in.
    // For "[grand piano] organ" the bracket is at 12, end becomes 13, and organ starts at 14. An
    // unclosed bracket runs to the end of the value.
    size_t end = value[i] == '[' ? value.find(']', i) : value.find(' ', i);
    end = end == std::string::npos ? value.size() : end + (value[i] == '[');
    out.push_back(value.substr(i, end - i));
    i = end;
  }
  return out;
}

// The placeholders of a message, sorted: #H and its kin, %s, %s1, %s2 and \n.
std::vector<std::string> Placeholders(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const char c = text[i], n = text[i + 1];
    if (c == '#' && std::string("FHchLPabp").find(n) != std::string::npos) {
      out.push_back(text.substr(i, 2));
    } else if (c == '%' && n == 's') {
      // The digit is kept, so a message using %s1 twice does not pass for one using %s1 and %s2.
      const bool numbered = i + 2 < text.size() && (text[i + 2] == '1' || text[i + 2] == '2');
      out.push_back(text.substr(i, numbered ? 3 : 2));
    } else if (c == '\\' && (n == 'n' || n == 'N')) {
      // The two characters backslash and n, not a line feed; \N counts as the same.
      out.push_back("\\n");
    }
  }
  // A translation may put its placeholders in another order, but each must occur as often as in
  // English.
  std::sort(out.begin(), out.end());
  return out;
}

using tEntryId = std::pair<std::string, std::string>;  // section, key

// Every pair of entries that share a name under the current comparison.
std::set<std::pair<tEntryId, tEntryId>> SharingPairs(const tSections& d,
                                                    const std::vector<std::string>& sections) {
  struct tUse {
    std::string name;
    tEntryId entry;
  };
  // Flattens the sections to one use per word, sorts them under the comparison now set in
  // NoAnsiNames(), then pairs up the entries within each run of equal names. The caller has to set
  // the comparison first.
  std::vector<tUse> uses;
  for (const std::string& s : sections) {
    auto it = d.find(DictLower(s));
    if (it == d.end()) continue;
    for (const auto& [key, value] : it->second)
      for (const std::string& n : Names(value, it->first == "instrumentnames"))
        uses.push_back({n, {it->first, key}});
  }
  std::sort(uses.begin(), uses.end(),
            [](const tUse& a, const tUse& b) { return CompareLogoNames(a.name, b.name) < 0; });
  std::set<std::pair<tEntryId, tEntryId>> pairs;
  for (size_t i = 0; i < uses.size();) {
    size_t j = i + 1;
    while (j < uses.size() && CompareLogoNames(uses[i].name, uses[j].name) == 0) ++j;
    // The strict order of entries drops an entry paired with itself, as when two of its words fold
    // together, and stores each pair one way round, so one language's pairs can be looked up in
    // another's. Three entries sharing a word give three pairs.
    for (size_t a = i; a < j; ++a)
      for (size_t b = i; b < j; ++b)
        if (uses[a].entry < uses[b].entry) pairs.insert({uses[a].entry, uses[b].entry});
    i = j;
  }
  return pairs;
}

// Section by section, and across the sections whose words become names of one table.
const std::vector<std::vector<std::string>> kWordSections = {
    {"dict"},     {"param"},     {"option"}, {"class"}, {"colors"},
    {"keynames"}, {"pathnames"}, {"other"},  {"prefix"}, {"name"},
    {"set"},      {"get"},       {"InstrumentNames"}, {"dict", "class", "name", "other"}};

// Holds the English and the tested language's data for one test. The name comparison is a global
// switch, so it is saved first and put back in TearDown, which GoogleTest runs even when SetUp
// fails.
class LanguagesTest : public ::testing::TestWithParam<tLanguage> {
 protected:
  void SetUp() override {
    savedNoAnsi_ = NoAnsiNames();
    english_ = LogoDictionary("ENGLISH");
    englishUI_ = UIDictionary("ENGLISH");
    logo_ = LogoDictionary(GetParam().resource);
    ui_ = UIDictionary(GetParam().resource);
    // A fatal failure here skips the test body, so the tests use the four pointers without
    // checking them.
    ASSERT_TRUE(english_ && englishUI_) << "no built-in English";
    ASSERT_TRUE(logo_) << "no Logo dictionary " << GetParam().resource;
    ASSERT_TRUE(ui_) << "no user-interface block " << GetParam().resource;
  }
  void TearDown() override { NoAnsiNames() = savedNoAnsi_; }

  // Switches to the comparison a dictionary asks for, as loading it does.
  static void CompareAs(const TDTables& d) {
    std::string ansi;
    // An empty or absent ansi entry selects the plain comparison, a non-empty one the
    // accent-folding one.
    NoAnsiNames() = !d.Lookup("system", "ansi", ansi) || ansi.empty();
  }

  bool savedNoAnsi_ = true;
  std::unique_ptr<TDTables> english_, englishUI_, logo_, ui_;
};

void ExpectSameKeys(const tSections& english, const tSections& language, const char* what) {
  for (const auto& [section, keys] : english) {
    auto it = language.find(section);
    if (it == language.end()) {
      ADD_FAILURE() << what << ": section " << section << " is missing";
      continue;
    }
    for (const auto& [key, value] : keys)
      EXPECT_TRUE(it->second.count(key)) << what << ": " << section << "." << key << " is missing";
    for (const auto& [key, value] : it->second)
      EXPECT_TRUE(keys.count(key)) << what << ": " << section << "." << key << " is not English's";
  }
  for (const auto& [section, keys] : language)
    EXPECT_TRUE(english.count(section)) << what << ": section " << section << " is not English's";
}

TEST_P(LanguagesTest, ExactlyTheEnglishSectionsAndKeys) {
  ExpectSameKeys(Contents(*english_), Contents(*logo_), "Logo dictionary");
  ExpectSameKeys(Contents(*englishUI_), Contents(*ui_), "user-interface block");
  // An entry may be empty only where the English one is. The counts in the condition keep at()
  // from throwing for entries already reported above.
  const tSections logo = Contents(*logo_);
  for (const auto& [section, keys] : Contents(*english_))
    for (const auto& [key, value] : keys)
      if (!value.empty() && logo.count(section) && logo.at(section).count(key)) {
        EXPECT_FALSE(logo.at(section).at(key).empty()) << section << "." << key << " is empty";
      }
}

TEST_P(LanguagesTest, MessagesKeepTheEnglishPlaceholders) {
  // A null section means every section; otherwise only the named one is checked. Missing sections
  // and keys are passed over, as ExactlyTheEnglishSectionsAndKeys reports them.
  auto check = [](const tSections& english, const tSections& language, const char* section) {
    for (const auto& [s, keys] : english) {
      if (section && s != section) continue;
      if (!language.count(s)) continue;
      for (const auto& [key, value] : keys) {
        auto it = language.at(s).find(key);
        if (it != language.at(s).end()) {
          EXPECT_EQ(Placeholders(it->second), Placeholders(value))
              << s << "." << key << ": " << it->second;
        }
      }
    }
  };
  check(Contents(*englishUI_), Contents(*ui_), nullptr);
  check(Contents(*english_), Contents(*logo_), "text");
}

TEST_P(LanguagesTest, WordsShareOnlyWhereEnglishDoes) {
  // The comparison is global, so the English pairs are collected in full before the switch to the
  // tested language's.
  CompareAs(*english_);
  const tSections english = Contents(*english_);
  std::vector<std::set<std::pair<tEntryId, tEntryId>>> englishPairs;
  for (const auto& sections : kWordSections) englishPairs.push_back(SharingPairs(english, sections));
  CompareAs(*logo_);
  const tSections language = Contents(*logo_);
  // In the group of several sections, a pair from one section is skipped, because that section
  // also has a group of its own. Any other pair fails unless the same two keys share a word in
  // English.
  for (size_t i = 0; i < kWordSections.size(); ++i)
    for (const auto& [a, b] : SharingPairs(language, kWordSections[i]))
      if (a.first != b.first || kWordSections[i].size() == 1) {
        EXPECT_TRUE(englishPairs[i].count({a, b}))
            << a.first << "." << a.second << " and " << b.first << "." << b.second
            << " share a word: " << language.at(a.first).at(a.second) << " / "
            << language.at(b.first).at(b.second);
      }
}

TEST_P(LanguagesTest, NoTwoPrimitivesShareAMainWord) {
  CompareAs(*logo_);
  const tSections language = Contents(*logo_);
  std::vector<std::pair<std::string, std::string>> mains;  // main word, key
  for (const auto& [key, value] : language.at("dict")) mains.push_back({MainWord(value), key});
  std::sort(mains.begin(), mains.end(), [](const auto& a, const auto& b) {
    return CompareLogoNames(a.first, b.first) < 0;
  });
  // Equal words stand side by side after the sort, so neighbours are enough. A clash in English is
  // no excuse here, unlike in WordsShareOnlyWhereEnglishDoes.
  for (size_t i = 1; i < mains.size(); ++i)
    EXPECT_NE(CompareLogoNames(mains[i - 1].first, mains[i].first), 0)
        << mains[i - 1].second << " and " << mains[i].second << ": " << mains[i].first;
}

TEST_P(LanguagesTest, SetterFormsNameNoOtherPrimitive) {
  auto setterClashes = [](const TDTables& d) {
    CompareAs(d);
    std::string fix;
    d.Lookup("system", "setfix", fix);
    fix = MainWord(fix);
    const size_t star = fix.find('*');
    // The pattern is cut at its star: set* gives the prefix set and an empty suffix, so a property
    // word size is tried as setsize. Without a star the whole pattern is the prefix.
    const std::string prefix = fix.substr(0, star);
    const std::string suffix = star == std::string::npos ? "" : fix.substr(star + 1);
    // A copy, since Contents returns a temporary that is gone after this line.
    const auto dict = Contents(d).at("dict");
    std::set<std::pair<std::string, std::string>> clashes;  // property key, primitive key
    for (int id = 0; id < kPropertyRowCount; ++id) {
      const char* property = PropertyRowKey(id);
      if (!property || !dict.count(DictLower(property))) continue;
      for (const std::string& w : SplitWords(dict.at(DictLower(property))))
        for (const auto& [key, value] : dict)
          for (const std::string& v : SplitWords(value))
            if (CompareLogoNames(prefix + w + suffix, v) == 0)
              clashes.insert({DictLower(property), key});
    }
    return clashes;
  };
  // Clashes are recorded by key, not by word, so those that English has too can be recognized and
  // allowed.
  const auto english = setterClashes(*english_);
  for (const auto& [property, key] : setterClashes(*logo_))
    EXPECT_TRUE(english.count({property, key}))
        << "the setter of " << property << " is a word of " << key;
}

TEST_P(LanguagesTest, NameComparisonAndCodePageOfTheLanguage) {
  std::string ansi, charset, value;
  ASSERT_TRUE(logo_->Lookup("system", "ansi", ansi));
  EXPECT_EQ(!ansi.empty(), GetParam().folds);
  ASSERT_TRUE(logo_->Lookup("system", "HTMLcharset", charset));
  EXPECT_EQ(charset, GetParam().folds ? "windows-1250" : "windows-1252");
  ASSERT_TRUE(logo_->Lookup("dict", GetParam().key, value));
  // Compared byte by byte, so a word stored in another encoding fails even if it reads the same.
  EXPECT_EQ(MainWord(value), GetParam().word);
  // The block is named after the language as a project records it.
  const tResourceEntry* r = FindResource("UIBLOCK", GetParam().resource);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(ReadBlockName(r->data, r->size), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, LanguagesTest, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<tLanguage>& info) {
                           return std::string(info.param.name);
                         });

// The test's own means of telling words apart catch what they are meant to.
TEST(LanguagesCheckTest, NamesAndPlaceholders) {
  EXPECT_EQ(Names("[grand piano] organ [tubular bells]", true),
            (std::vector<std::string>{"[grand piano]", "organ", "[tubular bells]"}));
  EXPECT_EQ(Placeholders("#p: #H between #a and #b, %s1 %s2\\n %s #x"),
            (std::vector<std::string>{"#H", "#a", "#b", "#p", "%s", "%s1", "%s2", "\\n"}));
  const bool saved = NoAnsiNames();
  NoAnsiNames() = false;
  tSections d;
  // Of the two words of left only the first folds to vlavo; vl matches nothing, so one pair
  // results.
  d["dict"] = {{"left", "v\xBE" "avo vl"}, {"back", "vlavo"}};
  const auto pairs = SharingPairs(d, {"dict"});
  // Restored before the assertion, which leaves the test at once when it fails.
  NoAnsiNames() = saved;
  ASSERT_EQ(pairs.size(), 1u);  // folded, vľavo and vlavo are one name
}

}  // namespace
