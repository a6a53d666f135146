/*
 * Implements the logo-pack command, which joins a project, run flags and media files into a
 * program or package, or writes the project alone. PackMain parses the arguments into a
 * tPackRequest; RunPack reads the runtime, has PackProjectEntry check and wrap the project, adds
 * the media, and passes BuildArchive's bytes to WriteOutput. Output is written last, so a refused
 * input leaves an existing output file as it was. Errors travel as exceptions up to PackMain,
 * which prints them and answers 1, while bad arguments answer 2. The project check uses the
 * current language dictionary and may load another one, which stays loaded.
 */
#include "world/project/Packer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/streams/Streams.h"
#include "core/support/CodePages.h"
#include "core/support/TerminalText.h"
#include "core/values/LogoObject.h"
#include "world/project/Archive.h"
#include "world/project/Lgf.h"
#include "world/project/Project.h"
#include "world/project/ProjectLgf.h"
#include "world/project/RuntimeNote.h"

namespace {
[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

// Outside text in a message for the terminal: file names, arguments, lines of a file.
std::string Shown(const std::string& text) { return EchoedText(text, tEchoedKind::utf8); }

// One line of the tool's, in the terminal's encoding.
std::string Said(const std::string& utf8) {
  return Utf8ForTerminal("logo-pack: " + utf8 + "\n", TerminalEncoding());
}

// Reads exactly the size stat reported: a file that has shrunk since then fails instead of giving
// a short result, and an empty file gives an empty string.
std::string ReadWholeFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    Fail("cannot read " + Shown(path) + ": " + std::strerror(errno));
  // The size of a pipe or device does not tell how many bytes it would deliver, so only regular
  // files are taken.
  if (!S_ISREG(st.st_mode)) Fail("cannot read " + Shown(path) + ": not a regular file");
  // The archive's sizes are 32-bit.
  if (uint64_t(st.st_size) > UINT32_MAX) Fail(Shown(path) + " is too large for an archive");
  std::ifstream f(path, std::ios::binary);
  if (!f) Fail("cannot read " + Shown(path));
  std::string bytes(size_t(st.st_size), '\0');
  if (!bytes.empty() && !f.read(bytes.data(), std::streamsize(bytes.size())))
    Fail("cannot read " + Shown(path));
  return bytes;
}

// "media/a.wav" gives "a.wav". A path ending in "/" gives an empty name, which RunPack refuses.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The runtime's own bytes: a runtime that already carries an archive gives it up. Any other
// file is refused: a copy of it with the archive appended would never run the project.
std::string RuntimeBytes(const std::string& path) {
  std::string bytes = ReadWholeFile(path);
  if (bytes.empty()) Fail(Shown(path) + " is empty, not a runtime");
  if (!CarriesRuntimeNote(reinterpret_cast<const uint8_t*>(bytes.data()), uint64_t(bytes.size())))
    Fail(Shown(path) +
         " is not the runtime: --program takes the program logo-runtime (/usr/bin/logo-runtime "
         "installed, build/src/app/logo-runtime in the build tree) or a program packed from it");
  const int64_t start =
      ArchiveStart(reinterpret_cast<const uint8_t*>(bytes.data()), uint64_t(bytes.size()));
  // ArchiveStart answers -1 when there is no archive, and the bytes then stay whole. Cutting an
  // old one off lets a packed program serve as the runtime again without carrying two archives.
  if (start >= 0) bytes.resize(size_t(start));
  return bytes;
}

// head goes first and archive directly behind it; either may be empty, as head is for a project
// written alone.
void WriteOutput(const std::string& path, const std::string& head, const std::string& archive,
                 mode_t mode) {
  // The bytes go to a neighbour in the same folder, and the rename then replaces the target in one
  // step, so a failed write does not leave a half-written file under the final name.
  const std::string temp = path + ".part";
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (!f) Fail("cannot write " + Shown(temp) + ": " + std::strerror(errno));
    f.write(head.data(), std::streamsize(head.size()));
    f.write(archive.data(), std::streamsize(archive.size()));
    // Closing flushes what is still buffered, so the test after it also catches an error that
    // shows only then, such as a full disk.
    f.close();
    if (!f) {
      std::remove(temp.c_str());
      Fail("cannot write " + Shown(temp));
    }
  }
  // The mode is set before the rename, so the new file has its permissions by the time it appears
  // under its final name.
  if (::chmod(temp.c_str(), mode) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
    // The reason is copied first because std::remove may change errno.
    const std::string why = std::strerror(errno);
    std::remove(temp.c_str());
    Fail("cannot write " + Shown(path) + ": " + why);
  }
}
// The text of the line of that number (from 1), without its line break.
std::string LineOfText(const std::string& text, int32_t number) {
  size_t at = 0;
  for (int32_t line = 1; line < number && at < text.size(); ++line) {
    const size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) return std::string();
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  // On the last line find_first_of answers npos, and the count is then still large enough for
  // substr to take the rest.
  return text.substr(at, text.find_first_of("\r\n", at) - at);
}

