// The voice menus' recogniser on PocketSphinx: one decoder on a thread of its own, fed 16 kHz
// mono samples by an audio input. Each menu is a search of its own, a finite-state grammar
// built word by word through the decoder's API (never grammar text, so no phrase can change
// the grammar: "|" or ";" is just a word): from the start state one path of words per phrase to
// the final state. An utterance ends when the decoder's voice detector hears silence again; it
// is decoded with every menu that has phrases, and the best path wins, unless a loop of the
// model's phones fits the sound clearly better: then it was speech outside the phrases (a false
// recognition), which the page's menu hears as its phrase 0.
#pragma once
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/voice/VoiceAudio.h"
#include "platform/VoiceRecognition.h"

class QObject;

// The decoder's acoustic model folder and pronunciation dictionary.
struct tSpeechModel {
  std::string acousticModel;
  std::string dictionary;
};
// The US English model the system's PocketSphinx package installs.
tSpeechModel UsEnglishModel();

class tSpeechRecognizer final : public tVoiceMenuRecognizer, private tVoiceAudioSink {
 public:
  // On the GUI thread. Nil when the model's files are missing; a model that is there but does
  // not load leaves the recogniser deaf. The receiver must outlive the recogniser.
  static std::unique_ptr<tSpeechRecognizer> Create(const tSpeechModel& model,
                                                   std::unique_ptr<tVoiceAudioInput> audio,
                                                   QObject* receiver, tVoiceHeardRoutine heard);
  ~tSpeechRecognizer() override;

  void SetPhrases(int32_t menu, uint64_t serial, const std::vector<std::string>& phrases) override;
  bool Activate() override;
  void Deactivate() override;

  // Runs routine on the receiver's thread once everything heard and set before it has been
  // decoded and its recognitions handed over (tests).
  void Sync(std::function<void()> routine);
  // Waits until the model has loaded or failed to; true when it loaded.
  bool WaitLoaded();

 private:
  struct tWork {
    enum tKind : uint8_t { kSamples, kPhrases, kDrop, kSync } kind = kDrop;
    std::vector<int16_t> samples;
    int32_t menu = 0;
    uint64_t serial = 0;
    std::vector<std::string> phrases;
    std::function<void()> routine;
  };

  tSpeechRecognizer(const tSpeechModel& model, std::unique_ptr<tVoiceAudioInput> audio,
                    QObject* receiver, tVoiceHeardRoutine heard);
  void HearSamples(const int16_t* samples, size_t count) override;
  void Push(tWork work);
  void Post(std::function<void()> routine);
  void ThreadMain();

  tSpeechModel model_;
  std::unique_ptr<tVoiceAudioInput> audio_;
  QPointer<QObject> receiver_;  // made on the GUI thread; copied by the recogniser's
  tVoiceHeardRoutine heard_;
  std::atomic<bool> listening_{false};

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<tWork> work_;
  size_t queuedSamples_ = 0;
  bool quit_ = false;
  bool loadDone_ = false, loaded_ = false;
  std::thread thread_;
};
