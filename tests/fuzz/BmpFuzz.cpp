// Bitmap files and bare device-independent bitmaps.
#include "tests/fuzz/ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadOrRefuse([&] { ReadBitmapFile(data, size); });
  ReadOrRefuse([&] { ReadDib(data, size, 2); });
  return 0;
}
