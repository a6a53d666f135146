// The change events of a control (a slider's onChange and onChanged, a text box's onChange):
// at most one handler process of the control runs at a time; a change that comes meanwhile is
// owed and fired once the process ends, the events owed in their order. A change before the
// object is placed is owed until then. Any thread: the flags live under their own lock, and
// the processes start from whichever thread noticed the change.
#pragma once
#include <cstddef>
#include <mutex>

#include "world/objects/GrObject.h"

class tChangeNotices;

// A parameter object with change events.
class tChangeNoticeOwner {
 public:
  virtual ~tChangeNoticeOwner() = default;
  virtual tChangeNotices& ChangeNotices() = 0;
};

class tChangeNotices {
 public:
  static constexpr size_t kMaxEvents = 2;
  // The owner is also the done routine's target, so its end forgets the processes started.
  tChangeNotices(tLogoGrObject* owner, std::initializer_list<tNameCode> events);
  // Event i changed.
  void Notice(size_t i);
  // The object is placed: what was owed before runs once, every event in its order, unless a
  // project is loading.
  void Placed(bool loading);
  bool Busy();
  // Whether a notice of event i could start anything: false once the object is placed and has
  // no handler for it (a caller may then skip posting the notice).
  bool Matters(size_t i);

 private:
  // Under lock_: the event to start now, or kNone.
  static constexpr size_t kNone = kMaxEvents;
  size_t Claim();
  void Start(size_t i);
  static void Completion(void* target, void* sender);

  tLogoGrObject* owner_;
  tNameCode events_[kMaxEvents] = {};
  size_t count_ = 0;
  std::mutex lock_;
  bool placed_ = false, owedBeforePlacing_ = false, busy_ = false;
  bool pending_[kMaxEvents] = {};
};
