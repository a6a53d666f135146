#include "media/voice/SpeechRecognizer.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fsg_model.h>

#include <QObject>
#include <filesystem>
#include <mutex>
#include <optional>

#include "core/processes/GuiCall.h"

#ifndef LOGO_SPHINX_MODEL_DIR
#define LOGO_SPHINX_MODEL_DIR "/usr/share/pocketsphinx/model"
#endif

namespace {

// An utterance is a command: past this much speech it is dropped.
constexpr size_t kLongestUtterance = size_t(kVoiceSampleRate) * 30;
// Silence is heard in stretches of this much, then forgotten.
constexpr size_t kLongestSilence = size_t(kVoiceSampleRate) * 5;
// Audio the decoder has not caught up with, at most; more is dropped.
constexpr size_t kMostQueued = size_t(kVoiceSampleRate) * 10;
// The search of any sounds at all, a loop of the model's phones.
constexpr const char* kPhoneLoop = "phones";
// How much better, per frame of the utterance, the phone loop may fit the sound than the best
// phrase does before the phrase is taken for a false recognition. A phrase spoken fits about as
// well as the phones or better (the phrase's context-dependent models help it); other speech
// squeezed into a phrase fits clearly worse.
constexpr int64_t kMostBetterByPhones = 0;

// Words of a phrase as the dictionary writes them: split at blanks, ASCII letters in lower
// case. Any other character stays, so a word with one is not found.
std::vector<std::string> SpokenWords(const std::string& phrase) {
  std::vector<std::string> words;
  std::string word;
  for (char c : phrase) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      continue;
    }
    word.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) {
    if (!text.empty()) text.push_back(' ');
    text += w;
  }
  return text;
}

