// The system and chooser primitives against recording dialogs, desktop, media control and
// controls.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/names/NameCodes.h"
#include "core/services/LogoDialogs.h"
#include "tests/world/MainWorldTestSupport.h"
#include "tests/world/MediaFakes.h"
#include "world/prims/Environment.h"
#include "world/prims/MainObj.h"
#include "world/prims/SystemPrims.h"

namespace {

// Joins the Logo world to fakes for its neighbours and to dialogs answered from a script. Tests
// set the fakes' replies, run Logo text with Eval, Run or Ok, and then read the shared log or the
// recorded requests to see what was asked for and what was not.
class SystemPrimsTest : public MainWorldTest {
 protected:
  void BeforeWorld() override { fakes_ = std::make_unique<tFakeNeighbours>(); }
  // The base class takes its world down first, while the fakes that world may still call are
  // alive.
  void TearDown() override {
    MainWorldTest::TearDown();
    fakes_.reset();
  }
  tEventLog& Log() { return fakes_->log; }

  std::unique_ptr<tFakeNeighbours> fakes_;
  tHeadlessDialogs dialogs_;
  // Declared after dialogs_, because it refers to it: members are destroyed in reverse order, so
  // the service is uninstalled before the dialogs go.
  tScopedService<tDialogServices> dialogsInstalled_{gDialogServices, dialogs_};
};

// --- dialogs ---

TEST_F(SystemPrimsTest, DialogboxAsksAQuestionByDefault) {
  // The script supplies the button pressed, and the primitive answers its number: mrNo comes back
  // as 7.
  dialogs_.scriptedResults = {mrNo};
  EXPECT_EQ(Eval("dialogbox [Save the drawing?]"), "7");
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  const tmessagedlgtype& m = dialogs_.messages[0];
  EXPECT_EQ(m.message, "Save the drawing?");
  EXPECT_EQ(m.icon, diQuestion);
  EXPECT_EQ(m.buttons, tMsgButtons(Btn(mbYes) | Btn(mbNo)));
}

// The parentheses let the primitive take more than its usual inputs. Flags of 0 are a choice of
// their own and not the same as leaving them out: no icon and OK alone, in place of the question
// with Yes and No.
TEST_F(SystemPrimsTest, DialogboxWithFlagsZeroShowsOKAlone) {
  EXPECT_EQ(Eval("(dialogbox \"Done [My caption] 0)"), "1");
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].caption, "My caption");
  EXPECT_EQ(dialogs_.messages[0].icon, diNone);
  EXPECT_EQ(dialogs_.messages[0].buttons, tMsgButtons(Btn(mbOK)));
}

TEST_F(SystemPrimsTest, MessageboxHasTheProgramsCaptionAndOKAlone) {
  Ok("messagebox \"Hello");
  Ok("(messagebox \"Text \"Caption [never read])");
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[0].caption, "Quorvin Logo");
  EXPECT_EQ(dialogs_.messages[1].message, "Text");
  EXPECT_EQ(dialogs_.messages[1].caption, "Caption");
  EXPECT_EQ(dialogs_.messages[1].buttons, tMsgButtons(Btn(mbOK)));
  EXPECT_EQ(dialogs_.messages[1].icon, diNone);
}

TEST_F(SystemPrimsTest, InputDialogsPassPromptCaptionAndProposedAnswer) {
  // One scripted answer is used up by each dialog, in order. The last two are for readlistdialog,
  // which parses the typed text as the inside of a list: "[a" lacks a closing bracket, "a]" has
  // one too many, and both become errors.
  dialogs_.scriptedInputs = {{true, "typed"}, {true, "[a b] c"}, {true, "[a"}, {true, "a]"}};
  EXPECT_EQ(Eval("(readworddialog [Your name] \"Title \"ignored \"proposed)"), "typed");
  ASSERT_EQ(dialogs_.queries.size(), 1u);
  EXPECT_EQ(dialogs_.queries[0].prompt, "Your name");
  EXPECT_EQ(dialogs_.queries[0].caption, "Title");
  // The recorded value is the text typed in, which has taken the place of the proposed answer.
  EXPECT_EQ(dialogs_.queries[0].value, "typed");
  EXPECT_EQ(Eval("readlistdialog"), "[a b] c");
  EXPECT_EQ(dialogs_.queries[1].caption, "Quorvin Logo");
  EXPECT_EQ(Run("show readlistdialog"), erMissingRBracket);
  EXPECT_EQ(Run("show readlistdialog"), erExtraRBracket);
}

