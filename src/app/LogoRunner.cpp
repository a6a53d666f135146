// The headless runner: the main thread stands in for the GUI thread and serves the call queue
// while the source runs in a process, so waits, launches and GUI calls behave as in the
// program.
#include "app/LogoRunner.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/ConsoleText.h"
#include "app/ImageModule.h"
#include "core/errors/Errors.h"
#include "core/eval/Evaluator.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/processes/GuiCall.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/services/MemoryClipboard.h"
#include "core/values/LogoListPrims.h"
#include "core/values/LogoWordPrims.h"
#include "turtles/base/TurtleLayer.h"
#include "world/media/MediaModel.h"
#include "world/objects/MultiObj.h"
#include "world/prims/MainObj.h"
#include "world/project/Project.h"
#include "world/services/WorldModel.h"

namespace {

std::atomic<int> gFailures{0};
// The console's commander, counting the errors for the exit status.
class tRunnerCommander : public tConsoleCommander {
 public:
  void ShowError(const std::exception& e) override {
    ++gFailures;
    tConsoleCommander::ShowError(e);
  }
};

tRunnerCommander gCommander;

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
      gCommander.ShowError(e);
  }
}

// The source runs in this process; the main thread waits for every process.
class tRunnerProcess : public tLogoprocess {
 public:
  static tProcessRef Start(const std::string& source) {
    auto* p = new tRunnerProcess(source);
    return Launch(p);
  }

 protected:
  explicit tRunnerProcess(const std::string& source)
      : tLogoprocess("@main", 0, ipInitialLoad, nullptr, tDoneCallback{}, &gCommander, nullptr,
                     nullptr, gMainObject, nullptr),
        source_(source) {}
  void Run() override { LoadSourceIntoWorld(source_); }

 private:
  std::string source_;
};

// logo-run's wiring: the world model, the world's music, the turtle layer's drawing lists,
// without a window system a clipboard in memory for the run, and the image layer as a module
// loaded on first use. The other neighbours above the world are absent: their primitives name
// themselves in an error, the media engines are silent, bye ends the run at once.
void InstallRunnerServices() {
  gWorldServices.Install(&WorldModel());
  gMediaServices.Install(&MediaModel());
  gTurtleServices.Install(&TurtleLayerServices());
  static auto* clipboard = new tMemoryClipboardService;
  gClipboardService.Install(clipboard);
  gImageServices.Install(&LazyImageServices());
}

}  // namespace

void LoadSourceIntoWorld(const std::string& text) {
  // The project loader in line mode: every line is a statement unless it ends in "~", "to"
  // lines define procedures, and an error is reported while the lines after it still run.
  tLoadExtras extras;
  extras.lineMode = true;
  extras.statementError = [](std::exception_ptr error) {
    Guarded([&] { std::rethrow_exception(error); });
  };
  tmultiobject* world = AsMultiObject(gMainObject);
  Guarded([&] {
    LoadLogoText(dynamic_cast<tMainLogoObject*>(gMainObject), text, std::string(), &extras);
  });
  tNameCode startup = InternName("startup");
  if (world && world->table && world->table->Lookup(startup)) Guarded([&] { RunText("startup"); });
}

int RunLogoSource(const tRunnerOptions& options) {
  InstallRunnerServices();
  if (!LoadLogoLanguage("english", false)) {
    std::cerr << "logo-run: no English dictionary\n";
    return 2;
  }
  RebuildNameCodes();
  RegisterWordPrimitives();
  RegisterListPrimitives();
  TurtleServices().RegisterDrawingCommands();
  InitThreadState(nullptr, nullptr, nullptr, nullptr);
  InitProcesses();
  RegisterGuiThread();
  // bye and other quick exits keep the error status.
  std::at_quick_exit([] {
    if (gFailures.load()) std::_Exit(1);
  });
  {
    tInterpreterLockGuard lock;
    try {
      tMainLogoObject* world = CreateMainObject();
      CurrentThreadState().currentObject = world;
    } catch (eLogoException& e) {
      e.ExpandMessage();
      std::cerr << "logo-run: the world cannot be made: " << e.message << "\n";
      return 1;
    }
    tRunnerProcess::Start(options.source);
  }
  using clock = std::chrono::steady_clock;
  const auto deadline =
      clock::now() + std::chrono::milliseconds(int64_t(options.timeoutSeconds * 1000));
  bool timedOut = false;
  GuiWaitUntil([&] {
    if (options.timeoutSeconds > 0 && clock::now() >= deadline) {
      timedOut = true;
      return true;
    }
    return AllThreads().Count() == 0;
  });
  std::fflush(nullptr);
  if (timedOut) {
    std::fputs("logo-run: time is up\n", stderr);
    std::fflush(stderr);
    std::_Exit(124);
  }
  // The process ends here; the world is not taken down (as at program end).
  return gFailures.load() ? 1 : 0;
}
