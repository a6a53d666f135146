// The media control's subset on the real libraries: waves through libsndfile and MIDI files
// through FluidSynth's player, into a memory output; files found through the media cache in a
// folder of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "core/errors/Errors.h"
#include "core/names/LangUI.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/services/WorldServices.h"
#include "world/media/Sound.h"
#include "world/services/MediaEngines.h"
#include "media/AudioOutput.h"
#include "media/FluidMidiOut.h"
#include "media/MciEngine.h"
#include "tests/media/MediaTestSupport.h"

namespace {

using mediatest::Rms;

// One note, middle C, 480 ticks at 480 a quarter and 120 a minute: half a second.
const unsigned char kOneNote[] = {
    'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,              // format 0, 480
    'M', 'T', 'r', 'k', 0, 0, 0, 19,                                     // 19 bytes
    0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,                            // tempo 500,000
    0x00, 0x90, 0x3C, 0x64,                                              // note on
    0x83, 0x60, 0x80, 0x3C, 0x40,                                        // 480 later, off
    0x00, 0xFF, 0x2F, 0x00,                                              // end of track
};

// A set makes two listings comparable whatever order the directory is read in. Subfolders are
// named but not entered.
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

class MciEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // gExeDir is shared by the whole process, so it is kept here and given back in TearDown.
    // Pointing it at the test's folder lets commands name their files without a path.
    savedDir_ = gExeDir;
    gExeDir = folder.Path("");
    // One second of mono sine with a peak of 8000. The lengths of 1000 ms and the loudness limits
    // in the tests below follow from it.
    mediatest::WriteSound(folder.Path("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
                          mediatest::Sine(22050, 1, 1.0, 440, 8000));
    // The unnamed stream is closed at the end of the statement, so the file is complete before a
    // test opens it.
    std::ofstream(folder.Path("one.mid"), std::ios::binary)
        .write(reinterpret_cast<const char*>(kOneNote), sizeof kOneNote);
    // Streaming a C string stops at its first null, so the file holds just the four letters MThd,
    // a header that ends before its length.
    std::ofstream(folder.Path("broken.mid"), std::ios::binary) << "MThd\0\0";
    std::ofstream(folder.Path("thing.xyz")) << "no media";
  }
  void TearDown() override { gExeDir = savedDir_; }
  // Returns the code and leaves judging it to the caller, for commands that are meant to fail. The
  // false says there is no notify window.
  int32_t Send(const std::string& command, std::string* reply = nullptr) {
    std::string answer;
    const int32_t code = engine.Send(command, answer, false);
    if (reply) *reply = answer;
    return code;
  }
  // For commands that must succeed. The check does not stop the test, so a failure still returns
  // whatever answer was written.
  std::string Reply(const std::string& command) {
    std::string answer;
    EXPECT_EQ(engine.Send(command, answer, false), 0) << command;
    return answer;
  }

  // Destroyed in reverse order: the engine goes first, then the output it plays into, and the
  // folder with the media files last.
  mediatest::tTempFolder folder;
  tMemoryAudioOutput output;
  tMciEngine engine{output, SoundFontPlaces()};
  std::string savedDir_;
};

