// The Logo buttons on real widgets, offscreen, clicked by QTest events: pushes that run and are
// stopped by a press (or refused while they run), unique push names, groups of switches, tool
// buttons taking turns and acting once, the image faces, the mouse events a button passes on,
// a button erased while its push runs, and a process setting a button while the GUI clicks it.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include "controls/LogoButtons.h"
#include "controls/LogoToolWindow.h"
#include "core/support/GuiCall.h"
#include "tests/screens/ControlTestSupport.h"
#include "turtles/LogoImageServices.h"
#include "turtles/QtTurtleServices.h"
#include "world/services/WindowServices.h"

namespace {

using Strings = std::vector<std::string>;

class LogoButtonsTest : public ControlsTest {
 protected:
  void SetUp() override {
    images_ = gImageServices.Install(&LogoImageServices());
    turtles_ = gTurtleServices.Install(&QtTurtleServices());
    // The world's own answers for the active tool button and its one-shot.
    windowsBefore_ = InstallWindowServices(&windows_);
    ControlsTest::SetUp();
    if (HasFatalFailure()) return;
    tInterpreterLockGuard lock;
    RegisterButtonClasses();
    TurtleServices().RegisterDrawingCommands();
  }
  void TearDown() override {
    WaitQuiet();
    ControlsTest::TearDown();
    InstallWindowServices(windowsBefore_);
    gTurtleServices.Install(turtles_);
    gImageServices.Install(images_);
  }

  // No process runs and none is about to: the last one's end (and what it started from the
  // GUI thread) is over once the interpreter lock is free.
  void WaitQuiet() {
    TQtGuiCalls::WaitUntil([] {
      if (AllThreads().Count() != 0 || !gInterpreterLock.TryEnter()) return false;
      gInterpreterLock.Leave();
      return AllThreads().Count() == 0;
    });
  }
  tLogoButtonsParams* ButtonParams(const std::string& name) {
    return dynamic_cast<tLogoButtonsParams*>(ParamsOf(Obj(name)));
  }
  tLogoButtons* Button(const std::string& name) {
    tLogoButtonsParams* params = ButtonParams(name);
    return params ? params->Button() : nullptr;
  }
  tLogoButtons* MakeButton(const std::string& kind, const std::string& name,
                           const std::string& more) {
    Ok("new \"" + kind + " [name " + name + " myPlace p1 " + more + "]");
    tLogoButtons* button = Button(name);
    EXPECT_NE(button, nullptr) << name;
    return button;
  }
  static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3)); }
  bool ActiveIs(const std::string& name) {
    tInterpreterLockGuard lock;
    return ObjectModel().activeToolButton == (name.empty() ? nullptr : Obj(name));
  }

  tImageServices* images_ = nullptr;
  tTurtleServices* turtles_ = nullptr;
  tWindowServices windows_;
  tWindowServices* windowsBefore_ = nullptr;
};

TEST_F(LogoButtonsTest, APressStopsTheRunningPushUnlessTheUserMayNotStopIt) {
  tLogoButtons* b = MakeButton("button", "b1", "onPush [note \"start waitflag 0 note \"end]");
  ASSERT_NE(b, nullptr);
  Ok("ask \"b1 [setuserCanStop \"false]");
  Click(b);
  WaitNotes(1);
  EXPECT_TRUE(b->Down());
  // Refused while the push runs: the button stays down, the push goes on.
  Click(b);
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(b->Dragging());
  RaiseFlag(0);
  WaitQuiet();
  EXPECT_EQ(Notes(), (Strings{"start", "end"}));
  EXPECT_FALSE(b->Down());  // the push's end lets it up
  // Allowed: the second press stops the push, which never ends by itself.
  controltest::Signals().Reset();
  Ok("ask \"b1 [setuserCanStop \"true]");
  Click(b);
  WaitNotes(1);
  Click(b);
  WaitQuiet();
  EXPECT_EQ(Notes(), (Strings{"start"}));
  EXPECT_FALSE(b->Down());
  EXPECT_FALSE(ButtonParams("b1")->PushRunning());
}

TEST_F(LogoButtonsTest, APushWhoseNameIsTakenGetsTheNextNumber) {
  tLogoButtons* b = MakeButton("button", "b1", "onPush [noteprocess]");
  ASSERT_NE(b, nullptr);
  {
    tInterpreterLockGuard lock;
    tLogoprocess::Create("@b1onPush", 0, ipLaunch, nullptr, {}, &commander_, nullptr, nullptr,
                         world_, NewLogoString("waitflag 1"));
  }
  Click(b);
  WaitNotes(1);
  RaiseFlag(1);
  WaitQuiet();
  EXPECT_EQ(Notes(), (Strings{"@b1onPush1"}));
  // Alone again, the push has the plain name.
  Click(b);
  WaitQuiet();
  EXPECT_EQ(Notes(), (Strings{"@b1onPush1", "@b1onPush"}));
}

