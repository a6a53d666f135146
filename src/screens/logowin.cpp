#include "screens/logowin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "controls/LogoToolWindow.h"
#include "platform/CodePage.h"
#include "screens/Lwindows.h"
#include "screens/Screen.h"
#include "screens/ScreensLayer.h"
#include "screens/logowinkeys.h"
#include "screens/logowinvoice.h"
#include "world/objects/Container.h"
#include "world/project/Startup.h"

namespace {

// The form's size when nobody gives it one.
constexpr int kFormWidth = 584;
constexpr int kFormHeight = 396;
// The centring panel's single border.
constexpr int kPanelFrame = 1;

struct tSpecialKey {
  int qtKey;
  uint16_t number;
};
constexpr tSpecialKey kSpecialKeys[] = {
    {Qt::Key_F1, 59},       {Qt::Key_F2, 60},        {Qt::Key_F3, 61},       {Qt::Key_F4, 62},
    {Qt::Key_F5, 63},       {Qt::Key_F6, 64},        {Qt::Key_F7, 65},       {Qt::Key_F8, 66},
    {Qt::Key_F9, 67},       {Qt::Key_F10, 68},       {Qt::Key_F11, 69},      {Qt::Key_F12, 70},
    {Qt::Key_Home, 71},     {Qt::Key_Up, 72},        {Qt::Key_PageUp, 73},   {Qt::Key_Left, 75},
    {Qt::Key_Clear, 76},    {Qt::Key_Right, 77},     {Qt::Key_End, 79},      {Qt::Key_Down, 80},
    {Qt::Key_PageDown, 81}, {Qt::Key_Insert, 82},    {Qt::Key_Delete, 83},   {Qt::Key_Return, 84},
    {Qt::Key_Enter, 84},    {Qt::Key_Backspace, 85}, {Qt::Key_Tab, 86},      {Qt::Key_Backtab, 86},
    {Qt::Key_Escape, 87},
};

bool IsDeadKey(int key) { return key >= Qt::Key_Dead_Grave && key <= Qt::Key_Dead_Longsolidusoverlay; }

uint8_t ShiftBits(Qt::KeyboardModifiers m) {
  return uint8_t((m & Qt::ShiftModifier ? kKeyShift : 0) | (m & Qt::AltModifier ? kKeyAlt : 0) |
                 (m & Qt::ControlModifier ? kKeyCtrl : 0));
}

QPointer<TLogoWinCtl>& MainForm() { return ScreensLayer().mainForm; }

}  // namespace

uint16_t SpecialKeyOf(int qtKey) {
  for (const tSpecialKey& k : kSpecialKeys)
    if (k.qtKey == qtKey) return k.number;
  return 0;
}

bool StrokeOfKeyEvent(const QKeyEvent& event, KeyStroke& stroke) {
  stroke = KeyStroke{};
  stroke.released = event.type() == QEvent::KeyRelease ? 1 : 0;
  stroke.modifiers = ShiftBits(event.modifiers());
  const int key = event.key();
  // A dead key makes no stroke: the key after it brings the composed character.
  if (IsDeadKey(key)) return false;
  if (const uint16_t special = SpecialKeyOf(key)) {
    stroke.keyCode = special;
    return true;
  }
  // Ctrl with @, a letter or [\]^_ is the control character, whatever text the event has.
  if ((event.modifiers() & Qt::ControlModifier) && key >= 0x40 && key <= 0x5F) {
    stroke.character = uint8_t(key - 0x40);
    return true;
  }
  const std::string text = FromUnicode(event.text());
  if (text.empty()) return false;
  // Of two characters the second makes the stroke.
  stroke.character = uint8_t(text.back());
  return true;
}

// ---------------------------------------------------------------- the centring panel

tcenteringpanel::tcenteringpanel(QWidget* parent) : QFrame(parent) {
  setObjectName("centeringpanel");
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(kPanelFrame);
  setAutoFillBackground(true);
}

void tcenteringpanel::RecentreScreens() {
  for (QObject* child : children())
    if (auto* screen = qobject_cast<tgrScreen*>(child)) screen->RecentreInParent();
}

void tcenteringpanel::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  RecentreScreens();
}

bool tcenteringpanel::event(QEvent* e) {
  const bool done = QFrame::event(e);
  // A new page's screen takes its place once it is ready to show.
  if (e->type() == QEvent::ChildPolished)
    if (auto* screen = qobject_cast<tgrScreen*>(static_cast<QChildEvent*>(e)->child()))
      screen->RecentreInParent();
  return done;
}

// ---------------------------------------------------------------- the form

TLogoWinCtl::TLogoWinCtl(const QString& title, tLogoWindowParams* params,
                         std::shared_ptr<tLogoKeyboard> keyboard, QWidget* holder)
    : TLangForm(holder, {"TLogoWinCtl", "TLangForm"}),
      params_(params),
      keyboard_(std::move(keyboard)) {
  setObjectName("LogoWinCtl");
  // A window of its own, or a plain child of the widget it fills.
  if (holder) setWindowFlags(Qt::Widget);
  setAttribute(Qt::WA_DeleteOnClose);
  setContextMenuPolicy(Qt::PreventContextMenu);
  setFocusPolicy(Qt::StrongFocus);
  setWindowTitle(title);
  setMaximumSize(32767, 32767);
  panel_ = new tcenteringpanel(this);
  loading_ = new QLabel(this);
  loading_->setObjectName("loadingpanel");
  loading_->setAlignment(Qt::AlignCenter);
  loading_->setAutoFillBackground(true);
  loading_->hide();
  // Tool windows docked to the form go round the centring panel.
  setProperty(kDocksToolWindows, true);
  resize(kFormWidth, kFormHeight);
  LayOut();
  Localise();
  setWindowTitle(title);
  qApp->installEventFilter(this);
  voice_ = std::make_unique<tFormVoiceMenus>(acceptVoiceMenu);
  // Speech is set up once the form exists, for the main window's form only: there is one
  // microphone.
  if (StartupState().voiceMenuEngines[1])
    QMetaObject::invokeMethod(
        this, [this] { if (MainForm() == this) voice_->InitSpeech(); }, Qt::QueuedConnection);
}

