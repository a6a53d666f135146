// The world's answers to the core's media questions (tMediaServices): an ending process's MIDI
// channel goes back to the music unit, and the speech engines are made at start-up. Every
// wiring installs it (gMediaServices.Install(&MediaModel())), as it installs the world model.
#pragma once

#include "core/services/MediaServices.h"

tMediaServices& MediaModel();
