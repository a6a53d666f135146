// Localised message and input dialogs. Requests are records run on the GUI thread (through the
// GUI call queue) by the dialog service the window system installs. Without one (tests, before
// start-up) a message goes to stderr and is answered by its default button.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/services/Service.h"

// Buttons by bit, in layout order; the values are the modal results.
enum tMsgButton : uint8_t {
  mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll,
  mbHelp, mbEdit, mbButtonCount
};
using tMsgButtons = uint16_t;
constexpr tMsgButtons Btn(tMsgButton b) { return tMsgButtons(1u << b); }

// Modal results.
enum : int {
  mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
  mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrEdit = 11
};

enum tDialogIcon : uint8_t { diNone, diStop, diQuestion, diExclamation, diInformation };

const char* ButtonName(tMsgButton b);  // also the key in section buttonNames
int ButtonResult(tMsgButton b);

// The kind byte: low four bits the button set, high four bits the icon. Sets and icons
// outside the tables give OK alone without icon, so no dialog is left without a button.
tMsgButtons KindButtons(uint8_t kind);
tDialogIcon KindIcon(uint8_t kind);
// OK, else Yes, else Retry; and Cancel, else No, else OK.
tMsgButton DefaultButton(tMsgButtons set);
tMsgButton CancelButton(tMsgButtons set);

struct tmessagedlgtype {
  std::string message;
  std::string caption;
  tDialogIcon icon = diNone;
  tMsgButtons buttons = 0;
  int32_t helpContext = -1;
  int32_t x = -1, y = -1;  // -1: not placed
  std::string helpFile;
  int result = mrNone;
};

struct tquerydlgtype {
  std::string caption;
  std::string prompt;
  std::string value;
  bool result = false;
};

// The dialogs of the window system; they run on the GUI thread.
class tDialogServices {
 public:
  virtual ~tDialogServices() = default;
  // Shows the message and sets its result. Absent: caption and message go to standard error,
  // answered by the default button.
  virtual void RunMessage(tmessagedlgtype& request);
  // Shows the input box and sets its result (and value when confirmed). Absent: cancelled.
  virtual void RunQuery(tquerydlgtype& request);
};
inline constexpr tWorldServiceSlot<tDialogServices, kPartDialogServices> gDialogServices{};
inline tDialogServices& DialogServices() { return gDialogServices.Get(); }

// The application's title, the caption of ShowMessageLang.
std::string& ApplicationTitle();

int MessageDlgLang(const std::string& message, const std::string& caption, uint8_t kind);
int MessageDlgIcon(const std::string& message, const std::string& caption, tDialogIcon icon,
                   tMsgButtons buttons);
int MessageDlgRequest(const std::string& message, const std::string& caption, tDialogIcon icon,
                      tMsgButtons buttons, int32_t helpContext, int32_t x, int32_t y,
                      const std::string& helpFile);
void ShowMessageLang(const std::string& text);
bool InputQueryLang(const std::string& caption, const std::string& prompt, std::string& value);

// A dialog implementation for tests and headless runs: records every request and answers
// scripted results in order (the default button, or false for input, when none is left).
class tHeadlessDialogs : public tDialogServices {
 public:
  std::vector<tmessagedlgtype> messages;
  std::vector<tquerydlgtype> queries;
  std::vector<int> scriptedResults;
  std::vector<std::pair<bool, std::string>> scriptedInputs;

  void RunMessage(tmessagedlgtype& request) override;
  void RunQuery(tquerydlgtype& request) override;
};
