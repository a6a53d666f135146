// Projects: cutting text into statements, "to" definitions, loading into the real world, the
// load options, writing a project to the clipboard and reading it back after a world reset.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/prims/LogoListPrims.h"
#include "core/prims/LogoWordPrims.h"
#include "core/processes/Processes.h"
#include "core/services/ClipboardService.h"
#include "core/services/MemoryClipboard.h"
#include "core/streams/CodedStream.h"
#include "core/tables/InitLists.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/CorpusFile.h"
#include "tests/world/MainWorldTestSupport.h"
#include "world/prims/Environment.h"
#include "world/prims/MainObj.h"
#include "world/project/Lgf.h"
#include "world/project/Project.h"
#include "world/project/Startup.h"
#include "world/project/ProjectLgf.h"
#include "world/services/ProgramServices.h"

namespace {

// Collects what CutStatements hands to its callback, in the order it arrives. An exception from
// CutStatements passes straight through, which the test for a control byte depends on.
std::vector<std::string> Statements(const std::string& text, bool lineMode = false) {
  std::vector<std::string> out;
  tStatementOptions options;
  options.lineMode = lineMode;
  CutStatements(text, options, [&](const std::string& s) { out.push_back(s); });
  return out;
}

using worldtest::Lines;

// The byte that stands between the lines of a definition once they are folded into one statement:
// "to f", "print 1", "end" become "to f\xB6print 1\xB6end".
const std::string kB6 = "\xB6";

// A memory clipboard and printing the tests can read.
class ProjectTest : public MainWorldTest {
 protected:
  // The base set-up comes first because the print primitive is replaced in the table of the world
  // it makes. The printed text is emptied here since it lives outside the fixture and would carry
  // over from the test before.
  void SetUp() override {
    MainWorldTest::SetUp();
    evaltest::Printed().clear();
    // Printing the tests can read, in place of the files group's commander.
    world_->table->Replace(
        new evaltest::tTestPrim(InternName("print"), etIfFun, 1, 1, &evaltest::Print));
    // Held by pointer so that TearDown can end it at a chosen moment, ahead of the world.
    clipboard_ = std::make_unique<tScopedMemoryClipboard>();
  }
  // Undoes SetUp in reverse order. The project to load and the project folder are reached through
  // functions and outlive the fixture, so a value left there would still be set in the next test.
  void TearDown() override {
    clipboard_.reset();
    MainWorldTest::TearDown();
    ProjectLoader().projectToLoad.clear();
    Environment().projectDir.clear();
  }
  // A project in the language "testlang" on the clipboard, its dictionary in a folder of its
  // own that the program's folder names.
  void ProjectInTestLanguage(const std::string& folder) {
    // The folder argument must end in a slash, because the file name is appended to it as it
    // stands.
    const std::string dir = ::testing::TempDir() + folder;
    mkdir(dir.c_str(), 0700);
    {
      std::ofstream f(dir + "testlang.ldx", std::ios::binary);
      // One entry is enough: the tests need this language to exist, not to run in it. By contrast
      // "klingon", used elsewhere here, has no dictionary at all.
      f << ScrambleBlock(std::string("[other]\r\nto=to\r\n"));
    }
    // This is a global that TearDown does not put back, so a caller saves gExeDir before calling
    // and restores it afterwards.
    gExeDir = dir;
    clipboard_->Service().SetFormats(
        {{kClipFormatImages, WriteProjectContainer("make \"q 1\r\n", "testlang", {})}});
  }
  std::string Printed() const { return evaltest::Printed(); }
  // Loads plain text as a project; the Logo error raised, -1 when none.
  int Load(const std::string& text) {
    // Turns a Logo error into its code, so a test can compare it and go on. Exceptions of other
    // types are not caught and fail the test.
    try {
      LoadLogoText(world_, text, std::string());
    } catch (const eLogoException& e) {
      return e.code;
    }
    return -1;
  }
  std::string ClipboardProject() {
    std::string bytes;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in
    // a function that returns a string.
    EXPECT_TRUE(clipboard_->Service().GetFormat(kClipFormatImages, bytes));
    return bytes;
  }

  std::unique_ptr<tScopedMemoryClipboard> clipboard_;
};

// --- statements ---

TEST_F(ProjectTest, StatementsAreRunsOfLinesEndedByEmptyLines) {
  // The three kinds of line end (CR LF, LF, CR) cut alike, a run of empty lines counts as one end,
  // a tab becomes a blank, and blanks around a statement are trimmed. The byte 0x1A ends the text,
  // so "a", 0x1A, "b" gives just "a".
  struct tCase {
    const char* text;
    std::vector<std::string> statements;
  };
  // A "~" at the end of a line joins the next one: the blank before it stays and another takes the
  // place of the break, hence two blanks in "one  two". That statement then ends without an empty
  // line, so "three" stands alone. After a first line ";! first" the following lines are cut one
  // by one, where plain "a" and "b" would be joined to "a b".
  const std::vector<tCase> cases = {
      {"a\r\nb\r\n\r\nc\r\n", {"a b", "c"}},
      {"a\nb\n\nc\n", {"a b", "c"}},
      {"a\rb\r\rc\r", {"a b", "c"}},
      {"\r\n\r\na\tb\r\n", {"a b"}},
      {"  a  \r\n\r\n\r\n\r\nb", {"a", "b"}},
      {";! first\r\nsecond\r\nthird ~\r\nfourth", {";! first", "second", "third  fourth"}},
      {"one ~\r\ntwo\r\nthree", {"one  two", "three"}},
      {"one\r\ntwo ~\r\nthree", {"one two  three"}},
      {"", {}},
      {"a\x1A"
       "b",
       {"a"}},
  };
  for (const tCase& c : cases) EXPECT_EQ(Statements(c.text), c.statements) << c.text;
}

TEST_F(ProjectTest, LineModeMakesEveryLineAStatement) {
  // No empty line is needed between "a" and "b" here, but "~" still joins, so four lines give
  // three statements.
  EXPECT_EQ(Statements("a\r\nb\r\nc ~\r\nd", true), (std::vector<std::string>{"a", "b", "c  d"}));
}

TEST_F(ProjectTest, AControlByteIsNoProject) {
  try {
    // The byte 0x01 is refused with an error, not skipped, unlike the tab, 0x1A and NUL, which
    // have a meaning in the text.
    Statements("print 1\x01\r\n");
    FAIL() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erQuorvinProject);
  }
}

