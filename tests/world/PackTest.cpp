#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/support/CodePages.h"
#include "tests/world/ArchiveTestSupport.h"
#include "tests/world/RuntimeStandIn.h"
#include "world/project/Archive.h"
#include "world/project/Lgf.h"
#include "world/project/Packer.h"

namespace {
namespace fs = std::filesystem;

class PackTest : public ArchiveTest {
 protected:
  static std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  int Pack(const std::vector<std::string>& args, const tPackTextConverter& converter = nullptr) {
    out_.str("");
    err_.str("");
    return PackMain(args, out_, err_, converter);
  }

  static std::string Entry(const std::string& name) {
    tExe2MemStream s(name);
    return ReadAll(s);
  }

  static mode_t ModeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
  }

  std::ostringstream out_, err_;
};

const std::string kLogoText = "to square\r\n\trepeat 4 [fd 100 rt 90]\r\nend\r\n\r\nsquare\r\n";
const std::string kRuntime = RuntimeStandIn(std::string(3000, '\x90') + "tail");
}  // namespace

TEST_F(PackTest, APackageIsReadBackEntryByEntry) {
  const std::string project = WriteFile("demo.logo", kLogoText);
  const std::string song = WriteFile("Song.mid", "MThd and the song");
  const std::string empty = WriteFile("silence.wav", "");
  const std::string out = Path("demo.qvk");
  ASSERT_EQ(Pack({"--package", "-o", out, "--speech", project, song, empty}), 0) << err_.str();
  EXPECT_EQ(ModeOf(out), 0644u);
  const std::string bytes = ReadFile(out);
  EXPECT_EQ(bytes.substr(0, 5), "QVK01");
  EXPECT_FALSE(fs::exists(out + ".part"));

  ASSERT_TRUE(ScanAppendedArchive(out, true));
  ASSERT_EQ(ArchiveState().archiveDirectory.size(), 4u);
  EXPECT_EQ(ArchiveState().archiveDirectory[0].name, "?project.qvp");
  EXPECT_EQ(ArchiveState().archiveDirectory[0].offset, 5);
  EXPECT_EQ(ArchiveState().archiveDirectory[1].name, "*params.txt");
  EXPECT_EQ(ArchiveState().archiveDirectory[2].name, "Song.mid");  // stored whole, as given

  // The project: LGF with the language "english" and the text compressed.
  tExe2MemStream p("?PROJECT.QVP");
  EXPECT_EQ(ReadLgfLanguage(p), "english");
  EXPECT_LT(FindTextChunk(p, 0), 0);  // "TXZ1"
  std::string text;
  ASSERT_TRUE(ReadLgfText(p, 0, text));
  EXPECT_EQ(text, kLogoText);

  EXPECT_EQ(Entry("*Params.TXT"), MakeRunFlags(true));
  uint8_t speech = 0;
  EXPECT_TRUE(ReadRunFlags(speech));
  EXPECT_EQ(speech, 1);
  EXPECT_EQ(Entry("song.MID"), "MThd and the song");
  tExe2MemStream silence("SILENCE.WAV");
  EXPECT_EQ(silence.Size(), 0);
  EXPECT_EQ(ReadAll(silence), "");
}

TEST_F(PackTest, AProgramIsACopyOfTheRuntimeWithTheArchive) {
  const std::string runtime = WriteFile("logo-runtime", kRuntime);
  const std::string project = WriteFile("demo.logo", kLogoText);
  const std::string out = Path("demo");
  ASSERT_EQ(Pack({"--program", runtime, "-o", out, project}), 0) << err_.str();
  EXPECT_EQ(ModeOf(out), 0755u);
  const std::string bytes = ReadFile(out);
  EXPECT_EQ(bytes.substr(0, kRuntime.size()), kRuntime);
  ASSERT_TRUE(ScanAppendedArchive(out, true));
  EXPECT_EQ(ArchiveState().archiveDirectory[0].offset, int64_t(kRuntime.size()));
  uint8_t speech = 9;
  EXPECT_TRUE(ReadRunFlags(speech));
  EXPECT_EQ(speech, 0);  // speech stays off unless asked for
  // A packed program used as the runtime gives up its old archive.
  const std::string other = WriteFile("other.logo", "print 1\r\n");
  const std::string again = Path("again");
  ASSERT_EQ(Pack({"--program", out, "-o", again, other}), 0) << err_.str();
  const std::string second = ReadFile(again);
  EXPECT_EQ(second.substr(0, kRuntime.size()), kRuntime);
  ResetArchive();
  ASSERT_TRUE(ScanAppendedArchive(again, true));
  EXPECT_EQ(ArchiveState().archiveDirectory.size(), 2u);
  EXPECT_EQ(ArchiveState().archiveDirectory[0].offset, int64_t(kRuntime.size()));
  tExe2MemStream p("?project.qvp");
  std::string text;
  ASSERT_TRUE(ReadLgfText(p, 0, text));
  EXPECT_EQ(text, "print 1\r\n");
}

