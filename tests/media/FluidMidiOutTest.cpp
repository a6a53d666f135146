// The MIDI output on FluidSynth with the system's General MIDI SoundFont, rendered into memory.
#include <fluidsynth.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "media/AudioOutput.h"
#include "media/FluidMidiOut.h"
#include "tests/media/MediaTestSupport.h"

namespace {

using mediatest::Rms;

class FluidMidiOutTest : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, and TheSoundFontPlaces sets this variable, so it
  // is cleared before each test.
  void SetUp() override { unsetenv("LOGO_SOUNDFONT"); }
  tMemoryAudioOutput output;
};

TEST_F(FluidMidiOutTest, ANoteSoundsAndAResetSilencesIt) {
  tFluidMidiOut midi(output);
  ASSERT_TRUE(midi.Open());
  // Near silence before the first note shows that the level measured next comes from the note.
  EXPECT_LT(Rms(output.Pull(500)), 1e-4);
  midi.ProgramChange(0, 0);
  midi.NoteOn(0, 73, 127);
  const double sounding = Rms(output.Pull(500));
  EXPECT_GT(sounding, 1e-3);
  midi.NoteOff(0, 73, 127);
  midi.Reset();
  // The average takes in the first moments after the reset, so a release that rang on would raise
  // it.
  EXPECT_LT(Rms(output.Pull(4000)), 1e-4);
  RecordProperty("note_rms", std::to_string(sounding));
}

TEST_F(FluidMidiOutTest, ChannelNineIsMelodic) {
  tFluidMidiOut midi(output);
  ASSERT_TRUE(midi.Open());
  midi.ProgramChange(9, 0);
  fluid_preset_t* preset = fluid_synth_get_channel_preset(midi.Synth(), 9);
  ASSERT_NE(preset, nullptr);
  // General MIDI keeps this channel, counted from zero, for drums, which FluidSynth takes from
  // bank 128. Bank 0 shows a melodic instrument.
  EXPECT_EQ(fluid_preset_get_banknum(preset), 0);
  EXPECT_EQ(fluid_preset_get_num(preset), 0);
  midi.NoteOn(9, 60, 127);
  EXPECT_GT(Rms(output.Pull(300)), 1e-3);
  // Still after a reset.
  midi.Reset();
  midi.ProgramChange(9, 0);
  preset = fluid_synth_get_channel_preset(midi.Synth(), 9);
  ASSERT_NE(preset, nullptr);
  EXPECT_EQ(fluid_preset_get_banknum(preset), 0);
}

TEST_F(FluidMidiOutTest, ClosedItLeavesTheOutputAndOpensAgain) {
  tFluidMidiOut midi(output);
  ASSERT_TRUE(midi.Open());
  midi.NoteOn(3, 60, 100);
  output.Pull(100);
  midi.Close();
  // Exactly zero, unlike the small tolerance for an open synthesizer: once closed, it adds nothing
  // to the mix.
  EXPECT_EQ(Rms(output.Pull(200)), 0.0);
  // Nothing rings on from before the close.
  ASSERT_TRUE(midi.Open());
  EXPECT_LT(Rms(output.Pull(200)), 1e-4);
  midi.NoteOn(3, 60, 100);
  EXPECT_GT(Rms(output.Pull(200)), 1e-3);
}

TEST_F(FluidMidiOutTest, TheSoundFontPlaces) {
  setenv("LOGO_SOUNDFONT", "/no/such/font.sf2", 1);
  // The variable's place comes before those passed in, whether or not the file exists.
  EXPECT_EQ(SoundFontPlaces({"/x.sf2"}), (std::vector<std::string>{"/no/such/font.sf2", "/x.sf2"}));
  tFluidMidiOut none(output, SoundFontPlaces({}));
  EXPECT_FALSE(none.Open());
  EXPECT_EQ(none.Synth(), nullptr);
  // Notes to an output that never opened go nowhere.
  none.NoteOn(0, 60, 127);
  none.Reset();
  EXPECT_EQ(Rms(output.Pull(50)), 0.0);
  // A missing first place falls to the next.
  tFluidMidiOut found(output, SoundFontPlaces(DefaultSoundFontPlaces()));
  ASSERT_TRUE(found.Open());
  // The variable still names the missing file, so the list is tried past its first entry, and
  // SoundFont tells which place was loaded.
  EXPECT_EQ(found.SoundFont(), DefaultSoundFontPlaces()[0]);
  // A file that is no SoundFont opens nothing.
  mediatest::tTempFolder folder;
  const std::string bad = mediatest::WriteFixtureWave(folder, "bad.sf2");
  // The list is given directly, without the variable's place. The extension is right, so the
  // refusal must come from the contents.
  tFluidMidiOut damaged(output, {bad});
  EXPECT_FALSE(damaged.Open());
}

TEST_F(FluidMidiOutTest, ChannelModeMessagesLeaveOtherChannelsSounding) {
  tFluidMidiOut midi(output);
  ASSERT_TRUE(midi.Open());
  midi.NoteOn(1, 60, 127);
  output.Pull(50);
  // In MIDI, controllers 125 and 127 are mode messages that also turn notes off. Sent on channel
  // 0, they must not end the note of channel 1.
  midi.ControlChange(0, 125, 0);
  midi.ControlChange(0, 127, 0);
  EXPECT_GT(Rms(output.Pull(200)), 1e-3);
}

}  // namespace
