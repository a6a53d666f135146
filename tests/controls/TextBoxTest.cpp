// Text boxes on real widgets, offscreen: the editing box among several boxes, keys in edit
// mode, one-line boxes with Enter and a paste of several lines, the frame's zones, growing and
// what stops it, selections read back across breaks, the rendered picture (transparent and
// opaque), and the rich text's round trip of every control word it writes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextDocument>

#include "controls/LogoText.h"
#include "controls/RichText.h"
#include "controls/TextAttributes.h"
#include "tests/screens/ControlTestSupport.h"

namespace {

// Fixture that makes boxes through Logo commands and hands out the widget behind them, so one test
// can mix commands with real key and mouse events and then check both the widget and what Logo
// prints.
class TextBoxTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so it has to be asked
    // for here before the interpreter is used.
    if (HasFatalFailure()) return;
    // Held until SetUp returns, so the class is registered under the interpreter lock.
    tInterpreterLockGuard lock;
    RegisterTextBoxClass();
  }
  void TearDown() override {
    // The base teardown starts only once the list of threads has been seen empty, so no Logo
    // thread is still listed when the fixture is taken down.
    TQtGuiCalls::WaitUntil([] { return AllThreads().Count() == 0; });
    ControlsTest::TearDown();
  }
  // Whatever is in more goes into the box's property list after the name and place, for example
  // "editing true oneLine true". Returns null after recording a failure, so callers check the
  // result before using it.
  tlogotext* MakeBox(const std::string& name, const std::string& more = std::string()) {
    Ok("new \"textbox [name " + name + " myPlace p1 " + more + "]");
    // The cast gives null for an object of another class too, so one test covers both a missing
    // object and a wrong one.
    auto* params = dynamic_cast<tLogoTextParams*>(ParamsOf(Obj(name)));
    if (!params) {
      // ADD_FAILURE rather than a fatal assertion, because those contain a plain return and cannot
      // be used in a function that returns a value.
      ADD_FAILURE() << "no box " << name;
      return nullptr;
    }
    Ok("ask \"" + name + " [showme]");
    return params->Box();
  }
};

TEST_F(TextBoxTest, ASecondBoxEditingEndsTheFirstUnlessItStaysEditing) {
  tlogotext* a = MakeBox("a", "editing true");
  tlogotext* b = MakeBox("b");
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->Editing());
  EXPECT_EQ(tlogotext::EditingBox(), a);
  // Setting b to editing must both end a's editing and move the shared EditingBox pointer to b.
  Ok("ask \"b [setediting \"true]");
  EXPECT_FALSE(a->Editing());
  EXPECT_TRUE(b->Editing());
  EXPECT_EQ(tlogotext::EditingBox(), b);
  // One that stays editing is not ended by another.
  Ok("ask \"b [setstayEditing \"true]");
  // Now a starts while b is protected, so the two edit at once, which the page switch below needs
  // in order to tell them apart.
  Ok("ask \"a [setediting \"true]");
  EXPECT_TRUE(a->Editing());
  EXPECT_TRUE(b->Editing());
  // Nor by a page switch, which ends the other.
  tlogotext::EndTextEditing(nullptr);
  EXPECT_FALSE(a->Editing());
  EXPECT_TRUE(b->Editing());
}

TEST_F(TextBoxTest, EscapeEndsEditingUnlessTheBoxStaysEditing) {
  tlogotext* a = MakeBox("a", "editing true");
  ASSERT_NE(a, nullptr);
  Ok("ask \"a [setstayEditing \"true]");
  // Both keys that leave edit mode are tried while the box is told to stay in it; neither may have
  // an effect.
  QTest::keyClick(a, Qt::Key_Escape);
  QTest::keyClick(a, Qt::Key_F12);
  EXPECT_TRUE(a->Editing());
  Ok("ask \"a [setstayEditing \"false]");
  // With stayEditing off the same key works, and the Logo property must agree with the widget's
  // own state.
  QTest::keyClick(a, Qt::Key_F12);
  EXPECT_FALSE(a->Editing());
  EXPECT_EQ(Print("ask \"a [editing]"), "false");
}