// --program takes the runtime only: a copy of any other file with the archive appended would
// never run the project. Nothing is written for one, and the error says what to give instead.
TEST_F(PackTest, OnlyTheRuntimeIsTakenForAProgram) {
  const std::string project = WriteFile("demo.logo", kLogoText);
  using runtime_stand_in::tStandInShape;
  const auto shaped = [](auto change) {
    tStandInShape shape;
    change(shape);
    return RuntimeStandIn("filler", shape);
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"the project itself", kLogoText},
      {"an ELF head, empty program headers", kRuntime.substr(0, 64) + std::string(3000, '\0')},
      {"cut inside the program headers", kRuntime.substr(0, 100)},
      {"cut inside the note", kRuntime.substr(0, 140)},
      {"no note segment", shaped([](tStandInShape& s) { s.segmentType = 1; })},
      {"another owner's note", shaped([](tStandInShape& s) { s.owner = "GNU"; })},
      {"a longer owner", shaped([](tStandInShape& s) { s.owner = "LogoRuntimeX"; })},
      {"another type", shaped([](tStandInShape& s) { s.type = 3; })},
      {"another archive layout", shaped([](tStandInShape& s) { s.layout = 2; })},
      {"a note segment past the end", shaped([](tStandInShape& s) { s.noteOffset = ~0ull - 8; })},
  };
  for (const Case& c : cases) {
    const std::string runtime = WriteFile("not-a-runtime", c.bytes);
    EXPECT_EQ(Pack({"--program", runtime, "-o", Path("o"), project}), 1) << c.what;
    EXPECT_NE(err_.str().find("not-a-runtime is not the runtime: --program takes the program "
                              "logo-runtime"),
              std::string::npos)
        << c.what << ": " << err_.str();
    EXPECT_EQ(out_.str(), "") << c.what;
    EXPECT_FALSE(fs::exists(Path("o"))) << c.what;
    EXPECT_FALSE(fs::exists(Path("o.part"))) << c.what;
  }
  // The stand-in with its note is taken; a wrong runtime is the error even when the project is
  // missing too.
  EXPECT_EQ(Pack({"--program", WriteFile("rt", kRuntime), "-o", Path("o"), project}), 0)
      << err_.str();
  EXPECT_EQ(Pack({"--program", WriteFile("text", kLogoText), "-o", Path("p"), Path("absent.logo")}),
            1);
  EXPECT_NE(err_.str().find("is not the runtime"), std::string::npos) << err_.str();
}

TEST_F(PackTest, AnLgfProjectGoesInAsItIs) {
  const std::string lgf = MakeLgfText(kLogoText, "czech", false) + "IM 1" + std::string(4, '\0');
  // One more chunk counted by hand: an empty image chunk after the text.
  std::string withImage = lgf;
  withImage[5] = 3;
  const std::string project = WriteFile("demo.qvp", withImage);
  const std::string out = Path("demo.qvk");
  ASSERT_EQ(Pack({"--package", "-o", out, project}), 0) << err_.str();
  ASSERT_TRUE(ScanAppendedArchive(out, true));
  EXPECT_EQ(Entry("?project.qvp"), withImage);
}

