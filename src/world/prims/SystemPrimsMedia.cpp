// mci, openvideo, closevideo and browseDocument: the media control's command strings and player
// windows, and web addresses opened by the desktop.
#include <algorithm>
#include <cctype>

#include "core/errors/Errors.h"
#include "core/processes/Processes.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "world/WorldParts.h"
#include "world/media/MediaCache.h"
#include "world/media/Sound.h"
#include "world/objects/MultiObj.h"
#include "world/prims/MainObj.h"
#include "world/prims/PrimInputs.h"
#include "world/prims/SystemPrims.h"
#include "world/prims/SystemPrimsParts.h"
#include "world/project/Startup.h"
#include "world/services/DesktopServices.h"
#include "world/services/MediaEngines.h"
#include "world/services/WindowServices.h"

namespace {

struct tSystemPrimsMediaState : tStatePart {
  tlogoobject* mciNotifyList = nullptr;  // one reference
};

tSystemPrimsMediaState& MediaPrimsState() {
  return WorldPart<tSystemPrimsMediaState>(kPartSystemPrimsMedia);
}

// --- mci ---

tlogoobject* Mci(void*, tLogoStack& stack, int32_t count) {
  tPoppedInputs in(stack, count);
  in.CountBetween(1, 2);
  const bool notify = in.size() == 2;
  // The notify list is in place before the command can fail.
  if (notify) SetRef(MediaPrimsState().mciNotifyList, in.At(1));
  const std::string command = in.At(0)->DisplayText(false);
  std::string reply;
  const int32_t code =
      MciCommandRefused(command) ? kMciRefused : MciService().Send(command, reply, notify);
  CheckMciError(code);
  if (reply.size() > 255) reply.resize(255);
  if (reply.empty()) return nullptr;
  tLogoList* answer = tLogoList::CreateFromText(reply, false);
  if (answer->first && !answer->rest) {
    // The one item outlives its list.
    tlogoobject* item = tlogoobject::AddRef(answer->first);
    tlogoobject::Release(tlogoobject::AddRef(answer));
    return tlogoobject::Detach(item);
  }
  return answer;
}

// The notify list is read under the interpreter lock, when the process runs: the one in place
// then, none when it was never given.
tlogoobject* ResolveMciNotify(tlogoobject*, uint32_t, std::string& name) {
  name = "@mci";
  return MediaPrimsState().mciNotifyList;
}

void MciNotifyDone(void*, void*) {}

// --- video windows ---

struct tStyleWord {
  const char* word;
  uint32_t bits;
};
const tStyleWord kStyleWords[] = {
    {"CHILD", 0x44000000u},   {"CHILDBORDER", 0x44800000u}, {"CHILDCAP", 0x44C00000u},
    {"OVERLAP", 0x04C80000u}, {"OVERSIZE", 0x04CC0000u},    {"OVERALL", 0x04CF0000u},
};
constexpr uint32_t kStyleNumberBits = 0x04000000u;
constexpr uint32_t kStyleShown = 0x14000000u;  // visible, clipping its siblings
constexpr uint32_t kStyleChild = 0x40000000u;

uint32_t ReadStyle(tlogoobject* option, bool& buttons) {
  buttons = false;
  if (option->IsNumber()) return uint32_t(option->AsInteger()) | kStyleNumberBits;
  std::string word = option->AsText();
  for (char& c : word) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (word.rfind("BUTTONS", 0) == 0) {
    buttons = true;
    word.erase(0, 7);
  }
  for (const tStyleWord& style : kStyleWords)
    if (word == style.word) return style.bits;
  RaiseValue(erBadValue, option);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Exactly two integers.
void ReadPair(tlogoobject* value, int32_t& a, int32_t& b) {
  tLogoList* pair = tLogoList::Cast(value);
  if (!pair || ListCount(pair) != 2) RaiseValue(erBadStructure, value);
  a = pair->first->AsInteger();
  b = pair->rest->first->AsInteger();
}

// The place list: [x1 y1], [[x1 y1]], [x1 y1 w h], [[x1 y1] w h] or [[x1 y1] [x2 y2]]; the
// empty list the whole range.
void ReadPlace(tlogoobject* value, int32_t minX, int32_t maxX, int32_t minY, int32_t maxY,
               tMciWindowRequest& request) {
  tLogoList* place = tLogoList::Cast(value);
  if (!place) RaiseValue(erExpectList, value);
  int32_t x1 = minX, y1 = minY, x2 = maxX, y2 = maxY;
  if (!place->IsEmpty()) {
    tLogoList* c = place;
    if (c->first->IsList()) {
      ReadPair(c->first, x1, y1);
      c = c->rest;
    } else {
      if (!c->rest || !c->rest->first) RaiseValue(erBadStructure, value);
      x1 = c->first->AsInteger();
      y1 = c->rest->first->AsInteger();
      c = c->rest->rest;
    }
    x1 = Clamp(x1, minX, maxX);
    y1 = Clamp(y1, minY, maxY);
    if (!c || !c->first) {
      x2 = x1;
      y2 = y1;
    } else if (c->first->IsList()) {
      if (c->rest && c->rest->first) RaiseValue(erBadStructure, value);
      ReadPair(c->first, x2, y2);
      x2 = Clamp(x2, minX, maxX);
      y2 = Clamp(y2, minY, maxY);
    } else {
      if (!c->rest || !c->rest->first || (c->rest->rest && c->rest->rest->first))
        RaiseValue(erBadStructure, value);
      const int64_t w = c->first->AsInteger();
      const int64_t h = c->rest->first->AsInteger();
      if (w == 0 || h == 0) RaiseValue(erBadStructure, value);
      x2 = int32_t(std::clamp<int64_t>(x1 + w + (w > 0 ? -1 : 1), minX, maxX));
      y2 = int32_t(std::clamp<int64_t>(y1 + h + (h > 0 ? -1 : 1), minY, maxY));
    }
  }
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  request.left = x1;
  request.top = y1;
  request.width = x2 - x1;
  request.height = y2 - y1;
}

tlogoobject* OpenVideo(void*, tlogoobject* file, tlogoobject* alias, tlogoobject* options) {
  const std::string aliasText = alias->DisplayText(false);
  tLogoList* list = tLogoList::Cast(options);
  if (!list) RaiseValue(erExpectList, options);
  if (list->IsEmpty()) {
    // A file that is nowhere is the media cache's error, before the media control is asked.
    const std::string name = file->DisplayText(false);
    GetMediaFile(name);
    std::string reply;
    CheckMciError(MciService().OpenAlias(name, aliasText, reply));
    return NewLogoString(reply);
  }
  tMciWindowRequest request;
  request.file = file->DisplayText(false);
  request.alias = aliasText;
  ReadVideoOptions(options, request);
  if (request.child) {
    // Inside the current page; without one, a window of its own.
    tmultiobject* page = WindowServices().CurrentPage();
    request.parent = page ? page->ChildDestinationControl() : nullptr;
  }
  int32_t deviceId = 0;
  CheckMciError(MciService().OpenWindow(request, deviceId));
  return NewLogoInt(deviceId & 0xFFFF);
}

tlogoobject* CloseVideo(void*, tlogoobject* alias) {
  CheckMciError(MciService().Close(alias->DisplayText(false)));
  return nullptr;
}

// --- web addresses ---

bool IsSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

std::string Lowered(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// What comes before the first "/", "?" or "#" is the host (with its port).
bool HasHost(const std::string& rest) {
  const size_t end = rest.find_first_of("/?#");
  return (end == std::string::npos ? rest.size() : end) > 0;
}

// Codes the desktop's failure reports with (the shell's numbering).
constexpr int32_t kOpenDocNoHandler = 31;
constexpr int32_t kOpenDocFailed = 2;

tlogoobject* BrowseDocument(void*, tLogoStack& stack, int32_t count) {
  tPoppedInputs in(stack, count);
  in.CountBetween(1, 2);
  // The show mode is checked; the desktop's browser decides how it shows the page.
  if (in.size() == 2) in.At(1)->AsIntegerInRange(0, 4);
  const std::string url = WebAddressToOpen(in.At(0)->DisplayText(false));
  if (url.empty()) throw eLogoException::CreateValueNumbers(erOpenDoc, in.At(0), kOpenDocNoHandler, 0);
  if (!DesktopServices().OpenUrl(url))
    throw eLogoException::CreateValueNumbers(erOpenDoc, in.At(0), kOpenDocFailed, 0);
  return nullptr;
}

const tPrimEntry kSystemMediaPrims[] = {
    {285, "browseDocument", Varying<&BrowseDocument, 1>},
    {313, "mci", Varying<&Mci, 1>},
    {318, "closevideo", Fixed<&CloseVideo>},
    {319, "openvideo", Fixed<&OpenVideo>},
};

}  // namespace

tlogoobject* MciNotifyList() { return MediaPrimsState().mciNotifyList; }

void RunMciNotifyList() {
  // Without the window layer the world itself, as for "@main".
  tlogoobject* window =
      StartupState().mainWindowObject ? StartupState().mainWindowObject : ObjectModel().mainObject;
  if (!window) return;
  tGuiStart start;
  start.resolve = &ResolveMciNotify;
  start.kind = ipMCINotify;
  try {
    tGuiStartedProcess::Create(start, tDoneCallback{&MciNotifyDone, nullptr, window});
  } catch (...) {
    // No thread: the notification is lost.
  }
}

void ReadVideoOptions(tlogoobject* options, tMciWindowRequest& request) {
  tLogoList* list = tLogoList::Cast(options);
  if (!list) RaiseValue(erExpectList, options);
  if (list->IsEmpty()) return;
  request.style = ReadStyle(list->first, request.buttons) | kStyleShown;
  request.child = (request.style & kStyleChild) != 0;
  tLogoList* caption = list->rest && list->rest->first ? list->rest : nullptr;
  if (caption) request.caption = caption->first->DisplayText(false);
  tLogoList* place = caption && caption->rest && caption->rest->first ? caption->rest : nullptr;
  if (!place) return;
  if (request.child) {
    ReadPlace(place->first, -1000, 1000, -1000, 1000, request);
  } else {
    const int32_t width = DesktopServices().SystemMetric(0);
    const int32_t height = DesktopServices().SystemMetric(1);
    ReadPlace(place->first, 0, std::max(width, 0), 0, std::max(height, 0), request);
  }
}

std::string WebAddressToOpen(const std::string& text) {
  if (text.empty()) return std::string();
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 0x7F) return std::string();
  }
  // A scheme is letters, digits, "+", "-" and "." from a letter up to ":"; "name:8080" is a
  // host and its port.
  size_t colon = 0;
  while (colon < text.size() && IsSchemeChar(text[colon])) ++colon;
  const bool hasScheme = colon > 0 && colon < text.size() && text[colon] == ':' &&
                         std::isalpha(static_cast<unsigned char>(text[0])) &&
                         !(colon + 1 < text.size() &&
                           std::isdigit(static_cast<unsigned char>(text[colon + 1])));
  if (!hasScheme) return HasHost(text) ? "http://" + text : std::string();
  const std::string scheme = Lowered(text.substr(0, colon));
  if (scheme != "http" && scheme != "https") return std::string();
  if (text.compare(colon + 1, 2, "//") != 0 || !HasHost(text.substr(colon + 3)))
    return std::string();
  return text;
}

void RegisterSystemMediaPrimitives(tPrimRegistrar& registrar) { registrar.Add(kSystemMediaPrims); }
