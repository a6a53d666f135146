// The image layer as the core and the world reach it: the image service of this unit. The
// program installs it at start-up; logo-run loads this unit as a module when a program first
// asks for an image (src/app/ImageModule.h).
#pragma once
#include "core/services/ImageServices.h"
#include "platform/GraphicClass.h"

class tLogoImageServices : public tImageServices {
 public:
  tlogoobject* ImageFromName(const std::string& name, bool bitmap) override;
  tlogoobject* DefaultTurtleImage() override;
  tlogoobject* ProjectImage(int32_t number) override;
  tlogoobject* ImagesFromChunks(const std::vector<std::string>& chunks) override;
  void CopyImageToClipboard(tlogoobject* image, int32_t level) override;
  int32_t SharedBitmapCount() override;
  int32_t CompactSharedBitmaps() override;
  // The image primitives' table, the picture formats' table and the picture-file dialogs'
  // graphic formats.
  void RegisterPrimitives() override;
  tlogoobject* EmptyImage() override;
  tlogoobject* JoinImages(tLogoStack& stack, int32_t n, tImageJoin join) override;
  int32_t FrameSetCount(tlogoobject* image) override;
  tlogoobject* FrameSetImage(tlogoobject* image, int32_t n) override;
  bool IsDefaultTurtleImage(tlogoobject* value) override;
  tlogoobject* ImageFromBitmapFile(const std::string& bytes) override;
  tlogoobject* ImageFromPixels(const tPicturePixels& picture) override;
  // Through the picture readers: Qt's for PNG, ours for the others.
  bool DecodePicture(tPictureData kind, const std::string& bytes, int64_t maxArea,
                     tPicturePixels& picture) override;
  // setmousecursor's picture: the colours, alpha 0 where the mask hides them.
  bool PicturePixels(tlogoobject* image, tPicturePixels& picture) override;
  bool FrameSetPicturePixels(tlogoobject* image, int32_t frameSet,
                             tPicturePixels& picture) override;
  tlogoobject* ImageFromDrawingLists(tlogoobject* lists, tNameCode primitive) override;

  // The graphic formats a picture-file dialog previews with.
  const TPictureFileFormats& GraphicFormats() const { return graphicFormats_; }

 private:
  TPictureFileFormats graphicFormats_;
};

// The one instance.
tLogoImageServices& LogoImageServices();
