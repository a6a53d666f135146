/*
 * Checks the descriptors behind Logo commands, from output, stop, getters and setters to bound,
 * protected, property and group calls. Most tests push inputs on the thread's value stack, run a
 * descriptor, and compare the result on the stack with what the test routines recorded in the
 * shared gSeen. A routine that outputs nothing leaves a null in place of a result, so tests have
 * to take that null off as well. The fixtures must set up names and thread state before
 * descriptors are built, because both the descriptors and the cached stack pointer depend on them.
 * The last tests install the same descriptors in an evaluator's world and drive them from Logo
 * source text.
 */
#include <gtest/gtest.h>

#include "tests/core/CoreTestSupport.h"

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/names/NameCodes.h"
#include "core/processes/ThreadState.h"
#include "core/services/WorldServices.h"
#include "core/support/GuiCall.h"
#include "core/tables/Locals.h"
#include "core/tables/ObjectCommands.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "tests/core/EvalTestSupport.h"

namespace {

// A Logo object stand-in: a value with a procedure table of its own and named variables.
class tTestObject : public tTabledObject {
 public:
  tTestObject() { table = new tLogoTab(this); }
  std::map<tNameCode, tlogoobject*> vars;  // one reference each
  std::unique_ptr<tLogoVarTab> ownVars = std::make_unique<tLogoVarTab>(this);
  ~tTestObject() override {
    for (auto& [code, v] : vars) tlogoobject::Release(v);
  }
};

// The variables of the test objects, as the object model would keep them.
class tTestObjectModel : public tWorldServices {
 public:
  // Hands out the stored pointer without adding a reference, so the map stays the owner. An absent
  // name and a name holding null both raise erNoVal.
  tlogoobject* GetVar(tlogoobject* object, tNameCode code) override {
    // The cast is unchecked: while this model is installed, every object passed to it has to be a
    // tTestObject.
    auto* o = static_cast<tTestObject*>(object);
    auto it = o->vars.find(code);
    if (it == o->vars.end() || !it->second) throw eLogoException::CreateValueWord(erNoVal, code);
    return it->second;
  }
  // Assignment never creates a variable. A name that is not yet in the map raises erUndefObjVar,
  // so a test must put the variable there first.
  void SetVar(tlogoobject* object, tNameCode code, tlogoobject* value) override {
    auto* o = static_cast<tTestObject*>(object);
    auto it = o->vars.find(code);
    if (it == o->vars.end()) throw eLogoException::CreateValueWord(erUndefObjVar, code);
    SetRef(it->second, value);
  }
  tLogoVarTab* OwnVarTable(tlogoobject* object) override {
    return object ? static_cast<tTestObject*>(object)->ownVars.get() : nullptr;
  }
};
tTestObjectModel gTestObjectModel;

// What the test routines saw.
struct tSeen {
  void* object = nullptr;
  tlogoobject* current = nullptr;
  tLogoStack* stack = nullptr;
  std::thread::id thread;
  // Starts at -1 so that a call with zero inputs can be told from no call at all.
  int32_t count = -1;
  int calls = 0;
  // Grows over successive calls, while the pointer, thread and count fields keep only the latest
  // call. Group tests read the whole sequence from it.
  std::vector<int32_t> inputs;
};
tSeen gSeen;

// Pops its inputs and pushes their sum.
void SumRoutine(void* object, int32_t count) {
  ThreadState& s = CurrentThreadState();
  gSeen.object = object;
  gSeen.current = s.currentObject;
  gSeen.stack = s.valueStack;
  gSeen.thread = std::this_thread::get_id();
  gSeen.count = count;
  ++gSeen.calls;
  int32_t sum = 0;
  std::vector<int32_t> inputs(static_cast<size_t>(count), 0);
  // The last input is on top of the stack, so filling from the end restores call order. With 2 and
  // then 3 pushed, 3 goes to inputs[1] and 2 to inputs[0].
  for (int32_t i = count - 1; i >= 0; --i) {
    // The number is read before the pop, because PopRelease gives up the stack's reference to the
    // value.
    inputs[size_t(i)] = s.valueStack->Top()->AsInteger();
    sum += inputs[size_t(i)];
    s.valueStack->PopRelease();
  }
  gSeen.inputs.insert(gSeen.inputs.end(), inputs.begin(), inputs.end());
  // With no inputs the loop is skipped and 0 is pushed, so this routine outputs a value for any
  // count.
  s.valueStack->Push(NewLogoInt(sum));
}

// Pops its inputs and outputs nothing.
void CommandRoutine(void* object, int32_t count) {
  // Reuses SumRoutine for the recording and the popping, then swaps the sum for the null that
  // marks a command without a result.
  SumRoutine(object, count);
  CurrentThreadState().valueStack->PopRelease();
  CurrentThreadState().valueStack->Push(nullptr);
}

// Raises before touching the stack, so it suits a call with no inputs.
void FailingRoutine(void*, int32_t) { RaiseCode(erUser); }

class CmdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeNameCodes();
    code = InternName("cmd");
    other = InternName("other");
    prop = InternName("prop");
    InitThreadState(nullptr, nullptr, nullptr, nullptr);
    // The pointer is cached for the test bodies. It can only be read after InitThreadState and
    // must not be used once TearDown has run DoneThreadState.
    stack = CurrentThreadState().valueStack;
    gWorldServices.Install(&gTestObjectModel);
    // The recorder is a global that outlives each test, and its call counter and input list
    // accumulate, so it has to start fresh here.
    gSeen = tSeen{};
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the services go first, then the thread state, and the names last.
    gWorldServices.Install(nullptr);
    DoneThreadState();
    FreeNameCodes();
  }

  int32_t PopInt() {
    int32_t v = stack->Top()->AsInteger();
    stack->PopRelease();
    return v;
  }

  tNameCode code = 0, other = 0, prop = 0;
  tLogoStack* stack = nullptr;
};

}  // namespace