TEST(MciParser, CommandsTakenApart) {
  struct tCase {
    const char* text;
    int32_t code;
    const char* verb;
    const char* device;
    size_t words;
    bool wait, notify;
  };
  // The words counted are those left after the verb, the device, wait and notify are taken out:
  // "play t from 10 to 20 notify" leaves from, 10, to and 20. A quoted name is one device, and an
  // unclosed quote is a missing value. "open new" is refused although open itself is allowed.
  const tCase cases[] = {
      {"open tone.wav alias t", 0, "open", "tone.wav", 2, false, false},
      {"OPEN \"my tone.wav\" type waveaudio alias t wait", 0, "open", "my tone.wav", 4, true, false},
      {"play t from 10 to 20 notify", 0, "play", "t", 4, false, true},
      {"  status   t   length ", 0, "status", "t", 1, false, false},
      {"close all", 0, "close", "all", 0, false, false},
      {"record t", kMciRefused, "", "", 0, false, false},
      {"save t c:\\x.wav", kMciRefused, "", "", 0, false, false},
      {"capture t", kMciRefused, "", "", 0, false, false},
      {"delete t from 0 to 10", kMciRefused, "", "", 0, false, false},
      {"open new type waveaudio alias r", kMciRefused, "", "", 0, false, false},
      {"eject t", kMciUnknownCommand, "", "", 0, false, false},
      {"", kMciUnknownCommand, "", "", 0, false, false},
      {"play", kMciMissingValue, "", "", 0, false, false},
      {"open \"tone.wav alias t", kMciMissingValue, "", "", 0, false, false},
  };
  for (const tCase& c : cases) {
    tMciCommand command;
    EXPECT_EQ(ParseMciCommand(c.text, command), c.code) << c.text;
    // After an error there is no command to compare.
    if (c.code) continue;
    EXPECT_EQ(command.verb, c.verb) << c.text;
    EXPECT_EQ(command.device, c.device) << c.text;
    EXPECT_EQ(command.words.size(), c.words) << c.text;
    EXPECT_EQ(command.wait, c.wait) << c.text;
    EXPECT_EQ(command.notify, c.notify) << c.text;
  }
}

TEST(MciParser, DeviceTypesByExtension) {
  // The extension is taken without regard to case and from the last part of the path, so
  // "dir.wav/file" has none. An unknown or missing extension gives an empty type.
  const std::pair<const char*, const char*> cases[] = {
      {"a.wav", "waveaudio"}, {"A.FLAC", "waveaudio"}, {"x/b.aiff", "waveaudio"},
      {"c.mid", "sequencer"}, {"c.rmi", "sequencer"},  {"d.mp3", "mpegvideo"},
      {"e.avi", "mpegvideo"}, {"f.xyz", ""},          {"noext", ""},
      {"dir.wav/file", ""},
  };
  for (const auto& [file, type] : cases) EXPECT_EQ(MciDeviceTypeOf(file), type) << file;
}

TEST_F(MciEngineTest, EachCommandAndItsReply) {
  // The steps are one run on a single device, so their order matters: each status reads what the
  // command before it left behind. Nothing pulls the output meanwhile, so the tone cannot run out
  // between "play t" and the question for its mode.
  const std::pair<const char*, const char*> steps[] = {
      {"open tone.wav alias t", "1"},       {"status t length", "1000"},
      {"status t mode", "stopped"},         {"status t ready", "true"},
      {"set t time format ms", ""},         {"seek t to 250", ""},
      {"status t position", "250"},         {"seek t to end", ""},
      {"status t position", "1000"},        {"seek t to start", ""},
      {"play t", ""},                       {"status t mode", "playing"},
      {"pause t", ""},                      {"status t mode", "paused"},
      {"resume t", ""},                     {"stop t", ""},
      {"status t mode", "stopped"},         {"update t", ""},
      {"realize t", ""},                    {"close t", ""},
  };
  for (const auto& [command, reply] : steps) EXPECT_EQ(Reply(command), reply) << command;
}

TEST_F(MciEngineTest, ErrorsHaveCodesAndTexts) {
  // The tone stays open for all the cases. It makes "alias T" a clash, since aliases ignore case,
  // and its 1000 ms put 2000 and 5000 out of range.
  ASSERT_EQ(Send("open tone.wav alias t"), 0);
  const std::pair<const char*, int32_t> cases[] = {
      {"eject t", kMciUnknownCommand},          {"play nosuch", kMciNoSuchDevice},
      {"open nowhere.wav alias n", kMciFileNotFound}, {"open thing.xyz alias x", kMciNoDeviceType},
      {"open broken.mid alias b", kMciFileNotFound},  {"open tone.wav alias T", kMciAliasInUse},
      {"status t", kMciMissingValue},            {"status t colour", kMciBadKeyword},
      {"play t from x", kMciBadNumber},          {"play t from 2000", kMciOutOfRange},
      {"seek t to 5000", kMciOutOfRange},        {"set t time format frames", kMciUnsupported},
      {"step t", kMciUnsupported},               {"where t destination", kMciUnsupported},
      {"close nosuch", kMciNoSuchDevice},
  };
  for (const auto& [command, code] : cases) {
    EXPECT_EQ(Send(command), code) << command;
    // Each code met here must have a text; a code the engine does not know gives an empty one.
    EXPECT_FALSE(engine.ErrorText(code).empty()) << code;
  }
  EXPECT_TRUE(engine.ErrorText(12345).empty());
}

