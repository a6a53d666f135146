/*
 * Binds the web module's file and entry names into a captureless lambda, passed as a plain
 * function pointer.
 */
#include "app/WebModule.h"

#include "app/RunnerModules.h"
#include "app/ServiceWiring.h"

tWebForms* NewLazyWebForms() {
  return NewWebFormsLoadedBy(
      [] { return RunnerModuleEntry("logo-run-web.so", "LogoRunWebModule", "web window"); });
}