TEST_F(PackTest, TextOptionsLanguagePlainAndUtf8) {
  const std::string out = Path("x.qvk");
  const std::string project = WriteFile("x.logo", "print \"\xC5\xA1\xC3\xA9\r\n");
  ASSERT_EQ(Pack({"--package", "-o", out, "--language", "czech", "--plain", project}), 0);
  ASSERT_TRUE(ScanAppendedArchive(out, true));
  {
    tExe2MemStream p("?project.qvp");
    EXPECT_EQ(ReadLgfLanguage(p), "czech");
    EXPECT_GT(FindTextChunk(p, 0), 0);  // "TX 1"
    std::string text;
    ASSERT_TRUE(ReadLgfText(p, 0, text));
    EXPECT_EQ(text, ReadFile(project));  // the bytes as they were
  }
  // Without a converter --utf8 cannot be honoured.
  EXPECT_EQ(Pack({"--package", "-o", out, "--utf8", project}), 1);
  EXPECT_NE(err_.str().find("--utf8"), std::string::npos);
  // With one, the converted text is stored.
  std::string seenLanguage;
  auto converter = [&](const std::string& language, const std::string& utf8, std::string& o,
                       std::string& error) {
    seenLanguage = language;
    o = "converted:" + utf8.substr(0, 5);
    return true;
  };
  ResetArchive();
  ASSERT_EQ(Pack({"--package", "-o", out, "--utf8", "--language", "czech", project}, converter), 0);
  EXPECT_EQ(seenLanguage, "czech");
  ASSERT_TRUE(ScanAppendedArchive(out, true));
  tExe2MemStream p("?project.qvp");
  std::string text;
  ASSERT_TRUE(ReadLgfText(p, 0, text));
  EXPECT_EQ(text, "converted:print");
  auto failing = [](const std::string&, const std::string&, std::string&, std::string& error) {
    error = "line 1: no place for it";
    return false;
  };
  EXPECT_EQ(Pack({"--package", "-o", Path("y.qvk"), "--utf8", project}, failing), 1);
  EXPECT_NE(err_.str().find("line 1: no place for it"), std::string::npos);
  EXPECT_FALSE(fs::exists(Path("y.qvk")));
}

TEST_F(PackTest, BadArgumentsShowTheUsage) {
  const std::string project = WriteFile("demo.logo", kLogoText);
  const std::string runtime = WriteFile("rt", kRuntime);
  const std::vector<std::vector<std::string>> cases = {
      {},
      {project},
      {"-o", Path("o"), project},                                     // neither mode
      {"--package", "--program", runtime, "-o", Path("o"), project},  // both
      {"--package", "--project", "-o", Path("o"), project},           // both
      {"--project", "-o", Path("o"), project, project},               // media with --project
      {"--package", project},                                         // no output
      {"--package", "-o", Path("o")},                                 // no project
      {"--package", "-o"},                                            // option without its value
      {"--program"},
      {"--package", "-o", Path("o"), "--bogus", project},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(Pack(args), 2) << (args.empty() ? "" : args.back());
    EXPECT_NE(err_.str().find("usage: logo-pack"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(Path("o")));
  EXPECT_EQ(Pack({"--help"}), 0);
  EXPECT_NE(out_.str().find("usage: logo-pack"), std::string::npos);
}

TEST_F(PackTest, InputsThatCannotBePackedLeaveNoOutput) {
  const std::string project = WriteFile("demo.logo", kLogoText);
  const std::string runtime = WriteFile("rt", kRuntime);
  const std::string good = MakeLgfText(kLogoText, "", true);
  std::string damaged = good;
  damaged[5] = 9;  // a chunk count beyond the chunks
  const std::string noText = "LGF04" + std::string("\1\0\0\0", 4) + "IM 1" + std::string(4, '\0');
  // What the loader refuses with 60: random bytes, a program, a container whose text holds a
  // control byte.
  std::string noise(512, '\0');
  uint32_t seed = 12345;
  for (char& c : noise) c = char((seed = seed * 1103515245u + 12345u) >> 24);
  const std::string program = std::string("\x7f" "ELF\x02\x01\x01\0", 8) + kRuntime;
  const std::string controlText = MakeLgfText("print 1\r\nprint\x01 2\r\n", "", false);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"missing project", {"--package", "-o", Path("o"), Path("absent.logo")}, "cannot read"},
      {"folder as project", {"--package", "-o", Path("o"), dir_}, "not a regular file"},
      {"damaged LGF",
       {"--package", "-o", Path("o"), WriteFile("bad.qvp", damaged)},
       "damaged LGF container"},
      {"LGF without text",
       {"--package", "-o", Path("o"), WriteFile("img.lgf", noText)},
       "holds no project text"},
      {"newer LGF",
       {"--package", "-o", Path("o"), WriteFile("new.qvp", "LGF07" + std::string(4, '\0'))},
       "needs a newer runtime (LGF version 07)"},
      {"random bytes",
       {"--package", "-o", Path("o"), WriteFile("noise", noise)},
       "cannot be loaded: error 60"},
      {"a program",
       {"--package", "-o", Path("o"), WriteFile("prog", program)},
       "cannot be loaded: error 60"},
      {"a program for a program",
       {"--program", WriteFile("rt", kRuntime), "-o", Path("o"), WriteFile("prog", program)},
       "cannot be loaded: error 60"},
      {"LGF text with a control byte",
       {"--package", "-o", Path("o"), WriteFile("ctl.lgf", controlText)},
       "error 60: This is not a valid Quorvin Logo project (in the line \"print\\x01 2\")."},
      {"package as project",
       {"--package", "-o", Path("o"), WriteFile("p.qvk", "QVK01xxxx")},
       "is a package file"},
      {"missing runtime", {"--program", Path("absent"), "-o", Path("o"), project}, "cannot read"},
      {"empty runtime", {"--program", WriteFile("empty", ""), "-o", Path("o"), project}, "empty"},
      {"missing media", {"--package", "-o", Path("o"), project, Path("absent.wav")}, "cannot read"},
      {"two media of one name",
       {"--package", "-o", Path("o"), project, WriteFile("a.wav", "1"), "A.WAV=" + runtime},
       "two entries named"},
      {"media named as the project",
       {"--package", "-o", Path("o"), project, "?Project.qvp=" + runtime},
       "two entries named"},
      {"media without a file", {"--package", "-o", Path("o"), project, "x.wav="}, "bad media"},
      {"output folder missing", {"--package", "-o", Path("nowhere/o"), project}, "cannot write"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Pack(c.args), 1) << c.what;
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << c.what << ": " << err_.str();
    EXPECT_FALSE(fs::exists(Path("o"))) << c.what;
    EXPECT_FALSE(fs::exists(Path("o.part"))) << c.what;
  }
}

