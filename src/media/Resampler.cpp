#include "media/Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

constexpr int64_t kOutRate = 44100;
constexpr int32_t kPhases = 512;
constexpr int32_t kBaseHalfTaps = 8;
// Going down, a longer filter that ends below the output's band edge.
constexpr int32_t kDownHalfTaps = 10;
constexpr double kDownBand = 0.95;
constexpr int32_t kMaxHalfTaps = 64;
constexpr double kKaiserBeta = 6.0;

// A dot product of n floats (a multiple of 4), four lanes at a time.
typedef float tLanes __attribute__((vector_size(16)));
float Dot(const float* a, const float* b, int32_t n) {
  tLanes sum = {0, 0, 0, 0};
  for (int32_t k = 0; k < n; k += 4) {
    tLanes x, y;
    std::memcpy(&x, a + k, sizeof x);
    std::memcpy(&y, b + k, sizeof y);
    sum += x * y;
  }
  return (sum[0] + sum[1]) + (sum[2] + sum[3]);
}

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 30; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < 1e-12 * sum) break;
  }
  return sum;
}

}  // namespace

tResampler::tResampler(int32_t inRate, int32_t inChannels)
    : inRate_(std::max(inRate, 1)),
      inChannels_(std::max(inChannels, 1)),
      kept_(inChannels_ >= 2 ? 2 : 1),
      passThrough_(inRate_ == kOutRate) {
  if (passThrough_) {
    halfTaps_ = 0;
    cutoff_ = 1;
    return;
  }
  // Going down, the filter narrows to the output's band and widens in taps to match.
  const bool down = inRate_ > kOutRate;
  cutoff_ = down ? float(kDownBand * kOutRate / inRate_) : 1.0f;
  halfTaps_ = down ? std::min(kMaxHalfTaps, int32_t(std::ceil(kDownHalfTaps / cutoff_)))
                   : kBaseHalfTaps;
  halfTaps_ = (halfTaps_ + 1) / 2 * 2;  // taps a multiple of 4
  const int32_t taps = 2 * halfTaps_;
  table_.resize(size_t(kPhases) * size_t(taps));
  const double i0Beta = BesselI0(kKaiserBeta);
  for (int32_t p = 0; p < kPhases; ++p) {
    const double f = double(p) / kPhases;
    float* row = &table_[size_t(p) * size_t(taps)];
    double sum = 0;
    for (int32_t k = 0; k < taps; ++k) {
      const double x = double(k - halfTaps_ + 1) - f;  // the tap's distance from the point
      const double cx = cutoff_ * x;
      const double sinc = std::abs(cx) < 1e-9 ? 1.0 : std::sin(M_PI * cx) / (M_PI * cx);
      const double r = x / halfTaps_;
      const double window = std::abs(r) >= 1 ? 0 : BesselI0(kKaiserBeta * std::sqrt(1 - r * r)) / i0Beta;
      row[k] = float(sinc * window);
      sum += row[k];
    }
    // Every phase passes a constant unchanged.
    for (int32_t k = 0; k < taps; ++k) row[k] = float(row[k] / sum);
  }
}

float tResampler::Tap(int64_t frame, int32_t channel) const {
  if (frame < base_ || frame >= received_) return 0;
  return input_[channel][size_t(frame - base_)];
}

void tResampler::Push(const float* in, int64_t frames, std::vector<float>& out) {
  if (frames <= 0) return;
  if (passThrough_) {
    const size_t start = out.size();
    out.resize(start + size_t(frames) * 2);
    float* o = out.data() + start;
    for (int64_t f = 0; f < frames; ++f, in += inChannels_, o += 2) {
      o[0] = in[0];
      o[1] = kept_ == 2 ? in[1] : in[0];
    }
    received_ += frames;
    next_ = received_;
    return;
  }
  const size_t start = input_[0].size();
  for (int32_t c = 0; c < kept_; ++c) {
    input_[c].resize(start + size_t(frames));
    float* d = input_[c].data() + start;
    const float* from = in + c;
    for (int64_t f = 0; f < frames; ++f, from += inChannels_) d[f] = *from;
  }
  received_ += frames;
  Emit(out, false);
}

void tResampler::Finish(std::vector<float>& out) {
  if (!passThrough_) Emit(out, true);
}

void tResampler::Emit(std::vector<float>& out, bool ending) {
  const int32_t taps = 2 * halfTaps_;
  // Output frames the whole input makes: ceil(received * 44100 / inRate).
  const int64_t total = (received_ * kOutRate + inRate_ - 1) / inRate_;
  // The point of output frame next_ in the input, next_ * inRate / 44100, kept as a whole frame
  // and a remainder that move on by additions (divisions for each frame cost more than the
  // filter).
  const int64_t stepWhole = inRate_ / kOutRate, stepRest = inRate_ % kOutRate;
  constexpr double kPhaseScale = double(kPhases) / kOutRate;
  for (; next_ < total; ++next_, at_ += stepWhole, rest_ += stepRest) {
    if (rest_ >= kOutRate) {
      rest_ -= kOutRate;
      ++at_;
    }
    int64_t i = at_;
    int64_t phase = int64_t(double(rest_) * kPhaseScale + 0.5);
    if (phase == kPhases) {
      phase = 0;
      ++i;
    }
    const int64_t first = i - halfTaps_ + 1;
    const int64_t last = i + halfTaps_;
    if (!ending && last >= received_) break;
    const float* row = &table_[size_t(phase) * size_t(taps)];
    float left = 0, right = 0;
    if (first >= base_ && last < received_) {
      left = Dot(row, &input_[0][size_t(first - base_)], taps);
      right = kept_ == 2 ? Dot(row, &input_[1][size_t(first - base_)], taps) : left;
    } else {
      for (int32_t k = 0; k < taps; ++k) {
        left += row[k] * Tap(first + k, 0);
        right += row[k] * Tap(first + k, kept_ - 1);
      }
    }
    out.push_back(left);
    out.push_back(right);
  }
  // The input no later frame reaches is dropped, a block at a time.
  const int64_t needed = (next_ * inRate_) / kOutRate - halfTaps_;
  if (needed - base_ > 4096) {
    const int64_t drop = needed - base_;
    for (int32_t c = 0; c < kept_; ++c)
      input_[c].erase(input_[c].begin(), input_[c].begin() + std::ptrdiff_t(drop));
    base_ = needed;
  }
}

std::vector<float> tResampler::Whole(const float* in, int64_t frames, int32_t inRate,
                                     int32_t inChannels) {
  tResampler resampler(inRate, inChannels);
  std::vector<float> out;
  out.reserve(size_t((frames * kOutRate + resampler.inRate_ - 1) / resampler.inRate_ + 1) * 2);
  resampler.Push(in, frames, out);
  resampler.Finish(out);
  return out;
}
