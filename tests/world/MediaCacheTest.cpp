// The media cache over a real appended archive and base folder, with the private temporary
// folder under a TMPDIR of the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/names/NameCodes.h"
#include "tests/world/ArchiveTestSupport.h"
#include "world/media/MediaCache.h"
#include "world/project/Archive.h"
#include "world/project/Startup.h"

namespace {
namespace fs = std::filesystem;

// Each test asks GetMediaFile for a sound by name and checks which file answers: a copy taken from
// an archive appended to a carrier file, or a file of the base folder itself. SetUp builds both
// places under the test's own folder and points gExeDir, the run mode and TMPDIR at them; these
// belong to the whole process, so TearDown puts the saved values back. The cache and the private
// temporary folder are emptied before and after, so the numbers in the copies' names start at 1 in
// each test.
class MediaCacheTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    RemovePrivateTempFolder();
    ClearMediaCache();
    savedExeDir_ = gExeDir;
    savedMode_ = gProgramRun.exeMode;
    // The text is copied because setenv below may invalidate the pointer, and hadTmp_ tells an
    // unset variable from an empty one, so that TearDown can restore either.
    const char* tmp = std::getenv("TMPDIR");
    savedTmp_ = tmp ? tmp : "";
    hadTmp_ = tmp != nullptr;
    fs::create_directories(Path("tmp"));
    fs::create_directories(Path("base"));
    setenv("TMPDIR", Path("tmp").c_str(), 1);
    // The closing slash is part of the value; answers from the base folder are expected as this
    // text followed by the file's name.
    gExeDir = Path("base") + "/";
    gProgramRun.exeMode = 1;
    WriteFile("base/beside.wav", "beside");
    WriteFile("base/both.wav", "from the base folder");
    // both.wav lies in the archive and in the base folder with different contents, so a test can
    // tell which of the two answered.
    WriteFile("prog", "program bytes" + BuildArchive({{"?project.qvp", "P"},
                                                      {"Song.WAV", "RIFF-song"},
                                                      {"a.wav", "RIFF-a"},
                                                      {"both.wav", "from the archive"}}));
    ArchiveState().archiveCarrier = Path("prog");
    // The scan needs the carrier written and named first. If no archive is found, the failed
    // assertion keeps the test's body from running.
    EnsureArchiveScanned();
    ASSERT_TRUE(ArchiveState().archivePresent);
  }
  void TearDown() override {
    ClearMediaCache();
    RemovePrivateTempFolder();
    gExeDir = savedExeDir_;
    gProgramRun.exeMode = savedMode_;
    if (hadTmp_)
      setenv("TMPDIR", savedTmp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    ArchiveTest::TearDown();
  }

  static std::string Contents(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Every file under the test's TMPDIR.
  std::vector<std::string> TempFiles() const {
    // Only names are kept, in the iterator's unspecified order, so a comparison with a whole list
    // holds for one file at most.
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(Path("tmp")))
      if (e.is_regular_file()) out.push_back(e.path().filename().string());
    return out;
  }
  static int ErrorOf(const std::string& name) {
    try {
      GetMediaFile(name, true);
    } catch (const eLogoException& e) {
      return e.code;
    }
    // 0 means that the name was found and nothing was raised.
    return 0;
  }

  std::string savedExeDir_, savedTmp_;
  bool hadTmp_ = false;
  uint8_t savedMode_ = 0;
};

TEST_F(MediaCacheTest, OneCopyAnswersTheNameWhateverItsCase) {
  const std::string first = GetMediaFile("Song.WAV");
  const std::string second = GetMediaFile("song.wav");
  EXPECT_EQ(first, second);
  EXPECT_EQ(Contents(first), "RIFF-song");
  // One file numbered 1 shows that the second spelling made no copy of its own.
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"Qvm1.WAV"});
}

TEST_F(MediaCacheTest, OnlyTheFilePartOfTheNameCounts) {
  const std::string path = GetMediaFile("sounds\\a.wav");
  EXPECT_EQ(Contents(path), "RIFF-a");
  EXPECT_EQ(GetMediaFile("/some/where/A.WAV"), path);
  EXPECT_EQ(GetMediaFile("other/beside.wav"), Path("base") + "/beside.wav");
  // The answer carries the name as it is on disk, not as it was asked for, which matters where
  // file names are case-sensitive.
  EXPECT_EQ(GetMediaFile("BESIDE.WAV"), Path("base") + "/beside.wav");
}

TEST_F(MediaCacheTest, TheArchiveEntryWinsOverTheBaseFolder) {
  EXPECT_EQ(Contents(GetMediaFile("both.wav")), "from the archive");
}

TEST_F(MediaCacheTest, ACopyDeletedMeanwhileIsCopiedAgain) {
  const std::string first = GetMediaFile("a.wav");
  // The copy goes behind the cache's back, so a remembered path alone is not enough to answer the
  // next request.
  ASSERT_EQ(::unlink(first.c_str()), 0);
  const std::string again = GetMediaFile("a.wav");
  EXPECT_EQ(Contents(again), "RIFF-a");
  EXPECT_EQ(TempFiles().size(), 1u);
}

