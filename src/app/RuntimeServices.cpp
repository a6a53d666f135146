// The program's wiring and its side of the start-up and the world.
#include "app/RuntimeServices.h"

#include <unistd.h>

#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/ConsoleText.h"
#include "app/ExeMain.h"
#include "app/ServiceWiring.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/services/ClipboardService.h"
#include "core/services/LogoDialogs.h"
#include "core/streams/Streams.h"
#include "core/support/GuiCall.h"
#include "media/MediaEngineSet.h"
#include "media/player/MciVideo.h"
#include "media/voice/VoiceMenus.h"
#include "platform/MessageForm.h"
#include "platform/QtClipboard.h"
#include "screens/LwindowsServices.h"
#include "world/media/MediaCache.h"
#include "world/project/Archive.h"
#include "world/project/Startup.h"
#include "world/services/ProgramServices.h"

namespace {

// Printed text and errors in message dialogs ("print", the error's caption), as the default
// commander shows them; standard output and standard error keep a copy so runs can be checked
// from outside.
class tRuntimeCommander : public tdefaultcommander {
 public:
  void ShowError(const std::exception& e) override {
    errorsShown.fetch_add(1, std::memory_order_relaxed);
    WriteConsole(stderr, TopErrorLine(e) + "\n");
    if (RuntimeDialogs()) tdefaultcommander::ShowError(e);
  }
  void PrintText(const std::string& text) override {
    WriteConsole(stdout, text);
    if (RuntimeDialogs()) tdefaultcommander::PrintText(text);
  }
  // Errors that reached the top of a process, for the status of a scripted end.
  std::atomic<int32_t> errorsShown{0};
};

// The program as the world sees it: the archive it carries, its fatal messages and its bye.
class tRuntimeServices final : public tProgramServices {
 public:
  // Stand-alone, bye closes the main form (on the GUI thread); hosted, the host ends the run.
  void Bye() override {
    CallInGuiThread([] {
      TexeMain* form = TexeMain::Instance();
      if (!gProgramRun.exeMode || !form) return;
      QMetaObject::invokeMethod(
          form, [form] { form->close(); }, Qt::QueuedConnection);
    });
  }
  void Fatal(const std::string& message) override { FatalStartupMessage(message); }
  bool ReadArchiveEntry(const std::string& name, std::string& bytes) override {
    std::unique_ptr<TStream> stream = OpenArchiveEntry(name);
    if (!stream) return false;
    bytes.clear();
    ReadToEnd(*stream, bytes);
    return true;
  }
  void ScanPackage(const std::string& fileName) override { ScanAppendedArchive(fileName, true); }
  // The restart into another language re-executes this program in place, from the GUI thread
  // (where the form would close): the process, its standard streams and the host's window stay.
  // The new argument vector is written on standard error first.
  bool RestartSelf(const std::vector<std::string>& args) override {
    if (args.empty()) return false;
    bool started = false;
    CallInGuiThread([&] { started = ExecuteSelf(args); });
    return started;
  }
  std::string ProgramPath() override {
    const std::string path = ExecutablePath();
    return path.empty() && !gProgramRun.programArgs.empty() ? gProgramRun.programArgs[0] : path;
  }

 private:
  static bool ExecuteSelf(const std::vector<std::string>& args) {
    std::string line = "logo-runtime: restarting:";
    std::vector<char*> argv;
    for (const std::string& a : args) {
      line += " " + a;
      argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    WriteConsoleAsIs(stderr, line + "\n");
    std::fflush(nullptr);
    // The new run makes its own private folder; this one would outlive both.
    ClearMediaCache();
    ReleasePrivateTempFolder();
    ::execv(args[0].c_str(), argv.data());
    // Still here: the program could not be started again; this run goes on.
    WriteConsoleAsIs(
        stderr, "logo-runtime: cannot restart " + args[0] + ": " + std::strerror(errno) + "\n");
    return false;
  }
};

// The program's own: whether it shows dialogs, its commander, its services and the main form.
// Never destroyed: threads abandoned at program end may still ask them.
struct tRuntimeProgram {
  bool dialogs = true;
  tRuntimeCommander commander;
  tRuntimeServices services;
  TexeMain* form = nullptr;
};

tRuntimeProgram& Program() {
  static auto* program = new tRuntimeProgram;
  return *program;
}

}  // namespace

Icommander* RuntimeCommander() { return &Program().commander; }

bool RuntimeErrorShown() {
  return Program().commander.errorsShown.load(std::memory_order_relaxed) > 0;
}

bool RuntimeDialogs() { return Program().dialogs; }
void SetRuntimeDialogs(bool shown) { Program().dialogs = shown; }
TexeMain*& RuntimeMainForm() { return Program().form; }

void FatalStartupMessage(const std::string& text) {
  // Without dialogs the message already goes to standard error.
  if (RuntimeDialogs()) WriteConsole(stderr, text + "\n");
  ShowMessageLang(text);
  QuickExitProgram(1);
}

void InstallRuntimeServices() {
  gProgramServices.Install(&Program().services);
  gDefaultCommander.Install(&Program().commander);
  InstallWindowedServices(RuntimeDialogs());
  InstallMediaEngines();
  RegisterMciVideoMaker(*ProgramMediaEngines().mciEngine);
  // The clipboard is the one place a program saves to: it is there before any project runs.
  gClipboardService.Install(&QtClipboard());
  InstallVoiceMenus();
  if (RuntimeDialogs()) gDialogServices.Install(&QtDialogs());
}

void InitProgramUnits() {
  InitProcesses();
  const std::string program = ExecutablePath();
  if (gProgramRun.exeMode)
    SetExePath(program.empty() ? gProgramRun.programArgs[0] : program);
  else
    SetExePath(gProgramRun.programArgs.size() > 2 ? gProgramRun.programArgs[2] : std::string());
  ArchiveState().archiveCarrier = ArchiveCarrierFile(ProgramFilePath());
  EnsureArchiveScanned();
}

bool MainWindowPreferredSize(int& width, int& height) { return MainWindowNeededSize(width, height); }
