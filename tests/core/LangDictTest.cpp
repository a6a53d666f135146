/*
 * Checks the Logo language dictionary, which maps a section and key to a list of words, and the
 * functions that turn those words into names, setter forms, name codes, message texts and
 * translated program text. Dictionaries enter in two ways: plain text is parsed and installed
 * directly, or a scrambled .ldx file is written to a temporary base folder and loaded by language
 * name. The lookups take no dictionary argument but read the one installed globally, so a test has
 * to install or load one before calling them. The fixture resets that shared state around each
 * test and records dialog messages, which lets the tests tell a quiet lookup from one that warns.
 */
#include <gtest/gtest.h>

#include "tests/core/CoreTestSupport.h"
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/names/LangDict.h"
#include "core/names/LangDictTab.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/services/LogoDialogs.h"
#include "core/services/WorldServices.h"
#include "core/streams/CodedStream.h"
#include "core/streams/Resources.h"
#include "tests/core/CorpusFile.h"

namespace {

// Binary mode hands over the bytes unchanged, line ends included. A file that can't be opened
// gives an empty string, so the caller has to check for that before it uses the text.
std::string EnglishSource() {
  // Not through __FILE__: the compiler cache may make it relative to the build folder.
  std::ifstream in(LOGO_DATA_DIR "/dict/english.txt", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The smallest dictionary with the cases the lookups must tell apart. The key "forward" stands in
// both [dict] and [set] with different words, "heading" in [dict] and [get], and "empty" exists
// but has no words, which is not the same as a missing key.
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

// Holds the globals steady for one test: the installed dictionary, the interned name codes, the
// dialog service, the ANSI option and the executable path.
class LangDictTest : public ::testing::Test {
 protected:
  // The dictionary is freed first so that a test starts with none, which the tests of the defaults
  // and of the missing dictionary rely on. The executable path is saved here because TempBase()
  // replaces it.
  void SetUp() override {
    FreeLogoDictionary();
    gDialogServices.Install(&dialogs_);
    savedExePath_ = gExePath;
  }
  // The dialog service is unhooked first, since it points at a member that dies with the fixture.
  // The ANSI option is put back by hand because some tests switch it on and later ones compare
  // accented words.
  void TearDown() override {
    gDialogServices.Install(nullptr);
    LogoLanguage().ansiOption = false;
    FreeNameCodes();
    FreeLogoDictionary();
    SetExePath(savedExePath_);
    if (!tempDir_.empty()) std::filesystem::remove_all(tempDir_);
  }
  // Skips files and scrambling: the text is parsed and installed at once, replacing the dictionary
  // of an earlier call in the same test.
  void Install(const std::string& text, const std::string& language = "test") {
    InstallLogoDictionary(DictFromText(text), language);
  }
  // A base folder holding coded dictionary files.
  std::string TempBase() {
    // The folder is made on the first call and reused afterwards, so several files of one test lie
    // side by side. mkdtemp writes the final name over the X characters, which is why the pattern
    // is a writable array and not a pointer to a literal.
    if (tempDir_.empty()) {
      char pattern[] = "/tmp/langdicttestXXXXXX";
      const char* d = mkdtemp(pattern);
      EXPECT_NE(d, nullptr);
      tempDir_ = d ? d : "/tmp";
      // The base folder is the one the executable path lies in, so a path to a file named "logo"
      // in the new folder is enough; no such file is created.
      SetExePath(tempDir_ + "/logo");
    }
    return tempDir_;
  }
  // Calling TempBase() here also points the loader at the folder, so a test can write a file and
  // load it without further setup. The text is scrambled because the loader expects the coded
  // form, and it is written by size because coded bytes may include zeros.
  void WriteCoded(const std::string& file, const std::string& text) {
    std::ofstream out(TempBase() + "/" + file, std::ios::binary);
    const std::string coded = ScrambleBlock(text);
    out.write(coded.data(), std::streamsize(coded.size()));
  }
  std::string savedExePath_;
  std::string tempDir_;
  // Collects messages instead of showing them. The list grows through a test, so the sizes checked
  // below are running totals unless a test clears it.
  tHeadlessDialogs dialogs_;
};

// The third argument of getStr decides whether a missing entry is reported; the result is an empty
// string either way.
TEST_F(LangDictTest, GetStrAndTheWarning) {
  Install(kSmall);
  EXPECT_EQ(getStr("dict", "forward", true), "forward fd");
  EXPECT_EQ(getStr("DICT", "FORWARD", true), "forward fd");  // keys lower-cased A-Z
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(getStr("dict", "nokey", false), "");
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(getStr("dict", "nokey", true), "");
  EXPECT_EQ(getStr("nosection", "x", true), "");
  // Two and not three: the lookup of "nokey" with false left no message, while the missing key and
  // the missing section with true left one each.
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[0].message,
            "Translation Error - Unknown language string: dict-nokey");
  EXPECT_EQ(dialogs_.messages[1].message,
            "Translation Error - Unknown language string: nosection-x");
  std::string v;
  // FindLogoEntry tells an empty entry from a missing one by its return value, which the text from
  // getStr can't do. It adds no message in either case, so the count stays at two.
  EXPECT_TRUE(FindLogoEntry("dict", "empty", v));
  EXPECT_EQ(v, "");
  EXPECT_FALSE(FindLogoEntry("dict", "nokey", v));
  EXPECT_EQ(dialogs_.messages.size(), 2u);
}

// EXPECT_EXIT runs the call in a child process, so ending the program doesn't end the test run,
// and it matches the text against the child's stderr. The missing dictionary is fatal even though
// the call asks for no warning.
TEST_F(LangDictTest, GetStrWithoutDictionaryEndsTheProgram) {
  gDialogServices.Install(nullptr);  // the message goes to stderr
  EXPECT_EXIT(getStr("dict", "forward", false), ::testing::ExitedWithCode(EXIT_FAILURE),
              "Internal error - Dictionary not initialised in getStr");
}

TEST_F(LangDictTest, EntryLookups) {
  Install(kSmall);
  EXPECT_EQ(GetDictEntry("forward"), "forward fd");
  EXPECT_EQ(GetSetEntry("forward"), "go");
  EXPECT_EQ(GetGetEntry("heading"), "direction dir");
  // "heading" has no entry in [set], which is normal for a key, so the lookup gives an empty
  // string and no message.
  EXPECT_EQ(GetSetEntry("heading"), "");
  EXPECT_EQ(GetDictName("forward"), "forward");
  EXPECT_EQ(GetDictWord("other", "true"), "yes");
  EXPECT_EQ(GetFirstWord("other", "true"), "yes");
  EXPECT_TRUE(dialogs_.messages.empty());

  // Missing keys: GetDictWord and GetFirstWord stay quiet, GetDictName warns.
  EXPECT_EQ(GetDictWord("dict", "nokey"), "@nokey@");
  EXPECT_EQ(GetFirstWord("dict", "nokey"), "");
  // An entry without words is treated like a missing key here: there is no first word to return,
  // so the key comes back between "@" signs.
  EXPECT_EQ(GetDictWord("dict", "empty"), "@empty@");
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(GetDictName("nokey"), "@nokey@");
  // "other" is the name of a section, not a key of [dict], so this is a missing key. GetDictEntry
  // warns like GetDictName but returns an empty string instead of the "@" form.
  EXPECT_EQ(GetDictEntry("other"), "");
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[0].message,
            "Translation Error - Unknown language string: dict-nokey");
  EXPECT_EQ(dialogs_.messages[1].message,
            "Translation Error - Unknown language string: dict-other");
}

// Runs of spaces and tabs count as one separator, and blanks at the ends make no empty words.
// MainWord must agree with the first word of SplitWords, or be empty when there is none.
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

// The "*" in setfix marks where the name goes: "do*it" with "forward" gives "doforwardit". Without
// a star the pattern is a prefix, so "put" gives "putforward". Words after the first are ignored,
// as "set* spare" shows.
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
    // MakeSetterName takes a whole entry and uses its main word, so "forward fd" must give the
    // same form as "forward" alone.
    EXPECT_EQ(MakeSetterName("forward fd"), form) << entry;
  }
}

