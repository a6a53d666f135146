#include <mutex>
#include <string>
#include <vector>

#include "core/tables/PrimTables.h"
#include "tests/core/ProcessTestSupport.h"
#include "tests/world/WorldTestSupport.h"
#include "world/prims/ValuePrims.h"

namespace {

class ValuePrimsTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    RegisterPrimUnit(World()->table, World(), &RegisterValuePrimitives);
  }
  static std::string Eval(const std::string& text) { return evaltest::tEvalWorld::Eval(text); }
};

struct tCase {
  const char* text;
  const char* shown;
};

TEST_F(ValuePrimsTest, BuildersJoinTheirInputs) {
  const std::vector<tCase> cases = {
      {"word \"ab \"cd", "abcd"},
      {"(word \"a 1 \"b 2.5)", "a1b2.5"},
      {"(word)", ""},
      {"word \"a [b c]", "ab c"},
      {"list \"a [b c]", "a [b c]"},
      {"(list 1 2 3)", "1 2 3"},
      {"(list \"a)", "a"},
      {"sentence \"a [b c]", "a b c"},
      {"(sentence [a] [b [c]] \"d)", "a b [c] d"},
      {"(sentence)", ""},
  };
  for (const tCase& c : cases) EXPECT_EQ(Eval(c.text), c.shown) << c.text;
}

TEST_F(ValuePrimsTest, MakeAndThingFollowTheDynamicScope) {
  Ok("define \"inner [[] [make \"v :v + 10]]");
  Ok("define \"outer [[v] [inner print :v]]");
  Ok("make \"v 1 outer 2 print :v print thing \"v");
  EXPECT_EQ(Printed(), "12\n1\n1\n");
  Ok("name_command 7 \"y print :y");
  EXPECT_EQ(Printed(), "12\n1\n1\n7\n");
  // The value may be a comparison without parentheses.
  Ok("make \"t 1 = 1 print :t");
  EXPECT_EQ(Printed(), "12\n1\n1\n7\ntrue\n");
}

TEST_F(ValuePrimsTest, MakeAssignsTheVisibleEntryInPlace) {
  // A global that waits to be saved again is written with the next make.
  Ok("make \"g 1");
  tTabDesc* g = GlobalVariables().globalVarTab->Lookup(C("g"));
  ASSERT_NE(g, nullptr);
  g->flags |= kDoNotSaveNow | kHidden;
  Ok("make \"g 2");
  EXPECT_EQ(g, GlobalVariables().globalVarTab->Lookup(C("g")));
  EXPECT_EQ(g->flags & kDoNotSaveNow, 0);
  EXPECT_NE(g->flags & kHidden, 0);
  // A local binding takes the value and keeps its flags; the global stays as it was.
  Ok("define \"setv [[g] [make \"g 5 print :g]]");
  Ok("setv 3 print :g");
  EXPECT_EQ(Printed(), "5\n2\n");
  // A value another name holds is never overwritten in place.
  Ok("make \"a 5 make \"b :a make \"a :a + 1 print :b print :a");
  Ok("make \"n 1 make \"n :n + 1 make \"n :n + 1 print :n");
  EXPECT_EQ(Printed(), "5\n2\n5\n6\n3\n");
  // A name no table has yet becomes a global.
  EXPECT_EQ(GlobalVariables().globalVarTab->Lookup(C("fresh")), nullptr);
  Ok("make \"fresh 8");
  EXPECT_NE(GlobalVariables().globalVarTab->Lookup(C("fresh")), nullptr);
  EXPECT_EQ(Run("make \"|| 1"), erEmptyWord);
  EXPECT_EQ(Run("make [] 1"), erExpectWord);
}

