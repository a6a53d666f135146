// Control objects on real widgets: the properties and commands of the control prototypes, and
// the events bridge driven by mouse events (replay while busy, tool actions, double clicks,
// move, resize, autoDrag, erasing while a handler runs).
#include <gtest/gtest.h>

#include "tests/screens/ControlTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

// Screen cursors the tests show before a gesture: the platform's cross and I-beam.
constexpr int32_t kCross = -3, kIBeam = -4;

// --- properties and commands ---

TEST_F(ControlsTest, PositionsSizesAndTheirErrors) {
  QWidget* k1 = MakeKnob("k1");
  ASSERT_NE(k1, nullptr);
  // Without aPos or pos a control stands at its place's Logo origin.
  EXPECT_EQ(k1->pos(), QPoint(controltest::kOriginX, controltest::kOriginY));
  EXPECT_EQ(Print("ask \"k1 [pos]"), "0 0");
  Ok("ask \"k1 [.setapos [10 20]]");
  EXPECT_EQ(k1->pos(), QPoint(10, 20));
  EXPECT_EQ(Print("ask \"k1 [aPos]"), "10 20");
  Ok("ask \"k1 [setsize [100 50]]");
  EXPECT_EQ(k1->geometry(), QRect(10, 20, 100, 50));
  EXPECT_EQ(Print("ask \"k1 [size]"), "100 50");
  // pos is in the place's Logo coordinates: [0 0] is the place's centre.
  Ok("ask \"k1 [setpos [0 0]]");
  EXPECT_EQ(k1->pos(), QPoint(controltest::kOriginX, controltest::kOriginY));
  EXPECT_EQ(Print("ask \"k1 [pos]"), "0 0");
  // Logo points round to whole pixels half away from zero.
  Ok("ask \"k1 [.setpos [-19.5 10]]");
  EXPECT_EQ(k1->pos(), QPoint(controltest::kOriginX - 19, controltest::kOriginY - 10));
  EXPECT_EQ(Print("ask \"k1 [pos]"), "-19 10");
  // Created with aPos it stands at those pixels, with pos at that Logo point.
  EXPECT_EQ(MakeKnob("k2", "aPos [5 6]")->pos(), QPoint(5, 6));
  EXPECT_EQ(MakeKnob("k3", "pos [10 -10]")->pos(),
            QPoint(controltest::kOriginX + 10, controltest::kOriginY + 10));

  const QRect before = k1->geometry();
  const std::vector<std::pair<std::string, int>> errors = {
      {"ask \"k1 [setpos [1 2 3]]", erExpectList2},
      {"ask \"k1 [setpos \"a]", erExpectList2},
      {"ask \"k1 [.setapos [1]]", erExpectList2},
      {"ask \"k1 [setsize []]", erExpectList2},
      {"ask \"k1 [setpos [x 2]]", erExpectNumber},
      // A typo never asks for a giant window: the control stays as it is.
      {"ask \"k1 [setsize [40000 10]]", erMinMax},
      {"ask \"k1 [setsize [10 -1]]", erMinMax},
      {"ask \"k1 [.setapos [0 32768]]", erMinMax},
      {"ask \"k1 [setpos [1e9 0]]", erMinMax},
      {"new \"Knob [name k4 myPlace p1 aPos [1 2 3]]", erExpectList2},
      {"new \"Knob [name k5 myPlace p1 pos [99999 0]]", erMinMax},
      // The class object has no parameter object.
      {"ask \"Knob [ignore size]", erInitGraphic},
      {"ask \"Knob [showme]", erInitGraphic},
      // A name another object of the container has.
      {"ask \"k1 [setstate [name k2]]", erObjNameDuplicate},
  };
  for (const auto& [text, code] : errors) EXPECT_EQ(Run(text), code) << text;
  EXPECT_EQ(k1->geometry(), before);
  EXPECT_EQ(Obj("k4"), nullptr);
  EXPECT_EQ(Print("ask \"k1 [myname]"), "k1");
}

TEST_F(ControlsTest, WithoutAPlaceThatConvertsPositionsArePixels) {
  // A knob in the world (a window of its own): the world converts nothing, so Logo numbers
  // are pixels, rounded half away from zero.
  Ok("new \"Knob [name k1 pos [10.5 20.4]]");
  EXPECT_EQ(Print("ask \"k1 [aPos]"), "11 20");
  Ok("ask \"k1 [setpos [2.5 3.5]]");
  EXPECT_EQ(Print("ask \"k1 [list aPos pos]"), "[3 4] [3 4]");
}

