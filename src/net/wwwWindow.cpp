/*
 * Draws a form's own frame and title bar, holds a web view inside them, and turns clicks on what
 * the view leaves free into moves, resizes and maximising. The bits in style_ decide FrameWidth,
 * from which TitleRect, MaximizeButtonRect and BrowserRect follow, so a change of style or size
 * ends in LayOut. An address is judged by WebUrlAllowed in Navigate, again in the page's
 * navigation check and again in the profile's request interceptor. Load signals and right-button
 * input go out through Bridge(), which may be nil at any time.
 */
#include "net/wwwWindow.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <algorithm>

#include "platform/QtWindowControl.h"
#include "screens/OwnerEnd.h"

namespace {

// MaximizeButtonRect centres the button in the title bar: (18 - 14) / 2 leaves 2 pixels above and
// below. kThickFrame is both the drawn width of the sizing frame and the depth in which EdgesAt
// finds an edge.
constexpr int kTitleHeight = 18;
constexpr int kButtonSide = 14;
constexpr int kThickFrame = 4;
constexpr int kDialogFrame = 3;

bool IsAboutBlank(const QUrl& url) { return url.toString() == QLatin1String("about:blank"); }

// Every request of the profile: a frame goes only where the browser may go, whatever led
// there (a link, a redirect, a script).
class tWebInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  // Redirects and script navigations come through here as well as typed addresses. The resource
  // type tells a page from a frame inside it, which WebUrlAllowed treats differently; other
  // resource types are left as they are.
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const auto type = info.resourceType();
    if (type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
      info.block(!WebUrlAllowed(info.requestUrl(), true));
    else if (type == QWebEngineUrlRequestInfo::ResourceTypeSubFrame)
      info.block(!WebUrlAllowed(info.requestUrl(), false));
  }
};

// The page of a web form: no window of its own, no file chooser (it would keep its folders in
// a settings file), every permission denied.
class tWebPage : public QWebEnginePage {
 public:
  tWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    // The engine waits for an answer to a permission request, so each one is refused at once and
    // no question reaches the user.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
              setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fullScreenRequested,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
  }

 protected:
  // Refuses a navigation before it starts, by the same rule the interceptor applies to the
  // request, so the two must not drift apart.
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    return WebUrlAllowed(url, isMainFrame);
  }
  // With no page returned, a link or script that asks for a new window gets none, and the current
  // page stays where it is.
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
  // An empty list is what a cancelled chooser gives, so the page's file field stays empty.
  QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override {
    return {};
  }
};

}  // namespace

bool WebUrlAllowed(const QUrl& url, bool mainFrame) {
  const QString scheme = url.scheme().toLower();
  if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
      !url.host().isEmpty())
    return true;
  if (IsAboutBlank(url)) return true;
  if (mainFrame) return false;
  return url.toString() == QLatin1String("about:srcdoc") || scheme == QLatin1String("data") ||
         scheme == QLatin1String("blob");
}

QWebEngineProfile* WebProfile() {
  // The profile belongs to the application object. The QPointer turns nil when that deletes it, so
  // a later call makes a new profile instead of returning a dead one.
  static QPointer<QWebEngineProfile> profile;
  if (profile) return profile;
  // A profile without a storage name is off the record: cache, cookies and history stay in
  // memory.
  auto* made = new QWebEngineProfile(qApp);
  made->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  made->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  made->setSpellCheckEnabled(false);
  // The interceptor is a child of the profile, since the profile does not take ownership of it and
  // it must live as long as requests are made.
  made->setUrlRequestInterceptor(new tWebInterceptor(made));
  QObject::connect(made, &QWebEngineProfile::downloadRequested,
                   [](QWebEngineDownloadRequest* download) { download->cancel(); });
  QWebEngineSettings* settings = made->settings();
  // A link of a scheme the browser does not know would open another program.
  settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
  settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
  profile = made;
  return made;
}

// ============================================================================================

