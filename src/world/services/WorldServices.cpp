// The answers of the absent window layer, controls, program and desktop.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "core/errors/Errors.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/services/LogoDialogs.h"
#include "core/streams/Streams.h"
#include "core/values/LogoWord.h"
#include "world/objects/Container.h"
#include "world/objects/MultiObj.h"
#include "world/prims/ClockPrims.h"
#include "world/prims/Colours.h"
#include "world/project/Project.h"
#include "world/project/Startup.h"
#include "world/services/ControlServices.h"
#include "world/services/KeyboardServices.h"
#include "world/services/ProgramServices.h"
#include "world/services/WindowServices.h"

// Both slots get the same pointer, so the core and the world ask one window layer. Only the
// world's former layer is returned. Passing that back here, as tScopedWindowServices does in its
// destructor, puts it into both slots again.
tWindowServices* InstallWindowServices(tWindowServices* services) {
  gCoreWindowServices.Install(services);
  return gWindowServices.Install(services);
}

// --- the window layer ---

void tWindowServices::SetPageTellState(tlogoobject*, const AskList*, tLogoTab*) {}
tlogoobject* tWindowServices::PageWho(tmultiobject*) { return nullptr; }
bool tWindowServices::ZOrderNames(tmultiobject*, int32_t, std::vector<std::string>&) {
  return false;
}

// The four coordinate calls raise the error without writing their output references, so a caller
// has no point to use afterwards.
void tWindowServices::LogoToScreen(tlogoobject*, treal, treal, int32_t&, int32_t&) {
  RaiseCode(erNotInsideWin);
}
void tWindowServices::ScreenToLogo(tlogoobject*, int32_t, int32_t, treal&, treal&) {
  RaiseCode(erNotInsideWin);
}
void tWindowServices::MousePos(tlogoobject*, treal&, treal&) { RaiseCode(erNotInsideWin); }
void tWindowServices::SetMousePos(tlogoobject*, treal, treal) { RaiseCode(erNotInsideWin); }

tColour tWindowServices::SystemColour(int32_t index) { return ClassicSystemColour(index); }
void tWindowServices::KeyMenuTable(tmultiobject*, const tKeyMenuTable*) {}
void tWindowServices::VoiceMenuPost(tcontainerobject*, int32_t, std::vector<std::string>) {}
void tWindowServices::StartClearToolButton(tmultiobject*) {}
tlogoobject* tWindowServices::ActiveToolButton() { return ObjectModel().activeToolButton; }
// The :: is needed: inside the class the plain name finds this method, which would call itself
// without end.
void tWindowServices::SetActiveToolButton(tlogoobject* button) {
  ::SetActiveToolButton(AsMultiObject(button));
}
// Answers false for a null button, one that is no object of the model, one that has ended and one
// whose property gives nil.
bool tWindowServices::ToolIsOneShot(tlogoobject* button) {
  tmultiobject* o = AsMultiObject(button);
  if (!o || !o->Alive()) return false;
  // A property answers a fresh value: held here so it ends here.
  tRefHolder value(o->GetVarOrNil(PropertyRows()[kRowOneShot].mainCode));
  return value.get() && value.get()->AsBool();
}
void tWindowServices::SetToolDown(tlogoobject* button, bool down) {
  tmultiobject* o = AsMultiObject(button);
  if (!o || !o->Alive()) return;
  // The setter runs the button's release, which may drop other references to it, so this one keeps
  // the object until the call is over.
  tRefHolder hold(o);
  o->SetOrCreateVar(PropertyRows()[kRowDown].mainCode, NewLogoBool(down));
}
void tWindowServices::ForceForeground() {}
void tWindowServices::SetVoiceMenusPaused(bool) {}
int32_t tWindowServices::PaintCount() { return 0; }
void tWindowServices::ResetPaintCount() {}
void tWindowServices::EndFloatingPicture(bool) {}

tlogoobject* tWindowServices::CreateMainWindow(const std::string&, int64_t) { return nullptr; }
tmultiobject* tWindowServices::MainWindow() {
  return AsMultiObject(StartupState().mainWindowObject);
}
tmultiobject* tWindowServices::CurrentPage() { return nullptr; }
void tWindowServices::NotifyPageListChanged() {}
void tWindowServices::FitMainWindowToPages() {}
void tWindowServices::RunStartupProcedure(tmultiobject* window) {
  RunStartupProcedureInWorld(window);
}
void tWindowServices::StartupFinished() {}
void tWindowServices::ShowLoadingBanner(bool) {}
void tWindowServices::HideLoadingBanner() {}
void tWindowServices::SetBusyCursor(bool) {}
void tWindowServices::UpdateAutoCaption() {}
// The event is over when this returns, since no other process is started. The object must not be
// null.
void tWindowServices::RunEventAndWait(tmultiobject* object, tNameCode event) {
  object->RunEventNow(event);
}
void tWindowServices::RegisterPaneClasses() {}
void tWindowServices::RegisterWindowClasses() {}

