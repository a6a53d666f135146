// What the start-up asks of the media player: its class. The player itself (GStreamer, its
// control and bar) lives on the Qt side (media/player); without it there is no class
// "MediaPlayer" and new of it fails as for any unknown class.
#pragma once
#include "core/services/Service.h"
#include "world/WorldParts.h"

class tPlayerServices {
 public:
  virtual ~tPlayerServices() = default;
  // The start-up's registration of the class "MediaPlayer", after the control classes and
  // before the network's. Absent: nothing.
  virtual void RegisterMediaPlayerClass();
};

inline constexpr tWorldServiceSlot<tPlayerServices, kPartPlayerServices> gPlayerServices{};
inline tPlayerServices& PlayerServices() { return gPlayerServices.Get(); }
