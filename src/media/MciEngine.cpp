#include "media/MciEngine.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "core/processes/Processes.h"
#include "media/FluidMidiOut.h"
#include "media/WavePlayer.h"
#include "world/media/MediaCache.h"

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const char* const kKnownVerbs[] = {"open",   "close", "play",  "stop",   "pause",
                                   "resume", "seek",  "step",  "status", "set",
                                   "where",  "put",   "update", "realize"};
// Verbs that would record, save, capture or delete: never done.
const char* const kRefusedVerbs[] = {"record", "save", "capture", "delete", "cut", "copy", "paste"};

bool OneOf(const std::string& word, const char* const* list, size_t count) {
  return std::find(list, list + count, word) != list + count;
}

bool ReadNumber(const std::string& word, int64_t& value) {
  if (word.empty() || word.size() > 12) return false;
  for (char c : word)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  value = std::stoll(word);
  return true;
}

// The value after a keyword of the command's words; false when the keyword is not there.
bool ValueOf(const std::vector<std::string>& words, const char* keyword, std::string& value,
             bool& missing) {
  for (size_t i = 0; i < words.size(); ++i)
    if (Lower(words[i]) == keyword) {
      missing = i + 1 >= words.size();
      if (!missing) value = words[i + 1];
      return true;
    }
  return false;
}

}  // namespace

int32_t ParseMciCommand(const std::string& text, tMciCommand& command) {
  command = tMciCommand();
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    std::string word;
    if (text[i] == '"') {
      const size_t end = text.find('"', i + 1);
      if (end == std::string::npos) return kMciMissingValue;
      word = text.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) word += text[i++];
    }
    words.push_back(word);
  }
  if (words.empty()) return kMciUnknownCommand;
  command.verb = Lower(words[0]);
  if (OneOf(command.verb, kRefusedVerbs, std::size(kRefusedVerbs))) return kMciRefused;
  if (!OneOf(command.verb, kKnownVerbs, std::size(kKnownVerbs))) return kMciUnknownCommand;
  if (words.size() < 2) return kMciMissingValue;
  command.device = words[1];
  // A new element would be made to record into.
  if (command.verb == "open" && Lower(command.device) == "new") return kMciRefused;
  for (size_t w = 2; w < words.size(); ++w) {
    const std::string word = Lower(words[w]);
    if (word == "wait")
      command.wait = true;
    else if (word == "notify")
      command.notify = true;
    else
      command.words.push_back(words[w]);
  }
  return 0;
}

// --- devices ---

class tMciEngine::tDevice {
 public:
  explicit tDevice(tAudioOutput& output) : output_(output) {}
  virtual ~tDevice() = default;
  virtual int64_t LengthMs() = 0;
  virtual int64_t PositionMs() = 0;
  // From the position (or from..to, each -1 for the position and the end); done is set when it
  // stops for any reason, completed runs only when it reaches its end (not on a stop or close).
  virtual int32_t Play(int64_t fromMs, int64_t toMs, tFinishedEvent done,
                       std::function<void()> completed = {}) = 0;
  // Stops where it is; paused remembers that it was paused.
  virtual void Stop(bool pausing) {
    paused = pausing;
    if (source_) output_.Remove(source_.get());
    source_.reset();
  }
  virtual int32_t Seek(int64_t ms) = 0;
  virtual bool Playing() = 0;
  virtual bool Paused() { return paused; }
  // Sounds count milliseconds only.
  virtual bool SetFrames(bool frames) { return !frames; }
  virtual int32_t Step(int64_t) { return kMciUnsupported; }
  virtual int32_t Where(bool, int32_t[4]) { return kMciUnsupported; }
  virtual int32_t Put(const int32_t[4]) { return kMciUnsupported; }

  std::string type;
  int32_t id = 0;
  bool paused = false;
  bool fromFile = false;  // opened by PlayFile

 protected:
  // The source sounds from now on, until it ends or Stop.
  void Sound(std::shared_ptr<tAudioSource> source) {
    source_ = std::move(source);
    output_.Add(source_);
  }

 private:
  tAudioOutput& output_;
  std::shared_ptr<tAudioSource> source_;
};

