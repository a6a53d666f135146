#include "media/EspeakEngine.h"

#include <espeak-ng/speak_lib.h>

#include <cstdlib>
#include <cstring>
#include <future>

#include "core/names/LangDict.h"
#include "platform/CodePage.h"
#include "platform/SoundServer.h"
#include "world/media/MediaCache.h"

namespace {

// The engine and turn whose text the worker synthesises (the callback has no context of ours).
thread_local tEspeakEngine* tSynthEngine = nullptr;
thread_local uint64_t tSynthTurn = 0;

struct tLanguageCode {
  const char* logo;
  const char* iso;
};
constexpr tLanguageCode kLanguageCodes[] = {
    {"english", "en"},    {"czech", "cs"},      {"slovak", "sk"},
    {"polish", "pl"},     {"hungarian", "hu"},  {"portuguese", "pt"},
    {"portugues_brasil", "pt-br"}, {"german", "de"}, {"french", "fr"},
};

// Pairs of a priority byte (1 the best) and a NUL-ended name, ended by a zero priority.
void LanguagesOf(const char* list, std::vector<std::string>& languages,
                 std::vector<int>& priorities) {
  if (!list) return;
  while (*list) {
    priorities.push_back(static_cast<unsigned char>(*list++));
    const std::string name(list);
    languages.push_back(name);
    list += name.size() + 1;
  }
}

// The voice's priority for the language (lower is better), 0 when it does not speak it.
int Priority(const std::vector<std::string>& languages, const std::vector<int>& priorities,
             const std::string& code, bool exact) {
  for (size_t i = 0; i < languages.size(); ++i)
    if (languages[i] == code ||
        (!exact && languages[i].compare(0, code.size() + 1, code + "-") == 0))
      return priorities[i];
  return 0;
}

}  // namespace

std::string EspeakLanguageOf(const std::string& logoLanguage) {
  std::string lower;
  for (char c : logoLanguage) lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const tLanguageCode& code : kLanguageCodes)
    if (lower == code.logo) return code.iso;
  return std::string();
}

// The stream of one text; leaving the output (played out, purged, reset) ends the speech.
class tEspeakEngine::tSpeechSource final : public tAudioSource {
 public:
  tSpeechSource(int32_t rate, tSpeechEvents* events)
      : stream_(rate, 1, tFinishedEvent()), events_(events) {}
  bool MixInto(float* out, int32_t frames) override { return stream_.MixInto(out, frames); }
  void Left() override {
    stream_.Left();
    if (events_) events_->AudioEnded();
  }
  tStreamSource& Stream() { return stream_; }

 private:
  tStreamSource stream_;
  tSpeechEvents* events_;
};

tEspeakEngine::tEspeakEngine(tAudioOutput& output, std::string language, std::string dataPath)
    : output_(output), language_(std::move(language)), dataPath_(std::move(dataPath)) {}

tEspeakEngine::~tEspeakEngine() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    ++turn_;
    if (speaking_) output_.Remove(speaking_.get());
    speaking_.reset();
    quit_ = true;
  }
  work_.notify_all();
  worker_.join();
}

void tEspeakEngine::Run() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    work_.wait(guard, [this] { return quit_ || !tasks_.empty(); });
    if (tasks_.empty()) break;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    busy_ = true;
    guard.unlock();
    task();
    guard.lock();
    busy_ = false;
    done_.notify_all();
  }
  // The library stays for the process: espeak-ng 1.51 hangs terminating a second time.
}

void tEspeakEngine::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    tasks_.push_back(std::move(task));
  }
  work_.notify_all();
}

void tEspeakEngine::OnWorker(const std::function<void()>& task) {
  std::promise<void> finished;
  Post([&] {
    task();
    finished.set_value();
  });
  finished.get_future().wait();
}

void tEspeakEngine::WaitSynthesised() {
  std::unique_lock<std::mutex> guard(lock_);
  done_.wait(guard, [this] { return tasks_.empty() && !busy_; });
}

