// Drawing onto a QImage (RGB32) with the pixel rules of the GDI drawing model the Logo pages were
// written for: pens with styles and widths, hatch brushes aligned to the bitmap, binary raster
// modes, lines without their last pixel, boxes that exclude right and bottom, flood fill, masked
// and stretched blits. Plain QImage work, so it may run on any thread under the owner's lock.
#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/support/LogoTypes.h"

// Logo colours hold red in the lowest byte; Qt's QRgb holds blue there.
inline QRgb LogoColourToRgb(tColour c) {
  return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
inline tColour RgbToLogoColour(QRgb c) {
  return tColour(qRed(c)) | (tColour(qGreen(c)) << 8) | (tColour(qBlue(c)) << 16);
}

// A Logo colour at the canvas's interface; both are 32-bit, so the type tells them apart.
struct LogoColour {
  explicit LogoColour(tColour v) : value(v) {}
  operator QRgb() const { return LogoColourToRgb(value); }
  tColour value;
};

// Pen patterns 0..6 in the order Logo numbers them.
enum class PenStyle : uint8_t {
  InsideFrame = 0,
  Dash = 1,
  Dot = 2,
  DashDot = 3,
  DashDotDot = 4,
  Solid = 5,
  Clear = 6,
};

// Fill patterns 0..7 in the order Logo numbers them.
enum class BrushStyle : uint8_t {
  Solid = 0,
  BDiagonal = 1,
  Cross = 2,
  DiagCross = 3,
  FDiagonal = 4,
  Horizontal = 5,
  Vertical = 6,
  Clear = 7,
};

// Binary raster modes of pens and brushes, numbered like R2_BLACK (1) .. R2_WHITE (16).
enum class PenMode : uint8_t {
  Black = 1,
  NotMergePen = 2,
  MaskNotPen = 3,
  NotCopyPen = 4,
  MaskPenNot = 5,
  Not = 6,
  XorPen = 7,
  NotMaskPen = 8,
  MaskPen = 9,
  NotXorPen = 10,
  Nop = 11,
  MergeNotPen = 12,
  CopyPen = 13,
  MergePenNot = 14,
  MergePen = 15,
  White = 16,
};

// Raster operations of blits (source, destination).
enum class BlitOp : uint8_t {
  SrcCopy,     // S
  SrcAnd,      // S & D
  SrcPaint,    // S | D
  SrcInvert,   // S ^ D
  NotSrcCopy,  // ~S
  DstInvert,   // ~D
  Blackness,   // 0
  Whiteness,   // 1
};

PenStyle PenStyleFromPattern(int pattern);      // out of range: Solid
BrushStyle BrushStyleFromPattern(int pattern);  // out of range: Solid

// Combines pen colour p with destination d (RGB only; the result's alpha is 0xFF).
QRgb ApplyPenMode(PenMode mode, QRgb p, QRgb d);

class Canvas {
 public:
  // The canvas draws into `image`, which must outlive it and be Format_RGB32 (other formats are
  // converted in place on construction).
  explicit Canvas(QImage& image);

  static constexpr int kMaxPenWidth = 1 << 16;  // wider pens draw at this width

  QImage& Image() { return *image_; }
  int Width() const { return image_->width(); }
  int Height() const { return image_->height(); }

  // Pen: colour, width (0 counts as 1), style, and the raster mode of all pen and brush drawing.
  void SetPen(QRgb colour, int width = 1, PenStyle style = PenStyle::Solid);
  void SetPen(LogoColour colour, int width, PenStyle style) { SetPen(QRgb(colour), width, style); }
  void SetPenColour(QRgb c) { penColour_ = c | 0xFF000000u; }
  void SetPenColour(LogoColour c) { SetPenColour(QRgb(c)); }
  void SetPenWidth(int w) { penWidth_ = std::clamp(w, 1, kMaxPenWidth); }
  void SetPenStyle(PenStyle s) { penStyle_ = s; }
  void SetPenMode(PenMode m) { penMode_ = m; }
  QRgb PenColour() const { return penColour_; }
  int PenWidth() const { return penWidth_; }
  PenStyle GetPenStyle() const { return penStyle_; }
  PenMode GetPenMode() const { return penMode_; }

  void SetBrush(QRgb colour, BrushStyle style = BrushStyle::Solid);
  void SetBrush(LogoColour colour, BrushStyle style) { SetBrush(QRgb(colour), style); }
  void SetBrushColour(QRgb c) { brushColour_ = c | 0xFF000000u; }
  void SetBrushColour(LogoColour c) { SetBrushColour(QRgb(c)); }
  void SetBrushStyle(BrushStyle s) { brushStyle_ = s; }
  QRgb BrushColour() const { return brushColour_; }
  BrushStyle GetBrushStyle() const { return brushStyle_; }

  // Background of pen-pattern gaps, hatch gaps and text: transparent (the default) or opaque in
  // the given colour.
  void SetBackground(bool opaque, QRgb colour = 0xFFFFFFFFu);
  void SetBackground(bool opaque, LogoColour colour) { SetBackground(opaque, QRgb(colour)); }

  // Clip rectangle in pixels; all drawing stays inside it and inside the image.
  void SetClipRect(const QRect& r);
  void ClearClip();
  QRect ClipRect() const { return clip_; }

  // Pixels; reads outside the image answer `outside`, writes outside (or outside the clip) are
  // ignored. SetPixel writes the colour as it is, without the pen mode.
  QRgb Pixel(int x, int y, QRgb outside = 0xFF000000u) const;
  tColour PixelColour(int x, int y, tColour outside = 0) const;
  void SetPixel(int x, int y, QRgb c);
  void SetPixel(int x, int y, LogoColour c) { SetPixel(x, y, QRgb(c)); }

  // Current position and lines. LineTo draws from the current position to (x, y) without the
  // last pixel and moves there; the pen pattern runs on across LineTo calls until MoveTo.
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  QPoint Position() const { return pos_; }
  void Line(int x0, int y0, int x1, int y1) {
    MoveTo(x0, y0);
    LineTo(x1, y1);
  }
  // One polyline; wide pens draw it as one shape, so joints are not drawn twice.
  void Polyline(const std::vector<QPoint>& pts);
  // A line that includes its end: at width 1 an extra vertex one pixel to the right.
  void DrawLineWithEnd(int x0, int y0, int x1, int y1);

  // Boxes cover left <= x < right, top <= y < bottom (corners in any order). Rectangle and
  // Ellipse fill with the brush and outline with the pen; with the clear pen the filled box is
  // one pixel smaller on the right and bottom, as GDI does. FillRect uses the brush only.
  void Rectangle(int l, int t, int r, int b);
  void Rectangle(const QRect& r) { Rectangle(r.left(), r.top(), r.right() + 1, r.bottom() + 1); }
  void FillRect(int l, int t, int r, int b);
  void Ellipse(int l, int t, int r, int b);
  // The arc of the ellipse in the box counter-clockwise from the ray through (x1, y1) to the ray
  // through (x2, y2), both from the box's centre; equal rays give the whole ellipse.
  void Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2);
  // Closed polygon, alternate (even-odd) fill with the brush, outline with the pen.
  void Polygon(const std::vector<QPoint>& pts);

  // Fills with the brush the 4-connected region of the colour at (x, y); outside: nothing.
  void FloodFill(int x, int y);
  // Fills with the brush the 4-connected region around (x, y) up to pixels of the border
  // colour; nothing when (x, y) has that colour or lies outside.
  void FloodFillToBorder(int x, int y, QRgb border);
  void FloodFillToBorder(int x, int y, LogoColour border) { FloodFillToBorder(x, y, QRgb(border)); }

  // Copies src's rectangle `from` onto the rectangle `to`, stretched nearest-neighbour (a
  // negative size on one side mirrors). With a mask (same coordinates as src) white mask pixels
  // leave the destination as it is.
  void Blit(const QRect& to, const QImage& src, const QRect& from, BlitOp op = BlitOp::SrcCopy);
  void Blit(int x, int y, const QImage& src, BlitOp op = BlitOp::SrcCopy) {
    Blit(QRect(x, y, src.width(), src.height()), src, src.rect(), op);
  }
  void MaskedBlit(const QRect& to, const QImage& src, const QRect& from, const QImage& mask,
                  BlitOp op = BlitOp::SrcCopy);
  // Destination-only operations over a box (DstInvert, Blackness, Whiteness).
  void PatBlit(const QRect& to, BlitOp op);

  // Text with its top-left corner at (x, y) in the given colour; the background box is filled
  // when the background is opaque. Answers the size of the text.
  QSize DrawText(int x, int y, const QString& text, const QFont& font, QRgb colour);
  QSize DrawText(int x, int y, const QString& text, const QFont& font, LogoColour colour) {
    return DrawText(x, y, text, font, QRgb(colour));
  }
  static QSize TextSize(const QString& text, const QFont& font);

 private:
  struct Span {
    int y, x0, x1;
  };
  bool InClip(int x, int y) const { return clip_.contains(x, y); }
  template <class Inside>
  void FillRegion(int x, int y, Inside inside);
  int Near(int v, bool horizontal) const;
  QRect Around(int l, int t, int r, int b, int w) const;  // box widened by w, within the clip
  void PutPen(int x, int y, QRgb* row);
  void ThinLine(int x0, int y0, int x1, int y1);
  void WidePath(const std::vector<QPoint>& pts, bool closed);
  // Applies a coverage image (alpha != 0 is covered, placed at `at`) with the pen (solid) or the
  // brush.
  void ApplyCoverage(const QImage& cov, QPoint at, bool brush);
  void FillSpanBrush(int y, int x0, int x1);  // x1 exclusive; clipped
  void FillBoxBrush(int l, int t, int r, int b);
  void FillBoxPen(int l, int t, int r, int b);

  QImage* image_;
  QRect clip_;
  QRgb penColour_ = 0xFF000000u;
  int penWidth_ = 1;
  PenStyle penStyle_ = PenStyle::Solid;
  PenMode penMode_ = PenMode::CopyPen;
  QRgb brushColour_ = 0xFFFFFFFFu;
  BrushStyle brushStyle_ = BrushStyle::Solid;
  bool bkOpaque_ = false;
  QRgb bkColour_ = 0xFFFFFFFFu;
  QPoint pos_;
  int patternPos_ = 0;
};
