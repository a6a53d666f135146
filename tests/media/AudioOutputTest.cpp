// The mixer, its sources and the resampler.
#include <gtest/gtest.h>

#include <thread>

#include "core/processes/Processes.h"
#include "media/AudioOutput.h"
#include "media/Resampler.h"
#include "tests/media/MediaTestSupport.h"

namespace {

using mediatest::Rms;
using mediatest::Sine;

std::vector<float> Constant(int64_t frames, float value) {
  return std::vector<float>(size_t(frames) * 2, value);
}

TEST(AudioOutputTest, SourcesAddUpAndTheMixIsLimited) {
  tMemoryAudioOutput output;
  output.Add(std::make_shared<tBufferSource>(Constant(441, 0.25f), nullptr));
  output.Add(std::make_shared<tBufferSource>(Constant(882, 0.5f), nullptr));
  output.Add(std::make_shared<tBufferSource>(Constant(1323, 0.5f), nullptr));
  const std::vector<float> mix = output.Pull(40);
  EXPECT_FLOAT_EQ(mix[0], 1.0f);          // 1.25 limited
  EXPECT_FLOAT_EQ(mix[441 * 2], 1.0f);    // 0.5 + 0.5
  EXPECT_FLOAT_EQ(mix[882 * 2], 0.5f);
  EXPECT_FLOAT_EQ(mix[1323 * 2], 0.0f);
  EXPECT_EQ(output.FramesRendered(), 1764);
}

TEST(AudioOutputTest, ASourceThatLeavesIsFinishedAndNeverCalledAgain) {
  tMemoryAudioOutput output;
  tFinishedEvent finished = NewFinishedEvent();
  auto source = std::make_shared<tBufferSource>(Constant(44100, 0.5f), finished);
  output.Add(source);
  output.Add(source);  // once is enough
  EXPECT_FLOAT_EQ(output.Pull(10)[0], 0.5f);
  output.Remove(source.get());
  EXPECT_TRUE(finished->IsSet());
  EXPECT_FALSE(output.Has(source.get()));
  EXPECT_EQ(Rms(output.Pull(10)), 0.0);
  output.Remove(source.get());  // nothing
}

TEST(AudioOutputTest, AStreamPlaysWhatArrivesAndFinishesAfterItsEnd) {
  tMemoryAudioOutput output;
  tFinishedEvent finished = NewFinishedEvent();
  // Speech arrives at 22,050 Hz mono, 16-bit.
  auto stream = std::make_shared<tStreamSource>(22050, 1, finished, 1);
  output.Add(stream);
  const std::vector<float> sine = Sine(22050, 1, 2.0, 440, 8000);
  std::vector<int16_t> pcm(sine.size());
  for (size_t i = 0; i < sine.size(); ++i) pcm[i] = int16_t(std::lround(sine[i] * 32768));
  // Two seconds into a stream that holds one: the producer waits for room while it plays.
  std::thread producer([&] {
    for (size_t at = 0; at < pcm.size(); at += 1000)
      ASSERT_TRUE(stream->Push(pcm.data() + at, int64_t(std::min<size_t>(1000, pcm.size() - at))));
    stream->EndOfStream();
  });
  // Pulled as fast as it goes, far beyond the stream's two seconds when the producer is slow.
  size_t sounding = 0;
  for (int i = 0; i < 200000 && !finished->IsSet(); ++i) {
    const std::vector<float> block = output.Pull(10);
    for (size_t k = 0; k < block.size(); k += 2) sounding += block[k] != 0.0f;
  }
  const bool ended = finished->IsSet();
  // A failure must not leave the producer waiting for room.
  output.Remove(stream.get());
  producer.join();
  EXPECT_TRUE(ended);
  // Every frame that came, once, whatever gaps the producer left.
  EXPECT_NEAR(double(sounding), 88200, 200);
}

TEST(AudioOutputTest, AProducerWaitingForRoomIsFreedWhenTheStreamLeaves) {
  tMemoryAudioOutput output;
  tFinishedEvent finished = NewFinishedEvent();
  auto stream = std::make_shared<tStreamSource>(44100, 2, finished, 1);
  output.Add(stream);
  bool ok = true;
  // Three seconds never fit into a stream of one that nobody plays.
  std::thread producer([&] {
    std::vector<float> block(44100 * 2, 0.1f);
    for (int i = 0; i < 3 && ok; ++i) ok = stream->Push(block.data(), 44100);
  });
  output.Remove(stream.get());
  producer.join();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(finished->IsSet());
}

TEST(ResamplerTest, TwentyTwoKilohertzMonoBecomesTwiceAsManyStereoFrames) {
  const std::vector<float> in = Sine(22050, 1, 1.0, 440, 8000);
  const std::vector<float> out = tResampler::Whole(in.data(), 22050, 22050, 1);
  ASSERT_EQ(out.size(), 44100u * 2);
  EXPECT_NEAR(Rms(out) * 32768, 5656.85, 30);
  for (size_t i = 0; i < out.size(); i += 2) ASSERT_EQ(out[i], out[i + 1]);
  // Every second output frame is an input frame again.
  EXPECT_NEAR(out[2 * 200], in[100], 1e-4);
}

TEST(ResamplerTest, PiecesGiveWhatTheWholeGives) {
  const std::vector<float> in = Sine(48000, 2, 0.5, 1000, 12000);
  const int64_t frames = int64_t(in.size() / 2);
  const std::vector<float> whole = tResampler::Whole(in.data(), frames, 48000, 2);
  tResampler pieces(48000, 2);
  std::vector<float> out;
  for (int64_t at = 0, step = 1; at < frames; at += step, step = step * 3 % 997 + 1)
    pieces.Push(in.data() + at * 2, std::min(step, frames - at), out);
  pieces.Finish(out);
  ASSERT_EQ(out.size(), whole.size());
  EXPECT_EQ(whole.size(), size_t((frames * 44100 + 47999) / 48000) * 2);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], whole[i], 1e-6) << i;
  EXPECT_NEAR(Rms(whole), Rms(in), Rms(in) * 0.01);
}

TEST(ResamplerTest, GoingDownKeepsOnlyTheOutputsBand) {
  // 30 kHz has no place below 22,050 Hz: it is filtered out, not folded down to 14 kHz.
  const std::vector<float> high = Sine(96000, 1, 0.5, 30000, 16000);
  const std::vector<float> out = tResampler::Whole(high.data(), 48000, 96000, 1);
  EXPECT_LT(Rms(out, 2000, out.size() - 2000), Rms(high) * 0.02);
  // 10 kHz passes.
  const std::vector<float> low = Sine(96000, 1, 0.5, 10000, 16000);
  const std::vector<float> kept = tResampler::Whole(low.data(), 48000, 96000, 1);
  EXPECT_NEAR(Rms(kept, 2000, kept.size() - 2000), Rms(low), Rms(low) * 0.02);
}

TEST(ResamplerTest, TheOutputsRatePassesUnchanged) {
  const std::vector<float> in = {0.1f, 0.2f, 0.3f, -0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
  // Three channels: the first two are kept.
  EXPECT_EQ(tResampler::Whole(in.data(), 3, 44100, 3),
            (std::vector<float>{0.1f, 0.2f, -0.4f, 0.5f, 0.7f, 0.8f}));
  EXPECT_EQ(tResampler::Whole(in.data(), 2, 44100, 1), (std::vector<float>{0.1f, 0.1f, 0.2f, 0.2f}));
}

}  // namespace
