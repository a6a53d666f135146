// The compiler front end: tokens into cells, the afterParen rule, compile modes and caching.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"

namespace {

// A readable copy of one compiled cell, so that expected results can be written as text. The flag
// defaults to false and is spelled out only where a test expects it.
struct Cell {
  uint8_t kind;
  std::string name;  // the text of the name code, or of the literal
  bool afterParen = false;
  bool operator==(const Cell& o) const {
    return kind == o.kind && name == o.name && afterParen == o.afterParen;
  }
};

// GoogleTest uses this to print cells when a comparison fails; a trailing parenthesis marks the
// afterParen flag.
std::ostream& operator<<(std::ostream& os, const Cell& c) {
  return os << "{" << int(c.kind) << ", \"" << c.name << "\"" << (c.afterParen ? ", (" : "") << "}";
}

// Copies each cell, the end cell included, as cellCount counts it too. Parentheses and the end get
// an empty name, literals give their source text, and all others give the text of their name code.
std::vector<Cell> CellsOf(tCodeBlock* block) {
  std::vector<Cell> cells;
  for (int32_t i = 0; i < block->cellCount; ++i) {
    const CodeCell& c = (*block)[i];
    std::string name;
    if (c.kind == etConst)
      name = c.Value()->SourceText(true);
    else if (c.kind != etLpar && c.kind != etRpar && c.kind != etEnd)
      name = GetCodeName(c.Code());
    cells.push_back({c.kind, name, c.afterParen != 0});
  }
  return cells;
}

// Keeps the list (and so its block) alive.
class Compiled {
 public:
  Compiled(const std::string& text, uint8_t mode, bool perLine = false)
      : list_(tLogoList::CreateFromText(text, perLine)) {
    // The block belongs to the list, which caches it. The pointer is valid only while the list
    // lives and is not compiled in another mode.
    block_ = list_.get()->Compile(mode);
  }
  tCodeBlock* block() const { return block_; }
  tLogoList* list() const { return static_cast<tLogoList*>(list_.get()); }
  std::vector<Cell> cells() const { return CellsOf(block_); }

 private:
  tRefHolder list_;
  tCodeBlock* block_;
};

class CompilerTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite: the English names are loaded, then the name
  // codes are rebuilt.
  static void SetUpTestSuite() {
    LoadLogoLanguage("english", false);
    RebuildNameCodes();
  }
};

TEST_F(CompilerTest, TheEmptyListIsOneEndCell) {
  Compiled c("", kCompileLine);
  ASSERT_NE(c.block(), nullptr);
  // Even an empty text gives a block, whose only cell marks the end.
  EXPECT_EQ(c.block()->cellCount, 1);
  EXPECT_EQ(c.block()->blockMode, 0);
  EXPECT_EQ(c.cells(), (std::vector<Cell>{{etEnd, ""}}));
}

TEST_F(CompilerTest, TokensAndTheirKinds) {
  struct Case {
    const char* text;
    std::vector<Cell> cells;
  };
  // Spacing decides whether a minus belongs to the number: "-3" is one literal, "- 3" an operator
  // and a literal. An apostrophe splits a word into object prefixes and a final name, with main
  // standing in for an empty prefix, but a word that only ends in one stays whole. After usual, in
  // either case, the rest is kept as a single name, further apostrophes included.
  const Case cases[] = {
      {"-3", {{etConst, "-3"}, {etEnd, ""}}},
      {"- 3", {{etAddOp, "-"}, {etConst, "3"}, {etEnd, ""}}},
      {"+ * / < = > <= >= <>",
       {{etAddOp, "+"},
        {etMulOp, "*"},
        {etMulOp, "/"},
        {etRelOp, "<"},
        {etRelOp, "="},
        {etRelOp, ">"},
        {etRelOp, "<="},
        {etRelOp, ">="},
        {etRelOp, "<>"},
        {etEnd, ""}}},
      {":size \"abc 12 [a [b]]",
       {{etVariable, "size"},
        {etConst, "abc"},
        {etConst, "12"},
        {etConst, "[a [b]]"},
        {etEnd, ""}}},
      {"a'b'c",
       {{etObjectPrefixFun, "a"}, {etObjectPrefixFun, "b"}, {etUnknownOp, "c"}, {etEnd, ""}}},
      {"'cc", {{etObjectPrefixFun, "main"}, {etUnknownOp, "cc"}, {etEnd, ""}}},
      // Two characters are never split.
      {"'c", {{etUnknownOp, "'c"}, {etEnd, ""}}},
      {"usual'a'b", {{etUsualPrefix, "a'b"}, {etEnd, ""}}},
      {"USUAL'fd", {{etUsualPrefix, "fd"}, {etEnd, ""}}},
      {"x''",
       {{etObjectPrefixFun, "x"}, {etObjectPrefixFun, "main"}, {etUnknownOp, ""}, {etEnd, ""}}},
      {"a'", {{etUnknownOp, "a'"}, {etEnd, ""}}},
      {"'", {{etUnknownOp, "'"}, {etEnd, ""}}},
  };
  for (const Case& c : cases) {
    Compiled compiled(c.text, kCompileLine);
    EXPECT_EQ(compiled.cells(), c.cells) << c.text;
  }
}

