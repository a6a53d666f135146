// The list primitives through the shared list table: selectors, builders, searches, sorting,
// templates, foreach, and the vector and curve primitives.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/names/NameCodes.h"
#include "core/prims/LogoListPrims.h"
#include "core/services/ImageServices.h"
#include "core/services/TurtleServices.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/EvalTestSupport.h"

namespace {

// A primitive gets its inputs on the value stack and must replace them with its answer, so the
// inputs are dropped before the push. The foreach test prints this counter to see which repetition
// is running.
void RepCount(tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  stack.Push(NewLogoInt(CurrentThreadState().repeatCounter));
}

// Gives each test a fresh evaluation world with the list primitives registered and strictness at
// 0. Tests name a primitive by its key and write its receiver and inputs as Logo text, so most
// expectations compare printed text. Tests about sharing or identity call the C++ routines
// directly and compare pointers instead.
class ListPrimsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { evaltest::tEvalWorld::LoadEnglish(); }

  void SetUp() override {
    world_ = std::make_unique<evaltest::tEvalWorld>();
    world_->Prim("repcount", etFun, 0, 0, &RepCount);
    RegisterListPrimitives();
    // Strictness lives outside the world and survives it, so the old value is saved before the
    // tests change it and put back in TearDown.
    savedStrictness_ = ValueOptions().strictness;
    ValueOptions().strictness = 0;
  }
  void TearDown() override {
    ValueOptions().strictness = savedStrictness_;
    // The held values are released while the world still exists; the world goes last.
    held_.Clear();
    world_.reset();
  }

  // The value a Logo text reads as (its first value), held for the test.
  tlogoobject* V(const std::string& text) { return held_.Read(text); }
  // The pointer is borrowed: held_ keeps the list alive until TearDown, so callers need no holder
  // of their own.
  tLogoList* Lst(const std::string& text) { return tLogoList::Cast(V(text)); }

  // Runs a key of the list table on a receiver with further inputs; the answer as printed
  // with brackets ("<nil>" for no value).
  std::string Call(const std::string& name, const std::string& receiver,
                   const std::vector<std::string>& inputs = {}) {
    tlogoobject* r = V(receiver);
    tTabDesc* e = ListPrimTable()->Lookup(InternName(name));
    EXPECT_NE(e, nullptr) << name;
    if (!e) return "<missing>";
    tLogoStack& s = CurrentValueStack();
    // Taken before the inputs are pushed, so it is the height the stack must return to once the
    // primitive has consumed them and its answer has been popped.
    const int32_t height = s.count;
    for (const std::string& in : inputs) s.Push(V(in));
    try {
      static_cast<tProcDesc*>(e)->RunOnReceiverForValue(int32_t(inputs.size()), r);
    } catch (...) {
      // A primitive that raises may have consumed some of its inputs or none, so whatever lies
      // above the old height is dropped. Without this, leftovers would upset the next call in the
      // same test. The exception then goes on to CallError or to the test.
      s.DropN(s.count - height);
      throw;
    }
    // The holder takes hold of the answer before the reference kept by PopKeep is released, so the
    // object is still alive when its text is made below.
    tRefHolder result(s.PopKeep());
    tlogoobject::Release(result.get());
    EXPECT_EQ(s.count, height);
    return result.get() ? result.get()->DisplayText(true) : "<nil>";
  }
  errorConst CallError(const std::string& name, const std::string& receiver,
                       const std::vector<std::string>& inputs = {}) {
    return ErrorOf([&] { Call(name, receiver, inputs); });
  }
  static std::string Show(tlogoobject* v) { return v ? v->DisplayText(true) : "<nil>"; }

  std::unique_ptr<evaltest::tEvalWorld> world_;
  evaltest::tHeldValues held_;
  uint8_t savedStrictness_ = 0;
};

// One call of a list key and its printed answer. All texts are read as Logo values, so the input
// "[2 3]" is a list and "2" a number.
struct tCase {
  const char* name;
  const char* receiver;
  std::vector<std::string> inputs;
  const char* expected;
};

