// The entry of logo-run's web module (see WebModule.h). The module holds the browser's forms
// only; the window layer and the platform they stand on come from the window module, which it
// names as the library it needs.
#include "app/WebModule.h"
#include "net/wwwWindow.h"

extern "C" __attribute__((visibility("default"))) tWebForms* LogoRunWebModule() {
  return NewBrowserWebForms();
}