// A list of words exactly as given (the reader would split some of them).
tLogoList* Words(const std::vector<std::string>& texts) {
  // Built from the last word to the first, because CreateCell puts a word in front of an existing
  // list.
  tLogoList* list = nullptr;
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
    auto* word = tLogoString::Create("");
    // Sets the text directly on an empty word, so that it is not split.
    word->SetRawText(*it);
    list = tLogoList::CreateCell(word, list);
  }
  // Without any texts no cell was made, and the caller gets an empty list instead of null.
  return list ? list : new tLogoList();
}

TEST_F(CompilerTest, TokensTheReaderWouldSplit) {
  // A hex escape runs on through every hex digit after it. It ends here because p, P, u and U are
  // not hex digits; a name starting with a to f would need its literal split.
  tRefHolder list(Words({"==", "=<", "\xB7param\xB7usual'fd", "\xB7PARAM\xB7Usual'a'b"}));
  // The first two are not operators and become ordinary names. The longer spelling gives the same
  // cell as usual' does, whatever its letter case.
  EXPECT_EQ(CellsOf(list.get()->Compile(kCompileLine)), (std::vector<Cell>{{etUnknownOp, "=="},
                                                                           {etUnknownOp, "=<"},
                                                                           {etUsualPrefix, "fd"},
                                                                           {etUsualPrefix, "a'b"},
                                                                           {etEnd, ""}}));
}

TEST_F(CompilerTest, AfterParenFollowsQualifiers) {
  // The flag passes from a parenthesis to the cell after it, and an object prefix hands it on, so
  // both obj and proc carry it while 1 does not. In the second group the inner parenthesis is
  // flagged by the outer one, and x by the inner one. After a closing parenthesis the flag is
  // gone, so y has none.
  Compiled c("( obj'proc 1 2 ) ( ( x ) usual'y", kCompileLine);
  EXPECT_EQ(c.cells(), (std::vector<Cell>{{etLpar, ""},
                                          {etObjectPrefixFun, "obj", true},
                                          {etUnknownOp, "proc", true},
                                          {etConst, "1"},
                                          {etConst, "2"},
                                          {etRpar, ""},
                                          {etLpar, ""},
                                          {etLpar, "", true},
                                          {etUnknownOp, "x", true},
                                          {etRpar, ""},
                                          {etUsualPrefix, "y"},
                                          {etEnd, ""}}));
  // A literal directly after a parenthesis does not carry the flag, nor what follows it.
  Compiled d("( 1 f", kCompileLine);
  EXPECT_EQ(d.cells(),
            (std::vector<Cell>{{etLpar, ""}, {etConst, "1"}, {etUnknownOp, "f"}, {etEnd, ""}}));
}

TEST_F(CompilerTest, EmptyWordsGiveNoCell) {
  tRefHolder list(Words({"a", "", "b"}));
  // The empty word in the middle is skipped and its neighbours become adjacent cells.
  EXPECT_EQ(CellsOf(list.get()->Compile(kCompileLine)),
            (std::vector<Cell>{{etUnknownOp, "a"}, {etUnknownOp, "b"}, {etEnd, ""}}));
}

