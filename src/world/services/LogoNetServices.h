// What the world asks of the network object: the class "Net" at start-up. Without the network
// layer (headless logo-run, the world's tests) there is no such class.
#pragma once
#include "core/services/Service.h"

class tLogoNetServices {
 public:
  virtual ~tLogoNetServices() = default;
  // Makes the class object and names it in the main world object. Absent: nothing.
  virtual void RegisterNetClass() {}
};

extern constinit tServiceSlot<tLogoNetServices> gLogoNetServices;
inline tLogoNetServices& LogoNetServices() { return gLogoNetServices.Get(); }
