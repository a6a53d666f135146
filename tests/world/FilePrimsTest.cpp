/*
 * Runs the Logo primitives for files, the clipboard, text boxes and search paths in a main world
 * and checks what they print, answer, store or raise. The world holds one output and one input
 * stream. With no output stream, text goes to the recorded message dialogs; printto and
 * printtotextbox put a stream in their place. Clipboard output is only collected until its stream
 * closes, so a test closes or replaces the stream before it looks at the clipboard. A second
 * fixture adds temporary program and project folders for the path primitives, and the last two
 * tests call the text helpers directly without a world.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "core/names/NameCodes.h"
#include "core/prims/LogoWordPrims.h"
#include "core/services/LogoDialogs.h"
#include "core/services/MemoryClipboard.h"
#include "core/streams/BlockStream.h"
#include "core/streams/Streams.h"
#include "tests/world/MainWorldTestSupport.h"
#include "world/prims/Environment.h"
#include "world/prims/FilePrims.h"
#include "world/prims/MainObj.h"
#include "world/project/Lgf.h"
#include "world/services/ControlServices.h"

namespace {

// Printing without a process reaches the default commander, which shows each text in a
// message (recorded here); a clipboard in memory.
class FilePrimsTest : public MainWorldTest {
 protected:
  // The dialogs are installed as a plain pointer to a member of the fixture, so TearDown has to
  // take them out again before the fixture is destroyed.
  void SetUp() override {
    MainWorldTest::SetUp();
    gDialogServices.Install(&dialogs_);
    clipboard_ = std::make_unique<tScopedMemoryClipboard>();
  }
  void TearDown() override {
    // Closing comes first because an open clipboard stream writes its collected text at that
    // moment, and the clipboard service and the world must still exist for it.
    CloseWorldStreams(world_);
    clipboard_.reset();
    gDialogServices.Install(nullptr);
    MainWorldTest::TearDown();
  }
  // Valid only while clipboard_ is set; a test that has reset it must not call this.
  tMemoryClipboardService& Clip() { return clipboard_->Service(); }
  // What was printed through the default commander, in order.
  std::string PrintedText() const {
    // The messages are joined with nothing between them, so a line end in an expected text was
    // printed by the primitive itself.
    std::string text;
    for (const tmessagedlgtype& m : dialogs_.messages) text += m.message;
    return text;
  }
  // Messages pile up over a whole test, so a test that compares several outputs clears them in
  // between.
  void ClearPrinted() { dialogs_.messages.clear(); }

  tHeadlessDialogs dialogs_;
  // Held by pointer so that a test can drop the clipboard service halfway through.
  std::unique_ptr<tScopedMemoryClipboard> clipboard_;
};

TEST_F(FilePrimsTest, PrintingWithoutAStreamGoesToTheCommanderLineByLine) {
  struct tCase {
    const char* text;
    const char* printed;
  };
  // print drops the outer brackets of a list and keeps the inner ones: 1, [2 [3]] and [] give "1 2
  // [3] ", where the last space comes before the empty list. show keeps all brackets, type adds
  // neither spaces between inputs nor a line end, and printline writes one line per list item, so
  // an empty list prints nothing.
  const tCase cases[] = {
      {"(print [a b] \"c)", "a b c\r\n"},
      {"print [a b]", "a b\r\n"},
      {"(print 1 [2 [3]] [])", "1 2 [3] \r\n"},
      {"(print)", "\r\n"},
      {"(show [a b] \"c)", "[a b] c\r\n"},
      {"(show [] [x])", "[] [x]\r\n"},
      {"type \"a type [b c] type 1", "ab c1"},
      {"(type \"a [b] \"c)", "abc"},
      {"printline [x [y z]]", "x\r\ny z\r\n"},
      {"(printline \"w [] [v])", "w\r\nv\r\n"},
      {"printline []", ""},
  };
  for (const tCase& c : cases) {
    ClearPrinted();
    Ok(c.text);
    EXPECT_EQ(PrintedText(), c.printed) << c.text;
  }
}

TEST_F(FilePrimsTest, PrintToTheClipboardCollectsUntilTheStreamCloses) {
  Clip().SetText("before");
  Ok("printto \"clipboard (print \"a \"b) type \"c");
  // While the stream is open the text shows up neither in the dialogs nor on the clipboard, which
  // still holds its old text.
  EXPECT_EQ(PrintedText(), "");
  EXPECT_EQ(Clip().GetText(), "before");
  ASSERT_NE(world_->outputStream, nullptr);
  // The empty list closes the stream, and only this puts the collected text on the clipboard.
  Ok("printto []");
  EXPECT_EQ(world_->outputStream, nullptr);
  EXPECT_EQ(Clip().GetText(), "a b\r\nc");
  // Printing goes back to the commander.
  Ok("print \"after");
  EXPECT_EQ(PrintedText(), "after\r\n");
  // Closing with no stream open changes nothing.
  Ok("printto []");
  EXPECT_EQ(Clip().GetText(), "a b\r\nc");
}

TEST_F(FilePrimsTest, ASecondPrintToTheClipboardPutsTheFirstTextThereAndStartsAgain) {
  Ok("printto \"CLIPBOARD show [1 2]");
  // Opening a new stream closes the one before it, so the text of show arrives here without a
  // printto []. The name matches in capitals as well.
  Ok("printto \"clipboard");
  EXPECT_EQ(Clip().GetText(), "[1 2]\r\n");
  Ok("type \"x printto []");
  EXPECT_EQ(Clip().GetText(), "x");
  // An empty collection empties the clipboard's text.
  Ok("printto \"clipboard printto []");
  // An empty text still counts as text being present, which differs from a cleared clipboard;
  // loadtext depends on that difference.
  EXPECT_TRUE(Clip().HasFormat(kClipFormatText));
  EXPECT_EQ(Clip().GetText(), "");
}

TEST_F(FilePrimsTest, PlainTextOnTheClipboardEndsAtAZeroByte) {
  // The word has five characters with the zero in the middle, and only the two before it arrive.
  Ok("printto \"clipboard type (word \"ab char 0 \"cd) printto []");
  EXPECT_EQ(Clip().GetText(), "ab");
}

TEST_F(FilePrimsTest, PrintToAFileClosesTheOutputAndIsRefused) {
  const std::string name = "files_prims_test_out.txt";
  ::unlink(name.c_str());
  Ok("printto \"clipboard type \"kept");
  // The refusal comes after the open stream has been closed, so the text collected for the
  // clipboard is stored even though the command fails.
  EXPECT_EQ(Run("printto \"" + name), erNoSave);
  EXPECT_EQ(world_->outputStream, nullptr);
  EXPECT_EQ(Clip().GetText(), "kept");
  // A nonzero result from access means that the refused command did not create the file either.
  EXPECT_NE(::access(name.c_str(), F_OK), 0);
  EXPECT_EQ(Run("printto [a b]"), erNoSave);
}

TEST_F(FilePrimsTest, WithoutAClipboardServiceCollectedTextIsDropped) {
  clipboard_.reset();
  // With the service gone, ClipboardService() still answers, but reports no text.
  ASSERT_FALSE(ClipboardService().HasFormat(kClipFormatText));
  Ok("printto \"clipboard print 1 printto []");
  // The text is lost rather than sent to the commander, because a stream was open while it was
  // printed.
  EXPECT_EQ(PrintedText(), "");
  Ok("readfrom \"clipboard");
  // readfrom still opens a stream here, an empty one. Without any stream eof? would answer false.
  EXPECT_EQ(Eval("eof?"), "true");
  EXPECT_EQ(Run("show loadtext \"clipboard"), erClipboard);
  Ok("savetext \"clipboard [a]");
}

TEST_F(FilePrimsTest, ReadFromTheClipboardReadsListsWordsAndTheEnd) {
  // With no input stream eof? is false and reads give empty values, so a false eof? does not prove
  // that there is something to read.
  EXPECT_EQ(Eval("eof?"), "false");
  EXPECT_EQ(Eval("readword"), "");
  EXPECT_EQ(Eval("count readlist"), "0");
  Clip().SetText("x y\r\nz");
  Ok("readfrom \"clipboard");
  EXPECT_EQ(Eval("eof?"), "false");
  EXPECT_EQ(Eval("readlist"), "x y");
  EXPECT_EQ(Eval("count readlist"), "1");
  // The end is reached as soon as the last line is read, even though z has no line end after it.
  EXPECT_EQ(Eval("eof?"), "true");
  EXPECT_EQ(Eval("readword"), "");
  // The stream holds the text as it was when it was opened.
  Clip().SetText("x y\r\nz");
  Ok("readfrom \"clipboard");
  Clip().SetText("other");
  Ok("make \"l readlist make \"w readword");
  EXPECT_EQ(Eval("list? :l"), "true");
  EXPECT_EQ(Eval(":l"), "x y");
  EXPECT_EQ(Eval(":w"), "z");
  EXPECT_EQ(Eval("eof?"), "true");
}

TEST_F(FilePrimsTest, ReadLinesEndAtCarriageReturnsAndAreTrimmed) {
  // Only a carriage return ends a line, so the first line is a, line feed, b. The line feed after
  // that return does not show in the next line, which is trimmed from "  c d \t" to "c d". The two
  // returns in a row enclose an empty line, and the return after e adds no further line.
  Clip().SetText("a\nb\r\n  c d \t\r\re\r");
  Ok("readfrom \"clipboard");
  EXPECT_EQ(Eval("readword"), std::string("a\nb"));
  EXPECT_EQ(Eval("readword"), "c d");
  EXPECT_EQ(Eval("readword"), "");
  // An empty word from readword can be an empty line, so only eof? tells it from the end of the
  // text.
  EXPECT_EQ(Eval("eof?"), "false");
  EXPECT_EQ(Eval("readword"), "e");
  EXPECT_EQ(Eval("eof?"), "true");
}

TEST_F(FilePrimsTest, ReadFromAnythingElseOnlyClosesTheInput) {
  Clip().SetText("one\r\ntwo");
  Ok("readfrom \"clipboard");
  ASSERT_NE(world_->inputStream, nullptr);
  // Any name but the clipboard opens nothing, yet the command succeeds and the stream that was
  // open is gone.
  Ok("readfrom \"somefile.txt");
  EXPECT_EQ(world_->inputStream, nullptr);
  EXPECT_EQ(Eval("eof?"), "false");
  Ok("readfrom \"clipboard");
  Ok("readfrom []");
  EXPECT_EQ(world_->inputStream, nullptr);
  EXPECT_EQ(Eval("readword"), "");
}

TEST_F(FilePrimsTest, FileTestsAnswerFalseAndListingsAreEmpty) {
  // The paths asked for here normally exist on a Unix system, so false comes from the primitive
  // and not from a missing file.
  EXPECT_EQ(Eval("file? \"|/etc/passwd|"), "false");
  EXPECT_EQ(Eval("file? \"clipboard"), "false");
  EXPECT_EQ(Eval("folder? \"|/|"), "false");
  EXPECT_EQ(Eval("count filelist \"|*.*|"), "0");
  EXPECT_EQ(Eval("count (filelist)"), "0");
  EXPECT_EQ(Eval("count (filelist \"a \"b \"c)"), "0");
  EXPECT_EQ(Eval("list? folderlist \"|/|"), "true");
  EXPECT_EQ(Eval("count folderlist \"|/|"), "0");
}

TEST_F(FilePrimsTest, EveryChangeToTheFileSystemIsRefused) {
  const std::string name = "files_prims_test_victim";
  ::unlink(name.c_str());
  {
    // A real file with known contents lets the test compare the disk afterwards and not just the
    // error codes.
    std::FILE* f = std::fopen(name.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("keep", f);
    std::fclose(f);
  }
  // The forms with a question mark raise the same error as the plain ones instead of answering
  // false, and erasing the clipboard is refused like erasing a file.
  const std::vector<std::string> texts = {
      "erasefile \"" + name,
      "erasefile? \"" + name,
      "erasefolder \"" + name,
      "erasefolder? \"" + name,
      "createfolder \"" + name + "_dir",
      "createfolder? \"" + name + "_dir",
      "renamefile \"" + name + " \"" + name + "_new",
      "renamefile? \"" + name + " \"" + name + "_new",
      "erasefile \"clipboard",
      "savetext \"" + name + " [a b]",
      "appendtext \"" + name + " \"c",
  };
  for (const std::string& t : texts) EXPECT_EQ(Run(t), erNoSave) << t;
  std::FILE* f = std::fopen(name.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buffer[8] = {};
  // Up to 8 bytes are asked for and exactly 4 must come, so the file was neither cut nor appended
  // to.
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 4u);
  std::fclose(f);
  // The buffer starts out as zeros and only 4 of its 8 bytes are filled, which ends the string.
  EXPECT_EQ(std::string(buffer), "keep");
  EXPECT_NE(::access((name + "_new").c_str(), F_OK), 0);
  EXPECT_NE(::access((name + "_dir").c_str(), F_OK), 0);
  ::unlink(name.c_str());
}

TEST_F(FilePrimsTest, SaveTextAndAppendTextWriteTheClipboard) {
  // Each item of a list becomes a line with its own line end, and the inner list loses its
  // brackets. A word, as in the append below, is written without a line end.
  Ok("savetext \"clipboard [a [b c] 1]");
  EXPECT_EQ(Clip().GetText(), "a\r\nb c\r\n1\r\n");
  Ok("appendtext \"clipboard \"tail");
  EXPECT_EQ(Clip().GetText(), "a\r\nb c\r\n1\r\ntail");
  Ok("savetext \"clipboard []");
  EXPECT_EQ(Clip().GetText(), "");
  Ok("savetext \"Clipboard 3.5");
  EXPECT_EQ(Clip().GetText(), "3.5");
  // Appending to a clipboard without text starts from nothing.
  Clip().Clear();
  Ok("appendtext \"clipboard [x]");
  EXPECT_EQ(Clip().GetText(), "x\r\n");
}

TEST_F(FilePrimsTest, LoadTextCutsTheClipboardIntoLines) {
  // The empty line between two line ends is kept as an item, which gives three.
  Clip().SetText("a\r\n\r\nb");
  EXPECT_EQ(Eval("count loadtext \"clipboard"), "3");
  EXPECT_EQ(Eval("item 1 loadtext \"clipboard"), "a");
  EXPECT_EQ(Eval("empty? item 2 loadtext \"clipboard"), "true");
  EXPECT_EQ(Eval("item 3 loadtext \"clipboard"), "b");
  // A run of line feeds counts as one break while each carriage return ends a line, so this gives
  // p, q, an empty line and r. The line end after r adds no fifth item.
  Clip().SetText("p\n\nq\r\rr\r\n");
  EXPECT_EQ(Eval("count loadtext \"clipboard"), "4");
  EXPECT_EQ(Eval("empty? item 3 loadtext \"clipboard"), "true");
  EXPECT_EQ(Eval("item 4 loadtext \"clipboard"), "r");
  Clip().SetText("");
  // Empty text gives an empty list, while a cleared clipboard raises erClipboard further down.
  EXPECT_EQ(Eval("count loadtext \"clipboard"), "0");
  // Other names read nothing; a clipboard without text is an error.
  EXPECT_EQ(Eval("count loadtext \"notes.txt"), "0");
  Clip().Clear();
  EXPECT_EQ(Run("show loadtext \"clipboard"), erClipboard);
  EXPECT_EQ(Eval("count loadtext \"notes"), "0");
}

TEST_F(FilePrimsTest, LoadTextReadsTheTextChunksOfTheProgramsClipboardData) {
  TMultiMemoryStream s;
  const std::string first = MakeLgfText("l1\r\nl2", "", false);
  s.Write(first.data(), int32_t(first.size()));
  AppendLgfChunk(s, kLgfTagTextZ, CompressedTextPayload("z1\r\nz2\r\nz3", 6));
  // The number after the colon counts text chunks only. This image chunk is passed over, so
  // "third" is number 2 and not 3.
  AppendLgfChunk(s, kLgfTagImage, "not text");
  AppendLgfChunk(s, kLgfTagText, "third");
  // Both formats are offered, and the program's own one wins: "plain" does not appear in any
  // result below.
  Clip().SetFormats({{kClipFormatImages, s.ToString()}, {kClipFormatText, "plain"}});
  EXPECT_EQ(Eval("loadtext \"clipboard"), "l1 l2");
  EXPECT_EQ(Eval("loadtext \"clipboard:0"), "l1 l2");
  EXPECT_EQ(Eval("loadtext \"clipboard:1"), "z1 z2 z3");
  EXPECT_EQ(Eval("loadtext \"clipboard:2"), "third");
  EXPECT_EQ(Eval("count loadtext \"clipboard:3"), "0");
  // A number too large for 32 bits selects no chunk, just as one past the last chunk does.
  EXPECT_EQ(Eval("count loadtext \"clipboard:99999999999"), "0");
  // Data of that format that is no container is the text itself.
  Clip().SetFormats({{kClipFormatImages, "raw\r\ndata"}});
  EXPECT_EQ(Eval("loadtext \"clipboard"), "raw data");
  // A container cut short is an error, never a read past its end.
  Clip().SetFormats({{kClipFormatImages, first.substr(0, first.size() - 3)}});
  // Run gives -1 when nothing was raised, so this accepts any error code.
  EXPECT_NE(Run("show loadtext \"clipboard"), -1);
}

TEST_F(FilePrimsTest, ParseAndParseLinesReadTextAsLists) {
  EXPECT_EQ(Eval("count parse \"abc"), "1");
  EXPECT_EQ(Eval("parse [a [b c] d]"), "a [b c] d");
  EXPECT_EQ(Eval("count parse [a [b c] d]"), "3");
  EXPECT_EQ(Eval("count parse \"||"), "0");
  // The text is "a b", a line end and "c". parselines keeps the lines apart and gives 2 items,
  // while parse takes the line end as a separator like the space and gives 3.
  Ok("make \"t (word \"a \"| | \"b char 13 char 10 \"c)");
  EXPECT_EQ(Eval("count parselines :t"), "2");
  EXPECT_EQ(Eval("first parselines :t"), "a b");
  EXPECT_EQ(Eval("last parselines :t"), "c");
  EXPECT_EQ(Eval("count parse :t"), "3");
  EXPECT_EQ(Run("show parse \"|a ]|"), erExtraRBracket);
}

// A program folder and a project folder under a fresh temporary directory, and the file
// kinds' default folders again at the end.
class FilePathsTest : public FilePrimsTest {
 protected:
  // The program folder, the project folder and the file kinds are global, so the old folders are
  // kept here and put back in TearDown.
  void SetUp() override {
    FilePrimsTest::SetUp();
    oldExe_ = gExeDir;
    oldProject_ = Environment().projectDir;
    // mkdtemp writes the name it chose over the X characters, so the pattern has to be a writable
    // array.
    char pattern[] = "/tmp/fileprimsXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = std::string(pattern) + "/";
    ASSERT_EQ(::mkdir((root_ + "exe").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((root_ + "project").c_str(), 0700), 0);
    // Both folders end in a slash because names are appended to them directly.
    gExeDir = root_ + "exe/";
    Environment().projectDir = root_ + "project/";
    InitFileKinds();
  }
  void TearDown() override {
    // Undoes whatever setpath changed, which would otherwise reach later tests. The rmdir calls
    // below remove only empty directories, so a test that creates files in them must delete those
    // itself.
    InitFileKinds();
    gExeDir = oldExe_;
    Environment().projectDir = oldProject_;
    ::rmdir((root_ + "exe").c_str());
    ::rmdir((root_ + "project").c_str());
    ::rmdir(root_.c_str());
    FilePrimsTest::TearDown();
  }
  std::string root_, oldExe_, oldProject_;
};

TEST_F(FilePathsTest, PathAndLoadPathAnswerTheProjectFolder) {
  EXPECT_EQ(Eval("path"), Environment().projectDir);
  EXPECT_EQ(Eval("(loadpath)"), Environment().projectDir);
  EXPECT_EQ(Eval("loadpath \"house"), Environment().projectDir + "house");
  // A leading % stands for the program folder. A bare name goes to the project folder in loadpath
  // but to the program folder in expandfilename.
  EXPECT_EQ(Eval("loadpath \"%house"), gExeDir + "house");
  EXPECT_EQ(Eval("expandfilename \"house"), gExeDir + "house");
  EXPECT_EQ(Eval("expandfilename \"clipboard"), "clipboard");
  EXPECT_EQ(Eval("(path \"text)"), Environment().projectDir);
  // With the kind in a list, path answers all its search folders in their unexpanded form, where %
  // stays as it is. With the kind as a word it answers one expanded folder.
  EXPECT_EQ(Eval("count (path [text])"), "4");
  EXPECT_EQ(Eval("last (path [text])"), "%");
  EXPECT_EQ(Run("print (loadpath \"a \"b)"), erTooManyInputs);
  EXPECT_EQ(Run("print (path [text] [image])"), erTooManyInputs);
  EXPECT_EQ(Run("print (path \"nosuchkind)"), erDoesNotLike);
  EXPECT_EQ(Run("print (path [nosuchkind])"), erDoesNotLike);
  // A list of more than one word names no kind.
  EXPECT_EQ(Run("print (path [text image])"), erDoesNotLike);
}

TEST_F(FilePathsTest, SetPathReplacesAndRestoresTheSearchFolders) {
  // A slash is added to a, which has none, and is not doubled on b/.
  Ok("(setpath \"text (list \"a \"|b/| \"||))");
  EXPECT_EQ(Eval("(path [text])"), "a/ b/ %");
  Ok("(setpath \"text \"%)");
  EXPECT_EQ(Eval("(path [text])"), "%");
  EXPECT_EQ(Eval("(path \"text)"), gExeDir);
  // An empty list brings back the four default folders.
  Ok("(setpath \"text [])");
  EXPECT_EQ(Eval("count (path [text])"), "4");
  // One input sets the project kind's folders.
  Ok("setpath (list word \"% \"sub)");
  EXPECT_EQ(Eval("(path [project])"), "%sub/");
  EXPECT_EQ(Eval("path"), gExeDir + "sub/");
  EXPECT_EQ(Run("(setpath)"), erNotEnoughInputs);
  EXPECT_EQ(Run("(setpath \"text [a] [b])"), erTooManyInputs);
  EXPECT_EQ(Run("(setpath \"nosuchkind [a])"), erDoesNotLike);
  // The failed calls above have left the project folders as they were.
  EXPECT_EQ(Eval("(path [project])"), "%sub/");
}

// A text box of the tests: a memory the stream appends to.
std::string gBoxText;
// Compared by address only and not owned; it must be null again before the world that holds the
// object is gone.
tmultiobject* gBox = nullptr;
class tBoxStream : public TStream {
 public:
  int32_t Read(void*, int32_t) override { return 0; }
  // The text goes to the global string because each request makes a new stream, and the test reads
  // the text after the stream is gone.
  int32_t Write(const void* b, int32_t n) override {
    gBoxText.append(static_cast<const char*>(b), size_t(n));
    return n;
  }
  // Answers the end of the text whatever position is asked for, in keeping with a stream that can
  // only append.
  int64_t Seek(int64_t, int) override { return int64_t(gBoxText.size()); }
};
// Controls of which gBox is the one text box.
class tOneTextBox : public tControlServices {
 public:
  std::unique_ptr<TStream> TextBoxStream(tmultiobject* o) override {
    // A null stream means that the object is no text box, which the primitive reports as
    // erNoTextboxName.
    if (o != gBox) return nullptr;
    return std::make_unique<tBoxStream>();
  }
};

TEST_F(FilePrimsTest, PrintToTextBoxAppendsToTheBox) {
  Ok("newclass \"main \"box []");
  Ok("newclass \"main \"other []");
  gBox = world_->LookupChild(InternName("box"));
  ASSERT_NE(gBox, nullptr);
  tOneTextBox controls;
  // Declared after controls, so it is destroyed first and the service is uninstalled while
  // controls still exists.
  tScopedService installed(gControlServices, controls);
  gBoxText.clear();
  Ok("printto \"clipboard type \"c");
  // Switching to the box closes the clipboard stream, which is why "c" is on the clipboard in the
  // next check.
  Ok("printtotextbox \"box print [hello there] type 1");
  EXPECT_EQ(Clip().GetText(), "c");
  EXPECT_EQ(gBoxText, "hello there\r\n1");
  EXPECT_EQ(PrintedText(), "");
  EXPECT_EQ(Run("printtotextbox \"other"), erNoTextboxName);
  // A name without an object and an object that is no text box raise different errors.
  EXPECT_EQ(Run("printtotextbox \"nosuchobject"), erNoObject);
  // A refused box leaves the stream as it was.
  Ok("type 2");
  EXPECT_EQ(gBoxText, "hello there\r\n12");
  Ok("printtotextbox []");
  EXPECT_EQ(world_->outputStream, nullptr);
  Ok("print 3");
  EXPECT_EQ(gBoxText, "hello there\r\n12");
  EXPECT_EQ(PrintedText(), "3\r\n");
  gBox = nullptr;
}

TEST_F(FilePrimsTest, WithoutTheControlsNoObjectIsATextBox) {
  Ok("newclass \"main \"box []");
  EXPECT_EQ(Run("printtotextbox \"box"), erNoTextboxName);
}

TEST_F(FilePrimsTest, ClosingTheWorldStreamsFlushesTheClipboardText) {
  Clip().SetText("in");
  Ok("readfrom \"clipboard printto \"clipboard type \"out");
  // Both streams are closed, and the collected "out" replaces "in" on the clipboard.
  CloseWorldStreams(world_);
  EXPECT_EQ(world_->inputStream, nullptr);
  EXPECT_EQ(world_->outputStream, nullptr);
  EXPECT_EQ(Clip().GetText(), "out");
}

TEST(FileTextHelpersTest, SplitTextLines) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitTextLines(""), V{});
  EXPECT_EQ(SplitTextLines("a"), V{"a"});
  EXPECT_EQ(SplitTextLines("a\r\n"), V{"a"});
  EXPECT_EQ(SplitTextLines("a\r\n\r\nb"), (V{"a", "", "b"}));
  // Line feeds in a row make one break, whereas each carriage return below ends a line of its own.
  EXPECT_EQ(SplitTextLines("a\n\nb"), (V{"a", "b"}));
  EXPECT_EQ(SplitTextLines("a\r\rb"), (V{"a", "", "b"}));
  // A break at the very start ends an empty first line, but none is added after the last break.
  EXPECT_EQ(SplitTextLines("\r\n"), V{""});
  EXPECT_EQ(SplitTextLines("\n\n\n"), V{""});
}

TEST(FileTextHelpersTest, CutChunkNumber) {
  struct tCase {
    const char* in;
    const char* out;
    int32_t n;
  };
  // The number is cut only when its digits run up to the end or to an extension, so
  // clipboard:12.txt becomes clipboard.txt with 12. In a:1.b\c a backslash follows the dot, which
  // makes it no extension, and a drive letter is left alone. Digits too large for 32 bits are
  // still cut but give -1.
  const tCase cases[] = {
      {"clipboard", "clipboard", 0},
      {"clipboard:2", "clipboard", 2},
      {"clipboard:12.txt", "clipboard.txt", 12},
      {"c:\\x\\notes.txt", "c:\\x\\notes.txt", 0},
      {"a:", "a:", 0},
      {"a:1x", "a:1x", 0},
      {"a:1.b\\c", "a:1.b\\c", 0},
      {"a:99999999999", "a", -1},
  };
  for (const tCase& c : cases) {
    // CutChunkNumber shortens the name it is given, so each case works on a copy.
    std::string name = c.in;
    EXPECT_EQ(CutChunkNumber(name), c.n) << c.in;
    EXPECT_EQ(name, c.out) << c.in;
  }
}

}  // namespace
