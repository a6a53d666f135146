/*
 * Runs the control flow primitives through the evaluator and checks their printed text, values and
 * error codes: loops, conditions, apply and its relatives, case, local variables and waiting.
 * Printed text adds up until a test clears it, so an expected text may include output from earlier
 * lines, and Run gives -1 when no error was raised. The process tests launch real Logo processes
 * and follow them through marks they set and gates they wait at. The last test checks which
 * procedure and line an error names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tables/PrimTables.h"
#include "tests/core/ProcessTestSupport.h"
#include "tests/world/WorldTestSupport.h"
#include "world/prims/FlowPrims.h"

namespace {

class FlowPrimsTest : public WorldTest {
 protected:
  // output and stop are put in as test controls after the primitives are registered, since
  // procedure bodies in these tests need them to leave early.
  void SetUp() override {
    WorldTest::SetUp();
    RegisterPrimUnit(World()->table, World(), &RegisterFlowPrimitives);
    World()->table->Replace(new evaltest::tTestControl(InternName("output"), true));
    World()->table->Replace(new evaltest::tTestControl(InternName("stop"), false));
  }
  static std::string Eval(const std::string& text) { return evaltest::tEvalWorld::Eval(text); }
};

TEST_F(FlowPrimsTest, RepeatSetsRepcountAndRestoresIt) {
  Ok("repeat 3 [print repcount]");
  EXPECT_EQ(Printed(), "1\n2\n3\n");
  evaltest::Printed().clear();
  // The inner loop prints 1 and 2, and then repcount is the outer count again: 1 after the first
  // pass, 2 after the second.
  Ok("repeat 2 [repeat 2 [print repcount] print repcount]");
  EXPECT_EQ(Printed(), "1\n2\n1\n1\n2\n2\n");
  evaltest::Printed().clear();
  Ok("repeat 0 [print 1] repeat -3 [print 2]");
  EXPECT_EQ(Printed(), "");
  // Outside any loop repcount is an error, which also shows that the loops above left no counter
  // behind.
  EXPECT_EQ(Run("print repcount"), erWrongPlaceRepc);
  // An error inside the body still restores the counter.
  EXPECT_NE(Run("repeat 2 [print nosuchthing]"), -1);
  EXPECT_EQ(Run("print repcount"), erWrongPlaceRepc);
}

TEST_F(FlowPrimsTest, IfAndIfElseAsCommandAndValue) {
  Ok("if 1 < 2 [print \"yes] if 2 < 1 [print \"no]");
  EXPECT_EQ(Printed(), "yes\n");
  evaltest::Printed().clear();
  Ok("ifelse 2 < 1 [print 1] [print 2]");
  EXPECT_EQ(Printed(), "2\n");
  // The chosen list hands its value on, so ifelse serves as an operation as well as a command.
  EXPECT_EQ(Eval("ifelse 1 < 2 [10] [20]"), "10");
  EXPECT_EQ(Eval("ifelse 2 < 1 [10] [20]"), "20");
  EXPECT_EQ(Eval("run [3 + 4]"), "7");
  evaltest::Printed().clear();
  Ok("run [print 5]");
  EXPECT_EQ(Printed(), "5\n");
}

TEST_F(FlowPrimsTest, ConditionsOfEveryWordKind) {
  // The three lines cover the words true and false, results of comparisons, and the numbers 1 and
  // 0. Each printed number names the branch that ran.
  Ok("if \"true [print 1] if \"false [print 2] ifelse \"true [print 3] [print 4]");
  Ok("if 1 = 1 [print 5] if 1 = 2 [print 6] ifelse \"false [print 7] [print 8]");
  Ok("if 1 [print 9] if 0 [print 10]");
  EXPECT_EQ(Printed(), "1\n3\n5\n8\n9\n");
  EXPECT_EQ(Run("if \"yes [print 1]"), erNotBool);
  EXPECT_EQ(Run("ifelse [] [print 1] [print 2]"), erNotBool);
}

// Compiles its input as a body of lines, which replaces the input's cached line block.
tlogoobject* CompileAsBody(void*, tlogoobject* list) {
  list->Compile(kCompileBody);
  return nullptr;
}

TEST_F(FlowPrimsTest, InstructionsCachedInAnotherModeAreCompiledAsALine) {
  World()->table->Replace(new tMainPasProcDesc1p(InternName("tobody"), etFun,
                                                 MakeRoutine<tRoutine1p>(&CompileAsBody, nullptr)));
  // As a body [[print 7]] is the line print 7; as one line it is a list nobody uses.
  Ok("make \"l [[print 7]] tobody :l");
  // If run took the cached body block, it would print 7 and raise nothing. The error and the empty
  // output checked below show that the list was compiled again as a line.
  EXPECT_NE(Run("run :l"), -1);
  // Makes the body block again, so that each primitive meets the wrong kind of cached block
  // itself.
  Ok("tobody :l");
  EXPECT_NE(Run("repeat 2 :l"), -1);
  Ok("tobody :l");
  EXPECT_NE(Run("if 1 = 1 :l"), -1);
  EXPECT_EQ(Printed(), "");
  // The body of a loop that switches its own list to a body block gets its line block
  // back on the next pass.
  Ok("make \"b [tobody :b print repcount] repeat 3 :b");
  EXPECT_EQ(Printed(), "1\n2\n3\n");
  evaltest::Printed().clear();
  // With n at 0 the first pass prints 1, the second prints 2, and then 2 < 2 ends the loop.
  Ok("make \"n 0 make \"w [tobody :w make \"n :n + 1 print :n] while [:n < 2] :w");
  EXPECT_EQ(Printed(), "1\n2\n");
}

TEST_F(FlowPrimsTest, ApplyFormsAndInputCounts) {
  // A template may use % or numbered slots, or start with a list of input names followed by its
  // lines; a word names a defined procedure.
  EXPECT_EQ(Eval("apply [% * 2] [5]"), "10");
  EXPECT_EQ(Eval("apply [%1 + %2] [5 6]"), "11");
  EXPECT_EQ(Eval("apply [[a b] [output :a - :b]] [9 4]"), "5");
  Ok("define \"add2 [[a b] [output :a + :b]]");
  EXPECT_EQ(Eval("apply \"add2 [1 2]"), "3");
  EXPECT_EQ(Run("print apply \"add2 [1]"), erNotEnoughInputs);
  EXPECT_EQ(Run("print apply \"add2 [1 2 3]"), erTooManyInputs);
  EXPECT_EQ(Run("print (apply \"add2 [1 2] [3])"), erTooManyInputs);
  EXPECT_EQ(Run("print (apply \"add2)"), erNotEnoughInputs);
  // An empty list is neither a template nor a procedure name.
  EXPECT_EQ(Run("print apply [] [1]"), erExpectWord);
  EXPECT_EQ(Run("print apply \"add2 5"), erExpectList);
  Ok("apply [print %] [7]");
  EXPECT_EQ(Printed(), "7\n");
}

TEST_F(FlowPrimsTest, MapOverListsAndWords) {
  // The parentheses allow more than one list, whose items are taken in step: 1 + 10 and 2 + 20.
  // Lists of different lengths are an error.
  EXPECT_EQ(Eval("(map [%1 + %2] [1 2] [10 20])"), "11 22");
  EXPECT_EQ(Run("print (map [%1 + %2] [1 2] [10])"), erBadStructure);
  EXPECT_EQ(Eval("map [%] \"abc"), "a b c");
  EXPECT_EQ(Eval("map [% * 2] []"), "");
  // The number is taken as a word of one character, so this prints 10.
  EXPECT_EQ(Run("print map [% * 2] 5"), -1);
  EXPECT_EQ(Run("print map [%] [[a] [b]]"), -1);
  Ok("map [print %] [1 2]");
  // The first two lines come from the two Run calls above, as nothing was cleared in between. The
  // template that only prints is allowed to give no value.
  EXPECT_EQ(Printed(), "10\n[a] [b]\n1\n2\n");
}

TEST_F(FlowPrimsTest, Filter) {
  EXPECT_EQ(Eval("filter [% > 2] [1 3 5]"), "3 5");
  // filter takes lists only, while map also accepts a word.
  EXPECT_EQ(Run("print filter [% > 2] \"abc"), erBadStructure);
  Ok("define \"two [[a b] [output :a]]");
  // filter hands over one item at a time, which does not fit a procedure with two inputs.
  EXPECT_EQ(Run("print filter \"two [1]"), erExpectBadProc);
}

TEST_F(FlowPrimsTest, Generate) {
  // The count includes the starting value, so four items need only three doublings.
  EXPECT_EQ(Eval("generate 4 [% * 2] 1"), "1 2 4 8");
  // The condition is tested on each value before it is added: 1, 4 and 7 pass, 10 does not and is
  // left out.
  EXPECT_EQ(Eval("generate [% < 10] [% + 3] 1"), "1 4 7");
  EXPECT_EQ(Eval("generate 0 [% + 1] 1"), "");
  EXPECT_EQ(Eval("generate -2 [% + 1] 1"), "");
  EXPECT_EQ(Run("print generate [1] [] 1"), -1);
  // The condition stays true and the step is empty, so nothing in the Logo text ends this. The
  // list stops at 10000 items.
  tRefHolder source(NewLogoString("generate [1 = 1] [] 1"));
  tRefHolder all(EvalCode(source.get()->Compile(kCompileLine)));
  ASSERT_TRUE(all.get() && all.get()->IsList());
  EXPECT_EQ(ListCount(tLogoList::Cast(all.get())), 10000);
  EXPECT_EQ(Run("print generate [1] 5 1"), erDoNotKnowHowTo);
}

TEST_F(FlowPrimsTest, WhileLoopAndFor) {
  // while sets repcount too, counting its passes from 1.
  Ok("make \"n 0 while [:n < 3] [make \"n :n + 1 print repcount]");
  EXPECT_EQ(Printed(), "1\n2\n3\n");
  evaltest::Printed().clear();
  Ok("while [2 < 1] [print 1]");
  EXPECT_EQ(Printed(), "");
  // loop has no end of its own. output leaves it together with the procedure once n has reached 5.
  Ok("define \"lp [[] [make \"n 0 loop [make \"n :n + 1 if :n > 4 [output :n]]]]");
  EXPECT_EQ(Eval("lp"), "5");
  Ok("for \"i [1 3] [print :i]");
  EXPECT_EQ(Printed(), "1\n2\n3\n");
  evaltest::Printed().clear();
  // Without a step the direction follows from the two bounds, and equal bounds give one pass.
  Ok("for \"i [3 1] [print :i] for \"i [2 2] [print :i]");
  EXPECT_EQ(Printed(), "3\n2\n1\n2\n");
  evaltest::Printed().clear();
  // 0.25 is exact in binary, so the sum meets the upper bound exactly and 1 is printed as well.
  Ok("for \"i [0 1 0.25] [print :i]");
  EXPECT_EQ(Printed(), "0\n0.25\n0.5\n0.75\n1\n");
  // A step of 0 would never reach the bound, so it is refused.
  EXPECT_EQ(Run("for \"i [1 5 0] [print :i]"), erBadStructure);
  EXPECT_EQ(Run("for \"i [1] [print :i]"), erBadStructure);
  EXPECT_EQ(Run("for \"i [a 2] [print :i]"), erExpectNumber);
  EXPECT_EQ(Run("for [i] [1 2] [print 1]"), erExpectWord);
}

TEST_F(FlowPrimsTest, ForEachOverListsAndWords) {
  Ok("foreach \"x [a b] [print :x] foreach \"c \"hi [print :c]");
  EXPECT_EQ(Printed(), "a\nb\nh\ni\n");
}

TEST_F(FlowPrimsTest, StopAndOutputLeaveLoopBodies) {
  // output sits in an if inside the repeat and still ends the whole procedure, at the third pass.
  Ok("define \"first3 [[] [repeat 10 [if repcount > 2 [output repcount]]]]");
  EXPECT_EQ(Eval("first3"), "3");
  // stop ends the procedure and not just the loop, so "after" is not printed.
  Ok("define \"st [[] [for \"i [1 10] [print :i if :i > 1 [stop]] print \"after]]");
  Ok("st");
  EXPECT_EQ(Printed(), "1\n2\n");
  Ok("define \"fe [[] [foreach \"x [1 2 3] [if :x = 2 [output :x]] output 0]]");
  EXPECT_EQ(Eval("fe"), "2");
  Ok("define \"wl [[] [while [1 < 2] [output 9]]]");
  EXPECT_EQ(Eval("wl"), "9");
}

TEST_F(FlowPrimsTest, CaseTable) {
  // Values in front of a list share that list, so a and b both lead to the first one. A last list
  // without a value is the default.
  Ok("case \"b [a b [print \"x] [print \"z]]");
  EXPECT_EQ(Printed(), "x\n");
  evaltest::Printed().clear();
  Ok("case \"q [a b [print \"x] [print \"z]]");
  EXPECT_EQ(Printed(), "z\n");
  EXPECT_EQ(Run("case \"a [a b]"), erBadStructure);
  EXPECT_EQ(Eval("case [1 2] [[1 2] [\"pair] [\"other]]"), "pair");
  EXPECT_EQ(Eval("case 3 [1 [10] 3 [30]]"), "30");
  Ok("case 1 []");
  // With no match and no default case gives no value, which print then reports.
  EXPECT_EQ(Run("print case 5 [1 [10]]"), erDidNotReport);
}

TEST_F(FlowPrimsTest, CaseTableForm) {
  tRefHolder source(tLogoList::CreateFromText("a b [x] [1 2] [y] [z]", false));
  // After an action list, another list is a value if one more list follows it, as [1 2] does
  // before [y]. The last list has nothing after it and becomes the default, an entry with no
  // value.
  tRefHolder table(ToCaseTable(tLogoList::Cast(source.get())));
  EXPECT_EQ(table.get()->DisplayText(false), "[a [x]] [b [x]] [[1 2] [y]] [[z]]");
}

TEST_F(FlowPrimsTest, TestIfTrueIfFalse) {
  Ok("define \"early [[] [iftrue [print 1]]]");
  // iftrue needs an earlier test in the running procedure.
  EXPECT_EQ(Run("early"), erNotExecuted);
  // The second test replaces the result of the first, so only the last iffalse sees it as false.
  Ok("define \"tst [[] [test 1 < 2 iftrue [print \"t] iffalse [print \"f] test 2 < 1 "
     "iffalse [print \"g]]]");
  Ok("tst");
  EXPECT_EQ(Printed(), "t\ng\n");
}

TEST_F(FlowPrimsTest, LocalLetIncDec) {
  // x goes from 5 to 6, down twice to 4, and up by the given 10 to 14.
  Ok("define \"lt2 [[] [local \"x make \"x 5 inc \"x print :x dec \"x dec \"x print :x "
     "(inc \"x 10) print :x]]");
  Ok("lt2");
  EXPECT_EQ(Printed(), "6\n4\n14\n");
  evaltest::Printed().clear();
  // The list form takes names and values in pairs, and c has no value.
  Ok("define \"lt3 [[] [(let \"a 1 [b 2 c])]]");
  EXPECT_EQ(Run("lt3"), erBadStructure);
  Ok("define \"lt4 [[] [(let \"a 1 [b 2]) print :a + :b]]");
  Ok("lt4");
  EXPECT_EQ(Printed(), "3\n");
  evaltest::Printed().clear();
  // Adding 1 to the largest 32-bit integer does not wrap: big becomes 2147483648, still a number
  // but no longer an integer.
  Ok("make \"big 2147483647 inc \"big make \"r 2.5 inc \"r print :r");
  EXPECT_EQ(Printed(), "3.5\n");
  EXPECT_EQ(CurrentThreadState().locals->Thing(InternName("big"))->AsReal(), 2147483648.0L);
  EXPECT_TRUE(CurrentThreadState().locals->Thing(InternName("big"))->IsNumber());
  EXPECT_FALSE(CurrentThreadState().locals->Thing(InternName("big"))->IsInteger());
  EXPECT_EQ(Run("(inc)"), erNotEnoughInputs);
  EXPECT_EQ(Run("(inc \"r 1 2)"), erTooManyInputs);
  Ok("make \"w \"abc");
  EXPECT_EQ(Run("inc \"w"), erExpectNumber);
  EXPECT_EQ(Run("local [[a]]"), erExpectWord);
  Ok("ignore 1 (ignore 1 2 3)");
}

TEST_F(FlowPrimsTest, WaitOutsideAProcess) {
  ThreadState& state = CurrentThreadState();
  tLogoprocess* kept = state.process;
  // wait needs a process to wait in. The old pointer is put back afterwards because the thread
  // state outlives this test.
  state.process = nullptr;
  EXPECT_EQ(Run("wait 1"), erInternWait0);
  state.process = kept;
}

TEST_F(FlowPrimsTest, WaitUntilTrueAtOnce) {
  Ok("waituntil [1 < 2]");
  EXPECT_EQ(Run("waituntil [\"x]"), erNotBool);
}

// wait in a real process: stopping the process ends a long wait at once.
class FlowPrimsProcessTest : public ProcessTest {
 protected:
  void SetUp() override {
    ProcessTest::SetUp();
    gWorldServices.Install(&WorldModel());
    RegisterPrimUnit(W().Table(), World(), &RegisterFlowPrimitives);
  }
  void TearDown() override {
    // The process fixture is taken down while the world services are still installed, the reverse
    // of SetUp.
    ProcessTest::TearDown();
    gWorldServices.Install(nullptr);
  }
};

TEST_F(FlowPrimsProcessTest, StoppingTheProcessEndsAWait) {
  tProcessRef p = Launch("waiter", "mark 0 wait 100000 mark 1");
  // Mark 0 shows that the process has started and reached the line with the wait, so the stop does
  // not come before it runs.
  ASSERT_TRUE(WaitMark(0));
  p->StopAndWait();
  EXPECT_TRUE(Ended(p));
  // An unset mark 1 shows that the process ended in the wait and did not run on after it.
  EXPECT_FALSE(proctest::Signals().marks[1].IsSet());
}

TEST_F(FlowPrimsProcessTest, AShortWaitEndsByItself) {
  tProcessRef p = Launch("short", "wait 1 mark 1");
  ASSERT_TRUE(WaitEnded(p));
  EXPECT_TRUE(proctest::Signals().marks[1].IsSet());
}

// The depth in a temporary procedure's name is the nesting on the calling process: a second
// process that calls apply while the first is inside it starts at depth 1 again, and its own
// nested call takes depth 2 (with one count for all processes they would be 2 and 3).
TEST_F(FlowPrimsProcessTest, EachProcessCountsItsOwnNestingOfTemporaryProcedures) {
  // The lock covers just the lookup, since other processes may be using the names at the same time
  // and must be able to go on.
  auto interned = [](const char* name) {
    tInterpreterLockGuard lock;
    return FindNameCode(name) != 0;
  };
  // Names stay interned, so the checks further down prove something only if these names are not
  // there beforehand.
  ASSERT_FALSE(interned("apply.define1"));
  ASSERT_FALSE(interned("apply.define3"));
  // The first process stays inside its apply at gate 0 while the second one runs.
  tProcessRef first = Launch("first", "apply [[x] [mark 0 waitgate 0]] [1]");
  ASSERT_TRUE(WaitMark(0));
  tProcessRef second =
      Launch("second", "apply [[x] [mark 1]] [1] apply [[x] [apply [[y] [mark 2]] [1]]] [1]");
  ASSERT_TRUE(WaitEnded(second));
  EXPECT_TRUE(proctest::Signals().marks[1].IsSet());
  EXPECT_TRUE(proctest::Signals().marks[2].IsSet());
  EXPECT_TRUE(interned("apply.define1"));
  EXPECT_TRUE(interned("apply.define2"));
  EXPECT_FALSE(interned("apply.define3"));
  // Opened only after the names are checked, which keeps the first process at depth 1 until then.
  proctest::Signals().gates[0].Set();
  ASSERT_TRUE(WaitEnded(first));
  EXPECT_TRUE(commander_.Reports().empty());
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Lets the last test leave out the line and name checks for a stack overflow.
constexpr bool kSanitizedFrames = true;
#else
constexpr bool kSanitizedFrames = false;
#endif

// Errors inside the lists of if, ifelse and repeat (which the evaluator runs without their
// call entries when the lists are literal) name the procedure and the line they stand on.
TEST_F(FlowPrimsTest, ErrorsInsideLiteralListsKeepTheirProcedureAndLine) {
  struct tCase {
    const char* definition;
    int code;
    int line;
    const char* procName;  // nil: not checked
  };
  const tCase cases[] = {
      {"[[] [print 1] [if \"true [print nosuch]] [print 3]]", erDoNotKnowHowTo, 2, "nosuch"},
      {"[[] [print 1] [print 2] [ifelse \"false [print 1] [print nosuch]]]", erDoNotKnowHowTo, 3,
       "nosuch"},
      {"[[] [repeat 2 [if repcount = 2 [print nosuch]]] [print 2]]", erDoNotKnowHowTo, 1, nullptr},
      {"[[] [print 1] [repeat 1 [if \"true [ifelse \"true [print nosuch] []]]]]", erDoNotKnowHowTo,
       2, nullptr},
      {"[[] [print 1] [if \"maybe [print 2]]]", erNotBool, 2, "if"},
      {"[[] [print 1] [repeat \"many [print 2]]]", erExpectNumber, 2, "repeat"},
      {"[[] [print 1] [output ifelse \"true [nosuch] [2]]]", erDoNotKnowHowTo, 2, "nosuch"},
      // The limit meets a body's block (the if list's blocks count as before), so no line.
      {"[[] [print 1] [if 1 < 2 [p]]]", erStackOverflow, 0, "p"},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.definition);
    Ok(std::string("define \"p ") + c.definition);
    try {
      // RunText lets the exception through, and with it the place, which a bare error code would
      // not carry.
      RunText("p");
      ADD_FAILURE() << "no error";
    } catch (const eLogoException& e) {
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(e.placeName, "p");
      // AddressSanitizer's larger frames reach the native stack guard before the block limit,
      // at another place of the same recursion.
      if (c.code != erStackOverflow || !kSanitizedFrames) {
        EXPECT_EQ(e.placeLine, c.line);
        if (c.procName) {
          EXPECT_EQ(e.procName, c.procName);
        }
      }
    }
    // Several cases print before they fail, and that text must not add up over the cases.
    evaltest::Printed().clear();
  }
}
