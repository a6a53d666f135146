// What shapes need of drawing lists and of the animation thread: vector shapes compiled from
// drawing lists, the steps the animation makes on shapes, and the plan shapes ask for steps.
#include "turtles/TurtleGraphics.h"

#include <QImage>
#include <memory>

#include "core/values/LogoList.h"
#include "platform/Canvas.h"
#include "turtles/DrawingListPicture.h"
#include "turtles/LogoGraphic.h"
#include "turtles/LogoPicture.h"
#include "turtles/VectorShapes.h"
#include "turtles/base/DrawingList.h"
#include "turtles/base/ShapeAnim.h"
#include "turtles/base/TurtleLayer.h"

namespace {

// One drawing list of a shape. Its last transform is in page pixels (origin at the anchor),
// which the hit test and painting use.
class tDrawingShape final : public tVectorShape {
 public:
  explicit tDrawingShape(tDrawingList* list) : list_(list) {}
  tlogoobject* Source() const override { return list_->GetSource(); }
  QPoint Origin() const override {
    const tIntPoint p = list_->HotSpot();
    return QPoint(p.x, p.y);
  }
  QSize Size() const override {
    const tIntPoint s = list_->Size();
    return QSize(s.x, s.y);
  }
  QRect Bounds(QPoint anchor, double scaleX, double scaleY, long double heading,
               QPoint& origin) const override {
    list_->Transform({treal(anchor.x()), treal(anchor.y())}, {scaleX, scaleY}, heading);
    const tIntRect b = list_->Bounds();
    const tIntPoint hot = list_->HotSpot();
    origin = QPoint(hot.x, hot.y);
    return QRect(b.left, b.top, int(int64_t(b.right) - b.left), int(int64_t(b.bottom) - b.top));
  }
  void PaintClipped(Canvas& canvas, const QRect& rect) const override {
    list_->PaintClipped(canvas, {rect.left(), rect.top(), rect.left() + rect.width(),
                                 rect.top() + rect.height()});
  }
  bool HitTest(const QRect& rect, QPoint point) const override {
    if (!rect.contains(point)) return false;
    const tIntRect b = list_->Bounds();
    // The list's pixels are where its bounds lie; the rectangle may stand elsewhere.
    return list_->HitTest({point.x() - rect.left() + b.left, point.y() - rect.top() + b.top});
  }
  void Render(const QRect& rect, QImage& image, QImage& mask) const override {
    image = QImage(rect.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    mask = QImage(rect.size(), QImage::Format_RGB32);
    mask.fill(Qt::white);
    Canvas colours(image), holes(mask);
    list_->PaintWithMask(colours, holes, {0, 0, rect.width(), rect.height()});
  }

 private:
  std::unique_ptr<tDrawingList> list_;
};

class tDrawingShapes final : public tVectorShapes {
 public:
  tLogoPicture* PictureFromDrawing(tLogoList* drawing) override {
    tRenderedDrawing rendered;
    if (!RenderDrawing(drawing, false, false, rendered)) return nullptr;
    // The mask by its colours, white transparent: Qt's own conversion to one bit would give
    // white the bit 0, which pictures take as opaque.
    return tLogoPicture::FromImages(rendered.image, 0,
                                    QPoint(rendered.hotSpot.x, rendered.hotSpot.y), rendered.mask);
  }
  std::unique_ptr<tVectorShape> Compile(tlogoobject* drawing, const void* pen, const void* font,
                                        const void*) override {
    const LogoFontRec start = font ? *static_cast<const LogoFontRec*>(font) : DefaultFontRec();
    tDrawingList* list = tDrawingList::CreateCompiled(
        drawing, start, static_cast<const tDrawingPen*>(pen), {1, 1}, 0, {0, 0});
    return std::make_unique<tDrawingShape>(list);
  }
};

// The animation's steps on shapes, under the plan lock.
class tGraphicStepper final : public tShapeStepper {
 public:
  void Planned(tLogoGraphic* graphic) override { graphic->SetStepPending(false); }
  void Step(tLogoGraphic* graphic) override { graphic->NextFrame(); }
};

// The plan as shapes ask for steps: the program's animation thread, when it runs.
class tThreadPlan final : public tShapeAnimation {
 public:
  void Schedule(uint32_t delayMs, tLogoGraphic* graphic, void* page) override {
    if (tShapeAnim* thread = ShapeAnimThread()) thread->Schedule(delayMs, graphic, page);
  }
  void Unschedule(tLogoGraphic* graphic) override {
    if (tShapeAnim* thread = ShapeAnimThread()) thread->Unschedule(graphic);
  }
};

}  // namespace

tShapeStepper& GraphicStepper() {
  static auto* stepper = new tGraphicStepper();
  return *stepper;
}

void InstallTurtleGraphics() {
  static tDrawingShapes shapes;
  static tThreadPlan plan;
  InstallVectorShapes(&shapes);
  InstallShapeAnimation(&plan);
}