TEST_F(ControlsTest, HintsEnabledShownAndFrozen) {
  QWidget* k1 = MakeKnob("k1");
  ASSERT_NE(k1, nullptr);
  Ok("ask \"k1 [sethint word \"tip char 0]");
  EXPECT_EQ(Print("ask \"k1 [hint]"), "tip");
  EXPECT_EQ(k1->toolTip(), "tip");
  // An empty hint has no hint window, unless the kind always shows one.
  Ok("ask \"k1 [sethint \"]");
  EXPECT_EQ(Print("ask \"k1 [empty? hint]"), "true");
  EXPECT_FALSE(KnobParams("k1")->Control()->HintEnabled());
  knob_->hintAlwaysShown = true;
  Ok("ask \"k1 [sethint \"]");
  EXPECT_TRUE(KnobParams("k1")->Control()->HintEnabled());

  Ok("ask \"k1 [disable]");
  EXPECT_FALSE(k1->isEnabled());
  EXPECT_EQ(Print("ask \"k1 [enabled]"), "false");
  Ok("ask \"k1 [setenabled \"true]");
  EXPECT_TRUE(k1->isEnabled());

  Ok("ask \"k1 [hideme]");
  EXPECT_TRUE(k1->isHidden());
  EXPECT_EQ(Print("ask \"k1 [shown]"), "false");
  // shown is the control's own flag: true while its place is hidden.
  Ok("ask \"k1 [showme] ask \"p1 [hideme]");
  EXPECT_EQ(Print("ask \"k1 [shown]"), "true");
  Ok("ask \"p1 [showme]");
  EXPECT_FALSE(MakeKnob("k2", "shown false")->isVisible());

  EXPECT_EQ(Print("ask \"k1 [isfrozen?]"), "false");
  Ok("ask \"p1 [freezeme]");
  EXPECT_EQ(Print("ask \"k1 [isfrozen?]"), "true");
  EXPECT_EQ(Print("ask \"k1 [frozen]"), "false");
  Ok("ask \"p1 [unfreezeme] ask \"k1 [freezeme]");
  EXPECT_EQ(Print("ask \"k1 [list frozen isfrozen?]"), "true true");
}

TEST_F(ControlsTest, TheFrozenWalkReadsThePropertyUpThePlaces) {
  MakeKnob("k1");
  Ok("new \"main [name plain]");
  Ok("ask \"p1 [freezeme]");
  {
    tInterpreterLockGuard lock;
    // k1 stands in a plain object, which lends its place's variables.
    Obj("plain")->SetPlace(Obj("p1"));
    Obj("k1")->SetPlace(Obj("plain"));
  }
  EXPECT_EQ(Print("ask \"k1 [isfrozen?]"), "true");
  EXPECT_TRUE(KnobParams("k1")->IsFrozen());
  // Where the chain meets an object without the property the walk ends.
  {
    tInterpreterLockGuard lock;
    Obj("plain")->SetPlace(world_);
  }
  EXPECT_EQ(Print("ask \"k1 [isfrozen?]"), "false");
}

TEST_F(ControlsTest, ToAbsoluteAndToCartesianUseTheObjectsOwnCoordinates) {
  EXPECT_EQ(Print("ask \"p1 [toabsolute [10 20]]"), "210 130");
  EXPECT_EQ(Print("ask \"p1 [tocartesian [210 130]]"), "10 20");
  EXPECT_EQ(Run("ask \"p1 [ignore toabsolute [1 2 3]]"), erExpectList2);
  // A knob lends its place's conversion; one in the world has none.
  MakeKnob("k1");
  EXPECT_EQ(Print("ask \"k1 [toabsolute [1 2]]"), "201 148");
  Ok("new \"Knob [name k2]");
  EXPECT_EQ(Run("ask \"k2 [ignore toabsolute [1 2]]"), erInitGraphic);
}

// --- events: one process at a time, the rest replayed or dropped ---

class ControlEventsTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    k1_ = MakeKnob("k1", "aPos [100 100]");
    ASSERT_NE(k1_, nullptr);
  }
  // The knob's handler of the event notes text (a list of Logo words run first).
  void On(const std::string& event, const std::string& code) {
    Ok("ask \"k1 [setevent \"" + event + " [" + code + "]]");
  }
  void Press(Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    Mouse(k1_, QEvent::MouseButtonPress, p, Global(k1_, p), b, b, keys);
  }
  void Release(Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    Mouse(k1_, QEvent::MouseButtonRelease, p, Global(k1_, p), b, Qt::NoButton, keys);
  }
  void Click(QPoint p = {5, 5}) {
    Press(Qt::LeftButton, p);
    Release(Qt::LeftButton, p);
  }
  // With autoDrag on, the left button goes down at the point with the pointer there; answers
  // the point on the screen once the press's events have ended.
  QPoint PressToDrag(QPoint clicked) {
    Ok("ask \"k1 [setautoDrag \"true]");
    const QPoint start = Global(k1_, clicked);
    QCursor::setPos(start);
    QTest::mousePress(k1_, Qt::LeftButton, Qt::NoModifier, clicked);
    WaitIdle();
    return start;
  }
  static std::vector<std::string>& BridgeLog() { return controltest::Signals().bridgeLog; }
  tLogoGrObject* Bridge() { return KnobParams("k1"); }

  QWidget* k1_ = nullptr;
};

