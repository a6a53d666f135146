// A seam between the interpreter and one of its neighbours. Each service interface is a class
// whose methods answer as the absent neighbour would (an error naming the primitive, an empty
// answer, nothing done); the neighbour's implementation overrides what it provides. A slot
// holds the installed implementation, or the interface's own answers while none is installed,
// so a caller never sees nil. The program's wiring, logo-run's wiring and the test fixtures
// install implementations, before any process runs.
//
// Every world has its own slots (core/support/WorldState.h): a slot is a part of the world,
// named by a constant handle (tWorldServiceSlot) that finds it in the caller's world.
#pragma once
#include <cstdint>
#include <type_traits>

#include "core/support/ThreadRecord.h"

template <class Service>
class tServiceSlot {
 public:
  constexpr tServiceSlot() : current_(&absent_) {}
  tServiceSlot(const tServiceSlot&) = delete;
  tServiceSlot& operator=(const tServiceSlot&) = delete;

  Service& Get() const { return *current_; }
  // nil puts the absent neighbour's answers back. Answers what was installed before.
  Service* Install(Service* service) {
    Service* before = current_;
    current_ = service ? service : &absent_;
    return before;
  }

 private:
  Service absent_;
  Service* current_;
};

template <class Service>
struct tServicePart : tStatePart {
  tServiceSlot<Service> slot;
};

// The handle of one service's slot: it holds nothing, so one constant (gWorldServices ...)
// names the slot of whichever world the caller works in.
template <class Service, uint8_t Id>
class tWorldServiceSlot {
 public:
  tServiceSlot<Service>& Slot() const { return WorldPart<tServicePart<Service>>(Id).slot; }
  Service& Get() const { return Slot().Get(); }
  Service* Install(Service* service) const { return Slot().Install(service); }
};

// Installs an implementation for as long as it lives, then puts the former one back (tests).
template <class Service>
class tScopedService {
 public:
  tScopedService(tServiceSlot<Service>& slot, std::type_identity_t<Service>& service)
      : slot_(slot), before_(slot.Install(&service)) {}
  // Into the slot of the world current at the installation.
  template <uint8_t Id>
  tScopedService(const tWorldServiceSlot<Service, Id>& handle,
                 std::type_identity_t<Service>& service)
      : tScopedService(handle.Slot(), service) {}
  ~tScopedService() { slot_.Install(before_); }
  tScopedService(const tScopedService&) = delete;
  tScopedService& operator=(const tScopedService&) = delete;

 private:
  tServiceSlot<Service>& slot_;
  Service* before_;
};
