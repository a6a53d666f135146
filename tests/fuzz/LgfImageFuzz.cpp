// Image chunks of the LGF container: the input as a whole container and as one chunk; what
// loads is written again.
#include "core/tables/SaveText.h"
#include "tests/fuzz/ImageFuzz.h"
#include "turtles/LogoImage.h"

namespace {

void WriteAgain(tLogoImage* image) {
  tlogoobject::AddRef(image);
  tStringStream out;
  image->SaveToStream(out, 1);
  tlogoobject::Release(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ReadOrRefuse([&] { WriteAgain(ImageFromChunk(bytes)); });
  ReadOrRefuse([&] {
    tNewValue<tLogoImage> image(new tLogoImage());
    tObjStream stream(bytes.data(), bytes.size());
    try {
      image->LoadFromLgf(stream, false, 0);
    } catch (const eLogoException& e) {
      // The header check's own refusals of a newer version or a package.
      if (e.code == erImageFileVersionPlugin || e.code == erPackage) return;
      throw;
    }
    WriteAgain(image.Take());
  });
  return 0;
}
