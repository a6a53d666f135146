// What the core and the world ask of the image layer: image values from names, chunks and the
// project, the default turtle image, the clipboard's image format and the shared bitmaps, and
// its registration at start-up. Without an image layer the primitives that make images raise
// "I don't know how to" naming themselves, and a project loads without its images.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/services/Service.h"

class tlogoobject;

class tImageServices {
 public:
  virtual ~tImageServices() = default;

  // The image read from a picture file of the name (loadimage; with bitmap, loadbitmap).
  // Absent: erDoNotKnowHowTo (25) naming the primitive.
  virtual tlogoobject* ImageFromName(const std::string& name, bool bitmap);
  // The built-in turtle image. Absent: 25 naming .loadimage.
  virtual tlogoobject* DefaultTurtleImage();
  // The project's loaded image of a 1-based number, the default turtle image when there is
  // none. Absent: nil (image entries of saved property lists are left out).
  virtual tlogoobject* ProjectImage(int32_t number);
  // The images of a container's image chunks, in the order given, as a list. Absent: nil (the
  // load has no images).
  virtual tlogoobject* ImagesFromChunks(const std::vector<std::string>& chunks);
  // Puts the image on the clipboard at the image level (saveimage "clipboard). Absent:
  // nothing.
  virtual void CopyImageToClipboard(tlogoobject* image, int32_t level);
  // How many bitmaps are registered (.mem). Absent: 0.
  virtual int32_t SharedBitmapCount();
  // Re-shares every registered bitmap; answers how many handles that released (dormantall).
  // Absent: 0.
  virtual int32_t CompactSharedBitmaps();
  // The start-up's registration of the image primitives. Absent: nothing.
  virtual void RegisterPrimitives();
};

extern constinit tServiceSlot<tImageServices> gImageServices;
inline tImageServices& ImageServices() { return gImageServices.Get(); }