// --- output and stop ---

TEST_F(CmdTest, OutputAndStopRaiseTheThreadsCarrier) {
  tOutput output(code);
  tStop stop(other);
  EXPECT_EQ(output.defpar, 1);
  EXPECT_EQ(output.funtype, etIfFun);
  EXPECT_EQ(output.controlkind, kControlOutput);
  EXPECT_EQ(stop.defpar, 0);
  EXPECT_EQ(stop.funtype, etIfFun);
  EXPECT_EQ(stop.controlkind, kControlStop);
  EXPECT_EQ(output.tailcallable, 0);

  stack->Push(NewLogoInt(5));
  try {
    output.RunFromCodeForValue(1);
    FAIL() << "no exception";
  } catch (eOutputException* e) {
    // The exception is caught by pointer and is the thread's own carrier object, so the handler
    // must not delete it.
    EXPECT_EQ(e, CurrentThreadState().outputException);
    EXPECT_EQ(stack->count, 0);  // the carrier took the value
    // Taking the value also takes over its reference, which is why the test releases it below.
    tlogoobject* v = TakeOutputValue(e);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->AsInteger(), 5);
    tlogoobject::Release(v);
  }
  try {
    stop.RunFromCode(0);
    FAIL() << "no exception";
  } catch (eOutputException* e) {
    // stop travels in the same exception type as output. A null value is what tells the two apart.
    EXPECT_EQ(TakeOutputValue(e), nullptr);
  }
  // A wrong count never pops the caller's values.
  stack->Push(NewLogoInt(1));
  stack->Push(NewLogoInt(2));
  EXPECT_EQ(ErrorOf([&] { output.RunFromCode(2); }), erTooManyInputs);
  EXPECT_EQ(stack->count, 2);
  // The rejected call left both values in place, so the test removes them itself.
  stack->Clear();
}

// --- getter and setter ---

