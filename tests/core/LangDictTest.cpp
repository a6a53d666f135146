#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LangDict.h"
#include "LangDictTab.h"
#include "LogoDialogs.h"
#include "NameCompare.h"
#include "Resources.h"
#include "codedstream.h"
#include "codes.h"

namespace {

std::unique_ptr<TDTables> DictFromText(const std::string& text) {
  auto d = std::make_unique<TDTables>();
  d->LoadFromText(text.data(), text.size());
  d->Finish();
  return d;
}

std::string EnglishSource() {
  const std::filesystem::path here(__FILE__);
  std::ifstream in(here.parent_path() / "../../data/dict/english.txt", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const char kSmall[] =
    "[system]\n"
    "setfix=set*\n"
    "[other]\n"
    "true=yes true\n"
    "[param]\n"
    "usual=super\n"
    "[dict]\n"
    "forward=forward fd\n"
    "heading=heading\n"
    "empty=\n"
    "[set]\n"
    "forward=go\n"
    "[get]\n"
    "heading=direction dir\n";

class LangDictTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeLogoDictionary();
    InstallHeadlessDialogs(&dialogs_);
    savedExePath_ = gExePath;
  }
  void TearDown() override {
    InstallHeadlessDialogs(nullptr);
    gLanguageLoadedHook = nullptr;
    gAnsiOption = false;
    FreeNameCodes();
    FreeLogoDictionary();
    SetExePath(savedExePath_);
    if (!tempDir_.empty()) std::filesystem::remove_all(tempDir_);
  }
  void Install(const std::string& text, const std::string& language = "test") {
    InstallLogoDictionary(DictFromText(text), language);
  }
  // A base folder holding coded dictionary files.
  std::string TempBase() {
    if (tempDir_.empty()) {
      char pattern[] = "/tmp/langdicttestXXXXXX";
      const char* d = mkdtemp(pattern);
      EXPECT_NE(d, nullptr);
      tempDir_ = d ? d : "/tmp";
      SetExePath(tempDir_ + "/logo");
    }
    return tempDir_;
  }
  void WriteCoded(const std::string& file, const std::string& text) {
    std::ofstream out(TempBase() + "/" + file, std::ios::binary);
    const std::string coded = ScrambleBlock(text);
    out.write(coded.data(), std::streamsize(coded.size()));
  }
  std::string savedExePath_;
  std::string tempDir_;
  tHeadlessDialogs dialogs_;
};

TEST_F(LangDictTest, GetStrAndTheWarning) {
  Install(kSmall);
  EXPECT_EQ(getStr("dict", "forward", true), "forward fd");
  EXPECT_EQ(getStr("DICT", "FORWARD", true), "forward fd");  // keys lower-cased A-Z
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(getStr("dict", "nokey", false), "");
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(getStr("dict", "nokey", true), "");
  EXPECT_EQ(getStr("nosection", "x", true), "");
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[0].message,
            "Translation Error - Unknown language string: dict-nokey");
  EXPECT_EQ(dialogs_.messages[1].message,
            "Translation Error - Unknown language string: nosection-x");
  std::string v;
  EXPECT_TRUE(FindLogoEntry("dict", "empty", v));
  EXPECT_EQ(v, "");
  EXPECT_FALSE(FindLogoEntry("dict", "nokey", v));
  EXPECT_EQ(dialogs_.messages.size(), 2u);
}

TEST_F(LangDictTest, GetStrWithoutDictionaryEndsTheProgram) {
  InstallHeadlessDialogs(nullptr);  // the message goes to stderr
  EXPECT_EXIT(getStr("dict", "forward", false), ::testing::ExitedWithCode(EXIT_FAILURE),
              "Internal error - Dictionary not initialised in getStr");
}

TEST_F(LangDictTest, EntryLookups) {
  Install(kSmall);
  EXPECT_EQ(GetDictEntry("forward"), "forward fd");
  EXPECT_EQ(GetSetEntry("forward"), "go");
  EXPECT_EQ(GetGetEntry("heading"), "direction dir");
  EXPECT_EQ(GetSetEntry("heading"), "");
  EXPECT_EQ(GetDictName("forward"), "forward");
  EXPECT_EQ(GetDictWord("other", "true"), "yes");
  EXPECT_EQ(GetFirstWord("other", "true"), "yes");
  EXPECT_TRUE(dialogs_.messages.empty());

  // Missing keys: GetDictWord and GetFirstWord stay quiet, GetDictName warns.
  EXPECT_EQ(GetDictWord("dict", "nokey"), "@nokey@");
  EXPECT_EQ(GetFirstWord("dict", "nokey"), "");
  EXPECT_EQ(GetDictWord("dict", "empty"), "@empty@");
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(GetDictName("nokey"), "@nokey@");
  EXPECT_EQ(GetDictEntry("other"), "");
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[0].message,
            "Translation Error - Unknown language string: dict-nokey");
  EXPECT_EQ(dialogs_.messages[1].message,
            "Translation Error - Unknown language string: dict-other");
}

