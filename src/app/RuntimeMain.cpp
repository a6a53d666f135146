// logo-runtime: runs one project. Stand-alone (fewer than two parameters) the project is the
// archive appended to this program; hosted, parameter 1 is the host's X11 window and
// parameter 2 a package or project file. A project in another language starts the program again
// in place with "--restart-after PID PROJECT ... -- PARAMETERS" (Startup.h).
//
// For scripted runs (tests, screenshots) the environment may ask for:
//   LOGO_RUNTIME_NO_DIALOGS=1           messages go to standard error, answered by default;
//                                       choosers are cancelled
//   LOGO_RUNTIME_GRAB=SECONDS:FILE.png  after that many seconds save the main form, with the
//                                       program's windows that lie over it, then end
//   LOGO_RUNTIME_QUIT_AFTER=SECONDS     end after that many seconds: status 1 when an error
//                                       reached the top of a process, else 0
//   LOGO_RUNTIME_MENU=SECONDS:A/B       after that many seconds choose item B of the menu bar's
//                                       menu A, as a click would
#include <QApplication>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPixmap>
#include <QTimer>
#include <elf.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ExeMain.h"
#ifdef LOGO_HAVE_WEB
#include "app/ProgramWebModule.h"
#endif
#include "app/RuntimeServices.h"
#include "app/ServiceWiring.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/services/LogoDialogs.h"
#include "core/services/TurtleServices.h"
#include "platform/ModalDialogDriver.h"
#include "platform/QtGuiCalls.h"
#include "world/media/MediaCache.h"
#include "world/project/Archive.h"
#include "world/project/RuntimeNote.h"
#include "world/project/Startup.h"
#include "world/services/LogoNetServices.h"

// The program's own ELF header, which the linker places at the start of its image.
extern "C" const ElfW(Ehdr) __ehdr_start;

namespace {

// The mark by which logo-pack knows this program for the runtime (RuntimeNote.h), written for
// the assembler, so that no compiler aligns or pads it as it does other data (a sanitizer puts
// red zones around its globals).
static_assert(sizeof(kRuntimeNoteName) == 12 && kRuntimeNoteType == 1 && kRuntimeNoteLayout == 1);
asm(".pushsection .note.logo-runtime, \"a\"\n"
    ".balign 4\n"
    ".long 12, 4, 1\n"  // the name's and the descriptor's sizes, the type
    ".asciz \"LogoRuntime\"\n"
    ".long 1\n"  // the archive layout
    ".popsection");

bool ReadSeconds(const std::string& text, double& seconds) {
  char* end = nullptr;
  seconds = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && !text.empty() && seconds >= 0 && seconds < 86400;
}

// The item of the form's menu bar at the end of the captions' path; null when there is none.
QAction* MenuItemAt(QWidget& form, const QStringList& path) {
  QMenuBar* bar = form.findChild<QMenuBar*>("mainmenu");
  if (!bar || path.isEmpty()) return nullptr;
  QList<QAction*> actions = bar->actions();
  QAction* found = nullptr;
  for (const QString& caption : path) {
    found = nullptr;
    for (QAction* a : actions)
      if (QString(a->text()).remove('&') == caption) found = a;
    if (!found) return nullptr;
    actions = found->menu() ? found->menu()->actions() : QList<QAction*>();
  }
  return found && !found->menu() ? found : nullptr;
}

// A menu item chosen by a scripted run, once the start-up procedure has made the menu bar.
void ScheduleScriptedMenu(TexeMain& form) {
  const char* menu = std::getenv("LOGO_RUNTIME_MENU");
  if (!menu) return;
  const std::string value = menu;
  const size_t colon = value.find(':');
  double seconds = 0;
  if (colon == std::string::npos || !ReadSeconds(value.substr(0, colon), seconds) ||
      colon + 1 >= value.size()) {
    std::fprintf(stderr, "logo-runtime: LOGO_RUNTIME_MENU wants SECONDS:MENU/ITEM\n");
    QuickExitProgram(2);
  }
  const QStringList path = QString::fromLocal8Bit(value.substr(colon + 1).c_str()).split('/');
  QTimer::singleShot(int(seconds * 1000), &form, [&form, path] {
    QAction* item = MenuItemAt(form, path);
    if (!item || !item->isEnabled()) {
      std::fprintf(stderr, "logo-runtime: no menu item %s\n",
                   path.join('/').toLocal8Bit().constData());
      QuickExitProgram(2);
    }
    item->trigger();
  });
}

// The form's picture as the screen shows it: the program's own windows over it (a text box's
// font bar, a player window of its own) painted where they lie.
QPixmap GrabForm(QWidget& form) {
  QPixmap picture = form.grab();
  QPainter painter(&picture);
  const QPoint origin = form.mapToGlobal(QPoint(0, 0));
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = w->windowType();
    if (w == &form || !w->isVisible() || (type != Qt::Tool && type != Qt::Window)) continue;
    painter.drawPixmap(w->mapToGlobal(QPoint(0, 0)) - origin, w->grab());
  }
  return picture;
}

