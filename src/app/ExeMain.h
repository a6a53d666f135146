// The runtime's main form: shown maximised stand-alone, hidden when a host owns the run. It
// drives the two start-up steps and holds the Logo main window once that announces itself:
// stand-alone the window fills the form.
#pragma once
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "platform/WindowMessages.h"

class QWindow;

// The form's own messages, in the numbering of the original's window messages.
constexpr int kStartupStepEvent = QEvent::User + 2;    // step 0 or 1, host window or 0

class TStartupStepEvent : public QEvent {
 public:
  TStartupStepEvent(int aStep, int64_t aHost)
      : QEvent(QEvent::Type(kStartupStepEvent)), step(aStep), host(aHost) {}
  int step;
  int64_t host;
};

class TexeMain : public QWidget {
  Q_OBJECT
 public:
  TexeMain();
  ~TexeMain() override;

  static TexeMain* Instance();

  // The form's creation: false when the hosted parameters do not name a live host window and
  // a project (the program then halts).
  bool FormCreate();

  QPointer<QWidget> childWindow;  // the Logo window, nil until announced
  bool placementAdjusted = false;
  QWindow* hostWindow = nullptr;  // the host's window in the hosted modes

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void WMStartup(int step, int64_t host);
  void StartupStep1(int64_t host);
  void WMChildWindow(QWidget* child);
  void FitChild();
};

// Whether the X server knows a window of that id (false without an X connection).
bool IsLiveX11Window(uint64_t id);
