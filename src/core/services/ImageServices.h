// What the core and the world ask of the image layer: image values from names, chunks and the
// project, the default turtle image, the clipboard's image format and the shared bitmaps, and
// its registration at start-up. Without an image layer the primitives that make images raise
// "I don't know how to" naming themselves, and a project loads without its images.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/services/Service.h"
#include "core/support/LogoTypes.h"

class tlogoobject;
class tLogoStack;

// The kinds of picture data a text box's rich text holds.
enum class tPictureData : uint8_t {
  kPng,
  kJpeg,
  kDib,       // a bitmap without its file header (an info header first)
  kMetafile,  // a WMF, with or without its placeable header, or an EMF
};

// How the image primitives build an image of their inputs.
enum class tImageJoin : uint8_t {
  kFrameSets,  // image: the inputs' frame sets, shared
  kAnimation,  // toanimfilm: one frame set per input, of copies of all its pictures
  kFrames,     // toframes: one frame set per picture of every input
};

// A picture as pixels, for a mouse cursor: ARGB row by row from the top (alpha 0 where the
// picture's mask leaves the screen as it is), or the encoded PNG a cursor file carries; with
// its hot spot.
struct tPicturePixels {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // empty when png holds the picture
  std::string png;
  int32_t hotX = 0;
  int32_t hotY = 0;
};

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
  // The first picture of the image's first frame set, with its mask and hot spot; false when
  // the image has none. Absent: false.
  virtual bool PicturePixels(tlogoobject* image, tPicturePixels& picture);
  // The same of frame set n (from 0): false when the image has no such frame set or it holds
  // no picture (no frame set stands in for another). Absent: false.
  virtual bool FrameSetPicturePixels(tlogoobject* image, int32_t frameSet,
                                     tPicturePixels& picture);
  // An image of drawing lists (a button's face): one drawing list gives an image of one
  // picture (none when it draws nothing); a list whose first item is a list gives one frame set
  // per non-empty drawing list among its first four, each item a list (erBadStructure, 10,
  // otherwise). The errors of drawing lists name the primitive. Absent: erDoNotKnowHowTo (25)
  // naming the primitive.
  virtual tlogoobject* ImageFromDrawingLists(tlogoobject* lists, tNameCode primitive);
  // The start-up's registration of the image primitives. Absent: nothing.
  virtual void RegisterPrimitives();

  // A new empty image (emptyimage). Absent: 25 naming emptyimage.
  virtual tlogoobject* EmptyImage();
  // The image of the top n values, which are dropped (image, toanimfilm, toframes); a value
  // that is not an image raises erBadStructure (10). Absent: 25 naming the primitive.
  virtual tlogoobject* JoinImages(tLogoStack& stack, int32_t n, tImageJoin join);
  // An image's number of frame sets and its frame set n (1-based) as an image of its own, the
  // elements map hands out. Absent: no value is an image, so never asked.
  virtual int32_t FrameSetCount(tlogoobject* image);
  virtual tlogoobject* FrameSetImage(tlogoobject* image, int32_t n);
  // Whether the value is the built-in turtle image, which a saved project refers to as image
  // number 0. Absent: false.
  virtual bool IsDefaultTurtleImage(tlogoobject* value);
  // An image of one picture read from a bitmap file with its hot spot at (0, 0) (a container's
  // icon); nil when the bytes are no bitmap. Absent: nil.
  virtual tlogoobject* ImageFromBitmapFile(const std::string& bytes);
  // An image of one picture from pixels (alpha 0: masked, the page shows through), its hot
  // spot at hotX, hotY; nil for pixels that do not fit the size. Absent: nil.
  virtual tlogoobject* ImageFromPixels(const tPicturePixels& picture);
  // The picture of outside data of the kind, as pixels (alpha 255); false when the bytes are
  // no such picture, or when it would have more than maxArea pixels (refused before they are
  // made wherever its header tells its size). Absent: false.
  virtual bool DecodePicture(tPictureData kind, const std::string& bytes, int64_t maxArea,
                             tPicturePixels& picture);
};

inline constexpr tWorldServiceSlot<tImageServices, kPartImageServices> gImageServices{};
inline tImageServices& ImageServices() { return gImageServices.Get(); }