// The project's text as the loader reads it: cut into statements with the dictionary of its
// language (English where the program has none, which the runtime then refuses by name) and
// each statement read, so what the loader would refuse, a control byte in a line (60) or a ]
// without its [ (48), is refused here, and what it passes over in silence (a definition without
// its end, a list left open) joins the warnings. converted: the text was converted from UTF-8,
// so it is the code page's; else UTF-8 in it stays whole where the message quotes it.
void CheckAsTheLoaderWould(const std::string& project, const std::string& text,
                           const std::string& language, bool converted,
                           std::vector<std::string>* warnings) {
  std::string wanted = language.empty() ? std::string("english") : language;
  for (char& c : wanted)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  // Evaluated from left to right and stopped at the first success: the wanted language if it is
  // already current, else loaded, else English in the same way. When neither can be had, the
  // project goes unchecked.
  if (!IsCurrentLanguage(wanted) && !LoadLogoLanguage(wanted, false) &&
      !IsCurrentLanguage("english") && !LoadLogoLanguage("english", false))
    return;
  tLogoLanguage& held = LogoLanguage();
  // Set on the current language object before the reading starts, and not put back afterwards; the
  // conversions of messages and warnings below use the same value.
  held.utf8Kept = !converted && HoldsUtf8BeyondAscii(text);
  try {
    // Called only for what it raises; the statements themselves are dropped.
    ReadProjectStatements(text, project);
  } catch (eLogoException& e) {
    // The line: the one the cutter refused, or the one the reader's place names.
    std::string line;
    if (e.value && e.value->IsWord()) line = e.value->AsText();
    if (line.empty() && e.placeLine > 0) line = LineOfText(text, e.placeLine);
    // A line number is given only when the error's place is a file being loaded. The quoted line
    // above does not depend on that kind.
    const int32_t number = e.placeKind == ipLoadFile ? e.placeLine : 0;
    // The value is dropped only after the refused line has been copied out of it above.
    e.SetValue(nullptr);
    e.ExpandMessage();
    std::string message = e.message;
    if (!line.empty()) {
      // The line goes inside the message's sentence, before its full stop.
      const bool stop = !message.empty() && message.back() == '.';
      // A message "Bad word." with the line FOO becomes: Bad word (in the line "FOO").
      if (stop) message.pop_back();
      message += " (in the line \"" + EchoedText(line) + "\")" + (stop ? "." : "");
    }
    // The message and the line are the language's text; the tool speaks UTF-8.
    Fail(Shown(project) + " cannot be loaded: " +
         (number > 0 ? "line " + std::to_string(number) + ": " : std::string()) + "error " +
         std::to_string(int(e.code)) + ": " +
         CodePageTextToUtf8(held.codePage, message, held.utf8Kept));
  }
  if (!warnings) return;
  // Reached only when the text was read without an exception, so these warnings concern a project
  // that will be packed.
  for (const tTextSlip& slip : FindTextSlips(text, false))
    warnings->push_back(Shown(project) + ":" + std::to_string(slip.line) + ": " +
                        CodePageTextToUtf8(held.codePage, slip.what, held.utf8Kept));
}
}  // namespace

std::string PackUsage() {
  return "usage: logo-pack (--program RUNTIME | --package) -o OUTPUT [options] PROJECT "
         "[MEDIA...]\n"
         "       logo-pack --project -o OUTPUT [options] PROJECT\n"
         "       logo-pack --list FILE\n"
         "Builds a stand-alone program (a copy of RUNTIME with the project appended) or a\n"
         "package file for a hosting program, or a project file of its own.\n"
         "  --program RUNTIME  copy RUNTIME (logo-runtime) and append the archive; mode 0755\n"
         "  --package          write a package file: \"QVK01\" and the archive\n"
         "  --project          write the project alone as an LGF project file\n"
         "  -o, --output FILE  the file to write\n"
         "  --speech           the run flags enable speech\n"
         "  --language NAME    language of a Logo text project (default english)\n"
         "  --plain            keep a Logo text project uncompressed\n"
         "  --utf8             a Logo text project is UTF-8; store it as 8-bit text\n"
         "PROJECT is an LGF project file or a Logo text file. Each MEDIA file becomes an\n"
         "entry under its file name; ENTRY=FILE chooses the entry's name.\n"
         "--list shows the entries a program or package file carries.\n";
}

