// The main form and its two start-up steps.
#include "app/ExeMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/RuntimeServices.h"
#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/processes/Processes.h"
#include "core/services/LogoDialogs.h"
#include "platform/CodePage.h"
#include "world/project/Startup.h"

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define LOGO_HAVE_XCB 1
#endif

// Asks the server for the window's attributes and waits for the answer; an error or no reply means
// the window does not exist. A build without the xcb header answers false for every id, so
// FormCreate then refuses every hosted start.
bool IsLiveX11Window(uint64_t id) {
#ifdef LOGO_HAVE_XCB
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  // X window ids have 32 bits. Without the upper bound the cast below would cut 0x100000001 down
  // to 1 and test another window.
  if (!connection || id == 0 || id > 0xFFFFFFFFull) return false;
  xcb_get_window_attributes_cookie_t cookie =
      xcb_get_window_attributes(connection, xcb_window_t(id));
  xcb_generic_error_t* error = nullptr;
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(connection, cookie, &error);
  const bool live = reply != nullptr && error == nullptr;
  // xcb hands over the reply and the error as malloc'd blocks that the caller frees; whichever is
  // null is harmless to free.
  free(reply);
  free(error);
  return live;
#else
  (void)id;
  return false;
#endif
}

TexeMain::TexeMain() {
  RuntimeMainForm() = this;
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(640, 480);
}

TexeMain::~TexeMain() {
  // Clears the slot only while it still points here, so a form registered later keeps its place.
  if (RuntimeMainForm() == this) RuntimeMainForm() = nullptr;
}

TexeMain* TexeMain::Instance() { return RuntimeMainForm(); }

namespace {
// A hosted run that cannot start says why, in one line, before it ends.
bool RefuseHostedStart(const std::string& why) {
  std::fprintf(stderr, "logo-runtime: %s\n", why.c_str());
  return false;
}
}  // namespace

// Hosted, the parameters are checked in order (window id, live window, project path, readable
// regular file) and the first failure ends the start with one line on standard error. On success
// either mode only queues step 0; the start-up itself runs from event() once events are processed.
bool TexeMain::FormCreate() {
  childWindow = nullptr;
  if (!gProgramRun.exeMode) {
    uint64_t id = 0;
    const std::string param1 =
        gProgramRun.programArgs.size() > 1 ? gProgramRun.programArgs[1] : std::string();
    const std::string param2 =
        gProgramRun.programArgs.size() > 2 ? gProgramRun.programArgs[2] : std::string();
    if (!ParseWindowId(param1, id))
      return RefuseHostedStart("\"" + EchoedText(param1, tEchoedKind::utf8) +
                               "\" is not a window id");
    if (!IsLiveX11Window(id)) return RefuseHostedStart("no window " + param1 + " to run in");
    if (param2.empty()) return RefuseHostedStart("no package or project file named");
    struct stat file;
    if (::stat(param2.c_str(), &file) != 0 || ::access(param2.c_str(), R_OK) != 0) {
      // errno is read into a string at once, because building the message below may call functions
      // that change it.
      const std::string why = std::strerror(errno);
      return RefuseHostedStart("cannot open " + EchoedText(param2, tEchoedKind::utf8) + ": " + why);
    }
    if (!S_ISREG(file.st_mode))
      return RefuseHostedStart("cannot open " + EchoedText(param2, tEchoedKind::utf8) +
                               ": not a file");
    // The host's window owns the run; the form itself stays hidden.
    hostWindow = QWindow::fromWinId(WId(id));
    // Qt owns a posted event and deletes it after delivery, so nothing here frees it.
    QCoreApplication::postEvent(this, new TStartupStepEvent(0, int64_t(id)));
    return true;
  }
  const QFileInfo program(QString::fromLocal8Bit(
      gProgramRun.programArgs.empty() ? "" : gProgramRun.programArgs[0].c_str()));
  // completeBaseName drops only the last suffix: "my.game.bin" gives "my.game". If the first
  // argument names no existing file, the title stays empty.
  const QString title = program.exists() ? program.completeBaseName() : QString();
  QApplication::setApplicationDisplayName(QString());
  QApplication::setApplicationName(title);
  ApplicationTitle() = title.toStdString();
  setWindowTitle(title);
  show();
  QCoreApplication::postEvent(this, new TStartupStepEvent(0, 0));
  return true;
}

