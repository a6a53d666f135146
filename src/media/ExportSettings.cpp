/*
 * Fixed tables of export choices, and lookups that turn an index or a raw sample rate into an
 * entry. A preset's format carries its own row number as kind, and the custom builders write the
 * number of the last row.
 */
#include "media/ExportSettings.h"

const char* const kOutputKinds[kOutputKindCount] = {
    "Windows Media Video",
    "Windows Media Audio",
    "MP4 multiplatform format",
    "DV video for further processing or uploading to a DV camera (DV AVI)",
    "Uncompressed AVI file for further processing",
    "Compressed AVI file (3ivX, MP3) for playing from local disk",
    "MP3 audio file",
    "WAV audio file",
    "MP4 file with advanced options",
    "AVI file with advanced options",
};

const uint32_t kStandardRates[kStandardRateCount] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};

namespace {

// Custom must stay last: VideoPreset falls back to the final row, and CustomVideoFormat writes its
// number, 7.
const tVideoPreset kVideoPresets[kVideoPresetCount] = {
    {"No video", {0, 0, 0, 0}},          {"Optimal for your project", {1, 0, 0, 0}},
    {"Small video", {2, 160, 120, 10}},  {"Medium video", {3, 320, 240, 15}},
    {"Big video", {4, 640, 480, 25}},    {"PAL video", {5, 720, 576, 25}},
    {"NTSC video", {6, 720, 480, 30}},   {"Custom", {7, 0, 0, 0}},
};

const tAudioPreset kAudioPresets[kAudioPresetCount] = {
    {"No audio", {0, 0, 0, 0}},       {"Optimal for your project", {1, 0, 0, 0}},
    {"AM radio", {2, 1, 16, 8000}},   {"FM radio", {3, 2, 16, 22050}},
    {"CD", {4, 2, 16, 44100}},        {"Better than CD", {5, 2, 16, 48000}},
    {"Custom", {6, 0, 0, 0}},
};

}  // namespace

const tVideoPreset& VideoPreset(int32_t index) {
  // The mask also clears the sign, so 128 gives row 0, while -1 becomes 127 and gives the last
  // row.
  index &= 0x7F;
  return kVideoPresets[index < kVideoPresetCount ? index : kVideoPresetCount - 1];
}

const tAudioPreset& AudioPreset(int32_t index) {
  index &= 0x7F;
  return kAudioPresets[index < kAudioPresetCount ? index : kAudioPresetCount - 1];
}

tAudioFormat CustomAudioFormat(uint16_t channels, uint32_t rate) { return {6, channels, 16, rate}; }

tVideoFormat CustomVideoFormat(int32_t width, int32_t height, double framesPerSecond) {
  return {7, width, height, framesPerSecond};
}

tVideoFormat DefaultTextSourceFormat() { return CustomVideoFormat(320, 240, 15); }

int32_t NearestStandardRate(uint32_t rate) {
  // 5 is the position of 44100, so it depends on the table's order.
  if (rate == 0) return 5;
  if (rate <= kStandardRates[0]) return 0;
  for (int32_t i = 1; i < kStandardRateCount; ++i) {
    // Rates up to entry i - 1 have already returned, so neither unsigned subtraction wraps. 12000
    // lies 975 above 11025 and 4000 below 16000, giving 1; 19025 lies 3025 from both neighbours,
    // giving 3.
    if (rate > kStandardRates[i]) continue;
    // Halfway between two takes the higher.
    return rate - kStandardRates[i - 1] < kStandardRates[i] - rate ? i - 1 : i;
  }
  return kStandardRateCount - 1;
}
