// The run flags ("*params.txt"): read from their bytes or from the archive entry that carries
// them, the speech byte is byte 13 of an entry long enough and nothing changes otherwise; the
// packer's flags read back as written.
#include <string>

#include "tests/fuzz/FuzzSupport.h"
#include "world/project/Archive.h"
#include "world/project/Startup.h"
#include "world/services/ProgramServices.h"

namespace {

// The program's archive, holding the run flags entry.
class tEntryProgram : public tProgramServices {
 public:
  explicit tEntryProgram(std::string flags) : flags_(std::move(flags)) {}
  bool ReadArchiveEntry(const std::string& name, std::string& bytes) override {
    if (name != kRunFlagsEntryName) return false;
    bytes = flags_;
    return true;
  }

 private:
  std::string flags_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = FuzzBytes(data, size);
  StartupState().speechEnabled = 7;
  const bool applied = ApplyRunFlags(bytes);
  FUZZ_CHECK(applied == (size > size_t(kRunFlagSpeechOffset)));
  FUZZ_CHECK(StartupState().speechEnabled == (applied ? data[kRunFlagSpeechOffset] : 7));

  // The same bytes as the entry of an archive read by the start-up.
  tEntryProgram program(bytes);
  tScopedService<tProgramServices> installed(gProgramServices, program);
  gProgramRun.exeMode = size & 1;
  ReadStartupRunFlags();
  const uint8_t speech = applied ? data[kRunFlagSpeechOffset] : gProgramRun.exeMode;
  FUZZ_CHECK(StartupState().speechEnabled == speech);
  if (speech)
    FUZZ_CHECK(StartupState().speechEngines[0] == 1 && StartupState().voiceMenuEngines[1] == 1);
  StartupState().speechEngines[0] = StartupState().speechEngines[1] =
      StartupState().voiceMenuEngines[0] = StartupState().voiceMenuEngines[1] = 0;

  for (bool on : {false, true})
    FUZZ_CHECK(ApplyRunFlags(MakeRunFlags(on)) && StartupState().speechEnabled == on);
  StartupState().speechEnabled = 0;
  gProgramRun.exeMode = 0;
  return 0;
}
