// User procedures: descriptor fields, the call protocol, text and list forms, comment lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/eval/LogoProc.h"
#include "tests/core/EvalTestSupport.h"

namespace {

using evaltest::tEvalWorld;

// A fixed procedure gets its default input count from its parameter names, so two names give
// defpar 2. A variable one keeps the two apart: one name takes all the inputs as a list, and the
// default count, here 3, is given separately.
TEST_F(EvalTest, DescriptorFieldsOfBothKinds) {
  tLogoProcDesc* f = W().Define("fixed", {"a", "b"}, "print :a");
  EXPECT_EQ(f->varpar, 0);
  EXPECT_EQ(f->defpar, 2);
  EXPECT_EQ(f->paramcount, 2);
  EXPECT_EQ(f->funtype, etFun);
  EXPECT_EQ(f->controlkind, 0);
  EXPECT_EQ(f->tailcallable, 1);
  // The kBuiltin bit is masked out, so the check holds whether or not that bit is set, and any
  // other flag fails it.
  EXPECT_EQ(f->flags & ~kBuiltin, 0);
  EXPECT_EQ(f->fromcode, 0);
  EXPECT_TRUE(f->IsUserProc());
  EXPECT_EQ(f->UserBody(), static_cast<tlogoobject*>(f->body));
  // One reference means the descriptor is the only holder of the body once Define has returned.
  EXPECT_EQ(f->body->RefCount(), 1);
  tLogoProcDesc* v = W().DefineVar("many", "rest", 3, "print :rest");
  EXPECT_EQ(v->varpar, 1);
  EXPECT_EQ(v->defpar, 3);
  EXPECT_EQ(v->paramcount, 1);
  EXPECT_EQ(v->params, (std::vector<tNameCode>{InternName("rest")}));
}

// The input count is checked before anything is consumed or counted. After the error the inputs
// are still on the stack, the run count and code mark are 0 and no local frame is open, so whoever
// pushed the inputs has to drop them.
TEST_F(EvalTest, CountErrorsLeaveTheInputsForTheCaller) {
  tLogoProcDesc* two = W().Define("two", {"a", "b"}, "print :a");
  tLogoStack& stack = *CurrentThreadState().valueStack;
  const struct {
    int32_t count;
    errorConst code;
  } cases[] = {{1, erNotEnoughInputs}, {3, erTooManyInputs}, {0, erNotEnoughInputs}};
  for (const auto& c : cases) {
    for (int32_t i = 0; i < c.count; ++i) stack.Push(NewLogoInt(i));
    try {
      two->RunFromCode(c.count);
      ADD_FAILURE() << c.count;
    } catch (const eLogoException& e) {
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(e.procName, "two");
    }
    EXPECT_EQ(stack.count, c.count);
    EXPECT_EQ(two->runcount, 0);
    EXPECT_EQ(two->fromcode, 0);
    EXPECT_EQ(CurrentThreadState().locals->depth, 0);
    // The next case expects exactly its own count on the stack, so the inputs left by this one
    // must go first.
    stack.DropN(c.count);
  }
}

// The inputs are pushed a, b, c, so c is on top, yet the list has to read in the order of pushing.
TEST_F(EvalTest, ListInputsFirstInputFirst) {
  W().DefineVar("rev", "rest", 2, "output :rest");
  tLogoProcDesc* d = static_cast<tLogoProcDesc*>(W().Table()->FindOrNil(InternName("rev")));
  tLogoStack& stack = *CurrentThreadState().valueStack;
  stack.Push(NewLogoString("a"));
  stack.Push(NewLogoString("b"));
  stack.Push(NewLogoString("c"));
  // Three inputs are replaced by one value. With a default count of 2 this also shows that a
  // variable procedure takes more inputs than its default, and the call with 0 below that it takes
  // none and sees an empty list.
  d->RunFromCodeForValue(3);
  ASSERT_EQ(stack.count, 1);
  EXPECT_EQ(stack.Top()->SourceText(true), "[a b c]");
  stack.PopRelease();
  d->RunFromCodeForValue(0);
  EXPECT_EQ(stack.Top()->SourceText(true), "[]");
  stack.PopRelease();
}

// Records the run count of the procedure named "busy" while it runs.
int32_t gSeenRunCount = -1;
// The starting values are the opposite of what the test expects, so a run in which Inspect is
// never reached fails.
bool gSeenCanEraseChecked = true, gSeenCanEraseUnchecked = false;

// Runs as a primitive inside the body of "busy", the one moment when the run count is above zero.
// It drops its inputs and pushes nil, because a call has to leave one item on the stack even when
// it has no value to give.
void Inspect(tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  auto* d = static_cast<tLogoProcDesc*>(
      CurrentThreadState().currentObject->Table()->FindOrNil(InternName("busy")));
  gSeenRunCount = d->runcount;
  gSeenCanEraseChecked = d->CanErase(true);
  gSeenCanEraseUnchecked = d->CanErase(false);
  stack.Push(nullptr);
}

// A running procedure refuses a checked erase but allows an unchecked one. The count must return
// to 0 after a normal end and after an error, or the procedure could not be erased with the check
// any more.
TEST_F(EvalTest, RunCountAndCanErase) {
  W().Prim("inspect", etFun, 0, 0, &Inspect);
  tLogoProcDesc* busy = W().Define("busy", {}, "inspect\r\nprint 1");
  EXPECT_TRUE(busy->CanErase(true));
  RunText("busy");
  EXPECT_EQ(gSeenRunCount, 1);
  EXPECT_FALSE(gSeenCanEraseChecked);
  EXPECT_TRUE(gSeenCanEraseUnchecked);
  EXPECT_EQ(busy->runcount, 0);
  // Also an error ends the activation.
  W().Define("busy", {}, "inspect\r\nnosuch");
  // The name was defined again, so the descriptor is fetched from the table; the earlier pointer
  // need not be the one that runs now.
  busy = static_cast<tLogoProcDesc*>(W().Table()->FindOrNil(InternName("busy")));
  EXPECT_EQ(tEvalWorld::RunCatching("busy"), erDoNotKnowHowTo);
  EXPECT_EQ(busy->runcount, 0);
  EXPECT_EQ(CurrentThreadState().locals->depth, 0);
  EXPECT_EQ(CurrentThreadState().procLevel, 0);
  // At rest bodyNesting is 1 here, while the locals depth and procLevel are 0.
  EXPECT_EQ(CurrentThreadState().bodyNesting, 1);
}

// The probe runs at n = 3, 2, 1 and 0. In "shadow" the print comes after the inner call, so 0, 1,
// 2 shows that each level finds its own :n again once the deeper one has returned.
TEST_F(EvalTest, NonTailRecursionHasAFramePerLevel) {
  W().Define("nest", {"n"}, "probe\r\nif :n > 0 [nest :n - 1]");
  RunText("nest 3");
  EXPECT_EQ(evaltest::ProbeMaxLocals(), 8);  // four frames of marker and parameter
  W().Define("shadow", {"n"}, "if :n > 0 [shadow :n - 1]\r\nprint :n");
  RunText("shadow 2");
  EXPECT_EQ(Printed(), "0\n1\n2\n");
  EXPECT_EQ(CurrentThreadState().locals->depth, 0);
}

TEST_F(EvalTest, BodyCompiledInAnotherModeIsCompiledAgainForTheCall) {
  tLogoProcDesc* two = W().Define("two", {}, "print 1\r\nprint 2");
  RunText("two");
  EXPECT_EQ(Printed(), "1\n2\n");
  // A walk over the bodies may compile the list as one line; the call must not run that.
  tCodeBlock* asLine = two->body->Compile(kCompileLine);
  ASSERT_NE(asLine, nullptr);
  EXPECT_EQ(two->body->CodeMode(), kCompileLine);
  // The output of the first run is cleared, so the comparison below sees the second run alone.
  // RunCatching answers -1 when no error was raised.
  evaltest::Printed().clear();
  EXPECT_EQ(tEvalWorld::RunCatching("two"), -1);
  EXPECT_EQ(Printed(), "1\n2\n");
  // The call runs the procedure's own block of the body's lines, whatever the list caches.
  EXPECT_NE(two->RunBlock(), asLine);
  EXPECT_EQ(two->body->CodeMode(), kCompileLine);
  EXPECT_EQ(two->RunBlock()->cellCount, 5);  // print 1 print 2 and the end
}

// A procedure made with its source text gives that text back, comment line included. One made with
// an empty text is rebuilt from its body, each line led by a space, and a variable one writes its
// default count as [2] after the name.
TEST_F(EvalTest, DefinitionTextAsWrittenOrRebuilt) {
  tLogoProcDesc* written = W().Define("sq", {"x"}, "; squares\r\noutput :x * :x");
  EXPECT_EQ(written->GetText(), "to sq :x\r\n; squares\r\noutput :x * :x\r\nend");
  std::vector<tNameCode> params{InternName("a"), InternName("b")};
  tRefHolder body(tLogoList::CreateFromText("print :a\r\nprint [x y]", true));
  tLogoProcDescF* f = tLogoProcDescF::Create(InternName("pair"), etFun, 2,
                                             static_cast<tLogoList*>(body.get()), "", params);
  W().Table()->Replace(f);
  EXPECT_EQ(f->GetText(), "to pair :a :b\r\n print :a\r\n print [x y]\r\nend");
  tLogoProcDesc* v = W().DefineVar("many", "rest", 2, "print :rest");
  EXPECT_EQ(v->GetText(), "to many :rest [2]\r\n print :rest\r\nend");
}

// The first item lists the inputs and each body line follows as a list of its own. A variable
// procedure puts its default count in a nested list, and an empty body still yields one empty line
// list.
TEST_F(EvalTest, ListForms) {
  std::vector<tNameCode> params{InternName("a"), InternName("b")};
  tRefHolder body(tLogoList::CreateFromText("print :a\r\nprint :b", true));
  tLogoProcDescF* f = tLogoProcDescF::Create(InternName("pair"), etFun, 2,
                                             static_cast<tLogoList*>(body.get()), "", params);
  W().Table()->Replace(f);
  tRefHolder list(f->AsList());
  EXPECT_EQ(list.get()->SourceText(true), "[[a b] [print :a] [print :b]]");
  tLogoProcDesc* v = W().DefineVar("many", "rest", 2, "print :rest");
  tRefHolder vlist(v->AsList());
  EXPECT_EQ(vlist.get()->SourceText(true), "[[rest [2]] [print :rest]]");
  tLogoProcDesc* empty = W().Define("nothing", {}, "");
  tRefHolder elist(empty->AsList());
  EXPECT_EQ(elist.get()->SourceText(true), "[[] []]");
}

// A comment line has a semicolon as its first character after blanks, and it goes together with
// its own CR LF. The line end before it stays, so "a", CR LF, "; last" keeps the CR LF after "a".
TEST(StripCommentLines, Cases) {
  const struct {
    const char* text;
    const char* stripped;
  } cases[] = {
      {"", ""},
      {"; only", ""},
      {"a\r\n; c\r\nb", "a\r\nb"},
      {"; one\r\n; two\r\nb\r\n", "b\r\n"},
      {"  \t; indented\r\nb", "b"},
      {"a ; not a comment line\r\nb", "a ; not a comment line\r\nb"},
      {"a\r\n; last", "a\r\n"},
      // A CR without LF does not end a line.
      {"a\r; c\r\nb", "a\r; c\r\nb"},
      {"; c\rstill\r\nb", "b"},
      {"\r\n;c\r\n\r\n", "\r\n\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripCommentLines(c.text), c.stripped) << c.text;
}

// Lines are counted without comment lines: the repeat is the third line as written but answers 2,
// and "print 3" is the fourth but answers 3. An empty position list or a position of 0 answers 0,
// which is no line.
TEST_F(EvalTest, ErrorLineFromPositions) {
  tLogoProcDesc* p =
      W().Define("p", {}, "print 1\r\n; note\r\nrepeat 2 [print 2 nosuch]\r\nprint 3");
  // Cells of the body: print 1 repeat 2 [..] print 3 end.
  EXPECT_EQ(p->ErrorLine({3, 6}, 1), 2);  // inside the list, cell 3
  EXPECT_EQ(p->ErrorLine({6}, 0), 3);     // the cell after the repeat: the next line
  EXPECT_EQ(p->ErrorLine({1}, 0), 1);
  EXPECT_EQ(p->ErrorLine({8}, 0), 3);  // the end cell: the last element's line
  EXPECT_EQ(p->ErrorLine({}, 0), 0);
  EXPECT_EQ(p->ErrorLine({0}, 0), 0);
  EXPECT_EQ(p->ErrorLine({999, 999}, 1), 3);  // out of range: clipped, never a crash
  // Index 4 counts from zero: print, 1, repeat, 2, then the list. Its three elements are counted
  // without an end cell.
  EXPECT_EQ(CountNestedElements((*p->body->Compile(kCompileBody))[4]), 3);
}

}  // namespace
