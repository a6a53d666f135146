#include "app/ProgramWebModule.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/ServiceWiring.h"

// The module's bytes, from the build (LOGO_RUNTIME_WEB_MODULE_FILE).
extern "C" const unsigned char gProgramWebModule[];
extern "C" const unsigned char gProgramWebModuleEnd[];
asm(".section .rodata\n"
    ".balign 64\n"
    ".global gProgramWebModule\n"
    "gProgramWebModule:\n"
    ".incbin \"" LOGO_RUNTIME_WEB_MODULE_FILE "\"\n"
    ".global gProgramWebModuleEnd\n"
    "gProgramWebModuleEnd:\n"
    ".previous\n");

namespace {

// The module opened from an anonymous memory file: its handle, or nil with the reason.
void* OpenEmbeddedModule(std::string& why) {
  const int fd = memfd_create("logo-runtime-web.so", MFD_CLOEXEC);
  if (fd < 0) {
    why = std::string("no memory file: ") + std::strerror(errno);
    return nullptr;
  }
  const unsigned char* at = gProgramWebModule;
  while (at < gProgramWebModuleEnd) {
    const ssize_t written = ::write(fd, at, size_t(gProgramWebModuleEnd - at));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      why = std::string("cannot fill the memory file: ") + std::strerror(errno);
      ::close(fd);
      return nullptr;
    }
    at += written;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* error = dlerror();
    why = error ? error : "the loader refused it";
  }
  // The loader keeps its own mapping of the file.
  ::close(fd);
  return module;
}

// The module's entry, or nil once said why.
void* EmbeddedModuleEntry() {
  std::string why;
  void* module = OpenEmbeddedModule(why);
  void* entry = module ? dlsym(module, "LogoRunWebModule") : nullptr;
  if (module && !entry) why = "the module has no LogoRunWebModule";
  if (!entry) std::fprintf(stderr, "logo-runtime: no web window: %s\n", why.c_str());
  return entry;
}

}  // namespace

tWebForms* NewProgramWebForms() { return NewWebFormsLoadedBy(&EmbeddedModuleEntry); }
