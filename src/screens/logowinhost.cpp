#include "screens/logowinhost.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QThread>
#include <QWindow>
#include <chrono>

#include "core/processes/Processes.h"
#include "core/services/TurtleServices.h"
#include "core/support/GuiCall.h"
#include "platform/ModalDialogDriver.h"
#include "world/objects/Container.h"
#include "world/project/Startup.h"

namespace {

// How long a close waits for the processes it stopped: one that does not end by then is left
// to the program's quick exit.
constexpr auto kCloseJoinBound = std::chrono::seconds(5);
constexpr int kForegroundCheckMs = 3000;

// X11 has no window without size: a side of 1 is a host that has not laid itself out yet.
bool SizeKnown(int width, int height) { return width > 1 && height > 1; }

}  // namespace

tLogoPluginWindow::tLogoPluginWindow(const QString& title, tLogoWindowParams* params,
                                     std::shared_ptr<tLogoKeyboard> keyboard, uint32_t host)
    : TLogoWinCtl(title, params, std::move(keyboard), nullptr), host_(host) {
  setObjectName("LogoPluginWindow");
  // No border, no border icons: the host's window is the frame.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  int width = 0, height = 0;
  const bool hosted = host && HostWindowsAvailable() && HostWindowSize(host, width, height);
  if (hosted) {
    hostWindow_ = QWindow::fromWinId(WId(host));
    setAttribute(Qt::WA_NativeWindow);
    own_ = uint32_t(winId());
    windowHandle()->setParent(hostWindow_);
    waiting_ = !SizeKnown(width, height);
  }
  if (hosted && !waiting_)
    setGeometry(0, 0, width, height);
  else
    move(0, 0);
  show();
  if (!hosted) return;
  ListenToHost(own_, host_, this);
  if (!waiting_) {
    Announce();
  } else if (HostWindowSize(host_, width, height)) {
    // The host may have taken its size between the first look and the listening.
    HostResized(width, height);
  }
  connect(&foreground_, &QTimer::timeout, this, [this] { ForegroundCheck(); });
  foreground_.start(kForegroundCheckMs);
}

tLogoPluginWindow::~tLogoPluginWindow() {
  foreground_.stop();
  if (own_) ListenToHost(own_, 0, nullptr);
  printMap_.Release();
  // The host's window stays as Qt knows it: it parents the form's native window, which goes
  // with the form.
}

void tLogoPluginWindow::Announce() {
  announced_ = true;
  SendHostMessage(host_, tHostMessage::childWindow, own_);
}

void tLogoPluginWindow::HostResized(int width, int height) {
  if (!waiting_ || !SizeKnown(width, height)) return;
  waiting_ = false;
  resize(width, height);
  Announce();
}

void tLogoPluginWindow::resizeEvent(QResizeEvent* e) {
  TLogoWinCtl::resizeEvent(e);
  // Once the form stands in the host, its size is the host's window's; the screen's root
  // window takes no size from anyone.
  if (!announced_ || IsRootWindow(host_)) return;
  const QSize size = frameGeometry().size();
  int width = 0, height = 0;
  if (HostWindowSize(host_, width, height) && width == size.width() && height == size.height())
    return;
  ResizeHostWindow(host_, size.width(), size.height());
}

void tLogoPluginWindow::ForegroundCheck() {
  if (IsWindowWithin(FocusWindow(), own_)) return;
  const uint32_t top = TopLevelOf(own_);
  if (top && top == ActiveTopLevelWindow()) FocusHostedWindow(own_);
}

void tLogoPluginWindow::HostRequest(const tHostRequest& request) {
  uint32_t answer = 0;
  switch (request.message) {
    case tHostMessage::close:
      answer = WMHostClose(request.wParam);
      break;
    case tHostMessage::printMap:
      answer = WMHostPrintMap();
      break;
    case tHostMessage::releasePrintMap:
      answer = WMHostReleasePrintMap();
      break;
    default:
      return;
  }
  SendHostAnswer(request, answer, own_, host_);
}

uint32_t tLogoPluginWindow::WMHostClose(uint32_t wParam) {
  const bool loadingShown = !LoadingPanel()->isHidden();
  if (wParam == 1 && (loadingShown || !ProjectLoaded())) {
    if (loadingShown) AllThreads().StopOthers();
    return 1;
  }
  // From now on nothing frees Logo objects; every process stops, and those holding the
  // interpreter lock are waited for, with a bound, while the GUI thread serves their calls.
  // A dialog or menu a process waits for closes as cancelled, and so does one it asks for
  // meanwhile. Asked inside a modal loop (a message box's), the process waiting for it goes on
  // only once this returns: the form goes without the wait.
  Containers().hostAskedToClose = true;
  AllThreads().StopOthers();
  CloseModalDialogs();
  const bool insideModalLoop = QThread::currentThread()->loopLevel() > 1;
  const auto until = std::chrono::steady_clock::now() + kCloseJoinBound;
  if (!insideModalLoop)
    GuiWaitUntil(
        [&] { return AllThreads().Count() == 0 || std::chrono::steady_clock::now() >= until; });
  TurtleServices().StopShapeAnimation();
  // The form goes once the answer is out; hosted, the program ends with it.
  deleteLater();
  return 0;
}

uint32_t tLogoPluginWindow::WMHostPrintMap() {
  if (printMap_.Published() || width() < 1 || height() < 1) return 0;
  QImage picture(size(), QImage::Format_RGB32);
  if (picture.isNull()) return 0;
  picture.fill(palette().color(QPalette::Window));
  {
    QPainter painter(&picture);
    render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
  }
  return printMap_.Publish(picture);
}

uint32_t tLogoPluginWindow::WMHostReleasePrintMap() {
  printMap_.Release();
  return 0;
}