// Positions count from 1. For item, a pair of numbers is a start and a count: [2 3] on [a b c d e]
// gives [b c d]. A list holding lists is a series of selections: [[1 1] 4] takes one item from 1
// and then item 4, giving [a d]. A range is cut to what exists, so [0 2] on [a b c] covers
// positions 0 and 1 and yields [a]. butitem differs: a range starting at 0 removes nothing.
TEST_F(ListPrimsTest, MainCases) {
  // With replace, a single position puts the new value in as one item, while a range splices in
  // the items of a list. A count of 0 inserts: [2 0] with [x y] turns [a b c] into [a x y b c]. At
  // strictness 0 a position past the end appends and 0 prepends. The deep forms follow a path: [2
  // 1] on [a [b c]] goes to item 2, then to its item 1. A path that leads into a word finds
  // nothing, and an empty path means the whole value.
  const tCase cases[] = {
      {"first", "[a b c]", {}, "a"},
      {"butfirst", "[a b c]", {}, "[b c]"},
      {"butfirst", "[a]", {}, "[]"},
      {"last", "[a b [c]]", {}, "[c]"},
      {"butlast", "[a b c]", {}, "[a b]"},
      {"butlast", "[a]", {}, "[]"},
      {"count", "[a [b c] d]", {}, "3"},
      {"count", "[]", {}, "0"},
      {"reverse", "[a b [c d]]", {}, "[[c d] b a]"},
      {"reverse", "[]", {}, "[]"},
      {"fput", "[b c]", {"a"}, "[a b c]"},
      {"fput", "[]", {"a"}, "[a]"},
      {"lput", "[a b]", {"[c]"}, "[a b [c]]"},
      {"lput", "[]", {"a"}, "[a]"},
      {"item", "[a b c]", {"2"}, "b"},
      {"item", "[a b]", {"5"}, "[]"},
      {"item", "[a b]", {"0"}, "[]"},
      {"item", "[a b c d e]", {"[2 3]"}, "[b c d]"},
      {"item", "[a b c d e]", {"[[1 1] 4]"}, "[a d]"},
      {"item", "[a b c]", {"[0 2]"}, "[a]"},
      {"item", "[a b]", {"[]"}, "[]"},
      {"item", "[a b c]", {"[[2 1] [3 1]]"}, "[b c]"},
      {"item", "[a b c]", {"[2 9]"}, "[b c]"},
      {"deepitem", "[a [b c]]", {"[2 1]"}, "b"},
      {"deepitem", "[a [b c]]", {"[1 1]"}, "[]"},
      {"deepitem", "[a b]", {"[]"}, "[a b]"},
      {"deepitem", "[a [b c]]", {"2"}, "[b c]"},
      {"deepitem", "[a [b c]]", {"[3]"}, "[]"},
      {"butitem", "[a b c]", {"2"}, "[a c]"},
      {"butitem", "[a]", {"1"}, "[]"},
      {"butitem", "[a b]", {"[5 2]"}, "[a b]"},
      {"butitem", "[a b c d]", {"[2 2]"}, "[a d]"},
      {"butitem", "[a b c d]", {"[0 2]"}, "[a b c d]"},
      {"butitem", "[a b c d]", {"[2 0]"}, "[a b c d]"},
      {"replace", "[a b c]", {"2", "x"}, "[a x c]"},
      {"replace", "[a b c]", {"9", "x"}, "[a b c x]"},
      {"replace", "[a b c]", {"0", "x"}, "[x a b c]"},
      {"replace", "[a b c]", {"[2 0]", "[x y]"}, "[a x y b c]"},
      {"replace", "[a b c]", {"[2 2]", "[x y z]"}, "[a x y z]"},
      {"replace", "[a b c]", {"1", "[x]"}, "[[x] b c]"},
      {"replace", "[]", {"1", "x"}, "[x]"},
      {"deepreplace", "[a [b c]]", {"[2 1]", "x"}, "[a [x c]]"},
      {"deepreplace", "[a [b c]]", {"[1 1]", "x"}, "[a [b c]]"},
      {"deepreplace", "[a b]", {"[]", "x"}, "x"},
      {"deepreplace", "[a b c]", {"2", "x"}, "[a x c]"},
      {"deepreplace", "[a b c]", {"7", "x"}, "[a b c]"},
      {"deepreplace", "[a [b [c d]]]", {"[2 2 2]", "x"}, "[a [b [c x]]]"},
      {"deepreplace", "[a [b c]]", {"[2]", "x"}, "[a x]"},
      {"deepreplace", "[]", {"[1]", "x"}, "[]"},
      {"member?", "[1 2 3]", {"2"}, "true"},
      {"member?", "[1 2 3]", {"4"}, "false"},
      {"member?", "[]", {"4"}, "false"},
      {"member?", "[a [b] c]", {"[b]"}, "true"},
      {"member", "[1 2 3]", {"2"}, "2"},
      {"member", "[1 2 3]", {"7"}, "0"},
      {"member", "[]", {"7"}, "0"},
      {"frommember", "[1 2 3]", {"2"}, "[2 3]"},
      {"frommember", "[1 2 3]", {"5"}, "[]"},
      {"frommember", "[]", {"5"}, "[]"},
      {"butmember", "[1 2 1 2]", {"2"}, "[1 1]"},
      {"butmember", "[2 2]", {"2"}, "[]"},
      {"butmember", "[]", {"2"}, "[]"},
      {"=", "[a [b]]", {"[a [b]]"}, "true"},
      {"=", "[a b]", {"[a c]"}, "false"},
      {"<>", "[a b]", {"[a c]"}, "true"},
      {"sort", "[b 10 A 9]", {}, "[9 10 A b]"},
      {"sort", "[[1 2] [1] [0 5]]", {}, "[[0 5] [1] [1 2]]"},
      {"sort", "[[1 x] [1 a]]", {}, "[[1 a] [1 x]]"},
      {"sort", "[3 1 2 5 4 1]", {}, "[1 1 2 3 4 5]"},
      {"sort", "[b a]", {}, "[a b]"},
      {"sort", "[x]", {}, "[x]"},
      {"sort", "[]", {}, "[]"},
      {"shuffle", "[x]", {}, "[x]"},
      {"shuffle", "[]", {}, "[]"},
      {"pick", "[x]", {}, "x"},
  };
  // The sort rows fix the order: numbers by value before words, words without regard to case, so
  // [b 10 A 9] becomes [9 10 A b]. Lists compare item by item and a shorter one comes first when
  // it is a prefix: [1] precedes [1 2]. shuffle and pick appear only with inputs that leave chance
  // a single outcome.
  for (const tCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.receiver);
    EXPECT_EQ(Call(c.name, c.receiver, c.inputs), c.expected);
  }
}

TEST_F(ListPrimsTest, EmptyListsByStrictness) {
  const char* selectors[] = {"first", "butfirst", "last", "butlast", "pick"};
  for (const char* s : selectors) {
    ValueOptions().strictness = 0;
    EXPECT_EQ(Call(s, "[]"), "[]") << s;
    // Levels 1 and 2 must behave alike here: the selector that quietly answered the empty list at
    // level 0 now raises.
    for (uint8_t level : {uint8_t(1), uint8_t(2)}) {
      ValueOptions().strictness = level;
      EXPECT_EQ(CallError(s, "[]"), erEmptyList) << s;
    }
  }
  ValueOptions().strictness = 0;
  EXPECT_EQ(Call("item", "[a b]", {"5"}), "[]");
  EXPECT_EQ(Call("item", "[a b c]", {"[[5 1] [0 0]]"}), "[]");
  ValueOptions().strictness = 1;
  EXPECT_EQ(Call("item", "[a b]", {"2"}), "b");
  // The exception carries the rejected position as its value, which is why it is caught whole here
  // instead of only by its code.
  eLogoException e = ExpectError([&] { Call("item", "[a b]", {"5"}); }, erMinMax);
  EXPECT_EQ(Show(e.value), "5");
  EXPECT_EQ(CallError("item", "[a b]", {"0"}), erMinMax);
  EXPECT_EQ(CallError("item", "[a b]", {"[[3]]"}), erExpectList2);
  // The pair [1 1] is accepted and only then is 3 found to be beyond the two items, so the error
  // is about range, not shape.
  EXPECT_EQ(CallError("item", "[a b]", {"[[1 1] 3]"}), erMinMax);
  // An empty list is reported as such before the position is compared with its length.
  EXPECT_EQ(CallError("item", "[]", {"1"}), erEmptyList);
  EXPECT_EQ(CallError("item", "[a b]", {"[5]"}), erExpectList2);
  EXPECT_EQ(CallError("item", "[a b]", {"[[5]]"}), erExpectList2);
  // Ranges never raise, at any strictness.
  EXPECT_EQ(Call("item", "[a b c]", {"[2 9]"}), "[b c]");
  // A list with one bare number is neither a position nor a start and count. This is a shape
  // error, raised at strictness 0 as well.
  EXPECT_EQ(CallError("item", "[a b c]", {"[4]"}), erExpectList2);
}

