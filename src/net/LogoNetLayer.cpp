/*
 * Gives the program one services object, made at the first call and kept, and the layer state
 * reached through a slot that InstallNetLayer can fill.
 */
#include "net/LogoNetLayer.h"

#include "net/LogoNetClass.h"
#include "net/LogoNetEngine.h"

namespace {

class tQtLogoNetServices final : public tLogoNetServices {
 public:
  // The leading :: reaches the global function; without it the method would call itself forever.
  void RegisterNetClass() override { ::RegisterNetClass(); }
  void EndConnections() override { engines.EndConnections(); }
  tNetEngineList engines;
};

constinit tLayerSlot<tNetLayer> gLayer;

tQtLogoNetServices& Layer() {
  // Never destroyed: threads abandoned at program end may still ask it.
  static auto* services = new tQtLogoNetServices();
  return *services;
}

}  // namespace

tLogoNetServices& LogoNetLayer() { return Layer(); }

tNetEngineList& LiveNetEngines() { return Layer().engines; }

tNetLayer& NetLayer() { return gLayer.Get(); }
void InstallNetLayer(tNetLayer* layer) { gLayer.Install(layer); }
