/*
 * Creates the runtime's main form in the test process and checks what FormCreate does for
 * different program arguments. Each test hands an argument list to TestRunMode, then constructs a
 * TexeMain and calls FormCreate, so the run mode is in place before the form exists. The state
 * between the two is the global gProgramRun, which the fixture clears after each test. Hosted runs
 * are covered here only as refusals.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "app/ExeMain.h"
#include "world/project/Startup.h"

namespace {

// One application for the whole test program, on Qt's offscreen platform.
QApplication& App() {
  // QApplication keeps references to argc and argv for its whole life, so they are static and not
  // locals of the first call.
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class ExeMainTest : public ::testing::Test {
 protected:
  void SetUp() override { App(); }
  void TearDown() override {
    // gProgramRun outlives the fixture; a mode or argument left here would leak into the next
    // test.
    gProgramRun.exeMode = gProgramRun.packageMode = 0;
    gProgramRun.programArgs.clear();
  }
};

TEST_F(ExeMainTest, StandAloneTheFormShowsWithTheProgramsNameAsTitle) {
  TestRunMode({"/bin/true"});
  TexeMain form;
  ASSERT_TRUE(form.FormCreate());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), "true");
  EXPECT_EQ(form.childWindow, nullptr);
}

TEST_F(ExeMainTest, AProgramNotFoundOnDiskGivesAnEmptyTitle) {
  TestRunMode({"/nonexistent/folder/logo-demo.bin"});
  TexeMain form;
  ASSERT_TRUE(form.FormCreate());
  EXPECT_EQ(form.windowTitle(), "");
}

TEST_F(ExeMainTest, HostedWithoutALiveHostWindowTheFormRefuses) {
  const std::vector<std::vector<std::string>> cases = {
      {"prog", "0", "project.lgo"},
      {"prog", "abc", "project.lgo"},
      {"prog", "", "project.lgo"},
      {"prog", "0x400001", ""},
      // Offscreen there is no X server, so no id names a live window.
      {"prog", "0x400001", "project.lgo"},
  };
  for (const auto& args : cases) {
    TestRunMode(args);
    ASSERT_EQ(gProgramRun.exeMode, 0);
    TexeMain form;
    EXPECT_FALSE(form.FormCreate()) << args[1] << " " << args[2];
    EXPECT_FALSE(form.isVisible());
  }
  EXPECT_FALSE(IsLiveX11Window(0x400001));
  EXPECT_FALSE(IsLiveX11Window(0));
}

TEST_F(ExeMainTest, AnAnnouncedLogoWindowFillsTheFormStandAlone) {
  TestRunMode({"/bin/true"});
  TexeMain form;
  ASSERT_TRUE(form.FormCreate());
  form.resize(400, 300);
  auto* child = new QWidget;
  // sendEvent delivers at once, so the event can live on the stack.
  TChildWindowEvent announce(child);
  QApplication::sendEvent(&form, &announce);
  EXPECT_EQ(form.childWindow, child);
  EXPECT_EQ(child->parentWidget(), &form);
  EXPECT_EQ(child->geometry(), QRect(0, 0, form.width(), form.height()));
  form.resize(500, 320);
  // Flushes a resize still queued for the form before the child's geometry is compared.
  QApplication::sendPostedEvents(&form, QEvent::Resize);
  EXPECT_EQ(child->geometry(), QRect(0, 0, form.width(), form.height()));
  // Nil: nothing is announced.
  TChildWindowEvent none(nullptr);
  QApplication::sendEvent(&form, &none);
  EXPECT_EQ(form.childWindow, nullptr);
}

}  // namespace
