#include "world/services/LogoNetServices.h"
