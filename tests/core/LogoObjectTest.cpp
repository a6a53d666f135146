/*
 * Checks the life of Logo values from construction to end: reference counts, including counts too
 * large for the field in the value, reference slots, the root class's default answers and errors,
 * conversion to colours, and the pools of reusable words. Values start with a count of 0, so a
 * test takes a reference itself or hands the value to a holder, slot or list cell. The tests share
 * global state: the spill counter, the pool record gWordBoxes, the world service and the current
 * thread's process pointer. Pool tests start from full pools, and a test that needs pooled values
 * first marks its thread as a process thread.
 */
#include <gtest/gtest.h>

#include "tests/core/CoreTestSupport.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/errors/Errors.h"
#include "core/processes/ThreadState.h"
#include "core/services/WorldServices.h"
#include "core/values/LogoList.h"
#include "core/values/LogoObject.h"
#include "core/values/LogoWord.h"

namespace {

// Acts as a Logo process thread for the scope.
struct ProcessThreadScope {
  // The pointer value 1 is a non-null marker with no object behind it, so code run inside the
  // scope may compare it but must not dereference it. The destructor sets null instead of
  // restoring the earlier value, so an inner scope would end the effect of an outer one.
  ProcessThreadScope() { CurrentThreadState().process = reinterpret_cast<tLogoprocess*>(1); }
  ~ProcessThreadScope() { CurrentThreadState().process = nullptr; }
};

// A value that reports its end and may hold another value.
struct Probe : tTabledObject {
  // Borrowed: the destructor writes through this pointer, so the flag must outlive the probe.
  bool* ended;
  // Owned: the destructor releases it, so whoever fills it must take a reference first.
  tlogoobject* inner = nullptr;
  explicit Probe(bool* e) : ended(e) {}
  ~Probe() override {
    *ended = true;
    Release(inner);
  }
};

TEST(LogoObjectTest, ReferenceOperationsAcceptNil) {
  tlogoobject* none = nullptr;
  EXPECT_EQ(tlogoobject::AddRef(none), nullptr);
  EXPECT_EQ(tlogoobject::Release(none), nullptr);
  EXPECT_EQ(tlogoobject::Detach(none), nullptr);
  TheapObject::DetachIfHeld(none);
  SetRef(none, static_cast<tlogoobject*>(nullptr));
  EXPECT_EQ(none, nullptr);
}

TEST(LogoObjectTest, CountsAndEndOfLife) {
  bool ended = false;
  Probe* p = new Probe(&ended);
  EXPECT_EQ(p->RefCount(), 0);  // constructed unowned, and not disposed while unreferenced
  EXPECT_EQ(tlogoobject::AddRef(p), p);
  tlogoobject::AddRef(p);
  EXPECT_EQ(tlogoobject::Release(p), p);
  EXPECT_EQ(p->RefCount(), 1);
  EXPECT_FALSE(ended);
  EXPECT_EQ(tlogoobject::Detach(p), p);  // never disposes
  EXPECT_EQ(p->RefCount(), 0);
  EXPECT_FALSE(ended);
  TheapObject::DetachIfHeld(p);  // only above 0
  EXPECT_EQ(p->RefCount(), 0);
  // The count goes from 0 to 1 twice here. Detaching brings it back to 0 and leaves the value
  // alive, while the release further down makes the same step and ends it. After that p dangles,
  // so the flag is all that may be read.
  tlogoobject::AddRef(p);
  TheapObject::DetachIfHeld(p);
  EXPECT_EQ(p->RefCount(), 0);
  tlogoobject::AddRef(p);
  tlogoobject::Release(p);
  EXPECT_TRUE(ended);
}

// A count past the 16-bit place spills into the table and comes back; the value ends only
// when every holder has let go, however the releases come (one by one, through the list
// release, as the last of a pool-born value).
TEST(LogoObjectTest, CountsPastTheRangeStayExact) {
  // 32767 is the largest signed 16-bit count and 32768 the first one past it. The two larger
  // numbers leave far more than one field's worth of holders to the table.
  for (int32_t holders : {32767, 32768, 70000, 200001}) {
    SCOPED_TRACE(holders);
    bool ended = false;
    Probe* p = new Probe(&ended);
    for (int32_t i = 0; i < holders; ++i) tlogoobject::AddRef(p);
    EXPECT_EQ(p->RefCount(), holders);
    EXPECT_FALSE(p->HeldOnce());
    // Down to one holder, crossing the place's lower edge on the way.
    for (int32_t i = holders; i > 1; --i) {
      tlogoobject::Release(p);
      // Samples the exact count where the remainder is a multiple of 16,384, the amount moved
      // between field and table. With 70,000 holders it checks at 65,536, 49,152, 32,768 and
      // 16,384.
      if (i % 16384 == 1) {
        EXPECT_EQ(p->RefCount(), i - 1);
      }
    }
    EXPECT_FALSE(ended);
    EXPECT_EQ(p->RefCount(), 1);
    EXPECT_TRUE(p->HeldOnce());
    // The last release stands outside the loop because p may still be read before it and not after
    // it.
    tlogoobject::Release(p);
    EXPECT_TRUE(ended);
  }
  // The counter is global, so this also relies on earlier tests having released their widely held
  // values. Anything other than 0 means a table entry outlived its value.
  EXPECT_EQ(TheapObject::gSpilledValues.load(), 0);
}

TEST(LogoObjectTest, AHeldOnceTestSeesTheSpilledPart) {
  bool ended = false;
  Probe* p = new Probe(&ended);
  // The 32,768th reference moves 16,384 into the table and leaves 16,384 in the field. Releasing
  // 16,383 then leaves 1 in the field and 16,385 in total.
  for (int32_t i = 0; i < 32768; ++i) tlogoobject::AddRef(p);
  // Bring the count in place to 1 while the table still holds 16,384.
  for (int32_t i = 0; i < 16383; ++i) tlogoobject::Release(p);
  EXPECT_EQ(p->refs, 1);
  // A test of the field alone would answer true here, and a caller could then change a value that
  // 16,384 others still hold.
  EXPECT_FALSE(p->HeldOnce());
  EXPECT_EQ(p->RefCount(), 16385);
  tlogoobject::Detach(p);  // the place below 1 without an end
  EXPECT_EQ(p->RefCount(), 16384);
  // The field is at 0 now, so all the remaining references are in the table. Releasing has to
  // fetch them back and must not take the 0 for the end of the value.
  for (int32_t i = 0; i < 16384; ++i) tlogoobject::Release(p);
  EXPECT_TRUE(ended);
  EXPECT_EQ(TheapObject::gSpilledValues.load(), 0);
}

TEST(LogoObjectTest, ACellHeldPastTheRangeOutlivesTheListsThatShareIt) {
  // 40,000 lists share one tail; releasing them all in one list release walks into the shared
  // cell 40,000 times, and it must end only with its last holder.
  tLogoList* tail = tlogoobject::AddRef(tLogoList::CreateCell(
      tLogoString::Create("x"), tLogoList::CreateCell(tLogoString::Create("y"), nullptr)));
  tLogoList* all = nullptr;
  // Each inner list takes one reference to the tail. With the test's own that makes 40,001, so
  // releasing the outer list must bring the count down to exactly 1.
  for (int32_t i = 0; i < 40000; ++i)
    all = tLogoList::CreateCell(tLogoList::CreateCell(NewLogoIntUnpooled(i), tail), all);
  tlogoobject::AddRef(all);
  EXPECT_EQ(tail->RefCount(), 40001);
  tlogoobject::Release(all);
  EXPECT_EQ(tail->RefCount(), 1);
  // Reading the text walks both cells and their words, which shows that the contents survived as
  // well as the count.
  EXPECT_EQ(tail->DisplayText(true), "[x y]");
  tlogoobject::Release(tail);
  EXPECT_EQ(TheapObject::gSpilledValues.load(), 0);
}

TEST(LogoObjectTest, APoolBornValueHeldPastTheRangeLeavesThePools) {
  ProcessThreadScope process;
  FillValuePools();
  tLogoInt* i = NewLogoInt(7);
  // The rest of the test means nothing for a value built outside the pool, so it stops here if the
  // pool gave none.
  ASSERT_EQ(i->poolBorn, 1);
  for (int32_t k = 0; k < 40000; ++k) tlogoobject::AddRef(i);
  EXPECT_EQ(i->poolBorn, 0);  // shared this widely it is no temporary any more
  const uint8_t freeBefore = gWordBoxes.freeInts;
  // The last of these releases ends the value while this is still a process thread, where a
  // pool-born value would go back and raise freeInts. The pool stays one short until the next
  // fill.
  for (int32_t k = 0; k < 40000; ++k) ReleaseValue(i);
  EXPECT_EQ(gWordBoxes.freeInts, freeBefore);  // it ended as a value of its own, not into the pool
  EXPECT_EQ(TheapObject::gSpilledValues.load(), 0);
}

TEST(LogoObjectTest, SetRefToTheHeldValueChangesNoCount) {
  bool ended = false;
  tlogoobject* slot = nullptr;
  Probe* p = new Probe(&ended);
  // The slot has no old value to release, so this just takes the first reference and the count
  // goes from 0 to 1.
  SetRefInit(slot, p);
  EXPECT_EQ(p->RefCount(), 1);
  // Releasing the old value before counting the new one would take p from 1 to 0 and end it while
  // the slot still points to it.
  SetRef(slot, p);
  EXPECT_EQ(p->RefCount(), 1);
  EXPECT_FALSE(ended);
  SetRef(slot, static_cast<tlogoobject*>(nullptr));
  EXPECT_TRUE(ended);
  EXPECT_EQ(slot, nullptr);
}

TEST(LogoObjectTest, SetRefKeepsAValueReachableOnlyThroughTheOld) {
  bool outerEnded = false, innerEnded = false;
  Probe* outer = new Probe(&outerEnded);
  Probe* inner = new Probe(&innerEnded);
  outer->inner = tlogoobject::AddRef(inner);
  tlogoobject* slot = nullptr;
  SetRefInit(slot, outer);
  // The new value must be counted before the old one is released. Here inner goes from 1 to 2,
  // then the end of outer drops it back to 1. In the other order inner would end before the slot
  // received it.
  SetRef(slot, inner);  // the old value held the only reference to the new one
  EXPECT_TRUE(outerEnded);
  EXPECT_FALSE(innerEnded);
  EXPECT_EQ(slot, inner);
  EXPECT_EQ(inner->RefCount(), 1);
  SetRef(slot, static_cast<tlogoobject*>(nullptr));
  EXPECT_TRUE(innerEnded);
}

TEST(LogoObjectTest, RootOperationsRaiseWithTheValue) {
  // A plain tTabledObject stands in for the root class, so the calls below reach the default
  // behaviour.
  tlogoobject* v = tlogoobject::AddRef(new tTabledObject());
  struct Case {
    const char* name;
    std::function<void()> op;
    errorConst code;
  };
  const std::vector<Case> cases = {
      {"Copy", [&] { v->Copy(); }, erUnexpected},
      {"AsInteger", [&] { v->AsInteger(); }, erExpectNumber},
      {"AsReal", [&] { v->AsReal(); }, erExpectNumber},
      {"AsText", [&] { v->AsText(); }, erExpectWord},
      {"NameCode", [&] { v->NameCode(); }, erExpectWord},
      {"Compile", [&] { v->Compile(0); }, erExpectList},
      {"AsBool", [&] { v->AsBool(); }, erNotBool},
      {"ForEach", [&] { v->ForEach(nullptr, nullptr); }, erExpectList},
      {"AsColour", [&] { v->AsColour(); }, erExpectColors},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The exception is local to one pass of the loop, so the reference it holds to v is gone
    // before the count is checked at the end.
    const eLogoException e = ExpectError(c.op, c.code);
    EXPECT_EQ(e.value, v);
  }
  {
    // A range request reports the limits with the value, the lower in numberA and the upper in
    // numberB, where plain AsInteger raises erExpectNumber. The enclosing braces end this
    // exception before the count check.
    const eLogoException e = ExpectError([&] { v->AsIntegerInRange(3, 9); }, erMinMax);
    EXPECT_EQ(e.value, v);
    EXPECT_EQ(e.numberA, 3);
    EXPECT_EQ(e.numberB, 9);
  }
  EXPECT_EQ(v->RefCount(), 1);  // the errors gave their references back
  tlogoobject::Release(v);
}

TEST(LogoObjectTest, RootAnswers) {
  tlogoobject* v = tlogoobject::AddRef(new tTabledObject());
  tlogoobject* w = tlogoobject::AddRef(new tTabledObject());
  EXPECT_FALSE(v->IsList());
  EXPECT_FALSE(v->IsImage());
  EXPECT_FALSE(v->IsWord());
  EXPECT_FALSE(v->IsAnyWord());
  EXPECT_FALSE(v->IsNumber());
  EXPECT_FALSE(v->IsBool());
  EXPECT_FALSE(v->IsInteger());
  EXPECT_FALSE(v->IsEmpty());
  // Root equality is identity: v and w are alike in class and content and still differ.
  EXPECT_TRUE(v->Equals(v));
  EXPECT_FALSE(v->Equals(w));
  EXPECT_TRUE(v->EqualsExact(v));
  EXPECT_TRUE(v->NotEquals(w));
  EXPECT_TRUE(v->OverwriteWith(v));
  EXPECT_FALSE(v->OverwriteWith(w));
  EXPECT_EQ(v->Table(), nullptr);
  EXPECT_EQ(v->DisplayText(true), "an instance of object");
  EXPECT_EQ(v->SourceText(false), v->DisplayText(false));
  tlogoobject::Release(v);
  tlogoobject::Release(w);
}

// --- colours ---

tLogoList* MakeList(const std::vector<tlogoobject*>& items) {
  tLogoList* rest = nullptr;
  // Works from the back because a cell needs its rest when it is created. For items 1, 2, 3 it
  // builds [3], then [2 3], then [1 2 3].
  for (auto it = items.rbegin(); it != items.rend(); ++it) rest = tLogoList::CreateCell(*it, rest);
  // No items give an empty list object and not null, so callers can hold the result and call
  // methods on it.
  return rest ? rest : new tLogoList();
}

TEST(LogoObjectTest, AsColourOfNumbersUsesThePalette) {
  struct Case {
    tlogoobject* value;
    tColour colour;
  };
  // A word that reads as a number and a real both serve as palette indexes. Entries 1 and 4 are
  // the half-strength forms of 9 and 12, eight places on. The real 5.6 gives the half-strength
  // form of 14, so it is rounded to 6 and not cut to 5.
  const std::vector<Case> cases = {
      {tLogoInt::Create(0), 0x000000},     {tLogoInt::Create(1), 0x800000},
      {tLogoInt::Create(4), 0x000080},     {tLogoInt::Create(7), 0xC0C0C0},
      {tLogoInt::Create(9), 0xFF0000},     {tLogoInt::Create(10), 0x00FF00},
      {tLogoInt::Create(12), 0x0000FF},    {tLogoInt::Create(14), 0x00FFFF},
      {tLogoInt::Create(15), 0xFFFFFF},    {tLogoString::Create("3"), 0x808000},
      {tLogoReal::Create(5.6L), 0x008080},
  };
  for (const Case& c : cases) {
    tRefHolder hold(c.value);
    SCOPED_TRACE(c.value->AsText());
    EXPECT_EQ(c.value->AsColour(), c.colour);
  }
  // The nearest whole numbers outside the palette on either side. The error names 0 and 15 as the
  // limits.
  for (int32_t bad : {16, -1}) {
    tRefHolder hold(tLogoInt::Create(bad));
    const eLogoException e = ExpectError([&] { hold.get()->AsColour(); }, erMinMax);
    EXPECT_EQ(e.value, hold.get());
    EXPECT_EQ(e.numberA, 0);
    EXPECT_EQ(e.numberB, 15);
  }
}

TEST(LogoObjectTest, AsColourOfAWordAsksForTheName) {
  tRefHolder red(tLogoString::Create("red"));
  const eLogoException e = ExpectError([&] { red.get()->AsColour(); }, erColorWrongName);
  ASSERT_NE(e.value, nullptr);
  EXPECT_EQ(e.value->AsText(), "red");

  // The world knows the colour names of the project's language.
  struct tRedWorld : tWorldServices {
    // The answer 255 for "red" differs from the 0 for other names, so the check below shows that
    // the word's text reached the service.
    tColour ColourName(const std::string& n) override { return n == "red" ? 255 : 0; }
  } world;
  // Installs the world for the rest of the test. It is declared after world and so destroyed
  // first, which means the service pointer never refers to a dead object.
  tScopedService scoped(gWorldServices, world);
  EXPECT_EQ(red.get()->AsColour(), 255u);
}

TEST(LogoObjectTest, AsColourOfLists) {
  struct Case {
    std::vector<tlogoobject*> items;
    tColour colour;
  };
  // The first item is the low byte, the second the middle and the third the high one: 1, 2, 3 give
  // 1 + 512 + 196,608 = 197,121. Number words count as numbers, and 0.4 rounds to 0.
  const std::vector<Case> good = {
      {{tLogoInt::Create(255), tLogoInt::Create(0), tLogoInt::Create(0)}, 255},
      {{tLogoInt::Create(0), tLogoInt::Create(0), tLogoInt::Create(255)}, 0xFF0000},
      {{tLogoInt::Create(1), tLogoInt::Create(2), tLogoInt::Create(3), tLogoInt::Create(400)},
       1 + 256 * 2 + 65536 * 3},  // items after the third are ignored
      {{tLogoString::Create("16"), tLogoReal::Create(0.4L), tLogoInt::Create(0)}, 16},
  };
  for (const Case& c : good) {
    tRefHolder list(MakeList(c.items));
    SCOPED_TRACE(list.get()->DisplayText(true));
    EXPECT_EQ(list.get()->AsColour(), c.colour);
  }
  // In turn: too few items, a part above 255, a part below 0, a word that is no number, a list as
  // a part, and an empty list. Each raises erExpectColors with the whole list as its value, not an
  // error about the single item.
  const std::vector<std::vector<tlogoobject*>> bad = {
      {tLogoInt::Create(1), tLogoInt::Create(2)},
      {tLogoInt::Create(1), tLogoInt::Create(2), tLogoInt::Create(256)},
      {tLogoInt::Create(-1), tLogoInt::Create(2), tLogoInt::Create(3)},
      {tLogoString::Create("a"), tLogoInt::Create(2), tLogoInt::Create(3)},
      {tLogoInt::Create(1), MakeList({tLogoInt::Create(2)}), tLogoInt::Create(3)},
      {},
  };
  for (const auto& items : bad) {
    tRefHolder list(MakeList(items));
    SCOPED_TRACE(list.get()->DisplayText(true));
    const eLogoException e = ExpectError([&] { list.get()->AsColour(); }, erExpectColors);
    EXPECT_EQ(e.value, list.get());
  }
}

// --- value pools ---

class ValuePoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Also replaces values that an earlier test took out for good. The tests below compare with
    // exactly 100, and a failed assertion here keeps the test body from running.
    FillValuePools();
    ASSERT_EQ(gWordBoxes.freeInts, 100);
    ASSERT_EQ(gWordBoxes.freeReals, 100);
    ASSERT_EQ(gWordBoxes.freeStrings, 100);
    ASSERT_EQ(gWordBoxes.freeBools, 100);
  }
};