// --- the media control's command strings ---

TEST_F(SystemPrimsTest, MciKeepsItsNotifyListBeforeItsError) {
  // A non-zero code makes the command fail after it was sent. The notify list must have been
  // stored by then, and the logged command must carry the notify mark, though the primitive ends
  // in an error.
  fakes_->mci.code = 5;
  EXPECT_EQ(Run("(mci \"|play clip| [print \"done])"), erMCI);
  ASSERT_NE(MciNotifyList(), nullptr);
  EXPECT_EQ(MciNotifyList()->DisplayText(true), "[print \"done]");
  EXPECT_EQ(Join(Log().Lines()), "send play clip (notify)\n");
}

TEST_F(SystemPrimsTest, MciAnswersAWordAListOrNothing) {
  // The reply's text decides the type: one word gives a word, "1 2" gives a list, and an empty
  // reply gives no value. So with an empty reply mci works as a command, while ignore, which needs
  // an input, must fail.
  fakes_->mci.reply = "stopped";
  EXPECT_EQ(Eval("mci \"|status clip mode|"), "stopped");
  EXPECT_EQ(Eval("word? mci \"|status clip mode|"), "true");
  fakes_->mci.reply = "1 2";
  EXPECT_EQ(Eval("mci \"|status clip position|"), "1 2");
  EXPECT_EQ(Eval("list? mci \"|status clip position|"), "true");
  fakes_->mci.reply = "";
  Ok("mci \"|play clip|");
  EXPECT_NE(Run("ignore mci \"|play clip|"), -1);
  EXPECT_EQ(Log().Starting("send").back(), "send play clip");
}

TEST_F(SystemPrimsTest, MciErrorsCarryTheEnginesTextOrUnknown) {
  fakes_->mci.code = 263;
  fakes_->mci.errorTexts[263] = "the device is busy";
  // The exception is copied because it is caught as const and ExpandMessage changes it. The
  // fallback "no error" contains neither text looked for, so a command that fails to throw also
  // fails the test.
  const auto message = [&](const std::string& text) {
    try {
      RunText(text);
    } catch (const eLogoException& e) {
      eLogoException copy = e;
      copy.ExpandMessage();
      return copy.message;
    }
    return std::string("no error");
  };
  EXPECT_NE(message("mci \"|play clip|").find("the device is busy"), std::string::npos);
  fakes_->mci.code = 1;
  EXPECT_NE(message("mci \"|play clip|").find("unknown"), std::string::npos);
}

TEST_F(SystemPrimsTest, MciNeverSendsACommandThatWritesAFile) {
  // Refused are the verbs that write, in either case, and open with the type "new", quoted or not.
  // The error alone is not enough: the log must show that nothing was sent.
  const char* const refused[] = {"|record clip|",         "|SAVE clip c:\\out.wav|",
                                 "|capture clip as x|",   "|delete clip from 1 to 2|",
                                 "|open new type waveaudio alias rec|", "|open \"new\" alias x|"};
  for (const char* command : refused)
    EXPECT_EQ(Run(std::string("mci \"") + command), erMCI) << command;
  EXPECT_TRUE(Log().Starting("send").empty());
  // "news.wav" only begins with "new", so it must pass; the check is on whole words, not on
  // leading letters.
  Ok("mci \"|open news.wav alias n|");
  Ok("mci \"|play n|");
  EXPECT_EQ(Log().Starting("send").size(), 2u);
}

// --- video windows ---