TEST_F(TextBoxTest, KeysToggleBoldItalicAndUnderline) {
  tlogotext* a = MakeBox("a", "editing true");
  ASSERT_NE(a, nullptr);
  QTest::keyClicks(a, "ab");
  // Nothing is selected, so the toggle applies to what is typed next and leaves "ab" as it was.
  QTest::keyClick(a, Qt::Key_B, Qt::ControlModifier);
  // Tab acts as the italic key here: c comes out italic, and the value "abcd" shows that no tab
  // character was inserted.
  QTest::keyClick(a, Qt::Key_Tab);
  QTest::keyClicks(a, "c");
  QTest::keyClick(a, Qt::Key_U, Qt::ControlModifier);
  QTest::keyClicks(a, "d");
  EXPECT_EQ(Print("ask \"a [value]"), "abcd");
  // A cursor without a selection reports the format of the character before it, so position 3
  // reads c, 4 reads d and 2 reads b.
  QTextCursor c(a->document());
  c.setPosition(3);  // after c
  EXPECT_TRUE(c.charFormat().fontWeight() >= QFont::Bold);
  EXPECT_TRUE(c.charFormat().fontItalic());
  EXPECT_FALSE(c.charFormat().fontUnderline());
  c.setPosition(4);
  EXPECT_TRUE(c.charFormat().fontUnderline());
  c.setPosition(2);
  EXPECT_FALSE(c.charFormat().fontWeight() >= QFont::Bold);
}

TEST_F(TextBoxTest, AOneLineBoxSwallowsEnterAndPastesOnlyTheFirstLine) {
  tlogotext* a = MakeBox("a", "editing true oneLine true");
  ASSERT_NE(a, nullptr);
  QTest::keyClicks(a, "x");
  // Were Enter to insert a break, the value read below would hold it between x and y.
  QTest::keyClick(a, Qt::Key_Return);
  QTest::keyClicks(a, "y");
  EXPECT_EQ(Print("ask \"a [value]"), "xy");
  // Mixes both kinds of line end. The paste must stop at the first one, the CR LF, so just "one"
  // is added to "xy".
  const QString three = QStringLiteral("one\r\ntwo\nthree");
  QApplication::clipboard()->setText(three);
  QTest::keyClick(a, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Print("ask \"a [value]"), "xyone");
  // The clipboard keeps what it held.
  EXPECT_EQ(QApplication::clipboard()->text(), three);
  // Made one-line, a box keeps its first line only.
  ASSERT_NE(MakeBox("b"), nullptr);
  // The order matters: the value goes in while the box still takes several lines, so it is
  // setoneLine that has to cut "second" away.
  Ok("ask \"b [setvalue (word \"first char 13 char 10 \"second) setoneLine \"true]");
  EXPECT_EQ(Print("ask \"b [value]"), "first");
}

