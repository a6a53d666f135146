/*
 * Turns change notices into handler processes, one after another. Notice and Placed set flags
 * under lock_, Claim picks the next event and marks the control busy, and Start creates the
 * process once the lock is free. When that process is done, Completion clears busy_ and claims
 * again, so the chain runs until nothing is pending.
 */
#include "controls/ChangeNotices.h"

#include "core/processes/Processes.h"
#include "world/objects/MultiObj.h"

tChangeNotices::tChangeNotices(tLogoGrObject* owner, std::initializer_list<tNameCode> events)
    : owner_(owner) {
  for (tNameCode e : events)
    if (count_ < kMaxEvents) events_[count_++] = e;
}

// The caller holds lock_. The lowest index goes first: with both events pending and handled it
// returns 0 and leaves 1 for the next Completion.
size_t tChangeNotices::Claim() {
  if (busy_) return kNone;
  tmultiobject* object = owner_->object;
  for (size_t i = 0; i < count_; ++i) {
    if (!pending_[i]) continue;
    pending_[i] = false;
    // An event without a handler is over at once.
    if (object && object->MayHandle(events_[i])) {
      busy_ = true;
      return i;
    }
  }
  return kNone;
}

// Call it with lock_ released, since the catch below takes it and std::mutex is not recursive.
void tChangeNotices::Start(size_t i) {
  if (i == kNone) return;
  tGuiStart start;
  start.resolve = &ResolveEventHandler;
  start.data = events_[i];
  try {
    tGuiStartedProcess::Create(start, tDoneCallback{&Completion, owner_, owner_->object});
  } catch (...) {
    // No thread could be made: the event is over; what is owed waits for the next change.
    std::lock_guard<std::mutex> guard(lock_);
    busy_ = false;
  }
}

void tChangeNotices::Notice(size_t i) {
  if (i >= count_) return;
  size_t start = kNone;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!placed_) {
      owedBeforePlacing_ = true;
      return;
    }
    // A flag, not a count: three changes during a busy handler give one more run.
    pending_[i] = true;
    start = Claim();
  }
  Start(start);
}

void tChangeNotices::Completion(void* target, void*) {
  auto* owner = dynamic_cast<tChangeNoticeOwner*>(static_cast<tLogoGrObject*>(target));
  if (!owner) return;
  tChangeNotices& n = owner->ChangeNotices();
  size_t start = kNone;
  {
    std::lock_guard<std::mutex> guard(n.lock_);
    n.busy_ = false;
    start = n.Claim();
  }
  n.Start(start);
}

void tChangeNotices::Placed(bool loading) {
  size_t start = kNone;
  {
    std::lock_guard<std::mutex> guard(lock_);
    placed_ = true;
    if (loading || !owedBeforePlacing_) return;
    owedBeforePlacing_ = false;
    for (size_t i = 0; i < count_; ++i) pending_[i] = true;
    start = Claim();
  }
  Start(start);
}

bool tChangeNotices::Busy() {
  std::lock_guard<std::mutex> guard(lock_);
  return busy_;
}

bool tChangeNotices::Matters(size_t i) {
  if (i >= count_) return false;
  std::lock_guard<std::mutex> guard(lock_);
  tmultiobject* object = owner_->object;
  return !placed_ || (object && object->MayHandle(events_[i]));
}
