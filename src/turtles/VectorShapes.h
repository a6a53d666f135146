// What images and shapes need of vector drawing lists, which the turtles' drawing-list unit
// provides. Until it is installed every operation raises erDoNotKnowHowTo (25).
#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>

class Canvas;
class tLogoList;
class tLogoPicture;
class tlogoobject;

// One compiled drawing list of a shape.
class tVectorShape {
 public:
  virtual ~tVectorShape() = default;
  // The list it was compiled from (one reference held by the shape).
  virtual tlogoobject* Source() const = 0;
  virtual QPoint Origin() const = 0;
  virtual QSize Size() const = 0;
  // The list transformed by the turtle's position, scale and heading: the bounds it covers
  // and its origin in them.
  virtual QRect Bounds(QPoint anchor, double scaleX, double scaleY, long double heading,
                       QPoint& origin) const = 0;
  virtual void PaintClipped(Canvas& canvas, const QRect& rect) const = 0;
  virtual bool HitTest(const QRect& rect, QPoint point) const = 0;
  // Painted into a black picture with a white mask of the rectangle's size.
  virtual void Render(const QRect& rect, class QImage& image, class QImage& mask) const = 0;
};

class tVectorShapes {
 public:
  virtual ~tVectorShapes() = default;
  // The drawing list rendered into a picture with its origin as hot spot.
  virtual tLogoPicture* PictureFromDrawing(tLogoList* drawing);
  // One drawing list compiled with the turtle's pen, font record and brush (opaque here).
  virtual std::unique_ptr<tVectorShape> Compile(tlogoobject* drawing, const void* pen,
                                                const void* font, const void* brush);
};

// The installed drawing-list unit, or the stand-in that raises 25.
tVectorShapes& VectorShapes();
void InstallVectorShapes(tVectorShapes* shapes);