TEST_F(CmdTest, GetterAndSetterWorkOnTheCurrentObject) {
  tTestObject object;
  // The map owns one reference per value and the object's destructor releases it, hence the AddRef
  // on the new value.
  object.vars[prop] = tlogoobject::AddRef(NewLogoInt(3));
  tGetFunc getter(prop);
  // The first name is the command's own, the second the variable it writes, as the varcode check
  // shows.
  tSetFunc setter(other, prop);
  EXPECT_EQ(setter.defpar, 1);
  EXPECT_EQ(setter.varcode, prop);

  CallOnObject(&getter, &object, 0);
  EXPECT_EQ(PopInt(), 3);
  stack->Push(NewLogoInt(8));
  CallOnObject(&setter, &object, 1);
  EXPECT_EQ(stack->Top(), nullptr);
  stack->PopRelease();
  EXPECT_EQ(object.vars[prop]->AsInteger(), 8);
  // The run count has to fall back to zero after each call, since a count left above zero would
  // make CanErase(true) refuse the descriptor for good.
  EXPECT_EQ(getter.runcount, 0);
  EXPECT_EQ(setter.runcount, 0);

  // Missing variables.
  tGetFunc missingGetter(other);
  tSetFunc missingSetter(code, other);
  EXPECT_EQ(ErrorOf([&] { CallOnObject(&missingGetter, &object, 0); }), erNoVal);
  stack->Push(NewLogoInt(1));
  EXPECT_EQ(ErrorOf([&] { CallOnObject(&missingSetter, &object, 1); }), erUndefObjVar);
  // The count must also drop when the call ends in an exception, not just on a normal return.
  EXPECT_EQ(missingGetter.runcount, 0);
  EXPECT_EQ(missingSetter.runcount, 0);
  EXPECT_EQ(stack->count, 0);  // the setter's input was taken and released
  EXPECT_EQ(CurrentThreadState().whoStack->count, 0);
}

TEST_F(CmdTest, GetterAndSetterCanBeErasedUnlessRunning) {
  tGetFunc getter(prop);
  EXPECT_TRUE(getter.CanErase(true));
  // Set by hand to imitate a call in progress. The count then blocks erasing only when CanErase is
  // passed true.
  getter.runcount = 1;
  EXPECT_FALSE(getter.CanErase(true));
  EXPECT_TRUE(getter.CanErase(false));
  tOutput output(code);
  EXPECT_FALSE(output.CanErase(false));  // a primitive
}

// --- bound commands ---

TEST_F(CmdTest, BoundCommandsCallTheirRoutineWithItsObject) {
  // Only the address of this int matters. It is a recognisable bound object that the routine
  // records but never reads.
  int prototype = 0;
  tTestObject object;
  tObjCommand command(code, 2, tBoundMethod{&SumRoutine, &prototype});
  tObjVarParCommand varpar(other, 1, tBoundMethod{&SumRoutine, &prototype});
  tObjProcDesc proc(prop, 2, tBoundMethod{&SumRoutine, &prototype});
  EXPECT_EQ(command.varpar, 0);
  EXPECT_EQ(varpar.varpar, 1);
  EXPECT_EQ(varpar.defpar, 1);
  EXPECT_EQ(proc.funtype, etFun);

  stack->Push(NewLogoInt(2));
  stack->Push(NewLogoInt(3));
  CallOnObject(&command, &object, 2);
  EXPECT_EQ(PopInt(), 5);
  // The bound object and the current object are separate: the routine gets &prototype as its
  // argument, while the thread's current object is the one named in CallOnObject.
  EXPECT_EQ(gSeen.object, &prototype);
  EXPECT_EQ(gSeen.current, &object);
  for (int i = 1; i <= 4; ++i) stack->Push(NewLogoInt(i));
  // Four inputs are accepted although defpar is 1, because varpar is set. The sum is 1 + 2 + 3 + 4
  // = 10.
  varpar.RunForValue(4);
  EXPECT_EQ(PopInt(), 10);
  stack->Push(NewLogoInt(1));
  stack->Push(NewLogoInt(1));
  proc.RunAsCommand(2);
  EXPECT_EQ(PopInt(), 2);
  EXPECT_EQ(ErrorOf([&] { proc.RunOnReceiver(0, nullptr); }), erInternExecute);
}

// A property setter command written as a class of its own.
class tTestSetter : public tPseudoVarCommand {
 public:
  using tPseudoVarCommand::tPseudoVarCommand;
  int runs = 0;
  void Execute(int32_t count) override {
    ++runs;
    // Execute is responsible for the stack: it removes its inputs and leaves one null, which the
    // caller then pops.
    CurrentValueStack().DropN(count);
    CurrentValueStack().Push(nullptr);
  }
};