TEST_F(MediaCacheTest, AFileThatIsNowhere) {
  EXPECT_EQ(ErrorOf("nosuch.wav"), erNoEmbeddedFileEXE);
  // The same failure has another error code in run mode 0 than in mode 1, which SetUp chose.
  gProgramRun.exeMode = 0;
  EXPECT_EQ(ErrorOf("nosuch.wav"), erNoEmbeddedFilePlugin);
  EXPECT_EQ(GetMediaFile("nosuch.wav", false), "");
  // A name of the archive's own kind never names a file on disk, nor does a folder.
  WriteFile("base/?odd.wav", "x");
  EXPECT_EQ(ErrorOf("?odd.wav"), erNoEmbeddedFilePlugin);
  fs::create_directories(Path("base/folder.wav"));
  EXPECT_EQ(ErrorOf("folder.wav"), erNoEmbeddedFilePlugin);
  EXPECT_EQ(ErrorOf(""), erNoEmbeddedFilePlugin);
}

TEST_F(MediaCacheTest, NoTemporaryFolderIsErrorTempDir) {
  setenv("TMPDIR", Path("no/such/folder").c_str(), 1);
  // This error is the plugin one although SetUp left the run mode at 1.
  EXPECT_EQ(ErrorOf("a.wav"), erTempDirPlugin);
  EXPECT_EQ(GetMediaFile("a.wav", false), "");
  // A file of the base folder needs no copy.
  EXPECT_EQ(GetMediaFile("beside.wav"), Path("base") + "/beside.wav");
}

TEST_F(MediaCacheTest, CopiesAreTheRunsOwnAndGoWithTheFolder) {
  const std::string path = GetMediaFile("a.wav");
  const std::string folder = PrivateTempFolder();
  // rfind from position 0 that gives 0 means "begins with".
  EXPECT_EQ(path.rfind(folder, 0), 0u);
  EXPECT_EQ(folder.rfind(Path("tmp") + "/logo-", 0), 0u) << folder;
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // The mask leaves the permission bits alone: the folder is open to its owner only, and so is the
  // copy, without the execute bit.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  GetMediaFile("Song.wav");
  RemovePrivateTempFolder();
  EXPECT_TRUE(fs::is_empty(Path("tmp")));
  // The cache makes a new folder for its next copy.
  EXPECT_EQ(Contents(GetMediaFile("a.wav")), "RIFF-a");
}

TEST_F(MediaCacheTest, ExtensionsAreKeptSafe) {
  WriteFile("prog", "program bytes" + BuildArchive({{"odd.w a$v", "x"}, {"plain", "y"}}));
  // The carrier was rewritten, so what SetUp scanned is dropped and the new bytes are scanned
  // under the same path.
  ResetArchive();
  ArchiveState().archiveCarrier = Path("prog");
  EnsureArchiveScanned();
  // The blank and the dollar sign fall out of the extension, so ".w a$v" becomes ".wav"; a name
  // without a dot gets a copy without one.
  EXPECT_EQ(fs::path(GetMediaFile("odd.w a$v")).filename(), "Qvm1.wav");
  EXPECT_EQ(fs::path(GetMediaFile("plain")).filename(), "Qvm2");
}

// Libraries' runtime files go into the folder through variables that were not set; a run that
// replaces itself unsets them and takes the folder, which exec would otherwise leave behind.
TEST_F(MediaCacheTest, VariablesPointIntoTheFolderUntilItIsReleased) {
  unsetenv("LOGO_TEST_RUNTIME");
  setenv("LOGO_TEST_GIVEN", "/given", 1);
  ASSERT_TRUE(SetEnvIntoPrivateTempFolder("LOGO_TEST_RUNTIME"));
  ASSERT_TRUE(SetEnvIntoPrivateTempFolder("LOGO_TEST_FILE", "registry.bin"));
  // A variable that already has a value is refused and keeps it, also when the folder is released
  // later.
  EXPECT_FALSE(SetEnvIntoPrivateTempFolder("LOGO_TEST_GIVEN"));
  const std::string folder = PrivateTempFolder();
  // PrivateTempFolder ends in a slash, while a variable set without a file name holds the folder
  // without it.
  EXPECT_EQ(std::string(std::getenv("LOGO_TEST_RUNTIME")) + "/", folder);
  EXPECT_EQ(std::string(std::getenv("LOGO_TEST_FILE")), folder + "registry.bin");
  EXPECT_STREQ(std::getenv("LOGO_TEST_GIVEN"), "/given");
  GetMediaFile("a.wav");
  ReleasePrivateTempFolder();
  EXPECT_EQ(std::getenv("LOGO_TEST_RUNTIME"), nullptr);
  EXPECT_EQ(std::getenv("LOGO_TEST_FILE"), nullptr);
  EXPECT_STREQ(std::getenv("LOGO_TEST_GIVEN"), "/given");
  EXPECT_TRUE(fs::is_empty(Path("tmp")));
  unsetenv("LOGO_TEST_GIVEN");
}

// The program's end, by exit or by quick exit (bye, the main form closing), takes the folder.
TEST_F(MediaCacheTest, NothingIsLeftAfterTheProgramEnds) {
  // The statement runs in a child process that shares this TMPDIR, so the parent can look at what
  // the child left. quick_exit does not run the handlers of atexit, hence both ways out are tried.
  EXPECT_EXIT(
      {
        GetMediaFile("a.wav");
        std::quick_exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::is_empty(Path("tmp")));
  EXPECT_EXIT(
      {
        GetMediaFile("Song.wav");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::is_empty(Path("tmp")));
}

}  // namespace
