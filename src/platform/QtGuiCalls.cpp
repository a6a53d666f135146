#include "platform/QtGuiCalls.h"

#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include "core/processes/GuiCall.h"
#include "core/processes/Processes.h"
#include "core/services/LogoDialogs.h"

namespace {

std::atomic<TQtGuiCalls*> gInstance{nullptr};

void RunRoutine(void* data) { (*static_cast<const std::function<void()>*>(data))(); }

// The caller (a process) keeps the interpreter lock while the GUI thread runs the dialog.
void DialogHook(const std::function<void()>& routine) {
  MainThreadCall(&RunRoutine, const_cast<std::function<void()>*>(&routine));
}

}  // namespace

TQtGuiCalls::TQtGuiCalls(QApplication* app) : QObject(app) {
  RegisterGuiThread();
  previousDialogHook_ = gDialogThreadHook;
  gDialogThreadHook = &DialogHook;
  gInstance.store(this);
  SetGuiWakeHook(&TQtGuiCalls::WakeHook);
}

TQtGuiCalls::~TQtGuiCalls() {
  SetGuiWakeHook(nullptr);
  gInstance.store(nullptr);
  UnregisterGuiThread();
  if (gDialogThreadHook == &DialogHook) gDialogThreadHook = previousDialogHook_;
}

TQtGuiCalls* TQtGuiCalls::Instance() { return gInstance.load(); }

void TQtGuiCalls::WakeHook() {
  TQtGuiCalls* self = gInstance.load();
  if (!self) return;
  // One posted drain at a time; a drain runs everything queued up to its end.
  if (self->drainPending_.exchange(true)) return;
  QMetaObject::invokeMethod(
      self, [self] { self->Drain(); }, Qt::QueuedConnection);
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
