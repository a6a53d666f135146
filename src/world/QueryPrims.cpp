// The world's object queries, listings and state primitives.
#include "QueryPrims.h"

void RegisterQueryPrimitives(tLogoTab*, tlogoobject*) {}