// A MIDI file the player would read without a word and play nothing of is refused at open:
// cut inside its track, a track longer than the file, a header too short, no track, a format
// past 2; a chunk of another kind before the track is passed over.
TEST_F(MciEngineTest, MidiFilesCutShortAreRefusedAtOpen) {
  // The size is passed because the bytes contain nulls, at which a plain C string would end.
  const std::string whole(reinterpret_cast<const char*>(kOneNote), sizeof kOneNote);
  std::string longTrack = whole;
  // The header takes bytes 0 to 13 and "MTrk" 14 to 17, so the track's big-endian length is in 18
  // to 21, and byte 21 is its lowest.
  longTrack[21] = 60;  // the track's length past the file's end
  std::string shortHeader = whole;
  // The lowest byte of the header's length, 4 where the three fields of a header need 6.
  shortHeader[7] = 4;
  std::string noTrack = whole;
  // The low byte of the track count in bytes 10 and 11, which makes it zero. The format changed
  // below is in bytes 8 and 9.
  noTrack[11] = 0;
  std::string format3 = whole;
  format3[9] = 3;
  const std::string foreign =
      whole.substr(0, 14) + "XFIH" + std::string("\0\0\0\2ab", 6) + whole.substr(14);
  // The first case loses the whole end-of-track event and the last byte of the note off. The
  // 20-byte one stops in the middle of the track's length.
  const std::pair<std::string, int32_t> cases[] = {
      {whole.substr(0, whole.size() - 5), kMciFileNotFound},
      {longTrack, kMciFileNotFound},
      {shortHeader, kMciFileNotFound},
      {noTrack, kMciFileNotFound},
      {format3, kMciFileNotFound},
      {whole.substr(0, 20), kMciFileNotFound},
      {foreign, 0},
  };
  int n = 0;
  for (const auto& [bytes, code] : cases) {
    // A new name each time, cut1.mid to cut7.mid, so no case can meet the file of an earlier one.
    const std::string name = "cut" + std::to_string(++n) + ".mid";
    std::ofstream(folder.Path(name), std::ios::binary) << bytes;
    // The same alias is used for every case, so a refused open must not keep it, or the next one
    // would answer kMciAliasInUse.
    EXPECT_EQ(Send("open " + name + " alias c"), code) << name;
    if (code == 0) {
      EXPECT_EQ(Send("close c"), 0);
    }
  }
}

// A project whose language the world answers.
struct tProjectLanguage : tWorldServices {
  std::string language;
  std::string UILanguage() override { return language; }
};

// The media error carries the engine's text in every language's sentence: one full stop at its
// end, none doubled (also for a code the engine has no text for).
TEST_F(MciEngineTest, EveryErrorIsOneSentenceInEveryLanguage) {
  // Makes the fixture's engine the service for the length of the test, so the errors raised below
  // can carry its texts.
  tScopedService<tMciService> installed(gMciService, engine);
  tProjectLanguage world;
  tScopedService<tWorldServices> scoped(gWorldServices, world);
  const int32_t codes[] = {kMciNoDevice,    kMciRefused,      kMciUnknownCommand, kMciBadKeyword,
                           kMciMissingValue, kMciUnsupported, kMciFileNotFound,   kMciNoSuchDevice,
                           kMciNoDeviceType, kMciAliasInUse,  kMciOutOfRange,     kMciBadNumber,
                           12345};
  // With the count pinned, an empty list of languages cannot pass by running the loop zero times.
  ASSERT_EQ(UIBlockNames().size(), 7u);
  for (const std::string& language : UIBlockNames()) {
    // The strings are reset before each change of language, and once more after the loop so that
    // the last language is not left to later tests.
    ResetUIStrings();
    world.language = language;
    for (int32_t code : codes) {
      try {
        CheckMciError(code);
        // Reached only if CheckMciError returned, which would mean that the code was taken for
        // success.
        ADD_FAILURE() << "no error for " << code;
      } catch (eLogoException& e) {
        EXPECT_EQ(e.code, erMCI);
        // The message is read only after it has been expanded into its full sentence.
        e.ExpandMessage();
        const std::string& m = e.message;
        ASSERT_GE(m.size(), 2u);
        EXPECT_EQ(m.back(), '.') << language << ": " << m;
        EXPECT_EQ(m.find(".."), std::string::npos) << language << ": " << m;
        // 12345 has no text in the engine, and searching for an empty string would succeed in any
        // message.
        if (code != 12345) {
          EXPECT_NE(m.find(engine.ErrorText(code)), std::string::npos) << language << ": " << m;
        }
      }
    }
  }
  ResetUIStrings();
}

