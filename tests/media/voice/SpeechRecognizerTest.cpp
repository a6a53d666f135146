// The recogniser alone: PocketSphinx with the US English model hears recorded speech through
// the audio seam; what it hears comes back on the GUI thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include "media/voice/VoiceMenus.h"
#include "platform/QtGuiCalls.h"
#include "tests/media/voice/VoiceTestSupport.h"
#include "tests/screens/ScreenTestSupport.h"

using namespace voicetest;

namespace {

class SpeechRecognizerTest : public ::testing::Test {
 protected:
  // What the recogniser hears comes to this thread through the GUI call queue.
  void SetUp() override { calls_ = std::make_unique<TQtGuiCalls>(TestApp()); }

  // A recogniser of the model, listening, with what it hears noted.
  bool Make(const tSpeechModel& model = UsEnglishModel()) {
    auto input = std::make_unique<tFedAudio>();
    audio_ = input.get();
    recognizer_ = tSpeechRecognizer::Create(model, std::move(input), &receiver_,
                                            [this](const tVoiceHeard& h) { heard_.push_back(h); });
    return recognizer_ != nullptr;
  }
  void Hear(const std::vector<int16_t>& speech) {
    audio_->Feed(speech);
    audio_->Feed(Silence(500));
    ASSERT_TRUE(Settle(*recognizer_));
  }
  std::string Heard() const {
    std::string text;
    for (const tVoiceHeard& h : heard_)
      text += std::to_string(h.menu) + ":" + std::to_string(h.serial) + ":" +
              std::to_string(h.number) + " ";
    return text;
  }

  std::unique_ptr<TQtGuiCalls> calls_;  // goes last, after the recogniser
  QObject receiver_;
  tFedAudio* audio_ = nullptr;
  std::unique_ptr<tSpeechRecognizer> recognizer_;
  std::vector<tVoiceHeard> heard_;
};

TEST_F(SpeechRecognizerTest, ThePhraseSpokenIsHeardByItsNumberInItsMenu) {
  ASSERT_TRUE(Make());
  ASSERT_TRUE(recognizer_->WaitLoaded());
  recognizer_->SetPhrases(kWindowVoiceMenu, 7, {"go back", "Go Forward Ten Meters", "turn left"});
  ASSERT_TRUE(recognizer_->Activate());
  Hear(GoForward());
  EXPECT_EQ(Heard(), "10:7:2 ");
}

TEST_F(SpeechRecognizerTest, OfBothMenusTheOneWithTheSpokenPhraseHearsIt) {
  ASSERT_TRUE(Make());
  ASSERT_TRUE(recognizer_->Activate());
  recognizer_->SetPhrases(kWindowVoiceMenu, 1, {"turn left"});
  recognizer_->SetPhrases(kPageVoiceMenu, 2, {"go home", "go forward ten meters"});
  Hear(GoForward());
  recognizer_->SetPhrases(kWindowVoiceMenu, 3, {"go forward ten meters"});
  recognizer_->SetPhrases(kPageVoiceMenu, 4, {"turn left"});
  Hear(GoForward());
  EXPECT_EQ(Heard(), "11:2:2 10:3:1 ");
}

TEST_F(SpeechRecognizerTest, APhraseWithAWordOutsideTheDictionaryIsLeftOutKeepingTheNumbers) {
  ASSERT_TRUE(Make());
  ASSERT_TRUE(recognizer_->Activate());
  // Grammar text pasted from these would make "|" an alternative and ";" a rule's end.
  recognizer_->SetPhrases(kWindowVoiceMenu, 5,
                          {"stop | go forward ten meters", "go forward ten meters;",
                           "go forward ten xyzzy", "go forward ten meters"});
  Hear(GoForward());
  EXPECT_EQ(Heard(), "10:5:4 ");
}

TEST_F(SpeechRecognizerTest, SpeechThatFitsNoPhraseIsThePagesNumberZero) {
  ASSERT_TRUE(Make());
  ASSERT_TRUE(recognizer_->Activate());
  recognizer_->SetPhrases(kWindowVoiceMenu, 1, {"go back"});
  Hear(GoForward());
  // The window's menu alone hears nothing of it.
  EXPECT_EQ(Heard(), "");
  recognizer_->SetPhrases(kPageVoiceMenu, 2, {"go back"});
  Hear(GoForward());
  EXPECT_EQ(Heard(), "11:2:0 ");
}

TEST_F(SpeechRecognizerTest, SpeechOutsideThePhrasesIsAFalseRecognitionNotTheNearestPhrase) {
  ASSERT_TRUE(Make());
  ASSERT_TRUE(recognizer_->Activate());
  // Each of these fits some path of the grammar; none is a phrase of it.
  const std::vector<std::string> phrases = {"go back", "turn left", "go forward ten meters"};
  recognizer_->SetPhrases(kWindowVoiceMenu, 1, phrases);
  Hear(Something());
  Hear(Numbers());
  EXPECT_EQ(Heard(), "");
  recognizer_->SetPhrases(kPageVoiceMenu, 2, phrases);
  Hear(Something());
  Hear(Numbers());
  // The phrase spoken is still heard as itself.
  Hear(GoForward());
  EXPECT_EQ(Heard(), "11:2:0 11:2:0 10:1:3 ");
}

TEST_F(SpeechRecognizerTest, SilenceAndAStoppedOrEmptyRecogniserHearNothing) {
  ASSERT_TRUE(Make());
  recognizer_->SetPhrases(kPageVoiceMenu, 1, {"go forward ten meters"});
  ASSERT_TRUE(recognizer_->Activate());
  Hear(Silence(3000));
  recognizer_->Deactivate();
  EXPECT_FALSE(audio_->Running());
  Hear(GoForward());
  // No phrases: nothing to hear, not even speech that fits none.
  ASSERT_TRUE(recognizer_->Activate());
  recognizer_->SetPhrases(kPageVoiceMenu, 2, {});
  Hear(GoForward());
  EXPECT_EQ(Heard(), "");
  recognizer_->SetPhrases(kPageVoiceMenu, 3, {"go forward ten meters"});
  Hear(GoForward());
  EXPECT_EQ(Heard(), "11:3:1 ");
}

TEST_F(SpeechRecognizerTest, WithoutTheModelsFilesThereIsNoRecogniser) {
  const tSpeechModel model = UsEnglishModel();
  EXPECT_FALSE(Make({"/nonexistent/en-us", model.dictionary}));
  EXPECT_FALSE(Make({model.acousticModel, "/nonexistent/cmudict-en-us.dict"}));
}

TEST_F(SpeechRecognizerTest, TheProgramsRecognitionHasNoModelForOtherLanguages) {
  InstallVoiceMenus();
  QObject receiver;
  EXPECT_EQ(VoiceRecognition().Create("czech", &receiver, [](const tVoiceHeard&) {}), nullptr);
  VoiceRecognitionSlot().Install(nullptr);
}

}  // namespace
