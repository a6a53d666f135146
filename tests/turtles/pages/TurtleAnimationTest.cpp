// Animated turtle shapes on pages: the plans a paint asks for, steps on the shown page only,
// and processes moving and reshaping animated turtles while the GUI thread paints.
#include <QImage>
#include <chrono>

#include "tests/turtles/pages/TurtleFixture.h"
#include "turtles/base/ShapeAnim.h"

namespace {

// Two drawing lists: a vector shape that steps every 100 ms times its delay scale.
constexpr const char* kTwoFrames = "[[fd 10 rt 90 fd 10] [rt 90 fd 10 lt 90 fd 10]]";

class TurtleAnimationTest : public TurtleTest {
 protected:
  void SetUp() override {
    TurtleTest::SetUp();
    anim_ = std::make_unique<tShapeAnim>(GraphicStepper(), clock_);
    ShapeAnimThread() = anim_.get();
    anim_->Start();
  }
  void TearDown() override {
    anim_->Join();
    ShapeAnimThread() = nullptr;
    TurtleTest::TearDown();
  }
  // A paint of the page's screen, as the GUI thread makes it.
  void Paint(const std::string& page) {
    tgrScreen* s = pagetest::ScreenOf(Obj(page));
    QImage image(s->width(), s->height(), QImage::Format_RGB32);
    s->render(&image);
  }
  // Moves the clock and lets the animation thread take what came due.
  void Advance(uint64_t ms) {
    clock_.Advance(ms);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < until) {
      bool idle;
      {
        std::lock_guard<std::recursive_mutex> guard(ShapeAnimLock());
        idle = anim_->ActivePlan().empty() || anim_->ActivePlan().front().time > clock_.Now();
      }
      if (idle) break;
    }
    QCoreApplication::processEvents();
  }
  tManualAnimationClock clock_{1000};
  std::unique_ptr<tShapeAnim> anim_;
};

}  // namespace

TEST_F(TurtleAnimationTest, FrameItemsStepOnTheShownPageOnly) {
  NewPage("p");
  window_->showOnAdd = false;
  NewPage("q");
  Ok(std::string("ask \"p [new \"turtle [name t shown true shape ") + kTwoFrames + "]]");
  Ok(std::string("ask \"q [new \"turtle [name u shown true shape ") + kTwoFrames + "]]");
  ShowPageScreen(dynamic_cast<tlogopage*>(Obj("p")));
  Paint("p");
  Paint("q");
  EXPECT_EQ(anim_->ActiveCount(), 1) << "the other page's plan is parked";
  EXPECT_EQ(anim_->ParkedPlan().size(), 1u);
  EXPECT_EQ(Of("frameItem"), "1");
  Advance(99);
  EXPECT_EQ(Of("frameItem"), "1");
  Advance(1);
  EXPECT_EQ(Of("frameItem"), "2");
  EXPECT_EQ(Eval("(list ask \"q [ask \"u [frameItem]])"), "1");
  // No paint, no next step: the shape asks again when it is painted.
  Advance(500);
  EXPECT_EQ(Of("frameItem"), "2");
  Paint("p");
  Advance(100);
  EXPECT_EQ(Of("frameItem"), "1");
}

TEST_F(TurtleAnimationTest, DelayScaleAndSwitchingAnimationOff) {
  NewPage("p");
  Ok(std::string("ask \"p [new \"turtle [name t shown true shape ") + kTwoFrames +
     " delayScale 2]]");
  Paint("p");
  Advance(100);
  EXPECT_EQ(Of("frameItem"), "1") << "twice the delay";
  Advance(100);
  EXPECT_EQ(Of("frameItem"), "2");
  Paint("p");
  DoOk("setanimation \"false");
  EXPECT_EQ(anim_->ActiveCount(), 0) << "the plan goes at once";
  Advance(1000);
  EXPECT_EQ(Of("frameItem"), "2");
}

TEST_F(TurtleAnimationTest, ProcessesMoveAndReshapeWhileTheGuiPaints) {
  // The real clock: the animation steps, a process moves and reshapes, the GUI thread paints.
  anim_->Join();
  tSteadyAnimationClock steady;
  anim_ = std::make_unique<tShapeAnim>(GraphicStepper(), steady);
  ShapeAnimThread() = anim_.get();
  anim_->Start();
  NewPage("p");
  Ok(std::string("ask \"p [new \"turtle [name t shown true delayScale 0.01 shape ") + kTwoFrames +
     "]]");
  Ok(std::string("ask \"p [new \"turtle [name u shown true delayScale 0.02 shape ") + kTwoFrames +
     "]]");
  Ok(std::string("launch [ask \"p [ask [t u] [repeat 300 [fd 3 rt 7 if 0 = mod repcount 50 ") +
     "[setshape " + kTwoFrames + "] if 0 = mod repcount 75 [setshape []]]]]]");
  const int32_t levels = gInterpreterLock.LeaveAll();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  tgrScreen* s = pagetest::ScreenOf(Obj("p"));
  QImage image(s->width(), s->height(), QImage::Format_RGB32);
  while (AllThreads().Count() > 0 && std::chrono::steady_clock::now() < until) {
    s->render(&image);
    QCoreApplication::processEvents();
    DrainGuiCalls();
  }
  gInterpreterLock.EnterLevels(levels);
  WaitForProcesses();
  EXPECT_NE(Of("pos"), "[0 0]");
}
