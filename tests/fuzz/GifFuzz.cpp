// GIF streams, every frame split into its picture and mask.
#include "tests/fuzz/ImageFuzz.h"
#include "turtles/LogoPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadOrRefuse([&] {
    TGIF::Decode(data, size, [](tGifFrame&& frame) {
      QImage image, mask;
      SplitAlphaMask(std::move(frame.bitmap), image, mask);
      delete tLogoPicture::FromImages(image, frame.delay, QPoint(frame.hotX, frame.hotY), mask);
      return true;
    });
  });
  return 0;
}
