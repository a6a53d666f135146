// The voice menus of the main window and its pages, heard by the real recogniser fed recorded
// speech: the phrase runs its action as "@voice", or the menu's owner hears "onVoiceCommand";
// page switches install the page's phrases; the computer's speech pauses the menus.
#include <gtest/gtest.h>

#include "screens/logowinvoice.h"
#include "tests/media/voice/VoiceTestSupport.h"
#include "tests/screens/MainWindowFixture.h"
#include "world/media/Speech.h"
#include "world/services/MediaEngines.h"

using namespace voicetest;

namespace {

// Makes the real recogniser with the test's audio.
class tFedRecognition final : public tVoiceRecognition {
 public:
  tSpeechModel model = UsEnglishModel();
  int failures = 0;  // of the audio's first starts
  std::string language;
  // Both pointers are borrowed: Create gives the recogniser, with the audio moved into it, to its
  // caller, so they hold only while the caller keeps it. They stay null when no recogniser could
  // be made.
  tSpeechRecognizer* made = nullptr;
  tFedAudio* audio = nullptr;
  // Set before the recogniser is made, so the wait in SetUp ends even when Create returns null.
  bool asked = false;

  std::unique_ptr<tVoiceMenuRecognizer> Create(const std::string& lang, QObject* receiver,
                                               tVoiceHeardRoutine heard) override {
    asked = true;
    language = lang;
    auto input = std::make_unique<tFedAudio>();
    input->failures = failures;
    // Taken before the move, which leaves input empty. It reaches the audio field only once a
    // recogniser exists to own that audio.
    tFedAudio* fed = input.get();
    std::unique_ptr<tSpeechRecognizer> r =
        tSpeechRecognizer::Create(model, std::move(input), receiver, std::move(heard));
    if (r) audio = fed;
    made = r.get();
    return r;
  }
};

// Its audio starts as soon as it speaks and ends when the test says.
class tSpeakingEngine final : public tSpeechEngine {
 public:
  tSpeechEvents* events = nullptr;
  bool Create(tSpeechEvents& e) override {
    events = &e;
    return true;
  }
  bool Speak(const std::string&) override {
    // Reported from inside Speak, so the speech counts as begun before Speak returns. Nothing here
    // ends it: a test calls events->AudioEnded() itself.
    events->AudioStarted();
    return true;
  }
};

class VoiceMenusTest : public MainWindowTest {
 protected:
  void BeforeWorld() override {
    MainWindowTest::BeforeWorld();
    // Has to be in the slot before the world is built, since the recogniser is asked for soon
    // after the form exists. Install returns the one it displaces, which TearDown puts back.
    recognitionBefore_ = VoiceRecognitionSlot().Install(&recognition_);
    StartupState().voiceMenuEngines[1] = 1;
  }
  void SetUp() override {
    MainWindowTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone; without this check the
    // waits below would run on an unfinished window.
    if (HasFatalFailure()) return;
    // Speech is set up once the form exists.
    ASSERT_TRUE(WaitFor([this] { return recognition_.asked; }));
    // No recogniser is a valid outcome, the one the fixture without a model wants; where there is
    // one, no test feeds speech before its model is loaded.
    if (recognition_.made) {
      ASSERT_TRUE(recognition_.made->WaitLoaded());
    }
  }
  void TearDown() override {
    // The window goes first, while its recogniser's maker is still installed; the slot is restored
    // before recognition_ itself is destroyed.
    MainWindowTest::TearDown();
    StartupState().voiceMenuEngines[1] = 0;
    VoiceRecognitionSlot().Install(recognitionBefore_);
  }

  tFormVoiceMenus& Voice() const { return Form()->VoiceMenus(); }
  // The speech heard, then what it started has run.
  void Hear(const std::vector<int16_t>& speech) {
    // With made null, audio is null too, so this guards the calls below. Being fatal it leaves
    // Hear, but the calling test goes on to its own checks.
    ASSERT_NE(recognition_.made, nullptr);
    recognition_.audio->Feed(speech);
    // Half a second of silence, handed over in five pieces of 100 ms, gives the recogniser the
    // pause that ends the phrase.
    recognition_.audio->Feed(Silence(500));
    // The order matters: until the recogniser has handed over what it heard, there may be no
    // process yet for WaitForProcesses to wait for.
    ASSERT_TRUE(Settle(*recognition_.made));
    WaitForProcesses();
  }
  void InPage(const std::string& page, const std::string& text) {
    InWindow("ask \"" + page + " [" + text + "]");
  }

