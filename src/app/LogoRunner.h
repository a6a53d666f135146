// The runner behind logo-run: Logo text run in one process, printed text on standard output
// and errors on standard error. Headless, a world without windows; in window mode (a module,
// WindowRun.h) the program's main window on Qt, the text run in it as a project's.
#pragma once
#include <functional>
#include <string>
#include <vector>

class tlogoobject;

// Window mode: what a user does after the top-level lines, in the order given: keys typed into
// the form (--keys) or a click (--click: a name, a slider's name=value, or x,y on the page).
struct tRunnerInput {
  enum tKind { kKeys, kClick } kind = kKeys;
  std::string text;
};

// The name of the -e text where errors of its lines name it: no file.
inline constexpr char kCommandTextName[] = "-e";

struct tRunnerOptions {
  std::string source;         // Logo text: definitions and statements
  std::string sourceName;     // where it came from, as errors of its lines name it
  // The text read line by line, every error reported and the next line run (-e, --lines);
  // else as the program reads its project.
  bool lineMode = false;
  std::string language = "english";  // the source's language: its words and the messages
  bool utf8 = false;                 // the source is UTF-8, held in the language's code page
  double timeoutSeconds = 0;  // 0: no limit
  bool window = false;        // the main window on Qt (offscreen unless QT_QPA_PLATFORM is set)
  std::string savePage;       // window mode: the current page's picture as PNG after the run
  std::string saveWindow;     // window mode: the main window's form as PNG after the run
  std::vector<tRunnerInput> input;  // window mode: keys and clicks after the top-level lines
  // Window mode: each dialog's keys in --keys syntax, "{Next}" starting the next dialog's; a
  // dialog with none left gets Esc.
  std::string dialogKeys;
  // The media engines: "device" (the sound device when there is one, else the null output),
  // "null" (the engines on the null output) or "none" (a silent machine without them).
  std::string media = "device";
};

// The modes --media takes.
bool ValidMediaMode(const std::string& mode);

// The set-up of a headless run: logo-run's services, the English dictionary and the name codes,
// the value classes'
// tables, the calling thread's state as the thread that stands in for the GUI thread (it
// serves the GUI call queue whenever it waits) and the process unit. False when there is no
// English dictionary. Call once per program; the fuzz targets share it.
bool PrepareHeadlessRun();

// Runs the source and waits until every process has ended. Answers the exit status: 0, 1 when
// an error reached the top, 2 when the run cannot start, 3 when there is no page to save, 124
// when the time ran out. Call once per program.
int RunLogoSource(tRunnerOptions& options);

// --- the steps the window mode shares ---
// The language, the value classes and the processes; false (said on standard error) when the
// language has no dictionary. The world itself is the caller's to make.
bool PrepareRunner(const std::string& language, bool makeWorld);
// The source as the run holds it, once the language is loaded: with utf8 converted into the
// language's code page (false, said on standard error, when a character has no place there);
// else as it came, but text in UTF-8 is converted all the same (said once on standard error),
// and one with a character the code page lacks keeps its characters whole where they are
// echoed or written (a warning says when the language's words in it cannot be known so).
// The source leaves the options (a text may be most of the run's memory).
bool RunnerSourceText(tRunnerOptions& options, std::string& text);
// Processes without a commander of their own print through the runner's console too.
void InstallRunnerDefaultCommander();
// Starts the "@main" process running body as the object.
void StartRunnerProcess(tlogoobject* object, std::function<void()> body);
// The project loader's reading of the text into the current object, line by line, every
// error reported as it comes; name is where the text came from.
void LoadSourceAsProject(const std::string& text, const std::string& name);
// The text as the program loads its own project: "@clean" resets the world and loads the text
// as the main window's (statements are runs of non-empty lines, an error ends the load), the
// text's folder the project's and the media files'; then afterLoad (may be null) and, when the
// load ended without an error, the start-up procedure as "@startup". Call under the lock.
void StartProgramLoad(std::string text, const std::string& name,
                      std::function<void()> afterLoad);
// On standard error, what the loader passes over in silence in the text: a definition
// without its end, a list left open ("NAME:LINE: ...").
void WarnTextSlips(const tRunnerOptions& options, const std::string& text);
// Waits (by wait, which runs until its condition holds) until every process has ended and
// idle() holds; ends the program with 124 when the time runs out first, whatever the GUI
// thread is doing then (a modal loop that never closes). Answers 0, or 1 after an error.
int WaitForRunEnd(double timeoutSeconds,
                  const std::function<void(const std::function<bool()>&)>& wait,
                  const std::function<bool()>& idle = nullptr);

// Reads the source's definitions and runs its statements on the calling process, then the
// procedure named startup if there is one. Errors are reported as they come and do not stop
// the lines after them.
void LoadSourceIntoWorld(const std::string& text, const std::string& name);