TLogoWinCtl::~TLogoWinCtl() {
  voice_.reset();
  qApp->removeEventFilter(this);
  if (MainForm() == this) MainForm() = nullptr;
  // The window object ends when its form goes, unless it is ending already.
  if (params_) {
    tLogoWindowParams* params = params_;
    params_ = nullptr;
    params->FormDestroyed(this);
  }
}

QSize TLogoWinCtl::PanelClientSize() {
  LayOut();
  return panel_->contentsRect().size();
}

void TLogoWinCtl::SetPanelClientSize(const QSize& size) {
  const QSize frame = panel_->size() - panel_->contentsRect().size();
  const int menuHeight = menu_ ? menu_->sizeHint().height() : 0;
  const QSize docked = DockedToolWindowsExtent(this, false);
  resize(size.width() + frame.width() + docked.width(),
         size.height() + frame.height() + menuHeight + docked.height());
  LayOut();
}

void TLogoWinCtl::LayOut() {
  int top = 0;
  if (menu_) {
    top = menu_->sizeHint().height();
    menu_->setGeometry(0, 0, width(), top);
  }
  // The menu bar, then the docked tool windows, then the panel in what is left.
  panel_->setGeometry(DockToolWindows(this, QRect(0, top, width(), std::max(height() - top, 0))));
  loading_->setGeometry(0, 0, width(), height());
  loading_->raise();
}

bool TLogoWinCtl::event(QEvent* e) {
  // A tool window was shown, hidden, turned or given another order.
  if (e->type() == QEvent::LayoutRequest) {
    LayOut();
    return true;
  }
  return TLangForm::event(e);
}

void TLogoWinCtl::resizeEvent(QResizeEvent* e) {
  TLangForm::resizeEvent(e);
  LayOut();
}

void TLogoWinCtl::closeEvent(QCloseEvent* e) { TLangForm::closeEvent(e); }

void TLogoWinCtl::SetMenu(QMenuBar* menu) {
  if (menu_) delete menu_.data();
  menu_ = menu;
  if (menu) {
    menu->setParent(this);
    menu->show();
  }
  LayOut();
}

void TLogoWinCtl::ShowLoadingPanel(const QString& text) {
  loading_->setText(text);
  loading_->show();
  loading_->raise();
}

void TLogoWinCtl::HideLoadingPanel() {
  loading_->hide();
  projectLoaded_ = true;
}

void TLogoWinCtl::SetVoicePhrases(int32_t menu, uint64_t serial, std::vector<std::string> phrases) {
  voice_->SetPhrases(menu, serial, std::move(phrases));
}

void TLogoWinCtl::PauseVoiceMenus(bool paused) { voice_->SetPaused(paused); }

bool TLogoWinCtl::TextBoxFocused() const {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !focus->isVisible() || !(focus == this || isAncestorOf(focus))) return false;
  return qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ||
         qobject_cast<QLineEdit*>(focus);
}

bool TLogoWinCtl::eventFilter(QObject* watched, QEvent* e) {
  const QEvent::Type type = e->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || !(widget == this || isAncestorOf(widget))) return false;
  // The menu bar's own keys (an open menu) stay its own.
  if (menu_ && (widget == menu_ || menu_->isAncestorOf(widget))) return false;
  if (QApplication::activePopupWidget()) return false;
  return HandleKey(static_cast<QKeyEvent*>(e));
}

bool TLogoWinCtl::HandleKey(QKeyEvent* e) {
  const bool release = e->type() == QEvent::KeyRelease;
  // A held key repeats its press alone.
  if (release && e->isAutoRepeat()) return false;
  // The floating picture takes its keys first.
  if (!release && FormKeyHook() && FormKeyHook()->KeyDown(e->key(), e->modifiers())) return true;
  if (!release && e->key() == Qt::Key_Escape) ClearActiveToolButton();
  tLogoKeyboard& keys = *keyboard_;
  const int32_t menus = keys.ActiveKeyMenuCount();
  if (menus == 0 && (!keys.keyBuffering.load() || TextBoxFocused())) return false;
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  if (!release && (e->key() == Qt::Key_Cancel || (ctrl && e->key() == Qt::Key_Pause))) {
    keys.keyBuffering = false;
    return true;
  }
  KeyStroke stroke;
  if (!StrokeOfKeyEvent(*e, stroke)) return IsDeadKey(e->key());
  keys.Stroke(stroke, menus);
  return true;
}

void ForceForeground(QWidget* control) {
  if (!control) return;
  QWidget* window = control->window();
  // The window in front already is left where it is.
  if (!window->isActiveWindow()) {
    window->raise();
    window->activateWindow();
  }
  control->setFocus(Qt::OtherFocusReason);
}

TLogoWinCtl* MainLogoWindowForm() { return MainForm().data(); }

void SetMainLogoWindowForm(TLogoWinCtl* form) { MainForm() = form; }
