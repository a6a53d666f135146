// The runtime's start: run mode, run flags, the registration routine, the main window object,
// "@main", bye and the version string.
#include "world/project/Startup.h"

#include <cstdio>
#include <fstream>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/prims/LogoListPrims.h"
#include "core/prims/LogoWordPrims.h"
#include "core/processes/ThreadState.h"
#include "core/services/ImageServices.h"
#include "core/services/MediaServices.h"
#include "core/services/TurtleServices.h"
#include "core/streams/Streams.h"
#include "core/support/ThreadRecord.h"
#include "core/tables/Descriptors.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "world/objects/Container.h"
#include "world/prims/ClockPrims.h"
#include "world/prims/MainObj.h"
#include "world/project/Archive.h"
#include "world/project/Lgf.h"
#include "world/project/Project.h"
#include "world/services/ControlServices.h"
#include "world/services/LogoNetServices.h"
#include "world/services/PlayerServices.h"
#include "world/services/ProgramServices.h"
#include "world/services/WebServices.h"
#include "world/services/WindowServices.h"

// Shared by the whole start: TestRunMode fills in the mode and arguments, ParseRestartArguments
// the restart request, and the later steps read them, so those two come first.
tProgramRun gProgramRun;

const char kNewerPluginMessage[] =
    "The file seems to need a newer version of Quorvin Logo Plugin than you already have";
const char kPluginErrorCaption[] = "Plugin error";

// ============================================================================================
// Run mode.

tRunModeResult TestRunMode(const std::vector<std::string>& args) {
  gProgramRun.programArgs = args;
  tRunModeResult result;
  // The program's own name is not counted. One parameter or none means standalone; {prog, a, file}
  // has two and is hosted, with args[2] as the file to examine.
  const size_t params = args.empty() ? 0 : args.size() - 1;
  gProgramRun.exeMode = params < 2 ? 1 : 0;
  gProgramRun.packageMode = 0;
  if (gProgramRun.exeMode) return result;
  result.mode = tRunMode::hostedProject;
  std::ifstream file(args[2], std::ios::binary);
  char head[5] = {};
  // A file that cannot be opened or is shorter than five bytes still counts as a hosted project.
  if (!file || !file.read(head, 5) || file.gcount() != 5) return result;
  // The first three bytes tell a package from a project, the last two whether this program reads
  // that package. If only the first three match, newerPackage is set and the mode stays
  // hostedProject.
  if (std::string(head, 3) != std::string(kPackageMagic, 3)) return result;
  if (std::string(head + 3, 2) == std::string(kPackageMagic + 3, 2)) {
    gProgramRun.packageMode = 1;
    result.mode = tRunMode::hostedPackage;
  } else {
    result.newerPackage = true;
  }
  return result;
}

const char kRestartAfterSwitch[] = "--restart-after";

// Strips the restart part from the arguments and records it, giving back the plain form that
// TestRunMode counts. For example {prog, --restart-after, 7, a.lgf, /L, --, x, y} records project
// a.lgf with startup off and returns {prog, x, y}. The third argument is not looked at here.
std::vector<std::string> ParseRestartArguments(const std::vector<std::string>& args) {
  gProgramRun.restart = tRestartRequest();
  if (args.size() < 4 || args[1] != kRestartAfterSwitch) return args;
  size_t end = 4;
  while (end < args.size() && args[end] != "--") ++end;
  // Without the closing "--" or a project name the arguments come back untouched, and the request
  // stays at its reset state.
  if (end == args.size() || args[3].empty()) return args;
  gProgramRun.restart.restarted = true;
  gProgramRun.restart.project = args[3];
  for (size_t i = 4; i < end; ++i)
    if (args[i] == "/L" || args[i] == "/l") gProgramRun.restart.startup = false;
  std::vector<std::string> mode = {args[0]};
  mode.insert(mode.end(), args.begin() + long(end) + 1, args.end());
  return mode;
}

// Valid only after TestRunMode has run; exeMode is tested first and outweighs packageMode.
tRunMode CurrentRunMode() {
  if (gProgramRun.exeMode) return tRunMode::standalone;
  return gProgramRun.packageMode ? tRunMode::hostedPackage : tRunMode::hostedProject;
}

// Accepts decimal or 0x-prefixed hexadecimal from 1 to 0xFFFFFFFF, so "0x1F" gives 31. On failure
// id is left at 0.
bool ParseWindowId(const std::string& text, uint64_t& id) {
  id = 0;
  size_t i = 0;
  int base = 10;
  // A bare "0x" is too short for this test, so it is read as decimal and rejected at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  }
  if (i >= text.size()) return false;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    value = value * uint64_t(base) + uint64_t(digit);
    if (value > 0xFFFFFFFFull) return false;  // checked per digit, so it never wraps
  }
  if (value == 0) return false;
  id = value;
  return true;
}

