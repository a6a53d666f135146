#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "app/WindowRun.h"
#include "core/names/NameCodes.h"

int RunInWindowModule(const tRunnerOptions& options) {
  const std::string program = ExecutablePath();
  const size_t slash = program.rfind('/');
  const std::string path =
      (slash == std::string::npos ? std::string("./") : program.substr(0, slash + 1)) +
      "logo-run-window.so";
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "logo-run: no window mode: %s\n", dlerror());
    return 2;
  }
  auto entry = reinterpret_cast<int (*)(const tRunnerOptions&)>(dlsym(module, "LogoRunWindowModule"));
  if (!entry) {
    std::fprintf(stderr, "logo-run: no window mode in %s\n", path.c_str());
    return 2;
  }
  return entry(options);
}