TEST_F(LangDictTest, WordGlobals) {
  EXPECT_EQ(LogoLanguage().trueWords, "true");
  EXPECT_EQ(LogoLanguage().falseWords, "false");
  // The usual word is kept with its trailing apostrophe, so "super" in the dictionary becomes
  // "super'" below.
  EXPECT_EQ(LogoLanguage().usualWord, "usual'");
  Install(kSmall);
  EXPECT_EQ(LogoLanguage().trueWords, "yes true");
  EXPECT_EQ(LogoLanguage().falseWords, "false");  // missing: the default
  EXPECT_EQ(LogoLanguage().usualWord, "super'");
  // Installing a dictionary sets these words afresh. The missing "true" goes back to the default
  // "true" and doesn't keep "yes true" from the dictionary before.
  Install("[other]\nfalse=no\n");
  EXPECT_EQ(LogoLanguage().trueWords, "true");
  EXPECT_EQ(LogoLanguage().falseWords, "no");
  EXPECT_EQ(LogoLanguage().usualWord, "usual'");
}

// The string is split after \xE9 because a hex escape swallows the hex digits that follow it;
// joined up, the "e" would become part of the escape.
TEST_F(LangDictTest, TrueAndFalseWords) {
  // A later [other] adds to the earlier one: its key is the later, the earlier ones stay.
  Install(kSmall + std::string("[other]\nfalse=n\xE9"
                               "e\n"));
  EXPECT_EQ(LogoLanguage().trueWords, "yes true");
  EXPECT_EQ(LogoLanguage().falseWords,
            "n\xE9"
            "e");
  // A key repeated in a later section replaces the earlier entry: "oui" stands alone and is not
  // joined to "yes true".
  Install(kSmall + std::string("[other]\ntrue=oui\n"));
  EXPECT_EQ(LogoLanguage().trueWords, "oui");
  Install(std::string("[other]\ntrue=\xE1no yes\nfalse=nie no\n"));  // áno
  EXPECT_TRUE(IsTrueWord("YES"));
  EXPECT_TRUE(IsTrueWord("\xC1NO"));  // case folded by the fixed comparison: Á
  EXPECT_FALSE(IsTrueWord("ano"));    // accents count without the folding table
  // A dotted reference is resolved before the comparison, here to the main word of the entry,
  // which is one of the true words.
  EXPECT_TRUE(IsTrueWord("\xB7other\xB7true"));
  EXPECT_FALSE(IsTrueWord("no"));
  EXPECT_TRUE(IsFalseWord("No"));
  EXPECT_FALSE(IsFalseWord(""));
  EXPECT_EQ(BoolWord(true), "\xE1no");
  EXPECT_EQ(BoolWord(false), "nie");
  // With the ANSI option on, the word is folded to plain letters when it is returned, so the
  // installed "\xE1no" comes out as "ano".
  LogoLanguage().ansiOption = true;
  EXPECT_EQ(BoolWord(true), "ano");
}

