// The program's side of the start-up and the world.
#include "app/RuntimeServices.h"

#include <QApplication>
#include <QMetaObject>
#include <QPointer>

#include "app/ConsoleText.h"
#include "app/ExeMain.h"
#include "core/errors/Errors.h"
#include "core/eval/Evaluator.h"
#include "core/names/LangDict.h"
#include "core/names/LangUI.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/services/LogoDialogs.h"
#include "core/streams/Streams.h"
#include "world/objects/MultiObj.h"
#include "world/prims/ClockPrims.h"
#include "world/prims/MainObj.h"
#include "world/project/Archive.h"
#include "world/project/Project.h"
#include "world/project/Startup.h"

bool gRuntimeDialogs = true;

namespace {

// Until the Logo window exists its text pane is the form's view; standard output keeps a
// copy so runs can be checked from outside.
class tRuntimeCommander : public tConsoleCommander {
 protected:
  void Echo(const std::string& text) override {
    if (TexeMain* form = TexeMain::Instance()) form->AppendOutput(text);
  }
};

tRuntimeCommander gCommander;

// Reads a stream whole, up to what the formats can address.
std::string ReadAll(TStream& stream) {
  std::string bytes;
  ReadToEnd(stream, bytes);
  return bytes;
}

bool ReadEntry(const std::string& name, std::string& bytes) {
  std::unique_ptr<TStream> stream = OpenArchiveEntry(name);
  if (!stream) return false;
  bytes = ReadAll(*stream);
  return true;
}

void ScanPackage(const std::string& file) { ScanAppendedArchive(file, true); }

void CloseMainForm() {
  if (TexeMain* form = TexeMain::Instance())
    QMetaObject::invokeMethod(
        form, [form] { form->close(); }, Qt::QueuedConnection);
}

void ArchiveFatal(const std::string& message) { FatalStartupMessage(message); }

}  // namespace

Icommander* RuntimeCommander() { return &gCommander; }

void FatalStartupMessage(const std::string& text) {
  // Without dialogs the message already goes to standard error.
  if (gRuntimeDialogs) WriteConsole(stderr, text + "\n");
  ShowMessageLang(text);
  QuickExitProgram(1);
}

void InitProgramUnits() {
  InitProcesses();
  gLoopRunner = EvalLoopRunner();
  const std::string program = ExecutablePath();
  if (gExeMode)
    SetExePath(program.empty() ? gProgramArgs[0] : program);
  else
    SetExePath(gProgramArgs.size() > 2 ? gProgramArgs[2] : std::string());
  gArchiveFatalHook = &ArchiveFatal;
  gArchiveCarrier = ArchiveCarrierFile(ProgramFilePath());
  EnsureArchiveScanned();
}

void InstallStartupServices() {
  gStartupServices.readArchiveEntry = &ReadEntry;
  gStartupServices.scanPackage = &ScanPackage;
  gStartupServices.closeMainForm = &CloseMainForm;
  // The user-interface texts follow the language the project records.
  gUILanguageHook = &StartupProjectLanguage;
}

void InstallWorldServices() { gByeHook = &RunBye; }

bool MainWindowPreferredSize(int&, int&) { return false; }
