#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/names/NameCodes.h"
#include "core/processes/ThreadState.h"
#include "core/tables/Locals.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "tests/core/CoreTestSupport.h"

namespace {

int gEnded = 0;
class tProbe : public tTabledObject {
 public:
  ~tProbe() override { ++gEnded; }
};

class LocalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gEnded = 0;
    FreeNameCodes();
    a = InternName("a");
    b = InternName("b");
    n = InternName("n");
    x = InternName("x");
    InitThreadState(nullptr, nullptr, nullptr, nullptr);
    globals_ = std::make_unique<tLogoGlobalVarTab>(nullptr);
    GlobalVariables().globalVarTab = globals_.get();
    locals = CurrentThreadState().locals;
    stack = CurrentThreadState().valueStack;
  }
  void TearDown() override {
    DoneThreadState();
    GlobalVariables().globalVarTab = nullptr;
    globals_.reset();
    FreeNameCodes();
  }

  // A procedure call: the inputs go on the value stack, first deepest, then the frame opens.
  void Call(const std::vector<tNameCode>& params, const std::vector<int32_t>& inputs) {
    for (int32_t v : inputs) stack->Push(NewLogoInt(v));
    locals->PushFrame(params.data(), int32_t(params.size()));
  }
  int32_t Int(tNameCode code) { return locals->Thing(code)->AsInteger(); }

  tNameCode a = 0, b = 0, n = 0, x = 0;
  tLogoLocaltab* locals = nullptr;
  tLogoStack* stack = nullptr;
  std::unique_ptr<tLogoGlobalVarTab> globals_;
};

}  // namespace

TEST_F(LocalsTest, ParametersBindInOrderAndShadowTheGlobal) {
  globals_->Make(a, NewLogoInt(100), 0);
  Call({a, b}, {1, 2});
  EXPECT_EQ(stack->count, 0);  // the inputs left the stack
  EXPECT_EQ(Int(a), 1);
  EXPECT_EQ(Int(b), 2);
  EXPECT_EQ(locals->depth, 3);
  EXPECT_EQ(locals->frameCount, 2);
  locals->PopFrame();
  EXPECT_FALSE(locals->Contains(a));
  EXPECT_FALSE(locals->Contains(b));
  EXPECT_EQ(Int(a), 100);  // the global again
  EXPECT_EQ(locals->depth, 0);
  EXPECT_EQ(locals->frameCount, 0);
}

TEST_F(LocalsTest, MakeAssignsTheCallersBindingNotTheGlobal) {
  globals_->Make(x, NewLogoInt(5), 0);
  Call({x}, {1});                     // caller binds x
  Call({a}, {9});                     // callee
  locals->Make(x, NewLogoInt(2), 0);  // make "x 2 in the callee
  EXPECT_EQ(Int(x), 2);
  locals->PopFrame();
  EXPECT_EQ(Int(x), 2);  // the caller sees its binding changed
  locals->PopFrame();
  EXPECT_EQ(Int(x), 5);  // the global is as it was
}

TEST_F(LocalsTest, MakeOfUnboundNameCreatesGlobal) {
  Call({a}, {1});
  EXPECT_FALSE(locals->Make(x, NewLogoInt(3), 0));
  EXPECT_FALSE(locals->Contains(x));
  EXPECT_TRUE(globals_->Contains(x));
  locals->PopFrame();
  EXPECT_EQ(Int(x), 3);
  EXPECT_TRUE(locals->Make(x, NewLogoInt(4), 0) == false);
  EXPECT_EQ(globals_->Thing(x)->AsInteger(), 4);
}

TEST_F(LocalsTest, LocalWithoutValueHidesTheGlobal) {
  globals_->Make(x, NewLogoInt(5), 0);
  Call({}, {});
  locals->DeclareLocal(x, nullptr);
  EXPECT_EQ(ErrorOf([&] { locals->Thing(x); }), erNoVal);
  locals->PopFrame();
  EXPECT_EQ(Int(x), 5);
  // Neither local nor global.
  EXPECT_EQ(ErrorOf([&] { locals->Thing(b); }), erNoVal);
}

