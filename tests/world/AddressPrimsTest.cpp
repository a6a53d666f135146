// Addressing on the real world: group calls through the classes' ask objects, the Turtle
// class for an empty ask list, the page's tell state, and the resolver's failures.
#include <memory>
#include <string>
#include <vector>

#include "core/prims/ErrorPrims.h"
#include "core/prims/LogoListPrims.h"
#include "core/prims/LogoWordPrims.h"
#include "core/services/TurtleServices.h"
#include "tests/world/MainWorldTestSupport.h"
#include "tests/world/RecordingWindowLayer.h"
#include "world/prims/AddressPrims.h"
#include "world/prims/MainObj.h"

namespace {

// Names of the objects Bump ran for, in call order. It is global because a primitive is a plain
// function with no access to the fixture, so SetUp has to empty it for each test.
std::vector<std::string> gBumped;

// Records which object is current at the moment of the call, which shows the member a group call
// was being run for. A current object that is no tmultiobject is noted as "?" instead of being
// dereferenced.
void Bump(void*, int32_t count) {
  tmultiobject* o = AsMultiObject(CurrentThreadState().currentObject);
  gBumped.push_back(o ? o->name : std::string("?"));
  tLogoStack& stack = CurrentValueStack();
  // Swaps the inputs for exactly one null slot, so the stack depth stays right whatever the count.
  stack.DropN(count);
  stack.Push(nullptr);
}

// A control class with one command of its own, which its ask object turns into a group call.
class tBumpPrototype : public tLogoControlPrototype {
 public:
  // The base version runs first, so that bump is added on top of what it puts in the table.
  void InitTable() override {
    tLogoControlPrototype::InitTable();
    table->Replace(new tObjProcDesc(InternName("bump"), 0, MakeRoutine(&Bump, this)));
  }
};

// The one value pushed, the main object, is the single input that the 1 in CreateObjectOf
// announces. Registering the name in the main object is what lets Logo text such as new "Box find
// the class.
tmultiobject* MakeClass(const std::string& name) {
  tLogoStack& stack = CurrentValueStack();
  stack.Push(ObjectModel().mainObject);
  auto* cls = CreateObjectOf<tBumpPrototype>(stack, name, 1);
  dynamic_cast<tcontainerobject*>(ObjectModel().mainObject)->RegisterName(name, cls, 0);
  return cls;
}

// The group-call table hangs on the object held in the class variable @askobj. A class without
// that variable gives nullptr, because dynamic_cast of null is null. The tests compare this
// pointer with the thread's contextTable.
tLogoTab* AskTableOf(tmultiobject* cls) {
  auto* ask = dynamic_cast<tAskObject*>(cls->GetVarOrNil(InternName("@askobj")));
  return ask ? ask->table : nullptr;
}

// A turtle layer whose Turtle class is a class of the test.
class tTestTurtles : public tTurtleServices {
 public:
  tmultiobject* turtleClass = nullptr;
  tlogoobject* TurtleClass() override { return turtleClass; }
};

class AddressPrimsTest : public MainWorldTest {
 protected:
  void SetUp() override {
    MainWorldTest::SetUp();
    gBumped.clear();
  }
  void TearDown() override {
    // The window, the ask list and the table refer to things made in this test's world, and the
    // thread state is shared by all the tests, so they are dropped before the base fixture is torn
    // down.
    ThreadState& state = CurrentThreadState();
    state.assocWindow = nullptr;
    FreeAskList(state.askList);
    state.contextTable = nullptr;
    MainWorldTest::TearDown();
  }
  // Two classes with two instances each: b1 b2 of Box, d1 d2 of Ball.
  void MakeObjects() {
    // The classes are made here and not with newclass so that they get bump. They must exist
    // before the Logo line below asks for instances of them.
    MakeClass("Box");
    MakeClass("Ball");
    Ok("new \"Box [name b1] new \"Box [name b2] new \"Ball [name d1] new \"Ball [name d2]");
  }
};

TEST_F(AddressPrimsTest, TellOfOneClassAddressesItsGroupCalls) {
  MakeObjects();
  Ok("tell [b1 b2]");
  ThreadState& state = CurrentThreadState();
  ASSERT_NE(state.askList, nullptr);
  EXPECT_EQ(state.askList->count, 2);
  EXPECT_EQ((*state.askList)[0], Obj("b1"));
  EXPECT_EQ((*state.askList)[1], Obj("b2"));
  // tell does not make a member current: the world stays the current object, and the group is
  // reached through the ask list and the table of the members' class.
  EXPECT_EQ(state.contextTable, AskTableOf(Obj("Box")));
  EXPECT_EQ(state.currentObject, world_);
  Ok("bump");
  // A single bump ran twice, once with each member current, in the order of the list.
  EXPECT_EQ(gBumped, (std::vector<std::string>{"b1", "b2"}));
}

TEST_F(AddressPrimsTest, AskOfAGroupRunsGroupCallsAndRestoresEverything) {
  MakeObjects();
  Ok("tell \"d1");
  Ok("ask [b2 b1] [bump]");
  // The list names b2 first, which shows that the order comes from the list and not from the order
  // of creation.
  EXPECT_EQ(gBumped, (std::vector<std::string>{"b2", "b1"}));
  ThreadState& state = CurrentThreadState();
  ASSERT_NE(state.askList, nullptr);
  EXPECT_EQ(state.askList->count, 1);
  EXPECT_EQ((*state.askList)[0], Obj("d1"));
  EXPECT_EQ(state.contextTable, AskTableOf(Obj("Ball")));
  // A thread that has saved no context may have no stack, so null counts as empty here.
  EXPECT_EQ(state.whoStack ? state.whoStack->count : 0, 0);
}

TEST_F(AddressPrimsTest, EachGivesEveryMemberItsOwnCall) {
  MakeObjects();
  // each takes its members from the tell before it, while askeach brings its own list.
  Ok("tell [d2 d1] each [bump]");
  EXPECT_EQ(gBumped, (std::vector<std::string>{"d2", "d1"}));
  gBumped.clear();
  Ok("askeach [b1 b2] [bump]");
  EXPECT_EQ(gBumped, (std::vector<std::string>{"b1", "b2"}));
}

TEST_F(AddressPrimsTest, MixingClassesIsIncompatibleAndChangesNothing) {
  MakeObjects();
  Ok("tell \"b1");
  ThreadState& state = CurrentThreadState();
  // Keeps the pointers themselves, so the checks below show that a refused tell leaves the same
  // list and table in place.
  AskList* before = state.askList;
  tLogoTab* table = state.contextTable;
  EXPECT_EQ(Run("tell [b1 d1]"), erIncopatible);
  EXPECT_EQ(state.askList, before);
  EXPECT_EQ(state.contextTable, table);
  EXPECT_EQ(Run("ask [b1 d1] [bump]"), erIncopatible);
  EXPECT_EQ(state.askList, before);
  // The refused ask must leave no saved context behind, or a later tell would be taken as being
  // inside an ask.
  EXPECT_EQ(state.whoStack ? state.whoStack->count : 0, 0);
  // A member without a class (the world) is incompatible too.
  EXPECT_EQ(Run("tell [b1 main]"), erIncopatible);
  EXPECT_TRUE(gBumped.empty());
}

TEST_F(AddressPrimsTest, ASubclassSharesItsClassGroupCalls) {
  MakeObjects();
  Ok("newclass \"Box \"Crate [] new \"Crate [name c1]");
  // b1 and c1 have different classes, yet one tell takes both and one bump reaches both, unlike b1
  // with d1, whose classes are unrelated.
  Ok("tell [b1 c1] bump");
  EXPECT_EQ(gBumped, (std::vector<std::string>{"b1", "c1"}));
}

TEST_F(AddressPrimsTest, AnEmptyAskListTakesTheTurtleGroupCalls) {
  MakeObjects();
  tTestTurtles turtles;
  turtles.turtleClass = Obj("Ball");
  // Held by pointer so that the service can be taken out halfway through the test. Being declared
  // after turtles, it also goes first if the test ends early.
  auto installed = std::make_unique<tScopedService<tTurtleServices>>(gTurtleServices, turtles);
  Ok("tell []");
  ThreadState& state = CurrentThreadState();
  // An empty tell makes a list with no members, which is different from having no list at all.
  ASSERT_NE(state.askList, nullptr);
  EXPECT_EQ(state.askList->count, 0);
  EXPECT_EQ(state.contextTable, AskTableOf(Obj("Ball")));
  EXPECT_EQ(Eval("who"), "");
  // Without any Turtle class there are no group calls.
  installed.reset();
  Ok("tell []");
  EXPECT_EQ(state.contextTable, nullptr);
}

TEST_F(AddressPrimsTest, TellReachesThePageOfTheProcesssWindowOrOfTheMainWindow) {
  MakeObjects();
  tRecordingWindowLayer windows;
  tScopedWindowServices installed(windows);
  // No associated window: the window layer takes the main window's page.
  Ok("tell [b1 b2]");
  ASSERT_EQ(windows.tells.size(), 1u);
  EXPECT_EQ(windows.tells[0].window, nullptr);
  // d2 serves only as a recognisable pointer here; TearDown takes it out of the thread state
  // again.
  CurrentThreadState().assocWindow = Obj("d2");
  Ok("tell [b2 b1]");
  ASSERT_EQ(windows.tells.size(), 2u);
  EXPECT_EQ(windows.tells[1].window, Obj("d2"));
  // The page receives the members in the order told, together with the table their group calls
  // use.
  EXPECT_EQ(windows.tells[1].members, (std::vector<tlogoobject*>{Obj("b2"), Obj("b1")}));
  EXPECT_EQ(windows.tells[1].table, AskTableOf(Obj("Box")));
  // A tell that fails does not reach the page.
  EXPECT_EQ(Run("tell [b1 d1]"), erIncopatible);
  EXPECT_EQ(windows.tells.size(), 2u);
}

TEST_F(AddressPrimsTest, WhoLeavesOutMembersThatEnded) {
  MakeObjects();
  Ok("tell [b1 b2]");
  EXPECT_EQ(Eval("who"), "b1 b2");
  AskListForget(CurrentThreadState().askList, Obj("b1"));
  EXPECT_EQ(Eval("who"), "b2");
  // A list of one item prints just like a word, so word? is needed to show that a single remaining
  // member is reported as itself.
  EXPECT_EQ(Eval("word? who"), "true");
  AskListForget(CurrentThreadState().askList, Obj("b2"));
  // Once no member is left the answer turns back into a list, an empty one.
  EXPECT_EQ(Eval("list? who"), "true");
  EXPECT_EQ(Eval("empty? who"), "true");
}

TEST_F(AddressPrimsTest, ResolvingTakesObjectsThemselvesAndRefusesOtherValues) {
  MakeObjects();
  ThreadState& state = CurrentThreadState();
  // The flag picks the form. With false the object becomes the current one and there is no ask
  // list; with true it goes into an ask list and the current object is left alone.
  ResolveAddressees(Obj("b2"), false, state);
  EXPECT_EQ(state.currentObject, Obj("b2"));
  EXPECT_EQ(state.askList, nullptr);
  // Put back by hand, so that the check after the next call shows that call did not change it.
  state.currentObject = world_;
  ResolveAddressees(Obj("b2"), true, state);
  ASSERT_NE(state.askList, nullptr);
  EXPECT_EQ(state.askList->count, 1);
  EXPECT_EQ(state.currentObject, world_);
  // A value that is neither a word nor a list nor an object.
  tRefHolder other(new tAskObject(Obj("b1")));
  try {
    ResolveAddressees(other.get(), true, state);
    FAIL() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erExpectList);
  }
  ASSERT_NE(state.askList, nullptr);
  // The list from the earlier call survives the error.
  EXPECT_EQ((*state.askList)[0], Obj("b2"));
}