TEST_F(ProjectTest, DefinitionLinesBecomeStateCommands) {
  // The start of the expected command. Its bar and bracket stay open in the expected statements,
  // which stop after "end"; the loading tests below show that such a command still defines its
  // procedure.
  const std::string head = GetDictName("setstate") + "[" + DeclarationPrefixText(4) + " |";
  const std::string body = "to greet :n" + kB6 + "print :n" + kB6 + "end";
  struct tCase {
    const char* text;
    std::string statement;
  };
  // "TO" and "END" are recognised in capitals and come out in lower case; blanks before "END" are
  // kept and those after it dropped. An object prefix may stand before "to" or before the name,
  // and both forms move it in front of the whole command. Inside a definition an empty line
  // vanishes, and a closing "~" is dropped without joining the lines.
  const std::vector<tCase> cases = {
      {"to greet :n\r\nprint :n\r\nend\r\n", head + body},
      {"TO greet :n\r\nprint :n\r\n  END  \r\n", head + body.substr(0, body.size() - 3) + "  end"},
      {"t1'to greet :n\r\nprint :n\r\nend\r\n", "t1'" + head + body},
      {"\xB7other\xB7to greet :n\r\nprint :n\r\n\xB7other\xB7"
       "end\r\n",
       head + body},
      {"to t1'greet :n\r\nprint :n\r\nend\r\n", "t1'" + head + body},
      {"to greet :n\r\n\r\nprint :n~\r\nend\r\n", head + body},
      {"to greet :n~\r\nprint :n\r\nend\r\n", head + body},
  };
  for (const tCase& c : cases) {
    const std::vector<std::string> s = Statements(c.text);
    // Fatal, because the next check reads the first element.
    ASSERT_EQ(s.size(), 1u) << c.text;
    EXPECT_EQ(s[0], c.statement) << c.text;
  }
}

TEST_F(ProjectTest, ANulReadsAsALineEndAndAnEmptyLine) {
  const std::string head = GetDictName("setstate") + "[" + DeclarationPrefixText(4) + " |";
  const std::string f = head + "to f" + kB6 + "print 1" + kB6 + "end";
  using namespace std::string_literals;
  // The text is a std::string, and the cases use the s suffix, because a C string would stop at
  // the first NUL.
  struct tCase {
    std::string text;
    std::vector<std::string> statements;
  };
  // Outside a definition a NUL separates statements, so "a", NUL, "b" gives two. In "a ~", NUL,
  // "b" the "~" is used up by the line end and the empty line, so "b" is not joined. Inside a
  // definition empty lines vanish, so a NUL merely separates lines. When the text stops before an
  // "end" line, the statement ends with the separator and no "end" is added.
  const std::vector<tCase> cases = {
      {CorpusFile("project_loader", "nul_in_definition"), {head + "to f" + kB6}},
      {"to f\n\0print 1\nend\n"s, {f}},
      {"to f\0print 1\0end\0"s, {f}},
      {"to f\r\n\0\r\n\0\0print 1\r\nend"s, {f}},
      {"to f\0"s, {head + "to f" + kB6}},
      {"to f\n\0\0\0"s, {head + "to f" + kB6}},
      {"a\0b"s, {"a", "b"}},
      {"a ~\0b"s, {"a", "b"}},
      {"\0\0a\r\0\nb"s, {"a", "b"}},
      {"a\0"s, {"a"}},
  };
  for (const tCase& c : cases) EXPECT_EQ(Statements(c.text), c.statements) << c.text;
  // In line mode too.
  EXPECT_EQ(Statements("to f\n\0print 1\nend\n"s, true), (std::vector<std::string>{f}));
}

TEST_F(ProjectTest, ADefinitionOpenAtANulStillDefines) {
  EXPECT_EQ(Load(CorpusFile("project_loader", "nul_in_definition")), -1);
  // The definition has a title line and nothing after it, yet the load raises no error and the
  // procedure exists.
  EXPECT_EQ(Eval("defined? \"f"), "true");
  // The length of 21 bytes is given because of the NUL: 5 for the title, 1 for the NUL, 8 for
  // "print 7", 4 for "end", 1 for the empty line and 2 for the call. The call runs after the
  // definition and prints 7.
  EXPECT_EQ(Load(std::string("to g\n\0print 7\nend\n\ng\n", 21)), -1);
  EXPECT_EQ(Printed(), "7\n");
}

TEST_F(ProjectTest, IndentedOrQuotedToIsNoDefinition) {
  // "to" counts as a definition at the very start of the line, not after blanks. The two lines are
  // then ordinary text and are joined to one statement.
  EXPECT_EQ(Statements("  to greet\r\nprint 1\r\n"),
            (std::vector<std::string>{"to greet print 1"}));
  std::string line = "to 'x y";
  // When the rewrite answers false it must leave the line untouched, as the caller goes on with
  // that same string.
  EXPECT_FALSE(RewriteDefinitionLine(line, 1));
  EXPECT_EQ(line, "to 'x y");
}

TEST_F(ProjectTest, ADefinitionEndsItsStatement) {
  // There is no empty line after "end", yet "print 2" becomes a statement of its own and is not
  // swallowed by the definition.
  const std::vector<std::string> s = Statements("to a\r\nprint 1\r\nend\r\nprint 2\r\n");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1], "print 2");
}

