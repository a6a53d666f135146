// The packer's reading of a project file (PackProjectEntry): an LGF project goes in as it is
// once its text reads, a package, a damaged container or a text the loader would refuse (a
// control byte, a ] without its [ with its line, a definition it refuses) is refused with a
// message that quotes the file's bytes only escaped, and Logo text is wrapped into a container
// whose text reads back as the file was. What the loader passes over in silence is a warning
// that names the file and a line the text has.
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/names/LangDict.h"
#include "core/streams/Streams.h"
#include "tests/fuzz/FuzzSupport.h"
#include "world/project/Lgf.h"
#include "world/project/Packer.h"
#include "world/project/ProjectLgf.h"

namespace {

// The quoted line of a refusal holds printable ASCII and whole UTF-8 sequences of printable
// characters only: nothing of the file reaches the terminal as a control.
bool QuoteIsPrintable(const std::string& message) {
  const std::string opening = "(in the line \"";
  const size_t from = message.find(opening);
  if (from == std::string::npos) return true;
  const std::string quote = message.substr(from + opening.size());
  for (size_t i = 0; i < quote.size();) {
    const unsigned char c = static_cast<unsigned char>(quote[i]);
    if (c >= 0x20 && c < 0x7F) {
      ++i;
      continue;
    }
    const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (n == 0 || i + n > quote.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(quote[i + k]) & 0xC0) != 0x80) return false;
    // No C1 control (U+0080..U+009F).
    if (c == 0xC2 && static_cast<unsigned char>(quote[i + 1]) < 0xA0) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  LoadLogoLanguage("english", false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = FuzzBytes(data, size);
  for (bool compress : {true, false}) {
    tPackRequest request;
    request.project = "project.logo";
    request.compress = compress;
    request.language = compress ? "english" : "polish";
    std::string entry;
    std::vector<std::string> warnings;
    try {
      entry = PackProjectEntry(bytes, request, nullptr, &warnings);
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      FUZZ_CHECK(message.find(request.project) != std::string::npos);
      // Text the loader would refuse is refused with the loader's error, a stray ] with its
      // line.
      const size_t refused = message.find("cannot be loaded: ");
      FUZZ_CHECK(LooksLikeLgf(bytes) || bytes.compare(0, 3, "QVK") == 0 ||
                 (refused != std::string::npos &&
                  (message.compare(refused + 18, 6, "error ") == 0 ||
                   message.find(": error 48: ", refused) != std::string::npos)));
      FUZZ_CHECK(QuoteIsPrintable(message));
      continue;
    }
    size_t lines = 1;
    for (char c : bytes)
      if (c == '\n' || c == '\r' || c == '\0') ++lines;
    for (const std::string& w : warnings) {
      if (w.rfind(request.project + " is UTF-8 text", 0) == 0) continue;
      FUZZ_CHECK(w.rfind(request.project + ":", 0) == 0);
      const long line = std::atol(w.c_str() + request.project.size() + 1);
      FUZZ_CHECK(line >= 1 && (LooksLikeLgf(bytes) || size_t(line) <= lines));
    }
    if (LooksLikeLgf(bytes)) {
      FUZZ_CHECK(entry == bytes);
      tObjStream s(entry.data(), entry.size());
      std::string text;
      FUZZ_CHECK(ReadLgfText(s, 0, text));
      continue;
    }
    // Wrapped text: the language recorded, the text as it was.
    tObjStream s(entry.data(), entry.size());
    std::string text;
    FUZZ_CHECK(ReadLgfText(s, 0, text));
    FUZZ_CHECK(text == bytes);
    FUZZ_CHECK(ReadLgfLanguage(s) == request.language);
  }
  return 0;
}
