// The main window made as at start-up in a holder widget (offscreen), with the real window
// layer and the main form's keyboard: the fixture of tests that need the main window and its
// form. The test thread is the GUI thread and holds the interpreter lock, leaving it while it
// waits for processes.
#pragma once
#include <gtest/gtest.h>

#include <QWidget>
#include <chrono>

#include "core/processes/Processes.h"
#include "core/support/GuiCall.h"
#include "platform/WindowMessages.h"
#include "screens/LogoPane.h"
#include "screens/Lwindows.h"
#include "screens/LwindowsServices.h"
#include "screens/logowin.h"
#include "screens/logowinkeys.h"
#include "tests/screens/MainWindowHolder.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/world/MainWorldTestSupport.h"
#include "world/project/Startup.h"

class MainWindowTest : public MainWorldTest {
 protected:
  void BeforeWorld() override {
    TestApp();
    InitProcesses();
    RegisterGuiThread();
    gInterpreterLock.Enter();
    before_ = InstallWindowServices(&LogoWindowServices());
    keyboardBefore_ = gKeyboardServices.Install(&MainFormKeyboard());
  }
  void SetUp() override {
    MainWorldTest::SetUp();
    RegisterPaneClasses();
    RegisterWindowClasses();
    main_ = MakeHeldMainWindow(holder_);
    ASSERT_NE(main_, nullptr);
  }
  void TearDown() override {
    WaitForProcesses();
    MainWorldTest::TearDown();
    StartupState().mainWindowObject = nullptr;
    gKeyboardServices.Install(keyboardBefore_);
    InstallWindowServices(before_);
    gInterpreterLock.LeaveAll();
    UnregisterGuiThread();
    delete holder_;
  }

  void WaitForProcesses() {
    const int32_t levels = gInterpreterLock.LeaveAll();
    GuiWaitUntil([] { return AllThreads().Count() == 0 && AllKeyMenusIdle(); });
    ReapEndedProcesses();
    gInterpreterLock.EnterLevels(levels);
  }
  // Lets the processes run for a while, the lock given away.
  void LetRun(int ms) {
    const int32_t levels = gInterpreterLock.LeaveAll();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    GuiWaitUntil([&] { return std::chrono::steady_clock::now() >= until; });
    gInterpreterLock.EnterLevels(levels);
  }
  // Runs Logo text as the main window, as the project's top-level lines do.
  void InWindow(const std::string& text) { Ok("ask \"" + main_->name + " [" + text + "]"); }
  std::string EvalInWindow(const std::string& text) {
    return Eval("ask \"" + main_->name + " [" + text + "]");
  }
  TLogoWinCtl* Form() const { return main_->params->Form(); }

  tWindowServices* before_ = nullptr;
  tKeyboardServices* keyboardBefore_ = nullptr;
  tHolder* holder_ = nullptr;
  tSplitwindow* main_ = nullptr;
};
