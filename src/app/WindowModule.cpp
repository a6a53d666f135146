/*
 * Forwards a window-mode run to the entry function looked up in the separately loaded module.
 */
#include "app/RunnerModules.h"
#include "app/WindowRun.h"

int RunInWindowModule(tRunnerOptions& options) {
  auto entry = reinterpret_cast<int (*)(tRunnerOptions&)>(
      RunnerModuleEntry("logo-run-window.so", "LogoRunWindowModule", "window mode"));
  return entry ? entry(options) : 2;
}
