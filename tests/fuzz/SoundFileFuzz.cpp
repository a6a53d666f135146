// Sound files as the wave player reads them: libsndfile decoding bytes of any format, then the
// first part resampled into the output's form.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "media/Resampler.h"
#include "media/SoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  tDecodedSound sound;
  if (!DecodeSoundBytes(bytes, sound)) return 0;
  if (sound.rate < 1 || sound.rate > kMaxSoundRate || sound.channels < 1 ||
      sound.channels > kMaxSoundChannels || sound.frames < 1 ||
      sound.samples.size() != size_t(sound.frames) * size_t(sound.channels) ||
      int64_t(sound.samples.size()) > kMaxSoundSamples)
    std::abort();
  const int64_t frames = std::min<int64_t>(sound.frames, 65536);
  const std::vector<float> out =
      tResampler::Whole(sound.samples.data(), frames, sound.rate, sound.channels);
  if (out.size() != size_t((frames * 44100 + sound.rate - 1) / sound.rate) * 2) std::abort();
  return 0;
}
