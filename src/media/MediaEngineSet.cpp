/*
 * Builds the MIDI, wave, speech and media control engines over one shared audio output and puts
 * them into the world's global slots. Installing also builds the set if nothing has asked for it
 * yet.
 */
#include "media/MediaEngineSet.h"

#include "media/AudioOutput.h"
#include "media/EspeakEngine.h"
#include "media/FluidMidiOut.h"
#include "media/MciEngine.h"
#include "media/WavePlayer.h"

tMediaEngineSet& ProgramMediaEngines(bool devices) {
  // The initializer runs once, so devices counts only on the first call, where it is applied
  // before an engine takes the output.
  static tMediaEngineSet* set = [devices] {
    AllowAudioDevices(devices);
    auto* engines = new tMediaEngineSet;
    engines->midi = new tFluidMidiOut(ProgramAudioOutput());
    engines->waves = new tSndWavePlayer(ProgramAudioOutput());
    engines->speech = new tEspeakEngine(ProgramAudioOutput());
    engines->mciEngine = new tMciEngine(ProgramAudioOutput(), SoundFontPlaces());
    engines->mci = engines->mciEngine;
    BuildElementCatalogue(engines->catalogue);
    return engines;
  }();
  return *set;
}

void InstallMediaEngines(bool devices) {
  tMediaEngineSet& engines = ProgramMediaEngines(devices);
  gMidiOut.Install(engines.midi);
  gWavePlayer.Install(engines.waves);
  gSpeechEngine.Install(engines.speech);
  gMciService.Install(engines.mci);
}
