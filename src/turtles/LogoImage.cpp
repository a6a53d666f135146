/*
 * Builds, joins and reads images, each a list of frame sets that hold pictures. Frame sets are
 * counted references, so joined images and sub-images share them, whereas a picture belongs to one
 * frame set and is copied when it is regrouped. New images are built in a holder and handed out by
 * Take once complete. Lookups go through FrameSetAt and PictureAt, which use the first element for
 * a number out of range and give null when there is none. The last functions turn drawing lists
 * and other Logo values into pictures.
 */
#include "turtles/LogoImage.h"

#include <memory>

#include "core/errors/Errors.h"
#include "core/eval/Evaluator.h"
#include "core/names/LangUI.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "platform/Canvas.h"
#include "turtles/TurtlesLayer.h"
#include "turtles/VectorShapes.h"

tImageInfo JoinInfo(const tImageInfo& a, const tImageInfo& b) {
  tImageInfo r;
  // Joining is one-sided: the heading style needs both sides, one looping side is enough for a
  // loop, and the zero angle comes from the first.
  r.style = a.style == kStyleHeading && b.style == kStyleHeading ? kStyleHeading : kStyleFrame;
  r.zeroAngle = a.zeroAngle;
  r.loop = (a.loop || b.loop) ? 1 : 0;
  return r;
}

void RaiseImageFile(const std::string& extension) {
  throw eLogoException::CreateValueText(erImageFile, extension);
}

// =============================================================================================
// Frame sets.

tLogoFrame::~tLogoFrame() {
  // The frame set owns its pictures, so the same picture must never be put into two of them.
  for (tLogoPicture* p : pictures) delete p;
}

tLogoPicture* tLogoFrame::PictureAt(int32_t j) const {
  if (pictures.empty()) return nullptr;
  if (j < 0 || j >= Count()) return pictures.front();
  return pictures[size_t(j)];
}

// Takes over the picture even when it fails: if the list cannot grow, the picture is deleted
// before the error goes on. Callers can therefore pass a fresh copy directly, and null is ignored.
void tLogoFrame::Add(tLogoPicture* picture) {
  if (!picture) return;
  try {
    pictures.push_back(picture);
  } catch (...) {
    delete picture;
    throw;
  }
}

// =============================================================================================
// Images.

namespace {

// The inputs of a joining constructor, first input first; each must be an image.
std::vector<tLogoImage*> StackImages(tLogoStack& stack, int32_t n, errorConst error) {
  std::vector<tLogoImage*> images;
  // The last input lies on top at Peek(0), so counting down restores the order written: for three
  // inputs, Peek(2), Peek(1), Peek(0).
  for (int32_t i = n - 1; i >= 0; --i) {
    tlogoobject* v = stack.Peek(i);
    auto* image = v && v->IsImage() ? static_cast<tLogoImage*>(v) : nullptr;
    if (!image) RaiseValue(error, v);
    images.push_back(image);
  }
  return images;
}

// A constructor's result while it is built.
struct tBuilding : tNewValue<tLogoImage> {
  tLogoImage* image;
  tBuilding() : tNewValue<tLogoImage>(new tLogoImage()), image(get()) {}
};

// The frame set joins the image before it is filled, so an error while adding pictures leaves it
// to the image to release.
tLogoFrame* NewFrame(tLogoImage* into) {
  auto* frame = new tLogoFrame();
  into->AddFrameSet(frame);
  return frame;
}

}  // namespace

tLogoImage::tLogoImage() { table = TurtlesLayer().imagePrimTable; }

tLogoImage::~tLogoImage() {
  for (tLogoFrame* f : frameSets) Release(f);
}

void tLogoImage::InitTable() { table = TurtlesLayer().imagePrimTable; }

// Takes a reference of its own, which is what lets several images share one frame set. It is given
// back if the list cannot grow.
void tLogoImage::AddFrameSet(tLogoFrame* frameSet) {
  if (!frameSet) return;
  AddRef(frameSet);
  try {
    frameSets.push_back(frameSet);
  } catch (...) {
    Release(frameSet);
    throw;
  }
}

tLogoImage* tLogoImage::CreateFromPicture(tLogoPicture* picture, uint8_t style) {
  tBuilding b;
  b.image->info.style = style;
  // A null picture still leaves one frame set, with nothing in it.
  NewFrame(b.image)->Add(picture);
  return b.Take();
}

namespace {

// A new image of the top n values, each image added by add(result, input); the info joined
// from the defaults; the values dropped.
template <class F>
tLogoImage* JoinStack(tLogoStack& stack, int32_t n, F&& add) {
  tBuilding b;
  // The join starts from a default info as its first side, so the result has the default zero
  // angle and not that of an input.
  tImageInfo info;
  for (tLogoImage* image : StackImages(stack, n, erBadStructure)) {
    info = JoinInfo(info, image->info);
    add(b.image, image);
  }
  b.image->info = info;
  // Dropped last, so the stack keeps the inputs alive while they are read and still holds them if
  // an error is raised.
  stack.DropN(n);
  return b.Take();
}

}  // namespace