Twww_Window::Twww_Window(const tWebFormPlace& place)
    : TLangForm(place.parent, {"Twww_Window", "TLangForm"}),
      ownerSerial_(place.ownerSerial),
      browserEvent_(place.browserEvent) {
  QWidget* parent = place.parent;
  setObjectName("www_Window");
  // A child of the page, without border or title bar until the project asks for them; without
  // a page, a window of its own above the others.
  if (parent)
    setWindowFlags(Qt::Widget);
  else
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // Closing the form deletes it, so the destructor, with its notice to the owner, is also the path
  // of a plain close.
  setAttribute(Qt::WA_DeleteOnClose);
  // Without tracking, moves would arrive only with a button held, and the cursor could not change
  // over the sizing frame.
  setMouseTracking(true);
  view_ = new QWebEngineView(this);
  view_->setObjectName("WebBrowser1");
  // The page is a child of the view and goes with it, while the profile is shared and outlives the
  // form.
  view_->setPage(new tWebPage(WebProfile(), view_));
  connect(view_, &QWebEngineView::loadStarted, this, [this] { BrowserEvent(false); });
  // The success flag is dropped: a load that failed also reports complete, so the receiver is not
  // left waiting.
  connect(view_, &QWebEngineView::loadFinished, this, [this](bool) { BrowserEvent(true); });
  connect(view_, &QWebEngineView::titleChanged, this, [this](const QString& t) { title_ = t; });
  // A width or height of zero or less counts as not given, each on its own: 300 by 0 becomes 300
  // by 370.
  resize(place.width > 0 ? place.width : kWebFormWidth,
         place.height > 0 ? place.height : kWebFormHeight);
  move(place.left, place.top);
  LayOut();
  Localise();
  // Comes after Localise, so that the caption starts empty whatever Localise did to it.
  setWindowTitle(QString());
  hide();
}

Twww_Window::~Twww_Window() {
  // Set first, and the view's signals cut next, because stopping a load can itself report an end,
  // and BrowserEvent must not call out from a half-destroyed form.
  destroying_ = true;
  view_->disconnect(this);
  // A browser that never went anywhere has no page to stop; asking would make one now.
  if (visited_) view_->stop();
  // The GUI destroyed the form (its page went): the Logo object ends in a short process.
  if (ownerSerial_) StartOwnerEnd(ownerSerial_, "@freeweb");
}

tLogoGrObject* Twww_Window::Bridge() const {
  tQtWindowControl* control = control_.data();
  return control ? control->Bridge() : nullptr;
}

// --------------------------------------------------------------------------- style

int32_t Twww_Window::StyleNumber() const {
  // The sizing frame is tested first because a title bar sets the border bit too: a form with both
  // reads 2, not 1.
  if (style_ & kWebStyleThickFrame) return 2;
  return (style_ & kWebStyleBorder) ? 1 : 0;
}

void Twww_Window::SetStyleNumber(int32_t style) {
  // Read before the switch, which may clear the border bit, one of the two bits that make up the
  // caption. Afterwards both are set again, so style 0 on a form with a title bar keeps the bar
  // and reads back as 1. Numbers other than 0 and 1 give the sizing frame.
  const bool titled = TitleBarShown();
  switch (style) {
    case 0:
      style_ &= ~(kWebStyleBorder | kWebStyleThickFrame);
      break;
    case 1:
      style_ = (style_ & ~kWebStyleThickFrame) | kWebStyleBorder;
      break;
    default:
      style_ = (style_ & ~kWebStyleBorder) | kWebStyleThickFrame;
      break;
  }
  if (titled) style_ |= kWebStyleCaption;
  LayOut();
}

void Twww_Window::SetTitleBarShown(bool shown) {
  // Hiding the bar clears the border bit along with the dialog-frame bit, so a form of style 1
  // then reads 0. A sizing frame has its own bit and stays.
  style_ = shown ? style_ | kWebStyleCaption : style_ & ~kWebStyleCaption;
  LayOut();
}

