// The host's window id on the command line: decimal or "0x" hex, above 0 and within 32 bits, or
// refused; an id it answers, written in either form, reads back as itself.
#include <cstdio>
#include <string>

#include "tests/fuzz/FuzzSupport.h"
#include "world/project/Startup.h"

namespace {

// The same rule, written plainly.
bool Expected(const std::string& text, uint64_t& id) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty()) return false;
  unsigned __int128 value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    value = value * (hex ? 16 : 10) + unsigned(d);
    if (value > 0xFFFFFFFFu) return false;
  }
  id = uint64_t(value);
  return value != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = FuzzBytes(data, size);
  uint64_t id = 1, want = 0;
  const bool ok = ParseWindowId(text, id);
  FUZZ_CHECK(ok == Expected(text, want));
  if (!ok) {
    FUZZ_CHECK(id == 0);
    return 0;
  }
  FUZZ_CHECK(id == want);
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(id));
  for (const std::string& form : {std::to_string(id), std::string(hex)}) {
    uint64_t back = 0;
    FUZZ_CHECK(ParseWindowId(form, back) && back == id);
  }
  return 0;
}
