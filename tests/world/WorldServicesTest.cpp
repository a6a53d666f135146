// The world's service interfaces with nothing installed, on the real world: each answers as its
// absent neighbour would (the window layer, the controls, the program, the media engines, the
// desktop).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/services/LogoDialogs.h"
#include "tests/world/MainWorldTestSupport.h"
#include "world/prims/ClockPrims.h"
#include "world/prims/Colours.h"
#include "world/project/Startup.h"
#include "core/processes/Processes.h"
#include "world/prims/LMenuItems.h"
#include "world/services/ControlServices.h"
#include "world/services/DesktopServices.h"
#include "world/services/MediaEngines.h"
#include "world/services/ProgramServices.h"
#include "world/services/WindowServices.h"

namespace {

// Adds nothing to the main-world fixture; its own name gathers these tests in one suite, and
// world_ comes from the base.
class WorldServicesTest : public MainWorldTest {};

TEST_F(WorldServicesTest, WithoutAWindowLayerCoordinatesAreNotInsideAWindow) {
  tWindowServices& windows = WindowServices();
  int32_t sx = 0, sy = 0;
  treal x = 0, y = 0;
  // The four calls are wrapped as lambdas so that one loop can check them alike; the index printed
  // with a failure tells which of them it was.
  const std::vector<std::function<void()>> conversions = {
      [&] { windows.LogoToScreen(world_, 1, 2, sx, sy); },
      [&] { windows.ScreenToLogo(world_, 1, 2, x, y); },
      [&] { windows.MousePos(world_, x, y); },
      [&] { windows.SetMousePos(world_, 1, 2); },
  };
  for (size_t i = 0; i < conversions.size(); ++i) {
    try {
      conversions[i]();
      // Reached only when the call came back without raising. ADD_FAILURE records that and lets
      // the loop go on, so the remaining conversions are still checked.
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
  // An index the palette does not have answers 0 instead of raising.
  EXPECT_EQ(windows.SystemColour(9999), 0u);
  EXPECT_EQ(windows.PageWho(world_), nullptr);
  std::vector<std::string> names;
  EXPECT_FALSE(windows.ZOrderNames(world_, 0, names));
  EXPECT_TRUE(names.empty());
  // These calls return nothing to compare. What is tested is that they come back without raising,
  // even when the page or the menu table is null.
  windows.SetPageTellState(world_, nullptr, nullptr);
  windows.KeyMenuTable(world_, nullptr);
  windows.VoiceMenuPost(world_, 1027, {"hello"});
  windows.StartClearToolButton(world_);
  windows.SetVoiceMenusPaused(true);
  windows.ResetPaintCount();
  EXPECT_EQ(windows.PaintCount(), 0);
  windows.EndFloatingPicture(true);
  // No main window until the start-up makes one; then the one it made.
  EXPECT_EQ(windows.CreateMainWindow("mainwindow", 0x400001), nullptr);
  EXPECT_EQ(windows.MainWindow(), nullptr);
  // MainWindow follows this field: null while the field is null, world_ once it is set.
  StartupState().mainWindowObject = world_;
  EXPECT_EQ(windows.MainWindow(), world_);
  // The start-up state is not part of the fixture, so the pointer is taken out again here; left
  // in, it would still name this test's world in whatever runs next.
  StartupState().mainWindowObject = nullptr;
  EXPECT_EQ(windows.CurrentPage(), nullptr);
  windows.NotifyPageListChanged();
  windows.FitMainWindowToPages();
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
  // The handler leaves its trace in a variable. Reading 1 from it straight afterwards shows that
  // the handler had finished before the call returned.
  WindowServices().RunEventAndWait(world_, event);
  EXPECT_EQ(Eval(":shown"), "1");
  // The start-up procedure: the world runs it itself, and without one nothing starts.
  WindowServices().RunStartupProcedure(world_);
}

TEST_F(WorldServicesTest, NoToolButtonIsNoOneShotAndTakesNoDown) {
  // A tool button answers through its properties (the controls' tests); nil through nothing.
  tWindowServices& windows = WindowServices();
  EXPECT_FALSE(windows.ToolIsOneShot(nullptr));
  windows.SetToolDown(nullptr, true);
  // An object that is no tool button gets the same answer as null.
  EXPECT_FALSE(windows.ToolIsOneShot(world_));
}

TEST_F(WorldServicesTest, WithoutControlsNoObjectIsATextBox) {
  EXPECT_EQ(ControlServices().TextBoxStream(world_), nullptr);
  ControlServices().InitChoosers();
  ControlServices().RegisterControlClasses();
  // The object is made first, so the error below arises for a name that does exist but belongs to
  // no text box.
  Ok("newclass \"main \"box []");
  EXPECT_EQ(Run("printtotextbox \"box"), erNoTextboxName);
}

TEST_F(WorldServicesTest, WithoutControlsEveryChooserIsCancelledAndNoMenuShows) {
  tControlServices& controls = ControlServices();
  // The text starts with a value of its own, so a chooser that wrote to it before giving up would
  // be noticed at the end. The colour 5 below serves the same purpose.
  std::string text = "kept";
  // This chooser answers kChooserNone, where the others answer kChooserCancelled; callers can tell
  // the two apart.
  EXPECT_EQ(controls.ChooseInputs("forward", text), kChooserNone);
  EXPECT_EQ(controls.PickCommand(text), kChooserCancelled);
  EXPECT_EQ(controls.ChoosePen(tPenChooser::lineWidth, 3, text), kChooserCancelled);
  EXPECT_EQ(controls.ChooseVoice({"a"}, text), kChooserCancelled);
  EXPECT_EQ(controls.ComposeMelody(text), kChooserCancelled);
  EXPECT_EQ(text, "kept");
  tColour colour = 5;
  EXPECT_FALSE(controls.ChooseColour(colour));
  EXPECT_EQ(colour, 5u);
  EXPECT_EQ(controls.ShowPopupMenu(tMenuModel{}, 1, 2), nullptr);
}

TEST_F(WorldServicesTest, WithoutEnginesThereIsSilenceAndEveryMediaCommandFails) {
  EXPECT_FALSE(MidiOut().Open());
  tFinishedEvent finished = NewFinishedEvent();
  WavePlayer().Play("a.wav", finished);
  // The event has to be set although nothing was played: a caller that waits for the end of the
  // sound would otherwise wait for an event that never comes.
  EXPECT_TRUE(finished->IsSet());
  tMciService& mci = MciService();
  // Starts filled so that the empty reply after Send shows it was cleared, not merely left alone.
  std::string reply = "x";
  EXPECT_EQ(mci.DeviceForFile("song.mid"), "");
  // Nonzero means failure for the media commands. Only that is checked, not a particular code.
  EXPECT_NE(mci.Send("play a", reply, false), 0);
  EXPECT_EQ(reply, "");
  EXPECT_NE(mci.OpenAlias("a.avi", "v", reply), 0);
  int32_t id = 9;
  EXPECT_NE(mci.OpenWindow(tMciWindowRequest{}, id), 0);
  EXPECT_NE(mci.Close("v"), 0);
  EXPECT_NE(mci.PlayFile("a.mid", "sequencer", NewFinishedEvent()), 0);
  EXPECT_EQ(mci.ErrorText(1), "");
  // Create needs a receiver for the speech events; empty bodies will do, as no speech starts here.
  struct tNoEvents : tSpeechEvents {
    void AudioStarted() override {}
    void AudioEnded() override {}
  } events;
  EXPECT_FALSE(SpeechEngine().Create(events));
  EXPECT_TRUE(SpeechEngine().Voices().empty());
  EXPECT_FALSE(SpeechEngine().Speak("hello"));
}

TEST_F(WorldServicesTest, WithoutADesktopThePointerRestsAndNothingOpens) {
  tDesktopServices& desktop = DesktopServices();
  // Both start away from 0, so the zeros below must have been written by PointerPos.
  int32_t x = 5, y = 5;
  desktop.PointerPos(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(desktop.SystemMetric(0), 0);
  EXPECT_FALSE(desktop.SetCustomCursor(tPicturePixels{}, true));
  EXPECT_TRUE(desktop.ActiveJoysticks().empty());
  EXPECT_FALSE(desktop.OpenUrl("http://example.org"));
}

TEST_F(WorldServicesTest, WithoutTheProgramSoundWaitsUseTheSystemsEventsAndThreads) {
  tLogoEvent set(true), unset(false);
  // The answer is a position in the list: the event already set stands second, so 1. With the
  // unset event alone and a wait of 0 there is none to name, so -1.
  EXPECT_EQ(ProgramServices().WaitForEvents({&unset, &set}, -1), 1);
  EXPECT_EQ(ProgramServices().WaitForEvents({&unset}, 0), -1);
  // Shared: the helper thread may still be inside Set when the wait returns.
  auto ran = std::make_shared<tLogoEvent>(false);
  ProgramServices().RunLater(0, [ran] { ran->Set(); });
  // The limit is only there to make a thread that never runs fail the test instead of hanging it;
  // normally the wait ends as soon as the event is set.
  EXPECT_TRUE(ran->WaitFor(60000));
}

TEST_F(WorldServicesTest, WithoutTheProgramThereIsNoArchiveAndNoRestart) {
  tProgramServices& program = ProgramServices();
  std::string bytes = "kept";
  EXPECT_FALSE(program.ReadArchiveEntry("*params.txt", bytes));
  EXPECT_EQ(bytes, "kept");
  program.ScanPackage("/nonexistent.qvk");
  EXPECT_FALSE(program.RestartSelf({"logo"}));
  // ProgramPath takes the first program argument and falls back to a plain name when there are
  // none. The arguments are global, so they are emptied before the first check and again at the
  // end.
  gProgramRun.programArgs.clear();
  EXPECT_EQ(program.ProgramPath(), "logo");
  gProgramRun.programArgs = {"/opt/logo-runtime", "5"};
  EXPECT_EQ(program.ProgramPath(), "/opt/logo-runtime");
  gProgramRun.programArgs.clear();
}

TEST_F(WorldServicesTest, WithoutTheProgramTheClocksAreTheSystems) {
  const uint32_t before = static_cast<uint32_t>(MonotonicMs());
  const uint32_t tick = ProgramServices().TickCount();
  // The unsigned difference stays right when the 32-bit count wraps between the two readings: from
  // 4294967290 to 4 it gives 10. A tick earlier than the first reading would give a huge number
  // and fail.
  EXPECT_LE(uint32_t(tick - before), 1000u);
  const tLocalDateTime now = ProgramServices().LocalNow();
  EXPECT_GE(now.year, 2024);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_TRUE(now.millisecond >= 0 && now.millisecond < 1000);
}

// bye and a fatal message end the program: without one that closes its form, at once.
TEST(WorldServicesDeathTest, WithoutTheProgramByeEndsAtOnceAndAFatalMessageFails) {
  // In this style the child process starts the test program afresh instead of going on from a bare
  // fork, which matters when other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ProgramServices().Bye(), ::testing::ExitedWithCode(0), "");
  // The expected text is matched as a pattern anywhere in the error output, so the message's
  // trailing space need not appear in it.
  EXPECT_EXIT(ProgramServices().Fatal("FATAL: The file is corrupt "),
              ::testing::ExitedWithCode(1), "FATAL: The file is corrupt");
}

}  // namespace