TEST_F(MciEngineTest, RefusedVerbsWriteNoFile) {
  ASSERT_EQ(Send("open tone.wav alias t"), 0);
  // Taken with the tone already open, so just the commands below could change it. Opening a
  // missing new.wav must fail without creating the file.
  const std::set<std::string> before = Listing(folder.Path(""));
  for (const char* command : {"record t", "save t out.wav", "save t", "capture t as out.bmp",
                              "delete t from 0 to 100", "open new type waveaudio alias r",
                              "open new.wav alias n"})
    EXPECT_NE(Send(command), 0) << command;
  EXPECT_EQ(Listing(folder.Path("")), before);
}

TEST_F(MciEngineTest, PlayWaitRendersTheWholeTone) {
  ASSERT_EQ(Send("open tone.wav alias t"), 0);
  // "play t wait" returns only when the tone is over, and the tone moves on only when the output
  // is pulled. The command therefore runs on a second thread while this one pulls; on a single
  // thread it would wait for ever.
  std::atomic<bool> returned{false};
  std::thread player([&] {
    EXPECT_EQ(Send("play t wait"), 0);
    returned = true;
  });
  // The memory output is the clock: play waits until it has been pulled through.
  while (Reply("status t mode") != "playing") std::this_thread::yield();
  const std::vector<float> first = output.Pull(1000);
  std::vector<float> after;
  while (!returned) after = output.Pull(10);
  player.join();
  // A sine with a peak of 8000 has an RMS of about 5657. Silence for half of the second would
  // bring that down to about 4000, the limit here.
  EXPECT_GT(32768 * Rms(first), 4000);
  // The second half is as loud as the first: nothing was cut.
  EXPECT_NEAR(Rms(first, 0, first.size() / 2), Rms(first, first.size() / 2), 0.02);
  EXPECT_EQ(Rms(output.Pull(100)), 0);
  EXPECT_EQ(Reply("status t mode"), "stopped");
}

TEST_F(MciEngineTest, AMidiFilePlaysAndEnds) {
  tFinishedEvent finished = NewFinishedEvent();
  ASSERT_EQ(engine.PlayFile(folder.Path("one.mid"), "sequencer", finished), 0);
  // Exactly the length of the note: 480 ticks at 480 a quarter are one quarter, and the tempo of
  // 500,000 microseconds makes that 500 ms.
  const std::vector<float> note = output.Pull(500);
  EXPECT_GT(32768 * Rms(note), 200);
  EXPECT_FALSE(finished->IsSet());
  // The note ends at 500 ms and dies away; the player ends with it.
  int64_t ms = 500;
  // Pulling in 10 ms steps finds the end to within one step. The bound of 5000 keeps a player that
  // never ends from hanging the test, and the check after the loop then fails it.
  while (!finished->IsSet() && ms < 5000) {
    output.Pull(10);
    ms += 10;
  }
  EXPECT_LE(ms, 1000);
  engine.EndFile(finished);
  EXPECT_EQ(Rms(output.Pull(100)), 0);
}

