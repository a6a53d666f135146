// The world's project primitives: loading, cloning, loading images and saving projects.
#include "ProjectPrims.h"

void RegisterProjectPrimitives(tLogoTab*, tlogoobject*) {}
