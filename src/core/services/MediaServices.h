// What the core and the start-up ask of the music and speech above them: an ending process's
// MIDI channel and the speech engines. The world's music unit answers (world/media/
// MediaModel.h, installed by every wiring); without it a process holds no MIDI channel and no
// speech engine is made.
#pragma once

#include "core/services/Service.h"

struct ProcessMusicState;

class tMediaServices {
 public:
  virtual ~tMediaServices() = default;

  // An ending process gives back its MIDI channel (when its music state was made) and frees
  // what its music state holds. Absent: nothing.
  virtual void FreeMusicChannel(ProcessMusicState& music);
  // The speech engines, made with the world when speech is enabled. Absent: nothing.
  virtual void CreateSpeechEngines();
};

inline constexpr tWorldServiceSlot<tMediaServices, kPartMediaServices> gMediaServices{};
inline tMediaServices& MediaServices() { return gMediaServices.Get(); }