namespace {

// A wave sound decoded whole; the source plays a stretch of it.
class tWaveDevice final : public tMciEngine::tDevice {
  struct tClip {
    std::mutex lock;
    std::vector<float> samples;
    size_t at = 0, end = 0;  // frames
    bool playing = false;
    bool ended = false;  // the source ran to its end
    tFinishedEvent done;
    std::function<void()> completed;
  };
  class tClipSource final : public tAudioSource {
   public:
    explicit tClipSource(std::shared_ptr<tClip> clip) : clip_(std::move(clip)) {}
    bool MixInto(float* out, int32_t frames) override {
      std::lock_guard<std::mutex> guard(clip_->lock);
      const size_t n = std::min(size_t(frames), clip_->end > clip_->at ? clip_->end - clip_->at : 0);
      const float* from = clip_->samples.data() + clip_->at * kOutputChannels;
      for (size_t i = 0; i < n * kOutputChannels; ++i) out[i] += from[i];
      clip_->at += n;
      clip_->ended = clip_->at >= clip_->end;
      return !clip_->ended;
    }
    void Left() override {
      std::function<void()> completed;
      {
        std::lock_guard<std::mutex> guard(clip_->lock);
        clip_->playing = false;
        if (clip_->done) clip_->done->Set();
        clip_->done.reset();
        if (clip_->ended) completed = std::move(clip_->completed);
        clip_->completed = nullptr;
      }
      // No lock of ours is held while the world is told.
      if (completed) completed();
    }

   private:
    std::shared_ptr<tClip> clip_;
  };

 public:
  tWaveDevice(tAudioOutput& output, std::vector<float> samples) : tDevice(output) {
    clip_->samples = std::move(samples);
    clip_->end = Frames();
  }
  ~tWaveDevice() override { Stop(false); }
  size_t Frames() const { return clip_->samples.size() / kOutputChannels; }
  int64_t LengthMs() override { return int64_t(Frames()) * 1000 / kOutputRate; }
  int64_t PositionMs() override {
    std::lock_guard<std::mutex> guard(clip_->lock);
    return int64_t(clip_->at) * 1000 / kOutputRate;
  }
  int32_t Play(int64_t fromMs, int64_t toMs, tFinishedEvent done,
               std::function<void()> completed) override {
    const int64_t length = LengthMs();
    if (fromMs > length || toMs > length || (fromMs >= 0 && toMs >= 0 && toMs < fromMs))
      return kMciOutOfRange;
    Stop(false);
    {
      std::lock_guard<std::mutex> guard(clip_->lock);
      if (fromMs >= 0) clip_->at = size_t(OutputFrames(fromMs));
      clip_->end = toMs >= 0 ? size_t(OutputFrames(toMs)) : Frames();
      if (clip_->at >= clip_->end) clip_->at = fromMs >= 0 ? clip_->at : 0;
      clip_->playing = true;
      clip_->ended = false;
      clip_->done = std::move(done);
      clip_->completed = std::move(completed);
    }
    Sound(std::make_shared<tClipSource>(clip_));
    return 0;
  }
  int32_t Seek(int64_t ms) override {
    if (ms > LengthMs()) return kMciOutOfRange;
    Stop(false);
    std::lock_guard<std::mutex> guard(clip_->lock);
    clip_->at = size_t(OutputFrames(ms));
    return 0;
  }
  bool Playing() override {
    std::lock_guard<std::mutex> guard(clip_->lock);
    return clip_->playing;
  }

