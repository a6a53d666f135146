#include "media/WavePlayer.h"

#include "core/processes/Processes.h"
#include "media/Resampler.h"
#include "media/SoundFile.h"

std::vector<float> LoadSoundForOutput(const std::string& path) {
  tDecodedSound sound;
  if (!DecodeSoundFile(path, sound)) return {};
  // Already in the output's form.
  if (sound.rate == kOutputRate && sound.channels == kOutputChannels) return std::move(sound.samples);
  return tResampler::Whole(sound.samples.data(), sound.frames, sound.rate, sound.channels);
}

void tSndWavePlayer::Play(const std::string& fileName, const tFinishedEvent& finished) {
  std::vector<float> samples = LoadSoundForOutput(fileName);
  std::shared_ptr<tBufferSource> source;
  if (!samples.empty()) source = std::make_shared<tBufferSource>(std::move(samples), finished);
  // The wave that plays stops, also for a file that cannot be played.
  std::lock_guard<std::mutex> guard(lock_);
  if (playing_) output_.Remove(playing_.get());
  playing_ = source;
  if (source)
    output_.Add(source);
  else if (finished)
    finished->Set();
}

void tSndWavePlayer::Stop() {
  std::lock_guard<std::mutex> guard(lock_);
  // A sound that has played out has left already; its finished is set.
  if (playing_) output_.Remove(playing_.get());
  playing_.reset();
}