// The file whose appended or packed archive belongs to this run; a hosted project has none and
// gets an empty name.
std::string ArchiveCarrierFile(const std::string& programFile) {
  switch (CurrentRunMode()) {
    case tRunMode::standalone:
      return programFile;
    case tRunMode::hostedPackage:
      return gProgramRun.programArgs.size() > 2 ? gProgramRun.programArgs[2] : std::string();
    case tRunMode::hostedProject:
      break;
  }
  return std::string();
}

std::string StartupProjectName() {
  std::string name;
  switch (CurrentRunMode()) {
    case tRunMode::standalone:
      name = kProjectEntryName;
      break;
    case tRunMode::hostedPackage:
      // Indexing is sound because TestRunMode sets packageMode only after reading from args[2].
      ProgramServices().ScanPackage(gProgramRun.programArgs[2]);
      name = kProjectEntryName;
      break;
    case tRunMode::hostedProject:
      gProgramRun.hostProjectFile =
          gProgramRun.programArgs.size() > 2 ? gProgramRun.programArgs[2] : std::string();
      name = gProgramRun.hostProjectFile;
      break;
  }
  // The restart's project replaces the name only here, so the package scan and hostProjectFile
  // above are still done for a restarted run.
  return gProgramRun.restart.restarted ? gProgramRun.restart.project : name;
}

// ============================================================================================
// Language and run flags.

std::string LanguageNotAvailableText(const std::string& language) {
  // The language's name comes from the project's file.
  return "Language " + EchoedText(language) + " not available";
}

// Loads the project's language, or English when the project names none. On false, language holds
// the name that could not be loaded, ready for an error text.
bool StartupLoadLanguage(const std::string& projectName, std::string& language) {
  language.clear();
  bool switched = false;
  if (!projectName.empty() && !LoadProjectLanguage(projectName, switched, language, false))
    return false;
  // The project's language is already loaded; otherwise nothing has been loaded yet and the lines
  // below do it, even if the wanted language counts as current.
  if (switched) return true;
  const std::string wanted = language.empty() || language == "*" ? "english" : language;
  if (LoadLogoLanguage(wanted, false)) return true;
  language = wanted;
  return false;
}

namespace {
// The language chunk of the archive entry of that name, else of the file on disk (never for
// "?" names), lowered; false when there is no such project. Read errors raise.
bool ReadProjectLanguage(const std::string& fileName, std::string& language) {
  // A restarted run's project is opened as loadproject opens it (it may be an archive entry
  // of a folder's name, or the clipboard).
  std::unique_ptr<TStream> stream =
      gProgramRun.restart.restarted && fileName == gProgramRun.restart.project
          ? OpenNamedStream(fileName)
          : OpenArchiveEntry(fileName);
  // The archive entry wins over a file on disk with the same name.
  if (!stream && !IsArchiveOnlyName(fileName)) stream = std::make_unique<TFileStream>(fileName);
  if (!stream) return false;
  language = ReadLgfLanguage(*stream);
  for (char& c : language)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return true;
}
}  // namespace

// True means no language load failed, not that the language changed; switched tells that. It is
// only ever set here, so the caller must clear it first. It is also set when the load fails, so
// the result has to be tested before it.
bool LoadProjectLanguage(const std::string& fileName, bool& switched, std::string& language,
                         bool probe) {
  try {
    if (!ReadProjectLanguage(fileName, language)) return true;
  } catch (...) {
    return true;  // read errors are the load's to report
  }
  if (language.empty() || language == "*" || IsCurrentLanguage(language)) return true;
  switched = true;
  return LoadLogoLanguage(language, probe);
}

// Only reports the language and loads nothing. Outside hostedProject mode it asks for the
// archive's project entry instead of a file argument.
std::string StartupProjectLanguage() {
  const std::string file = CurrentRunMode() != tRunMode::hostedProject ? kProjectEntryName
                           : gProgramRun.programArgs.size() > 2        ? gProgramRun.programArgs[2]
                                                                       : std::string();
  std::string language;
  try {
    if (!file.empty() && ReadProjectLanguage(file, language)) return language;
  } catch (...) {
    // An unreadable project keeps the default texts.
  }
  return std::string();
}

bool ApplyRunFlags(const std::string& bytes) {
  // The flag byte exists only if the size exceeds its offset; shorter data leaves the current
  // setting alone.
  if (bytes.size() <= size_t(kRunFlagSpeechOffset)) return false;
  StartupState().speechEnabled = uint8_t(bytes[kRunFlagSpeechOffset]);
  return true;
}

void ReadStartupRunFlags() {
  // The default goes in first, speech on for a standalone run and off for a hosted one, because a
  // missing or short entry changes nothing.
  StartupState().speechEnabled = gProgramRun.exeMode;
  std::string bytes;
  try {
    if (ProgramServices().ReadArchiveEntry(kRunFlagsEntryName, bytes)) ApplyRunFlags(bytes);
  } catch (...) {
    // A missing or unreadable entry keeps the default.
  }
  if (StartupState().speechEnabled) {
    StartupState().voiceMenuEngines[0] = StartupState().voiceMenuEngines[1] = 1;
    StartupState().speechEngines[0] = StartupState().speechEngines[1] = 1;
  }
}

