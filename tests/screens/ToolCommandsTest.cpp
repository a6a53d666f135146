// The tool commands and saveforundo of pages, run by Logo processes while the test, the GUI
// thread, plays the user's mouse (offscreen).
#include <gtest/gtest.h>

#include <QCursor>
#include <QMouseEvent>
#include <functional>

#include "screens/ScreenTools.h"
#include "tests/screens/PagesFixture.h"

namespace {

// Runs page tools in real Logo processes while the test thread acts as the GUI thread and plays
// the mouse. Tests hand a Logo text and a gesture to RunWithGesture, which starts the process,
// waits for the tool, plays the gesture and waits for every process to end. The process leaves its
// answer in a Logo variable that the test reads afterwards. Tests that need no waiting tool run
// their text directly on the test thread.
class ToolCommandsTest : public PagesTest {
 protected:
  // The panel is shown so that the page is visible for the gestures, since hiding a page cancels
  // its tool. The page's 100 by 80 pixels put Logo's [0 0] at pixel (50, 40).
  void SetUp() override {
    PagesTest::SetUp();
    panel_->show();
    NewPage("p1", "size [100 80]");
    screen_ = pagetest::ScreenOf(Obj("p1"));
    ASSERT_NE(screen_, nullptr);
  }
  // The undo bitmap is shared and can refer to a page, so it is cleared while the pages still
  // exist.
  void TearDown() override {
    UndoBitmap().clearundo();
    PagesTest::TearDown();
  }

  // Runs the text in a process; once its tool is active the gesture plays, then the process
  // runs to its end.
  void RunWithGesture(const std::string& text, const std::function<void(tgrScreen*)>& gesture) {
    // The gestures send no press: a tool starts where the cursor stands, so pixel (10, 10) is the
    // first point of every shape.
    QCursor::setPos(screen_->mapToGlobal(QPoint(10, 10)));
    // The process starts at the main object, which is why each text asks p1 itself.
    tProcessRef process(tLogoprocess::Create("tool", 0, ipLaunch, nullptr, tDoneCallback{},
                                             &errors_, nullptr, nullptr, ObjectModel().mainObject,
                                             NewLogoString(text)));
    // The process needs the interpreter lock to run, so all levels held here are given up; their
    // number is kept to restore the same depth at the end.
    const int32_t levels = gInterpreterLock.LeaveAll();
    // The second condition ends the wait when the text finishes without ever starting a tool,
    // which would otherwise hang the test.
    GuiWaitUntil([&] { return screen_->toolMode.load() != 0 || process->finished.load(); });
    gesture(screen_);
    GuiWaitUntil([] { return AllThreads().Count() == 0; });
    ReapEndedProcesses();
    gInterpreterLock.EnterLevels(levels);
  }

