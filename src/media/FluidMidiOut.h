// The General MIDI output on FluidSynth (tMidiOut): a synthesizer that renders into the
// program's audio output while the output is open. The SoundFont is the file LOGO_SOUNDFONT
// names, else the system's default General MIDI SoundFont; it is loaded on the first open and
// kept, so later opens cost nothing. Without one, Open answers false and notes stay silent.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/AudioOutput.h"
#include "world/services/MediaEngines.h"

typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_hashtable_t fluid_settings_t;

// The system's places of a General MIDI SoundFont (the Debian alternatives).
std::vector<std::string> DefaultSoundFontPlaces();
// The places tried in order: LOGO_SOUNDFONT when it is set, then the defaults given.
std::vector<std::string> SoundFontPlaces(
    const std::vector<std::string>& defaults = DefaultSoundFontPlaces());

// A synthesizer at the output's rate with the first General MIDI SoundFont of the places that
// loads; false when none does. The caller owns what is made (delete_fluid_synth, then
// delete_fluid_settings).
struct tGeneralMidiSynth {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  std::string soundFont;
};
bool LoadGeneralMidiSynth(const std::vector<std::string>& places, tGeneralMidiSynth& made);

class tFluidMidiOut final : public tMidiOut {
 public:
  explicit tFluidMidiOut(tAudioOutput& output,
                         std::vector<std::string> places = SoundFontPlaces());
  ~tFluidMidiOut() override;

  bool Open() override;
  // A system reset and every sound off at once; channel 9 stays melodic.
  void Reset() override;
  void Close() override;
  void NoteOn(int32_t channel, int32_t note, int32_t velocity) override;
  void NoteOff(int32_t channel, int32_t note, int32_t velocity) override;
  void ProgramChange(int32_t channel, int32_t program) override;
  void ControlChange(int32_t channel, int32_t controller, int32_t value) override;

  // The synthesizer once a SoundFont is loaded (tests ask it about channels), else nil.
  fluid_synth_t* Synth() const { return synth_; }
  const std::string& SoundFont() const { return soundFont_; }

 private:
  class tSynthSource;
  bool Load();
  void MakeChannelsMelodic();
  bool Valid(int32_t channel) const { return synth_ && channel >= 0 && channel < 16; }

  tAudioOutput& output_;
  std::vector<std::string> places_;
  std::string soundFont_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  std::shared_ptr<tSynthSource> source_;
};
