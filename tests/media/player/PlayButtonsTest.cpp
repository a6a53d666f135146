// The transport bar offscreen: which click calls which callback in each look of the buttons,
// the mute button's toggle, and the timer's run-on after the media stops.
#include "media/player/PlayButtons.h"

#include <climits>
#include <string>

#include "media/lSlider.h"
#include "tests/media/player/PlayerTestSupport.h"

namespace {

using playertest::App;
using playertest::WaitFor;

// Drives the transport bar by calling its click methods directly and watching callbacks, button
// states and the timer. A look, meaning which button is down, decides whether a click is passed
// on, so the click test sets one with Apply before clicking. The timer tests need Qt's events to
// run and therefore wait with WaitFor until a condition holds. The run-on counter lets the timer
// go on for some ticks although Play is up.
enum class tLook { playing, paused, stopped, none };

struct tClickCase {
  tLook look;
  const char* button;     // "play", "pause" or "stop"
  const char* called;     // the callback called, "" for none
  const char* wasDown;    // the button handed to it
};

void Apply(TPlayButtons& bar, tLook look) {
  switch (look) {
    case tLook::playing: bar.ShowPlaying(); break;
    case tLook::paused: bar.ShowPaused(); break;
    case tLook::stopped: bar.ShowStopped(); break;
    // No Show method leaves all three buttons up, so this look is made by showing playing and then
    // releasing Play by hand.
    case tLook::none:
      bar.ShowPlaying();
      bar.PlayButton()->SetDown(false);
      break;
  }
}

// Pointers are turned into names so that a failure reads clearly. A null or foreign button gives
// "?", which no case expects.
const char* NameOf(TPlayButtons& bar, TPlayToolButton* b) {
  if (b == bar.PlayButton()) return "play";
  if (b == bar.PauseButton()) return "pause";
  if (b == bar.StopButton()) return "stop";
  return "?";
}

// A click is passed on only when another button is down, and that button is handed over: Stop
// while paused calls OnStop with Pause. Clicking the button that is already down, or clicking Play
// or Stop with none down, calls nothing.
TEST(PlayButtons, EachClickCallsBackOnlyFromTheLooksThatAllowIt) {
  App();
  const tClickCase cases[] = {
      {tLook::stopped, "play", "play", "stop"},   {tLook::paused, "play", "play", "pause"},
      {tLook::playing, "play", "", ""},           {tLook::none, "play", "", ""},
      {tLook::playing, "pause", "pause", "play"}, {tLook::paused, "pause", "", ""},
      {tLook::stopped, "pause", "", ""},          {tLook::playing, "stop", "stop", "play"},
      {tLook::paused, "stop", "stop", "pause"},   {tLook::stopped, "stop", "", ""},
      {tLook::none, "stop", "", ""},
  };
  for (const tClickCase& c : cases) {
    // A new bar for each case keeps the look and the callbacks of one case out of the next.
    TPlayButtons bar(nullptr);
    std::string called, wasDown;
    bar.OnPlay = [&](TPlayButtons& b, TPlayToolButton* d) { called = "play"; wasDown = NameOf(b, d); };
    bar.OnPause = [&](TPlayButtons& b, TPlayToolButton* d) { called = "pause"; wasDown = NameOf(b, d); };
    bar.OnStop = [&](TPlayButtons& b, TPlayToolButton* d) { called = "stop"; wasDown = NameOf(b, d); };
    Apply(bar, c.look);
    const std::string button = c.button;
    if (button == "play") bar.PlayButtonClick();
    if (button == "pause") bar.PauseButtonClick();
    if (button == "stop") bar.StopButtonClick();
    EXPECT_EQ(called, c.called) << int(c.look) << " " << c.button;
    EXPECT_EQ(wasDown, c.wasDown) << int(c.look) << " " << c.button;
  }
}

// A new bar starts in the stopped look. Pause is enabled while playing and disabled when stopped,
// and the timer is active only in the playing look.
TEST(PlayButtons, TheLooksSetTheButtonsAndTheTimer) {
  App();
  TPlayButtons bar(nullptr);
  EXPECT_TRUE(bar.StopButton()->Down());
  EXPECT_FALSE(bar.PauseButton()->isEnabled());
  bar.ShowPlaying();
  EXPECT_TRUE(bar.PlayButton()->Down());
  EXPECT_TRUE(bar.PauseButton()->isEnabled());
  EXPECT_FALSE(bar.StopButton()->Down());
  EXPECT_TRUE(bar.Timer().isActive());
  bar.ShowPaused();
  EXPECT_TRUE(bar.PauseButton()->Down());
  EXPECT_FALSE(bar.PlayButton()->Down());
  EXPECT_FALSE(bar.Timer().isActive());
  bar.ShowStopped();
  EXPECT_TRUE(bar.StopButton()->Down());
  EXPECT_FALSE(bar.PauseButton()->Down());
  EXPECT_FALSE(bar.PauseButton()->isEnabled());
  EXPECT_FALSE(bar.Timer().isActive());
}

TEST(PlayButtons, TheMuteButtonTogglesItsPictureAndCallsBack) {
  App();
  TPlayButtons bar(nullptr);
  int calls = 0;
  bar.OnMute = [&](TPlayButtons&) { ++calls; };
  bar.MuteButtonClick();
  EXPECT_TRUE(bar.MuteButton()->Down());
  EXPECT_EQ(bar.MuteImage(), 1);
  bar.MuteButtonClick();
  EXPECT_FALSE(bar.MuteButton()->Down());
  EXPECT_EQ(bar.MuteImage(), 0);
  EXPECT_EQ(calls, 2);
}

// With Play up each tick uses up one run-on, so a run-on of 1 gives one OnPosition call, brings
// the counter to 0 and stops the timer.
TEST(PlayButtons, ARunOnGivesOneMoreTickWithPlayUpThenTheTimerStops) {
  App();
  TPlayButtons bar(nullptr);
  int ticks = 0;
  bar.OnPosition = [&](TPlayButtons&) { ++ticks; };
  bar.AddRunOn(1);
  EXPECT_TRUE(bar.Timer().isActive());
  ASSERT_TRUE(WaitFor([&] { return !bar.Timer().isActive(); }));
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(bar.RunOn(), 0);
  // No tick comes later.
  WaitFor([] { return false; }, 500);
  EXPECT_EQ(ticks, 1);
}

// Three ticks with a run-on of 0 show that Play being down is enough to keep the timer alive.
TEST(PlayButtons, WhilePlayIsDownTheTimerKeepsTicking) {
  App();
  TPlayButtons bar(nullptr);
  int ticks = 0;
  bar.OnPosition = [&](TPlayButtons&) { ++ticks; };
  bar.ShowPlaying();
  ASSERT_TRUE(WaitFor([&] { return ticks >= 3; }));
  EXPECT_TRUE(bar.Timer().isActive());
  EXPECT_EQ(bar.RunOn(), 0);
}

// The sum must be capped before it is formed, because INT_MAX + 1 overflows a signed int, which is
// undefined in C++.
TEST(PlayButtons, TheRunOnCounterStopsAtTheLargestInteger) {
  App();
  TPlayButtons bar(nullptr);
  bar.AddRunOn(INT_MAX);
  EXPECT_EQ(bar.RunOn(), INT_MAX);
  bar.AddRunOn(1);
  EXPECT_EQ(bar.RunOn(), INT_MAX);
  bar.AddRunOn(INT_MAX);
  EXPECT_EQ(bar.RunOn(), INT_MAX);
  // AddRunOn started the timer, and with this counter it would not run out by itself in any useful
  // time.
  bar.Timer().stop();
}

}  // namespace
