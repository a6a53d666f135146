// logo-run's browser engine, loaded with the first web window. Qt WebEngine costs a window-mode
// run tens of milliseconds and megabytes as it loads, and tests and benchmarks run in that mode,
// so the class "Web" is in the window module (its class object, properties and commands) and the
// browser's forms are a module of their own beside it (logo-run-web.so), opened when a program
// first makes a web object. The packed program links them in instead: it is one file.
#pragma once
#include "net/WebForm.h"

// A maker that loads the module at its first form and then makes the module's forms; without the
// module it makes none, once saying why on standard error, so the class raises its own error.
tWebForms* NewLazyWebForms();

// The module's one export: a maker of browser forms, the caller's to keep.
extern "C" tWebForms* LogoRunWebModule();
