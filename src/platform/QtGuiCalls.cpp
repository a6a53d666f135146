#include "platform/QtGuiCalls.h"

#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

namespace {

std::atomic<TQtGuiCalls*> gInstance{nullptr};

}  // namespace

TQtGuiCalls::TQtGuiCalls(QApplication* app) : QObject(app) {
  RegisterGuiThread();
  gInstance.store(this);
  InstallGuiEventLoop(this);
}

TQtGuiCalls::~TQtGuiCalls() {
  InstallGuiEventLoop(nullptr);
  gInstance.store(nullptr);
  UnregisterGuiThread();
}

TQtGuiCalls* TQtGuiCalls::Instance() { return gInstance.load(); }

void TQtGuiCalls::CallQueued() {
  // One posted drain at a time; a drain runs everything queued up to its end.
  if (drainPending_.exchange(true)) return;
  QMetaObject::invokeMethod(
      this, [this] { Drain(); }, Qt::QueuedConnection);
}

void TQtGuiCalls::Drain() {
  drainPending_.store(false);
  DrainGuiCalls();
}

void TQtGuiCalls::WaitUntil(const std::function<bool()>& ready) {
  if (!OnGuiThread() || !QCoreApplication::instance() ||
      QThread::currentThread() != QCoreApplication::instance()->thread()) {
    GuiWaitUntil(ready);
    return;
  }
  for (;;) {
    DrainGuiCalls();
    if (ready()) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Processing events may return at once with nothing to do: let the core wait a slice.
    bool once = false;
    GuiWaitUntil([&] {
      if (once) return true;
      once = true;
      return ready();
    });
    if (ready()) return;
  }
}
