// The decoration that window style bits give a player drawn on a page (a media player, a
// player window of openvideo): a thin border, a dialog frame or a sizeable frame, the caption
// bar with the window's text and, with the system menu, its close box and the minimise and
// maximise boxes. A window of its own takes what its window manager can show from the same bits
// (TopLevelFlags) and draws only what it cannot. GUI thread only.
#pragma once
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

// The window style bits, as a program gives them.
namespace wstyle {
inline constexpr uint32_t kPopup = 0x80000000;
inline constexpr uint32_t kChild = 0x40000000;
inline constexpr uint32_t kMinimized = 0x20000000;
inline constexpr uint32_t kDisabled = 0x08000000;
inline constexpr uint32_t kMaximized = 0x01000000;
inline constexpr uint32_t kBorder = 0x00800000;
inline constexpr uint32_t kDialogFrame = 0x00400000;
inline constexpr uint32_t kCaption = 0x00C00000;  // the border and the dialog frame
inline constexpr uint32_t kSystemMenu = 0x00080000;
inline constexpr uint32_t kSizeFrame = 0x00040000;
inline constexpr uint32_t kMinimizeBox = 0x00020000;
inline constexpr uint32_t kMaximizeBox = 0x00010000;
// What the caption bar and the frames are made of.
inline constexpr uint32_t kDecoration =
    kCaption | kSystemMenu | kSizeFrame | kMinimizeBox | kMaximizeBox;
}  // namespace wstyle

inline constexpr int kCaptionBarHeight = 18;

inline bool HasCaptionBar(uint32_t style) {
  return (style & wstyle::kCaption) == wstyle::kCaption;
}
// The width of the border or frame the style draws around the client area: 3 for a sizeable
// frame or a dialog frame, 1 for a thin border, else 0.
int StyleFrameWidth(uint32_t style);
// The client area inside the frame and the caption bar of a window of the rectangle.
QRect StyleClientRect(uint32_t style, const QRect& window);
// What the frame and the caption bar add to a client area's size.
QSize StyleDecorationSize(uint32_t style);
// The frame drawn into the window's rectangle: a raised grey frame for a sizeable one, a grey
// frame in a black line for a dialog frame, a black line for a thin border.
void PaintStyleFrame(class QPainter& painter, uint32_t style, const QRect& window);

// The flags of a window of its own: a window without the popup bit always has its caption, as
// an overlapped window has; the system menu gives the close button, the boxes their buttons;
// without a sizeable frame the window keeps its size; a popup without a caption is frameless
// (its border or frame is drawn as a child's). Always a tool window that stays on top.
Qt::WindowFlags TopLevelFlags(uint32_t style);
// What the window draws itself: everything for a child, only a popup's frame for a window of
// its own with no caption, nothing when its window manager frames it.
uint32_t DrawnStyle(uint32_t style);

// The caption bar: the window's text on the classic caption colour and, with the system menu,
// the close box at its right, the maximise and minimise boxes before it. A right press on the
// bar goes to OnRightPress; a left click on a box to OnBox; other presses stop at the bar, as on
// a window's caption.
class TCaptionBar : public QWidget {
 public:
  enum tBox { kNoBox, kCloseBox, kMaximizeBox, kMinimizeBox };

  explicit TCaptionBar(QWidget* parent);

  void SetStyle(uint32_t style);
  void SetCaption(const QString& caption);
  const QString& Caption() const { return caption_; }
  // The box at a point of the bar, kNoBox where there is none.
  tBox BoxAt(QPoint at) const;
  QRect BoxRect(tBox box) const;
  bool BoxEnabled(tBox box) const;

  std::function<void(QMouseEvent*)> OnRightPress;
  std::function<void(tBox)> OnBox;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  uint32_t style_ = 0;
  QString caption_;
  tBox pressed_ = kNoBox;
};