TEST_F(ProjectTest, CommentsAndTheStartupLaunchDoNotRun) {
  struct tCase {
    const char* statement;
    bool runs;
  };
  // The launch is passed over when it is the whole statement, with or without a full stop. With
  // more text behind it, as in the sixth case, the statement runs, launch included.
  const std::vector<tCase> cases = {
      {"", false},
      {"; print 1", false},
      {";", false},
      {"mainwindow'launch [startup]", false},
      {"mainwindow'launch [startup].", false},
      {"mainwindow'launch [startup] print 1", true},
      {"print 1", true},
  };
  for (const tCase& c : cases) EXPECT_EQ(IsRunnableStatement(c.statement), c.runs) << c.statement;
}

TEST_F(ProjectTest, AVerboseLoadShowsTheStartOfLongStatements) {
  const std::string longStatement(200, 'a');
  // The cut is made at 160 characters and the dots come on top, giving 163. A text of exactly 160
  // is shown whole, without dots.
  EXPECT_EQ(VerboseStatusText(longStatement), std::string(160, 'a') + "...");
  EXPECT_EQ(VerboseStatusText(std::string(160, 'b')), std::string(160, 'b'));
}

// --- loading ---

TEST_F(ProjectTest, LoadingRunsStatementsAndDefinesProcedures) {
  // Statements run in order, so the procedure is already defined when the last one calls it: 21 *
  // 2 gives 42.
  ASSERT_EQ(Load("; a comment\r\n\r\nto twice :n\r\noutput :n * 2\r\nend\r\n\r\n"
                 "make \"x twice 21\r\n"),
            -1);
  EXPECT_EQ(Eval(":x"), "42");
  tTabDesc* d = world_->table->Lookup(InternName("twice"));
  ASSERT_NE(d, nullptr);
  // The stored text comes back as separate lines with its "to" and "end", not in the folded form
  // used while loading.
  EXPECT_EQ(Lines(d->GetText()), (std::vector<std::string>{"to twice :n", "output :n * 2", "end"}));
}

TEST_F(ProjectTest, ADefinitionWithoutEndLineEndsWithTheText) {
  // The end of the text closes the definition as an "end" line would, so the procedure works: 5 *
  // 3 gives 15.
  ASSERT_EQ(Load("to thrice :n\r\noutput :n * 3\r\n"), -1);
  EXPECT_EQ(Eval("thrice 5"), "15");
}

TEST_F(ProjectTest, APrefixedDefinitionGoesToThatObject) {
  // The class has to exist before the load, since the prefix in front of "to" names it.
  Ok("newclass \"main \"A []");
  ASSERT_EQ(Load("A'to hello\r\nprint \"hi\r\nend\r\n"), -1);
  ASSERT_NE(Obj("A"), nullptr);
  EXPECT_NE(Obj("A")->table->Lookup(InternName("hello")), nullptr);
  // The definition must land in the object's table alone. A copy in the world's table would make
  // the word known everywhere.
  EXPECT_EQ(world_->table->Lookup(InternName("hello")), nullptr);
}

TEST_F(ProjectTest, AnErrorEndsTheLoadAndRestoresItsState) {
  // The second of three statements fails: what the first did stays done, and the third is not run,
  // so :b has no value.
  EXPECT_EQ(Load("make \"a 1\r\n\r\nnosuchthing\r\n\r\nmake \"b 2\r\n"), erDoNotKnowHowTo);
  EXPECT_EQ(Eval(":a"), "1");
  EXPECT_EQ(Run("print :b"), erNoVal);
  // What a load sets up for its own duration must be back at rest on the error path too, or the
  // next load would start from leftover numbering, depth or properties.
  EXPECT_EQ(ObjectModel().numberingBase, nullptr);
  EXPECT_EQ(ValueOptions().projectLoadDepth, 0);
  EXPECT_EQ(world_->loadImages, nullptr);
  EXPECT_TRUE(PendingProperties().pendingProperties.empty());
  // The failing statement is kept on purpose after the error, so it can still be named once the
  // load is over.
  EXPECT_EQ(ProjectLoader().lastLoadStatement, "nosuchthing");
}

TEST_F(ProjectTest, AStatementErrorCanBeReportedAndTheLoadGoesOn) {
  int reported = 0;
  tLoadExtras extras;
  // Needed here because no empty lines stand between the three commands; without it they would be
  // cut as a single statement.
  extras.lineMode = true;
  // With this callback set, the error goes to it and not to the caller. The load then goes on with
  // the third line, so :b gets its value.
  extras.statementError = [&](std::exception_ptr) { ++reported; };
  LoadLogoText(world_, "make \"a 1\nnosuchthing\nmake \"b 2\n", std::string(), &extras);
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(Eval(":b"), "2");
}

TEST_F(ProjectTest, TheSystemsOwnTextUsesLanguageNeutralWords) {
  // The flag is put back before the assertion, since a failing ASSERT leaves the test at once.
  // Load turns a Logo error into a code, so such an error cannot skip the reset either.
  Containers().systemMode = true;
  const int error = Load("\xB7make \"t 3\r\n");
  Containers().systemMode = false;
  ASSERT_EQ(error, -1);
  EXPECT_EQ(Eval(":t"), "3");
}

TEST_F(ProjectTest, UnclosedListsAreClosedWhileLoading) {
  // Two brackets are open at the end of the text. Closing both gives [a [b c]], a list of two
  // items: the word and the inner list.
  ASSERT_EQ(Load("make \"x [a [b c\r\n"), -1);
  EXPECT_EQ(Eval("count :x"), "2");
}

TEST_F(ProjectTest, OnLoadRunsForEveryObjectTheLoadMade) {
  // Both handlers print after the load, in the order in which the objects were made.
  ASSERT_EQ(Load("newclass \"main \"A [onLoad [print \"loadedA]]\r\n\r\n"
                 "newclass \"main \"B [onLoad [print \"loadedB]]\r\n"),
            -1);
  EXPECT_EQ(Printed(), "loadedA\nloadedB\n");
  // Without this the empty check below would see the two lines from the first load. A and B still
  // have their handlers, so silence shows that the second load leaves them alone.
  evaltest::Printed().clear();
  // Objects made before the load are not visited.
  ASSERT_EQ(Load("make \"y 1\r\n"), -1);
  EXPECT_EQ(Printed(), "");
}