TEST_F(SystemPrimsTest, OpenvideoByAliasAnswersTheReplyAsAWord) {
  // mkdtemp fills in the X's, so this must be a writable array. gExeDir is pointed at the new
  // folder so that film.avi can be found, and is put back at the end because it is global and
  // would affect later tests.
  char folder[] = "/tmp/logovideoXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string saved = gExeDir;
  gExeDir = std::string(folder) + "/";
  std::ofstream(gExeDir + "film.avi") << "RIFF";
  // A file that is nowhere: the media cache's error, and the media control is not asked.
  const int32_t missing = Run("ignore openvideo \"nosuch.avi \"w []");
  EXPECT_TRUE(missing == erNoEmbeddedFileEXE || missing == erNoEmbeddedFilePlugin) << missing;
  EXPECT_TRUE(Log().Starting("open").empty());
  fakes_->mci.reply = "1";
  EXPECT_EQ(Eval("openvideo \"film.avi \"v []"), "1");
  EXPECT_EQ(Log().Lines().back(), "open film.avi alias v");
  Ok("closevideo \"v");
  EXPECT_EQ(Log().Lines().back(), "close v");
  gExeDir = saved;
  // The file goes first, since a folder can only be removed once it is empty.
  std::remove((std::string(folder) + "/film.avi").c_str());
  std::remove(folder);
}

TEST_F(SystemPrimsTest, OpenvideoReadsTheStyleCaptionAndPlace) {
  struct tCase {
    const char* options;
    bool child, buttons;
    int32_t left, top, width, height;
  };
  // Four numbers are a place and a size, with the size reduced by one: 100 by 50 gives 99 by 49.
  // Two pairs are corners, so 110 - 10 = 100 wide. Negative sizes reach back from the point: 110 -
  // 100 + 1 = 11 is the left edge, again 99 wide. A child without a place gets -1000 to 1000 each
  // way, and 5000 is held to 1000.
  const tCase cases[] = {
      {"[buttonschild |My film| [10 20 100 50]]", true, true, 10, 20, 99, 49},
      {"[child \"x [[10 20] [110 70]]]", true, false, 10, 20, 100, 50},
      {"[child \"x [110 70 -100 -50]]", true, false, 11, 21, 99, 49},
      {"[child \"x []]", true, false, -1000, -1000, 2000, 2000},
      {"[child \"x [5000 -5000]]", true, false, 1000, -1000, 0, 0},
      {"[overlap \"x [10 20]]", false, false, 10, 20, 0, 0},
      {"[overall \"x []]", false, false, 0, 0, 800, 600},
      {"[child]", true, false, 0, 0, 0, 0},
  };
  for (const tCase& c : cases) {
    // With options the video opens through a window request, and the answer is the fake's number
    // for the window, not the media control's reply.
    EXPECT_EQ(Eval(std::string("openvideo \"film.avi \"v ") + c.options), "7") << c.options;
    const tMciWindowRequest& r = fakes_->mci.lastWindow;
    EXPECT_EQ(r.child, c.child) << c.options;
    EXPECT_EQ(r.buttons, c.buttons) << c.options;
    EXPECT_EQ(r.left, c.left) << c.options;
    EXPECT_EQ(r.top, c.top) << c.options;
    EXPECT_EQ(r.width, c.width) << c.options;
    EXPECT_EQ(r.height, c.height) << c.options;
  }
  EXPECT_EQ(fakes_->mci.lastWindow.file, "film.avi");
  Ok("ignore openvideo \"f \"v [buttonschild |My film| []]");
  EXPECT_EQ(fakes_->mci.lastWindow.caption, "My film");
  EXPECT_EQ(fakes_->mci.lastWindow.style, 0x54000000u);
  // A number in place of a style word goes into the style itself: 5 gives 0x14000005. The bit
  // 0x40000000, present in the child style above, is missing, which agrees with child being false.
  Ok("ignore openvideo \"f \"v [5]");
  EXPECT_EQ(fakes_->mci.lastWindow.style, 0x14000005u);
  EXPECT_FALSE(fakes_->mci.lastWindow.child);
}

