// Sound files decoded whole into memory by libsndfile: WAV, AIFF, FLAC, Ogg Vorbis and Opus,
// MP3 and the other formats it reads. Outside bytes: the rate and the channels are checked, and
// at most kMaxSoundSeconds and kMaxSoundSamples are kept (the rest is not played), so a damaged,
// endless or highly compressed file cannot take unbounded memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kMaxSoundSeconds = 600;
inline constexpr int32_t kMaxSoundRate = 384000;
inline constexpr int32_t kMaxSoundChannels = 16;
inline constexpr int64_t kMaxSoundSamples = int64_t(64) << 20;  // 256 MB of floats

struct tDecodedSound {
  int32_t rate = 0;
  int32_t channels = 0;
  int64_t frames = 0;
  std::vector<float> samples;  // interleaved, -1..1 for integer formats
  int64_t Milliseconds() const { return rate > 0 ? frames * 1000 / rate : 0; }
};

// False (why says what) when the file cannot be read as sound or holds no frames.
bool DecodeSoundFile(const std::string& path, tDecodedSound& sound, std::string* why = nullptr);
// The same for a file's bytes in memory.
bool DecodeSoundBytes(const std::string& bytes, tDecodedSound& sound, std::string* why = nullptr);
