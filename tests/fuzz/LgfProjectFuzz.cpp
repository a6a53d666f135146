// The project container read from bytes held in memory (ReadProjectContainer): probing answers
// or refuses, loading answers or raises the project error; what it reads agrees with the chunk
// readers, and written again (WriteProjectContainer) reads back the same.
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/streams/Streams.h"
#include "tests/fuzz/FuzzSupport.h"
#include "world/project/Lgf.h"
#include "world/project/ProjectLgf.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  LoadLogoLanguage("english", false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = FuzzBytes(data, size);
  tProjectContainer probed;
  bool isProject = false;
  // A damaged packed text is the project's error, whatever the caller asked.
  const bool probeAnswered =
      RunOrLogoError("ReadProjectContainer (probe)", {erQuorvinProject},
                     [&] { isProject = ReadProjectContainer(bytes, probed, true); });
  tProjectContainer loaded;
  bool isLoaded = false;
  const bool loadAnswered = RunOrLogoError("ReadProjectContainer", {erQuorvinProject}, [&] {
    isLoaded = ReadProjectContainer(bytes, loaded, false);
  });
  // A received object's limit refuses with its own error, and never what the project's takes
  // unless the text is larger than a frame.
  tProjectContainer received;
  bool isReceived = false;
  const bool receivedAnswered =
      RunOrLogoError("ReadProjectContainer (received)", {erQuorvinProject, erBadStructure}, [&] {
        isReceived =
            ReadProjectContainer(bytes, received, true, {int64_t(16) << 20, erBadStructure});
      });
  if (receivedAnswered && probeAnswered) {
    FUZZ_CHECK(isReceived == isProject);
    if (isReceived) FUZZ_CHECK(received.text == probed.text);
  }
  if (probeAnswered && isProject && probed.text.size() <= size_t(16) << 20)
    FUZZ_CHECK(receivedAnswered);
  // Loading refuses at least what probing refuses, and answers the same where both answer.
  if (probeAnswered && loadAnswered) {
    FUZZ_CHECK(isProject == isLoaded);
  }
  if (!loadAnswered || !isLoaded) return 0;

  FUZZ_CHECK(LooksLikeLgf(bytes));
  // The chunk readers see the same container: the first language chunk, the first text.
  tObjStream s(bytes.data(), bytes.size());
  const std::vector<tLgfChunk> chunks = ListLgfChunks(s);
  FUZZ_CHECK(!chunks.empty());
  FUZZ_CHECK(ReadLgfLanguage(s) == loaded.language || loaded.language.empty());
  std::string text;
  FUZZ_CHECK(ReadLgfText(s, 0, text) == loaded.hasText);
  if (loaded.hasText) FUZZ_CHECK(text == loaded.text);

  // Written again and read back: the same text, language and images.
  if (loaded.hasText) {
    const std::string language = loaded.language == "english" ? std::string() : loaded.language;
    const std::string again = WriteProjectContainer(loaded.text, language, loaded.images);
    tProjectContainer back;
    FUZZ_CHECK(ReadProjectContainer(again, back, false));
    FUZZ_CHECK(back.hasText && back.text == loaded.text);
    FUZZ_CHECK(back.language == language);
    FUZZ_CHECK(back.images == loaded.images);
  }
  return 0;
}
