/*
 * Puts off loading the image module until an image is really needed. Calls that need one pass
 * through a single accessor, which loads the module on first use and falls back to a plain
 * tImageServices object when that fails. Questions that can be answered without the module, such
 * as the count of shared bitmaps, do not trigger the load.
 */
#include "app/ImageModule.h"

#include <mutex>
#include <string>

#include "app/RunnerModules.h"

namespace {

constexpr char kModuleName[] = "logo-run-images.so";

class tLazyImageServices final : public tImageServices {
 public:
  tlogoobject* ImageFromName(const std::string& name, bool bitmap) override {
    return Layer().ImageFromName(name, bitmap);
  }
  tlogoobject* DefaultTurtleImage() override { return Layer().DefaultTurtleImage(); }
  tlogoobject* ProjectImage(int32_t number) override { return Layer().ProjectImage(number); }
  tlogoobject* ImagesFromChunks(const std::vector<std::string>& chunks) override {
    return Layer().ImagesFromChunks(chunks);
  }
  void CopyImageToClipboard(tlogoobject* image, int32_t level) override {
    Layer().CopyImageToClipboard(image, level);
  }
  // Before the module is loaded there is no bitmap and nothing to compact.
  int32_t SharedBitmapCount() override { return loaded_ ? loaded_->SharedBitmapCount() : 0; }
  int32_t CompactSharedBitmaps() override { return loaded_ ? loaded_->CompactSharedBitmaps() : 0; }
  // The module registers its primitives as it loads.
  void RegisterPrimitives() override {}
  tlogoobject* EmptyImage() override { return Layer().EmptyImage(); }
  tlogoobject* JoinImages(tLogoStack& stack, int32_t n, tImageJoin join) override {
    return Layer().JoinImages(stack, n, join);
  }
  int32_t FrameSetCount(tlogoobject* image) override { return Layer().FrameSetCount(image); }
  tlogoobject* FrameSetImage(tlogoobject* image, int32_t n) override {
    return Layer().FrameSetImage(image, n);
  }
  // Before the module is loaded no value can be its turtle.
  bool IsDefaultTurtleImage(tlogoobject* value) override {
    // Asking this must not load the module: while loaded_ is null the answer is false at once.
    return loaded_ && loaded_->IsDefaultTurtleImage(value);
  }
  tlogoobject* ImageFromBitmapFile(const std::string& bytes) override {
    return Layer().ImageFromBitmapFile(bytes);
  }
  bool DecodePicture(tPictureData kind, const std::string& bytes, int64_t maxArea,
                     tPicturePixels& picture) override {
    return Layer().DecodePicture(kind, bytes, maxArea, picture);
  }
  bool PicturePixels(tlogoobject* image, tPicturePixels& picture) override {
    return Layer().PicturePixels(image, picture);
  }
  bool FrameSetPicturePixels(tlogoobject* image, int32_t frameSet,
                             tPicturePixels& picture) override {
    return Layer().FrameSetPicturePixels(image, frameSet, picture);
  }
  tlogoobject* ImageFromDrawingLists(tlogoobject* lists, tNameCode primitive) override {
    return Layer().ImageFromDrawingLists(lists, primitive);
  }

 private:
  // call_once lets one thread load while other first callers wait for it. A load that returns null
  // counts as done, so it is not tried again and absent_ answers from then on.
  tImageServices& Layer() {
    std::call_once(once_, [this] { loaded_ = Load(); });
    return loaded_ ? *loaded_ : absent_;
  }

  // The cast fixes the entry's signature: no arguments, returning a tImageServices pointer. The
  // module's LogoRunImageModule function must match it, since the compiler cannot check this.
  static tImageServices* Load() {
    auto entry = reinterpret_cast<tImageServices* (*)()>(
        RunnerModuleEntry(kModuleName, "LogoRunImageModule", "images"));
    return entry ? entry() : nullptr;
  }

  std::once_flag once_;
  // Set once, inside call_once, and not deleted here.
  tImageServices* loaded_ = nullptr;
  tImageServices absent_;
};

}  // namespace

tImageServices& LazyImageServices() {
  // Created on the first call and never deleted, so the reference stays valid even while static
  // objects are destroyed at exit.
  static auto* services = new tLazyImageServices();
  return *services;
}