TEST_F(CompilerTest, BodyModeJoinsTheLines) {
  // Read per line, the text becomes a list of line lists. Their cells follow one another with no
  // mark between lines; the blank line adds none, and there is a single end cell.
  Compiled c("print 1\r\nprint :x\r\n\r\nstop", kCompileBody, true);
  EXPECT_EQ(c.cells(), (std::vector<Cell>{{etUnknownOp, "print"},
                                          {etConst, "1"},
                                          {etUnknownOp, "print"},
                                          {etVariable, "x"},
                                          {etUnknownOp, "stop"},
                                          {etEnd, ""}}));
}

TEST_F(CompilerTest, CachePerMode) {
  // A list whose only element is a list. Compiled as a line, that element is one literal; compiled
  // as a body, it is a line whose words become cells.
  tRefHolder holder(tLogoList::CreateFromText("[print 1]", false));
  auto* list = static_cast<tLogoList*>(holder.get());
  tCodeBlock* line = list->Compile(kCompileLine);
  // The same pointer shows that nothing was compiled again.
  EXPECT_EQ(list->Compile(kCompileLine), line);  // once per mode
  EXPECT_EQ(list->Code(), line);
  EXPECT_EQ(list->CodeMode(), kCompileLine);
  // The same list as a body of one line: compiled again, the other block replaced.
  tCodeBlock* body = list->Compile(kCompileBody);
  EXPECT_EQ(list->CodeMode(), kCompileBody);
  EXPECT_EQ(CellsOf(body),
            (std::vector<Cell>{{etUnknownOp, "print"}, {etConst, "1"}, {etEnd, ""}}));
  // The first block was replaced by the body compile, so the old pointer is stale and is assigned
  // anew here.
  EXPECT_EQ(CellsOf(line = list->Compile(kCompileLine)),
            (std::vector<Cell>{{etConst, "[print 1]"}, {etEnd, ""}}));
  // Mode 1 and other modes yield no block, and the list then keeps none.
  EXPECT_EQ(list->Compile(1), nullptr);
  EXPECT_EQ(list->Code(), nullptr);
  EXPECT_EQ(list->Compile(7), nullptr);
}

TEST_F(CompilerTest, CaseTableMode) {
  // The table is not taken apart into cells: the whole list becomes one literal, shown with an
  // outer pair of brackets, followed by the end cell.
  Compiled c("[1 [a]] [2 [b]]", kCompileCaseTable);
  ASSERT_NE(c.block(), nullptr);
  EXPECT_EQ(c.block()->cellCount, 2);
  EXPECT_EQ(c.block()->blockMode, 1);
  EXPECT_EQ(c.block()->caseMarker, 1);
  EXPECT_EQ(c.cells(), (std::vector<Cell>{{etConst, "[[1 [a]] [2 [b]]]"}, {etEnd, ""}}));
}

TEST_F(CompilerTest, LiteralsAreHeldByTheBlock) {
  tRefHolder inner(tLogoList::CreateFromText("a b", false));
  tRefHolder outer(tLogoList::CreateCell(inner.get(), nullptr));
  // One reference is the holder's and one is the outer list's.
  EXPECT_EQ(inner.get()->RefCount(), 2);
  tCodeBlock* block = outer.get()->Compile(kCompileLine);
  EXPECT_EQ((*block)[0].Value(), inner.get());
  // The literal cell holds the third reference.
  EXPECT_EQ(inner.get()->RefCount(), 3);
  // A new mode frees the old block and its references.
  outer.get()->Compile(1);
  EXPECT_EQ(inner.get()->RefCount(), 2);
}

TEST_F(CompilerTest, QuotedWordsBecomeNewTexts) {
  Compiled c("\"hello \"", kCompileLine);
  // The blank ends the first word, so the closing quote starts a second, empty one; the end cell
  // makes three.
  ASSERT_EQ(c.block()->cellCount, 3);
  tlogoobject* hello = (*c.block())[0].Value();
  EXPECT_TRUE(hello->IsWord());
  EXPECT_EQ(hello->AsText(), "hello");
  EXPECT_EQ(hello->RefCount(), 1);  // held by the block only
  EXPECT_EQ((*c.block())[1].Value()->AsText(), "");
}

