/*
 * Shows one picture at a time, chosen by current_, in one of two modes: a picture of image_, found
 * by frame set and picture number, or a compiled drawing list from lists_, found by the picture
 * number alone. Animation runs in a circle: NextFrame moves to the next picture, marks a step as
 * pending and tells the owner the new bounds, and the Draw that follows hands the next step to the
 * installed plan. The image or the lists are swapped under the animation lock, so a step never
 * sees half a change.
 */
#include "turtles/LogoGraphic.h"

#include <algorithm>
#include <cmath>

#include "core/errors/Errors.h"
#include "core/values/LogoList.h"
#include "core/values/LogoListPrimsBuild.h"
#include "platform/Canvas.h"
#include "turtles/TurtlesLayer.h"
#include "turtles/base/ShapeAnim.h"

namespace {

// Half away from zero; values far outside the picture land on its edge of the int range.
int Rounded(long double v) {
  // Casting NaN or a value outside the int range is undefined, so non-finite values become 0 and
  // the others are clamped before the cast.
  if (!std::isfinite(v)) return 0;
  return int(std::clamp<long double>(std::round(v), INT32_MIN, INT32_MAX));
}

// n mod count, never negative.
int32_t Wrap(int64_t n, int32_t count) {
  // The remainder takes the sign of n: for n = -1 and count = 4 it is -1, and adding the count
  // gives 3. The count must not be zero.
  const int64_t m = n % count;
  return int32_t(m < 0 ? m + count : m);
}

}  // namespace

tShapeAnimation* ShapeAnimation() { return TurtlesLayer().animation; }
void InstallShapeAnimation(tShapeAnimation* animation) { TurtlesLayer().animation = animation; }

// One lock for the plans and the shapes they step: a step and a swap of the shape never meet.
std::recursive_mutex& ShapeAnimationLock() { return ShapeAnimLock(); }

// An empty image stands in from the start and null is refused later, so image_ is never null and
// the methods use it unchecked.
tLogoGraphic::tLogoGraphic() { SetRefInit(image_, new tLogoImage()); }

tLogoGraphic::~tLogoGraphic() {
  // The plan holds a plain pointer to this shape, so it has to let go before the shape is gone.
  if (TurtlesLayer().animation) TurtlesLayer().animation->Unschedule(this);
  tlogoobject::Release(image_);
}

tVectorShape* tLogoGraphic::CurrentList() const {
  if (lists_.empty()) return nullptr;
  // A number past the end falls back to the first list; a negative one turns into a huge size_t
  // and does the same.
  const size_t i = size_t(current_.picture) < lists_.size() ? size_t(current_.picture) : 0;
  return lists_[i].get();
}

void tLogoGraphic::ReadHotspot() {
  if (vectorMode_) {
    tVectorShape* list = CurrentList();
    hotspot_ = list ? list->Origin() : QPoint(0, 0);
  } else {
    hotspot_ = image_->PictureHotspot(current_);
  }
}

bool tLogoGraphic::GetEmpty() const { return vectorMode_ || image_->IsEmpty(); }

int tLogoGraphic::GetWidth() const { return vectorMode_ ? 0 : image_->PictureSize(current_).width(); }

int tLogoGraphic::GetHeight() const {
  return vectorMode_ ? 0 : image_->PictureSize(current_).height();
}

void tLogoGraphic::LoadFromFile(const std::string& name) {
  // The holder keeps the loaded image until SetImage has set its own reference.
  tRefHolder image(tLogoImage::CreateFromName(name, false, 0));
  SetImage(static_cast<tLogoImage*>(image.get()));
}

QPoint tLogoGraphic::GetHotspot() const {
  if (vectorMode_) {
    tVectorShape* list = CurrentList();
    return list ? list->Origin() : QPoint(0, 0);
  }
  return image_->PictureHotspot(current_);
}

QRect tLogoGraphic::VectorBounds(QPoint at, double scaleX, double scaleY, long double heading) {
  tVectorShape* list = CurrentList();
  // Without a list the rectangle is empty and the hot spot stays as it was.
  if (!list) return QRect(at, QSize(0, 0));
  QPoint origin;
  const QRect r = list->Bounds(at, scaleX, scaleY, heading, origin);
  hotspot_ = origin;
  return r;
}

