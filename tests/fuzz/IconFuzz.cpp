// Icons and cursors, their bitmap and PNG entries.
#include "tests/fuzz/ImageFuzz.h"
#include "turtles/IconFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadOrRefuse([&] { ReadIcon(data, size); });
  return 0;
}