TEST_F(CompilerTest, WordsCompileThroughTheirText) {
  // The line break separates words just as a blank does, and the word caches its block as a list
  // does.
  tRefHolder word(tLogoString::Create("print :x\r\nstop"));
  tCodeBlock* block = word.get()->Compile(kCompileLine);
  EXPECT_EQ(CellsOf(block),
            (std::vector<Cell>{
                {etUnknownOp, "print"}, {etVariable, "x"}, {etUnknownOp, "stop"}, {etEnd, ""}}));
  EXPECT_EQ(word.get()->Compile(kCompileLine), block);
}

TEST_F(CompilerTest, OtherValuesRefuseToCompile) {
  // Overrides nothing, so the call reaches the Compile inherited from the base.
  class tPlain : public tTabledObject {};
  tRefHolder value(new tPlain());
  // Caught by hand, as both the error code and the offending value are checked.
  try {
    value.get()->Compile(kCompileLine);
    ADD_FAILURE() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erExpectList);
    EXPECT_EQ(e.value, value.get());
  }
}

TEST_F(CompilerTest, BuilderGrowsPastItsFirstThousandCells) {
  std::string text;
  for (int i = 0; i < 2500; ++i) text += "x ";
  Compiled c(text, kCompileLine);
  // 2500 words and the end cell. The cells on either side of the join are checked below, to show
  // that none were lost while the builder grew.
  EXPECT_EQ(c.block()->cellCount, 2501);
  EXPECT_EQ((*c.block())[2499].kind, etUnknownOp);
  EXPECT_EQ((*c.block())[2500].kind, etEnd);
}

}  // namespace

// Every constant and variable cell knows what the cells after it make of an input starting
// there; anything that binds further leaves it to the walk.
TEST_F(CompilerTest, OperandShapes) {
  // One expected shape for each cell, the end included. Cells that are neither constant nor
  // variable, such as print, operators and parentheses, have kShapeNone.
  struct Case {
    const char* text;
    std::vector<uint8_t> shapes;  // per cell
  };
  // In "1 + :b" the cell 1 is binary, since the input ends after :b. In "1 + 2 * 3" the product
  // binds tighter, so 1 gets no shape while 2, starting 2 * 3, is binary. A name or a parenthesis
  // as right operand also leaves 1 without one. In "1 2 3" no operator follows, so each constant
  // stands alone.
  const Case cases[] = {
      {"print :a", {kShapeNone, kShapeLoneVariable, kShapeNone}},
      {"print 1 + :b", {kShapeNone, kShapeBinary, kShapeNone, kShapeLoneVariable, kShapeNone}},
      {"print :a < 2", {kShapeNone, kShapeRelBinary, kShapeNone, kShapeLoneConst, kShapeNone}},
      {"print 1 + 2 * 3",
       {kShapeNone, kShapeNone, kShapeNone, kShapeBinary, kShapeNone, kShapeLoneConst, kShapeNone}},
      {"print 1 + f 2",
       {kShapeNone, kShapeNone, kShapeNone, kShapeNone, kShapeLoneConst, kShapeNone}},
      {"print 1 + ( 2 )",
       {kShapeNone, kShapeNone, kShapeNone, kShapeNone, kShapeLoneConst, kShapeNone, kShapeNone}},
      {"print - 1", {kShapeNone, kShapeNone, kShapeLoneConst, kShapeNone}},
      {"print 1 2 3", {kShapeNone, kShapeLoneConst, kShapeLoneConst, kShapeLoneConst, kShapeNone}},
  };
  for (const Case& c : cases) {
    Compiled compiled(c.text, kCompileLine);
    tCodeBlock* block = compiled.block();
    // Stops the test on a wrong count, as the loop below uses it to index the expected shapes.
    ASSERT_EQ(block->cellCount, static_cast<int32_t>(c.shapes.size())) << c.text;
    for (int32_t i = 0; i < block->cellCount; ++i)
      EXPECT_EQ((*block)[i].shape, c.shapes[i]) << c.text << " cell " << i;
  }
}