QSize tLogoGraphic::GetFrameSize() const {
  if (vectorMode_) {
    tVectorShape* list = CurrentList();
    return list ? list->Size() : QSize(0, 0);
  }
  return image_->PictureSize(current_);
}

void tLogoGraphic::SetImage(tLogoImage* image) {
  if (!image) return;
  std::lock_guard<std::recursive_mutex> guard(ShapeAnimationLock());
  // Read before headingMode_ is overwritten below, since the old mode helps decide whether the
  // frame set survives.
  const bool wasHeading = headingMode_;
  SetRef(image_, image);
  current_.picture = 0;
  // The frame number is kept only between two images that both go by frame number, and only if it
  // still exists: frame set 2 survives a change to an image of three sets but becomes 0 with an
  // image of two.
  if (wasHeading || image->info.style == kStyleHeading || current_.frameSet >= image->Count())
    current_.frameSet = 0;
  headingMode_ = image->info.style == kStyleHeading;
  lists_.clear();
  vectorMode_ = false;
  ReadHotspot();
}

void tLogoGraphic::SetDrawingLists(tlogoobject* value, const void* pen, const void* font,
                                   const void* brush) {
  std::vector<tlogoobject*> sources;
  tLogoList* list = tLogoList::Cast(value);
  // The first item alone decides between one drawing and a list of drawings; after that a non-list
  // item is an error.
  if (list && list->first && list->first->IsList()) {
    for (tLogoList* c = list; c && c->first; c = c->rest) {
      if (!c->first->IsList()) RaiseValue(erBadStructure, value);
      sources.push_back(c->first);
    }
  } else {
    sources.push_back(value);
  }
  std::vector<std::unique_ptr<tVectorShape>> compiled;
  // Compiled before the lock is taken and before a member changes, so an error leaves the old
  // shape whole and the animation thread is not held up.
  for (tlogoobject* s : sources) compiled.push_back(VectorShapes().Compile(s, pen, font, brush));
  // In vector mode image_ must be empty, which makes FrameSetCount answer 0. The replacement is
  // created ahead of the lock, and only when the present image has frame sets.
  tRefHolder empty(image_->IsEmpty() ? nullptr : new tLogoImage());
  std::lock_guard<std::recursive_mutex> guard(ShapeAnimationLock());
  lists_ = std::move(compiled);
  vectorMode_ = true;
  if (empty.get()) SetRef(image_, static_cast<tLogoImage*>(empty.get()));
  current_ = ImageFrameIndex{};
  hotspot_ = QPoint(0, 0);
  headingMode_ = vectorHeadingMode;
}

tlogoobject* tLogoGraphic::ShapeValue() const {
  if (!vectorMode_) return image_;
  if (lists_.size() == 1) return lists_.front()->Source();
  tListBuilder b;
  for (const auto& l : lists_) b.Add(l->Source());
  return b.Take();
}

tLogoPicture* tLogoGraphic::CurrentPicture() const {
  return vectorMode_ ? nullptr : image_->PictureAtIndex(current_);
}

tLogoImage* tLogoGraphic::CurrentFrameAsImage(const QRect& rect) const {
  QImage colours, mask;
  QPoint hot = hotspot_;
  if (vectorMode_) {
    if (tVectorShape* list = CurrentList()) list->Render(rect, colours, mask);
  } else if (!image_->RenderPicture(current_, rect, colours, mask)) {
    // With nothing to render, the result still has one picture, made without bitmaps but with the
    // hot spot.
    return tLogoImage::CreateFromPicture(new tLogoPicture(nullptr, 0, hot, nullptr));
  }
  return tLogoImage::CreateFromPicture(tLogoPicture::FromImages(colours, 0, hot, mask));
}

void tLogoGraphic::GetScale(long double& x, long double& y) {
  // Read only: the animation thread reads the scale under its lock while a process asks.
  x = scaled_ ? scaleX_ : 1;
  y = scaled_ ? scaleY_ : 1;
}

bool tLogoGraphic::SetScale(long double x, long double y) {
  scaleX_ = x;
  scaleY_ = y;
  // The result says whether the scale differs from 1 by 1, not whether it has changed. While
  // scaled_ is false, GetScale answers 1 and hit tests skip the division.
  scaled_ = x != 1 || y != 1;
  return scaled_;
}

