// Waves, media files, speech and the composer's chooser through recording engines.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/names/NameCodes.h"

#include "tests/world/MainWorldTestSupport.h"
#include "tests/world/RecordingWindowLayer.h"
#include "tests/world/MediaFakes.h"
#include "world/media/Music.h"
#include "world/media/Speech.h"
#include "world/prims/OptionPrims.h"
#include "world/project/Startup.h"

namespace {

// Runs Logo media instructions against fake neighbours that write what they are told to one event
// log, so a test can check the order of plays, waits and stops without real sound. BeforeWorld
// lays stub files in a temporary folder, points gExeDir at it, installs the fakes and only then
// creates the speech engines; TearDown undoes these steps. A test sets results on the fakes, runs
// Logo text through Ok, Run or Eval, and reads the log through Log, or through Heard for the wave
// lines alone. Clearing the log between steps keeps earlier events out of the next comparison.
class MediaPrimsTest : public MainWorldTest {
 protected:
  void BeforeWorld() override {
    // The sound files the cases name lie in the base folder.
    char folder[] = "/tmp/logomediaXXXXXX";
    // mkdtemp writes the final name over the X's, so folder has to be a writable array and is
    // copied to base_ only afterwards.
    ASSERT_NE(mkdtemp(folder), nullptr);
    base_ = folder;
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "bell.wav", "song.mid",
                             "clip.wav", "film.xyz"})
      std::ofstream(base_ + "/" + name) << "RIFF";
    savedExeDir_ = gExeDir;
    gExeDir = base_ + "/";
    ResetMusicForTests();
    fakes_ = std::make_unique<tFakeNeighbours>();
    // The flag and the fakes must be set before the call below, since creating the engines asks
    // the fake whether one exists.
    StartupState().speechEngines[1] = 1;
    CreateSpeechEngines();
  }
  void TearDown() override {
    // The base teardown comes first, while the fakes still stand, so calls it causes still reach
    // them.
    MainWorldTest::TearDown();
    fakes_.reset();
    ResetMusicForTests();
    StartupState().speechEngines[1] = 0;
    SpeechState().speechEngineKind = 0;
    Options().soundOption = 1;
    gExeDir = savedExeDir_;
    std::error_code ec;
    // With the error code argument a failed removal does not throw out of the teardown.
    std::filesystem::remove_all(base_, ec);
  }
  tEventLog& Log() { return fakes_->log; }
  // What the wave player was told, and the waits.
  std::string Heard() {
    std::vector<std::string> out;
    // The prefix "play " also lets "play file ..." lines through, while "stop files ..." lines
    // drop out because only the exact "stop wave" is taken.
    for (const std::string& l : Log().Lines())
      if (l.rfind("play ", 0) == 0 || l.rfind("wait", 0) == 0 || l == "stop wave")
        out.push_back(l);
    return Join(out);
  }
  std::unique_ptr<tFakeNeighbours> fakes_;
  std::string base_, savedExeDir_;
};

TEST_F(MediaPrimsTest, PlaywaveWaitsForEverySoundButTheLast) {
  Ok("(playwave \"a.wav \"b.wav)");
  EXPECT_EQ(Heard(), "play a.wav\nwait\nplay b.wav\n");
  Log().Clear();
  // The empty list inside the list adds neither a play nor a wait: three names give three plays
  // with two waits between them.
  Ok("playwave [c.wav [] d.wav e.wav]");
  EXPECT_EQ(Heard(), "play c.wav\nwait\nplay d.wav\nwait\nplay e.wav\n");
  // A wave sound stops the media files of the wave device.
  EXPECT_EQ(Log().Starting("stop files").front(), "stop files waveaudio");
}

TEST_F(MediaPrimsTest, SoundFilesAreFoundThroughTheMediaCacheFirst) {
  EXPECT_EQ(Run("playwave \"nosuch.wav"), erNoEmbeddedFilePlugin);
  EXPECT_EQ(Run("playfile \"nosuch.mid"), erNoEmbeddedFilePlugin);
  EXPECT_EQ(Run("playfile \"nosuch.xyz"), erNoEmbeddedFilePlugin);
  EXPECT_TRUE(Log().Starting("play").empty());
  EXPECT_TRUE(Log().Starting("stop").empty());
}

TEST_F(MediaPrimsTest, TheEmptyWordOrListStopsTheWave) {
  Ok("playwave \"||");
  Ok("playwave []");
  EXPECT_EQ(Heard(), "stop wave\nstop wave\n");
}

TEST_F(MediaPrimsTest, AWaveTokenPlaysAndWaits) {
  // The leading w marks the token as a wave file and the rest is its name; unlike the last sound
  // of playwave, this one is waited for.
  Ok("play \"wbell.wav");
  EXPECT_EQ(Heard(), "play bell.wav\nwait\n");
}

TEST_F(MediaPrimsTest, SoundOffSilencesPlaywavePlayAndSayButNotNote) {
  Ok("setoption [sound 0]");
  Ok("(playwave \"a.wav [b.wav])");
  Ok("play [c d]");
  Ok("(say \"hello [world])");
  EXPECT_TRUE(Log().Starting("play").empty());
  EXPECT_TRUE(Log().Starting("on ").empty());
  EXPECT_TRUE(Log().Starting("say").empty());
  Ok("note 60 10");
  EXPECT_EQ(Log().Starting("on ").size(), 1u);
}