bool ParsePackArguments(const std::vector<std::string>& args, tPackRequest& request,
                        std::string& error) {
  // Starts from the defaults, so nothing from an earlier use of the same request remains.
  request = tPackRequest();
  std::vector<std::string> positional;
  bool programGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and moves i onto it, so the loop does not see
    // it again. The value is not inspected beyond being non-empty: "-o --speech" names an output
    // file "--speech" and leaves speech off.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = Shown(a) + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    if (a == "--program") {
      if (!value(request.runtime)) return false;
      programGiven = true;
    } else if (a == "--package") {
      request.package = true;
    } else if (a == "--project") {
      request.projectOnly = true;
    } else if (a == "-o" || a == "--output") {
      if (!value(request.output)) return false;
    } else if (a == "--speech") {
      request.speech = true;
    } else if (a == "--language") {
      if (!value(request.language)) return false;
    } else if (a == "--plain") {
      request.compress = false;
    } else if (a == "--utf8") {
      request.utf8 = true;
    } else if (a == "--") {
      // After "--" every argument is a file, which is how a name beginning with "-" can be given.
      positional.insert(positional.end(), args.begin() + long(i) + 1, args.end());
      break;
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option " + Shown(a);
      return false;
    } else {
      positional.push_back(a);
    }
  }
  // The sum is 0 when no kind is given and 2 or 3 when several are, so only 1 passes. Giving
  // --program twice counts once, and the last runtime holds.
  if (int(programGiven) + int(request.package) + int(request.projectOnly) != 1) {
    error = "give exactly one of --program RUNTIME, --package and --project";
    return false;
  }
  if (request.output.empty()) {
    error = "no output file (-o)";
    return false;
  }
  if (positional.empty()) {
    error = "no project file";
    return false;
  }
  request.project = positional[0];
  request.media.assign(positional.begin() + 1, positional.end());
  if (request.projectOnly && !request.media.empty()) {
    error = "--project takes no media files";
    return false;
  }
  return true;
}

// Answers the bytes stored as the project entry: an LGF container unchanged, or Logo text wrapped
// into a new one. Raises when the project cannot be used, and adds to warnings only when that
// pointer is given.
std::string PackProjectEntry(const std::string& fileBytes, const tPackRequest& request,
                             const tPackTextConverter& converter,
                             std::vector<std::string>* warnings) {
  if (fileBytes.size() >= 5 && fileBytes.compare(0, 3, "QVK") == 0)
    Fail(Shown(request.project) + " is a package file, not a project");
  if (LooksLikeLgf(fileBytes)) {
    // A container goes in as it is, once it has shown a readable text chunk.
    tObjStream s(fileBytes.data(), fileBytes.size());
    std::string text;
    try {
      // In project mode a version below 4 answers 0 and a newer one raises. Fail throws
      // std::runtime_error, so its message passes the eLogoException handler below untouched.
      if (CheckLgfHeader(s, lgfProject) == 0)
        Fail(Shown(request.project) + ": unknown LGF version");
      if (!ReadLgfText(s, 0, text)) Fail(Shown(request.project) + " holds no project text");
    } catch (const eLogoException& e) {
      // The two digits after "LGF" are quoted, so a head of "LGF07" is reported as version 07.
      if (e.code == erImageFileVersionPlugin)
        Fail(Shown(request.project) + " needs a newer runtime (LGF version " +
             Shown(fileBytes.substr(3, 2)) + ")");
      Fail(Shown(request.project) + " is a damaged LGF container");
    }
    // The chunks as the loader walks them, then the text it would read.
    tProjectContainer container;
    try {
      if (!ReadProjectContainer(fileBytes, container, false) || !container.hasText)
        Fail(Shown(request.project) + " holds no project text the loader reads");
    } catch (const eLogoException&) {
      Fail(Shown(request.project) + " is a damaged LGF container");
    }
    CheckAsTheLoaderWould(request.project, container.text, container.language, false, warnings);
    // The original bytes go in, so --language, --plain and --utf8 have no effect on a project that
    // is already LGF.
    return fileBytes;
  }
  std::string text = fileBytes;
  if (request.utf8) {
    // The converter is a callable that may be empty, and calling it then would raise
    // std::bad_function_call instead of this message.
    if (!converter) Fail("--utf8: no code page conversion in this build");
    std::string out, error;
    if (!converter(request.language, fileBytes, out, error))
      Fail(Shown(request.project) + ": " + error);
    text = out;
  } else if (warnings && HoldsUtf8BeyondAscii(fileBytes)) {
    // Stored as it is, its letters beyond ASCII read as two or three of the code page's.
    warnings->push_back(Shown(request.project) +
                        " is UTF-8 text: give --utf8 to store it in its language's code page");
  }
  // Checked after any conversion, so the text examined is the very text that MakeLgfText stores.
  CheckAsTheLoaderWould(request.project, text, request.language, request.utf8, warnings);
  return MakeLgfText(text, request.language, request.compress);
}

