// The entry of logo-run's image module (see ImageModule.h).
#include "app/ImageModule.h"
#include "turtles/LogoImageServices.h"

extern "C" __attribute__((visibility("default"))) tImageServices* LogoRunImageModule() {
  tLogoImageServices& services = LogoImageServices();
  services.RegisterPrimitives();
  return &services;
}