TEST_F(ProjectTest, NumberReferencesCountFromTheLoadsStart) {
  // Makes the difference visible: counted over the whole world, "#1" would not be A, as this
  // object was there first.
  Ok("newclass \"main \"Before []");
  ASSERT_EQ(Load("newclass \"main \"A [size 1]\r\n\r\nnewclass \"#1 \"B []\r\n"), -1);
  ASSERT_NE(Obj("B"), nullptr);
  EXPECT_EQ(Obj("B")->MyParent(), Obj("A"));
}

TEST_F(ProjectTest, ANestedProjectCountsItsOwnObjects) {
  Ok("newclass \"main \"A [size 1]");
  Ok("newclass \"A \"B []");
  Ok("save \"clipboard");
  // Both objects must be gone, so that the ones found later are those made by the nested load.
  Ok("eraseobject [B A]");
  // The outer text makes an object first, then loads the project: "#1" and "#2" there are
  // the project's own.
  ASSERT_EQ(Load("newclass \"main \"Other []\r\n\r\nload \"clipboard\r\n\r\n"
                 "newclass \"#1 \"C []\r\n"),
            -1);
  ASSERT_NE(Obj("B"), nullptr);
  EXPECT_EQ(Obj("B")->MyParent(), Obj("A"));
  ASSERT_NE(Obj("C"), nullptr);
  // After the nested load the numbers are the outer text's again, so "#1" is Other, the first
  // object that text made, and not A.
  EXPECT_EQ(Obj("C")->MyParent(), Obj("Other"));
}

TEST_F(ProjectTest, ANestedProjectThatEndsTheOuterBaseLeavesTheOuterNumbersRight) {
  Ok("newclass \"main \"Before []");
  // The nested project ends the object the outer load counts from, then numbers its own.
  const std::string nested = WriteProjectContainer(
      "eraseobject \"Before\r\n\r\nnewclass \"main \"N []\r\n\r\nnewclass \"#1 \"M []\r\n", "",
      {});
  ClipboardService().SetFormats({{kClipFormatImages, nested}});
  // For the outer text Other is 1, N is 2 and M is 3; for the nested one N is 1 and M is 2.
  // "Before" disappears in between, so the outer count must not hang on an object that can be
  // erased while the load runs.
  ASSERT_EQ(Load("newclass \"main \"Other []\r\n\r\nload \"clipboard\r\n\r\n"
                 "newclass \"#1 \"C []\r\n\r\nnewclass \"#3 \"D []\r\n"),
            -1);
  EXPECT_EQ(Obj("Before"), nullptr);
  ASSERT_NE(Obj("M"), nullptr);
  EXPECT_EQ(Obj("M")->MyParent(), Obj("N"));
  ASSERT_NE(Obj("C"), nullptr);
  EXPECT_EQ(Obj("C")->MyParent(), Obj("Other"));
  // The outer load's third object is the nested project's second, M.
  ASSERT_NE(Obj("D"), nullptr);
  EXPECT_EQ(Obj("D")->MyParent(), Obj("M"));
}

TEST_F(ProjectTest, LoadPropertiesAreTakenAndCleared) {
  // The name "a" comes twice and "c" has no value after it; neither is an error.
  tRefHolder list(tLogoList::CreateFromText("a 1 b 2 a 3 c", false));
  tObjStream stream("", 0);
  // An empty text still takes the properties and gives them back.
  LoadLogoSource(world_, list.get(), stream, false, false, std::string());
  EXPECT_TRUE(PendingProperties().pendingProperties.empty());
  // A list stands where a property name belongs. It is refused even though the stream holds no
  // text to run.
  tRefHolder bad(tLogoList::CreateFromText("[x] 1", false));
  try {
    LoadLogoSource(world_, bad.get(), stream, false, false, std::string());
    FAIL() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erBadStructure);
  }
}

TEST_F(ProjectTest, TakeLoadOptionFindsTheLaterValue) {
  AddPendingProperty("verbose", tLogoString::Create("x"));
  // The name is matched without regard to case. Taking removes the option, so the second call
  // further down finds nothing.
  tlogoobject* v = TakeLoadOption("VERBOSE");
  ASSERT_NE(v, nullptr);
  // The holder keeps the value alive while the next line gives back the reference that came with
  // it; without the holder, reading the value afterwards could touch a freed object.
  tRefHolder hold(v);
  tlogoobject::Release(v);
  EXPECT_EQ(v->AsText(), "x");
  EXPECT_EQ(TakeLoadOption("verbose"), nullptr);
}

TEST_F(ProjectTest, AContainerWithoutTextIsNoProject) {
  const std::string bytes = WriteProjectContainer("make \"z 7\r\n", "", {});
  tProjectContainer container;
  ASSERT_TRUE(ReadProjectContainer(bytes, container));
  EXPECT_EQ(container.text, "make \"z 7\r\n");
  tObjStream stream(bytes.data(), bytes.size());
  LoadLogoSource(world_, nullptr, stream, false, false, std::string());
  EXPECT_EQ(Eval(":z"), "7");
  // A chunk that claims more bytes than there are.
  std::string broken = bytes;
  // Five bytes of header, four of chunk count and four of chunk tag come first, so byte 13 is the
  // low byte of the first chunk's length. It now claims 127 bytes, more than are there, and that
  // throws even in a probing call.
  broken[13] = '\x7F';
  EXPECT_THROW(ReadProjectContainer(broken, container), eLogoException);
  // A container with a chunk but no text.
  std::string noText = "LGF04";
  // A count of one, then a chunk made of a tag and a length of zero. The lengths passed to
  // std::string are needed because the literals contain NULs.
  noText += std::string("\x01\x00\x00\x00", 4);
  noText += std::string("IM 1\x00\x00\x00\x00", 8);
  tObjStream s2(noText.data(), noText.size());
  try {
    LoadLogoSource(world_, nullptr, s2, false, false, std::string());
    FAIL() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erQuorvinProject);
  }
}