TEST_F(MciEngineTest, AnotherFileOfTheTypeStopsTheFirst) {
  tFinishedEvent first = NewFinishedEvent(), second = NewFinishedEvent();
  ASSERT_EQ(engine.PlayFile(folder.Path("tone.wav"), "waveaudio", first), 0);
  output.Pull(100);
  engine.StopFiles("waveaudio");
  // Stopping the files of a type sets the event of the one playing, so whoever waits on it is
  // released before EndFile is called.
  EXPECT_TRUE(first->IsSet());
  engine.EndFile(first);
  ASSERT_EQ(engine.PlayFile(folder.Path("tone.wav"), "waveaudio", second), 0);
  EXPECT_FALSE(second->IsSet());
  engine.EndFile(second);
  // EndFile called on a file still playing ends it and sets its event as well, and the output is
  // silent from then on.
  EXPECT_TRUE(second->IsSet());
  EXPECT_EQ(Rms(output.Pull(100)), 0);
}

TEST_F(MciEngineTest, TheSequencerTellsItsLengthOnceLoaded) {
  ASSERT_EQ(Send("open one.mid alias m"), 0);
  ASSERT_EQ(Send("play m"), 0);
  output.Pull(100);
  // The length is asked after the play has begun and 100 ms have been pulled. It is the 500 ms of
  // the single note.
  EXPECT_EQ(Reply("status m length"), "500");
  EXPECT_EQ(Reply("status m mode"), "playing");
  ASSERT_EQ(Send("stop m"), 0);
  EXPECT_EQ(Reply("status m mode"), "stopped");
  ASSERT_EQ(Send("close all"), 0);
  // "close all" takes the alias away too, so the name is unknown afterwards, not merely stopped.
  EXPECT_EQ(Send("status m mode"), kMciNoSuchDevice);
}

// A play given with notify tells the world once, at the end of its media; a stop, a close or
// a new play before the end tells nothing, and so does a command without notify or without a
// notify window.
TEST_F(MciEngineTest, NotifyTellsOnceAtTheEndOfTheMedia) {
  struct tCase {
    const char* file;
    const char* play;
    bool notifyWindow;
    const char* before;  // sent after 100 ms, nil: none
    int told;
  } cases[] = {
      {"tone.wav", "play m notify", true, nullptr, 1},
      {"one.mid", "play m notify", true, nullptr, 1},
      {"tone.wav", "play m from 500 notify", true, nullptr, 1},
      {"tone.wav", "play m", true, nullptr, 0},
      {"tone.wav", "play m notify", false, nullptr, 0},
      {"tone.wav", "play m notify", true, "stop m", 0},
      {"one.mid", "play m notify", true, "stop m", 0},
      {"tone.wav", "play m notify", true, "pause m", 0},
      {"tone.wav", "play m notify", true, "close m", 0},
      {"one.mid", "play m notify", true, "close all", 0},
      {"tone.wav", "play m notify", true, "seek m to start", 0},
  };
  // Atomic, because the engine may call completed from a thread other than the test's.
  std::atomic<int> told{0};
  engine.completed = [&] { ++told; };
  for (const tCase& c : cases) {
    told = 0;
    std::string reply;
    ASSERT_EQ(Send(std::string("open ") + c.file + " alias m"), 0) << c.file;
    // Goes to the engine directly, since the fixture's Send always says there is no notify window.
    ASSERT_EQ(engine.Send(c.play, reply, c.notifyWindow), 0) << c.play;
    // At 100 ms every case is still in mid-play: the note lasts 500 ms, and so does the tone
    // started from 500. The command sent next therefore interrupts a running play.
    output.Pull(100);
    if (c.before) {
      EXPECT_EQ(Send(c.before), 0) << c.before;
    }
    // Well past the end of either file; the memory output is the clock.
    for (int ms = 0; ms < 2000; ms += 10) output.Pull(10);
    // A paused play counts as untold because its media never reaches the end, however long the
    // output is pulled.
    EXPECT_EQ(told.load(), c.told) << c.file << " / " << c.play << " / "
                                   << (c.before ? c.before : "-");
    // Frees the alias m for the next case. Some cases have closed it already, so the result is not
    // checked. Closing a play that has already told its end must not tell it again.
    Send("close all");
    output.Pull(100);
    EXPECT_EQ(told.load(), c.told) << "told again after close: " << c.file;
  }
}

}  // namespace