TEST_F(CmdTest, PropertySettersClearTheDoNotSaveMark) {
  // Row 1's main code stands for the property name here.
  tNameCode savedMain = PropertyRows()[1].mainCode;
  // The property rows are shared by the whole program, so the old code is saved and put back at
  // the end of the test.
  PropertyRows()[1].mainCode = prop;
  tTestObject object;
  object.ownVars->Make(prop, NewLogoInt(1), kDoNotSaveNow);
  tTabDesc* entry = object.ownVars->Lookup(prop);
  ASSERT_NE(entry, nullptr);

  // The 1 is a row number. The constructor turns it into that row's main code, here prop, so the
  // row must be changed before the setter is built.
  tTestSetter setter(code, std::vector<uint8_t>{1});
  EXPECT_EQ(setter.defpar, 1);
  ASSERT_EQ(setter.rowcodes.size(), 1u);
  EXPECT_EQ(setter.rowcodes[0], prop);
  stack->Push(NewLogoInt(4));
  CallOnObject(&setter, &object, 1);
  stack->PopNil();
  EXPECT_EQ(setter.runs, 1);
  // Execute in the test class never touches the entry, so it is the base class that clears the
  // mark around the run.
  EXPECT_EQ(entry->flags & kDoNotSaveNow, 0);

  int prototype = 0;
  // The first setter has already cleared the mark, so it is set again to give the second command
  // something to clear.
  entry->flags |= kDoNotSaveNow;
  tPseudoVarObjCommand command(other, 2, std::vector<uint8_t>{1},
                               tBoundMethod{&CommandRoutine, &prototype});
  EXPECT_EQ(command.defpar, 2);
  stack->Push(NewLogoInt(4));
  stack->Push(NewLogoInt(5));
  CallOnObject(&command, &object, 2);
  stack->PopNil();
  EXPECT_EQ(entry->flags & kDoNotSaveNow, 0);
  EXPECT_EQ(gSeen.object, &prototype);
  EXPECT_EQ(gSeen.current, &object);
  EXPECT_EQ(gSeen.count, 2);
  PropertyRows()[1].mainCode = savedMain;
}

// --- protected execution ---

namespace {

// A plain thread serving as the GUI thread, with a thread state of its own.
class tGuiThread {
 public:
  tGuiThread() {
    thread_ = std::thread([this] {
      InitThreadState(nullptr, nullptr, nullptr, nullptr);
      guiStack = CurrentThreadState().valueStack;
      guiObject = CurrentThreadState().currentObject;
      RegisterGuiThread();
      id = std::this_thread::get_id();
      // Set last, after the plain fields above are written and the thread is registered. The
      // atomic flag makes those fields visible to the constructor that waits on it.
      ready = true;
      GuiWaitUntil([this] { return stop.load(); });
      UnregisterGuiThread();
      // Read after unregistering but before DoneThreadState, so the values show what state the
      // thread was left with once it had served its calls.
      afterStack = CurrentThreadState().valueStack;
      afterObject = CurrentThreadState().currentObject;
      DoneThreadState();
    });
    while (!ready) std::this_thread::yield();
  }
  ~tGuiThread() { Stop(); }
  void Stop() {
    // A test may call Stop itself and the destructor calls it again. The second call finds nothing
    // to join and returns.
    if (!thread_.joinable()) return;
    // The flag is set before the wake-up, so the woken thread sees it as true and leaves its wait.
    stop = true;
    WakeGuiThread();
    thread_.join();
  }
  std::thread::id id;
  tLogoStack* guiStack = nullptr;
  tlogoobject* guiObject = nullptr;
  tLogoStack* afterStack = nullptr;
  // Starts as a pointer that is neither null nor a real object, so comparing it with guiObject
  // cannot succeed unless the thread really stored a value.
  tlogoobject* afterObject = reinterpret_cast<tlogoobject*>(1);

 private:
  std::thread thread_;
  // Declared after thread_, yet already initialised when the thread starts, because the thread is
  // launched in the constructor's body.
  std::atomic<bool> ready{false}, stop{false};
};

}  // namespace