// Covers the three forms of a dotted reference: a key of [dict], "set" followed by such a key, and
// a section and key each led by a dot. The main word replaces the reference and the text from the
// first apostrophe on is kept. What can't be resolved, an empty entry included, comes back
// unchanged and without a warning.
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

// Comparing whole vectors fixes the order as well as the content. For "set*forward" the setter
// forms of the [dict] words come first, "setforward" and "setfd", followed by the [set] word "go"
// as it stands. "*heading" likewise adds the [get] words after the [dict] words.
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
  // A missing key still yields a code, made from its "@" form, so the result isn't empty. The two
  // calls leave one warning each.
  EXPECT_EQ(GetRegistrationCodes("nokey"), (std::vector<tNameCode>{InternName("@nokey@")}));
  EXPECT_EQ(GetRegistrationCodes("set*nokey"), (std::vector<tNameCode>{InternName("set@nokey@")}));
  EXPECT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(TextToCodes(""), std::vector<tNameCode>{});
  EXPECT_EQ(TextToCodes(" fd  forward "),
            (std::vector<tNameCode>{InternName("fd"), InternName("forward")}));
}

TEST_F(LangDictTest, LoadFromTheBaseFolder) {
  // The world is told of every dictionary installed, not of a probe.
  struct tCountingWorld : tWorldServices {
    int loaded = 0;
    void LanguageLoaded() override { ++loaded; }
  } world;
  // Declared after the world it refers to, so it is destroyed first and the service pointer
  // doesn't outlive the object.
  tScopedService scoped(gWorldServices, world);
  // A reference, so the later checks read the live count and not a copy taken here.
  const int& hookCalls = world.loaded;
  WriteCoded("testlang.ldx", kSmall);
  EXPECT_TRUE(LoadLogoLanguage("testlang", true));  // probe: read and dropped
  EXPECT_EQ(LogoLanguage().dictionary, nullptr);
  EXPECT_EQ(GetCurrentLanguage(), "");
  EXPECT_EQ(hookCalls, 0);

  EXPECT_TRUE(LoadLogoLanguage("testlang", false));
  ASSERT_NE(LogoLanguage().dictionary, nullptr);
  EXPECT_EQ(LogoLanguage().language, "testlang");
  EXPECT_EQ(hookCalls, 1);
  // Language names compare without regard to case. "*" stands for English, so it must not match
  // this language.
  EXPECT_TRUE(IsCurrentLanguage("TestLang"));
  EXPECT_FALSE(IsCurrentLanguage("*"));
  EXPECT_EQ(GetDictEntry("forward"), "forward fd");
  EXPECT_EQ(LogoLanguage().trueWords, "yes true");

  // The loaded language is not read again.
  std::filesystem::remove(TempBase() + "/testlang.ldx");
  // The file is gone by now, so a second read would fail. The same table address and an unchanged
  // hook count show that the installed dictionary was kept.
  const TDTables* before = LogoLanguage().dictionary;
  EXPECT_TRUE(LoadLogoLanguage("TESTLANG", false));
  EXPECT_EQ(LogoLanguage().dictionary, before);
  EXPECT_EQ(hookCalls, 1);

  // Neither a file nor a built-in resource: the loaded dictionary stays.
  EXPECT_FALSE(LoadLogoLanguage("nolanguage", false));
  EXPECT_FALSE(LoadLogoLanguage("nolanguage", true));
  EXPECT_EQ(LogoLanguage().dictionary, before);
  EXPECT_EQ(LogoLanguage().language, "testlang");
}

// A second block of the same section must add to the first. If it started the section anew, keys
// given only in the earlier block would be lost and their primitives would have no names.
TEST_F(LangDictTest, ALanguageFileThatRepeatsASectionKeepsItsPrimitives) {
  WriteCoded("repeat.ldx", CorpusFile("dictionary", "repeated_section"));
  ASSERT_TRUE(LoadLogoLanguage("repeat", false));
  EXPECT_EQ(GetDictEntry("print"), "print pr");
  EXPECT_EQ(GetDictEntry("show"), "display");
  EXPECT_EQ(GetDictEntry("type"), "type");
}

// sub/lang.ldx and lang.ldx both exist, so refusing "sub/lang" comes from the check of the name
// and not from a missing file.
TEST_F(LangDictTest, LanguageNamesStayInTheBaseFolder) {
  std::filesystem::create_directory(TempBase() + "/sub");
  WriteCoded("sub/lang.ldx", kSmall);
  WriteCoded("lang.ldx", kSmall);
  for (const char* name : {"sub/lang", "sub\\lang", "../lang", "/etc/lang"})
    EXPECT_FALSE(LoadLogoLanguage(name, false)) << name;
  // The explicit length keeps the zero byte inside the name. If the name were cut at that byte it
  // would read "lang", whose file is there, and the load would succeed.
  EXPECT_FALSE(LoadLogoLanguage(std::string("lang\0x", 6), false));
  EXPECT_EQ(LogoLanguage().dictionary, nullptr);
  EXPECT_TRUE(LoadLogoLanguage("lang", false));
}

