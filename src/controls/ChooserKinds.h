// The concrete choosers' entry points besides the registry: the colour dialog with an OK button
// and the stand-alone pen dialogs. GUI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "core/support/LogoTypes.h"
#include "world/services/ControlServices.h"

// The colour dialog on the colour, OK and Cancel only; true with the chosen colour (a text that
// is no colour keeps the colour).
bool ChooseColor(tColour& colour);
// A pen dialog on its value, Do it allowed, Write it not; the code and the edit box's text.
int32_t RunPenChooser(tPenChooser chooser, int32_t value, std::string& text);
