#include "core/support/WorldState.h"

namespace {

// The one pointer to the program's world.
std::atomic<tWorldState*> gProgramWorld{nullptr};

}  // namespace

tWorldState::~tWorldState() {
  for (int id = kStatePartCount - 1; id >= 0; --id) delete parts_[id].exchange(nullptr);
}

tStatePart* tWorldState::MakePart(uint8_t id, tStatePart* (*make)()) {
  tStatePart* made = make();
  tStatePart* expected = nullptr;
  // Two threads may make the part at once; the first one in wins.
  if (parts_[id].compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return made;
  delete made;
  return expected;
}

tWorldState& ProgramWorld() {
  tWorldState* world = gProgramWorld.load(std::memory_order_acquire);
  if (world) [[likely]]
    return *world;
  auto* made = new tWorldState;  // never destroyed: abandoned threads may still reach it
  tWorldState* expected = nullptr;
  if (gProgramWorld.compare_exchange_strong(expected, made, std::memory_order_acq_rel))
    return *made;
  delete made;
  return *expected;
}