// "*" and the empty name both mean English. A file in the base folder wins over the built-in
// resource, which shows in "ahead" and in the prefix "put".
TEST_F(LangDictTest, StarMeansEnglishAndTheFileOverridesTheResource) {
  WriteCoded("english.ldx", "[system]\nsetfix=put\n[dict]\nforward=ahead\n");
  EXPECT_TRUE(LoadLogoLanguage("*", false));
  EXPECT_EQ(LogoLanguage().language, "english");
  EXPECT_TRUE(IsCurrentLanguage(""));
  EXPECT_TRUE(IsCurrentLanguage("*"));
  EXPECT_TRUE(IsCurrentLanguage("English"));
  EXPECT_EQ(GetDictEntry("forward"), "ahead");
  EXPECT_EQ(SetterForm("x"), "putx");
  // "English" matches the loaded "english", so the call succeeds without reading anything and the
  // entry from the file stays in use.
  EXPECT_TRUE(LoadLogoLanguage("English", false));  // nothing loaded again
  EXPECT_EQ(GetDictEntry("forward"), "ahead");
}

TEST_F(LangDictTest, BuiltinEnglish) {
  ASSERT_TRUE(FindResource("LDI", "ENGLISH")) << "no built-in English dictionary";
  TempBase();  // an empty base folder: no file overrides the resource
  ASSERT_TRUE(LoadLogoLanguage("*", false));
  EXPECT_EQ(LogoLanguage().language, "english");
  // Keys are looked up in lower case, but the word keeps the spelling it has in the dictionary,
  // capital letters included.
  EXPECT_EQ(GetDictName("onCreate"), "onCreate");
  // The setter pattern is kept as the two parts around the star, so here there is a prefix and
  // nothing after the name.
  EXPECT_EQ(LogoLanguage().setterPrefix, "set");
  EXPECT_EQ(LogoLanguage().setterSuffix, "");
  EXPECT_EQ(GetDictWord("class", "main"), "main");
  // Starts as "x" so that an empty value afterwards proves FindLogoEntry wrote to it.
  std::string ansi = "x";
  EXPECT_TRUE(FindLogoEntry("system", "ansi", ansi));
  EXPECT_EQ(ansi, "");  // empty: English names compare without folding
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(LangDictTest, EnglishSourceReadsAsADictionary) {
  const std::string text = EnglishSource();
  ASSERT_FALSE(text.empty());
  // The loop variable has to be unsigned: where plain char is signed, bytes from 0x80 up are
  // negative and would pass the comparison.
  for (unsigned char c : text) ASSERT_LT(c, 0x80) << "English words are plain ASCII";
  Install(text, "english");
  EXPECT_EQ(SetterForm("pc"), "setpc");
  EXPECT_EQ(LogoLanguage().trueWords, "true");
  EXPECT_EQ(LogoLanguage().falseWords, "false");
  EXPECT_EQ(LogoLanguage().usualWord, "usual'");
  EXPECT_EQ(GetDictName("output"), "output");
  EXPECT_EQ(SplitWords(GetDictEntry("penColour")),
            (std::vector<std::string>{"penColour", "penColor", "pc"}));
  EXPECT_TRUE(dialogs_.messages.empty());
}

// A larger dictionary for texts and synonyms. "\\n" in this source is a backslash and an "n" in
// the dictionary, an escape that the text lookups turn into a line break. The placeholders appear
// in both cases, with and without a number.
const char kLookups[] =
    "[system]\n"
    "setfix=set*\n"
    "[other]\n"
    "clipboard=schr\xE1nka clip\n"
    "to=to learn\n"
    "end=end\n"
    "[param]\n"
    "left_align=left l\n"
    "[text]\n"
    "lines=one\\ntwo\\Nthree\n"
    "plain=no placeholders here\n"
    "one=value %s and %s\n"
    "upper=value %S!\n"
    "two=%s1 then %s2, again %s1 %s2\n"
    "swapped=%S2 before %S1\n"
    "only1=just %s1\n"
    "blank=\n"
    "[dict]\n"
    "forward=forward fd\n"
    "heading=heading\n"
    "print=print pr\n"
    "empty=\n"
    "name=name\n"
    "[set]\n"
    "forward=go\n"
    "[get]\n"
    "heading=direction dir\n"
    "name=called\n";

// The escape becomes a carriage return and a line feed, in either case of its letter. An entry
// that exists but is empty gives an empty text here, unlike GetDictWord, which returns the "@"
// form; a missing key gives that form without a warning.
TEST_F(LangDictTest, DictTexts) {
  Install(kLookups);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"lines", "one\r\ntwo\r\nthree"},
      {"plain", "no placeholders here"},
      {"blank", ""},
      {"nokey", "@nokey@"},
  };
  for (const auto& [key, text] : cases) EXPECT_EQ(GetDictText(key), text) << key;
  EXPECT_TRUE(dialogs_.messages.empty());
}

