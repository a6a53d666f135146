// The music unit through the world's note, rest, play and setinstrument, with a recording MIDI
// output and the test's clock: what reaches the synthesizer, in order, and how long each wait
// asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/processes/ThreadState.h"
#include "core/tables/PrimTables.h"
#include "tests/core/ProcessTestSupport.h"
#include "tests/world/MainWorldTestSupport.h"
#include "tests/world/MediaFakes.h"
#include "world/media/MediaModel.h"
#include "world/media/Music.h"
#include "world/prims/Environment.h"
#include "world/prims/MediaPrims.h"
#include "world/prims/OptionPrims.h"

namespace {

// Each test runs Logo lines through the world and compares the text log kept by the fakes with the
// exact lines expected. Music state is global and outlives a test, so it is reset both before the
// world is built and after it is gone.
class MusicTest : public MainWorldTest {
 protected:
  void BeforeWorld() override {
    ResetMusicForTests();
    fakes_ = std::make_unique<tFakeNeighbours>();
  }
  // The world goes first, while the fakes it was built with still exist. ellapseUnit returns to 0
  // because setoption changes it in the shared environment, and the other tests count a note's
  // time in milliseconds.
  void TearDown() override {
    MainWorldTest::TearDown();
    fakes_.reset();
    ResetMusicForTests();
    Environment().ellapseUnit = 0;
  }
  tEventLog& Log() { return fakes_->log; }
  // The notes and waits, in order.
  std::string Played() {
    std::vector<std::string> out;
    for (const std::string& l : Log().Lines())
      if (l.rfind("on ", 0) == 0 || l.rfind("off ", 0) == 0 || l.rfind("wait", 0) == 0)
        out.push_back(l);
    return Join(out);
  }
  // A thread that has not played yet (its channel is not given back).
  static void AsNewThread() {
    CurrentThreadState().music = ProcessMusicState{};
    CurrentThreadState().music.notInitialised = 1;
  }