TEST_F(LocalsTest, LetAssignsInOwnFrameAndShadowsCallersFrame) {
  Call({x}, {1});                               // caller
  Call({}, {});                                 // callee
  locals->SetOrDeclareLocal(x, NewLogoInt(2));  // a new local of the callee
  EXPECT_EQ(Int(x), 2);
  EXPECT_EQ(locals->frameCount, 1);
  locals->SetOrDeclareLocal(x, NewLogoInt(3));  // the same local again
  EXPECT_EQ(Int(x), 3);
  EXPECT_EQ(locals->frameCount, 1);
  locals->PopFrame();
  EXPECT_EQ(Int(x), 1);
  locals->PopFrame();
}

TEST_F(LocalsTest, DeclareWithoutFrameIsWrongPlace) {
  EXPECT_EQ(ErrorOf([&] { locals->DeclareLocal(x, nullptr); }), erWrongPlace);
  tRefHolder one(NewLogoInt(1));
  EXPECT_EQ(ErrorOf([&] { locals->SetOrDeclareLocal(x, one.get()); }), erWrongPlace);
  EXPECT_FALSE(locals->Contains(x));
  std::unique_ptr<tLogoLocaltab> withFrame(tLogoLocaltab::CreateWithFrame());
  withFrame->DeclareLocal(x, NewLogoInt(1));
  EXPECT_EQ(withFrame->Thing(x)->AsInteger(), 1);
}

TEST_F(LocalsTest, EraseWhileBoundKeepsBindingWithoutValueAndTheGlobal) {
  globals_->Make(x, NewLogoInt(5), 0);
  Call({x}, {1});
  locals->EraseVar(x);
  EXPECT_TRUE(locals->Contains(x));
  EXPECT_EQ(ErrorOf([&] { locals->Thing(x); }), erNoVal);
  locals->PopFrame();
  EXPECT_EQ(Int(x), 5);
  locals->EraseVar(x);  // now the global goes
  EXPECT_FALSE(globals_->Contains(x));
  EXPECT_EQ(ErrorOf([&] { locals->EraseVar(x); }), erNoVal);
}

TEST_F(LocalsTest, RecursionSeesOnlyTheInnermostBinding) {
  for (int32_t level = 1; level <= 3; ++level) {
    Call({n}, {level});
    EXPECT_EQ(Int(n), level);
  }
  for (int32_t level = 3; level >= 1; --level) {
    EXPECT_EQ(Int(n), level);
    locals->PopFrame();
  }
  EXPECT_FALSE(locals->Contains(n));
}

TEST_F(LocalsTest, StacksDoubleWhenFull) {
  Call({}, {});  // the marker is slot 1
  EXPECT_EQ(locals->capacity, 128);
  std::vector<tNameCode> codes;
  for (int i = 0; i < 600; ++i) codes.push_back(InternName("v" + std::to_string(i)));
  for (int i = 0; i < 127; ++i) locals->DeclareLocal(codes[size_t(i)], nullptr);
  EXPECT_EQ(locals->depth, 128);
  EXPECT_EQ(locals->capacity, 128);
  locals->DeclareLocal(codes[127], nullptr);  // the 129th slot
  EXPECT_EQ(locals->capacity, 256);
  for (int i = 128; i < 255; ++i) locals->DeclareLocal(codes[size_t(i)], nullptr);
  EXPECT_EQ(locals->depth, 256);
  EXPECT_EQ(locals->capacity, 256);
  locals->DeclareLocal(codes[255], NewLogoInt(7));  // the 257th
  EXPECT_EQ(locals->capacity, 512);
  EXPECT_EQ(Int(codes[255]), 7);
  locals->PopFrame();
  EXPECT_EQ(locals->depth, 0);
  EXPECT_FALSE(locals->Contains(codes[0]));
}

TEST_F(LocalsTest, DeclaringTwiceInOneFrameUndoesInReverse) {
  globals_->Make(x, NewLogoInt(5), 0);
  Call({x}, {1});
  Call({}, {});
  locals->DeclareLocal(x, NewLogoInt(2));
  locals->DeclareLocal(x, NewLogoInt(3));
  EXPECT_EQ(Int(x), 3);
  locals->PopFrame();
  EXPECT_EQ(Int(x), 1);
  locals->PopFrame();
  EXPECT_EQ(Int(x), 5);
}