// FormatDictText looks for "%s" in either case and replaces the first one, so "%s1 then" with "A"
// becomes "A1 then": the digit is left as text. FormatDictText2 replaces the first "%s1" and the
// first "%s2", wherever they stand, so "%S2 before %S1" gives "B before A". An argument of "%s2"
// must not be taken for a placeholder: replacing one after the other would turn "%s2 then %s2"
// into "B then %s2" instead of "%s2 then B".
TEST_F(LangDictTest, FormattingReplacesTheFirstPlaceholderAsText) {
  Install(kLookups);
  struct Case {
    std::string key, a1, a2, one, two;
  };
  const std::vector<Case> cases = {
      // key, arguments, FormatDictText with a1, FormatDictText2
      {"plain", "x", "y", "no placeholders here", "no placeholders here"},
      {"one", "A", "B", "value A and %s", "value %s and %s"},
      {"upper", "A", "B", "value A!", "value %S!"},
      {"two", "A", "B", "A1 then %s2, again %s1 %s2", "A then B, again %s1 %s2"},
      {"swapped", "A", "B", "A2 before %S1", "B before A"},
      {"only1", "A", "B", "just A1", "just A"},
      // arguments are inserted as they are: no formatting, no second replacement
      {"one", "%s", "%d", "value %s and %s", "value %s and %s"},
      {"two", "%s2", "B", "%s21 then %s2, again %s1 %s2", "%s2 then B, again %s1 %s2"},
      {"two", "%n%x", "100%", "%n%x1 then %s2, again %s1 %s2", "%n%x then 100%, again %s1 %s2"},
      {"nokey", "A", "B", "@nokey@", "@nokey@"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDictText(c.key, c.a1), c.one) << c.key << " " << c.a1;
    EXPECT_EQ(FormatDictText2(c.key, c.a1, c.a2), c.two) << c.key << " " << c.a1;
  }
  // Line breaks are converted on this path too, also when there is no placeholder to replace.
  EXPECT_EQ(FormatDictText("lines", "x"), "one\r\ntwo\r\nthree");
  EXPECT_EQ(ReplaceFirstPlaceholder("a %S b %s", "%s", "1"), "a 1 b %s");
  EXPECT_EQ(ReplaceFirstPlaceholder("", "%s", "1"), "");
}

TEST_F(LangDictTest, NameCodesAndSynonyms) {
  Install(kLookups);
  EXPECT_EQ(GetDictNameCode("forward"), InternName("forward"));
  EXPECT_EQ(GetDictNameCode("set*forward"), InternName("setforward"));
  // Names that differ in case share one code, so the capital spelling finds the code of
  // "setheading".
  EXPECT_EQ(GetDictNameCode("set*heading"), InternName("SETHEADING"));
  EXPECT_EQ(GetDictWordCode("other", "to"), InternName("to"));
  EXPECT_EQ(GetDictWordCode("other", "nokey"), InternName("@nokey@"));
  EXPECT_EQ(GetDictSynonyms("forward"), (std::vector<std::string>{"forward", "fd"}));
  EXPECT_TRUE(dialogs_.messages.empty());
  // Missing keys: the "@" forms, as they are registered, with the warning.
  EXPECT_EQ(GetDictNameCode("nokey"), InternName("@nokey@"));
  EXPECT_EQ(GetDictNameCode("set*nokey"), InternName("set@nokey@"));
  // The list of synonyms is empty for a missing key, while the code lookups above fall back to the
  // "@" form. Each of the three calls warns once.
  EXPECT_EQ(GetDictSynonyms("nokey"), std::vector<std::string>{});
  EXPECT_EQ(dialogs_.messages.size(), 3u);
}

// The word is compared, without regard to case, with the words of the entry after a dotted
// reference has been resolved. A missing or empty entry matches its "@" form, so "nokey" itself is
// not a synonym of the key "nokey".
TEST_F(LangDictTest, SynonymTests) {
  Install(kLookups);
  const std::string dot = "\xB7";
  struct Case {
    std::string section, key, word;
    bool answer;
  };
  const std::vector<Case> cases = {
      {"dict", "forward", "forward", true},
      {"dict", "forward", "FD", true},
      {"dict", "forward", "fdx", false},
      {"dict", "forward", "", false},
      {"dict", "forward", dot + "forward", true},
      {"dict", "forward", dot + "print", false},
      {"dict", "empty", "@empty@", true},
      {"other", "to", "LEARN", true},
      {"other", "to", dot + "other" + dot + "to", true},
      {"other", "end", "ende", false},
      {"param", "left_align", "l", true},
      {"param", "nokey", "@nokey@", true},
      {"param", "nokey", "nokey", false},
      {"nosection", "x", "@x@", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSectionSynonym(c.section, c.key, c.word), c.answer)
        << c.section << "." << c.key << " " << c.word;
    // The [dict] cases run through IsDictSynonym as well. None of them uses a missing key, because
    // IsDictSynonym warns about one and the check after the loop expects no messages.
    if (c.section == "dict") {
      EXPECT_EQ(IsDictSynonym(c.key, c.word), c.answer) << c.key;
    }
  }
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_TRUE(IsDictSynonym("nokey", "@NOKEY@"));  // warns
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].message,
            "Translation Error - Unknown language string: dict-nokey");
}