TEST_F(ValuePoolTest, AThreadWithoutRecordNeitherTakesNorReturnsNorGetsARecord) {
  ProcessThreadScope process;
  tLogoInt* pooled = NewLogoInt(5);  // taken here, on a process thread
  ASSERT_EQ(pooled->poolBorn, 1);
  // Both flags start at the opposite of the expected answer, so a thread body that did not run
  // would fail the checks.
  bool hadRecord = true, bornInPool = true;
  std::thread other([&] {
    tLogoInt* i = NewLogoInt(1);
    tLogoBool* b = NewLogoBool(true);
    bornInPool = i->poolBorn || b->poolBorn;
    // Nobody holds these two values, so they are deleted directly, without a release.
    delete i;
    delete b;
    // Released there, the pool value is freed rather than put back.
    tlogoobject::Release(tlogoobject::AddRef(pooled));
    // Read last, so that it would notice a record created by any of the steps above, building and
    // releasing included.
    hadRecord = gCurrentThreadState != nullptr;
  });
  // The flags are written on the other thread without a lock, and joining first is what makes
  // reading them here valid.
  other.join();
  EXPECT_FALSE(bornInPool);
  EXPECT_FALSE(hadRecord);
  EXPECT_EQ(gWordBoxes.freeInts, 99);
  FillValuePools();
}

