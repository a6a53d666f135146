/*
 * Turns message and input requests into records, has the installed dialog service answer them on
 * the GUI thread, and returns the answer it left in the record. MessageDlgLang decodes a kind byte
 * and ShowMessageLang passes a lone OK; both go through MessageDlgIcon to MessageDlgRequest, which
 * fills the record. The base service answers without a window, while tHeadlessDialogs plays back
 * scripted answers and keeps each request.
 */
#include "core/services/LogoDialogs.h"

#include <cstdio>

#include "core/names/LangDict.h"
#include "core/support/GuiCall.h"
#include "core/support/TerminalText.h"

namespace {

struct tApplicationTitle : tStatePart {
  std::string title = "Logo";
};

}  // namespace

std::string& ApplicationTitle() {
  return WorldPart<tApplicationTitle>(kPartApplicationTitle).title;
}

namespace {
// Indexed by tMsgButton, so the order must follow that enum; a missing entry would be a null name.
const char* const kButtonNames[mbButtonCount] = {"Yes",   "No",       "OK",       "Cancel",
                                                 "Abort", "Retry",    "Ignore",   "All",
                                                 "NoToAll", "YesToAll", "Help",   "Edit"};
// Same order as the enum, not that of the results: mbYes is 0 but gives mrYes, 6. Help has no
// result of its own and gives mrNone.
const int kButtonResults[mbButtonCount] = {mrYes,   mrNo,      mrOk,       mrCancel,
                                           mrAbort, mrRetry,   mrIgnore,   mrAll,
                                           mrNoToAll, mrYesToAll, mrNone, mrEdit};
}  // namespace

const char* ButtonName(tMsgButton b) { return b < mbButtonCount ? kButtonNames[b] : ""; }
int ButtonResult(tMsgButton b) { return b < mbButtonCount ? kButtonResults[b] : mrNone; }

// Kind 0x24 has low bits 4, giving Yes and No here, and high bits 2, giving diQuestion in
// KindIcon.
tMsgButtons KindButtons(uint8_t kind) {
  switch (kind & 0x0F) {
    case 1: return Btn(mbOK) | Btn(mbCancel);
    case 2: return Btn(mbAbort) | Btn(mbRetry) | Btn(mbIgnore);
    case 3: return Btn(mbYes) | Btn(mbNo) | Btn(mbCancel);
    case 4: return Btn(mbYes) | Btn(mbNo);
    case 5: return Btn(mbRetry) | Btn(mbCancel);
    default: return Btn(mbOK);
  }
}

tDialogIcon KindIcon(uint8_t kind) {
  uint8_t icon = kind >> 4;
  return icon <= diInformation ? tDialogIcon(icon) : diNone;
}

// Retry is returned without a test: the sets of KindButtons that lack both OK and Yes (2 and 5)
// contain it.
tMsgButton DefaultButton(tMsgButtons set) {
  if (set & Btn(mbOK)) return mbOK;
  if (set & Btn(mbYes)) return mbYes;
  return mbRetry;
}

tMsgButton CancelButton(tMsgButtons set) {
  if (set & Btn(mbCancel)) return mbCancel;
  if (set & Btn(mbNo)) return mbNo;
  return mbOK;
}

int MessageDlgLang(const std::string& message, const std::string& caption, uint8_t kind) {
  return MessageDlgIcon(message, caption, KindIcon(kind), KindButtons(kind));
}

int MessageDlgIcon(const std::string& message, const std::string& caption, tDialogIcon icon,
                   tMsgButtons buttons) {
  return MessageDlgRequest(message, caption, icon, buttons, -1, -1, -1, "");
}

int MessageDlgRequest(const std::string& message, const std::string& caption, tDialogIcon icon,
                      tMsgButtons buttons, int32_t helpContext, int32_t x, int32_t y,
                      const std::string& helpFile) {
  tmessagedlgtype r;
  r.message = message;
  r.caption = caption;
  r.icon = icon;
  r.buttons = buttons;
  r.helpContext = helpContext;
  r.x = x;
  r.y = y;
  r.helpFile = helpFile;
  // A process keeps the interpreter lock while the GUI thread shows the dialog.
  CallInGuiThread([&r] { DialogServices().RunMessage(r); });
  return r.result;
}

void tDialogServices::RunMessage(tmessagedlgtype& request) {
  const tLogoLanguage& language = LogoLanguage();
  // Caption "Files" and message "Disk full" print as "Files: Disk full"; an empty caption drops
  // the colon too.
  const std::string line =
      LogoTextForTerminal(request.caption + (request.caption.empty() ? "" : ": ") + request.message,
                          language.codePage, language.utf8Kept, TerminalEncoding());
  std::fprintf(stderr, "%s\n", line.c_str());
  request.result = ButtonResult(DefaultButton(request.buttons));
}

void ShowMessageLang(const std::string& text) {
  MessageDlgIcon(text, ApplicationTitle(), diNone, Btn(mbOK));
}

bool InputQueryLang(const std::string& caption, const std::string& prompt, std::string& value) {
  tquerydlgtype q;
  q.caption = caption;
  q.prompt = prompt;
  q.value = value;
  CallInGuiThread([&q] {
    // The base RunQuery leaves the record alone, so this false is what makes an absent window
    // system count as a cancel.
    q.result = false;
    DialogServices().RunQuery(q);
  });
  // A cancelled query leaves the caller's value as it was.
  if (q.result) value = q.value;
  return q.result;
}

void tDialogServices::RunQuery(tquerydlgtype&) {}

void tHeadlessDialogs::RunMessage(tmessagedlgtype& r) {
  auto& script = scriptedResults;
  if (!script.empty()) {
    // Each scripted answer serves one request, taken from the front.
    r.result = script.front();
    script.erase(script.begin());
  } else {
    r.result = ButtonResult(DefaultButton(r.buttons));
  }
  // Recorded after answering, so the kept copy includes the result.
  messages.push_back(r);
}

void tHeadlessDialogs::RunQuery(tquerydlgtype& q) {
  auto& script = scriptedInputs;
  if (!script.empty()) {
    // With the script used up, the result stays the false that InputQueryLang set.
    q.result = script.front().first;
    // The edit box holds at most 255 characters.
    if (q.result) q.value = script.front().second.substr(0, 255);
    script.erase(script.begin());
  }
  queries.push_back(q);
}
