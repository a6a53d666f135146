// The composer's notes through FluidSynth with the General MIDI SoundFont, rendered into
// memory: the pitch of a clicked note (Goertzel), its length, the program change of an
// instrument button, and Stop during Play. The note timers are run by the test at the frame
// counts the output was pulled to.
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <fluidsynth.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/processes/ThreadState.h"
#include "core/services/Service.h"
#include "media/AudioOutput.h"
#include "media/Composer.h"
#include "media/FluidMidiOut.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/platform/QtTestApp.h"
#include "world/media/Music.h"
#include "world/services/MediaEngines.h"

namespace {

using mediatest::Rms;

// Power of the frequency in the left channel of interleaved stereo (Goertzel).
double Goertzel(const std::vector<float>& stereo, double hz) {
  const double w = 2 * M_PI * hz / kOutputRate;
  const double c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (size_t i = 0; i < stereo.size(); i += kOutputChannels) {
    const double s = stereo[i] + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// Forwards to the synthesizer and keeps what was sent, in order.
class tLoggingMidiOut : public tMidiOut {
 public:
  explicit tLoggingMidiOut(tMidiOut& to) : to_(to) {}
  std::vector<std::string> log;
  bool Open() override { return to_.Open(); }
  void Reset() override { to_.Reset(); }
  void Close() override { to_.Close(); }
  void NoteOn(int32_t ch, int32_t note, int32_t v) override {
    log.push_back("on " + std::to_string(note));
    to_.NoteOn(ch, note, v);
  }
  void NoteOff(int32_t ch, int32_t note, int32_t v) override {
    log.push_back("off " + std::to_string(note));
    to_.NoteOff(ch, note, v);
  }
  void ProgramChange(int32_t ch, int32_t program) override {
    log.push_back("program " + std::to_string(program));
    to_.ProgramChange(ch, program);
  }
  void ControlChange(int32_t ch, int32_t controller, int32_t value) override {
    to_.ControlChange(ch, controller, value);
  }

 private:
  tMidiOut& to_;
};

class ComposerSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    unsetenv("LOGO_SOUNDFONT");
    ResetMusicForTests();
    ProcessMusicState& music = CurrentThreadState().music;
    music = ProcessMusicState{};
    music.notInitialised = 1;
    BeginMusic();
    if (!MidiOutputOpen()) GTEST_SKIP() << "no General MIDI SoundFont";
    EnsureMusicState();
    output.Pull(100);  // the output's start
    logged.log.clear();
  }
  void TearDown() override {
    form.reset();
    ResetMusicForTests();
    midi.Close();
  }
  void Make(const std::string& melody = "") {
    form = std::make_unique<TPlayChooser>(nullptr, melody, false, true, 4, 3, 120, 0);
    form->show();
  }

  tMemoryAudioOutput output;
  tFluidMidiOut midi{output};
  tLoggingMidiOut logged{midi};
  tScopedService<tMidiOut> installed{gMidiOut, logged};
  std::unique_ptr<TPlayChooser> form;
};

TEST_F(ComposerSoundTest, AClickSoundsTheNoteOfItsPitchForItsLength) {
  Make();
  ASSERT_TRUE(form->buRepro->isChecked());
  const QPoint c3(form->SlotCentreX(1), form->HeadY(3, 0));
  QTest::mousePress(form->idNotes, Qt::LeftButton, {}, c3);
  QTest::mouseRelease(form->idNotes, Qt::LeftButton, {}, c3);
  ASSERT_TRUE(form->Sounding());
  EXPECT_EQ(form->NoteTimer().interval(), 500);
  const std::vector<std::string> sent = {"program 0", "on 73"};
  EXPECT_EQ(logged.log, sent);
  // 500 ms of the note, then its timer ends it.
  const std::vector<float> note = output.Pull(500);
  form->NoteTimerFired();
  EXPECT_EQ(logged.log.back(), "off 73");
  const double at554 = Goertzel(note, 554.37);
  EXPECT_GT(at554, 20 * Goertzel(note, 523.25));
  EXPECT_GT(at554, 20 * Goertzel(note, 587.33));
  // After the note off the sound dies away.
  output.Pull(1500);
  EXPECT_LT(Rms(output.Pull(200)), Rms(note) / 20);

  // A dotted note lasts half as long again.
  form->PlayComposerNote(form->Model().Items()[0], 0);
  form->NoteTimerFired();
  tComposerNote dotted = form->Model().Items()[0];
  dotted.dotted = 1;
  form->PlayComposerNote(dotted, 0);
  EXPECT_EQ(form->NoteTimer().interval(), 750);
  form->NoteTimerFired();
}

TEST_F(ComposerSoundTest, AnInstrumentButtonChangesTheProgramFirst) {
  Make();
  form->instrumentButtons[2]->click();
  ASSERT_EQ(form->Model().Instrument(), 19);
  ASSERT_FALSE(logged.log.empty());
  EXPECT_EQ(logged.log.front(), "program 19");
  logged.log.clear();
  QTest::mouseClick(form->idKeyboard, Qt::LeftButton, {}, QPoint(3, form->idKeyboard->height() - 3));
  const std::vector<std::string> sent = {"program 19", "on 49"};
  EXPECT_EQ(logged.log, sent);
  form->NoteTimerFired();
  int sfont = 0, bank = 0, preset = -1;
  fluid_synth_get_program(midi.Synth(), CurrentThreadState().music.channel, &sfont, &bank,
                          &preset);
  EXPECT_EQ(preset, 19);
}

TEST_F(ComposerSoundTest, StopEndsPlayWithTheSoundingNote) {
  Make("C D E");
  form->buPlay->click();
  ASSERT_TRUE(form->Playing());
  const std::vector<float> first = output.Pull(300);
  EXPECT_GT(Rms(first), 1e-3);
  form->buStop->click();
  EXPECT_FALSE(form->Playing());
  const std::vector<std::string> sent = {"program 0", "on 73", "off 73"};
  EXPECT_EQ(logged.log, sent);
  output.Pull(1500);
  EXPECT_LT(Rms(output.Pull(200)), Rms(first) / 20);
}

}  // namespace