TEST(TextBoxFrame, ZonesOfA200By100Box) {
  // The frame is 3 pixels; the corners are 15 by 15 squares of the box.
  struct {
    // A point in the box's own coordinates, 0 to 199 across and 0 to 99 down, so x 200 is the
    // first one outside.
    int x, y;
    bool oneLine, frozen;
    // Zones are bits: a corner is two sides combined. The right corner begins at 200 - 15 = 185,
    // so (185, 1) is right and top while (184, 1) is top alone.
    uint8_t zone;
  } cases[] = {
      {1, 1, false, false, kZoneLeft | kZoneTop},
      {198, 1, false, false, kZoneRight | kZoneTop},
      {1, 98, false, false, kZoneLeft | kZoneBottom},
      {198, 98, false, false, kZoneRight | kZoneBottom},
      {185, 1, false, false, kZoneRight | kZoneTop},
      {184, 1, false, false, kZoneTop},
      {1, 50, false, false, kZoneLeft},
      {199, 50, false, false, kZoneRight},
      {100, 0, false, false, kZoneTop},
      {100, 99, false, false, kZoneBottom},
      {100, 50, false, false, kZoneNone},   // the client area
      {200, 50, false, false, kZoneNone},   // outside
      {1, 1, true, false, kZoneLeft},       // one-line: only widened or narrowed
      {100, 0, true, false, kZoneNone},
      {199, 98, true, false, kZoneRight},
      {1, 1, false, true, kZoneNone},       // frozen: no resizing
      {199, 50, false, true, kZoneNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextBoxFrameZone(200, 100, 3, c.x, c.y, c.oneLine, c.frozen), c.zone)
        << c.x << "," << c.y << (c.oneLine ? " one-line" : "") << (c.frozen ? " frozen" : "");
}

TEST_F(TextBoxTest, TheFrameResizesTheBoxUnlessItIsFrozen) {
  tlogotext* a = MakeBox("a", "editing true size [200 100]");
  ASSERT_NE(a, nullptr);
  // Two pixels in from the right and bottom edges, which is inside the 3 pixel frame and in the
  // corner that changes both width and height.
  const QPoint corner(a->width() - 2, a->height() - 2);
  QTest::mousePress(a, Qt::LeftButton, {}, corner);
  // A move changes no button itself, hence NoButton, but the left one is listed as held, which
  // makes this a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(corner + QPoint(20, 10)),
                   QPointF(a->mapToGlobal(corner + QPoint(20, 10))), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers at once and does not take ownership, so an event on the stack is fine.
  QCoreApplication::sendEvent(a, &move);
  QTest::mouseRelease(a, Qt::LeftButton, {}, corner + QPoint(20, 10));
  // The drag of 20 across and 10 down is added to the size: 200 + 20 and 100 + 10.
  EXPECT_EQ(Print("ask \"a [size]"), "220 110");
  Ok("ask \"a [freezeme]");
  // The corner is worked out again because the box has grown; the old point would now lie in the
  // client area and prove nothing about the frame.
  QTest::mousePress(a, Qt::LeftButton, {}, QPoint(a->width() - 2, a->height() - 2));
  QMouseEvent again(QEvent::MouseMove, QPointF(a->width() + 30, a->height() + 30),
                    QPointF(a->mapToGlobal(QPoint(a->width() + 30, a->height() + 30))),
                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(a, &again);
  QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(a->width() + 30, a->height() + 30));
  // The same kind of drag, 32 pixels outwards each way, must leave the frozen box at the size it
  // reached before.
  EXPECT_EQ(Print("ask \"a [size]"), "220 110");
}

TEST_F(TextBoxTest, GrowingFollowsTheTextAndStopsWhereItMust) {
  // Six lines of one letter, far more than a client area 20 pixels high can show.
  const std::string many = "(word \"a char 10 \"b char 10 \"c char 10 \"d char 10 \"e char 10 \"f)";
  tlogotext* a = MakeBox("a", "editing true size [100 20]");
  ASSERT_NE(a, nullptr);
  Ok("ask \"a [setvalue " + many + "]");
  const int grown = a->ClientRect().height();
  // The exact height depends on the font, so the test asks just for more than three times the 20
  // it started with.
  EXPECT_GT(grown, 60);
  // Without growWithValue, or frozen: the height stays.
  tlogotext* b = MakeBox("b", "editing true size [100 20] growWithValue false");
  Ok("ask \"b [setvalue " + many + "]");
  EXPECT_EQ(b->ClientRect().height(), 20);
  tlogotext* c = MakeBox("c", "editing true size [100 20]");
  // Commands run from left to right, so the box is frozen before its value arrives; the other way
  // round it would have grown already.
  Ok("ask \"c [freezeme setvalue " + many + "]");
  EXPECT_EQ(c->ClientRect().height(), 20);
  // Near the bottom of its place (300 high) it stops at the edge.
  tlogotext* d = MakeBox("d", "editing true size [100 20] aPos [10 260]");
  Ok("ask \"d [setvalue " + many + "]");
  // Measured with the frame, unlike the client heights above, because it is the outer edge that
  // meets the edge of the place.
  EXPECT_EQ(d->y() + d->height(), controltest::kPlaceHeight);
}

TEST_F(TextBoxTest, SelectionsReadBackAcrossBreaks) {
  tlogotext* a = MakeBox("a");
  ASSERT_NE(a, nullptr);
  // a b CR LF c d CR LF CR LF e: 11 positions.
  Ok("ask \"a [setvalue (word \"ab char 13 char 10 \"cd char 10 char 13 \"e)]");
  // The lone char 10 and the lone char 13 each become a whole break of two positions: 2 + 2 + 2 +
  // 2 + 2 + 1 = 11.
  EXPECT_EQ(Print("ask \"a [count value]"), "11");
  struct {
    // Start and length, not start and end: [1 4] covers b, CR, LF and c. A length past the end is
    // cut, so [10 5] reads back as 10 1, with e alone left to select.
    const char* set;
    const char* got;
  } cases[] = {
      {"[0 0]", "0 0"}, {"[1 4]", "1 4"}, {"[4 2]", "4 2"}, {"[2 2]", "2 2"}, {"[6 4]", "6 4"},
      {"[2 9]", "2 9"}, {"[10 5]", "10 1"}, {"[11 0]", "11 0"}, {"[0 99]", "0 11"},
      // Inside a break the start goes to the next line.
      {"[3 1]", "4 1"}, {"[9 1]", "10 1"},
  };
  for (const auto& c : cases) {
    Ok(std::string("ask \"a [setselection ") + c.set + "]");
    // Position 3 lies between CR and LF, so [3 1] starts at 4 instead, and the length of 1 is kept
    // and counted from there.
    EXPECT_EQ(Print("ask \"a [selection]"), c.got) << c.set;
  }
  Ok("ask \"a [setselection [1 4]]");
  // The selected text counts a break as two characters as well: b, CR, LF, c.
  EXPECT_EQ(Print("ask \"a [count selectedText]"), "4");
}

TEST(TextBoxRender, ATransparentBoxKeepsOnlyItsLettersAnOpaqueOneItsColour) {
  // Fonts and text layout in Qt need an application object, and this test has no fixture to create
  // one.
  TestApplication();
  QTextDocument doc;
  doc.setDocumentMargin(1);
  QFont font(QStringLiteral("DejaVu Sans"));
  // A size in pixels does not vary with the screen's resolution, which keeps the counts below
  // comparable between machines.
  font.setPixelSize(24);
  doc.setDefaultFont(font);
  doc.setPlainText(QStringLiteral("WWW"));
  // Both calls get the same yellow, so the transparent picture also shows that the colour is left
  // out when the last argument is true.
  const QImage transparent = RenderDocument(doc, QSize(80, 40), Qt::yellow, true);
  const QImage opaque = RenderDocument(doc, QSize(80, 40), Qt::yellow, false);
  ASSERT_EQ(transparent.size(), QSize(80, 40));
  // Saves the pictures for looking at when the variable names a folder; the checks do not depend
  // on it.
  if (const char* dir = std::getenv("LOGO_SCREENSHOTS")) {
    transparent.save(QString::fromLocal8Bit(dir) + "/textbox-transparent.png");
    opaque.save(QString::fromLocal8Bit(dir) + "/textbox-opaque.png");
  }
  // Each picture has 80 * 40 = 3200 pixels, and each pixel adds to one counter of its pair:
  // letters or clear, yellow or other.
  int letters = 0, clear = 0, yellow = 0, other = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) {
      const QRgb t = transparent.pixel(x, y);
      if (qAlpha(t) == 0) {
        ++clear;
      } else {
        ++letters;
        // Letters without smoothing: black, nothing between.
        EXPECT_EQ(t & 0xFFFFFF, 0u) << x << "," << y;
      }
      const QRgb o = opaque.pixel(x, y);
      (qRed(o) == 255 && qGreen(o) == 255 && qBlue(o) == 0 ? yellow : other)++;
    }
  // Loose lower bounds, since the number of pixels in the letters depends on the font that is
  // found.
  EXPECT_GT(letters, 50);
  EXPECT_GT(clear, 1500);
  // The opaque box: its colour everywhere but at the letters.
  EXPECT_GT(yellow, 1500);
  EXPECT_GT(other, 50);
  EXPECT_EQ(qAlpha(opaque.pixel(79, 39)), 255);
  // The corner is no letter in either.
  EXPECT_EQ(qAlpha(transparent.pixel(79, 39)), 0);
  // The document itself is not changed by the render.
  EXPECT_EQ(doc.toPlainText(), QStringLiteral("WWW"));
}

