// The network layer as the world sees it (world/services/LogoNetServices.h): the program and
// logo-run's window mode install it, so start-up registers the class "Net".
#pragma once
#include <atomic>
#include <mutex>

#include "core/support/LogoTypes.h"
#include "platform/LayerSlot.h"
#include "world/services/LogoNetServices.h"

class TLogoNetEngine;

tLogoNetServices& LogoNetLayer();

// The network layer's state in one object: the class code of "Net", the live engines and
// which of them is the relay server (the web window, a library of its own, keeps its class
// code in its services). The wiring installs the program's
// (app/ServiceWiring.cpp); tests and runs without it use the layer's own (platform/LayerSlot.h).
struct tNetLayer {
  tNameCode netCode = 0;  // interned on first use
  // Only one engine of the program is the relay server at a time.
  std::mutex serverLock;
  TLogoNetEngine* serverHolder = nullptr;
  std::atomic<int> liveEngines{0};
  int clientSocketNumber = 0;  // the last client socket's number, in its object name
};

// The layer's state: the installed object, else the layer's own.
tNetLayer& NetLayer();
void InstallNetLayer(tNetLayer* layer);