// The scripted end of a run: grab the form and leave.
void ScheduleScriptedEnd(TexeMain& form) {
  if (const char* grab = std::getenv("LOGO_RUNTIME_GRAB")) {
    const std::string value = grab;
    const size_t colon = value.find(':');
    double seconds = 0;
    if (colon == std::string::npos || !ReadSeconds(value.substr(0, colon), seconds) ||
        colon + 1 >= value.size()) {
      std::fprintf(stderr, "logo-runtime: LOGO_RUNTIME_GRAB wants SECONDS:FILE.png\n");
      QuickExitProgram(2);
    }
    const QString file = QString::fromLocal8Bit(value.substr(colon + 1).c_str());
    QTimer::singleShot(int(seconds * 1000), &form, [&form, file] {
      const bool saved = GrabForm(form).save(file, "PNG");
      std::fprintf(stderr, saved ? "logo-runtime: saved %s\n" : "logo-runtime: cannot save %s\n",
                   file.toLocal8Bit().constData());
      QuickExitProgram(saved ? 0 : 1);
    });
  }
  if (const char* quit = std::getenv("LOGO_RUNTIME_QUIT_AFTER")) {
    double seconds = 0;
    if (!ReadSeconds(quit, seconds)) {
      std::fprintf(stderr, "logo-runtime: LOGO_RUNTIME_QUIT_AFTER wants SECONDS\n");
      QuickExitProgram(2);
    }
    // A run in which an error reached the top failed, whatever it did after.
    QTimer::singleShot(int(seconds * 1000), &form,
                       [] { QuickExitProgram(RuntimeErrorShown() ? 1 : 0); });
  }
}

// The name the program was started by, for its own messages.
std::string ProgramName(const char* argv0) {
  const std::string path = argv0 ? argv0 : "logo-runtime";
  return path.substr(path.find_last_of('/') + 1);
}

// Whether nothing was appended to the program's file: it ends where its own ELF image does
// (the section headers' table, or the last segment's bytes), as the runtime is built. A
// packed program is longer, also when its archive is damaged (which its scan reports).
bool NothingAppended() {
  struct stat file {};
  if (::stat(ProgramFilePath().c_str(), &file) != 0) return false;
  const ElfW(Ehdr)& header = __ehdr_start;
  uint64_t end = uint64_t(header.e_shoff) + uint64_t(header.e_shnum) * header.e_shentsize;
  const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(getauxval(AT_PHDR));
  const uint64_t count = getauxval(AT_PHNUM);
  for (uint64_t i = 0; segments && i < count; ++i)
    end = std::max<uint64_t>(end, uint64_t(segments[i].p_offset) + segments[i].p_filesz);
  return uint64_t(file.st_size) == end;
}

// Whether the environment names a screen for Qt: without one its platform plug-in aborts.
bool DisplayNamed() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any library starts: its caches and runtime files are the run's own.
  KeepLibraryFilesPrivate();
  // A run restarted for a project in another language names it before its run mode's line.
  const std::vector<std::string> args =
      ParseRestartArguments(std::vector<std::string>(argv, argv + argc));
  const tRunModeResult mode = TestRunMode(args);
  // What keeps the program from starting is said before Qt starts. The runtime itself,
  // started alone, carries no project: it is what logo-pack copies.
  if (gProgramRun.exeMode && NothingAppended()) {
    const std::string self = ExecutablePath();
    std::fprintf(stderr,
                 "%s: no project is packed into this program. Pack one into a copy of it:\n"
                 "  logo-pack --program %s -o NAME FILE.logo\n"
                 "and run that copy, NAME.\n",
                 ProgramName(argv[0]).c_str(), self.empty() ? "logo-runtime" : self.c_str());
    return 1;
  }
  if (!DisplayNamed()) {
    std::fprintf(stderr,
                 "%s: there is no display to show the program's window on: set DISPLAY to an X "
                 "server's display (DISPLAY=:0), or QT_QPA_PLATFORM=offscreen to run it without "
                 "showing it.\n",
                 ProgramName(argv[0]).c_str());
    return 1;
  }

  // The browser engine, loaded later, shares its drawing contexts with the windows; compiled
  // shaders are not kept on disk (the runtime writes no files).
  PrepareWindowedApplication();
  QApplication app(argc, argv);
  TQtGuiCalls guiCalls(&app);
  const char* noDialogs = std::getenv("LOGO_RUNTIME_NO_DIALOGS");
  SetRuntimeDialogs(!(noDialogs && *noDialogs && std::string(noDialogs) != "0"));
  // Without dialogs every chooser is cancelled as soon as it shows: Esc, as a user's.
  if (!RuntimeDialogs()) {
    SetModalDialogDriver([](QWidget* dialog) {
      QPointer<QWidget> guard(dialog);
      QTimer::singleShot(0, dialog, [guard] {
        if (!guard || !guard->isVisible()) return;
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(guard, &esc);
      });
    });
  }
  InstallRuntimeServices();
#ifdef LOGO_HAVE_WEB
  // The browser engine comes with the first web window.
  WebFormsSlot().Install(NewProgramWebForms());
#endif

  if (mode.newerPackage) {
    std::fprintf(stderr, "%s\n", kNewerPluginMessage);
    MessageDlgIcon(kNewerPluginMessage, kPluginErrorCaption, diStop, Btn(mbOK));
    QuickExitProgram(1);
  }
  InitProgramUnits();
  // Hosted, the form never shows; the run ends when the host closes it.
  if (!gProgramRun.exeMode) app.setQuitOnLastWindowClosed(false);

  TexeMain form;
  if (!form.FormCreate()) {
    form.close();
    QuickExitProgram(1);
  }
  ScheduleScriptedEnd(form);
  ScheduleScriptedMenu(form);
  app.exec();
  // The network's connections close gracefully, what was sent last written out first: a
  // close with unread bytes would reset them. The form has ended, and with it the shape
  // animation. Processes may still run: leave without taking the world down.
  LogoNetServices().EndConnections();
  TurtleServices().StopShapeAnimation();
  QuickExitProgram(0);
}
