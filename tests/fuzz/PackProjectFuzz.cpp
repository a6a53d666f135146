// The packer's reading of a project file (PackProjectEntry): an LGF project goes in as it is
// once its text reads, a package, a damaged container or a text the loader would refuse (a
// control byte) is refused with a message, and Logo text is wrapped into a container whose
// text reads back as the file was.
#include <stdexcept>
#include <string>

#include "core/names/LangDict.h"
#include "core/streams/Streams.h"
#include "tests/fuzz/FuzzSupport.h"
#include "world/project/Lgf.h"
#include "world/project/Packer.h"
#include "world/project/ProjectLgf.h"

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
    try {
      entry = PackProjectEntry(bytes, request, nullptr);
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      FUZZ_CHECK(message.find(request.project) != std::string::npos);
      // Text the loader would refuse is refused with the loader's error.
      FUZZ_CHECK(LooksLikeLgf(bytes) || bytes.compare(0, 3, "QVK") == 0 ||
                 message.find("cannot be loaded: error 60") != std::string::npos);
      continue;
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