// These checks do not depend on strictness, so the lowest and the highest level used here run the
// same expectations. butitem therefore rejects position 5 of two items even at level 0, where item
// answers an empty list.
TEST_F(ListPrimsTest, PositionsAndShapesAreChecked) {
  for (uint8_t level : {uint8_t(0), uint8_t(2)}) {
    ValueOptions().strictness = level;
    EXPECT_EQ(CallError("butitem", "[a b]", {"5"}), erMinMax);
    EXPECT_EQ(CallError("butitem", "[a b]", {"0"}), erMinMax);
    EXPECT_EQ(CallError("butitem", "[]", {"1"}), erEmptyList);
    EXPECT_EQ(CallError("butitem", "[a b]", {"[1]"}), erExpectList2);
    EXPECT_EQ(CallError("item", "[a b c]", {"[2]"}), erExpectList2);
    EXPECT_EQ(CallError("item", "[a b c]", {"[[2 1] x]"}), erExpectList);
    EXPECT_EQ(CallError("item", "[a b c]", {"[[1] 2]"}), erExpectList2);
    EXPECT_EQ(CallError("item", "[a b c]", {"x"}), erExpectNumber);
    // The range itself is well formed; the error concerns the replacement, which must be a list
    // because its items are spliced in. On the next line the replacement is fine and the range
    // lacks its count.
    EXPECT_EQ(CallError("replace", "[a b c]", {"[2 1]", "x"}), erExpectList);
    EXPECT_EQ(CallError("replace", "[a b c]", {"[2]", "[x]"}), erExpectList2);
    // A path may hold numbers only, which gives erBadStructure for a word inside it. A bare word
    // is neither a position nor a path and gives erExpectList.
    EXPECT_EQ(CallError("deepitem", "[a b]", {"[1 x]"}), erBadStructure);
    EXPECT_EQ(CallError("deepitem", "[a b]", {"x"}), erExpectList);
    EXPECT_EQ(CallError("deepreplace", "[a b]", {"[x]", "y"}), erBadStructure);
    EXPECT_EQ(CallError("deepreplace", "[a b]", {"x", "y"}), erExpectList);
  }
  ValueOptions().strictness = 0;
  // The offending position and the range of erMinMax.
  eLogoException e = ExpectError([&] { Call("butitem", "[a b]", {"5"}); }, erMinMax);
  EXPECT_EQ(Show(e.value), "5");
}

// Lists are chains of cells, and several primitives answer with part of their input instead of a
// copy. The pointer comparisons fix that sharing; the printed comparisons at the end show that the
// inputs are not changed. Code that altered a cell in place would change other lists that share
// it.
TEST_F(ListPrimsTest, SharedTailsAndUnchangedInputs) {
  tLogoList* list = Lst("[1 2 3]");
  tRefHolder from(ListFromMember(list, V("2")));
  EXPECT_EQ(from.get(), list->rest);  // the input's own cells
  tRefHolder bf(ListButFirst(list));
  EXPECT_EQ(bf.get(), list->rest);
  tRefHolder fp(ListFput(list, V("0")));
  // fput adds one cell in front and links the old list behind it.
  EXPECT_EQ(static_cast<tLogoList*>(fp.get())->rest, list);
  // deepreplace copies the lists along the path only.
  tLogoList* nested = Lst("[[x] [a b] c]");
  tRefHolder dr(ListDeepReplace(nested, V("[2 1]"), V("z")));
  tLogoList* r = static_cast<tLogoList*>(dr.get());
  EXPECT_EQ(Show(r), "[[x] [z b] c]");
  // Item 1 is not on the path [2 1], so the new list refers to the very same [x] object. Only the
  // outer list and [a b] needed new cells.
  EXPECT_EQ(r->first, nested->first);
  EXPECT_EQ(Show(nested), "[[x] [a b] c]");
  // Builders leave their inputs as they were.
  tRefHolder lp(ListLput(list, V("4")));
  tRefHolder rp(ListReplace(list, V("1"), V("x")));
  tRefHolder bi(ListButItem(list, V("2")));
  EXPECT_EQ(Show(list), "[1 2 3]");
}

TEST_F(ListPrimsTest, DeepListsAreWalkedWithoutRecursion) {
  // 50,000 levels: templates, reversing and the image search stay off the machine stack.
  std::string text(50000, '[');
  text += "a";
  text += std::string(50000, ']');
  tLogoList* deep = Lst("[" + text + " b]");
  tRefHolder t(EvaluateTemplate(deep));
  // The deep list has no names or groups to evaluate, so its template must equal it. The
  // comparison itself has to cope with the same depth.
  EXPECT_TRUE(t.get()->Equals(deep));
  tRefHolder rev(ListReverse(deep));
  // Reversing affects the top level only: the outer list has two items, the deep one and b, so b
  // comes first.
  EXPECT_EQ(Show(static_cast<tLogoList*>(rev.get())->first), "b");
  EXPECT_FALSE(ListContainsImage(deep));
}

// Random results are tested by what must hold in each draw and by coverage over many. With equal
// chances, a given letter would fail to lead in all 200 shuffles with probability 0.75 to the
// power 200, about 1e-25, so a failure points to the code and not to bad luck.
TEST_F(ListPrimsTest, ShuffleAndPickDrawEveryItem) {
  tLogoList* list = Lst("[a b c d]");
  bool seenFirst[4] = {};
  for (int i = 0; i < 200; ++i) {
    tRefHolder s(ListShuffle(list));
    tLogoList* l = static_cast<tLogoList*>(s.get());
    EXPECT_EQ(ListCount(l), 4);
    // Four items in the result and each of the four different letters found among them means that
    // nothing was lost or doubled.
    for (const char* item : {"a", "b", "c", "d"}) EXPECT_GT(ListMemberPos(l, V(item)), 0);
    const std::string f = l->first->AsText();
    // The items are the letters a to d, so the subtraction gives an index from 0 to 3.
    seenFirst[f[0] - 'a'] = true;
    const std::string p = ListPick(list)->AsText();
    EXPECT_GT(ListMemberPos(list, V(p)), 0);
  }
  for (bool b : seenFirst) EXPECT_TRUE(b);
}