TEST_F(CmdTest, ProtectedRoutineRunsInGuiThreadWithCallersState) {
  tGuiThread gui;
  int prototype = 0;
  tTestObject object;
  tProtectedObjProcDesc protectedProc(code, 2, tBoundMethod{&SumRoutine, &prototype});
  stack->Push(NewLogoInt(20));
  stack->Push(NewLogoInt(22));
  CallOnObject(&protectedProc, &object, 2);
  EXPECT_EQ(gSeen.thread, gui.id);
  EXPECT_EQ(gSeen.stack, stack);      // the caller's value stack
  EXPECT_EQ(gSeen.current, &object);  // and current object
  EXPECT_EQ(gSeen.object, &prototype);
  EXPECT_EQ(PopInt(), 42);  // the result is on the caller's stack
  // Only one call was made, so this 2 is the number of inputs passed and not a number of calls.
  EXPECT_EQ(protectedProc.callCount, 2);

  // An error comes back to the caller; the GUI thread's own state is in place afterwards.
  tProtectedObjProcDesc failing(other, 0, tBoundMethod{&FailingRoutine, nullptr});
  EXPECT_EQ(ErrorOf([&] { CallOnObject(&failing, &object, 0); }), erUser);
  EXPECT_EQ(CurrentThreadState().whoStack->count, 0);

  // The protected property command runs its whole property execution there.
  tNameCode savedMain = PropertyRows()[1].mainCode;
  PropertyRows()[1].mainCode = prop;
  object.ownVars->Make(prop, NewLogoInt(1), kDoNotSaveNow);
  tProtectedPseudoVarObjCommand property(prop, std::vector<uint8_t>{1},
                                         tBoundMethod{&CommandRoutine, &prototype});
  stack->Push(NewLogoInt(3));
  CallOnObject(&property, &object, 1);
  stack->PopNil();
  EXPECT_EQ(gSeen.thread, gui.id);
  EXPECT_EQ(gSeen.current, &object);
  EXPECT_EQ(object.ownVars->Lookup(prop)->flags & kDoNotSaveNow, 0);
  PropertyRows()[1].mainCode = savedMain;

  // The join must come before the checks below, since the after fields are written by the GUI
  // thread on its way out.
  gui.Stop();
  EXPECT_EQ(gui.afterStack, gui.guiStack);
  EXPECT_EQ(gui.afterObject, gui.guiObject);
}

TEST_F(CmdTest, ProtectedRoutineWithoutGuiThreadRunsDirectly) {
  // No tGuiThread exists in this test, so the routine falls back to running in the calling thread
  // on its own stack.
  tProtectedObjProcDesc protectedProc(code, 1, tBoundMethod{&SumRoutine, nullptr});
  stack->Push(NewLogoInt(7));
  protectedProc.RunFromCode(1);
  EXPECT_EQ(gSeen.thread, std::this_thread::get_id());
  EXPECT_EQ(PopInt(), 7);
  EXPECT_EQ(CurrentThreadState().valueStack, stack);
}

// --- property entries ---

namespace {

// Getter and setter of a property kept in a field of the test object.
void GetProp(void*, int32_t) {
  auto* o = static_cast<tTestObject*>(CurrentThreadState().currentObject);
  // The value lives under code 0, a slot used only by these routines. Indexing the map would add a
  // null entry if a test had not filled it.
  CurrentValueStack().Push(o->vars[0]);
}
void SetProp(void*, int32_t) {
  auto* o = static_cast<tTestObject*>(CurrentThreadState().currentObject);
  tlogoobject* v = CurrentValueStack().PopKeep();
  // PopKeep passes the stack's reference on to the field, so the old value is released here and
  // the new one needs no AddRef.
  tlogoobject::Release(o->vars[0]);
  o->vars[0] = v;
  CurrentValueStack().Push(nullptr);
}
void SetPropAndAnswer(void* p, int32_t count) {
  SetProp(p, count);
  // Swaps the null left by SetProp for the value 1, which turns the setter into one that wrongly
  // answers.
  CurrentValueStack().PopNil();
  CurrentValueStack().Push(NewLogoInt(1));
}

}  // namespace

