/*
 * Makes and destroys the screens' state here, where the undo copy's type is complete, and reaches
 * it through one slot.
 */
#include "screens/ScreensLayer.h"

#include "screens/ScreenTools.h"

namespace {
constinit tLayerSlot<tScreensLayer> gLayer;
}  // namespace

tScreensLayer::tScreensLayer() : undo(std::make_unique<tUndoBitmap>()) {}
tScreensLayer::~tScreensLayer() = default;

tScreensLayer& ScreensLayer() { return gLayer.Get(); }
void InstallScreensLayer(tScreensLayer* layer) { gLayer.Install(layer); }
