// What the page benchmarks share: Logo text run as a process of a page while this thread
// serves the GUI thread's event loop and call queue, as the program's GUI thread does.
#pragma once
#include <QCoreApplication>
#include <string>

#include "core/processes/GuiCall.h"
#include "core/processes/Processes.h"
#include "core/values/LogoWord.h"

namespace benchpage {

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
