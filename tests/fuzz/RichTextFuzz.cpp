// The rich text of text boxes: any bytes are read or refused, never crash, and what is read is
// written as text that reads back to the same writing.
#include "controls/RichText.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  tRichDocument doc;
  std::string error;
  if (!ReadRtf(bytes, doc, error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  const std::string written = WriteRtf(doc);
  tRichDocument again;
  FUZZ_CHECK(ReadRtf(written, again, error));
  FUZZ_CHECK(WriteRtf(again) == written);
  return 0;
}