// "!" evaluates names and parenthesised groups at every depth, so [:x] inside the list becomes
// [5]. "!2" evaluates the second item of each pair and leaves the first as written: in [[:x] :x]
// the inner list stays and the last item becomes 5.
TEST_F(ListPrimsTest, Templates) {
  RunText("make \"x 5");
  EXPECT_EQ(Call("!", "[a :x (1 + 2) [:x]]"), "[a 5 3 [5]]");
  EXPECT_EQ(Call("!2", "[name :x size :x]"), "[name 5 size 5]");
  EXPECT_EQ(Call("!2", "[[:x] :x]"), "[[:x] 5]");
  EXPECT_EQ(Call("!", "[]"), "[]");
  // A group that never closes keeps its "(".
  EXPECT_EQ(Call("!", "[( :x]"), "[( 5]");
  // Nested groups count their parentheses.
  EXPECT_EQ(Call("!", "[((2 + 3) * 2) b]"), "[10 b]");
  // "!2" counts a group as one item.
  EXPECT_EQ(Call("!2", "[(1 + 1) (2 + 2) :x]"), "[( 1 + 1 ) 4 :x]");
  // The expected code is taken from running the same unbound name in ordinary Logo text, so the
  // template must fail just as print does, whichever code that is.
  EXPECT_EQ(CallError("!", "[:nothing]"), ErrorOf([] { RunText("print :nothing"); }));
}

TEST_F(ListPrimsTest, NotRunsTheListAsAnExpression) {
  RunText("make \"t \"true");
  EXPECT_EQ(Call("not", "[:t]"), "false");
  EXPECT_EQ(Call("not", "[1 = 2]"), "true");
  // The list runs to a value, here the list [a b], which is no truth value. The error comes from
  // that result, not from running it.
  EXPECT_EQ(CallError("not", "[[a b]]"), erNotBool);
}

TEST_F(ListPrimsTest, ForEachBindsTheNameAndCountsRepetitions) {
  RunText("make \"v \"outer");
  evaltest::Printed().clear();
  // The counter starts at 1 and rises with each item, so item and number alternate in the output.
  Call("foreach", "[a b c]", {"v", "[print :v print repcount]"});
  EXPECT_EQ(evaltest::Printed(), "a\n1\nb\n2\nc\n3\n");
  // The loop name hides the outer variable only while the loop runs; its earlier value must be
  // back afterwards.
  EXPECT_EQ(evaltest::tEvalWorld::Eval(":v"), "outer");
  evaltest::Printed().clear();
  Call("foreach", "[]", {"v", "[print :v]"});
  EXPECT_EQ(evaltest::Printed(), "");
}

// A property list alternates names and values, so only odd positions count as names. In [a 1 b 2 a
// 3 c] the word 1 stands at position 2 and is not found, while c at 7 is found though no value
// follows it. Removing duplicates drops the later name together with its value, here a 3, and
// keeps the unpaired c.
TEST_F(ListPrimsTest, PropertyRoutines) {
  tLogoList* pairs = Lst("[a 1 b 2 a 3 c]");
  EXPECT_EQ(PropertyNamePos(pairs, V("b")), 3);
  EXPECT_EQ(PropertyNamePos(pairs, V("1")), 0);
  EXPECT_EQ(PropertyNamePos(pairs, V("c")), 7);
  tRefHolder unique(RemoveDuplicateProperties(pairs));
  EXPECT_EQ(Show(unique.get()), "[a 1 b 2 c]");
  // The first of the same name stays, whatever its case; numbers are the same by value.
  struct tCase {
    const char* pairs;
    const char* kept;
  };
  // In the second row 1, 1.0 and 01 are one name by value, so only the pair 1 a survives beside 2
  // d. The third row shows that a list can be a name too and differs from the word a. In the last
  // row X 3 goes and the unpaired z stays.
  const tCase cases[] = {
      {"[Name x nAME y name z]", "[Name x]"},
      {"[1 a 1.0 b 01 c 2 d]", "[1 a 2 d]"},
      {"[a 1 [a] 2 [a] 3 b 4]", "[a 1 [a] 2 b 4]"},
      {"[x 1 y 2 X 3 z]", "[x 1 y 2 z]"},
  };
  for (const tCase& c : cases) {
    tRefHolder kept(RemoveDuplicateProperties(Lst(c.pairs)));
    EXPECT_EQ(Show(kept.get()), c.kept) << c.pairs;
  }
  tRefHolder names(PropertyListToNames(V("[0 x 999 y]")));
  tLogoList* n = static_cast<tLogoList*>(names.get());
  // An assertion rather than an expectation, because the lines below dereference the first cell.
  ASSERT_EQ(ListCount(n), 4);
  EXPECT_EQ(n->first->AsText(), GetPropertyRowName(0));
  // 0 is turned into its row name, but 999 has none and stays a number. Values are left alone.
  EXPECT_EQ(Show(n->rest), "[x 999 y]");
  // A value that is not a list counts as an empty property list.
  tRefHolder none(PropertyListToNames(V("x")));
  EXPECT_EQ(Show(none.get()), "[]");
}

// A stand-in image value.
class tTestImage : public tTabledObject {
 public:
  // The list routines must recognise an image through this virtual call, since the class is known
  // only to this test.
  bool IsImage() override { return true; }
  std::string DisplayText(bool) override { return "IMG"; }
};

// Hands out one fixed object per number, so a test can tell by pointer which image was put in.
// Numbers outside 1 to 3 fall back to the first: 2 gives index 1, while 0 and 4 both give index 0.
tlogoobject* TestProjectImage(int32_t number) {
  static tTestImage* images[3] = {};
  const int32_t i = number < 1 ? 0 : number > 3 ? 0 : number - 1;
  // Created on first use. The extra reference belongs to the array, so the object survives when
  // lists that contain it are released.
  if (!images[i]) images[i] = tlogoobject::AddRef(new tTestImage());
  return images[i];
}