bool tLogoGraphic::UpdateForHeading(long double heading) {
  if (!headingMode_) return false;
  if (vectorMode_) return lists_.size() == 1;
  const int32_t n = image_->Count();
  if (n == 0) return false;
  if (n == 1) {
    current_.frameSet = 0;
    return false;
  }
  const ImageFrameIndex before = current_;
  const QPoint hotBefore = hotspot_;
  const long double sector = 360.0L / n;
  // Half a sector is added so that each frame set is centred on its angle. With four sets and a
  // zero angle of 0, a sector is 90: heading 50 gives 95 and set 1, heading 350 gives 395, then
  // 35, and set 0.
  long double a = heading - image_->info.zeroAngle + sector / 2;
  if (!std::isfinite(a)) a = 0;
  a = std::fmod(a, 360.0L);
  if (a < 0) a += 360;
  // Adding 360 to a tiny negative angle can round to exactly 360, which would be one sector too
  // many.
  if (a >= 360) a -= 360;
  current_.frameSet = Wrap(int64_t(std::trunc(a / sector)), n);
  ReadHotspot();
  // The hot spot is compared too, because it can be moved in the image while the frame set stays
  // the same.
  return current_.frameSet != before.frameSet || hotspot_ != hotBefore;
}

bool tLogoGraphic::SetFrame(int32_t n) {
  if (headingMode_ || vectorMode_ || image_->IsEmpty()) return false;
  const int32_t count = image_->Count();
  if (count == 1) {
    current_.frameSet = 0;
    return false;
  }
  // Frame numbers count from 0 and wrap both ways: with three sets, 4 gives 1 and -1 gives 2.
  const int32_t next = Wrap(n, count);
  if (next == current_.frameSet) return false;
  current_.frameSet = next;
  // Frame sets can differ in length, so a picture number the new set lacks goes back to the first.
  if (current_.picture >= image_->FrameSetAt(next)->Count()) current_.picture = 0;
  ReadHotspot();
  return true;
}

int32_t tLogoGraphic::FrameItemCount() const {
  if (vectorMode_) return int32_t(lists_.size());
  if (current_.frameSet >= image_->Count()) return 1;
  return image_->FrameSetAt(current_.frameSet)->Count();
}

bool tLogoGraphic::SetFrameItem(int32_t n) {
  const int32_t before = current_.picture;
  int32_t count = 0;
  if (vectorMode_) {
    count = int32_t(lists_.size());
  } else {
    current_.picture = 0;
    if (current_.frameSet >= image_->Count()) return false;
    count = image_->FrameSetAt(current_.frameSet)->Count();
  }
  if (count < 2) return false;
  current_.picture = Wrap(n, count);
  const bool changed = current_.picture != before;
  if (changed) ReadHotspot();
  return changed;
}

int32_t tLogoGraphic::FrameSetCount() const { return image_->Count(); }

void tLogoGraphic::SetAnimation(bool on) {
  if (on == animating_) return;
  animating_ = on;
  if (on) {
    // Nothing is scheduled yet; the next Draw does that, when the step is still pending.
    stepPending_ = true;
  } else if (TurtlesLayer().animation) {
    TurtlesLayer().animation->Unschedule(this);
  }
}

void tLogoGraphic::SetDelayScale(long double x) {
  delayScale_ = x;
  if (!animating_) return;
  // The step already planned used the old delay. It is withdrawn and marked pending again, and the
  // notice to the owner leads to the repaint whose Draw schedules it with the new delay.
  if (TurtlesLayer().animation) TurtlesLayer().animation->Unschedule(this);
  stepPending_ = true;
  if (owner) {
    const QSize size = GetFrameSize();
    owner->ShapeBoundsChanged(QRect(anchor - hotspot_, size));
  }
}

