// Two world contexts in one process: each runs a program of its own, with a procedure, a
// variable, a page and a process, and neither sees the other's. Then a world torn down and
// built again leaves nothing of the first behind (the sanitizers' leak check runs over it).
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <string>

#include "core/errors/Errors.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/support/GuiCall.h"
#include "core/support/ThreadRecord.h"
#include "screens/LogoPane.h"
#include "tests/screens/PageTestSupport.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/world/MainWorldTestSupport.h"
#include "world/prims/MainObj.h"
#include "world/services/WindowServices.h"
#include "world/services/WorldModel.h"

namespace {

// One world with the window layer of pages and a test window "win" for them.
struct tTestWorld {
  tWorldState state;
  pagetest::tRecordingPaneServices layer;
  std::unique_ptr<QWidget> panel;
};

class WorldsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { worldtest::PrepareMainWorldSuite(); }
  void SetUp() override {
    TestApp();
    // The test thread is the GUI thread and runs Logo text as a process would.
    InitThreadState(reinterpret_cast<tLogoprocess*>(1), nullptr, nullptr, nullptr);
    FillValuePools();
    RegisterGuiThread();
    gInterpreterLock.Enter();
  }
  void TearDown() override {
    gInterpreterLock.LeaveAll();
    UnregisterGuiThread();
    CurrentThreadState().process = nullptr;
    DoneThreadState();
  }

  // Runs fn with the world bound to the thread and its main object current.
  template <class F>
  static void In(tTestWorld& world, F&& fn) {
    tWorldBinding bound(world.state);
    tlogoobject* before = CurrentThreadState().currentObject;
    CurrentThreadState().currentObject = ObjectModel().mainObject;
    fn();
    CurrentThreadState().currentObject = before;
  }

  // A world starts with nothing: its language, its names and its value classes' primitives
  // are made in it, as the program's start-up makes them.
  static void Build(tTestWorld& world) {
    tWorldBinding bound(world.state);
    worldtest::PrepareMainWorldSuite();
    gWorldServices.Install(&WorldModel());
    InstallWindowServices(&world.layer);
    CurrentThreadState().currentObject = CreateMainObject();
    RegisterPaneClasses();
    world.panel = std::make_unique<QWidget>();
    world.panel->resize(400, 300);
    pagetest::MakeTestWindow("win", world.panel.get());
  }

  // Stops the world's processes, lets them end and ends the world's objects.
  static void TearDownWorld(tTestWorld& world) {
    In(world, [] {
      AllThreads().StopAll(true);
      const int32_t levels = gInterpreterLock.LeaveAll();
      GuiWaitUntil([] { return AllThreads().Count() == 0; });
      ReapEndedProcesses();
      gInterpreterLock.EnterLevels(levels);
      DestroyMainObject();
      ClearPendingProperties();
    });
    world.panel.reset();
  }

  static std::string Eval(const std::string& text) { return evaltest::tEvalWorld::Eval(text); }
  static int Run(const std::string& text) { return evaltest::tEvalWorld::RunCatching(text); }
  static void Ok(const std::string& text) {
    const int code = Run(text);
    ASSERT_EQ(code, -1) << "error " << code << " (" << ErrorConstName(code) << ") from: " << text;
  }
};

TEST_F(WorldsTest, TwoWorldsInOneProcessSeeOnlyTheirOwnNamesObjectsAndProcesses) {
  tTestWorld a, b;
  Build(a);
  Build(b);
  In(a, [] {
    Ok("define \"f [[n] [output :n * 2]]");
    Ok("make \"onlyA 1");
    Ok("new \"Page [name pageA myPlace win]");
    Ok("(launch [forever [wait 10]] \"workA)");
  });
  In(b, [] {
    Ok("make \"onlyB 2");
    Ok("new \"Page [name pageB myPlace win]");
    Ok("(launch [forever [wait 10]] \"workB)");
  });

  In(a, [] {
    EXPECT_EQ(Eval("f 21"), "42");
    EXPECT_EQ(Eval("thing \"onlyA"), "1");
    EXPECT_NE(Run("thing \"onlyB"), -1);
    EXPECT_EQ(Eval("object? \"pageA"), "true");
    EXPECT_EQ(Eval("object? \"pageB"), "false");
    EXPECT_EQ(Eval("allprocesses"), "workA");
    EXPECT_EQ(AllThreads().Count(), 1);
  });
  In(b, [] {
    EXPECT_EQ(Run("f 21"), erDoNotKnowHowTo);
    // Names are interned per world: A's are not even known here.
    EXPECT_EQ(FindNameCode("onlyA"), 0u);
    EXPECT_EQ(FindNameCode("pageA"), 0u);
    EXPECT_NE(FindNameCode("onlyB"), 0u);
    EXPECT_EQ(Eval("thing \"onlyB"), "2");
    EXPECT_NE(Run("thing \"onlyA"), -1);
    EXPECT_EQ(Eval("object? \"pageB"), "true");
    EXPECT_EQ(Eval("object? \"pageA"), "false");
    EXPECT_EQ(Eval("allprocesses"), "workB");
    EXPECT_EQ(AllThreads().Count(), 1);
  });
  // Each world's objects are its own chains, so neither holds the other's page.
  tmultiobject* pageA = nullptr;
  In(a, [&] { pageA = AsMultiObject(ObjectModel().mainObject)->LookupChild(InternName("pageA")); });
  ASSERT_NE(pageA, nullptr);
  In(b, [&] {
    for (tmultiobject* o = ObjectModel().firstObject; o; o = o->next) EXPECT_NE(o, pageA);
  });

  TearDownWorld(b);
  TearDownWorld(a);
}

TEST_F(WorldsTest, AWorldTornDownAndBuiltAgainStartsEmpty) {
  {
    tTestWorld first;
    Build(first);
    In(first, [] {
      Ok("define \"f [[] [output 1]]");
      Ok("make \"v [1 2 3]");
      Ok("new \"Page [name page1 myPlace win]");
      Ok("(launch [forever [wait 10]] \"work)");
    });
    TearDownWorld(first);
  }
  tTestWorld second;
  Build(second);
  In(second, [] {
    EXPECT_EQ(Run("f"), erDoNotKnowHowTo);
    EXPECT_NE(Run("thing \"v"), -1);
    EXPECT_EQ(Eval("object? \"page1"), "false");
    EXPECT_EQ(Eval("allprocesses"), "");
    Ok("new \"Page [name page1 myPlace win]");
    EXPECT_EQ(Eval("object? \"page1"), "true");
  });
  TearDownWorld(second);
}

}  // namespace
