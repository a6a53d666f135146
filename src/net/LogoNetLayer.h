// The network layer as the world sees it (world/services/LogoNetServices.h): the program and
// logo-run's window mode install it, so start-up registers the class "Net".
#pragma once
#include "world/services/LogoNetServices.h"

tLogoNetServices& LogoNetLayer();