// A project with three loaded images.
class tThreeImages : public tImageServices {
 public:
  tlogoobject* ProjectImage(int32_t number) override { return TestProjectImage(number); }
};

TEST_F(ListPrimsTest, ImagesInsideLists) {
  // An image cannot be written as Logo text, so the nested list is built with fput and lput around
  // this object.
  tRefHolder image(new tTestImage());
  tRefHolder outer(ListFput(Lst("[b [c]]"), V("a")));
  tRefHolder inner(ListFput(Lst("[x]"), image.get()));
  tRefHolder nested(ListLput(static_cast<tLogoList*>(outer.get()), inner.get()));
  tLogoList* l = static_cast<tLogoList*>(nested.get());
  EXPECT_EQ(Show(l), "[a b [c] [IMG x]]");
  EXPECT_TRUE(ListContainsImage(l));
  EXPECT_FALSE(ListContainsImage(Lst("[a [b [c]]]")));
  tlogoobject* found = nullptr;
  tLogoList* path = nullptr;
  // The search gives three results: the image, its path and a copy with an empty list in its
  // place. The path [4 1] means item 4 of the outer list, then item 1 of that. The original keeps
  // its image.
  tRefHolder copy(ListFindFirstImage(l, found, path));
  tRefHolder holdPath(path);
  EXPECT_EQ(found, image.get());
  EXPECT_EQ(Show(path), "[4 1]");
  EXPECT_EQ(Show(copy.get()), "[a b [c] [[] x]]");
  EXPECT_EQ(Show(l), "[a b [c] [IMG x]]");
  // found and path still hold the results of the first search, so this also shows that an
  // unsuccessful search resets them to null and an empty list.
  tRefHolder none(ListFindFirstImage(Lst("[a [b]]"), found, path));
  tRefHolder holdNone(path);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(Show(path), "[]");
  EXPECT_EQ(Show(none.get()), "[a [b]]");
}

// A saved property list with an odd number of items ends in a table of images, which is removed
// from the result. An entry gives the image number, the pair counted from 0 and, optionally, a
// position inside that pair's value. So [2 1 2] puts image 2 into pair 1 at position 2: [x [] z]
// becomes [x IMG z].
TEST_F(ListPrimsTest, RestoringImagesOfSavedProperties) {
  tThreeImages images;
  // Held by pointer so that the service can be taken away in the middle of the test. images is
  // declared first and so outlives the registration.
  auto scoped = std::make_unique<tScopedService<tImageServices>>(gImageServices, images);
  // Pair 0 gets image 1 as its whole value; pair 1 gets image 2 at position 2 of its list.
  tRefHolder r(RestorePropertyListImages(V("[a [] b [x [] z] c 7 [[1 0] [2 1 2]]]")));
  EXPECT_EQ(Show(r.get()), "[a IMG b [x IMG z] c 7]");
  tLogoList* l = static_cast<tLogoList*>(r.get());
  // All test images print alike, so only the pointer shows that number 1 was used.
  EXPECT_EQ(l->rest->first, TestProjectImage(1));
  // Entries out of pair order stop the scan; an even list has no table.
  tRefHolder blocked(RestorePropertyListImages(V("[a [] b [] [[1 1] [2 0]]]")));
  // The entry for pair 1 is applied; the next one goes back to pair 0 and is no longer reached, so
  // a keeps its empty list.
  EXPECT_EQ(Show(blocked.get()), "[a [] b IMG]");
  tRefHolder even(RestorePropertyListImages(V("[0 x b [1]]")));
  tLogoList* e = static_cast<tLogoList*>(even.get());
  EXPECT_EQ(e->first->AsText(), GetPropertyRowName(0));
  // With four items the final [1] is the value of b, not a table, and is kept.
  EXPECT_EQ(Show(e->rest), "[x b [1]]");
  tRefHolder empty(RestorePropertyListImages(V("x")));
  EXPECT_EQ(Show(empty.get()), "[]");
  // Without images the entries are left out.
  scoped.reset();
  tRefHolder without(RestorePropertyListImages(V("[a [] [[1 0]]]")));
  EXPECT_EQ(Show(without.get()), "[a []]");
}

TEST_F(ListPrimsTest, EveryKeyIsRegisteredUnderItsNames) {
  const char* names[] = {
      "first",   "fput",      "lput",      "count",       "butfirst",  "bf",         "last",
      "butlast", "bl",        "shuffle",   "sort",        "pick",      "reverse",    "+",
      "-",       "<unary ->", "<unary +>", "*",           "/",         "random",     "randompos",
      "abs",     "int",       "round",     "vectorangle", "div",       "mod",        "difference",
      "item",    "deepitem",  "butmember", "!",           "!2",        "frommember", "member?",
      "memberp", "member",    "=",         "<>",          "not",       "replace",    "deepreplace",
      "butitem", "foreach",   "spline",    "topoints",    "tovectors", "rotate"};
  for (const char* n : names) EXPECT_NE(ListPrimTable()->Lookup(InternName(n)), nullptr) << n;
  EXPECT_EQ(ListPrimTable()->shared, 1);
  // The shared empty list and a newly made list must both dispatch through this one table, or a
  // key would work on some lists and not on others.
  EXPECT_EQ(SharedEmptyList()->Table(), ListPrimTable());
  tRefHolder fresh(new tLogoList());
  EXPECT_EQ(static_cast<tLogoList*>(fresh.get())->Table(), ListPrimTable());
}

