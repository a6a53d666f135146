// Writes the fuzz targets' seeds with the project's own writers: the LGF writer, the archive
// writer and logo-pack, the coding of built-in resources, and projects saved by a running world.
//   fuzz_seed_writer SOURCE_DIR CORPUS_DIR
// Every file it writes is named seed-*, so inputs kept from findings stay as they are.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/streams/BlockStream.h"
#include "core/streams/CodedStream.h"
#include "core/streams/Resources.h"
#include "tests/fuzz/FuzzWorld.h"
#include "tests/world/RuntimeStandIn.h"
#include "world/project/Archive.h"
#include "world/project/Lgf.h"
#include "world/project/Packer.h"
#include "world/project/ProjectLgf.h"

namespace {

// Both roots come from the command line. main sets them before it reads a source or calls Seed,
// which builds its paths under gCorpus.
std::filesystem::path gCorpus;
std::filesystem::path gSource;

// Makes the target's folder when needed and replaces an earlier seed of the same name, so a rerun
// leaves one copy: Seed("reader", "demo", ...) writes reader/seed-demo under the corpus. A failure
// throws and ends the whole run through main's handler.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  const std::filesystem::path dir = gCorpus / target;
  std::filesystem::create_directories(dir);
  std::ofstream file(dir / ("seed-" + name), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), std::streamsize(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + (dir / name).string());
}

// Binary mode keeps CR LF pairs as stored. An empty file gives an empty string; only one that
// cannot be opened throws.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Ends each word with a zero byte, the last one too: {"-o", "out"} becomes the 7 bytes -o, 0, out,
// 0. An empty list gives an empty string.
std::string Words(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += w + '\0';
  return out;
}

// The first lines of a text.
std::string Head(const std::string& text, int lines) {
  size_t at = 0;
  // Each pass steps just past the next line end. For "a\nb\nc" and 2 lines, at goes 0, 2, 4 and
  // the result is "a\nb\n". A text with too few line ends sets at to npos, which stops the loop
  // and returns the text whole.
  for (int i = 0; i < lines && at != std::string::npos; ++i) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? text : text.substr(0, at);
}

