#include "app/RunnerModules.h"

#include <dlfcn.h>

#include "core/names/NameCodes.h"

void* OpenRunnerModule(const char* fileName, std::string& why) {
  const std::string program = ExecutablePath();
  const size_t slash = program.rfind('/');
  const std::string path =
      (slash == std::string::npos ? std::string("./") : program.substr(0, slash + 1)) + fileName;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) why = dlerror();
  return module;
}