TEST_F(ValuePoolTest, ProcessThreadsTakeAndReturn) {
  ProcessThreadScope process;
  // Counts constructed values, including those lying free in a pool. Taking and returning leave it
  // alone, while building or destroying a value changes it by one.
  const int32_t active = gWordBoxes.active;
  tLogoInt* i = NewLogoInt(42);
  tLogoReal* r = NewLogoReal(1.5L);
  tLogoString* s = NewLogoString("abc");
  tLogoBool* b = NewLogoBool(true);
  EXPECT_EQ(gWordBoxes.freeInts, 99);
  EXPECT_EQ(gWordBoxes.freeReals, 99);
  EXPECT_EQ(gWordBoxes.freeStrings, 99);
  EXPECT_EQ(gWordBoxes.freeBools, 99);
  EXPECT_EQ(gWordBoxes.active, active);  // nothing constructed
  for (tlogoobject* v : std::vector<tlogoobject*>{i, r, s, b}) {
    EXPECT_EQ(v->poolBorn, 1);
    EXPECT_EQ(v->RefCount(), 0);
  }
  EXPECT_EQ(i->AsText(), "42");
  EXPECT_EQ(r->AsText(), "1.5");
  EXPECT_EQ(s->AsText(), "abc");
  EXPECT_TRUE(b->value);

  for (tlogoobject* v : std::vector<tlogoobject*>{i, r, s, b}) {
    tlogoobject::AddRef(v);
    tlogoobject::Release(v);
  }
  EXPECT_EQ(gWordBoxes.freeInts, 100);
  EXPECT_EQ(gWordBoxes.freeReals, 100);
  EXPECT_EQ(gWordBoxes.freeStrings, 100);
  EXPECT_EQ(gWordBoxes.freeBools, 100);
  EXPECT_EQ(gWordBoxes.active, active);
  // Back in the pool with its content cleared.
  EXPECT_EQ(gWordBoxes.ints[99], i);
  // Reading i and s after their last release is valid here because the pool keeps the objects
  // alive. A returning value goes into the first place past the free ones, so with 99 free it
  // lands at index 99.
  EXPECT_EQ(i->value, 0);
  EXPECT_EQ(gWordBoxes.strings[99], s);
  EXPECT_EQ(s->text, "");
  EXPECT_EQ(s->RefCount(), 0);
}

