/*
 * Keeps the controls layer's slot, and makes and destroys the layer here, where tchlist is a
 * complete type.
 */
#include "controls/ControlsLayer.h"

#include "controls/Choosers.h"

namespace {
constinit tLayerSlot<tControlsLayer> gLayer;
}  // namespace

tControlsLayer::tControlsLayer() : choosers(std::make_unique<tchlist>()) {}
tControlsLayer::~tControlsLayer() = default;

tControlsLayer& ControlsLayer() { return gLayer.Get(); }
void InstallControlsLayer(tControlsLayer* layer) { gLayer.Install(layer); }