// The world offers the keys through its receiver-dispatch entries; Logo text reaches the list
// table that way.
TEST_F(ListPrimsTest, ThroughTheReceiverDispatch) {
  // The entries differ in which input is the receiver. The End form takes the last, as in "item 2
  // [a b c]"; the N form is told its index, here 1 for the second of three inputs; the 1 form
  // takes the first. The remaining inputs go to the list primitive. Eval prints a list without its
  // outer brackets, hence "x a b" for the result of fput.
  tLogoTab* t = world_->Table();
  for (const char* k : {"first", "butfirst", "count", "sort", "spline", "!"})
    t->Replace(new tObjectProcEndDesc(InternName(k), etFun, 0, 1));
  for (const char* k : {"fput", "item", "member?", "rotate"})
    t->Replace(new tObjectProcEndDesc(InternName(k), etFun, 0, 2));
  t->Replace(new tObjectProcNDesc(InternName("replace"), etFun, 0, 3, 1));
  t->Replace(new tObjectProc1Desc(InternName("vectorangle"), etFun, 0, 2));
  using evaltest::tEvalWorld;
  EXPECT_EQ(tEvalWorld::Eval("first [a b]"), "a");
  EXPECT_EQ(tEvalWorld::Eval("count butfirst [a b c]"), "2");
  EXPECT_EQ(tEvalWorld::Eval("fput \"x [a b]"), "x a b");
  EXPECT_EQ(tEvalWorld::Eval("item 2 [a b c]"), "b");
  EXPECT_EQ(tEvalWorld::Eval("member? \"b [a b c]"), "true");
  EXPECT_EQ(tEvalWorld::Eval("replace 2 [a b c] \"x"), "a x c");
  EXPECT_EQ(tEvalWorld::Eval("sort [c a b]"), "a b c");
  EXPECT_EQ(tEvalWorld::Eval("rotate 90 [0 1]"), "1 0");
  // Tells the receiver forms apart: were the last input the receiver, the angle would be measured
  // the other way and be 270.
  EXPECT_EQ(tEvalWorld::Eval("vectorangle [0 1] [1 0]"), "90");
  RunText("make \"x 7");
  EXPECT_EQ(tEvalWorld::Eval("! [a :x]"), "a 7");
  ValueOptions().strictness = 1;
  EXPECT_EQ(tEvalWorld::RunCatching("print first []"), erEmptyList);
}

// ---------------------------------------------------------------- vectors and curves

TEST_F(ListPrimsTest, VectorArithmetic) {
  // Operands may be a vector, a list of points or, for the multiplying and dividing keys, a
  // number. A vector is applied to every point on the other side: [10 5] minus [[0 0] [1 1]] gives
  // [[10 5] [9 4]]. An empty list among points marks a gap and passes through unchanged, as the
  // rows for + and rotate show.
  const tCase cases[] = {
      {"+", "[1 2]", {"[10 20]"}, "[11 22]"},
      {"-", "[1 2]", {"[10 20]"}, "[-9 -18]"},
      {"difference", "[5 5 5]", {"[1 2 3]"}, "[4 3 2]"},
      {"+", "[[0 0] [] [1 1]]", {"[10 5]"}, "[[10 5] [] [11 6]]"},
      {"-", "[10 5]", {"[[0 0] [1 1]]"}, "[[10 5] [9 4]]"},
      {"+", "[10 5]", {"[[0 0] [1 1]]"}, "[[10 5] [11 6]]"},
      {"*", "[[1 2] [3 4]]", {"2"}, "[[2 4] [6 8]]"},
      {"*", "[1 2 3]", {"[2 2 2]"}, "[2 4 6]"},
      {"*", "[1 2 3]", {"3"}, "[3 6 9]"},
      {"*", "[[1 2]]", {"[3 4]"}, "[[3 8]]"},
      {"/", "[6 4]", {"[[1 2]]"}, "[[6 2]]"},
      {"/", "[6 3]", {"2"}, "[3 1.5]"},
      {"<unary ->", "[[1 2] []]", {}, "[[-1 -2] []]"},
      {"<unary ->", "[1 -2 3]", {}, "[-1 2 -3]"},
      {"<unary +>", "[[1 2]]", {}, "[[1 2]]"},
      {"div", "[7 -7 9]", {"2"}, "[3 -4 4]"},
      {"mod", "[7 -7]", {"[-2 2]"}, "[-1 1]"},
      {"int", "[3.7 -3.7 4]", {}, "[3 -3 4]"},
      {"round", "[2.5 -2.5 1.2]", {}, "[3 -3 1]"},
      {"abs", "[3 4]", {}, "5"},
      {"random", "[0 1]", {}, "[0 0]"},
      {"vectorangle", "[0 1]", {"[1 0]"}, "90"},
      {"vectorangle", "[1 0]", {"[0 1]"}, "270"},
      {"vectorangle", "[0 0]", {"[0 0]"}, "0"},
      {"vectorangle", "[0 1]", {"[0 -1]"}, "180"},
      {"vectorangle", "[0 1]", {"[1 1]"}, "45"},
      {"rotate", "[0 1]", {"90"}, "[1 0]"},
      {"rotate", "[[0 1] [] [1 0]]", {"90"}, "[[1 0] [] [0 -1]]"},
      {"rotate", "[1 0]", {"180"}, "[-1 0]"},
      {"randompos", "[10 20 0 5]", {}, "[10 20]"},
      {"randompos", "[[3 4] 0 0]", {}, "[3 4]"},
      {"spline", "[[1 2]]", {}, "[[1 2]]"},
      {"spline", "[]", {}, "[]"},
      {"spline", "[[0 0] [10 0]]", {}, "[[0 0] [10 0]]"},
      {"spline", "[[0 0] [] [] [5 5]]", {}, "[[0 0] [] [5 5]]"},
  };
  // Rounding differs between keys. div goes down, so -7 by 2 is -4, and mod takes the sign of the
  // divisor: 7 by -2 leaves -1. int cuts towards zero and round takes halves away from zero.
  // Angles run clockwise from the receiver to the input, so [0 1] to [1 0] is 90 and the reverse
  // 270. spline merges neighbouring gaps into one.
  for (const tCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.receiver);
    EXPECT_EQ(Call(c.name, c.receiver, c.inputs), c.expected);
  }
}

