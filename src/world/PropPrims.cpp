// The world's property lists and the workspace table.
#include "PropPrims.h"

void RegisterPropertyPrimitives(tLogoTab*, tlogoobject*) {}
