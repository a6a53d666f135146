// Colours: the palette, colour names and red-green-blue lists.
#include "Colours.h"

void RegisterColourPrimitives(tLogoTab*, tlogoobject*) {}
