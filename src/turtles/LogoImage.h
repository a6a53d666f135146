// The image value: an ordered list of frame sets, each an ordered list of pictures. Images
// behave like lists of frame sets and never change once handed out: every operation answers a
// new image (which may share frame sets and pictures with the old one) or the same image.
//
// Images and frame sets are reference counted like every Logo value, under the interpreter
// lock. The GUI thread only paints them; it never takes or drops references.
#pragma once
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <string>
#include <vector>

#include "core/values/LogoObject.h"
#include "turtles/LogoPicture.h"

class Canvas;
class tLogoStack;
class tLogoList;
class tPayloadReader;

// A frame set: pictures played as an animation. It owns its pictures.
class tLogoFrame : public tTabledObject {
 public:
  tLogoFrame() = default;
  ~tLogoFrame() override;

  int32_t Count() const { return int32_t(pictures.size()); }
  // Picture j (0-based); past the end (or before it) the first; nil when there is none.
  tLogoPicture* PictureAt(int32_t j) const;
  // Takes the picture over; nil is ignored.
  void Add(tLogoPicture* picture);
  const char* ClassName() const override { return "frame"; }

  std::vector<tLogoPicture*> pictures;
};

// Which frame set and which picture of it a shape shows, both from 0.
struct ImageFrameIndex {
  int32_t frameSet = 0;
  int32_t picture = 0;
};

// How a turtle picks the frame set: by its frame number (style frame) or by its heading.
enum : uint8_t { kStyleFrame = 0, kStyleHeading = 1 };

struct tImageInfo {
  uint8_t style = kStyleHeading;
  long double zeroAngle = 0;
  uint8_t loop = 1;
  bool operator==(const tImageInfo&) const = default;
};

// A value being built, not yet handed out (count 0): freed when building fails, handed out
// unowned by Take.
template <class T>
class tNewValue {
 public:
  explicit tNewValue(T* value) : value_(value) {}
  ~tNewValue() {
    if (value_) tlogoobject::Release(tlogoobject::AddRef(value_));
  }
  tNewValue(const tNewValue&) = delete;
  tNewValue& operator=(const tNewValue&) = delete;
  T* get() const { return value_; }
  T* operator->() const { return value_; }
  T* Take() {
    T* done = value_;
    value_ = nullptr;
    return done;
  }

 private:
  T* value_;
};

// Style heading only when both are; a's zero angle; loop when either loops.
tImageInfo JoinInfo(const tImageInfo& a, const tImageInfo& b);

// Builds the table of the image type under every synonym of the current language (again when
// called again).
void RegisterImagePrimitives();

class tLogoImage : public tTabledObject {
 public:
  // An empty image: style heading, zero angle 0, loop on.
  tLogoImage();
  ~tLogoImage() override;

  // --- constructors (each answers a new image with count 0) ---
  static tLogoImage* CreateFromPicture(tLogoPicture* picture, uint8_t style = kStyleFrame);
  // The frame sets of the top n values in input order, shared; erBadStructure (10) for a value
  // that is not an image. The values are dropped from the stack.
  static tLogoImage* CreateByJoining(tLogoStack& stack, int32_t n);
  // One new frame set per input image, holding copies of all its pictures (toanimfilm).
  static tLogoImage* CreateAsAnimation(tLogoStack& stack, int32_t n);
  // One new frame set per picture of every input image (toframes).
  static tLogoImage* CreateAsFrames(tLogoStack& stack, int32_t n);
  // The image named (a picture file, an LGF container, "*name" resources, the clipboard):
  // PictureFormats.cpp. Mode 1 keeps only the first picture.
  static tLogoImage* CreateFromName(const std::string& name, bool defaultBmp, int32_t mode);

