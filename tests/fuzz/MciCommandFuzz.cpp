// The media control's command strings: any text is taken apart or refused with a code; a
// command taken apart has a known verb that writes nothing, and wait and notify are never left
// among its words.
#include <algorithm>
#include <cctype>
#include <string>

#include "media/MciEngine.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = FuzzBytes(data, size);
  tMciCommand command;
  const int32_t code = ParseMciCommand(text, command);
  FUZZ_CHECK(code == 0 || code == kMciRefused || code == kMciUnknownCommand ||
             code == kMciMissingValue);
  if (code != 0) return 0;
  for (const char* writing : {"record", "save", "capture", "delete"})
    FUZZ_CHECK(command.verb != writing);
  FUZZ_CHECK(!(command.verb == "open" && Lower(command.device) == "new"));
  for (const std::string& word : command.words) {
    FUZZ_CHECK(Lower(word) != "wait" && Lower(word) != "notify");
    FUZZ_CHECK(word.size() <= text.size());
  }
  return 0;
}