void RunPack(const tPackRequest& request, const tPackTextConverter& converter,
             std::vector<std::string>* warnings) {
  // The runtime first, so that a wrong one is the error whatever else is wrong.
  const bool program = !request.package && !request.projectOnly;
  const std::string runtime = program ? RuntimeBytes(request.runtime) : std::string();
  std::string project =
      PackProjectEntry(ReadWholeFile(request.project), request, converter, warnings);
  // A project file of its own has no archive around it: no run flags and no directory, just the
  // container.
  if (request.projectOnly) {
    WriteOutput(request.output, std::string(), project, 0644);
    return;
  }
  std::vector<tArchiveEntry> entries;
  entries.push_back({kProjectEntryName, std::move(project)});
  entries.push_back({kRunFlagsEntryName, MakeRunFlags(request.speech)});
  for (const std::string& m : request.media) {
    // Split at the first "=": "a=b=c" stores the file "b=c" as entry "a". A file whose own name
    // holds "=" therefore needs an entry name in front.
    const size_t eq = m.find('=');
    std::string name = eq == std::string::npos ? BaseName(m) : m.substr(0, eq);
    const std::string file = eq == std::string::npos ? m : m.substr(eq + 1);
    if (name.empty() || file.empty()) Fail("bad media argument " + Shown(m));
    // The project and run flags entries are already in the list, so a media file cannot take their
    // names in any letter case. The test comes before the file is read.
    for (const tArchiveEntry& e : entries)
      if (SameArchiveName(e.name, name)) Fail("two entries named " + Shown(name));
    entries.push_back({name, ReadWholeFile(file)});
  }
  std::string archive;
  try {
    archive = BuildArchive(entries);
  } catch (const std::invalid_argument& e) {
    // Turns BuildArchive's refusal, such as sizes beyond 32 bits, into the same kind of error as
    // the rest.
    Fail(e.what());
  }
  if (request.package) {
    WriteOutput(request.output, kPackageMagic, archive, 0644);
  } else {
    WriteOutput(request.output, runtime, archive, 0755);
  }
}

bool ListArchive(const std::string& path, std::ostream& out, std::string& error) {
  std::string bytes;
  try {
    bytes = ReadWholeFile(path);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  std::vector<tExeFilerec> entries;
  std::string why;
  if (!ParseArchiveDirectory(reinterpret_cast<const uint8_t*>(bytes.data()), uint64_t(bytes.size()),
                             entries, why)) {
    error = Shown(path) + " carries no valid archive (" + why + ")";
    return false;
  }
  // Only a label: the directory sits at the end of the file and is parsed the same way for
  // programs and packages.
  if (bytes.compare(0, 5, kPackageMagic) == 0) out << "package file\n";
  for (const tExeFilerec& e : entries) out << e.size << "\t" << Shown(e.name) << "\n";
  return true;
}

int PackMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             const tPackTextConverter& converter) {
  // Help is recognised only as the sole argument; beside others, "-h" is refused as an unknown
  // option.
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    out << PackUsage();
    return 0;
  }
  // --list is recognised only in first place and never reaches ParsePackArguments, which does not
  // know it.
  if (!args.empty() && args[0] == "--list") {
    if (args.size() != 2) {
      err << "logo-pack: --list takes one file\n" << PackUsage();
      return 2;
    }
    std::string error;
    if (ListArchive(args[1], out, error)) return 0;
    err << Said(error);
    return 1;
  }
  tPackRequest request;
  std::string error;
  if (!ParsePackArguments(args, request, error)) {
    err << Said(error) << PackUsage();
    return 2;
  }
  std::vector<std::string> warnings;
  try {
    // The warnings are collected here and printed after success; when RunPack raises, only the
    // error is shown.
    RunPack(request, converter, &warnings);
  } catch (const std::exception& e) {
    err << Said(e.what());
    return 1;
  }
  // Warnings go to the error stream and do not change the exit status, which stays 0.
  for (const std::string& w : warnings) err << Said("warning: " + w);
  out << Said("wrote " + Shown(request.output));
  return 0;
}
