/*
 * Turns window style bits into frame sizes, painting and Qt window flags, and runs the caption bar
 * widget. The measuring and painting functions test the bits in the same order, sizeable, dialog,
 * thin, so the room kept matches the frame drawn. In the bar, painting and hit testing both take
 * their layout from BoxRect. A left press stores the box under it, and the release reports it
 * through OnBox only if it is still over the same, enabled box.
 */
#include "media/player/WindowFrame.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int kBoxSize = 14;
const QColor kCaptionColour(0x00, 0x00, 0x80);
const QColor kFaceColour(0xC0, 0xC0, 0xC0);
const QColor kShadowColour(0x40, 0x40, 0x40);

// Light outside top and left, dark outside bottom and right.
void RaisedEdge(QPainter& p, const QRect& r) {
  p.setPen(Qt::white);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  // The dark lines come last, so the corners they share with the white ones end up dark.
  p.setPen(kShadowColour);
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

int StyleFrameWidth(uint32_t style) {
  if (style & wstyle::kSizeFrame) return 3;
  // kCaption is two bits, border and dialog frame, so this matches the dialog bit alone. A full
  // caption, 0x00C00000, falls through to the border test and gets 1.
  if ((style & wstyle::kCaption) == wstyle::kDialogFrame) return 3;
  return (style & wstyle::kBorder) ? 1 : 0;
}

QRect StyleClientRect(uint32_t style, const QRect& window) {
  const int m = StyleFrameWidth(style);
  QRect r = window.adjusted(m, m, -m, -m);
  // Moving the top keeps the bottom, so the height shrinks: with kCaption alone, 100 by 60 becomes
  // 98 by 58, then 98 by 40.
  if (HasCaptionBar(style)) r.setTop(r.top() + kCaptionBarHeight);
  if (r.width() < 0) r.setWidth(0);
  if (r.height() < 0) r.setHeight(0);
  return r;
}

QSize StyleDecorationSize(uint32_t style) {
  const int m = StyleFrameWidth(style);
  return QSize(2 * m, 2 * m + (HasCaptionBar(style) ? kCaptionBarHeight : 0));
}

void PaintStyleFrame(QPainter& p, uint32_t style, const QRect& r) {
  if (style & wstyle::kSizeFrame) {
    p.fillRect(r, kFaceColour);
    RaisedEdge(p, r);
  } else if ((style & wstyle::kCaption) == wstyle::kDialogFrame) {
    p.fillRect(r, kFaceColour);
    p.setPen(Qt::black);
    p.drawRect(r.adjusted(0, 0, -1, -1));
  } else if (style & wstyle::kBorder) {
    p.setPen(Qt::black);
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
}

Qt::WindowFlags TopLevelFlags(uint32_t style) {
  Qt::WindowFlags flags = Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint;
  const bool caption = HasCaptionBar(style) || !(style & wstyle::kPopup);
  if (!caption) return flags | Qt::FramelessWindowHint;
  flags |= Qt::WindowTitleHint;
  if (style & wstyle::kSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & wstyle::kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  if (style & wstyle::kMaximizeBox) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

uint32_t DrawnStyle(uint32_t style) {
  if (style & wstyle::kChild) return style;
  if (TopLevelFlags(style) & Qt::FramelessWindowHint) return style;
  // With the caption and frame bits gone, StyleFrameWidth gives 0 and StyleClientRect the whole
  // window.
  return style & ~wstyle::kDecoration;
}

// ============================================================================================
// The caption bar.

TCaptionBar::TCaptionBar(QWidget* parent) : QWidget(parent) { hide(); }

void TCaptionBar::SetStyle(uint32_t style) {
  style_ = style;
  update();
}

void TCaptionBar::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

QRect TCaptionBar::BoxRect(tBox box) const {
  if (!(style_ & wstyle::kSystemMenu) || box == kNoBox) return QRect();
  // From the right: the close box, a gap, then maximise and minimise side by side.
  const int top = (height() - kBoxSize) / 2;
  int right = width() - 2;
  if (box == kCloseBox) return QRect(right - kBoxSize, top, kBoxSize, kBoxSize);
  // In a bar 200 by 18 the close box starts at x 184, maximise at 168 and minimise at 154, all at
  // y 2.
  right -= kBoxSize + 2;
  const bool both = (style_ & wstyle::kMaximizeBox) || (style_ & wstyle::kMinimizeBox);
  if (!both) return QRect();
  if (box == kMaximizeBox) return QRect(right - kBoxSize, top, kBoxSize, kBoxSize);
  return QRect(right - 2 * kBoxSize, top, kBoxSize, kBoxSize);
}

bool TCaptionBar::BoxEnabled(tBox box) const {
  // The two boxes come together; the one whose bit is missing is greyed and does nothing.
  return box == kCloseBox || (box == kMaximizeBox && (style_ & wstyle::kMaximizeBox)) ||
         (box == kMinimizeBox && (style_ & wstyle::kMinimizeBox));
}

TCaptionBar::tBox TCaptionBar::BoxAt(QPoint at) const {
  // A missing box has an empty rectangle, which contains no point; a greyed one is still found.
  for (tBox b : {kCloseBox, kMaximizeBox, kMinimizeBox})
    if (BoxRect(b).contains(at)) return b;
  return kNoBox;
}

void TCaptionBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kCaptionColour);
  int textRight = width() - 4;
  for (tBox b : {kCloseBox, kMaximizeBox, kMinimizeBox}) {
    const QRect r = BoxRect(b);
    if (r.isEmpty()) continue;
    // Each box drawn lies further left, so the caption ends before the leftmost.
    textRight = std::min(textRight, r.left() - 2);
    p.fillRect(r, kFaceColour);
    RaisedEdge(p, r);
    p.setPen(BoxEnabled(b) ? Qt::black : QColor(0x80, 0x80, 0x80));
    const QRect g = r.adjusted(3, 3, -4, -4);
    if (b == kCloseBox) {
      p.drawLine(g.topLeft(), g.bottomRight());
      p.drawLine(g.bottomLeft(), g.topRight());
    } else if (b == kMaximizeBox) {
      p.drawRect(g);
      p.drawLine(g.left(), g.top() + 1, g.right(), g.top() + 1);
    } else {
      p.drawLine(g.left(), g.bottom(), g.right() - 2, g.bottom());
      p.drawLine(g.left(), g.bottom() - 1, g.right() - 2, g.bottom() - 1);
    }
  }
  p.setPen(Qt::white);
  p.drawText(QRect(4, 0, std::max(textRight - 4, 0), height()), Qt::AlignVCenter | Qt::AlignLeft,
             caption_);
}

void TCaptionBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton && OnRightPress) OnRightPress(e);
  pressed_ = e->button() == Qt::LeftButton ? BoxAt(e->position().toPoint()) : kNoBox;
  e->accept();
}

void TCaptionBar::mouseReleaseEvent(QMouseEvent* e) {
  // Cleared before OnBox runs, and by the release of any button.
  const tBox box = pressed_;
  pressed_ = kNoBox;
  e->accept();
  if (e->button() == Qt::LeftButton && box != kNoBox && BoxEnabled(box) &&
      BoxAt(e->position().toPoint()) == box && OnBox)
    OnBox(box);
}

// QWidget's own handler would pass this on as a press. Without that, the second release of a
// double click finds no box held and OnBox runs once.
void TCaptionBar::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }
