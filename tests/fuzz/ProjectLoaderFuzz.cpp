// The project loader as a project meets it: the bytes are a project file (plain Logo text or an
// LGF container) loaded into the world, reset first as loadproject resets it, by a Logo
// process: once read from a stream with a statement-error handler (as logo-run loads) and once
// from the clipboard pseudo-file by the cleaning process (as loadproject "clipboard" does, the
// start-up procedure after it). The load ends with a result or a Logo error. The Logo program
// the bytes hold may run as long as it likes: after a second the fuzzer stops every process, as
// the program's stop does, and each must then end at its next yield point or wait. A loop that
// never reaches one (a parser that stops moving) hangs, and the fuzzer's timeout reports it.
#include <chrono>
#include <exception>
#include <string>

#include "core/streams/Streams.h"
#include "tests/fuzz/FuzzWorld.h"

namespace {
constexpr std::chrono::milliseconds kRunTime(1000);
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzworld::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = FuzzBytes(data, size);
  fuzzworld::NoteThreadsWithoutProcesses();
  tMainLogoObject* world = fuzzworld::World();
  fuzzworld::tRoutineProcess::Start([&] {
    ProjectLoader().projectToLoad.clear();
    RestartWorld(world);
    tLoadExtras extras;
    extras.statementError = [](std::exception_ptr) {};
    tObjStream stream(bytes.data(), bytes.size());
    LoadLogoSource(world, nullptr, stream, false, false, std::string(), &extras);
  });
  fuzzworld::RunToEnd(kRunTime);

  fuzzworld::Clipboard().SetFormats({{kClipFormatImages, bytes}});
  ProjectLoader().runStartupAfterLoad = true;
  ProjectLoader().restartCommander = &fuzzworld::Quiet();
  {
    tInterpreterLockGuard lock;
    tcleaningthread::Create("clipboard", 0, &fuzzworld::Quiet());
  }
  fuzzworld::RunToEnd(kRunTime);
  fuzzworld::Clipboard().Clear();
  return 0;
}