TEST_F(ListPrimsTest, VectorShapeErrors) {
  struct {
    const char* name;
    const char* receiver;
    std::vector<std::string> inputs;
    errorConst code;
    // The value the exception must blame. It is the whole operand of the wrong shape, whichever
    // side it stands on: beside a point list, [1 2 3] is at fault both as receiver and as input.
    // randompos with [1 x 3 4] names just the word x.
    const char* offending;
  } cases[] = {
      {"+", "[1 2]", {"[1 2 3]"}, erBadStructure, "[1 2 3]"},
      {"+", "[1 2]", {"5"}, erBadStructure, "5"},
      {"+", "[1 a]", {"[1 2]"}, erBadStructure, "[1 a]"},
      {"+", "[[0 0]]", {"[1 2 3]"}, erBadStructure, "[1 2 3]"},
      {"+", "[1 2 3]", {"[[0 0]]"}, erBadStructure, "[1 2 3]"},
      {"*", "[1 2]", {"x"}, erBadStructure, "x"},
      {"*", "[1 2]", {"[1 2 3]"}, erBadStructure, "[1 2 3]"},
      {"*", "[[1 1]]", {"x"}, erBadStructure, "x"},
      {"div", "[1 2]", {"[1]"}, erBadStructure, "[1]"},
      {"mod", "[1 2]", {"x"}, erBadStructure, "x"},
      {"abs", "[]", {}, erEmptyList, "[]"},
      {"int", "[a]", {}, erBadStructure, "[a]"},
      {"<unary ->", "[]", {}, erEmptyList, "[]"},
      {"vectorangle", "[1 2 3]", {"[1 0]"}, erBadStructure, "[1 2 3]"},
      {"vectorangle", "[1 0]", {"1"}, erBadStructure, "1"},
      {"rotate", "[1 2 3]", {"90"}, erBadStructure, "[1 2 3]"},
      {"rotate", "[1 2]", {"x"}, erBadStructure, "x"},
      {"randompos", "[]", {}, erEmptyList, "[]"},
      {"randompos", "[1 2]", {}, erBadStructure, "[1 2]"},
      {"randompos", "[1 2 3 4 5]", {}, erBadStructure, "[1 2 3 4 5]"},
      {"randompos", "[1 x 3 4]", {}, erExpectNumber, "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.receiver);
    try {
      Call(c.name, c.receiver, c.inputs);
      // Without this, a call that raises nothing would pass unnoticed, as the checks stand in the
      // handler.
      ADD_FAILURE() << "no error";
    } catch (const eLogoException& e) {
      EXPECT_EQ(e.code, c.code) << ErrorConstName(e.code);
      EXPECT_EQ(Show(e.value), c.offending);
    }
  }
  EXPECT_EQ(CallError("spline", "[1 2]"), erWrongPoints);
  EXPECT_EQ(CallError("spline", "[a b]"), erWrongPoints);
  EXPECT_EQ(CallError("spline", "[[1 2] x]"), erWrongPoints);
  // A missing second number: 12 at strictness 0, 4 above.
  EXPECT_EQ(CallError("randompos", "[[1] 2 3]"), erExpectNumber);
  ValueOptions().strictness = 1;
  EXPECT_EQ(CallError("randompos", "[[1] 2 3]"), erEmptyList);
}

TEST_F(ListPrimsTest, DivisionByZeroFailsAsWordDivisionDoes) {
  EXPECT_ANY_THROW(Call("/", "[1 2]", {"0"}));
  // The first division, 1 by 1, succeeds; the zero in second place must still make the whole call
  // fail.
  EXPECT_ANY_THROW(Call("div", "[1 2]", {"[1 0]"}));
}

// The area is given by a corner and a size, extending right and downwards. With corner [0 0] and
// size [10 10], x lies in 0 to 9 and y in -9 to 0, the far edges excluded. A negative size turns
// the direction: 5 with -3 gives x from 3 to 5. Both the nested and the flat form of the input are
// used.
TEST_F(ListPrimsTest, RandomPosStaysInItsArea) {
  for (int i = 0; i < 300; ++i) {
    tRefHolder p(ListRandomPos(Lst("[[0 0] [10 10]]")));
    tLogoList* l = static_cast<tLogoList*>(p.get());
    const int32_t x = l->first->AsInteger(), y = l->rest->first->AsInteger();
    EXPECT_GE(x, 0);
    EXPECT_LE(x, 9);
    EXPECT_GE(y, -9);
    EXPECT_LE(y, 0);
    tRefHolder q(ListRandomPos(Lst("[5 5 -3 2]")));
    l = static_cast<tLogoList*>(q.get());
    EXPECT_GE(l->first->AsInteger(), 3);
    EXPECT_LE(l->first->AsInteger(), 5);
    EXPECT_GE(l->rest->first->AsInteger(), 4);
    EXPECT_LE(l->rest->first->AsInteger(), 5);
  }
}

// A point list consists of pairs, with [] or || allowed as gaps, and needs at least one real
// point: gaps alone do not qualify. Counting a number list also validates it, so an empty list
// raises instead of answering 0.
TEST_F(ListPrimsTest, PointListsAndNumberLists) {
  EXPECT_TRUE(IsPointList(Lst("[[1 2]]")));
  EXPECT_TRUE(IsPointList(Lst("[[1 2] [] || [3 4]]")));
  EXPECT_FALSE(IsPointList(Lst("[]")));
  EXPECT_FALSE(IsPointList(Lst("[[] []]")));
  EXPECT_FALSE(IsPointList(Lst("[[1 2] 3]")));
  EXPECT_FALSE(IsPointList(Lst("[[1 2 3]]")));
  EXPECT_EQ(CountNumberList(Lst("[1 2.5 -3]")), 3);
  EXPECT_EQ(ErrorOf([&] { CountNumberList(Lst("[]")); }), erEmptyList);
  EXPECT_EQ(ErrorOf([&] { CountNumberList(Lst("[1 [2]]")); }), erBadStructure);
}

TEST_F(ListPrimsTest, SumAndProductOverLists) {
  tLogoStack& s = CurrentValueStack();
  const int32_t height = s.count;
  s.Push(V("[1 1]"));
  s.Push(V("[10 20]"));
  // The list adds the two values on the stack to itself, 1 + 1 + 10 = 12 and 2 + 1 + 20 = 23, and
  // takes both off, which the height check confirms.
  tRefHolder sum(ListSumN(Lst("[1 2]"), s, 2));
  EXPECT_EQ(Show(sum.get()), "[12 23]");
  EXPECT_EQ(s.count, height);
  s.Push(V("[2 3]"));
  tRefHolder product(ListProductN(Lst("[[1 1] [2 2]]"), s, 1));
  EXPECT_EQ(Show(product.get()), "[[2 3] [4 6]]");
  tLogoList* alone = Lst("[4 5]");
  // With nothing to add, the answer is the same object and not a copy. The next line shows that
  // its items are checked even so.
  EXPECT_EQ(ListSumN(alone, s, 0), alone);
  EXPECT_EQ(ErrorOf([&] { ListSumN(Lst("[a]"), s, 0); }), erBadStructure);
  EXPECT_EQ(s.count, height);
}

// Headings start at 0 for straight up and grow clockwise, so the x axis is 90. The zero vector has
// no direction and is given 0.
TEST_F(ListPrimsTest, HeadingsOfVectors) {
  const struct {
    treal x, y, heading;
  } cases[] = {{0, 1, 0},    {1, 0, 90},    {0, -1, 180}, {-1, 0, 270}, {1, 1, 45},
               {1, -1, 135}, {-1, -1, 225}, {-1, 1, 315}, {0, 0, 0}};
  for (const auto& c : cases)
    EXPECT_NEAR(double(VectorDirection(c.x, c.y)), double(c.heading), 1e-12)
        << double(c.x) << " " << double(c.y);
  // From heading 90 to heading 0 the difference is -90, brought into the range from 0 up to 360 as
  // 270.
  EXPECT_NEAR(double(AngleBetweenVectors(1, 0, 0, 1)), 270, 1e-12);
}

// Every emitted point rounded to two decimals, no point repeated.
TEST_F(ListPrimsTest, SmoothPointsThroughAnOpenStroke) {
  std::vector<RealPoint> in{{0, 0}, {1, 0}, {2, 0}}, out;
  SmoothPoints(in, out);
  // Two segments of length 1 get five steps each, which with the starting point makes 11 points.
  // The spacing is uneven but mirrored around the middle: 0.14 after the start matches 1.86 before
  // the end.
  const double xs[] = {0, 0.14, 0.33, 0.55, 0.78, 1, 1.22, 1.45, 1.67, 1.86, 2};
  ASSERT_EQ(out.size(), std::size(xs));
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_NEAR(double(out[i].x), xs[i], 1e-12) << i;
    EXPECT_EQ(double(out[i].y), 0) << i;
  }
  EXPECT_EQ(Call("spline", "[[0 0] [1 0] [2 0]]"),
            "[[0 0] [0.14 0] [0.33 0] [0.55 0] [0.78 0] [1 0] [1.22 0] [1.45 0] [1.67 0] [1.86 "
            "0] [2 0]]");
}

