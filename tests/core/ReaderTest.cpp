/*
 * Checks how Logo text is read into lists of typed items and how those lists print back. The table
 * tests pass each text to ReadDescribed, which reads it, writes every item as a kind letter with
 * its text and releases the list, so one string comparison covers both the splitting and the
 * typing. ReadError is the counterpart for texts that must fail and gives the error code. The
 * fixture loads the English names once and starts each test with projectLoadDepth at 0, because
 * that option changes what happens to unclosed lists. The last tests go to the nesting limit and
 * to a million items.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"

namespace {

// Control characters and bytes above 127 shown as \xNN.
std::string Visible(const std::string& t) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that a byte above 127 is not negative and its shift gives an index from 0 to 15:
  // 0xB6 gives B and 6.
  for (unsigned char c : t) {
    if (c < 32 || c > 126) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

// Each item as kind and text: i integer, r real, b boolean, w text word; lists in brackets.
std::string Describe(tlogoobject* v);
// An empty list is an object, not null, so it is asked for before the walk along the rest links.
// This function and Describe call each other once per nesting level, which suits shallow lists;
// the tests at the nesting limit compare DisplayText instead.
std::string DescribeItems(tLogoList* list) {
  std::string out;
  if (list->IsEmpty()) return out;
  for (tLogoList* c = list; c; c = c->rest) {
    if (!out.empty()) out += ' ';
    out += Describe(c->first);
  }
  return out;
}
// The first cast that succeeds decides the letter, so the order matters if one value class derives
// from another.
std::string Describe(tlogoobject* v) {
  if (tLogoList* l = tLogoList::Cast(v)) return "[" + DescribeItems(l) + "]";
  if (dynamic_cast<tLogoBool*>(v)) return "b:" + Visible(v->AsText());
  if (dynamic_cast<tLogoInt*>(v)) return "i:" + Visible(v->AsText());
  if (dynamic_cast<tLogoReal*>(v)) return "r:" + Visible(v->AsText());
  if (dynamic_cast<tLogoString*>(v)) return "w:" + Visible(v->AsText());
  return "?";
}

std::string ReadDescribed(const std::string& text, bool perLine = false) {
  tLogoList* list = tlogoobject::AddRef(tLogoList::CreateFromText(text, perLine));
  std::string d = DescribeItems(list);
  tlogoobject::Release(list);
  return d;
}

// If the read succeeds after all, AddRef and Release free its list, and the failure is recorded
// without ending the test; erUnexpected then stands in for the missing code.
errorConst ReadError(const std::string& text, bool perLine = false) {
  try {
    tlogoobject::Release(tlogoobject::AddRef(tLogoList::CreateFromText(text, perLine)));
  } catch (const eLogoException& e) {
    return e.code;
  }
  ADD_FAILURE() << "no error reading " << Visible(text);
  return erUnexpected;
}

class ReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    LoadLogoLanguage("english", false);
    RebuildNameCodes();
  }
  // Reset on both sides of a test because the option outlives it: DeeperNestingRaisesStackOverflow
  // ends with it at 1, and a later test would then accept unclosed lists.
  void SetUp() override { ValueOptions().projectLoadDepth = 0; }
  void TearDown() override { ValueOptions().projectLoadDepth = 0; }
};

struct ReadCase {
  const char* text;
  const char* items;
};

// A sign belongs to a number only where an item starts and a digit follows at once: "3 -2" is two
// items, while "3-2" and "3 - 2" are three. An opening bracket counts as such a start, an opening
// parenthesis does not. The pairs <=, >= and <> are one word, but => falls into two.
TEST_F(ReaderTest, SignsAndOperators) {
  const ReadCase cases[] = {
      {"3-2", "i:3 w:- i:2"},
      {"3 -2", "i:3 i:-2"},
      {"3 - 2", "i:3 w:- i:2"},
      {"[-1]", "[i:-1]"},
      {"(-1)", "w:( w:- i:1 w:)"},
      {"-1", "i:-1"},
      {"+5", "i:+5"},
      {"x +5", "w:x i:+5"},
      {"x+5", "w:x w:+ i:5"},
      {"x\r\n-5", "w:x i:-5"},
      {"a<=b", "w:a w:<= w:b"},
      {"<>", "w:<>"},
      {">=", "w:>="},
      {"=>", "w:= w:>"},
      {"a<b", "w:a w:< w:b"},
      {"<<", "w:< w:<"},
      {"a*b/c;d", "w:a w:* w:b w:/ w:c w:; w:d"},
      {"- a", "w:- w:a"},
      {"-", "w:-"},
      {"<", "w:<"},
      {"a,b.c:d!e'f", "w:a,b.c:d!e'f"},
      {":x", "w::x"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadDescribed(c.text), c.items) << Visible(c.text);
}

// A token is a number only when the whole of it reads as one; otherwise it stays a text word, as
// 12abc does. A sign straight after the e of an exponent stays in the token, so "1e-x" is one word
// while "1+2" splits. Whole numbers beyond 32 bits become reals: 2147483647 is an integer,
// 2147483648 a real.
TEST_F(ReaderTest, NumbersKeepTheirText) {
  const ReadCase cases[] = {
      {"12abc", "w:12abc"},
      {"1.2.3", "w:1.2.3"},
      {"1e", "w:1e"},
      {"1e+", "w:1e+"},
      {"1e+ x", "w:1e+ w:x"},
      {"1e-x", "w:1e-x"},
      {"1e5", "r:1e5"},
      {"-2.5E-3", "r:-2.5E-3"},
      {"007", "i:007"},
      {"1.5", "r:1.5"},
      {"1.50 ", "r:1.50"},
      {"1.", "r:1."},
      {"1e5x", "w:1e5x"},
      {"1.5x", "w:1.5x"},
      {"2147483647", "i:2147483647"},
      {"-2147483648", "i:-2147483648"},
      {"2147483648", "r:2147483648"},
      {"-2147483649", "r:-2147483649"},
      {"1e99999", "w:1e99999"},  // no finite real: a text word
      {"1+2", "i:1 w:+ i:2"},
      {"1e5+2", "r:1e5 w:+ i:2"},
      {"0x10", "w:0x10"},
      {"[1 2.5]", "[i:1 r:2.5]"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadDescribed(c.text), c.items) << Visible(c.text);

  // The text is kept beside the value: 007 prints as written and still counts as 7.
  tLogoList* list = tlogoobject::AddRef(tLogoList::CreateFromText("2147483648 1e5 007", false));
  EXPECT_EQ(list->DisplayText(false), "2147483648 1e5 007");
  EXPECT_EQ(list->first->AsReal(), 2147483648.0L);
  EXPECT_EQ(list->rest->first->AsReal(), 100000.0L);
  EXPECT_EQ(list->rest->rest->first->AsInteger(), 7);
  tlogoobject::Release(list);
  tLogoList* small = tlogoobject::AddRef(tLogoList::CreateFromText("-2.5E-3", false));
  // -0.0025 has no exact binary form, so this holds only if the reader rounds the text to the same
  // long double as the literal.
  EXPECT_EQ(small->first->AsReal(), -0.0025L);
  tlogoobject::Release(small);
}

// Bars take blanks and brackets into the word and drop out of its text; a bar left open runs to
// the end. A backslash takes the next character as it is, or up to three digits as a character
// code, and a period right after the digits is swallowed: \65.5 gives A5. Of \300 only 30 counts,
// since 300 is above 255, which gives \x1E. Byte B6 turns into a carriage return unless a
// backslash stands before it.
TEST_F(ReaderTest, QuotesBarsAndEscapes) {
  // Some literals are split after a \x escape, because a following a or b would be read as one
  // more hex digit.
  const ReadCase cases[] = {
      {"abc\"def", "w:abc w:\"def"},
      {"\" ", "w:\""},
      {"\"", "w:\""},
      {"\"abc", "w:\"abc"},
      {"\"[a]", "w:\" [w:a]"},
      {"\"+", "w:\"+"},
      {"\"|a b|", "w:\"a b"},
      {"|a b|c", "w:a bc"},
      {"a|b c|d", "w:ab cd"},
      {"|a [b] (c)|", "w:a [b] (c)"},
      {"|a", "w:a"},
      {"a\\ b", "w:a b"},
      {"\\ a", "w: a"},
      {"\\65", "w:A"},
      {"\\65.", "w:A"},
      {"\\65.5", "w:A5"},
      {"\\65x", "w:Ax"},
      {"\\300", "w:\\x1E"},
      {"\\655", "w:A"},  // 655 > 255: the third digit is dropped
      {"a\\", "w:a"},
      {"a\\[b", "w:a[b"},
      {"a\\|b", "w:a|b"},
      {"a\\\\b", "w:a\\b"},
      {"\\\"x", "w:\"x"},
      {"a\xB6"
       "b",
       "w:a\\x0Db"},
      {"\xB6"
       "a",
       "w:\\x0Da"},
      {"\\\xB6", "w:\\xB6"},
      {"|a\xB6|", "w:a\\x0D"},
      {"|a\rb|", "w:a\\x0Db"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadDescribed(c.text), c.items) << Visible(c.text);
}

// A lone line feed vanishes and joins its neighbours, so "a\nb" is the single word ab. Carriage
// returns, tabs and other control characters separate items as a blank does.
TEST_F(ReaderTest, LineEndsAndControlCharacters) {
  const ReadCase cases[] = {
      {"a\nb", "w:ab"},
      {"a\r\nb", "w:a w:b"},
      {"a\rb", "w:a w:b"},
      {"a\tb", "w:a w:b"},
      {"a\n", "w:a"},
      {"a\x01"
       "b",
       "w:a w:b"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadDescribed(c.text), c.items) << Visible(c.text);
  // Character 0 ends the segment.
  EXPECT_EQ(ReadDescribed(std::string("a\0b c", 5)), "w:a");
}

// The whole word must match, in either case: TRUE is a boolean and keeps its capitals, truly is a
// text word.
TEST_F(ReaderTest, BooleansKeepTheirText) {
  EXPECT_EQ(ReadDescribed("true false TRUE truly"), "b:true b:false b:TRUE w:truly");
  EXPECT_EQ(ReadDescribed("[true] 1"), "[b:true] i:1");
  tLogoList* list = tlogoobject::AddRef(tLogoList::CreateFromText("TRUE false", false));
  EXPECT_TRUE(list->first->AsBool());
  EXPECT_FALSE(list->rest->first->AsBool());
  // With true, DisplayText puts brackets round the outer list as well; with false it gives the
  // items alone.
  EXPECT_EQ(list->DisplayText(true), "[TRUE false]");
  tlogoobject::Release(list);
}

// Brackets separate items without blanks, and a line end inside a list is just a separator when
// the text is not read line by line.
TEST_F(ReaderTest, ListsNest) {
  const ReadCase cases[] = {
      {"[]", "[]"},
      {"[[]]", "[[]]"},
      {"a [b [c d] e] f", "w:a [w:b [w:c w:d] w:e] w:f"},
      {"[a][b]", "[w:a] [w:b]"},
      {"[\r\na\r\n]", "[w:a]"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadDescribed(c.text), c.items) << Visible(c.text);
}

TEST_F(ReaderTest, ErrorsAndProjectLoading) {
  EXPECT_EQ(ReadError("[a [b]"), erMissingRBracket);
  EXPECT_EQ(ReadError("["), erMissingRBracket);
  EXPECT_EQ(ReadError("a]"), erExtraRBracket);
  EXPECT_EQ(ReadError("]"), erExtraRBracket);
  EXPECT_EQ(ReadError("[a]]"), erExtraRBracket);
  EXPECT_EQ(ReadError("a\r\nb]", true), erExtraRBracket);

  // With the option at 1, lists still open at the end of the text are closed there instead of
  // raising erMissingRBracket. A surplus closing bracket remains an error.
  ValueOptions().projectLoadDepth = 1;
  EXPECT_EQ(ReadDescribed("[a [b]"), "[w:a [w:b]]");
  tLogoList* list = tlogoobject::AddRef(tLogoList::CreateFromText("[a [b]", false));
  EXPECT_EQ(list->DisplayText(true), "[[a [b]]]");
  tlogoobject::Release(list);
  EXPECT_EQ(ReadError("a]"), erExtraRBracket);
  ValueOptions().projectLoadDepth = 0;

  // An error leaves the caller's stack as it was.
  tLogoStack stack(4);
  stack.Push(NewLogoString("kept"));
  EXPECT_THROW(ReadText(stack, "x [y z", false, 0), eLogoException);
  EXPECT_EQ(stack.count, 1);
  // The failed read had to take back what it had pushed. This one adds x and the list [y z] to the
  // kept word, so the count goes from 1 to 3.
  EXPECT_EQ(ReadText(stack, "x [y z]", false, 0), -1);
  EXPECT_EQ(stack.count, 3);
}

// A carriage return, with or without a line feed, ends a line, and a blank line between others
// gives an empty list. Blank lines at the end add nothing, yet an empty text still gives one empty
// list, where reading without perLine gives no item.
TEST_F(ReaderTest, OneListPerLine) {
  const ReadCase cases[] = {
      {"a b\r\n\r\nc", "[w:a w:b] [] [w:c]"},
      {"  a b\r\n\r\nc \r\n\r\n", "[w:a w:b] [] [w:c]"},
      {"a\nb", "[w:ab]"},
      {"a\rb", "[w:a w:b]"},
      {"", "[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadDescribed(c.text, true), c.items) << Visible(c.text);
  // Each line is a segment of its own: a list cannot span lines.
  EXPECT_EQ(ReadError("[a\r\nb]", true), erMissingRBracket);
  tLogoList* lines = tlogoobject::AddRef(tLogoList::CreateFromText("a b\r\n\r\nc", true));
  EXPECT_EQ(lines->DisplayText(true), "[[a b] [] [c]]");
  tlogoobject::Release(lines);
}

TEST_F(ReaderTest, LineOfItem) {
  const std::string text = "a\r\n[b c]";
  struct Case {
    int32_t item;
    int32_t line;
  };
  // Items count from 1 in reading order, and a list counts as an item before its contents: a is 1,
  // the list 2, b 3 and c 4. Numbers outside that range, here 0 and 5, give -1.
  const Case cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, -1}, {0, -1}};
  for (const auto& c : cases) EXPECT_EQ(LineOfItem(text, c.item), c.line) << c.item;
  EXPECT_EQ(LineOfItem("a\r\nb", 1), 1);
  EXPECT_EQ(LineOfItem("a\r\nb", 2), 2);
  EXPECT_EQ(LineOfItem("a\rb", 2), 2);
  EXPECT_EQ(LineOfItem("a\nb\r\nc", 2), 2);  // the lone LF joins a and b
  EXPECT_EQ(LineOfItem("[\r\na]", 2), 2);
}

// The item asked for comes before the bracket error in both texts, and the error is raised all the
// same.
TEST_F(ReaderTest, LineOfItemRaisesReadingErrors) {
  EXPECT_THROW(LineOfItem("a]", 1), eLogoException);
  EXPECT_THROW(LineOfItem("[a", 1), eLogoException);
}

// ------------------------------------------------------------------ depth and size

TEST_F(ReaderTest, HundredThousandLevelsAreReadPrintedComparedAndReleased) {
  // The deepest nesting the reader accepts. Code that called itself once per level could run out
  // of thread stack here, so reading, printing, comparing and releasing are all put through it.
  const int depth = kMaxReadNesting;
  const std::string text = std::string(depth, '[') + "x" + std::string(depth, ']');
  tLogoList* a = tlogoobject::AddRef(tLogoList::CreateFromText(text, false));
  tLogoList* b = tlogoobject::AddRef(tLogoList::CreateFromText(text, false));
  EXPECT_EQ(a->DisplayText(false), text);
  EXPECT_EQ(a->SourceText(false), text);
  EXPECT_EQ(ListCount(a), 1);
  EXPECT_TRUE(a->Equals(b));
  // The difference lies at the innermost level, so Equals has to go all the way down to find it.
  const std::string other = std::string(depth, '[') + "y" + std::string(depth, ']');
  tLogoList* c = tlogoobject::AddRef(tLogoList::CreateFromText(other, false));
  EXPECT_FALSE(a->Equals(c));
  tlogoobject::Release(a);
  tlogoobject::Release(b);
  tlogoobject::Release(c);

  const std::string empties = std::string(depth, '[') + std::string(depth, ']');
  tLogoList* e = tlogoobject::AddRef(tLogoList::CreateFromText(empties, false));
  EXPECT_EQ(e->DisplayText(false), empties);
  tlogoobject::Release(e);

  // Unclosed at the end of a project text: every open list closes there.
  ValueOptions().projectLoadDepth = 1;
  tLogoList* open = tlogoobject::AddRef(tLogoList::CreateFromText(std::string(depth, '['), false));
  EXPECT_EQ(open->DisplayText(false), empties);
  tlogoobject::Release(open);
}

TEST_F(ReaderTest, DeeperNestingRaisesStackOverflow) {
  const int depth = kMaxReadNesting + 1;
  EXPECT_EQ(ReadError(std::string(depth, '[') + std::string(depth, ']')), erStackOverflow);
  // Unclosed lists are accepted in this mode, so the error below can come only from the depth.
  ValueOptions().projectLoadDepth = 1;
  EXPECT_EQ(ReadError(std::string(depth, '[')), erStackOverflow);
}

TEST_F(ReaderTest, AMillionItems) {
  std::string text;
  for (int i = 0; i < 1000000; ++i) text += i % 2 ? "a " : "[1] ";
  tLogoList* list = tlogoobject::AddRef(tLogoList::CreateFromText(text, false));
  EXPECT_EQ(ListCount(list), 1000000);
  // Each item was written with a blank after it, but DisplayText puts none after the last, so one
  // is added.
  EXPECT_EQ(list->DisplayText(false) + " ", text);
  tlogoobject::Release(list);
}

}  // namespace