TEST_F(LocalsTest, UndoLocalPopsTopSlotOrLeavesHole) {
  Call({x}, {1});
  Call({}, {});
  locals->DeclareLocal(x, NewLogoInt(2));
  locals->DeclareLocal(a, NewLogoInt(3));
  // x is not the topmost slot: it becomes a hole, the caller's x is back.
  locals->UndoLocal(x);
  EXPECT_EQ(Int(x), 1);
  EXPECT_EQ(locals->frameCount, 2);
  EXPECT_EQ(locals->slots[locals->depth - 2].name, 0u);
  // a is topmost: its slot goes.
  locals->UndoLocal(a);
  EXPECT_FALSE(locals->Contains(a));
  EXPECT_EQ(locals->frameCount, 1);
  locals->UndoLocal(b);  // not bound by this frame: nothing
  locals->PopFrame();    // skips the hole
  EXPECT_EQ(Int(x), 1);
  locals->PopFrame();
  EXPECT_FALSE(locals->Contains(x));
}

TEST_F(LocalsTest, TailCallChainRebindsInOneFrame) {
  globals_->Make(b, NewLogoInt(50), 0);
  for (bool callPath : {false, true}) {
    SCOPED_TRACE(callPath ? "the call path's own" : "general");
    auto rebind = [&](tNameCode code) {
      if (callPath)
        locals->RebindCallFrame(CurrentThreadState(), *stack, &code, 1);
      else
        locals->RebindFrame(&code, 1);
    };
    Call({n}, {1});
    int32_t depthOfChain = locals->depth;
    for (int32_t i = 2; i <= 100; ++i) {
      stack->Push(NewLogoInt(i));
      rebind(n);
      EXPECT_EQ(Int(n), i);
    }
    EXPECT_EQ(locals->depth, depthOfChain);  // constant frame depth
    // Another procedure of the chain binds a new name in the same frame.
    stack->Push(NewLogoInt(7));
    rebind(b);
    EXPECT_EQ(Int(b), 7);
    EXPECT_EQ(locals->depth, depthOfChain + 1);
    // A name the frame binds below the top slot is found there too.
    stack->Push(NewLogoInt(8));
    rebind(n);
    EXPECT_EQ(Int(n), 8);
    EXPECT_EQ(locals->depth, depthOfChain + 1);
    locals->PopFrame();  // both come back together
    EXPECT_FALSE(locals->Contains(n));
    EXPECT_EQ(Int(b), 50);
    EXPECT_EQ(stack->count, 0);
    // A name only an outer frame binds is shadowed in this one, never reassigned there.
    Call({b}, {40});
    Call({n}, {1});
    depthOfChain = locals->depth;
    stack->Push(NewLogoInt(9));
    rebind(b);
    EXPECT_EQ(Int(b), 9);
    EXPECT_EQ(locals->depth, depthOfChain + 1);
    locals->PopFrame();
    EXPECT_EQ(Int(b), 40);
    locals->PopFrame();
    EXPECT_EQ(Int(b), 50);
  }
}

TEST_F(LocalsTest, ValuesAreReleasedWhenBindingsEnd) {
  auto* outer = new tProbe;
  auto* inner = new tProbe;
  stack->Push(outer);
  locals->PushFrame(&x, 1);
  stack->Push(inner);
  locals->PushFrame(&x, 1);
  EXPECT_EQ(outer->RefCount(), 1);  // held by the save stack
  EXPECT_EQ(inner->RefCount(), 1);  // held by the entry
  locals->PopFrame();
  EXPECT_EQ(gEnded, 1);  // inner
  EXPECT_EQ(locals->Thing(x), outer);
  locals->PopFrame();
  EXPECT_EQ(gEnded, 2);
}

TEST_F(LocalsTest, DestroyingTheTablePutsEveryBindingBackAndReleases) {
  auto* table = tLogoLocaltab::CreateWithFrame();
  CurrentThreadState().locals = table;
  auto* outside = new tProbe;
  table->DeclareLocal(x, outside);
  stack->Push(new tProbe);
  table->PushFrame(&x, 1);
  stack->Push(new tProbe);
  table->PushFrame(&a, 1);
  CurrentThreadState().locals = locals;
  delete table;
  EXPECT_EQ(gEnded, 3);
}

TEST_F(LocalsTest, FailedFrameOpeningClosesTheFrame) {
  globals_->Make(a, NewLogoInt(5), 0);
  Call({x}, {1});
  int32_t before = locals->depth;
  stack->Push(NewLogoInt(2));  // one input for two parameters
  tNameCode params[2] = {a, b};
  EXPECT_THROW(locals->PushFrame(params, 2), eLogoException);
  EXPECT_EQ(locals->depth, before);
  EXPECT_EQ(locals->frameCount, 1);
  EXPECT_FALSE(locals->Contains(a) && locals->Contains(b));
  EXPECT_EQ(Int(a), 5);
  EXPECT_EQ(Int(x), 1);
}

