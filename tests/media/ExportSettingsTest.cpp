// The export settings' records and presets.
#include <gtest/gtest.h>

#include "media/ExportSettings.h"

namespace {

// The cases sit on both sides of the midpoints: between 8000 and 11025 it is 9512.5, so 9512 goes
// down and 9513 up. 46050 lies exactly between 44100 and 48000 and goes up. Zero gives 44100
// instead of the lowest rate, and 4000000000 is past the range of a signed 32-bit difference.
TEST(ExportSettings, NearestStandardRate) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0, 44100},     {1, 8000},      {7000, 8000},   {8000, 8000},   {9512, 8000},
      {9513, 11025},  {9600, 11025},  {13512, 11025}, {13513, 16000}, {44100, 44100},
      {46050, 48000}, {46049, 44100}, {60000, 48000}, {4000000000u, 48000},
  };
  // The function returns an index into kStandardRates, not a rate.
  for (const auto& [rate, nearest] : cases)
    EXPECT_EQ(kStandardRates[NearestStandardRate(rate)], nearest) << rate;
}

TEST(ExportSettings, Presets) {
  struct tAudio {
    int32_t index;
    const char* text;
    uint16_t channels;
    uint32_t rate;
  };
  const tAudio audio[] = {{2, "AM radio", 1, 8000},
                          {3, "FM radio", 2, 22050},
                          {4, "CD", 2, 44100},
                          {5, "Better than CD", 2, 48000},
                          {6, "Custom", 0, 0}};
  for (const tAudio& a : audio) {
    const tAudioPreset& preset = AudioPreset(a.index);
    EXPECT_STREQ(preset.text, a.text);
    EXPECT_EQ(preset.format.kind, a.index);
    EXPECT_EQ(preset.format.channels, a.channels);
    EXPECT_EQ(preset.format.sampleRate, a.rate);
    // The custom preset has no channels and no rate of its own, so its sample size is not looked
    // at.
    if (a.channels) {
      EXPECT_EQ(preset.format.bitsPerSample, 16);
    }
  }
  struct tVideo {
    int32_t index;
    const char* text;
    int32_t width, height;
    double fps;
  };
  const tVideo video[] = {{2, "Small video", 160, 120, 10}, {3, "Medium video", 320, 240, 15},
                          {4, "Big video", 640, 480, 25},   {5, "PAL video", 720, 576, 25},
                          {6, "NTSC video", 720, 480, 30}};
  for (const tVideo& v : video) {
    const tVideoPreset& preset = VideoPreset(v.index);
    EXPECT_STREQ(preset.text, v.text);
    EXPECT_EQ(preset.format.width, v.width);
    EXPECT_EQ(preset.format.height, v.height);
    // Whole frame rates are exact in a double, so plain equality will do.
    EXPECT_EQ(preset.format.framesPerSecond, v.fps);
  }
  // Only the low seven bits choose.
  EXPECT_STREQ(VideoPreset(0x80 | 4).text, "Big video");
  EXPECT_STREQ(VideoPreset(0).text, "No video");
  EXPECT_STREQ(kOutputKinds[7], "WAV audio file");
}

TEST(ExportSettings, FormatRecords) {
  // Kind 7 lies outside the presets 2 to 6 checked above.
  const tVideoFormat text = DefaultTextSourceFormat();
  EXPECT_EQ(text.kind, 7);
  EXPECT_EQ(text.width, 320);
  EXPECT_EQ(text.height, 240);
  EXPECT_EQ(text.framesPerSecond, 15);
  // Channels come first, then the rate; the kind is that of the "Custom" preset, and the sample
  // size is filled in.
  const tAudioFormat custom = CustomAudioFormat(1, 22050);
  EXPECT_EQ(custom.kind, 6);
  EXPECT_EQ(custom.bitsPerSample, 16);
  EXPECT_EQ(custom.channels, 1);
  EXPECT_EQ(custom.sampleRate, 22050u);
  // Declared const without an initialiser, which compiles only because the type initialises its
  // own members.
  const tAudioFormat cleared;
  EXPECT_EQ(cleared.kind + cleared.channels + cleared.bitsPerSample + cleared.sampleRate, 0u);
}

}  // namespace
