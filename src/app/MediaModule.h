// logo-run's media engines, loaded when a program first makes a sound. The engines are Qt's
// and FluidSynth's and libsndfile's: linked into logo-run they would cost every run those
// libraries, so logo-run carries them as a module beside itself (logo-run-media.so) and opens
// it on the first note or wave. --media none keeps the machine silent without it.
#pragma once
#include "media/MediaEngineSet.h"

// Installs engines that load the module on first use and then answer as its engines do;
// without the module they answer as absent engines, once saying why on standard error. With
// devices false the module's output never opens a sound device.
void InstallLazyMediaEngines(bool devices);

// The module's one export: its engines.
extern "C" tMediaEngineSet* LogoRunMediaModule(bool devices);