TEST_F(CmdTest, PropertyEntryReadsAndWritesThroughGetterAndSetter) {
  tTestObject object;
  object.vars[0] = tlogoobject::AddRef(NewLogoString("red"));
  tObjProcDesc getter(prop, 0, tBoundMethod{&GetProp, nullptr});
  tObjProcDesc setter(other, 1, tBoundMethod{&SetProp, nullptr});
  tPseudoVarPrototype prototype(prop, 7, &getter, &setter);
  EXPECT_EQ(prototype.common, 1);
  EXPECT_TRUE(prototype.IsPseudoVarPrototype());
  EXPECT_EQ(prototype.GetValue(), nullptr);  // no value of its own

  tLogoVarTab vars(&object);
  // The entry carries its object, getter and setter, so reads and writes need no CallOnObject. The
  // routines still find the object as the thread's current one.
  auto* entry = new tPseudoVarDesc(prop, kDoNotSaveNow, 7, &object, &getter, &setter);
  vars.Replace(entry);
  EXPECT_EQ(entry->PropertyRow(), 7);
  EXPECT_EQ(entry->common, 0);

  // Reading through the variable table runs the getter on the object.
  tlogoobject* v = vars.Thing(prop);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->AsText(), "red");
  EXPECT_EQ(entry->GetText(), "red");
  // The getter's result passed over the value stack, and the read must have taken it off again.
  EXPECT_EQ(stack->count, 0);
  // Assigning runs the setter and clears the do-not-save mark.
  vars.Make(prop, NewLogoString("blue"), 0);
  EXPECT_EQ(object.vars[0]->AsText(), "blue");
  EXPECT_EQ(entry->flags & kDoNotSaveNow, 0);
  // The entry itself stays empty after an assignment, as the value is held by the object alone.
  EXPECT_EQ(entry->value, nullptr);
  EXPECT_EQ(stack->count, 0);
  EXPECT_EQ(CurrentThreadState().whoStack->count, 0);

  // A setter that outputs a value.
  tObjProcDesc answering(other, 1, tBoundMethod{&SetPropAndAnswer, nullptr});
  entry->setter = &answering;
  // The setter left 1 where a null was expected, and a value nobody asked for raises erWhatToDo.
  EXPECT_EQ(ErrorOf([&] { entry->SetValue(NewLogoString("green")); }), erWhatToDo);
  stack->Clear();
}

// --- group calls ---

namespace {

class GroupTest : public CmdTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because it interns the names that the descriptors below are
    // built with.
    CmdTest::SetUp();
    // Objects 0 and 2 have cmd with two inputs, object 1 with one input only.
    objects[0].table->Replace(new tObjProcDesc(code, 2, tBoundMethod{&CommandRoutine, &tag[0]}));
    objects[1].table->Replace(new tObjProcDesc(code, 1, tBoundMethod{&CommandRoutine, &tag[1]}));
    objects[2].table->Replace(new tObjProcDesc(code, 2, tBoundMethod{&CommandRoutine, &tag[2]}));
    // Every object takes one input for this name and answers with a sum, so a value call can be
    // met by the first of them.
    for (int i = 0; i < 3; ++i)
      objects[i].table->Replace(new tObjProcDesc(other, 1, tBoundMethod{&SumRoutine, &tag[i]}));
    // List positions and object numbers differ: the null in slot 2 moves objects[2] to slot 3. A
    // group call has to step over the null to reach it.
    AskList* list = NewAskList(4);
    (*list)[0] = &objects[0];
    (*list)[1] = &objects[1];
    (*list)[2] = nullptr;  // a destroyed object
    (*list)[3] = &objects[2];
    CurrentThreadState().askList = list;
  }
  tTestObject objects[3];
  // Each descriptor is bound to its own element, so the recorded address tells which object's
  // command ran.
  int tag[3] = {};
};

}  // namespace

TEST_F(GroupTest, CommandRunsOnEveryObjectWithMatchingInputs) {
  tGrObjectProcDesc group(code, 0, etFun, 0, 2);
  stack->Push(NewLogoInt(1));
  stack->Push(NewLogoInt(2));
  group.RunAsCommand(2);
  EXPECT_EQ(gSeen.calls, 2);                                    // object 1 takes one input: skipped
  EXPECT_EQ(gSeen.inputs, (std::vector<int32_t>{1, 2, 1, 2}));  // each got its own copies
  EXPECT_EQ(gSeen.object, &tag[2]);
  EXPECT_EQ(gSeen.current, &objects[2]);
  // The whole group call leaves a single null, not one for each object that ran.
  ASSERT_EQ(stack->count, 1);
  EXPECT_EQ(stack->Top(), nullptr);
  stack->PopNil();
  EXPECT_EQ(CurrentThreadState().whoStack->count, 0);
  // The current object is back.
  EXPECT_EQ(CurrentThreadState().currentObject, nullptr);
}

