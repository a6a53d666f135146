// The pages' part of text boxes in display mode: the rendered picture as a sprite of the page,
// painted with its other sprites, its mouse events going to the text box's bridge, and stamped
// into the page's background on request.
#pragma once
#include "controls/TextBoxGraphic.h"

// The one instance, for the wiring to install in TextBoxGraphicsSlot().
tTextBoxGraphics& ScreenTextBoxGraphics();
