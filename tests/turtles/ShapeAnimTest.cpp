// The shape animation's plans on a clock moved by hand: steps at their delays, delay scales,
// pages parked and resumed with what they still had to wait, ties newest first; and the
// thread among other threads that plan, unplan and switch pages (run it under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "turtles/base/ShapeAnim.h"

namespace {

// Shapes are only addresses to the animation.
tLogoGraphic* Shape(int i) {
  static char shapes[16];
  return reinterpret_cast<tLogoGraphic*>(&shapes[i]);
}
const void* Page(int i) {
  static char pages[4];
  return &pages[i];
}

// Steps as a painted shape does: each step is repainted, which plans the next after the
// shape's delay times its scale. Records when each shape stepped.
class tRecordingStepper : public tShapeStepper {
 public:
  struct tStep {
    tLogoGraphic* graphic;
    uint64_t time;
  };
  tShapeAnim* animation = nullptr;
  tAnimationClock* clock = nullptr;
  std::map<tLogoGraphic*, double> scale;  // shapes that plan again, with their delay scale
  std::map<tLogoGraphic*, const void*> page;

  void Planned(tLogoGraphic* graphic) override { ++planned; }
  // Recorded once planned again, so a test that sees the step may move the clock on.
  void Step(tLogoGraphic* graphic) override {
    const uint64_t now = clock->Now();
    const auto again = scale.find(graphic);
    if (again != scale.end())
      animation->Schedule(uint32_t(100 * again->second + 0.5), graphic, page[graphic]);
    {
      std::lock_guard<std::mutex> guard(mutex_);
      steps_.push_back({graphic, now});
    }
    cv_.notify_all();
  }
  // Waits (real time, at most a few seconds) until n steps have been made.
  std::vector<tStep> WaitForSteps(size_t n) {
    std::unique_lock<std::mutex> guard(mutex_);
    cv_.wait_for(guard, std::chrono::seconds(10), [&] { return steps_.size() >= n; });
    return steps_;
  }
  std::vector<tStep> Steps() {
    std::lock_guard<std::mutex> guard(mutex_);
    return steps_;
  }
  std::atomic<int> planned{0};

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<tStep> steps_;
};

class ShapeAnim : public ::testing::Test {
 protected:
  ShapeAnim() : animation_(stepper_, clock_) {
    stepper_.animation = &animation_;
    stepper_.clock = &clock_;
  }
  // Moves the clock on in steps of 100 ms and waits for the steps due by then.
  void Run(int tenths, size_t stepsBy) {
    for (int i = 0; i < tenths; ++i) clock_.Advance(100);
    stepper_.WaitForSteps(stepsBy);
  }
  static std::vector<uint64_t> TimesOf(const std::vector<tRecordingStepper::tStep>& steps,
                                       tLogoGraphic* g) {
    std::vector<uint64_t> times;
    for (const auto& s : steps)
      if (s.graphic == g) times.push_back(s.time);
    return times;
  }