 private:
  std::shared_ptr<tClip> clip_ = std::make_shared<tClip>();
};

uint32_t BigEndian(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

// The ticks per quarter note of a standard MIDI file; 0 when it is none, uses SMPTE time, or
// is cut short: the header and every track it announces must lie whole in the file (chunks of
// other kinds between them are passed over, as the player does), since the player reads a
// broken file without a word and plays nothing.
int32_t MidiDivision(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return 0;
  const int64_t size = int64_t(file.tellg());
  unsigned char header[14] = {};
  if (!file.seekg(0) || !file.read(reinterpret_cast<char*>(header), sizeof header)) return 0;
  if (std::string(reinterpret_cast<char*>(header), 4) != "MThd") return 0;
  const int64_t headerLength = BigEndian(header + 4, 4);
  const uint32_t format = BigEndian(header + 8, 2), tracks = BigEndian(header + 10, 2);
  if (headerLength < 6 || format > 2 || tracks == 0) return 0;
  int64_t at = 8 + headerLength;
  for (uint32_t found = 0; found < tracks;) {
    unsigned char chunk[8];
    if (at > size - 8 || !file.seekg(at) || !file.read(reinterpret_cast<char*>(chunk), 8)) return 0;
    const int64_t length = BigEndian(chunk + 4, 4);
    if (length > size - at - 8) return 0;
    if (std::string(reinterpret_cast<char*>(chunk), 4) == "MTrk") ++found;
    at += 8 + length;
  }
  const int32_t division = int32_t(BigEndian(header + 12, 2));
  return (division & 0x8000) ? 0 : division;
}

// A MIDI file played by FluidSynth's file player on a synthesizer of its own, kept in time by
// the samples the output pulls.
class tSequencerDevice final : public tMciEngine::tDevice {
  struct tSequence {
    std::mutex lock;
    tGeneralMidiSynth synth;
    fluid_player_t* player = nullptr;
    int32_t division = 0;
    bool playing = false;
    int32_t tail = 0;  // frames rendered after the player finished
    bool ended = false;  // the file ran to its end
    tFinishedEvent done;
    std::function<void()> completed;
    ~tSequence() {
      if (player) delete_fluid_player(player);
      if (synth.synth) delete_fluid_synth(synth.synth);
      if (synth.settings) delete_fluid_settings(synth.settings);
    }
  };
  class tSequenceSource final : public tAudioSource {
   public:
    explicit tSequenceSource(std::shared_ptr<tSequence> sequence) : seq_(std::move(sequence)) {}
    bool MixInto(float* out, int32_t frames) override {
      std::lock_guard<std::mutex> guard(seq_->lock);
      block_.resize(size_t(frames) * kOutputChannels);
      fluid_synth_write_float(seq_->synth.synth, frames, block_.data(), 0, 2, block_.data(), 1, 2);
      for (size_t i = 0; i < block_.size(); ++i) out[i] += block_[i];
      // The player itself waits for every voice's release before it is done.
      const int total = fluid_player_get_total_ticks(seq_->player);
      const bool ended = fluid_player_get_status(seq_->player) == FLUID_PLAYER_DONE ||
                         (total > 0 && fluid_player_get_current_tick(seq_->player) >= total);
      if (!ended) return true;
      // The last notes die away for a quarter of a second.
      seq_->tail += frames;
      seq_->ended = seq_->tail >= kOutputRate / 4;
      return !seq_->ended;
    }
    void Left() override {
      std::function<void()> completed;
      {
        std::lock_guard<std::mutex> guard(seq_->lock);
        seq_->playing = false;
        fluid_player_stop(seq_->player);
        fluid_synth_all_sounds_off(seq_->synth.synth, -1);
        if (seq_->done) seq_->done->Set();
        seq_->done.reset();
        if (seq_->ended) completed = std::move(seq_->completed);
        seq_->completed = nullptr;
      }
      // No lock of ours is held while the world is told.
      if (completed) completed();
    }

   private:
    std::shared_ptr<tSequence> seq_;
    std::vector<float> block_;
  };

 public:
  explicit tSequencerDevice(tAudioOutput& output) : tDevice(output) {}
  ~tSequencerDevice() override { Stop(false); }
  // False when the file is no MIDI file or there is no SoundFont.
  bool Load(const std::string& path, const std::vector<std::string>& soundFonts) {
    seq_->division = MidiDivision(path);
    if (seq_->division <= 0 || !LoadGeneralMidiSynth(soundFonts, seq_->synth)) return false;
    path_ = path;
    return Reload();
  }
  int64_t LengthMs() override {
    std::lock_guard<std::mutex> guard(seq_->lock);
    return TicksToMs(fluid_player_get_total_ticks(seq_->player));
  }
  int64_t PositionMs() override {
    std::lock_guard<std::mutex> guard(seq_->lock);
    return TicksToMs(fluid_player_get_current_tick(seq_->player));
  }
  int32_t Play(int64_t fromMs, int64_t toMs, tFinishedEvent done,
               std::function<void()> completed) override {
    if (toMs >= 0) return kMciUnsupported;
    Stop(false);
    std::lock_guard<std::mutex> guard(seq_->lock);
    if (fluid_player_get_status(seq_->player) == FLUID_PLAYER_DONE && !Reload()) return kMciFileNotFound;
    if (fromMs >= 0) fluid_player_seek(seq_->player, MsToTicks(fromMs));
    seq_->tail = 0;
    seq_->playing = true;
    seq_->ended = false;
    seq_->done = std::move(done);
    seq_->completed = std::move(completed);
    fluid_player_play(seq_->player);
    Sound(std::make_shared<tSequenceSource>(seq_));
    return 0;
  }
  int32_t Seek(int64_t ms) override {
    Stop(false);
    std::lock_guard<std::mutex> guard(seq_->lock);
    fluid_player_seek(seq_->player, MsToTicks(ms));
    return 0;
  }
  bool Playing() override {
    std::lock_guard<std::mutex> guard(seq_->lock);
    return seq_->playing;
  }

 private:
  // A finished player does not start again: a new one is made for the file.
  bool Reload() {
    if (seq_->player) delete_fluid_player(seq_->player);
    seq_->player = new_fluid_player(seq_->synth.synth);
    return seq_->player && fluid_player_add(seq_->player, path_.c_str()) == FLUID_OK;
  }
  int64_t TicksToMs(int64_t ticks) const {
    // The tempo the player keeps (microseconds a quarter note), 120 a minute before any is read.
    int64_t tempo = fluid_player_get_midi_tempo(seq_->player);
    if (tempo <= 0) tempo = 500000;
    return ticks * tempo / seq_->division / 1000;
  }
  int MsToTicks(int64_t ms) const {
    int64_t tempo = fluid_player_get_midi_tempo(seq_->player);
    if (tempo <= 0) tempo = 500000;
    return int(ms * 1000 * seq_->division / tempo);
  }

  std::string path_;
  std::shared_ptr<tSequence> seq_ = std::make_shared<tSequence>();
};

// An mpegvideo device of the registered maker; its units are its own time format's.
class tVideoDevice final : public tMciEngine::tDevice {
 public:
  tVideoDevice(tAudioOutput& output, std::shared_ptr<tMciVideo> video)
      : tDevice(output), video_(std::move(video)) {}
  ~tVideoDevice() override { video_->Stop(false); }
  const tMciVideo* Video() const { return video_.get(); }
  int64_t LengthMs() override { return video_->Length(); }
  int64_t PositionMs() override { return video_->Position(); }
  int32_t Play(int64_t from, int64_t to, tFinishedEvent done,
               std::function<void()> completed) override {
    return video_->Play(from, to, std::move(done), std::move(completed));
  }
  void Stop(bool pausing) override { video_->Stop(pausing); }
  int32_t Seek(int64_t target) override { return video_->Seek(target); }
  bool Playing() override { return video_->Playing(); }
  bool Paused() override { return video_->Paused(); }
  bool SetFrames(bool frames) override { return video_->SetFrames(frames); }
  int32_t Step(int64_t frames) override { return video_->Step(frames); }
  int32_t Where(bool source, int32_t rect[4]) override {
    video_->Where(source, rect);
    return 0;
  }
  int32_t Put(const int32_t rect[4]) override { return video_->Put(rect); }

 private:
  std::shared_ptr<tMciVideo> video_;
};

// A signed number of at most nine digits.
bool ReadSigned(const std::string& word, int64_t& value) {
  if (!word.empty() && word[0] == '-') {
    if (!ReadNumber(word.substr(1), value) || value > 999999999) return false;
    value = -value;
    return true;
  }
  return ReadNumber(word, value) && value <= 999999999;
}

}  // namespace

// --- the engine ---

tMciEngine::tMciEngine(tAudioOutput& output, std::vector<std::string> soundFonts)
    : output_(output), soundFonts_(std::move(soundFonts)) {}

tMciEngine::~tMciEngine() = default;

std::string tMciEngine::DeviceForFile(const std::string& fileName) {
  return MciDeviceTypeOf(fileName);
}

std::shared_ptr<tMciEngine::tDevice> tMciEngine::Find(const std::string& alias) {
  auto found = devices_.find(Lower(alias));
  return found == devices_.end() ? nullptr : found->second;
}

int32_t tMciEngine::Open(const tMciCommand& command, std::string& reply) {
  std::string type, alias = command.device;
  bool missing = false;
  if (ValueOf(command.words, "type", type, missing) && missing) return kMciMissingValue;
  if (ValueOf(command.words, "alias", alias, missing) && missing) return kMciMissingValue;
  for (size_t i = 0; i < command.words.size(); i += 2) {
    const std::string word = Lower(command.words[i]);
    if (word != "type" && word != "alias") return kMciBadKeyword;
  }
  if (type.empty()) type = MciDeviceTypeOf(command.device);
  type = Lower(type);
  if (type.empty()) return kMciNoDeviceType;
  if (Find(alias)) return kMciAliasInUse;
  if (type != "waveaudio" && type != "sequencer" && type != "mpegvideo") return kMciNoDeviceType;
  if (type == "mpegvideo" && !videoMaker_) return kMciUnsupported;
  // The element only through the media cache, never a path the command makes up.
  const std::string path = GetMediaFile(command.device, false);
  if (path.empty()) return kMciFileNotFound;
  return OpenElement(type, alias, path, reply);
}

int32_t tMciEngine::OpenElement(const std::string& type, const std::string& alias,
                                const std::string& path, std::string& reply) {
  std::shared_ptr<tDevice> device;
  if (type == "waveaudio") {
    std::vector<float> samples = LoadSoundForOutput(path);
    if (samples.empty()) return kMciFileNotFound;
    device = std::make_shared<tWaveDevice>(output_, std::move(samples));
  } else if (type == "mpegvideo") {
    std::shared_ptr<tMciVideo> video = videoMaker_->Open(path);
    if (!video) return kMciFileNotFound;
    device = std::make_shared<tVideoDevice>(output_, std::move(video));
  } else {
    auto sequencer = std::make_shared<tSequencerDevice>(output_);
    if (!sequencer->Load(path, soundFonts_)) return kMciFileNotFound;
    device = sequencer;
  }
  device->type = type;
  device->id = nextId_++;
  if (nextId_ > 65535) nextId_ = 1;
  devices_[Lower(alias)] = device;
  reply = std::to_string(device->id);
  return 0;
}

int32_t tMciEngine::Run(const tMciCommand& command, std::string& reply, bool notifyWindow) {
  if (command.verb == "open") return Open(command, reply);
  if (command.verb == "close") {
    if (Lower(command.device) == "all") {
      devices_.clear();
      return 0;
    }
    return devices_.erase(Lower(command.device)) ? 0 : kMciNoSuchDevice;
  }
  std::shared_ptr<tDevice> device = Find(command.device);
  if (!device) return kMciNoSuchDevice;
  const std::vector<std::string>& words = command.words;
  if (command.verb == "play") {
    int64_t from = -1, to = -1;
    for (size_t i = 0; i < words.size(); i += 2) {
      const std::string word = Lower(words[i]);
      if (word != "from" && word != "to") return kMciBadKeyword;
      if (i + 1 >= words.size()) return kMciMissingValue;
      if (!ReadNumber(words[i + 1], word == "from" ? from : to)) return kMciBadNumber;
    }
    tFinishedEvent done = command.wait ? NewFinishedEvent() : tFinishedEvent();
    std::function<void()> told;
    if (command.notify && notifyWindow) told = completed;
    if (const int32_t code = device->Play(from, to, done, std::move(told))) return code;
    if (done) {
      // The engine's lock is not held while the device plays.
      lock_.unlock();
      done->Wait();
      lock_.lock();
    }
    return 0;
  }
  if (command.verb == "stop" || command.verb == "pause") {
    device->Stop(command.verb == "pause");
    return 0;
  }
  if (command.verb == "resume") {
    if (!device->Paused()) return 0;
    return device->Play(-1, -1, tFinishedEvent());
  }
  if (command.verb == "seek") {
    if (words.size() != 2 || Lower(words[0]) != "to") return kMciMissingValue;
    const std::string where = Lower(words[1]);
    int64_t ms = 0;
    if (where == "start")
      ms = 0;
    else if (where == "end")
      ms = device->LengthMs();
    else if (!ReadNumber(where, ms))
      return kMciBadNumber;
    return device->Seek(ms);
  }
  if (command.verb == "status") {
    if (words.size() != 1) return words.empty() ? kMciMissingValue : kMciBadKeyword;
    const std::string item = Lower(words[0]);
    if (item == "mode")
      reply = device->Playing() ? "playing" : device->Paused() ? "paused" : "stopped";
    else if (item == "length")
      reply = std::to_string(device->LengthMs());
    else if (item == "position")
      reply = std::to_string(device->PositionMs());
    else if (item == "ready")
      reply = "true";
    else
      return kMciBadKeyword;
    return 0;
  }
  if (command.verb == "set") {
    if (words.size() != 3 || Lower(words[0]) != "time" || Lower(words[1]) != "format")
      return kMciBadKeyword;
    const std::string format = Lower(words[2]);
    const bool frames = format == "frames";
    if (!frames && format != "ms" && format != "milliseconds") return kMciBadKeyword;
    return device->SetFrames(frames) ? 0 : kMciUnsupported;
  }
  if (command.verb == "step") {
    // step alias [by n] [reverse]
    int64_t by = 1;
    bool reverse = false;
    for (size_t i = 0; i < words.size(); ++i) {
      const std::string word = Lower(words[i]);
      if (word == "reverse") {
        reverse = true;
      } else if (word == "by") {
        if (i + 1 >= words.size()) return kMciMissingValue;
        if (!ReadSigned(words[++i], by)) return kMciBadNumber;
      } else {
        return kMciBadKeyword;
      }
    }
    return device->Step(reverse ? -by : by);
  }
  if (command.verb == "where") {
    // where alias source|destination
    if (words.size() != 1) return words.empty() ? kMciMissingValue : kMciBadKeyword;
    const std::string item = Lower(words[0]);
    if (item != "source" && item != "destination") return kMciBadKeyword;
    int32_t rect[4] = {0, 0, 0, 0};
    if (const int32_t code = device->Where(item == "source", rect)) return code;
    reply = std::to_string(rect[0]) + " " + std::to_string(rect[1]) + " " +
            std::to_string(rect[2]) + " " + std::to_string(rect[3]);
    return 0;
  }
  if (command.verb == "put") {
    // put alias destination [at x y w h]
    if (words.empty()) return kMciMissingValue;
    if (Lower(words[0]) != "destination") return kMciBadKeyword;
    int32_t rect[4] = {0, 0, -1, -1};
    if (words.size() > 1) {
      if (words.size() != 6 || Lower(words[1]) != "at") return kMciBadKeyword;
      for (int k = 0; k < 4; ++k) {
        int64_t v = 0;
        if (!ReadSigned(words[2 + k], v) || v < -32768 || v > 32767) return kMciBadNumber;
        rect[k] = int32_t(v);
      }
      if (rect[2] < 0 || rect[3] < 0) return kMciOutOfRange;
    }
    return device->Put(rect);
  }
  // Pictures are drawn by the player window itself, palettes are no more: nothing to do.
  if (command.verb == "update" || command.verb == "realize") return 0;
  return kMciUnsupported;
}

int32_t tMciEngine::AddDevice(const std::string& alias, std::shared_ptr<tMciVideo> video) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Find(alias)) return -kMciAliasInUse;
  auto device = std::make_shared<tVideoDevice>(output_, std::move(video));
  device->type = "mpegvideo";
  device->id = nextId_++;
  if (nextId_ > 65535) nextId_ = 1;
  devices_[Lower(alias)] = device;
  return device->id;
}

