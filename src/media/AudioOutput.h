// The one audio output every engine mixes into: 44,100 Hz stereo float. An engine adds a
// source (the synthesizer, a wave sound, a speech stream, a media player's sound); the output's
// driver pulls blocks of frames from the mixer on a thread of its own, and each source adds its
// frames into the block. Three drivers: the sound device (QAudioSink) when there is one, a null
// output that pulls 10 ms blocks on the program's clock when there is none, so engines run the
// same without a sound card, and a memory output that tests pull from on demand.
//
// Sources are called on the driver's thread only, one block at a time, under the mixer's lock:
// once Remove has returned, the source is never called again.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "media/Resampler.h"
#include "world/services/MediaEngines.h"

inline constexpr int32_t kOutputRate = 44100;
inline constexpr int32_t kOutputChannels = 2;

// Frames of the output in ms milliseconds (rounded down).
inline int64_t OutputFrames(int64_t ms) { return ms * kOutputRate / 1000; }

class tAudioSource {
 public:
  virtual ~tAudioSource() = default;
  // Adds its next frames (interleaved left, right) into out; answers false when it has ended,
  // and it then leaves the output after this block.
  virtual bool MixInto(float* out, int32_t frames) = 0;
  // Once, when the source has left the output: its end, Remove, or the output's reset.
  virtual void Left() {}
};

class tAudioOutput {
 public:
  tAudioOutput() = default;
  virtual ~tAudioOutput() = default;
  tAudioOutput(const tAudioOutput&) = delete;
  tAudioOutput& operator=(const tAudioOutput&) = delete;

  // The source sounds from the next block on.
  void Add(std::shared_ptr<tAudioSource> source);
  // The source leaves (its Left runs); nothing when it is not there.
  void Remove(const tAudioSource* source);
  bool Has(const tAudioSource* source);
  // Every source leaves.
  void RemoveAll();

  // The next frames of the mix, limited to -1..1 (the drivers call it). Answers the number of
  // sources that sounded.
  int32_t Render(float* out, int32_t frames);
  // Frames rendered so far.
  int64_t FramesRendered() const { return rendered_.load(); }

 protected:
  // A source came while none sounded: a driver that sleeps when idle wakes.
  virtual void Woken() {}
  bool Idle();

 private:
  std::mutex lock_;
  std::vector<std::shared_ptr<tAudioSource>> sources_;
  std::atomic<int64_t> rendered_{0};
};

// Tests and benchmarks pull the mix on demand.
class tMemoryAudioOutput final : public tAudioOutput {
 public:
  // The next ms milliseconds (or frames) of the mix, interleaved stereo.
  std::vector<float> Pull(int64_t ms) { return PullFrames(OutputFrames(ms)); }
  std::vector<float> PullFrames(int64_t frames);
};

// A whole sound in the output's format, played once from its start: a wave sound, a media
// file's sound. Its finished event is set when it has played to its end or has left.
class tBufferSource final : public tAudioSource {
 public:
  tBufferSource(std::vector<float> stereo, tFinishedEvent finished);
  bool MixInto(float* out, int32_t frames) override;
  void Left() override;
  int64_t Frames() const { return int64_t(samples_.size() / kOutputChannels); }

 private:
  std::vector<float> samples_;
  size_t at_ = 0;
  tFinishedEvent finished_;
};

// Sound that arrives while it plays (speech, a media stream), at any rate and channel count:
// the producer pushes blocks from its own thread and ends the stream; resampled as it comes.
// Its finished event is set once the stream has ended and played out, or it has left. Frames
// that are late leave a gap of silence; the stream keeps at most maxSeconds of sound waiting
// (a producer that runs ahead waits in Push until there is room, or the source has left).
class tStreamSource final : public tAudioSource {
 public:
  tStreamSource(int32_t rate, int32_t channels, tFinishedEvent finished, int32_t maxSeconds = 10);
  // Interleaved frames of the stream's own format; false once the source has left.
  bool Push(const float* samples, int64_t frames);
  // The 16-bit form (speech libraries deliver it).
  bool Push(const int16_t* samples, int64_t frames);
  // No more frames come.
  void EndOfStream();
  bool MixInto(float* out, int32_t frames) override;
  void Left() override;

 private:
  bool Queue(std::vector<float>& converted);

  std::mutex lock_;
  std::condition_variable room_;
  tResampler resampler_;
  int32_t channels_;
  size_t maxSamples_;
  std::vector<float> queue_;  // output frames waiting, interleaved stereo
  size_t at_ = 0;             // read position in queue_
  bool ended_ = false;
  bool left_ = false;
  tFinishedEvent finished_;
};

// The program's output: the sound device when one is there and devices are allowed, else the
// null output paced by the program's clock. Its driver is chosen and started with the first
// source, so a run without sound never opens a device or starts a thread.
tAudioOutput& ProgramAudioOutput();
// Before the first sound: false keeps the program's output off every device (logo-run's
// --media null, tests of whole programs).
void AllowAudioDevices(bool allowed);