TEST_F(SystemPrimsTest, OpenvideoRefusesMalformedOptions) {
  // A place is empty, two numbers, four numbers or two pairs. One, three or five numbers, a
  // mixture of pairs and numbers, or a width of 0 is a bad structure. Options are checked in full
  // before the window is asked for, so the log stays empty.
  const std::pair<const char*, int> cases[] = {
      {"\"child", erExpectList},           {"[buttons]", erBadValue},
      {"[sideways]", erBadValue},          {"[child \"x \"here]", erExpectList},
      {"[child \"x [10 20 0 50]]", erBadStructure}, {"[child \"x [10]]", erBadStructure},
      {"[child \"x [10 20 30]]", erBadStructure},   {"[child \"x [[10] 5 5]]", erBadStructure},
      {"[child \"x [10 20 30 40 50]]", erBadStructure},
      {"[child \"x [[1 2] [3 4] 5]]", erBadStructure},
  };
  for (const auto& [options, error] : cases)
    EXPECT_EQ(Run(std::string("ignore openvideo \"f \"v ") + options), error) << options;
  EXPECT_TRUE(Log().Starting("window").empty());
}

// --- web addresses ---

TEST_F(SystemPrimsTest, OnlyWebAddressesAreOpened) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://example.org/a?b#c", "http://example.org/a?b#c"},
      {"HTTPS://example.org", "HTTPS://example.org"},
      {"example.org/page", "http://example.org/page"},
      {"localhost:8080/x", "http://localhost:8080/x"},
      {"mailto:someone@example.org", ""},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"c:\\windows\\notepad.exe", ""},
      {"http:example.org", ""},
      {"http://", ""},
      {"", ""},
      {"/etc/passwd", ""},
      {"a b", ""},
      {"example.org\x01", ""},
  };
  for (const auto& [text, url] : cases) EXPECT_EQ(WebAddressToOpen(text), url) << text;
}

TEST_F(SystemPrimsTest, BrowseDocumentOpensThroughTheDesktopOrRefuses) {
  Ok("browseDocument \"example.org");
  Ok("(browseDocument \"|https://example.org/x| 4)");
  EXPECT_EQ(Join(Log().Lines()), "url http://example.org\nurl https://example.org/x\n");
  // Cleared so that the empty log below speaks for the two refused calls alone. The first is
  // turned down for its address, the second for an input of 5, where 4 was still accepted.
  Log().Clear();
  EXPECT_EQ(Run("browseDocument \"|file:///etc/passwd|"), erOpenDoc);
  EXPECT_EQ(Run("(browseDocument \"example.org 5)"), erMinMax);
  EXPECT_TRUE(Log().Lines().empty());
  // When the desktop itself declines, the error is the same as for an address that was refused
  // beforehand.
  fakes_->desktop.opens = false;
  EXPECT_EQ(Run("browseDocument \"example.org"), erOpenDoc);
}

// --- the pointer, metrics, joysticks ---

TEST_F(SystemPrimsTest, ThePointerMetricsAndJoysticksComeFromTheDesktop) {
  // These answers are the fake desktop's fixed values. The metric can be asked for by number or by
  // name, and "CyFont" shows that the name's case does not matter.
  EXPECT_EQ(Eval("mousepos"), "12 34");
  Ok("setmousepos [5 -6]");
  EXPECT_EQ(Log().Lines().back(), "pointer 5 -6");
  EXPECT_EQ(Eval("systemmetrics 0"), "800");
  EXPECT_EQ(Eval("systemmetrics \"cxfont"), "8");
  EXPECT_EQ(Eval("systemmetrics \"CyFont"), "16");
  EXPECT_EQ(Eval("activeJoysticks"), "1 4");
}

// --- pop-up menus ---

TEST_F(SystemPrimsTest, PopupAnswersTheChosenItemsInstructions) {
  struct tCase {
    const char* items;
    std::vector<size_t> click;
    const char* answer;
  };
  // The click is a path of positions, one for each menu level: {0, 0} is the first item of the
  // first item's submenu. An item with no instruction answers its own caption, while an empty path
  // or a click on an empty item answers nothing.
  const tCase cases[] = {
      {"[[a 1] [b 2]]", {1}, "2"},
      {"[[hello]]", {0}, "hello"},
      {"[[File [] [[Open [openfile]] [] [Quit [bye]]]]]", {0, 0}, "openfile"},
      {"[[a 1] [b 2]]", {}, ""},
      {"[[a 1] []]", {1}, ""},
  };
  for (const tCase& c : cases) {
    fakes_->controls.click = c.click;
    EXPECT_EQ(Eval(std::string("popup ") + c.items + " [300 200]"), c.answer) << c.items;
  }
  EXPECT_EQ(Log().Lines().back(), "popup at 300 200");
  // The instructions are answered, never run.
  fakes_->controls.click = {0};
  EXPECT_EQ(Eval("popup [[Quit [bye]]] [1 2]"), "bye");
}

