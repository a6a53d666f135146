// The world's chooser, editor and refused primitives: the choosers that compose a value or a
// command's inputs (through the controls, ControlServices.h), the primitives of an editor,
// explorer, button bar and bubble window this runtime has not (an empty answer or nothing),
// and those that would save or print, which refuse with erNoSave (51) or erNoPrint (52).
#pragma once

class tPrimRegistrar;

void RegisterChooserPrimitives(tPrimRegistrar& registrar);
