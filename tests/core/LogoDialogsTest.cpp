/*
 * Tests the dialog layer without opening a window. The first half checks the mapping from a kind
 * byte to buttons and icon, and from buttons to result codes. The rest installs a recording
 * service in the global gDialogServices, which the message and input calls go through, so each
 * request can be inspected and each answer scripted. The last test issues dialogs from a worker
 * while the registered GUI thread waits and shows them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/services/LogoDialogs.h"
#include "core/support/GuiCall.h"

namespace {

struct KindCase {
  uint8_t kind;
  tMsgButtons buttons;
  tDialogIcon icon;
  tMsgButton defaultButton;
  tMsgButton cancelButton;
};

// The low four bits choose the buttons and the high four the icon: 0x24 is set 4 (Yes and No) with
// icon 2 (question). Each half falls back separately when it is not in its table.
TEST(LogoDialogsTest, KindByteSelectsButtonsAndIcon) {
  const KindCase cases[] = {
      {0x00, Btn(mbOK), diNone, mbOK, mbOK},
      {0x24, tMsgButtons(Btn(mbYes) | Btn(mbNo)), diQuestion, mbYes, mbNo},
      {0x30, Btn(mbOK), diExclamation, mbOK, mbOK},
      {0x01, tMsgButtons(Btn(mbOK) | Btn(mbCancel)), diNone, mbOK, mbCancel},
      {0x12, tMsgButtons(Btn(mbAbort) | Btn(mbRetry) | Btn(mbIgnore)), diStop, mbRetry, mbOK},
      {0x43, tMsgButtons(Btn(mbYes) | Btn(mbNo) | Btn(mbCancel)), diInformation, mbYes, mbCancel},
      {0x05, tMsgButtons(Btn(mbRetry) | Btn(mbCancel)), diNone, mbRetry, mbCancel},
      // Sets and icons outside the tables: OK alone, no icon.
      {0x0F, Btn(mbOK), diNone, mbOK, mbOK},
      {0x56, Btn(mbOK), diNone, mbOK, mbOK},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KindButtons(c.kind), c.buttons) << int(c.kind);
    EXPECT_EQ(KindIcon(c.kind), c.icon) << int(c.kind);
    EXPECT_EQ(DefaultButton(c.buttons), c.defaultButton) << int(c.kind);
    EXPECT_EQ(CancelButton(c.buttons), c.cancelButton) << int(c.kind);
  }
}

TEST(LogoDialogsTest, ResultsOfButtons) {
  EXPECT_EQ(ButtonResult(mbYes), 6);
  EXPECT_EQ(ButtonResult(mbNo), 7);
  EXPECT_EQ(ButtonResult(mbOK), 1);
  EXPECT_EQ(ButtonResult(mbEdit), 11);
  EXPECT_EQ(ButtonResult(mbHelp), 0);
  EXPECT_STREQ(ButtonName(mbNoToAll), "NoToAll");
}

TEST(LogoDialogsTest, HeadlessAnswersScriptedOrDefault) {
  tHeadlessDialogs rec;
  gDialogServices.Install(&rec);
  rec.scriptedResults = {mrNo};
  // The single scripted answer is used up here, so the identical call that follows falls back to
  // Yes.
  EXPECT_EQ(MessageDlgLang("Continue?", "Question", 0x24), mrNo);
  EXPECT_EQ(MessageDlgLang("Continue?", "Question", 0x24), mrYes);  // the default button
  ShowMessageLang("hello");
  ASSERT_EQ(rec.messages.size(), 3u);
  EXPECT_EQ(rec.messages[2].caption, ApplicationTitle());
  EXPECT_EQ(rec.messages[2].buttons, Btn(mbOK));
  EXPECT_EQ(rec.messages[0].x, -1);

  std::string value = "old";
  EXPECT_FALSE(InputQueryLang("c", "p", value));  // cancelled: unchanged
  EXPECT_EQ(value, "old");
  // The 300 characters exceed the limit of 255, so an accepted answer arrives cut short.
  rec.scriptedInputs = {{true, std::string(300, 'x')}};
  EXPECT_TRUE(InputQueryLang("c", "p", value));
  EXPECT_EQ(value.size(), 255u);
  // The global must let go of rec before this local object is destroyed.
  gDialogServices.Install(nullptr);
}

// Dialogs that note the thread they are shown on.
class tThreadNotingDialogs : public tHeadlessDialogs {
 public:
  std::vector<std::thread::id> threads;
  void RunMessage(tmessagedlgtype& request) override {
    threads.push_back(std::this_thread::get_id());
    tHeadlessDialogs::RunMessage(request);
  }
  void RunQuery(tquerydlgtype& request) override {
    threads.push_back(std::this_thread::get_id());
    tHeadlessDialogs::RunQuery(request);
  }
};

TEST(LogoDialogsTest, ADialogOfAnotherThreadIsShownOnTheGuiThread) {
  tThreadNotingDialogs rec;
  tScopedService scoped(gDialogServices, rec);
  RegisterGuiThread();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    MessageDlgLang("x", "y", 0);
    std::string v;
    InputQueryLang("a", "b", v);
    // Set before the wake-up, so that the woken thread finds its condition true.
    done = true;
    WakeGuiThread();
  });
  GuiWaitUntil([&] { return done.load(); });
  worker.join();
  UnregisterGuiThread();
  // Both entries must be the waiting thread's id, not the worker's, and in the order of the two
  // calls.
  EXPECT_EQ(rec.threads,
            (std::vector<std::thread::id>{std::this_thread::get_id(), std::this_thread::get_id()}));
  EXPECT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.queries.size(), 1u);
}

}  // namespace
