// The window mode of logo-run (see WindowRun.h): the program's wiring on Qt, the main window in
// a holder whose client area is the panel of 796 x 499 pixels the program starts with, the
// text run in it as a project's text, typed keys and clicks, and the current page's picture at
// the end.
#include <QApplication>
#include <QAbstractButton>
#include <QCursor>
#include <QLabel>
#include <QDialog>
#include <QTimer>
#include <QTest>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/ServiceWiring.h"
#include "app/WindowClicks.h"
#include "app/WindowRun.h"
#include "core/names/LangDict.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/support/GuiCall.h"
#include "platform/CodePage.h"
#include "platform/ModalDialogDriver.h"
#include "platform/QtGuiCalls.h"
#include "platform/WindowMessages.h"
#include "screens/LogoPane.h"
#include "screens/Lwindows.h"
#include "screens/LwindowsServices.h"
#include "screens/Screen.h"
#include "screens/logowin.h"
#include "screens/logowinkeys.h"
#include "core/services/TurtleServices.h"
#include "media/player/MediaGraph.h"
#include "world/project/Startup.h"
#include "world/services/LogoNetServices.h"
#include "world/services/WindowServices.h"

namespace {

constexpr int kPanelWidth = 796;
constexpr int kPanelHeight = 499;

// Holds the main window as the program's main form does: the announced window fills it.
class tRunnerHolder : public QWidget {
 public:
  tRunnerHolder() {
    setWindowTitle("logo-run");
    // The form's centring panel has a border of one pixel on each side.
    resize(kPanelWidth + 2, kPanelHeight + 2);
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != QEvent::Type(kChildWindowEvent)) return QWidget::event(e);
    child_ = static_cast<TChildWindowEvent*>(e)->child;
    if (child_) {
      child_->setParent(this);
      child_->setGeometry(rect());
      child_->show();
      child_->setFocus();
    }
    return true;
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (child_) child_->setGeometry(rect());
  }

 private:
  QPointer<QWidget> child_;
};

}  // namespace

// --------------------------------------------------------------------------- typed keys

struct tTypedKey {
  int key = 0;
  Qt::KeyboardModifiers modifiers;
  QString text;
};

namespace {

struct tNamedKey {
  const char* name;
  int key;
};
constexpr tNamedKey kNamedKeys[] = {
    {"F1", Qt::Key_F1},         {"F2", Qt::Key_F2},           {"F3", Qt::Key_F3},
    {"F4", Qt::Key_F4},         {"F5", Qt::Key_F5},           {"F6", Qt::Key_F6},
    {"F7", Qt::Key_F7},         {"F8", Qt::Key_F8},           {"F9", Qt::Key_F9},
    {"F10", Qt::Key_F10},       {"F11", Qt::Key_F11},         {"F12", Qt::Key_F12},
    {"Home", Qt::Key_Home},     {"Up", Qt::Key_Up},           {"PageUp", Qt::Key_PageUp},
    {"Left", Qt::Key_Left},     {"Clear", Qt::Key_Clear},     {"Right", Qt::Key_Right},
    {"End", Qt::Key_End},       {"Down", Qt::Key_Down},       {"PageDown", Qt::Key_PageDown},
    {"Insert", Qt::Key_Insert}, {"Delete", Qt::Key_Delete},   {"Enter", Qt::Key_Return},
    {"Backspace", Qt::Key_Backspace}, {"Tab", Qt::Key_Tab},   {"Esc", Qt::Key_Escape},
    {"Space", Qt::Key_Space},   {"Break", Qt::Key_Cancel},    {"DeadAcute", Qt::Key_Dead_Acute},
    {"DeadGrave", Qt::Key_Dead_Grave}, {"DeadCaron", Qt::Key_Dead_Caron},
};

// The key and text of one character as a keyboard makes them.
tTypedKey CharacterKey(QChar c, Qt::KeyboardModifiers modifiers) {
  tTypedKey k;
  k.modifiers = modifiers;
  const QChar upper = c.toUpper();
  k.key = upper.unicode() < 0x80 ? int(upper.unicode()) : int(c.unicode());
  if (c == ' ') k.key = Qt::Key_Space;
  if (modifiers & Qt::ControlModifier) {
    if (upper >= 'A' && upper <= 'Z') k.text = QChar(upper.unicode() - '@');
  } else {
    k.text = (modifiers & Qt::ShiftModifier) ? QString(upper) : QString(c);
  }
  return k;
}

}  // namespace

