/*
 * Loads a shared library from the program's own folder and finds one entry in it by name,
 * reporting a failure at either step on standard error.
 */
#include "app/RunnerModules.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "core/names/NameCodes.h"

namespace {

// The module's handle, or nil with the loader's reason in why.
void* OpenRunnerModule(const char* fileName, std::string& why) {
  const std::string program = ExecutablePath();
  const size_t slash = program.rfind('/');
  // A bare name would send dlopen through the library search path, so "./" stands in when the
  // program's path has no slash.
  const std::string path =
      (slash == std::string::npos ? std::string("./") : program.substr(0, slash + 1)) + fileName;
  // RTLD_NOW makes an unresolved function fail here, with a reason, not at its first call.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) why = dlerror();
  return module;
}

}  // namespace

void* RunnerModuleEntry(const char* fileName, const char* entryName, const char* what) {
  std::string why;
  void* module = OpenRunnerModule(fileName, why);
  void* entry = module ? dlsym(module, entryName) : nullptr;
  if (module && !entry) why = std::string(fileName) + " has no " + entryName;
  if (!entry) std::fprintf(stderr, "logo-run: no %s: %s\n", what, why.c_str());
  return entry;
}
