/*
 * Holds the slot through which callers reach the turtle layer's state.
 */
#include "turtles/TurtlesLayer.h"

namespace {
constinit tLayerSlot<tTurtlesLayer> gLayer;
}  // namespace

tTurtlesLayer& TurtlesLayer() { return gLayer.Get(); }
void InstallTurtlesLayer(tTurtlesLayer* layer) { gLayer.Install(layer); }