TEST(RichTextModel, EveryControlWordWrittenReadsBack) {
  TestApplication();
  tRichDocument doc;
  doc.fonts = {{QStringLiteral("Arial"), 0}, {QStringLiteral("Times New Roman"), 238},
               {QStringLiteral("Caf\u00e9 {x};y\\"), 2}};
  doc.colours = {0, 0xFF0000, 0x00FF7F};
  // The comparison further down goes by index, so the document must hold just the paragraphs added
  // here.
  doc.paragraphs.clear();
  tRichParagraph p1;
  p1.align = kAlignCentreText;
  // One run is changed and copied in again and again, so a field keeps its value until reset: font
  // 1 also holds for "strike", and the size for the run after it.
  tRichRun r;
  r.text = QStringLiteral("plain ");
  p1.runs.push_back(r);
  r.bold = true, r.text = QStringLiteral("bold");
  p1.runs.push_back(r);
  r.bold = false, r.italic = true, r.text = QStringLiteral("italic");
  p1.runs.push_back(r);
  r.italic = false, r.underline = true, r.font = 1, r.text = QStringLiteral("under");
  p1.runs.push_back(r);
  // Sizes are in half points, so 36 is 18 points and is written as \fs36.
  r.underline = false, r.strike = true, r.halfPoints = 36, r.text = QStringLiteral("strike");
  p1.runs.push_back(r);
  r.strike = false, r.colour = 2, r.font = 2,
  r.text = QStringLiteral("\u010d\u00e9 {\\} \ttab\u2028line");
  p1.runs.push_back(r);
  doc.paragraphs.push_back(p1);
  for (tRichAlign a : {kAlignLeftText, kAlignRightText, kAlignJustifyText}) {
    tRichParagraph p;
    p.align = a;
    tRichRun t;
    t.text = QStringLiteral("aligned");
    p.runs.push_back(t);
    doc.paragraphs.push_back(p);
  }
  doc.paragraphs.emplace_back();  // an empty last paragraph

  const std::string written = WriteRtf(doc);
  for (const char* word : {"\\rtf1", "\\fonttbl", "\\colortbl", "\\b", "\\i", "\\ul", "\\strike",
                           "\\fs36", "\\f1", "\\cf2", "\\par", "\\qc", "\\ql", "\\qr", "\\qj",
                           "\\u269?", "\\'e9", "\\tab", "\\line", "\\fcharset238"})
    EXPECT_NE(written.find(word), std::string::npos) << word;
  tRichDocument read;
  std::string error;
  ASSERT_TRUE(ReadRtf(written, read, error)) << error;
  // Fatal, as the loops index both documents by the original's sizes.
  ASSERT_EQ(read.paragraphs.size(), doc.paragraphs.size());
  for (size_t i = 0; i < doc.paragraphs.size(); ++i) {
    EXPECT_EQ(read.paragraphs[i].align, doc.paragraphs[i].align) << i;
    ASSERT_EQ(read.paragraphs[i].runs.size(), doc.paragraphs[i].runs.size()) << i;
    for (size_t k = 0; k < doc.paragraphs[i].runs.size(); ++k) {
      const tRichRun& a = read.paragraphs[i].runs[k];
      const tRichRun& b = doc.paragraphs[i].runs[k];
      EXPECT_EQ(a.text, b.text) << i << "/" << k;
      // Text and format are compared run by run, so neighbouring runs merged or split on reading
      // would fail the count above.
      EXPECT_TRUE(a.SameFormat(b)) << i << "/" << k;
    }
  }
  ASSERT_EQ(read.fonts.size(), 3u);
  EXPECT_EQ(read.fonts[1].name, QStringLiteral("Times New Roman"));
  EXPECT_EQ(read.fonts[1].charset, 238);
  EXPECT_EQ(read.fonts[2].name, QStringLiteral("Caf\u00e9 {x}?y\\"));
  EXPECT_EQ(read.colours, doc.colours);

  // Through a document and back: the alignments, styles and charsets stay.
  QTextDocument qdoc;
  // QTextDocument has its own model, so this second trip looks for the control words rather than
  // comparing runs.
  RichToDocument(read, qdoc);
  const std::string again = WriteRtf(DocumentToRich(qdoc));
  for (const char* word : {"\\qc", "\\qr", "\\qj", "\\b", "\\i", "\\ul", "\\strike",
                           "\\fs36", "\\fcharset238", "\\u269?", "\\line"})
    EXPECT_NE(again.find(word), std::string::npos) << word;
}