TEST_F(ValuePoolTest, AnEmptyPoolConstructsUnpooledValues) {
  ProcessThreadScope process;
  std::vector<tLogoInt*> taken;
  // Holding all 100 leaves the pool empty, so the next request has to construct a value.
  for (int k = 0; k < 100; ++k) taken.push_back(tlogoobject::AddRef(NewLogoInt(k)));
  EXPECT_EQ(gWordBoxes.freeInts, 0);
  const int32_t active = gWordBoxes.active;
  tLogoInt* extra = tlogoobject::AddRef(NewLogoInt(7));
  EXPECT_EQ(extra->poolBorn, 0);
  EXPECT_EQ(gWordBoxes.active, active + 1);
  tlogoobject::Release(extra);  // freed, not pooled
  EXPECT_EQ(gWordBoxes.active, active);
  EXPECT_EQ(gWordBoxes.freeInts, 0);
  for (tLogoInt* v : taken) tlogoobject::Release(v);
  EXPECT_EQ(gWordBoxes.freeInts, 100);
}

TEST_F(ValuePoolTest, AFullPoolDestroysAReturningValue) {
  ProcessThreadScope process;
  const int32_t active = gWordBoxes.active;
  tLogoString* s = new tLogoString("x");
  s->poolBorn = 1;  // as the primitive word marks its results
  EXPECT_EQ(gWordBoxes.active, active + 1);
  tlogoobject::AddRef(s);
  tlogoobject::Release(s);
  // The mark alone does not earn a place: with 100 already free, the returning value is destroyed
  // and the active count falls back.
  EXPECT_EQ(gWordBoxes.freeStrings, 100);
  EXPECT_EQ(gWordBoxes.active, active);
}

