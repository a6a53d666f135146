// Procedure definition from text and from lists, and the declaration prefixes.
#include "core/eval/LogoProc.h"
#include "tests/world/WorldTestSupport.h"
#include "world/objects/MultiObj.h"

namespace {

// The Logo error of defining the text on the world, -1 when none.
int DefineError(const std::string& text, bool checkOnly = false) {
  try {
    DefineFromText(AsMultiObject(ObjectModel().mainObject), text, checkOnly);
  } catch (const eLogoException& e) {
    return e.code;
  }
  return -1;
}

// Looks only in the world's own table. The cast makes the answer null both for a missing name and
// for an entry that is not a user procedure, such as a primitive.
tLogoProcDesc* Proc(const std::string& name) {
  return dynamic_cast<tLogoProcDesc*>(ObjectModel().mainObject->table->Lookup(InternName(name)));
}

// The text PrimRedefine defines. It is a global because the primitive is a plain function that
// takes nothing but the stack and the input count.
std::string gRedefinition;
// Redefines from inside a running procedure. An error from DefineFromText passes through to the
// Logo caller; otherwise the null pushed at the end stands for no result.
void PrimRedefine(tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  DefineFromText(AsMultiObject(ObjectModel().mainObject), gRedefinition, false);
  stack.Push(nullptr);
}

}  // namespace

TEST_F(WorldTest, DefinesWithAndWithoutEnd) {
  ASSERT_EQ(DefineError("to double :n\r\nprint :n * 2\r\nend"), -1);
  ASSERT_EQ(DefineError("to triple :n\r\nprint :n * 3"), -1);
  // Blanks around the text are ignored, and end may close the last instruction line instead of
  // standing on its own.
  ASSERT_EQ(DefineError("  to twice :n\r\nprint :n print :n end  "), -1);
  Ok("double 4 triple 2 twice 1");
  EXPECT_EQ(Printed(), "8\n6\n1\n1\n");
  tLogoProcDesc* d = Proc("double");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->source, "to double :n\r\nprint :n * 2\r\nend");
  EXPECT_EQ(d->paramcount, 1);
  EXPECT_EQ(d->params[0], C("n"));
  EXPECT_EQ(d->varpar, 0);
}

TEST_F(WorldTest, LoneLineFeedsAndCarriageReturnsEndLines) {
  ASSERT_EQ(DefineError("to p\nprint 1\nprint 2\nend"), -1);
  ASSERT_EQ(DefineError("to q\rprint 3\rend"), -1);
  Ok("p q");
  EXPECT_EQ(Printed(), "1\n2\n3\n");
  // The stored source is normalised: the lone carriage returns of the input come back as CR LF
  // pairs.
  EXPECT_EQ(Proc("q")->source, "to q\r\nprint 3\r\nend");
}

TEST_F(WorldTest, VariableInputTitleMakesAVariableInputProcedure) {
  ASSERT_EQ(DefineError("to all :items [2]\r\nprint :items\r\nend"), -1);
  tLogoProcDesc* d = Proc("all");
  ASSERT_NE(dynamic_cast<tLogoProcDescV*>(d), nullptr);
  EXPECT_EQ(d->defpar, 2);
  EXPECT_EQ(d->params[0], C("items"));
  // The 2 in the title is the default input count: without parentheses all takes 1 and 2, within
  // them it takes all three values.
  Ok("all 1 2 (all 1 2 3)");
  EXPECT_EQ(Printed(), "1 2\n1 2 3\n");
  // A default count of 300 is out of range, and the refused definition leaves no entry behind.
  EXPECT_EQ(DefineError("to many :items [300]\r\nprint 1\r\nend"), erMinMax);
  EXPECT_EQ(Proc("many"), nullptr);
}

TEST_F(WorldTest, RefusedTitles) {
  struct Case {
    const char* text;
    int error;
  };
  const Case cases[] = {
      {"print 1\r\nend", erMissingTO},
      {"", erMissingTO},
      {"end", erMissingTO},
      {"[to] p\r\nend", erMissingTO},
      {"to\r\nprint 1\r\nend", erMissingToName},
      {"to [p]\r\nprint 1\r\nend", erMissingToName},
      {"to 12\r\nprint 1\r\nend", erBadProcName},
      {"to :p\r\nprint 1\r\nend", erBadProcName},
      {"to p :\r\nprint 1\r\nend", erEmptyWord},
  };
  // The text is streamed with a failure, because the loop would otherwise not tell which title
  // went wrong.
  for (const Case& c : cases) EXPECT_EQ(DefineError(c.text), c.error) << c.text;
}

TEST_F(WorldTest, CheckOnlyValidatesWithoutDefining) {
  EXPECT_EQ(DefineError("to 12\r\nprint 1\r\nend", true), erBadProcName);
  EXPECT_EQ(DefineError("fo p\r\nend", true), erMissingTO);
  EXPECT_EQ(DefineError("to fine :x\r\nprint :x\r\nend", true), -1);
  EXPECT_EQ(Proc("fine"), nullptr);
  // Neither the refused texts nor the accepted one may leave a value on the stack.
  EXPECT_EQ(CurrentValueStack().count, 0);
}