// Outside text in an error line reaches the terminal escaped: the junk bytes of a project, a
// file name with an escape sequence in it. The project's line is its language's text, quoted
// as its characters in UTF-8. What stays is printable UTF-8; a long quote is cut.
TEST_F(PackTest, OutsideTextInMessagesIsEscaped) {
  // Every message is valid UTF-8 without a control character but its line break.
  auto printable = [](const std::string& message) {
    for (size_t i = 0; i < message.size();) {
      uint32_t code = 0;
      const size_t n = Utf8SequenceAt(message, i, code);
      if (n == 0 || (code < 0x20 && code != '\n') || (code >= 0x7F && code < 0xA0)) return false;
      i += n;
    }
    return true;
  };
  // ESC [31m, 0x9B (a C1 control in Latin-1, a letter in Windows-1252), the UTF-8 form of
  // that control, an e acute in UTF-8 and a byte no UTF-8 holds, in a Windows-1252 project.
  const std::string head = "\x1b[31m\x9b \xc2\x9b \xc3\xa9 \xff ";
  const std::string junk = head + std::string(300, 'z') + "\x01";
  const std::string named = WriteFile("bad\x1b]0;title\x07.logo", junk);
  EXPECT_EQ(Pack({"--package", "-o", Path("o"), named}), 1);
  const std::string message = err_.str();
  EXPECT_NE(message.find("bad\\x1b]0;title\\x07.logo cannot be loaded"), std::string::npos)
      << message;
  EXPECT_NE(message.find("(in the line \"\\x1b[31m\u203a \u00c2\u203a \u00c3\u00a9 \u00ff zzz"),
            std::string::npos)
      << message;
  // The line's quote is cut after its first 200 bytes.
  EXPECT_NE(message.find(std::string(200 - head.size(), 'z') + "...\")"), std::string::npos)
      << message;
  EXPECT_TRUE(printable(message)) << message;
  // A project in UTF-8 packed without --utf8 is quoted with its characters whole.
  EXPECT_EQ(Pack({"--package", "-o", Path("o"), WriteFile("u.logo", "\x1b[31m \xc3\xa9\x01")}), 1);
  EXPECT_NE(err_.str().find("(in the line \"\\x1b[31m \u00e9\\x01\")"), std::string::npos)
      << err_.str();
  EXPECT_TRUE(printable(err_.str())) << err_.str();
  // Names from a foreign archive are listed escaped too.
  const std::string renamed = Path("renamed.qvk");
  ASSERT_EQ(Pack({"--package", "-o", renamed, WriteFile("demo.logo", kLogoText),
                  std::string("clip\x1b[2J.wav=") + WriteFile("clip.wav", "RIFF")}),
            0)
      << err_.str();
  ASSERT_EQ(Pack({"--list", renamed}), 0) << err_.str();
  EXPECT_NE(out_.str().find("4\tclip\\x1b[2J.wav\n"), std::string::npos) << out_.str();
}