// {Ctrl+a}, {Shift+F1}, {Enter}, {{} ... between plain characters; false naming what is wrong.
bool ParseTypedKeys(const std::string& utf8, std::vector<tTypedKey>& keys, std::string& bad) {
  const QString text = QString::fromUtf8(utf8.c_str());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != '{') {
      keys.push_back(CharacterKey(text[i], Qt::NoModifier));
      continue;
    }
    const qsizetype end = text.indexOf('}', i + 2);
    if (end < 0) {
      bad = text.mid(i).toStdString();
      return false;
    }
    QString name = text.mid(i + 1, end - i - 1);
    i = end;
    Qt::KeyboardModifiers modifiers;
    for (;;) {
      if (name.startsWith("Ctrl+") && name.size() > 5) {
        modifiers |= Qt::ControlModifier;
        name = name.mid(5);
      } else if (name.startsWith("Shift+") && name.size() > 6) {
        modifiers |= Qt::ShiftModifier;
        name = name.mid(6);
      } else if (name.startsWith("Alt+") && name.size() > 4) {
        modifiers |= Qt::AltModifier;
        name = name.mid(4);
      } else {
        break;
      }
    }
    if (name.size() == 1) {
      keys.push_back(CharacterKey(name[0], modifiers));
      continue;
    }
    bool found = false;
    for (const tNamedKey& n : kNamedKeys) {
      if (name != QLatin1String(n.name)) continue;
      tTypedKey k;
      k.key = n.key;
      k.modifiers = modifiers;
      if (n.key == Qt::Key_Return) k.text = "\r";
      if (n.key == Qt::Key_Tab) k.text = "\t";
      if (n.key == Qt::Key_Space) k.text = " ";
      keys.push_back(k);
      found = true;
      break;
    }
    if (!found) {
      bad = "{" + name.toStdString() + "}";
      return false;
    }
  }
  return true;
}

namespace {

// Presses and releases each key on the form, through the application as a keyboard's would go.
// The keys go where the window's focus is (a text box being edited), else to the form.
void TypeKeys(QWidget* form, const std::vector<tTypedKey>& keys) {
  for (const tTypedKey& k : keys) {
    QWidget* focus = form->window()->focusWidget();
    QWidget* to = focus && form->isAncestorOf(focus) ? focus : form;
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, k.text);
    QApplication::sendEvent(to, &release);
  }
}

// Alt with a letter: the dialog's button or label of that mnemonic, as the window system's
// shortcut would take it (a label gives its buddy the focus).
bool PressMnemonic(QWidget* dialog, const tTypedKey& k) {
  if (!(k.modifiers & Qt::AltModifier) || k.text.size() != 1) return false;
  const QKeySequence wanted(Qt::ALT | QKeyCombination::fromCombined(k.key).key());
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
    if (b->isVisible() && b->isEnabled() && QKeySequence::mnemonic(b->text()) == wanted) {
      b->click();
      return true;
    }
  }
  for (QLabel* l : dialog->findChildren<QLabel*>()) {
    if (l->isVisible() && l->buddy() && QKeySequence::mnemonic(l->text()) == wanted) {
      l->buddy()->setFocus(Qt::ShortcutFocusReason);
      return true;
    }
  }
  // No such mnemonic: the key goes on to the focused control.
  return false;
}

// A step of the user's after the top-level lines: keys typed or a click.
struct tUserStep {
  std::vector<tTypedKey> keys;
  bool isClick = false;
  tWindowClick click;
};

// Each dialog's group of keys, in the order the dialogs come.
struct tDialogKeys {
  std::vector<std::vector<tTypedKey>> groups;
  size_t next = 0;
};