// ============================================================================================
// Building the world.

namespace {

// Sets the three flags for the registration and clears them on every way out.
class tRegisteringFlags {
 public:
  tRegisteringFlags() {
    Registration().startupRegistering = StartupState().startingUp = Containers().systemMode = true;
  }
  ~tRegisteringFlags() {
    // Sets false instead of restoring earlier values, so these scopes must not be nested.
    Registration().startupRegistering = StartupState().startingUp = Containers().systemMode = false;
  }
};

}  // namespace

// Builds the world and registers its primitives and classes, all while the registering flags are
// set. ReadStartupRunFlags has to come before, since speechEnabled decides here whether speech
// engines are created.
void InitLogoUnits() {
  tRegisteringFlags flags;
  RebuildNameCodes();
  ControlServices().InitChoosers();
  InitThreadState(nullptr, nullptr, nullptr, nullptr);
  {
    // No process exists yet; holding the lock keeps the world's invariants the same as later.
    tInterpreterLockGuard lock;
    tMainLogoObject* world = CreateMainObject();
    // The thread state must be initialised and the world created before this; the registrations
    // that follow then run with the world as current object.
    CurrentThreadState().currentObject = world;
    if (StartupState().speechEnabled) MediaServices().CreateSpeechEngines();
    RegisterWordPrimitives();
    RegisterListPrimitives();
  }
  ImageServices().RegisterPrimitives();
  TurtleServices().RegisterTurtleClass();
  WindowServices().RegisterPaneClasses();
  WindowServices().RegisterWindowClasses();
  ControlServices().RegisterControlClasses();
  PlayerServices().RegisterMediaPlayerClass();
  WebServices().RegisterWebClass();
  LogoNetServices().RegisterNetClass();
  TurtleServices().RegisterDrawingCommands();
  TurtleServices().StartShapeAnimation();
}

tlogoobject* CreateMainWindowObject(int64_t parentHandle) {
  const std::string name = GetDictWord("class", "mainwindow");
  tlogoobject* window = WindowServices().CreateMainWindow(name, parentHandle);
  if (!window) {
    // Without the window layer the world itself is the object of "@main".
    StartupState().mainWindowObject = ObjectModel().mainObject;
    return StartupState().mainWindowObject;
  }
  auto* world = dynamic_cast<tcontainerobject*>(ObjectModel().mainObject);
  auto* object = dynamic_cast<tmultiobject*>(window);
  // The name is entered in the world only when both casts succeed; the window becomes the main
  // window object either way.
  if (world && object) world->RegisterName(name, object, 0);
  StartupState().mainWindowObject = window;
  return window;
}

tLogoList* MakeMainProcessCode(const std::string& projectName, bool startup) {
  tlogoobject* command = tLogoString::Create(ResolveDotReference("\xB7loadproject"));
  tlogoobject* input = nullptr;
  if (startup) {
    input = tLogoString::Create("\"" + projectName);
  } else {
    // [name [erased]]: the list's items are values as they stand, never read as text.
    tlogoobject* erased = tLogoString::Create(GetDictWord("param", "erased"));
    tlogoobject* options = tLogoList::CreateCell(erased, nullptr);
    input = tLogoList::CreateCell(tLogoString::Create(projectName),
                                  tLogoList::CreateCell(options, nullptr));
  }
  return tLogoList::CreateCell(command, tLogoList::CreateCell(input, nullptr));
}

tProcessRef StartMainProcess(const std::string& projectName, Icommander* commander) {
  // Startup is false only for a restarted run that was given /L. The holder keeps the code list
  // referenced until Create has returned.
  tRefHolder code(MakeMainProcessCode(
      projectName, !gProgramRun.restart.restarted || gProgramRun.restart.startup));
  // Call CreateMainWindowObject first if the process is to run on the window; otherwise it runs on
  // the world.
  tlogoobject* object =
      StartupState().mainWindowObject ? StartupState().mainWindowObject : ObjectModel().mainObject;
  return tLogoprocess::Create({.name = "@main",
                               .kind = ipInitialLoad,
                               .commander = commander,
                               .object = object,
                               .code = code.get()});
}

// ============================================================================================
// Small pieces.

std::string FormatFileVersion(const uint16_t parts[4]) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i) text += '.';
    text += std::to_string(unsigned(parts[i]));
  }
  return text;
}

std::string GetProgramVersion() {
  // A null version pointer means no file version was supplied, and the fixed text is used.
  return gProgramRun.programFileVersion ? FormatFileVersion(gProgramRun.programFileVersion)
                                        : std::string("1.5");
}
