// The speech engine on the real espeak-ng, speaking into a memory output.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "media/AudioOutput.h"
#include "media/EspeakEngine.h"
#include "platform/CodePage.h"
#include "tests/media/MediaTestSupport.h"

namespace {

using mediatest::Rms;

// The counters are atomic, so the counts hold whichever thread the engine raises its events from.
class tCountingEvents final : public tSpeechEvents {
 public:
  void AudioStarted() override { ++started; }
  void AudioEnded() override { ++ended; }
  std::atomic<int> started{0}, ended{0};
};

// Where the mix sounds: the first and last frames above about -50 dB.
struct tSpan {
  // Both are -1 until a loud sample is met, and that sample sets them together, so testing first
  // alone tells silence from sound.
  int64_t first = -1, last = -1;
  // Both ends count, hence the + 1: frames 0 to kOutputRate - 1 make exactly 1000 ms. The division
  // drops any part of a millisecond.
  int64_t Ms() const { return first < 0 ? 0 : (last - first + 1) * 1000 / kOutputRate; }
};

tSpan Sounding(const std::vector<float>& stereo) {
  tSpan span;
  // The walk goes over samples, not frames, so a sound in either channel is enough. In stereo,
  // sample 7 belongs to frame 3.
  for (size_t i = 0; i < stereo.size(); ++i)
    if (std::fabs(stereo[i]) > 0.003f) {
      const int64_t frame = int64_t(i / kOutputChannels);
      if (span.first < 0) span.first = frame;
      span.last = frame;
    }
  return span;
}

class EspeakTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests may take a created engine
  // for granted.
  void SetUp() override { ASSERT_TRUE(engine.Create(events)); }
  // Everything the engine was given, spoken to its end.
  std::vector<float> Spoken(int64_t ms = 8000) {
    // The text must be synthesised before the pull, which moves the output's time on; pulled too
    // early, the result could be silence that stands in front of the speech or instead of it.
    engine.WaitSynthesised();
    return output.Pull(ms);
  }
  // Members are destroyed in reverse order, so the engine goes before the output and the events it
  // was given.
  tMemoryAudioOutput output;
  tCountingEvents events;
  tEspeakEngine engine{output, "english"};
};

TEST_F(EspeakTest, VoicesAreEspeaksAndTheLanguagePicksTheFirst) {
  const std::vector<std::string> voices = engine.Voices();
  // This has to be fatal, since the first three voices are read by index just below.
  ASSERT_GT(voices.size(), 20u);
  RecordProperty("voices", int(voices.size()));
  RecordProperty("first", voices.front() + ", " + voices[1] + ", " + voices[2]);
  for (const char* name : {"Czech", "Polish", "English (Great Britain)"})
    EXPECT_NE(std::find(voices.begin(), voices.end(), name), voices.end()) << name;
  // Of the voices that speak "en", Great Britain's has the best priority; the Caribbean's,
  // first in espeak's order, a worse one.
  EXPECT_EQ(engine.CurrentVoice(), "English (Great Britain)");
  // Compares positions in the list. A missing Caribbean voice would make the left side end() and
  // fail the test too.
  EXPECT_LT(std::find(voices.begin(), voices.end(), "English (Caribbean)"),
            std::find(voices.begin(), voices.end(), "English (Great Britain)"));
  EXPECT_EQ(EspeakLanguageOf("Czech"), "cs");
  EXPECT_EQ(EspeakLanguageOf("klingon"), "");
}

TEST_F(EspeakTest, HelloWorldSpeaksAboutASecond) {
  ASSERT_TRUE(engine.Speak("hello world"));
  const std::vector<float> mix = Spoken();
  const tSpan span = Sounding(mix);
  // The factor takes samples of -1 to 1 to the 16-bit scale. Measuring just the sounding span
  // keeps the silence of the 8-second pull from thinning the level.
  const double rms =
      32768 * Rms(mix, size_t(span.first) * kOutputChannels, size_t(span.last + 1) * kOutputChannels);
  RecordProperty("ms", int(span.Ms()));
  RecordProperty("rms", int(rms));
  EXPECT_GT(rms, 500);
  EXPECT_GE(span.Ms(), 300);
  EXPECT_LE(span.Ms(), 3000);
  // The voice menus were paused for it and are listened to again.
  EXPECT_EQ(events.started.load(), 1);
  EXPECT_EQ(events.ended.load(), 1);
}

TEST_F(EspeakTest, AnEmptyTextSpeaksNothing) {
  ASSERT_TRUE(engine.Speak(""));
  EXPECT_EQ(Sounding(Spoken(1000)).first, -1);
  EXPECT_EQ(events.started.load(), 0);
}