TEST_F(GroupTest, ValueComesFromTheFirstMatchingObjectOnly) {
  tGrObjectProcDesc group(other, 0, etFun, 0, 1);
  stack->Push(NewLogoInt(5));
  group.RunForValue(1);
  // All three objects would match here, yet a value call stops after the first one, since it can
  // give only one result.
  EXPECT_EQ(gSeen.calls, 1);
  EXPECT_EQ(gSeen.current, &objects[0]);
  EXPECT_EQ(PopInt(), 5);
  EXPECT_EQ(stack->count, 0);
  // No object takes three inputs.
  tGrObjectProcDesc none(code, 0, etFun, 0, 3);
  for (int i = 0; i < 3; ++i) stack->Push(NewLogoInt(i));
  EXPECT_EQ(ErrorOf([&] { none.RunForValue(3); }), erNoActiveObj);
  stack->Clear();
}

TEST_F(GroupTest, CommandThatOutputsIsWhatToDo) {
  tGrObjectProcDesc group(other, 0, etFun, 0, 1);
  stack->Push(NewLogoInt(5));
  // SumRoutine pushes a value, and a group call run as a command has no use for one.
  EXPECT_EQ(ErrorOf([&] { group.RunAsCommand(1); }), erWhatToDo);
  EXPECT_EQ(CurrentThreadState().whoStack->count, 0);
  stack->Clear();
}

TEST_F(GroupTest, EmptyAskListDoesNothing) {
  FreeAskList(CurrentThreadState().askList);
  tGrObjectProcDesc group(code, 0, etFun, 0, 2);
  stack->Push(NewLogoInt(1));
  stack->Push(NewLogoInt(2));
  group.RunAsCommand(2);
  // With nobody addressed a command is no error: its two inputs are still consumed and one null is
  // left. A value call has no such way out and raises erNoActiveObj.
  EXPECT_EQ(gSeen.calls, 0);
  ASSERT_EQ(stack->count, 1);
  stack->PopNil();
  stack->Push(NewLogoInt(1));
  stack->Push(NewLogoInt(2));
  EXPECT_EQ(ErrorOf([&] { group.RunForValue(2); }), erNoActiveObj);
  stack->Clear();
}

TEST_F(GroupTest, AskObjectHoldsGroupCallsExceptExcludedCommands) {
  tNameCode create = InternName("create");
  acodes savedExcluded = Names().askExcludedCodes;
  // The list is global, so it is restored at the end. It has to be changed before the tAskObject
  // is built, because that is when the table of group calls is filled.
  Names().askExcludedCodes = {create};
  tTestObject control;
  control.table->Replace(new tObjVarParCommand(code, 3, tBoundMethod{&CommandRoutine, nullptr}));
  control.table->Replace(new tObjProcDesc(create, 0, tBoundMethod{&CommandRoutine, nullptr}));
  tAskObject ask(&control);
  EXPECT_EQ(ask.control, &control);
  ASSERT_NE(ask.table, nullptr);
  EXPECT_EQ(ask.table->Lookup(create), nullptr);
  // The control's own descriptor is replaced by a group call of the same name, which takes over
  // its varpar and defpar of 1 and 3.
  auto* group = dynamic_cast<tGrObjectProcDesc*>(ask.table->Lookup(code));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->varpar, 1);
  EXPECT_EQ(group->defpar, 3);
  EXPECT_EQ(group->funtype, etFun);
  EXPECT_EQ(group->flags, 0);
  Names().askExcludedCodes = savedExcluded;
}

// --- through the evaluator ---

namespace {

using evaltest::tEvalWorld;

class CmdEvalTest : public EvalTest {
 protected:
  void SetUp() override {
    // The evaluator's world has to exist before its table can be changed.
    EvalTest::SetUp();
    // The real output and stop descriptors in place of the support's own.
    W().Table()->Replace(new tOutput(InternName("output")));
    W().Table()->Replace(new tStop(InternName("stop")));
    gSeen = tSeen{};
  }
};

}  // namespace

