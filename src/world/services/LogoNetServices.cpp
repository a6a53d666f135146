#include "world/services/LogoNetServices.h"

constinit tServiceSlot<tLogoNetServices> gLogoNetServices;
