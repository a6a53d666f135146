/*
 * Runs timed steps of graphics on one background thread. Active entries hold absolute clock times
 * in ascending order. Entries of pages other than the current one are parked and hold only the
 * delay still to wait. Scheduling, removal and page changes edit both plans under ShapeAnimLock
 * and then set the wake event where the thread may have to work out its sleep again. The thread
 * takes the head once it is due and passes it to the stepper, under that same lock.
 */
#include "turtles/base/ShapeAnim.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "core/errors/Errors.h"

// =============================================================================================

void tWakeEvent::Set() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    set_ = true;
  }
  cv_.notify_all();
}

// Taking the mutex, though nothing changes under it, keeps the notification from falling between a
// waiter's test of its condition and its going to sleep.
void tWakeEvent::Poke() {
  { std::lock_guard<std::mutex> guard(mutex_); }
  cv_.notify_all();
}

void tWakeEvent::WaitFor(uint64_t ms) {
  std::unique_lock<std::mutex> guard(mutex_);
  cv_.wait_for(guard, std::chrono::milliseconds(ms), [&] { return set_; });
  // Cleared after a timeout too, so one Set ends one wait. A Set that comes before the wait makes
  // it return at once.
  set_ = false;
}

uint64_t tSteadyAnimationClock::Now() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

void tSteadyAnimationClock::SleepUntil(tWakeEvent& wake, uint64_t time) {
  const uint64_t now = Now();
  if (time > now) wake.WaitFor(time - now);
}

void tManualAnimationClock::SleepUntil(tWakeEvent& wake, uint64_t time) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    sleeper_ = &wake;
  }
  wake.WaitUnless([&] { return now_.load() >= time; });
  std::lock_guard<std::mutex> guard(mutex_);
  sleeper_ = nullptr;
}

void tManualAnimationClock::Advance(uint64_t ms) {
  // The time moves before the mutex is taken: a sleeper that registers too late to be poked
  // already sees the new time.
  now_ += ms;
  std::lock_guard<std::mutex> guard(mutex_);
  if (sleeper_) sleeper_->Poke();
}

// =============================================================================================

tShapeAnim::tShapeAnim(tShapeStepper& stepper, tAnimationClock& clock)
    : stepper_(stepper), clock_(clock) {}

tShapeAnim::~tShapeAnim() { Join(); }

void tShapeAnim::Start() {
  {
    std::lock_guard<std::recursive_mutex> guard(ShapeAnimLock());
    current_ = nullptr;
  }
  if (thread_.joinable()) return;
  terminated_ = false;
  try {
    thread_ = std::thread([this] { Execute(); });
  } catch (const std::system_error&) {
    RaiseCode(erInternShapeAnim);
  }
}

void tShapeAnim::Stop() {
  terminated_ = true;
  wake_.Set();
}

// The caller must not hold ShapeAnimLock, which the thread may need before it can see the stop and
// end.
void tShapeAnim::Join() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void tShapeAnim::Execute() {
  while (!terminated_) {
    uint64_t now = clock_.Now(), due;
    {
      std::lock_guard<std::recursive_mutex> guard(ShapeAnimLock());
      due = active_.empty() ? now + kLongestSleep : active_.front().time;
    }
    if (due > now) clock_.SleepUntil(wake_, due);
    // The sleep ran without the lock, so a stop or a changed plan is possible here; the head is
    // read again below.
    if (terminated_) break;
    now = clock_.Now();
    std::lock_guard<std::recursive_mutex> guard(ShapeAnimLock());
    if (active_.empty() || now < active_.front().time) continue;
    current_ = active_.front().graphic;
    // Erased before the step, so that the stepper can schedule the same graphic again; the
    // recursive lock allows that call on this thread.
    active_.erase(active_.begin());
    stepper_.Step(current_);
    current_ = nullptr;
  }
}

// Goes in front of entries with an equal time: 20 put into 10, 20, 20 gets index 1. Index 0 means
// a new head.
size_t tShapeAnim::Insert(TPlan& plan, const ShapePlan& entry) {
  const auto at = std::lower_bound(plan.begin(), plan.end(), entry.time,
                                   [](const ShapePlan& p, uint64_t t) { return p.time < t; });
  const size_t index = size_t(at - plan.begin());
  plan.insert(at, entry);
  return index;
}

void tShapeAnim::Remove(tLogoGraphic* graphic) {
  for (TPlan* plan : {&active_, &parked_}) {
    const auto found = std::find_if(plan->begin(), plan->end(),
                                    [&](const ShapePlan& p) { return p.graphic == graphic; });
    if (found != plan->end()) {
      plan->erase(found);
      return;
    }
  }
}

// Replaces the graphic's earlier entry, so it has at most one over both plans. With a null current
// page nothing is parked. Only a new head needs a wake; otherwise the thread wakes no later than
// needed.
bool tShapeAnim::Schedule(uint32_t delayMs, tLogoGraphic* graphic, const void* page) {
  bool head = false;
  {
    std::lock_guard<std::recursive_mutex> guard(ShapeAnimLock());
    Remove(graphic);
    if (page_ && page != page_)
      Insert(parked_, {delayMs, graphic, page});
    else
      head = Insert(active_, {clock_.Now() + delayMs, graphic, page}) == 0;
    stepper_.Planned(graphic);
  }
  if (head) wake_.Set();
  return head;
}

// As steps run under the lock, a call from another thread waits for a running step and then also
// removes what that step scheduled.
void tShapeAnim::Unschedule(tLogoGraphic* graphic) {
  {
    std::lock_guard<std::recursive_mutex> guard(ShapeAnimLock());
    Remove(graphic);
  }
  wake_.Set();
}

void tShapeAnim::SetPage(const void* page) {
  bool wake = false;
  {
    std::lock_guard<std::recursive_mutex> guard(ShapeAnimLock());
    if (page == page_ || (active_.empty() && parked_.empty())) {
      page_ = page;
      return;
    }
    const uint64_t now = clock_.Now();
    // Both plans as one, by the time each still has to wait.
    TPlan merged;
    merged.reserve(active_.size() + parked_.size());
    size_t a = 0, p = 0;
    while (a < active_.size() || p < parked_.size()) {
      ShapePlan next;
      if (a < active_.size()) {
        next = active_[a];
        // Overdue entries count as 0 instead of wrapping round below zero.
        next.time = next.time > now ? next.time - now : 0;
      }
      // At now 1000, an active time of 1300 becomes 300 and follows a parked 200; on a tie the
      // parked entry goes first.
      if (a < active_.size() && (p == parked_.size() || next.time < parked_[p].time))
        ++a;
      else
        next = parked_[p++];
      merged.push_back(next);
    }
    active_.clear();
    parked_.clear();
    page_ = page;
    // The merged order is ascending, so appending keeps both plans sorted. An unparked 200 becomes
    // 1200 at now 1000; a null page activates everything.
    for (ShapePlan entry : merged) {
      if (page && entry.page != page) {
        parked_.push_back(entry);
      } else {
        entry.time += now;
        active_.push_back(entry);
      }
    }
    wake = !active_.empty();
  }
  if (wake) wake_.Set();
}

TPlan tShapeAnim::ActivePlan() {
  std::lock_guard<std::recursive_mutex> guard(ShapeAnimLock());
  return active_;
}

TPlan tShapeAnim::ParkedPlan() {
  std::lock_guard<std::recursive_mutex> guard(ShapeAnimLock());
  return parked_;
}

int32_t tShapeAnim::ActiveCount() {
  std::lock_guard<std::recursive_mutex> guard(ShapeAnimLock());
  return int32_t(active_.size());
}