// The image chunks are kept whole, plain or packed, and written back as they stand.
TEST_F(ProjectTest, ImageChunksRoundTripThroughTheContainer) {
  // A chunk is a four-byte tag, a four-byte length with the low byte first, and then the data. The
  // image strings hold all three parts, not just the data.
  const std::string plain = "IM 1" + std::string("\x03\0\0\0", 4) + "abc";
  // The data is not a real packed picture. It need only come back byte for byte, so reading the
  // container must not try to unpack it.
  const std::string packed = "IMZ1" + std::string("\x02\0\0\0", 4) + "xy";
  const std::string bytes = WriteProjectContainer("make \"z 7\r\n", "polish", {plain, packed});
  tProjectContainer container;
  // With false as the last argument, bytes that are no proper container raise an error; without it
  // the call may just answer false.
  ASSERT_TRUE(ReadProjectContainer(bytes, container, false));
  EXPECT_EQ(container.language, "polish");
  EXPECT_EQ(container.images, (std::vector<std::string>{plain, packed}));
  tProjectContainer again;
  ASSERT_TRUE(ReadProjectContainer(WriteProjectContainer(container.text, container.language,
                                                         container.images),
                                   again, false));
  EXPECT_EQ(again.images, container.images);
}

TEST_F(ProjectTest, AContainerCountThatCannotBeRightIsRefused) {
  const std::string head = CorpusFile("lgf", "chunk_count_overflow");
  tProjectContainer container;
  // Probing answers that it is no container; loading refuses it, never reads it as text.
  EXPECT_FALSE(ReadProjectContainer(head, container));
  EXPECT_EQ(ErrorOf([&] { ReadProjectContainer(head, container, false); }), erQuorvinProject);
  EXPECT_EQ(Load(head), erQuorvinProject);
  EXPECT_EQ(Load(head + "\r\nprint 1\r\n"), erQuorvinProject);
  // The count is 4294967295 with seven bytes behind it. A chunk takes at least eight bytes for its
  // tag and length, so not even one would fit.
  EXPECT_EQ(Load("LGF05" + std::string("\xFF\xFF\xFF\xFF", 4) + "print 1"), erQuorvinProject);
  EXPECT_EQ(Printed(), "");
}

// The first language chunk is the project's language, as the start-up reads it, even when it
// is empty and a later one names another language.
TEST_F(ProjectTest, TheFirstLanguageChunkIsTheLanguage) {
  tProjectContainer container;
  ASSERT_TRUE(ReadProjectContainer(CorpusFile("lgf_project", "empty_first_language"), container));
  EXPECT_EQ(container.language, "");
  // Three chunks: a language of length 0, a language of length 7 ("klingon") and a text of length
  // 10.
  std::string bytes = "LGF05" + std::string("\x03\0\0\0", 4);
  bytes += "LA 1" + std::string(4, '\0');
  bytes += "LA 1" + std::string("\x07\0\0\0", 4) + "klingon";
  bytes += "TX 1" + std::string("\x0A\0\0\0", 4) + "make \"z 9\r";
  ASSERT_TRUE(ReadProjectContainer(bytes, container));
  EXPECT_EQ(container.language, "");
  tObjStream stream(bytes.data(), bytes.size());
  // Had the second language chunk counted, this would raise erUnsupportedLanguage, as the test for
  // a container in another language shows.
  LoadLogoSource(world_, nullptr, stream, false, false, std::string());
  EXPECT_EQ(Eval(":z"), "9");
}

TEST_F(ProjectTest, ACompressedTextChunkIsRead) {
  const std::string bytes = MakeLgfText("make \"z 8\r\n", "", true);
  tObjStream stream(bytes.data(), bytes.size());
  // The call is the same as for plain text: that the chunk is compressed has to be found out from
  // the container itself.
  LoadLogoSource(world_, nullptr, stream, false, false, std::string());
  EXPECT_EQ(Eval(":z"), "8");
}

TEST_F(ProjectTest, AContainerInAnotherLanguageIsRefused) {
  // No dictionary exists for this language, so the error is erUnsupportedLanguage. For a language
  // that can be found, the tests near the end expect a restart or erSwitchLanguage.
  const std::string bytes = WriteProjectContainer("make \"z 7\r\n", "klingon", {});
  tObjStream stream(bytes.data(), bytes.size());
  try {
    LoadLogoSource(world_, nullptr, stream, false, false, std::string());
    FAIL() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erUnsupportedLanguage);
  }
}

TEST_F(ProjectTest, TheBuiltInLanguageTextLoads) {
  EXPECT_NO_THROW(LoadLanguageFile(world_, "*Langapp.bin"));
  try {
    LoadLanguageFile(world_, "*NoSuchText.bin");
    FAIL() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erFileName);
  }
}

// --- primitives ---

TEST_F(ProjectTest, PrimitiveInputErrors) {
  struct tCase {
    const char* text;
    int error;
  };
  // Reading "clipboard" as an image list fails because nothing has been put on the memory
  // clipboard in this test. Saving to a file name gives erNoSave, while "clipboard" gets as far as
  // the check of the image input.
  const std::vector<tCase> cases = {
      {"(load)", erNotEnoughInputs},
      {"(load \"a [] 3)", erTooManyInputs},
      {"(load \"clipboard 3)", erExpectList},
      {"(save)", erNotEnoughInputs},
      {"(save \"a [] 3)", erTooManyInputs},
      {"save \"project.qvp", erNoSave},
      {"save [project.qvp [pagebg]]", erNoSave},
      {"saveprojectchooser", erNoSave},
      {".setloadimage \"x", erWrongPlaceINI},
      {".setsaveoptions [pagebg nonsense]", erBadValue},
      {".setsaveoptions \"pagebg", erExpectList},
      {"loadproject [x [nonsense]]", erBadValue},
      {"(loadimagelist)", erNotEnoughInputs},
      {"(loadimagelist \"clipboard \"x)", erExpectNumber},
      {"loadimagelist \"clipboard", erClipboard},
      {"saveimage \"picture.lgf 1", erNoSave},
      {"saveimage \"clipboard 1", erExpectImage},
  };
  for (const tCase& c : cases) EXPECT_EQ(Run(c.text), c.error) << c.text;
}