TEST_F(LogoButtonsTest, PressingASwitchOfAGroupReleasesTheOneThatWasDown) {
  tLogoButtons* s1 = MakeButton("button", "s1",
                                "switch true group 5 onPush [note \"s1on] onRelease [note \"s1off]");
  tLogoButtons* s2 = MakeButton("button", "s2", "switch true group 5 onPush [note \"s2on]");
  ASSERT_NE(s2, nullptr);
  s2->move(60, 0);
  Click(s1);
  WaitQuiet();
  EXPECT_TRUE(s1->Down());
  Click(s2);
  WaitQuiet();
  EXPECT_FALSE(s1->Down());
  EXPECT_TRUE(s2->Down());
  Strings notes = Notes();
  std::sort(notes.begin(), notes.end());
  EXPECT_EQ(notes, (Strings{"s1off", "s1on", "s2on"}));
  // A switch released by its own click runs its release.
  controltest::Signals().Reset();
  Ok("ask \"s1 [setdown \"true]");
  WaitQuiet();
  Click(s1);
  WaitQuiet();
  EXPECT_FALSE(s1->Down());
  EXPECT_EQ(Notes(), (Strings{"s1on", "s1off"}));
}

TEST_F(LogoButtonsTest, ToolButtonsTakeTurnsAsTheActiveTool) {
  tLogoButtons* t1 = MakeButton(
      "toolbutton", "t1", "onPush [note \"t1on] onRelease [note \"t1off] onClick [note \"t1click]");
  tLogoButtons* t2 =
      MakeButton("toolbutton", "t2", "onPush [note \"t2on] onClick [note \"t2click]");
  ASSERT_NE(t2, nullptr);
  t2->move(60, 0);
  Click(t1);
  WaitQuiet();
  EXPECT_TRUE(ActiveIs("t1"));
  // The other comes up first (its release runs), then this one's push, then its click.
  Click(t2);
  WaitQuiet();
  EXPECT_FALSE(t1->Down());
  EXPECT_TRUE(t2->Down());
  EXPECT_TRUE(ActiveIs("t2"));
  EXPECT_EQ(Notes(), (Strings{"t1on", "t1click", "t1off", "t2on", "t2click"}));
  // Up by a click: no tool is active; the release is empty, the click runs all the same.
  Click(t2);
  WaitQuiet();
  EXPECT_FALSE(t2->Down());
  EXPECT_TRUE(ActiveIs(""));
  EXPECT_EQ(Notes().back(), "t2click");
}

TEST_F(LogoButtonsTest, AOneShotToolGoesUpAfterItsAction) {
  tLogoButtons* t1 = MakeButton("toolbutton", "t1", "oneShot true onTool [note \"tool]");
  ASSERT_NE(t1, nullptr);
  QWidget* k1 = MakeKnob("k1", "acceptsTools true");
  ASSERT_NE(k1, nullptr);
  Click(t1);
  WaitQuiet();
  EXPECT_TRUE(ActiveIs("t1"));
  QTest::mouseClick(k1, Qt::LeftButton, {}, QPoint(10, 10));
  WaitQuiet();
  EXPECT_EQ(Notes(), (Strings{"tool"}));
  EXPECT_FALSE(t1->Down());
  EXPECT_TRUE(ActiveIs(""));
}

TEST_F(LogoButtonsTest, ALeftPressIsTheButtonsOwnTheOthersReachTheObject) {
  tLogoButtons* b = MakeButton(
      "button", "b1",
      "onLeftDown [note \"left] onRightDown [note \"right] onMouseEnter [note \"enter]");
  ASSERT_NE(b, nullptr);
  Click(b);
  QTest::mouseClick(b, Qt::RightButton, {}, QPoint(3, 3));
  WaitNotes(1);
  WaitQuiet();
  EXPECT_EQ(Notes(), (Strings{"right"}));
  // The press put the click position into the object.
  EXPECT_EQ(Print("ask \"b1 [clickedpos]"), "3 -3");
  const QPoint inside = b->mapToGlobal(QPoint(2, 2));
  QCursor::setPos(inside);
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(inside));
  QCoreApplication::sendEvent(b, &enter);
  WaitNotes(2);
  EXPECT_TRUE(b->MouseIn());
}

