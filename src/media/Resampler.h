// Converts sound of any rate and channel count into the output's form, 44,100 Hz stereo float:
// one band-limited (windowed-sinc) interpolator with a table of 512 phases, streaming, so a
// whole wave and a stream that arrives in pieces go through the same code. Mono goes to both
// sides; of more than two channels the first two are kept. Output frame n stands at input time
// n * inRate / 44100 exactly (integer steps), so an input of F frames gives
// ceil(F * 44100 / inRate) frames; at 44,100 Hz the frames pass unchanged.
#pragma once
#include <cstdint>
#include <vector>

class tResampler {
 public:
  tResampler(int32_t inRate, int32_t inChannels);

  // Appends to out the stereo frames the input so far makes (interleaved in the input's
  // channels).
  void Push(const float* in, int64_t frames, std::vector<float>& out);
  // Appends the last frames, the input's end followed by silence.
  void Finish(std::vector<float>& out);

  // A whole sound at once.
  static std::vector<float> Whole(const float* in, int64_t frames, int32_t inRate,
                                  int32_t inChannels);

  int32_t InRate() const { return inRate_; }
  int32_t InChannels() const { return inChannels_; }

 private:
  void Emit(std::vector<float>& out, bool ending);
  float Tap(int64_t frame, int32_t channel) const;

  int32_t inRate_;
  int32_t inChannels_;
  int32_t kept_;       // channels kept: 1 or 2
  bool passThrough_;   // 44,100 Hz: no filtering
  int32_t halfTaps_;   // taps on each side of the point
  float cutoff_;       // of the input's band, 1 when upsampling
  std::vector<float> table_;  // phases x (2 * halfTaps_) coefficients, each row summing to 1
  std::vector<float> input_[2];  // each kept channel, from absolute frame base_
  int64_t base_ = 0;
  int64_t received_ = 0;      // input frames so far
  int64_t next_ = 0;          // next output frame
  int64_t at_ = 0, rest_ = 0; // its point in the input: at_ + rest_ / 44100 frames
};