TEST_F(LangDictTest, CodeTests) {
  Install(kLookups);
  const tNameCode forward = InternName("forward"), fd = InternName("fd"),
                  setforward = InternName("setforward"), setfd = InternName("setfd"),
                  go = InternName("go"), heading = InternName("heading"),
                  direction = InternName("direction"), dir = InternName("dir"),
                  learn = InternName("learn");
  // Taken after the names above have been interned, so a later rise can come only from the calls
  // that follow.
  const size_t interned = InternedNameCount();
  EXPECT_TRUE(IsDictSynonymCode("forward", forward));
  EXPECT_TRUE(IsDictSynonymCode("forward", fd));
  EXPECT_FALSE(IsDictSynonymCode("forward", setforward));
  EXPECT_TRUE(IsDictSynonymCode("set*forward", setforward));
  EXPECT_TRUE(IsDictSynonymCode("set*forward", setfd));
  EXPECT_FALSE(IsDictSynonymCode("set*forward", go));  // set.key is not a word of dict.key
  EXPECT_FALSE(IsDictSynonymCode("set*forward", forward));
  // Zero matches no word.
  EXPECT_FALSE(IsDictSynonymCode("forward", 0));
  EXPECT_FALSE(IsDictSynonymCode("nokey", forward));
  EXPECT_TRUE(IsSectionSynonymCode("other", "to", learn));
  EXPECT_FALSE(IsSectionSynonymCode("other", "end", learn));
  EXPECT_TRUE(IsGetterCode("heading", heading));
  EXPECT_TRUE(IsGetterCode("heading", direction));
  EXPECT_TRUE(IsGetterCode("heading", dir));
  EXPECT_FALSE(IsGetterCode("forward", fd));  // only the main word and get.key
  EXPECT_TRUE(IsGetterCode("name", InternName("called")));
  EXPECT_EQ(InternedNameCount(), interned + 1);  // only "called": the tests intern nothing
  // A missing key matches the code it is registered under.
  const tNameCode at = GetRegistrationCodes("nokey")[0];
  // The code was interned by GetRegistrationCodes after the count was checked. The test functions
  // must agree with registration on the "@" form, or a name registered for a missing key would not
  // be recognised.
  EXPECT_TRUE(IsDictSynonymCode("nokey", at));
  EXPECT_TRUE(IsDictSynonymCode("set*nokey", GetRegistrationCodes("set*nokey")[0]));
}

// The name is first read as "set", in any case, plus a key: "SETforward" gives the setter forms of
// "forward fd" and then the [set] word "go". "set" alone leaves no key, and like missing and empty
// entries it gives an empty list without a warning.
TEST_F(LangDictTest, NameSynonyms) {
  Install(kLookups);
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"forward", {"forward", "fd"}},
      {"setforward", {"setforward", "setfd", "go"}},
      {"SETforward", {"setforward", "setfd", "go"}},
      {"setheading", {"setheading"}},
      {"setnokey", {}},
      {"set", {}},
      {"nokey", {}},
      {"empty", {}},
  };
  for (const auto& [name, words] : cases) EXPECT_EQ(GetNameSynonyms(name), words) << name;
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(LangDictTest, ListsAndDisplayNames) {
  Install(kLookups);
  const std::vector<tNameCode> codes = {3, 7, 11};
  EXPECT_TRUE(IsCodeInList(7, codes));
  EXPECT_FALSE(IsCodeInList(8, codes));
  EXPECT_FALSE(IsCodeInList(1, {}));
  const std::vector<std::string> words = {"forward", "Fd"};
  EXPECT_TRUE(IsWordInList("FD", words));
  EXPECT_FALSE(IsWordInList("f", words));
  EXPECT_FALSE(IsWordInList("x", {}));
  // An empty list has no first name, so a bare "@" takes its place.
  EXPECT_EQ(GetFirstDisplayName({}), "@");
  EXPECT_EQ(GetFirstDisplayName({"\xE1no", "yes"}), "\xE1no");
  LogoLanguage().ansiOption = true;
  EXPECT_EQ(GetFirstDisplayName({"\xE1no", "yes"}), "ano");
}

// Unlike getStr, this lookup must work with no dictionary installed. The English name stays valid
// beside the translated words, so "Clipboard" is accepted whatever the entry holds.
TEST_F(LangDictTest, ClipboardNames) {
  // Before any dictionary: only the English name, and no ending of the program.
  EXPECT_TRUE(IsClipboardName("CLIPBOARD"));
  EXPECT_TRUE(IsClipboardName("clipboard"));
  EXPECT_FALSE(IsClipboardName("schr\xE1nka"));
  EXPECT_FALSE(IsClipboardName(""));
  Install(kLookups);
  const std::vector<std::pair<std::string, bool>> cases = {
      {"CLIPBOARD", true}, {"Clipboard", true},      {"schr\xE1nka", true}, {"SCHR\xC1NKA", true},
      {"Clip", true},      {"clipboard.txt", false}, {"schranka", false},   {"", false},
  };
  for (const auto& [name, answer] : cases) EXPECT_EQ(IsClipboardName(name), answer) << name;
  // The new dictionary replaces the old words: "clip" is no longer a clipboard name, while the
  // English one still is, and the missing entry causes no message.
  Install("[other]\ntrue=true\n");  // no clipboard entry
  EXPECT_TRUE(IsClipboardName("CLIPBOARD"));
  EXPECT_FALSE(IsClipboardName("clip"));
  EXPECT_TRUE(dialogs_.messages.empty());
}

