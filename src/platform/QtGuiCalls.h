// The Qt side of the GUI call queue: the main thread becomes the GUI thread, and a call queued
// from another thread schedules a drain on Qt's event loop (nested loops of modal dialogs
// included). Dialog requests of Logo processes run synchronously on the GUI thread.
#pragma once
#include <QObject>
#include <atomic>
#include <functional>

#include "core/processes/GuiCall.h"

class QApplication;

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

  // A GUI-thread wait that keeps Qt's events flowing: processes events and queued calls until
  // ready() answers true. Elsewhere it is GuiWaitUntil.
  static void WaitUntil(const std::function<bool()>& ready);

 private:
  void CallQueued() override;
  void Drain();

  std::atomic<bool> drainPending_{false};
};