TEST_F(LogoButtonsTest, AButtonErasedWhileItsPushRunsGoesWithIt) {
  tLogoButtons* b = MakeButton("button", "b1", "onPush [note \"start waitflag 0 note \"end]");
  ASSERT_NE(b, nullptr);
  const QPointer<QWidget> widget(b);
  Click(b);
  WaitNotes(1);
  Ok("eraseobject \"b1");
  WaitQuiet();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Obj("b1"), nullptr);
  EXPECT_TRUE(widget.isNull());
  EXPECT_EQ(Notes(), (Strings{"start"}));
}

TEST_F(LogoButtonsTest, AProcessSetsCaptionDownAndPictureWhileTheGuiClicks) {
  tLogoButtons* b = MakeButton("button", "b1", "switch true onPush [] onRelease []");
  tLogoButtons* t = MakeButton("toolbutton", "t1", "");
  ASSERT_NE(t, nullptr);
  t->move(60, 0);
  tProcessRef process;
  {
    tInterpreterLockGuard lock;
    process = tLogoprocess::Create(
        "@setter", 0, ipLaunch, nullptr, {}, &commander_, nullptr, nullptr, world_,
        NewLogoString("make \"pic [fd 5 rt 90 fd 5] make \"p \"false repeat 150 [make \"p not :p "
                      "ask \"b1 [setcaption repcount setdown not down "
                      "setpicture ifelse :p [:pic] [[]]] ask \"t1 [setdown not down]]"));
  }
  // As fast as a test can click, for a while: each press of the tool button starts a push.
  int clicks = 0;
  for (; clicks < 100 && !process->endedEvent.IsSet(); ++clicks) {
    Click(b);
    Click(t);
    DrainGuiCalls();
  }
  TQtGuiCalls::WaitUntil([&] { return process->endedEvent.IsSet(); });
  WaitQuiet();
  int error = -1;
  commander_.TakePrinted(error);
  EXPECT_EQ(error, -1);
  EXPECT_GT(clicks, 0);
  EXPECT_EQ(Print("ask \"b1 [caption]"), "150");
  // The last picture set was none: the face is empty.
  EXPECT_EQ(b->ImageFace()->PictureCount(), 0);
}

// --- the face of images ---

tPicturePixels Solid(int w, int h, uint32_t colour) {
  tPicturePixels p;
  p.width = w;
  p.height = h;
  p.pixels.assign(size_t(w) * size_t(h), colour | 0xFF000000u);
  return p;
}

TEST_F(LogoButtonsTest, TheStatePicksTheFrameSetFallingBackToTheOneBefore) {
  QWidget form;
  form.resize(100, 60);
  auto* b = new tLogoButtons(&form);
  b->setGeometry(10, 10, 40, 30);
  b->SetFlat(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  tButtonGlyphImage* face = b->ImageFace();
  // Two frame sets: red 8 x 8, blue 6 x 6 with a transparent corner; the face box is 8 x 8.
  tPicturePixels blue = Solid(6, 6, 0x0000FF);
  blue.pixels[0] = 0x000000;  // alpha 0: the background shows
  face->SetPictures({Solid(8, 8, 0xFF0000), blue});
  EXPECT_EQ(face->FaceWidth(), 8);
  EXPECT_EQ(face->FrameSetOf(bsUp, false), 0);
  EXPECT_EQ(face->FrameSetOf(bsUp, true), 1);
  EXPECT_EQ(face->FrameSetOf(bsPressed, true), 1);
  EXPECT_EQ(face->FrameSetOf(bsDisabled, true), 0);
  const QPoint corner((40 - 8 + 1) / 2, (30 - 8 + 1) / 2);
  EXPECT_EQ(b->grab().toImage().pixel(corner + QPoint(4, 4)) | 0xFF000000u, 0xFFFF0000u);
  // Hot: frame set 1, centred in the box, its transparent pixel the button's background.
  const QPoint inside = b->mapToGlobal(QPoint(2, 2));
  QCursor::setPos(inside);
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(inside));
  QCoreApplication::sendEvent(b, &enter);
  const QImage hot = b->grab().toImage();
  EXPECT_EQ(hot.pixel(corner + QPoint(4, 4)) | 0xFF000000u, 0xFF0000FFu);
  EXPECT_EQ(hot.pixel(corner + QPoint(1, 1)), hot.pixel(corner + QPoint(0, 0)));
  // One frame set is every state's.
  face->SetPictures({Solid(8, 8, 0xFF0000)});
  EXPECT_EQ(face->FrameSetOf(bsPressed, true), 0);
  EXPECT_EQ(face->FrameSetOf(bsUp, true), 0);
  face->SetPictures({});
  EXPECT_EQ(face->FrameSetOf(bsUp, false), -1);
  EXPECT_EQ(face->FaceWidth(), 0);
}

}  // namespace