TEST_F(ListPrimsTest, SmoothPointsStepsAndClosedStrokes) {
  std::vector<RealPoint> out;
  // Steps by segment length: 5 below 3, 10 below 20, 20 below 100, 50 otherwise.
  const struct {
    treal length;
    // Two segments share the end point between them, so the count is twice the steps plus one:
    // length 10 uses 10 steps and gives 21 points.
    size_t points;
  } steps[] = {{2, 11}, {10, 21}, {50, 41}, {200, 101}};
  for (const auto& s : steps) {
    SmoothPoints({{0, 0}, {s.length, 0}, {2 * s.length, 0}}, out);
    EXPECT_EQ(out.size(), s.points) << double(s.length);
  }
  // A closed stroke wraps around and ends where it starts.
  SmoothPoints({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, out);
  ASSERT_GT(out.size(), 4u);
  EXPECT_EQ(double(out.front().x), 0);
  EXPECT_EQ(double(out.back().x), 0);
  EXPECT_EQ(double(out.back().y), 0);
  // Holds for each neighbouring pair: rounding may make two points equal, and then only one is
  // emitted. Multiplying by 100 must give a whole number, within the tolerance of floating point.
  for (size_t i = 1; i < out.size(); ++i) {
    EXPECT_FALSE(out[i].x == out[i - 1].x && out[i].y == out[i - 1].y) << i;
    const treal rx = out[i].x * 100, ry = out[i].y * 100;
    EXPECT_NEAR(double(rx), std::round(double(rx)), 1e-9);
    EXPECT_NEAR(double(ry), std::round(double(ry)), 1e-9);
  }
  // out still holds the previous stroke, so this also shows that the routine clears it instead of
  // appending.
  SmoothPoints({}, out);
  EXPECT_TRUE(out.empty());
  SmoothPoints({{1.234, 5.6751}, {1.2349, 5.6752}}, out);
  ASSERT_EQ(out.size(), 1u);  // both round to the same point
  EXPECT_NEAR(double(out[0].x), 1.23, 1e-12);
  EXPECT_NEAR(double(out[0].y), 5.68, 1e-12);
}

// A drawing compiler that hands out the strokes it was given.
class tFixedDrawing : public tTurtleServices {
 public:
  // Filled in by the test before each call. The list passed to CompileDrawing is ignored, so "[x]"
  // in the calls stands for no real drawing.
  std::vector<tDrawingStroke> strokes;
  void CompileDrawing(tLogoList*, tNameCode, std::vector<tDrawingStroke>& items) override {
    items = strokes;
  }
};

TEST_F(ListPrimsTest, DrawingPointsThroughTheTurtleLayer) {
  // Without a drawing compiler the primitive is not there.
  EXPECT_EQ(CallError("topoints", "[line 1 2]"), erDoNotKnowHowTo);
  EXPECT_EQ(CallError("tovectors", "[line 1 2]"), erDoNotKnowHowTo);
  tFixedDrawing drawing;
  tScopedService scoped(gTurtleServices, drawing);
  // Strokes with first number 1 contribute no points, not even a gap, so the other two are
  // separated by a single []. The y values change sign on the way out: 10, -5 becomes [10 5].
  drawing.strokes = {{3, {{0, 0}, {10, -5}}}, {1, {{99, 99}}}, {2, {{20, 0}, {20, 10}, {20, 0}}}};
  EXPECT_EQ(Call("topoints", "[x]"), "[[0 0] [10 5] [] [20 0] [20 -10] [20 0]]");
  // After the first point, each entry is the step from the point before it, also across a gap:
  // from [10 5] to [20 0] is [10 -5].
  EXPECT_EQ(Call("tovectors", "[x]"), "[[0 0] [10 5] [] [10 -5] [0 -10] [0 10]]");
  drawing.strokes = {{1, {{1, 1}}}};
  EXPECT_EQ(Call("topoints", "[x]"), "[]");
  EXPECT_EQ(Call("tovectors", "[x]"), "[]");
}

}  // namespace