void tLogoGraphic::Draw(Canvas& canvas, const QRect& rect) {
  bool paint = true;
  const QRect oldClip = canvas.ClipRect();
  if (clipToRange) {
    if (!rect.intersects(rangeRect))
      paint = false;
    else
      canvas.SetClipRect(oldClip.intersected(rangeRect));
  }
  if (paint) {
    if (vectorMode_) {
      if (tVectorShape* list = CurrentList()) list->PaintClipped(canvas, rect);
    } else if (recolour) {
      image_->DrawPictureRecoloured(&canvas, rect, newColour, oldColour, current_);
    } else {
      image_->DrawPicture(&canvas, rect, current_);
    }
  }
  if (clipToRange && paint) canvas.SetClipRect(oldClip);
  // Reached even when the range hides the shape, so its animation goes on while it is out of
  // sight.
  ScheduleIfDue();
}

void tLogoGraphic::ScheduleIfDue() {
  if (!animating_ || !stepPending_ || !TurtlesLayer().animation) return;
  // A negative delay stands for no step: it remains when there are fewer than two pictures to
  // alternate. In that case stepPending_ stays set, and a later Draw tries again.
  long double delay = -1;
  if (vectorMode_) {
    // Drawing lists carry no delay of their own and take 100 ms times the scale, so a scale of 2
    // gives 200 ms.
    if (lists_.size() >= 2) delay = delayScale_ * 100;
  } else {
    tLogoFrame* f = image_->FrameSetAt(current_.frameSet);
    if (f && f->Count() >= 2) delay = image_->PictureDelay(current_) * delayScale_;
  }
  if (delay < 0 || !std::isfinite(delay)) return;
  const long double capped = std::min<long double>(std::llround(double(delay)), UINT32_MAX);
  TurtlesLayer().animation->Schedule(uint32_t(std::max<long double>(capped, 0)), this, page);
}

void tLogoGraphic::NextFrame() {
  if (!animating_) return;
  int32_t count = 0;
  if (vectorMode_) {
    count = int32_t(lists_.size());
  } else {
    if (current_.frameSet >= image_->Count()) return;
    count = image_->FrameSetAt(current_.frameSet)->Count();
  }
  if (count < 2) return;
  // An image that does not loop stops on its last picture. No step is marked pending, so later
  // draws schedule nothing; drawing lists go round without end.
  if (!vectorMode_ && current_.picture >= count - 1 && !image_->info.loop) return;
  current_.picture = (current_.picture + 1) % count;
  ReadHotspot();
  QRect bounds;
  if (vectorMode_) {
    QPoint origin;
    const long double heading = headingMode_ && owner ? owner->Heading() : 0;
    bounds = CurrentList()->Bounds(anchor, double(scaleX_), double(scaleY_), heading, origin);
  } else {
    QSize size = image_->PictureSize(current_);
    QPoint hot = hotspot_;
    // Size and hot spot scale together so the hot spot stays on the anchor: a 10 by 10 picture
    // with hot spot (5, 5) at scale 1.5 becomes 15 by 15 with hot spot (8, 8).
    if (scaled_) {
      size = QSize(Rounded(size.width() * scaleX_), Rounded(size.height() * scaleY_));
      hot = QPoint(Rounded(hot.x() * scaleX_), Rounded(hot.y() * scaleY_));
    }
    bounds = QRect(anchor - hot, size);
  }
  // Set before the owner is told, because the repaint it asks for schedules the next step only if
  // one is pending.
  stepPending_ = true;
  if (owner) owner->ShapeBoundsChanged(bounds);
}

bool tLogoGraphic::HitTest(const QRect& rect, QPoint point) const {
  if (clipToRange && !rangeRect.contains(point)) return false;
  if (wholeRectHit) return rect.contains(point);
  if (vectorMode_) {
    tVectorShape* list = CurrentList();
    return list && list->HitTest(rect, point);
  }
  if (!rect.contains(point)) return false;
  QPoint p = point - rect.topLeft();
  if (scaled_) {
    // A shape scaled to nothing cannot be hit, and this also keeps the division below from
    // dividing by zero.
    if (scaleX_ == 0 || scaleY_ == 0) return false;
    // The picture is tested in its own unscaled pixels: at scale 2, a point 10 pixels in is looked
    // up at pixel 5.
    p = QPoint(Rounded(p.x() / scaleX_), Rounded(p.y() / scaleY_));
  }
  return image_->IsOpaqueAt(p, current_);
}
