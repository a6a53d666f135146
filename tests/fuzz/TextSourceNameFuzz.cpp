// The text source's names: any bytes after the protocol (and any bytes at all) give settings
// within their bounds or a short reason, never a crash or an unbounded text.
#include <string>

#include "media/TextSourceName.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void Check(const std::string& name) {
  tTextSourceSpec spec;
  std::string error;
  if (!ParseTextSourceName(name, spec, error)) {
    FUZZ_CHECK(!error.empty() && error.size() < 200);
    return;
  }
  FUZZ_CHECK(IsTextSourceName(name));
  FUZZ_CHECK(spec.text.size() <= 4096 && spec.font.size() <= 128 && !spec.font.empty());
  FUZZ_CHECK(spec.text.find('\0') == std::string::npos);
  FUZZ_CHECK(spec.width >= 16 && spec.width <= 4096 && spec.width % 2 == 0);
  FUZZ_CHECK(spec.height >= 16 && spec.height <= 4096 && spec.height % 2 == 0);
  FUZZ_CHECK(spec.framesPerSecond >= 1 && spec.framesPerSecond <= 60);
  FUZZ_CHECK(spec.duration >= kMediaTimeUnitsPerSecond / 10 &&
             spec.duration <= 3600 * kMediaTimeUnitsPerSecond);
  FUZZ_CHECK(spec.size >= 0.01 && spec.size <= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = FuzzBytes(data, size);
  Check(bytes);
  Check(std::string(kTextProtocol) + bytes);
  return 0;
}
