// Installs what shapes need: vector shapes from drawing lists, and the animation thread's plan
// and steps. The program and the tests call it before any shape is made.
#pragma once

class tShapeStepper;

void InstallTurtleGraphics();
// Clears a planned shape's pending step and moves a due one to its next frame.
tShapeStepper& GraphicStepper();
