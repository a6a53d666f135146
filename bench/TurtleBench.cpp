// Turtles on a 796 x 499 page, run by a Logo process while the GUI thread serves its event loop
// as in the program: many short moves with the pen down and the turtle shown, longer turning
// lines, a vector shape of 100 points turned step by step, and 100 turtles animating their
// shapes every 40 ms for 10 seconds (the share of steps on time, and the CPU the animation
// thread took).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <pthread.h>
#include <time.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <unordered_map>

#include "bench/PageBenchSupport.h"
#include "core/eval/Evaluator.h"
#include "core/names/LangDict.h"
#include "core/processes/GuiCall.h"
#include "core/processes/Processes.h"
#include "core/services/TurtleServices.h"
#include "screens/LogoPaneServices.h"
#include "tests/screens/PageTestSupport.h"
#include "turtles/LogoGraphic.h"
#include "turtles/QtTurtleServices.h"
#include "turtles/TurtleGraphics.h"
#include "turtles/base/ShapeAnim.h"
#include "world/project/Startup.h"
#include "world/services/WorldModel.h"

namespace {

using tClock = std::chrono::steady_clock;

// Steps of the animation with the time between a graphic's steps.
class tTimingStepper final : public tShapeStepper {
 public:
  void Planned(tLogoGraphic* graphic) override { GraphicStepper().Planned(graphic); }
  void Step(tLogoGraphic* graphic) override {
    if (!threadKnown.exchange(true)) thread = pthread_self();
    const auto now = tClock::now();
    auto it = last_.find(graphic);
    if (it != last_.end()) {
      const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(now - it->second);
      ++steps;
      if (gap.count() <= kOnTimeMicros) ++onTime;
    }
    last_[graphic] = now;
    GraphicStepper().Step(graphic);
  }
  // A step is on time when it comes within 10 ms after the 40 ms its shape waits.
  static constexpr int64_t kOnTimeMicros = 50000;
  std::atomic<int64_t> steps{0}, onTime{0};
  std::atomic<bool> threadKnown{false};
  pthread_t thread{};

 private:
  std::unordered_map<tLogoGraphic*, tClock::time_point> last_;  // under the plan lock
};

tTimingStepper gTiming;
tSteadyAnimationClock gClock;

struct tTurtleWorld {
  QWidget panel;
  tlogopage* page = nullptr;

  tTurtleWorld() {
    LoadLogoLanguage("english", false);
    gWorldServices.Install(&WorldModel());
    gTurtleServices.Install(&QtTurtleServices());
    InstallWindowServices(&PaneWindowServices());
    InitProcesses();
    RegisterGuiThread();
    InitLogoUnits();
    ShapeAnimThread() = new tShapeAnim(gTiming, gClock);
    ShapeAnimThread()->Start();
    page = benchpage::MakePageOnPanel(panel, 900, 600);
    tInterpreterLockGuard lock;
    RunText("ask \"p1 [new \"turtle [name t shown true]]");
  }
};

tTurtleWorld& World() {
  static tTurtleWorld* world = new tTurtleWorld;  // kept to the end: processes may still read it
  return *world;
}

// Runs the text as a process of the page while the GUI thread serves events and paints.
void RunOnPage(const std::string& text) { benchpage::RunOnPage(World().page, text); }

void BM_TurtleShortSteps(benchmark::State& state) {
  World();
  for (auto _ : state) RunOnPage("ask \"t [cs pd st repeat 100000 [fd 1 rt 1]]");
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_TurtleShortSteps)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();


void BM_TurtleLongLines(benchmark::State& state) {
  World();
  for (auto _ : state) RunOnPage("ask \"t [cs pd st repeat 10000 [fd 50 rt 7]]");
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TurtleLongLines)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_TurtleVectorShapeTurns(benchmark::State& state) {
  World();
  // 100 points: a polygon of 100 corners, filled.
  RunOnPage("ask \"t [cs setshape [polygon [repeat 99 [fd 4 rt 3.6]]] st]");
  for (auto _ : state) RunOnPage("ask \"t [repeat 36000 [rt 1]]");
  RunOnPage("ask \"t [setshape []]");
  state.SetItemsProcessed(state.iterations() * 36000);
}
BENCHMARK(BM_TurtleVectorShapeTurns)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The CPU time the animation thread has used.
double AnimationCpuSeconds() {
  clockid_t id;
  timespec t{};
  if (!gTiming.threadKnown || pthread_getcpuclockid(gTiming.thread, &id) != 0 ||
      clock_gettime(id, &t) != 0)
    return 0;
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void BM_AnimatedTurtles(benchmark::State& state) {
  World();
  // 100 turtles, each a shape of two drawing lists stepping every 100 ms x 0.4.
  RunOnPage(
      "ask \"p1 [repeat 100 [new \"turtle (list \"name word \"a repcount \"shown \"true "
      "\"shape [[fd 10 rt 90 fd 10] [rt 90 fd 10 lt 90 fd 10]] \"delayScale 0.4 "
      "\"pos (list (mod repcount 20) * 30 - 300 (int repcount / 20) * 40 - 100))]]");
  for (auto _ : state) {
    gTiming.steps = 0;
    gTiming.onTime = 0;
    const double cpu = AnimationCpuSeconds();
    // The GUI thread paints what the steps invalidate, as in the program.
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    state.counters["steps"] = double(gTiming.steps.load());
    state.counters["on_time_pct"] =
        gTiming.steps ? 100.0 * double(gTiming.onTime.load()) / double(gTiming.steps.load()) : 0;
    state.counters["thread_cpu_pct"] = 100.0 * (AnimationCpuSeconds() - cpu) / 10.0;
  }
}
BENCHMARK(BM_AnimatedTurtles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