TEST_F(ProjectTest, SaveOptionsAreClearedFirstAndListed) {
  Ok(".setsaveoptions [backup extraimg startup]");
  // "startup" is an accepted word but sets no bit here, so three words leave two bits.
  EXPECT_EQ(world_->saveOptions, kSaveBackup | kSaveExtraImg);
  EXPECT_EQ(Run(".setsaveoptions [nonsense]"), erBadValue);
  // The old bits are cleared before the words are read, so a bad word leaves no options at all,
  // not the earlier ones.
  EXPECT_EQ(world_->saveOptions, 0);
  // 12 is 4 + 8, two bits, and so two words in the list.
  tRefHolder list(SaveOptionsList(12));
  EXPECT_EQ(list.get()->DisplayText(true), "[pagebg panebg]");
}

TEST_F(ProjectTest, NothingHappensForTheEmptyList) {
  Ok("save []");
  // The empty list names no target, so the save must not fall back to the clipboard.
  EXPECT_FALSE(clipboard_->Service().HasFormat(kClipFormatImages));
  Ok("loadproject []");
  Ok("eraseall");
}

TEST_F(ProjectTest, LoadingOutsideImagesFallsBack) {
  // No image values here yet: the turtle image is not there to stand in.
  EXPECT_EQ(Run("print .loadimage 0"), erDoNotKnowHowTo);
  // Only the clipboard is read: any other name gives nothing.
  EXPECT_EQ(Run("loadimagelist \"somefile"), -1);
}

// --- writing ---

TEST_F(ProjectTest, TheSavedTextStartsWithHeaderAndOptions) {
  Ok("make \"x 5");
  Ok("save \"clipboard");
  const std::string bytes = ClipboardProject();
  ASSERT_EQ(bytes.substr(0, 5), "LGF04");
  tProjectContainer container;
  ASSERT_TRUE(ReadProjectContainer(bytes, container));
  // The container names no language, though the header line of the text does: that line is a Logo
  // comment.
  EXPECT_TRUE(container.language.empty());
  const std::vector<std::string> lines = Lines(container.text);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 40), "; language: \"english\" name: \"clipboard\" ");
  EXPECT_NE(lines[0].find("  version: \""), std::string::npos);
  const size_t date = lines[0].find("\"  date: ");
  // The marker is 9 characters long, so the date starts at date + 9 and must fill the remaining
  // 19. Its value differs from run to run, so the length alone is checked.
  ASSERT_NE(date, std::string::npos);
  EXPECT_EQ(lines[0].size() - (date + 9), 19u) << lines[0];
  // The empty lines here and at index 3 end a statement when the text is read back; they keep the
  // header and the options line apart from what follows.
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], GetDictName(".setsaveoptions") + " [pagebg panebg]");
  EXPECT_EQ(lines[3], "");
  EXPECT_NE(container.text.find("\r\n" + GetDictName("make") + " \"x 5\r\n"), std::string::npos);
}

TEST_F(ProjectTest, SavingWithTwoInputsWritesNoOptionsLine) {
  Ok("newclass \"main \"A [size 3]");
  Ok("make \"v 1");
  // The second input picks what is written: the object A and, with a colon, the variable v. The
  // list must hold words, so [[A]] is refused.
  Ok("(save \"clipboard [A :v])");
  tProjectContainer container;
  ASSERT_TRUE(ReadProjectContainer(ClipboardProject(), container));
  const std::vector<std::string> lines = Lines(container.text);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2].find(GetDictName(".setsaveoptions")), std::string::npos);
  EXPECT_NE(container.text.find(GetDictName("newclass") + " \"main \"A ["), std::string::npos);
  EXPECT_NE(container.text.find(GetDictName("make") + " \"v 1\r\n"), std::string::npos);
  EXPECT_EQ(Run("(save \"clipboard [[A]])"), erExpectWord);
}

TEST_F(ProjectTest, TheOptionsOfTheTargetListAreWritten) {
  Ok("save [clipboard [backup]]");
  tProjectContainer container;
  ASSERT_TRUE(ReadProjectContainer(ClipboardProject(), container));
  // The options given with the target replace the [pagebg panebg] that a plain save writes.
  EXPECT_EQ(Lines(container.text)[2], GetDictName(".setsaveoptions") + " [backup]");
}

