#include "app/WebModule.h"

#include <mutex>

#include "app/RunnerModules.h"
#include "app/ServiceWiring.h"

namespace {

class tLazyWebForms final : public tWebForms {
 public:
  tWebForm* MakeForm(const tWebFormPlace& place) override {
    std::call_once(once_, [this] {
      ShareBrowserContexts();
      auto entry = reinterpret_cast<tWebForms* (*)()>(
          RunnerModuleEntry("logo-run-web.so", "LogoRunWebModule", "web window"));
      loaded_ = entry ? entry() : nullptr;
    });
    return loaded_ ? loaded_->MakeForm(place) : nullptr;
  }

 private:
  std::once_flag once_;
  tWebForms* loaded_ = nullptr;
};

}  // namespace

tWebForms* NewLazyWebForms() { return new tLazyWebForms; }