TEST_F(LocalsTest, BindingErasedFromTheTableComesBackAtPop) {
  Call({x}, {1});
  Call({x}, {2});
  locals->EraseIfPresent(x);  // the entry itself goes while the frame is open
  locals->PopFrame();
  EXPECT_EQ(Int(x), 1);
  locals->PopFrame();
  EXPECT_FALSE(locals->Contains(x));
}

TEST_F(LocalsTest, SnapshotSeesValuesAtLaunchOnly) {
  Call({x}, {1});
  globals_->Make(a, NewLogoInt(9), 0);
  std::unique_ptr<tLogoLocaltab> launched(tLogoLocaltab::SnapshotLocals(locals));
  EXPECT_EQ(launched->depth, 1);  // one empty frame
  EXPECT_EQ(launched->Thing(x)->AsInteger(), 1);
  locals->Make(x, NewLogoInt(2), 0);  // the launcher changes its variable
  EXPECT_EQ(launched->Thing(x)->AsInteger(), 1);
  launched->Make(x, NewLogoInt(3), 0);  // the launched process changes its copy
  EXPECT_EQ(Int(x), 2);
  launched->DeclareLocal(b, NewLogoInt(4));       // declarable at once
  EXPECT_EQ(launched->Thing(a)->AsInteger(), 9);  // globals are shared
  locals->PopFrame();
  EXPECT_EQ(launched->Thing(x)->AsInteger(), 3);  // the copy outlives the launcher's frame
}

TEST_F(LocalsTest, WithoutGlobalTableUnboundNamesFail) {
  GlobalVariables().globalVarTab = nullptr;
  EXPECT_EQ(ErrorOf([&] { locals->Thing(x); }), erNoVal);
  tRefHolder one(NewLogoInt(1));
  EXPECT_EQ(ErrorOf([&] { locals->Make(x, one.get(), 0); }), erNoVal);
  GlobalVariables().globalVarTab = globals_.get();
}

namespace {
// Acts as a Logo process thread (value pools in use) for one scope.
struct tPoolScope {
  tPoolScope() {
    CurrentThreadState().process = reinterpret_cast<tLogoprocess*>(1);
    FillValuePools();
  }
  ~tPoolScope() { CurrentThreadState().process = nullptr; }
};
}  // namespace

// The ways a frame opens or a tail call rebinds: the general ones and the call path's own.
struct tBindForm {
  const char* name;
  bool tail;
  bool callPath;
};
constexpr tBindForm kBindForms[] = {
    {"pushed", false, false},
    {"rebound", true, false},
    {"pushed by a call", false, true},
    {"rebound by a tail call", true, true},
};

void BindOne(tLogoLocaltab* locals, tLogoStack* stack, const tBindForm& form, tNameCode code) {
  if (form.callPath && form.tail)
    locals->RebindCallFrame(CurrentThreadState(), *stack, &code, 1);
  else if (form.callPath)
    locals->PushCallFrame(*stack, &code, 1);
  else if (form.tail)
    locals->RebindFrame(&code, 1);
  else
    locals->PushFrame(&code, 1);
}

TEST_F(LocalsTest, PoolBornInputOnlyTheStackHoldsIsTakenOver) {
  tPoolScope pools;
  for (const tBindForm& form : kBindForms) {
    SCOPED_TRACE(form.name);
    const bool tail = form.tail;
    const int32_t freeBefore = gWordBoxes.freeInts;
    if (tail) Call({n}, {0});  // the replaced value goes back to its pool at the rebind
    tLogoInt* input = NewLogoInt(7);
    ASSERT_EQ(input->poolBorn, 1);
    stack->Push(input);
    BindOne(locals, stack, form, n);
    EXPECT_EQ(locals->Thing(n), input);  // no copy
    EXPECT_EQ(input->RefCount(), 1);
    EXPECT_EQ(gWordBoxes.freeInts, freeBefore - 1);
    // make "n :n + 1 changes the binding's own value in place.
    {
      tRefHolder sum(NewLogoInt(8));  // as the stack holds it
      locals->Make(n, sum.get(), 0);
    }
    EXPECT_EQ(locals->Thing(n), input);
    EXPECT_EQ(Int(n), 8);
    if (form.callPath)
      locals->PopCallFrame(CurrentThreadState());
    else
      locals->PopFrame();
    EXPECT_EQ(gWordBoxes.freeInts, freeBefore);  // back in its pool
    EXPECT_FALSE(locals->Contains(n));
  }
}