TEST_F(ValuePoolTest, TheGuiThreadNeverUsesThePools) {
  ASSERT_EQ(CurrentThreadState().process, nullptr);
  const int32_t active = gWordBoxes.active;
  tLogoInt* v = tlogoobject::AddRef(NewLogoInt(3));
  EXPECT_EQ(v->poolBorn, 0);
  EXPECT_EQ(gWordBoxes.freeInts, 100);
  EXPECT_EQ(gWordBoxes.active, active + 1);
  tlogoobject::Release(v);
  EXPECT_EQ(gWordBoxes.active, active);

  // A pool-born value that ends on the GUI thread is destroyed.
  tLogoInt* pooled = nullptr;
  {
    // The inner scope ends before the release, so the value is taken on a process thread and given
    // up with no process set.
    ProcessThreadScope process;
    pooled = tlogoobject::AddRef(NewLogoInt(5));
  }
  EXPECT_EQ(gWordBoxes.freeInts, 99);
  EXPECT_EQ(pooled->poolBorn, 1);
  tlogoobject::Release(pooled);
  EXPECT_EQ(gWordBoxes.freeInts, 99);
  // The pooled value was already counted when the pool was filled, so destroying it leaves the
  // count one below the start. The fill that follows builds one replacement.
  EXPECT_EQ(gWordBoxes.active, active - 1);
  FillValuePools();
  EXPECT_EQ(gWordBoxes.active, active);
}