// The round trip: a world built by a scenario is saved, reset and loaded back.
TEST_F(ProjectTest, RoundTripThroughTheClipboardAfterAReset) {
  Ok("make \"count 3");
  Ok("make \"words [a [b c] d]");
  Ok("newclass \"main \"Animal [legs 4 common'sound quiet]");
  DefineFromText(Obj("Animal"), "to speak\r\nprint :sound\r\nend", false);
  Ok("newclass \"Animal \"Bird [legs 2]");
  Ok("new \"Bird [name tweety colour yellow]");
  ASSERT_EQ(Load("to twice :n\r\noutput :n * 2\r\nend\r\n"), -1);
  Ok("pprop \"colours \"sky \"blue");
  Ok("save \"clipboard");
  // Taken before the property is removed, so that it describes the same world as the saved
  // project.
  const std::string before = ProjectText(world_, nullptr, false);
  // Removed after the save, so that "blue" can come back from the project alone.
  Ok("remprop \"colours \"sky");

  // RestartWorld loads the project named here once the world is empty. It is cleared afterwards so
  // that a later restart begins with an empty world.
  ProjectLoader().projectToLoad = "clipboard";
  RestartWorld(world_);
  ProjectLoader().projectToLoad.clear();

  EXPECT_EQ(Eval(":count"), "3");
  EXPECT_EQ(Eval(":words"), "a [b c] d");
  EXPECT_EQ(Eval("twice 4"), "8");
  ASSERT_NE(Obj("Animal"), nullptr);
  ASSERT_NE(Obj("Bird"), nullptr);
  ASSERT_NE(Obj("tweety"), nullptr);
  EXPECT_EQ(Obj("Bird")->MyParent(), Obj("Animal"));
  EXPECT_EQ(Obj("tweety")->MyParent(), Obj("Bird"));
  EXPECT_NE(Obj("Animal")->table->Lookup(InternName("speak")), nullptr);
  EXPECT_EQ(Eval("gprop \"colours \"sky"), "blue");
  EXPECT_EQ(GetMainVarText("fileName"), "clipboard");
  // Saved again, the world writes the same text but for the header's name and date.
  const std::string after = ProjectText(world_, nullptr, false);
  // Cutting both texts at the first line end leaves out the header, whose date and name may
  // differ.
  EXPECT_EQ(after.substr(after.find("\r\n")), before.substr(before.find("\r\n")));
}

TEST_F(ProjectTest, AResetEmptiesTheWorldButKeepsItsPrimitives) {
  Ok("make \"gone 1");
  Ok("newclass \"main \"Temp []");
  ASSERT_EQ(Load("to mine\r\noutput 1\r\nend\r\n"), -1);
  // With no project named, the restart ends in an empty world. The primitives still work, the
  // reset flags are down and the world is the current object again.
  RestartWorld(world_);
  EXPECT_EQ(Run("print :gone"), erNoVal);
  EXPECT_EQ(Obj("Temp"), nullptr);
  EXPECT_EQ(world_->table->Lookup(InternName("mine")), nullptr);
  EXPECT_EQ(Eval("3 + 4"), "7");
  EXPECT_FALSE(Containers().systemMode);
  EXPECT_FALSE(ProjectLoader().worldResetting);
  EXPECT_EQ(CurrentThreadState().currentObject, world_);
}

TEST_F(ProjectTest, LoadProjectWithoutErasingLoadsIntoTheWindow) {
  Ok("make \"k 9");
  Ok("save \"clipboard");
  Ok("make \"k 1");
  // The options list is empty, without "erased", so the project is loaded over what is there and
  // :k goes from 1 back to 9.
  Ok("loadproject [clipboard []]");
  EXPECT_EQ(Eval(":k"), "9");
  EXPECT_EQ(Run("load \"clipboard"), -1);
}

TEST_F(ProjectTest, DotLoadRecordsTheProjectsName) {
  Ok("make \"k 9");
  Ok("save \"clipboard");
  Ok("make \"k 1");
  Ok(".load \"clipboard");
  EXPECT_EQ(Eval(":k"), "9");
  EXPECT_EQ(GetMainVarText("fileName"), "clipboard");
  EXPECT_EQ(Run(".load \"nosuchproject"), erFileProblem);
  // A failed .load leaves the name empty; it does not keep "clipboard" from the load before.
  EXPECT_EQ(GetMainVarText("fileName"), "");
}

TEST_F(ProjectTest, AMissingProjectIsTheCallersErrorAndTheWorldStays) {
  Ok("make \"k 9");
  // One plain name and three lists with different options. The project must be looked for before
  // erasing starts, or the "erased" cases would lose :k for a file that is not there.
  for (const char* text : {"nosuchproject", "[nosuchproject [erased startup]]",
                           "[nosuchproject [erased]]", "[nosuchproject []]"}) {
    tRefHolder input(tLogoList::CreateFromText(text, false));
    try {
      // The text is read as a list, so its first item is the real input: a word in the first case,
      // an inner list in the others.
      LoadProject(world_, tLogoList::Cast(input.get())->first);
      ADD_FAILURE() << "no error: " << text;
    } catch (const eLogoException& e) {
      EXPECT_EQ(e.code, erFileProblem) << text;
      eLogoException shown(e);
      shown.ExpandMessage();
      EXPECT_EQ(shown.message, "The project nosuchproject.QVP was not found") << text;
    }
    // Nothing was stopped or emptied, and no clean-up process started.
    EXPECT_EQ(Eval(":k"), "9") << text;
    EXPECT_EQ(AllThreads().Count(), 0) << text;
  }
}

TEST_F(ProjectTest, CloneCopiesAnObjectUnderTheGivenName) {
  Ok("newclass \"main \"Shape [corners 3]");
  Ok("new \"Shape [name s1 size 5]");
  Ok("clone \"s1 [name s2]");
  ASSERT_NE(Obj("s2"), nullptr);
  // The copy hangs under the original's parent, as a sibling and not as a child of s1.
  EXPECT_EQ(Obj("s2")->MyParent(), Obj("Shape"));
  ASSERT_NE(Obj("s1"), nullptr);
  EXPECT_EQ(Run("clone \"s1 \"x"), erExpectList);
}

// A program that notes how it is asked to start again.
class tRestartingProgram : public tProgramServices {
 public:
  std::vector<std::string> args;
  // Answering true tells the caller that the restart is under way; LoadProject then ends this run
  // with eTerminateException. No process is started.
  bool RestartSelf(const std::vector<std::string>& a) override {
    args = a;
    return true;
  }
};

