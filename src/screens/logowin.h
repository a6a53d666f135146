// The form behind every Logo window: the centring panel the pages' screens sit in, the tool
// windows docked round it, the loading panel over it while a project loads, the menu bar of
// setmenu, and the keyboard: an event
// filter turns the keys that reach the form into strokes for its key buffer and key menus. The
// voice-menu phrases the containers post go to its voice menus (logowinvoice.h). No context
// menu.
//
// GUI thread only; Logo processes reach the keyboard (tLogoKeyboard) directly and the rest
// through the GUI call queue.
#pragma once
#include <QFrame>
#include <QMenuBar>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/LangForm.h"
#include "world/prims/Environment.h"

class QKeyEvent;
class QLabel;

class tFormVoiceMenus;
class tLogoKeyboard;
class tLogoWindowParams;

// The client area of a Logo window: it keeps the centred screens of its pages in its middle.
class tcenteringpanel : public QFrame {
  Q_OBJECT
 public:
  explicit tcenteringpanel(QWidget* parent);
  // Every centred screen on the panel moves to the middle (or the top left when larger).
  void RecentreScreens();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
};

// The named key of a Qt key (59 ... 87 of the key table), 0 for a character key.
uint16_t SpecialKeyOf(int qtKey);
// The stroke a key event makes, without the shift bits made canonical; false when it makes
// none (a modifier alone, a dead key, a key without character).
bool StrokeOfKeyEvent(const QKeyEvent& event, KeyStroke& stroke);

class TLogoWinCtl : public TLangForm {
  Q_OBJECT
 public:
  // holder: the widget the form fills (the main form), nil for a window of its own.
  TLogoWinCtl(const QString& title, tLogoWindowParams* params,
              std::shared_ptr<tLogoKeyboard> keyboard, QWidget* holder);
  ~TLogoWinCtl() override;

  tcenteringpanel* Panel() const { return panel_; }
  QLabel* LoadingPanel() const { return loading_; }
  tLogoKeyboard& Keyboard() const { return *keyboard_; }
  // The client size of the centring panel (laid out first: a hidden form gets its resize
  // events only once shown), and the form sized so that the panel has it.
  QSize PanelClientSize();
  void SetPanelClientSize(const QSize& size);

  // The menu bar (the form takes it; nil removes the one there is).
  void SetMenu(QMenuBar* menu);
  QMenuBar* Menu() const { return menu_; }

  // The loading panel covers the window; hiding it marks the project loaded.
  void ShowLoadingPanel(const QString& text);
  void HideLoadingPanel();
  bool ProjectLoaded() const { return projectLoaded_; }

  // A container's voice-menu phrases (kWindowVoiceMenu, kPageVoiceMenu) with its menu's serial.
  void SetVoicePhrases(int32_t menu, uint64_t serial, std::vector<std::string> phrases);
  // The computer's speech starts (paused) and ends.
  void PauseVoiceMenus(bool paused);
  tFormVoiceMenus& VoiceMenus() const { return *voice_; }

  // The graphic object forgets the form, and the form the graphic object.
  void DetachParams() { params_ = nullptr; }
  tLogoWindowParams* Params() const { return params_; }

  // A key event that reached the form: true when it became a stroke of the form's own (or was
  // Ctrl+Break), so nobody else gets it.
  bool HandleKey(QKeyEvent* event);

  // F9 opens a text box's font bar only in mode 0 (the option fkeys sets it).
  uint8_t functionKeyMode = 0;
  std::atomic<bool> acceptVoiceMenu{true};

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void LayOut();
  // A visible text box has the focus: with no key menus, keys are its own.
  bool TextBoxFocused() const;

  tLogoWindowParams* params_;
  std::shared_ptr<tLogoKeyboard> keyboard_;
  tcenteringpanel* panel_ = nullptr;
  QLabel* loading_ = nullptr;
  QPointer<QMenuBar> menu_;
  bool projectLoaded_ = false;
  std::unique_ptr<tFormVoiceMenus> voice_;
};

// Brings the control's window to the front and gives the control the keyboard focus (buttons,
// sliders, a click on a control); GUI thread.
void ForceForeground(QWidget* control);

// The form of the main window (nil while it has none), and telling it; GUI thread.
TLogoWinCtl* MainLogoWindowForm();
void SetMainLogoWindowForm(TLogoWinCtl* form);