// A pool-born input held elsewhere as well: the general ways bind its copy; a call frame's
// bindings share it. Either way a change of the binding leaves the other holder's value.
TEST_F(LocalsTest, PoolBornInputHeldElsewhereKeepsItsValue) {
  tPoolScope pools;
  for (const tBindForm& form : kBindForms) {
    SCOPED_TRACE(form.name);
    if (form.tail) Call({n}, {0});
    tRefHolder other(NewLogoInt(7));  // as a list cell or the caller's binding holds it
    stack->Push(other.get());
    BindOne(locals, stack, form, n);
    tlogoobject* bound = locals->Thing(n);
    if (form.callPath) {
      EXPECT_EQ(bound, other.get());
      EXPECT_EQ(other.get()->RefCount(), 2);
    } else {
      EXPECT_NE(bound, other.get());
      EXPECT_EQ(bound->poolBorn, 0);
      EXPECT_EQ(other.get()->RefCount(), 1);
    }
    {
      tRefHolder sum(NewLogoInt(8));
      locals->Make(n, sum.get(), 0);
    }
    EXPECT_EQ(Int(n), 8);
    EXPECT_EQ(other.get()->AsInteger(), 7);  // the other holder's value stays
    EXPECT_EQ(other.get()->RefCount(), 1);
    locals->PopFrame();
    EXPECT_EQ(other.get()->AsInteger(), 7);
    EXPECT_EQ(other.get()->RefCount(), 1);
  }
}

TEST_F(LocalsTest, SnapshotCopiesATakenOverInput) {
  tPoolScope pools;
  tLogoInt* input = NewLogoInt(5);
  stack->Push(input);
  locals->PushFrame(&n, 1);
  std::unique_ptr<tLogoLocaltab> launched(tLogoLocaltab::SnapshotLocals(locals));
  tlogoobject* seen = launched->Thing(n);
  EXPECT_NE(seen, input);  // another thread never shares a pool value
  EXPECT_EQ(seen->poolBorn, 0);
  EXPECT_EQ(seen->AsInteger(), 5);
  {
    tRefHolder six(NewLogoInt(6));
    locals->Make(n, six.get(), 0);
  }
  EXPECT_EQ(launched->Thing(n)->AsInteger(), 5);
  locals->PopFrame();
  launched.reset();
}

TEST_F(LocalsTest, FramesDeeperThanTheStacksGrowAtOnce) {
  // Every parameter of a frame finds room before the first binds.
  std::vector<tNameCode> params;
  std::vector<int32_t> inputs;
  for (int32_t i = 0; i < 300; ++i) {
    params.push_back(InternName("p" + std::to_string(i)));
    inputs.push_back(i);
  }
  Call(params, inputs);
  EXPECT_GE(locals->capacity, 301);
  EXPECT_EQ(locals->frameCount, 300);
  for (int32_t i = 0; i < 300; i += 37) EXPECT_EQ(Int(params[i]), i);
  locals->PopFrame();
  EXPECT_EQ(locals->depth, 0);
  for (tNameCode p : params) EXPECT_FALSE(locals->Contains(p));
}

TEST_F(LocalsTest, MakeOfAGlobalFromAFrameAssignsAsTheGlobalTableDoes) {
  tPoolScope pools;
  {
    tRefHolder one(NewLogoInt(1));  // a pool-born value the global copies
    globals_->Make(x, one.get(), 0);
  }
  auto* entry = static_cast<tLogoVarDesc*>(globals_->Lookup(x));
  entry->flags |= kDoNotSaveNow;
  tlogoobject* held = entry->value;
  Call({a}, {0});
  {
    tRefHolder sum(NewLogoInt(2));  // a pool-born result, as the stack holds it
    EXPECT_FALSE(locals->Make(x, sum.get(), kBuried));
  }
  EXPECT_EQ(entry->value, held);  // taken over in place
  EXPECT_EQ(Int(x), 2);
  EXPECT_EQ(entry->flags & kDoNotSaveNow, 0);
  EXPECT_NE(entry->flags & kBuried, 0);
  {
    tRefHolder other(NewLogoInt(3));
    tRefHolder keep(entry->value);  // held twice: replaced, not changed
    locals->Make(x, other.get(), 0);
    EXPECT_EQ(keep.get()->AsInteger(), 2);
  }
  EXPECT_EQ(Int(x), 3);
  EXPECT_EQ(globals_->Thing(x)->poolBorn, 0);  // the global keeps a copy of its own
  locals->PopFrame();
}