// What the reader refuses, a ] without its [, is refused with the line of the file it stands
// in, in a procedure or outside one, and its text; a [ left open the loader closes. The quoted
// line of a Czech project converted from UTF-8 reads as its letters.
TEST_F(PackTest, TheReadersErrorIsRefusedWithItsLine) {
  auto toCodePage = [](const std::string& language, const std::string& utf8, std::string& out,
                       std::string& error) {
    int line = 0;
    return Utf8ToCodePage(language == "czech" ? 1250 : 1252, utf8, out, line, error);
  };
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> options;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"in a procedure after an empty line and a comment",
       "to f\r\n\r\n; note\r\nprint 1\r\n  print [2]]\r\nend\r\nf\r\n",
       {},
       "cannot be loaded: line 5: error 48: There is a ] without a matching [ (in the line \""
       "  print [2]]\")."},
      {"outside procedures, on the third of the statement's lines",
       "print 1\nprint 2\nprint [3]] print 4\n",
       {},
       "cannot be loaded: line 3: error 48: There is a ] without a matching [ (in the line \""
       "print [3]] print 4\")."},
      {"in a Czech procedure",
       "u\xc4\x8d f\npi\xc5\xa1 \"\xc5\xbelu\xc5\xa5]\nkonec\n",
       {"--language", "czech", "--utf8"},
       "cannot be loaded: line 2: error 48: There is a ] without a matching [ (in the line \""
       "pi\xc5\xa1 \"\xc5\xbelu\xc5\xa5]\")."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--package", "-o", Path("o")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(WriteFile("p.logo", c.text));
    EXPECT_EQ(Pack(args, toCodePage), 1) << c.what;
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << c.what << ": " << err_.str();
    EXPECT_FALSE(fs::exists(Path("o"))) << c.what;
  }
  ResetArchive();
  EXPECT_EQ(Pack({"--package", "-o", Path("o"), WriteFile("p.logo", "to f\nprint [1\nend\n")}), 0)
      << err_.str();
}

// A file in UTF-8 packed without --utf8 is packed as it is, with a warning that names the
// option; 8-bit text, ASCII and converted text pack without one.
TEST_F(PackTest, Utf8WithoutTheOptionIsPackedWithAWarning) {
  const std::string utf8 = WriteFile("u.logo", "print \"caf\xc3\xa9\r\n");
  ASSERT_EQ(Pack({"--package", "-o", Path("u.qvk"), utf8}), 0) << err_.str();
  EXPECT_NE(err_.str().find("logo-pack: warning: " + utf8 + " is UTF-8 text: give --utf8"),
            std::string::npos)
      << err_.str();
  EXPECT_TRUE(fs::exists(Path("u.qvk")));
  auto same = [](const std::string&, const std::string& utf8, std::string& out, std::string&) {
    out = utf8;
    return true;
  };
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--package", "-o", Path("a.qvk"),
                                 WriteFile("a.logo", "print \"cafe\r\n")},
        std::vector<std::string>{"--package", "-o", Path("b.qvk"),
                                 WriteFile("b.logo", "print \"caf\xe9\r\n")},
        std::vector<std::string>{"--package", "-o", Path("c.qvk"), "--utf8", utf8}}) {
    ResetArchive();
    ASSERT_EQ(Pack(args, same), 0) << args.back() << ": " << err_.str();
    EXPECT_EQ(err_.str(), "") << args.back();
  }
}

// A project file of its own: the container the program would carry, checked the same way, and
// written alone.
TEST_F(PackTest, AProjectFileIsTheContainerAlone) {
  const std::string project = WriteFile("demo.logo", kLogoText);
  const std::string out = Path("demo.lgf");
  ASSERT_EQ(Pack({"--project", "-o", out, "--plain", "--language", "czech", project}), 0)
      << err_.str();
  const std::string bytes = ReadFile(out);
  EXPECT_EQ(ModeOf(out), 0644u);
  tObjStream s(bytes.data(), bytes.size());
  std::string text;
  ASSERT_TRUE(ReadLgfText(s, 0, text));
  EXPECT_EQ(text, kLogoText);
  EXPECT_EQ(ReadLgfLanguage(s), "czech");
  // An LGF file goes through as it is.
  ASSERT_EQ(Pack({"--project", "-o", Path("again.lgf"), out}), 0) << err_.str();
  EXPECT_EQ(ReadFile(Path("again.lgf")), bytes);
  EXPECT_EQ(Pack({"--project", "-o", Path("bad.lgf"), WriteFile("noise", "a\x02" "b")}), 1);
  EXPECT_FALSE(fs::exists(Path("bad.lgf")));
}

