// The start-up without a media player.
#include "world/services/PlayerServices.h"

constinit tServiceSlot<tPlayerServices> gPlayerServices;

void tPlayerServices::RegisterMediaPlayerClass() {}
