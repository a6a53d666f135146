/*
 * Checks the value stack's reference handling, its order, its growth and the error of each
 * operation that needs more items than there are. Probe values note their id in a vector when they
 * are destroyed, so a test can tell both whether and in what order values ended. Push takes a
 * reference to a value that starts with none, and the various pops and drops release it, hand it
 * over or detach it. Helpers turn a raised error into its code and a stack into a list of ids read
 * from bottom to top.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/errors/Errors.h"
#include "core/values/LogoStack.h"

namespace {

// A value that records the end of its life.
class tProbe : public tTabledObject {
 public:
  // A new probe has no references, and the first Push or AddRef makes it owned. Without a vector
  // its end goes unrecorded; with one, the vector must outlive the probe, which is why tests
  // declare it before the stack.
  explicit tProbe(int id, std::vector<int>* ended = nullptr) : id(id), ended(ended) {}
  ~tProbe() override {
    if (ended) ended->push_back(id);
  }
  int id;
  std::vector<int>* ended;
};

// Only eLogoException is caught; any other exception goes on to the test. When nothing is raised
// the failure is recorded here and erUnexpected is returned, since a code has to be given.
errorConst CodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const eLogoException& e) {
    return e.code;
  }
  ADD_FAILURE() << "no error raised";
  return erUnexpected;
}

// Peek counts from the top, so going from count - 1 down to 0 gives the bottom item first. Nil
// shows as 0, which is why probe ids start at 1. The cast is unchecked: the stack may hold only
// probes and nil.
std::vector<int> Ids(const tLogoStack& s) {
  std::vector<int> ids;
  for (int32_t d = s.count - 1; d >= 0; --d) {
    tlogoobject* v = s.Peek(d);
    ids.push_back(v ? static_cast<tProbe*>(v)->id : 0);
  }
  return ids;
}

TEST(LogoStackTest, EveryOperationRaisesItsOwnErrorAndLeavesTheStackUnchanged) {
  struct Case {
    const char* name;
    int preload;  // values on the stack before the call
    std::function<void(tLogoStack&)> op;
    errorConst code;
  };
  tlogoobject* slot = nullptr;
  // This stack stays empty, so asking CopyFrom for one value fails on the source and not on the
  // target.
  tLogoStack other(4);
  const Case cases[] = {
      {"Top", 0, [](tLogoStack& s) { s.Top(); }, erStackTop},
      {"Peek(0) empty", 0, [](tLogoStack& s) { s.Peek(0); }, erStackLookstack},
      {"Peek(1)", 1, [](tLogoStack& s) { s.Peek(1); }, erStackLookstack},
      {"Peek(-1)", 1, [](tLogoStack& s) { s.Peek(-1); }, erStackLookstack},
      {"PopRelease", 0, [](tLogoStack& s) { s.PopRelease(); }, erStackDeletetop},
      {"PopKeep", 0, [](tLogoStack& s) { s.PopKeep(); }, erStackPop1},
      {"PopDetach", 0, [](tLogoStack& s) { s.PopDetach(); }, erStackPopdec},
      {"PopInto", 0, [&](tLogoStack& s) { s.PopInto(slot); }, erStackPop},
      {"PopNil empty", 0, [](tLogoStack& s) { s.PopNil(); }, erStackPopnil},
      {"PopNil value", 2, [](tLogoStack& s) { s.PopNil(); }, erWhatToDo},
      {"DropSecond", 1, [](tLogoStack& s) { s.DropSecond(); }, erStackShiftTop},
      {"DropAt(1)", 1, [](tLogoStack& s) { s.DropAt(1); }, erStackShift},
      {"DropAt(-1)", 1, [](tLogoStack& s) { s.DropAt(-1); }, erStackShift},
      {"CopyFrom", 0, [&](tLogoStack& s) { s.CopyFrom(other, 1); }, erStackLookstack},
  };
  for (const auto& c : cases) {
    tLogoStack s(10);
    for (int i = 1; i <= c.preload; ++i) s.Push(new tProbe(i));
    EXPECT_EQ(CodeOf([&] { c.op(s); }), c.code) << c.name;
    EXPECT_EQ(s.count, c.preload) << c.name;
    // A count of 1 shows that the failed call neither released nor kept a value. For PopNil this
    // also covers the reference held by the error, which is gone once CodeOf has returned.
    for (int32_t d = 0; d < s.count; ++d) EXPECT_EQ(s.Peek(d)->RefCount(), 1) << c.name;
  }
}

// A null from Top or PopKeep is an item like the others, not a sign of an empty stack; only count
// tells the two apart.
TEST(LogoStackTest, NilIsALegalItem) {
  tLogoStack s(4);
  s.Push(nullptr);
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.Top(), nullptr);
  s.PopNil();
  EXPECT_EQ(s.count, 0);
  s.Push(nullptr);
  EXPECT_EQ(s.PopKeep(), nullptr);
}

// The error holds its own reference to the value, so a handler can still name it whatever happens
// to the stack. Leaving the handler drops that reference and the count returns to 1.
TEST(LogoStackTest, PopNilNamesTheUnusedValue) {
  tLogoStack s(4);
  auto* v = new tProbe(7);
  s.Push(v);
  try {
    s.PopNil();
    FAIL() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erWhatToDo);
    EXPECT_EQ(e.value, v);
    EXPECT_EQ(v->RefCount(), 2);  // the stack's and the error's
  }
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.Top(), v);
  EXPECT_EQ(v->RefCount(), 1);
}

TEST(LogoStackTest, PeekCountsFromTheTop) {
  tLogoStack s(4);
  auto* a = new tProbe(1);
  s.Push(a);
  EXPECT_EQ(s.Peek(0), a);
  auto* b = new tProbe(2);
  s.Push(b);
  EXPECT_EQ(s.Peek(0), b);
  EXPECT_EQ(s.Peek(1), a);
  EXPECT_EQ(s.Top(), b);
  EXPECT_EQ(a->RefCount(), 1);
}

// PopRelease gives up the stack's reference, PopKeep passes it to the caller, who must release it,
// and PopDetach takes it off without ending the value, even at a count of 0.
TEST(LogoStackTest, PopFormsHandleTheReferenceDifferently) {
  std::vector<int> ended;
  tLogoStack s(4);

  s.Push(new tProbe(1, &ended));
  s.PopRelease();
  EXPECT_EQ(ended, std::vector<int>{1});

  auto* kept = new tProbe(2, &ended);
  s.Push(kept);
  EXPECT_EQ(s.PopKeep(), kept);
  EXPECT_EQ(kept->RefCount(), 1);  // now the caller's
  tlogoobject::Release(kept);
  EXPECT_EQ(ended, (std::vector<int>{1, 2}));

  auto* temp = new tProbe(3, &ended);
  s.Push(temp);
  EXPECT_EQ(s.PopDetach(), temp);
  EXPECT_EQ(temp->RefCount(), 0);  // an unowned temporary, still alive
  EXPECT_EQ(ended.size(), 2u);
  tlogoobject::Release(tlogoobject::AddRef(temp));  // its new holder ends it
  EXPECT_EQ(ended, (std::vector<int>{1, 2, 3}));
}

TEST(LogoStackTest, PopIntoReleasesTheSlotsOldValue) {
  std::vector<int> ended;
  tLogoStack s(4);
  tlogoobject* slot = tlogoobject::AddRef(new tProbe(1, &ended));
  auto* v = new tProbe(2, &ended);
  s.Push(v);
  s.PopInto(slot);
  EXPECT_EQ(slot, v);
  EXPECT_EQ(v->RefCount(), 1);
  EXPECT_EQ(ended, std::vector<int>{1});
  // The same value in the slot and on top keeps living.
  s.Push(v);
  // Slot and stack hold the same value, so its count is 2. Releasing the slot's old reference
  // leaves 1, and the stack's reference becomes the slot's.
  s.PopInto(slot);
  EXPECT_EQ(v->RefCount(), 1);
  tlogoobject::Release(slot);
  EXPECT_EQ(ended, (std::vector<int>{1, 2}));
}

// Depths count from the top: in [1 2 3 4] depth 2 is the value 2 and depth 0 is 4. DropSecond then
// takes the 1 from under the 3.
TEST(LogoStackTest, DropsInsideTheStack) {
  std::vector<int> ended;
  tLogoStack s(4);
  for (int i = 1; i <= 4; ++i) s.Push(new tProbe(i, &ended));  // [1 2 3 4], 4 on top
  s.DropAt(2);
  EXPECT_EQ(Ids(s), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(ended, std::vector<int>{2});
  s.DropAt(0);
  EXPECT_EQ(Ids(s), (std::vector<int>{1, 3}));
  s.DropSecond();
  EXPECT_EQ(Ids(s), std::vector<int>{3});
  EXPECT_EQ(ended, (std::vector<int>{2, 4, 1}));
  EXPECT_EQ(s.Top()->RefCount(), 1);
}

TEST(LogoStackTest, DropNAndDropToStopAtTheBottom) {
  std::vector<int> ended;
  tLogoStack s(4);
  for (int i = 1; i <= 3; ++i) s.Push(new tProbe(i, &ended));
  EXPECT_EQ(s.DropTo(7), 3);
  EXPECT_TRUE(ended.empty());
  EXPECT_EQ(s.DropTo(2), 2);
  EXPECT_EQ(ended, std::vector<int>{3});
  s.Push(new tProbe(4, &ended));
  // Asking for 5 with three items left empties the stack without an error, releasing 4, 2 and 1
  // from the top down.
  s.DropN(5);
  EXPECT_EQ(s.count, 0);
  EXPECT_EQ(ended, (std::vector<int>{3, 4, 2, 1}));
  s.DropN(1);  // empty: no error
  EXPECT_EQ(s.DropTo(0), 0);
}

// The constructor's number is both the first limit and the step: item 1001 raises the limit to
// 2000 and item 2001 to 3000, so growth is by addition and not by doubling.
TEST(LogoStackTest, GrowsByItsStep) {
  tLogoStack s(1000);
  for (int i = 0; i < 1000; ++i) s.Push(nullptr);
  EXPECT_EQ(s.limit, 1000);
  s.Push(nullptr);
  EXPECT_EQ(s.limit, 2000);
  EXPECT_EQ(s.count, 1001);
  for (int i = 0; i < 1000; ++i) s.Push(nullptr);
  EXPECT_EQ(s.limit, 3000);
  s.DropTo(0);
  EXPECT_EQ(s.limit, 3000);  // never shrinks
}

// The copies share the values: the two copied ones have a count of 2 and the one below keeps 1.
// Copying three items of a stack onto itself makes six, more than its step of 4, so the source's
// own storage grows during the call.
TEST(LogoStackTest, CopyFromPushesTheTopValuesInOrder) {
  tLogoStack from(4);
  for (int i = 1; i <= 3; ++i) from.Push(new tProbe(i));
  tLogoStack to(1);
  to.CopyFrom(from, 2);
  EXPECT_EQ(Ids(to), (std::vector<int>{2, 3}));
  EXPECT_EQ(from.count, 3);
  EXPECT_EQ(from.Peek(0)->RefCount(), 2);
  EXPECT_EQ(from.Peek(2)->RefCount(), 1);
  to.CopyFrom(from, 0);
  EXPECT_EQ(to.count, 2);
  // From itself, also across a growth of its storage.
  from.CopyFrom(from, 3);
  EXPECT_EQ(Ids(from), (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

// Clear leaves a usable stack, and the destructor passes over nil and releases only the stack's
// own reference, so a value held elsewhere goes on with a count of 1.
TEST(LogoStackTest, ClearAndDestructionReleaseTopFirst) {
  std::vector<int> ended;
  {
    tLogoStack s(2);
    for (int i = 1; i <= 3; ++i) s.Push(new tProbe(i, &ended));
    s.Clear();
    EXPECT_EQ(ended, (std::vector<int>{3, 2, 1}));
    s.Push(new tProbe(4, &ended));
    s.Push(nullptr);
  }
  EXPECT_EQ(ended, (std::vector<int>{3, 2, 1, 4}));
  // A value held elsewhere survives the stack.
  auto* held = tlogoobject::AddRef(new tProbe(5, &ended));
  tLogoStack* s = tLogoStack::Create(3);
  s->Push(held);
  delete s;
  EXPECT_EQ(held->RefCount(), 1);
  tlogoobject::Release(held);
}

}  // namespace
