// Recorded speech fed to the recogniser as a microphone would hand it over, and waits that
// let the recogniser's thread and the GUI thread catch up.
#pragma once
#include <gtest/gtest.h>

#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/support/GuiCall.h"
#include "media/voice/SpeechRecognizer.h"
#include "media/voice/VoiceAudio.h"

namespace voicetest {

// 16 kHz mono 16-bit speech of the PocketSphinx test data.
inline std::vector<int16_t> RecordedSpeech(const char* name) {
  std::vector<int16_t> samples;
  FILE* file = std::fopen((std::string(LOGO_SPHINX_TEST_DATA "/") + name).c_str(), "rb");
  if (!file) return samples;
  int16_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 2, 4096, file)) > 0) samples.insert(samples.end(), buffer, buffer + n);
  std::fclose(file);
  return samples;
}
// "go forward ten meters".
inline std::vector<int16_t> GoForward() { return RecordedSpeech("goforward.raw"); }
// Speech in none of the tests' menus: "something" and a row of numbers.
inline std::vector<int16_t> Something() { return RecordedSpeech("something.raw"); }
inline std::vector<int16_t> Numbers() { return RecordedSpeech("numbers.raw"); }

inline std::vector<int16_t> Silence(int ms) {
  return std::vector<int16_t>(size_t(kVoiceSampleRate) * size_t(ms) / 1000, 0);
}

// The audio seam fed by the test; its first failures starts fail.
class tFedAudio final : public tVoiceAudioInput {
 public:
  int failures = 0;
  int starts = 0;
  bool Start(tVoiceAudioSink& sink) override {
    ++starts;
    if (failures > 0) {
      --failures;
      return false;
    }
    sink_ = &sink;
    return true;
  }
  void Stop() override { sink_ = nullptr; }
  bool Running() const { return sink_ != nullptr; }
  // In pieces of 100 ms, as a microphone hands them over; dropped while stopped.
  void Feed(const std::vector<int16_t>& samples) {
    const size_t piece = kVoiceSampleRate / 10;
    for (size_t at = 0; at < samples.size() && sink_; at += piece)
      sink_->HearSamples(samples.data() + at, std::min(piece, samples.size() - at));
  }

 private:
  tVoiceAudioSink* sink_ = nullptr;
};

// Processes Qt's events and the GUI call queue (what the recogniser heard comes through it)
// until ready() holds, for at most a generous bound.
inline bool WaitFor(const std::function<bool()>& ready) {
  return QTest::qWaitFor(
      [&] {
        DrainGuiCalls();
        return ready();
      },
      60000);
}

// Once the recogniser has decoded everything fed before and handed over what it heard.
inline bool Settle(tSpeechRecognizer& recognizer) {
  auto done = std::make_shared<bool>(false);
  recognizer.Sync([done] { *done = true; });
  return WaitFor([done] { return *done; });
}

}  // namespace voicetest