// --- controls ---

std::unique_ptr<TStream> tControlServices::TextBoxStream(tmultiobject*) { return nullptr; }
void tControlServices::InitChoosers() {}
void tControlServices::RegisterControlClasses() {}
// Both input choosers answer kChooserNone, where the pickers below answer kChooserCancelled; the
// output string stays as the caller passed it.
int32_t tControlServices::ChooseInputs(const std::string&, std::string&) { return kChooserNone; }
int32_t tControlServices::ChooseInputsOnStack(const std::string&, tLogoStack&, int32_t,
                                              std::string&) {
  return kChooserNone;
}
int32_t tControlServices::PickCommand(std::string&) { return kChooserCancelled; }
bool tControlServices::ChooseColour(tColour&) { return false; }
int32_t tControlServices::ChoosePen(tPenChooser, int32_t, std::string&) {
  return kChooserCancelled;
}
int32_t tControlServices::ChooseVoice(const std::vector<std::string>&, std::string&) {
  return kChooserCancelled;
}
int32_t tControlServices::ComposeMelody(std::string&) { return kChooserCancelled; }
const tMenuItem* tControlServices::ShowPopupMenu(const tMenuModel&, int32_t, int32_t) {
  return nullptr;
}

// --- the program ---

void tProgramServices::Bye() { QuickExitProgram(0); }

// The message has to come first because std::exit does not return. Unlike Bye, this way out runs
// the exit handlers and static destructors.
void tProgramServices::Fatal(const std::string& message) {
  ShowMessageLang(message);
  std::exit(1);
}

bool tProgramServices::ReadArchiveEntry(const std::string&, std::string&) { return false; }
void tProgramServices::ScanPackage(const std::string&) {}
bool tProgramServices::RestartSelf(const std::vector<std::string>&) { return false; }

std::string tProgramServices::ProgramPath() {
  return gProgramRun.programArgs.empty() ? std::string("logo") : gProgramRun.programArgs[0];
}

uint32_t tProgramServices::TickCount() { return static_cast<uint32_t>(MonotonicMs()); }

tLocalDateTime tProgramServices::LocalNow() {
  using namespace std::chrono;
  tLocalDateTime now;
  // The clock is read once, so the seconds and the milliseconds below come from the same moment.
  const auto t = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(t);
  std::tm tm{};
  // localtime_r fills the caller's own tm, where localtime would share one buffer between threads.
  localtime_r(&secs, &tm);
  // tm_year counts from 1900 and tm_mon from 0: 124 and 0 become 2024 and 1. tm_wday already has 0
  // for Sunday and needs no shift.
  now.year = tm.tm_year + 1900;
  now.month = tm.tm_mon + 1;
  now.day = tm.tm_mday;
  now.weekday = tm.tm_wday;
  now.hour = tm.tm_hour;
  now.minute = tm.tm_min;
  now.second = tm.tm_sec;
  now.millisecond =
      static_cast<int32_t>(duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000);
  // The remainder takes the sign of the count, so a clock before 1970 gives a negative one: -250
  // ms becomes 750, which keeps the field within 0 to 999.
  if (now.millisecond < 0) now.millisecond += 1000;
  return now;
}

int tProgramServices::WaitForEvents(const std::vector<tLogoEvent*>& events, int64_t ms) {
  return tLogoEvent::WaitAny(events, ms);
}

void tProgramServices::RunLater(int32_t ms, std::function<void()> routine) {
  // The world is captured while still on the calling thread, and the new thread takes it over
  // before the routine runs. The thread is detached, so nobody can wait for it: the routine must
  // own or outlive what it uses, and an exception leaving it would terminate the program.
  std::thread([ms, routine = std::move(routine), world = CurrentThreadState().world] {
    CurrentThreadState().world = world;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    routine();
  }).detach();
}

// --- the keyboard ---

bool tKeyboardServices::KeyAvailable() { return false; }
void tKeyboardServices::PopKey() {}
KeyStroke tKeyboardServices::CurrentKey() { return KeyStroke{}; }
void tKeyboardServices::ClearKeyBuffer() {}
std::shared_ptr<tLogoEvent> tKeyboardServices::KeyArrived() {
  // One event is made on the first call and shared by all callers. The pointer is never deleted,
  // so threads still waiting while the program ends keep a valid event. A wait on it alone ends
  // only by its time limit.
  static auto* never = new std::shared_ptr<tLogoEvent>(new tLogoEvent(false));  // never set
  return *never;
}