TEST_F(AddressPrimsTest, GroupCallTableOfAnObjectThatCannotSay) {
  MakeObjects();
  tRefHolder spec(tLogoString::Create("x"));
  EXPECT_EQ(GroupCallTableOf(Obj("b1"), spec.get()), AskTableOf(Obj("Box")));
  // A class made from the world has no ask object: no group calls, but no error.
  Ok("newclass \"main \"dog [] new \"dog [name t1]");
  EXPECT_EQ(GroupCallTableOf(Obj("t1"), spec.get()), nullptr);
  // Both values raise the error, where t1 only gave null. The cast gives the two items one type,
  // which the braced list of the loop needs.
  for (tlogoobject* bad : {static_cast<tlogoobject*>(world_), spec.get()}) {
    try {
      GroupCallTableOf(bad, spec.get());
      FAIL() << "no error";
    } catch (const eLogoException& e) {
      EXPECT_EQ(e.code, erIncopatible);
    }
  }
}

TEST_F(AddressPrimsTest, AskAsReporterKeepsItsValueAndShowTimeSetsTheFlag) {
  MakeObjects();
  // Asking one object changes both the current object, seen in myname, and the answer of who.
  EXPECT_EQ(Eval("ask \"b1 [sentence myname who]"), "b1 b1");
  EXPECT_EQ(Eval("ask [b1 b2] [who]"), "b1 b2");
  EXPECT_EQ(CurrentThreadState().currentObject, world_);
  Ok("showTime \"true");
  EXPECT_TRUE(AddressPrimsState().showTime);
  Ok("showTime \"false");
  EXPECT_FALSE(AddressPrimsState().showTime);
  EXPECT_EQ(Run("showTime 5"), erNotBool);
}

TEST_F(AddressPrimsTest, TellIsRefusedInsideEveryKindOfSavedContext) {
  MakeObjects();
  for (const char* text :
       {"ask \"b1 [tell \"b2]", "askeach [b1 b2] [tell \"b2]", "each [tell \"b1]"})
    EXPECT_EQ(Run(text), erWrongPlaceAsk) << text;
  // The errors were raised inside saved contexts, so each one has to be unwound on the way out.
  // The plain tell below then works again.
  EXPECT_EQ(CurrentThreadState().whoStack ? CurrentThreadState().whoStack->count : 0, 0);
  Ok("tell \"b1");
}

}  // namespace
