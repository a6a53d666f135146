// The world's service interfaces with nothing installed, on the real world: each answers as its
// absent neighbour would (the window layer, the controls, the program).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/services/LogoDialogs.h"
#include "tests/world/MainWorldTestSupport.h"
#include "world/prims/ClockPrims.h"
#include "world/prims/Colours.h"
#include "world/project/Startup.h"
#include "world/services/ControlServices.h"
#include "world/services/ProgramServices.h"
#include "world/services/WindowServices.h"

namespace {

class WorldServicesTest : public MainWorldTest {};

TEST_F(WorldServicesTest, WithoutAWindowLayerCoordinatesAreNotInsideAWindow) {
  tWindowServices& windows = WindowServices();
  int32_t sx = 0, sy = 0;
  treal x = 0, y = 0;
  const std::vector<std::function<void()>> conversions = {
      [&] { windows.LogoToScreen(world_, 1, 2, sx, sy); },
      [&] { windows.ScreenToLogo(world_, 1, 2, x, y); },
      [&] { windows.MousePos(world_, x, y); },
      [&] { windows.SetMousePos(world_, 1, 2); },
      [&] { windows.ClickedPos(world_, sx, sy); },
  };
  for (size_t i = 0; i < conversions.size(); ++i) {
    try {
      conversions[i]();
      ADD_FAILURE() << "conversion " << i << " raised nothing";
    } catch (const eLogoException& e) {
      EXPECT_EQ(e.code, erNotInsideWin) << i;
    }
  }
}

TEST_F(WorldServicesTest, WithoutAWindowLayerTheWorldIsTheMainWindowAndNothingIsTold) {
  tWindowServices& windows = WindowServices();
  // The classic system palette: colour 5 (the window background) is white.
  EXPECT_EQ(windows.SystemColour(5), MakeColour(255, 255, 255));
  EXPECT_EQ(windows.SystemColour(9999), 0u);
  EXPECT_EQ(windows.PageWho(world_), nullptr);
  std::vector<std::string> names;
  EXPECT_FALSE(windows.ZOrderNames(world_, 0, names));
  EXPECT_TRUE(names.empty());
  windows.SetPageTellState(world_, nullptr, nullptr);
  windows.KeyMenuTable(world_, nullptr);
  windows.VoiceMenuPost(world_, 1027, {"hello"});
  windows.StartClearToolButton(world_);
  // No main window until the start-up makes one; then the one it made.
  EXPECT_EQ(windows.CreateMainWindow("mainwindow", 0x400001), nullptr);
  EXPECT_EQ(windows.MainWindow(), nullptr);
  gMainWindowObject = world_;
  EXPECT_EQ(windows.MainWindow(), world_);
  gMainWindowObject = nullptr;
  EXPECT_EQ(windows.CurrentPage(), nullptr);
  windows.NotifyPageListChanged();
  windows.ShowLoadingBanner(true);
  windows.HideLoadingBanner();
  windows.SetBusyCursor(true);
  windows.StartupFinished();
  windows.RegisterPaneClasses();
  windows.RegisterWindowClasses();
}

TEST_F(WorldServicesTest, WithoutAWindowLayerPageEventsRunInTheCallingProcess) {
  const tNameCode event = InternName("onShowPage");
  world_->SetEventHandler(event, tLogoList::CreateFromText("make \"shown 1", false));
  WindowServices().RunEventAndWait(world_, event);
  EXPECT_EQ(Eval(":shown"), "1");
  // The start-up procedure: the world runs it itself, and without one nothing starts.
  WindowServices().RunStartupProcedure(world_);
}

TEST_F(WorldServicesTest, WithoutControlsNoObjectIsATextBox) {
  EXPECT_EQ(ControlServices().TextBoxStream(world_), nullptr);
  ControlServices().InitChoosers();
  Ok("newclass \"main \"box []");
  EXPECT_EQ(Run("printtotextbox \"box"), erNoTextboxName);
}

TEST_F(WorldServicesTest, WithoutTheProgramThereIsNoArchiveAndNoRestart) {
  tProgramServices& program = ProgramServices();
  std::string bytes = "kept";
  EXPECT_FALSE(program.ReadArchiveEntry("*params.txt", bytes));
  EXPECT_EQ(bytes, "kept");
  program.ScanPackage("/nonexistent.qvk");
  EXPECT_FALSE(program.RestartSelf({"logo"}));
  gProgramArgs.clear();
  EXPECT_EQ(program.ProgramPath(), "logo");
  gProgramArgs = {"/opt/logo-runtime", "5"};
  EXPECT_EQ(program.ProgramPath(), "/opt/logo-runtime");
  gProgramArgs.clear();
}

TEST_F(WorldServicesTest, WithoutTheProgramTheClocksAreTheSystems) {
  const uint32_t before = static_cast<uint32_t>(MonotonicMs());
  const uint32_t tick = ProgramServices().TickCount();
  EXPECT_LE(uint32_t(tick - before), 1000u);
  const tLocalDateTime now = ProgramServices().LocalNow();
  EXPECT_GE(now.year, 2024);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_TRUE(now.millisecond >= 0 && now.millisecond < 1000);
}

// bye and a fatal message end the program: without one that closes its form, at once.
TEST(WorldServicesDeathTest, WithoutTheProgramByeEndsAtOnceAndAFatalMessageFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ProgramServices().Bye(), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(ProgramServices().Fatal("FATAL: The file is corrupt "),
              ::testing::ExitedWithCode(1), "FATAL: The file is corrupt");
}

}  // namespace
