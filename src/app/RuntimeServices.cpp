// The program's wiring and its side of the start-up and the world.
#include "app/RuntimeServices.h"

#include <QApplication>
#include <QMetaObject>
#include <QPointer>

#include "app/ConsoleText.h"
#include "app/ExeMain.h"
#include "controls/LMenu.h"
#include "core/names/NameCodes.h"
#include "core/processes/GuiCall.h"
#include "core/processes/Processes.h"
#include "core/services/ClipboardService.h"
#include "core/services/ImageServices.h"
#include "core/services/LogoDialogs.h"
#include "core/streams/Streams.h"
#include "platform/MessageForm.h"
#include "platform/QtClipboard.h"
#include "screens/Desktop.h"
#include "screens/LwindowsServices.h"
#include "turtles/LogoImageServices.h"
#include "turtles/QtTurtleServices.h"
#include "turtles/ScreenPictures.h"
#include "world/media/MediaModel.h"
#include "world/project/Archive.h"
#include "world/project/Startup.h"
#include "world/services/ProgramServices.h"
#include "world/services/WorldModel.h"

bool gRuntimeDialogs = true;

namespace {

// Printed text and errors in message dialogs ("print", the error's caption), as the default
// commander shows them; standard output and standard error keep a copy so runs can be checked
// from outside.
class tRuntimeCommander : public tdefaultcommander {
 public:
  void ShowError(const std::exception& e) override {
    WriteConsole(stderr, TopErrorLine(e) + "\n");
    if (gRuntimeDialogs) tdefaultcommander::ShowError(e);
  }
  void PrintText(const std::string& text) override {
    WriteConsole(stdout, text);
    if (gRuntimeDialogs) tdefaultcommander::PrintText(text);
  }
};

tRuntimeCommander gCommander;

// The program as the world sees it: the archive it carries, its fatal messages and its bye.
class tRuntimeServices final : public tProgramServices {
 public:
  // Stand-alone, bye closes the main form (on the GUI thread); hosted, the host ends the run.
  void Bye() override {
    CallInGuiThread([] {
      TexeMain* form = TexeMain::Instance();
      if (!gExeMode || !form) return;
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
};

}  // namespace

Icommander* RuntimeCommander() { return &gCommander; }

void FatalStartupMessage(const std::string& text) {
  // Without dialogs the message already goes to standard error.
  if (gRuntimeDialogs) WriteConsole(stderr, text + "\n");
  ShowMessageLang(text);
  QuickExitProgram(1);
}

void InstallRuntimeServices() {
  // Never destroyed: threads abandoned at program end may still ask them.
  static tRuntimeServices* program = new tRuntimeServices;
  gProgramServices.Install(program);
  gWorldServices.Install(&WorldModel());
  gDefaultCommander.Install(&gCommander);
  InstallLogoWindowServices();
  gMediaServices.Install(&MediaModel());
  gDesktopServices.Install(&QtDesktop());
  gControlServices.Install(&QtControls());
  gTurtleServices.Install(&QtTurtleServices());
  // The clipboard is the one place a program saves to: it is there before any project runs.
  gClipboardService.Install(&QtClipboard());
  gImageServices.Install(&LogoImageServices());
  gScreenPictureServices.Install(&LogoScreenPictureServices());
  if (gRuntimeDialogs) gDialogServices.Install(&QtDialogs());
}

void InitProgramUnits() {
  InitProcesses();
  const std::string program = ExecutablePath();
  if (gExeMode)
    SetExePath(program.empty() ? gProgramArgs[0] : program);
  else
    SetExePath(gProgramArgs.size() > 2 ? gProgramArgs[2] : std::string());
  gArchiveCarrier = ArchiveCarrierFile(ProgramFilePath());
  EnsureArchiveScanned();
}

bool MainWindowPreferredSize(int& width, int& height) { return MainWindowNeededSize(width, height); }
