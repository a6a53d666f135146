// The headless runner: the main thread stands in for the GUI thread and serves the call queue
// while the source runs in a process, so waits, launches and GUI calls behave as in the
// program.
#include "app/LogoRunner.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "app/ConsoleText.h"
#include "app/ImageModule.h"
#include "app/MediaModule.h"
#include "app/WindowRun.h"
#include "core/errors/Errors.h"
#include "core/eval/Evaluator.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/prims/LogoListPrims.h"
#include "core/prims/LogoWordPrims.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/services/MediaServices.h"
#include "core/services/MemoryClipboard.h"
#include "core/support/CodePages.h"
#include "core/support/GuiCall.h"
#include "core/support/ThreadRecord.h"
#include "core/tables/ThreadContext.h"
#include "turtles/base/TurtleLayer.h"
#include "world/media/MediaCache.h"
#include "world/media/MediaModel.h"
#include "world/objects/MultiObj.h"
#include "world/prims/MainObj.h"
#include "world/project/Archive.h"
#include "world/project/Project.h"
#include "world/project/Startup.h"
#include "world/services/WindowServices.h"
#include "world/services/WorldModel.h"

namespace {

// The console's commander, counting the errors for the exit status. An error where a file's
// text stands (a procedure that file defined, one of its statements) has the file and its
// line before it, as "NAME:LINE: ", unless its place names them already.
class tRunnerCommander : public tConsoleCommander {
 public:
  void ShowError(const std::exception& e) override {
    ++failures;
    std::string head;
    const auto* le = dynamic_cast<const eLogoException*>(&e);
    if (le && le->loadedLine > 0 && le->placeKind != ipLoadFile &&
        le->loadedFile != kCommandTextName)
      head = EchoedText(le->loadedFile, tEchoedKind::utf8) + ":" + std::to_string(le->loadedLine) +
             ": ";
    WriteConsole(stderr, TopErrorLine(e) + "\n", head);
  }
  std::atomic<int> failures{0};
};

// The same for processes made without a commander (events, key menus, "@startup").
class tRunnerDefaultCommander : public tdefaultcommander {
 public:
  explicit tRunnerDefaultCommander(tRunnerCommander& console) : console_(console) {}
  void ShowError(const std::exception& e) override { console_.ShowError(e); }
  void PrintText(const std::string& text) override { console_.PrintText(text); }

 private:
  tRunnerCommander& console_;
};

// The run's own: its commanders and its clipboard. Never destroyed: processes may outlive the
// run.
struct tRunner {
  tRunnerCommander commander;
  tRunnerDefaultCommander defaultCommander{commander};
  tMemoryClipboardService clipboard;
};

tRunner& Runner() {
  static auto* runner = new tRunner;
  return *runner;
}

tRunnerCommander& Console() { return Runner().commander; }

// Runs one statement or definition; an error is reported and the next goes on.
template <typename F>
void Guarded(F&& f) {
  try {
    f();
  } catch (eTerminateException&) {
    throw;
  } catch (eLogoException& e) {
    if (tLogoprocess* p = CurrentProcess())
      p->commander->ShowError(e);
    else
      Console().ShowError(e);
  }
}

// The source runs in this process ("@main", or "@clean" where it loads as the program's
// project); the main thread waits for every process.
class tRunnerProcess : public tLogoprocess {
 public:
  static tProcessRef Start(const char* name, tInprocType kind, tlogoobject* object,
                           std::function<void()> body) {
    return Launch(new tRunnerProcess(name, kind, object, std::move(body)));
  }

 protected:
  tRunnerProcess(const char* name, tInprocType kind, tlogoobject* object,
                 std::function<void()> body)
      : tLogoprocess({.name = name, .kind = kind, .commander = &Console(), .object = object}),
        body_(std::move(body)) {}
  void Run() override { body_(); }

 private:
  std::function<void()> body_;
};

// logo-run's wiring: the world model, the world's music, the turtle layer's drawing lists,
// without a window system a clipboard in memory for the run, and the image layer and the media
// engines as modules loaded on first use (no engines with media "none"; with them the program
// speaks, but listens to no voice commands). The other neighbours
// above the world are absent: their primitives name themselves in an error, bye ends the run at
// once.
void InstallRunnerServices(const std::string& media) {
  if (media != "none") {
    InstallLazyMediaEngines(media != "null");
    StartupState().speechEnabled = 1;
    StartupState().speechEngines[1] = 1;
  }
  gWorldServices.Install(&WorldModel());
  gMediaServices.Install(&MediaModel());
  gTurtleServices.Install(&TurtleLayerServices());
  gClipboardService.Install(&Runner().clipboard);
  gImageServices.Install(&LazyImageServices());
}

}  // namespace