TEST_F(MediaPrimsTest, PlayfileStopsItsKindAndWaitsForTheEnd) {
  Ok("playfile \"song.mid");
  EXPECT_EQ(Join(Log().Lines()),
            "stop files sequencer\nplay file song.mid sequencer\nwait\nend file\n");
  Log().Clear();
  // A wave file also stops the wave player, which the MIDI file above leaves alone.
  Ok("playfile \"clip.wav");
  EXPECT_EQ(Join(Log().Lines()),
            "stop files waveaudio\nstop wave\nplay file clip.wav waveaudio\nwait\nend file\n");
}

TEST_F(MediaPrimsTest, AMidiFileStopsAllMusic) {
  Ok("note 60 10");
  ASSERT_TRUE(MidiOutputOpen());
  Ok("playfile \"song.mid");
  EXPECT_FALSE(MidiOutputOpen());
  EXPECT_EQ(Log().Starting("close").size(), 1u);
}

TEST_F(MediaPrimsTest, PlayfileErrors) {
  // This file exists in the base folder, so the lookup succeeds and the error comes from its
  // unknown kind, unlike nosuch.xyz.
  EXPECT_EQ(Run("playfile \"film.xyz"), erMCIFileProblem);
  fakes_->mci.code = 263;
  fakes_->mci.errorTexts[263] = "the device is busy";
  try {
    RunText("playfile \"song.mid");
    FAIL() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erMCI);
    // The exception is caught as const and ExpandMessage changes it, so a copy is expanded.
    eLogoException copy = e;
    copy.ExpandMessage();
    EXPECT_NE(copy.message.find("the device is busy"), std::string::npos) << copy.message;
  }
  EXPECT_TRUE(Log().Starting("wait").empty());
}

TEST_F(MediaPrimsTest, SetvoiceChoosesAmongTheEnginesVoices) {
  ASSERT_EQ(SpeechState().speechEngineKind, 2);
  Ok("setvoice \"|[SAPI5]: B|");
  EXPECT_EQ(Join(Log().Starting("voice")), "voice B\n");
  Ok("setvoice \"Anna");
  EXPECT_EQ(Log().Starting("voice").back(), "voice Anna");
  Log().Clear();
  // In turn: another engine's prefix, an unknown voice, an unknown voice under the right prefix,
  // and a name differing from B only in case.
  const char* const refused[] = {"|[SAPI4]: B|", "zz", "|[SAPI5]: zz|", "b"};
  for (const char* name : refused)
    EXPECT_EQ(Run(std::string("setvoice \"") + name), erBadValue) << name;
  EXPECT_TRUE(Log().Starting("voice").empty());
}

TEST_F(MediaPrimsTest, SayJoinsTheDisplayFormsBySpaces) {
  Ok("(say \"hello [big world] 3)");
  EXPECT_EQ(Join(Log().Starting("say")), "say hello big world 3\n");
}

TEST_F(MediaPrimsTest, TheVoiceChooserShowsTheVoicesAndAnswersTheChoicePlain) {
  fakes_->controls.result = kChooserDoIt;
  fakes_->controls.text = "B";
  EXPECT_EQ(Eval("voiceChooser"), "B");
  EXPECT_EQ(Log().Starting("voices").front(), "voices Anna of |Anna|B");
  // The chooser changes no voice.
  EXPECT_TRUE(Log().Starting("voice ").empty());
  // The fake still holds the text B, so the empty answer comes from the cancelled result alone.
  fakes_->controls.result = kChooserCancelled;
  EXPECT_EQ(Eval("voiceChooser"), "");
}

TEST_F(MediaPrimsTest, WithoutAnEngineThereIsNoVoice) {
  fakes_->speech.exists = false;
  CreateSpeechEngines();
  EXPECT_EQ(SpeechState().speechEngineKind, 0);
  EXPECT_EQ(Run("setvoice \"B"), erBadValue);
  Ok("say \"hello");
  EXPECT_TRUE(Log().Starting("say").empty());
  EXPECT_EQ(Eval("voiceChooser"), "");
}

TEST_F(MediaPrimsTest, WhileTheEngineSpeaksVoiceCommandsArePaused) {
  ASSERT_NE(fakes_->speech.events, nullptr);
  // The layer is declared before the scope that installs it, so it outlives the installation.
  tRecordingWindowLayer windows;
  tScopedWindowServices installed(windows);
  fakes_->speech.events->AudioStarted();
  fakes_->speech.events->AudioEnded();
  EXPECT_EQ(windows.voiceMenusPaused, (std::vector<bool>{true, false}));
}

TEST_F(MediaPrimsTest, TheComposerAnswersTheEditedMelodyOrNothing) {
  fakes_->controls.result = kChooserDoIt;
  fakes_->controls.text = "c d [e f]";
  EXPECT_EQ(Eval("playChooser [c d]"), "c d [e f]");
  EXPECT_EQ(Log().Starting("compose").front(), "compose c d");
  fakes_->controls.result = kChooserCancelled;
  EXPECT_EQ(Eval("playChooser [c d]"), "");
}

}  // namespace