// The keys go through the window system as a keyboard's would: to the focused control, with
// the dialog's mnemonics and default button. A dialog still open afterwards gets Esc.
void DriveDialog(QWidget* dialog, tDialogKeys& dialogKeys) {
  QPointer<QWidget> guard(dialog);
  std::vector<tTypedKey> keys;
  if (dialogKeys.next < dialogKeys.groups.size()) keys = dialogKeys.groups[dialogKeys.next];
  ++dialogKeys.next;
  tTypedKey esc;
  esc.key = Qt::Key_Escape;
  esc.text = QString(QChar(27));
  keys.push_back(esc);
  dialog->activateWindow();
  for (const tTypedKey& k : keys) {
    if (!guard || !guard->isVisible()) return;
    if (PressMnemonic(guard, k)) continue;
    // A pop-up open (a submenu, a list) takes the keys, as it takes a keyboard's.
    QWidget* focus = QApplication::activePopupWidget();
    if (!focus) {
      focus = QApplication::focusWidget();
      if (!focus || focus->window() != guard) focus = guard->focusWidget();
      if (!focus) focus = guard;
    }
    QTest::sendKeyEvent(QTest::Press, focus, Qt::Key(k.key), k.text, k.modifiers);
    if (!guard || !guard->isVisible()) return;
    QTest::sendKeyEvent(QTest::Release, focus, Qt::Key(k.key), k.text, k.modifiers);
  }
}

// The widget as painted, saved as PNG; 3 (naming what is missing) without one.
int SavePicture(QWidget* widget, const std::string& file, const char* what) {
  if (!widget) {
    std::fprintf(stderr, "logo-run: no %s to save\n", what);
    return 3;
  }
  if (!widget->grab().save(QString::fromLocal8Bit(file.c_str()), "PNG")) {
    std::fprintf(stderr, "logo-run: cannot save %s\n", file.c_str());
    return 2;
  }
  return 0;
}

