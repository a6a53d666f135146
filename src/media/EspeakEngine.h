// Text to speech on espeak-ng (tSpeechEngine). One worker thread owns the library: it is made
// there, every call into it runs there, and synthesis is synchronous into a stream of the
// audio output (22,050 Hz mono). A new text purges the one being spoken: its stream leaves the
// output and the synthesis callback, seeing the text's turn has passed, stops the library.
// Voices are espeak's, by name, in the order it lists them; at creation the voice that speaks
// the project's language with the best priority is current.
#pragma once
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

#include "media/AudioOutput.h"
#include "world/services/MediaEngines.h"

// The ISO code of a Logo language name ("czech" -> "cs"); empty when unknown.
std::string EspeakLanguageOf(const std::string& logoLanguage);

class tEspeakEngine final : public tSpeechEngine {
 public:
  // language: the Logo language whose first voice is current (empty: the project's);
  // dataPath: espeak-ng's data folder (empty: the library's own).
  explicit tEspeakEngine(tAudioOutput& output, std::string language = std::string(),
                         std::string dataPath = std::string());
  ~tEspeakEngine() override;

  // Made once; later calls answer the first one's result with the new events.
  bool Create(tSpeechEvents& events) override;
  std::vector<std::string> Voices() override;
  std::string CurrentVoice() override;
  bool SelectVoice(const std::string& description) override;
  // Text in the project's code page.
  bool Speak(const std::string& text) override;

  // Its first language, espeak's gender and age; the product "eSpeak NG".
  tVoiceInfo Describe(const std::string& description) override;
  // The language codes of a voice, best first.
  std::vector<std::string> VoiceLanguages(const std::string& description);
  // Tests: waits until every text given so far has been synthesised (or purged).
  void WaitSynthesised();

 private:
  struct tVoice {
    std::string name;
    std::vector<std::string> languages;
    std::vector<int> priorities;  // of each language, 1 the best
    int32_t gender = 0;
    int32_t age = 0;
  };
  class tSpeechSource;

  void Run();
  // Runs the task on the worker and waits for it.
  void OnWorker(const std::function<void()>& task);
  void Post(std::function<void()> task);
  void StartLibrary();
  void Synthesise(const std::string& utf8, uint64_t turn);
  // The library's callback for the text of that turn: false stops it.
  bool Deliver(const short* samples, int count, uint64_t turn);
  const tVoice* FindVoice(const std::string& description) const;

  tAudioOutput& output_;
  std::string language_;
  std::string dataPath_;

  std::mutex lock_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<std::function<void()>> tasks_;
  bool busy_ = false;
  bool quit_ = false;
  std::thread worker_;
  bool created_ = false;
  bool ready_ = false;
  tSpeechEvents* events_ = nullptr;
  std::shared_ptr<tSpeechSource> speaking_;  // under lock_

  // Worker only (and read under lock_ after creation).
  std::vector<tVoice> voices_;
  std::string current_;
  int32_t rate_ = 22050;
  std::atomic<uint64_t> turn_{0};
  std::shared_ptr<tSpeechSource> synthesising_;  // worker only
  bool started_ = false;                          // worker only: it reached the output
};