TEST_F(SystemPrimsTest, AMenuThatCannotBeReadIsNeverShown) {
  // The three inputs fail in turn on an item that is no list, on an item of the wrong shape, and
  // on a place with one number instead of two. Each must be found before the menu opens.
  EXPECT_EQ(Run("ignore popup [[a] b] [1 2]"), erExpectList);
  EXPECT_EQ(Run("ignore popup [[Save [save] [] enabled]] [1 2]"), erBadStructure);
  EXPECT_EQ(Run("ignore popup [[a] [b]] [1]"), erExpectList2);
  EXPECT_TRUE(Log().Starting("popup").empty());
}

// --- the mouse cursor ---

TEST_F(SystemPrimsTest, SetmousecursorByNumberPicksTheScreenCursor) {
  // Not a plain offset: the low numbers go to negative cursors, several of them to -1, while the
  // rows from 16 up are the input less 14, as 36 - 14 = 22. An empty list or an empty word counts
  // as 0, and 40 is past the end.
  const std::pair<const char*, int> cases[] = {
      {"0", 0}, {"1", -11}, {"4", -1}, {"11", -1}, {"15", -1}, {"16", 2},
      {"36", 22}, {"39", 25}, {"[]", 0}, {"\"||", 0},
  };
  for (const auto& [input, number] : cases) {
    // Put back to 0 each time, so that the mark checked below must come from this call.
    world_->cursorSetByProject = 0;
    Ok(std::string("setmousecursor ") + input);
    EXPECT_EQ(Log().Lines().back(), "screen cursor " + std::to_string(number)) << input;
    EXPECT_EQ(world_->cursorNumber, number) << input;
    EXPECT_EQ(world_->cursorSetByProject, 1) << input;
  }
  EXPECT_EQ(Run("setmousecursor 40"), erMinMax);
}

// A cursor file of one 2 x 2 entry, 24 bits with its mask, hot spot (1, 0).
std::string TinyCursorFile() {
  std::string f;
  // Both helpers write the low byte first, as the cursor format wants, whatever the byte order of
  // the machine running the test.
  auto u16 = [&](uint16_t v) { f += char(v & 0xFF), f += char(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xFFFF)), u16(uint16_t(v >> 16)); };
  u16(0), u16(2), u16(1);
  f += char(2), f += char(2), f += char(0), f += char(0);
  u16(1), u16(0);
  // The image takes 64 bytes: a 40-byte header, 16 of colour and 8 of mask. It starts at 22, after
  // the 6-byte file header and one 16-byte entry.
  u32(40 + 16 + 8), u32(22);
  // The height is given as 4 for a cursor of 2 rows, because the format counts the colour rows and
  // the mask rows together.
  u32(40), u32(2), u32(4), u16(1), u16(24), u32(0), u32(0), u32(0), u32(0), u32(0), u32(0);
  // Two pixels of 3 bytes make 6, padded to 8 because rows end on a multiple of 4. The explicit
  // length is needed: the literal contains zero bytes, and a string made from it without a length
  // would stop at the first.
  f += std::string("\x00\x00\xFF\x00\x00\x00\x00\x00", 8);  // bottom row: red, black
  f += std::string("\x00\xFF\x00\x00\x00\x00\x00\x00", 8);  // top row: green, black
  f += std::string("\x40\x00\x00\x00\x00\x00\x00\x00", 8);  // bottom row's second is clear
  return f;
}

