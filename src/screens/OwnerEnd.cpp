/*
 * Keeps a locked table from serial numbers to Logo objects, so the GUI can ask for an object's end
 * without holding its pointer. Looking a serial up also erases it: when a withdrawal and an ending
 * process race for one serial, just one of them gets the object and the other finds nothing.
 */
#include "screens/OwnerEnd.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "core/processes/Processes.h"
#include "screens/ScreensLayer.h"
#include "world/objects/MultiObj.h"

namespace {

tOwnerRegistry& Owners() { return ScreensLayer().owners; }

tlogoobject* TakeOwner(uint64_t serial) {
  tOwnerRegistry& r = Owners();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.owners.find(serial);
  if (it == r.owners.end()) return nullptr;
  tlogoobject* owner = it->second;
  r.owners.erase(it);
  return owner;
}

// It holds the interpreter lock as every process does, so the owner cannot end meanwhile on
// another thread; one that ended first has left the registry.
class tOwnerEndProcess : public tLogoprocess {
 public:
  static void Start(uint64_t serial, const char* processName) {
    Launch(new tOwnerEndProcess(serial, processName));
  }

 protected:
  tOwnerEndProcess(uint64_t serial, const char* processName)
      : tLogoprocess({.name = processName, .kind = ipEvent}),
        serial_(serial) {}
  void Run() override {
    stopRequested.store(1, std::memory_order_release);
    // TakeOwner has released the registry's lock before FreeObject runs, so the owner's own end
    // may call WithdrawOwnerEnd without a deadlock; its serial is already gone then.
    if (tmultiobject* owner = AsMultiObject(TakeOwner(serial_))) FreeObject(owner);
  }

 private:
  uint64_t serial_;
};

}  // namespace

uint64_t RegisterOwnerEnd(tlogoobject* owner) {
  if (!owner) return 0;
  tOwnerRegistry& r = Owners();
  std::lock_guard<std::mutex> guard(r.lock);
  const uint64_t serial = ++r.next;
  r.owners[serial] = owner;
  return serial;
}

void WithdrawOwnerEnd(uint64_t serial) {
  if (serial) TakeOwner(serial);
}

void StartOwnerEnd(uint64_t serial, const char* processName) {
  if (serial) tOwnerEndProcess::Start(serial, processName);
}
