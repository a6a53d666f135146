// The shape-animation thread: animated turtle shapes step from one picture (or drawing list)
// to the next on their own clock, without any Logo process. A time-ordered plan holds the next
// step of every animated shape; the thread sleeps until the first is due, steps that shape and
// looks again. A shape asks for its next step when it is painted. Only the shapes of the page
// shown now run: the plans of other pages are parked with the time they still had to wait and
// resume when their page is shown again.
//
// The thread touches no Logo value: a step only moves the graphic's frame index, under the
// plan lock. Times are milliseconds of a 64-bit monotonic clock, which a test replaces by a
// clock it advances by hand.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// The shape graphic a plan steps; the animation keeps only its address.
class tLogoGraphic;

// Guards both plans, the current page and the graphic being stepped; re-entrant, since a step
// may plan the graphic's next step on the same thread. An inner lock: Logo processes take it
// under the interpreter lock, the GUI thread and the animation thread without. Lock order:
// a screen's canvas lock, then its sprite lock, then this one.
// The turtle layer's (TurtleAnimation(), turtles/base/TurtleLayer.h).
std::recursive_mutex& ShapeAnimLock();

// An auto-reset event: one Set wakes one wait once.
class tWakeEvent {
 public:
  void Set();
  // Waits until the event is set (and takes the setting) or until stop answers true; stop is
  // asked under the event's mutex, whenever the event is poked or set.
  template <typename Stop>
  void WaitUnless(Stop&& stop) {
    std::unique_lock<std::mutex> guard(mutex_);
    cv_.wait(guard, [&] { return set_ || stop(); });
    set_ = false;
  }
  // As WaitUnless, giving up after ms milliseconds of real time.
  void WaitFor(uint64_t ms);
  // Makes a waiter ask its stop again.
  void Poke();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool set_ = false;
};

// Milliseconds of a monotonic clock, and the animation's sleep on that clock.
class tAnimationClock {
 public:
  virtual ~tAnimationClock() = default;
  virtual uint64_t Now() = 0;
  // Until the wake is set or the clock reaches the time.
  virtual void SleepUntil(tWakeEvent& wake, uint64_t time) = 0;
};

// The system's monotonic clock.
class tSteadyAnimationClock final : public tAnimationClock {
 public:
  uint64_t Now() override;
  void SleepUntil(tWakeEvent& wake, uint64_t time) override;
};

// A clock that moves only when told to (tests): a sleep ends when the wake is set or Advance
// has moved the clock to its end.
class tManualAnimationClock final : public tAnimationClock {
 public:
  explicit tManualAnimationClock(uint64_t start = 0) : now_(start) {}
  uint64_t Now() override { return now_.load(); }
  void SleepUntil(tWakeEvent& wake, uint64_t time) override;
  void Advance(uint64_t ms);

 private:
  std::atomic<uint64_t> now_;
  std::mutex mutex_;
  tWakeEvent* sleeper_ = nullptr;
};

// What a plan does to its graphic, under the plan lock. The graphics' implementation clears the
// graphic's pending step when it is planned and steps its frame when it is due; this base does
// neither, so without graphics nothing steps.
class tShapeStepper {
 public:
  virtual ~tShapeStepper() = default;
  virtual void Planned(tLogoGraphic* graphic) {}
  virtual void Step(tLogoGraphic* graphic) {}
};

// The next step of one graphic: in the active plan its due time, in the parked plan the time
// it still has to wait.
struct ShapePlan {
  uint64_t time = 0;
  tLogoGraphic* graphic = nullptr;
  const void* page = nullptr;
  bool operator==(const ShapePlan&) const = default;
};
using TPlan = std::vector<ShapePlan>;

class tShapeAnim {
 public:
  // Without the longest sleep's end a plan is looked at after a minute.
  static constexpr uint64_t kLongestSleep = 60000;

  tShapeAnim(tShapeStepper& stepper, tAnimationClock& clock);
  // Stops the thread and waits for its end.
  ~tShapeAnim();
  tShapeAnim(const tShapeAnim&) = delete;
  tShapeAnim& operator=(const tShapeAnim&) = delete;

  // Starts the thread; erInternShapeAnim (162) when it cannot be made.
  void Start();
  // Asks the thread to end; it does so at once, also from a sleep.
  void Stop();
  // Stop, and wait for the thread's end.
  void Join();

  // The graphic's next step is due after the delay; a plan it had is replaced. Parked when a
  // page is shown and the graphic's is another. Answers whether the plan went to the head of
  // the active plan (the thread then wakes to sleep less).
  bool Schedule(uint32_t delayMs, tLogoGraphic* graphic, const void* page);
  void Unschedule(tLogoGraphic* graphic);
  // The page shown now: its plans run, the others are parked (nil: every plan runs).
  void SetPage(const void* page);

  // Copies of the plans, under the lock; the number of active plans.
  TPlan ActivePlan();
  TPlan ParkedPlan();
  int32_t ActiveCount();

 private:
  void Execute();
  // Removes the graphic's plan from whichever plan holds it.
  void Remove(tLogoGraphic* graphic);
  // Before the first entry whose time is not smaller, so of equal times the newest runs first.
  static size_t Insert(TPlan& plan, const ShapePlan& entry);

  tShapeStepper& stepper_;
  tAnimationClock& clock_;
  tWakeEvent wake_;
  std::thread thread_;
  std::atomic<bool> terminated_{false};
  // Under ShapeAnimLock().
  tLogoGraphic* current_ = nullptr;
  const void* page_ = nullptr;
  TPlan active_;
  TPlan parked_;
};

// The one animation thread of the program, made at start-up; the turtle layer's.
tShapeAnim*& ShapeAnimThread();