namespace {

tLoadExtras LineModeExtras() {
  // The project loader in line mode: every line is a statement unless it ends in "~", "to"
  // lines define procedures, and an error is reported while the lines after it still run.
  tLoadExtras extras;
  extras.lineMode = true;
  extras.statementError = [](std::exception_ptr error) {
    Guarded([&] { std::rethrow_exception(error); });
  };
  return extras;
}

}  // namespace

void LoadSourceAsProject(const std::string& text, const std::string& name) {
  const tLoadExtras extras = LineModeExtras();
  Guarded([&] {
    LoadLogoText(dynamic_cast<tMainLogoObject*>(ObjectModel().mainObject), text, name, &extras);
  });
}

void LoadSourceIntoWorld(const std::string& text, const std::string& name) {
  LoadSourceAsProject(text, name);
  tmultiobject* world = AsMultiObject(ObjectModel().mainObject);
  // The start-up procedure by the language's word for it.
  const std::string startup = world ? StartupProcedureName(world->table) : std::string();
  if (!startup.empty()) Guarded([&] { RunText(startup); });
}

void InstallRunnerDefaultCommander() { gDefaultCommander.Install(&Runner().defaultCommander); }

void StartRunnerProcess(tlogoobject* object, std::function<void()> body) {
  tRunnerProcess::Start("@main", ipInitialLoad, object, std::move(body));
}

