/*
 * Implements a group of Logo primitives, each a small function that unpacks its inputs, lets a
 * service or helper do the real work and wraps the result as a Logo value. The table near the end
 * ties each function to a number, a name and a calling form: Fixed functions receive their inputs
 * as arguments, while Varying ones receive the stack and a count and take their inputs off through
 * tPoppedInputs. Registration hands over this table and then calls the media and cursor
 * registrations. Primitives that only act return nullptr. Those that show a dialog call
 * EndIfStopped as soon as it closes, before the answer is used.
 */
#include "world/prims/SystemPrims.h"

#include <algorithm>
#include <chrono>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/LangUI.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/services/ClipboardService.h"
#include "core/services/LogoDialogs.h"
#include "core/services/TurtleServices.h"
#include "core/support/LogoRandom.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoListPrimsBuild.h"
#include "core/values/LogoWord.h"
#include "world/media/Music.h"
#include "world/objects/MultiObj.h"
#include "world/prims/Environment.h"
#include "world/prims/LMenuItems.h"
#include "world/prims/PrimInputs.h"
#include "world/prims/SystemPrimsParts.h"
#include "world/services/ControlServices.h"
#include "world/services/DesktopServices.h"
#include "world/services/WindowServices.h"

namespace {

tlogoobject* PointList(int32_t x, int32_t y) {
  tListBuilder b;
  b.Add(NewLogoInt(x));
  b.Add(NewLogoInt(y));
  return b.Take();
}

// --- the pointer and pop-up menus ---

tlogoobject* Popup(void*, tlogoobject* items, tlogoobject* position) {
  // This check has to come first: the cast and the reads of the first and second item below rely
  // on a list of exactly two items.
  CheckTwoItemList(position);
  tLogoList* place = static_cast<tLogoList*>(position);
  const int32_t x = place->first->AsInteger();
  const int32_t y = place->rest->first->AsInteger();
  // The menu is read and freed here, on the process; only showing it is the GUI's.
  tlogoobject* answer = nullptr;
  {
    const tMenuModel menu = ReadMenuItems(items);
    const tMenuItem* chosen = ControlServices().ShowPopupMenu(menu, x, y);
    // The chosen item lives in the menu, which is destroyed at the end of this block, so its
    // instructions get a reference of their own here. Detach gives that reference up when the
    // answer is returned.
    if (chosen) answer = tlogoobject::AddRef(chosen->Instructions());
  }
  // A menu closed without a choice answers the empty list, not nullptr, so popup always reports a
  // value.
  if (!answer) return new tLogoList();
  return tlogoobject::Detach(answer);
}

tlogoobject* MousePos(void*) {
  int32_t x = 0, y = 0;
  DesktopServices().PointerPos(x, y);
  return PointList(x, y);
}

tlogoobject* SetMousePos(void*, tlogoobject* position) {
  tLogoList* place = tLogoList::Cast(position);
  // With the type and the count both checked, the two item reads below cannot meet a null link.
  if (!place || ListCount(place) != 2) RaiseValue(erExpectList2, position);
  const int32_t x = place->first->AsInteger();
  const int32_t y = place->rest->first->AsInteger();
  DesktopServices().SetPointerPos(x, y);
  return nullptr;
}

// The time of day of the system clock (UTC) in milliseconds since midnight.
tlogoobject* Randomize(void*) {
  using namespace std::chrono;
  const int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // The remainder keeps the seed between 0 and 86,399,999. For example, 90,000,000 ms since the
  // epoch gives 3,600,000, one hour past midnight, so the same time on another day gives the same
  // seed.
  LogoRandomize(uint64_t(ms % (24 * 3600 * 1000)));
  return nullptr;
}

tlogoobject* Planned(void*) { return NewLogoInt(TurtleServices().ActivePlans()); }

tlogoobject* FinishSelection(void*, tlogoobject* stamp) {
  WindowServices().EndFloatingPicture(stamp->AsBool());
  return nullptr;
}

// --- dialogs ---

constexpr int32_t kQuestionYesNo = 36;

tlogoobject* DialogBox(void*, tLogoStack& stack, int32_t count) {
  tPoppedInputs in(stack, count);
  in.CountBetween(1, 3);
  int32_t flags = kQuestionYesNo;
  std::string caption;
  // With fewer than three inputs the flags stay at 36, and with only one the caption stays empty;
  // messagebox falls back on a caption from the user-interface texts instead.
  if (in.size() == 3) flags = in.At(2)->AsInteger();
  if (in.size() >= 2) caption = in.At(1)->DisplayText(false);
  const std::string message = in.At(0)->DisplayText(false);
  // Only the low byte of the flags reaches the dialog: 292 is 256 + 36 and acts like 36.
  const int answer = MessageDlgLang(message, caption, uint8_t(flags & 0xFF));
  EndIfStopped();
  return NewLogoInt(answer);
}

tlogoobject* MessageBox(void*, tLogoStack& stack, int32_t count) {
  tPoppedInputs in(stack, count);
  in.CountBetween(1, 3);
  std::string caption = GetUIString("QuorvinCaption");
  if (in.size() >= 2) caption = in.At(1)->DisplayText(false);
  MessageDlgLang(in.At(0)->DisplayText(false), caption, 0);
  // Stopped while the box was open (the program closing): the process goes no further.
  EndIfStopped();
  return nullptr;
}

// The answer of an input dialog: [prompt [caption [ignored [proposed answer]]]]; empty when
// cancelled.
std::string ReadDialogAnswer(tLogoStack& stack, int32_t count) {
  tPoppedInputs in(stack, count);
  in.CountBetween(0, 4);
  std::string caption = GetUIString("QuorvinCaption");
  std::string prompt, value;
  if (in.size() >= 4) value = in.At(3)->DisplayText(false);
  if (in.size() >= 2) caption = in.At(1)->DisplayText(false);
  if (in.size() >= 1) prompt = in.At(0)->DisplayText(false);
  // The proposed answer goes in through value, so it has to be cleared on cancel or it would come
  // back as if the user had accepted it. Callers cannot tell a cancelled dialog from an empty
  // answer.
  if (!InputQueryLang(caption, prompt, value)) value.clear();
  EndIfStopped();
  return value;
}

tlogoobject* ReadListDialog(void*, tLogoStack& stack, int32_t count) {
  return tLogoList::CreateFromText(ReadDialogAnswer(stack, count), false);
}

tlogoobject* ReadWordDialog(void*, tLogoStack& stack, int32_t count) {
  return NewLogoString(ReadDialogAnswer(stack, count));
}

// --- the current object, metrics, counters ---

tlogoobject* RunEvent(void*, tlogoobject* event) {
  // The event runs on the current object of the calling process; when that is not a multi-object
  // there is nothing to run it on, and erUnexpected is raised.
  tmultiobject* object = AsMultiObject(CurrentThreadState().currentObject);
  if (!object) RaiseCode(erUnexpected);
  object->RunEventNow(event->NameCode());
  return nullptr;
}

tlogoobject* SystemMetrics(void*, tlogoobject* value) {
  // A number is passed on as a metric index; only words are looked up by name below.
  if (value->IsNumber()) return NewLogoInt(DesktopServices().SystemMetric(value->AsInteger()));
  std::string name = value->AsText();
  // Only the letters a to z are raised, so "cxFont" matches CXFONT and other bytes stay as they
  // are, whatever the locale.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
  if (name == "CXFONT" || name == "CYFONT") {
    int32_t width = 0, height = 0;
    DesktopServices().FixedFontCharSize(width, height);
    return NewLogoInt(name == "CXFONT" ? width : height);
  }
  // This word is still accepted and answers 0, where an unknown word raises erBadValue.
  if (name == "CYSPEEDBAR") return NewLogoInt(0);
  RaiseValue(erBadValue, value);
}

tlogoobject* ClearPaint(void*) {
  WindowServices().ResetPaintCount();
  return nullptr;
}

// The answer is a pair whose second item is fixed at 0: a count of 12 gives [12 0].
tlogoobject* PaintCount(void*) { return PointList(WindowServices().PaintCount(), 0); }

tlogoobject* FreeChannels(void*) { return NewLogoInt(FreeMusicChannelCount()); }

// This is the fixed number of slots, not of joysticks connected; activeJoysticks lists those.
int32_t NumJoysticks(void*) { return kJoystickSlots; }

tlogoobject* ActiveJoysticks(void*) {
  std::vector<int32_t> ids = DesktopServices().ActiveJoysticks();
  // Sorting comes before unique, which drops only neighbouring duplicates.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  tListBuilder b;
  // Ids count from 0 and the answer from 1, with ids outside the slots left out: 2, 0, 2 becomes
  // [1 3].
  for (int32_t id : ids)
    if (id >= 0 && id < kJoystickSlots) b.Add(NewLogoInt(id + 1));
  return b.Take();
}

tlogoobject* ClipboardFormats(void*) {
  tListBuilder b;
  for (const tClipFormat& format : ClipboardService().Formats()) {
    // A format without a name is listed by its number, so the list can mix words and numbers.
    if (format.name.empty())
      b.Add(NewLogoInt(format.number));
    else
      b.Add(NewLogoString(format.name));
  }
  return b.Take();
}

// --- texts and paths ---

// The dictionary's text is never a format: one "%s" takes the argument as text.
tlogoobject* Translate(void*, tLogoStack& stack, int32_t count) {
  tPoppedInputs in(stack, count);
  in.CountBetween(1, 3);
  std::string section = "strings";
  std::string key;
  // One input is a key in section "strings"; two are section and key; a third fills the
  // placeholder. Without the third, a "%s" in the text stays as it is.
  if (in.size() == 1) {
    key = in.At(0)->DisplayText(false);
  } else {
    section = in.At(0)->DisplayText(false);
    key = in.At(1)->DisplayText(false);
  }
  std::string text = GetUISectionString(section, key);
  if (in.size() == 3) text = ReplaceFirstPlaceholder(text, "%s", in.At(2)->DisplayText(false));
  return NewLogoString(text);
}

tlogoobject* ReducePath(void*, tlogoobject* path, tlogoobject* folder) {
  // An input that is not a word gives the empty list, not an error.
  if (!path->IsWord()) return new tLogoList();
  std::string text = path->AsText();
  AbbreviatePath(text, folder->AsText(), std::string());
  return NewLogoString(text);
}

tlogoobject* IsKeyword(void*, tlogoobject* section, tlogoobject* key, tlogoobject* word) {
  return NewLogoBool(IsSectionSynonym(section->AsText(), key->AsText(), word->AsText()));
}

// The number given to Varying is not a limit: .translate has 2 here but accepts 1 to 3, because
// each such function checks its own count.
const tPrimEntry kSystemPrims[] = {
    {170, "popup", Fixed<&Popup>},
    {214, "mousepos", Fixed<&MousePos>},
    {215, "setmousepos", Fixed<&SetMousePos>},
    {216, "randomize", Fixed<&Randomize>},
    {251, ".planned", Fixed<&Planned>},
    {272, "finishselection", Fixed<&FinishSelection>},
    {278, "dialogbox", Varying<&DialogBox, 1>},
    {281, "runevent", Fixed<&RunEvent>},
    {282, "systemmetrics", Fixed<&SystemMetrics>},
    {328, ".clpaint", Fixed<&ClearPaint>},
    {329, ".paintcnt", Fixed<&PaintCount>},
    {332, "numJoysticks", Fixed<&NumJoysticks>},
    {333, "activeJoysticks", Fixed<&ActiveJoysticks>},
    {334, "clipboard", Fixed<&ClipboardFormats>},
    {350, ".translate", Varying<&Translate, 2>},
    {351, "readlistdialog", Varying<&ReadListDialog, 0>},
    {352, "readworddialog", Varying<&ReadWordDialog, 0>},
    {353, "messagebox", Varying<&MessageBox, 1>},
    {354, ".paintrc", Fixed<&FreeChannels>},
    {355, "reducepath", Fixed<&ReducePath>},
    {358, ".keyword?", Fixed<&IsKeyword>},
};

}  // namespace

void RegisterSystemPrimitives(tPrimRegistrar& registrar) {
  registrar.Add(kSystemPrims);
  RegisterSystemMediaPrimitives(registrar);
  RegisterCursorPrimitives(registrar);
}