bool TexeMain::event(QEvent* e) {
  if (e->type() == QEvent::Type(kStartupStepEvent)) {
    auto* step = static_cast<TStartupStepEvent*>(e);
    WMStartup(step->step, step->host);
    return true;
  }
  if (e->type() == QEvent::Type(kChildWindowEvent)) {
    WMChildWindow(static_cast<TChildWindowEvent*>(e)->child);
    return true;
  }
  // Activating the form passes the focus on to the Logo window; the event still goes to QWidget
  // below.
  if (e->type() == QEvent::WindowActivate && childWindow) childWindow->setFocus();
  return QWidget::event(e);
}

void TexeMain::WMStartup(int step, int64_t host) {
  if (step == 0) {
    if (gProgramRun.exeMode) {
      // Without a window manager a maximised window keeps its size; take the screen's.
      if (QScreen* s = screen()) setGeometry(s->availableGeometry());
      showMaximized();
    } else {
      hide();
    }
    // Step 1 is queued instead of called, so control returns to the event loop between showing the
    // form and loading the language.
    QCoreApplication::postEvent(this, new TStartupStepEvent(1, host));
    return;
  }
  StartupStep1(host);
}

// The order matters: the language must be loaded before getStr can supply its charset, and the
// main window object exists before the main process starts.
void TexeMain::StartupStep1(int64_t host) {
  const std::string projectName = StartupProjectName();
  std::string language;
  if (!StartupLoadLanguage(projectName, language))
    FatalStartupMessage(LanguageNotAvailableText(language));
  // The language's text reaches the windows in its own code page.
  SetCodePage(CodePageOfCharset(getStr("system", "HTMLcharset", false)));
  ReadStartupRunFlags();
  InitLogoUnits();
  {
    // The interpreter lock covers only the creation of the window object. It is released before
    // processEvents, so handlers run there do not find it held by this block.
    tInterpreterLockGuard lock;
    // A host of 0 means stand-alone, where this form's own window id serves instead.
    CreateMainWindowObject(host ? host : int64_t(winId()));
  }
  QCoreApplication::processEvents();
  StartMainProcess(projectName, RuntimeCommander());
}

void TexeMain::WMChildWindow(QWidget* child) {
  childWindow = child;
  if (!child) return;
  if (gProgramRun.exeMode) {
    // setParent hides a widget, so the child needs the show() below even if it was visible before.
    // Hosted, the child keeps its parent and only gets the focus.
    child->setParent(this);
    FitChild();
    child->show();
  }
  child->setFocus();
}

void TexeMain::FitChild() {
  // childWindow is a QPointer and turns null when the widget is destroyed, so a later resize does
  // nothing.
  if (childWindow) childWindow->setGeometry(0, 0, width(), height());
}

void TexeMain::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FitChild();
}

void TexeMain::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange || placementAdjusted || !gProgramRun.exeMode) return;
  auto* change = static_cast<QWindowStateChangeEvent*>(e);
  // Restored from maximised for the first time: the main window's preferred size plus the
  // frame, inside the screen.
  if (!(change->oldState() & Qt::WindowMaximized) || (windowState() & Qt::WindowMaximized)) return;
  int w = 0, h = 0;
  // The one-time flag is set only after a size is known; if there is none yet, the next restore
  // from maximised tries again.
  if (!MainWindowPreferredSize(w, h)) return;
  placementAdjusted = true;
  const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, w, h);
  const int frameW = frameGeometry().width() - geometry().width();
  const int frameH = frameGeometry().height() - geometry().height();
  // With a preferred width of 800, a frame of 8 and a screen 1920 wide, w becomes 812; a larger
  // sum is cut to the screen.
  w = std::min(w + frameW + 4, screen.width());
  h = std::min(h + frameH + 4, screen.height());
  QRect r(geometry().topLeft(), QSize(w, h));
  // Right and bottom are corrected first, left and top last, so the top left corner has the final
  // say. On a screen of x 0 to 1919, a width of 812 at x = 1500 ends at 2311 and is moved back to
  // start at 1108.
  if (r.right() > screen.right()) r.moveRight(screen.right());
  if (r.bottom() > screen.bottom()) r.moveBottom(screen.bottom());
  if (r.left() < screen.left()) r.moveLeft(screen.left());
  if (r.top() < screen.top()) r.moveTop(screen.top());
  setGeometry(r);
}

void TexeMain::closeEvent(QCloseEvent* e) {
  // Forgetting the child first keeps later activation and resize events from reaching it.
  if (gProgramRun.exeMode) childWindow = nullptr;
  QWidget::closeEvent(e);
  QCoreApplication::quit();
}
