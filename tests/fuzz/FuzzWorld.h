// The headless world of logo-run for the fuzz targets and the seed writer: logo-run's set-up
// and services (the calling thread stands in for the GUI thread and serves its call queue while
// it waits), a clipboard in memory, headless dialogs, a program that stays after bye, and one
// world.
// Logo code runs in processes, so waits, launches and stops behave as in the program.
#pragma once
#include <chrono>
#include <functional>
#include <string>

#include "app/LogoRunner.h"
#include "core/errors/Errors.h"
#include "core/eval/Evaluator.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/services/LogoDialogs.h"
#include "core/services/MemoryClipboard.h"
#include "core/support/GuiCall.h"
#include "tests/core/ThreadCount.h"
#include "tests/fuzz/FuzzSupport.h"
#include "world/prims/MainObj.h"
#include "world/project/Project.h"
#include "world/services/ProgramServices.h"

namespace fuzzworld {

// Printed text and Logo errors go nowhere; line input is refused as in logo-run. Any other
// error that reaches the top of a process is a finding: a project gets a Logo error or none.
class tQuietCommander : public Icommander {
 public:
  void ShowError(const std::exception& e) override {
    if (!dynamic_cast<const eLogoException*>(&e))
      FuzzFinding(__FILE__, __LINE__, std::string("not a Logo error: ") + e.what());
  }
  void PrintText(const std::string&) override {}
  void ShowStatus(const std::string&) override {}
  void ReadLine(int, std::string&, void (*)(tlogoobject*), tlogoobject*) override {
    RaiseCode(erNoTextInput);
  }
  void ClearText() override {}
  bool HidesProgress() override { return false; }
  void AbortInput() override {}
};

inline tQuietCommander& Quiet() {
  static tQuietCommander commander;
  return commander;
}
inline tMemoryClipboardService& Clipboard() {
  static tMemoryClipboardService clipboard;
  return clipboard;
}
inline tHeadlessDialogs& Dialogs() {
  static tHeadlessDialogs dialogs;
  return dialogs;
}
inline tMainLogoObject*& World() {
  static tMainLogoObject* world = nullptr;
  return world;
}
// bye asks the program to close its window; there is none here, and the fuzzer goes on.
class tStayingProgram : public tProgramServices {
 public:
  void Bye() override {}
};
inline tStayingProgram& Program() {
  static tStayingProgram program;
  return program;
}

// The threads there are while no process runs (the fuzzer starts one of its own after the
// set-up): noted at the start of every input, when the last input's processes are all joined.
inline int& ThreadsWithoutProcesses() {
  static int n = 0;
  return n;
}
inline void NoteThreadsWithoutProcesses() { ThreadsWithoutProcesses() = ThreadCount(); }

// Once per program.
inline void Init() {
  FUZZ_CHECK(PrepareHeadlessRun());
  gClipboardService.Install(&Clipboard());
  gDialogServices.Install(&Dialogs());
  gProgramServices.Install(&Program());
  tInterpreterLockGuard lock;
  World() = CreateMainObject();
  CurrentThreadState().currentObject = World();
  NoteThreadsWithoutProcesses();
}

// A process of the world that runs a routine (under the interpreter lock, as all Logo code).
class tRoutineProcess : public tLogoprocess {
 public:
  static tProcessRef Start(std::function<void()> routine) {
    tInterpreterLockGuard lock;
    return Launch(new tRoutineProcess(std::move(routine)));
  }

 protected:
  explicit tRoutineProcess(std::function<void()> routine)
      : tLogoprocess(
            {.name = "@main", .kind = ipInitialLoad, .commander = &Quiet(), .object = World()}),
        routine_(std::move(routine)) {}
  void Run() override { routine_(); }

 private:
  std::function<void()> routine_;
};

// Serves the GUI calls until no process is left or the time is up, then stops whatever still
// runs: each process ends at its next yield point or wait.
inline void RunToEnd(std::chrono::milliseconds time) {
  const auto deadline = std::chrono::steady_clock::now() + time;
  GuiWaitUntil([&] {
    return AllThreads().Count() == 0 || std::chrono::steady_clock::now() >= deadline;
  });
  AllThreads().StopAll(true);
  // A process leaves the list before its thread has ended: every thread is joined before the
  // next input, so none is still tearing down its own state when the fuzzer looks for leaks.
  // An ending thread may still call into the GUI thread (its done routine): the wait serves
  // those calls. A process thread that never ends after its stop is a finding too.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  GuiWaitUntil([&] {
    ReapEndedProcesses();
    return ThreadCount() <= ThreadsWithoutProcesses() || std::chrono::steady_clock::now() >= limit;
  });
  FUZZ_CHECK(ThreadCount() <= ThreadsWithoutProcesses());
  Dialogs().messages.clear();
  Dialogs().queries.clear();
}

}  // namespace fuzzworld