// Dotted words are replaced throughout a piece of program text. Brackets, apostrophes and "-" end
// a word, but "?", "!" and "." belong to it, so "forward?!" is looked up whole and not found. The
// number in the message tells the form that failed: 1 for a setter, 2 for a section and key, 3 for
// a plain key. A dot with no word after it is left alone without a message.
TEST_F(LangDictTest, TranslateDotWords) {
  Install(kLookups);
  const std::string d = "\xB7";
  struct Case {
    std::string in, out;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"", "", {}},
      {"forward 10 [print :x]", "forward 10 [print :x]", {}},
      {d + "forward 10", "forward 10", {}},
      {"[" + d + "print " + d + "forward](" + d + "heading)", "[print forward](heading)", {}},
      {d + "setheading 90", "setheading 90", {}},
      {d + "SetForward", "setforward", {}},
      {d + "other" + d + "to x", "to x", {}},
      {"a'" + d + "forward'" + d + "print", "a'forward'print", {}},
      {d + "forward?! " + d + "print.x",
       d + "forward?! " + d + "print.x",
       {"word???3 " + d + "forward?!", "word???3 " + d + "print.x"}},
      {d + " " + d + "(" + d, d + " " + d + "(" + d, {}},
      {d + "setnokey", d + "setnokey", {"word???1 " + d + "setnokey"}},
      {d + "other" + d + "nokey x",
       d + "other" + d + "nokey x",
       {"word???2 " + d + "other" + d + "nokey"}},
      {d + "nokey-" + d + "print", d + "nokey-print", {"word???3 " + d + "nokey"}},
      {d + "empty", d + "empty", {"word???3 " + d + "empty"}},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the messages compared below belong to this input alone.
    dialogs_.messages.clear();
    EXPECT_EQ(TranslateDotWords(c.in), c.out) << c.in;
    std::vector<std::string> shown;
    for (const auto& m : dialogs_.messages) shown.push_back(m.message);
    EXPECT_EQ(shown, c.messages) << c.in;
  }
}

TEST_F(LangDictTest, LanguageNamesArePlainWords) {
  // Only letters, digits and "_" make a file name; anything else is not available, even when
  // a file of that name lies in the base folder.
  const std::vector<std::pair<std::string, bool>> names = {
      {"english", true},          {"English", true},
      {"portugues_brasil", true}, {"lang2", true},
      {"sub/lang", false},        {"sub\\lang", false},
      {"../lang", false},         {"/etc/lang", false},
      {"lang.x", false},          {"lang x", false},
      {"lang-x", false},          {"l\xE1ng", false},
      {"lang~", false},           {std::string("lang\0x", 6), false},
  };
  // Letters means plain ASCII ones, so the accented name is refused too. The last name is given
  // with its length, which keeps the zero byte in it.
  for (const auto& [name, plain] : names) EXPECT_EQ(IsLanguageFileName(name), plain) << name;
  for (const char* file : {"lang.x.ldx", "lang x.ldx", "lang-x.ldx"}) WriteCoded(file, kSmall);
  for (const char* name : {"lang.x", "lang x", "lang-x"}) {
    EXPECT_FALSE(LoadLogoLanguage(name, true)) << name;
    EXPECT_FALSE(LoadLogoLanguage(name, false)) << name;
  }
  // A refused name leaves the state untouched: nothing was loaded before, so there is still no
  // dictionary and no current language.
  EXPECT_EQ(LogoLanguage().dictionary, nullptr);
  EXPECT_EQ(GetCurrentLanguage(), "");
}

TEST_F(LangDictTest, FileNamesAsGivenThenLowerCased) {
  WriteCoded("klingon.ldx", "[dict]\nforward=qam\n");
  WriteCoded("Vulcan.ldx", "[dict]\nforward=fwd\n");
  EXPECT_TRUE(LoadLogoLanguage("Klingon", false));  // only the lower-cased file exists
  // The language is recorded in the spelling the caller used, although the file found was
  // klingon.ldx.
  EXPECT_EQ(LogoLanguage().language, "Klingon");
  EXPECT_EQ(GetDictEntry("forward"), "qam");
  EXPECT_TRUE(LoadLogoLanguage("Vulcan", false));  // the name as given
  EXPECT_EQ(GetDictEntry("forward"), "fwd");
  // Freed because a failed load keeps the dictionary it finds; without this the null check below
  // would see the one for "Vulcan".
  FreeLogoDictionary();
  // Holds on a file system that distinguishes case; elsewhere Vulcan.ldx would answer to this
  // name.
  EXPECT_FALSE(LoadLogoLanguage("VULCAN", false));  // neither VULCAN.ldx nor vulcan.ldx
  EXPECT_EQ(LogoLanguage().dictionary, nullptr);
}