TEST_F(PackTest, MediaEntriesMayBeRenamed) {
  const std::string project = WriteFile("demo.logo", kLogoText);
  const std::string clip = WriteFile("clip-v2.wav", "RIFF....WAVE");
  const std::string out = Path("o.qvk");
  ASSERT_EQ(Pack({"--package", "-o", out, project, "clip.wav=" + clip}), 0) << err_.str();
  ASSERT_TRUE(ScanAppendedArchive(out, true));
  EXPECT_EQ(Entry("CLIP.WAV"), "RIFF....WAVE");
  EXPECT_EQ(FindArchiveEntry("clip-v2.wav"), nullptr);
}

TEST_F(PackTest, TheProgramWithoutAnArchiveIsTheCorruptFile) {
  // The test program itself carries no archive: a fatal scan reports the corrupt file.
  try {
    ScanAppendedArchive(ProgramFilePath(), true);
    FAIL() << "no fatal error";
  } catch (const tFatalSeen& f) {
    EXPECT_EQ(f.message, "FATAL: The file is corrupt ");
  }
  EXPECT_TRUE(ArchiveState().archiveDirectory.empty());
}

TEST_F(PackTest, ListShowsTheEntriesOfAProgramOrPackage) {
  const std::string project = WriteFile("demo.logo", kLogoText);
  const std::string runtime = WriteFile("rt", kRuntime);
  const std::string song = WriteFile("song.mid", "12345");
  ASSERT_EQ(Pack({"--program", runtime, "-o", Path("prog"), project, song}), 0);
  ASSERT_EQ(Pack({"--package", "-o", Path("pkg"), project}), 0);
  ASSERT_EQ(Pack({"--list", Path("prog")}), 0) << err_.str();
  const std::string listing = out_.str();
  EXPECT_NE(listing.find("\t?project.qvp\n"), std::string::npos);
  EXPECT_NE(listing.find("15\t*params.txt\n"), std::string::npos);
  EXPECT_NE(listing.find("5\tsong.mid\n"), std::string::npos);
  EXPECT_EQ(listing.find("package file"), std::string::npos);
  ASSERT_EQ(Pack({"--list", Path("pkg")}), 0);
  EXPECT_EQ(out_.str().rfind("package file\n", 0), 0u);
  EXPECT_EQ(Pack({"--list", runtime}), 1);
  EXPECT_NE(err_.str().find("carries no valid archive (no archive magic)"), std::string::npos);
  EXPECT_EQ(Pack({"--list", Path("absent")}), 1);
  EXPECT_EQ(Pack({"--list"}), 2);
  EXPECT_EQ(Pack({"--list", "a", "b"}), 2);
}

// The real tool, where the build made it beside this test program (tools/ of the same build).
TEST_F(PackTest, TheLogoPackProgramItself) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  const fs::path tool = self.parent_path().parent_path().parent_path() / "tools" / "logo-pack";
  if (ec || !fs::exists(tool)) GTEST_SKIP() << "logo-pack not built beside " << self;
  const std::string project = WriteFile("cz.logo", "print \"\xC5\xA1koda\r\n");  // UTF-8 "š"
  const std::string out = Path("cz.qvk");
  const std::string quiet = " >" + Path("log") + " 2>&1";
  const std::string command =
      tool.string() + " --package --utf8 --language czech -o " + out + " " + project + quiet;
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(Path("log"));
  ASSERT_TRUE(ScanAppendedArchive(out, true));
  tExe2MemStream p("?project.qvp");
  EXPECT_EQ(ReadLgfLanguage(p), "czech");
  std::string text;
  ASSERT_TRUE(ReadLgfText(p, 0, text));
  EXPECT_EQ(text, "print \"\x9Akoda\r\n");  // Windows-1250
  // Bad arguments: the usage and exit code 2.
  const int rc = std::system((tool.string() + " --package" + quiet).c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 2);
  EXPECT_NE(ReadFile(Path("log")).find("usage: logo-pack"), std::string::npos);
}