TEST_F(LangDictTest, SplitWordsAndMainWord) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {}},
      {"one", {"one"}},
      {"one two", {"one", "two"}},
      {"one   two\tthree", {"one", "two", "three"}},
      {"  lead trail  ", {"lead", "trail"}},
      {"   ", {}},
  };
  for (const auto& [text, words] : cases) {
    EXPECT_EQ(SplitWords(text), words) << "[" << text << "]";
    EXPECT_EQ(MainWord(text), words.empty() ? std::string() : words[0]) << "[" << text << "]";
  }
}

TEST_F(LangDictTest, SetterPatterns) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"setfix=set*\n", "setforward"},
      {"setfix=*!\n", "forward!"},
      {"setfix=put\n", "putforward"},
      {"setfix=do*it\n", "doforwardit"},
      {"setfix=set* spare\n", "setforward"},
      {"other=x\n", "setforward"},  // no pattern: the English one
  };
  for (const auto& [entry, form] : cases) {
    Install("[system]\n" + entry);
    EXPECT_EQ(SetterForm("forward"), form) << entry;
    EXPECT_EQ(MakeSetterName("forward fd"), form) << entry;
  }
}

TEST_F(LangDictTest, WordGlobals) {
  EXPECT_EQ(gTrueWords, "true");
  EXPECT_EQ(gFalseWords, "false");
  EXPECT_EQ(gUsualWord, "usual'");
  Install(kSmall);
  EXPECT_EQ(gTrueWords, "yes true");
  EXPECT_EQ(gFalseWords, "false");  // missing: the default
  EXPECT_EQ(gUsualWord, "super'");
  Install("[other]\nfalse=no\n");
  EXPECT_EQ(gTrueWords, "true");
  EXPECT_EQ(gFalseWords, "no");
  EXPECT_EQ(gUsualWord, "usual'");
}

TEST_F(LangDictTest, TrueAndFalseWords) {
  Install(kSmall + std::string("[other]\nfalse=n\xE9"
                               "e\n"));  // a later [other] wins
  EXPECT_EQ(gTrueWords, "true");
  Install(std::string("[other]\ntrue=\xE1no yes\nfalse=nie no\n"));  // áno
  EXPECT_TRUE(IsTrueWord("YES"));
  EXPECT_TRUE(IsTrueWord("\xC1NO"));  // case folded by the fixed comparison: Á
  EXPECT_FALSE(IsTrueWord("ano"));    // accents count without the folding table
  EXPECT_TRUE(IsTrueWord("\xB7other\xB7true"));
  EXPECT_FALSE(IsTrueWord("no"));
  EXPECT_TRUE(IsFalseWord("No"));
  EXPECT_FALSE(IsFalseWord(""));
  EXPECT_EQ(BoolWord(true), "\xE1no");
  EXPECT_EQ(BoolWord(false), "nie");
  gAnsiOption = true;
  EXPECT_EQ(BoolWord(true), "ano");
}