TEST_F(SystemPrimsTest, ACursorFileBecomesTheCustomCursor) {
  InitFileKinds();
  const std::string path = testing::TempDir() + "tiny_cursor.cur";
  {
    std::ofstream out(path, std::ios::binary);
    out << TinyCursorFile();
  }
  Ok("setmousecursor \"|" + path + "|");
  std::remove(path.c_str());
  // The custom cursor must be handed over before it is chosen by its number, 1; the other way
  // round, the screen would be told to use a cursor not yet made.
  EXPECT_EQ(Join(Log().Lines()), "custom cursor 2x2 hot 1 0\nscreen cursor 1\n");
  // The pixels are expected top row first, though the file stores the bottom row first, and as
  // alpha, red, green, blue. The masked pixel, last here, becomes fully clear.
  EXPECT_EQ(fakes_->desktop.cursor.pixels,
            (std::vector<uint32_t>{0xFF00FF00u, 0xFF000000u, 0xFFFF0000u, 0x00000000u}));
  EXPECT_TRUE(fakes_->desktop.colourCursor);
  EXPECT_EQ(world_->cursorNumber, 1);
}

TEST_F(SystemPrimsTest, AMissingOrDamagedCursorFileLeavesTheCursor) {
  InitFileKinds();
  const std::string path = testing::TempDir() + "damaged.ani";
  {
    std::ofstream out(path, std::ios::binary);
    out << "RIFF\x10\x00\x00\x00" "ACONanih";
  }
  // A number other than the default, so that its survival shows a failed load leaves both the
  // world's record and the screen cursor alone.
  world_->cursorNumber = 22;
  EXPECT_EQ(Run("setmousecursor \"|" + testing::TempDir() + "nothere.cur|"), erImageFile);
  EXPECT_EQ(Run("setmousecursor \"|" + path + "|"), erImageFile);
  std::remove(path.c_str());
  EXPECT_TRUE(Log().Lines().empty());
  EXPECT_EQ(world_->cursorNumber, 22);
}

// --- choosers ---

TEST_F(SystemPrimsTest, ChooserAnswersTheComposedInstructionUnrun) {
  // Both ways of accepting answer the composed text and leave running it to the caller, so the
  // name "ran" must not exist afterwards. Cancelling gives an empty answer, while kChooserNone,
  // where no choice could be offered, is an error.
  fakes_->controls.result = kChooserWriteIt;
  fakes_->controls.text = "make \"ran 1";
  EXPECT_EQ(Eval("chooser \"make"), "make \"ran 1");
  EXPECT_EQ(Eval("name? \"ran"), "false");
  fakes_->controls.result = kChooserDoIt;
  EXPECT_EQ(Eval("(chooser \"forward 10 20)"), "make \"ran 1");
  EXPECT_EQ(Log().Lines().back(), "choose forward with 2");
  // An empty list names no procedure, so the user is first asked to pick one.
  EXPECT_EQ(Eval("chooser []"), "make \"ran 1");
  EXPECT_EQ(Log().Lines().back(), "pick");
  fakes_->controls.result = kChooserCancelled;
  EXPECT_EQ(Eval("chooser \"print"), "");
  fakes_->controls.result = kChooserNone;
  EXPECT_EQ(Run("ignore chooser \"print"), erExpectBadProc);
}

TEST_F(SystemPrimsTest, ColourAndPenChoosersAnswerTheChoice) {
  fakes_->controls.colourAccepted = true;
  fakes_->controls.colour = 0x0000FF;
  EXPECT_NE(Eval("colourchooser \"blue"), "");
  fakes_->controls.result = kChooserDoIt;
  fakes_->controls.text = "7";
  EXPECT_EQ(Eval("linewidthchooser 3"), "7");
  EXPECT_EQ(Log().Lines().back(), "pen 0 3");
  EXPECT_EQ(Eval("fillpatternchooser 6"), "7");
  EXPECT_EQ(Log().Lines().back(), "pen 1 6");
  // Text that is not a number counts as no choice. The text then goes back to "7" before the
  // cancelled case, so that only the cancelling can explain the empty answer.
  fakes_->controls.text = "wide";
  EXPECT_EQ(Eval("linepatternchooser 4"), "");
  fakes_->controls.result = kChooserCancelled;
  fakes_->controls.text = "7";
  EXPECT_EQ(Eval("linewidthchooser 3"), "");
}

}  // namespace
