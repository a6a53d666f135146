// The Logo windows with the real window layer: the main window made as at start-up in a holder
// widget (offscreen), keys sent to its form as a keyboard's would come, menus, a second window,
// and the centring panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QWidget>
#include <chrono>
#include <thread>

#include "core/processes/Processes.h"
#include "core/support/GuiCall.h"
#include "platform/WindowMessages.h"
#include "screens/LogoPane.h"
#include "screens/Lwindows.h"
#include "screens/LwindowsServices.h"
#include "screens/Screen.h"
#include "screens/logowin.h"
#include "screens/logowinkeys.h"
#include "tests/screens/MainWindowFixture.h"
#include "tests/screens/PageTestSupport.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/world/MainWorldTestSupport.h"
#include "world/project/Startup.h"

namespace {

// Drives the start-up window through its form: tests send key events, trigger menu items or resize
// the holder, then read the result through Logo text or the window's keyboard buffer. Key menus
// and menu items run their instructions in processes, so a test waits for those to end before it
// looks at what they did. Tests that make a second window also check that the start-up window
// becomes the main one again when the other ends.
class WindowsTest : public MainWindowTest {
 protected:
  // Sends the events straight to the given widget, so no keyboard focus is needed. With release
  // false the key stays down.
  static void Type(QWidget* form, int key, Qt::KeyboardModifiers modifiers, const QString& text,
                   bool release = true) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(form, &press);
    if (!release) return;
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(form, &up);
  }
};

TEST_F(WindowsTest, TheMainWindowFillsItsHolderAndTakesThePanelSizeForItsPages) {
  ASSERT_EQ(holder_->child, Form());
  EXPECT_EQ(Form()->geometry(), holder_->rect());
  EXPECT_EQ(Form()->PanelClientSize(), QSize(796, 499));
  InWindow("newpage");
  // Logo's [0 0] is the middle of the 796 by 499 panel: 796 / 2 = 398 to the left and 499 / 2 =
  // 249, rounded down, to the top.
  EXPECT_EQ(EvalInWindow("upperleft"), "-398 249");
}

TEST_F(WindowsTest, APageSmallerThanThePanelStaysInItsMiddleWhenTheWindowIsResized) {
  InWindow("new \"page [name small size [200 100]]");
  tgrScreen* screen = pagetest::ScreenOf(main_->currentPage);
  ASSERT_NE(screen, nullptr);
  // The layout settles in the event loop, so the geometry is read only after the events have run.
  QApplication::processEvents();
  // The panel's border of one pixel around 796 x 499.
  EXPECT_EQ(screen->geometry(), QRect(1 + 298, 1 + 199, 200, 100));
  holder_->resize(602, 402);
  QApplication::processEvents();
  EXPECT_EQ(Form()->Panel()->contentsRect(), QRect(1, 1, 600, 400));
  // Half the spare room goes on each side: (600 - 200) / 2 = 200 and (400 - 100) / 2 = 150, plus
  // the border pixel. Above it was (796 - 200) / 2 = 298 and (499 - 100) / 2 = 199.
  EXPECT_EQ(screen->geometry(), QRect(1 + 200, 1 + 150, 200, 100));
}

TEST_F(WindowsTest, AfterALoadTheWindowPrefersTheSizeItsPagesNeed) {
  InWindow("new \"page [name small size [200 100]]");
  InWindow("new \"page [name wide size [300 50]]");
  LogoWindowServices().HideLoadingBanner();
  int w = 0, h = 0;
  ASSERT_TRUE(MainWindowNeededSize(w, h));
  // Width and height are taken separately over the pages: 300 from wide, 100 from small.
  EXPECT_EQ(QSize(w, h), QSize(300, 100));
}

TEST_F(WindowsTest, KeyWaitsWithTheLockReleasedAndReturnsOnAKey) {
  // k starts as an empty list, so a count of 0 later shows that key has not returned yet. If key
  // held the lock while waiting, the second process could not set t.
  InWindow("make \"k [] launch [make \"k key] launch [wait 50 make \"t 1]");
  LetRun(300);
  // The second process ran while the first one waited.
  EXPECT_EQ(EvalInWindow(":t"), "1");
  EXPECT_EQ(EvalInWindow("count :k"), "0");
  Type(Form(), Qt::Key_Q, Qt::NoModifier, "q");
  WaitForProcesses();
  EXPECT_EQ(EvalInWindow(":k"), "q");
}

TEST_F(WindowsTest, AReleaseReachesTheKeyMenusButNotTheBuffer) {
  InWindow("make \"r [] setkeyMenu [off.a [make \"r lput lastkey :r]]");
  Type(Form(), Qt::Key_A, Qt::NoModifier, "a");
  WaitForProcesses();
  // One entry means the menu ran once, for the release and not for the press.
  EXPECT_EQ(EvalInWindow(":r"), "off.a");
  // The one buffered stroke is the press; the release added none.
  EXPECT_EQ(main_->params->Keyboard()->BufferedCount(), 1);
}