TEST_F(CmdEvalTest, OutputAndStopThroughApplyEndTheProcedure) {
  // Here output runs through its descriptor inside apply. The exception has to end the whole
  // procedure, so the print line is never reached and 5 + 1 gives 6.
  W().Define("five", {}, "apply \"output [5]\r\nprint \"notreached");
  EXPECT_EQ(tEvalWorld::Eval("five + 1"), "6");
  W().Define("quit", {}, "applycommand \"stop []\r\nprint \"notreached");
  // RunCatching gives -1 when no error was raised, so stop counts as a normal end of the
  // procedure.
  EXPECT_EQ(tEvalWorld::RunCatching("quit"), -1);
  EXPECT_EQ(Printed(), "");
  // stop for a value: the procedure answers nothing.
  EXPECT_EQ(tEvalWorld::RunCatching("print quit"), erDidNotReport);
  // As statements the evaluator carries them out itself.
  W().Define("six", {}, "output 6");
  EXPECT_EQ(tEvalWorld::Eval("six"), "6");
  EXPECT_EQ(CurrentThreadState().valueStack->count, 0);
}

TEST_F(CmdEvalTest, GroupCallRunsOnTheAddressedObjects) {
  tNameCode greet = InternName("greet");
  tNameCode size = InternName("size");
  tTestObject objects[2];
  int tag[2] = {};
  for (int i = 0; i < 2; ++i) {
    objects[i].table->Replace(new tObjProcDesc(greet, 1, tBoundMethod{&CommandRoutine, &tag[i]}));
    objects[i].table->Replace(new tObjProcDesc(size, 0, tBoundMethod{&SumRoutine, &tag[i]}));
  }
  // The world's table holds group calls under the same names as the objects' commands, so a plain
  // Logo call is passed on to the objects in the ask list.
  W().Table()->Replace(new tGrObjectProcDesc(greet, 0, etFun, 0, 1));
  W().Table()->Replace(new tGrObjectProcDesc(size, 0, etFun, 0, 0));
  AskList* list = NewAskList(2);
  (*list)[0] = &objects[0];
  (*list)[1] = &objects[1];
  CurrentThreadState().askList = list;
  EXPECT_EQ(tEvalWorld::RunCatching("greet 2 + 3"), -1);
  EXPECT_EQ(gSeen.calls, 2);
  // The expression is worked out once, before the group call, and each object receives the result
  // 5.
  EXPECT_EQ(gSeen.inputs, (std::vector<int32_t>{5, 5}));
  EXPECT_EQ(gSeen.current, &objects[1]);
  EXPECT_EQ(CurrentThreadState().currentObject, W().world);
  EXPECT_EQ(tEvalWorld::Eval("size"), "0");
  // Two calls came from greet and one from size, which as a value call asked only the first
  // object. Its sum over no inputs is 0.
  EXPECT_EQ(gSeen.calls, 3);
  EXPECT_EQ(gSeen.current, &objects[0]);
  // Used as a statement, size still outputs its 0, and nothing takes it.
  EXPECT_EQ(tEvalWorld::RunCatching("size"), erWhatToDo);  // a value left over
  FreeAskList(CurrentThreadState().askList);
  EXPECT_EQ(tEvalWorld::RunCatching("print size"), erNoActiveObj);
  EXPECT_EQ(tEvalWorld::RunCatching("greet 1"), -1);  // nobody addressed: nothing happens
}

TEST_F(CmdEvalTest, PropertyReadAndWrittenAsAVariable) {
  tNameCode colour = InternName("colour");
  tTestObject object;
  object.vars[0] = tlogoobject::AddRef(NewLogoString("red"));
  tObjProcDesc getter(colour, 0, tBoundMethod{&GetProp, nullptr});
  tObjProcDesc setter(colour, 1, tBoundMethod{&SetProp, nullptr});
  W().globals->Replace(new tPseudoVarDesc(colour, 0, 7, &object, &getter, &setter));
  EXPECT_EQ(tEvalWorld::RunCatching("print thing \"colour"), -1);
  EXPECT_EQ(Printed(), "red\n");
  EXPECT_EQ(tEvalWorld::RunCatching("make \"colour \"blue"), -1);
  EXPECT_EQ(object.vars[0]->AsText(), "blue");
  EXPECT_EQ(tEvalWorld::RunCatching("print thing \"colour"), -1);
  // Printed text accumulates over the runs, so the earlier red is still there before blue.
  EXPECT_EQ(Printed(), "red\nblue\n");
  // The entry points to the object, getter and setter, which are local to this test, so it is
  // taken out of the globals before they are destroyed.
  W().globals->EraseIfPresent(colour);
}