// One decoder with a search per menu.
class tSphinxDecoder {
 public:
  static std::unique_ptr<tSphinxDecoder> Load(const tSpeechModel& model) {
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.acousticModel.c_str(),
                                   "-dict", model.dictionary.c_str(), nullptr);
    if (!config) return nullptr;
    ps_decoder_t* ps = ps_init(config);
    if (!ps) {
      cmd_ln_free_r(config);
      return nullptr;
    }
    auto decoder = std::unique_ptr<tSphinxDecoder>(new tSphinxDecoder(config, ps));
    // Without it every utterance is heard as the phrase it fits best.
    decoder->phoneLoop_ = ps_set_allphone(ps, kPhoneLoop, nullptr) >= 0;
    return decoder;
  }

  ~tSphinxDecoder() {
    Drop();
    ForgetPhoneSegments();
    ps_free(ps_);
    cmd_ln_free_r(config_);
  }

  void SetMenu(int32_t menu, uint64_t serial, const std::vector<std::string>& phrases) {
    Drop();
    tMenuSearch& m = menus_[menu == kWindowVoiceMenu ? 0 : 1];
    m.serial = serial;
    m.spoken.assign(phrases.size(), std::string());
    std::vector<std::vector<std::string>> paths;
    int32_t states = 2;
    for (size_t i = 0; i < phrases.size(); ++i) {
      std::vector<std::string> words = SpokenWords(phrases[i]);
      bool known = !words.empty();
      for (const std::string& w : words) {
        char* pronunciation = known ? ps_lookup_word(ps_, w.c_str()) : nullptr;
        known = pronunciation != nullptr;
        ckd_free(pronunciation);
      }
      if (!known) continue;
      m.spoken[i] = Joined(words);
      // A phrase spoken as an earlier one is heard as that one.
      bool repeated = false;
      for (size_t j = 0; j < i; ++j) repeated = repeated || m.spoken[j] == m.spoken[i];
      if (repeated) continue;
      states += int32_t(words.size()) - 1;
      paths.push_back(std::move(words));
    }
    std::string name;
    if (!paths.empty()) {
      name = std::to_string(menu) + "." + std::to_string(++searches_);
      logmath_t* logmath = ps_get_logmath(ps_);
      fsg_model_t* fsg = fsg_model_init(name.c_str(), logmath, cmd_ln_float32_r(config_, "-lw"),
                                        states);
      fsg->start_state = 0;
      fsg->final_state = states - 1;
      // Every phrase weighs the same, so both menus' paths compare by sound alone.
      const int32_t certain = logmath_log(logmath, 1.0);
      int32_t next = 1;
      for (const std::vector<std::string>& words : paths) {
        int32_t from = fsg->start_state;
        for (size_t k = 0; k < words.size(); ++k) {
          const int32_t to = k + 1 == words.size() ? fsg->final_state : next++;
          fsg_model_trans_add(fsg, from, to, certain, fsg_model_word_add(fsg, words[k].c_str()));
          from = to;
        }
      }
      if (ps_set_fsg(ps_, name.c_str(), fsg) < 0) name.clear();
      fsg_model_free(fsg);
    }
    if (!m.search.empty()) ps_unset_search(ps_, m.search.c_str());
    m.search = name;
  }

  // Decodes the samples; when they end an utterance, what it was heard as.
  std::optional<tVoiceHeard> Hear(const int16_t* samples, size_t count) {
    tMenuSearch* live = nullptr;
    for (tMenuSearch& m : menus_)
      if (!live && !m.search.empty()) live = &m;
    if (!live) {
      Drop();
      return std::nullopt;
    }
    if (!inUtterance_) {
      if (ps_set_search(ps_, live->search.c_str()) < 0 || ps_start_utt(ps_) < 0)
        return std::nullopt;
      inUtterance_ = true;
    }
    ps_process_raw(ps_, samples, count, FALSE, FALSE);
    utterance_.insert(utterance_.end(), samples, samples + count);
    const bool speaking = ps_get_in_speech(ps_);
    if (speaking) inSpeech_ = true;
    if (inSpeech_ && !speaking) return Finish(*live);
    if (!inSpeech_ && utterance_.size() > kLongestSilence) Drop();
    if (utterance_.size() > kLongestUtterance) Drop();
    return std::nullopt;
  }

  // Forgets the utterance in progress.
  void Drop() {
    if (inUtterance_) ps_end_utt(ps_);
    inUtterance_ = inSpeech_ = false;
    utterance_.clear();
  }

 private:
  struct tMenuSearch {
    int32_t menu = 0;
    uint64_t serial = 0;
    std::string search;               // empty: the menu hears nothing
    std::vector<std::string> spoken;  // per phrase its words, empty when left out
  };

  tSphinxDecoder(cmd_ln_t* config, ps_decoder_t* ps) : config_(config), ps_(ps) {
    menus_[0].menu = kWindowVoiceMenu;
    menus_[1].menu = kPageVoiceMenu;
  }

  static int32_t NumberOf(const tMenuSearch& m, const char* hypothesis) {
    if (!hypothesis || !*hypothesis) return 0;
    for (size_t i = 0; i < m.spoken.size(); ++i)
      if (m.spoken[i] == hypothesis) return int32_t(i + 1);
    return 0;
  }

  // How well the sound fits the hypothesis of the search just ended: its acoustic score.
  int64_t AcousticScore() {
    int64_t sum = 0;
    for (ps_seg_t* seg = ps_seg_iter(ps_); seg; seg = ps_seg_next(seg)) {
      int32 acoustic = 0, language = 0, backoff = 0;
      ps_seg_prob(seg, &acoustic, &language, &backoff);
      sum += acoustic;
    }
    return sum;
  }

  // The loop of phones keeps the segments of its last utterance until the next one and frees
  // none when the decoder goes: an empty utterance leaves it none to keep.
  void ForgetPhoneSegments() {
    if (!phoneLoop_ || ps_set_search(ps_, kPhoneLoop) < 0 || ps_start_utt(ps_) < 0) return;
    ps_end_utt(ps_);
    for (ps_seg_t* seg = ps_seg_iter(ps_); seg; seg = ps_seg_next(seg)) {
    }
  }

  // Whether the utterance is speech outside the phrases: the loop of phones fits it clearly
  // better than the best phrase did.
  bool FalseRecognition(int64_t phraseScore) {
    if (!phoneLoop_) return false;
    if (ps_set_search(ps_, kPhoneLoop) < 0 || ps_start_utt(ps_) < 0) return false;
    ps_process_raw(ps_, utterance_.data(), utterance_.size(), FALSE, TRUE);
    ps_end_utt(ps_);
    const int64_t frames = ps_get_n_frames(ps_);
    return frames > 0 && AcousticScore() - phraseScore > kMostBetterByPhones * frames;
  }

  std::optional<tVoiceHeard> Finish(tMenuSearch& live) {
    ps_end_utt(ps_);
    inUtterance_ = false;
    std::optional<tVoiceHeard> best;
    int32_t bestScore = 0;
    int64_t bestAcoustic = 0;
    // The decoder's hypothesis of the search just ended.
    auto consider = [&](const tMenuSearch& m) {
      int32_t score = 0;
      const int32_t number = NumberOf(m, ps_get_hyp(ps_, &score));
      if (number == 0 || (best && score <= bestScore)) return;
      best = tVoiceHeard{m.menu, m.serial, number};
      bestScore = score;
      bestAcoustic = AcousticScore();
    };
    consider(live);
    for (tMenuSearch& m : menus_) {
      if (&m == &live || m.search.empty()) continue;
      if (ps_set_search(ps_, m.search.c_str()) < 0 || ps_start_utt(ps_) < 0) continue;
      ps_process_raw(ps_, utterance_.data(), utterance_.size(), FALSE, TRUE);
      ps_end_utt(ps_);
      consider(m);
    }
    if (best && FalseRecognition(bestAcoustic)) best.reset();
    inSpeech_ = false;
    utterance_.clear();
    if (best) return best;
    // Speech that fits no phrase, or fits one only as the nearest, is the page's to hear.
    const tMenuSearch& page = menus_[1];
    if (!page.search.empty()) return tVoiceHeard{page.menu, page.serial, 0};
    return std::nullopt;
  }

  cmd_ln_t* config_;
  ps_decoder_t* ps_;
  tMenuSearch menus_[2];
  uint32_t searches_ = 0;
  bool phoneLoop_ = false;
  bool inUtterance_ = false, inSpeech_ = false;
  std::vector<int16_t> utterance_;  // since the utterance started
};

