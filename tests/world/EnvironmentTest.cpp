/*
 * Checks how file names are resolved against the project and program folders, and then the keyword
 * tables, drawing command codes, time units, key menus and stream writing that share the same
 * environment. The folder tests build a real directory tree and point the global folders at it, so
 * what ResolveFileName answers depends on which folders and files a test has created up to that
 * call. The table of file kinds is global too and is built anew around each test. The key menu
 * tests parse a written list into a table and turn entries back into text; a later one sends menus
 * through Logo code to a recording window layer.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/streams/Streams.h"
#include "core/values/LogoWord.h"
#include "tests/world/RecordingWindowLayer.h"
#include "tests/world/WorldTestSupport.h"
#include "world/prims/Environment.h"

namespace {

// Gives each test a freshly built table of file kinds on top of the world from WorldTest.
class EnvironmentTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    InitFileKinds();
  }
  void TearDown() override {
    // A test may have changed search folders or freed the table altogether, so it is rebuilt here
    // for whatever runs next.
    InitFileKinds();
    WorldTest::TearDown();
  }
  // The Logo error code of the call, -1 when none.
  template <class F>
  static int ErrorOf(F f) {
    // Only Logo errors are turned into a code; other exceptions pass through and fail the test.
    try {
      f();
    } catch (const eLogoException& e) {
      return e.code;
    }
    return -1;
  }
  // The list written in brackets.
  static tlogoobject* Read(const std::string& text) {
    // CreateFromText wants the text without its outer brackets, so the first and last characters
    // are cut off. The text must therefore have both.
    return tLogoList::CreateFromText(text.substr(1, text.size() - 2), false);
  }
};

// A program folder and a project folder in a fresh temporary directory; the old folders come
// back at the end.
class FolderFixture {
 public:
  FolderFixture() : oldExe_(gExeDir), oldProject_(Environment().projectDir) {
    // mkdtemp writes the final name over the six X, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/envtestXXXXXX";
    root_ = mkdtemp(pattern);
    root_ += "/";
    Dir("exe");
    Dir("project");
    // Both folders end in a slash, as the expected paths are made by plain joining.
    gExeDir = root_ + "exe/";
    Environment().projectDir = root_ + "project/";
  }
  // Runs also when an ASSERT leaves the test early, so the global folders don't keep pointing into
  // the removed tree.
  ~FolderFixture() {
    gExeDir = oldExe_;
    Environment().projectDir = oldProject_;
    std::system(("rm -rf '" + root_ + "'").c_str());
  }
  // mkdir creates one level only: a parent such as "exe" must exist before "exe/Images".
  void Dir(const std::string& path) { mkdir((root_ + path).c_str(), 0700); }
  // The temporary stream is closed at the end of the statement, so the file is complete on disk
  // when the next call looks for it.
  void File(const std::string& path) { std::ofstream(root_ + path) << "x"; }
  std::string Path(const std::string& path) const { return root_ + path; }

 private:
  std::string oldExe_, oldProject_, root_;
};

TEST_F(EnvironmentTest, FileKindsHaveTheirExtensionsAndLocalisedFolders) {
  EXPECT_EQ(DefaultExtension(fkImage), ".LGF");
  EXPECT_EQ(DefaultExtension(fkMedia), ".WAV");
  EXPECT_EQ(DefaultExtension(fkDefault), "");
  // The order is the order of search. "$" stands for the project folder and "%" for the program
  // folder, so a project's own files come before the program's.
  EXPECT_EQ(GetSearchFolders(fkImage),
            (std::vector<std::string>{"$Images/", "%Images/", "$", "%"}));
  EXPECT_EQ(GetSearchFolders(fkProject), (std::vector<std::string>{"$", "%Projects/", "%"}));
  EXPECT_EQ(GetSearchFolders(fkWeb),
            (std::vector<std::string>{"$Web/", "%Projects/Web/", "%Web/", "$", "%Projects/", "%"}));
  EXPECT_EQ(GetSearchFolders(fkButton).front(), "$Images/Buttons/");
  EXPECT_EQ(GetSearchFolders(fkDefault), (std::vector<std::string>{"%"}));
}

TEST_F(EnvironmentTest, KindsByTheirNames) {
  // Several names may share a kind, the case of the letters doesn't matter, and an unknown name
  // gives 0.
  const std::vector<std::pair<const char*, int32_t>> cases = {
      {"project", fkProject}, {"screen", fkProject}, {"demo", fkDemo},     {"help", fkHelp},
      {"image", fkImage},     {"media", fkMedia},    {"wave", fkMedia},    {"sound", fkMedia},
      {"TEXT", fkText},       {"web", fkWeb},        {"button", fkButton}, {"nothing", 0}};
  for (const auto& c : cases) EXPECT_EQ(FileKindFromName(c.first), c.second) << c.first;
}

TEST_F(EnvironmentTest, AnExistingFileIsFoundInTheProgramsImageFolder) {
  FolderFixture f;
  f.Dir("exe/Images");
  f.File("exe/Images/house.LGF");
  EXPECT_EQ(ResolveFileName(fkImage, "house", kResolveExisting), f.Path("exe/Images/house.LGF"));
  // Once the project has the file too, its own folder wins.
  f.Dir("project/Images");
  f.File("project/Images/house.LGF");
  EXPECT_EQ(ResolveFileName(fkImage, "house", kResolveExisting),
            f.Path("project/Images/house.LGF"));
}

TEST_F(EnvironmentTest, AMissingFileResolvesIntoTheFirstExistingFolder) {
  FolderFixture f;
  f.Dir("exe/Images");
  // Nothing is found, so the first folder of the list that exists is used: "$Images/" is missing
  // and "%Images/" is there.
  EXPECT_EQ(ResolveFileName(fkImage, "nowhere", kResolveExisting),
            f.Path("exe/Images/nowhere.LGF"));
  // Without looking for the file, the first existing folder is taken.
  f.Dir("project/Images");
  EXPECT_EQ(ResolveFileName(fkImage, "nowhere", 0), f.Path("project/Images/nowhere.LGF"));
}

TEST_F(EnvironmentTest, FilesAreFoundWithoutRegardToTheCaseOfTheirLetters) {
  FolderFixture f;
  f.Dir("exe/Images");
  f.File("exe/Images/Tree.lgf");
  EXPECT_EQ(ResolveFileName(fkImage, "tree", kResolveExisting), f.Path("exe/Images/Tree.lgf"));
  // With a folder in the name, backslashes count as slashes, and the answer carries the spelling
  // found on disk, not the one asked for.
  EXPECT_EQ(ResolveFileName(fkImage, "%Images\\TREE.LGF", kResolveExisting),
            f.Path("exe/Images/Tree.lgf"));
}

TEST_F(EnvironmentTest, PrefixesDrivesAndExtensions) {
  FolderFixture f;
  EXPECT_EQ(ResolveFileName(fkImage, "%house", kResolveExisting), f.Path("exe/house.LGF"));
  // A folder that doesn't exist is no obstacle: "sub" was never created, and the path is still
  // formed.
  EXPECT_EQ(ResolveFileName(fkImage, "$sub\\house", 0), f.Path("project/sub/house.LGF"));
  // A name with an extension of its own keeps it. No Images folder exists in this fixture, so the
  // search list falls through to "$".
  EXPECT_EQ(ResolveFileName(fkImage, "house.bmp", 0), f.Path("project/house.bmp"));
  EXPECT_EQ(ResolveFileName(fkImage, "%house", kResolveNoExtension), f.Path("exe/house"));
  // A drive has no meaning here: the path counts from the root, unsearched.
  EXPECT_EQ(ResolveFileName(fkImage, "C:\\x\\house.bmp", kResolveExisting), "/x/house.bmp");
  EXPECT_EQ(ResolveFileName(fkImage, "/x/house", 0), "/x/house.LGF");
  // For texts this word is a name of its own and comes back without folder or extension.
  EXPECT_EQ(ResolveFileName(fkText, "clipboard", 0), "clipboard");
  // The folder alone.
  EXPECT_EQ(ResolveFileName(fkImage, "%", 0), f.Path("exe/"));
}

TEST_F(EnvironmentTest, WithoutAProjectFolderTheProgramFolderStandsIn) {
  FolderFixture f;
  // An empty project folder makes "$" mean the program folder. The fixture's destructor puts the
  // earlier value back.
  Environment().projectDir.clear();
  EXPECT_EQ(ResolveFileName(fkImage, "$house", 0), f.Path("exe/house.LGF"));
  EXPECT_EQ(ResolveFileName(fkProject, "p", 0), f.Path("exe/p.QVP"));
}

TEST_F(EnvironmentTest, TheApplicationDataFolderFollowsTheDataHome) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // The value is copied because the setenv and unsetenv calls below may invalidate what getenv
  // pointed to. After them, the old pointer serves only to tell whether the variable was set.
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", "/tmp/xdgdata", 1);
  EXPECT_EQ(AppDataDir(), "/tmp/xdgdata/logo/");
  EXPECT_EQ(ResolveFileName(fkText, std::string(1, kAppDataPrefix) + "notes", 0),
            "/tmp/xdgdata/logo/notes.TXT");
  // A relative data home is not trusted.
  setenv("XDG_DATA_HOME", "relative", 1);
  EXPECT_EQ(AppDataDir().compare(0, 1, "/"), 0);
  // Without HOME either, the account's home folder is asked; never a shared folder.
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  unsetenv("HOME");
  unsetenv("XDG_DATA_HOME");
  const std::string fallback = AppDataDir();
  EXPECT_EQ(fallback.compare(0, 1, "/"), 0) << fallback;
  // With both variables gone the path must still be absolute, and not lie in /tmp, which all
  // accounts share.
  EXPECT_NE(fallback.compare(0, 5, "/tmp/"), 0) << fallback;
  // HOME is unset at this point, so nothing is left to do when it was missing at the start.
  if (oldHome) setenv("HOME", savedHome.c_str(), 1);
  if (old)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

TEST_F(EnvironmentTest, ANameWithANulByteIsRefused) {
  // The explicit length keeps the zero byte in the name; without it the string would be just "a",
  // a valid name.
  EXPECT_EQ(ErrorOf([] { ResolveFileName(fkText, std::string("a\0b", 3), 0); }), erBadValue);
}

TEST_F(EnvironmentTest, BeforeTheTableExistsTheServicesRaiseAnInternalError) {
  // Leaves the fixture without a table on purpose; TearDown builds it again.
  FreeFileKinds();
  EXPECT_THROW(ResolveFileName(fkText, "a", 0), std::logic_error);
  EXPECT_THROW(GetSearchFolders(fkText), std::logic_error);
  EXPECT_THROW(FileKindFromName("text"), std::logic_error);
  std::vector<std::string> folders{"x"};
  EXPECT_THROW(SetSearchFolders(fkText, &folders), std::logic_error);
  // Resetting to the defaults is harmless without a table, whereas setting folders is an error.
  EXPECT_NO_THROW(SetSearchFolders(fkText, nullptr));
  // EXPECT_THROW checks the type alone, so the call is repeated here to look at the message.
  try {
    ResolveFileName(fkText, "a", 0);
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Internal error - paths not initialised");
  }
}

TEST_F(EnvironmentTest, SetSearchFoldersNormalisesAndDefaultsComeBack) {
  std::vector<std::string> folders{"", "d:\\docs", "$", "%T\\"};
  SetSearchFolders(fkText, &folders);
  // An empty entry becomes the program folder, backslashes become slashes, and a missing slash at
  // the end is added; "$" stays as it is.
  EXPECT_EQ(GetSearchFolders(fkText), (std::vector<std::string>{"%", "d:/docs/", "$", "%T/"}));
  // A null pointer restores the kind's built-in list, not the list that was set before.
  SetSearchFolders(fkText, nullptr);
  EXPECT_EQ(GetSearchFolders(fkText), (std::vector<std::string>{"$Texts/", "%Texts/", "$", "%"}));
}

TEST_F(EnvironmentTest, AbbreviatePath) {
  FolderFixture f;
  std::string p = f.Path("exe/Images/house.LGF");
  // The path is shortened in place. The extension is dropped without regard to case, and the
  // program folder becomes "%".
  AbbreviatePath(p, "", ".lgf");
  EXPECT_EQ(p, "%Images/house");
  p = f.Path("exe/Images/house.LGF");
  // The folder passed in goes before the "%" form and is removed completely, although it is given
  // here without a slash at the end.
  AbbreviatePath(p, f.Path("exe/Images"), "");
  EXPECT_EQ(p, "house.LGF");
  p = f.Path("project/a.txt");
  // Not being in the folder passed in, the path falls back to the "$" of the project; the
  // extension .TXT also matches .txt.
  AbbreviatePath(p, "/elsewhere", ".TXT");
  EXPECT_EQ(p, "$a");
  p = "/other/a.txt";
  AbbreviatePath(p, "", "");
  EXPECT_EQ(p, "/other/a.txt");
}

// --- keyword tables ---

TEST_F(EnvironmentTest, KeywordTables) {
  tRefHolder left(tLogoString::Create("left"));
  EXPECT_EQ(ValueToAlignment(left.get()), 3);
  tRefHolder middle(tLogoString::Create("middle"));
  EXPECT_EQ(ErrorOf([&] { ValueToAlignment(middle.get()); }), erBadValue);
  tRefHolder top(AlignmentToWord(9));
  EXPECT_EQ(top.get()->AsText(), "top");
  EXPECT_EQ(PenModeFromText("pe"), 3);
  EXPECT_EQ(PenModeFromText("pendown"), 1);
  EXPECT_TRUE(IsPenModeWord("penreverse"));
  EXPECT_FALSE(IsPenModeWord("fence"));
  // Pen and edge words are kept apart: "fence" is a valid edge mode but no pen mode, and "pendown"
  // is refused the other way round below. The two refusals carry different error codes.
  EXPECT_EQ(ErrorOf([] { PenModeFromText("fence"); }), erExpectPen);
  tRefHolder pen(PenModeToWord(2));
  EXPECT_EQ(pen.get()->AsText(), "penreverse");
  EXPECT_EQ(EdgeModeFromText("fence"), 2);
  EXPECT_EQ(ErrorOf([] { EdgeModeFromText("pendown"); }), erBadValue);
  tRefHolder edge(EdgeModeToWord(3));
  EXPECT_EQ(edge.get()->AsText(), "bounce");
  EXPECT_EQ(DeclarationPrefix(dkOwn), "own'");
  EXPECT_EQ(DeclarationPrefix(dkNone), "");
  // Only blanks are removed, also inside the text; the tab stays.
  EXPECT_EQ(RemoveSpaces(" a b\tc  "), "ab\tc");
  EXPECT_EQ(RoundHalfAway(2.5), 3);
  // Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where adding a half
  // and rounding down would give -2.
  EXPECT_EQ(RoundHalfAway(-2.5), -3);
  EXPECT_EQ(RoundHalfAway(2.4999), 2);
}

TEST_F(EnvironmentTest, DrawingCommandNames) {
  // The codes are looked up by interned name, so the commands are registered before the first
  // lookup.
  RegisterDrawingCommands();
  EXPECT_EQ(DrawingCommandCode(InternName("forward")), 23);
  EXPECT_EQ(DrawingCommandCode(InternName("fd")), 23);
  EXPECT_EQ(DrawingCommandCode(InternName("pu")), 0);
  EXPECT_EQ(DrawingCommandCode(InternName("repeat")), 27);
  // An unknown name gives -1, since 0 is a real code, that of "pu".
  EXPECT_EQ(DrawingCommandCode(InternName("nothing here")), -1);
  EXPECT_EQ(DrawingCommandName(23), "forward");
  EXPECT_EQ(DrawingCommandName(3), "error");
  // Property setters are commands as well. The name is taken from the list instead of being
  // written out, and it must map to code 4.
  const sstrings setters = GetPropertySetterNames(47);
  ASSERT_FALSE(setters.empty());
  EXPECT_EQ(DrawingCommandCode(InternName(setters.front())), 4);
}

// --- time units ---

TEST_F(EnvironmentTest, ElapseUnits) {
  EXPECT_EQ(ElapseUnitsToMs(7, 0), 7);
  EXPECT_EQ(ElapseUnitsToMs(7, 1), 70);
  // Unit 0 is a millisecond, 1 is ten and 2 is a hundred, so 7 of them make 7, 70 or 700 ms.
  EXPECT_EQ(ElapseUnitsToMs(7, 2), 700);
  EXPECT_EQ(MsToElapseUnits(996, 0), 996);
  // Halves round up, as 44 and 45 show with 4 and 5 below, but a part of a second doesn't grow
  // into a full one: 996 ms gives 99 and 9, not 100 and 10.
  EXPECT_EQ(MsToElapseUnits(996, 1), 99);
  EXPECT_EQ(MsToElapseUnits(996, 2), 9);
  EXPECT_EQ(MsToElapseUnits(44, 1), 4);
  EXPECT_EQ(MsToElapseUnits(45, 1), 5);
  EXPECT_EQ(MsToElapseUnits(149, 2), 1);
  // The world answers the core's waits in the option's unit.
  Environment().ellapseUnit = 1;
  EXPECT_EQ(WorldServices().ElapseUnitsToMs(3), 30);
  Environment().ellapseUnit = 0;
  EXPECT_EQ(WorldServices().ElapseUnitsToMs(3), 3);
}

// --- key menus ---

TEST_F(EnvironmentTest, KeyMenuWithSharedAndAnyKeyActions) {
  // Keys written before a list share that list as their action. A list that follows another list
  // directly has no key of its own and answers any other key.
  tRefHolder menu(Read("[f1 [a] ctrl.x shift.alt.b [b] [c]]"));
  const tKeyMenuTable table = ParseKeyMenu(menu.get());
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0].keyCode, 59);
  EXPECT_EQ(table[0].action->DisplayText(false), "a");
  EXPECT_EQ(table[1].keyCode, 0);
  // Ctrl with a letter is folded into the control character: X is the 24th letter, so the
  // character is 24 and no modifier remains.
  EXPECT_EQ(table[1].character, 24);
  EXPECT_EQ(table[1].modifiers, 0);
  EXPECT_EQ(table[1].action->DisplayText(false), "b");
  EXPECT_EQ(table[2].character, 'B');
  EXPECT_EQ(table[2].modifiers, kKeyShift | kKeyAlt);
  // The very same list object is shared by both keys, not an equal copy.
  EXPECT_EQ(table[2].action, table[1].action);
  EXPECT_EQ(table[3].keyCode, kAnyKey);
  EXPECT_EQ(table[3].modifiers, 0);
  EXPECT_EQ(table[3].character, 0);
  EXPECT_EQ(table[3].action->DisplayText(false), "c");
  EXPECT_EQ(KeyToText(table[1]), "ctrl.X");
  EXPECT_EQ(KeyToText(table[0]), "f1");
  // The modifiers are written in a fixed order, whatever order the menu used.
  EXPECT_EQ(KeyToText(table[2]), "alt.shift.B");
}

TEST_F(EnvironmentTest, KeyMenuForms) {
  struct tCase {
    const char* menu;
    uint8_t released;
    uint16_t keyCode;
    uint8_t modifiers;
    uint8_t character;
    const char* text;
  };
  // A modifier or key can also be given by a prefix between two middle dots, which doesn't depend
  // on the language of the key names.
  const std::string neutral = std::string(1, char(kMiddleDot)) + "keynames" + char(kMiddleDot);
  // "off." marks the release of a key instead of its press. Shift with a letter keeps its flag but
  // is written back as the capital alone, and ctrl.a is character 1 with no flag. Modifier names
  // are read in either case.
  const std::vector<tCase> cases = {
      {"[a [x]]", 0, 0, 0, 'a', "a"},
      {"[off.a [x]]", 1, 0, 0, 'a', "off.a"},
      {"[OFF.Ctrl.a [x]]", 1, 0, 0, 1, "off.ctrl.A"},
      {"[shift.f2 [x]]", 0, 60, kKeyShift, 0, "shift.f2"},
      {"[ctrl.alt.esc [x]]", 0, 87, kKeyCtrl | kKeyAlt, 0, "alt.ctrl.esc"},
      {"[space [x]]", 0, 0, 0, 32, "space"},
      {"[alt.space [x]]", 0, 0, kKeyAlt, 32, "alt.space"},
      {"[shift.a [x]]", 0, 0, kKeyShift, 'A', "A"},
      {"[nokey [x]]", 0, 78, 0, 0, "nokey"},
      {"[pagedown [x]]", 0, 81, 0, 0, "pagedown"},
  };
  for (const tCase& c : cases) {
    tRefHolder menu(Read(c.menu));
    const tKeyMenuTable table = ParseKeyMenu(menu.get());
    ASSERT_EQ(table.size(), 1u) << c.menu;
    EXPECT_EQ(table[0].released, c.released) << c.menu;
    EXPECT_EQ(table[0].keyCode, c.keyCode) << c.menu;
    EXPECT_EQ(table[0].modifiers, c.modifiers) << c.menu;
    EXPECT_EQ(table[0].character, c.character) << c.menu;
    EXPECT_EQ(KeyToText(table[0]), c.text) << c.menu;
  }
  // The language-neutral forms of modifiers and keys.
  tRefHolder menu(Read("[" + neutral + "ctrl.x " + neutral + "F3 [x]]"));
  const tKeyMenuTable table = ParseKeyMenu(menu.get());
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].character, 24);
  EXPECT_EQ(table[1].keyCode, 61);
}

TEST_F(EnvironmentTest, KeyMenuStructureAndErrors) {
  {
    tRefHolder menu(Read("[[a]]"));
    const tKeyMenuTable table = ParseKeyMenu(menu.get());
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].keyCode, kAnyKey);
  }
  {
    tRefHolder menu(Read("[]"));
    EXPECT_TRUE(ParseKeyMenu(menu.get()).empty());
    // An empty list is no action. The key keeps its entry with a null action, while the empty
    // any-key list adds no entry at all.
    tRefHolder empty(Read("[a [] [] ]"));
    const tKeyMenuTable table = ParseKeyMenu(empty.get());
    ASSERT_EQ(table.size(), 1u);  // the key stays, caught without action
    EXPECT_EQ(table[0].action, nullptr);
  }
  // The structure is wrong when a key has no list after it, or when the any-key list isn't the
  // last item. The key itself is unknown when ctrl meets a digit, when two letters follow a
  // modifier, or when nothing follows it.
  const std::vector<std::pair<const char*, int>> errors = {
      {"[a b]", erBadStructure},          {"[a [x] [y] b [z]]", erBadStructure},
      {"[[x] a [y]]", erBadStructure},    {"[ctrl.1 [x]]", erUnknownKeyMenu},
      {"[alt.ab [x]]", erUnknownKeyMenu}, {"[nosuchkey [x]]", erUnknownKeyMenu},
      {"[ctrl. [x]]", erUnknownKeyMenu},
  };
  for (const auto& c : errors) {
    tRefHolder menu(Read(c.first));
    EXPECT_EQ(ErrorOf([&] { ParseKeyMenu(menu.get()); }), c.second) << c.first;
  }
  tRefHolder word(tLogoString::Create("a"));
  EXPECT_EQ(ErrorOf([&] { ParseKeyMenu(word.get()); }), erExpectList);
}

TEST_F(EnvironmentTest, AnObjectsKeyMenuIsCheckedWhenItIsSet) {
  // Declared before the scope object that installs it, so it is destroyed after that object and
  // outlives the installation.
  tRecordingWindowLayer windows;
  tScopedWindowServices installed(windows);
  Ok("new \"main [name x keyMenu [a [print 1] [print 2]]]");
  // The layer records the object's name and the number of entries: the key "a" and the any-key
  // list make 2.
  EXPECT_EQ(windows.keyMenus, std::vector<std::string>{"x:2"});
  // A list the table cannot be read from never reaches the window form.
  EXPECT_EQ(Run("new \"main [name y keyMenu [a b]]"), erBadStructure);
  EXPECT_EQ(Run("new \"main [name z keyMenu [ctrl.1 [x]]]"), erUnknownKeyMenu);
  EXPECT_EQ(windows.keyMenus.size(), 1u);
  // An object that ends drops its entries.
  Ok("eraseobject \"x");
  // The ended object is reported with "nil" in place of a number.
  EXPECT_EQ(windows.keyMenus, (std::vector<std::string>{"x:2", "x:nil"}));
}

// Takes at most limit bytes in all.
class tShortStream : public TStream {
 public:
  explicit tShortStream(size_t limit) : limit_(limit) {}
  int32_t Read(void*, int32_t) override { return -1; }
  int32_t Write(const void* buffer, int32_t count) override {
    // Takes only what still fits: with a limit of 3, writing "abcd" keeps "abc" and returns 3, the
    // short count that the writer must notice.
    const size_t n = std::min(limit_ - data.size(), size_t(count));
    data.append(static_cast<const char*>(buffer), n);
    return int32_t(n);
  }
  int64_t Seek(int64_t, int) override { return int64_t(data.size()); }
  std::string data;

 private:
  size_t limit_;
};

TEST_F(EnvironmentTest, WriteTextToStreamFailsWhenTheStreamTakesFewerBytes) {
  tShortStream roomy(100);
  // The zero byte counts as text, so all 4 bytes must arrive; the empty text after it adds nothing
  // and raises nothing.
  WriteTextToStream(roomy, std::string("ab\0c", 4));
  WriteTextToStream(roomy, "");
  EXPECT_EQ(roomy.data, std::string("ab\0c", 4));
  tShortStream tight(3);
  EXPECT_THROW(WriteTextToStream(tight, "abcd"), EStreamError);
}

}  // namespace