TEST_F(EspeakTest, ASecondTextCutsTheFirst) {
  const std::string longText =
      "one two three four five six seven eight nine ten eleven twelve thirteen fourteen";
  ASSERT_TRUE(engine.Speak(longText));
  engine.WaitSynthesised();
  // The length of the text spoken undisturbed, the measure for the cut below. The pull is longer
  // than the 9000 ms allowed, so the window cannot shorten the result unnoticed.
  const int64_t alone = Sounding(output.Pull(20000)).Ms();
  ASSERT_GT(alone, 3000);
  ASSERT_LT(alone, 9000);
  ASSERT_TRUE(engine.Speak(longText));
  // Synthesised ahead (the stream holds ten seconds), and begun.
  engine.WaitSynthesised();
  // One second of more than three is played, so most of the first text is still waiting when the
  // next one comes.
  EXPECT_EQ(Sounding(output.Pull(1000)).first >= 0, true);
  ASSERT_TRUE(engine.Speak("hello world"));
  const tSpan second = Sounding(Spoken());
  EXPECT_GT(second.Ms(), 300);
  // Had the rest of the long text played on, the span would be longer than this: of 6000 ms about
  // 5000 would be left, against a limit of 3000.
  EXPECT_LT(second.Ms(), alone / 2);
  EXPECT_EQ(events.started.load(), 3);
  // Three texts were begun, and the one that was cut gets its end as well, so starts and ends stay
  // paired.
  EXPECT_EQ(events.ended.load(), 3);
}

TEST_F(EspeakTest, ACzechTextInItsCodePageSpeaks) {
  ASSERT_TRUE(engine.SelectVoice("Czech"));
  EXPECT_EQ(engine.CurrentVoice(), "Czech");
  // "Příliš žluťoučký kůň" in Windows-1250.
  const std::string text = "P\xF8\xED" "li\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2";
  // Checks the bytes themselves first, so that a failure further down is not one of a mistyped
  // text.
  EXPECT_EQ(ToUnicode(text, tCodePage::Windows1250), QString::fromUtf8("Příliš žluťoučký kůň"));
  SetCodePage(tCodePage::Windows1250);
  ASSERT_TRUE(engine.Speak(text));
  const std::vector<float> mix = Spoken();
  // Put back only after Spoken has waited for the synthesis, so the text is read as Windows-1250
  // at whatever moment the engine converts it.
  SetCodePage(tCodePage::Windows1252);
  const tSpan span = Sounding(mix);
  EXPECT_GT(span.Ms(), 500);
  EXPECT_GT(32768 * Rms(mix), 100);
}

TEST_F(EspeakTest, OnlyItsOwnVoicesAreSelected) {
  const std::string before = engine.CurrentVoice();
  // Names must match exactly: "czech" is refused although "Czech" is a voice. A refusal leaves the
  // current voice as it was.
  for (const char* name : {"zz", "", "[SAPI5]: Czech", "czech"}) {
    EXPECT_FALSE(engine.SelectVoice(name)) << name;
    EXPECT_EQ(engine.CurrentVoice(), before);
  }
  EXPECT_TRUE(engine.SelectVoice("Polish"));
  EXPECT_EQ(engine.CurrentVoice(), "Polish");
  // An unknown voice gives a record with an empty product, not an error.
  EXPECT_EQ(engine.Describe("zz").product, "");
  const tVoiceInfo polish = engine.Describe("Polish");
  EXPECT_EQ(polish.language, "pl");
  EXPECT_EQ(polish.product, "eSpeak NG");
  EXPECT_GE(polish.gender, 0);
}

// Stands outside the fixture, whose SetUp demands that Create succeeds. The third argument points
// the engine at an empty folder, and after the failed Create the other calls must still answer,
// with false or an empty list.
TEST(EspeakEngine, WithoutItsDataThereIsNoEngine) {
  tMemoryAudioOutput output;
  tCountingEvents events;
  mediatest::tTempFolder empty;
  tEspeakEngine engine(output, "english", empty.Path(""));
  EXPECT_FALSE(engine.Create(events));
  EXPECT_FALSE(engine.Speak("hello"));
  EXPECT_TRUE(engine.Voices().empty());
}

}  // namespace

namespace {

TEST(EspeakEngine, EachLanguagesVoice) {
  const std::pair<const char*, const char*> cases[] = {
      {"czech", "Czech"},       {"slovak", "Slovak"},
      {"polish", "Polish"},     {"hungarian", "Hungarian"},
      {"portuguese", "Portuguese (Portugal)"}, {"portugues_brasil", "Portuguese (Brazil)"},
  };
  for (const auto& [language, voice] : cases) {
    tMemoryAudioOutput output;
    tCountingEvents events;
    // The language is fixed at construction, so each case builds an engine of its own, which is
    // gone before the next one starts.
    tEspeakEngine engine(output, language);
    ASSERT_TRUE(engine.Create(events));
    EXPECT_EQ(engine.CurrentVoice(), voice) << language;
  }
}

}  // namespace
