// The program's media engines over its one audio output: the MIDI output on FluidSynth, the
// wave player on libsndfile, the media control's subset and the speech engine on espeak-ng. The program's wiring installs them; logo-run takes them from its
// media module. Made on first use, never destroyed (threads may still call them at the end).
#pragma once
#include <memory>

#include "media/ElementCatalogue.h"
#include "world/services/MediaEngines.h"

class tMciEngine;

struct tMediaEngineSet {
  tMidiOut* midi = nullptr;
  tWavePlayer* waves = nullptr;
  tSpeechEngine* speech = nullptr;
  tMciService* mci = nullptr;
  tMciEngine* mciEngine = nullptr;  // the same engine, for the video maker to register with
  // The timeline elements' catalogue, built with the engines at the start, before any window.
  std::unique_ptr<tElementCatalogue> catalogue;
};

// With devices false the output never opens a sound device (the null output paces it).
tMediaEngineSet& ProgramMediaEngines(bool devices = true);
// Installs them into the world's engine slots.
void InstallMediaEngines(bool devices = true);
