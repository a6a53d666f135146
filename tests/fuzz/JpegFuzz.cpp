// JPEG through libjpeg-turbo with the picture limits and the scan limit.
#include "tests/fuzz/ImageFuzz.h"
#include "turtles/JpegImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadOrRefuse([&] { ReadJpeg(data, size); });
  return 0;
}
