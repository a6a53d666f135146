// A turtle's shape: one picture of an image value, or one of a set of vector drawing lists. It
// picks the frame set from the turtle's heading or frame number, steps through the pictures of
// a frame set as an animation with the shape-animation thread, scales, recolours, clips to the
// turtle's shown range and answers hit tests.
//
// Draw runs on the GUI thread while a page paints and on Logo processes stamping the shape;
// NextFrame runs on the shape-animation thread under the animation lock, and a new image or
// new drawing lists are swapped in under the same lock. References change only under the
// interpreter lock (SetImage and SetDrawingLists are called by Logo processes).
#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/support/LogoTypes.h"
#include "platform/GraphicClass.h"
#include "turtles/LogoImage.h"
#include "turtles/VectorShapes.h"

class Canvas;
class tLogoGraphic;

// What the shape needs of its turtle: heading and position for vector shapes, and the notice of
// new bounds after a frame step (the turtle invalidates the old and the new place).
class tShapeOwner {
 public:
  virtual ~tShapeOwner() = default;
  virtual long double Heading() const = 0;
  virtual void ShapeBoundsChanged(const QRect& bounds) = 0;
};

// The shape-animation thread's plan, as shapes use it.
class tShapeAnimation {
 public:
  virtual ~tShapeAnimation() = default;
  // The shape's next step is due after the delay; clears its stepPending.
  virtual void Schedule(uint32_t delayMs, tLogoGraphic* graphic, void* page) = 0;
  virtual void Unschedule(tLogoGraphic* graphic) = 0;
};

// The installed plan (nil: steps are not scheduled) and the animation lock, which guards the
// plans, NextFrame and the swap of a shape's image or drawing lists.
tShapeAnimation* ShapeAnimation();
void InstallShapeAnimation(tShapeAnimation* animation);
std::recursive_mutex& ShapeAnimationLock();

class tLogoGraphic : public TGraphic {
 public:
  tLogoGraphic();
  ~tLogoGraphic() override;
  tLogoGraphic(const tLogoGraphic&) = delete;
  tLogoGraphic& operator=(const tLogoGraphic&) = delete;

  // The shape on its rectangle of the page; a due frame step is handed to the animation.
  void Draw(Canvas& canvas, const QRect& rect) override;
  // No frame sets (every vector shape counts as empty).
  bool GetEmpty() const override;
  int GetWidth() const override;
  int GetHeight() const override;
  // The image loaded by name (default extension ".LGF", all pictures) becomes the shape.
  void LoadFromFile(const std::string& name) override;

  QPoint GetHotspot() const;
  // The current drawing list turned by the heading and scaled at the anchor: the rectangle it
  // covers; its origin there becomes the hot spot. Under the animation lock.
  QRect VectorBounds(QPoint anchor, double scaleX, double scaleY, long double heading);
  QSize GetFrameSize() const;
  void SetImage(tLogoImage* image);
  bool HitTest(const QRect& rect, QPoint point) const;

  // An empty value gives one empty drawing list; a list of lists one per item (each must be a
  // list: erBadStructure); any other value one. All are compiled before the old go.
  void SetDrawingLists(tlogoobject* value, const void* pen, const void* font, const void* brush);
  // The image, a drawing list's source, or the list of the sources.
  tlogoobject* ShapeValue() const;
  tLogoPicture* CurrentPicture() const;
  // An image of one picture of the frame shown, rendered at the rectangle's size.
  tLogoImage* CurrentFrameAsImage(const QRect& rect) const;

  void GetScale(long double& x, long double& y);
  bool SetScale(long double x, long double y);
  // Picks the frame set for the heading; true when the turtle must be redrawn.
  bool UpdateForHeading(long double heading);
  bool SetFrame(int32_t n);
  int32_t FrameItemCount() const;
  bool SetFrameItem(int32_t n);
  int32_t FrameSetCount() const;
  void SetAnimation(bool on);
  void SetDelayScale(long double x);
  // One step of the animation (the animation thread, under the animation lock).
  void NextFrame();

  ImageFrameIndex Current() const { return current_; }
  tLogoImage* Image() const { return image_; }
  bool VectorMode() const { return vectorMode_; }
  bool HeadingMode() const { return headingMode_; }
  void SetHeadingMode(bool on) { headingMode_ = on; }
  long double DelayScale() const { return delayScale_; }
  bool Animating() const { return animating_; }
  bool StepPending() const { return stepPending_; }
  void SetStepPending(bool on) { stepPending_ = on; }

  // Set by the turtle.
  tShapeOwner* owner = nullptr;
  void* page = nullptr;
  QPoint anchor;
  QRect rangeRect;
  bool clipToRange = false;
  bool wholeRectHit = false;
  bool recolour = false;
  tColour oldColour = 0;
  tColour newColour = 0;
  bool vectorHeadingMode = true;

 private:
  void ReadHotspot();
  void ScheduleIfDue();
  tVectorShape* CurrentList() const;

  tLogoImage* image_ = nullptr;
  ImageFrameIndex current_;
  long double scaleX_ = 1, scaleY_ = 1;
  bool headingMode_ = true;
  bool scaled_ = false;
  bool animating_ = false;
  bool stepPending_ = false;
  bool vectorMode_ = false;
  std::vector<std::unique_ptr<tVectorShape>> lists_;
  QPoint hotspot_;
  long double delayScale_ = 1;
};