void Twww_Window::SetMaximized(bool maximized) {
  // A repeated call must stop here: a second maximise would overwrite normalGeometry_ with the
  // maximised geometry and lose the place to return to.
  if (maximized == maximized_) return;
  QWidget* parent = parentWidget();
  if (maximized) {
    normalGeometry_ = geometry();
    maximized_ = true;
    if (parent) {
      setGeometry(parent->rect());
      parent->installEventFilter(this);
    } else if (QScreen* s = screen()) {
      setGeometry(s->availableGeometry());
    }
  } else {
    maximized_ = false;
    if (parent) parent->removeEventFilter(this);
    setGeometry(normalGeometry_);
  }
  // Needed even where the size did not change, since the button's mark depends on maximized_ and
  // has to be repainted.
  LayOut();
}

bool Twww_Window::eventFilter(QObject* watched, QEvent* e) {
  // Maximised, the form follows its parent's size.
  if (maximized_ && watched == parentWidget() && e->type() == QEvent::Resize)
    setGeometry(parentWidget()->rect());
  return TLangForm::eventFilter(watched, e);
}

int Twww_Window::FrameWidth() const {
  if (style_ & kWebStyleThickFrame) return kThickFrame;
  if (style_ & kWebStyleDialogFrame) return kDialogFrame;
  return (style_ & kWebStyleBorder) ? 1 : 0;
}

// With a title bar, no sizing frame and a width of 514, the frame is 3 and the bar is 508 wide at
// (3, 3). An empty rectangle means no bar, and callers rely on it containing no point.
QRect Twww_Window::TitleRect() const {
  if (!TitleBarShown()) return QRect();
  const int f = FrameWidth();
  return QRect(f, f, std::max(width() - 2 * f, 0), kTitleHeight);
}

QRect Twww_Window::MaximizeButtonRect() const {
  const QRect title = TitleRect();
  if (title.isEmpty()) return QRect();
  const int inset = (kTitleHeight - kButtonSide) / 2;
  // QRect::right() is the last pixel inside, hence the + 1. For a bar from 3 to 510 the button
  // starts at 510 - 2 - 14 + 1 = 495 and ends at 508, leaving 2 pixels free.
  return QRect(title.right() - inset - kButtonSide + 1, title.top() + inset, kButtonSide,
               kButtonSide);
}

QRect Twww_Window::BrowserRect() const {
  const int f = FrameWidth();
  const int top = f + (TitleBarShown() ? kTitleHeight : 0);
  // At 514 by 370 with a title bar and a frame of 3, top is 21 and the view gets 508 by 346. The
  // limits at 0 keep a very small form from giving a negative size.
  return QRect(f, top, std::max(width() - 2 * f, 0), std::max(height() - top - f, 0));
}

void Twww_Window::LayOut() {
  // The view does not exist yet early in the constructor, and a resize or change of style must not
  // depend on it.
  if (view_) view_->setGeometry(BrowserRect());
  update();
}

uint8_t Twww_Window::EdgesAt(const QPoint& at) const {
  // A maximised form offers no edges, so neither the drag nor the sizing cursor starts. In a
  // corner two bits are set together, such as kLeft and kTop.
  if (!(style_ & kWebStyleThickFrame) || maximized_) return 0;
  uint8_t edges = 0;
  if (at.x() < kThickFrame) edges |= kLeft;
  if (at.x() >= width() - kThickFrame) edges |= kRight;
  if (at.y() < kThickFrame) edges |= kTop;
  if (at.y() >= height() - kThickFrame) edges |= kBottom;
  return edges;
}

// --------------------------------------------------------------------------- painting

