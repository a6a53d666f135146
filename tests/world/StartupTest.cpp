/*
 * Follows a program start from its command-line parameters to the running "@main" process. The
 * first group of tests hands parameter lists and small temporary files to TestRunMode, then asks
 * for the project name, language, speech settings and version, which depend on what gProgramRun
 * and StartupState() hold by then. The second group builds the real world with InitLogoUnits and
 * starts the main process against a replaced loadproject. These globals outlive a single test, so
 * the fixtures install their services in SetUp and undo them in TearDown. Order matters
 * throughout: the run mode comes before the project name, and the world before the main window and
 * the main process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/services/ImageServices.h"
#include "core/services/MediaServices.h"
#include "core/services/TurtleServices.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoList.h"
#include "tests/core/EvalTestSupport.h"
#include "world/prims/MainObj.h"
#include "world/project/Lgf.h"
#include "world/project/Startup.h"
#include "world/services/ControlServices.h"
#include "world/services/ProgramServices.h"
#include "world/services/WindowServices.h"
#include "world/services/WorldModel.h"

namespace {

// A file in the temporary folder, removed with the object.
class tTempFile {
 public:
  // mkstemp writes the chosen name over the X's, so the template has to be a writable array and
  // not a string literal. The stream in the last line is a temporary: it is flushed and closed at
  // the end of that statement, so the bytes are on disk when the constructor returns.
  explicit tTempFile(const std::string& bytes) {
    char name[] = "/tmp/startup_test_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp");
    // The descriptor only served to create the file under a unique name; the bytes are written
    // through a stream that opens the path again.
    close(fd);
    path = name;
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // The path is good only while the object lives, so a test keeps the object in a local variable
  // for as long as the code under test may open the file.
  ~tTempFile() { std::remove(path.c_str()); }
  std::string path;
};

// The program as the start-up asks it: the package it scanned, the run-flags entry it hands
// out (a throwing one stands for a broken archive).
class tStartupProgram : public tProgramServices {
 public:
  // Stays empty until a scan is asked for, then holds the last file named.
  std::string scanned;
  bool flagsPresent = false;
  bool flagsThrow = false;
  std::string flags;
  void ScanPackage(const std::string& file) override { scanned = file; }
  // The throw comes before the name is looked at, so with flagsThrow set a request for whatever
  // entry fails. Otherwise only "*params.txt" is found, and only with flagsPresent; on false the
  // caller's bytes are left as they were.
  bool ReadArchiveEntry(const std::string& name, std::string& bytes) override {
    if (flagsThrow) throw std::runtime_error("exe stream error 2");
    if (name != "*params.txt" || !flagsPresent) return false;
    bytes = flags;
    return true;
  }
};

// The program installed for each test; the run-mode globals put back after it.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { gProgramServices.Install(&program_); }
  // Undoes what TestRunMode and the tests themselves write to the globals. The program is
  // uninstalled here because program_ dies with the fixture, and the global would otherwise point
  // at a dead object. The loaded Logo language is not put back, so a test that depends on a known
  // one loads it first.
  void TearDown() override {
    gProgramRun.exeMode = gProgramRun.packageMode = 0;
    gProgramRun.hostProjectFile.clear();
    gProgramRun.programArgs.clear();
    StartupState().speechEnabled = 0;
    StartupState().voiceMenuEngines[0] = StartupState().voiceMenuEngines[1] = 0;
    StartupState().speechEngines[0] = StartupState().speechEngines[1] = 0;
    gProgramServices.Install(nullptr);
    gProgramRun.programFileVersion = nullptr;
  }
  tStartupProgram program_;
};

// The program's own name is the first element, so even {"prog", "12345"} holds just one parameter.
// The mode has to show alike in the result, in the two globals and in CurrentRunMode().
TEST_F(StartupTest, FewerThanTwoParametersIsStandAlone) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"prog"}, {"prog", "12345"}}) {
    tRunModeResult r = TestRunMode(args);
    EXPECT_EQ(r.mode, tRunMode::standalone) << args.size();
    EXPECT_FALSE(r.newerPackage);
    EXPECT_EQ(gProgramRun.exeMode, 1);
    EXPECT_EQ(gProgramRun.packageMode, 0);
    EXPECT_EQ(CurrentRunMode(), tRunMode::standalone);
  }
}

TEST_F(StartupTest, TheSecondParametersFirstBytesChooseTheHostedMode) {
  struct tCase {
    const char* bytes;
    tRunMode mode;
    bool newer;
  };
  // Five bytes decide. "QVK01" is a package; "QVK" with two other bytes, as in "QVK02xx", is
  // marked as newer and falls back to a hosted project. "QVK0" has only four bytes, so it is not
  // called newer, and "qvk01" shows that case counts.
  const std::vector<tCase> cases = {
      {"QVK01 and an archive", tRunMode::hostedPackage, false},
      {"QVK01", tRunMode::hostedPackage, false},
      {"QVK02xx", tRunMode::hostedProject, true},
      {"QVKab", tRunMode::hostedProject, true},
      {"LGF05....", tRunMode::hostedProject, false},
      {"QVK0", tRunMode::hostedProject, false},  // fewer than five bytes
      {"", tRunMode::hostedProject, false},
      {"qvk01", tRunMode::hostedProject, false},
  };
  for (const tCase& c : cases) {
    tTempFile file(c.bytes);
    tRunModeResult r = TestRunMode({"prog", "0x400001", file.path});
    EXPECT_EQ(r.mode, c.mode) << c.bytes;
    EXPECT_EQ(r.newerPackage, c.newer) << c.bytes;
    // Both hosted modes leave exeMode at 0; packageMode alone tells a package from a project.
    EXPECT_EQ(gProgramRun.exeMode, 0) << c.bytes;
    EXPECT_EQ(gProgramRun.packageMode, c.mode == tRunMode::hostedPackage ? 1 : 0) << c.bytes;
  }
}

// A file that cannot be read is no error at this point: the mode is chosen as for an empty file,
// and a failure is left to whoever loads the project.
TEST_F(StartupTest, AFileThatCannotBeOpenedIsAHostedProject) {
  tRunModeResult r = TestRunMode({"prog", "77", "/nonexistent/folder/project.qvp"});
  EXPECT_EQ(r.mode, tRunMode::hostedProject);
  EXPECT_FALSE(r.newerPackage);
  r = TestRunMode({"prog", "77", "/tmp"});  // a folder reads nothing
  EXPECT_EQ(r.mode, tRunMode::hostedProject);
}

TEST_F(StartupTest, WindowIdsAreDecimalOrHexAndNeverZero) {
  struct tCase {
    const char* text;
    bool ok;
    uint64_t id;
  };
  // The whole text must be digits, decimal or hexadecimal after 0x, with no sign or blank, and the
  // value must lie between 1 and 4294967295. "0x1A" gives 1 * 16 + 10 = 26; "4294967296" is one
  // past the range and is refused.
  const std::vector<tCase> cases = {
      {"123", true, 123},
      {"0x1A", true, 26},
      {"0X1a", true, 26},
      {"4194305", true, 4194305},
      {"0x400001", true, 0x400001},
      {"4294967295", true, 4294967295u},
      {"0xFFFFFFFF", true, 0xFFFFFFFFu},
      {"0", false, 0},
      {"0x0", false, 0},
      {"000", false, 0},
      {"", false, 0},
      {"0x", false, 0},
      {"x12", false, 0},
      {"12a", false, 0},
      {"0x12g", false, 0},
      {"-5", false, 0},
      {"+5", false, 0},
      {" 5", false, 0},
      {"5 ", false, 0},
      {"4294967296", false, 0},
      {"0x100000000", false, 0},
      {"99999999999999999999999999", false, 0},  // never wraps round
  };
  for (const tCase& c : cases) {
    // 99 is not the expected id of a case, so a success that forgot to store its result would
    // show. What the variable holds after a refusal is not checked.
    uint64_t id = 99;
    EXPECT_EQ(ParseWindowId(c.text, id), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(id, c.id) << c.text;
    }
  }
}

// Stand-alone, the project is an archive entry and the program file itself carries the archive.
// With a hosted project the name is the path from the parameters, and no file carries an archive,
// hence the empty answer.
TEST_F(StartupTest, TheProjectNameFollowsTheRunMode) {
  TestRunMode({"prog"});
  EXPECT_EQ(StartupProjectName(), "?project.qvp");
  EXPECT_EQ(gProgramRun.hostProjectFile, "");
  EXPECT_EQ(ArchiveCarrierFile("/opt/prog"), "/opt/prog");

  tTempFile project("LGF04");
  TestRunMode({"prog", "5", project.path});
  EXPECT_EQ(StartupProjectName(), project.path);
  EXPECT_EQ(gProgramRun.hostProjectFile, project.path);
  EXPECT_EQ(ArchiveCarrierFile("/opt/prog"), "");
}

// The name is the same archive entry as in the stand-alone mode, but the archive now lies in the
// package. That is why the package must have been scanned by the time the name is known, and why
// hostProjectFile stays empty: the package is not itself a project to load.
TEST_F(StartupTest, ThePackageModeScansThePackageAgainAndLoadsItsProjectEntry) {
  tTempFile package("QVK01rest");
  TestRunMode({"prog", "5", package.path});
  EXPECT_EQ(StartupProjectName(), "?project.qvp");
  EXPECT_EQ(program_.scanned, package.path);
  EXPECT_EQ(gProgramRun.hostProjectFile, "");
  EXPECT_EQ(ArchiveCarrierFile("/opt/prog"), package.path);
}

TEST_F(StartupTest, TheLanguageMessageNamesTheLanguage) {
  EXPECT_EQ(LanguageNotAvailableText("klingon"), "Language klingon not available");
}

TEST_F(StartupTest, EmptyAndStarLanguagesLoadEnglish) {
  // No language chunk, plain text (the language "*"), English itself.
  for (const std::string& bytes : {MakeLgfText("print 1", "", false), std::string("print 1\r\n"),
                                   MakeLgfText("print 1", "english", false)}) {
    // The loop checks the language that ends up current rather than the reported name, since the
    // three inputs reach English by different ways.
    tTempFile project(bytes);
    std::string language;
    EXPECT_TRUE(StartupLoadLanguage(project.path, language)) << bytes;
    EXPECT_TRUE(IsCurrentLanguage("english")) << bytes;
  }
  // A project that cannot be read loads English.
  std::string language;
  // Nothing could be read, so the reported name is empty, yet the call succeeds: an unreadable
  // project must not stop the start with a language message.
  EXPECT_TRUE(StartupLoadLanguage("p.qvp", language));
  EXPECT_EQ(language, "");
}

TEST_F(StartupTest, TheProjectsLanguageComesFromItsContainer) {
  // The cases are judged against the current language, so it must be English before the first one.
  // They also share it: "english" after two failed "klingon" cases must still count as no switch.
  ASSERT_TRUE(LoadLogoLanguage("english", false));
  struct tCase {
    std::string bytes;
    const char* language;
    bool result;
    bool switched;
  };
  // An unknown language gives false together with switched, because a change was called for and
  // could not be carried out. Names come back in lower case, "KLINGON" as "klingon". A container
  // without a language gives an empty name, while plain text and an empty file give "*".
  const std::vector<tCase> cases = {
      {MakeLgfText("print 1", "klingon", false), "klingon", false, true},
      {MakeLgfText("print 1", "KLINGON", true), "klingon", false, true},
      {MakeLgfText("print 1", "english", false), "english", true, false},
      {MakeLgfText("print 1", "English", false), "english", true, false},
      {MakeLgfText("print 1", "", false), "", true, false},  // no language chunk
      {"print 1\r\n", "*", true, false},                     // plain text
      {"", "*", true, false},
  };
  for (const tCase& c : cases) {
    tTempFile file(c.bytes);
    bool switched = false;
    // A marker that is not an expected answer, so it shows that the name is written in each case,
    // even where it is empty.
    std::string language = "unchanged";
    EXPECT_EQ(LoadProjectLanguage(file.path, switched, language, false), c.result) << c.language;
    EXPECT_EQ(language, c.language);
    EXPECT_EQ(switched, c.switched) << c.language;
  }
}

// True here means only that no language was found missing. With switched still false, the caller
// can go on and let the later load report the unreadable file.
TEST_F(StartupTest, AnUnreadableProjectLeavesTheLanguageToTheLoad) {
  bool switched = false;
  std::string language;
  EXPECT_TRUE(LoadProjectLanguage("/nonexistent/folder/p.qvp", switched, language, false));
  EXPECT_FALSE(switched);
  // An archive-only name is never looked for on disk.
  EXPECT_TRUE(LoadProjectLanguage("?project.qvp", switched, language, false));
  EXPECT_FALSE(switched);
}

// Runs the steps in the order a start takes them: run mode, project name, language, and then the
// message built from the name that the failed load handed back.
TEST_F(StartupTest, AHostedProjectInAnUnknownLanguageIsNotAvailable) {
  tTempFile project(MakeLgfText("print 1", "klingon", false));
  TestRunMode({"prog", "5", project.path});
  std::string language;
  EXPECT_FALSE(StartupLoadLanguage(StartupProjectName(), language));
  EXPECT_EQ(LanguageNotAvailableText(language), "Language klingon not available");
  tTempFile plain("print 1\r\n");
  TestRunMode({"prog", "5", plain.path});
  EXPECT_TRUE(StartupLoadLanguage(StartupProjectName(), language));
  EXPECT_TRUE(IsCurrentLanguage("english"));
}

// Covers the three kinds of answer: a container's own language in lower case, "*" for plain text,
// and an empty name when there is nothing to read.
TEST_F(StartupTest, TheUserInterfaceLanguageIsTheProjectsOwnWithoutLoadingIt) {
  tTempFile slovak(MakeLgfText("print 1", "Slovak", false));
  TestRunMode({"prog", "5", slovak.path});
  EXPECT_EQ(StartupProjectLanguage(), "slovak");
  EXPECT_FALSE(IsCurrentLanguage("slovak"));  // only read: the Logo dictionary stays
  tTempFile plain("print 1\r\n");
  TestRunMode({"prog", "5", plain.path});
  EXPECT_EQ(StartupProjectLanguage(), "*");  // no container: no language of its own
  TestRunMode({"prog", "5", "/nonexistent/folder/p.qvp"});
  EXPECT_EQ(StartupProjectLanguage(), "");
  TestRunMode({"prog"});  // stand-alone without an archive entry
  EXPECT_EQ(StartupProjectLanguage(), "");
}

// Builds a run-flags entry of 15 zero bytes with the speech setting at index 13. An entry
// therefore needs at least 14 bytes to say anything about speech.
std::string Flags(uint8_t speech) {
  std::string bytes(15, '\0');
  bytes[13] = char(speech);
  return bytes;
}

TEST_F(StartupTest, TheSpeechByteOfTheRunFlagsDecides) {
  struct tCase {
    uint8_t exeMode;
    bool present;
    std::string bytes;
    uint8_t speech;
  };
  // The entry wins over the run mode when it reaches index 13; otherwise speech follows exeMode.
  // Flags(0) cut to 14 bytes still holds its 0 and switches speech off, whereas 13 bytes of 'x'
  // fall short, so the stand-alone default of 1 stands.
  const std::vector<tCase> cases = {
      {1, true, Flags(0), 0},  // stand-alone, speech switched off by the flags
      {1, true, Flags(1), 1},
      {1, true, Flags(7), 7},
      {0, true, Flags(1), 1},
      {1, false, "", 1},                   // no entry: the stand-alone default
      {0, false, "", 0},                   // hosted project: no archive, speech off
      {1, true, std::string(13, 'x'), 1},  // too short for the speech byte
      {1, true, Flags(0).substr(0, 14), 0},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const tCase& c = cases[i];
    gProgramRun.exeMode = c.exeMode;
    program_.flagsPresent = c.present;
    program_.flags = c.bytes;
    // Cleared for each case, so that a 1 left by the case before cannot pass for this one's
    // result.
    StartupState().voiceMenuEngines[0] = StartupState().voiceMenuEngines[1] =
        StartupState().speechEngines[0] = StartupState().speechEngines[1] = 0;
    ReadStartupRunFlags();
    EXPECT_EQ(StartupState().speechEnabled, c.speech) << i;
    // speechEnabled keeps the byte as it is, such as 7, but the four engine switches are only ever
    // expected to be 0 or 1.
    const uint8_t on = c.speech ? 1 : 0;
    EXPECT_EQ(StartupState().voiceMenuEngines[0], on) << i;
    EXPECT_EQ(StartupState().voiceMenuEngines[1], on) << i;
    EXPECT_EQ(StartupState().speechEngines[0], on) << i;
    EXPECT_EQ(StartupState().speechEngines[1], on) << i;
  }
}

// The exception must not leave ReadStartupRunFlags, and the result must equal that of a missing
// entry: 1 with exeMode 1, and 0 with exeMode 0.
TEST_F(StartupTest, AnUnreadableRunFlagsEntryIsIgnored) {
  program_.flagsThrow = true;
  gProgramRun.exeMode = 1;
  EXPECT_NO_THROW(ReadStartupRunFlags());
  EXPECT_EQ(StartupState().speechEnabled, 1);
  // Without an archive (the absent program's answer) the run mode decides.
  gProgramServices.Install(nullptr);
  gProgramRun.exeMode = 0;
  StartupState().speechEngines[0] = StartupState().speechEngines[1] = 0;
  ReadStartupRunFlags();
  EXPECT_EQ(StartupState().speechEnabled, 0);
  EXPECT_EQ(StartupState().speechEngines[0], 0);
}

TEST_F(StartupTest, TheVersionIsOnePointFiveWithoutAFileVersion) {
  EXPECT_EQ(GetProgramVersion(), "1.5");
  // Static because gProgramRun keeps only the pointer, which TearDown clears after the test body
  // has ended; a local array would be gone by then. The widest parts, 65535, must print as
  // unsigned numbers.
  static const uint16_t version[4] = {2, 0, 0, 380};
  EXPECT_EQ(FormatFileVersion(version), "2.0.0.380");
  gProgramRun.programFileVersion = version;
  EXPECT_EQ(GetProgramVersion(), "2.0.0.380");
  static const uint16_t widest[4] = {65535, 1, 65535, 0};
  EXPECT_EQ(FormatFileVersion(widest), "65535.1.65535.0");
}

// ============================================================================================
// The registration routine and "@main", on the real world.

// Every neighbour's start-up step, noted in the order the steps run.
class tRecordingNeighbours : public tImageServices,
                             public tTurtleServices,
                             public tWindowServices,
                             public tControlServices,
                             public tMediaServices {
 public:
  std::vector<std::string> order;
  void InitChoosers() override { order.push_back("choosers"); }
  void CreateSpeechEngines() override { order.push_back("speech"); }
  void RegisterPrimitives() override { order.push_back("images"); }
  void RegisterTurtleClass() override { order.push_back("turtle"); }
  void RegisterPaneClasses() override { order.push_back("panes"); }
  void RegisterWindowClasses() override { order.push_back("windows"); }
  void RegisterControlClasses() override { order.push_back("controls"); }
  void RegisterDrawingCommands() override {
    // The entry's name records whether the main object already existed, so comparing the order
    // also proves that the world is made before the drawing commands are registered.
    order.push_back(ObjectModel().mainObject ? "drawing+world" : "drawing");
    // The flags are set while the registrations run.
    if (Registration().startupRegistering && StartupState().startingUp && Containers().systemMode)
      order.push_back("flags");
  }
  void StartShapeAnimation() override { order.push_back("animation"); }
};

// Installs the recording neighbours as all five for as long as it lives.
struct tNeighboursInstalled {
  // Puts one object behind five service slots. The recorder must be declared before this object,
  // so that it is destroyed after the slots have let go of it.
  explicit tNeighboursInstalled(tRecordingNeighbours& n)
      : images(gImageServices, n), turtles(gTurtleServices, n), windows(n),
        controls(gControlServices, n), media(gMediaServices, n) {}
  tScopedService<tImageServices> images;
  tScopedService<tTurtleServices> turtles;
  tScopedWindowServices windows;
  tScopedService<tControlServices> controls;
  tScopedService<tMediaServices> media;
};

// Kept at namespace scope because RecordLoadProject is passed as a plain function address and can
// carry no state of its own. The test clears both lists before each start and reads them after the
// process has ended.
std::vector<std::string> gLoadedNames;
std::vector<int32_t> gLoadedInputCounts;
// Stands in for loadproject and touches no file. The name is read before DropN takes the inputs
// off the stack, and one null result is pushed in their place.
void RecordLoadProject(tLogoStack& stack, int32_t count) {
  gLoadedInputCounts.push_back(count);
  tlogoobject* v = stack.Peek(0);
  gLoadedNames.push_back(v ? v->AsText() : std::string("<nil>"));
  stack.DropN(count);
  stack.Push(nullptr);
}

class StartupWorldTest : public StartupTest {
 protected:
  // The base fixture goes first so that the program is installed before the world. The language
  // must be loaded before a test looks up primitives by their names, as ReplaceLoadProject does.
  void SetUp() override {
    StartupTest::SetUp();
    gWorldServices.Install(&WorldModel());
    ASSERT_TRUE(LoadLogoLanguage("english", false));
    InitProcesses();
  }
  // Runs against the order of SetUp. The main window may be the main object itself, so that
  // pointer is cleared before the object is destroyed. The inner block gives the interpreter lock
  // back before the thread state is taken down.
  void TearDown() override {
    {
      tInterpreterLockGuard lock;
      StartupState().mainWindowObject = nullptr;
      DestroyMainObject();
    }
    DoneThreadState();
    gWorldServices.Install(nullptr);
    StartupTest::TearDown();
  }
  // A name can have several registration codes, and each is replaced so that no spelling still
  // reaches the real loadproject. InitLogoUnits must have run, since it makes the main object
  // whose table is changed here.
  static void ReplaceLoadProject() {
    for (tNameCode c : GetRegistrationCodes("loadproject"))
      ObjectModel().mainObject->table->Replace(
          new evaltest::tTestPrim(c, etFun, 0, 1, &RecordLoadProject));
  }
};

TEST_F(StartupWorldTest, TheRegistrationsRunInTheirOrderAroundTheWorld) {
  tRecordingNeighbours neighbours;
  tNeighboursInstalled installed(neighbours);
  StartupState().speechEnabled = 1;
  InitLogoUnits();
  // "drawing+world" and "flags" both come from the one call of RegisterDrawingCommands; "flags" is
  // there only if all three start-up flags were up at that moment. The checks below then want them
  // down again.
  const std::vector<std::string> expected = {"choosers", "speech",   "images",
                                             "turtle",   "panes",    "windows",
                                             "controls", "drawing+world", "flags",
                                             "animation"};
  EXPECT_EQ(neighbours.order, expected);
  EXPECT_FALSE(Registration().startupRegistering);
  EXPECT_FALSE(StartupState().startingUp);
  EXPECT_FALSE(Containers().systemMode);
  ASSERT_NE(ObjectModel().mainObject, nullptr);
  EXPECT_EQ(CurrentThreadState().process, nullptr);  // the GUI thread's own state
  EXPECT_NE(ObjectModel().mainObject->table->Lookup(GetRegistrationCodes("bye").front()), nullptr);
}

TEST_F(StartupWorldTest, WithoutSpeechNoEnginesAreMade) {
  tRecordingNeighbours neighbours;
  tNeighboursInstalled installed(neighbours);
  StartupState().speechEnabled = 0;
  InitLogoUnits();
  EXPECT_EQ(std::count(neighbours.order.begin(), neighbours.order.end(), "speech"), 0);
}

TEST_F(StartupWorldTest, WithoutAWindowLayerTheWorldIsTheMainWindow) {
  InitLogoUnits();
  tInterpreterLockGuard lock;
  EXPECT_EQ(CreateMainWindowObject(0x400001), ObjectModel().mainObject);
  EXPECT_EQ(StartupState().mainWindowObject, ObjectModel().mainObject);
}

// The window layer is installed only after InitLogoUnits, so it takes no part in the registrations
// and just sees the request for the main window. Its null answer must lead to the main object, not
// to a null main window.
TEST_F(StartupWorldTest, TheWindowLayerMakesTheMainWindowWithTheParentHandle) {
  // A window layer that is asked for the main window and declines: the world stands in.
  struct tDecliningWindows : tWindowServices {
    std::string name;
    int64_t parent = 0;
    tlogoobject* CreateMainWindow(const std::string& n, int64_t p) override {
      name = n;
      parent = p;
      return nullptr;
    }
  } windows;
  InitLogoUnits();
  tScopedWindowServices installed(windows);
  tInterpreterLockGuard lock;
  EXPECT_EQ(CreateMainWindowObject(0x400001), ObjectModel().mainObject);
  EXPECT_EQ(windows.name, GetDictWord("class", "mainwindow"));
  EXPECT_EQ(windows.parent, 0x400001);
}

// The code of "@main" holds the name as one quoted word: whatever the name holds, loadproject
// receives exactly the name and nothing else runs.
TEST_F(StartupWorldTest, TheMainProcessLoadsTheProjectByNameWithoutReadingIt) {
  // The replacement has to follow InitLogoUnits, which would otherwise find no main object to
  // change and register the real loadproject.
  InitLogoUnits();
  ReplaceLoadProject();
  {
    tInterpreterLockGuard lock;
    CreateMainWindowObject(0);
  }
  // Each name holds something the Logo reader could take as syntax: bars, brackets, quotes, a
  // comment, a variable, brackets of arithmetic, "end", or nothing at all. Put between bars
  // unescaped, "x| print ..." would end the word early and turn the rest into instructions.
  const std::vector<std::string> names = {
      "?project.qvp",
      "/home/user/my project.qvp",
      "a|b|c.qvp",
      "x| print \"injected |y",
      "x] [print \"injected",
      "name ; comment",
      "\"quoted",
      ":var",
      "(1 + 2)",
      "end",
      "",
  };
  for (const std::string& name : names) {
    gLoadedNames.clear();
    gLoadedInputCounts.clear();
    tProcessRef main;
    {
      tInterpreterLockGuard lock;
      // The code is a list of exactly two elements, the instruction and its one word. A name that
      // broke out of its quoting would make the count larger.
      tRefHolder code(MakeMainProcessCode(name));
      tLogoList* list = tLogoList::Cast(code.get());
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(ListCount(list), 2) << name;
    }
    {
      // As the program starts it: under the interpreter lock.
      tInterpreterLockGuard lock;
      main = StartMainProcess(name, nullptr);
    }
    ASSERT_TRUE(main);
    EXPECT_EQ(main->name, "@main");
    EXPECT_EQ(main->kind, ipInitialLoad);
    // The block holding the interpreter lock has closed by now; the process needs that lock to
    // run, so waiting with it held would never end.
    main->WaitEndUnlocked();
    // Exactly one call with one input shows that the name neither split into several inputs nor
    // started a second load.
    ASSERT_EQ(gLoadedNames.size(), 1u) << name;
    EXPECT_EQ(gLoadedNames[0], name);
    EXPECT_EQ(gLoadedInputCounts[0], 1) << name;
  }
  ReapEndedProcesses();
}

}  // namespace
