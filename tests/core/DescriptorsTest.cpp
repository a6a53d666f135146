/*
 * Runs descriptors of Logo primitives against a private value stack and checks what each call
 * leaves there. A test pushes inputs, calls a descriptor through one of its entries, and pops the
 * result as text; the result lies where the inputs were, above whatever the caller already had.
 * Dispatching descriptors go one step further: they pick a receiver among the inputs, look the
 * primitive up in the table of the receiver's class, and pass the remaining inputs on. Ownership
 * is followed through a counter of ended values and, near the end, through the fill levels of the
 * value pools. The stack, registration switches and process mark are state of the thread or the
 * whole program, so fixtures and scopes put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/LangDictTab.h"
#include "core/names/NameCodes.h"
#include "core/processes/ThreadState.h"
#include "core/services/LogoDialogs.h"
#include "core/tables/Descriptors.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "tests/core/CoreTestSupport.h"

namespace {

// The line for first carries two spellings, which lets the dispatch tests reach one descriptor by
// either first or fst.
const char kDict[] =
    "[system]\n"
    "setfix=set*\n"
    "[dict]\n"
    "first=first fst\n"
    "item=item\n"
    "replace=replace\n"
    "difference=difference\n";

// A value class of its own for dispatch: its table is shared by all its values.
int gValuesEnded = 0;
class tTestValue : public tTabledObject {
 public:
  // A null classTable is allowed and gives a value whose class has no primitives to look up.
  tTestValue(tLogoTab* classTable, std::string aName) : name(std::move(aName)) {
    table = classTable;
  }
  // Counting in the destructor shows the moment the last reference goes, so a test can tell an
  // input that ended from one that is still held by the stack or by an error.
  ~tTestValue() override { ++gValuesEnded; }
  std::string AsText() override { return name; }
  std::string name;
};

// Borrows v without releasing it. Nil gets a text of its own, so it cannot be mistaken for an
// empty word.
std::string Text(tlogoobject* v) { return v ? v->AsText() : std::string("<nil>"); }

// Swaps a fresh stack into the thread state for the length of one test. Descriptors find their
// inputs through the thread state, so stack_ and ts.valueStack have to be the same object while a
// test runs.
class DescTest : public ::testing::Test {
 protected:
  // Names and dictionary left by an earlier test are freed before the small dictionary goes in, so
  // codes interned in this test belong to it alone.
  void SetUp() override {
    gDialogServices.Install(&dialogs_);
    FreeNameCodes();
    FreeLogoDictionary();
    InstallLogoDictionary(DictFromText(kDict), "test");
    ThreadState& ts = CurrentThreadState();
    savedStack_ = ts.valueStack;
    stack_ = new tLogoStack(100);
    ts.valueStack = stack_;
    gValuesEnded = 0;
  }
  // The stack is cleared while it is still the thread's, and the saved pointer returns before the
  // delete, so the thread state does not point at a freed stack. The registration switches are
  // reset here because the builtin test ends with two of them set.
  void TearDown() override {
    ThreadState& ts = CurrentThreadState();
    stack_->Clear();
    ts.valueStack = savedStack_;
    delete stack_;
    Registration().startupRegistering = false;
    Registration().pageListRefreshRunning = false;
    Registration().creatingDefaultTurtle = false;
    FreeNameCodes();
    FreeLogoDictionary();
    gDialogServices.Install(nullptr);
  }

  // Pushes texts as inputs, first deepest.
  void PushTexts(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) stack_->Push(NewLogoString(t));
  }
  // PopKeep hands the stack's reference to the caller. The text is copied out before Release,
  // since that may end the value.
  std::string PopText() {
    tlogoobject* v = stack_->PopKeep();
    const std::string t = Text(v);
    tlogoobject::Release(v);
    return t;
  }

  // Returns the error by value, so whatever the error holds lives as long as the caller's copy. If
  // f returns normally, the test is marked failed and erUnexpected comes back, which lets the
  // expectations after the call still run.
  template <class F>
  eLogoException Raised(F&& f) {
    try {
      f();
    } catch (const eLogoException& e) {
      return e;
    }
    ADD_FAILURE() << "no error raised";
    return eLogoException(erUnexpected);
  }

  // Installed by address in SetUp, so TearDown has to uninstall it before the fixture goes.
  tHeadlessDialogs dialogs_;
  tLogoStack* stack_ = nullptr;
  tLogoStack* savedStack_ = nullptr;
};

// --- entries ---

TEST_F(DescTest, BuiltinFlagOnlyDuringStartupRegistration) {
  struct Case {
    bool startup, pageRefresh, defaultTurtle, builtin;
  };
  // The last column is true in one row: startup on and both other switches off. Row {true, true,
  // false} shows that a page list refresh during startup already suppresses the bit.
  const Case cases[] = {
      {false, false, false, false}, {true, false, false, true}, {true, true, false, false},
      {true, false, true, false},   {false, true, true, false},
  };
  for (const Case& c : cases) {
    Registration().startupRegistering = c.startup;
    Registration().pageListRefreshRunning = c.pageRefresh;
    Registration().creatingDefaultTurtle = c.defaultTurtle;
    // Both descriptors are made after the switches are set, because the bit is settled when the
    // descriptor is constructed.
    tLogoVarDesc entry(7, kHidden, 0, nullptr);
    EXPECT_EQ((entry.flags & kBuiltin) != 0, c.builtin)
        << c.startup << c.pageRefresh << c.defaultTurtle;
    EXPECT_TRUE(entry.flags & kHidden);  // the given flags stay
    tProcDesc proc(8, 0, 0, 0, 0);
    EXPECT_EQ((proc.flags & kBuiltin) != 0, c.builtin);
  }
}

TEST_F(DescTest, InternalNames) {
  // Only a leading @ counts. The empty text has no first character and is not internal, and in "
  // @x" the space comes first.
  const std::pair<const char*, bool> cases[] = {{"@x", true},   {"@", true},   {"", false},
                                                {"a@b", false}, {"x@", false}, {" @x", false}};
  for (const auto& [text, internal] : cases) EXPECT_EQ(IsInternalName(text), internal) << text;
}

TEST_F(DescTest, BuriedBitOnly) {
  tProcDesc d(5, kHidden | kDoNotSavePerm, 0, 0, 0);
  EXPECT_FALSE(IsBuried(&d));
  SetBuried(&d, true);
  EXPECT_TRUE(IsBuried(&d));
  // Compares the whole flag word, not just one bit, so a change to a neighbouring flag would show.
  EXPECT_EQ(d.flags, kHidden | kDoNotSavePerm | kBuried);
  SetBuried(&d, false);
  EXPECT_EQ(d.flags, kHidden | kDoNotSavePerm);
}

// A user procedure as far as this unit sees it.
class tFakeUserProc : public tProcDesc {
 public:
  explicit tFakeUserProc(tNameCode c) : tProcDesc(c, 0, 0, 0, 0) { tailcallable = 1; }
  bool IsUserProc() const override { return true; }
  // A running procedure is protected only when the caller asks for the check: with runcount 1,
  // CanErase(true) is false and CanErase(false) is true.
  bool CanErase(bool checkRunning) override { return !checkRunning || runcount <= 0; }
};

TEST_F(DescTest, CanErase) {
  tProcDesc prim(InternName("prim"), 0, 0, 0, 0);
  // A plain descriptor refuses to be erased whatever the argument, although its runcount is 0.
  EXPECT_FALSE(prim.CanErase(true));
  EXPECT_FALSE(prim.CanErase(false));
  tFakeUserProc proc(InternName("proc"));
  EXPECT_TRUE(proc.CanErase(true));
  EXPECT_TRUE(proc.CanErase(false));
  proc.runcount = 1;
  EXPECT_FALSE(proc.CanErase(true));
  EXPECT_TRUE(proc.CanErase(false));
}

TEST_F(DescTest, PlainDescriptorDefaults) {
  const tNameCode c = InternName("plain");
  // The arguments after the code are flags, funtype, varpar and defpar. The 3 in last place can be
  // mistaken for no other field, but flags, funtype and varpar are all 1 here.
  tProcDesc d(c, 0x01, 1, 1, 3);
  EXPECT_EQ(d.code, c);
  EXPECT_EQ(d.flags, 0x01);
  EXPECT_EQ(d.funtype, 1);
  EXPECT_EQ(d.varpar, 1);
  EXPECT_EQ(d.defpar, 3);
  EXPECT_EQ(d.controlkind, 0);
  EXPECT_EQ(d.runcount, 0);
  EXPECT_EQ(d.tailcallable, 0);
  EXPECT_TRUE(d.isProc);
  EXPECT_EQ(d.next, nullptr);
  EXPECT_EQ(d.prev, nullptr);
  EXPECT_EQ(d.owner, nullptr);
  EXPECT_EQ(d.GetName(), "plain");
  EXPECT_EQ(d.GetText(), "");
  EXPECT_EQ(d.GetValue(), nullptr);
  EXPECT_EQ(d.AsList(), nullptr);
  // An entry's routine receives the entry's data as its first argument, so data must point at this
  // very descriptor and not at one it was copied from.
  for (auto e : tProcDesc::kCallEntries) EXPECT_EQ((d.*e).data, &d);
  // This shorter constructor takes no flags, so the 2 after the code must not end up there.
  tProcDesc viaCreateProc(c, 2, 0, 1);
  EXPECT_EQ(viaCreateProc.flags, 0);
}

TEST_F(DescTest, ReceiverEntriesOfPlainDescriptorRaiseInternExecute) {
  tProcDesc d(InternName("plain"), 0, 0, 0, 0);
  tlogoobject* receiver = NewLogoString("r");
  // Holds a reference across both calls, so the receiver does not depend on what a raising call
  // does with it.
  tRefHolder hold(receiver);
  // The numbers 5 and 6 stand for the two entries that take a receiver. A plain descriptor has no
  // routine for them and raises with its own name filled in.
  for (int entry = 5; entry <= 6; ++entry) {
    eLogoException e = Raised([&] {
      if (entry == 5)
        d.RunOnReceiver(0, receiver);
      else
        d.RunOnReceiverForValue(0, receiver);
    });
    EXPECT_EQ(e.code, erInternExecute);
    EXPECT_EQ(e.procName, "plain");
  }
  // The refusal must leave no result behind.
  EXPECT_EQ(stack_->count, 0);
}

TEST_F(DescTest, ExecuteOverrideReachedThroughEntriesZeroToFour) {
  struct tCounting : tProcDesc {
    using tProcDesc::tProcDesc;
    std::vector<int32_t> counts;
    // Follows the calling rule for a primitive that manages the stack itself: take count inputs
    // off, then push exactly one result, here nil.
    void Execute(int32_t count) override {
      counts.push_back(count);
      CurrentValueStack().DropN(count);
      CurrentValueStack().Push(nullptr);
    }
  };
  tCounting d(InternName("c"), 0, 0, 0, 0);
  PushTexts({"a"});
  d.RunAsCommand(1);
  // These inputs go on top of the nil from the first call: 1 + 2 values, less 2 taken, plus 1
  // result makes 2. The three calls without inputs then raise the height to 5.
  PushTexts({"a", "b"});
  d.RunForValue(2);
  d.RunAsTailCall(0);
  d.RunFromCode(0);
  d.RunFromCodeForValue(0);
  EXPECT_EQ(d.counts, (std::vector<int32_t>{1, 2, 0, 0, 0}));
  EXPECT_EQ(stack_->count, 5);  // one nil result per call
}

// --- main-object primitives ---

struct tWorld {
  // Written by VarInputs and Both only. The fixed-input methods show that they ran through the
  // text they return.
  std::vector<std::string> calls;
  // Peek(0) is the last input, so each text is put in front of those already read: for a, b, c the
  // string grows as "c", "bc", "abc". The texts must be read before DropN, which gives the inputs
  // up.
  tlogoobject* VarInputs(tLogoStack& s, int32_t n) {
    std::string t;
    for (int32_t i = 0; i < n; ++i) t = Text(s.Peek(i)) + t;
    s.DropN(n);
    calls.push_back("N" + std::to_string(n));
    return NewLogoString(t);
  }
  // Takes its inputs itself and answers nil in command position, so the entry used can be told
  // both from the log and from the result.
  tlogoobject* Both(tLogoStack& s, int32_t n, bool wantValue) {
    s.DropN(n);
    calls.push_back(wantValue ? "value" : "command");
    return wantValue ? NewLogoString("v") : nullptr;
  }
  tlogoobject* Zero() { return NewLogoString("zero"); }
  int32_t Int() { return 42; }
  bool Bool() { return true; }
  tlogoobject* One(tlogoobject* a) { return NewLogoString("one:" + Text(a)); }
  // The V in the text of this and the other Value methods tells them apart from the ordinary
  // routine when both are bound to one descriptor.
  tlogoobject* OneValue(tlogoobject* a) { return NewLogoString("oneV:" + Text(a)); }
  bool IsX(tlogoobject* a) { return Text(a) == "x"; }
  tlogoobject* Two(tlogoobject* a, tlogoobject* b) { return NewLogoString(Text(a) + Text(b)); }
  tlogoobject* TwoValue(tlogoobject* a, tlogoobject* b) {
    return NewLogoString("V" + Text(a) + Text(b));
  }
  tlogoobject* Three(tlogoobject* a, tlogoobject* b, tlogoobject* c) {
    return NewLogoString(Text(a) + Text(b) + Text(c));
  }
  tlogoobject* ThreeValue(tlogoobject* a, tlogoobject* b, tlogoobject* c) {
    return NewLogoString("V" + Text(a) + Text(b) + Text(c));
  }
  // Leaves through the error, which carries the input with it and so keeps it alive after the
  // stack has let go.
  tlogoobject* Fail(tlogoobject* a) { RaiseValue(erBadValue, a); }
};

TEST_F(DescTest, VariableInputPrimitivePopsItsOwnInputs) {
  tWorld w;
  tMainPasProcDesc d(InternName("vp"), 0, 2, BindMethod<&tWorld::VarInputs>(&w));
  EXPECT_EQ(d.varpar, 1);
  EXPECT_EQ(d.defpar, 2);
  // Three inputs are passed although the default is 2: the count given with the call decides, and
  // "keep" must stay below them.
  PushTexts({"keep", "a", "b", "c"});
  d.RunForValue(3);
  EXPECT_EQ(PopText(), "abc");
  // With a count of 0 the loop does not run and the empty text is pushed. A command call leaves
  // its result on the stack just as a value call does.
  d.RunAsCommand(0);
  EXPECT_EQ(PopText(), "");
  EXPECT_EQ(stack_->count, 1);
  EXPECT_EQ(PopText(), "keep");
}

TEST_F(DescTest, BFPrimitiveWantsValueOnlyInValuePosition) {
  tWorld w;
  tMainPasProcDescBF d(InternName("bf"), 0, 0, BindMethod<&tWorld::Both>(&w));
  d.RunAsCommand(0);
  d.RunForValue(0);
  d.RunAsTailCall(0);
  d.RunFromCode(0);
  d.RunFromCodeForValue(0);
  // RunFromCodeForValue also logs "command": the wish for a value is passed on by RunForValue
  // alone.
  EXPECT_EQ(w.calls,
            (std::vector<std::string>{"command", "value", "command", "command", "command"}));
  // A nil answer is pushed like any other, so five calls leave five entries.
  EXPECT_EQ(stack_->count, 5);
}

TEST_F(DescTest, FixedInputPrimitivesTakeInputsInOrder) {
  tWorld w;
  tMainPasProcDesc0p d0(InternName("z"), 0, BindMethod<&tWorld::Zero>(&w));
  tMainPasProcDesc1p d1(InternName("o"), 0, BindMethod<&tWorld::One>(&w));
  tMainPasProcDesc2p d2(InternName("t"), 0, BindMethod<&tWorld::Two>(&w));
  tMainPasProcDesc3p d3(InternName("h"), 0, BindMethod<&tWorld::Three>(&w));
  // The number of inputs comes from the descriptor class and is not passed to the constructor.
  EXPECT_EQ(d0.defpar, 0);
  EXPECT_EQ(d1.defpar, 1);
  EXPECT_EQ(d2.defpar, 2);
  EXPECT_EQ(d3.defpar, 3);
  EXPECT_EQ(d3.varpar, 0);
  // Stays at the bottom through all four calls. Popping it last shows that each call took its own
  // inputs and left one result.
  PushTexts({"base"});
  d0.RunForValue(0);
  EXPECT_EQ(PopText(), "zero");
  PushTexts({"a"});
  d1.RunFromCodeForValue(1);
  EXPECT_EQ(PopText(), "one:a");
  PushTexts({"a", "b"});
  d2.RunForValue(2);
  EXPECT_EQ(PopText(), "ab");
  PushTexts({"a", "b", "c"});
  d3.RunAsCommand(3);
  EXPECT_EQ(PopText(), "abc");
  EXPECT_EQ(PopText(), "base");
}

TEST_F(DescTest, IntegerAndBooleanPrimitivesPushWordValues) {
  tWorld w;
  tMainPasProcDesc0i di(InternName("i"), 0, BindMethod<&tWorld::Int>(&w));
  tMainPasProcDesc0b db(InternName("b"), 0, BindMethod<&tWorld::Bool>(&w));
  tMainPasProcDesc1b d1b(InternName("isx"), 0, BindMethod<&tWorld::IsX>(&w));
  di.RunForValue(0);
  // The routine returns a plain C++ int. The descriptor must wrap it as a number word, so the type
  // is checked as well as the value.
  EXPECT_TRUE(stack_->Top()->IsInteger());
  EXPECT_EQ(stack_->Top()->AsInteger(), 42);
  stack_->PopRelease();
  db.RunForValue(0);
  EXPECT_TRUE(stack_->Top()->IsBool());
  EXPECT_TRUE(stack_->Top()->AsBool());
  stack_->PopRelease();
  PushTexts({"y"});
  d1b.RunForValue(1);
  // Checks the type apart from the truth value, since the expected answer here is false.
  EXPECT_TRUE(stack_->Top()->IsBool());
  EXPECT_FALSE(stack_->Top()->AsBool());
  stack_->PopRelease();
}

TEST_F(DescTest, FRoutinesRunValueRoutineOnlyThroughEntryOne) {
  tWorld w;
  tMainPasProcDesc1pF d1(InternName("f1"), 0, BindMethod<&tWorld::One>(&w),
                         BindMethod<&tWorld::OneValue>(&w));
  tMainPasProcDesc2pF d2(InternName("f2"), 0, BindMethod<&tWorld::Two>(&w),
                         BindMethod<&tWorld::TwoValue>(&w));
  tMainPasProcDesc3pF d3(InternName("f3"), 0, BindMethod<&tWorld::Three>(&w),
                         BindMethod<&tWorld::ThreeValue>(&w));
  struct Case {
    const char* slot;
    // A pointer to member, so one row can name the same slot in three different descriptors. r1,
    // r2 and r3 are the expected texts for one, two and three inputs.
    tCallEntry tProcDesc::*entry;
    std::string r1, r2, r3;
  };
  const Case cases[] = {{"asCommand", &tProcDesc::asCommand, "one:a", "ab", "abc"},
                        {"forValue", &tProcDesc::forValue, "oneV:a", "Vab", "Vabc"},
                        {"asTailCall", &tProcDesc::asTailCall, "one:a", "ab", "abc"},
                        {"fromCode", &tProcDesc::fromCode, "one:a", "ab", "abc"},
                        {"fromCodeForValue", &tProcDesc::fromCodeForValue, "one:a", "ab", "abc"}};
  // Calls the slot directly, handing over the slot's own data and not d, so the wiring of both
  // parts is exercised.
  auto run = [](tProcDesc& d, tCallEntry tProcDesc::*entry, int32_t count) {
    (d.*entry).routine((d.*entry).data, count);
  };
  for (const Case& c : cases) {
    PushTexts({"a"});
    run(d1, c.entry, 1);
    EXPECT_EQ(PopText(), c.r1) << c.slot;
    PushTexts({"a", "b"});
    run(d2, c.entry, 2);
    EXPECT_EQ(PopText(), c.r2) << c.slot;
    PushTexts({"a", "b", "c"});
    run(d3, c.entry, 3);
    EXPECT_EQ(PopText(), c.r3) << c.slot;
  }
}

TEST_F(DescTest, FixedInputPrimitiveRefusesAnotherInputCount) {
  tWorld w;
  tMainPasProcDesc2p d(InternName("two"), 0, BindMethod<&tWorld::Two>(&w));
  // The stack holds two values, enough for this primitive, but the call announces 1. The announced
  // count is what gets compared, so "caller" is not taken as an input.
  PushTexts({"caller", "a"});
  eLogoException e = Raised([&] { d.RunFromCode(1); });
  EXPECT_EQ(e.code, erNotEnoughInputs);
  EXPECT_EQ(e.procName, "two");
  // Now four values lie on the stack and 3 are announced, one more than the primitive accepts.
  PushTexts({"b", "c"});
  e = Raised([&] { d.RunFromCode(3); });
  EXPECT_EQ(e.code, erTooManyInputs);
  EXPECT_EQ(stack_->count, 4);  // nothing was popped
}

TEST_F(DescTest, RoutineErrorPassesThroughAndInputsEnd) {
  tWorld w;
  tMainPasProcDesc1p d(InternName("bad"), 0, BindMethod<&tWorld::Fail>(&w));
  tLogoTab cls(nullptr);
  cls.shared = 1;
  // The new value has no holder besides the stack, so the counter shows when the call and the
  // error let it go.
  stack_->Push(new tTestValue(&cls, "in"));
  eLogoException e = Raised([&] { d.RunAsCommand(1); });
  EXPECT_EQ(e.code, erBadValue);
  EXPECT_EQ(stack_->count, 0);
  EXPECT_EQ(gValuesEnded, 0);  // the error holds the input
  // Overwriting the caught error drops its hold on the input, and the counter goes from 0 to 1.
  e = eLogoException(erUnexpected);
  EXPECT_EQ(gValuesEnded, 1);
}

// What a two-input routine sees of the stack, and what it may do to it.
struct tStackProbe {
  // Must be set before the descriptor runs, because Two uses it unchecked.
  tLogoStack* stack = nullptr;
  // Stays -1 until the routine has run.
  int32_t seenCount = -1;
  // Kept without a reference and meant for comparing addresses, since the value may have ended by
  // the time it is looked at.
  tlogoobject* seenTop = nullptr;
  int32_t leave = 0;   // values pushed before returning or raising
  int32_t cutTo = -1;  // the stack cut back to this height first (-1: not cut)
  bool fail = false;
  // Works in a fixed order: note the stack, read the inputs, cut, push the leftovers, then raise
  // or return. Cutting before pushing lets the leftovers survive: cutTo 0 with leave 1 ends with
  // just "left0".
  tlogoobject* Two(tlogoobject* a, tlogoobject* b) {
    seenCount = stack->count;
    seenTop = stack->Peek(0);
    // Read before any cut: the inputs are the stack's.
    const std::string result = Text(a) + Text(b);
    if (cutTo >= 0) stack->DropTo(cutTo);
    for (int32_t i = 0; i < leave; ++i) stack->Push(NewLogoString("left" + std::to_string(i)));
    if (fail) RaiseCode(erBadValue);
    return NewLogoString(result);
  }
};

TEST_F(DescTest, FixedInputsStayInTheirSlotsUntilTheResultTakesTheFirst) {
  tStackProbe p;
  p.stack = stack_;
  tMainPasProcDesc2p d(InternName("probe"), 0, BindMethod<&tStackProbe::Two>(&p));
  tLogoTab cls(nullptr);
  cls.shared = 1;
  PushTexts({"caller"});
  // Kept to compare its address with what the routine saw on top. The object itself has ended by
  // the time of that check.
  tlogoobject* b = new tTestValue(&cls, "b");
  stack_->Push(new tTestValue(&cls, "a"));
  stack_->Push(b);
  d.RunForValue(2);
  // The height of 3 is "caller" plus both inputs: they are still in place while the routine runs.
  // Afterwards the result sits in the slot of a and the slot of b is gone, which makes 2.
  EXPECT_EQ(p.seenCount, 3);
  EXPECT_EQ(p.seenTop, b);
  EXPECT_EQ(stack_->count, 2);
  EXPECT_EQ(gValuesEnded, 2);
  EXPECT_EQ(PopText(), "ab");
  EXPECT_EQ(PopText(), "caller");
}

TEST_F(DescTest, FixedInputsLeaveTheStackAsIfPoppedWhenTheRoutineRaises) {
  tStackProbe p;
  p.stack = stack_;
  tMainPasProcDesc2p d(InternName("probe"), 0, BindMethod<&tStackProbe::Two>(&p));
  tLogoTab cls(nullptr);
  cls.shared = 1;
  struct Case {
    int32_t leave;
    int32_t cutTo;
    bool fail;
    std::vector<std::string> after;  // the stack from the bottom
  };
  // Row two as an example: the routine raises with caller, a, b, left0, left1 on the stack.
  // Removing a and b closes the gap and leaves caller, left0, left1.
  const Case cases[] = {
      {0, -1, true, {"caller"}},
      // What the routine left above its inputs moves down into their place.
      {2, -1, true, {"caller", "left0", "left1"}},
      // A routine that cut the stack below its inputs took them: nothing is taken twice.
      {0, 0, true, {}},
      {1, 0, true, {"left0"}},
      // Returning with the stack cut below the inputs: the result goes on top.
      {0, 0, false, {"ab"}},
      // Returning with values left above the inputs: they stay, the result goes on top.
      {1, -1, false, {"caller", "a", "b", "left0", "ab"}},
  };
  for (const Case& c : cases) {
    // Clearing comes before the counter is zeroed, so values left over from one row are not
    // counted in the next.
    stack_->Clear();
    gValuesEnded = 0;
    p.leave = c.leave;
    p.cutTo = c.cutTo;
    p.fail = c.fail;
    PushTexts({"caller"});
    stack_->Push(new tTestValue(&cls, "a"));
    stack_->Push(new tTestValue(&cls, "b"));
    if (c.fail) {
      eLogoException e = Raised([&] { d.RunAsCommand(2); });
      EXPECT_EQ(e.code, erBadValue);
    } else {
      d.RunAsCommand(2);
    }
    std::vector<std::string> after;
    // Peek counts from the top, so going from count - 1 down to 0 lists the stack from the bottom,
    // the order used in the table.
    for (int32_t i = stack_->count - 1; i >= 0; --i) after.push_back(Text(stack_->Peek(i)));
    EXPECT_EQ(after, c.after) << c.leave << " " << c.cutTo << " " << c.fail;
    // An input still on the stack has not ended. In the last row both stay, so 2 - 2 = 0 have
    // ended; in the other rows both are gone and the counter is 2.
    const int inputsStaying = int(std::count(after.begin(), after.end(), "a")) +
                              int(std::count(after.begin(), after.end(), "b"));
    EXPECT_EQ(gValuesEnded, 2 - inputsStaying) << c.leave << " " << c.cutTo << " " << c.fail;
  }
  // The last row leaves a and b behind. They have to go while cls, the local table they point to,
  // still exists.
  stack_->Clear();
}

TEST_F(DescTest, PlainFunctionRoutines) {
  static int calls = 0;
  calls = 0;
  // The plus turns the lambda, which captures nothing, into a plain function pointer. The counter
  // therefore arrives through the object pointer given to MakeRoutine.
  auto routine = +[](void* object) -> tlogoobject* {
    ++*static_cast<int*>(object);
    return nullptr;
  };
  tMainPasProcDesc0p d(InternName("plainfn"), 0, MakeRoutine<tRoutine0p>(routine, &calls));
  d.RunAsCommand(0);
  d.RunFromCode(0);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(stack_->count, 2);
  EXPECT_EQ(stack_->Top(), nullptr);
}

// --- value-class primitives and dispatch ---

tlogoobject* FirstOf(tlogoobject* receiver) { return NewLogoString(Text(receiver) + ":first"); }
// The receiver comes first and the further inputs follow in the order they had on the stack; the
// routines below keep to the same rule.
tlogoobject* ItemOf(tlogoobject* receiver, tlogoobject* a) {
  return NewLogoString(Text(receiver) + ":item" + Text(a));
}
tlogoobject* ReplaceIn(tlogoobject* receiver, tlogoobject* a, tlogoobject* b) {
  return NewLogoString(Text(receiver) + ":" + Text(a) + "," + Text(b));
}
bool IsEmptyOf(tlogoobject* receiver) { return Text(receiver).empty(); }
int32_t LengthOf(tlogoobject* receiver) { return int32_t(Text(receiver).size()); }
int32_t CountOf(tlogoobject* receiver, tlogoobject* a) {
  const std::string t = Text(receiver);
  // Looks at the first character of a alone: "banana" with "a" gives 3.
  return int32_t(std::count(t.begin(), t.end(), Text(a)[0]));
}
// Joins the texts and does no arithmetic, so the answer shows which operand came first: 3 and 1
// give "3-1", not 2.
tlogoobject* Difference(tlogoobject* receiver, tlogoobject* a) {
  return NewLogoString(Text(receiver) + "-" + Text(a));
}

// Sets up both halves of a dispatch. world_ holds the descriptors a program would call, which
// choose a receiver; classA_ and classB_ hold the primitives then found for it. classB_ knows only
// first, which provides receivers that lack the others.
class DispatchTest : public DescTest {
 protected:
  void SetUp() override {
    DescTest::SetUp();
    classA_ = std::make_unique<tLogoTab>(nullptr);
    classB_ = std::make_unique<tLogoTab>(nullptr);
    classA_->shared = classB_->shared = 1;
    world_ = std::make_unique<tLogoTab>(nullptr);
    RegisterValueProc<tPasProcDesc0p>(classA_.get(), "first", 0, &FirstOf);
    RegisterValueProc<tPasProcDesc1p>(classA_.get(), "item", 0, &ItemOf);
    RegisterValueProc<tPasProcDesc2p>(classA_.get(), "replace", 0, &ReplaceIn);
    // The names "-" and "<unary ->" have no line in kDict, so they are registered by their
    // spelling and not by a dictionary key.
    RegisterValueProcName<tPasProcDesc1p>(classA_.get(), "-", 4, &Difference);
    RegisterValueProcName<tPasProcDesc0p>(classA_.get(), "<unary ->", 3, &FirstOf);
    RegisterValueProc<tPasProcDesc0p>(
        classB_.get(), "first", 0,
        +[](tlogoobject* r) -> tlogoobject* { return NewLogoString("B-first of " + Text(r)); });
    // The descriptor class decides where the receiver lies: tObjectProcEndDesc takes the last
    // input and tObjectProc1Desc the first.
    RegisterProc<tObjectProcEndDesc>(world_.get(), "first", 0, 0, 1);
    RegisterProc<tObjectProcEndDesc>(world_.get(), "item", 0, 0, 2);
    RegisterProcName<tObjectProc1Desc>(world_.get(), "-", 4, 0, 2);
    RegisterProcName<tObjectProcEndDesc>(world_.get(), "<unary ->", 3, 0, 1);
    // The final 1 is the receiver's depth below the top. With three inputs that is the second one:
    // Peek(0) is the third input, Peek(1) the receiver.
    RegisterObjectProcN(world_.get(), "replace", 0, 0, 3, 1);
  }
  // The tables go first, while the name codes they were filled with still exist; the base fixture
  // frees those.
  void TearDown() override {
    world_.reset();
    classA_.reset();
    classB_.reset();
    DescTest::TearDown();
  }
  tProcDesc* World(const std::string& name) {
    // The result is used without a null check, so name must be one registered in SetUp or a
    // synonym of it.
    return static_cast<tProcDesc*>(world_->Find(InternName(name)));
  }
  // The new value has no holder yet; the caller pushes it or puts it in a tRefHolder.
  tTestValue* A(const std::string& name) { return new tTestValue(classA_.get(), name); }

  std::unique_ptr<tLogoTab> classA_, classB_, world_;
};

TEST_F(DispatchTest, ValueClassDescriptorNeedsReceiver) {
  auto* d = static_cast<tProcDesc*>(classA_->Find(InternName("first")));
  EXPECT_EQ(d->defpar, 0);
  EXPECT_EQ(d->varpar, 0);
  // The ordinary entries have no way to pass a receiver, so each of them refuses, with a code
  // different from the one a plain descriptor raises for its receiver entries.
  for (auto entry : tProcDesc::kCallEntries) {
    eLogoException e = Raised([&] { ((*d).*entry).routine(((*d).*entry).data, 0); });
    EXPECT_EQ(e.code, erInternExecuteF);
    EXPECT_EQ(e.procName, "first");
  }
  tRefHolder r(A("abc"));
  d->RunOnReceiverForValue(0, r.get());
  EXPECT_EQ(PopText(), "abc:first");
}

TEST_F(DispatchTest, ValueClassBooleanAndIntegerResults) {
  // A table of its own, not the receiver's: the descriptors are fetched from it and run on the
  // receiver directly, so no lookup through the class of "banana" takes part.
  tLogoTab cls(nullptr);
  RegisterValueProcName<tPasProcDesc0b>(&cls, "empty?", 0, &IsEmptyOf);
  RegisterValueProcName<tPasProcDesc0i>(&cls, "length", 0, &LengthOf);
  RegisterValueProcName<tPasProcDesc1i>(&cls, "countof", 0, &CountOf);
  RegisterValueProcName<tPasProcDesc1b>(
      &cls, "is?", 0, +[](tlogoobject* r, tlogoobject* a) { return Text(r) == Text(a); });
  tRefHolder r(A("banana"));
  static_cast<tProcDesc*>(cls.FindName("empty?"))->RunOnReceiver(0, r.get());
  EXPECT_TRUE(stack_->Top()->IsBool());
  EXPECT_FALSE(stack_->Top()->AsBool());
  stack_->PopRelease();
  static_cast<tProcDesc*>(cls.FindName("length"))->RunOnReceiver(0, r.get());
  EXPECT_EQ(stack_->Top()->AsInteger(), 6);
  stack_->PopRelease();
  // The receiver is passed separately, so the count of 1 covers just this further input.
  PushTexts({"a"});
  static_cast<tProcDesc*>(cls.FindName("countof"))->RunOnReceiver(1, r.get());
  EXPECT_EQ(stack_->Top()->AsInteger(), 3);
  stack_->PopRelease();
  PushTexts({"banana"});
  static_cast<tProcDesc*>(cls.FindName("is?"))->RunOnReceiver(1, r.get());
  EXPECT_TRUE(stack_->Top()->AsBool());
  stack_->PopRelease();
}

TEST_F(DispatchTest, FirstGoesToTheReceiversClass) {
  // The same world descriptor serves both receivers. What changes between the two calls is the
  // table of the value on the stack.
  stack_->Push(A("abc"));
  World("first")->RunForValue(1);
  EXPECT_EQ(PopText(), "abc:first");
  stack_->Push(new tTestValue(classB_.get(), "xyz"));
  World("fst")->RunForValue(1);  // a synonym of the key
  EXPECT_EQ(PopText(), "B-first of xyz");
  EXPECT_EQ(stack_->count, 0);
  EXPECT_EQ(gValuesEnded, 2);  // both receivers were released
}

TEST_F(DispatchTest, FirstInputIsTheReceiverOfInfixOperators) {
  // Lies under the two inputs and must survive, although the receiver is removed from the slot
  // right above it.
  PushTexts({"below"});
  stack_->Push(A("3"));
  PushTexts({"1"});
  World("-")->RunForValue(2);
  EXPECT_EQ(stack_->count, 2);  // the receiver was dropped from below the result
  EXPECT_EQ(PopText(), "3-1");
  EXPECT_EQ(PopText(), "below");
  EXPECT_EQ(gValuesEnded, 1);
}

TEST_F(DispatchTest, UnaryMinusTakesTheLastInputWithNoFurtherInputs) {
  stack_->Push(A("3"));
  // classA_ has FirstOf registered under this name, a routine without further inputs. The one
  // input becomes the receiver, and a count of 0 is left for the primitive.
  World("<unary ->")->RunForValue(1);
  EXPECT_EQ(PopText(), "3:first");
}

TEST_F(DispatchTest, ItemTakesTheListAsReceiver) {
  // The position is pushed first and the list last, so the list is on top and becomes the
  // receiver. "2" remains as the one further input and reaches ItemOf as a.
  PushTexts({"2"});
  stack_->Push(A("[a b c]"));
  World("item")->RunForValue(2);
  EXPECT_EQ(PopText(), "[a b c]:item2");
  EXPECT_EQ(stack_->count, 0);
}

TEST_F(DispatchTest, ReplaceTakesTheSecondInputAsReceiver) {
  // The stack becomes below, first, recv, third. Taking recv out of the middle must leave first
  // and third in order, which the text "recv:first,third" shows.
  PushTexts({"below", "first"});
  stack_->Push(A("recv"));
  PushTexts({"third"});
  World("replace")->RunForValue(3);
  EXPECT_EQ(PopText(), "recv:first,third");
  EXPECT_EQ(PopText(), "below");
  EXPECT_EQ(gValuesEnded, 1);
}

TEST_F(DispatchTest, ReceiverWithoutThePrimitive) {
  // first input: the inputs stay on the stack
  stack_->Push(new tTestValue(classB_.get(), "b"));
  PushTexts({"1"});
  eLogoException e = Raised([&] { World("-")->RunForValue(2); });
  EXPECT_EQ(e.code, erDoNotKnowHowTo);
  // The error names the primitive that was looked for by its name code.
  EXPECT_EQ(e.word, InternName("-"));
  EXPECT_EQ(stack_->count, 2);
  stack_->Clear();
  // The counter runs on through the whole test: 1 after this clear, 2 when item releases b2, 3
  // when b is cleared, 4 when replace releases r, and 5 for the value without a table.
  EXPECT_EQ(gValuesEnded, 1);
  // last input and fixed depth: the receiver is released before the error leaves
  stack_->Push(new tTestValue(classB_.get(), "b"));
  PushTexts({"2"});
  stack_->Push(new tTestValue(classB_.get(), "b2"));
  EXPECT_EQ(Raised([&] { World("item")->RunForValue(2); }).code, erDoNotKnowHowTo);
  EXPECT_EQ(gValuesEnded, 2);
  stack_->Clear();
  EXPECT_EQ(gValuesEnded, 3);
  // the fixed depth must lie among the inputs
  PushTexts({"x"});
  // Depth 1 needs at least two inputs. With a count of 1 the receiver would lie below the inputs,
  // among the caller's values, so the call is refused before anything is taken.
  EXPECT_EQ(Raised([&] { World("replace")->RunForValue(1); }).code, erNotEnoughInputs);
  EXPECT_EQ(stack_->count, 1);
  stack_->Clear();
  PushTexts({"a"});
  stack_->Push(new tTestValue(classB_.get(), "r"));
  PushTexts({"c"});
  EXPECT_EQ(Raised([&] { World("replace")->RunForValue(3); }).code, erDoNotKnowHowTo);
  EXPECT_EQ(gValuesEnded, 4);
  // The two left are a and c: the receiver came out from between them before the lookup failed.
  EXPECT_EQ(stack_->count, 2);
  stack_->Clear();
  // a value without a table
  stack_->Push(new tTestValue(nullptr, "plain"));
  EXPECT_EQ(Raised([&] { World("first")->RunForValue(1); }).code, erDoNotKnowHowTo);
  EXPECT_EQ(gValuesEnded, 5);
}

TEST_F(DispatchTest, DispatchWithoutAnyInputIsRefused) {
  PushTexts({"caller"});
  // One name for each way of choosing a receiver: last input, first input and fixed depth.
  for (const char* name : {"first", "-", "replace"}) {
    // The stack is not empty, but the count is 0, so "caller" must not be taken as the receiver.
    eLogoException e = Raised([&] { World(name)->RunFromCodeForValue(0); });
    EXPECT_EQ(e.code, erNotEnoughInputs) << name;
    EXPECT_EQ(e.procName, name);
  }
  EXPECT_EQ(stack_->count, 1);
  EXPECT_EQ(PopText(), "caller");
}

TEST_F(DispatchTest, ValueClassPrimitiveChecksItsFurtherInputs) {
  PushTexts({"a", "b"});
  stack_->Push(A("r"));
  // item with three inputs: the value-class primitive takes one further input only
  eLogoException e = Raised([&] { World("item")->RunFromCodeForValue(3); });
  // Three inputs less the receiver leave two, one more than the primitive accepts. The refusal
  // comes from the primitive found in the class, not from the dispatching descriptor.
  EXPECT_EQ(e.code, erTooManyInputs);
  EXPECT_EQ(e.procName, "item");
}

TEST_F(DispatchTest, FoundPlaceFieldHandedToFindMethod) {
  struct tRecordingValue : tTestValue {
    using tTestValue::tTestValue;
    // The level is an out parameter. Writing 77 through it shows which variable the dispatcher
    // passed in, and the expected 77 also means the base lookup leaves it alone.
    tProcDesc* FindMethod(tNameCode code, int32_t& level) override {
      level = 77;
      return tTestValue::FindMethod(code, level);
    }
  };
  // Zeroed first, so that a 77 found afterwards can only come from this call.
  CurrentThreadState().foundPlace = 0;
  stack_->Push(new tRecordingValue(classA_.get(), "o"));
  World("first")->RunForValue(1);
  EXPECT_EQ(CurrentThreadState().foundPlace, 77);
  CurrentThreadState().foundPlace = 0;
}

TEST_F(DispatchTest, WordReceiversFindTheirMethodsInTheirClassTable) {
  // Keeps the word alive for three dispatches, each of which gives up the reference held by the
  // stack.
  tRefHolder w(NewLogoString("abc"));
  // StringPrimTable() returns a reference to a table pointer shared by the program's words, so the
  // old pointer is saved here and written back at the end.
  tLogoTab* const texts = StringPrimTable();
  StringPrimTable() = classA_.get();
  stack_->Push(w.get());
  World("first")->RunForValue(1);
  EXPECT_EQ(PopText(), "abc:first");
  // A name its class table lacks, and a table that is missing, raise as FindMethod does.
  tLogoTab empty(nullptr);
  empty.shared = 1;
  StringPrimTable() = &empty;
  stack_->Push(w.get());
  eLogoException e = Raised([&] { World("first")->RunForValue(1); });
  EXPECT_EQ(e.code, erDoNotKnowHowTo);
  StringPrimTable() = nullptr;
  stack_->Push(w.get());
  EXPECT_EQ(Raised([&] { World("first")->RunForValue(1); }).code, erDoNotKnowHowTo);
  // The receiver was the last input, so it is taken off the stack even in the calls that raised.
  EXPECT_EQ(stack_->count, 0);
  // Without this, later tests would look words up through the pointer left behind by the last
  // step.
  StringPrimTable() = texts;
}

// --- CallOnObject ---

TEST_F(DescTest, CallOnObjectSetsCurrentObjectAndRestoresIt) {
  struct tSeesObject : tProcDesc {
    using tProcDesc::tProcDesc;
    tlogoobject* seen = nullptr;
    std::vector<int32_t> counts;
    bool fail = false;
    void Execute(int32_t count) override {
      // Reads the current object from inside the call, the one moment when it should be the
      // target.
      seen = CurrentThreadState().currentObject;
      counts.push_back(count);
      // Raises before the inputs are dropped, which is why the failing call below is made with a
      // count of 0.
      if (fail) RaiseCode(erBadValue);
      CurrentValueStack().DropN(count);
      CurrentValueStack().Push(NewLogoString("done"));
    }
  };
  ThreadState& ts = CurrentThreadState();
  tlogoobject* before = ts.currentObject;
  // Lives in this function and not on the heap. The descriptor notes its address for the
  // comparison.
  tTestValue target(nullptr, "target");
  tSeesObject d(InternName("seer"), 0, 0, 1);
  PushTexts({"in"});
  CallOnObject(&d, &target, 1);
  EXPECT_EQ(d.seen, &target);
  EXPECT_EQ(ts.currentObject, before);
  EXPECT_EQ(PopText(), "done");
  d.fail = true;
  EXPECT_EQ(Raised([&] { CallOnObject(&d, &target, 0); }).code, erBadValue);
  // The former object has to come back on the way out through an error too, not just after a
  // normal return.
  EXPECT_EQ(ts.currentObject, before);
  // The thread may have no whoStack yet, which counts as empty.
  EXPECT_EQ(ts.whoStack ? ts.whoStack->count : 0, 0);
}

}  // namespace

// --- fixed-input entries: inputs going back to their pools, bound routines ---

namespace {

// Marks the thread as a process thread for the length of a block. The pointer refers to no object,
// so code run inside may test it but must not follow it. The destructor writes null and not the
// former value, so these scopes must not be nested.
struct tProcessScope {
  tProcessScope() { CurrentThreadState().process = reinterpret_cast<tLogoprocess*>(1); }
  ~tProcessScope() { CurrentThreadState().process = nullptr; }
};

// Keeps no reference to its inputs, so their fate is decided entirely by the descriptor's cleanup.
tlogoobject* NoResult(void*, tlogoobject*, tlogoobject*) { return nullptr; }

// Runs a two-input command whose routine keeps nothing on the given inputs.
void RunDropping(tLogoStack& stack, tlogoobject* a, tlogoobject* b) {
  // Expects an empty stack: two pushes and one result must give a height of 1 below.
  tMainPasProcDesc2p d(InternName("drop"), 0, MakeRoutine<tRoutine2p>(&NoResult));
  stack.Push(a);
  stack.Push(b);
  d.RunAsCommand(2);
  EXPECT_EQ(stack.count, 1);  // the command's nil in the first input's place
  EXPECT_EQ(stack.Peek(0), nullptr);
  stack.Clear();
}

}  // namespace

TEST_F(DescTest, FixedInputsNobodyKeepsGoBackToTheirPoolsWithoutTheirDerivedForms) {
  // Brings the pools to 100 free boxes each, the level the numbers below start from.
  FillValuePools();
  tProcessScope process;
  tLogoInt* i = NewLogoInt(12);
  tLogoBool* b = NewLogoBool(true);
  ASSERT_EQ(i->poolBorn, 1);
  ASSERT_EQ(b->poolBorn, 1);
  // Asking for the text is what sets printedValid, so the later check that it is false really
  // shows a reset.
  EXPECT_EQ(i->AsText(), "12");  // caches the printed form
  EXPECT_EQ(b->AsText(), "true");
  ASSERT_EQ(gWordBoxes.freeInts, 99);
  RunDropping(*stack_, i, b);
  EXPECT_EQ(gWordBoxes.freeInts, 100);
  EXPECT_EQ(gWordBoxes.freeBools, 100);
  // The box went back to the slot it came from: 99 were free, so it was stored at index 99 and the
  // level rose to 100.
  EXPECT_EQ(gWordBoxes.ints[99], i);
  EXPECT_EQ(gWordBoxes.bools[99], b);
  EXPECT_EQ(i->RefCount(), 0);
  EXPECT_EQ(i->printedValid(), false);
  EXPECT_EQ(b->printedValid(), false);
  // The next use shows its own content, not the last one's printed form.
  tLogoInt* again = NewLogoInt(7);
  // The pool hands out the box returned last, so the same object now holds 7. If its cached text
  // had survived, it would still print "12".
  ASSERT_EQ(again, i);
  EXPECT_EQ(again->AsText(), "7");
  tLogoBool* bAgain = NewLogoBool(false);
  ASSERT_EQ(bAgain, b);
  EXPECT_EQ(bAgain->AsText(), "false");
  stack_->Push(again);
  stack_->Push(bAgain);
  // An ordinary clear of the stack must return the boxes just as the descriptor's own cleanup
  // does.
  stack_->Clear();
  EXPECT_EQ(gWordBoxes.freeInts, 100);
  EXPECT_EQ(gWordBoxes.freeBools, 100);
}

TEST_F(DescTest, FixedInputsGoBackToAPoolOnlyWhenPoolBornOnAProcessThreadWithRoom) {
  FillValuePools();
  // Counts boxes that exist, whether lying in a pool or in use. Taking one from a pool leaves the
  // number alone; ending one lowers it.
  const int32_t active = gWordBoxes.active;
  {
    // Not pool-born: ended, the pools untouched.
    tProcessScope process;
    // Takes one box out of each pool so that there is room. The levels staying at 99 then shows
    // that the unpooled boxes were turned away for their origin and not for lack of space.
    tLogoInt* taken = tlogoobject::AddRef(NewLogoInt(1));
    tLogoBool* takenBool = tlogoobject::AddRef(NewLogoBool(true));
    RunDropping(*stack_, NewLogoIntUnpooled(5), NewLogoBoolUnpooled(true));
    EXPECT_EQ(gWordBoxes.freeInts, 99);
    EXPECT_EQ(gWordBoxes.freeBools, 99);
    EXPECT_EQ(gWordBoxes.active, active);
    tlogoobject::Release(taken);
    tlogoobject::Release(takenBool);
  }
  EXPECT_EQ(gWordBoxes.active, active);
  {
    // Pool-born, but released on a thread that is no process thread: ended.
    tLogoInt* i;
    tLogoBool* b;
    {
      // The inner scope ends before the boxes are dropped, so they are taken on a process thread
      // and released when the mark is gone.
      tProcessScope process;
      i = NewLogoInt(2);
      b = NewLogoBool(true);
    }
    RunDropping(*stack_, i, b);
    EXPECT_EQ(gWordBoxes.freeInts, 99);
    EXPECT_EQ(gWordBoxes.freeBools, 99);
    // Both boxes ended and did not return to a pool, hence two fewer than at the start. The refill
    // after this gives the next block full pools.
    EXPECT_EQ(gWordBoxes.active, active - 2);
    FillValuePools();
  }
  {
    // Pool-born with the pools full: ended.
    tProcessScope process;
    // Made with new and marked by hand, because taking boxes from the pools would leave room for
    // them to return.
    tLogoInt* i = new tLogoInt(3);
    tLogoBool* b = new tLogoBool(false);
    i->poolBorn = b->poolBorn = 1;
    // Read after both boxes exist, so their end shows as exactly 2 less.
    const int32_t before = gWordBoxes.active;
    RunDropping(*stack_, i, b);
    EXPECT_EQ(gWordBoxes.freeInts, 100);
    EXPECT_EQ(gWordBoxes.freeBools, 100);
    EXPECT_EQ(gWordBoxes.active, before - 2);
  }
  {
    // Other pooled classes go back through their own ends (a text loses its text).
    tProcessScope process;
    tLogoString* s = NewLogoString("abc");
    tLogoReal* r = NewLogoReal(1.5);
    ASSERT_EQ(s->poolBorn, 1);
    RunDropping(*stack_, s, r);
    EXPECT_EQ(gWordBoxes.freeStrings, 100);
    EXPECT_EQ(gWordBoxes.freeReals, 100);
    EXPECT_EQ(gWordBoxes.strings[99], s);
    EXPECT_EQ(s->text, "");
    EXPECT_EQ(gWordBoxes.reals[99], r);
  }
}

namespace {

// A plain function that gets its object as an untyped pointer, so it can serve both as a stored
// routine and as a template argument of BoundEntry.
tlogoobject* ProbeTwo(void* probe, tlogoobject* a, tlogoobject* b) {
  return static_cast<tStackProbe*>(probe)->Two(a, b);
}
tlogoobject* OneText(void* world, tlogoobject* a) { return static_cast<tWorld*>(world)->One(a); }

// State routines: the state they are handed is the calling thread's.
tStackProbe gStateProbe;
// Cleared before a call is checked, so a match shows that the state was handed over in that call.
const ThreadState* gSeenState = nullptr;
// Has no object parameter, so it reaches its probe through the global gStateProbe.
tlogoobject* StateTwo(ThreadState& state, tlogoobject* a, tlogoobject* b) {
  gSeenState = &state;
  return gStateProbe.Two(a, b);
}
// The same work in the shape of an ordinary two-input routine: it fetches the thread state itself
// where a state entry passes it in.
tlogoobject* StateTwoRoutine(void*, tlogoobject* a, tlogoobject* b) {
  return StateTwo(CurrentThreadState(), a, b);
}
// Answers "s:" where OneText answers "one:", so the result tells which of the two ran.
tlogoobject* StateOne(ThreadState& state, tlogoobject* a) {
  gSeenState = &state;
  return tLogoString::Create("s:" + Text(a));
}

}  // namespace

TEST_F(DescTest, BoundEntriesKeepTheFixedInputProtocol) {
  tStackProbe p;
  p.stack = stack_;
  // The function is given twice: as the stored routine, which Execute uses, and inside the entry,
  // which the call slots use.
  tMainPasProcDesc2p d(InternName("probe"), 0, MakeRoutine<tRoutine2p>(&ProbeTwo, &p),
                       &tMainPasProcDesc2p::BoundEntry<&ProbeTwo>);
  // One entry fills all the slots, and its data is still the descriptor, which is where the input
  // count and the bound object come from.
  for (auto e : tProcDesc::kCallEntries) {
    EXPECT_EQ((d.*e).routine, &tMainPasProcDesc2p::BoundEntry<&ProbeTwo>);
    EXPECT_EQ((d.*e).data, &d);
  }
  // Inputs in order, the result in the first input's place.
  PushTexts({"caller", "a", "b"});
  d.RunForValue(2);
  EXPECT_EQ(p.seenCount, 3);
  EXPECT_EQ(PopText(), "ab");
  EXPECT_EQ(PopText(), "caller");
  // Another input count is refused before anything is taken.
  PushTexts({"caller", "a"});
  eLogoException e = Raised([&] { d.RunFromCode(1); });
  EXPECT_EQ(e.code, erNotEnoughInputs);
  EXPECT_EQ(e.procName, "probe");
  EXPECT_EQ(stack_->count, 2);
  stack_->Clear();
  // A raising routine's inputs end; what it left above them moves down.
  tLogoTab cls(nullptr);
  cls.shared = 1;
  gValuesEnded = 0;
  p.fail = true;
  // The routine raises with caller, a, b, left0 on the stack. Once a and b are removed, left0 lies
  // directly on caller.
  p.leave = 1;
  PushTexts({"caller"});
  stack_->Push(new tTestValue(&cls, "a"));
  stack_->Push(new tTestValue(&cls, "b"));
  e = Raised([&] { d.RunAsCommand(2); });
  EXPECT_EQ(e.code, erBadValue);
  EXPECT_EQ(gValuesEnded, 2);
  EXPECT_EQ(PopText(), "left0");
  EXPECT_EQ(PopText(), "caller");
  // Too few values on the stack.
  p.fail = false;
  p.leave = 0;
  // The announced count of 2 is right this time, but the stack holds one value. That is a
  // different failure from a wrong count and has its own code.
  PushTexts({"a"});
  e = Raised([&] { d.RunAsCommand(2); });
  EXPECT_EQ(e.code, erStackPopdec);
  stack_->Clear();

  tWorld w;
  tMainPasProcDesc1p d1(InternName("one"), 0, MakeRoutine<tRoutine1p>(&OneText, &w),
                        &tMainPasProcDesc1p::BoundEntry<&OneText>);
  PushTexts({"x"});
  d1.RunFromCodeForValue(1);
  EXPECT_EQ(PopText(), "one:x");
  PushTexts({"x", "y"});
  e = Raised([&] { d1.RunFromCode(2); });
  EXPECT_EQ(e.code, erTooManyInputs);
  EXPECT_EQ(stack_->count, 2);
  // Execute runs the same routine.
  stack_->Clear();
  PushTexts({"z"});
  // Called directly, not through a slot, so it uses the routine stored in the descriptor.
  d1.Execute(1);
  EXPECT_EQ(PopText(), "one:z");
}

TEST_F(DescTest, StateEntriesKeepTheFixedInputProtocol) {
  // The probe is global and would otherwise keep the settings and the stack pointer of an earlier
  // use.
  gStateProbe = tStackProbe();
  gStateProbe.stack = stack_;
  gSeenState = nullptr;
  tMainPasProcDesc2p d(InternName("probe"), 0, MakeRoutine<tRoutine2p>(&StateTwoRoutine),
                       &tMainPasProcDesc2p::StateEntry<&StateTwo>);
  for (auto e : tProcDesc::kCallEntries)
    EXPECT_EQ((d.*e).routine, &tMainPasProcDesc2p::StateEntry<&StateTwo>);
  PushTexts({"caller", "a", "b"});
  d.RunAsCommand(2);
  // Compares addresses: the entry must pass the thread's own state and not a copy.
  EXPECT_EQ(gSeenState, &CurrentThreadState());
  EXPECT_EQ(gStateProbe.seenCount, 3);
  EXPECT_EQ(PopText(), "ab");
  EXPECT_EQ(PopText(), "caller");
  PushTexts({"caller", "a"});
  eLogoException e = Raised([&] { d.RunFromCode(1); });
  EXPECT_EQ(e.code, erNotEnoughInputs);
  EXPECT_EQ(stack_->count, 2);
  stack_->Clear();
  // A raising routine's inputs end as with the bound entries.
  tLogoTab cls(nullptr);
  cls.shared = 1;
  gValuesEnded = 0;
  gStateProbe.fail = true;
  // There is no caller value this time and leave is 0, so the stack must be empty once both inputs
  // have ended.
  stack_->Push(new tTestValue(&cls, "a"));
  stack_->Push(new tTestValue(&cls, "b"));
  e = Raised([&] { d.RunForValue(2); });
  EXPECT_EQ(e.code, erBadValue);
  EXPECT_EQ(gValuesEnded, 2);
  EXPECT_EQ(stack_->count, 0);

  // The stored routine and the entry's function differ on purpose: "s:x" below, not "one:x", shows
  // that the slots run StateOne and leave the stored OneText alone.
  tMainPasProcDesc1p d1(InternName("one"), 0, MakeRoutine<tRoutine1p>(&OneText, nullptr),
                        &tMainPasProcDesc1p::StateEntry<&StateOne>);
  gSeenState = nullptr;
  PushTexts({"x"});
  d1.RunFromCodeForValue(1);
  EXPECT_EQ(gSeenState, &CurrentThreadState());
  EXPECT_EQ(PopText(), "s:x");
  PushTexts({"x", "y"});
  e = Raised([&] { d1.RunFromCode(2); });
  EXPECT_EQ(e.code, erTooManyInputs);
  EXPECT_EQ(stack_->count, 2);
  stack_->Clear();
}
