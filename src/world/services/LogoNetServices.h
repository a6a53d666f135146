// What the world and the program ask of the network object: the class "Net" at start-up, and
// the connections closed at the program's end. Without the network layer (headless logo-run,
// the world's tests) there is no such class.
#pragma once
#include "core/services/Service.h"
#include "world/WorldParts.h"

class tLogoNetServices {
 public:
  virtual ~tLogoNetServices() = default;
  // Makes the class object and names it in the main world object. Absent: nothing.
  virtual void RegisterNetClass() {}
  // The program ends (GUI thread): every connection closes gracefully, what was sent last
  // written out first; bounded. Absent: nothing.
  virtual void EndConnections() {}
};

inline constexpr tWorldServiceSlot<tLogoNetServices, kPartLogoNetServices> gLogoNetServices{};
inline tLogoNetServices& LogoNetServices() { return gLogoNetServices.Get(); }
