/*
 * Checks the word primitives: arithmetic, bit operations, mathematics, text selection, membership
 * and comparison on integers, reals, booleans and text words. Most cases are rows of strings: a
 * short spec is turned into a value, a key is looked up in the receiver's class table, the
 * primitive runs on the value stack, and the result is compared as its class and printed form.
 * Operations that take many inputs are called directly over the stack, and a last group goes
 * through the evaluator with dispatching descriptors put into the world's table. The strictness
 * setting is shared by all of this, so the fixture sets it to 0 before each test and restores it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/Evaluator.h"
#include "core/names/NameCodes.h"
#include "core/prims/LogoWordPrims.h"
#include "core/support/LogoRandom.h"
#include "core/tables/Descriptors.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "core/values/ValueBounds.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/EvalTestSupport.h"

namespace {

// A value as its class and printed form, e.g. "int 3", "real 2.14748E9", "text abc".
std::string Show(tlogoobject* v) {
  // A primitive without a value leaves nil, and foreach is checked through this form.
  if (!v) return "<nil>";
  std::string kind = "other";
  // The class is shown next to the text because integer 2 and real 2 print alike. Values of none
  // of these four classes, such as lists, stay "other".
  if (dynamic_cast<tLogoInt*>(v)) kind = "int";
  if (dynamic_cast<tLogoReal*>(v)) kind = "real";
  if (dynamic_cast<tLogoString*>(v)) kind = "text";
  if (dynamic_cast<tLogoBool*>(v)) kind = "bool";
  return kind + " " + v->DisplayText(false);
}

// The shown form of a boolean, made and ended here (a pooled one goes back to its pool).
std::string ShowBool(bool v) {
  tRefHolder b(NewLogoBool(v));
  return Show(b.get());
}

// Number values for the tests: "i:5" integer, "r:2.5" real, "b:1" boolean, "l:[1 2]" list,
// anything else a text word.
tlogoobject* Val(const std::string& spec) {
  // The number after "i:" must fit 32 bits, since std::stoi throws beyond that. Larger whole
  // numbers are written as "r:" or as plain text, which take different paths through the
  // primitives.
  if (spec.rfind("i:", 0) == 0) return NewLogoInt(std::stoi(spec.substr(2)));
  if (spec.rfind("r:", 0) == 0) return NewLogoReal(std::stold(spec.substr(2)));
  if (spec.rfind("b:", 0) == 0) return NewLogoBool(spec[2] == '1');
  if (spec.rfind("l:", 0) == 0) {
    tLogoList* l = tLogoList::CreateFromText(spec.substr(2), false);
    // The text reads as one list item.
    tlogoobject* item = tlogoobject::AddRef(l->first);
    // The inner list got its own reference above, as releasing the outer list would otherwise end
    // it too. AddRef followed by Release ends the outer list, which nobody owned. Detach then
    // takes off the extra reference, so the item goes to the caller unowned, like the new values
    // of the other branches.
    tlogoobject::Release(tlogoobject::AddRef(l));
    return tlogoobject::Detach(item);
  }
  return NewLogoString(spec);
}

class WordPrimsTest : public EvalTest {
 public:
  // Registration runs before each test, so it has to bear repetition. Strictness is saved because
  // ValueOptions is shared state; a test may therefore change it and leave the restoring to
  // TearDown.
  void SetUp() override {
    EvalTest::SetUp();
    RegisterWordPrimitives();
    savedStrictness_ = ValueOptions().strictness;
    ValueOptions().strictness = 0;
  }
  void TearDown() override {
    ValueOptions().strictness = savedStrictness_;
    EvalTest::TearDown();
  }
  // The tables serve the whole suite, so they are emptied once after the last test and not after
  // each one.
  static void TearDownTestSuite() { EmptyWordPrimitiveTables(); }

  tLogoStack& Stack() { return *CurrentThreadState().valueStack; }

  // Runs a key of the receiver's class table with the further inputs, as the world's
  // dispatch does; the result is shown.
  std::string Call(const std::string& key, const std::string& receiver,
                   const std::vector<std::string>& inputs = {}) {
    // The receiver is not on the stack during the call, so this holder is what keeps it alive.
    tRefHolder r(Val(receiver));
    int32_t level = 0;
    // FindMethod raises erDoNotKnowHowTo when the class has no such key, so there is no null to
    // test for here. LookupMethod, used further down, answers null instead.
    tProcDesc* d = r.get()->FindMethod(InternName(key), level);
    for (const std::string& in : inputs) Stack().Push(Val(in));
    const int32_t height = Stack().count;
    d->RunOnReceiver(int32_t(inputs.size()), r.get());
    // The call protocol: the inputs are gone and exactly one result has taken their place, nil
    // included. With two inputs on an empty stack the height goes from 2 to 1.
    EXPECT_EQ(Stack().count, height - int32_t(inputs.size()) + 1);
    // PopKeep passes the stack's reference on, so the result must be released here after it has
    // been shown.
    tlogoobject* result = Stack().PopKeep();
    const std::string shown = Show(result);
    tlogoobject::Release(result);
    return shown;
  }

  // The error code of such a call; erDiv0 and erReal for the arithmetic faults, -1 when none.
  int CallError(const std::string& key, const std::string& receiver,
                const std::vector<std::string>& inputs = {}) {
    // A failing primitive can leave inputs behind, so the height is noted before the call and
    // restored after it. Otherwise the rest would pile up under the next case.
    const int32_t height = Stack().count;
    int code = -1;
    try {
      Call(key, receiver, inputs);
    } catch (const eLogoException& e) {
      code = e.code;
    } catch (const eDivideByZero&) {
      // Division by zero and real faults arrive as exception types of their own and not as
      // eLogoException, so they are given the codes that the evaluator reports for them.
      code = erDiv0;
    } catch (const eRealFault&) {
      code = erReal;
    }
    Stack().DropTo(height);
    return code;
  }

  // A many-input operation over values pushed first to last, the last one the receiver.
  template <class F>
  std::string OverStack(const std::vector<std::string>& inputs, F op) {
    // Only the inputs before the last go on the stack, and the last becomes the receiver, so the
    // list must not be empty. Three inputs put two on the stack and pass 2 as the count.
    for (size_t k = 0; k + 1 < inputs.size(); ++k) Stack().Push(Val(inputs[k]));
    tRefHolder r(Val(inputs.back()));
    const int32_t height = Stack().count;
    tRefHolder result(op(static_cast<tLogoWord*>(r.get()), Stack(), int32_t(inputs.size() - 1)));
    // Unlike a primitive run by its descriptor, the operation returns its result instead of
    // pushing it, so the height falls by the full count with nothing added back.
    EXPECT_EQ(Stack().count, height - int32_t(inputs.size() - 1));
    return Show(result.get());
  }

  // The world answers the keys by picking the receiver among the inputs.
  void InstallDispatch() {
    // For these the first input is the receiver. The operator type carries the precedence: * and /
    // get etMulOp and + and - get etAddOp, which is why 2 + 3 * 4 gives 14.
    for (const char* op : {"+", "-", "*", "/"})
      W().Table()->Replace(new tObjectProc1Desc(
          InternName(op), op[0] == '+' || op[0] == '-' ? etAddOp : etMulOp, 0, 2));
    // The signs have keys of their own, so that "- 5" and "5 - 2" reach different entries.
    for (const char* op : {"<unary ->", "<unary +>"})
      W().Table()->Replace(new tObjectProcEndDesc(InternName(op), etUnOp, 0, 1));
    W().Table()->Replace(new tObjectProcEndDesc(InternName("not"), etIfFun, 0, 1));
    W().Table()->Replace(new tObjectProc1Desc(InternName("div"), etFun, 0, 2));
    W().Table()->Replace(new tObjectProc1Desc(InternName("mod"), etFun, 0, 2));
    for (const char* k : {"first", "sqrt", "ln", "sin", "int", "round"})
      W().Table()->Replace(new tObjectProcEndDesc(InternName(k), etFun, 0, 1));
    // Here the word comes last, as in item 2 "hello, so the last input is the receiver. In replace
    // 2 "hello "XY it is the middle one of three, hence the separate descriptor class.
    W().Table()->Replace(new tObjectProcEndDesc(InternName("item"), etFun, 0, 2));
    W().Table()->Replace(new tObjectProcNDesc(InternName("replace"), etFun, 0, 3, 1));
  }

  uint8_t savedStrictness_ = 0;
};

struct tCase {
  std::string key, receiver;
  std::vector<std::string> inputs;
  std::string expected;
};

// The call comes in as a member pointer, which carries no default arguments, so the inputs are
// passed even when empty. The joined inputs only serve the failure message.
void RunCases(WordPrimsTest* t, const std::vector<tCase>& cases,
              std::string (WordPrimsTest::*call)(const std::string&, const std::string&,
                                                 const std::vector<std::string>&)) {
  for (const tCase& c : cases) {
    std::string args;
    for (const std::string& a : c.inputs) args += " " + a;
    EXPECT_EQ((t->*call)(c.key, c.receiver, c.inputs), c.expected)
        << c.key << " " << c.receiver << args;
  }
}

// --- arithmetic ---

TEST_F(WordPrimsTest, AdditionSubtractionMultiplication) {
  // Integer results that leave 32 bits turn into reals: 2147483647 + 1 shows as 2.14748E9. The
  // other way round, a whole real within 32 bits counts as an integer operand, so 1 + 2.0 is the
  // integer 3, while 2.5 keeps the sum real. Text that reads as a number behaves like that number.
  RunCases(this,
           {
               {"+", "i:2147483647", {"i:1"}, "real 2.14748E9"},
               {"-", "i:-2147483648", {"i:1"}, "real -2.14748E9"},
               {"*", "i:65536", {"i:65536"}, "real 4.29497E9"},
               {"+", "i:1", {"r:2.0"}, "int 3"},
               {"+", "i:1", {"r:2.5"}, "real 3.5"},
               {"+", "r:2.5", {"i:1"}, "real 3.5"},
               {"+", "12", {"3"}, "int 15"},
               {"+", "1.5", {"i:1"}, "real 2.5"},
               {"-", "i:5", {"i:7"}, "int -2"},
               {"difference", "i:5", {"i:7"}, "int -2"},
               {"*", "i:-6", {"i:7"}, "int -42"},
               {"*", "i:-2147483648", {"i:-1"}, "real 2.14748E9"},
               // A whole real beyond 32 bits is no integer operand: the sum goes on in reals.
               {"+", "i:1", {"r:5000000000"}, "real 5E9"},
               {"+", "i:1", {"5000000000"}, "real 5E9"},
               {"-", "r:5000000000", {"i:1"}, "real 5E9"},
           },
           &WordPrimsTest::Call);
  // The same total reached from different operands: 1 + 5000000000 and 0 + 5000000001.
  EXPECT_EQ(Call("+", "i:1", {"r:5000000000"}), Call("+", "i:0", {"r:5000000001"}));
}

TEST_F(WordPrimsTest, OperandErrors) {
  EXPECT_EQ(CallError("+", "abc", {"i:1"}), erExpectNumber);
  EXPECT_EQ(CallError("+", "i:1", {"abc"}), erExpectNumber);
  EXPECT_EQ(CallError("+", "i:1", {"l:[1 2]"}), erExpectNumber);
  // A number times a list scales the list.
  EXPECT_EQ(Call("*", "i:2", {"l:[1 2]"}), "other 2 4");
  // The "any" word counts as a random number as an argument but not as a receiver.
  const std::string any = Names().anyWords.empty() ? std::string("any") : Names().anyWords.front();
  EXPECT_EQ(CallError("+", any, {"i:1"}), erExpectNumber);
  const std::string sum = Call("+", "i:1", {any});
  ASSERT_EQ(sum.rfind("real ", 0), 0u) << sum;
  // The first five characters are "real ". The sum lies between 2 and 101, which leaves 1 to 100
  // for the random operand.
  const double v = std::stod(sum.substr(5));
  EXPECT_GE(v, 2);
  EXPECT_LE(v, 101);
}

TEST_F(WordPrimsTest, DivisionIsReal) {
  // The quotient is a real even when it comes out whole, as 6 / 3 does. A nonzero number over zero
  // is a division by zero, but 0 / 0 has no value at all and is reported as a real fault.
  RunCases(this,
           {
               {"/", "i:7", {"i:2"}, "real 3.5"},
               {"/", "i:6", {"i:3"}, "real 2"},
               {"quotient", "i:1", {"i:4"}, "real 0.25"},
               {"/", "15", {"r:2.5"}, "real 6"},
           },
           &WordPrimsTest::Call);
  EXPECT_EQ(CallError("/", "i:5", {"i:0"}), erDiv0);
  EXPECT_EQ(CallError("/", "r:5", {"r:0"}), erDiv0);
  EXPECT_EQ(CallError("/", "i:0", {"i:0"}), erReal);
}

TEST_F(WordPrimsTest, DivAndModSigns) {
  // The quotient is rounded down and the remainder takes the divisor's sign, so that quotient *
  // divisor + remainder gives the dividend: -7 is -4 * 2 + 1, and 7 is -4 * -2 - 1. Real operands
  // are rounded first, so 7.6 div 2 is 8 div 2. The lowest integer divided by -1 does not fit 32
  // bits and becomes a real, while its remainder is simply 0.
  RunCases(this,
           {
               {"div", "i:-7", {"i:2"}, "int -4"},
               {"mod", "i:-7", {"i:2"}, "int 1"},
               {"div", "i:7", {"i:-2"}, "int -4"},
               {"mod", "i:7", {"i:-2"}, "int -1"},
               {"div", "i:7", {"i:2"}, "int 3"},
               {"mod", "i:7", {"i:2"}, "int 1"},
               {"div", "i:-7", {"i:-2"}, "int 3"},
               {"mod", "i:-7", {"i:-2"}, "int -1"},
               {"mod", "i:6", {"i:3"}, "int 0"},
               {"div", "r:7.6", {"i:2"}, "int 4"},
               {"div", "i:7", {"r:2.5"}, "int 2"},  // 2.5 rounds away from zero to 3
               {"div", "i:-2147483648", {"i:-1"}, "real 2.14748E9"},
               {"mod", "i:-2147483648", {"i:-1"}, "int 0"},
               {"mod", "7", {"2"}, "int 1"},
           },
           &WordPrimsTest::Call);
  EXPECT_EQ(CallError("div", "i:5", {"i:0"}), erDiv0);
  EXPECT_EQ(CallError("mod", "i:5", {"i:0"}), erDiv0);
  EXPECT_EQ(CallError("div", "i:5", {"r:0.2"}), erDiv0);  // rounds to 0
  // Operands have to fit 32 bits after rounding; a larger one is a range error and does not fall
  // back to real division.
  EXPECT_EQ(CallError("div", "r:5000000000", {"i:2"}), erMinMax);
  EXPECT_EQ(CallError("div", "abc", {"i:2"}), erExpectNumber);
  EXPECT_EQ(CallError("div", "b:1", {"i:2"}), erExpectNumber);  // booleans have no division
}

TEST_F(WordPrimsTest, NegationAbsAndUnaryPlus) {
  // The lowest integer has no positive partner in 32 bits, so both its negation and its absolute
  // value are real. Unary plus is not idle on text: it turns "7" into an integer and "7.5" into a
  // real.
  RunCases(this,
           {
               {"<unary ->", "i:5", {}, "int -5"},
               {"<unary ->", "i:-2147483648", {}, "real 2.14748E9"},
               {"<unary ->", "r:2.5", {}, "real -2.5"},
               {"<unary ->", "7", {}, "int -7"},
               {"<unary +>", "7", {}, "int 7"},
               {"<unary +>", "7.5", {}, "real 7.5"},
               {"<unary +>", "i:3", {}, "int 3"},
               {"abs", "i:-2147483648", {}, "real 2.14748E9"},
               {"abs", "i:-3", {}, "int 3"},
               {"abs", "r:-3.5", {}, "real 3.5"},
               {"abs", "-4", {}, "int 4"},
           },
           &WordPrimsTest::Call);
  EXPECT_EQ(CallError("<unary ->", "abc"), erExpectNumber);
}

TEST_F(WordPrimsTest, IntAndRound) {
  // "int" cuts toward zero, so -3.7 gives -3, and "round" takes halves away from zero, so -2.5
  // gives -3. A result beyond 32 bits stays real.
  RunCases(this,
           {
               {"int", "r:3.7", {}, "int 3"},
               {"int", "r:-3.7", {}, "int -3"},
               {"round", "r:-2.5", {}, "int -3"},
               {"round", "r:2.5", {}, "int 3"},
               {"round", "r:2.4", {}, "int 2"},
               {"int", "r:1e20", {}, "real 1E20"},
               {"round", "r:-1e20", {}, "real -1E20"},
               {"int", "3.7", {}, "real 3"},  // a real text stays a real
               {"round", "3.7", {}, "int 4"},
               {"int", "12", {}, "int 12"},
               {"int", "i:12", {}, "int 12"},
           },
           &WordPrimsTest::Call);
  // An integer answers itself.
  tRefHolder i(NewLogoInt(9));
  // The pointers are compared, not the values: the result is the receiver itself, so a caller must
  // not take it for a new object that it alone holds.
  EXPECT_EQ(static_cast<tLogoWord*>(i.get())->Int(), i.get());
  EXPECT_EQ(static_cast<tLogoWord*>(i.get())->Round(), i.get());
}

TEST_F(WordPrimsTest, Random) {
  // A bound n gives whole numbers from 0 up to but not including n, and a negative bound mirrors
  // this, so -3 gives 0, -1 and -2. Bounds 0 and 1 leave only 0.
  EXPECT_EQ(Call("random", "i:0"), "int 0");
  EXPECT_EQ(Call("random", "i:1"), "int 0");
  std::set<std::string> negative, real;
  for (int k = 0; k < 200; ++k) {
    negative.insert(Call("random", "i:-3"));
    real.insert(Call("random", "r:2.5"));
  }
  // The bound 2.5 is rounded to 3, hence the same number of results as for -3. With 200 draws over
  // three values, missing one of them is practically impossible if the draws are even.
  EXPECT_EQ(negative, (std::set<std::string>{"int 0", "int -1", "int -2"}));
  EXPECT_EQ(real, (std::set<std::string>{"int 0", "int 1", "int 2"}));
  // The lowest integer cannot be negated in 32 bits, so this bound is tried on its own; the result
  // varies and only its class is checked.
  EXPECT_EQ(Call("random", "i:-2147483648").rfind("int ", 0), 0u);
  // The same oversized bound gives different codes: a real value is out of range, while a text is
  // refused when it is read as a number.
  EXPECT_EQ(CallError("random", "r:1e10"), erMinMax);
  EXPECT_EQ(CallError("random", "1e10"), erNumTooBig);
  EXPECT_EQ(CallError("random", "abc"), erExpectNumber);
}

TEST_F(WordPrimsTest, MathematicsInDegrees) {
  RunCases(this,
           {
               {"sin", "i:90", {}, "real 1"},
               {"cos", "i:60", {}, "real 0.5"},
               {"arctan", "i:1", {}, "real 45"},
               {"sqrt", "i:16", {}, "real 4"},
               {"exp", "i:0", {}, "real 1"},
               {"ln", "i:1", {}, "real 0"},
               {"sin", "r:1e30", {}, "real 0"},  // beyond 2^63 radians
               {"cos", "r:-1e30", {}, "real 0"},
               {"sqrt", "2.25", {}, "real 1.5"},
           },
           &WordPrimsTest::Call);
  // tan 90 is large but finite.
  const std::string tan90 = Call("tan", "i:90");
  // Half of pi has no exact binary form, so the tangent misses its pole and comes out huge instead
  // of infinite. The test therefore asks only for a size above 1e15.
  ASSERT_EQ(tan90.rfind("real ", 0), 0u);
  EXPECT_GT(std::fabs(std::stod(tan90.substr(5))), 1e15);
  // ln 0 is a pole and is reported as a division by zero, whereas ln -1 and sqrt -1 have no real
  // value. e to the power 100000 is about 1E43429, beyond the largest real.
  EXPECT_EQ(CallError("ln", "i:0"), erDiv0);
  EXPECT_EQ(CallError("ln", "i:-1"), erReal);
  EXPECT_EQ(CallError("sqrt", "i:-1"), erReal);
  EXPECT_EQ(CallError("exp", "i:100000"), erReal);
  EXPECT_EQ(CallError("sin", "abc"), erExpectNumber);
}

// These operands need the extended range of an 80-bit long double, which ends near 1.19E4932;
// std::stold could not read 1e4000 into a plain double. Each operand fits by itself and only the
// result is too large, such as 2E4932 for the sum.
TEST_F(WordPrimsTest, RealOverflowIsAFault) {
  EXPECT_EQ(CallError("*", "r:1e4000", {"r:1e4000"}), erReal);
  EXPECT_EQ(CallError("+", "r:1e4932", {"r:1e4932"}), erReal);
  EXPECT_EQ(CallError("/", "r:1e4000", {"r:1e-4000"}), erReal);
}

TEST_F(WordPrimsTest, SumAndProductOverTheStack) {
  // The receiver is the last input and the others are taken from the top of the stack down. The
  // result stays an integer as long as the running value fits.
  auto sum = [](tLogoWord* r, tLogoStack& s, int32_t n) { return r->SumWithStack(s, n); };
  auto product = [](tLogoWord* r, tLogoStack& s, int32_t n) { return r->ProductWithStack(s, n); };
  EXPECT_EQ(OverStack({"i:1", "i:2", "i:3"}, sum), "int 6");
  EXPECT_EQ(OverStack({"i:1", "r:2.5", "i:3"}, sum), "real 6.5");
  EXPECT_EQ(OverStack({"i:2147483647", "i:1"}, sum), "real 2.14748E9");
  EXPECT_EQ(OverStack({"i:1", "i:2147483647", "i:1"}, sum), "real 2.14748E9");
  EXPECT_EQ(OverStack({"i:5"}, sum), "int 5");
  EXPECT_EQ(OverStack({"r:5"}, sum), "real 5");
  EXPECT_EQ(OverStack({"1", "2", "3.5"}, sum), "real 6.5");
  EXPECT_EQ(OverStack({"i:2", "i:3", "i:4"}, product), "int 24");
  EXPECT_EQ(OverStack({"i:65536", "i:65536"}, product), "real 4.29497E9");
  // The order shows here: 65536 * 65536 comes first and leaves 32 bits, so the run goes on in
  // reals and the final 0 is a real too. Starting with the 0 would have kept integers.
  EXPECT_EQ(OverStack({"i:0", "i:65536", "i:65536"}, product), "real 0");
  // A failing value stays on the stack with those not yet consumed.
  Stack().Push(Val("i:1"));
  Stack().Push(Val("abc"));
  Stack().Push(Val("i:2"));
  tRefHolder r(Val("i:3"));
  const int32_t height = Stack().count;
  // The receiver 3 first takes in the 2, which is consumed, and then fails on "abc". That word and
  // the 1 below it are still there, so the height has dropped by one and the test clears the rest
  // itself.
  EXPECT_THROW(static_cast<tLogoWord*>(r.get())->SumWithStack(Stack(), 3), eLogoException);
  EXPECT_EQ(Stack().count, height - 1);
  Stack().DropTo(height - 3);
}

TEST_F(WordPrimsTest, BitOperations) {
  auto bitAnd = [](tLogoWord* r, tLogoStack& s, int32_t n) { return r->BitAndWithStack(s, n); };
  auto bitOr = [](tLogoWord* r, tLogoStack& s, int32_t n) { return r->BitOrWithStack(s, n); };
  auto bitXor = [](tLogoWord* r, tLogoStack& s, int32_t n) { return r->BitXorWithStack(s, n); };
  // In binary 12 is 1100 and 10 is 1010: the common bits are 1000 or 8, the joined ones 1110 or
  // 14, the differing ones 0110 or 6, and a further 1 makes 7.
  EXPECT_EQ(OverStack({"i:12", "i:10"}, bitAnd), "int 8");
  EXPECT_EQ(OverStack({"i:12", "i:10"}, bitOr), "int 14");
  EXPECT_EQ(OverStack({"i:12", "i:10", "i:1"}, bitXor), "int 7");
  EXPECT_EQ(OverStack({"r:12.4", "12"}, bitAnd), "int 12");  // reals among the others round
  // Flipping all bits of n gives -n - 1, so 0 becomes -1 and 5 becomes -6.
  EXPECT_EQ(Call("bitnot", "i:0"), "int -1");
  EXPECT_EQ(Call("bitnot", "5"), "int -6");
  // Real and boolean receivers, and values beyond 32 bits.
  tRefHolder real(NewLogoReal(12));
  Stack().Push(Val("i:10"));
  try {
    // A real receiver is refused even though 12 would fit, while a real among the stacked inputs
    // is rounded and accepted. The error carries the bounds of the 32-bit range for its message.
    static_cast<tLogoWord*>(real.get())->BitAndWithStack(Stack(), 1);
    ADD_FAILURE() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erMinMax);
    EXPECT_EQ(e.numberA, INT32_MIN);
    EXPECT_EQ(e.numberB, INT32_MAX);
  }
  // The refused call consumed nothing, so its input is dropped here.
  Stack().PopRelease();
  EXPECT_EQ(CallError("bitnot", "b:1"), erMinMax);
  EXPECT_EQ(CallError("bitnot", "5000000000"), erMinMax);
  int32_t level = 0;
  tRefHolder r(Val("r:1"));
  // The class of reals has no "bitnot" entry at all, so the lookup answers null; booleans do have
  // one, and it raises the range error above.
  EXPECT_EQ(r.get()->LookupMethod(InternName("bitnot"), level), nullptr);
}

TEST_F(WordPrimsTest, Not) {
  // The text "0" counts as false. An integer has the key but is no boolean, which gives erNotBool,
  // while a real lacks the key and fails in the lookup, as a boolean does for "+".
  EXPECT_EQ(Call("not", "b:0"), ShowBool(true));
  EXPECT_EQ(Call("not", "b:1"), ShowBool(false));
  EXPECT_EQ(Call("not", "0"), ShowBool(true));
  EXPECT_EQ(CallError("not", "i:1"), erNotBool);
  EXPECT_EQ(CallError("not", "r:1"), erDoNotKnowHowTo);
  EXPECT_EQ(CallError("+", "b:1", {"i:1"}), erDoNotKnowHowTo);
}

// --- text primitives ---

TEST_F(WordPrimsTest, Selectors) {
  // Numbers are handled through their printed text and the pieces come back as text: the first of
  // 3.5 is the text 3, and 1 put before 23 is the text 123. In fput and lput the receiver is the
  // word being extended and the input is the piece added to it.
  RunCases(this,
           {
               {"first", "hello", {}, "text h"},
               {"last", "hello", {}, "text o"},
               {"butfirst", "hello", {}, "text ello"},
               {"bf", "hello", {}, "text ello"},
               {"butlast", "hello", {}, "text hell"},
               {"first", "r:3.5", {}, "text 3"},
               {"last", "i:123", {}, "text 3"},
               {"reverse", "abc", {}, "text cba"},
               {"shuffle", "a", {}, "text a"},
               {"fput", "bc", {"a"}, "text abc"},
               {"lput", "bc", {"a"}, "text bca"},
               {"fput", "i:23", {"i:1"}, "text 123"},
               {"char", "i:65", {}, "text A"},
               {"char", "r:65.4", {}, "text A"},
           },
           &WordPrimsTest::Call);
  EXPECT_EQ(Call("count", "i:123"), "int 3");
  EXPECT_EQ(Call("count", "hello"), "int 5");
  tRefHolder t(NewLogoBool(true));
  // The expected length is taken from the boolean's own text, so the check does not depend on
  // which word stands for true.
  EXPECT_EQ(Call("count", "b:1"), "int " + std::to_string(t.get()->AsText().size()));
  EXPECT_EQ(Call("ascii", "A"), "int 65");
  EXPECT_EQ(Call("ascii", "i:7"), "int 55");
  // Bytes above 127 must come out as positive codes; read as a signed char this one would be -23.
  EXPECT_EQ(Call("ascii", "\xe9"), "int 233");
  EXPECT_EQ(CallError("fput", "bc", {"l:[a]"}), erExpectWord);
  EXPECT_EQ(CallError("lput", "bc", {"l:[a]"}), erExpectWord);
  // Codes run from 0 to 255. A boolean is refused with the same range error.
  EXPECT_EQ(CallError("char", "i:256"), erMinMax);
  EXPECT_EQ(CallError("char", "i:-1"), erMinMax);
  EXPECT_EQ(CallError("char", "b:1"), erMinMax);
}

// The selectors first, last, butfirst and butlast accept an empty word up to strictness 1 and
// refuse it at 2. The others here, pick, ascii and item, already refuse it at 1. Below its limit
// each answers an empty word, except ascii, which answers 0.
TEST_F(WordPrimsTest, EmptyWordByStrictness) {
  struct Case {
    std::string key;
    uint8_t strictness;
    std::string expected;  // "error" for erEmptyWord
  };
  const std::vector<Case> cases = {
      {"first", 0, "text "},    {"first", 1, "text "},    {"first", 2, "error"},
      {"butfirst", 1, "text "}, {"butfirst", 2, "error"}, {"last", 2, "error"},
      {"butlast", 1, "text "},  {"butlast", 2, "error"},  {"pick", 0, "text "},
      {"pick", 1, "error"},     {"ascii", 0, "int 0"},    {"ascii", 1, "error"},
      {"item", 0, "text "},
  };
  for (const Case& c : cases) {
    ValueOptions().strictness = c.strictness;
    // Of these keys only item takes an input besides its receiver.
    const std::vector<std::string> in =
        c.key == "item" ? std::vector<std::string>{"i:1"} : std::vector<std::string>{};
    if (c.expected == "error")
      EXPECT_EQ(CallError(c.key, "", in), erEmptyWord) << c.key << int(c.strictness);
    else
      EXPECT_EQ(Call(c.key, "", in), c.expected) << c.key << int(c.strictness);
  }
  ValueOptions().strictness = 1;
  EXPECT_EQ(CallError("item", "", {"i:1"}), erEmptyWord);
}

TEST_F(WordPrimsTest, ShuffleAndPickKeepTheCharacters) {
  for (int k = 0; k < 20; ++k) {
    // The first five characters are "text ". Sorting the shuffled letters must give the original
    // set back, which shows that none was lost or doubled whatever the order.
    std::string s = Call("shuffle", "abcdef").substr(5);
    std::sort(s.begin(), s.end());
    EXPECT_EQ(s, "abcdef");
    const std::string p = Call("pick", "xyz").substr(5);
    EXPECT_NE(std::string("xyz").find(p), std::string::npos);
  }
}

TEST_F(WordPrimsTest, Membership) {
  // Matching ignores case, so "L" finds the l in "hello". Positions count from 1 and 0 means not
  // found. butmember removes matches until none is left: aababb becomes aabb, then ab, then
  // nothing. An empty word matches nowhere and removes nothing.
  RunCases(this,
           {
               {"member?", "hello", {"L"}, ShowBool(true)},
               {"member?", "hello", {"x"}, ShowBool(false)},
               {"member?", "hello", {""}, ShowBool(false)},
               {"member", "hello", {"ll"}, "int 3"},
               {"member", "hello", {"q"}, "int 0"},
               {"frommember", "hello", {"L"}, "text llo"},
               {"frommember", "hello", {"q"}, "text "},
               {"butmember", "hello", {"L"}, "text heo"},
               {"butmember", "aababb", {"ab"}, "text "},
               {"butmember", "hello", {""}, "text hello"},
               {"member?", "i:12345", {"i:34"}, ShowBool(true)},
           },
           &WordPrimsTest::Call);
}

TEST_F(WordPrimsTest, Item) {
  // Positions start at 1. A list of two numbers is a start and a length, not a start and an end:
  // [2 3] takes three letters from the second, "ell". The part outside the word is cut off, so [0
  // 3] covers positions 0 to 2 and gives "he". When the first element is itself a list, each
  // element selects a piece and the pieces are joined: [[1 2] 5] is "he" and "o".
  RunCases(this,
           {
               {"item", "hello", {"i:2"}, "text e"},
               {"item", "hello", {"i:9"}, "text "},
               {"item", "hello", {"i:0"}, "text "},
               {"item", "hello", {"l:[2 3]"}, "text ell"},
               {"item", "hello", {"l:[0 3]"}, "text he"},
               {"item", "hello", {"l:[4 9]"}, "text lo"},
               {"item", "hello", {"l:[2 0]"}, "text "},
               {"item", "hello", {"l:[]"}, "text "},
               {"item", "hello", {"l:[[1 2] 5]"}, "text heo"},
               {"item", "hello", {"l:[[1 2] 9]"}, "text he"},
               {"item", "hello", {"r:2.4"}, "text e"},
           },
           &WordPrimsTest::Call);
  EXPECT_EQ(CallError("item", "hello", {"l:[1 2 3]"}), erExpectList2);
  EXPECT_EQ(CallError("item", "hello", {"l:[[1 2] [3]]"}), erExpectList2);
  EXPECT_EQ(CallError("item", "hello", {"l:[[1 2] abc]"}), erExpectList);
  EXPECT_EQ(CallError("item", "hello", {"abc"}), erMinMax);
  EXPECT_EQ(CallError("item", "hello", {"r:5000000000"}), erMinMax);
  // From strictness 1 a position past the end is an error instead of an empty word. The code
  // differs by form: erMinMax for a plain number, erBadValue for one inside a list of selections.
  ValueOptions().strictness = 1;
  EXPECT_EQ(Call("item", "hello", {"i:5"}), "text o");
  EXPECT_EQ(CallError("item", "hello", {"i:9"}), erMinMax);
  EXPECT_EQ(CallError("item", "hello", {"l:[[1 2] 9]"}), erBadValue);
}

TEST_F(WordPrimsTest, ButItemAndReplace) {
  // The start and length form holds here too: [2 2] removes "el" from "hello". For replace, a
  // position before the word puts the new text in front and one past the end appends it, and the
  // new text may be of another length than the part it replaces.
  RunCases(this,
           {
               {"butitem", "hello", {"i:1"}, "text ello"},
               {"butitem", "hello", {"l:[2 2]"}, "text hlo"},
               {"butitem", "hello", {"l:[0 2]"}, "text ello"},
               {"butitem", "hello", {"i:9"}, "text hello"},
               {"butitem", "hello", {"l:[4 9]"}, "text hel"},
               {"replace", "hello", {"i:2", "XY"}, "text hXYllo"},
               {"replace", "hello", {"i:0", "X"}, "text Xhello"},
               {"replace", "hello", {"i:9", "X"}, "text helloX"},
               {"replace", "hello", {"l:[2 3]", "X"}, "text hXo"},
               {"replace", "hello", {"i:5", "i:7"}, "text hell7"},
           },
           &WordPrimsTest::Call);
  // Position 0 is refused by butitem, although 9 is accepted and leaves the word as it was.
  EXPECT_EQ(CallError("butitem", "hello", {"i:0"}), erMinMax);
  EXPECT_EQ(CallError("butitem", "hello", {"l:[1]"}), erExpectList2);
  EXPECT_EQ(CallError("replace", "hello", {"l:[1 2 3]", "X"}), erExpectList2);
  EXPECT_EQ(CallError("replace", "hello", {"i:1", "l:[X]"}), erExpectWord);
}

TEST_F(WordPrimsTest, ComparisonsThroughTheTables) {
  const std::string yes = ShowBool(true);
  const std::string no = ShowBool(false);
  // The sign and its named forms less? and lessp must agree. A number and a text compare by value,
  // so the integer 3 equals the word 3.
  RunCases(this,
           {
               {"<", "i:2", {"i:3"}, yes},
               {"less?", "i:2", {"i:3"}, yes},
               {"lessp", "i:2", {"i:3"}, yes},
               {">", "r:2.5", {"i:3"}, no},
               {"=", "i:3", {"3"}, yes},
               {"<>", "i:3", {"i:4"}, yes},
               {"=", "b:1", {"b:1"}, yes},
           },
           &WordPrimsTest::Call);
}

// The classes do not share one set of keys: reals lack "not" and "bitnot", and booleans lack "+"
// and "sin" but have "div" and "bitnot", which exist there to raise their own errors. A missing
// key and a refusing one give the caller different codes.
TEST_F(WordPrimsTest, TablesHoldTheirKeys) {
  struct Case {
    tLogoTab* table;
    std::string key;
    bool present;
  };
  const std::vector<Case> cases = {
      {StringPrimTable(), "foreach", true}, {StringPrimTable(), "<unary ->", true},
      {IntPrimTable(), "not", true},        {IntPrimTable(), "bitnot", true},
      {RealPrimTable(), "not", false},      {RealPrimTable(), "bitnot", false},
      {RealPrimTable(), "sqrt", true},      {BoolPrimTable(), "+", false},
      {BoolPrimTable(), "sin", false},      {BoolPrimTable(), "div", true},
      {BoolPrimTable(), "bitnot", true},    {BoolPrimTable(), "replace", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.table->Lookup(InternName(c.key)) != nullptr, c.present) << c.key;
  EXPECT_TRUE(StringPrimTable()->shared && IntPrimTable()->shared && RealPrimTable()->shared &&
              BoolPrimTable()->shared);
  // Lookup answers null for an absent key and the result is used unchecked, so this may only be
  // asked for keys the table holds.
  auto funtype = [](tLogoTab* t, const char* k) {
    return static_cast<tProcDesc*>(t->Lookup(InternName(k)))->funtype;
  };
  EXPECT_EQ(funtype(IntPrimTable(), "+"), etAddOp);
  EXPECT_EQ(funtype(IntPrimTable(), "*"), etMulOp);
  EXPECT_EQ(funtype(IntPrimTable(), "<"), etRelOp);
  EXPECT_EQ(funtype(IntPrimTable(), "<unary ->"), etUnOp);
  // "quotient" computes the same as "/" but is typed as an ordinary function, so it is written
  // before its inputs.
  EXPECT_EQ(funtype(IntPrimTable(), "quotient"), etFun);
}

TEST_F(WordPrimsTest, RegistrationAgainKeepsTablesAndAttachesPools) {
  tLogoTab* before = IntPrimTable();
  // This value is made before the second registration and must still point to the valid table
  // after it, which works because the table object is kept and not replaced.
  tRefHolder held(NewLogoInt(4));
  RegisterWordPrimitives();
  EXPECT_EQ(IntPrimTable(), before);
  EXPECT_EQ(held.get()->Table(), IntPrimTable());
  EXPECT_EQ(Call("+", "i:4", {"i:5"}), "int 9");
  // Free integers waiting in the pool are checked too, since they are handed out again later and
  // would otherwise carry no table or a wrong one.
  for (int i = 0; i < gWordBoxes.freeInts; ++i)
    EXPECT_EQ(gWordBoxes.ints[i]->Table(), IntPrimTable());
}

TEST_F(WordPrimsTest, ForEachThroughTheTable) {
  // The inputs are the name of the loop variable and the list to run. The list runs for the
  // characters of the receiver with x set to each, and the call itself leaves nil.
  EXPECT_EQ(Call("foreach", "abc", {"x", "l:[print :x]"}), "<nil>");
  EXPECT_NE(Printed().find('a'), std::string::npos);
  EXPECT_NE(Printed().find('c'), std::string::npos);
}

// --- through the evaluator with the world's dispatch ---

TEST_F(WordPrimsTest, EvaluatorDispatch) {
  // Without these entries the world's table would not lead the evaluator from a key to the
  // receiver's class. They go into the world of this test, so each test that needs them installs
  // them itself.
  InstallDispatch();
  using evaltest::tEvalWorld;
  EXPECT_EQ(tEvalWorld::Eval("2147483647 + 1"), "2.14748E9");
  EXPECT_EQ(tEvalWorld::Eval("1 + 5000000000"), "5E9");
  EXPECT_EQ(tEvalWorld::Eval("7 / 2"), "3.5");
  EXPECT_EQ(tEvalWorld::Eval("2 + 3 * 4"), "14");
  // Unary minus binds tighter than the addition, giving -3; applied to the whole sum it would give
  // -7.
  EXPECT_EQ(tEvalWorld::Eval("- 5 + 2"), "-3");
  EXPECT_EQ(tEvalWorld::Eval("- -2147483648"), "2.14748E9");
  EXPECT_EQ(tEvalWorld::Eval("+ \"7"), "7");
  EXPECT_EQ(tEvalWorld::Eval("div -7 2"), "-4");
  EXPECT_EQ(tEvalWorld::Eval("first \"hello"), "h");
  EXPECT_EQ(tEvalWorld::Eval("item 2 \"hello"), "e");
  EXPECT_EQ(tEvalWorld::Eval("replace 2 \"hello \"XY"), "hXYllo");
  EXPECT_EQ(tEvalWorld::Eval("round 2.5"), "3");
  EXPECT_EQ(tEvalWorld::Eval("sin 90"), "1");
  // The two fault types that CallError translates by hand reach the user here as ordinary error
  // codes, with 5 / 0 and 0 / 0 still told apart.
  EXPECT_EQ(RunError("print 5 / 0").code, erDiv0);
  EXPECT_EQ(RunError("print 0 / 0").code, erReal);
  EXPECT_EQ(RunError("print mod 5 0").code, erDiv0);
  EXPECT_EQ(RunError("print ln 0").code, erDiv0);
  EXPECT_EQ(RunError("print sqrt -1").code, erReal);
  EXPECT_EQ(RunError("print \"abc + 1").code, erExpectNumber);
}

}  // namespace

namespace {

// A word of the bound's length may be made; one byte more is refused (43) with the bound named,
// and the message says which primitive would have made it.
TEST_F(WordPrimsTest, AWordPastTheBoundIsRefused) {
  // The bound itself is allowed; the first refused length is one more.
  EXPECT_NO_THROW(CheckWordBytes(kMaxWordBytes));
  eLogoException e = ExpectError([] { CheckWordBytes(kMaxWordBytes + 1); }, erNumTooBig);
  EXPECT_EQ(e.numberA, int32_t(kMaxWordBytes));
  // No primitive is running here, so the name is filled in by hand before the message is expanded.
  // The limit in the text, 134217728, is 2 to the power 27.
  e.procName = "lput";
  e.ExpandMessage();
  EXPECT_EQ(e.message, "lput would make a word longer than 134217728 characters.");
  e = ExpectError([] { RaiseListTooLong(); }, erNumTooBig);
  e.procName = "se";
  e.ExpandMessage();
  EXPECT_EQ(e.message, "se would make a list longer than 16777216 items.");
}

}  // namespace