void tMciEngine::CloseDevice(const std::string& alias, const tMciVideo* video) {
  std::shared_ptr<tDevice> device;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = devices_.find(Lower(alias));
    // mci may have closed it and opened another under the alias meanwhile.
    if (found == devices_.end() || found->second->type != "mpegvideo" ||
        static_cast<tVideoDevice*>(found->second.get())->Video() != video)
      return;
    device = std::move(found->second);
    devices_.erase(found);
  }
  // Its graph goes outside the lock.
  device.reset();
}

int32_t tMciEngine::Send(const std::string& text, std::string& reply, bool notify) {
  reply.clear();
  tMciCommand command;
  if (const int32_t code = ParseMciCommand(text, command)) return code;
  std::unique_lock<std::mutex> guard(lock_, std::defer_lock);
  guard.lock();
  const int32_t code = Run(command, reply, notify);
  if (reply.size() > 255) reply.resize(255);
  return code;
}

int32_t tMciEngine::PlayFile(const std::string& fileName, const std::string& deviceType,
                             const tFinishedEvent& finished) {
  std::lock_guard<std::mutex> guard(lock_);
  const std::string alias = "QuorvinM" + std::to_string(nextFile_++);
  const std::string type = Lower(deviceType);
  if (type != "waveaudio" && type != "sequencer" && type != "mpegvideo") return kMciNoDeviceType;
  if (type == "mpegvideo" && !videoMaker_) return kMciUnsupported;
  if (Find(alias)) return kMciAliasInUse;
  // The path is the media cache's answer already (an archive entry's copy, a file of the base
  // folder): looked up again, a copy's own name would be found nowhere.
  std::string reply;
  if (const int32_t code = OpenElement(type, alias, fileName, reply)) return code;
  std::shared_ptr<tDevice> device = Find(alias);
  device->fromFile = true;
  if (const int32_t code = device->Play(-1, -1, finished)) {
    devices_.erase(Lower(alias));
    return code;
  }
  files_[finished.get()] = alias;
  return 0;
}

