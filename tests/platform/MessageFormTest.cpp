/*
 * Drives the message and input dialogs without a user. The dialog tests set the langFormShown
 * hook, which receives the form once it is shown, inspects it and clicks a button or sends a key;
 * that ends the modal call, whose answer is then checked. The fixture installs the Qt dialogs in
 * gDialogServices, through which the request functions work, and removes them afterwards. One test
 * asks from a worker thread, and the last two check the size and position arithmetic without
 * showing a form.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <thread>

#include "core/names/LangUI.h"
#include "platform/MessageForm.h"
#include "platform/PlatformLayer.h"
#include "platform/QtGuiCalls.h"
#include "tests/platform/QtTestApp.h"

namespace {

class MessageFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    ResetUIStrings();
    gDialogServices.Install(&QtDialogs());
  }
  void TearDown() override {
    PlatformLayer().langFormShown = nullptr;
    gDialogServices.Install(nullptr);
  }
};

void PressKey(QWidget& w, int key) {
  // sendEvent delivers at once and does not take ownership, so the event can live on the stack and
  // has been handled when this returns.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(&w, &press);
}

// Button() gives null for a button the form does not have. The names come in the order of the
// tMsgButton values, not by position on the form.
std::vector<std::string> ButtonNames(const TMessageForm& form) {
  std::vector<std::string> names;
  for (int b = 0; b < mbButtonCount; ++b)
    if (form.Button(tMsgButton(b))) names.push_back(ButtonName(tMsgButton(b)));
  return names;
}

TEST_F(MessageFormTest, QuestionKindHasYesAndNoAndEscapeAnswersNo) {
  // Set near the end of the hook: a failing ASSERT inside the lambda leaves only the lambda, so
  // this flag shows that the checks were reached.
  bool inspected = false;
  PlatformLayer().langFormShown = [&](TLangForm& shown) {
    auto* form = dynamic_cast<TMessageForm*>(&shown);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(ButtonNames(*form), (std::vector<std::string>{"Yes", "No"}));
    auto* image = form->findChild<QLabel*>("Image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), QSize(32, 32));
    EXPECT_FALSE(image->pixmap().isNull());
    EXPECT_EQ(form->DefaultChoice(), mbYes);
    EXPECT_TRUE(form->Button(mbYes)->isDefault());
    EXPECT_FALSE(form->Button(mbYes)->text().isEmpty());
    auto* message = form->findChild<QLabel*>("Message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QString::fromUtf8("Caf\xC3\xA9?"));
    // The buttons sit below the icon and the text, inside the form.
    EXPECT_GE(form->Button(mbYes)->y(), image->geometry().bottom());
    EXPECT_LE(form->Button(mbNo)->geometry().right(), form->width());
    EXPECT_EQ(form->Button(mbYes)->width(), form->Button(mbNo)->width());
    inspected = true;
    PressKey(shown, Qt::Key_Escape);
  };
  // The text goes in as code page bytes, so 0xE9 reaches the label as é. Escape answers No
  // although Yes is the default button.
  EXPECT_EQ(MessageDlgLang("Caf\xE9?", "Question", 36), mrNo);
  EXPECT_TRUE(inspected);
}

TEST_F(MessageFormTest, QuestionKindAnswersByButtonAndByReturn) {
  PlatformLayer().langFormShown = [](TLangForm& shown) {
    static_cast<TMessageForm&>(shown).Button(mbYes)->click();
  };
  EXPECT_EQ(MessageDlgLang("Sure?", "Question", 36), mrYes);
  PlatformLayer().langFormShown = [](TLangForm& shown) {
    static_cast<TMessageForm&>(shown).Button(mbNo)->click();
  };
  EXPECT_EQ(MessageDlgLang("Sure?", "Question", 36), mrNo);
  // Return presses the default button, which is Yes for this kind.
  PlatformLayer().langFormShown = [](TLangForm& shown) { PressKey(shown, Qt::Key_Return); };
  EXPECT_EQ(MessageDlgLang("Sure?", "Question", 36), mrYes);
}

TEST_F(MessageFormTest, PlainKindHasOkAloneWithoutIcon) {
  PlatformLayer().langFormShown = [](TLangForm& shown) {
    auto& form = static_cast<TMessageForm&>(shown);
    EXPECT_EQ(ButtonNames(form), (std::vector<std::string>{"OK"}));
    EXPECT_EQ(form.findChild<QLabel*>("Image"), nullptr);
    EXPECT_TRUE(form.Button(mbOK)->isDefault());
    form.Button(mbOK)->click();
  };
  EXPECT_EQ(MessageDlgLang("Done", "Note", 0), mrOk);
}

TEST_F(MessageFormTest, HelpDoesNotCloseAndLongTextWraps) {
  static int helpAsked = 0;
  // The initialiser of a static runs once per process, so a repeated run of the test needs this
  // reset. Being static, the variable can be used by the dialogHelp lambda without a capture.
  helpAsked = 0;
  PlatformLayer().dialogHelp = [](int32_t context, const std::string&) { helpAsked = context; };
  const std::string longText(2000, 'w');
  std::string spaced;
  for (int i = 0; i < 300; ++i) spaced += "word ";
  PlatformLayer().langFormShown = [&](TLangForm& shown) {
    auto& form = static_cast<TMessageForm&>(shown);
    // Help calls dialogHelp with the request's context and leaves the form open, so the hook still
    // has to click OK to end the call.
    form.Button(mbHelp)->click();
    EXPECT_TRUE(form.isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    auto* message = form.findChild<QLabel*>("Message");
    // 300 words of five characters make 1500 characters, far more than one line holds; the width
    // is limited to half the screen and the label grows in height instead.
    EXPECT_LE(message->width(), screen.width() / 2);
    EXPECT_GT(message->height(), form.Button(mbOK)->height());
    form.Button(mbOK)->click();
  };
  // The buttons are combined as flags; 42 is the help context that dialogHelp receives, and the
  // two -1 mean that no position is given.
  EXPECT_EQ(
      MessageDlgRequest(spaced, "Help", diInformation, Btn(mbOK) | Btn(mbHelp), 42, -1, -1, ""),
      mrOk);
  EXPECT_EQ(helpAsked, 42);
  // TearDown does not clear this hook, so the test does it itself.
  PlatformLayer().dialogHelp = nullptr;
}

TEST_F(MessageFormTest, LongCaptionWidensTheForm) {
  int shortWidth = 0, longWidth = 0;
  // The first call finds shortWidth still 0 and fills it; the second then fills longWidth.
  PlatformLayer().langFormShown = [&](TLangForm& shown) {
    (shortWidth ? longWidth : shortWidth) = shown.width();
    static_cast<TMessageForm&>(shown).Button(mbOK)->click();
  };
  MessageDlgLang("x", "c", 0);
  MessageDlgLang("x", std::string(120, 'C'), 0);
  EXPECT_GT(longWidth, shortWidth);
  // A loose lower bound: half the width that 120 capitals take in the application font.
  EXPECT_GE(longWidth, QFontMetrics(QApplication::font()).horizontalAdvance(QString(120, 'C')) / 2);
}

QWidget* gMain = nullptr;

// A request that gives its position keeps it; it is not centred over the main window.
TEST_F(MessageFormTest, PlacedRequestsStayWhereTheyArePlaced) {
  QWidget main;
  main.setGeometry(300, 200, 400, 300);
  main.show();
  gMain = &main;
  PlatformLayer().mainLogoWindow = [] { return gMain; };
  QPoint at;
  PlatformLayer().langFormShown = [&](TLangForm& shown) {
    at = shown.pos();
    static_cast<TMessageForm&>(shown).Button(mbOK)->click();
  };
  // The position 5, 6 is used as given, while the -1, -1 of the second request lets the form be
  // centred over the main window.
  EXPECT_EQ(MessageDlgRequest("here", "Placed", diNone, Btn(mbOK), -1, 5, 6, ""), mrOk);
  EXPECT_EQ(at, QPoint(5, 6));
  EXPECT_EQ(MessageDlgRequest("centred", "Centred", diNone, Btn(mbOK), -1, -1, -1, ""), mrOk);
  EXPECT_NE(at, QPoint(5, 6));
  // Reset here because TearDown leaves mainLogoWindow alone, and the window it returns is
  // destroyed when the test ends.
  PlatformLayer().mainLogoWindow = nullptr;
  gMain = nullptr;
}

TEST_F(MessageFormTest, InputCancelLeavesTheValue) {
  PlatformLayer().langFormShown = [](TLangForm& shown) {
    auto& form = static_cast<TInputQueryForm&>(shown);
    EXPECT_EQ(form.edit->text(), QStringLiteral("old"));
    // The old value starts out selected, so that typing replaces it.
    EXPECT_EQ(form.edit->selectedText(), QStringLiteral("old"));
    form.edit->setText(QStringLiteral("changed"));
    form.cancel->click();
  };
  std::string value = "old";
  // The value is written back only when the answer is OK; the text "changed" is dropped with the
  // form.
  EXPECT_FALSE(InputQueryLang("Name", "Your name:", value));
  EXPECT_EQ(value, "old");
  PlatformLayer().langFormShown = [](TLangForm& shown) { PressKey(shown, Qt::Key_Escape); };
  EXPECT_FALSE(InputQueryLang("Name", "Your name:", value));
  EXPECT_EQ(value, "old");
}

TEST_F(MessageFormTest, InputOkAnswersTheEditedTextCut) {
  PlatformLayer().langFormShown = [](TLangForm& shown) {
    auto& form = static_cast<TInputQueryForm&>(shown);
    EXPECT_TRUE(form.ok->isDefault());
    form.edit->setText(QString::fromUtf8("\xC3\xA9") + QString(300, QLatin1Char('x')));
    form.ok->click();
  };
  std::string value = "old";
  EXPECT_TRUE(InputQueryLang("Name", "Your name:", value));
  // The 301 characters are cut to 255 bytes: é becomes the single byte 0xE9, which leaves room for
  // 254 of the 300 letters x.
  EXPECT_EQ(value, "\xE9" + std::string(254, 'x'));
  PlatformLayer().langFormShown = [](TLangForm& shown) {
    auto& form = static_cast<TInputQueryForm&>(shown);
    form.edit->setText(QStringLiteral("typed"));
    PressKey(shown, Qt::Key_Return);
  };
  EXPECT_TRUE(InputQueryLang("Name", "Your name:", value));
  EXPECT_EQ(value, "typed");
}

// A request from another thread runs on the GUI thread while the caller waits.
TEST_F(MessageFormTest, RequestFromAnotherThreadRunsOnTheGuiThread) {
  // Built on the GUI thread before the worker starts, and alive until after the join, because the
  // worker's requests arrive while loop.exec() runs.
  TQtGuiCalls calls(TestApplication());
  const std::thread::id gui = std::this_thread::get_id();
  std::thread::id shownOn;
  PlatformLayer().langFormShown = [&](TLangForm& shown) {
    shownOn = std::this_thread::get_id();
    // The worker asks twice, so this one hook meets both kinds of form and tells them apart by the
    // cast.
    if (auto* form = dynamic_cast<TMessageForm*>(&shown)) {
      form->Button(mbNo)->click();
    } else {
      auto& query = static_cast<TInputQueryForm&>(shown);
      query.edit->setText(QStringLiteral("from GUI"));
      query.ok->click();
    }
  };
  QEventLoop loop;
  int answer = mrNone;
  bool accepted = false;
  std::string value = "before";
  std::thread worker([&] {
    answer = MessageDlgLang("Stop?", "Question", 36);
    accepted = InputQueryLang("Name", "Name:", value);
    // Queued, so that quit runs in the GUI thread's event loop, after both answers have been
    // stored.
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  // The loop has to run before the join: the worker waits for dialogs shown on this thread, and
  // joining first would leave both threads waiting for each other. After the join the results can
  // be read without a lock.
  loop.exec();
  worker.join();
  EXPECT_EQ(answer, mrNo);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(value, "from GUI");
  EXPECT_EQ(shownOn, gui);
}

// The average is an integer division over the 26 capitals and 26 small letters, so the remainder
// is dropped.
TEST(AverageCharSizeTest, DividesTheLettersWidthBy52) {
  TestApplication();
  const QFontMetrics fm(MessageFont());
  const QSize size = AverageCharSize(fm);
  EXPECT_EQ(
      size.width(),
      fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
          52);
  EXPECT_EQ(size.height(), fm.height());
  EXPECT_GT(size.width(), 0);
}

// The form's corner is the control's corner plus half the size difference, then limited to the
// monitor. For the control at 900, 750 that gives 1000, 850, pulled back to 1000 - 200 = 800 and
// 800 - 100 = 700. In the last case (201 - 100) / 2 is cut to 50 and (101 - 50) / 2 to 25.
TEST(CentredPositionTest, CentresAndClampsToTheMonitor) {
  const QRect monitor(0, 0, 1000, 800);
  EXPECT_EQ(CentredPosition(monitor, QRect(100, 100, 400, 300), QSize(200, 100)), QPoint(200, 200));
  // Past the right and bottom edges: pulled back inside.
  EXPECT_EQ(CentredPosition(monitor, QRect(900, 750, 400, 300), QSize(200, 100)), QPoint(800, 700));
  // Left of the monitor: its left edge.
  EXPECT_EQ(CentredPosition(monitor, QRect(-500, -500, 100, 100), QSize(200, 100)), QPoint(0, 0));
  // Odd differences round toward zero.
  EXPECT_EQ(CentredPosition(monitor, QRect(0, 0, 201, 101), QSize(100, 50)), QPoint(50, 25));
}

}  // namespace
