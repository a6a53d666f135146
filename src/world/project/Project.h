// Projects: reading Logo project text (plain or in an LGF container) into the running world,
// the world's reset, and writing the world back as project text.
//
// Everything here runs on a Logo process thread holding the interpreter lock.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/support/LogoTypes.h"
#include "world/WorldParts.h"

class TStream;
class Icommander;
class tlogoobject;
class tmultiobject;
struct AskList;
class tLogoTab;
class tMainLogoObject;

// =============================================================================================
// Loader state.

// The loader's state in a world.
struct tProjectLoaderState : tStatePart {
  // The statement read last, kept for error reports.
  std::string lastLoadStatement;
  // Set from the start of a world reset until its project has loaded.
  bool worldResetting = false;
  // Whether the main window's start-up procedure runs after a project load.
  bool runStartupAfterLoad = false;
  // The file the cleaning process hands to RestartWorld; empty: restart without a project.
  std::string projectToLoad;
  // Extra switches of the restart command (" /L" when the start-up option is off).
  std::string restartSwitches;
  // The project's changed flag: saving to the clipboard, a top-level load with its clear-changed
  // flag and the world reset clear it; the GUI thread sets it when a move or resize begins.
  std::atomic<uint8_t> projectChanged{0};
  // The commander of the last loadproject's process: the start-up procedure started after a
  // reset reports through it (nil: the default one).
  Icommander* restartCommander = nullptr;
  // The statements of a project's own text (not the built-in text's) that loads ran, whatever
  // their end; a world reset counts its project's from 0.
  int64_t statementsRun = 0;
};

inline tProjectLoaderState& ProjectLoader() {
  return WorldPart<tProjectLoaderState>(kPartProjectLoader);
}

// Bits of loadProjectOptions and of loadproject's option list.
constexpr uint8_t kLoadStartup = 1;
constexpr uint8_t kLoadErased = 2;
constexpr uint8_t kLoadIgnoreErrors = 4;

// Bits of saveOptions.
constexpr uint8_t kSaveBackup = 1;
constexpr uint8_t kSaveReadOnly = 2;
constexpr uint8_t kSavePageBg = 4;
constexpr uint8_t kSavePaneBg = 8;
constexpr uint8_t kSaveExtraImg = 16;

// =============================================================================================
// Statements.

// How the text is cut; the defaults are those of projects.
struct tStatementOptions {
  // Every line is a statement unless it ends with "~" (also switched on by ";!" at the start
  // or a first line ending with "~").
  bool lineMode = false;
};

// Cuts Logo text into statements, rewriting "to" lines into state commands, and hands each
// (trimmed, possibly empty) to the callback. erQuorvinProject (60) for a control byte.
void CutStatements(const std::string& text, const tStatementOptions& options,
                   const std::function<void(const std::string&)>& statement);

// One statement as the loader runs it; a pure definition also carries its object prefix (with
// its apostrophe) and its text with line breaks, which the loader defines without reading it.
struct tProjectStatement {
  std::string text;
  bool definition = false;
  // A definition the text ends before its end line: the rest of the text is its body.
  bool endless = false;
  std::string prefix;
  std::string definitionText;
  // Where its lines stand in the text cut, from line 1: each line's offset in text with the
  // line it came from, and the line of each line of definitionText.
  std::vector<std::pair<size_t, int32_t>> textLines;
  std::vector<int32_t> definitionLines;
  // The line of the text cut where the reader stopped in the statement (an error's readLine and
  // readOffset, reading definitionText for a definition, else text); 0 when not known.
  int32_t LineOfReading(int32_t readLine, int64_t readOffset) const;
};
// CutStatements with what the loader knows of each statement.
void CutProjectStatements(const std::string& text, const tStatementOptions& options,
                          const std::function<void(const tProjectStatement&)>& statement);

// Reads every statement of a project's text as the loader would, running and defining nothing:
// raises the first error the loader would meet in reading it (a control byte, 60; a ] without
// its [, 48, with its place: the file and the line; a definition it would refuse).
void ReadProjectStatements(const std::string& text, const std::string& file);

// A slip the loader passes over in silence, with the line of the text it stands on (from 1):
// a definition without its end line (the rest of the text is its body) or a "[" whose list the
// text leaves open (it closes where its statement or procedure ends). what says so in English,
// with the procedure's name in the language's code page.
struct tTextSlip {
  int32_t line = 0;
  std::string what;
};
// The slips of the text as the loader cuts it (line by line with lineMode), in the order of
// their lines. Reads nothing into the world.
std::vector<tTextSlip> FindTextSlips(const std::string& text, bool lineMode);

// Turns a definition's first line into a state command of the object its prefix names; false
// (line unchanged) for a keyword followed at once by an apostrophe. d counts from 1.
bool RewriteDefinitionLine(std::string& line, size_t d);

// What a verbose load shows of a statement: its first 160 characters and "..." when longer.
std::string VerboseStatusText(const std::string& statement);

// Whether a statement runs: not empty, no comment, and not the window's start-up launch.
bool IsRunnableStatement(const std::string& statement);

