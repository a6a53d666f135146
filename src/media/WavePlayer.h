// Wave sounds on libsndfile (tWavePlayer): the file decoded whole, resampled into the output's
// form and played once through the program's audio output; one at a time, a new one replacing
// the one that plays.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/AudioOutput.h"
#include "world/services/MediaEngines.h"

// A sound file in the output's form (44,100 Hz stereo), empty when it cannot be read. What
// plays a file's sound through the output (waves, the media control's wave device) loads it
// here.
std::vector<float> LoadSoundForOutput(const std::string& path);

class tSndWavePlayer final : public tWavePlayer {
 public:
  explicit tSndWavePlayer(tAudioOutput& output) : output_(output) {}
  // An unreadable file is silent and finished at once.
  void Play(const std::string& fileName, const tFinishedEvent& finished) override;
  void Stop() override;

 private:
  tAudioOutput& output_;
  std::mutex lock_;
  std::shared_ptr<tBufferSource> playing_;
};
