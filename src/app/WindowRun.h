// logo-run's window mode: the program's main window on Qt, carried like the image layer as a
// module beside logo-run (logo-run-window.so), so a headless run never loads Qt. The module
// holds the window layer, the controls, the image layer, the media player, the network, the web
// window and the platform, installed as the program installs them (ServiceWiring.h); the core
// and the world are logo-run's own.
#pragma once
#include "app/LogoRunner.h"

// Opens the module and runs the options in it; 2 (said on standard error) without it.
int RunInWindowModule(tRunnerOptions& options);

// The module's one export: the whole window-mode run, answering the exit status.
extern "C" int LogoRunWindowModule(tRunnerOptions& options);