  tManualAnimationClock clock_{1000};
  tRecordingStepper stepper_;
  tShapeAnim animation_;
};

TEST_F(ShapeAnim, StepsEveryDelayTimesItsScale) {
  stepper_.scale = {{Shape(0), 1}, {Shape(1), 2}};
  animation_.Start();
  animation_.Schedule(100, Shape(0), nullptr);
  animation_.Schedule(200, Shape(1), nullptr);
  for (int i = 1; i <= 10; ++i) {
    clock_.Advance(100);
    stepper_.WaitForSteps(size_t(i + i / 2));
  }
  const auto steps = stepper_.Steps();
  EXPECT_EQ(TimesOf(steps, Shape(0)), (std::vector<uint64_t>{1100, 1200, 1300, 1400, 1500, 1600,
                                                             1700, 1800, 1900, 2000}));
  EXPECT_EQ(TimesOf(steps, Shape(1)), (std::vector<uint64_t>{1200, 1400, 1600, 1800, 2000}));
  EXPECT_GE(stepper_.planned.load(), 17);
}

TEST_F(ShapeAnim, OtherPagesParkAndResumeWithWhatTheyHadLeft) {
  stepper_.scale = {{Shape(0), 1}, {Shape(1), 1}};
  stepper_.page = {{Shape(0), Page(0)}, {Shape(1), Page(1)}};
  animation_.SetPage(Page(0));
  animation_.Start();
  animation_.Schedule(100, Shape(0), Page(0));
  animation_.Schedule(300, Shape(1), Page(1));
  EXPECT_EQ(animation_.ParkedPlan(), (TPlan{{300, Shape(1), Page(1)}}));
  clock_.Advance(40);
  animation_.SetPage(Page(1));
  EXPECT_EQ(animation_.ParkedPlan(), (TPlan{{60, Shape(0), Page(0)}}));
  EXPECT_EQ(animation_.ActivePlan(), (TPlan{{1340, Shape(1), Page(1)}}));
  // Back before page 1's shape is due: it keeps its 200, page 0's shape its 60.
  clock_.Advance(100);
  animation_.SetPage(Page(0));
  EXPECT_EQ(animation_.ParkedPlan(), (TPlan{{200, Shape(1), Page(1)}}));
  EXPECT_EQ(animation_.ActivePlan(), (TPlan{{1200, Shape(0), Page(0)}}));
  clock_.Advance(60);
  stepper_.WaitForSteps(1);
  clock_.Advance(100);
  stepper_.WaitForSteps(2);
  const auto steps = stepper_.Steps();
  EXPECT_EQ(TimesOf(steps, Shape(0)), (std::vector<uint64_t>{1200, 1300}));
  EXPECT_TRUE(TimesOf(steps, Shape(1)).empty());
  // Without a page every plan runs.
  animation_.SetPage(nullptr);
  EXPECT_TRUE(animation_.ParkedPlan().empty());
  EXPECT_EQ(animation_.ActivePlan().size(), 2u);
}

TEST_F(ShapeAnim, DueTogetherTheNewestRunsFirst) {
  animation_.Start();
  EXPECT_TRUE(animation_.Schedule(100, Shape(0), nullptr));
  EXPECT_TRUE(animation_.Schedule(100, Shape(1), nullptr));
  EXPECT_FALSE(animation_.Schedule(150, Shape(2), nullptr));
  EXPECT_TRUE(animation_.Schedule(100, Shape(3), nullptr));
  Run(2, 4);
  const auto steps = stepper_.Steps();
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].graphic, Shape(3));
  EXPECT_EQ(steps[1].graphic, Shape(1));
  EXPECT_EQ(steps[2].graphic, Shape(0));
  EXPECT_EQ(steps[3].graphic, Shape(2));
}

TEST_F(ShapeAnim, AShapeHasOnePlanAtMost) {
  animation_.SetPage(Page(0));
  animation_.Schedule(100, Shape(0), Page(0));
  animation_.Schedule(50, Shape(1), Page(0));
  animation_.Schedule(500, Shape(0), Page(0));
  EXPECT_EQ(animation_.ActivePlan(),
            (TPlan{{1050, Shape(1), Page(0)}, {1500, Shape(0), Page(0)}}));
  // A plan of another page replaces the shape's active one too.
  animation_.Schedule(70, Shape(1), Page(1));
  EXPECT_EQ(animation_.ActivePlan(), (TPlan{{1500, Shape(0), Page(0)}}));
  EXPECT_EQ(animation_.ParkedPlan(), (TPlan{{70, Shape(1), Page(1)}}));
  animation_.Unschedule(Shape(1));
  animation_.Unschedule(Shape(0));
  EXPECT_TRUE(animation_.ActivePlan().empty());
  EXPECT_TRUE(animation_.ParkedPlan().empty());
  // A step switched off is never made.
  animation_.Start();
  animation_.Schedule(100, Shape(2), Page(0));
  animation_.Unschedule(Shape(2));
  animation_.Schedule(200, Shape(3), Page(0));
  Run(3, 1);
  EXPECT_TRUE(TimesOf(stepper_.Steps(), Shape(2)).empty());
}