  // --- the value root's operations ---
  bool IsImage() override { return true; }
  std::string DisplayText(bool withBrackets) override;
  std::string SourceText(bool withBrackets) override { return DisplayText(withBrackets); }
  bool IsEmpty() override { return frameSets.empty(); }
  // The same image, or one of the same count whose frame sets are the very same objects in
  // the same order; pixels are not compared.
  bool Equals(tlogoobject* other) override;
  void InitTable() override;
  void ForEach(tlogoobject* name, tlogoobject* instructions) override;
  // Appends the image as one image chunk ("IM 1" at level 0, else "IMZ1") to an LGF stream;
  // an empty stream gets the header first.
  void SaveToStream(TStream& stream, int32_t level) override;
  const char* ClassName() const override { return "image"; }

  // --- frame sets ---
  int32_t Count() const { return int32_t(frameSets.size()); }
  // Takes a reference; nil is ignored.
  void AddFrameSet(tLogoFrame* frameSet);
  // Frame set i (0-based); past the end the first; nil for an empty image.
  tLogoFrame* FrameSetAt(int32_t i) const;
  // count frame sets from first (1-based), shared, info copied; past the end the first;
  // count <= 0 gives an empty image. An empty receiver: erEmptyList (4) at strict above 0,
  // else the receiver itself.
  tLogoImage* SubImage(int32_t first, int32_t count);
  // Frame set n (1-based) alone, info copied (map and foreach).
  tLogoImage* FrameSetImage(int32_t n);
  // A new image with the same info and no frame sets.
  tLogoImage* EmptyLike() const;

  // --- pictures by ImageFrameIndex: a frame-set index past the end reads the first; an
  // empty image answers nothing, size (0, 0), hot spot (0, 0) ---
  tLogoPicture* PictureAtIndex(ImageFrameIndex index) const;
  void DrawPicture(Canvas* canvas, const QRect& rect, ImageFrameIndex index) const;
  void DrawPictureRecoloured(Canvas* canvas, const QRect& rect, tColour newColour,
                             tColour oldColour, ImageFrameIndex index) const;
  bool RenderPicture(ImageFrameIndex index, const QRect& rect, QImage& image, QImage& mask) const;
  QPoint PictureHotspot(ImageFrameIndex index) const;
  QSize PictureSize(ImageFrameIndex index) const;
  // The picture's delay when its frame set has at least 2 pictures, else -1.
  int32_t PictureDelay(ImageFrameIndex index) const;
  bool IsOpaqueAt(QPoint p, ImageFrameIndex index) const;
  // In place, only on an image just made.
  void SetPictureHotspot(ImageFrameIndex index, QPoint p);
  void SetAllHotspots(QPoint p);
  // The first picture of the first frame set over white (project icon, clipboard); null for
  // an empty image.
  QImage PreviewBitmap(bool limit) const;
  tLogoPicture* FirstPictureCopy() const;
  // Every picture of every frame set, in order.
  int32_t PictureCount() const;

  // --- the LGF container (LogoImageLgf.cpp) ---
  // The n-th image chunk (from 0) of an LGF stream into this empty image; no such chunk leaves
  // it empty. erImageFile and the header errors for a broken stream.
  void LoadFromLgf(TStream& stream, bool firstOnly, int32_t n);
  // The image payload (unpacked) into this empty image; EInvalidGraphic when it is damaged.
  void ReadPayload(tPayloadReader& in, bool firstOnly);
  // The payload as SaveToStream writes it inside its chunk.
  std::string Payload() const;

  std::vector<tLogoFrame*> frameSets;
  tImageInfo info;
};

// An image of drawing lists (a button's face): a drawing list gives one picture (an empty image
// when it draws nothing); a list whose first item is a list gives one frame set per non-empty
// drawing list, at most 4, every item a list (erBadStructure, 10, otherwise). erExpectList (6)
// for anything but a list; the drawing lists' errors name the primitive.
tLogoImage* ImageFromDrawingLists(tlogoobject* value, tNameCode primitive);

// An image from a chunk of an LGF container: "IM 1" or "IMZ1" with its 8-byte header.
// erImageFile (70, ".LGF") when the chunk is damaged.
tLogoImage* ImageFromChunk(const std::string& chunk, bool firstOnly = false);

// erImageFile with the extension for a picture file that could not be read.
[[noreturn]] void RaiseImageFile(const std::string& extension);
