// Objects received over the network: the check of any bytes either passes or refuses with the
// structure error (or the project error for a control byte), and whatever passes reads, as
// statements, only the forms the saved-object writer makes, which the check tells again. What
// passes without trust in the peer's code passes with it too.
#include <string>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/processes/ThreadState.h"
#include "core/values/LogoStack.h"
#include "net/base/LogoNetObjects.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  LoadLogoLanguage("english", false);
  InitThreadState(nullptr, nullptr, nullptr, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = FuzzBytes(data, size);
  auto check = [&](bool code) {
    return RunOrLogoError("CheckReceivedObjects", {erBadStructure, erQuorvinProject},
                          [&] { CheckReceivedObjects(bytes, tReceivedTrust{.code = code}); });
  };
  const bool passed = check(false);
  // The check reads the same way twice.
  FUZZ_CHECK(passed == check(false));
  const bool trusted = check(true);
  FUZZ_CHECK(!passed || trusted);
  return 0;
}
