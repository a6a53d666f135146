// The entry of logo-run's media module (see MediaModule.h).
#include "app/MediaModule.h"
#include "media/player/MciVideo.h"

extern "C" __attribute__((visibility("default"))) tMediaEngineSet* LogoRunMediaModule(bool devices) {
  tMediaEngineSet& engines = ProgramMediaEngines(devices);
  static const bool registered = [&engines, devices] {
    // mp3s and videos play on the media player's graphs, their sound as the engines' does.
    SetMediaGraphDeviceAllowed(devices);
    RegisterMciVideoMaker(*engines.mciEngine);
    return true;
  }();
  (void)registered;
  return &engines;
}