void tMciEngine::EndFile(const tFinishedEvent& finished) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = files_.find(finished.get());
  if (found == files_.end()) return;
  devices_.erase(Lower(found->second));
  files_.erase(found);
}

void tMciEngine::StopFiles(const std::string& deviceType) {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& [event, alias] : files_)
    if (std::shared_ptr<tDevice> device = Find(alias); device && device->type == deviceType)
      device->Stop(false);
}

int32_t tMciEngine::OpenAlias(const std::string& file, const std::string& alias,
                              std::string& reply) {
  tMciCommand open;
  open.verb = "open";
  open.device = file;
  open.words = {"alias", alias};
  std::lock_guard<std::mutex> guard(lock_);
  return Open(open, reply);
}

int32_t tMciEngine::OpenWindow(const tMciWindowRequest& request, int32_t& deviceId) {
  if (!videoMaker_) return kMciUnsupported;
  const std::string path = GetMediaFile(request.file, false);
  if (path.empty()) return kMciFileNotFound;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (Find(request.alias)) return kMciAliasInUse;
  }
  // The window is made in the GUI thread, whose buttons take the engine's lock: it is not held.
  return videoMaker_->OpenWindow(*this, request, path, deviceId);
}

int32_t tMciEngine::Close(const std::string& alias) {
  // A player window of the alias goes first (in the GUI thread, no lock of ours held).
  if (videoMaker_ && videoMaker_->CloseWindow(alias)) return 0;
  std::shared_ptr<tDevice> device;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = devices_.find(Lower(alias));
    if (found == devices_.end()) return kMciNoSuchDevice;
    device = std::move(found->second);
    devices_.erase(found);
  }
  return 0;
}

std::string tMciEngine::ErrorText(int32_t code) {
  switch (code) {
    case kMciNoDevice: return "There is no media device";
    case kMciRefused: return "The media control does not record, save, capture, delete or make new files";
    case kMciUnknownCommand: return "The media control does not know this command";
    case kMciBadKeyword: return "The command has a word the device does not take";
    case kMciMissingValue: return "The command lacks a value it needs";
    case kMciUnsupported: return "The device cannot do that";
    case kMciFileNotFound: return "The file cannot be found or played";
    case kMciNoSuchDevice: return "No device is open under that name";
    case kMciNoDeviceType: return "No device plays this kind of file";
    case kMciAliasInUse: return "The alias is already in use";
    case kMciOutOfRange: return "The position is outside the media";
    case kMciBadNumber: return "A value of the command is not a number";
    default: return std::string();
  }
}
