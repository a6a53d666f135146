// The player's tests: the fixture files (written by player_fixtures at build time, see
// PlayerFixtures.h), the one QApplication, and waits that serve Qt's events until a condition
// holds or a generous bound passes.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <functional>
#include <string>

#include "platform/QtGuiCalls.h"
#include "tests/media/player/PlayerFixtures.h"
#include "tests/platform/QtTestApp.h"

namespace playertest {

// The application, with this thread as the GUI thread: the graphs' notices come to it
// through the GUI call queue, which Qt's events serve.
inline QApplication* App() {
  QApplication* app = TestApplication();
  static TQtGuiCalls* calls = new TQtGuiCalls(app);
  (void)calls;
  return app;
}

inline std::string Fixture(const char* name) {
  return std::string(LOGO_PLAYER_FIXTURES_DIR) + "/" + name;
}

// Serves the events until ready() holds; false after the bound.
inline bool WaitFor(const std::function<bool()>& ready, int boundMs = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!ready()) {
    if (clock.elapsed() > boundMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace playertest