TEST_F(LocalsTest, TailCallRebindsANameWhoseEntryWentWhileBound) {
  globals_->Make(n, NewLogoInt(40), 0);
  Call({n}, {1});
  locals->EraseIfPresent(n);  // the global shows through until the rebind
  EXPECT_EQ(Int(n), 40);
  stack->Push(NewLogoInt(2));
  locals->RebindFrame(&n, 1);
  EXPECT_EQ(Int(n), 2);
  EXPECT_EQ(stack->count, 0);
  locals->PopFrame();
  EXPECT_FALSE(locals->Contains(n));
  EXPECT_EQ(Int(n), 40);
}

TEST_F(LocalsTest, EndingAFrameReturnsItsPooledValuesOnlyAsTheirOwnEndWould) {
  FillValuePools();
  const int32_t active = gWordBoxes.active;
  // The value is bound over an outer binding of the name, which comes back when it ends.
  auto bindAndPop = [&](tlogoobject* v) {
    stack->Push(NewLogoIntUnpooled(0));
    locals->PushFrame(&n, 1);
    stack->Push(v);
    locals->PushFrame(&n, 1);
    locals->PopFrame();
    EXPECT_EQ(Int(n), 0);
    locals->PopFrame();
  };
  {
    // On a process thread: back in its pool without its printed form.
    tPoolScope pools;
    tLogoInt* i = NewLogoInt(41);
    EXPECT_EQ(i->AsText(), "41");
    bindAndPop(i);
    EXPECT_EQ(gWordBoxes.freeInts, 100);
    EXPECT_EQ(gWordBoxes.ints[99], i);
    EXPECT_EQ(i->printedValid(), false);
    tLogoBool* t = NewLogoBool(true);
    bindAndPop(t);
    EXPECT_EQ(gWordBoxes.freeBools, 100);
    EXPECT_EQ(gWordBoxes.bools[99], t);
    {
      // With room in the pool, a value not pool-born is ended all the same.
      tRefHolder again(NewLogoInt(5));
      EXPECT_EQ(again.get(), i);
      EXPECT_EQ(again.get()->AsText(), "5");
      bindAndPop(NewLogoIntUnpooled(3));
      EXPECT_EQ(gWordBoxes.freeInts, 99);
      EXPECT_EQ(gWordBoxes.active, active);
    }
    // The pool full: ended.
    tLogoInt* extra = new tLogoInt(9);
    extra->poolBorn = 1;
    bindAndPop(extra);
    EXPECT_EQ(gWordBoxes.freeInts, 100);
    EXPECT_EQ(gWordBoxes.active, active);
  }
  // Taken on a process thread, ended on another: freed, the pool untouched.
  tLogoInt* i;
  {
    tPoolScope pools;
    i = NewLogoInt(2);
  }
  bindAndPop(i);
  EXPECT_EQ(gWordBoxes.freeInts, 99);
  EXPECT_EQ(gWordBoxes.active, active - 1);
  FillValuePools();
}

// Entries whose binding ended where the name had none: kept ready outside the table.

namespace {

// Every cell and link of the table, as the listings and the process snapshots walk them.
int32_t EntriesSeen(const tLogoLocaltab* table) {
  int32_t seen = 0;
  for (int64_t i = 0; i < table->CellCount(); ++i)
    if (table->At(i)) ++seen;
  int32_t linked = 0;
  for (const tTabDesc* e = table->head; e; e = e->next) ++linked;
  EXPECT_EQ(linked, seen);
  EXPECT_EQ(table->entryCount, seen);
  return seen;
}

}  // namespace

