// A seam between the interpreter and one of its neighbours. Each service interface is a class
// whose methods answer as the absent neighbour would (an error naming the primitive, an empty
// answer, nothing done); the neighbour's implementation overrides what it provides. A slot
// holds the installed implementation, or the interface's own answers while none is installed,
// so a caller never sees nil. The program's wiring, logo-run's wiring and the test fixtures
// install implementations, before any process runs.
#pragma once
#include <type_traits>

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

// Installs an implementation for as long as it lives, then puts the former one back (tests).
template <class Service>
class tScopedService {
 public:
  tScopedService(tServiceSlot<Service>& slot, std::type_identity_t<Service>& service)
      : slot_(slot), before_(slot.Install(&service)) {}
  ~tScopedService() { slot_.Install(before_); }
  tScopedService(const tScopedService&) = delete;
  tScopedService& operator=(const tScopedService&) = delete;

 private:
  tServiceSlot<Service>& slot_;
  Service* before_;
};
