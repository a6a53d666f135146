// The message and input dialogs behind the request records of the core.
#pragma once
#include <QSize>
#include <string>

#include "core/services/LogoDialogs.h"
#include "platform/LangForm.h"

class QFont;
class QFontMetrics;
class QPushButton;

// Width is the 52 letters' extent divided by 52; height unchanged.
QSize AverageCharSize(const QFontMetrics& metrics);

class TMessageForm : public TLangForm {
  Q_OBJECT
 public:
  TMessageForm(const std::string& message, const std::string& caption, tDialogIcon icon,
               tMsgButtons buttons);

  QPushButton* Button(tMsgButton b) const { return buttons_[b]; }
  tMsgButton DefaultChoice() const { return default_; }
  tMsgButton CancelChoice() const { return cancel_; }
  int32_t helpContext = -1;
  std::string helpFile;

  void reject() override;

 private:
  QPushButton* buttons_[mbButtonCount] = {};
  tMsgButton default_ = mbOK, cancel_ = mbOK;
};

// The input dialog's form (sections "$common" only).
class TInputQueryForm : public TLangForm {
  Q_OBJECT
 public:
  explicit TInputQueryForm(const tquerydlgtype& request);
  class QLineEdit* edit = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  void reject() override;
};

// The message font of the dialogs.
QFont MessageFont();

// The core's dialogs on these forms (made on first call), for the program's wiring to install.
tDialogServices& QtDialogs();

// The help request of a Help button: tPlatformLayer's dialogHelp (platform/PlatformLayer.h).
