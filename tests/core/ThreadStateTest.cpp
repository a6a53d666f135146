/*
 * Checks the life of a thread's interpreter state: InitThreadState fills it, DoneThreadState
 * empties it, and in between PushWho, SaveWho and PopWho keep a stack of saved addressees. The
 * fixture installs a world whose main object is gWorld and sets up the state of the testing
 * thread; tests that end that state themselves set it up again before they return. Ownership is
 * checked through reference counts and through gEnded, the number of probes destroyed. Ask lists
 * are also tested alone, without any thread state.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/errors/Errors.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/services/WorldServices.h"
#include "core/tables/Locals.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"

namespace {

// A value that reports its end.
int gEnded = 0;
class tProbe : public tTabledObject {
 public:
  ~tProbe() override { ++gEnded; }
};

// Static, as other addressees in these tests are local variables: the state only points to its
// current objects and must not delete them.
tTabledObject gWorld;
// The world's main object is the first current object of every thread.
class tTestWorldModel : public tWorldServices {
 public:
  tlogoobject* MainWorld() override { return &gWorld; }
};
tTestWorldModel gModel;

// A mark to store, list and compare. Address 1 holds no object, so nothing reached from these
// tests may look inside it.
tLogoprocess* const kDummyProcess = reinterpret_cast<tLogoprocess*>(1);

class ThreadStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gEnded = 0;
    // Installed before InitThreadState, which takes the first current object from MainWorld.
    gWorldServices.Install(&gModel);
    InitThreadState(nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // The state ends first, while the world it was set up with is still installed.
    DoneThreadState();
    gWorldServices.Install(nullptr);
  }
};

}  // namespace

// SetUp passed null for all four parts. Init then makes its own locals table and value stack, but
// leaves the process and the ask list null.
TEST_F(ThreadStateTest, InitFillsEveryField) {
  ThreadState& s = CurrentThreadState();
  EXPECT_EQ(s.bodyNesting, 1);
  EXPECT_EQ(s.tailDescriptor, nullptr);
  EXPECT_EQ(s.assocWindow, nullptr);
  EXPECT_EQ(s.currentObject, &gWorld);
  EXPECT_EQ(s.contextTable, nullptr);
  ASSERT_NE(s.locals, nullptr);
  EXPECT_EQ(s.locals->depth, 0);  // a new table has no frame
  ASSERT_NE(s.valueStack, nullptr);
  EXPECT_EQ(s.valueStack->count, 0);
  EXPECT_EQ(s.valueStack->limit, 1000);
  EXPECT_EQ(s.outputSlot, nullptr);
  EXPECT_EQ(s.stopFlag, 0);
  EXPECT_EQ(s.testFlag, 2);  // iftrue before any test fails
  ASSERT_NE(s.outputException, nullptr);
  EXPECT_EQ(s.outputException->value, nullptr);
  EXPECT_EQ(s.repeatCounter, 0);
  EXPECT_EQ(s.procLevel, 0);
  EXPECT_EQ(s.callLevel, 0);
  EXPECT_EQ(s.process, nullptr);
  EXPECT_EQ(s.askList, nullptr);
  EXPECT_EQ(s.lastObject, nullptr);
  ASSERT_NE(s.whoStack, nullptr);
  EXPECT_EQ(s.whoStack->capacity, 100);
  EXPECT_EQ(s.whoStack->count, 0);
  EXPECT_EQ(s.errorRecorded, 0);
  EXPECT_TRUE(s.catchTags.empty());
  EXPECT_TRUE(s.errorMessage.empty());
  EXPECT_EQ(s.errorValue, nullptr);
  EXPECT_EQ(s.music.notInitialised, 1);
  EXPECT_EQ(s.music.stopEvent, nullptr);
  EXPECT_EQ(s.erasing, 0);
  EXPECT_EQ(s.depth, 0u);
  EXPECT_EQ(s.lockNesting, 0);
}

TEST_F(ThreadStateTest, GivenPartsAreTakenOver) {
  // Ends the state made by SetUp, so that the next Init starts from an empty record.
  DoneThreadState();
  // The process is in the process list until its thread state is done.
  AllThreads().AddProcess(kDummyProcess);
  // Counted with the process already listed, so the expected listed - 1 after teardown shows that
  // DoneThreadState took it off the list.
  const int32_t listed = AllThreads().Count();
  auto* locals = tLogoLocaltab::CreateWithFrame();
  auto* stack = new tLogoStack(10);
  AskList* ask = NewAskList(2);
  // From here on the state owns the locals, the stack and the ask list, and the test must not free
  // them.
  InitThreadState(kDummyProcess, locals, stack, ask);
  ThreadState& s = CurrentThreadState();
  EXPECT_EQ(s.locals, locals);
  EXPECT_EQ(s.valueStack, stack);
  EXPECT_EQ(s.askList, ask);
  EXPECT_EQ(s.process, kDummyProcess);
  EXPECT_TRUE(OnProcessThread());
  DoneThreadState();
  EXPECT_EQ(AllThreads().Count(), listed - 1);
  // The reference s stays usable after teardown, because the record belongs to the thread and is
  // emptied, not destroyed.
  EXPECT_EQ(s.process, nullptr);
  EXPECT_EQ(s.locals, nullptr);
  EXPECT_EQ(s.valueStack, nullptr);
  EXPECT_EQ(s.askList, nullptr);
  EXPECT_EQ(s.whoStack, nullptr);
  InitThreadState(nullptr, nullptr, nullptr, nullptr);
}

TEST_F(ThreadStateTest, TeardownReleasesWhatTheStateOwns) {
  ThreadState& s = CurrentThreadState();
  // Push takes a reference of its own, so a new value can be handed over as it is. The plain
  // pointer fields below take none, hence their explicit AddRef.
  s.valueStack->Push(new tProbe);
  s.valueStack->Push(new tProbe);
  s.errorValue = tlogoobject::AddRef(new tProbe);
  s.errorMessage = "x";
  s.catchTags.push_back("tag");
  // An output that nobody took: the slot holds a reference of its own.
  s.outputSlot = tlogoobject::AddRef(new tProbe);
  // A carrier value not taken.
  s.outputException->value = tlogoobject::AddRef(new tProbe);
  PushWho(&gWorld);
  s.askList = NewAskList(3);
  DoneThreadState();
  // Two probes from the value stack and one each from errorValue, outputSlot and the carrier.
  EXPECT_EQ(gEnded, 5);
  EXPECT_TRUE(s.errorMessage.empty());
  EXPECT_TRUE(s.catchTags.empty());
  EXPECT_EQ(s.errorValue, nullptr);
  EXPECT_EQ(s.outputException, nullptr);
  EXPECT_EQ(s.outputSlot, nullptr);
  DoneThreadState();  // a second teardown finds nothing to free
  InitThreadState(nullptr, nullptr, nullptr, nullptr);
}

TEST_F(ThreadStateTest, OutputSlotValueHeldElsewhereSurvivesTeardown) {
  ThreadState& s = CurrentThreadState();
  auto* held = tlogoobject::AddRef(new tProbe);
  // The count is now 2. Teardown gives back only the slot's reference, which leaves 1 and the
  // probe alive until the test releases it.
  s.outputSlot = tlogoobject::AddRef(held);
  DoneThreadState();
  EXPECT_EQ(gEnded, 0);
  EXPECT_EQ(held->RefCount(), 1);
  tlogoobject::Release(held);
  EXPECT_EQ(gEnded, 1);
  InitThreadState(nullptr, nullptr, nullptr, nullptr);
}

TEST_F(ThreadStateTest, EachThreadHasItsOwnRecord) {
  ThreadState* mine = &CurrentThreadState();
  EXPECT_EQ(mine, &CurrentThreadState());
  ThreadState* other = nullptr;
  uint8_t otherTest = 0;
  std::thread t([&] {
    // Kept only to compare addresses; the record must not be read through this pointer once the
    // thread has ended. The flag is copied out for the same reason.
    other = &CurrentThreadState();
    InitThreadState(kDummyProcess, nullptr, nullptr, nullptr);
    CurrentThreadState().testFlag = 1;
    CurrentThreadState().repeatCounter = 7;
    otherTest = CurrentThreadState().testFlag;
    DoneThreadState();
  });
  t.join();
  EXPECT_NE(other, mine);
  EXPECT_EQ(otherTest, 1);
  EXPECT_EQ(mine->testFlag, 2);
  EXPECT_EQ(mine->repeatCounter, 0);
}

// --- ask lists ---

TEST(AskListTest, Operations) {
  tTabledObject a, b;
  AskList* list = NewAskList(3);
  ASSERT_EQ(list->count, 3);
  EXPECT_TRUE(AskListIsEmpty(list));  // all entries nil
  (*list)[0] = &a;
  (*list)[1] = &b;
  (*list)[2] = &a;
  EXPECT_FALSE(AskListIsEmpty(list));

  AskList* copy = CopyAskList(list);
  ASSERT_NE(copy, list);
  EXPECT_EQ(copy->count, 3);
  EXPECT_EQ((*copy)[1], &b);

  // Every entry naming the object becomes null and the others keep their places, so the list stays
  // three long. The result tells whether an entry was found, which is why the same call fails the
  // second time.
  EXPECT_TRUE(AskListForget(list, &a));
  EXPECT_EQ((*list)[0], nullptr);
  EXPECT_EQ((*list)[1], &b);
  EXPECT_EQ((*list)[2], nullptr);
  EXPECT_FALSE(AskListForget(list, &a));
  EXPECT_EQ((*copy)[0], &a);  // the copy is separate
  EXPECT_TRUE(AskListForget(list, &b));
  EXPECT_TRUE(AskListIsEmpty(list));

  // The pointer is passed by reference and set to null, so freeing it again does nothing.
  FreeAskList(list);
  EXPECT_EQ(list, nullptr);
  FreeAskList(list);  // nil allowed
  FreeAskList(copy);

  EXPECT_EQ(CopyAskList(nullptr), nullptr);
  EXPECT_FALSE(AskListForget(nullptr, &a));
  EXPECT_TRUE(AskListIsEmpty(nullptr));
  AskList* empty = NewAskList(0);
  EXPECT_TRUE(AskListIsEmpty(empty));
  FreeAskList(empty);
  // A negative size is taken as 0, not as a huge unsigned length.
  AskList* negative = NewAskList(-5);
  EXPECT_EQ(negative->count, 0);
  FreeAskList(negative);
}

// --- addressee stack ---

TEST_F(ThreadStateTest, SaveWhoKeepsObjectAndClearsContext) {
  ThreadState& s = CurrentThreadState();
  tTabledObject other;
  // An invented address that is only stored and compared, never followed.
  auto* table = reinterpret_cast<tLogoTab*>(0x1000);
  AskList* ask = NewAskList(1);
  s.contextTable = table;
  s.askList = ask;
  // Saves the object, the context table and the ask list as one entry, then goes on with the same
  // object and the other two cleared. The ask list now belongs to that entry, so the state is free
  // to hold another.
  SaveWho();
  EXPECT_EQ(s.currentObject, &gWorld);
  EXPECT_EQ(s.contextTable, nullptr);
  EXPECT_EQ(s.askList, nullptr);
  PushWho(&other);
  EXPECT_EQ(s.currentObject, &other);
  s.askList = NewAskList(2);  // freed by the pop
  PopWho();
  EXPECT_EQ(s.currentObject, &gWorld);
  EXPECT_EQ(s.askList, nullptr);
  PopWho();
  EXPECT_EQ(s.currentObject, &gWorld);
  EXPECT_EQ(s.contextTable, table);
  EXPECT_EQ(s.askList, ask);  // ownership came back
  EXPECT_EQ(s.whoStack->count, 0);
}

TEST_F(ThreadStateTest, ThousandLevelsThenDeepAsk) {
  ThreadState& s = CurrentThreadState();
  tTabledObject objects[2];
  WhoStack* location = s.whoStack;
  // The capacity starts at 100 and has to grow on the way to 1000. Objects alternate, so each pop
  // can be seen to restore the right one; the last push, with i at 999, leaves objects[1] current.
  for (int i = 0; i < kWhoStackLimit; ++i) PushWho(&objects[i % 2]);
  EXPECT_EQ(s.whoStack->count, 1000);
  EXPECT_EQ(s.whoStack->capacity, 1000);
  EXPECT_EQ(s.whoStack, location);  // grows in place: the published location stays valid
  try {
    // Push number 1001 is refused before anything changes, so the stack and the current object
    // stay usable after the error.
    PushWho(&gWorld);
    FAIL() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erDeepAsk);
  }
  EXPECT_EQ(s.whoStack->count, 1000);  // unchanged
  EXPECT_EQ(s.currentObject, &objects[1]);
  // Before each pop the current object is the one pushed at step i; after the last pop gWorld is
  // back.
  for (int i = kWhoStackLimit - 1; i >= 0; --i) {
    EXPECT_EQ(s.currentObject, &objects[i % 2]);
    PopWho();
  }
  EXPECT_EQ(s.currentObject, &gWorld);
}

TEST_F(ThreadStateTest, PopOfEmptyStackIsInternalError) {
  try {
    PopWho();
    FAIL() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erInternPopWho);
  }
}

TEST_F(ThreadStateTest, DestroyedAddresseeEndsProcessOnPopNamingIt) {
  ThreadState& s = CurrentThreadState();
  tTabledObject caller, target;
  s.currentObject = &caller;
  s.process = kDummyProcess;
  // The object saved in entry 0 is the caller, which was current until now; target only becomes
  // the current one.
  PushWho(&target);
  // The process list clears the saved context when the caller object goes.
  WhoStackForget(s.whoStack, &caller, 77);
  // The saved caller is now null and its entry carries 77 as the name. With a process set, the pop
  // copies the name to vanishedAddressee and throws, since the process has no object to go on
  // with.
  EXPECT_THROW(PopWho(), eTerminateException);
  EXPECT_EQ(s.whoStack->count, 0);  // popped all the same
  EXPECT_EQ(s.currentObject, nullptr);
  EXPECT_EQ(s.vanishedAddressee, 77u);  // the process's end reports it
  // Cleared so that the check for 0 at the end is not met by this 77.
  s.vanishedAddressee = 0;
  // A context pushed again in the same slot has forgotten the name.
  s.currentObject = &caller;
  PushWho(&target);
  EXPECT_EQ(s.whoStack->entries[0].vanished, 0u);
  // This time the saved caller is intact, so the pop does not throw although the process is still
  // set.
  PopWho();
  // On the GUI thread the nil object is simply restored.
  s.process = nullptr;
  s.currentObject = &caller;
  PushWho(&target);
  WhoStackForget(s.whoStack, &caller, 77);
  EXPECT_NO_THROW(PopWho());
  EXPECT_EQ(s.currentObject, nullptr);
  EXPECT_EQ(s.vanishedAddressee, 0u);
}

TEST_F(ThreadStateTest, ForgetClearsSavedAskListEntriesOfOtherObjects) {
  ThreadState& s = CurrentThreadState();
  tTabledObject a, b;
  s.askList = NewAskList(2);
  (*s.askList)[0] = &a;
  (*s.askList)[1] = &b;
  // Moves the ask list into the saved entry, where WhoStackForget has to find it. The saved object
  // is gWorld and not a, so it stays, and only the entry for a comes back null.
  SaveWho();
  WhoStackForget(s.whoStack, &a, 5);
  PopWho();
  EXPECT_EQ(s.currentObject, &gWorld);
  EXPECT_EQ((*s.askList)[0], nullptr);
  EXPECT_EQ((*s.askList)[1], &b);
}

TEST_F(ThreadStateTest, WithPushedWhoPopsOnError) {
  ThreadState& s = CurrentThreadState();
  tTabledObject target;
  // The pushed object must be taken off again while the error passes through, and the error itself
  // must still reach the caller.
  EXPECT_THROW(WithPushedWho(&target,
                             [&] {
                               EXPECT_EQ(s.currentObject, &target);
                               RaiseCode(erUser);
                             }),
               eLogoException);
  EXPECT_EQ(s.currentObject, &gWorld);
  EXPECT_EQ(s.whoStack->count, 0);
}

// --- output carrier ---

TEST_F(ThreadStateTest, OutputCarrierIsReusedAndHandsItsValueOver) {
  ThreadState& s = CurrentThreadState();
  eOutputException* carrier = s.outputException;
  auto* value = tlogoobject::AddRef(new tProbe);  // the caller's reference goes to the carrier
  try {
    RaiseOutput(value);
    FAIL() << "no exception";
  } catch (eOutputException* e) {
    EXPECT_EQ(e, carrier);
    tlogoobject* v = TakeOutputValue(e);
    EXPECT_EQ(v, value);
    // The reference was moved, not added to: the carrier is empty, and the single Release below
    // ends the probe.
    EXPECT_EQ(v->RefCount(), 1);
    EXPECT_EQ(e->value, nullptr);
    tlogoobject::Release(v);
  }
  EXPECT_EQ(gEnded, 1);
  try {
    RaiseOutput(nullptr);  // stop
  } catch (eOutputException* e) {
    EXPECT_EQ(e, carrier);
    EXPECT_EQ(TakeOutputValue(e), nullptr);
  }
  EXPECT_EQ(s.outputException, carrier);
}
