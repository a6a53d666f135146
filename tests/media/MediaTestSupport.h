// What the media tests share: sound files written by libsndfile into a folder of the test's
// own, and measures of the samples an output gave.
#pragma once
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mediatest {

// Root mean square of the samples (all channels).
inline double Rms(const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, samples.size());
  if (to <= from) return 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(to - from));
}

// A sine of the frequency and amplitude (of 32768), in channels, for seconds.
inline std::vector<float> Sine(int32_t rate, int32_t channels, double seconds, double hz,
                               double amplitude) {
  const size_t frames = size_t(std::llround(seconds * rate));
  std::vector<float> out(frames * size_t(channels));
  for (size_t f = 0; f < frames; ++f)
    for (int32_t c = 0; c < channels; ++c)
      out[f * size_t(channels) + size_t(c)] =
          float(amplitude / 32768.0 * std::sin(2 * M_PI * hz * double(f) / rate));
  return out;
}

// Writes the samples as a sound file of the format (SF_FORMAT_WAV | SF_FORMAT_PCM_16 ...);
// false when libsndfile cannot write that format.
inline bool WriteSound(const std::string& path, int format, int32_t rate, int32_t channels,
                       const std::vector<float>& samples) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  if (!sf_format_check(&info)) return false;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  const sf_count_t frames = sf_count_t(samples.size() / size_t(channels));
  const bool ok = sf_writef_float(file, samples.data(), frames) == frames;
  sf_close(file);
  return ok;
}

// A folder of the test's own, removed with it.
class tTempFolder {
 public:
  tTempFolder() {
    char name[] = "/tmp/logomediatestXXXXXX";
    path_ = mkdtemp(name) ? name : "";
  }
  ~tTempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  std::string Path(const std::string& file) const { return path_ + "/" + file; }

 private:
  std::string path_;
};

// The fixture wave: 1 s of 440 Hz at amplitude 8,000, 22,050 Hz mono, 16-bit.
inline std::string WriteFixtureWave(const tTempFolder& folder, const std::string& name = "a.wav") {
  const std::string path = folder.Path(name);
  WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, Sine(22050, 1, 1.0, 440, 8000));
  return path;
}

}  // namespace mediatest
