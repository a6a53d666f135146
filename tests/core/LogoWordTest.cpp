/*
 * Checks how the interpreter's word values (texts, integers, reals and booleans) read as numbers,
 * print, convert, compare, quote themselves and store their content. Most tests walk a table of
 * cases: each row is turned into a fresh word, held by a reference holder for the scope, and its
 * answers are compared with the row. Failing conversions go through ExpectError, whose returned
 * exception is then examined for the value and bounds it carries. Later tests run word contents as
 * code through the evaluator, or need the english dictionary, and use fixtures for that. Several
 * tests compare global counters, reference counts or object identities, so the order of holding,
 * releasing and counting matters in them.
 */
#include <gtest/gtest.h>

#include "tests/core/CoreTestSupport.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/processes/ThreadState.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "tests/core/EvalTestSupport.h"

namespace {

// A held text word for the scope.
struct Text : tRefHolder {
  // The base holder gets the newly created word. A temporary such as Text("x") keeps its word
  // alive until the end of the full expression, long enough for a call on it or one that takes its
  // get() as an argument.
  explicit Text(const std::string& t) : tRefHolder(tLogoString::Create(t)) {}
  // The unchecked cast is valid because the constructor puts nothing but a tLogoString into the
  // holder.
  tLogoString* operator->() const { return static_cast<tLogoString*>(get()); }
};

// --- number reading ---

TEST(LogoWordTest, NumberReadingOfTexts) {
  // intValue is compared only where isInteger is set and realValue only where isNumber is set; the
  // zeros in the other rows are fillers.
  struct Case {
    std::string text;
    bool isNumber, isInteger;
    int32_t intValue;
    long double realValue;
  };
  // Decimal and hexadecimal texts differ at the 32-bit edge. Decimal 2147483648 is still a number
  // but no integer, while $80000000 is taken as a bit pattern and gives INT32_MIN, and $FFFFFFFF
  // gives -1. Leading zeros do not count towards the eight hexadecimal digits, so $000000010 is 16
  // but $100000000 is no number at all. A blank in front leaves "5" an integer; a blank behind, a
  // point or an exponent makes it a real only.
  const std::vector<Case> cases = {
      {"007", true, true, 7, 7},
      {"012", true, true, 12, 12},
      {"2147483647", true, true, 2147483647, 2147483647.0L},
      {"-2147483648", true, true, INT32_MIN, -2147483648.0L},
      {"2147483648", true, false, 0, 2147483648.0L},
      {"-2147483649", true, false, 0, -2147483649.0L},
      {"5000000000", true, false, 0, 5e9L},
      {"$7FFFFFFF", true, true, 2147483647, 2147483647.0L},
      {"$80000000", true, true, INT32_MIN, -2147483648.0L},
      {"$FFFFFFFF", true, true, -1, -1},
      {"$000000010", true, true, 16, 16},
      {"$100000000", false, false, 0, 0},
      {"xa", true, true, 10, 10},
      {"Xa", true, true, 10, 10},
      {"0XFF", true, true, 255, 255},
      {"0xff", true, true, 255, 255},
      {"x", false, false, 0, 0},
      {"$", false, false, 0, 0},
      {"0x", false, false, 0, 0},
      {"$1g", false, false, 0, 0},
      {"-$10", false, false, 0, 0},
      {" 5", true, true, 5, 5},
      {"5 ", true, false, 0, 5},
      {"+5", true, true, 5, 5},
      {"-0", true, true, 0, 0},
      {"5.", true, false, 0, 5},
      {".5", true, false, 0, 0.5L},
      {".", true, false, 0, 0},
      {"+.", true, false, 0, 0},
      {"1e", true, false, 0, 1},
      {"1e+", true, false, 0, 1},
      {"1.5e3", true, false, 0, 1500},
      {"1E-2", true, false, 0, 0.01L},
      {"  -2.5e+1  ", true, false, 0, -25},
      {"1e0000000005", true, false, 0, 1e5L},
      {"1,5", false, false, 0, 0},
      {"e5", false, false, 0, 0},
      {"", false, false, 0, 0},
      {" ", false, false, 0, 0},
      {"-", false, false, 0, 0},
      {"5 5", false, false, 0, 0},
      {"1 e5", false, false, 0, 0},
      {"5a", false, false, 0, 0},
      {"abc", false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text '" + c.text + "'");
    Text t(c.text);
    EXPECT_EQ(t->IsNumber(), c.isNumber);
    EXPECT_EQ(t->IsInteger(), c.isInteger);
    // AsInteger can also round or raise, so it is asked only where the text itself is an integer;
    // RoundingToIntegers covers the other texts.
    if (c.isInteger) {
      EXPECT_EQ(t->AsInteger(), c.intValue);
    }
    if (c.isNumber) {
      EXPECT_EQ(t->AsReal(), c.realValue);
    }
    // The real grammar alone has no hexadecimal.
    EXPECT_EQ(IsNumberText(c.text), c.isNumber && c.text.find_first_of("$xX") == std::string::npos);
  }
}

TEST(LogoWordTest, ExponentDigitsAreTakenUntilFiveHundred) {
  struct Case {
    std::string text;
    bool isNumber;
  };
  // The largest 80-bit long double is about 1.19e4932, so 1e4000 fits while 2e4932 and 1e4999 do
  // not, and a text whose value does not fit is no number. The rows and the L literals below need
  // a long double of that range; a 64-bit one ends near 1.8e308.
  const std::vector<Case> cases = {
      {"1e500", true},    {"1e600", true},    {"1e4000", true},
      {"1e-4000", true},  {"1e5000", false},  {"1e5001", false},
      {"1e-5000", false}, {"1e49999", false}, {"2e4932", false},  // overflows the 80-bit range
      {"1e4999", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Text t(c.text);
    EXPECT_EQ(t->IsNumber(), c.isNumber);
    // An exponent rules out the integer reading even for a whole value, as with 1.5e3 in the table
    // of the test above.
    EXPECT_FALSE(t->IsInteger());
  }
  EXPECT_EQ(Text("1e500")->AsReal(), 1e500L);
  EXPECT_EQ(Text("1e4000")->AsReal(), 1e4000L);
  // 1e-4000 is far below the smallest double but within the long double range, so it must not
  // collapse to zero on the way.
  EXPECT_GT(Text("1e-4000")->AsReal(), 0);
  // Very long texts are read without trouble.
  EXPECT_TRUE(Text("0." + std::string(100000, '0') + "1e4000")->IsNumber());
  // 6000 nines are close to 1e6000 and overflow, while 4000 nines are close to 1e4000 and fit. The
  // text before them stands for 1e-96001, far too small to represent, and still counts as a
  // number.
  EXPECT_FALSE(Text(std::string(6000, '9'))->IsNumber());
  EXPECT_TRUE(Text(std::string(4000, '9'))->IsNumber());
}

TEST(LogoWordTest, SourceTextOfNumbersIsKept) {
  // The given text affects printing only: the value is 7, and the comparison with a plain 7 below
  // goes by value.
  tRefHolder i(tLogoInt::CreateWithText(7, "007"));
  EXPECT_EQ(i.get()->AsText(), "007");
  EXPECT_EQ(i.get()->AsInteger(), 7);
  tRefHolder seven(tLogoInt::Create(7));
  EXPECT_TRUE(i.get()->Equals(seven.get()));
  // A copy takes the value without the source text, so it prints the plain form "7" instead of
  // "007".
  tRefHolder copy(i.get()->Copy());
  EXPECT_EQ(copy.get()->AsText(), "7");

  tRefHolder r(tLogoReal::CreateWithText("1.50", 1.5L));
  EXPECT_EQ(r.get()->AsText(), "1.50");
  tRefHolder rcopy(r.get()->Copy());
  EXPECT_EQ(rcopy.get()->AsText(), "1.5");
  // Setting a value has to drop the kept text, or the word would go on printing "1.50" while
  // holding 2.
  static_cast<tLogoReal*>(r.get())->SetValue(2);
  EXPECT_EQ(r.get()->AsText(), "2");

  // A text word keeps its spelling even after it has been read as a number, and equality with the
  // integer must hold from both sides.
  Text t("007");
  EXPECT_EQ(t->AsText(), "007");
  EXPECT_EQ(t->AsInteger(), 7);
  EXPECT_TRUE(t->Equals(seven.get()));
  EXPECT_TRUE(seven.get()->Equals(t.get()));
}

// --- printing ---

TEST(LogoWordTest, PrintedFormOfReals) {
  struct Case {
    long double value;
    const char* printed;
  };
  // Reals print with up to six significant digits and without trailing zeros. From 1E6 upwards and
  // below 0.0001 the exponent form is used. The choice is made on the rounded value: 999999.4
  // rounds to 999999 and stays plain, 999999.5 rounds to 1000000 and prints as 1E6. Negative zero
  // prints without its sign.
  const std::vector<Case> cases = {
      {1.0L / 3, "0.333333"},
      {1234567, "1.23457E6"},
      {0.00001234L, "1.234E-5"},
      {0.00012345L, "0.00012345"},
      {0.000123L, "0.000123"},
      {0.0001L, "0.0001"},
      {0.00001L, "1E-5"},
      {123456.7L, "123457"},
      {999999.4L, "999999"},
      {999999.5L, "1E6"},
      {2147483648.0L, "2.14748E9"},
      {3.0L, "3"},
      {1e20L, "1E20"},
      {1e6L, "1E6"},
      {100000, "100000"},
      {1.5e-7L, "1.5E-7"},
      {0.5L, "0.5"},
      {100, "100"},
      {123.4567L, "123.457"},
      {1234565, "1.23457E6"},  // halves go away from zero
      {0.1234565L, "0.123457"},
      {-0.1234565L, "-0.123457"},
      {-0.5L, "-0.5"},
      {-1234567, "-1.23457E6"},
      {-2.5L, "-2.5"},
      {0, "0"},
      {-0.0L, "0"},
      {1e4000L, "1E4000"},
      {2.0L / 3 * 1e-10L, "6.66667E-11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    EXPECT_EQ(RealToText(c.value), c.printed);
    tRefHolder r(tLogoReal::Create(c.value));
    // A real made without a source text must give the same form by every route: as text, for
    // display and as source.
    EXPECT_EQ(r.get()->AsText(), c.printed);
    EXPECT_EQ(r.get()->DisplayText(true), c.printed);
    EXPECT_EQ(r.get()->SourceText(true), c.printed);
  }
}

TEST(LogoWordTest, PrintedFormOfIntegers) {
  // INT32_MIN is in the list because it has no positive counterpart in 32 bits, so printing by
  // negating first would overflow.
  for (int32_t v : {0, 7, -7, 2147483647, INT32_MIN}) {
    tRefHolder i(tLogoInt::Create(v));
    EXPECT_EQ(i.get()->AsText(), std::to_string(v));
  }
}

// --- conversions ---

TEST(LogoWordTest, RoundingToIntegers) {
  EXPECT_EQ(RoundHalfAway(2.5), 3);
  EXPECT_EQ(RoundHalfAway(-2.5), -3);
  EXPECT_EQ(RoundHalfAway(2.4999), 2);
  EXPECT_EQ(RoundHalfAway(-2.4999), -2);
  // Values outside the 64-bit range are clamped to its ends. NaN gives INT64_MIN, the same result
  // as a hugely negative value, so a caller cannot tell the two apart by the result.
  EXPECT_EQ(RoundHalfAway(1e300), INT64_MAX);
  EXPECT_EQ(RoundHalfAway(-1e300), INT64_MIN);
  EXPECT_EQ(RoundHalfAway(NAN), INT64_MIN);

  struct Case {
    long double value;
    int32_t integer;
  };
  for (const Case& c : std::vector<Case>{
           {2.5L, 3}, {-2.5L, -3}, {2.4999L, 2}, {0.5L, 1}, {2147483647.4L, 2147483647}}) {
    tRefHolder r(tLogoReal::Create(c.value));
    EXPECT_EQ(r.get()->AsInteger(), c.integer) << c.value;
  }
  EXPECT_EQ(Text("2.5")->AsInteger(), 3);
  EXPECT_EQ(Text("-2.5")->AsInteger(), -3);

  // Rounding comes before the range check. 2147483647.4 above rounds down to 2147483647 and
  // passes, while 2147483647.5 here rounds to 2147483648 and raises.
  for (long double big : {5e9L, -5e9L, 2147483647.5L, 1e4000L}) {
    tRefHolder r(tLogoReal::Create(big));
    const eLogoException e = ExpectError([&] { r.get()->AsInteger(); }, erMinMax);
    // The error carries the offending word itself and the bounds that were broken, which are the
    // 32-bit limits for a plain AsInteger.
    EXPECT_EQ(e.value, r.get());
    EXPECT_EQ(e.numberA, INT32_MIN);
    EXPECT_EQ(e.numberB, INT32_MAX);
  }
  Text big("5000000000");
  ExpectError([&] { big->AsInteger(); }, erMinMax);
  // With an explicit range the error reports the caller's bounds, here 0 and 10, even though the
  // value is already outside 32 bits.
  const eLogoException e = ExpectError([&] { big->AsIntegerInRange(0, 10); }, erMinMax);
  EXPECT_EQ(e.numberA, 0);
  EXPECT_EQ(e.numberB, 10);
}

TEST(LogoWordTest, IntegerRangeChecks) {
  struct Case {
    // A factory rather than a pointer, so that each word is created inside the loop and goes
    // straight into a holder that releases it.
    std::function<tlogoobject*()> make;
    int32_t lo, hi;
    bool ok;
    int32_t result;
  };
  // Values are rounded first and checked afterwards: 9.6 becomes 10 and is accepted, 10.5 becomes
  // 11 and is refused. Words that are no numbers, such as "abc" or a boolean, are refused with the
  // same range error, whereas plain AsInteger raises erExpectNumber for them.
  const std::vector<Case> cases = {
      {[] { return tLogoInt::Create(5); }, 0, 10, true, 5},
      {[] { return tLogoInt::Create(11); }, 0, 10, false, 0},
      {[] { return tLogoReal::Create(9.6L); }, 0, 10, true, 10},
      {[] { return tLogoReal::Create(10.5L); }, 0, 10, false, 0},
      {[] { return tLogoReal::Create(1e20L); }, 0, 10, false, 0},
      {[] { return tLogoString::Create("7"); }, 0, 10, true, 7},
      {[] { return tLogoString::Create("-1"); }, 0, 10, false, 0},
      {[] { return tLogoString::Create("3.4"); }, 0, 10, true, 3},
      {[] { return tLogoString::Create("abc"); }, 0, 10, false, 0},  // erMinMax, not 12
      {[] { return tLogoBool::Create(true); }, 0, 10, false, 0},
  };
  for (const Case& c : cases) {
    tRefHolder v(c.make());
    if (c.ok) {
      EXPECT_EQ(v.get()->AsIntegerInRange(c.lo, c.hi), c.result);
    } else {
      const eLogoException e =
          ExpectError([&] { v.get()->AsIntegerInRange(c.lo, c.hi); }, erMinMax);
      EXPECT_EQ(e.value, v.get());
      EXPECT_EQ(e.numberA, c.lo);
      EXPECT_EQ(e.numberB, c.hi);
    }
  }
}

TEST(LogoWordTest, WholeRealsBeyondThe32BitRangeAreNoIntegers) {
  struct Case {
    long double value;
    bool isInteger;
  };
  // A real counts as an integer when it is whole and fits 32 bits: -2147483648 is the last value
  // accepted at the lower end, and 2147483648 is one too many at the upper end.
  for (const Case& c : std::vector<Case>{{5, true},
                                         {5.5L, false},
                                         {2147483647.0L, true},
                                         {-2147483648.0L, true},
                                         {2147483648.0L, false},
                                         {-2147483649.0L, false},
                                         {1e20L, false}}) {
    tRefHolder r(tLogoReal::Create(c.value));
    EXPECT_EQ(r.get()->IsInteger(), c.isInteger) << c.value;
  }
  tRefHolder five(tLogoInt::Create(5));
  tRefHolder huge(tLogoReal::Create(1e20L));
  // Comparing 5 with 1e20 must go by real values. Converting the large one with AsInteger would
  // raise, yet equality has to answer false and ordering has to put 5 first, for integer and text
  // words alike.
  EXPECT_FALSE(five.get()->Equals(huge.get()));
  EXPECT_FALSE(huge.get()->Equals(five.get()));
  EXPECT_TRUE(static_cast<tLogoWord*>(five.get())->Less(huge.get()));
  EXPECT_FALSE(Text("5")->Equals(huge.get()));
  EXPECT_TRUE(Text("5")->Less(huge.get()));
}

TEST(LogoWordTest, NumberConversionsRaise) {
  Text abc("abc");
  // The comparison is by pointer: the exception holds the very word that failed, not a copy of it.
  EXPECT_EQ(ExpectError([&] { abc->AsInteger(); }, erExpectNumber).value, abc.get());
  EXPECT_EQ(ExpectError([&] { abc->AsReal(); }, erExpectNumber).value, abc.get());
  // Booleans have no number reading, so both conversions raise instead of giving 1 or 0.
  tRefHolder b(tLogoBool::Create(true));
  ExpectError([&] { b.get()->AsInteger(); }, erExpectNumber);
  ExpectError([&] { b.get()->AsReal(); }, erExpectNumber);
  tRefHolder i(tLogoInt::Create(3));
  EXPECT_EQ(i.get()->AsReal(), 3);
  EXPECT_TRUE(i.get()->AsBool());
  tRefHolder z(tLogoInt::Create(0));
  EXPECT_FALSE(z.get()->AsBool());
}

TEST(LogoWordTest, TruthOfNumbers) {
  // A whole number is true when it is above zero, so "-1" is false like "0". This goes by value,
  // not spelling: "1.0" is true although it is no integer text.
  EXPECT_TRUE(Text("2")->AsBool());
  EXPECT_FALSE(Text("0")->AsBool());
  EXPECT_FALSE(Text("-1")->AsBool());
  EXPECT_TRUE(Text("1.0")->AsBool());
  EXPECT_FALSE(Text("0.0")->AsBool());
  // A fraction is asked anew at each call.
  Text half("0.5");
  tRefHolder realHalf(tLogoReal::Create(0.5L));
  int trues = 0, realTrues = 0;
  // The bounds ask only that both answers turn up within 400 calls. An answer remembered from the
  // first call would give a count of 0 or 400 and fail.
  for (int k = 0; k < 400; ++k) {
    trues += half->AsBool();
    realTrues += realHalf.get()->AsBool();
  }
  EXPECT_GT(trues, 0);
  EXPECT_LT(trues, 400);
  EXPECT_GT(realTrues, 0);
  EXPECT_LT(realTrues, 400);
  // Asking a number for its truth must not turn the word into a boolean, hence the same IsBool
  // check before and after AsBool.
  Text five("5");
  EXPECT_FALSE(five->IsBool());
  EXPECT_TRUE(five->AsBool());
  EXPECT_FALSE(five->IsBool());
}

// --- equality and ordering ---

TEST(LogoWordTest, Equality) {
  struct Case {
    std::function<tlogoobject*()> a, b;
    bool equal;
  };
  // Each helper returns a factory for one kind of word. T captures just the pointer, which is
  // enough because it is given string literals, and those live as long as the program.
  const auto T = [](const char* t) { return [t] { return tLogoString::Create(t); }; };
  const auto I = [](int32_t v) { return [v] { return tLogoInt::Create(v); }; };
  const auto R = [](long double v) { return [v] { return tLogoReal::Create(v); }; };
  // Two words that both read as numbers are compared as numbers, so "5" equals "5.0"; otherwise
  // their texts are compared without regard to case. The row with 2147483648 and INT32_MIN guards
  // against wrapping, since both have the same low 32 bits.
  const std::vector<Case> cases = {
      {T("5.0"), I(5), true},
      {I(5), T("5.0"), true},
      {T("ABC"), T("abc"), true},
      {T("5"), T("5.0"), true},
      {T("005"), I(5), true},
      {I(5), T("005"), true},
      {I(5), R(5), true},
      {R(5), I(5), true},
      {I(5), T("abc"), false},
      {T("abc"), I(5), false},
      {I(2147483647), R(2147483647.0L), true},
      {T("1e20"), R(1e20L), true},
      {R(1e20L), T("100000000000000000000"), true},
      {R(1.5L), T("1.5"), true},
      {R(1.5L), T("abc"), false},
      {T("2147483648"), I(INT32_MIN), false},
      {T(""), T(""), true},
      {T("a"), T(""), false},
  };
  for (const Case& c : cases) {
    tRefHolder a(c.a());
    tRefHolder b(c.b());
    SCOPED_TRACE(a.get()->AsText() + " = " + b.get()->AsText());
    EXPECT_EQ(a.get()->Equals(b.get()), c.equal);
    EXPECT_EQ(a.get()->NotEquals(b.get()), !c.equal);
  }
  Text upper("ABC");
  Text lower("abc");
  // The exact comparison respects case and spelling: "ABC" differs from "abc", and "5.0" differs
  // from the integer 5, although Equals takes both pairs as equal.
  EXPECT_FALSE(upper->EqualsExact(lower.get()));
  EXPECT_TRUE(upper->EqualsExact(Text("ABC").get()));
  EXPECT_FALSE(Text("5.0")->EqualsExact(tRefHolder(tLogoInt::Create(5)).get()));
  // Null and lists are simply unequal to a word and raise nothing, unlike in the ordering test
  // below, where a list raises erExpectWord.
  EXPECT_FALSE(upper->Equals(nullptr));
  tRefHolder list(new tLogoList());
  EXPECT_FALSE(upper->Equals(list.get()));
  EXPECT_FALSE(tRefHolder(tLogoInt::Create(1)).get()->Equals(list.get()));
}

TEST(LogoWordTest, Ordering) {
  struct Case {
    std::function<tlogoobject*()> a, b;
    int order;  // -1 a < b, 0 equal, 1 a > b
  };
  const auto T = [](const char* t) { return [t] { return tLogoString::Create(t); }; };
  const auto I = [](int32_t v) { return [v] { return tLogoInt::Create(v); }; };
  const auto R = [](long double v) { return [v] { return tLogoReal::Create(v); }; };
  // Numbers are ordered by value even when both are text words: "2" comes before "10", while
  // character order would put it after. If one side is no number, both are compared as texts
  // ignoring case, so 5 comes before "abc".
  const std::vector<Case> cases = {
      {I(2), I(10), -1},   {T("2"), T("10"), -1},   {T("10"), I(2), 1},
      {R(1.5L), I(2), -1}, {I(2), R(1.5L), 1},      {T("2.5"), R(2.5L), 0},
      {T("b"), T("A"), 1}, {T("abc"), T("ABC"), 0}, {I(5), T("abc"), -1},  // as texts
      {T("abc"), I(5), 1}, {R(1.5L), T("x"), -1},   {I(-3), I(-3), 0},
  };
  for (const Case& c : cases) {
    tRefHolder a(c.a());
    tRefHolder b(c.b());
    SCOPED_TRACE(a.get()->AsText() + " vs " + b.get()->AsText());
    // The ordering methods are called through tLogoWord; the cast holds because each factory in
    // the table makes a word.
    tLogoWord* w = static_cast<tLogoWord*>(a.get());
    EXPECT_EQ(w->Less(b.get()), c.order < 0);
    EXPECT_EQ(w->Greater(b.get()), c.order > 0);
    EXPECT_EQ(w->LessOrEqual(b.get()), c.order <= 0);
    EXPECT_EQ(w->GreaterOrEqual(b.get()), c.order >= 0);
  }
  tRefHolder list(new tLogoList());
  ExpectError([&] { Text("abc")->Less(list.get()); }, erExpectWord);
}

// --- source forms ---

TEST(LogoWordTest, QuoteWordExamples) {
  // The byte that stands for a line end in quoted text. The cast is needed because 0xB6 does not
  // fit a signed char.
  const std::string lb(1, static_cast<char>(0xB6));
  struct Case {
    std::string text, quoted;
  };
  // A word with blanks or special characters is wrapped in bars, but if it contains a bar itself,
  // backslashes are used instead. Leading quote marks stay outside the bars. A line end of any of
  // the three kinds becomes one marker byte, so a real marker byte in the text gets a backslash.
  // Character 7 is written as a number outside the bars, with a point after it when more text
  // follows: "\7.a".
  const std::vector<Case> cases = {
      {"", "||"},
      {"abc", "abc"},
      {"a b", "|a b|"},
      {"a|b", "a\\|b"},
      {"a b|c", "a\\ b\\|c"},
      {"-5", "|-5|"},
      {"+", "+"},
      {"<>", "<>"},
      {"<=", "<="},
      {">=", ">="},
      {"a\nb", "a" + lb + "b"},
      {"a\r\nb", "a" + lb + "b"},
      {"a\rb", "a" + lb + "b"},
      {"a b\nc", "|a b" + lb + "c|"},
      {"a\x07", "a\\7"},
      {"\x07"
       "a",
       "\\7.a"},
      {"a b\x07", "|a b|\\7"},
      {"a" + lb + "b", "a\\" + lb + "b"},
      {"[x]", "|[x]|"},
      {"a\\b", "|a\\b|"},
      {"a\"b", "|a\"b|"},
      {"\"a b", "\"|a b|"},
      {"\"\"", "\"\""},
      {"\"+", "\"+"},
      {"a+b", "|a+b|"},
      {"a|b c", "a\\|b\\ c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(QuoteWord(c.text), c.quoted);
    EXPECT_EQ(Text(c.text)->SourceText(true), c.quoted);
  }
}

TEST(LogoWordTest, DisplayTextNormalizesLineEnds) {
  EXPECT_EQ(NormalizeLineEnds("a\rb"), "a\r\nb");
  EXPECT_EQ(NormalizeLineEnds("a\r\nb"), "a\r\nb");
  EXPECT_EQ(NormalizeLineEnds("a\r"), "a\r\n");
  EXPECT_EQ(NormalizeLineEnds("a\nb"), "a\nb");
  // The lengths are given explicitly because a literal with a zero byte would otherwise be cut
  // there. Both carriage returns are completed around the zero, so three bytes become five.
  EXPECT_EQ(NormalizeLineEnds(std::string("\r\0\r", 3)), std::string("\r\n\0\r\n", 5));
  EXPECT_EQ(Text("x\ry")->DisplayText(true), "x\r\ny");
}

TEST(LogoWordTest, NeedsQuoting) {
  struct Case {
    std::string text;
    bool needs;
  };
  // Decimal number texts need quoting but "$10" does not, although it also reads as a number. A
  // colon matters only in front: ":x" needs quoting, "a:b" does not. Length alone is no reason.
  const std::vector<Case> cases = {
      {"12", true},
      {":x", true},
      {"a b", true},
      {"", true},
      {"\"a", true},
      {"a\tb", true},
      {".5", true},
      {"1e5", true},
      {"abc", false},
      {"$10", false},
      {std::string(300, 'a'), false},
      {"a:b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NeedsQuoting(c.text), c.needs) << c.text;
}

// --- words as a whole ---

TEST(LogoWordTest, TextWordBasics) {
  Text empty("");
  EXPECT_TRUE(empty->IsEmpty());
  EXPECT_TRUE(empty->IsWord());
  EXPECT_FALSE(Text("a")->IsEmpty());
  tRefHolder zero(tLogoInt::Create(0));
  EXPECT_FALSE(zero.get()->IsEmpty());
  EXPECT_TRUE(zero.get()->IsWord());
  EXPECT_FALSE(zero.get()->IsBool());
  EXPECT_FALSE(tRefHolder(tLogoBool::Create(false)).get()->IsNumber());

  // Built from a plain literal, this word starts as just "a", since the conversion to std::string
  // stops at the zero byte. SetText with the three-byte string then brings in the zero and the
  // "b".
  Text t("a\0b");
  std::string withZero("a\0b", 3);
  t->SetText(withZero);
  EXPECT_EQ(t->AsText(), withZero);
  tRefHolder copy(t->Copy());
  EXPECT_EQ(copy.get()->AsText(), withZero);
  EXPECT_NE(copy.get(), t.get());
  EXPECT_EQ(copy.get()->poolBorn, 0);
}

// Short texts lie in the word itself, longer ones in a value block of their size or on the
// heap: every byte survives each way, a text set anew may move between them, and the name code
// kept beside the text neither spoils it nor outlives it.
TEST(LogoWordTest, TextsOfEveryLengthKeepEveryByte) {
  std::vector<std::string> texts;
  // The lengths sit on both sides of 8, 16, 24 and 32 bytes, where an off-by-one in choosing the
  // storage would show.
  for (size_t n : {0, 1, 8, 9, 16, 17, 24, 25, 32, 33, 40, 1000}) {
    std::string t;
    // Puts a zero at index 3, 10, 17 and so on, with letters between, so nothing that relies on a
    // terminating zero can pass for lengths above 3.
    for (size_t i = 0; i < n; ++i) t += char(i % 7 == 3 ? 0 : 'a' + i % 26);
    texts.push_back(t);
  }
  Text moving("");
  for (const std::string& t : texts) {
    SCOPED_TRACE(t.size());
    Text word(t);
    // The tag is set before the text is read back, so a tag written over the text's bytes or its
    // length would be noticed.
    word->text.SetTag(0xABCDEF);
    EXPECT_EQ(word->AsText(), t);
    EXPECT_EQ(word->text.size(), t.size());
    EXPECT_EQ(word->text.Tag(), 0xABCDEFu);
    EXPECT_EQ(word->IsEmpty(), t.empty());
    tRefHolder copy(word->Copy());
    EXPECT_EQ(copy.get()->AsText(), t);
    EXPECT_TRUE(word->EqualsExact(copy.get()));
    // Goes from each length to the current one, which over the outer loop covers every ordered
    // pair of sizes, growing as well as shrinking.
    for (const std::string& u : texts) {
      moving->SetText(u);
      moving->SetText(t);
    }
    EXPECT_EQ(moving->AsText(), t);
    // A text set from itself, or from a part of itself, is read before it goes.
    moving->SetRawText(moving->text.view());
    EXPECT_EQ(moving->AsText(), t);
    // The view points into the storage being replaced. For 9 bytes it starts at offset 4, so the
    // last 5 bytes must survive the move to the front.
    moving->SetRawText(moving->text.view().substr(t.size() / 2));
    EXPECT_EQ(moving->AsText(), t.substr(t.size() / 2));
    moving->text.SetTag(5);
    // A new text has to clear the tag even if the bytes end up similar, because the old name code
    // belongs to the old content.
    moving->SetRawText(t);
    EXPECT_EQ(moving->text.Tag(), 0u);
  }
  // A name code past the 24 bits is not kept: the word asks the names again each time.
  Text word("x");
  // 0x1000000 is 2 to the power of 24, the first value that no longer fits. It reads back as 0,
  // which stands for no code.
  word->text.SetTag(0x1000000);
  EXPECT_EQ(word->text.Tag(), 0u);
}

// Kept forms (a number text's reading, a number's source text, compiled code) live outside the
// word and leave with it or with its content; plain forms are not kept at all.
TEST(LogoWordTest, KeptFormsLeaveWithTheWord) {
  // The counter also covers words that live outside this test, so everything below is measured
  // against this starting value.
  const size_t before = WordExtrasInUse();
  {
    tRefHolder plain(tLogoInt::CreateWithText(7, "7"));
    EXPECT_FALSE(static_cast<tLogoInt*>(plain.get())->printedValid());
    EXPECT_EQ(WordExtrasInUse(), before);
    tRefHolder zeros(tLogoInt::CreateWithText(7, "007"));
    EXPECT_TRUE(static_cast<tLogoInt*>(zeros.get())->printedValid());
    Text five("5");
    Text word("abc");
    // These calls are needed for the count that follows: reading "5" creates a kept form, while
    // finding that "abc" is no number keeps nothing.
    EXPECT_TRUE(five->IsInteger());
    EXPECT_FALSE(word->IsNumber());
    EXPECT_EQ(WordExtrasInUse(), before + 2);  // the source text and the number read
    // The new value gives up the source text "007" at once, leaving the reading of "5" as the one
    // kept form until the block ends.
    static_cast<tLogoInt*>(zeros.get())->SetValue(8);
    EXPECT_EQ(zeros.get()->AsText(), "8");
    EXPECT_EQ(WordExtrasInUse(), before + 1);
  }
  EXPECT_EQ(WordExtrasInUse(), before);
}

TEST(LogoWordTest, SetTextDropsTheReadings) {
  Text t("5");
  EXPECT_TRUE(t->IsInteger());
  // Each change of text follows a reading on purpose: a cached answer that outlived SetText would
  // still call "abc" an integer.
  t->SetText("abc");
  EXPECT_FALSE(t->IsNumber());
  t->SetText("2.5");
  EXPECT_TRUE(t->IsNumber());
  EXPECT_FALSE(t->IsInteger());
  EXPECT_EQ(t->AsReal(), 2.5L);
}

TEST(LogoWordTest, WordCharAt) {
  Text abc("abc");
  // Positions count from 1, so 2 gives "b" and both 0 and 4 are out of range for three characters.
  // For a number the printed form is indexed, with the minus sign at position 1.
  tRefHolder b(WordCharAt(abc.get(), 2));
  EXPECT_EQ(b.get()->AsText(), "b");
  tRefHolder i(tLogoInt::Create(-42));
  tRefHolder minus(WordCharAt(i.get(), 1));
  EXPECT_EQ(minus.get()->AsText(), "-");
  ExpectError([&] { WordCharAt(abc.get(), 0); }, erMinMax);
  ExpectError([&] { WordCharAt(abc.get(), 4); }, erMinMax);
}

TEST(LogoWordTest, TextFromStack) {
  tLogoStack stack(10);
  stack.Push(tLogoString::Create("ab"));
  stack.Push(tLogoInt::Create(5));
  stack.Push(tLogoReal::Create(1.5L));
  stack.Push(MakePointList(1, 2));
  // Takes the top four values and joins their texts in the order they were pushed: "ab", "5",
  // "1.5" and the list as "1 2", without separators or brackets. The values leave the stack.
  tRefHolder joined(tLogoString::CreateFromStack(stack, 4));
  EXPECT_EQ(joined.get()->AsText(), "ab51.51 2");
  EXPECT_EQ(stack.count, 0);

  stack.Push(tLogoString::Create("x"));
  tRefHolder none(tLogoString::CreateFromStack(stack, 0));
  EXPECT_EQ(none.get()->AsText(), "");
  EXPECT_EQ(stack.count, 1);
  // The depth has to be checked before anything is popped; the value that remains is then still
  // usable by the call below.
  ExpectError([&] { tLogoString::CreateFromStack(stack, 2); }, erStackLookstack);
  EXPECT_EQ(stack.count, 1);  // unchanged by the error
  tRefHolder one(tLogoString::CreateFromStack(stack, 1));
  EXPECT_EQ(one.get()->AsText(), "x");
}

// --- errors that carry texts ---

TEST(LogoWordTest, ErrorsWithTextValues) {
  const eLogoException e = eLogoException::CreateValueText(erColorWrongName, "pink");
  EXPECT_EQ(e.code, erColorWrongName);
  ASSERT_NE(e.value, nullptr);
  EXPECT_EQ(e.value->AsText(), "pink");
  // A count of 1 shows that the exception alone owns the word made from the text.
  EXPECT_EQ(e.value->RefCount(), 1);

  const ethrow t("MyTag");
  EXPECT_EQ(t.code, erNoCatch);
  // The tag is folded to lower case for matching, while the value keeps the spelling that was
  // given.
  EXPECT_EQ(t.tag, "mytag");
  ASSERT_NE(t.value, nullptr);
  EXPECT_EQ(t.value->AsText(), "MyTag");
}

// Loads the english dictionary once for the suite and rebuilds the name codes afterwards, in that
// order. The tests for truth words, any-words and name codes depend on it.
class LogoWordDictTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(LoadLogoLanguage("english", false));
    RebuildNameCodes();
  }
};

// --- foreach and compile, through the evaluator ---

// foreach over a word runs the evaluator's loop; "keep" holds each value the body is given.
class LogoWordLoopTest : public EvalKeepTest {};

TEST_F(LogoWordLoopTest, ForEachGivesEachCharacterItsOwnValue) {
  // Name and body are named holders rather than temporaries because their reference counts are
  // checked after the loop.
  Text name("x");
  Text body("keep :x");
  tRefHolder word(tLogoInt::Create(-12));
  static_cast<tLogoWord*>(word.get())->ForEach(name.get(), body.get());
  const std::vector<tlogoobject*>& kept = evaltest::Kept();
  EXPECT_EQ(evaltest::KeptTexts(), (std::vector<std::string>{"-", "1", "2"}));
  ASSERT_EQ(kept.size(), 3u);
  // Each character must be a separate object: if the loop refilled one word, the values already
  // kept would change with it.
  EXPECT_NE(kept[0], kept[1]);
  EXPECT_NE(kept[1], kept[2]);
  EXPECT_EQ(kept[0]->AsText(), "-");  // not refilled afterwards
  EXPECT_EQ(kept[0]->RefCount(), 1);    // only the test holds it now
  // The loop's local has ended: the outer value is back.
  EXPECT_EQ(evaltest::tEvalWorld::Eval(":x"), "0");
  EXPECT_EQ(name->RefCount(), 1);
  EXPECT_EQ(body->RefCount(), 1);
}

TEST_F(LogoWordLoopTest, ForEachStopsAndEndsOnErrors) {
  // The body keeps the character before testing it, so "2" is still recorded while "3" and "4" are
  // not reached.
  Text("1234")->ForEach(Text("x").get(), Text("keep :x if :x = 2 [stop]").get());
  EXPECT_EQ(evaltest::KeptTexts(), (std::vector<std::string>{"1", "2"}));
  // The stop leaves its mark in the thread state when ForEach is called directly, so it is cleared
  // here before anything else is evaluated.
  CurrentThreadState().stopFlag = 0;
  EXPECT_EQ(evaltest::tEvalWorld::Eval(":x"), "0");
  evaltest::ReleaseKept();

  Text name("x");
  // The second pass fails on a name without a value. The loop's binding and its references must be
  // given back on this path too, as the checks on :x and the count of name show.
  ExpectError([&] { Text("1234")->ForEach(name.get(), Text("keep :x if :x = 2 [print :no]").get()); },
              erNoVal);
  EXPECT_EQ(evaltest::Kept().size(), 2u);
  EXPECT_EQ(evaltest::tEvalWorld::Eval(":x"), "0");
  EXPECT_EQ(name->RefCount(), 1);
  evaltest::ReleaseKept();

  // The empty word runs nothing, not even a body that would fail.
  Text("")->ForEach(Text("x").get(), Text("print :no").get());
  // A character that looks like a dictionary reference stays itself.
  Text(
      "\xB7"
      "a")
      ->ForEach(Text("x").get(), Text("keep :x").get());
  EXPECT_EQ(evaltest::KeptTexts(), (std::vector<std::string>{"\xB7", "a"}));
}

// The characters come from the process thread's pool and all go back to it, also those a
// binding took over.
TEST_F(LogoWordLoopTest, ForEachOnAProcessThreadGivesThePoolBack) {
  // Pooling depends on running as a process thread, so the test stops here if the fixture did not
  // provide one.
  ASSERT_NE(CurrentThreadState().process, nullptr);
  const int32_t before = gWordBoxes.freeStrings;
  Text("xyz")->ForEach(Text("c").get(), Text("keep :c").get());
  EXPECT_EQ(evaltest::KeptTexts(), (std::vector<std::string>{"x", "y", "z"}));
  // The first character is still held when the third is made, so its object must not have been
  // reused.
  EXPECT_NE(evaltest::Kept()[0], evaltest::Kept()[2]);
  // The kept values have to go before the counter is compared, as they are still out of the pool
  // until then.
  evaltest::ReleaseKept();
  EXPECT_EQ(gWordBoxes.freeStrings, before);
}

TEST_F(LogoWordLoopTest, CompileIsCachedPerModeAndKeptByTheWord) {
  Text word("keep 1\r\nkeep 2");
  tCodeBlock* line = word->Compile(kCompileLine);
  EXPECT_EQ(word->Compile(kCompileLine), line);  // once per mode
  // The text's lines are one line: the block of the list made from the text, taken over by
  // the word when that list went.
  RunValue(word.get());
  RunValue(word.get());
  EXPECT_EQ(evaltest::KeptTexts(), (std::vector<std::string>{"1", "2", "1", "2"}));
  // Code() gives the block compiled last: running the word leaves the line block in place, and
  // compiling for the body mode below replaces it.
  EXPECT_EQ(word->Code(), line);
  tCodeBlock* body = word->Compile(kCompileBody);
  EXPECT_EQ(word->Compile(kCompileBody), body);
  EXPECT_EQ(word->Code(), body);
  // A new text discards the compiled code, so the next run must compile again and yields "3". The
  // pointers line and body are not used after this point.
  word->SetText("keep 3");
  EXPECT_EQ(word->Code(), nullptr);
  evaltest::ReleaseKept();
  RunValue(word.get());
  EXPECT_EQ(evaltest::KeptTexts(), (std::vector<std::string>{"3"}));
}

// --- readings that need the dictionary ---

TEST_F(LogoWordDictTest, TrueAndFalseWords) {
  struct Case {
    std::string text;
    bool isBool, value;
  };
  for (const Case& c : std::vector<Case>{{"true", true, true},
                                         {"TRUE", true, true},
                                         {"false", true, false},
                                         {"False", true, false},
                                         {"yes", false, false},
                                         {"5", false, false}}) {
    SCOPED_TRACE(c.text);
    Text t(c.text);
    EXPECT_EQ(t->IsBool(), c.isBool);
    if (c.isBool) {
      EXPECT_EQ(t->AsBool(), c.value);
    }
  }
  Text x("x");
  EXPECT_EQ(ExpectError([&] { x->AsBool(); }, erNotBool).value, x.get());

  tRefHolder yes(tLogoBool::Create(true));
  tRefHolder no(tLogoBool::Create(false));
  EXPECT_EQ(yes.get()->AsText(), "true");
  EXPECT_EQ(no.get()->AsText(), "false");
  EXPECT_TRUE(yes.get()->Equals(Text("TRUE").get()));
  EXPECT_TRUE(Text("TRUE")->Equals(yes.get()));
  EXPECT_FALSE(yes.get()->Equals(no.get()));
  // True is not equal to 1 as a text or as an integer: booleans are compared by their word, as the
  // ordering checks below also show.
  EXPECT_FALSE(yes.get()->Equals(Text("1").get()));
  tRefHolder one(tLogoInt::Create(1));
  EXPECT_FALSE(yes.get()->Equals(one.get()));
  tLogoBool* f = static_cast<tLogoBool*>(no.get());
  EXPECT_TRUE(f->TextLess(yes.get()));
  EXPECT_FALSE(f->TextGreater(yes.get()));
  EXPECT_TRUE(f->TextLessOrEqual(Text("FALSE").get()));
  EXPECT_TRUE(f->TextGreaterOrEqual(one.get()));  // "false" against "1" as texts
  // The spelling that was read is kept for printing, but a copy takes just the truth value and
  // prints the dictionary's "true".
  tRefHolder read(tLogoBool::CreateWithText(true, "TRUE"));
  EXPECT_EQ(read.get()->AsText(), "TRUE");
  tRefHolder copy(read.get()->Copy());
  EXPECT_EQ(copy.get()->AsText(), "true");
}

TEST_F(LogoWordDictTest, AnyWords) {
  // Must stop the test when it fails, because the next line takes the first element.
  ASSERT_FALSE(Names().anyWords.empty());
  Text any(Names().anyWords[0]);
  EXPECT_TRUE(any->IsAnyWord());
  EXPECT_FALSE(any->IsNumber());
  EXPECT_FALSE(Text("anything")->IsAnyWord());
  EXPECT_FALSE(tRefHolder(tLogoInt::Create(1)).get()->IsAnyWord());
  bool seenLow = false, seenHigh = false, seenTrue = false, seenFalse = false;
  // Any-words draw a new value at each call: whole numbers from 1 to 100 by default, or from the
  // given range with both ends included. If the five values from -2 to 2 are equally likely,
  // missing one end in 2000 draws is practically impossible.
  for (int k = 0; k < 2000; ++k) {
    const int32_t i = any->AsInteger();
    ASSERT_GE(i, 1);
    ASSERT_LE(i, 100);
    const treal r = any->AsReal();
    ASSERT_GE(r, 1);
    ASSERT_LE(r, 100);
    ASSERT_EQ(r, std::floor(r));
    const int32_t ranged = any->AsIntegerInRange(-2, 2);
    ASSERT_GE(ranged, -2);
    ASSERT_LE(ranged, 2);
    seenLow |= ranged == -2;
    seenHigh |= ranged == 2;
    (any->AsBool() ? seenTrue : seenFalse) = true;
  }
  EXPECT_TRUE(seenLow && seenHigh && seenTrue && seenFalse);
  // The full range has 4294967296 values, one more than 32 bits can count, so computing its width
  // must not overflow. Any result is right; the call just has to return.
  const int32_t wide = any->AsIntegerInRange(INT32_MIN, INT32_MAX);
  (void)wide;
  // A range with its lower bound above its upper one has nothing to draw from and raises.
  ExpectError([&] { any->AsIntegerInRange(5, 4); }, erMinMax);
}

TEST_F(LogoWordDictTest, NameCodesAreCached) {
  Text t("Forward");
  const tNameCode c = t->NameCode();
  EXPECT_EQ(c, InternName("Forward"));
  EXPECT_EQ(t->CachedNameCode(), c);
  t->SetText("back");
  // Reading the cache does not compute a code: after the text changes it gives 0 until NameCode()
  // is asked again.
  EXPECT_EQ(t->CachedNameCode(), 0u);
  EXPECT_EQ(t->NameCode(), InternName("back"));
  tRefHolder i(tLogoInt::Create(12));
  // A number word takes the code of its printed text, here "12".
  EXPECT_EQ(i.get()->NameCode(), InternName("12"));
}

TEST_F(LogoWordDictTest, PrimErrorsNameTheProcedure) {
  const tNameCode c = InternName("somename");
  // The error is given a code and must hold the name that belongs to it.
  const eLogoException e = eLogoException::CreateProcWord(erUser, c);
  EXPECT_EQ(e.procName, GetCodeName(c));
}

}  // namespace
