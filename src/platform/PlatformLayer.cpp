/*
 * Holds the slot through which the layer's state is installed and reached.
 */
#include "platform/PlatformLayer.h"

namespace {
constinit tLayerSlot<tPlatformLayer> gLayer;
}  // namespace

tPlatformLayer& PlatformLayer() { return gLayer.Get(); }
void InstallPlatformLayer(tPlatformLayer* layer) { gLayer.Install(layer); }