// The current page's screen.
int SaveCurrentPage(const std::string& file) {
  tLogoScreenParams* params = nullptr;
  {
    tInterpreterLockGuard lock;
    tSplitwindow* window = MainLogoWindow();
    if (window && window->currentPage) params = ScreenParamsOf(window->currentPage);
  }
  tScreenUse use(params);
  return SavePicture(use.screen(), file, "page");
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int LogoRunWindowModule(
    tRunnerOptions& options) {
  // The keys and clicks, in their order, read before anything runs.
  std::vector<tUserStep> steps;
  std::string bad;
  for (const tRunnerInput& in : options.input) {
    tUserStep step;
    if (in.kind == tRunnerInput::kKeys) {
      if (!ParseTypedKeys(in.text, step.keys, bad)) {
        std::fprintf(stderr, "logo-run: --keys: no key %s\n", bad.c_str());
        return 2;
      }
    } else {
      step.isClick = true;
      if (!ParseWindowClick(in.text, step.click, bad)) {
        std::fprintf(stderr, "logo-run: --click %s: %s\n", in.text.c_str(), bad.c_str());
        return 2;
      }
    }
    steps.push_back(std::move(step));
  }
  auto dialogKeys = std::make_shared<tDialogKeys>();
  {
    // "{Next}" ends one dialog's group.
    std::string rest = options.dialogKeys;
    for (;;) {
      const size_t at = rest.find("{Next}");
      std::vector<tTypedKey> group;
      if (!ParseTypedKeys(rest.substr(0, at), group, bad)) {
        std::fprintf(stderr, "logo-run: --dialog-keys: no key %s\n", bad.c_str());
        return 2;
      }
      dialogKeys->groups.push_back(std::move(group));
      if (at == std::string::npos) break;
      rest = rest.substr(at + 6);
    }
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  PrepareWindowedApplication();
  static int argc = 1;
  static char name[] = "logo-run";
  static char* argv[] = {name, nullptr};
  auto* app = new QApplication(argc, argv);  // never destroyed: processes may outlive main
  auto* guiCalls = new TQtGuiCalls(app);
  (void)guiCalls;
  // The program's wiring, so the same classes, but for logo-run's own: the clipboard in memory,
  // the media engines as a module, the message dialogs on standard error, no voice menus, and
  // of the controls' dialogs only those the dialog driver can answer.
  InstallWindowedServices(false);
  // --media null or none keeps the media files' sound off the device too.
  SetMediaGraphDeviceAllowed(options.media == "device");
  InstallRunnerDefaultCommander();
  if (!PrepareRunner(options.language, false)) return 2;
  std::string source;
  if (!RunnerSourceText(options, source)) return 2;
  // The language's text reaches the windows in its own code page.
  SetCodePage(CodePageOfCharset(getStr("system", "HTMLcharset", false)));
  InitLogoUnits();
  WarnTextSlips(options, source);
  // No run waits for a person: every dialog gets its keys, then Esc. The pointer rests
  // outside every window.
  SetModalDialogDriver([dialogKeys](QWidget* dialog) {
    QPointer<QWidget> guard(dialog);
    // After the dialog's own first events (focus, the first tick).
    QTimer::singleShot(0, dialog, [guard, dialogKeys] {
      if (guard) DriveDialog(guard, *dialogKeys);
    });
  });
  QCursor::setPos(-1000, -1000);
  auto* holder = new tRunnerHolder;
  holder->show();
  {
    tInterpreterLockGuard lock;
    CreateMainWindowObject(int64_t(holder->winId()));
  }
  const std::string sourceName = options.sourceName;
  // A click that found nothing to click fails the run, as an error would.
  auto missedClick = std::make_shared<bool>(false);
  tlogoobject* window = WindowServices().MainWindow();
  // The user's keys and clicks, after the text's top-level lines.
  auto userSteps = [steps, missedClick] {
    for (const tUserStep& step : steps) {
      std::string why;
      if (step.isClick) {
        if (!MakeWindowClick(step.click, why)) {
          std::fprintf(stderr, "logo-run: --click %s: %s\n", step.click.text.c_str(), why.c_str());
          *missedClick = true;
        }
        continue;
      }
      CallInGuiThread([&] {
        if (TLogoWinCtl* form = MainLogoWindowForm()) TypeKeys(form, step.keys);
      });
    }
    EndWindowClicks();
  };
  {
    tInterpreterLockGuard lock;
    if (options.lineMode) {
      StartRunnerProcess(window, [source = std::move(source), sourceName, userSteps] {
        LoadSourceAsProject(source, sourceName);
        WindowServices().UpdateAutoCaption();
        userSteps();
        if (tmultiobject* main = WindowServices().MainWindow())
          WindowServices().RunStartupProcedure(main);
      });
    } else {
      StartProgramLoad(std::move(source), sourceName, userSteps);
    }
  }
  // A key menu's process that ended may start the next key's: the run waits for both.
  const int ran = WaitForRunEnd(
      options.timeoutSeconds,
      [](const std::function<bool()>& ready) { TQtGuiCalls::WaitUntil(ready); },
      &AllKeyMenusIdle);
  const int status = *missedClick && ran == 0 ? 1 : ran;
  // The network's connections close gracefully, what was sent last written out first: the
  // run ends without a loop that would write it, and a close with unread bytes resets.
  LogoNetServices().EndConnections();
  TurtleServices().StopShapeAnimation();
  // What the last drawing queued is painted first.
  if (!options.savePage.empty() || !options.saveWindow.empty()) QApplication::processEvents();
  if (!options.savePage.empty()) {
    const int saved = SaveCurrentPage(options.savePage);
    if (saved) return saved;
  }
  if (!options.saveWindow.empty()) {
    // The main window's form as a host prints it: its menu bar, docked tool windows and page;
    // windows of their own (a text box's font bar) are not its children and stay out.
    const int saved = SavePicture(MainLogoWindowForm(), options.saveWindow, "window");
    if (saved) return saved;
  }
  return status;
}