// A small world built by Logo text, saved as project text and as the clipboard's container.
void SavedProjects(std::string& text, std::string& container) {
  fuzzworld::Init();
  // The lambda holds text by reference and fills it while the routine runs, so the caller may use
  // it only after RunToEnd below.
  fuzzworld::tRoutineProcess::Start([&] {
    RunText("make \"count 3");
    RunText("make \"words [a [b c] |d e| \\[]");
    // The order matters from here: Bird is derived from Animal, the object is made from Bird, and
    // the loaded text defines a routine for Animal.
    RunText("newclass \"main \"Animal [legs 4 common'sound quiet]");
    RunText("newclass \"Animal \"Bird [legs 2]");
    RunText("new \"Bird [name tweety colour yellow]");
    LoadLogoText(fuzzworld::World(),
                 "to twice :n\r\noutput :n * 2\r\nend\r\n\r\nto Animal'speak\r\nprint :sound\r\n"
                 "end\r\n",
                 std::string());
    RunText("pprop \"colours \"sky \"blue");
    text = ProjectText(fuzzworld::World(), nullptr, true);
    RunText("save \"clipboard");
  });
  fuzzworld::RunToEnd(std::chrono::milliseconds(20000));
  // The container is not handed back by the save statement; it is fetched from the clipboard that
  // statement wrote to, so this has to follow the run.
  FUZZ_CHECK(fuzzworld::Clipboard().GetFormat(kClipFormatImages, container));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fuzz_seed_writer SOURCE_DIR CORPUS_DIR\n";
    return 2;
  }
  gSource = argv[1];
  gCorpus = argv[2];
  try {
    const std::string demo = ReadFile(gSource / "data/demo/demo.logo");
    const std::string langapp = ReadFile(gSource / "data/langapp/langapp.txt");
    const std::string dictionary = Head(ReadFile(gSource / "data/dict/english.txt"), 60);
    std::string savedText, savedContainer;
    // The world runs once, and its two results feed the seeds of several targets below.
    SavedProjects(savedText, savedContainer);

    // Logo text.
    const std::string words =
        "print [a b [c d] \"e :f] |a b| a\\ b \\7.x \\[ \"|x y| \xB6 \"a\\|b\r\n"
        "007 1e 2147483648 $7FFFFFFF xa 0XFF . -5 3.5e2 true false\r\n"
        "[[[[x]]]] [] [[] []] (1 + 2) * 3 <= >= <> ; comment\r\n";
    for (const char* t : {"reader", "statement_cutter"}) {
      Seed(t, "demo", demo);
      Seed(t, "words", words);
      Seed(t, "saved", savedText);
    }
    Seed("reader", "langapp", langapp);
    Seed("statement_cutter", "langapp", langapp);
    // The target cuts every input with lineMode off and then on, so this text and the next are
    // tried in both modes.
    Seed("statement_cutter", "line-mode",
         ";!\r\nprint 1\r\nprint [a ~\r\nb]\r\nMain'to f :x\r\noutput :x\r\nend\r\n");
    Seed("statement_cutter", "continued",
         "print 1 ~\r\nprint 2\r\n\r\n  to  g\r\n\tprint 3 ~\r\n end \r\nmake \"x 4\r\n");

    // Dictionary text and its coded form.
    const std::string repeated =
        "; comment\r\n[dict]\r\nprint=print pr\r\nshow = show\r\n\r\n[other]\r\nto=to\r\n"
        "[DICT]\r\nshow=display\r\n[]\r\n=no key\r\n";
    Seed("dictionary", "english", dictionary);
    Seed("dictionary", "repeated", repeated);
    Seed("dictionary_ldx", "english", ScrambleBlock(dictionary));
    Seed("dictionary_ldx", "repeated", ScrambleBlock(repeated));
    // The dictionary's name, a zero byte, then its text, which therefore starts at offset 8. The
    // zero is added as a char because appending a literal would stop at it.
    std::string block = "english";
    block += '\0';
    block += repeated;
    Seed("coded_stream", "dictionary-block", ScrambleBlock(block));
    // Without this built-in resource the seed is simply left out, with no error.
    if (const tResourceEntry* r = FindResource(kLogoTextResourceType, "LANGAPP.BIN"))
      Seed("coded_stream", "langapp", std::string(reinterpret_cast<const char*>(r->data), r->size));

    // Block stream operations: write, read, seek, size, whole, none.
    Seed("block_stream", "steps",
         std::string("\x00\x10\x00", 3) + std::string("\x00\x20\x4e", 3) + "\x02\x05\x00\x00\x00" +
             std::string("\x01\x30\x00", 3) + std::string("\x03\x00\x20\x00\x00", 5) + "\x04" +
             "\x05\x01");

    // LGF containers: text, language, images and an icon, plain and packed.
    const std::string image(64, '\x5A');
    Seed("lgf", "text", MakeLgfText(demo, "", false));
    Seed("lgf", "text-packed-language", MakeLgfText(demo, "polish", true));
    {
      TMultiMemoryStream s(0, 12);
      StartLgfStream(s);
      AppendLeveledChunk(s, kLgfTagImage, kLgfTagImageZ, image, 0);
      AppendLeveledChunk(s, kLgfTagImage, kLgfTagImageZ, image, 6);
      WriteLgfIcon(s, image, 9);
      Seed("lgf", "images-icon", s.ToString());
    }
    {
      TMultiMemoryStream s(0, 12);
      WriteProjectHeader(s, "czech");
      s.Write(langapp.data(), int32_t(langapp.size()));
      // The offset counts the file header, two chunk headers and the 5 letters of "czech", so a
      // language name of another length needs another number. The call comes after the text is
      // written because it closes that chunk.
      EndTextChunk(s, kLgfHeaderSize + 2 * kLgfChunkHeaderSize + 5, false);
      Seed("lgf", "project-header", s.ToString());
    }
    // The container keeps its image chunks whole: tag, length, payload.
    const std::string imageChunk =
        kLgfTagImage + std::string{char(image.size()), '\0', '\0', '\0'} + image;
    // The length in imageChunk is one byte followed by three zeros, which holds for these 64 bytes
    // and for sizes up to 255.
    Seed("lgf_project", "text-image", WriteProjectContainer(demo, "", {imageChunk}));
    Seed("lgf_project", "language", WriteProjectContainer(langapp, "polish", {}));
    Seed("lgf_project", "packed", MakeLgfText(savedText, "", true));
    Seed("lgf_project", "saved", savedContainer);
    // Packed texts that are refused: a claim past the project's limit, garbage, a claim the
    // data does not make, a claim past a received frame's.
    auto packedText = [](int32_t claim, const std::string& data) {
      // The claimed size goes first, lowest byte first, and the data follows untouched, whether or
      // not the two agree. A claim of 17 << 20 (0x01100000) is written as 00 00 10 01.
      const std::string payload = std::string{char(claim & 0xFF), char((claim >> 8) & 0xFF),
                                              char((claim >> 16) & 0xFF), char(claim >> 24)} +
                                  data;
      TMultiMemoryStream s(0, 12);
      StartLgfStream(s);
      AppendLgfChunk(s, kLgfTagTextZ, payload);
      return s.ToString();
    };
    const std::string small = "make \"a 1\r\n";
    // 17 MiB of spaces, which pack into very little, so a small seed can unpack to a large text.
    const std::string blanks = LgfCompress(std::string(size_t(17) << 20, ' '), 9);
    Seed("lgf_project", "packed-past-limit", packedText(int32_t(kLgfMaxTextSize) + 1, blanks));
    Seed("lgf_project", "packed-garbage", packedText(int32_t(small.size()), "garbage"));
    // The text is 11 bytes long and the claim is 14, so the data unpacks properly but ends 3 bytes
    // early.
    Seed("lgf_project", "packed-short",
         packedText(int32_t(small.size()) + 3, LgfCompress(small, 9)));
    // Here the claim matches what the data unpacks to, so only a size limit can refuse it, not a
    // mismatch.
    Seed("lgf_project", "packed-past-frame", packedText(17 << 20, blanks));
    Seed("lgf", "packed-past-limit", packedText(int32_t(kLgfMaxTextSize) + 1, blanks));
    Seed("lgf", "packed-short", packedText(int32_t(small.size()) + 3, LgfCompress(small, 9)));
    Seed("project_loader", "packed-garbage", packedText(int32_t(small.size()), "garbage"));
    Seed("net_objects", "packed-past-frame", packedText(17 << 20, blanks));
    Seed("net_objects", "packed-garbage", packedText(int32_t(small.size()), "garbage"));
    Seed("project_loader", "saved-text", savedText);
    Seed("project_loader", "saved", savedContainer);
    Seed("project_loader", "demo", demo);
    Seed("project_loader", "demo-packed", MakeLgfText(demo, "english", true));
    Seed("pack_project", "demo", demo);
    Seed("pack_project", "saved", savedContainer);

    // Archives and packages, written by logo-pack from files in a scratch folder.
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "logo-seeds";
    std::filesystem::create_directories(scratch);
    // The temporary stream closes at the end of its statement, so the file is complete before its
    // path is returned and the packer opens it.
    auto write = [&](const std::string& name, const std::string& bytes) {
      std::ofstream(scratch / name, std::ios::binary) << bytes;
      return (scratch / name).string();
    };
    const std::string project = write("demo.logo", demo);
    const std::string media = write("sound.wav", std::string(40, '\x11'));
    const std::string standIn = RuntimeStandIn("stands in for the runtime");
    const std::string runtime = write("runtime", standIn);
    std::ostringstream out, err;
    // args[3] is the output file.
    auto pack = [&](const std::vector<std::string>& args, const std::string& target,
                    const std::string& name) {
      if (PackMain(args, out, err) != 0) throw std::runtime_error(err.str());
      Seed(target, name, ReadFile(args[3]));
    };
    const std::string package = (scratch / "demo.qvk").string();
    const std::string program = (scratch / "demo-program").string();
    pack({"--package", "--plain", "-o", package, project}, "package", "plain");
    // This writes over the plain package, so the later reads of package get the one with speech
    // and media.
    pack({"--package", "--speech", "-o", package, project, media}, "package", "media-speech");
    pack({"--program", runtime, "-o", program, project}, "archive", "program");
    // The same holds for program: the runtime_note seed below is the program packed with the
    // sound.
    pack({"--program", runtime, "-o", program, project, "song=" + media}, "archive", "media");
    Seed("archive", "package", ReadFile(package));
    // The runtime's note: the stand-in, a program packed from it, another owner's note.
    Seed("runtime_note", "stand-in", standIn);
    Seed("runtime_note", "packed", ReadFile(program));
    runtime_stand_in::tStandInShape gnu;
    gnu.owner = "GNU";
    Seed("runtime_note", "other-owner", RuntimeStandIn("", gnu));
    Seed("archive", "entries",
         BuildArchive({{kProjectEntryName, MakeLgfText("print 1", "", false)},
                       {kRunFlagsEntryName, MakeRunFlags(true)},
                       {"empty", ""}}));
    std::string newer = ReadFile(package);
    // Only the fifth byte changes; the length and everything after it stay as the packer wrote
    // them.
    newer[4] = '2';
    Seed("package", "newer", newer);
    // Must follow the last read of package and program. A run that throws earlier leaves the
    // folder behind, and the next run reuses it.
    std::filesystem::remove_all(scratch);

    // Start-up arguments.
    for (const char* id : {"123", "0x1a00007", "0X00ff", "4294967295"})
      Seed("window_id", id, id);
    Seed("run_flags", "speech", MakeRunFlags(true));
    Seed("run_flags", "plain", MakeRunFlags(false));
    Seed("pack_arguments", "program",
         Words({"--program", "build/src/app/logo-runtime", "-o", "out", "demo.logo"}));
    // The "--" stands before a project name that itself begins with a dash, which could otherwise
    // be taken for an option.
    Seed("pack_arguments", "package",
         Words({"--package", "--speech", "--language", "czech", "--plain", "--utf8", "-o", "p.qvk",
                "--", "-project.logo", "song=a.wav", "b.bmp"}));

    // Code pages: UTF-8 sources and 8-bit text.
    Seed("codepage", "czech", "\xEF\xBB\xBFP\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88\r\n");
    Seed("codepage", "polish", "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84\n");
    // Not valid UTF-8, since \xE9 is followed by a space. The last five bytes are the ones
    // Windows-1252 leaves unassigned.
    Seed("codepage", "western", "Caf\xE9 \x80 \x93quoted\x94 \x81\x8D\x8F\x90\x9D");
  } catch (const std::exception& e) {
    std::cerr << "fuzz_seed_writer: " << e.what() << "\n";
    return 1;
  }
  // Ends the process without running static destructors or exit handlers, so the world started for
  // the saved projects is not torn down. No seed is lost, as each file was closed when Seed
  // returned.
  std::_Exit(0);
}
