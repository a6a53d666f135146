// The settings of a media export: the output kind, the format records and their presets, and the
// number (a bit rate or a quality). The export graph (media/player/ExportProfile.h) turns them
// into an encoding profile; the format records are also what a media-details reader fills.
#pragma once
#include <cstdint>
#include <string>

struct tAudioFormat {
  uint8_t kind = 0;  // the audio preset's index
  uint16_t channels = 0;
  uint16_t bitsPerSample = 0;
  uint32_t sampleRate = 0;
};

struct tVideoFormat {
  int32_t kind = 0;  // the video preset's index
  int32_t width = 0;
  int32_t height = 0;
  double framesPerSecond = 0;
};

struct tOutputSettings {
  uint8_t outputKind = 0;  // 0..9, kOutputKinds
  bool bitRateMode = false;  // number is a bit rate (true) or a quality
  tAudioFormat audio;
  tVideoFormat video;
  int32_t number = 0;  // 0: the encoders' own defaults
  // The kinds "with advanced options" (8 and 9): the element factories the user chose, by name.
  std::string videoCompressor, audioCompressor, multiplexer;
};

struct tVideoPreset {
  const char* text;
  tVideoFormat format;
};
struct tAudioPreset {
  const char* text;
  tAudioFormat format;
};

inline constexpr int32_t kOutputKindCount = 10;
inline constexpr int32_t kVideoPresetCount = 8;
inline constexpr int32_t kAudioPresetCount = 7;
inline constexpr int32_t kStandardRateCount = 7;

extern const char* const kOutputKinds[kOutputKindCount];
extern const uint32_t kStandardRates[kStandardRateCount];

// The preset of an index (its low seven bits); an index past the table answers the last one
// (Custom).
const tVideoPreset& VideoPreset(int32_t index);
const tAudioPreset& AudioPreset(int32_t index);
// Custom formats: audio of kind 6 with 16 bits, video of kind 7.
tAudioFormat CustomAudioFormat(uint16_t channels, uint32_t rate);
tVideoFormat CustomVideoFormat(int32_t width, int32_t height, double framesPerSecond);
// What a text source is given: kind 7, 320 x 240, 15 frames a second.
tVideoFormat DefaultTextSourceFormat();
// The index in kStandardRates of the nearest standard rate (0: 44100; halfway: the higher).
int32_t NearestStandardRate(uint32_t rate);
