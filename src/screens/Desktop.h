// The desktop on Qt (tDesktopServices): the pointer through QCursor, metrics from the screen,
// the style and the fixed font, the screens' cursors (ScreenCursors.h), the joysticks of the
// Linux driver, and web addresses through QDesktopServices. Every step runs on the GUI thread.
#pragma once
#include <cstdint>

#include "world/services/DesktopServices.h"

// A metric by the system's numbering, measured on the GUI thread; 0 for an unknown index.
int32_t QtSystemMetric(int32_t index);

// The one instance, for the program's wiring to install.
tDesktopServices& QtDesktop();
