#include "app/RunnerModules.h"
#include "app/WindowRun.h"

int RunInWindowModule(const tRunnerOptions& options) {
  auto entry = reinterpret_cast<int (*)(const tRunnerOptions&)>(
      RunnerModuleEntry("logo-run-window.so", "LogoRunWindowModule", "window mode"));
  return entry ? entry(options) : 2;
}
