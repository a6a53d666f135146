#include "LobjectLocals.h"

// Placeholder until the variable tables exist.
tLogoLocaltab* CreateLocalTable() { return nullptr; }
void DestroyLocalTable(tLogoLocaltab*) {}