TEST_F(LocalsTest, ANameUnboundByEitherEndOfAFrameIsNoEntryAgain) {
  globals_->Make(x, NewLogoInt(100), 0);
  // The call's own close and the general one.
  const std::vector<std::function<void()>> closes = {
      [&] { locals->PopCallFrame(CurrentThreadState()); }, [&] { locals->PopFrame(); }};
  for (size_t k = 0; k < closes.size(); ++k) {
    SCOPED_TRACE(k);
    for (int round = 0; round < 3; ++round) {
      Call({x}, {round});
      EXPECT_EQ(Int(x), round);
      EXPECT_EQ(EntriesSeen(locals), 1);
      EXPECT_EQ(locals->readyCount, 0);  // the kept entry took the name again
      closes[k]();
      EXPECT_EQ(locals->Lookup(x), nullptr);
      EXPECT_FALSE(locals->Contains(x));
      EXPECT_EQ(EntriesSeen(locals), 0);
      EXPECT_EQ(locals->head, nullptr);
      EXPECT_EQ(locals->tail, nullptr);
      EXPECT_EQ(locals->readyCount, 1);
      EXPECT_EQ(Int(x), 100);  // the global again
      EXPECT_EQ(locals->depth, 0);
    }
  }
}

TEST_F(LocalsTest, QueriesDoNotSeeAnUnboundName) {
  Call({x}, {1});
  locals->PopFrame();
  ASSERT_EQ(locals->readyCount, 1);
  EXPECT_EQ(ErrorOf([&] { locals->Thing(x); }), erNoVal);  // neither local nor global
  EXPECT_EQ(locals->ValueOrNil(x), nullptr);
  EXPECT_EQ(locals->FindOrNil(x), nullptr);
  EXPECT_EQ(ErrorOf([&] { locals->EraseVar(x); }), erNoVal);  // no local to empty
  {
    tRefHolder offered(NewLogoInt(3));
    EXPECT_EQ(locals->MakeTakeOver(x, offered.get()), nullptr);
  }
  {
    tRefHolder probe(NewLogoInt(4));
    EXPECT_FALSE(locals->Make(x, probe.get(), 0));  // makes the global
  }
  EXPECT_TRUE(globals_->Contains(x));
  EXPECT_FALSE(locals->Contains(x));
  locals->MakeIfChanged(x, NewLogoInt(6));
  EXPECT_EQ(globals_->Thing(x)->AsInteger(), 6);
  EXPECT_FALSE(locals->Contains(x));
  std::unique_ptr<tLogoLocaltab> launched(tLogoLocaltab::SnapshotLocals(locals));
  EXPECT_EQ(EntriesSeen(launched.get()), 0);
  EXPECT_EQ(launched->readyCount, 0);
  EXPECT_EQ(launched->Thing(x)->AsInteger(), 6);
  // A frame opened afterwards does not bind it either.
  Call({}, {});
  EXPECT_FALSE(locals->BoundInFrame(x));
  locals->UndoLocal(x);  // changes nothing
  EXPECT_EQ(locals->readyCount, 1);
  locals->PopFrame();
}

TEST_F(LocalsTest, AGlobalMadeWhileTheNameWasBoundStaysGlobal) {
  Call({x}, {1});
  globals_->Make(x, NewLogoInt(7), 0);  // made beside the binding, not through it
  EXPECT_FALSE(locals->Make(a, NewLogoInt(8), 0));
  EXPECT_EQ(Int(x), 1);
  locals->PopCallFrame(CurrentThreadState());
  EXPECT_EQ(Int(x), 7);
  EXPECT_EQ(Int(a), 8);
  EXPECT_FALSE(locals->Contains(a));
  // The next binding of the name shadows it again and gives it back.
  Call({x}, {2});
  EXPECT_EQ(Int(x), 2);
  locals->PopCallFrame(CurrentThreadState());
  EXPECT_EQ(Int(x), 7);
  EXPECT_EQ(globals_->Thing(x)->AsInteger(), 7);
}

TEST_F(LocalsTest, KeptEntriesAreBounded) {
  const int32_t count = 3 * tLogoLocaltab::kReadyLimit;
  std::vector<tNameCode> names;
  for (int32_t i = 0; i < count; ++i) names.push_back(InternName("p" + std::to_string(i)));
  std::vector<int32_t> inputs(count, 5);
  for (int round = 0; round < 2; ++round) {
    Call(names, inputs);
    EXPECT_EQ(EntriesSeen(locals), count);
    EXPECT_EQ(locals->readyCount, 0);
    locals->PopCallFrame(CurrentThreadState());
    EXPECT_EQ(locals->readyCount, tLogoLocaltab::kReadyLimit);
    EXPECT_EQ(EntriesSeen(locals), 0);
  }
  // Names bound and ended one at a time keep one entry between them.
  auto* table = tLogoLocaltab::CreateWithFrame();
  for (tNameCode name : names) {
    table->DeclareLocal(name, NewLogoInt(1));
    table->UndoLocal(name);
    EXPECT_EQ(table->readyCount, 1);
  }
  delete table;  // frees its kept entry too
}

