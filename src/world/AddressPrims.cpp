// The world's object addressing primitives: ask, tell, each, who and their relatives.
#include "AddressPrims.h"

void RegisterAddressPrimitives(tLogoTab*, tlogoobject*) {}