TEST_F(LangDictTest, BaseFolderDictionaryAddsAName) {
  ASSERT_TRUE(FindResource("LDI", "ENGLISH")) << "no built-in English dictionary";
  WriteCoded("english.ldx", "[system]\nsetfix=set*\n[dict]\nprint=print tisk\n");
  ASSERT_TRUE(LoadLogoLanguage("english", false));
  EXPECT_TRUE(IsDictSynonym("print", "tisk"));
  EXPECT_TRUE(IsDictSynonym("print", "TISK"));
  EXPECT_FALSE(IsDictSynonym("print", "pr"));  // the file is the whole dictionary
  // Registration and the synonym tests read the same entry, so a name added in the file is both
  // registered and recognised.
  EXPECT_EQ(GetRegistrationCodes("print"),
            (std::vector<tNameCode>{InternName("print"), InternName("tisk")}));
  EXPECT_TRUE(IsDictSynonymCode("print", InternName("tisk")));
  EXPECT_EQ(GetDictName("print"), "print");
  EXPECT_TRUE(dialogs_.messages.empty());
}

// A file that holds no entry, whether it is blank or has just a comment and a section heading,
// must not hide the built-in dictionary and leave the program without names.
TEST_F(LangDictTest, EmptyBaseFolderDictionaryIsIgnored) {
  ASSERT_TRUE(FindResource("LDI", "ENGLISH")) << "no built-in English dictionary";
  for (const std::string& body : {std::string(), std::string("; nothing\n[dict]\n")}) {
    // Needed on the second pass, when English is already loaded and the call would return without
    // reading the new file.
    FreeLogoDictionary();
    WriteCoded("english.ldx", body);
    ASSERT_TRUE(LoadLogoLanguage("english", false));
    EXPECT_EQ(GetDictName("print"), "print");
    EXPECT_TRUE(IsDictSynonym("print", "pr"));
    EXPECT_FALSE(IsDictSynonym("print", "tisk"));
  }
  // Freed again so that the load really happens. The braces in the next line close the stream, so
  // the file is already cut to zero bytes when it is read.
  FreeLogoDictionary();
  { std::ofstream empty(TempBase() + "/english.ldx", std::ios::binary | std::ios::trunc); }
  ASSERT_TRUE(LoadLogoLanguage("english", false));  // not even a key byte
  EXPECT_TRUE(IsDictSynonym("forward", "fd"));
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(LangDictTest, BuiltinEnglishWords) {
  ASSERT_TRUE(FindResource("LDI", "ENGLISH")) << "no built-in English dictionary";
  TempBase();
  ASSERT_TRUE(LoadLogoLanguage("*", false));
  const std::string d = "\xB7";
  const std::vector<std::pair<std::string, std::string>> dotted = {
      {d + "forward", "forward"},
      {d + "setpencolour", "setpenColour"},
      {d + "setheading", "setheading"},
      {d + "keynames" + d + "ctrl.", "ctrl."},
      {d + "param" + d + "usual", "usual"},
      {d + "class" + d + "main", "main"},
      {d + "myplace'" + d + "mousepos", "myPlace'" + d + "mousepos"},  // one word, one tail
  };
  for (const auto& [in, out] : dotted) EXPECT_EQ(ResolveDotReference(in), out) << in;
  // Here the apostrophe ends a word and both parts are translated, where ResolveDotReference keeps
  // everything after it as a tail. The quote before "ondrag" stays, and the word comes back in the
  // dictionary's own spelling.
  EXPECT_EQ(TranslateDotWords(d + ".setpos " + d + "myplace'" + d + "mousepos - " + d +
                              "clickedpos " + d + "runevent \"" + d + "ondrag"),
            ".setpos myPlace'mousepos - clickedpos runevent \"onDrag");
  const std::vector<std::pair<std::string, std::string>> abbreviations = {
      {"forward", "fd"},    {"back", "bk"},        {"left", "lt"},     {"right", "rt"},
      {"penup", "pu"},      {"pendown", "pd"},     {"penerase", "pe"}, {"hideturtle", "ht"},
      {"showturtle", "st"}, {"clearscreen", "cs"}, {"print", "pr"},    {"sentence", "se"},
      {"butfirst", "bf"},   {"butlast", "bl"},     {"output", "op"},   {"penColour", "pc"},
      {"bgColour", "bg"},
  };
  for (const auto& [key, word] : abbreviations) EXPECT_TRUE(IsDictSynonym(key, word)) << key;
  // The key is penColour, with the words "penColour", "penColor" and "pc", and the setter pattern
  // is applied to each of them.
  EXPECT_EQ(GetNameSynonyms("setpenColour"),
            (std::vector<std::string>{"setpenColour", "setpenColor", "setpc"}));
  EXPECT_EQ(GetNameSynonyms("setheading"), (std::vector<std::string>{"setheading", "seth"}));
  EXPECT_TRUE(IsClipboardName("Clipboard"));
  EXPECT_EQ(GetDictWord("other", "to"), "to");
  EXPECT_EQ(GetDictWord("other", "end"), "end");
  // British and American spellings share one entry, so a program may use either.
  EXPECT_TRUE(IsSectionSynonym("option", "colourcursor", "colorcursor"));
  EXPECT_TRUE(IsSectionSynonym("colors", "grey", "gray"));
  EXPECT_EQ(FormatDictText2("trialconnection", "host", "1.2.3.4"),
            "Client trying to connect: host (1.2.3.4)");
  EXPECT_TRUE(dialogs_.messages.empty());
}

}  // namespace
