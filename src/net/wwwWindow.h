// The form of a "Web" object: a child of its page's screen that holds the browser view. The
// browser is Qt WebEngine in one private off-the-record profile, so nothing of it reaches the
// disk; it goes only to http and https addresses and about:blank (links and redirects too),
// opens no windows of its own, cancels every download and denies every permission.
//
// X11 has no framed child windows: the frame, the sizing frame and the title bar are drawn here,
// after the window-style bits the Logo side sets, and the title bar and sizing frame move and
// resize the form with the left button. A right press on them goes to the object's events
// bridge at (0, 0), so Shift and Ctrl move and resize the form as on any control.
//
// GUI thread only.
#pragma once
#include <QPointer>
#include <QRect>
#include <QString>
#include <QUrl>
#include <cstdint>

#include "net/WebForm.h"
#include "platform/LangForm.h"
#include "platform/QtWindowControl.h"

class QWebEngineProfile;
class QWebEngineView;

// The window-style bits of the form, in the numbering of the original's window styles.
inline constexpr uint32_t kWebStyleChild = 0x40000000;
inline constexpr uint32_t kWebStyleClipSiblings = 0x04000000;
inline constexpr uint32_t kWebStyleBorder = 0x00800000;
inline constexpr uint32_t kWebStyleDialogFrame = 0x00400000;
inline constexpr uint32_t kWebStyleCaption = kWebStyleBorder | kWebStyleDialogFrame;
inline constexpr uint32_t kWebStyleThickFrame = 0x00040000;

// The form's size when nobody gives it one.
inline constexpr int kWebFormWidth = 514;
inline constexpr int kWebFormHeight = 370;

// Whether the browser may go to the address: http and https with a host, about:blank; a frame
// inside a page may also show about:srcdoc, data and blob content.
bool WebUrlAllowed(const QUrl& url, bool mainFrame);

// The profile every web form shares: off the record, no disk cache, no persistent cookies, no
// downloads. Made on first use.
QWebEngineProfile* WebProfile();

// A maker of forms on Qt WebEngine, the caller's to keep: the program installs one, logo-run's
// web module hands one out.
tWebForms* NewBrowserWebForms();

class Twww_Window : public TLangForm, public tWebForm {
  Q_OBJECT
 public:
  // Hidden, at the place's position and size, a child of its parent (nil: a window of its own
  // that stays on top).
  explicit Twww_Window(const tWebFormPlace& place);
  ~Twww_Window() override;

  QWidget* Widget() override { return this; }
  void SetControl(tQtWindowControl* control) override { control_ = control; }
  void ForgetOwner() override { ownerSerial_ = 0; }

  // --- the style bits and their Logo forms ---
  uint32_t Style() const { return style_; }
  int32_t StyleNumber() const override;
  // 0 no border, 1 a border, 2 a sizing frame; a title bar stays.
  void SetStyleNumber(int32_t style) override;
  bool TitleBarShown() const override {
    return (style_ & kWebStyleCaption) == kWebStyleCaption;
  }
  void SetTitleBarShown(bool shown) override;
  bool Maximized() const override { return maximized_; }
  void SetMaximized(bool maximized) override;
  QString Caption() const override { return windowTitle(); }
  void SetCaption(const QString& caption) override { setWindowTitle(caption); }

  // --- the browser ---
  bool Navigate(const QString& address) override;
  QString Location() const override;
  QString Title() const override { return title_; }
  void Back() override;
  void Forward() override;
  void Home() override;
  QWebEngineView* Browser() const { return view_; }

  // The client area of the browser inside the frame and the title bar.
  QRect BrowserRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum tEdge : uint8_t { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };
  int FrameWidth() const;
  QRect TitleRect() const;
  QRect MaximizeButtonRect() const;
  // The edges of the sizing frame under the point (0: none).
  uint8_t EdgesAt(const QPoint& at) const;
  void LayOut();
  // The right button on the frame: the events bridge moves or resizes the form.
  void PassToBridge(QMouseEvent* event, int kind);
  // The bridge while the object's events may reach it, else nil.
  tLogoGrObject* Bridge() const;
  void BrowserEvent(bool complete);

  QPointer<tQtWindowControl> control_;
  uint64_t ownerSerial_;
  void (*browserEvent_)(tLogoGrObject* bridge, bool complete);
  QWebEngineView* view_ = nullptr;
  uint32_t style_ = kWebStyleChild | kWebStyleClipSiblings;
  bool maximized_ = false;
  QRect normalGeometry_;
  QString home_;  // the first address the project gave
  QString title_;
  bool destroying_ = false;
  bool visited_ = false;  // the browser was sent to an address
  // A move or resize with the left button: the pointer and the geometry where it began.
  uint8_t dragEdges_ = 0;
  bool moving_ = false;
  QPoint dragStart_;
  QRect dragGeometry_;
  bool bridgeTracking_ = false;
};