namespace {

std::string FolderOfText(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

void StartProgramLoad(std::string text, const std::string& name,
                      std::function<void()> afterLoad) {
  // The program's "@main" only hands its project to the clean-up process; this is that
  // process, with the project's text already read.
  auto* world = dynamic_cast<tMainLogoObject*>(ObjectModel().mainObject);
  // Its pictures and sounds lie beside it, else in the folder logo-run runs in.
  ArchiveState().textFolder = FolderOfText(name);
  // The start-up procedure reports where the loading process does, as loadproject's caller's.
  ProjectLoader().restartCommander = &Console();
  tRunnerProcess::Start("@clean", ipCleaning, world, [world, text = std::move(text), name, afterLoad] {
    bool loaded = false;
    Guarded([&] {
      RestartWorldWithText(world, name, text);
      loaded = true;
    });
    tmultiobject* window = LivingMainWindow(world);
    // The names the text gave its objects are the main window's, where the clicks find them.
    if (afterLoad) WithPushedWho(window, afterLoad);
    if (loaded) Guarded([&] { WindowServices().RunStartupProcedure(window); });
  });
}

void WarnTextSlips(const tRunnerOptions& options, const std::string& text) {
  std::vector<tTextSlip> slips;
  {
    tInterpreterLockGuard lock;
    slips = FindTextSlips(text, options.lineMode);
  }
  const std::string name = EchoedText(options.sourceName, tEchoedKind::utf8);
  for (const tTextSlip& slip : slips)
    WriteConsole(stderr, slip.what + "\n",
                 "logo-run: warning: " + name + ":" + std::to_string(slip.line) + ": ");
}

namespace {

// The name codes, the value classes' tables, the calling thread as the one that stands in for
// the GUI thread, and the process unit.
void PrepareWorldUnits() {
  RebuildNameCodes();
  RegisterWordPrimitives();
  RegisterListPrimitives();
  TurtleServices().RegisterDrawingCommands();
  InitThreadState(nullptr, nullptr, nullptr, nullptr);
  InitProcesses();
  RegisterGuiThread();
}

}  // namespace

bool ValidMediaMode(const std::string& mode) {
  return mode == "device" || mode == "null" || mode == "none";
}

bool PrepareHeadlessRun() {
  InstallRunnerServices("none");
  if (!LoadLogoLanguage("english", false)) return false;
  PrepareWorldUnits();
  return true;
}

bool PrepareRunner(const std::string& language, bool makeWorld) {
  if (!IsLanguageFileName(language) || !LoadLogoLanguage(language, false)) {
    std::cerr << "logo-run: no dictionary for the language "
              << EchoedText(language, tEchoedKind::utf8) << "\n";
    return false;
  }
  // bye and other quick exits keep the error status.
  std::at_quick_exit([] {
    if (Console().failures.load()) std::_Exit(1);
  });
  if (!makeWorld) {
    InitProcesses();
    return true;
  }
  PrepareWorldUnits();
  tInterpreterLockGuard lock;
  try {
    tMainLogoObject* world = CreateMainObject();
    CurrentThreadState().currentObject = world;
    if (StartupState().speechEnabled) MediaServices().CreateSpeechEngines();
  } catch (eLogoException& e) {
    e.ExpandMessage();
    std::cerr << "logo-run: the world cannot be made: " << e.message << "\n";
    return false;
  }
  return true;
}

namespace {

// Ends the program with 124 when the time runs out before the run has ended. It watches from a
// thread of its own, so a GUI thread held in a modal loop that never closes (a dialog, a menu)
// or in a call that never returns ends within the bound all the same.
class tRunWatchdog {
 public:
  explicit tRunWatchdog(double seconds) : state_(std::make_shared<tState>()) {
    if (seconds <= 0) return;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
    std::thread([state = state_, deadline] {
      std::unique_lock<std::mutex> guard(state->lock);
      if (state->woken.wait_until(guard, deadline, [&] { return state->ended; })) return;
      std::fflush(nullptr);
      std::fputs("logo-run: time is up\n", stderr);
      std::fflush(stderr);
      RemovePrivateTempFolder();
      std::_Exit(124);
    }).detach();
  }
  // The run has ended: the time no longer counts.
  ~tRunWatchdog() {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->ended = true;
    state_->woken.notify_all();
  }
  tRunWatchdog(const tRunWatchdog&) = delete;
  tRunWatchdog& operator=(const tRunWatchdog&) = delete;

 private:
  struct tState {
    std::mutex lock;
    std::condition_variable woken;
    bool ended = false;
  };
  std::shared_ptr<tState> state_;
};

}  // namespace

int WaitForRunEnd(double timeoutSeconds,
                  const std::function<void(const std::function<bool()>&)>& wait,
                  const std::function<bool()>& idle) {
  tRunWatchdog watchdog(timeoutSeconds);
  wait([&] { return AllThreads().Count() == 0 && (!idle || idle()); });
  std::fflush(nullptr);
  return Console().failures.load() ? 1 : 0;
}

bool RunnerSourceText(tRunnerOptions& options, std::string& text) {
  tLogoLanguage& language = LogoLanguage();
  const std::string name = EchoedText(options.sourceName, tEchoedKind::utf8);
  int line = 0;
  std::string why;
  if (options.utf8) {
    const bool read = Utf8ToCodePage(language.codePage, options.source, text, line, why);
    std::string().swap(options.source);
    if (read) return true;
    std::cerr << "logo-run: " << name << ": line " << line << ": " << why << "\n";
    return false;
  }
  text = std::move(options.source);
  language.utf8Kept = false;
  if (!HoldsUtf8BeyondAscii(text)) return true;
  // Well-formed UTF-8 beyond ASCII is almost never 8-bit text of real words: it is read as
  // --utf8 reads it.
  std::string held;
  if (Utf8ToCodePage(language.codePage, text, held, line, why)) {
    std::cerr << "logo-run: " << name << " is UTF-8 text: read as UTF-8 (--utf8)\n";
    text = std::move(held);
    return true;
  }
  // A character the code page has no place for: held as it came, its characters whole where
  // it is echoed or written. English words are ASCII; another language's are its code page's.
  language.utf8Kept = true;
  if (!IsCurrentLanguage("english"))
    std::cerr << "logo-run: " << name << ": line " << line << ": " << why << ": the text is "
              << "held as it came, and its " << language.language << " words are not known\n";
  return true;
}

int RunLogoSource(tRunnerOptions& options) {
  InstallRunnerServices(options.media);
  if (options.window) return RunInWindowModule(options);
  if (!PrepareRunner(options.language, true)) return 2;
  std::string source;
  if (!RunnerSourceText(options, source)) return 2;
  WarnTextSlips(options, source);
  {
    tInterpreterLockGuard lock;
    const std::string name = options.sourceName;
    if (options.lineMode)
      StartRunnerProcess(ObjectModel().mainObject,
                         [source = std::move(source), name] { LoadSourceIntoWorld(source, name); });
    else
      StartProgramLoad(std::move(source), name, nullptr);
  }
  // The process ends here; the world is not taken down (as at program end).
  return WaitForRunEnd(options.timeoutSeconds, [](const std::function<bool()>& ready) {
    GuiWaitUntil(ready);
  });
}
