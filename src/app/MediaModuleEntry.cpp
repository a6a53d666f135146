// The entry of logo-run's media module (see MediaModule.h).
#include "app/MediaModule.h"

extern "C" __attribute__((visibility("default"))) tMediaEngineSet* LogoRunMediaModule(bool devices) {
  return &ProgramMediaEngines(devices);
}
