// Flood fill, blits and text of the canvas.
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "platform/Canvas.h"

namespace {

// The operation runs on whole 32-bit words, alpha included, and the last line sets alpha back to
// 0xFF. Without that, 0xFFFF0000 ^ 0xFFFF0000 would leave 0 instead of opaque black 0xFF000000,
// and ~S would clear the alpha of an opaque pixel.
inline QRgb ApplyBlitOp(BlitOp op, QRgb s, QRgb d) {
  QRgb r;
  switch (op) {
    case BlitOp::SrcAnd:
      r = s & d;
      break;
    case BlitOp::SrcPaint:
      r = s | d;
      break;
    case BlitOp::SrcInvert:
      r = s ^ d;
      break;
    case BlitOp::NotSrcCopy:
      r = ~s;
      break;
    case BlitOp::DstInvert:
      r = ~d;
      break;
    case BlitOp::Blackness:
      r = 0;
      break;
    case BlitOp::Whiteness:
      r = 0xFFFFFF;
      break;
    case BlitOp::SrcCopy:
    default:
      r = s;
      break;
  }
  return r | 0xFF000000u;
}

// A rectangle given by a corner and a signed size, as the box of |size| pixels it names.
QRect Positive(const QRect& r) {
  // A negative size reaches back from the corner: x = 10 with width -4 becomes x = 6, width 4,
  // covering pixels 6 to 9.
  const int w = r.width(), h = r.height();
  return QRect(w < 0 ? r.x() + w : r.x(), h < 0 ? r.y() + h : r.y(), std::abs(w), std::abs(h));
}

// Both accepted formats keep one QRgb per pixel, which the casts of scan lines in MaskedBlit rely
// on. An ARGB32 source is not blended: its alpha is overwritten in ApplyBlitOp.
QImage AsRgb32(const QImage& img) {
  if (img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32) return img;
  return img.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// Scanline fill: a seed is widened to its full horizontal run, then the rows above and below are
// searched for new seeds. `inside` gets colours with the alpha masked off, so it must compare
// 24-bit values.
template <class Inside>
void Canvas::FillRegion(int x, int y, Inside inside) {
  if (!InClip(x, y) || !inside(Pixel(x, y) & 0xFFFFFF)) return;
  const int cl = clip_.left(), ct = clip_.top(), cw = clip_.width(), ch = clip_.height();
  // One byte per clip pixel marks the region; seeds wait on an explicit stack, so memory stays
  // bounded by the clip's size whatever the region's shape.
  std::vector<uint8_t> seen(size_t(cw) * size_t(ch), 0);
  // `seen` is indexed from the clip's corner: with the clip at (10, 5) and 100 wide, pixel (12, 6)
  // is entry 1 * 100 + 2 = 102. Nothing is range-checked here, so callers must keep px and py
  // inside the clip.
  auto match = [&](int px, int py) {
    return !seen[size_t(py - ct) * cw + (px - cl)] &&
           inside(reinterpret_cast<const QRgb*>(image_->constScanLine(py))[px] & 0xFFFFFF);
  };
  std::vector<QPoint> stack{QPoint(x, y)};
  std::vector<Span> spans;
  while (!stack.empty()) {
    const QPoint s = stack.back();
    stack.pop_back();
    // A run found from another seed may have covered this one since it was pushed.
    if (!match(s.x(), s.y())) continue;
    int x0 = s.x(), x1 = s.x();
    while (x0 > cl && match(x0 - 1, s.y())) --x0;
    while (x1 < cl + cw - 1 && match(x1 + 1, s.y())) ++x1;
    uint8_t* row = &seen[size_t(s.y() - ct) * cw];
    std::fill(row + (x0 - cl), row + (x1 - cl) + 1, uint8_t(1));
    // The stored end is exclusive, as FillSpanBrush expects.
    spans.push_back({s.y(), x0, x1 + 1});
    // Only columns x0 to x1 are searched, which keeps the region 4-connected. Each stretch of
    // matching pixels gets one seed at its first pixel: matches at 3, 4 and 7 push 3 and 7. A
    // stretch that reaches beyond x0 or x1 is widened when its seed is popped.
    for (int ny : {s.y() - 1, s.y() + 1}) {
      if (ny < ct || ny >= ct + ch) continue;
      bool inRun = false;
      for (int px = x0; px <= x1; ++px) {
        const bool m = match(px, ny);
        if (m && !inRun) stack.push_back(QPoint(px, ny));
        inRun = m;
      }
    }
  }
  // Paint after the region is known: the brush may share the region's colour.
  for (const Span& sp : spans) FillSpanBrush(sp.y, sp.x0, sp.x1);
}

void Canvas::FloodFill(int x, int y) {
  if (!InClip(x, y)) return;
  // Masked like the colours FillRegion hands over; with alpha left in, the comparison would fail
  // for every pixel.
  const QRgb target = Pixel(x, y) & 0xFFFFFF;
  FillRegion(x, y, [target](QRgb c) { return c == target; });
}

void Canvas::FloodFillToBorder(int x, int y, QRgb border) {
  const QRgb stop = border & 0xFFFFFF;
  FillRegion(x, y, [stop](QRgb c) { return c != stop; });
}

void Canvas::MaskedBlit(const QRect& to, const QImage& src, const QRect& from, const QImage& mask,
                        BlitOp op) {
  const int dw = to.width(), dh = to.height(), sw = from.width(), sh = from.height();
  // Also keeps the scaling below from dividing by zero.
  if (!dw || !dh || !sw || !sh) return;
  // An image already in a 32-bit format is shared, not copied. If src is the canvas's own image,
  // the first scanLine() on the canvas detaches it, so s keeps the old pixels and overlapping
  // areas read unchanged data.
  const QImage s = AsRgb32(src);
  const QImage m = mask.isNull() ? QImage() : AsRgb32(mask);
  // Two negative sizes on the same axis cancel out; only differing signs mirror.
  const bool mirrorX = (dw < 0) != (sw < 0), mirrorY = (dh < 0) != (sh < 0);
  const QRect dst = Positive(to), sr = Positive(from);
  const int adw = dst.width(), adh = dst.height(), asw = sr.width(), ash = sr.height();
  const QRect box = dst.intersected(clip_);
  for (int y = box.top(); y <= box.bottom(); ++y) {
    // Offsets count from the unclipped top, so clipping does not shift or rescale the picture.
    // Four source rows on eight destination rows give 0, 0, 1, 1, 2, 2, 3, 3, and mirrored 3, 3,
    // 2, 2, 1, 1, 0, 0. The product is 64-bit because two large sizes can exceed an int.
    int oy = int(int64_t(y - dst.top()) * ash / adh);
    if (mirrorY) oy = ash - 1 - oy;
    const int sy = sr.top() + oy;
    // Parts of `from` outside the source leave the destination as it is.
    if (sy < 0 || sy >= s.height()) continue;
    const QRgb* srow = reinterpret_cast<const QRgb*>(s.constScanLine(sy));
    // Rows below a shorter mask count as unmasked, as do columns past its right edge further down.
    const QRgb* mrow = !m.isNull() && sy < m.height()
                           ? reinterpret_cast<const QRgb*>(m.constScanLine(sy))
                           : nullptr;
    QRgb* d = reinterpret_cast<QRgb*>(image_->scanLine(y));
    for (int x = box.left(); x <= box.right(); ++x) {
      int ox = int(int64_t(x - dst.left()) * asw / adw);
      if (mirrorX) ox = asw - 1 - ox;
      const int sx = sr.left() + ox;
      if (sx < 0 || sx >= s.width()) continue;
      if (mrow && sx < m.width() && (mrow[sx] & 0xFFFFFF) == 0xFFFFFF) continue;
      d[x] = ApplyBlitOp(op, srow[sx], d[x]);
    }
  }
}

void Canvas::Blit(const QRect& to, const QImage& src, const QRect& from, BlitOp op) {
  MaskedBlit(to, src, from, QImage(), op);
}

// The source is passed as 0, so an operation that reads it would see black.
void Canvas::PatBlit(const QRect& to, BlitOp op) {
  const QRect box = to.normalized().intersected(clip_);
  for (int y = box.top(); y <= box.bottom(); ++y) {
    QRgb* d = reinterpret_cast<QRgb*>(image_->scanLine(y));
    for (int x = box.left(); x <= box.right(); ++x) d[x] = ApplyBlitOp(op, 0, d[x]);
  }
}

QSize Canvas::TextSize(const QString& text, const QFont& font) {
  QFontMetrics fm(font);
  return QSize(fm.horizontalAdvance(text), fm.height());
}

QSize Canvas::DrawText(int x, int y, const QString& text, const QFont& font, QRgb colour) {
  QFont f(font);
  f.setStyleStrategy(QFont::NoAntialias);
  QFontMetrics fm(f);
  const QSize size(fm.horizontalAdvance(text), fm.height());
  if (clip_.isEmpty()) return size;
  // Text that lies wholly off the clip (the place may be any int) paints nothing; a glyph's
  // overhang stays within a line's height of its box.
  const int64_t m = int64_t(size.height()) + 4;
  // The sums are 64-bit, since x plus the width could overflow an int. With a text height of 16
  // the margin is 20: text 150 wide at x = -200 ends at -30 with the margin and is skipped when
  // the clip starts at 0.
  if (int64_t(x) + size.width() + m < clip_.left() || int64_t(x) - m > clip_.right() ||
      int64_t(y) + size.height() + m < clip_.top() || int64_t(y) - m > clip_.bottom())
    return size;
  QPainter p(image_);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setClipRect(clip_);
  if (bkOpaque_) p.fillRect(QRect(QPoint(x, y), size), QColor::fromRgb(bkColour_));
  p.setFont(f);
  p.setPen(QColor::fromRgb(colour | 0xFF000000u));
  // drawText() places the baseline, so the ascent is added to make y the top of the line.
  p.drawText(QPoint(x, y + fm.ascent()), text);
  p.end();
  return size;
}
