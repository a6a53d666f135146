#include "net/LogoNetLayer.h"

#include "net/LogoNetClass.h"

namespace {

class tQtLogoNetServices final : public tLogoNetServices {
 public:
  void RegisterNetClass() override { ::RegisterNetClass(); }
};

}  // namespace

tLogoNetServices& LogoNetLayer() {
  // Never destroyed: threads abandoned at program end may still ask it.
  static auto* services = new tQtLogoNetServices();
  return *services;
}