TEST_F(LocalsTest, AKeptEntryBindsLikeANewOne) {
  Call({b}, {1});  // an outer binding, first in insertion order
  Call({x}, {2});
  ASSERT_FALSE(locals->SetBuriedAt(x, true));
  static_cast<tLogoVarDesc*>(locals->Lookup(x))->common = 1;
  locals->PopCallFrame(CurrentThreadState());
  ASSERT_EQ(locals->readyCount, 1);
  Call({a}, {3});
  auto* entry = static_cast<tLogoVarDesc*>(locals->Lookup(a));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->code, a);
  EXPECT_EQ(entry->flags, 0);
  EXPECT_EQ(entry->common, 0);
  EXPECT_EQ(entry->owner, locals);
  EXPECT_EQ(locals->head, locals->Lookup(b));
  EXPECT_EQ(locals->tail, entry);
  EXPECT_EQ(entry->prev, locals->Lookup(b));
  EXPECT_EQ(Int(a), 3);
  EXPECT_EQ(entry->GetName(), "a");
  locals->PopCallFrame(CurrentThreadState());
  locals->PopCallFrame(CurrentThreadState());
  EXPECT_EQ(EntriesSeen(locals), 0);
  EXPECT_EQ(locals->readyCount, 2);
}

TEST_F(LocalsTest, WhileTheStartUpRegistersANewBindingIsBornBuiltIn) {
  Call({x}, {1});
  locals->PopFrame();
  ASSERT_EQ(locals->readyCount, 1);
  Registration().startupRegistering = true;
  Call({a}, {2});
  tTabDesc* entry = locals->Lookup(a);
  Registration().startupRegistering = false;
  ASSERT_NE(entry, nullptr);
  EXPECT_NE(entry->flags & kBuiltin, 0);
  EXPECT_EQ(locals->readyCount, 1);  // not taken
  locals->PopFrame();
  EXPECT_FALSE(locals->Contains(a));
}

TEST_F(LocalsTest, AnEntryOfAnotherKindIsErasedNotKept) {
  Call({x}, {1});
  locals->Replace(new tlogoglobalvardesc(x, 0, 0, NewLogoInt(5)));
  EXPECT_EQ(Int(x), 5);
  locals->PopCallFrame(CurrentThreadState());
  EXPECT_FALSE(locals->Contains(x));
  EXPECT_EQ(locals->readyCount, 0);
  EXPECT_EQ(EntriesSeen(locals), 0);
}

TEST_F(LocalsTest, AnUnboundNamesValueEndsWhenItsFrameCloses) {
  const std::vector<std::function<void()>> closes = {
      [&] { locals->PopCallFrame(CurrentThreadState()); }, [&] { locals->PopFrame(); }};
  for (size_t k = 0; k < closes.size(); ++k) {
    SCOPED_TRACE(k);
    gEnded = 0;
    stack->Push(new tProbe);
    locals->PushFrame(&x, 1);
    closes[k]();
    EXPECT_EQ(gEnded, 1);
    EXPECT_FALSE(locals->Contains(x));
  }
  // A local declared and ended early.
  gEnded = 0;
  Call({}, {});
  locals->DeclareLocal(a, new tProbe);
  locals->UndoLocal(a);
  EXPECT_EQ(gEnded, 1);
  EXPECT_FALSE(locals->Contains(a));
  locals->PopFrame();
}

TEST_F(LocalsTest, ATailCallsNewNameTakesAKeptEntry) {
  globals_->Make(n, NewLogoInt(40), 0);
  Call({a}, {1});
  locals->PopCallFrame(CurrentThreadState());
  ASSERT_EQ(locals->readyCount, 1);
  Call({x}, {2});
  stack->Push(NewLogoInt(3));
  locals->RebindCallFrame(CurrentThreadState(), *stack, &n, 1);
  EXPECT_EQ(locals->readyCount, 0);
  EXPECT_EQ(Int(n), 3);
  EXPECT_EQ(Int(x), 2);
  locals->PopCallFrame(CurrentThreadState());
  EXPECT_EQ(Int(n), 40);
  EXPECT_FALSE(locals->Contains(x));
  EXPECT_EQ(locals->readyCount, 2);
  EXPECT_EQ(EntriesSeen(locals), 0);
}
