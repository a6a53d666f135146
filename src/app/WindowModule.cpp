#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "app/RunnerModules.h"
#include "app/WindowRun.h"

int RunInWindowModule(const tRunnerOptions& options) {
  std::string why;
  void* module = OpenRunnerModule("logo-run-window.so", why);
  if (!module) {
    std::fprintf(stderr, "logo-run: no window mode: %s\n", why.c_str());
    return 2;
  }
  auto entry = reinterpret_cast<int (*)(const tRunnerOptions&)>(dlsym(module, "LogoRunWindowModule"));
  if (!entry) {
    std::fprintf(stderr, "logo-run: no window mode in logo-run-window.so\n");
    return 2;
  }
  return entry(options);
}