bool IsFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

tSpeechModel UsEnglishModel() {
  const std::string folder = std::string(LOGO_SPHINX_MODEL_DIR) + "/en-us";
  return {folder + "/en-us", folder + "/cmudict-en-us.dict"};
}

std::unique_ptr<tSpeechRecognizer> tSpeechRecognizer::Create(
    const tSpeechModel& model, std::unique_ptr<tVoiceAudioInput> audio, QObject* receiver,
    tVoiceHeardRoutine heard) {
  if (!audio || !receiver || !IsFile(model.acousticModel + "/mdef") || !IsFile(model.dictionary))
    return nullptr;
  // The decoder's messages would fill standard error.
  static std::once_flag quiet;
  std::call_once(quiet, [] { err_set_logfp(nullptr); });
  return std::unique_ptr<tSpeechRecognizer>(
      new tSpeechRecognizer(model, std::move(audio), receiver, std::move(heard)));
}

tSpeechRecognizer::tSpeechRecognizer(const tSpeechModel& model,
                                     std::unique_ptr<tVoiceAudioInput> audio, QObject* receiver,
                                     tVoiceHeardRoutine heard)
    : model_(model), audio_(std::move(audio)), receiver_(receiver), heard_(std::move(heard)) {
  thread_ = std::thread([this] { ThreadMain(); });
}

tSpeechRecognizer::~tSpeechRecognizer() {
  Deactivate();
  {
    std::lock_guard<std::mutex> guard(lock_);
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void tSpeechRecognizer::SetPhrases(int32_t menu, uint64_t serial,
                                   const std::vector<std::string>& phrases) {
  tWork work;
  work.kind = tWork::kPhrases;
  work.menu = menu;
  work.serial = serial;
  work.phrases = phrases;
  Push(std::move(work));
}

bool tSpeechRecognizer::Activate() {
  if (listening_) return true;
  listening_ = true;
  if (audio_->Start(*this)) return true;
  listening_ = false;
  return false;
}

void tSpeechRecognizer::Deactivate() {
  if (!listening_) return;
  listening_ = false;
  audio_->Stop();
  Push(tWork{});
}

void tSpeechRecognizer::Sync(std::function<void()> routine) {
  tWork work;
  work.kind = tWork::kSync;
  work.routine = std::move(routine);
  Push(std::move(work));
}

bool tSpeechRecognizer::WaitLoaded() {
  std::unique_lock<std::mutex> guard(lock_);
  wake_.wait(guard, [this] { return loadDone_; });
  return loaded_;
}

void tSpeechRecognizer::HearSamples(const int16_t* samples, size_t count) {
  if (!listening_ || count == 0) return;
  tWork work;
  work.kind = tWork::kSamples;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (queuedSamples_ + count > kMostQueued) {
      // The decoder cannot keep up: what it hears now is lost, and the utterance with it.
      if (work_.empty() || work_.back().kind != tWork::kDrop) work_.push_back(tWork{});
      return;
    }
    queuedSamples_ += count;
  }
  work.samples.assign(samples, samples + count);
  Push(std::move(work));
}

void tSpeechRecognizer::Push(tWork work) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    work_.push_back(std::move(work));
  }
  wake_.notify_all();
}

void tSpeechRecognizer::Post(std::function<void()> routine) {
  // Through the GUI call queue, to the receiver's thread; nothing when it has gone by then.
  PostToGuiThread([receiver = receiver_, routine = std::move(routine)] {
    if (receiver) routine();
  });
}

void tSpeechRecognizer::ThreadMain() {
  std::unique_ptr<tSphinxDecoder> decoder = tSphinxDecoder::Load(model_);
  {
    std::lock_guard<std::mutex> guard(lock_);
    loadDone_ = true;
    loaded_ = decoder != nullptr;
  }
  wake_.notify_all();
  for (;;) {
    tWork work;
    {
      std::unique_lock<std::mutex> guard(lock_);
      wake_.wait(guard, [this] { return quit_ || !work_.empty(); });
      if (quit_) return;
      work = std::move(work_.front());
      work_.pop_front();
      queuedSamples_ -= work.samples.size();
    }
    switch (work.kind) {
      case tWork::kSamples:
        if (decoder)
          if (std::optional<tVoiceHeard> heard = decoder->Hear(work.samples.data(),
                                                               work.samples.size()))
            Post([routine = heard_, h = *heard] { routine(h); });
        break;
      case tWork::kPhrases:
        if (decoder) decoder->SetMenu(work.menu, work.serial, work.phrases);
        break;
      case tWork::kDrop:
        if (decoder) decoder->Drop();
        break;
      case tWork::kSync:
        Post(std::move(work.routine));
        break;
    }
  }
}
