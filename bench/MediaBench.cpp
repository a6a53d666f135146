// Music and waves: FluidSynth rendering 64 notes on 16 channels for 10 s of sound, and a 60 s
// wave decoded (and made ready for the output) by libsndfile.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "media/AudioOutput.h"
#include "media/FluidMidiOut.h"
#include "media/SoundFile.h"
#include "media/WavePlayer.h"

namespace {

void BM_Fluid64NotesOn16Channels10s(benchmark::State& state) {
  tMemoryAudioOutput output;
  tFluidMidiOut midi(output);
  // Without a SoundFont the case is reported as skipped and leaves before the timed loop.
  if (!midi.Open()) {
    state.SkipWithError("no General MIDI SoundFont");
    return;
  }
  for (auto _ : state) {
    // Clears what the last iteration left sounding, so that each one renders the same 64 notes.
    midi.Reset();
    for (int32_t c = 0; c < 16; ++c) {
      // Programs 0, 8 and so on up to 120, a different one for each channel.
      midi.ProgramChange(c, c * 8);
      // Four notes, 4 semitones apart, shifted by c % 4: channel 5 plays 61, 65, 69 and 73.
      for (int32_t n = 0; n < 4; ++n) midi.NoteOn(c, 60 + 4 * n + c % 4, 100);
    }
    std::vector<float> sound = output.Pull(10000);
    benchmark::DoNotOptimize(sound.data());
  }
  state.counters["sound_s"] = 10;
}
BENCHMARK(BM_Fluid64NotesOn16Channels10s)->Unit(benchmark::kMillisecond)->Iterations(5);

// 60 s of a 440 Hz sine in the format given, written once.
std::string WaveFile(int32_t rate, int32_t channels) {
  // mkstemps writes over the six X's in place, so this is an array; the 4 passed to it is the
  // length of ".wav".
  char name[] = "/tmp/logomediabenchXXXXXX.wav";
  const int fd = mkstemps(name, 4);
  if (fd < 0) return std::string();
  close(fd);
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(name, SFM_WRITE, &info);
  // One second of interleaved samples, reused 60 times: 88200 floats for 44100 Hz stereo instead
  // of over 5 million.
  std::vector<float> block(size_t(rate) * size_t(channels));
  for (int s = 0; s < 60; ++s) {
    for (int32_t f = 0; f < rate; ++f)
      for (int32_t c = 0; c < channels; ++c)
        block[size_t(f) * size_t(channels) + size_t(c)] =
            float(0.25 * std::sin(2 * M_PI * 440 * (double(s) * rate + f) / rate));
    // The count is in frames, not samples, so it is the rate whatever the number of channels.
    sf_writef_float(file, block.data(), rate);
  }
  sf_close(file);
  return name;
}

void BM_Decode60sWave(benchmark::State& state) {
  const std::string path = WaveFile(int32_t(state.range(0)), int32_t(state.range(1)));
  for (auto _ : state) {
    // A new object each time, so its allocation and release are timed too.
    tDecodedSound sound;
    if (!DecodeSoundFile(path, sound)) state.SkipWithError("cannot decode");
    benchmark::DoNotOptimize(sound.samples.data());
  }
  unlink(path.c_str());
}
// Each pair is the sample rate and the channel count, read back through range(0) and range(1).
BENCHMARK(BM_Decode60sWave)->Args({44100, 2})->Args({22050, 1})->Unit(benchmark::kMillisecond);

// Decoded and resampled into the output's form, as playwave does.
void BM_LoadForOutput60sWave(benchmark::State& state) {
  const std::string path = WaveFile(int32_t(state.range(0)), int32_t(state.range(1)));
  for (auto _ : state) {
    std::vector<float> sound = LoadSoundForOutput(path);
    benchmark::DoNotOptimize(sound.data());
  }
  // Each call of the function writes its own file, so each removes it again.
  unlink(path.c_str());
}
BENCHMARK(BM_LoadForOutput60sWave)
    ->Args({44100, 2})
    ->Args({22050, 1})
    ->Args({48000, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
