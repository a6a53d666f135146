// The entry of logo-run's web module (see WebModule.h) and of the program's (ProgramWebModule.h).
// The module holds the browser's forms only; the window layer and the platform they stand on
// come from logo-run's window module, which logo-run's module names as the library it needs,
// or from the program, which exports them.
#include "app/WebModule.h"
#include "net/wwwWindow.h"

extern "C" __attribute__((visibility("default"))) tWebForms* LogoRunWebModule() {
  return NewBrowserWebForms();
}
