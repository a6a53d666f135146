/*
 * Registers nothing, so a start-up without a web window has no class "Web".
 */
#include "world/services/WebServices.h"

void tWebServices::RegisterWebClass() {}