TEST(RichTextModel, BadRichTextIsRefusedAndObjectsNeverOpen) {
  tRichDocument doc;
  std::string error;
  EXPECT_FALSE(ReadRtf("plain", doc, error));
  // The braces balance, so it is the depth of 300 that gets the text refused, as the error
  // confirms.
  EXPECT_FALSE(ReadRtf("{\\rtf1 " + std::string(300, '{') + "x" + std::string(300, '}') + "}",
                       doc, error));
  EXPECT_EQ(error, "groups nested too deeply");
  // The letters alone reach kRtfMaxBytes; the header and closing brace take the whole over it.
  EXPECT_FALSE(ReadRtf("{\\rtf1 " + std::string(kRtfMaxBytes, 'a') + "}", doc, error));
  std::string many = "{\\rtf1 ";
  // Less than or equal, so one \par more than the limit is written.
  for (size_t i = 0; i <= kRtfMaxParagraphs; ++i) many += "\\par ";
  EXPECT_FALSE(ReadRtf(many + "}", doc, error));
  EXPECT_EQ(error, "rich text with too many paragraphs or runs");
  // A picture of no kind of ours is left out, an object kept as it stands (it shows nothing
  // without a result), field instructions skipped; a field shows its result.
  ASSERT_TRUE(ReadRtf("{\\rtf1 a{\\pict\\bin3 {{{ b}{\\object\\objdata 0101}"
                      "{\\field{\\*\\fldinst INCLUDEPICTURE x}{\\fldrslt shown}}{\\*\\other no} c}",
                      doc, error));
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  QString text;
  for (const tRichRun& r : doc.paragraphs[0].runs) text += r.text;
  // \bin3 makes the three braces after it raw data, not groups, so the picture ends at the brace
  // after b. What is left is a, U+FFFC standing for the object, the field's result, and c; the
  // group marked \* with an unknown word is skipped.
  EXPECT_EQ(text, QStringLiteral("a\uFFFCshown c"));
  ASSERT_EQ(doc.embeds.size(), 1u);
  // The object's source is kept character for character, braces included, so it can be told apart
  // from a picture that was merely dropped.
  EXPECT_EQ(doc.embeds[0].rtf, "{\\object\\objdata 0101}");
  EXPECT_EQ(doc.embeds[0].picture.kind, tRichPictureKind::kNone);
}

}  // namespace