// A computed value only the stack holds passes to the binding as it is; the old value is
// released (a pool-born number straight back to its pool).
TEST_F(ValuePrimsTest, MakeOfAResultOnlyTheStackHoldsTakesItOver) {
  auto held = [](const char* name) {
    tTabDesc* e = GlobalVariables().globalVarTab->Lookup(C(name));
    return e ? static_cast<tLogoVarDesc*>(e)->value : nullptr;
  };
  // The global's flag clears on this path too (a name is quick once its cell has run).
  Ok("make \"g 1 define \"bumpg [[] [make \"g :g + 1]] bumpg");
  tTabDesc* g = GlobalVariables().globalVarTab->Lookup(C("g"));
  ASSERT_NE(g, nullptr);
  g->flags |= kDoNotSaveNow;
  Ok("bumpg");
  EXPECT_EQ(g->flags & kDoNotSaveNow, 0);
  // A counter's steps leave the pool as full as it was.
  Ok("make \"n 0 repeat 10 [make \"n :n + 1]");
  const int pooled = gWordBoxes.freeInts;
  Ok("repeat 10 [make \"n :n + 1]");
  EXPECT_EQ(gWordBoxes.freeInts, pooled);
  Ok("print :n print :g");
  EXPECT_EQ(Printed(), "20\n3\n");
  // A pool-born value another variable holds as well is stored as its own copy.
  Ok("make \"a 3 + 1 define \"copya [[] [make \"b :a]] copya repeat 2 [make \"a :a + 1]");
  ASSERT_NE(held("a"), nullptr);
  EXPECT_EQ(held("a")->poolBorn, 1);
  Ok("copya");
  EXPECT_NE(held("a"), held("b"));
  Ok("make \"a :a + 1 print :b print :a");
  EXPECT_EQ(Printed(), "20\n3\n6\n7\n");
  // A number printed while a variable held it goes back to its pool without its printed form
  // (the pool gives it out again first).
  Ok("make \"p 0 define \"bump [[] [make \"p :p + 1]] bump bump print :p");
  ASSERT_NE(held("p"), nullptr);
  EXPECT_EQ(held("p")->poolBorn, 1);
  Ok("bump print 5 + 5 print :p");
  EXPECT_EQ(Printed(), "20\n3\n6\n7\n2\n10\n3\n");
  // A parameter is assigned in its frame; the global of the same name stays.
  Ok("define \"step [[n] [repeat 3 [make \"n :n + 1] print :n]]");
  Ok("step 1 print :n");
  EXPECT_EQ(Printed(), "20\n3\n6\n7\n2\n10\n3\n4\n20\n");
  // name takes the value first.
  Ok("make \"q 1 repeat 3 [name_command :q * 2 \"q] print :q");
  EXPECT_EQ(Printed(), "20\n3\n6\n7\n2\n10\n3\n4\n20\n8\n");
  // A variable without a value gets one.
  GlobalVariables().globalVarTab->Make(C("z"), nullptr, 0);
  ASSERT_EQ(held("z"), nullptr);
  Ok("repeat 2 [make \"z 1 + 1] print :z");
  EXPECT_EQ(Printed(), "20\n3\n6\n7\n2\n10\n3\n4\n20\n8\n2\n");
  // The empty word is refused even when it has a code and a table has an entry under it.
  GlobalVariables().globalVarTab->Make(C(""), NewLogoIntUnpooled(1), 0);
  Ok("make \"x 1 define \"setw [[w] [make :w :x + 1]] make \"nm \"|| setw \"y");
  tlogoobject* empty = held("nm");
  ASSERT_NE(empty, nullptr);
  ASSERT_EQ(empty->NameCode(), C(""));
  EXPECT_EQ(Run("setw :nm"), erEmptyWord);
}

TEST_F(ValuePrimsTest, ObjectScopeVariables) {
  Ok("haveown \"x 3 print get \"x set \"x 4 print get \"x");
  EXPECT_EQ(Printed(), "3\n4\n");
  Ok("havecommon \"c 2 < 1 print get \"c");
  EXPECT_EQ(Printed(), "3\n4\nfalse\n");
  EXPECT_EQ(Run("print get \"nosuch"), erNoVal);
}

TEST_F(ValuePrimsTest, BooleanOperatorsReadComparisons) {
  const std::vector<tCase> cases = {
      {"and 1 = 1 2 < 3", "true"},
      {"and 1 = 1 2 > 3", "false"},
      {"or 1 = 2 3 > 4", "false"},
      {"or 1 = 2 3 < 4", "true"},
      {"xor 1 = 1 2 < 3", "false"},
      {"(xor \"true \"true \"true)", "true"},
      {"(and)", "true"},
      {"(or)", "false"},
      {"(xor)", "false"},
      {"and [1 = 1] [2 = 2]", "true"},
      {"(or \"false \"false [3 > 2])", "true"},
  };
  for (const tCase& c : cases) EXPECT_EQ(Eval(c.text), c.shown) << c.text;
}

TEST_F(ValuePrimsTest, AndAndOrStopAtTheDecidingInput) {
  Ok("print and \"false [print 1]");
  Ok("print or \"true [print 2]");
  EXPECT_EQ(Printed(), "false\ntrue\n");
  // Later inputs are not even checked for being booleans.
  Ok("print (and \"false \"abc)");
  EXPECT_EQ(Printed(), "false\ntrue\nfalse\n");
  // xor looks at every input.
  EXPECT_EQ(Run("print xor \"true \"abc"), erNotBool);
  EXPECT_EQ(Run("print and \"true \"abc"), erNotBool);
  EXPECT_EQ(Run("print or [word \"a \"b] \"true"), erNotBool);
}

TEST_F(ValuePrimsTest, SumsAndProducts) {
  const std::vector<tCase> cases = {
      {"(sum)", "0"},
      {"(product)", "1"},
      {"sum 2 3", "5"},
      {"(sum 1 2 3)", "6"},
      {"(sum 1 2 3 4 5 6 7 8 9 10)", "55"},
      {"(product 2 3 4)", "24"},
      {"(sum 5)", "5"},
      {"sum [1 2] [3 4]", "4 6"},
      {"(sum 1.5 2.5 1)", "5"},
      {"(sum [1 2])", "1 2"},
      {"(product [2 3])", "2 3"},
      {"(product [1 2] [3 4] [2 2])", "6 16"},
  };
  for (const tCase& c : cases) EXPECT_EQ(Eval(c.text), c.shown) << c.text;
  EXPECT_EQ(Run("print sum 1 [2 3]"), erBadStructure);
  EXPECT_EQ(Run("print sum 1 \"abc"), erExpectNumber);
}

