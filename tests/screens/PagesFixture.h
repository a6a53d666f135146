// The fixture of the page tests: the real world with the Page and Pane classes, a test window
// "win" whose panel parents the pages' screens, and the window layer of pages and panes. The
// test thread is the GUI thread and runs Logo text as a process would, holding the interpreter
// lock; the processes the pages start (events, voice commands, ends asked for by the GUI) run
// while the test waits for them.
#pragma once
#include <gtest/gtest.h>

#include <QWidget>

#include "core/processes/Processes.h"
#include "core/support/GuiCall.h"
#include "tests/screens/PageTestSupport.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/world/MainWorldTestSupport.h"

namespace pagetest {

// The errors a process reports.
class tErrorCommander : public Icommander {
 public:
  void ShowError(const std::exception& e) override {
    if (auto* logo = dynamic_cast<const eLogoException*>(&e)) codes.push_back(logo->code);
  }
  void PrintText(const std::string&) override {}
  void ShowStatus(const std::string&) override {}
  void ReadLine(int, std::string&, void (*)(tlogoobject*), tlogoobject*) override {}
  void ClearText() override {}
  bool HidesProgress() override { return true; }
  void AbortInput() override {}
  std::vector<int> codes;  // written by the process, read once it ended
};

}  // namespace pagetest

class PagesTest : public MainWorldTest {
 protected:
  void BeforeWorld() override {
    TestApp();
    InitProcesses();
    RegisterGuiThread();
    gInterpreterLock.Enter();
    before_ = InstallWindowServices(&layer_);
  }
  void SetUp() override {
    MainWorldTest::SetUp();
    RegisterPaneClasses();
    panel_ = new QWidget;
    panel_->resize(900, 600);
    window_ = pagetest::MakeTestWindow("win", panel_);
  }
  void TearDown() override {
    WaitForProcesses();
    MainWorldTest::TearDown();
    InstallWindowServices(before_);
    gInterpreterLock.LeaveAll();
    UnregisterGuiThread();
    delete panel_;
  }

  // Lets every process started so far run to its end.
  void WaitForProcesses() {
    const int32_t levels = gInterpreterLock.LeaveAll();
    GuiWaitUntil([] { return AllThreads().Count() == 0; });
    ReapEndedProcesses();
    gInterpreterLock.EnterLevels(levels);
  }

  // A page of the window, made from the world (so its name is found from there).
  tlogopage* NewPage(const std::string& name, const std::string& params = "") {
    Ok("new \"Page [name " + name + " myPlace win " + params + "]");
    return dynamic_cast<tlogopage*>(Obj(name));
  }
  tlogopane* NewPane(const std::string& name, const std::string& place,
                     const std::string& params = "") {
    Ok("new \"Pane [name " + name + " myPlace " + place + " " + params + "]");
    return dynamic_cast<tlogopane*>(Obj(name));
  }
  // The text a Logo expression gives when asked of an object.
  static std::string Ask(const std::string& who, const std::string& expression) {
    return Eval("ask \"" + who + " [" + expression + "]");
  }
  static int AskRun(const std::string& who, const std::string& instructions) {
    return Run("ask \"" + who + " [" + instructions + "]");
  }

  pagetest::tRecordingPaneServices layer_;
  tWindowServices* before_ = nullptr;
  QWidget* panel_ = nullptr;
  pagetest::tTestWindow* window_ = nullptr;
};