// Shares the frame sets and copies no pictures: inputs of two and three sets give an image of
// five.
tLogoImage* tLogoImage::CreateByJoining(tLogoStack& stack, int32_t n) {
  return JoinStack(stack, n, [](tLogoImage* into, tLogoImage* image) {
    for (tLogoFrame* f : image->frameSets) into->AddFrameSet(f);
  });
}

// Each input becomes one frame set with all its pictures in order, so an image of two sets with
// three pictures each gives one set of six. The pictures are copied because each set deletes its
// own.
tLogoImage* tLogoImage::CreateAsAnimation(tLogoStack& stack, int32_t n) {
  return JoinStack(stack, n, [](tLogoImage* into, tLogoImage* image) {
    tLogoFrame* frame = NewFrame(into);
    for (tLogoFrame* f : image->frameSets)
      for (tLogoPicture* p : f->pictures) frame->Add(p->CreateCopy());
  });
}

// Each picture gets a frame set to itself: two sets of three pictures become six sets of one.
tLogoImage* tLogoImage::CreateAsFrames(tLogoStack& stack, int32_t n) {
  return JoinStack(stack, n, [](tLogoImage* into, tLogoImage* image) {
    for (tLogoFrame* f : image->frameSets)
      for (tLogoPicture* p : f->pictures) NewFrame(into)->Add(p->CreateCopy());
  });
}

std::string tLogoImage::DisplayText(bool) {
  // With a single frame set the number shown is its pictures; otherwise it is the number of frame
  // sets.
  if (Count() == 1) return FormatUIString("image1", IntToText(frameSets.front()->Count()));
  return FormatUIString("image", IntToText(Count()));
}

bool tLogoImage::Equals(tlogoobject* other) {
  if (other == this) return true;
  if (!other || !other->IsImage()) return false;
  auto* o = static_cast<tLogoImage*>(other);
  // Compares the frame set pointers, not the pixels: images are equal when they share the same
  // sets in the same order. Separately made copies differ, and the info plays no part.
  return o->frameSets == frameSets;
}

void tLogoImage::ForEach(tlogoobject* name, tlogoobject* instructions) {
  // The instructions can run any Logo code, so the image, the name and the instructions are held
  // for the whole loop.
  tRefHolder holdSelf(this), holdName(name), holdInstructions(instructions);
  if (IsEmpty()) return;
  if (!name) RaiseCode(erExpectWord);
  const tNameCode code = name->NameCode();
  // Begun outside the try, so LoopEnd runs once on either way out and only after a LoopBegin that
  // succeeded.
  LoopBegin(code);
  try {
    for (int32_t i = 1; i <= Count(); ++i) {
      tRefHolder element(FrameSetImage(i));
      if (!LoopStep(element.get(), instructions)) break;
    }
  } catch (...) {
    LoopEnd();
    throw;
  }
  LoopEnd();
}

tLogoFrame* tLogoImage::FrameSetAt(int32_t i) const {
  if (frameSets.empty()) return nullptr;
  // A number out of range shows the first set, so a stale index still finds a picture.
  if (i < 0 || i >= Count()) return frameSets.front();
  return frameSets[size_t(i)];
}

tLogoImage* tLogoImage::EmptyLike() const {
  auto* image = new tLogoImage();
  image->info = info;
  return image;
}

tLogoImage* tLogoImage::SubImage(int32_t first, int32_t count) {
  if (IsEmpty()) {
    // Strict mode raises on an empty image; otherwise the image itself is the result.
    if (ValueOptions().strictness > 0) RaiseValue(erEmptyList, this);
    return this;
  }
  tBuilding b;
  b.image->info = info;
  // The first position counts from 1: first 2 and count 3 take indexes 1, 2 and 3. The sets are
  // shared, and an index past the end gives the first set again through FrameSetAt.
  for (int64_t k = 0; k < count; ++k) b.image->AddFrameSet(FrameSetAt(int32_t(first - 1 + k)));
  return b.Take();
}

tLogoImage* tLogoImage::FrameSetImage(int32_t n) {
  tBuilding b;
  b.image->info = info;
  b.image->AddFrameSet(FrameSetAt(n - 1));
  return b.Take();
}

tLogoPicture* tLogoImage::PictureAtIndex(ImageFrameIndex index) const {
  tLogoFrame* f = FrameSetAt(index.frameSet);
  return f ? f->PictureAt(index.picture) : nullptr;
}

void tLogoImage::DrawPicture(Canvas* canvas, const QRect& rect, ImageFrameIndex index) const {
  if (!canvas) throw eLogoException::CreateValueText(erInternCanvas, "tLogoFrame.Draw");
  if (tLogoPicture* p = PictureAtIndex(index)) p->Draw(*canvas, rect, true);
}

void tLogoImage::DrawPictureRecoloured(Canvas* canvas, const QRect& rect, tColour newColour,
                                       tColour oldColour, ImageFrameIndex index) const {
  if (!canvas) throw eLogoException::CreateValueText(erInternCanvas, "tLogoFrame.DrawColor");
  if (tLogoPicture* p = PictureAtIndex(index)) p->DrawRecoloured(*canvas, rect, newColour, oldColour);
}