TEST_F(ValuePrimsTest, EqualAndBits) {
  const std::vector<tCase> cases = {
      {"equal? 1 1", "true"},
      {"(equal? 1 1 2)", "false"},
      {"(equal? 5)", "true"},
      {"(equal?)", "true"},
      {"equal? [a b] [a b]", "true"},
      {"(bitand)", "-2147483648"},
      {"(bitor)", "0"},
      {"(bitxor)", "0"},
      {"bitand 12 10", "8"},
      {"(bitor 1 2 4)", "7"},
      {"bitxor 6 3", "5"},
  };
  for (const tCase& c : cases) EXPECT_EQ(Eval(c.text), c.shown) << c.text;
  EXPECT_EQ(Run("print bitand 3 [1]"), erMinMax);
}

TEST_F(ValuePrimsTest, TypePredicates) {
  const std::vector<tCase> cases = {
      {"empty? \"||", "true"},  {"empty? []", "true"},      {"empty? [a]", "false"},
      {"number? 12", "true"},   {"number? \"abc", "false"}, {"number? [1]", "false"},
      {"list? [1]", "true"},    {"list? 1", "false"},       {"word? 1", "true"},
      {"word? \"true", "true"}, {"word? []", "false"},      {"image? [1]", "false"},
  };
  for (const tCase& c : cases) EXPECT_EQ(Eval(c.text), c.shown) << c.text;
}

TEST_F(ValuePrimsTest, DefineAndText) {
  Ok("define \"square [[x] [output :x * :x]]");
  Ok("print square 7");
  EXPECT_EQ(Printed(), "49\n");
  EXPECT_EQ(Eval("text \"square"), "[x] [output :x * :x]");
  EXPECT_EQ(Eval("text [a b]"), "[a] [b]");
  EXPECT_EQ(Eval("text [[print 1] [fd 10]]"), "[print 1] [fd 10]");
  EXPECT_NE(Run("print text \"nosuchproc"), -1);
}

TEST_F(ValuePrimsTest, ErrorCases) {
  struct tErr {
    const char* text;
    int code;
  };
  const std::vector<tErr> cases = {
      {"print thing \"unset", erNoVal},
      {"print :unset", erNoVal},
      {"make \"|| 1", erEmptyWord},
      {"set \"|| 1", erEmptyWord},
      {"haveown \"|| 1", erEmptyWord},
      {"make [a] 1", erExpectWord},
      {"print thing [a]", erExpectWord},
      {"print and \"yes \"no", erNotBool},
      {"print image \"a \"b", erDoNotKnowHowTo},
      {"print emptyimage", erDoNotKnowHowTo},
  };
  for (const tErr& c : cases) EXPECT_EQ(Run(c.text), c.code) << c.text;
  EXPECT_EQ(Run("name_command 1 \"||"), erEmptyWord);
}

TEST_F(ValuePrimsTest, ErrorsLeaveTheValueStackAsItWas) {
  const int32_t height = CurrentValueStack().count;
  for (const char* text : {"print (sum 1 2 \"x)", "print (and \"true [word \"a \"b] 1)",
                           "print bitand 3 [1]", "print sum [1 2] 3", "print (word 1 thing \"u)"}) {
    Run(text);
    EXPECT_EQ(CurrentValueStack().count, height) << text;
  }
  Ok("make \"w (word \"a \"b) make \"w2 :w print (list :w :w2)");
  EXPECT_EQ(Printed(), "ab ab\n");
}

// .mem writes its status lines to the commander of the process that runs it.
class tStatusCommander : public proctest::tRecordingCommander {
 public:
  void ShowStatus(const std::string& text) override {
    std::lock_guard<std::mutex> guard(lock_);
    lines_.push_back(text);
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> guard(lock_);
    return lines_;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

class ValuePrimsProcessTest : public ProcessTest {
 protected:
  void SetUp() override {
    ProcessTest::SetUp();
    RegisterPrimUnit(W().Table(), World(), &RegisterValuePrimitives);
  }
};

TEST_F(ValuePrimsProcessTest, MemWritesElevenStatusLines) {
  tStatusCommander commander;
  tProcessRef p;
  {
    tInterpreterLockGuard lock;
    p = tLogoprocess::Create("mem", 0, ipLaunch, nullptr, tDoneCallback{}, &commander, nullptr,
                             nullptr, World(), Code(".mem"));
  }
  ASSERT_TRUE(WaitEnded(p));
  EXPECT_TRUE(commander.Reports().empty());
  const std::vector<std::string> lines = commander.Lines();
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0].rfind("used listboxes=  ", 0), 0u);
  EXPECT_EQ(lines[9].rfind("stack=           ", 0), 0u);
  EXPECT_EQ(lines[10], "used bitmaps=    0");
}

}  // namespace
