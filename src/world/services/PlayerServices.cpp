// The start-up without a media player.
#include "world/services/PlayerServices.h"

void tPlayerServices::RegisterMediaPlayerClass() {}
