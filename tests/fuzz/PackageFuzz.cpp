// A package file (or a program carrying an archive) as the start-up meets it: the run mode its
// head chooses, the scan of its archive, the entries opened as streams, the run flags. A file
// that carries no valid archive is the scan's fatal message, never a crash; every entry reads
// back exactly the bytes the directory gives it.
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "world/project/Archive.h"
#include "world/project/Startup.h"
#include "world/services/ProgramServices.h"

namespace {

int gFile = -1;
std::string gPath;
std::string gFatal;

// The program shows a fatal scan's message and ends; here the message is kept and the scan
// fails as a non-fatal one does.
class tRecordingProgram : public tProgramServices {
 public:
  void Fatal(const std::string& message) override { gFatal = message; }
};
tRecordingProgram gProgram;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gFile = memfd_create("logo-fuzz-package", MFD_CLOEXEC);
  FUZZ_CHECK(gFile >= 0);
  gPath = "/proc/self/fd/" + std::to_string(gFile);
  gProgramServices.Install(&gProgram);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZ_CHECK(ftruncate(gFile, 0) == 0);
  FUZZ_CHECK(size == 0 || pwrite(gFile, data, size, 0) == ssize_t(size));
  const std::string bytes = FuzzBytes(data, size);

  // The head chooses the mode: "QVK01" a package, another "QVK" version the newer-package halt.
  const tRunModeResult mode = TestRunMode({"logo-runtime", "4242", gPath});
  const bool qvk = bytes.compare(0, 3, "QVK") == 0 && size >= 5;
  FUZZ_CHECK((mode.mode == tRunMode::hostedPackage) == (qvk && bytes.compare(3, 2, "01") == 0));
  FUZZ_CHECK(mode.newerPackage == (qvk && bytes.compare(3, 2, "01") != 0));

  std::vector<tExeFilerec> expected;
  std::string why;
  const bool valid = ParseArchiveDirectory(data, size, expected, why);
  ResetArchive();
  gFatal.clear();
  ArchiveState().archiveCarrier = gPath;
  EnsureArchiveScanned();
  FUZZ_CHECK(valid == gFatal.empty());
  if (!valid) FUZZ_CHECK(gFatal == kArchiveCorruptMessage);
  FUZZ_CHECK(ArchiveState().archiveDirectory.size() == expected.size());

  for (const tExeFilerec& e : expected) {
    // Names compare without case: the first entry of a name is the one found.
    const tExeFilerec* found = FindArchiveEntry(e.name);
    FUZZ_CHECK(found != nullptr);
    std::unique_ptr<TStream> s = OpenArchiveEntry(e.name);
    FUZZ_CHECK(s != nullptr);
    FUZZ_CHECK(s->Size() == found->size);
    std::string read(size_t(found->size) + 1, '\0');
    const int32_t n = s->Read(read.data(), int32_t(read.size()));
    FUZZ_CHECK(n == int32_t(found->size));
    FUZZ_CHECK(read.compare(0, size_t(n), bytes, size_t(found->offset), size_t(found->size)) == 0);
    // Internal streams are read-only.
    try {
      s->Write("x", 1);
      FUZZ_CHECK(false);
    } catch (const EStreamError&) {
    }
  }
  // The run flags: the speech byte when the entry is long enough.
  uint8_t speech = 0;
  const tExeFilerec* flags = FindArchiveEntry(kRunFlagsEntryName);
  const bool haveFlags = ReadRunFlags(speech);
  FUZZ_CHECK(haveFlags == (flags && flags->size > kRunFlagSpeechOffset));
  if (haveFlags) FUZZ_CHECK(speech == data[flags->offset + kRunFlagSpeechOffset]);

  ResetArchive();
  ArchiveState().archiveCarrier.clear();
  gProgramRun.programArgs.clear();
  return 0;
}