TEST_F(LangDictTest, ResolveDotReference) {
  Install(kSmall);
  const std::string dot = "\xB7";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {dot + "forward", "forward"},
      {dot + "FORWARD", "forward"},
      {dot + "forward'more'text", "forward'more'text"},
      {dot + "setheading", "setheading"},
      {dot + "SetHeading", "setheading"},  // "set" in any case
      {dot + "setheading'x", "setheading'x"},
      {dot + "other" + dot + "true", "yes"},
      {dot + "other" + dot + "true'x", "yes'x"},
      {dot + "nokey", dot + "nokey"},
      {dot + "setnokey", dot + "setnokey"},
      {dot + "setnokey'x", dot + "setnokey'x"},
      {dot + "other" + dot + "nokey", dot + "other" + dot + "nokey"},
      {dot + "empty", dot + "empty"},
      {dot, dot},
      {"forward", "forward"},
      {"", ""},
      {"a" + dot + "forward", "a" + dot + "forward"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ResolveDotReference(in), out) << in;
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(LangDictTest, RegistrationCodes) {
  Install(kSmall);
  EXPECT_EQ(GetRegistrationCodes("forward"),
            (std::vector<tNameCode>{InternName("forward"), InternName("fd")}));
  EXPECT_EQ(
      GetRegistrationCodes("set*forward"),
      (std::vector<tNameCode>{InternName("setforward"), InternName("setfd"), InternName("go")}));
  EXPECT_EQ(
      GetRegistrationCodes("*heading"),
      (std::vector<tNameCode>{InternName("heading"), InternName("direction"), InternName("dir")}));
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(GetRegistrationCodes("nokey"), (std::vector<tNameCode>{InternName("@nokey@")}));
  EXPECT_EQ(GetRegistrationCodes("set*nokey"), (std::vector<tNameCode>{InternName("set@nokey@")}));
  EXPECT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(TextToCodes(""), std::vector<tNameCode>{});
  EXPECT_EQ(TextToCodes(" fd  forward "),
            (std::vector<tNameCode>{InternName("fd"), InternName("forward")}));
}

TEST_F(LangDictTest, LoadFromTheBaseFolder) {
  int hookCalls = 0;
  static int* calls;
  calls = &hookCalls;
  gLanguageLoadedHook = [] { ++*calls; };
  WriteCoded("testlang.ldx", kSmall);
  EXPECT_TRUE(LoadLogoLanguage("testlang", true));  // probe: read and dropped
  EXPECT_EQ(gLogoDictionary, nullptr);
  EXPECT_EQ(GetCurrentLanguage(), "");
  EXPECT_EQ(hookCalls, 0);

  EXPECT_TRUE(LoadLogoLanguage("testlang", false));
  ASSERT_NE(gLogoDictionary, nullptr);
  EXPECT_EQ(gCurrentLanguage, "testlang");
  EXPECT_EQ(hookCalls, 1);
  EXPECT_TRUE(IsCurrentLanguage("TestLang"));
  EXPECT_FALSE(IsCurrentLanguage("*"));
  EXPECT_EQ(GetDictEntry("forward"), "forward fd");
  EXPECT_EQ(gTrueWords, "yes true");

  // The loaded language is not read again.
  std::filesystem::remove(TempBase() + "/testlang.ldx");
  const TDTables* before = gLogoDictionary;
  EXPECT_TRUE(LoadLogoLanguage("TESTLANG", false));
  EXPECT_EQ(gLogoDictionary, before);
  EXPECT_EQ(hookCalls, 1);

  // Neither a file nor a built-in resource: the loaded dictionary stays.
  EXPECT_FALSE(LoadLogoLanguage("nolanguage", false));
  EXPECT_FALSE(LoadLogoLanguage("nolanguage", true));
  EXPECT_EQ(gLogoDictionary, before);
  EXPECT_EQ(gCurrentLanguage, "testlang");
}

TEST_F(LangDictTest, LanguageNamesStayInTheBaseFolder) {
  std::filesystem::create_directory(TempBase() + "/sub");
  WriteCoded("sub/lang.ldx", kSmall);
  WriteCoded("lang.ldx", kSmall);
  for (const char* name : {"sub/lang", "sub\\lang", "../lang", "/etc/lang"})
    EXPECT_FALSE(LoadLogoLanguage(name, false)) << name;
  EXPECT_FALSE(LoadLogoLanguage(std::string("lang\0x", 6), false));
  EXPECT_EQ(gLogoDictionary, nullptr);
  EXPECT_TRUE(LoadLogoLanguage("lang", false));
}

TEST_F(LangDictTest, StarMeansEnglishAndTheFileOverridesTheResource) {
  WriteCoded("english.ldx", "[system]\nsetfix=put\n[dict]\nforward=ahead\n");
  EXPECT_TRUE(LoadLogoLanguage("*", false));
  EXPECT_EQ(gCurrentLanguage, "english");
  EXPECT_TRUE(IsCurrentLanguage(""));
  EXPECT_TRUE(IsCurrentLanguage("*"));
  EXPECT_TRUE(IsCurrentLanguage("English"));
  EXPECT_EQ(GetDictEntry("forward"), "ahead");
  EXPECT_EQ(SetterForm("x"), "putx");
  EXPECT_TRUE(LoadLogoLanguage("English", false));  // nothing loaded again
  EXPECT_EQ(GetDictEntry("forward"), "ahead");
}

TEST_F(LangDictTest, BuiltinEnglish) {
  if (!FindResource("LDI", "ENGLISH")) GTEST_SKIP() << "no built-in English dictionary";
  TempBase();  // an empty base folder: no file overrides the resource
  ASSERT_TRUE(LoadLogoLanguage("*", false));
  EXPECT_EQ(gCurrentLanguage, "english");
  EXPECT_EQ(GetDictName("onCreate"), "onCreate");
  EXPECT_EQ(gSetterPrefix, "set");
  EXPECT_EQ(gSetterSuffix, "");
  EXPECT_EQ(GetDictWord("class", "main"), "main");
  std::string ansi;
  EXPECT_FALSE(FindLogoEntry("system", "ansi", ansi));
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(LangDictTest, EnglishSourceReadsAsADictionary) {
  const std::string text = EnglishSource();
  ASSERT_FALSE(text.empty());
  for (unsigned char c : text) ASSERT_LT(c, 0x80) << "English words are plain ASCII";
  Install(text, "english");
  EXPECT_EQ(SetterForm("pc"), "setpc");
  EXPECT_EQ(gTrueWords, "true");
  EXPECT_EQ(gFalseWords, "false");
  EXPECT_EQ(gUsualWord, "usual'");
  EXPECT_EQ(GetDictName("output"), "output");
  EXPECT_EQ(SplitWords(GetDictEntry("penColour")),
            (std::vector<std::string>{"penColour", "penColor", "pc"}));
  EXPECT_TRUE(dialogs_.messages.empty());
}

}  // namespace