TEST_F(WorldTest, RedefiningRunningProceduresAndPrimitives) {
  world_->Prim("redefine", etFun, 0, 0, &PrimRedefine);
  const std::string text = "to p\r\nredefine\r\nprint \"done\r\nend";
  ASSERT_EQ(DefineError(text), -1);
  tLogoProcDesc* before = Proc("p");
  // The same text while it runs changes nothing.
  gRedefinition = text;
  Ok("p");
  // The same descriptor address shows that the identical text was recognised and the definition
  // not rebuilt.
  EXPECT_EQ(Proc("p"), before);
  // Another text while it runs is refused, and the running definition stays.
  gRedefinition = "to p\r\nprint \"other\r\nend";
  // The error ends p before its print, so the output below still holds only the "done" of the
  // first run.
  EXPECT_EQ(Run("p"), erRedefineUsedProc);
  EXPECT_EQ(Proc("p"), before);
  EXPECT_EQ(Printed(), "done\n");
  // Not running, the new text replaces it.
  ASSERT_EQ(DefineError(gRedefinition), -1);
  EXPECT_NE(Proc("p"), before);
  // A primitive of the object cannot be replaced.
  EXPECT_EQ(DefineError("to print :x\r\nend"), erRedefinePrimitiveProc);
}

TEST_F(WorldTest, CommentLinesStayInTheSourceOnly) {
  const std::string text = "to p\r\n; a comment\r\nprint 1\r\n  ;another\r\nprint 2\r\nend";
  ASSERT_EQ(DefineError(text), -1);
  tLogoProcDesc* d = Proc("p");
  EXPECT_EQ(d->source, text);
  // The body is a list of instruction lists; without the two comment lines both prints fall into a
  // single one.
  EXPECT_EQ(d->body->DisplayText(true), "[[print 1 print 2]]");
  Ok("p");
  EXPECT_EQ(Printed(), "1\n2\n");
}

TEST_F(WorldTest, ReplacingKeepsBuriedHiddenAndNeverSave) {
  ASSERT_EQ(DefineError("to p\r\nprint 1\r\nend"), -1);
  // Sets all four flags on the old descriptor. The first three pass to its replacement, while
  // kDoNotSaveNow belongs to the replaced definition and is dropped.
  Proc("p")->flags |= kBuried | kHidden | kDoNotSavePerm | kDoNotSaveNow;
  ASSERT_EQ(DefineError("to p\r\nprint 2\r\nend"), -1);
  EXPECT_EQ(Proc("p")->flags & (kBuried | kHidden | kDoNotSavePerm),
            kBuried | kHidden | kDoNotSavePerm);
  EXPECT_EQ(Proc("p")->flags & kDoNotSaveNow, 0);
}

TEST_F(WorldTest, DefineFromListForms) {
  Ok("define \"add [[a b] [print :a + :b]]");
  // An input list of a name followed by a list holding a number is the list form of a variable
  // input title, here with one input by default.
  Ok("define \"rest [[items [1]] [print :items]]");
  Ok("add 2 3 rest 7 (rest 1 2)");
  EXPECT_EQ(Printed(), "5\n7\n1 2\n");
  EXPECT_NE(dynamic_cast<tLogoProcDescV*>(Proc("rest")), nullptr);
  EXPECT_EQ(Run("define \"bad \"word"), erExpectList);
  EXPECT_EQ(Run("define \"bad []"), erEmptyList);
  // Each element of the definition must itself be a list: here the body is a plain word, in the
  // next case the input list is.
  EXPECT_EQ(Run("define \"bad [[a] print]"), erBadStructure);
  EXPECT_EQ(Run("define \"bad [a [print 1]]"), erBadStructure);
  EXPECT_EQ(Run("define \"|two words| [[] [print 1]]"), erBadProcName);
  EXPECT_EQ(Proc("bad"), nullptr);
}

TEST_F(WorldTest, DeclarationPrefixes) {
  struct Case {
    const char* text;
    // The highest kind the caller accepts. A prefix of a higher kind is not taken: global' has
    // kind 9, so it parses with 11 and raises with 8.
    int32_t highest;
    int32_t kind;
    const char* rest;
  };
  const Case cases[] = {
      {"own'x", 8, 8, "x"},
      {"var'x", 8, 8, "x"},
      {"variable'x", 8, 8, "x"},
      {"common'x", 8, 1, "x"},
      {"event'onClick", 8, 2, "onClick"},
      {"procedure'p", 8, 4, "p"},
      {"define'p", 8, 4, "p"},
      {"setting'x", 8, 0, "x"},
      {"x", 8, 0, "x"},
      {"OWN'x", 8, 8, "x"},
      {"global'g", 8, 0, "global'g"},
      {"global'g", 11, 9, "g"},
      {"object'o", 11, 11, "o"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    // An apostrophe left in the expected rest marks a case that must raise, so no kind or
    // remaining text is compared for it.
    if (std::string(c.rest).find('\'') != std::string::npos) {
      EXPECT_THROW(ParseDeclarationPrefix(text, c.highest, false), eLogoException) << c.text;
      continue;
    }
    EXPECT_EQ(ParseDeclarationPrefix(text, c.highest, false), c.kind) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
  std::string quoted = "\"plist";
  // With the last argument true a leading quote or colon also acts as a prefix and is cut off: the
  // quote gives kind 10, the colon kind 9, as global' does.
  EXPECT_EQ(ParseDeclarationPrefix(quoted, 11, true), 10);
  EXPECT_EQ(quoted, "plist");
  std::string colon = ":g";
  EXPECT_EQ(ParseDeclarationPrefix(colon, 11, true), 9);
  std::string twice = "own'a'b";
  // Only one prefix is allowed: after own' is taken, the second apostrophe raises an error instead
  // of staying in the name.
  try {
    ParseDeclarationPrefix(twice, 8, false);
    ADD_FAILURE() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erWrongPrefix);
  }
}
