// What the page benchmarks share: Logo text run as a process of a page while this thread
// serves the GUI thread's event loop and call queue, as the program's GUI thread does.
#pragma once
#include <QCoreApplication>
#include <QWidget>
#include <string>

#include "core/processes/Processes.h"
#include "core/eval/Evaluator.h"
#include "core/support/GuiCall.h"
#include "core/values/LogoWord.h"
#include "screens/LogoPane.h"
#include "tests/screens/PageTestSupport.h"

namespace benchpage {

// Shows the panel at the size, puts a test window "win" on it and makes page p1 there.
inline tlogopage* MakePageOnPanel(QWidget& panel, int width, int height) {
  panel.resize(width, height);
  panel.show();
  tInterpreterLockGuard lock;
  pagetest::MakeTestWindow("win", &panel);
  RunText("new \"Page [name p1 myPlace win]");
  return dynamic_cast<tlogopage*>(
      dynamic_cast<tcontainerobject*>(ObjectModel().mainObject)->LookupChild(InternName("p1")));
}

inline void RunOnPage(tlogoobject* page, const std::string& text) {
  tProcessRef process;
  {
    tInterpreterLockGuard lock;
    process = tLogoprocess::Create("bench", 0, ipLaunch, nullptr, tDoneCallback{}, nullptr,
                                   nullptr, nullptr, page, NewLogoString(text));
  }
  while (!process->finished.load()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    DrainGuiCalls();
  }
  process->WaitEnd();
  QCoreApplication::processEvents();
}

}  // namespace benchpage
