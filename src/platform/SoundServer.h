// Whether a sound server can be reached (PULSE_SERVER, or its socket in the session's runtime
// folder). Asking Qt for audio devices, input or output, without one makes the sound library
// leave a folder in the user's home and warn on standard error, so ask this first. Header only:
// the sound output and the voice input sit in modules that do not link the platform library.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

inline bool SoundServerReachable() {
  if (const char* server = std::getenv("PULSE_SERVER"); server && *server) return true;
  std::string runtime;
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg)
    runtime = xdg;
  else
    runtime = "/run/user/" + std::to_string(::getuid());
  struct stat info {};
  return ::stat((runtime + "/pulse/native").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}
