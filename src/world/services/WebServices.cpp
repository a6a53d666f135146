#include "world/services/WebServices.h"

constinit tServiceSlot<tWebServices> gWebServices;

void tWebServices::RegisterWebClass() {}