namespace {

TEST_F(TextBoxTest, ARecordWritesWhatIsNotValidAsEmptyLists) {
  // Declared first and so destroyed last: the holders below release their lists while the lock is
  // still held.
  tInterpreterLockGuard lock;
  struct {
    uint16_t valid;
    uint8_t style;
    const char* list;
  } cases[] = {
      {kValidBold, kStyleBold, "[[] [[] 700 [] 0 0 []]]"},
      {kValidItalic, kStyleItalic, "[[] [[] [] 49 0 0 []]]"},
      {kValidUnderline | kValidStrike, kStyleStrike, "[[] [[] [] 12 0 0 []]]"},
      {kValidFace | kValidSize | kValidCharset, 0, "[[Times New Roman] [9 [] [] 0 0 238]]"},
  };
  for (const auto& c : cases) {
    // Name, size and charset are the same in each case, so the valid bits alone decide what
    // appears. With just kValidBold the list has the weight 700, while the size of 9 is written as
    // an empty list.
    tmytextattributes r;
    r.name = "Times New Roman";
    r.size = 9;
    r.charset = 238;
    r.valid = c.valid;
    r.style = c.style;
    tRefHolder list(FontListFromRecord(r));
    EXPECT_EQ(list.get()->DisplayText(true), c.list) << c.valid;
  }
  // Every part written, the style's mixed bits never.
  tmytextattributes r;
  r.name = "Arial";
  r.size = 12;
  r.style = kStyleBold | kStyleItalic;
  // This writer does not go by the valid bits, which are not set here: size 12, weight 700 for
  // bold, 1 for italic, and zeros for the rest.
  tRefHolder all(FontListFromAttributes(r));
  EXPECT_EQ(all.get()->DisplayText(true), "[[Arial] [12 700 1 0 0 0]]");
}

TEST_F(TextBoxTest, TheBoxReadsItsSelectionsAttributesMixedOrNot) {
  tlogotext* a = MakeBox("a", "value abc");
  ASSERT_NE(a, nullptr);
  // Formats a alone, then selects all three letters, so the selection spans two formats. The font
  // list stops after italic.
  Ok("ask \"a [setselection [0 1] setfont_text [[Courier] [20 700 1]] setselection [0 3]]");
  const tmytextattributes r = ReadTextAttributes(a->textCursor());
  // A cleared bit means mixed: a has the new face, size, weight and slant, b and c do not.
  // Underline and charset are the same throughout, so their bits stay set.
  EXPECT_FALSE(r.valid & kValidFace);
  EXPECT_FALSE(r.valid & kValidSize);
  EXPECT_FALSE(r.valid & kValidBold);
  EXPECT_FALSE(r.valid & kValidItalic);
  EXPECT_TRUE(r.valid & kValidUnderline);
  EXPECT_TRUE(r.valid & kValidCharset);
}

}  // namespace