void tEspeakEngine::StartLibrary() {
  // Made once per process, from the data of the first engine that succeeds; one engine's worker
  // at a time uses it.
  static std::mutex libraryLock;
  static int libraryRate = 0;
  static std::string libraryPath;
  std::lock_guard<std::mutex> library(libraryLock);
  if (libraryRate <= 0) {
    // The library probes a sound device even when it only synthesises; with no sound server
    // the sound library's client would then make its runtime folder in the user's home. It
    // gets the run's private folder instead (nothing to reach there: there is no server).
    if (!SoundServerReachable()) SetEnvIntoPrivateTempFolder("PULSE_RUNTIME_PATH");
    libraryRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0,
                                    dataPath_.empty() ? nullptr : dataPath_.c_str(),
                                    espeakINITIALIZE_DONT_EXIT);
    libraryPath = dataPath_;
  }
  if (libraryRate <= 0 || libraryPath != dataPath_) return;
  rate_ = libraryRate;
  espeak_SetSynthCallback([](short* samples, int count, espeak_EVENT*) -> int {
    return tSynthEngine && tSynthEngine->Deliver(samples, count, tSynthTurn) ? 0 : 1;
  });
  std::vector<tVoice> voices;
  if (const espeak_VOICE** list = espeak_ListVoices(nullptr))
    for (; *list; ++list) {
      if (!(*list)->name) continue;
      tVoice voice;
      voice.name = (*list)->name;
      LanguagesOf((*list)->languages, voice.languages, voice.priorities);
      voice.gender = (*list)->gender;
      voice.age = (*list)->age;
      voices.push_back(std::move(voice));
    }
  if (voices.empty()) return;
  // The project's language speaks with its first voice, else espeak's default voice.
  const std::string code =
      EspeakLanguageOf(language_.empty() ? GetCurrentLanguage() : language_);
  // The voice that names the language itself ("en") with the best priority, the first of
  // equals in espeak's order; else the same among the dialects of it.
  const tVoice* first = nullptr;
  for (bool exact : {true, false}) {
    int best = 0;
    for (const tVoice& voice : voices) {
      const int priority = code.empty() ? 0 : Priority(voice.languages, voice.priorities, code, exact);
      if (priority > 0 && (!first || priority < best)) {
        first = &voice;
        best = priority;
      }
    }
    if (first) break;
  }
  std::string current;
  if (first && espeak_SetVoiceByName(first->name.c_str()) == EE_OK) {
    current = first->name;
  } else if (const espeak_VOICE* voice = espeak_GetCurrentVoice(); voice && voice->name) {
    current = voice->name;
  }
  std::lock_guard<std::mutex> guard(lock_);
  voices_ = std::move(voices);
  current_ = current;
  ready_ = true;
}

bool tEspeakEngine::Create(tSpeechEvents& events) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    events_ = &events;
    if (created_) return ready_;
    created_ = true;
    worker_ = std::thread([this] { Run(); });
  }
  OnWorker([this] { StartLibrary(); });
  std::lock_guard<std::mutex> guard(lock_);
  return ready_;
}

std::vector<std::string> tEspeakEngine::Voices() {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<std::string> names;
  for (const tVoice& voice : voices_) names.push_back(voice.name);
  return names;
}

std::string tEspeakEngine::CurrentVoice() {
  std::lock_guard<std::mutex> guard(lock_);
  return current_;
}

const tEspeakEngine::tVoice* tEspeakEngine::FindVoice(const std::string& description) const {
  for (const tVoice& voice : voices_)
    if (voice.name == description) return &voice;
  return nullptr;
}

tVoiceInfo tEspeakEngine::Describe(const std::string& description) {
  std::lock_guard<std::mutex> guard(lock_);
  tVoiceInfo info;
  const tVoice* voice = FindVoice(description);
  if (!voice) return info;
  if (!voice->languages.empty()) info.language = voice->languages.front();
  info.product = "eSpeak NG";
  info.gender = voice->gender;
  info.age = voice->age;
  return info;
}

std::vector<std::string> tEspeakEngine::VoiceLanguages(const std::string& description) {
  std::lock_guard<std::mutex> guard(lock_);
  const tVoice* voice = FindVoice(description);
  return voice ? voice->languages : std::vector<std::string>();
}

bool tEspeakEngine::SelectVoice(const std::string& description) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!ready_ || !FindVoice(description)) return false;
  }
  bool selected = false;
  OnWorker([&] {
    selected = espeak_SetVoiceByName(description.c_str()) == EE_OK;
    if (!selected) return;
    std::lock_guard<std::mutex> guard(lock_);
    current_ = description;
  });
  return selected;
}

bool tEspeakEngine::Speak(const std::string& text) {
  uint64_t turn;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!ready_) return false;
    // The text being spoken, or waiting, is purged.
    turn = ++turn_;
    if (speaking_) output_.Remove(speaking_.get());
    speaking_.reset();
  }
  if (text.empty()) return true;
  Post([this, utf8 = std::string(ToUnicode(text).toUtf8().constData()), turn] {
    Synthesise(utf8, turn);
  });
  return true;
}

void tEspeakEngine::Synthesise(const std::string& utf8, uint64_t turn) {
  tSpeechEvents* events;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (turn_.load() != turn) return;
    events = events_;
  }
  synthesising_ = std::make_shared<tSpeechSource>(rate_, events);
  started_ = false;
  tSynthEngine = this;
  tSynthTurn = turn;
  espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0,
               espeakCHARS_UTF8 | espeakENDPAUSE, nullptr, nullptr);
  tSynthEngine = nullptr;
  // A text that gave no samples never reached the output.
  synthesising_->Stream().EndOfStream();
  synthesising_.reset();
}

bool tEspeakEngine::Deliver(const short* samples, int count, uint64_t turn) {
  if (turn_.load() != turn) return false;
  if (!samples || count <= 0) return true;
  if (!started_) {
    // The stream sounds with its first samples; it is purged under the same lock.
    std::lock_guard<std::mutex> guard(lock_);
    if (turn_.load() != turn) return false;
    if (events_) events_->AudioStarted();
    speaking_ = synthesising_;
    output_.Add(synthesising_);
    started_ = true;
  }
  return synthesising_->Stream().Push(reinterpret_cast<const int16_t*>(samples), count);
}