TEST_F(ShapeAnim, SwitchingPagesMergesByWhatIsLeft) {
  animation_.SetPage(Page(0));
  animation_.Schedule(100, Shape(0), Page(0));
  animation_.Schedule(30, Shape(1), Page(1));
  animation_.Schedule(100, Shape(2), Page(2));
  animation_.Schedule(250, Shape(3), Page(0));
  clock_.Advance(70);
  // Page 0 has 30 and 180 left; of equal times the parked one goes first.
  animation_.SetPage(Page(2));
  EXPECT_EQ(animation_.ParkedPlan(), (TPlan{{30, Shape(1), Page(1)},
                                            {30, Shape(0), Page(0)},
                                            {180, Shape(3), Page(0)}}));
  EXPECT_EQ(animation_.ActivePlan(), (TPlan{{1170, Shape(2), Page(2)}}));
  // Overdue plans wait no more.
  clock_.Advance(500);
  animation_.SetPage(Page(0));
  EXPECT_EQ(animation_.ParkedPlan(),
            (TPlan{{0, Shape(2), Page(2)}, {30, Shape(1), Page(1)}}));
  EXPECT_EQ(animation_.ActivePlan(),
            (TPlan{{1600, Shape(0), Page(0)}, {1750, Shape(3), Page(0)}}));
  // The same page again, or nothing planned: only the page changes.
  animation_.SetPage(Page(0));
  EXPECT_EQ(animation_.ActivePlan().size(), 2u);
}

// The clock's milliseconds do not wrap at 32 bits.
TEST_F(ShapeAnim, TimesPastThirtyTwoBits) {
  tManualAnimationClock clock(0xFFFFFF00u);
  tRecordingStepper stepper;
  tShapeAnim animation(stepper, clock);
  stepper.animation = &animation;
  stepper.clock = &clock;
  animation.Start();
  animation.Schedule(0x180, Shape(0), nullptr);
  EXPECT_EQ(animation.ActivePlan().front().time, 0x100000080u);
  clock.Advance(0x100);
  clock.Advance(0x7F);
  clock.Advance(1);
  const auto steps = stepper.WaitForSteps(1);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].time, 0x100000080u);
}

// The system's clock that tells when the thread has gone to sleep on it.
class tSleepNoticingClock final : public tAnimationClock {
 public:
  uint64_t Now() override { return real_.Now(); }
  void SleepUntil(tWakeEvent& wake, uint64_t time) override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      ++sleeps_;
    }
    cv_.notify_all();
    real_.SleepUntil(wake, time);
  }
  bool WaitForSleep(int n) {
    std::unique_lock<std::mutex> guard(mutex_);
    return cv_.wait_for(guard, std::chrono::seconds(30), [&] { return sleeps_ >= n; });
  }

 private:
  tSteadyAnimationClock real_;
  std::mutex mutex_;
  std::condition_variable cv_;
  int sleeps_ = 0;
};

// A thread asleep for a far plan (50 s) or for nothing (the longest sleep, a minute) ends
// within a second of the stop, measured on the system's clock.
TEST_F(ShapeAnim, StopEndsASleepAtOnce) {
  for (const bool planned : {true, false}) {
    SCOPED_TRACE(planned ? "a plan 50 s away" : "nothing planned");
    tSleepNoticingClock clock;
    tShapeStepper nothing;
    tShapeAnim animation(nothing, clock);
    animation.Start();
    if (planned) animation.Schedule(50000, Shape(0), nullptr);
    // The plan wakes the thread once; the sleep after it is the one the stop must end.
    ASSERT_TRUE(clock.WaitForSleep(planned ? 2 : 1));
    const auto start = std::chrono::steady_clock::now();
    animation.Join();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(1));
  }
}

// Processes plan, unplan and switch pages while the thread steps shapes that plan again.
TEST_F(ShapeAnim, ThreadsPlanWhileTheAnimationSteps) {
  tSteadyAnimationClock clock;
  tRecordingStepper stepper;
  tShapeAnim animation(stepper, clock);
  stepper.animation = &animation;
  stepper.clock = &clock;
  for (int i = 0; i < 8; ++i) {
    stepper.scale[Shape(i)] = 0.01;
    stepper.page[Shape(i)] = Page(i % 2);
  }
  animation.Start();
  std::vector<std::thread> planners;
  for (int t = 0; t < 3; ++t)
    planners.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        const int s = (i + t) % 8;
        if (i % 5 == 0)
          animation.Unschedule(Shape(s));
        else
          animation.Schedule(uint32_t(i % 3), Shape(s), Page(s % 2));
        if (t == 0 && i % 50 == 0) animation.SetPage(Page((i / 50) % 3 == 2 ? 1 : 0));
      }
    });
  for (auto& p : planners) p.join();
  animation.SetPage(nullptr);
  stepper.WaitForSteps(20);
  animation.Join();
  EXPECT_GE(stepper.Steps().size(), 20u);
}

}  // namespace
