// The program's browser engine, loaded with its first web window, as logo-run's is
// (WebModule.h): the engine makes its drawing context as the application starts when it is
// linked in, half of a start's instructions for a project that may never browse. The program is
// one file, so the forms' module is inside it (logo-runtime-web.so, built beside it): at the
// first web form it goes into an anonymous memory file, which the loader opens, no file written.
// The module takes the window layer and the platform from the program, which exports the names
// it needs (read from the module at the build).
#pragma once
#include "net/WebForm.h"

// A maker that loads the module at its first form and then makes the module's forms; when the
// module cannot be loaded it makes none, once saying why on standard error, so the class raises
// its own error.
tWebForms* NewProgramWebForms();