void Twww_Window::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  p.fillRect(rect(), pal.color(QPalette::Window));
  const int f = FrameWidth();
  if (f > 0) {
    p.setPen(pal.color(QPalette::Shadow));
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's size, so right
    // and bottom are pulled in by one more than left and top.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (f > 1) {
      p.setPen(pal.color(QPalette::Light));
      p.drawRect(rect().adjusted(1, 1, -2, -2));
      p.setPen(pal.color(QPalette::Mid));
      // The innermost ring of the frame: at offset 2 for a width of 3, at offset 3 for a width of
      // 4, where the ring at offset 2 keeps the window colour.
      p.drawRect(rect().adjusted(f - 1, f - 1, -f, -f));
    }
  }
  const QRect title = TitleRect();
  if (title.isEmpty()) return;
  p.fillRect(title, pal.color(QPalette::Highlight));
  const QRect button = MaximizeButtonRect();
  p.setPen(pal.color(QPalette::HighlightedText));
  // Keeps 20 pixels free on the right for the button and its margin, so a long caption is
  // shortened before it runs under the button.
  const QRect text = title.adjusted(4, 0, -(kButtonSide + 6), 0);
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
             p.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, text.width()));
  p.fillRect(button, pal.color(QPalette::Button));
  p.setPen(pal.color(QPalette::ButtonText));
  p.drawRect(button.adjusted(0, 0, -1, -1));
  if (maximized_) {
    p.drawRect(button.adjusted(5, 3, -3, -5));
    p.drawRect(button.adjusted(3, 5, -5, -3));
  } else {
    p.drawRect(button.adjusted(3, 3, -4, -4));
    p.drawLine(button.left() + 3, button.top() + 4, button.right() - 4, button.top() + 4);
  }
}

void Twww_Window::resizeEvent(QResizeEvent* e) {
  TLangForm::resizeEvent(e);
  LayOut();
}

void Twww_Window::showEvent(QShowEvent* e) {
  TLangForm::showEvent(e);
  LayOut();
}

void Twww_Window::changeEvent(QEvent* e) {
  TLangForm::changeEvent(e);
  // The caption is painted here and not by the window system, so a new title shows only after a
  // repaint.
  if (e->type() == QEvent::WindowTitleChange) update();
}

// --------------------------------------------------------------------------- the mouse

void Twww_Window::PassToBridge(QMouseEvent* e, int kind) {
  tLogoGrObject* bridge = Bridge();
  if (!bridge) return;
  tMouseInput in = tQtWindowControl::MouseInput(*e);
  switch (kind) {
    case 0:
      // Only the press is moved to (0, 0); moves and the release keep the position of the event.
      in.x = in.y = 0;
      bridge->MouseDownEvent(in);
      break;
    case 1:
      bridge->MouseMoveEvent(in);
      break;
    default:
      bridge->MouseUpEvent(in);
      break;
  }
}

void Twww_Window::mousePressEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  if (e->button() == Qt::RightButton) {
    // Stays set until the right button is released, so the moves between go to the bridge and not
    // to the left-button drag below.
    bridgeTracking_ = true;
    PassToBridge(e, 0);
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  if (MaximizeButtonRect().contains(at)) {
    SetMaximized(!maximized_);
    return;
  }
  // Global coordinates, because positions inside the form shift as the form itself moves under the
  // pointer.
  dragStart_ = e->globalPosition().toPoint();
  dragGeometry_ = geometry();
  dragEdges_ = EdgesAt(at);
  moving_ = !dragEdges_ && !maximized_ && TitleRect().contains(at);
}

