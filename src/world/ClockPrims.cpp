// The world's process, timer and clock primitives.
#include "ClockPrims.h"

void RegisterClockPrimitives(tLogoTab*, tlogoobject*) {}
