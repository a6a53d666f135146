// The world as the core sees it: the object model's and the world library's answers to the
// core's questions (tWorldServices). The program's wiring, logo-run's wiring and the world's
// test fixtures install it (gWorldServices.Install(&WorldModel())).
#pragma once

#include "core/services/WorldServices.h"

tWorldServices& WorldModel();