bool tLogoImage::RenderPicture(ImageFrameIndex index, const QRect& rect, QImage& image,
                               QImage& mask) const {
  tLogoPicture* p = PictureAtIndex(index);
  return p && p->RenderToBitmaps(rect, true, image, mask);
}

QPoint tLogoImage::PictureHotspot(ImageFrameIndex index) const {
  tLogoPicture* p = PictureAtIndex(index);
  return p ? p->Hotspot() : QPoint(0, 0);
}

QSize tLogoImage::PictureSize(ImageFrameIndex index) const {
  tLogoPicture* p = PictureAtIndex(index);
  return p ? p->Size() : QSize(0, 0);
}

int32_t tLogoImage::PictureDelay(ImageFrameIndex index) const {
  tLogoFrame* f = FrameSetAt(index.frameSet);
  // A set with fewer than two pictures has nothing to step to; the shape reads -1 as no step to
  // schedule.
  if (!f || f->Count() < 2) return -1;
  return f->PictureAt(index.picture)->delay;
}

bool tLogoImage::IsOpaqueAt(QPoint p, ImageFrameIndex index) const {
  tLogoPicture* picture = PictureAtIndex(index);
  return picture && picture->IsOpaqueAt(p);
}

// The picture itself is changed, so other images that share its frame set see the new hot spot
// too.
void tLogoImage::SetPictureHotspot(ImageFrameIndex index, QPoint p) {
  if (tLogoPicture* picture = PictureAtIndex(index)) picture->SetHotspot(p);
}

void tLogoImage::SetAllHotspots(QPoint p) {
  for (tLogoFrame* f : frameSets)
    for (tLogoPicture* picture : f->pictures) picture->SetHotspot(p);
}

QImage tLogoImage::PreviewBitmap(bool limit) const {
  tLogoPicture* p = PictureAtIndex(ImageFrameIndex{});
  return p ? p->PreviewBitmap(limit) : QImage();
}

tLogoPicture* tLogoImage::FirstPictureCopy() const {
  tLogoPicture* p = PictureAtIndex(ImageFrameIndex{});
  return p ? p->CreateCopy() : nullptr;
}

int32_t tLogoImage::PictureCount() const {
  // Added up in 64 bits and capped, so a very large sum cannot overflow the result.
  int64_t n = 0;
  for (tLogoFrame* f : frameSets) n += f->Count();
  return int32_t(std::min<int64_t>(n, INT32_MAX));
}

// =============================================================================================
// Images of drawing lists.

tLogoImage* ImageFromDrawingLists(tlogoobject* value, tNameCode primitive) {
  tLogoList* list = tLogoList::Cast(value);
  if (!list) RaiseValue(erExpectList, value);
  auto render = [primitive](tLogoList* drawing) {
    try {
      return VectorShapes().PictureFromDrawing(drawing);
    } catch (eLogoException& e) {
      // The error names the primitive the user called, and then goes on unchanged otherwise.
      e.SetErrorWord(primitive);
      throw;
    }
  };
  tBuilding b;
  b.image->info.style = kStyleFrame;
  // A list whose first item is not a list is one drawing. If it draws nothing, the image has no
  // frame set at all.
  if (list->IsEmpty() || !list->first || !list->first->IsList()) {
    if (tLogoPicture* picture = render(list)) NewFrame(b.image)->Add(picture);
    return b.Take();
  }
  // The whole list is checked before the first drawing is rendered, so a bad item late in it costs
  // no rendering.
  for (tLogoList* c = list; c && c->first; c = c->rest)
    if (!c->first->IsList()) RaiseValue(erBadStructure, value);
  // A drawing that draws nothing keeps its frame set's place, empty.
  for (tLogoList* c = list; c && c->first && b.image->Count() < 4; c = c->rest)
    if (!c->first->IsEmpty()) NewFrame(b.image)->Add(render(static_cast<tLogoList*>(c->first)));
  return b.Take();
}

// =============================================================================================
// A Logo value as a picture.

tLogoPicture* PictureFromValue(tlogoobject* value, bool defaultBmp) {
  // An empty image is let through here so that it gets erEmptyImage below; other empty values
  // raise erExpectImage at once.
  if (!value || (!value->IsImage() && value->IsEmpty())) RaiseValue(erExpectImage, value);
  tRefHolder hold(value);
  std::unique_ptr<tLogoPicture> picture;
  if (value->IsImage()) {
    picture.reset(static_cast<tLogoImage*>(value)->FirstPictureCopy());
  } else if (value->IsList()) {
    picture.reset(VectorShapes().PictureFromDrawing(static_cast<tLogoList*>(value)));
  } else if (value->IsWord()) {
    tRefHolder image(tLogoImage::CreateFromName(value->AsText(), defaultBmp, 1));
    picture.reset(static_cast<tLogoImage*>(image.get())->FirstPictureCopy());
  } else {
    RaiseValue(erExpectImage, value);
  }
  // Reached without a picture by an image that has none and by a drawing that draws nothing.
  if (!picture) RaiseValue(erEmptyImage, value);
  // The caller owns the result and must delete it or pass it on.
  return picture.release();
}
