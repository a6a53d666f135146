// The runtime's start: the run mode chosen from the command line, the run flags, the
// registration routine that builds the world, the main window object and the process "@main"
// that loads the project, bye and the version string.
//
// Plain logic: the program's main form (src/app) calls these in the order of its two start-up
// steps. What it needs of the program and of the modules above the world it asks of their
// services (world/services/, core/services/); an absent module's steps do nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/processes/Processes.h"
#include "world/WorldParts.h"

class Icommander;
class tLogoStack;
class tlogoobject;
class tLogoList;

// ============================================================================================
// Run mode (set once by TestRunMode, before any form exists).

extern const char kNewerPluginMessage[];
extern const char kPluginErrorCaption[];

enum class tRunMode : uint8_t { standalone, hostedPackage, hostedProject };

struct tRunModeResult {
  tRunMode mode = tRunMode::standalone;
  // Parameter 2 starts with "QVK" and another version than "01": the program must halt.
  bool newerPackage = false;
};

// The run-mode test over the whole command line (args[0] the program): sets
// gProgramRun.programArgs, gProgramRun.exeMode and gProgramRun.packageMode. A file that cannot be
// opened or read counts as a project.
tRunModeResult TestRunMode(const std::vector<std::string>& args);

// A run started again by loadproject for a project in another language (RestartArguments in
// Project.h): "PROGRAM --restart-after PID PROJECT [SWITCH...] -- [PARAMETER...]". The run
// starts with PROJECT instead of its run mode's project; "/L" (no start-up procedure after
// the load) is the one switch read. The runtime re-executes itself in place, so PID is the
// run's own and nothing is waited for.
extern const char kRestartAfterSwitch[];  // "--restart-after"
struct tRestartRequest {
  bool restarted = false;
  std::string project;
  bool startup = true;
};
// The run mode: the program's, whatever world runs in it (set once by TestRunMode, before
// any form exists).
struct tProgramRun {
  uint8_t exeMode = 0;      // 1: stand-alone (fewer than two parameters)
  uint8_t packageMode = 0;  // 1: parameter 2 is a package file ("QVK01")
  // Hosted project: parameter 2, the one file read from disk by its full name; cleared after the
  // first project load and at program end.
  std::string hostProjectFile;
  // The command line: [0] the program, then its parameters.
  std::vector<std::string> programArgs;
  tRestartRequest restart;
  const uint16_t* programFileVersion = nullptr;  // the program file's version; nil: none
};
extern tProgramRun gProgramRun;
// Reads such a command line into gProgramRun.restart and answers the command line of its run mode:
// the program, then the parameters after "--". Any other command line is answered as it is, and
// gProgramRun.restart is left clear.
std::vector<std::string> ParseRestartArguments(const std::vector<std::string>& args);
tRunMode CurrentRunMode();

// Parameter 1 of the hosted modes: a window id in decimal or "0x" hex. False for text that is
// not such a number, for 0 and for values beyond 32 bits (X11 ids are 29 bits).
bool ParseWindowId(const std::string& text, uint64_t& id);

// The file that carries the archive: the program (args[0] resolved by the caller) stand-alone,
// parameter 2 in the package mode, none in the hosted-project mode.
std::string ArchiveCarrierFile(const std::string& programFile);

// Step 1's project name: stand-alone and package "?project.qvp", hosted project parameter 2
// (which also becomes gProgramRun.hostProjectFile); a restarted run's project in every mode.
std::string StartupProjectName();

// ============================================================================================
// Language and run flags.

// "Language " + language + " not available".
std::string LanguageNotAvailableText(const std::string& language);

// Reads the project's language and loads its dictionary (empty and "*" mean English). False
// when no dictionary could be loaded; language then holds the name that failed.
bool StartupLoadLanguage(const std::string& projectName, std::string& language);

// The project's language from its container, lowered: "*" for a stream that is no container,
// empty for one without a language chunk. The file is the archive entry of that name, else the
// file on disk (never for "?" names). Another language than the current one is loaded here
// (switched set); false when that load failed. Read errors answer true, switched clear.
bool LoadProjectLanguage(const std::string& fileName, bool& switched, std::string& language,
                         bool probe);

// The language the run mode's project records (lowered; empty when it records none or cannot
// be read), read without loading anything: it picks the user-interface texts.
std::string StartupProjectLanguage();

// The start-up's state in a world.
struct tStartupState : tStatePart {
  // Speech: starts as gProgramRun.exeMode, then the run flags' byte 13.
  uint8_t speechEnabled = 0;
  uint8_t voiceMenuEngines[2] = {0, 0};  // voice-command menus of the first and second interface
  uint8_t speechEngines[2] = {0, 0};     // speech engines of the first and second interface
  bool startingUp = false;
  // The main window object; nil before step 1 (the world when no window layer is installed).
  tlogoobject* mainWindowObject = nullptr;
};

inline tStartupState& StartupState() { return WorldPart<tStartupState>(kPartStartup); }

// The 15 bytes of "*params.txt": true when they could be read (then StartupState().speechEnabled is
// byte 13). A short entry changes nothing.
bool ApplyRunFlags(const std::string& bytes);
// Opens the entry and applies it; any failure is ignored. Then, when speech is enabled, sets
// both bytes of StartupState().voiceMenuEngines and StartupState().speechEngines.
void ReadStartupRunFlags();

// ============================================================================================
// Building the world.

// The registration routine: name codes, choosers, the GUI thread's state, the world, the value
// tables, images, the turtle class, panes, windows, the network class, the drawing commands,
// then the shape animation. Sets and clears Registration().startupRegistering,
// StartupState().startingUp and Containers().systemMode around it. Call on the GUI thread.
void InitLogoUnits();

// Under the interpreter lock: makes the main window object with the parent handle and names
// it in the world's object table under the dictionary word class.mainwindow.
tlogoobject* CreateMainWindowObject(int64_t parentHandle);

// The code of "@main": a list of two words, the translated loadproject and the project's name
// as one quoted word, so no character of the name is ever read as Logo text.
tLogoList* MakeMainProcessCode(const std::string& projectName, bool startup = true);

// Starts "@main" (kind ipInitialLoad) in the main window object. The commander may be nil
// (the default one). A restarted run without its start-up procedure loads with the option
// "erased" alone.
tProcessRef StartMainProcess(const std::string& projectName, Icommander* commander);

// ============================================================================================
// Small pieces of the same family.

// "1.5" unless the program carries a file version (gProgramRun.programFileVersion), then its four
// parts.
std::string GetProgramVersion();
std::string FormatFileVersion(const uint16_t parts[4]);