void Twww_Window::mouseMoveEvent(QMouseEvent* e) {
  if (bridgeTracking_) {
    PassToBridge(e, 1);
    return;
  }
  // Measured from the press and applied to the geometry of that moment, so steps do not add up and
  // a drag past the least size comes back exactly.
  const QPoint delta = e->globalPosition().toPoint() - dragStart_;
  if (moving_) {
    move(dragGeometry_.topLeft() + delta);
    return;
  }
  if (dragEdges_) {
    QRect g = dragGeometry_;
    // The least side: 8 + 18 + 16 = 42 with a sizing frame and title bar, 24 without the bar. The
    // opposite edge stays fixed: with left 100 and right 299, the left edge stops at 299 + 1 - 42
    // = 258.
    const int least = 2 * FrameWidth() + (TitleBarShown() ? kTitleHeight : 0) + 16;
    if (dragEdges_ & kLeft) g.setLeft(std::min(g.left() + delta.x(), g.right() + 1 - least));
    if (dragEdges_ & kRight) g.setRight(std::max(g.right() + delta.x(), g.left() + least - 1));
    if (dragEdges_ & kTop) g.setTop(std::min(g.top() + delta.y(), g.bottom() + 1 - least));
    if (dragEdges_ & kBottom) g.setBottom(std::max(g.bottom() + delta.y(), g.top() + least - 1));
    setGeometry(g);
    return;
  }
  const uint8_t edges = EdgesAt(e->position().toPoint());
  // Corners are tested before sides, as a corner also satisfies the test for a single side.
  if ((edges & (kLeft | kTop)) == (kLeft | kTop) || (edges & (kRight | kBottom)) == (kRight | kBottom))
    setCursor(Qt::SizeFDiagCursor);
  else if ((edges & (kRight | kTop)) == (kRight | kTop) || (edges & (kLeft | kBottom)) == (kLeft | kBottom))
    setCursor(Qt::SizeBDiagCursor);
  else if (edges & (kLeft | kRight))
    setCursor(Qt::SizeHorCursor);
  else if (edges & (kTop | kBottom))
    setCursor(Qt::SizeVerCursor);
  else
    unsetCursor();
}

void Twww_Window::mouseReleaseEvent(QMouseEvent* e) {
  if (bridgeTracking_) {
    // Another button let go meanwhile is passed on but does not end the tracking.
    if (e->button() == Qt::RightButton) bridgeTracking_ = false;
    PassToBridge(e, 2);
    return;
  }
  if (e->button() == Qt::LeftButton) {
    moving_ = false;
    dragEdges_ = 0;
  }
}

void Twww_Window::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  if (e->button() == Qt::LeftButton && TitleRect().contains(at) &&
      !MaximizeButtonRect().contains(at)) {
    SetMaximized(!maximized_);
    return;
  }
  // Qt sends a double click in place of the second press, so it is handled as a press; otherwise a
  // quick second click on the button or a right click would be lost.
  mousePressEvent(e);
}

void Twww_Window::enterEvent(QEnterEvent* e) {
  TLangForm::enterEvent(e);
  if (tLogoGrObject* bridge = Bridge()) bridge->MouseEnterEvent();
}

void Twww_Window::leaveEvent(QEvent* e) {
  TLangForm::leaveEvent(e);
  if (tLogoGrObject* bridge = Bridge()) bridge->MouseLeaveEvent();
}

// --------------------------------------------------------------------------- the browser

bool Twww_Window::Navigate(const QString& address) {
  const QUrl url(address);
  // An address without a scheme, such as "example.com", is refused here, and home_, the title and
  // the current page stay unchanged.
  if (!url.isValid() || !WebUrlAllowed(url, true)) return false;
  // Set once, by the first address accepted; Home comes back through Navigate and leaves it as it
  // is.
  if (home_.isEmpty()) home_ = address;
  // The old page's title must not be read as the new one's while the new page has yet to report
  // its own.
  title_.clear();
  visited_ = true;
  view_->setUrl(url);
  return true;
}

QString Twww_Window::Location() const { return view_->url().toString(); }

void Twww_Window::Back() { view_->back(); }

void Twww_Window::Forward() { view_->forward(); }

void Twww_Window::Home() {
  if (!home_.isEmpty()) Navigate(home_);
}

void Twww_Window::BrowserEvent(bool complete) {
  // The callback is optional, and the bridge is asked for at each event because the control may
  // have gone since the load began.
  if (destroying_ || !browserEvent_) return;
  if (tLogoGrObject* bridge = Bridge()) browserEvent_(bridge, complete);
}

// ============================================================================================

namespace {

// Holds no state, so one maker can serve any number of forms.
class tBrowserWebForms final : public tWebForms {
 public:
  tWebForm* MakeForm(const tWebFormPlace& place) override { return new Twww_Window(place); }
};

}  // namespace

tWebForms* NewBrowserWebForms() { return new tBrowserWebForms; }