  tFedRecognition recognition_;
  tVoiceRecognition* recognitionBefore_ = nullptr;
};

TEST_F(VoiceMenusTest, TheWindowsPhraseHeardRunsItsActionAsVoice) {
  EXPECT_EQ(recognition_.language, "english");
  // Each action leaves a different value, so :heard tells which phrase matched: 1 and 3 belong to
  // the neighbours, the list of process and object to the phrase spoken.
  InWindow("setmainvoiceMenu [[go back] [make \"heard 1] [go forward ten meters] [make \"heard "
           "(list processname myname)] [turn left] [make \"heard 3]]");
  EXPECT_EQ(Voice().Phrases(kWindowVoiceMenu),
            (std::vector<std::string>{"go back", "go forward ten meters", "turn left"}));
  // A value no action writes, so the check below cannot pass on something left from before.
  Ok("make \"heard \"none");
  Hear(GoForward());
  EXPECT_EQ(Eval(":heard"), "@voice " + main_->name);
}

TEST_F(VoiceMenusTest, ThePagesPhraseRunsOnThePageWithItsAskList) {
  InWindow("new \"page [name p1]");
  // The pane a becomes the page's pageWho. The action lists pageWho and who after process and
  // object, so "@voice p1 a a" shows that who was a while the action ran.
  InPage("p1", "new \"Pane [name a] setpageWho \"a");
  InWindow("setmainvoiceMenu [[turn left] [make \"heard \"window]]");
  InPage("p1", "setvoiceMenu [[go forward ten meters] [make \"heard (list processname myname "
               "pageWho who)]]");
  Ok("make \"heard \"none");
  Hear(GoForward());
  EXPECT_EQ(Eval(":heard"), "@voice p1 a a");
}

TEST_F(VoiceMenusTest, AnEmptyActionOrSpeechFittingNoPhraseFiresOnVoiceCommand) {
  InWindow("new \"page [name p1]");
  // Both owners get a handler that leads with its own name, so the result tells who was called.
  // word? tells a phrase, a word even with spaces in it, from the empty list that stands for no
  // match.
  InWindow("setevent \"onVoiceCommand [make \"heard (list \"window word? :voiceCommand "
           ":voiceCommand)]");
  InPage("p1", "setevent \"onVoiceCommand [make \"heard (list \"page word? :voiceCommand "
               ":voiceCommand)]");
  const std::vector<int16_t> goForward = GoForward(), something = Something();
  // The cases hold references to the speech, so the two recordings are named locals that outlive
  // the table.
  struct tCase {
    const char* windowMenu;
    const char* pageMenu;
    const std::vector<int16_t>& speech;
    const char* heard;
  } cases[] = {
      // The phrase as the menu writes it, a word.
      {"[|Go Forward Ten Meters| []]", "[]", goForward, "window true Go Forward Ten Meters"},
      {"[]", "[[go forward ten meters] []]", goForward, "page true go forward ten meters"},
      {"[]", "[[go back] [make \"heard 1]]", goForward, "page false []"},
      // Speech outside the phrases, not the phrase it comes nearest.
      {"[]", "[[go back] [make \"heard 1] [go forward ten meters] [make \"heard 2]]", something,
       "page false []"},
      // Only the page hears speech that fits no phrase.
      {"[[go back] [make \"heard 1]]", "[]", goForward, "none"},
      {"[[go forward ten meters] [make \"heard 1]]", "[]", something, "none"},
  };
  for (const tCase& c : cases) {
    // Window and page serve all the cases, so both menus are set each time, if only to [], or
    // phrases of the case before would still be heard.
    InWindow(std::string("setmainvoiceMenu ") + c.windowMenu);
    InPage("p1", std::string("setvoiceMenu ") + c.pageMenu);
    Ok("make \"heard \"none");
    Hear(c.speech);
    EXPECT_EQ(Eval(":heard"), std::string(c.heard)) << c.windowMenu << " " << c.pageMenu;
  }
}

TEST_F(VoiceMenusTest, WithAcceptVoiceMenuOffNothingRuns) {
  InWindow("setmainvoiceMenu [[go forward ten meters] [make \"heard 1]]");
  InWindow("setacceptVoiceMenu \"false");
  Ok("make \"heard \"none");
  Hear(GoForward());
  EXPECT_EQ(Eval(":heard"), "none");
  // The menu is not set again: the same speech now giving 1 shows that switching off kept the
  // phrases.
  InWindow("setacceptVoiceMenu \"true");
  Hear(GoForward());
  EXPECT_EQ(Eval(":heard"), "1");
}

TEST_F(VoiceMenusTest, APageSwitchInstallsThePagesPhrasesAndAPageWithoutAMenuEmptiesThem) {
  InWindow("new \"page [name p1]");
  InPage("p1", "setvoiceMenu [[go forward ten meters] [make \"heard \"p1]]");
  InWindow("new \"page [name p2]");
  EXPECT_TRUE(Voice().Phrases(kPageVoiceMenu).empty());
  // Nothing to hear: the audio stops.
  EXPECT_FALSE(recognition_.audio->Running());
  // The menu of a page not shown leaves the shown page's alone.
  InPage("p1", "setvoiceMenu [[go forward ten meters] [make \"heard \"p1again]]");
  EXPECT_TRUE(Voice().Phrases(kPageVoiceMenu).empty());
  // Showing p1 installs the menu it was given while hidden, hence "p1again" below and not the
  // first menu's "p1".
  InWindow("showpage \"p1");
  EXPECT_EQ(Voice().Phrases(kPageVoiceMenu), (std::vector<std::string>{"go forward ten meters"}));
  EXPECT_TRUE(recognition_.audio->Running());
  Ok("make \"heard \"none");
  Hear(GoForward());
  EXPECT_EQ(Eval(":heard"), "p1again");
}

TEST_F(VoiceMenusTest, APhraseHeardForAMenuReplacedMeanwhileRunsNothing) {
  InWindow("setmainvoiceMenu [[go forward ten meters] [make \"heard 1]]");
  Ok("make \"heard \"none");
  // Fed by hand, because Hear would wait for the result and run the action before the menu could
  // be replaced.
  recognition_.audio->Feed(GoForward());
  recognition_.audio->Feed(Silence(500));
  // Replaced before the form has heard it.
  InWindow("setmainvoiceMenu [[go forward ten meters] [make \"heard 2]]");
  ASSERT_TRUE(Settle(*recognition_.made));
  WaitForProcesses();
  // Both menus hold the same phrase, so "none" rules out two things: the old action (1) and a
  // match by text against the new menu (2).
  EXPECT_EQ(Eval(":heard"), "none");
}

TEST_F(VoiceMenusTest, WhileTheComputerSpeaksTheMenusDoNotListen) {
  tSpeakingEngine engine;
  // Declared after engine, so it is destroyed first and the service is uninstalled while the
  // engine still exists.
  tScopedService<tSpeechEngine> installed(gSpeechEngine, engine);
  StartupState().speechEngines[1] = 1;
  CreateSpeechEngines();
  InWindow("setmainvoiceMenu [[go forward ten meters] [make \"heard 1]]");
  Ok("make \"heard \"none");
  InWindow("say \"hello");
  EXPECT_TRUE(Voice().Paused());
  EXPECT_FALSE(recognition_.audio->Running());
  // The audio is stopped, so Feed drops this speech before the recogniser gets any of it; Settle
  // still returns, as it waits on the recogniser and not on the audio.
  Hear(GoForward());
  EXPECT_EQ(Eval(":heard"), "none");
  engine.events->AudioEnded();
  EXPECT_FALSE(Voice().Paused());
  EXPECT_TRUE(recognition_.audio->Running());
  Hear(GoForward());
  EXPECT_EQ(Eval(":heard"), "1");
  // These settings are global and outlive the test. A fatal failure inside Hear returns from Hear
  // alone, so the reset is still reached.
  StartupState().speechEngines[1] = 0;
  SpeechState().speechEngineKind = 0;
}

class VoiceMenusRetryTest : public VoiceMenusTest {
 protected:
  void BeforeWorld() override {
    // Set before the world exists, because Create copies the number into the audio it makes.
    recognition_.failures = 2;
    VoiceMenusTest::BeforeWorld();
  }
};

TEST_F(VoiceMenusRetryTest, AnAudioStartThatFailsIsTriedAgainEvery200Ms) {
  InWindow("setmainvoiceMenu [[go forward ten meters] [make \"heard 1]]");
  EXPECT_EQ(recognition_.audio->starts, 1);
  EXPECT_TRUE(Voice().Retrying());
  ASSERT_TRUE(WaitFor([this] { return recognition_.audio->Running(); }));
  // The first start fails and leaves one failure, the second fails and leaves none, the third
  // succeeds: three starts in all.
  EXPECT_EQ(recognition_.audio->starts, 3);
  EXPECT_FALSE(Voice().Retrying());
  Ok("make \"heard \"none");
  Hear(GoForward());
  EXPECT_EQ(Eval(":heard"), "1");
}

class VoiceMenusWithoutModelTest : public VoiceMenusTest {
 protected:
  void BeforeWorld() override {
    // Neither path exists, so Create yields no recogniser; SetUp still gets through, since asked
    // is set all the same.
    recognition_.model = {"/nonexistent/en-us", "/nonexistent/cmudict-en-us.dict"};
    VoiceMenusTest::BeforeWorld();
  }
};

TEST_F(VoiceMenusWithoutModelTest, SpeechIsOffSilentlyAndTheMenusStayValues) {
  EXPECT_EQ(Voice().Recognizer(), nullptr);
  InWindow("setmainvoiceMenu [[go forward ten meters] [make \"heard 1]]");
  // The menu reads back as it was set and its phrases are listed, although there is no recogniser
  // to install them in.
  EXPECT_EQ(EvalInWindow("mainvoiceMenu"), "[go forward ten meters] [make \"heard 1]");
  EXPECT_EQ(Voice().Phrases(kWindowVoiceMenu), (std::vector<std::string>{"go forward ten meters"}));
}

}  // namespace