TEST_F(ControlEventsTest, AMouseUpWhileBusyComesAfterTheHandlerOnlyTheLastOne) {
  On("onLeftDown", "note \"down waitflag 0 note \"downend");
  On("onLeftUp", "note \"up");
  QTest::mousePress(k1_, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  WaitNotes(1);
  // While onLeftDown runs: three ups, the presses between them dropped.
  QTest::mouseRelease(k1_, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
  QTest::mousePress(k1_, Qt::LeftButton, Qt::NoModifier, QPoint(7, 7));
  QTest::mouseRelease(k1_, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
  QTest::mousePress(k1_, Qt::LeftButton, Qt::NoModifier, QPoint(9, 9));
  QTest::mouseRelease(k1_, Qt::LeftButton, Qt::NoModifier, QPoint(10, 11));
  EXPECT_TRUE(BridgeLog().empty());
  RaiseFlag(0);
  WaitIdle();
  EXPECT_EQ(Notes(), (Strings{"down", "downend", "up"}));
  EXPECT_EQ(BridgeLog(), (Strings{"up 10 11"}));
}

TEST_F(ControlEventsTest, EnterAndLeaveWhileBusyCancelOutAndALoneOneIsReplayed) {
  On("onLeftDown", "note \"down waitflag 0");
  On("onMouseEnter", "note \"enter");
  On("onMouseLeave", "note \"leave");
  Press(Qt::LeftButton, {5, 5});
  WaitNotes(1);
  Enter(k1_);
  Leave(k1_);
  Leave(k1_);
  Enter(k1_);
  RaiseFlag(0);
  WaitIdle();
  Release(Qt::LeftButton, {5, 5});
  WaitIdle();
  EXPECT_EQ(Notes(), (Strings{"down"}));
  // One enter while busy runs once the handler has ended.
  controltest::Signals().flags[0].Reset();
  Press(Qt::LeftButton, {5, 5});
  WaitNotes(2);
  Enter(k1_);
  RaiseFlag(0);
  WaitIdle();
  Release(Qt::LeftButton, {5, 5});
  WaitIdle();
  EXPECT_EQ(Notes(), (Strings{"down", "down", "enter"}));
}

TEST_F(ControlEventsTest, AClickAPressAndAMoveWhileBusyAreDropped) {
  On("onLeftDown", "note \"down waitflag 0 note \"downend");
  On("onClick", "note \"click");
  On("onRightDown", "note \"right");
  On("onMouseMove", "note \"move");
  On("onLeftUp", "note \"up");
  Press(Qt::LeftButton, {5, 5});
  WaitNotes(1);
  Press(Qt::RightButton, {6, 6});
  MoveTo(k1_, Global(k1_, {7, 7}), Qt::LeftButton);
  MoveTo(k1_, Global(k1_, {8, 8}), Qt::NoButton);
  Release(Qt::LeftButton, {9, 9});
  // The pointer's own moves, queued by the platform, come while the handler still waits.
  QCoreApplication::processEvents();
  RaiseFlag(0);
  WaitIdle();
  EXPECT_EQ(Notes(), (Strings{"down", "downend", "up"}));
  // Idle again, a move without a button is reported; the pointer's own move, which the
  // platform queues, may come after that handler and be reported too.
  MoveTo(k1_, Global(k1_, {10, 10}), Qt::NoButton);
  WaitIdle();
  const Strings notes = Notes();
  ASSERT_GE(notes.size(), 4u);
  EXPECT_LE(notes.size(), 5u);
  EXPECT_EQ(Strings(notes.begin(), notes.begin() + 4), (Strings{"down", "downend", "up", "move"}));
  if (notes.size() == 5) {
    EXPECT_EQ(notes[4], "move");
  }
}

TEST_F(ControlEventsTest, TheClickAfterAToolActionIsNoClickTheNextIs) {
  Ok("new \"main [name tool onTool [noteprocess]]");
  Ok("ask \"k1 [haveown \"acceptsTools \"true]");
  On("onClick", "note \"click");
  {
    tInterpreterLockGuard lock;
    SetActiveToolButton(Obj("tool"));
  }
  QTest::mouseClick(k1_, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  WaitIdle();
  EXPECT_EQ(Notes(), (Strings{"@toolaction"}));
  {
    tInterpreterLockGuard lock;
    SetActiveToolButton(nullptr);
  }
  QTest::mouseClick(k1_, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  WaitIdle();
  EXPECT_EQ(Notes(), (Strings{"@toolaction", "click"}));
  // An object that does not accept tools is clicked as always.
  Ok("ask \"k1 [setacceptsTools \"false]");
  {
    tInterpreterLockGuard lock;
    SetActiveToolButton(Obj("tool"));
  }
  QTest::mouseClick(k1_, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  WaitIdle();
  EXPECT_EQ(Notes(), (Strings{"@toolaction", "click", "click"}));
}

TEST_F(ControlEventsTest, ADoubleClickWithoutItsHandlerIsAClick) {
  On("onClick", "note \"click");
  auto doubleClick = [&] {
    Click();
    WaitIdle();
    const QPoint p(5, 5);
    Mouse(k1_, QEvent::MouseButtonDblClick, p, Global(k1_, p), Qt::LeftButton, Qt::LeftButton);
    Release(Qt::LeftButton, p);
    WaitIdle();
  };
  doubleClick();
  EXPECT_EQ(Notes(), (Strings{"click", "click"}));
  On("onDoubleClick", "note \"double");
  doubleClick();
  EXPECT_EQ(Notes(), (Strings{"click", "click", "click", "double"}));
}

TEST_F(ControlEventsTest, AFailingHandlerStopsNoLaterEvent) {
  On("onClick", "note \"click nosuchprocedure");
  Click();
  WaitIdle();
  Click();
  WaitIdle();
  EXPECT_EQ(Notes(), (Strings{"click", "click"}));
}

TEST_F(ControlEventsTest, ABusyObjectsEventsWaitWhileAnotherObjectRunsItsOwn) {
  QWidget* k2 = MakeKnob("k2", "aPos [200 100]");
  On("onLeftDown", "note \"down waitflag 0");
  Ok("ask \"k2 [setevent \"onClick [note \"k2click]]");
  Press(Qt::LeftButton, {5, 5});
  WaitNotes(1);
  // Each control has its own turn: k2 is not busy while k1 is.
  QTest::mouseClick(k2, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  WaitNotes(2);
  RaiseFlag(0);
  Release(Qt::LeftButton, {5, 5});
  WaitIdle();
  EXPECT_EQ(Notes(), (Strings{"down", "k2click"}));
}

// --- move, resize and drag ---

TEST(ControlGrip, TheGripIsATenthOfTheSideBetween8And24Pixels) {
  struct tCase {
    int w, h, x, y;
    bool in;
  };
  const tCase cases[] = {
      {50, 50, 42, 42, true},     {50, 50, 49, 49, true},    {50, 50, 41, 45, false},
      {50, 50, 45, 41, false},    {50, 50, 50, 45, false},   {50, 50, 45, 50, false},
      {400, 300, 376, 276, true}, {400, 300, 399, 299, true}, {400, 300, 375, 290, false},
      {400, 300, 390, 275, false}, {100, 100, 90, 90, true},  {100, 100, 89, 95, false},
      // Never more than 24 pixels, never less than 8.
      {1000, 1000, 976, 976, true}, {1000, 1000, 975, 990, false}, {10, 10, 2, 2, true},
      {10, 10, 1, 5, false},
  };
  for (const tCase& c : cases)
    EXPECT_EQ(tLogoGrObject::InGrip(c.w, c.h, c.x, c.y), c.in)
        << c.w << "x" << c.h << " at " << c.x << "," << c.y;
}

TEST_F(ControlEventsTest, ShiftRightMovesByTheMouseAndCtrlRightResizesInTheGrip) {
  On("onRightDown", "note \"right");
  QtDesktop().SetScreenCursor(kCross);
  // Shift and the right button: the control follows the mouse's screen position.
  const QPoint g = Global(k1_, {5, 5});
  Mouse(k1_, QEvent::MouseButtonPress, {5, 5}, g, Qt::RightButton, Qt::RightButton,
        Qt::ShiftModifier);
  EXPECT_TRUE(Bridge()->moving);
  EXPECT_EQ(DesktopServices().ScreenCursor(), kMoveCursor);
  MoveTo(k1_, g + QPoint(30, 20), Qt::RightButton, Qt::ShiftModifier);
  EXPECT_EQ(k1_->pos(), QPoint(130, 120));
  MoveTo(k1_, g + QPoint(-5, 7), Qt::RightButton, Qt::ShiftModifier);
  EXPECT_EQ(k1_->pos(), QPoint(95, 107));
  Mouse(k1_, QEvent::MouseButtonRelease, k1_->mapFromGlobal(g + QPoint(-5, 7)), g + QPoint(-5, 7),
        Qt::RightButton, Qt::NoButton, Qt::ShiftModifier);
  EXPECT_FALSE(Bridge()->moving);
  EXPECT_EQ(DesktopServices().ScreenCursor(), kCross);
  EXPECT_EQ(ProjectLoader().projectChanged.load(), 1);
  // Ctrl and the right button in the grip: the size follows, never below 4 by 4.
  ProjectLoader().projectChanged = 0;
  const QPoint grip = Global(k1_, {45, 45});
  Mouse(k1_, QEvent::MouseButtonPress, {45, 45}, grip, Qt::RightButton, Qt::RightButton,
        Qt::ControlModifier);
  EXPECT_TRUE(Bridge()->resizing);
  EXPECT_EQ(DesktopServices().ScreenCursor(), kResizeCursor);
  MoveTo(k1_, grip + QPoint(10, -100), Qt::RightButton, Qt::ControlModifier);
  EXPECT_EQ(k1_->geometry(), QRect(95, 107, 60, 4));
  MoveTo(k1_, grip + QPoint(-200, 5), Qt::RightButton, Qt::ControlModifier);
  EXPECT_EQ(k1_->geometry(), QRect(95, 107, 4, 55));
  Release(Qt::RightButton, {0, 0}, Qt::ControlModifier);
  EXPECT_FALSE(Bridge()->resizing);
  EXPECT_EQ(DesktopServices().ScreenCursor(), kCross);
  EXPECT_EQ(ProjectLoader().projectChanged.load(), 1);
  WaitIdle();
  EXPECT_TRUE(Notes().empty());
  // Outside the grip Ctrl and the right button is a press like any other.
  Ok("ask \"k1 [setsize [50 50]]");
  Press(Qt::RightButton, {41, 45}, Qt::ControlModifier);
  EXPECT_FALSE(Bridge()->resizing);
  Release(Qt::RightButton, {41, 45}, Qt::ControlModifier);
  WaitIdle();
  EXPECT_EQ(Notes(), (Strings{"right"}));
}

TEST_F(ControlEventsTest, AFrozenOrFixedControlMakesNoGestureButItsEventsRun) {
  On("onRightDown", "note \"right");
  MakeKnob("k2", "aPos [10 10]");
  struct tCase {
    const char* setup;
    const char* undo;
    std::atomic<bool> tLogoGrObject::*fixed;
  };
  const tCase cases[] = {
      {"ask \"k1 [freezeme]", "ask \"k1 [unfreezeme]", nullptr},
      {"ask \"p1 [freezeme]", "ask \"p1 [unfreezeme]", nullptr},
      {nullptr, nullptr, &tLogoGrObject::movable},
      {nullptr, nullptr, &tLogoGrObject::resizable},
  };
  // A right-button press with the key held at the point, a move, a release: whether the
  // control changed. The control is put back after.
  auto gesture = [this](QPoint at, Qt::KeyboardModifier key) {
    const QRect before = k1_->geometry();
    Press(Qt::RightButton, at, key);
    MoveTo(k1_, Global(k1_, at) + QPoint(10, 10), Qt::RightButton, key);
    Release(Qt::RightButton, at, key);
    WaitIdle();
    const bool changed = k1_->geometry() != before;
    k1_->setGeometry(before);
    return changed;
  };
  size_t right = 0;
  for (const tCase& c : cases) {
    if (c.setup) Ok(c.setup);
    if (c.fixed) (Bridge()->*c.fixed) = false;
    const bool moves = c.fixed == &tLogoGrObject::resizable;
    const bool resizes = c.fixed == &tLogoGrObject::movable;
    // Shift: a move unless frozen or not movable; Ctrl in the grip: a resize unless frozen or
    // not resizable. A press that makes no gesture is an onRightDown.
    EXPECT_EQ(gesture({5, 5}, Qt::ShiftModifier), moves) << (c.setup ? c.setup : "fixed");
    if (!moves) ++right;
    EXPECT_EQ(gesture({45, 45}, Qt::ControlModifier), resizes) << (c.setup ? c.setup : "fixed");
    if (!resizes) ++right;
    if (c.undo) Ok(c.undo);
    if (c.fixed) (Bridge()->*c.fixed) = true;
    EXPECT_EQ(Notes().size(), right) << (c.setup ? c.setup : "fixed");
  }
  // Another control on the same page is not frozen by k1's own flag.
  Ok("ask \"k1 [freezeme]");
  EXPECT_FALSE(KnobParams("k2")->IsFrozen());
}

TEST_F(ControlEventsTest, AutoDragStepsKeepTheClickedPointUnderTheMouse) {
  On("onLeftDown", "note \"down");
  On("onDrag", "noteprocess");
  const QPoint clicked(10, 12);
  const QPoint start = PressToDrag(clicked);
  EXPECT_EQ(Print("ask \"k1 [autoDrag]"), "true");
  EXPECT_TRUE(Bridge()->autoDragPending);
  for (int i = 1; i <= 3; ++i) {
    const QPoint to = start + QPoint(15 * i, 10 * i);
    MoveTo(k1_, to, Qt::LeftButton);
    WaitIdle();
    EXPECT_EQ(k1_->mapToGlobal(clicked), to) << "step " << i;
  }
  // One step per move at least; a move that came while a step ran (the pointer's own move
  // event) gets one more.
  const Strings notes = Notes();
  ASSERT_GE(notes.size(), 4u);
  EXPECT_LE(notes.size(), 7u);
  EXPECT_EQ(notes[0], "down");
  for (size_t i = 1; i < notes.size(); ++i) EXPECT_EQ(notes[i], "@drag");
  QTest::mouseRelease(k1_, Qt::LeftButton, Qt::NoModifier, k1_->mapFromGlobal(QCursor::pos()));
  WaitIdle();
  EXPECT_FALSE(Bridge()->autoDragPending);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(ControlEventsTest, MovesDuringADragStepGetOneMoreStepThatEndsUnderThePointer) {
  On("onDrag", "note \"drag waitflag 0");
  const QPoint clicked(10, 12);
  const QPoint start = PressToDrag(clicked);
  MoveTo(k1_, start + QPoint(5, 5), Qt::LeftButton);
  WaitNotes(1);
  // While the first step waits, the pointer goes on and is released far away.
  const QPoint end = start + QPoint(60, 40);
  MoveTo(k1_, start + QPoint(30, 20), Qt::LeftButton);
  MoveTo(k1_, end, Qt::LeftButton);
  // The pointer's own moves, queued by the platform, come while the first step still waits.
  QCoreApplication::processEvents();
  QTest::mouseRelease(k1_, Qt::LeftButton, Qt::NoModifier, k1_->mapFromGlobal(end));
  RaiseFlag(0);
  WaitIdle();
  EXPECT_EQ(Notes(), (Strings{"drag", "drag"}));
  EXPECT_EQ(k1_->mapToGlobal(clicked), end);
  EXPECT_FALSE(Bridge()->autoDragPending);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(ControlEventsTest, StartDragFromAHandlerTakesTheControlToTheMouse) {
  On("onLeftDown", "startDrag");
  const QPoint at = Global(k1_, {20, 30});
  QCursor::setPos(at);
  QTest::mousePress(k1_, Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
  WaitIdle();
  // The first step puts the control's corner under the mouse.
  EXPECT_EQ(k1_->mapToGlobal(QPoint(0, 0)), at);
  QTest::mouseRelease(k1_, Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
  WaitIdle();
  EXPECT_FALSE(Bridge()->autoDragPending);
  // Without the left button held startDrag does nothing.
  Ok("ask \"k1 [startDrag]");
  EXPECT_FALSE(Bridge()->autoDragPending);
}

TEST_F(ControlEventsTest, StartMoveEndsAtTheNextMouseUpWhichIsNoClick) {
  On("onClick", "note \"click");
  QtDesktop().SetScreenCursor(kIBeam);
  Ok("ask \"k1 [startMove]");
  EXPECT_TRUE(Bridge()->moving);
  // The pointer stands at the control's centre.
  EXPECT_EQ(QCursor::pos(), k1_->mapToGlobal(QPoint(25, 25)));
  MoveTo(k1_, QCursor::pos() + QPoint(-40, 3), Qt::NoButton);
  EXPECT_EQ(k1_->pos(), QPoint(60, 103));
  Click({25, 25});
  WaitIdle();
  EXPECT_FALSE(Bridge()->moving);
  EXPECT_EQ(DesktopServices().ScreenCursor(), kIBeam);
  EXPECT_TRUE(Notes().empty());
}

TEST_F(ControlEventsTest, HidingTheControlOrLeavingTheWindowEndsTrackingSoNothingStaysStuck) {
  QtDesktop().SetScreenCursor(kCross);
  QTest::mouseMove(k1_, QPoint(5, 5));
  Press(Qt::RightButton, {5, 5}, Qt::ShiftModifier);
  ASSERT_TRUE(Bridge()->moving);
  EXPECT_EQ(QWidget::mouseGrabber(), k1_);
  Ok("ask \"k1 [hideme]");
  EXPECT_FALSE(Bridge()->moving);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(DesktopServices().ScreenCursor(), kCross);
  // So does the window's losing the focus during a resize.
  Ok("ask \"k1 [showme]");
  Press(Qt::RightButton, {45, 45}, Qt::ControlModifier);
  ASSERT_TRUE(Bridge()->resizing);
  QEvent deactivate(QEvent::WindowDeactivate);
  QCoreApplication::sendEvent(k1_, &deactivate);
  EXPECT_FALSE(Bridge()->resizing);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(DesktopServices().ScreenCursor(), kCross);
}

// --- erasing while a handler runs ---

TEST_F(ControlEventsTest, ErasingTheObjectFromItsOwnHandlerEndsThatHandler) {
  On("onLeftDown", "note \"down eraseobject \"k1 note \"after");
  QPointer<QWidget> widget(k1_);
  Press(Qt::LeftButton, {5, 5});
  WaitNotes(1);
  WaitIdle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(widget.isNull());
  EXPECT_EQ(Obj("k1"), nullptr);
  EXPECT_EQ(Notes(), (Strings{"down"}));
  std::lock_guard<std::mutex> guard(controltest::Signals().lock);
  EXPECT_TRUE(controltest::Signals().knobs.empty());
}

TEST_F(ControlEventsTest, ErasingTheObjectWhileItsHandlerWaitsStopsTheHandler) {
  On("onLeftDown", "note \"down waitflag 0 note \"after");
  On("onLeftUp", "note \"up");
  Press(Qt::LeftButton, {5, 5});
  WaitNotes(1);
  // A mouse-up waits for the handler's end, which never reports to the freed bridge.
  Release(Qt::LeftButton, {5, 5});
  Ok("eraseobject \"k1");
  WaitIdle();
  EXPECT_EQ(Obj("k1"), nullptr);
  RaiseFlag(0);
  WaitIdle();
  EXPECT_EQ(Notes(), (Strings{"down"}));
}

}  // namespace