// =============================================================================================
// Loading.

// What a caller may add to a load (logo-run, a received object): an error handler that reports a statement's
// error and lets the load go on (the handler may rethrow), and the line mode forced on.
struct tLoadExtras {
  bool lineMode = false;
  std::function<void(std::exception_ptr)> statementError;
  // Statements the load passes over (what a received object may not change).
  std::function<bool(const tProjectStatement&)> skipStatement;
  // "#n" counts from the load's own first object even while another load runs (a received
  // object, whose numbers may name only what it makes itself).
  bool ownNumbering = false;
};

// Loads a stream holding a project container or plain Logo text into the world.
void LoadLogoSource(tMainLogoObject* world, tlogoobject* properties, TStream& stream,
                    bool clearChanged, bool recordFolder, const std::string& path,
                    const tLoadExtras* extras = nullptr);
// Plain text held in memory, through the same loader.
void LoadLogoText(tMainLogoObject* world, const std::string& text, const std::string& path,
                  const tLoadExtras* extras = nullptr);
// Resolves and opens the named project and loads it; nothing for an empty name.
void LoadFromFile(tMainLogoObject* world, tlogoobject* properties, tlogoobject* name,
                  bool clearAndRecord);
// The value stored under the name in the pending properties, removed from them; nil when
// absent. The caller owns the one reference the answer carries.
tlogoobject* TakeLoadOption(const std::string& name);

// A readable stream of a named project: "*name" a built-in resource read through the coded
// stream (erFileName 58 when missing), the clipboard pseudo-file the clipboard's images data
// (or its text), else the file; erFileProblem (42) when it cannot be opened.
std::unique_ptr<TStream> OpenNamedStream(const std::string& name);
// The path of a project name (kind project, searching for an existing file).
std::string ResolveProjectName(const std::string& name);

// fileName := empty, load with the clear-and-record flag, fileName := the resolved path.
void LoadProjectFile(tMainLogoObject* world, const std::string& fileName);
// Runs load with the name as a text word.
void LoadLanguageFile(tMainLogoObject* world, const std::string& name);

// The world's reset: stop every other process, empty the tables, load the built-in language
// text and then ProjectLoader().projectToLoad.
void RestartWorld(tMainLogoObject* world);
// The same with the project's text held by the caller (logo-run's file, read and converted):
// path names it as the file would (the project folder, errors), and the text loads as that
// file's would. The start-up procedure is the caller's to start.
void RestartWorldWithText(tMainLogoObject* world, const std::string& path, const std::string& text);

// loadproject (a word, the empty list, or [name [options]]).
void LoadProject(tMainLogoObject* world, tlogoobject* input);

// The arguments of the restart into another language: the program, "--restart-after" and the
// process id, the project's name, the switches (" /L", " /XM") as separate words, then "--" and
// the parameters the run was started with, so the new run has the same run mode
// (ParseRestartArguments in Startup.h reads them).
std::vector<std::string> RestartArguments(const std::string& program, int64_t processId,
                                          const std::string& projectName,
                                          const std::string& switches,
                                          const std::vector<std::string>& parameters);

// The cleaning process's restart: the world resets and loads the project.
void RestartFromCleaning(const std::string& projectName);
// The main window when it lives (the window layer's, else the one the start-up made), else
// the world.
tmultiobject* LivingMainWindow(tMainLogoObject* world);
// The name of the start-up procedure the table holds: the first of the language's words for it
// (other.startup; "startup" without them) that names an entry of the table; empty when none.
std::string StartupProcedureName(const tLogoTab* table);
// The main window's start-up procedure as the world runs it without a window layer: the
// first word of other.startup that the window defines as a procedure runs as "@startup".
// askList and table: the tell state the process starts with (a copy of the list is taken).
void RunStartupProcedureInWorld(tmultiobject* window, const AskList* askList = nullptr,
                                tLogoTab* table = nullptr);

// =============================================================================================
// Writing.

// Writes a project. target: a name word or [name [options]] (used without a stream); what: nil
// or [] the whole world, a word naming an object, or a list of object names and ":variables".
// Only the clipboard pseudo-file and given streams are written; any other target erNoSave (51).
void SaveProject(tMainLogoObject* world, tlogoobject* target, tlogoobject* what, TStream* stream,
                 bool writeOptions, bool record, bool clipboardOrStream);
// The project text alone (what SaveProject puts in the "TX 1" chunk), for a stream target.
std::string ProjectText(tMainLogoObject* world, tlogoobject* what, bool writeOptions);
// The param words of the set bits, in the order backup, readonly, pagebg, panebg, extraimg.
tlogoobject* SaveOptionsList(uint8_t options);
// The bits of a list of option words; erExpectList (6), erBadValue (9) for a stranger word.
uint8_t ParseSaveOptions(tlogoobject* list);
// False only for a control object whose container entry carries a do-not-save flag.
bool IsSavedObject(tmultiobject* object);
// "dd.mm.yyyy hh:mm:ss" of the current local time.
std::string ProjectDateText();