TEST_F(WindowsTest, ADeadKeyAndItsLetterMakeOneStroke) {
  // The dead key arrives without text and must not be buffered by itself. The letter then brings
  // the composed character, U+00E9, which is 233.
  Type(Form(), Qt::Key_Dead_Acute, Qt::NoModifier, QString());
  Type(Form(), Qt::Key_E, Qt::NoModifier, QString::fromUtf8("\xC3\xA9"));
  ASSERT_EQ(main_->params->Keyboard()->BufferedCount(), 1);
  EXPECT_EQ(EvalInWindow("readkey"), "233");
}

TEST_F(WindowsTest, WithATextBoxFocusedAndNoKeyMenusKeysStayTheBoxs) {
  // The panel owns the box as its Qt parent.
  auto* box = new QLineEdit(Form()->Panel());
  box->show();
  box->setFocus();
  QApplication::processEvents();
  if (QApplication::focusWidget() != box) GTEST_SKIP() << "no focus without a window system";
  Type(box, Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_EQ(main_->params->Keyboard()->BufferedCount(), 0);
  EXPECT_EQ(box->text(), "a");
}

TEST_F(WindowsTest, AMenuItemRunsItsInstructionsAsTheObjectThatSetTheMenu) {
  InWindow("setmenu [[File [] [[Open [make \"opened myname]] [] [Quit [make \"quit 1]]]]]");
  QMenuBar* bar = Form()->Menu();
  ASSERT_NE(bar, nullptr);
  const QList<QAction*> items = bar->actions()[0]->menu()->actions();
  // The empty list between Open and Quit counts as an item of its own, so Quit would be items[2].
  ASSERT_EQ(items.size(), 3);
  items[0]->trigger();
  WaitForProcesses();
  // myname gives the window's name, so the instructions ran as the window and not as the main
  // object.
  EXPECT_EQ(EvalInWindow(":opened"), main_->name);
  // The menu replaced: its bar goes, an old click finds nothing to run.
  InWindow("setmenu []");
  EXPECT_EQ(Form()->Menu(), nullptr);
  // Quit was not triggered, so its variable has no value.
  EXPECT_EQ(Run("ask \"" + main_->name + " [print :quit]"), int(erNoVal));
}

TEST_F(WindowsTest, KeysReachTheStartUpWindowAgainAfterASecondWindowEnds) {
  // Programs cannot name the class: the test names it to make a second window.
  auto* world = dynamic_cast<tcontainerobject*>(ObjectModel().mainObject);
  world->RegisterName("Window", ObjectModel().windowPrototype, 0);
  Ok("new \"Window [name w2]");
  // The window made last has become the main one, and key? below reads its keyboard.
  tSplitwindow* second = MainLogoWindow();
  ASSERT_NE(second, main_);
  // A plain window made outside a load gets a page of its own.
  EXPECT_EQ(Eval("ask \"w2 [pagelist]"), "page1");
  TLogoWinCtl* secondForm = second->params->Form();
  Type(secondForm, Qt::Key_X, Qt::NoModifier, "x");
  EXPECT_EQ(Eval("key?"), "true");
  Ok("eraseobject \"w2");
  EXPECT_EQ(MainLogoWindow(), main_);
  EXPECT_EQ(MainLogoWindowForm(), Form());
  // The x went to the erased window's buffer and does not turn up in this one.
  EXPECT_EQ(Eval("key?"), "false");
  Type(Form(), Qt::Key_Y, Qt::NoModifier, "y");
  EXPECT_EQ(Eval("key"), "y");
}

TEST_F(WindowsTest, ErasingThePageOfAKeyMenuOwnerTakesItsEntriesOut) {
  InWindow("newpage");
  // The pane stands on page1 and brings a key menu entry, which must go when the page takes the
  // pane with it.
  InWindow("new \"pane [name p1 keyMenu [a [make \"hit 1]]]");
  EXPECT_EQ(main_->params->Keyboard()->ActiveKeyMenuCount(), 1);
  // A second page is made first, so the window still has one after page1 is erased.
  InWindow("newpage");
  InWindow("erasepage \"page1");
  EXPECT_EQ(main_->params->Keyboard()->ActiveKeyMenuCount(), 0);
  Type(Form(), Qt::Key_A, Qt::NoModifier, "a");
  WaitForProcesses();
  EXPECT_EQ(Run("ask \"" + main_->name + " [print :hit]"), int(erNoVal));
}

TEST_F(WindowsTest, TheFormsEndEndsItsWindowInAShortProcess) {
  auto* world = dynamic_cast<tcontainerobject*>(ObjectModel().mainObject);
  world->RegisterName("Window", ObjectModel().windowPrototype, 0);
  Ok("new \"Window [name w3]");
  tSplitwindow* third = MainLogoWindow();
  // Deleting the form only starts the window's end; a process erases the object, so third must not
  // be used from here on.
  delete third->params->Form();
  WaitForProcesses();
  EXPECT_EQ(Obj("w3"), nullptr);
  EXPECT_EQ(MainLogoWindow(), main_);
}

}  // namespace
