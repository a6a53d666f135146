// The older LGW picture lists.
#include "tests/fuzz/ImageFuzz.h"
#include "turtles/LgwFile.h"
#include "turtles/LogoImage.h"

// Reads the input as one list; what loads is freed by taking and dropping a reference.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadOrRefuse([&] {
    tLogoImage* image = ReadLgw(data, size, false);
    tlogoobject::Release(tlogoobject::AddRef(image));
  });
  return 0;
}
