// Waves decoded by libsndfile and played through a memory output.
#include <gtest/gtest.h>

#include <fstream>

#include "core/processes/Processes.h"
#include "media/AudioOutput.h"
#include "media/SoundFile.h"
#include "media/WavePlayer.h"
#include "tests/media/MediaTestSupport.h"

namespace {

using mediatest::Rms;

// Writes small sound files, decodes them or plays them through tSndWavePlayer, and measures the
// loudness of the result. Nothing is heard: the player feeds the memory output, and a test takes
// the sound from it with Pull, in milliseconds. Each Play is given a finished event, which is set
// when the wave ends, is replaced or stopped, or cannot be played. The folder and the output
// belong to the fixture and so outlive the player that a test creates.
class WaveTest : public ::testing::Test {
 protected:
  mediatest::tTempFolder folder;
  tMemoryAudioOutput output;
};

TEST_F(WaveTest, TheFixtureDecodes) {
  tDecodedSound sound;
  ASSERT_TRUE(DecodeSoundFile(mediatest::WriteFixtureWave(folder), sound));
  EXPECT_EQ(sound.rate, 22050);
  EXPECT_EQ(sound.channels, 1);
  EXPECT_EQ(sound.frames, 22050);
  EXPECT_EQ(sound.Milliseconds(), 1000);
  // A sine's root mean square is its amplitude divided by the square root of 2: 8000 / 1.41421 =
  // 5656.85. Decoded samples run from -1 to 1, hence the factor 32768.
  EXPECT_NEAR(Rms(sound.samples) * 32768, 5656.85, 1.0);
}

TEST_F(WaveTest, TheFormatsLibsndfileReads) {
  struct tCase {
    const char* name;
    int format;
    double tolerance;  // of the RMS, lossy formats lose a little
  };
  const tCase cases[] = {
      {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1},
      {"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1},
      {"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1},
      {"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 120},
      {"a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 120},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.Path(c.name);
    // Which formats can be written depends on how libsndfile was built, so an unwritable one is
    // passed over instead of failing the test.
    if (!mediatest::WriteSound(path, c.format, 22050, 1, mediatest::Sine(22050, 1, 1.0, 440, 8000))) {
      // This libsndfile cannot write it; reading is all the player needs.
      continue;
    }
    tDecodedSound sound;
    ASSERT_TRUE(DecodeSoundFile(path, sound));
    EXPECT_EQ(sound.rate, 22050);
    // Lossy codecs work in blocks and may add or drop some frames at the ends; 1200 frames are
    // about 54 ms at this rate.
    EXPECT_NEAR(double(sound.frames), 22050, 1200);
    EXPECT_NEAR(Rms(sound.samples) * 32768, 5656.85, c.tolerance);
  }
}

TEST_F(WaveTest, AWavePlaysOnceAndIsFinished) {
  tSndWavePlayer player(output);
  tFinishedEvent finished = NewFinishedEvent();
  player.Play(mediatest::WriteFixtureWave(folder), finished);
  const std::vector<float> second = output.Pull(1000);
  // The output is 44,100 Hz stereo with interleaved channels, whatever the file holds, so the mono
  // wave of 22,050 Hz has been converted on the way.
  ASSERT_EQ(second.size(), 44100u * 2);
  // Every 10 ms block sounds, at the amplitude the file holds.
  for (size_t block = 0; block < 100; ++block)
    EXPECT_GT(Rms(second, block * 882, (block + 1) * 882), 0.1) << "block " << block;
  EXPECT_NEAR(Rms(second) * 32768, 5656.85, 40);
  EXPECT_TRUE(finished->IsSet());
  EXPECT_EQ(Rms(output.Pull(200)), 0.0);
}

TEST_F(WaveTest, ASecondWaveReplacesTheFirst) {
  tSndWavePlayer player(output);
  const std::string path = mediatest::WriteFixtureWave(folder);
  tFinishedEvent first = NewFinishedEvent(), second = NewFinishedEvent();
  player.Play(path, first);
  // 100 ms are 44 whole periods of 440 Hz. If the first wave went on beside the second, both would
  // be in phase and the level would double to about 11,314, far outside the tolerance below.
  output.Pull(100);
  player.Play(path, second);
  // A replaced wave counts as finished, so whoever waits for it is released.
  EXPECT_TRUE(first->IsSet());
  EXPECT_FALSE(second->IsSet());
  // One wave sounds, not two.
  EXPECT_NEAR(Rms(output.Pull(500)) * 32768, 5656.85, 60);
  player.Stop();
  EXPECT_TRUE(second->IsSet());
  EXPECT_EQ(Rms(output.Pull(100)), 0.0);
}

TEST_F(WaveTest, AFileThatCannotPlayIsSilentAndFinishedAtOnce) {
  const std::string noData = folder.Path("nodata.wav");
  {
    // A RIFF header and its format chunk, no data chunk.
    std::ofstream f(noData, std::ios::binary);
    const unsigned char header[] = {'R', 'I', 'F', 'F', 28, 0, 0, 0, 'W', 'A', 'V', 'E',
                                    'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                                    0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0};
    // The stream is closed at the end of this scope, so the bytes are in the file before the
    // player opens it.
    f.write(reinterpret_cast<const char*>(header), sizeof header);
  }
  std::ofstream(folder.Path("text.wav")) << "not a sound at all";
  tSndWavePlayer player(output);
  for (const std::string& path : {noData, folder.Path("text.wav"), folder.Path("missing.wav")}) {
    SCOPED_TRACE(path);
    tFinishedEvent finished = NewFinishedEvent();
    player.Play(path, finished);
    // Checked before anything is pulled: a waiting caller must not depend on the output running.
    // The same player takes all three files, so a failure leaves it usable.
    EXPECT_TRUE(finished->IsSet());
    EXPECT_EQ(Rms(output.Pull(50)), 0.0);
  }
}

TEST_F(WaveTest, DecodingFromMemoryMatchesTheFile) {
  const std::string path = mediatest::WriteFixtureWave(folder);
  std::ifstream f(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being read as the declaration
  // of a function.
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  tDecodedSound fromFile, fromBytes;
  ASSERT_TRUE(DecodeSoundFile(path, fromFile));
  ASSERT_TRUE(DecodeSoundBytes(bytes, fromBytes));
  EXPECT_EQ(fromFile.samples, fromBytes.samples);
  // Cut short: what is there decodes, nothing beyond it.
  tDecodedSound cut;
  // 44 bytes of header and 2000 bytes of data, at 2 bytes a frame, give 1000 frames, although the
  // header still promises 22,050.
  ASSERT_TRUE(DecodeSoundBytes(bytes.substr(0, 44 + 2000), cut));
  EXPECT_EQ(cut.frames, 1000);
  EXPECT_FALSE(DecodeSoundBytes(std::string(), cut));
}

}  // namespace
