// The audio the voice menus hear: 16 kHz mono 16-bit samples handed to a sink. The program
// hears the default audio input through Qt Multimedia; tests feed recorded files through the
// same seam.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

inline constexpr int kVoiceSampleRate = 16000;

class tVoiceAudioSink {
 public:
  virtual ~tVoiceAudioSink() = default;
  // Any thread; the samples are copied.
  virtual void HearSamples(const int16_t* samples, size_t count) = 0;
};

class tVoiceAudioInput {
 public:
  virtual ~tVoiceAudioInput() = default;
  // On the GUI thread: starts handing samples to the sink; false when it cannot start now.
  // True when it runs already.
  virtual bool Start(tVoiceAudioSink& sink) = 0;
  virtual void Stop() = 0;
};

// The default audio input (QAudioSource); nil when there is none or it cannot record 16 kHz
// mono 16-bit samples. GUI thread.
std::unique_ptr<tVoiceAudioInput> MakeMicrophoneInput();
