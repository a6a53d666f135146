#include "platform/QtGuiCalls.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {

std::atomic<TQtGuiCalls*> gInstance{nullptr};

}  // namespace

TQtGuiCalls::TQtGuiCalls(QApplication* app) : QObject(app) {
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ >= 0) {
    wake_ = new QSocketNotifier(qintptr(wakeFd_), QSocketNotifier::Read, this);
    connect(wake_, &QSocketNotifier::activated, this, [this] { Drain(); });
  }
  RegisterGuiThread();
  gInstance.store(this);
  InstallGuiEventLoop(this);
  // Before the event loop sleeps, having just woken a thread: its answer, if it comes at once,
  // is run without a sleep and a wake.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
      if (GuiSpinForCalls()) Drain();
    });
}

TQtGuiCalls::~TQtGuiCalls() {
  InstallGuiEventLoop(nullptr);
  gInstance.store(nullptr);
  UnregisterGuiThread();
  delete wake_;
  if (wakeFd_ >= 0) close(wakeFd_);
}

TQtGuiCalls* TQtGuiCalls::Instance() { return gInstance.load(); }

void TQtGuiCalls::CallQueued() {
  if (wakeFd_ >= 0) {
    // Never blocks: every drain reads the counter back to 0, far below its limit.
    const uint64_t one = 1;
    if (write(wakeFd_, &one, sizeof one) == ssize_t(sizeof one)) return;
  }
  // One posted drain at a time; a drain runs everything queued up to its end.
  if (drainPending_.exchange(true)) return;
  QMetaObject::invokeMethod(
      this, [this] { Drain(); }, Qt::QueuedConnection);
}

void TQtGuiCalls::Wake() {
  // Only a wait in the event loop needs it. Read by a change of the wait's own count, which
  // is ordered with the wait's count before it tests its condition, so a wake between the
  // test and the sleep is not lost (and the thread sanitizer sees the pairing, as it does not
  // see a fence).
  if (waiting_.fetch_add(0, std::memory_order_seq_cst) == 0 || wakeFd_ < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof one);
}

void TQtGuiCalls::Drain() {
  // Read before draining: a call queued after the read wakes the loop again.
  uint64_t wakes = 0;
  if (wakeFd_ >= 0 && read(wakeFd_, &wakes, sizeof wakes) < 0) wakes = 0;
  drainPending_.store(false);
  DrainGuiCalls();
}

void TQtGuiCalls::WaitUntil(const std::function<bool()>& ready) {
  if (!OnGuiThread() || !QCoreApplication::instance() ||
      QThread::currentThread() != QCoreApplication::instance()->thread()) {
    GuiWaitUntil(ready);
    return;
  }
  TQtGuiCalls* self = Instance();
  struct tWaiting {
    TQtGuiCalls* calls;
    explicit tWaiting(TQtGuiCalls* c) : calls(c) {
      if (calls) calls->waiting_.fetch_add(1, std::memory_order_seq_cst);
    }
    ~tWaiting() {
      if (calls) calls->waiting_.fetch_sub(1, std::memory_order_relaxed);
    }
  } waiting(self);
  // What nobody signals (a flag of a test, a count) is seen within the slice.
  QTimer slice;
  slice.start(kGuiWaitSlice);
  for (;;) {
    DrainGuiCalls();
    if (ready()) return;
    if (GuiSpinForCalls()) continue;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}
