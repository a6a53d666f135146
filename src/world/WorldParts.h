// Where the world's parts sit in a world context (core/support/WorldState.h): each unit of the
// world that keeps state has one id here and defines its part beside its code.
#pragma once
#include "core/support/ThreadRecord.h"

enum tWorldPartId : uint8_t {
  // The world's service slots (world/services/).
  kPartLogoNetServices = kFirstWorldPart,
  kPartMidiOut,
  kPartWavePlayer,
  kPartMciService,
  kPartSpeechEngine,
  kPartDesktopServices,
  kPartPlayerServices,
  kPartWebServices,
  kPartKeyboardServices,
  kPartWindowServices,
  kPartControlServices,
  kPartProgramServices,
  // The object model (world/objects/).
  kPartObjectModel,
  kPartContainers,
  // Projects, the archive, the start-up (world/project/).
  kPartProjectLoader,
  kPartArchive,
  kPartStartup,
  // Music, the media cache, speech (world/media/).
  kPartMusic,
  kPartMediaCache,
  kPartSpeech,
  // The primitives' own (world/prims/).
  kPartAddressPrims,
  kPartClockPrims,
  kPartSystemPrimsMedia,
  // Options, the environment, colours (world/prims/).
  kPartOptions,
  kPartEnvironment,
  kPartFileKinds,
  kPartColours,
  kWorldPartEnd,
};
static_assert(int(kWorldPartEnd) <= int(kFirstLayerPart));
