#include "media/FluidMidiOut.h"

#include <fluidsynth.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int32_t kChannels = 16;
constexpr int32_t kDrumChannel = 9;

bool IsFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// FluidSynth's own messages would mix with the program's on standard error; only its errors
// stay.
void QuietFluidSynth() {
  static std::once_flag once;
  std::call_once(once, [] {
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  });
}

}  // namespace

std::vector<std::string> DefaultSoundFontPlaces() {
  return {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3"};
}

std::vector<std::string> SoundFontPlaces(const std::vector<std::string>& defaults) {
  std::vector<std::string> places;
  if (const char* named = std::getenv("LOGO_SOUNDFONT"); named && *named) places.push_back(named);
  places.insert(places.end(), defaults.begin(), defaults.end());
  return places;
}

// Renders the synthesizer into the mix while the output is open.
class tFluidMidiOut::tSynthSource final : public tAudioSource {
 public:
  explicit tSynthSource(fluid_synth_t* synth) : synth_(synth) {}
  bool MixInto(float* out, int32_t frames) override {
    block_.resize(size_t(frames) * kOutputChannels);
    fluid_synth_write_float(synth_, frames, block_.data(), 0, 2, block_.data(), 1, 2);
    for (size_t i = 0; i < block_.size(); ++i) out[i] += block_[i];
    return true;
  }

 private:
  fluid_synth_t* synth_;
  std::vector<float> block_;
};

tFluidMidiOut::tFluidMidiOut(tAudioOutput& output, std::vector<std::string> places)
    : output_(output), places_(std::move(places)) {}

tFluidMidiOut::~tFluidMidiOut() {
  Close();
  if (synth_) delete_fluid_synth(synth_);
  if (settings_) delete_fluid_settings(settings_);
}

bool LoadGeneralMidiSynth(const std::vector<std::string>& places, tGeneralMidiSynth& made) {
  QuietFluidSynth();
  for (const std::string& place : places) {
    if (!IsFile(place)) continue;
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return false;
    fluid_settings_setnum(settings, "synth.sample-rate", double(kOutputRate));
    fluid_settings_setint(settings, "synth.midi-channels", kChannels);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    // A file player keeps time by the samples rendered, so it runs with the output's clock.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (synth && fluid_synth_sfload(synth, place.c_str(), 1) != FLUID_FAILED) {
      made.settings = settings;
      made.synth = synth;
      made.soundFont = place;
      return true;
    }
    if (synth) delete_fluid_synth(synth);
    delete_fluid_settings(settings);
  }
  return false;
}

bool tFluidMidiOut::Load() {
  if (synth_) return true;
  tGeneralMidiSynth made;
  if (!LoadGeneralMidiSynth(places_, made)) return false;
  settings_ = made.settings;
  synth_ = made.synth;
  soundFont_ = made.soundFont;
  source_ = std::make_shared<tSynthSource>(synth_);
  return true;
}

// The drum channel of General MIDI plays melodies here like every other channel.
void tFluidMidiOut::MakeChannelsMelodic() {
  fluid_synth_set_channel_type(synth_, kDrumChannel, CHANNEL_TYPE_MELODIC);
  fluid_synth_bank_select(synth_, kDrumChannel, 0);
  fluid_synth_program_change(synth_, kDrumChannel, 0);
}

bool tFluidMidiOut::Open() {
  if (!Load()) return false;
  MakeChannelsMelodic();
  output_.Add(source_);
  return true;
}

void tFluidMidiOut::Reset() {
  if (!synth_) return;
  // The reset first: after it the voices would still ring out their release. It also empties
  // the reverb and chorus.
  fluid_synth_system_reset(synth_);
  fluid_synth_all_sounds_off(synth_, -1);
  MakeChannelsMelodic();
}

void tFluidMidiOut::Close() {
  if (!synth_) return;
  output_.Remove(source_.get());
  // Nothing rings on when the output opens again: the voices stop and the reverb and chorus
  // die away here, off the output (at most two seconds of them).
  fluid_synth_all_sounds_off(synth_, -1);
  std::vector<float> scratch(4096 * 2);
  for (int32_t done = 0; done < 2 * kOutputRate; done += 4096) {
    fluid_synth_write_float(synth_, 4096, scratch.data(), 0, 2, scratch.data(), 1, 2);
    float peak = 0;
    for (float v : scratch) peak = std::max(peak, std::abs(v));
    if (peak < 1e-6f) break;
  }
}

void tFluidMidiOut::NoteOn(int32_t channel, int32_t note, int32_t velocity) {
  if (Valid(channel)) fluid_synth_noteon(synth_, channel, note & 127, velocity & 127);
}

void tFluidMidiOut::NoteOff(int32_t channel, int32_t note, int32_t) {
  if (Valid(channel)) fluid_synth_noteoff(synth_, channel, note & 127);
}

void tFluidMidiOut::ProgramChange(int32_t channel, int32_t program) {
  if (Valid(channel)) fluid_synth_program_change(synth_, channel, program & 127);
}

void tFluidMidiOut::ControlChange(int32_t channel, int32_t controller, int32_t value) {
  if (!Valid(channel)) return;
  // The channel-mode messages (omni and poly on) ask for what FluidSynth does from the start;
  // sent on its basic channel they would switch off the notes of every channel.
  if (controller >= 124) return;
  fluid_synth_cc(synth_, channel, controller & 127, value & 127);
}
