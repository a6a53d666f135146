// What the world asks of the web window's side: the class "Web" at start-up. The program
// installs it where the build has a browser engine; without it the world has no class "Web",
// so making one is the error of an unknown class.
#pragma once
#include "core/services/Service.h"
#include "world/WorldParts.h"

class tWebServices {
 public:
  virtual ~tWebServices() = default;
  // Makes the class object "Web" in the main world object; once, at start-up. Absent:
  // nothing.
  virtual void RegisterWebClass();
};

inline constexpr tWorldServiceSlot<tWebServices, kPartWebServices> gWebServices{};
inline tWebServices& WebServices() { return gWebServices.Get(); }
