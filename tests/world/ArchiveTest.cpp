/*
 * Builds archives in memory, writes them behind a program or package head in a temporary folder,
 * scans them and reads the entries back through streams. A scan fills the shared ArchiveState with
 * a directory of names, offsets and sizes, and the streams look their entry up there and read the
 * carrying file. Because that state outlives a scan, tests that scan several files call
 * ResetArchive in between. The damage tests change chosen bytes and expect the fatal message,
 * which the fixture's program turns into an exception. The last test swaps in a program that loads
 * the interface texts while the scan is still running.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/names/LangUI.h"
#include "core/services/WorldServices.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/world/ArchiveTestSupport.h"
#include "world/project/Archive.h"
#include "world/project/Startup.h"
#include "world/services/ProgramServices.h"
#include "world/services/WorldModel.h"

namespace {
namespace fs = std::filesystem;

class AppendedArchiveTest : public ArchiveTest {
 protected:
  // The message of the fatal error a scan raises; empty when it raises none.
  static std::string FatalOf(const std::string& path) {
    try {
      // With true a failed scan calls the program's Fatal, which the fixture's program_ answers by
      // throwing tFatalSeen unless it is quiet.
      ScanAppendedArchive(path, true);
    } catch (const tFatalSeen& f) {
      return f.message;
    }
    return "";
  }
};

// The literal is split after \x7f because a hex escape takes every hex digit that follows, and the
// E of ELF is one.
const std::string kProgram =
    "\x7f"
    "ELF pretend program bytes";
const std::string kProject = "LGF04\0\0\0\0" + std::string("project");

// Tests depend on the order and the names: the empty entry must stand before another one, one name
// has mixed case, and the name lengths go into the directory length worked out in the damage test.
std::vector<tArchiveEntry> SampleEntries() {
  return {{"?project.qvp", kProject},
          {"*params.txt", MakeRunFlags(true)},
          {"empty.wav", ""},
          {"Song.MID", "MThd-song"}};
}
}  // namespace

TEST_F(AppendedArchiveTest, TwoEntryArchiveHasTheDirectoryLength33) {
  const std::string a = BuildArchive({{"?project.qvp", "P"}, {"*params.txt", MakeRunFlags(0)}});
  // 13 + 4 for the first entry, 12 + 4 for the second.
  EXPECT_EQ(a.substr(a.size() - 8), Le32(33) + "PQVA");
  // One byte of project, 15 of run flags, 4 of count, 33 of directory, 4 of directory length and 4
  // of magic, 61 in all.
  EXPECT_EQ(a.size(), 1 + 15 + 4 + 33 + 4 + 4u);
  // The count follows the contents directly, so it starts at 1 + 15 = 16.
  EXPECT_EQ(a.substr(16, 4), Le32(2));
}

TEST_F(AppendedArchiveTest, EntriesAreReadBackByNameWhateverTheCase) {
  const std::string path = WriteFile("prog", kProgram + BuildArchive(SampleEntries()));
  ASSERT_TRUE(ScanAppendedArchive(path, true));
  EXPECT_TRUE(ArchiveState().archivePresent);
  EXPECT_TRUE(ArchiveState().archiveScanned);
  EXPECT_EQ(ArchiveState().archiveFileName, path);
  ASSERT_EQ(ArchiveState().archiveDirectory.size(), 4u);
  // Offsets count from the start of the carrying file and not from the start of the archive, so
  // the first entry begins where the program ends.
  EXPECT_EQ(ArchiveState().archiveDirectory[0].offset, int64_t(kProgram.size()));
  struct Case {
    const char* asked;
    std::string content;
  };
  const std::vector<Case> cases = {
      {"?project.qvp", kProject},          {"?PROJECT.QVP", kProject},
      {"*PARAMS.TXT", MakeRunFlags(true)}, {"*Params.Txt", MakeRunFlags(true)},
      {"song.mid", "MThd-song"},           {"EMPTY.wav", ""}};
  for (const Case& c : cases) {
    tExe2MemStream s(c.asked);
    EXPECT_EQ(s.Size(), int64_t(c.content.size())) << c.asked;
    EXPECT_EQ(ReadAll(s), c.content) << c.asked;
  }
  // Several streams open at once, each with its own position.
  tExe2MemStream a("song.mid"), b("SONG.MID");
  char x[4];
  a.Read(x, 4);
  EXPECT_EQ(a.Position(), 4);
  // Reading four bytes through one stream leaves the other at its start, though both show the same
  // entry.
  EXPECT_EQ(b.Position(), 0);
  EXPECT_EQ(ReadAll(b), "MThd-song");
}

TEST_F(AppendedArchiveTest, AnEmptyEntryIsAnEmptyStreamWhereTheNextOneStarts) {
  const std::string path = WriteFile("prog", kProgram + BuildArchive(SampleEntries()));
  ASSERT_TRUE(ScanAppendedArchive(path, true));
  const tExeFilerec* empty = FindArchiveEntry("empty.wav");
  const tExeFilerec* next = FindArchiveEntry("song.mid");
  ASSERT_TRUE(empty && next);
  EXPECT_EQ(empty->size, 0);
  // An entry of size 0 takes up no room between its neighbours, so both offsets are equal.
  EXPECT_EQ(empty->offset, next->offset);
  tExe2MemStream s("empty.wav");
  char c;
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Read(&c, 1), 0);
  EXPECT_EQ(s.Seek(5, kSeekBegin), 5);  // beyond the end reads nothing
  EXPECT_EQ(s.Read(&c, 1), 0);
}

TEST_F(AppendedArchiveTest, StreamsAreReadOnlyAndSeekLikeMemory) {
  const std::string path = WriteFile("prog", kProgram + BuildArchive(SampleEntries()));
  ASSERT_TRUE(ScanAppendedArchive(path, true));
  tExe2MemStream s("song.mid");
  // The entry has nine bytes, so three before the end is position 6, and the read of eight that
  // follows gets only the three that remain.
  EXPECT_EQ(s.Seek(-3, kSeekEnd), 6);
  char b[8];
  EXPECT_EQ(s.Read(b, 8), 3);
  EXPECT_EQ(std::string(b, 3), "ong");
  // A target before the start and an unknown origin are both refused with -1.
  EXPECT_EQ(s.Seek(-1, kSeekBegin), -1);
  EXPECT_EQ(s.Seek(1, 42), -1);
  try {
    s.Write("x", 1);
    FAIL();
  } catch (const EStreamError& e) {
    EXPECT_STREQ(e.what(), "Cannot write to internal stream");
  }
  EXPECT_THROW(s.SetSize(0), EStreamError);
  // The whole carrying file.
  tExe2MemStream whole;
  EXPECT_EQ(whole.Size(), int64_t(fs::file_size(path)));
  EXPECT_EQ(ReadAll(whole).substr(0, kProgram.size()), kProgram);
}

TEST_F(AppendedArchiveTest, MissingEntriesAndMissingFiles) {
  const std::string path = WriteFile("prog", kProgram + BuildArchive(SampleEntries()));
  ASSERT_TRUE(ScanAppendedArchive(path, true));
  try {
    tExe2MemStream s("nothing.txt");
    FAIL();
  } catch (const EStreamError& e) {
    EXPECT_STREQ(e.what(), "exe stream not found");
  }
  // OpenArchiveEntry answers null where the stream's constructor throws.
  EXPECT_EQ(OpenArchiveEntry("nothing.txt"), nullptr);
  // The directory in memory still lists the entry, so the lookup succeeds and the failure comes
  // from opening the file. That is why the error differs from the one for an unknown name.
  fs::remove(path);
  try {
    tExe2MemStream s("song.mid");
    FAIL();
  } catch (const EStreamError& e) {
    EXPECT_EQ(std::string(e.what()), "exe stream error 1 " + path);
  }
  EXPECT_EQ(OpenArchiveEntry("song.mid"), nullptr);
}

TEST_F(AppendedArchiveTest, AFileThatShrankSinceTheScanIsNeverReadPastItsEnd) {
  const std::string path = WriteFile("prog", kProgram + BuildArchive(SampleEntries()));
  ASSERT_TRUE(ScanAppendedArchive(path, true));
  // Ten bytes end inside the 26 of kProgram, so the offset recorded for the entry now lies beyond
  // the end of the file.
  fs::resize_file(path, 10);
  try {
    tExe2MemStream s("song.mid");
    FAIL();
  } catch (const EStreamError& e) {
    EXPECT_STREQ(e.what(), "exe stream error 3");
  }
}

TEST_F(AppendedArchiveTest, HostedModeScansNothingAndFindsNothing) {
  // No carrier: the hosted-project mode.
  EnsureArchiveScanned();
  // With no carrier set the scan still counts as done, so later lookups report a missing entry and
  // do not try again.
  EXPECT_TRUE(ArchiveState().archiveScanned);
  EXPECT_FALSE(ArchiveState().archivePresent);
  try {
    tExe2MemStream s("?project.qvp");
    FAIL();
  } catch (const EStreamError& e) {
    EXPECT_STREQ(e.what(), "exe stream not found");
  }
  // The 7 is a marker: when there are no flags to read, the caller's value must stay as it was.
  uint8_t speech = 7;
  EXPECT_FALSE(ReadRunFlags(speech));
  EXPECT_EQ(speech, 7);
}

TEST_F(AppendedArchiveTest, TheCarrierIsScannedOnceOnFirstUse) {
  const std::string path = WriteFile("prog", kProgram + BuildArchive(SampleEntries()));
  // Only the carrier is named here; the first OpenArchiveEntry does the scan.
  ArchiveState().archiveCarrier = path;
  auto s = OpenArchiveEntry("?project.qvp");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ReadAll(*s), kProject);
  EXPECT_TRUE(ArchiveState().archivePresent);
  // A later change of the file is not rescanned: the directory stays as read.
  WriteFile("prog", "no archive here at all");
  EnsureArchiveScanned();
  EXPECT_EQ(ArchiveState().archiveDirectory.size(), 4u);
}

TEST_F(AppendedArchiveTest, RunFlagsGiveTheSpeechByte) {
  for (bool speech : {false, true}) {
    // Drops the directory of the pass before, which would otherwise still be there for this scan.
    ResetArchive();
    const std::string path =
        WriteFile("prog", kProgram + BuildArchive({{"*params.txt", MakeRunFlags(speech)}}));
    ASSERT_TRUE(ScanAppendedArchive(path, true));
    // Starts at a value that is neither 0 nor 1, so a byte that was not written would show.
    uint8_t b = 9;
    EXPECT_TRUE(ReadRunFlags(b));
    EXPECT_EQ(b, speech ? 1 : 0);
  }
  ResetArchive();
  const std::string path =
      WriteFile("prog", kProgram + BuildArchive({{"*params.txt", std::string(13, '\0')}}));
  ASSERT_TRUE(ScanAppendedArchive(path, true));
  uint8_t b = 9;
  EXPECT_FALSE(ReadRunFlags(b));  // too short: ignored
  EXPECT_EQ(b, 9);
  EXPECT_EQ(MakeRunFlags(true).size(), 15u);
}

TEST_F(AppendedArchiveTest, APackageFileCarriesTheArchiveAfterItsHead) {
  const std::string path =
      WriteFile("game.qvk", std::string(kPackageMagic) + BuildArchive(SampleEntries()));
  ASSERT_TRUE(ScanAppendedArchive(path, true));
  // The package head is five bytes long, and the first entry follows it directly.
  EXPECT_EQ(ArchiveState().archiveDirectory[0].offset, 5);
  tExe2MemStream s("?project.qvp");
  EXPECT_EQ(ReadAll(s), kProject);
}

TEST_F(AppendedArchiveTest, DamagedTrailersAreTheCorruptFileError) {
  const std::string good = kProgram + BuildArchive(SampleEntries());
  const size_t n = good.size();
  // Overwrites bytes in place and keeps the length of the file, so each case built with it damages
  // one field and leaves the positions of the others as they were.
  auto with = [&](size_t at, const std::string& bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  // Each entry takes its name, a closing zero and a four-byte size: 13 + 4 for "?project.qvp", 12
  // + 4 for "*params.txt", 10 + 4 for "empty.wav" and 9 + 4 for "Song.MID", 60 in all.
  const size_t listLength = 13 + 4 + 12 + 4 + 10 + 4 + 9 + 4;
  // Counted back from the end: 8 bytes of length and magic, the list, then the 4 bytes of the
  // count itself.
  const size_t countAt = n - 8 - listLength - 4;
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Some cases sit right on a limit. Count, length and magic take 12 bytes, so a list of n - 12
  // would just fill the file and n - 11 is the first that cannot fit. The size of the last entry
  // occupies the four bytes before the trailer, at n - 12, and the closing zero of its name is the
  // byte before that.
  const std::vector<Case> cases = {
      {"magic PQVB", with(n - 4, "PQVB")},
      {"no archive at all", kProgram},
      {"empty file", ""},
      {"seven bytes", "PQVA123"},
      {"list length beyond the file", with(n - 8, Le32(uint32_t(n)))},
      {"list length of 2^32-1", with(n - 8, Le32(0xFFFFFFFF))},
      {"list length just too long", with(n - 8, Le32(uint32_t(n - 11)))},
      {"list length too short", with(n - 8, Le32(uint32_t(listLength - 1)))},
      {"absurd count", with(countAt, Le32(0x7FFFFFFF))},
      {"count one more", with(countAt, Le32(5))},
      {"count one fewer", with(countAt, Le32(3))},
      {"entry size beyond the file", with(n - 8 - 4, Le32(0xFFFFFFF0))},
      {"sizes just beyond the file", with(n - 8 - 4, Le32(uint32_t(n)))},
      {"name without its zero", with(n - 8 - 4 - 1, "X")},
      {"only a trailer", Le32(0) + "PQVA"},
      {"count and list missing", Le32(4) + Le32(0) + "PQVA"},
  };
  for (const Case& c : cases) {
    ResetArchive();
    const std::string path = WriteFile("bad", c.bytes);
    EXPECT_EQ(FatalOf(path), "FATAL: The file is corrupt ") << c.what;
    // No half-read directory may remain after a failure, or lookups would find entries from a
    // damaged file.
    EXPECT_TRUE(ArchiveState().archiveDirectory.empty()) << c.what;
    // The flag is set even though the scan failed, so it does not mean that entries can be read.
    EXPECT_TRUE(ArchiveState().archivePresent) << c.what;
    // Without the fatal flag the scan just fails.
    EXPECT_FALSE(ScanAppendedArchive(path, false)) << c.what;
    EXPECT_TRUE(ArchiveState().archiveDirectory.empty()) << c.what;
  }
}

TEST_F(AppendedArchiveTest, EveryTruncationOfAnArchiveFailsCleanly) {
  // Cutting the file anywhere never reads outside it; the cuts that keep a valid trailer are
  // none, since the magic is at the very end.
  const std::string good = kProgram + BuildArchive(SampleEntries());
  for (size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<tExeFilerec> entries;
    std::string why;
    const std::string part = good.substr(0, cut);
    EXPECT_FALSE(ParseArchiveDirectory(reinterpret_cast<const uint8_t*>(part.data()), part.size(),
                                       entries, why))
        << cut;
  }
  // And every single damaged byte of the trailer either fails or gives entries inside the file.
  for (size_t at = good.size() - 60; at < good.size(); ++at) {
    // The 60 bytes covered are the 8 of length and magic and the last 52 of the directory list.
    std::string bad = good;
    // Exclusive or with a nonzero value changes whatever byte it meets, so each pass has exactly
    // one wrong byte.
    bad[at] = char(bad[at] ^ 0x5A);
    std::vector<tExeFilerec> entries;
    std::string why;
    // Some changes still parse, such as another letter in a name, so success is allowed and only
    // the ranges of the entries are checked.
    if (ParseArchiveDirectory(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), entries,
                              why)) {
      for (const tExeFilerec& e : entries) {
        EXPECT_GE(e.offset, 0);
        EXPECT_LE(uint64_t(e.offset + e.size), bad.size());
      }
    }
  }
}

TEST_F(AppendedArchiveTest, AFileThatCannotBeOpenedIsTheAccessError) {
  const std::string message = FatalOf(dir_ + "/missing");
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the message and leaves the path after it open.
  EXPECT_EQ(message.rfind("FATAL: Cannot access files (exe stream error 1 ", 0), 0u) << message;
  EXPECT_EQ(message.back(), ')');
  EXPECT_TRUE(ArchiveState().archivePresent);
  EXPECT_FALSE(FatalOf(dir_).empty());  // a folder is no file
}

TEST_F(AppendedArchiveTest, AFatalMessageThatReturnsLeavesAFailedScan) {
  // Fatal now returns to the scan, which then has to report the failure itself and leave no
  // entries behind.
  program_.quiet = true;
  const std::string path = WriteFile("bad", kProgram);
  EXPECT_FALSE(ScanAppendedArchive(path, true));
  EXPECT_TRUE(ArchiveState().archiveDirectory.empty());
}

TEST_F(AppendedArchiveTest, AnEmptyArchiveIsValid) {
  const std::string path = WriteFile("prog", kProgram + BuildArchive({}));
  // No entries is different from no count: the damage test refuses a bare length and magic, while
  // here the count field is present.
  EXPECT_TRUE(ScanAppendedArchive(path, true));
  EXPECT_TRUE(ArchiveState().archiveDirectory.empty());
  const std::string bytes = kProgram + BuildArchive({});
  EXPECT_EQ(ArchiveStart(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
            int64_t(kProgram.size()));
}

TEST_F(AppendedArchiveTest, ArchiveStartFindsTheCarryingFilesOwnBytes) {
  const std::string bytes = kProgram + BuildArchive(SampleEntries());
  EXPECT_EQ(ArchiveStart(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
            int64_t(kProgram.size()));
  // Without an archive the result is -1, which cannot be mistaken for an archive that starts at 0.
  EXPECT_EQ(ArchiveStart(reinterpret_cast<const uint8_t*>(kProgram.data()), kProgram.size()), -1);
}

TEST_F(AppendedArchiveTest, NamesWithAQuestionMarkNeverComeFromDisk) {
  // The file really exists under this name, so the null below is a refusal and not a failed
  // search.
  WriteFile("?project.qvp", "from disk");
  WriteFile("song.mid", "disk song");
  WriteFile("other.txt", "disk other");
  // No archive: only ordinary names fall back to the folder.
  EXPECT_EQ(OpenArchiveEntryOrFile("?project.qvp", dir_), nullptr);
  auto other = OpenArchiveEntryOrFile("other.txt", dir_);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(ReadAll(*other), "disk other");
  EXPECT_EQ(OpenArchiveEntryOrFile("absent.txt", dir_), nullptr);
  // With an archive its entries come first.
  const std::string path = WriteFile("prog", kProgram + BuildArchive(SampleEntries()));
  ASSERT_TRUE(ScanAppendedArchive(path, true));
  // The folder holds a song.mid with other content, so the text read tells which source won. The
  // folder is also given with a closing slash here, and without one elsewhere.
  auto song = OpenArchiveEntryOrFile("SONG.mid", dir_ + "/");
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(ReadAll(*song), "MThd-song");
  auto project = OpenArchiveEntryOrFile("?project.qvp", dir_);
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(ReadAll(*project), kProject);
  EXPECT_EQ(OpenArchiveEntryOrFile("?absent.qvp", dir_), nullptr);
}

TEST_F(AppendedArchiveTest, BuildingRefusesNamesTheFormatCannotHold) {
  EXPECT_THROW(BuildArchive({{"", "x"}}), std::invalid_argument);
  // Names end with a zero in the directory, so one with a zero inside could not be read back
  // whole. The explicit length keeps that zero in the string.
  EXPECT_THROW(BuildArchive({{std::string("a\0b", 3), "x"}}), std::invalid_argument);
  // Lookup ignores case, so these two names would be the same entry.
  EXPECT_THROW(BuildArchive({{"a.txt", "x"}, {"A.TXT", "y"}}), std::invalid_argument);
}

TEST_F(AppendedArchiveTest, NameComparisonFoldsOnlyPlainLetters) {
  EXPECT_TRUE(SameArchiveName("?Project.QVP", "?project.qvp"));
  EXPECT_FALSE(SameArchiveName("a.txt", "a.txt "));
  EXPECT_FALSE(SameArchiveName("\xE9.txt", "\xC9.txt"));  // accented letters stay as they are
  // These two characters differ by 0x20, just as A and a do, so folding by that bit alone would
  // wrongly make them equal.
  EXPECT_FALSE(SameArchiveName("[", "{"));
}

namespace {

// A fatal message shown in the user-interface texts, as the program's dialog is: loading the
// texts asks for the project's language, which a scan still running must not be asked for.
class tLocalisedFatal : public tProgramServices {
 public:
  void Fatal(const std::string& message) override {
    // Discards the loaded texts, so that the next line has to load them in the middle of the scan.
    ResetUIStrings();
    caption = GetUIString("print");
    throw tFatalSeen{message};
  }
  std::string caption;
};

TEST_F(ArchiveTest, AFatalScanShowsItsMessageInTheDefaultTexts) {
  tLocalisedFatal program;
  // Takes the place of the throwing program that the fixture installed, until the end of the test.
  tScopedService installedProgram(gProgramServices, program);
  tScopedService installedWorld(gWorldServices, WorldModel());
  TestRunMode({"prog"});
  // The file holds no archive, so the scan started below is bound to end in the fatal message.
  ArchiveState().archiveCarrier = WriteFile("prog", kProgram);
  try {
    EnsureArchiveScanned();
    ADD_FAILURE() << "no fatal message";
  } catch (const tFatalSeen& f) {
    EXPECT_FALSE(f.message.empty());
  }
  // A filled caption shows that the text lookup finished while the scan was still running.
  EXPECT_FALSE(program.caption.empty());
  // The run mode is global and not part of the fixture, so it is put back by hand, and the texts
  // loaded here are dropped for the tests that follow.
  gProgramRun.exeMode = 0;
  gProgramRun.programArgs.clear();
  ResetUIStrings();
}

}  // namespace
