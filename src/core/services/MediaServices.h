// What the core and the start-up ask of the media engines (MIDI, wave, MCI, speech). Without
// engines a process holds no MIDI channel and no speech engine is made.
#pragma once

#include "core/services/Service.h"

struct ProcessMusicState;

class tMediaServices {
 public:
  virtual ~tMediaServices() = default;

  // An ending process gives back its MIDI channel and closes its note event. Absent: nothing.
  virtual void FreeMusicChannel(ProcessMusicState& music);
  // The speech engines, made with the world when speech is enabled. Absent: nothing.
  virtual void CreateSpeechEngines();
};

extern constinit tServiceSlot<tMediaServices> gMediaServices;
inline tMediaServices& MediaServices() { return gMediaServices.Get(); }