  std::unique_ptr<tFakeNeighbours> fakes_;
};

TEST_F(MusicTest, AChordSoundsItsNotesTogetherForOneWait) {
  Ok("note [60 64 67] 100");
  EXPECT_EQ(Played(),
            "on 0 60 127\non 0 64 127\non 0 67 127\nwait 100\n"
            "off 0 60 127\noff 0 64 127\noff 0 67 127\n");
}

TEST_F(MusicTest, TheFirstUserOpensTheOutputAndTheChannelIsPrepared) {
  Ok("note 60 10");
  std::vector<std::string> start;
  // Six lines are enough to reach the first note; the stop of the media files is left out here and
  // checked on its own below.
  for (const std::string& l : Log().Lines())
    if (l.rfind("stop files", 0) != 0 && start.size() < 6) start.push_back(l);
  EXPECT_EQ(Join(start),
            "open\nreset\ncontrol 0 125 0\ncontrol 0 127 0\nprogram 0 0\non 0 60 127\n");
  // Music begins: the media files of the MIDI device stop first.
  EXPECT_EQ(Log().Lines().front(), "stop files sequencer");
}

TEST_F(MusicTest, TokensPlayTheirNoteForTheirTime) {
  struct tCase {
    const char* melody;
    const char* played;
  };
  // Plain c is key 73 and lasts 60000 / 120 = 500 ms. A dot adds half: 8c#. waits 250 + 125 = 375.
  // At t7 the wait is 60000 / 7, rounded to 8571. o0 cb gives 37, exactly three octaves below 73,
  // so the flat lowers nothing there. After i128 a note leaves neither a sound nor a wait.
  const tCase cases[] = {
      {"c", "on 0 73 127\nwait 500\noff 0 73 127\n"},
      {"8c#.", "on 0 74 127\nwait 375\noff 0 74 127\n"},
      {"o0 cb", "on 0 37 127\nwait 500\noff 0 37 127\n"},
      {"o6 b#", "on 0 120 127\nwait 500\noff 0 120 127\n"},
      {"a", "on 0 82 127\nwait 500\noff 0 82 127\n"},
      {"H", "on 0 84 127\nwait 500\noff 0 84 127\n"},
      {"0c", "on 0 73 127\nwait 500\noff 0 73 127\n"},
      {"t7 c", "on 0 73 127\nwait 8571\noff 0 73 127\n"},
      {"l8 c", "on 0 73 127\nwait 250\noff 0 73 127\n"},
      {"v64 c", "on 0 73 64\nwait 500\noff 0 73 64\n"},
      {"o# c", "on 0 85 127\nwait 500\noff 0 85 127\n"},
      {"p p.", "wait 500\nwait 750\n"},
      {"s1 r", ""},
      {"i128 c", ""},
  };
  for (const tCase& c : cases) {
    // Octave, length, volume and tempo carry over from one play to the next, so r restores the
    // defaults before each case.
    Ok("play \"r");
    Log().Clear();
    Ok(std::string("play [") + c.melody + "]");
    EXPECT_EQ(Played(), c.played) << c.melody;
  }
}

TEST_F(MusicTest, TheDurationsAtTempo120) {
  Ok("play [1c 2c 4c 8c 16c 32c 64c]");
  // Waits are rounded to the nearest millisecond: 32c is 62.5 and becomes 63, 64c is 31.25 and
  // becomes 31.
  EXPECT_EQ(Join(Log().Starting("wait")),
            "wait 2000\nwait 1000\nwait 500\nwait 250\nwait 125\nwait 63\nwait 31\n");
}

TEST_F(MusicTest, ATempoStepChangesEveryNoteAfterItAlsoForLaterThreads) {
  Ok("(play \"|t+5| [c c])");
  // The first c still has the old tempo; the step shows from the second, 60000 / 125 = 480.
  EXPECT_EQ(Join(Log().Starting("wait")), "wait 500\nwait 480\n");
  AsNewThread();
  Log().Clear();
  Ok("(play \"t120 \"|t-5| [c c])");
  // Again from the second c: 120 - 5 = 115, and 60000 / 115 rounds to 522. The earlier +5 is not
  // added in.
  EXPECT_EQ(Join(Log().Starting("wait")), "wait 500\nwait 522\n");
}

TEST_F(MusicTest, AnInstrumentChangesTheChannelsProgram) {
  Ok("play [ipiano iorgan i40 c]");
  // The first program line comes from preparing the channel, before ipiano sends its own 0.
  EXPECT_EQ(Join(Log().Starting("program")), "program 0 0\nprogram 0 0\nprogram 0 16\nprogram 0 40\n");
  Log().Clear();
  Ok("setinstrument \"|music box|");
  EXPECT_EQ(Join(Log().Starting("program")), "program 0 10\n");
  EXPECT_EQ(Run("play \"i129"), erMinMax);
  EXPECT_EQ(Run("play \"ikazoo"), erBadValue);
}

TEST_F(MusicTest, NoteCountsTheElapseUnitRestMilliseconds) {
  Ok("setoption [ellapseunit 100]");
  Ok("note 60 500");
  Ok("rest 500");
  // With ellapseunit 100 a note's time counts hundredths of a second, so 500 becomes 5000 ms,
  // while rest keeps 500.
  EXPECT_EQ(Join(Log().Starting("wait")), "wait 5000\nwait 500\n");
}

TEST_F(MusicTest, WithoutADeviceNotesAreSilentAndInstantRestsWait) {
  fakes_->midi.opens = false;
  Ok("play [c p d]");
  Ok("note 60 20");
  // Only the p in play waits; c and d take no time. The note command still waits its 20 ms without
  // a sound.
  EXPECT_EQ(Played(), "wait 500\nwait 20\n");
  // Nothing to close; each new first user tries the device again.
  EXPECT_TRUE(fakes_->clock.later.empty());
  EXPECT_EQ(Log().Starting("open failed").size(), 2u);
}

TEST_F(MusicTest, TheOutputClosesAfterItsLastUserOnlyByTheLatestTimer) {
  Ok("note 60 10");
  Ok("note 62 10");
  EXPECT_EQ(Log().Starting("open").size(), 1u);
  ASSERT_EQ(fakes_->clock.later.size(), 2u);
  EXPECT_EQ(fakes_->clock.later[0].first, kMidiCloseDelayMs);
  fakes_->clock.RunDue();
  // Both timers have run, yet there is one close: the timer of the first note was superseded by
  // that of the second.
  EXPECT_EQ(Log().Starting("close").size(), 1u);
  EXPECT_FALSE(MidiOutputOpen());
  // The next user opens it again.
  Ok("note 64 10");
  EXPECT_EQ(Log().Starting("open").size(), 2u);
  // The thread kept its channel, but a reopened output needs it prepared again.
  EXPECT_EQ(Log().Starting("control 0 125").size(), 2u);
}

TEST_F(MusicTest, AUserArrivingBeforeTheCloseKeepsTheOutputOpen) {
  Ok("note 60 10");
  // Counts as a user without playing, so the timer left by the note comes due and must not close
  // the output.
  BeginMusic();
  fakes_->clock.RunDue();
  EXPECT_TRUE(Log().Starting("close").empty());
  EXPECT_TRUE(MidiOutputOpen());
  EndMusic();
  fakes_->clock.RunDue();
  EXPECT_EQ(Log().Starting("close").size(), 1u);
}

TEST_F(MusicTest, SixteenChannelsThenNoneIsFree) {
  for (int i = 0; i < 16; ++i) {
    AsNewThread();
    // Even a rest of no length claims a channel.
    Ok("rest 0");
  }
  EXPECT_EQ(FreeMusicChannelCount(), 0);
  AsNewThread();
  EXPECT_EQ(Run("rest 0"), erFreeChannel);
  EXPECT_EQ(Run("play \"c"), erFreeChannel);
}

TEST_F(MusicTest, MalformedTokensAreBadValues) {
  const char* const tokens[] = {"3c",  "128c", "4",   "c#x", "o7", "t",    "t0",
                                "t65536", "l3", "l", "x",   "cb#", "p.x", "o6 o#"};
  for (const char* token : tokens) {
    Ok("play \"r");
    EXPECT_EQ(Run(std::string("play [") + token + "]"), erBadValue) << token;
  }
  // The octave is kept between the two calls, so ob would step below o0, just as o# after o6 steps
  // above the top.
  Ok("play \"o0");
  EXPECT_EQ(Run("play \"ob"), erBadValue);
}

TEST_F(MusicTest, ATempoStepBeyond65535IsRefusedAtTheNote) {
  EXPECT_EQ(Run("(play \"t65530 \"|t+10| [c c])"), erBadValue);
  // The first c sounds at 65530; the step to 65540 fails only afterwards, so one note is already
  // in the log.
  EXPECT_EQ(Log().Starting("on").size(), 1u);
}

// --- in real processes ---

class MusicProcessTest : public ProcessTest {
 protected:
  void SetUp() override {
    ProcessTest::SetUp();
    ResetMusicForTests();
    RegisterPrimUnit(W().Table(), World(), &RegisterMediaPrimitives);
  }
  void TearDown() override {
    ProcessTest::TearDown();
    ResetMusicForTests();
  }
  tFakeNeighbours fakes_;
  tScopedService<tMediaServices> media_{gMediaServices, MediaModel()};
};

TEST_F(MusicProcessTest, AProcessStoppedInANoteSwitchesItsNotesOffAndFreesItsChannel) {
  // The hook runs inside the note's wait, so the process is stopped while both keys are down. It
  // is set before the launch so that the first wait meets it.
  fakes_.clock.onWait = [] {
    if (tLogoprocess* p = CurrentProcess()) p->Stop();
  };
  tProcessRef p = Launch("player", "note [60 62] 60000 mark 1");
  ASSERT_TRUE(WaitEnded(p));
  std::vector<std::string> played;
  for (const std::string& l : fakes_.log.Lines())
    if (l.rfind("on ", 0) == 0 || l.rfind("off ", 0) == 0 || l.rfind("wait", 0) == 0)
      played.push_back(l);
  EXPECT_EQ(Join(played), "on 0 60 127\non 0 62 127\nwait 60000\noff 0 60 127\noff 0 62 127\n");
  // The mark after the note is never reached, yet the offs are sent and all 16 channels are free
  // again.
  EXPECT_FALSE(proctest::Signals().marks[1].IsSet());
  EXPECT_TRUE(commander_.Reports().empty());
  EXPECT_EQ(FreeMusicChannelCount(), 16);
}

TEST_F(MusicProcessTest, AStopOfAllMusicEndsPlayQuietlyWithTheOutputClosed) {
  fakes_.clock.onWait = [] { StopAllMusic(); };
  tProcessRef p = Launch("player", "play [c d] mark 1");
  ASSERT_TRUE(WaitEnded(p));
  // Unlike a stopped process, this one goes on: play returns without an error and mark runs. The d
  // never starts, and c gets no off because the output is already closed.
  EXPECT_TRUE(proctest::Signals().marks[1].IsSet());
  EXPECT_TRUE(commander_.Reports().empty());
  EXPECT_EQ(fakes_.log.Starting("on ").size(), 1u);
  EXPECT_TRUE(fakes_.log.Starting("off ").empty());
  EXPECT_EQ(fakes_.log.Starting("close").size(), 1u);
}

}  // namespace