// A project in another language that exists: the runtime is to start again in it.
TEST_F(ProjectTest, AnotherLanguageRestartsTheRuntimeThroughTheProgram) {
  const std::string exeDir = gExeDir;
  ProjectInTestLanguage("project_language/");
  auto loadproject = [&](const char* text) {
    tRefHolder input(tLogoList::CreateFromText(text, false));
    tLogoList* l = tLogoList::Cast(input.get());
    // One item is passed as the bare name. With a second item the whole list goes in, so that
    // "clipboard [erased]" arrives as a project with its options.
    LoadProject(world_, l->rest && l->rest->first ? input.get() : l->first);
  };
  // A program that cannot start itself again refuses the switch.
  try {
    loadproject("clipboard");
    ADD_FAILURE() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erSwitchLanguage);
  }
  tRestartingProgram program;
  // Kept behind a pointer so that it can be ended halfway through the test, before the case of the
  // missing language.
  auto installed = std::make_unique<tScopedService<tProgramServices>>(gProgramServices, program);
  // A reference, so it shows the arguments of the latest restart without being fetched again.
  const std::vector<std::string>& gRestartRecord = program.args;
  ProjectLoader().restartSwitches.clear();
  EXPECT_THROW(loadproject("clipboard"), eTerminateException);
  const std::string pid = IntToText(int32_t(getpid()));
  EXPECT_EQ(gRestartRecord,
            (std::vector<std::string>{"logo", "--restart-after", pid, "clipboard", "/XM", "--"}));
  // The parameters of the run follow, so the new run has its run mode.
  const std::vector<std::string> programArgs = gProgramRun.programArgs;
  // The first entry is the program's name and becomes the first restart argument; the rest go
  // behind "--".
  gProgramRun.programArgs = {"logo", "0x400001", "/tmp/p.qvk"};
  // Options without "startup" add "/L", which the new run reads as not running the start-up
  // procedure. The plain name above gave "/XM" alone.
  EXPECT_THROW(loadproject("clipboard [erased]"), eTerminateException);
  EXPECT_EQ(gRestartRecord,
            (std::vector<std::string>{"logo", "--restart-after", pid, "clipboard", "/L", "/XM",
                                      "--", "0x400001", "/tmp/p.qvk"}));
  gProgramRun.programArgs = programArgs;
  // The running world keeps its own language.
  EXPECT_TRUE(IsCurrentLanguage("english"));
  installed.reset();
  ProjectLoader().restartSwitches.clear();
  gExeDir = exeDir;
  // A language that is nowhere.
  clipboard_->Service().SetFormats(
      {{kClipFormatImages, WriteProjectContainer("make \"q 1\r\n", "klingon", {})}});
  try {
    loadproject("clipboard");
    ADD_FAILURE() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erUnsupportedLanguage);
  }
}

TEST_F(ProjectTest, RestartArgumentsCarryTheProject) {
  // The switches are split at blanks into arguments of their own, while the project's name stays
  // one argument although it contains a blank.
  const std::vector<std::string> args =
      RestartArguments("/usr/bin/logo", 42, "my project.qvp", " /L /XM", {"123", "host.qvk"});
  EXPECT_EQ(args, (std::vector<std::string>{"/usr/bin/logo", "--restart-after", "42",
                                            "my project.qvp", "/L", "/XM", "--", "123",
                                            "host.qvk"}));
  // The new run reads them back: the project, no start-up procedure, the run mode's line.
  EXPECT_EQ(ParseRestartArguments(args),
            (std::vector<std::string>{"/usr/bin/logo", "123", "host.qvk"}));
  EXPECT_TRUE(gProgramRun.restart.restarted);
  EXPECT_EQ(gProgramRun.restart.project, "my project.qvp");
  EXPECT_FALSE(gProgramRun.restart.startup);
  // Without "/L" the start-up procedure is allowed. Nothing follows "--", so the program's name is
  // all that is left.
  EXPECT_EQ(ParseRestartArguments(RestartArguments("logo", 7, "a.lgf", " /XM", {})),
            (std::vector<std::string>{"logo"}));
  EXPECT_TRUE(gProgramRun.restart.startup);
  // Other command lines are the run mode's own, and no restart.
  for (const std::vector<std::string>& other :
       {std::vector<std::string>{"logo"}, {"logo", "123", "p.qvk"},
        {"logo", "--restart-after", "7", "a.lgf"}, {"logo", "--restart-after", "7", "", "--"}}) {
    // The last two cases look like a restart but lack "--" or the project's name, so they come
    // back unchanged. The calls before set the restarted flag, so these also show that parsing
    // takes it down again.
    EXPECT_EQ(ParseRestartArguments(other), other);
    EXPECT_FALSE(gProgramRun.restart.restarted);
  }
}

// A restarted run never restarts again: neither for the project it was restarted for, should
// that still be in another language, nor for any other project.
TEST_F(ProjectTest, ARestartedRunNeverRestartsAgain) {
  const std::string exeDir = gExeDir;
  ProjectInTestLanguage("project_language_again/");
  tRestartingProgram program;
  tScopedService<tProgramServices> installed(gProgramServices, program);
  ProjectLoader().restartSwitches.clear();
  tRefHolder name(tLogoString::Create("clipboard"));
  // Restarted for this project, or for another one.
  for (const char* restartedFor : {"clipboard", "other.lgf"}) {
    SCOPED_TRACE(restartedFor);
    // Marks this run as restarted. From then on a switch of language ends in an error, whichever
    // project the restart was for.
    ParseRestartArguments({"logo", "--restart-after", "1", restartedFor, "--"});
    ASSERT_TRUE(gProgramRun.restart.restarted);
    try {
      LoadProject(world_, name.get());
      ADD_FAILURE() << "no error";
    } catch (const eLogoException& e) {
      EXPECT_EQ(e.code, erSwitchLanguage);
    }
    // The refusal has to come before the program is asked, so nothing may have been recorded.
    EXPECT_TRUE(program.args.empty());
  }
  // A run that was not restarted does restart.
  ParseRestartArguments({"logo"});
  // The same project and the same program as in the loop. With the restarted mark gone, the
  // restart goes through, so that mark alone made the difference.
  EXPECT_THROW(LoadProject(world_, name.get()), eTerminateException);
  EXPECT_FALSE(program.args.empty());
  ProjectLoader().restartSwitches.clear();
  gExeDir = exeDir;
}

}  // namespace
