#include "app/MediaModule.h"

#include <atomic>
#include <mutex>
#include <string>

#include "app/RunnerModules.h"
#include "media/MciEngine.h"

namespace {

constexpr char kModuleName[] = "logo-run-media.so";

// The media module of logo-run, loaded on first use; with devices false its engines play on a
// silent output.
class tMediaModule {
 public:
  explicit tMediaModule(bool devices) : devices_(devices) {}
  tMediaEngineSet* Engines() {
    // Threads that ask at the same moment wait here for one load and then read the same pointer. A
    // load that gives null also counts as done and is not tried again.
    std::call_once(once_, [this] {
      engines_ = Load();
      // Set after engines_, and set even when the load gave null: it tells that the attempt is
      // over, not that engines exist.
      loaded_ = true;
    });
    return engines_;
  }
  // Before the module is loaded nothing plays.
  bool Loaded() const { return loaded_.load(); }

 private:
  tMediaEngineSet* Load() const {
    // The compiler cannot check this cast: it has to match the signature of LogoRunMediaModule in
    // the header, or the call goes wrong at run time.
    auto entry = reinterpret_cast<tMediaEngineSet* (*)(bool)>(
        RunnerModuleEntry(kModuleName, "LogoRunMediaModule", "sound"));
    return entry ? entry(devices_) : nullptr;
  }
  const bool devices_;
  std::once_flag once_;
  tMediaEngineSet* engines_ = nullptr;
  // Atomic because Loaded reads it without passing through once_, while another thread may be
  // loading.
  std::atomic<bool> loaded_{false};
};

// Each engine stands for its namesake in the module, or for the absent engine without it.
template <class Engine>
Engine& EngineOf(tMediaModule& module, Engine* tMediaEngineSet::*member, Engine& absent) {
  tMediaEngineSet* engines = module.Engines();
  // Two nulls are covered: no set at all, and a set lacking this engine. With midi set and waves
  // null, notes reach the module while waves go to the absent player.
  return engines && engines->*member ? *(engines->*member) : absent;
}

class tLazyMidiOut final : public tMidiOut {
 public:
  explicit tLazyMidiOut(tMediaModule& module) : module_(module) {}
  bool Open() override { return Midi().Open(); }
  void Reset() override { Midi().Reset(); }
  void Close() override { Midi().Close(); }
  void NoteOn(int32_t c, int32_t n, int32_t v) override { Midi().NoteOn(c, n, v); }
  void NoteOff(int32_t c, int32_t n, int32_t v) override { Midi().NoteOff(c, n, v); }
  void ProgramChange(int32_t c, int32_t p) override { Midi().ProgramChange(c, p); }
  void ControlChange(int32_t c, int32_t n, int32_t v) override { Midi().ControlChange(c, n, v); }

 private:
  tMidiOut& Midi() { return EngineOf(module_, &tMediaEngineSet::midi, absent_); }
  tMediaModule& module_;
  tMidiOut absent_;
};

class tLazyWavePlayer final : public tWavePlayer {
 public:
  explicit tLazyWavePlayer(tMediaModule& module) : module_(module) {}
  void Play(const std::string& fileName, const tFinishedEvent& finished) override {
    Waves().Play(fileName, finished);
  }
  void Stop() override {
    // With nothing loaded there is nothing to stop, and asking Waves here would load the module
    // just for that.
    if (module_.Loaded()) Waves().Stop();
  }

 private:
  tWavePlayer& Waves() { return EngineOf(module_, &tMediaEngineSet::waves, absent_); }
  tMediaModule& module_;
  tWavePlayer absent_;
};

// The media control loads the module with its first command; its device types are known
// without it.
class tLazyMci final : public tMciService {
 public:
  explicit tLazyMci(tMediaModule& module) : module_(module) {}
  std::string DeviceForFile(const std::string& fileName) override {
    // Worked out from the file name alone, so asking for the type does not open the module.
    return MciDeviceTypeOf(fileName);
  }
  int32_t PlayFile(const std::string& fileName, const std::string& deviceType,
                   const tFinishedEvent& finished) override {
    return Mci().PlayFile(fileName, deviceType, finished);
  }
  void EndFile(const tFinishedEvent& finished) override {
    if (module_.Loaded()) Mci().EndFile(finished);
  }
  void StopFiles(const std::string& deviceType) override {
    if (module_.Loaded()) Mci().StopFiles(deviceType);
  }
  int32_t Send(const std::string& command, std::string& reply, bool notify) override {
    return Mci().Send(command, reply, notify);
  }
  int32_t OpenAlias(const std::string& file, const std::string& alias,
                    std::string& reply) override {
    return Mci().OpenAlias(file, alias, reply);
  }
  int32_t OpenWindow(const tMciWindowRequest& request, int32_t& deviceId) override {
    return Mci().OpenWindow(request, deviceId);
  }
  int32_t Close(const std::string& alias) override { return Mci().Close(alias); }
  std::string ErrorText(int32_t code) override { return Mci().ErrorText(code); }

 private:
  tMciService& Mci() { return EngineOf(module_, &tMediaEngineSet::mci, absent_); }
  tMediaModule& module_;
  tMciService absent_;
};

// Made at start-up when speech is on, but the module loads only when the program first speaks
// or asks for voices: until then the engine is taken to be there.
class tLazySpeechEngine final : public tSpeechEngine {
 public:
  explicit tLazySpeechEngine(tMediaModule& module) : module_(module) {}
  bool Create(tSpeechEvents& events) override {
    // Only the address is kept, for the later Create in Speech, so the caller's object must still
    // be alive at the first speech call.
    events_ = &events;
    return true;
  }
  std::vector<std::string> Voices() override { return Speech().Voices(); }
  std::string CurrentVoice() override { return Speech().CurrentVoice(); }
  bool SelectVoice(const std::string& description) override {
    return Speech().SelectVoice(description);
  }
  bool Speak(const std::string& text) override { return Speech().Speak(text); }
  tVoiceInfo Describe(const std::string& description) override {
    return Speech().Describe(description);
  }

 private:
  tSpeechEngine& Speech() {
    std::call_once(once_, [this] {
      tMediaEngineSet* engines = module_.Engines();
      // The real Create, put off until now. It runs once, so a missing engine, a failed Create or
      // a call before events_ is set leaves speech_ null, and absent_ answers from then on.
      if (engines && engines->speech && events_ && engines->speech->Create(*events_))
        speech_ = engines->speech;
    });
    return speech_ ? *speech_ : absent_;
  }
  tMediaModule& module_;
  std::once_flag once_;
  tSpeechEvents* events_ = nullptr;
  tSpeechEngine* speech_ = nullptr;
  tSpeechEngine absent_;
};

}  // namespace

void InstallLazyMediaEngines(bool devices) {
  // Never destroyed: threads abandoned at program end may still ask the engines.
  static auto* module = new tMediaModule(devices);
  // The statics are made on the first call only, so a later call with another devices value
  // changes nothing in the module.
  static auto* midi = new tLazyMidiOut(*module);
  static auto* waves = new tLazyWavePlayer(*module);
  gMidiOut.Install(midi);
  gWavePlayer.Install(waves);
  static auto* mci = new tLazyMci(*module);
  gMciService.Install(mci);
  static auto* speech = new tLazySpeechEngine(*module);
  gSpeechEngine.Install(speech);
}
