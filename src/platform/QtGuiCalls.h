// The Qt side of the GUI call queue: the main thread becomes the GUI thread, and a call queued
// from another thread schedules a drain on Qt's event loop (nested loops of modal dialogs
// included). Dialog requests of Logo processes run synchronously on the GUI thread.
//
// The queuing thread wakes the event loop through an event counter (eventfd) that a socket
// notifier of the GUI thread watches: nothing made on the queuing thread is handed to the GUI
// thread, and the counter's write and read order the two threads as any checker sees them.
// Only when no counter can be had does a queuing thread post the drain through Qt's event
// queue.
#pragma once
#include <QObject>
#include <atomic>
#include <functional>

#include "core/support/GuiCall.h"

class QApplication;
class QSocketNotifier;

// Constructing it makes the calling thread the GUI thread and Qt's event loop the queue's
// event loop; the program's wiring and the tests make one.
class TQtGuiCalls : public QObject, public tGuiEventLoop {
  Q_OBJECT
 public:
  // Construct on the thread that runs the application's event loop. One at a time.
  explicit TQtGuiCalls(QApplication* app);
  // Runs what is still queued, leaves the queue and forgets the GUI thread.
  ~TQtGuiCalls() override;

  static TQtGuiCalls* Instance();

  // A GUI-thread wait that keeps Qt's events flowing: sleeps in the event loop, so a socket,
  // a timer, a queued call or a wake ends the sleep at once, and processes events and queued
  // calls until ready() answers true (tested again at least every few milliseconds, for
  // what nobody signals). Elsewhere it is GuiWaitUntil.
  static void WaitUntil(const std::function<bool()>& ready);

 private:
  void CallQueued() override;
  void Wake() override;
  void Drain();

  int wakeFd_ = -1;
  QSocketNotifier* wake_ = nullptr;
  std::atomic<bool> drainPending_{false};  // of a posted drain
  std::atomic<int> waiting_{0};            // GUI-thread waits inside the event loop
};