TEST_F(ValuePoolTest, OverwriteWithOnlyWhenHeldOnceAndThePoolBornIsOfTheClass) {
  ProcessThreadScope process;
  struct Case {
    const char* name;
    // Factories and not values, because every block below needs a fresh pair with its own counts.
    std::function<tlogoobject*()> current;
    std::function<tlogoobject*()> incoming;
    std::string after;  // the current value's text after an overwrite
  };
  const std::vector<Case> cases = {
      {"int", [] { return tLogoInt::Create(1); }, [] { return NewLogoInt(2); }, "2"},
      {"real", [] { return tLogoReal::Create(1.5L); }, [] { return NewLogoReal(2.5L); }, "2.5"},
      {"text", [] { return tLogoString::Create("a"); }, [] { return NewLogoString("b"); }, "b"},
      {"bool", [] { return tLogoBool::Create(false); }, [] { return NewLogoBool(true); },
       tLogoBool(true).AsText()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Held once, pool-born, same class: content copied in place.
    {
      tRefHolder cur(c.current());
      tRefHolder in(c.incoming());
      ASSERT_EQ(in.get()->poolBorn, 1);
      EXPECT_TRUE(cur.get()->OverwriteWith(in.get()));
      EXPECT_EQ(cur.get()->AsText(), c.after);
    }
    // Held twice: never overwritten.
    {
      tRefHolder cur(c.current());
      tlogoobject::AddRef(cur.get());
      const std::string before = cur.get()->AsText();
      tRefHolder in(c.incoming());
      EXPECT_FALSE(cur.get()->OverwriteWith(in.get()));
      EXPECT_EQ(cur.get()->AsText(), before);
      // Takes back the extra reference without ending the value, leaving the last one to the
      // holder.
      tlogoobject::Detach(cur.get());
    }
    // Not pool-born: replaced, not copied.
    {
      tRefHolder cur(c.current());
      tRefHolder pooled(c.incoming());
      // The copy has the same class and content as its pool-born source but lacks the mark, so the
      // mark alone decides the refusal.
      tRefHolder in(pooled.get()->Copy());
      EXPECT_EQ(in.get()->poolBorn, 0);
      EXPECT_FALSE(cur.get()->OverwriteWith(in.get()));
    }
    // The same object.
    {
      tRefHolder cur(c.current());
      // Overwriting a value with itself succeeds although it is not pool-born, since there is
      // nothing to copy.
      EXPECT_TRUE(cur.get()->OverwriteWith(cur.get()));
    }
  }
  // Another class never overwrites.
  tRefHolder i(tLogoInt::Create(1));
  // Both incoming values are pool-born and i is held once, so the class is the one condition that
  // fails.
  tRefHolder r(NewLogoReal(2));
  tRefHolder s(NewLogoString("3"));
  EXPECT_FALSE(i.get()->OverwriteWith(r.get()));
  EXPECT_FALSE(i.get()->OverwriteWith(s.get()));
  EXPECT_FALSE(i.get()->OverwriteWith(nullptr));
  EXPECT_EQ(i.get()->AsText(), "1");
}

TEST_F(ValuePoolTest, FillingIsIdempotent) {
  const int32_t active = gWordBoxes.active;
  // SetUp has already filled the pools, so a second fill must find no empty place and construct
  // nothing.
  FillValuePools();
  EXPECT_EQ(gWordBoxes.freeInts, 100);
  EXPECT_EQ(gWordBoxes.active, active);
  for (int k = 0; k < 100; ++k) {
    EXPECT_EQ(gWordBoxes.bools[k]->poolBorn, 1);
    EXPECT_EQ(gWordBoxes.reals[k]->RefCount(), 0);
  }
}

}  // namespace