  static void Drag(tgrScreen* s) {
    Send(s, QEvent::MouseMove, {30, 20}, Qt::NoButton, Qt::NoButton);
    Send(s, QEvent::MouseButtonRelease, {30, 20}, Qt::LeftButton, Qt::NoButton);
  }
  static void ClickInPlace(tgrScreen* s) {
    Send(s, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
  }
  // The move comes first so that there is a dragged shape for the right button to discard.
  static void Cancel(tgrScreen* s) {
    Send(s, QEvent::MouseMove, {30, 20}, Qt::NoButton, Qt::NoButton);
    Send(s, QEvent::MouseButtonPress, {30, 20}, Qt::RightButton, Qt::RightButton);
  }

  tgrScreen* screen_ = nullptr;
  pagetest::tErrorCommander errors_;
};

TEST_F(ToolCommandsTest, ShapeToolsAnswerTheDraggedShapeInBitmapPixels) {
  struct tCase {
    const char* command;
    const char* dragged;
  };
  // Drag goes from (10, 10) to (30, 20). Lines and ellipses answer both points; rectangles answer
  // corner and size, 30 - 10 = 20 wide and 20 - 10 = 10 high.
  const tCase cases[] = {
      {"bgflexibleline", "[10 10] [30 20]"},
      {"bgflexiblefilledellipse", "[10 10] [30 20]"},
      {"bgflexibleellipse", "[10 10] [30 20]"},
      {"bgflexiblerectangle", "10 10 20 10"},
      {"bgflexiblefilledrectangle", "10 10 20 10"},
  };
  // The origin does not move the answer: it is in bitmap pixels.
  Ok("ask \"p1 [setorigin [3 7]]");
  for (const tCase& c : cases) {
    const std::string text = std::string("make \"r ask \"p1 [") + c.command + "]";
    RunWithGesture(text, &Drag);
    EXPECT_EQ(Eval(":r"), c.dragged) << c.command;
    RunWithGesture(text, &ClickInPlace);
    // Without a move the answer is empty, not a shape of size zero, and a cancelled tool answers
    // the same.
    EXPECT_EQ(Eval("count :r"), "0") << c.command << " without a drag";
    RunWithGesture(text, &Cancel);
    EXPECT_EQ(Eval("count :r"), "0") << c.command << " cancelled";
  }
  EXPECT_TRUE(errors_.codes.empty());
}

TEST_F(ToolCommandsTest, FreehandAndSprayDrawOnTheBackgroundAndAnswerNothing) {
  Ok("ask \"p1 [setbgLineColour [200 0 0] setbgLineWidth 1]");
  RunWithGesture("ask \"p1 [bgfreehand] make \"r \"done", [](tgrScreen* s) {
    Send(s, QEvent::MouseMove, {20, 10}, Qt::NoButton, Qt::NoButton);
    Send(s, QEvent::MouseMove, {20, 30}, Qt::NoButton, Qt::NoButton);
    Send(s, QEvent::MouseButtonRelease, {20, 30}, Qt::LeftButton, Qt::NoButton);
  });
  EXPECT_EQ(Eval(":r"), "done");
  // Red 200 is 0xC8 and stands in the low byte of a pixel colour. This pixel lies on the stroke
  // from (10, 10) to (20, 10), the next one on the stroke down to (20, 30).
  EXPECT_EQ(screen_->PixelColor(15, 10), 0x0000C8u);
  EXPECT_EQ(screen_->PixelColor(20, 25), 0x0000C8u);
  RunWithGesture("ask \"p1 [bgspray] make \"r \"sprayed", [](tgrScreen* s) {
    // The spray is stepped by hand, so the paint laid down does not depend on when the timer
    // fires.
    for (int i = 0; i < 20; ++i) s->SprayStep();
    EXPECT_TRUE(s->SprayTimerActive());
    ClickInPlace(s);
  });
  EXPECT_EQ(Eval(":r"), "sprayed");
  EXPECT_FALSE(screen_->SprayTimerActive());
  EXPECT_EQ(screen_->PixelColor(10, 10), 0x0000C8u);
  EXPECT_TRUE(errors_.codes.empty());
}

TEST_F(ToolCommandsTest, AStopEndsTheWaitingCommandAndCancelsItsTool) {
  RunWithGesture("ask \"p1 [bgflexibleline] make \"r \"reached", [](tgrScreen*) {
    for (const tProcessRef& p : AllThreads().Snapshot()) p->Stop();
  });
  // Lets the GUI thread handle what is still queued before the tool mode is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(screen_->toolMode.load(), 0);
  // The stop ends the whole process, so the make after the tool command is not reached.
  EXPECT_NE(Eval("name? \"r"), "true");
  EXPECT_TRUE(errors_.codes.empty());
}

TEST_F(ToolCommandsTest, AHiddenPageCancelsItsTool) {
  RunWithGesture("make \"r ask \"p1 [bgflexiblerectangle]", [](tgrScreen* s) {
    Send(s, QEvent::MouseMove, {30, 20}, Qt::NoButton, Qt::NoButton);
    s->hide();
  });
  // The process was not stopped: it runs on with the same empty answer as after a cancel.
  EXPECT_EQ(Eval("count :r"), "0");
}

TEST_F(ToolCommandsTest, OutsideAProcessAToolCannotWait) {
  // This runs on the test thread with no process to suspend, so the command fails and must leave
  // no tool active.
  EXPECT_EQ(AskRun("p1", "bgfreehand"), erInternWait0);
  EXPECT_EQ(screen_->toolMode.load(), 0);
  // Without asking a page, the main object does not know the command at all.
  EXPECT_EQ(Run("bgfreehand"), erDoNotKnowHowTo);
}

TEST_F(ToolCommandsTest, SaveForUndoRemembersItsScreenForTheUndoDrawing) {
  NewPage("p2", "size [50 50]");
  // Only the second rectangle comes after saveforundo, so it alone is undone. Logo [-25 15] is
  // pixel (50 - 25, 40 - 15) = (25, 25), inside it.
  Ok("ask \"p1 [bgfilledrectangle [0 0 10 10] saveforundo bgfilledrectangle [20 20 10 10]]");
  Ok("ask \"p2 [bgfilledrectangle [0 0 10 10]]");
  RunUndoDrawing();
  EXPECT_EQ(Ask("p1", "dotcolourat [-45 35]"), "0");  // pixel (5, 5)
  EXPECT_EQ(Ask("p1", "dotcolourat [-25 15]"), "15");
  // p2 was drawn on last, yet the undo goes to the screen that was saved.
  EXPECT_EQ(Ask("p2", "dotcolourat [-20 20]"), "0");
  // A second undo brings the undone rectangle back.
  RunUndoDrawing();
  EXPECT_EQ(Ask("p1", "dotcolourat [-25 15]"), "0");
  // An erased page leaves nothing to undo.
  Ok("eraseobject \"p1");
  EXPECT_EQ(UndoBitmap().undoobject, nullptr);
  RunUndoDrawing();
  EXPECT_EQ(Ask("p2", "dotcolourat [-20 20]"), "0");
}

}  // namespace
