// The class "Web", its objects, its graphic object and its vocabulary.
#include "net/wwwWindowClass.h"

#include <unistd.h>

#include <QWidget>
#include <cstdlib>
#include <cstring>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/support/GuiCall.h"
#include "core/tables/ObjectCommands.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "platform/CodePage.h"
#include "platform/QtWindowControl.h"
#include "screens/OwnerEnd.h"
#include "world/objects/Container.h"
#include "world/prims/MainObj.h"
#include "world/prims/SystemPrims.h"

namespace {

// The graphic object of the current object; erInitWeb (83) without one.
TWWWParams& CurrentWeb() {
  return *GetWhoParamsOf<TWWWParams>(WebVarCode(), erInitWeb);
}

// Runs f(form) in the GUI thread while the current object's form lives.
template <class F>
void InForm(F&& f) {
  TWWWParams& params = CurrentWeb();
  CallInGuiThread([&] {
    if (tWebForm* form = params.Form()) f(*form);
  });
}

// A getter answers what f makes of the form; a setter hands its value to f.
template <class F>
void Getter(int32_t count, F&& f) {
  WithBoundInputs(count, 0, [&](tlogoobject*) -> tlogoobject* { return f(); });
}
template <class F>
void Setter(int32_t count, F&& f) {
  WithBoundInputs(count, 1, [&](tlogoobject* v) -> tlogoobject* {
    if (!v) RaiseCode(erExpectWord);
    f(v);
    return nullptr;
  });
}

// --- properties ---

// address and caption_web: a text of the form.
template <QString (tWebForm::*Get)() const>
void GetText(void*, int32_t count) {
  Getter(count, [] {
    QString text;
    InForm([&](tWebForm& form) { text = (form.*Get)(); });
    return tLogoString::Create(FromUnicode(text));
  });
}

// The code browseDocument reports a refused address with (the shell's "no program for it").
constexpr int32_t kAddressRefused = 31;

void SetAddress(void*, int32_t count) {
  Setter(count, [](tlogoobject* v) {
    const std::string text = v->DisplayText(false);
    // Only http and https (a text without a scheme is http) and the empty page; any other
    // address (a file, a script, data) changes nothing and is the program's error, as for
    // browseDocument.
    QString url = ToUnicode(WebAddressToOpen(text));
    if (url.isEmpty() && ToUnicode(text).compare("about:blank", Qt::CaseInsensitive) == 0)
      url = QStringLiteral("about:blank");
    bool went = !url.isEmpty();
    if (went) InForm([&](tWebForm& form) { went = form.Navigate(url); });
    if (!went) throw eLogoException::CreateValueNumbers(erOpenDoc, v, kAddressRefused, 0);
  });
}

// maximized_web and showTitleBar: a truth value of the form.
template <bool (tWebForm::*Get)() const>
void GetFlag(void*, int32_t count) {
  Getter(count, [] {
    bool on = false;
    InForm([&](tWebForm& form) { on = (form.*Get)(); });
    return NewLogoBool(on);
  });
}

template <void (tWebForm::*Set)(bool)>
void SetFlag(void*, int32_t count) {
  Setter(count, [](tlogoobject* v) {
    const bool on = v->AsBool();
    InForm([&](tWebForm& form) { (form.*Set)(on); });
  });
}

void GetStyle(void*, int32_t count) {
  Getter(count, [] {
    int32_t style = 0;
    InForm([&](tWebForm& form) { style = form.StyleNumber(); });
    return NewLogoInt(style);
  });
}

void SetStyle(void*, int32_t count) {
  Setter(count, [](tlogoobject* v) {
    const int32_t style = v->AsIntegerInRange(0, 2);
    InForm([&](tWebForm& form) { form.SetStyleNumber(style); });
  });
}

void SetCaption(void*, int32_t count) {
  Setter(count, [](tlogoobject* v) {
    const QString caption = ToUnicode(v->DisplayText(false));
    InForm([&](tWebForm& form) { form.SetCaption(caption); });
  });
}

const tmultiobject::tRoutineProperty kWebProperties[] = {
    {kRowAddress, &GetText<&tWebForm::Location>, &SetAddress},
    {kRowMaximizedWeb, &GetFlag<&tWebForm::Maximized>, &SetFlag<&tWebForm::SetMaximized>},
    {kRowStyleWeb, &GetStyle, &SetStyle},
    {kRowCaptionWeb, &GetText<&tWebForm::Caption>, &SetCaption},
    {kRowShowTitleBar, &GetFlag<&tWebForm::TitleBarShown>,
     &SetFlag<&tWebForm::SetTitleBarShown>},
};

// --- commands ---

tlogoobject* Title(void*) {
  QString title;
  InForm([&](tWebForm& form) { title = form.Title(); });
  return tLogoString::Create(FromUnicode(title));
}

template <void (tWebForm::*Method)()>
tlogoobject* FormCommand(void*) {
  InForm([](tWebForm& form) { (form.*Method)(); });
  return nullptr;
}

const tPrimEntry kWebCommands[] = {
    {0, "title", Fixed<&Title>},
    {0, "maximize_web", Fixed<&FormCommand<&tWebForm::Maximize>>},
    {0, "restore_web", Fixed<&FormCommand<&tWebForm::Restore>>},
    {0, "forward_web", Fixed<&FormCommand<&tWebForm::Forward>>},
    {0, "back_web", Fixed<&FormCommand<&tWebForm::Back>>},
    {0, "home_web", Fixed<&FormCommand<&tWebForm::Home>>},
};

// --- the classes ---

class tLogoWWW : public tControlObject {
 public:
  void InitTable() override {
    tControlObject::InitTable();
    onPageOnly = true;
    paramsCode = WebVarCode();
    instanceClass = &NewOfClass<tLogoWWW>;
  }
  void ReadCreationParams() override {
    // The form stands on the page's screen, where the place's coordinates put it.
    auto* parent = static_cast<QWidget*>(place ? place->ChildDestinationControl() : nullptr);
    int32_t x = 0, y = 0;
    InitialPosition(x, y);
    int32_t width = 0, height = 0;
    InitialSize(width, height);
    auto* params = new TWWWParams(this, parent, x, y, width, height, shownAtCreation);
    tRefHolder hold(params);
    ownVarTable->Make(WebVarCode(), params, 0);
  }
  const char* ClassName() const override { return "tLogoWWW"; }
};

class tWwwWindowPrototype : public tLogoControlPrototype {
 public:
  void InitTable() override {
    tLogoControlPrototype::InitTable();
    onPageOnly = true;
    paramsCode = WebVarCode();
    instanceClass = &NewOfClass<tLogoWWW>;
    AddRoutineProperties(kWebProperties);
    RegisterControlRoutines(this, false);
    RegisterPrimTable(table, kWebCommands, this);
    DefineVar(BuiltinCodes().namePrefix, tLogoString::Create(GetDictWord("prefix", "web")));
    // Shown, position and size are taken at creation; the address comes last, so the browser
    // goes there in its final frame.
    paramsToMove = tparamstomove::Create(
        ownVarTable, {kRowShown, kRowAPos, kRowPos, kRowSize, kRowWidth, kRowHeight},
        {kRowMaximizedWeb, kRowStyleWeb, kRowShowTitleBar, kRowCaptionWeb, kRowAddress});
  }
  const char* ClassName() const override { return "tWwwWindowPrototype"; }
};

class tQtWebServices final : public tWebServices {
 public:
  void RegisterWebClass() override { ::RegisterWebClass(); }
  tNameCode code = 0;  // the class code, interned on first use
  tServiceSlot<tWebForms> forms;  // what makes the browser forms
};

tQtWebServices& WebLayer() {
  static tQtWebServices* services = new tQtWebServices;  // never destroyed
  return *services;
}

void NoEventDone(void*, void*) {}

// Whether the browser engine would refuse to start: run as root, its sandbox refuses, and the
// engine then ends the whole program. The user may turn the sandbox off, as the engine reads it:
// QTWEBENGINE_DISABLE_SANDBOX set, or --no-sandbox among QTWEBENGINE_CHROMIUM_FLAGS.
// LOGO_WEB_AS_ROOT=1 takes any user for root, so tests meet the refusal where they are not.
bool BrowserRefusesRoot() {
  const char* asRoot = std::getenv("LOGO_WEB_AS_ROOT");
  const bool root = getuid() == 0 || geteuid() == 0 || (asRoot && std::strcmp(asRoot, "1") == 0);
  if (!root || std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) return false;
  const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!flags) return true;
  for (const char* at = flags; (at = std::strstr(at, "--no-sandbox")); at += 12) {
    const bool starts = at == flags || at[-1] == ' ';
    const char end = at[12];
    if (starts && (end == '\0' || end == ' ')) return false;
  }
  return true;
}

// GUI thread: the form's download began or completed.
void FormBrowserEvent(tLogoGrObject* bridge, bool complete) {
  if (auto* params = dynamic_cast<TWWWParams*>(bridge))
    params->BrowserEvent(complete ? BuiltinCodes().onComplete : BuiltinCodes().onBegin);
}

}  // namespace

tNameCode WebVarCode() {
  tNameCode& code = WebLayer().code;
  if (!code) code = InternName("@wwwwindow");
  return code;
}

// ============================================================================================
// The graphic object.

struct TWWWParams::tMade {
  tWebForm* form = nullptr;
  QWidget* widget = nullptr;
  tWindowControl* control = nullptr;
  uint64_t serial = 0;
};

TWWWParams::TWWWParams(tmultiobject* object, QWidget* parent, int32_t left, int32_t top,
                       int32_t width, int32_t height, bool visible)
    : TWWWParams(object, visible, [&] {
        // Refused before the engine is touched: the program goes on, told why and how to allow
        // it.
        if (BrowserRefusesRoot()) throw eLogoException::CreateVariant(erInitWeb, "root", nullptr);
        tMade made;
        made.serial = RegisterOwnerEnd(object);
        CallInGuiThread([&] {
          tWebForm* form = WebForms().MakeForm({.parent = parent,
                                                .left = left,
                                                .top = top,
                                                .width = width,
                                                .height = height,
                                                .ownerSerial = made.serial,
                                                .browserEvent = &FormBrowserEvent});
          if (!form) return;
          // The form routes its own mouse events (frame, title bar, crossings) to the bridge.
          made.widget = form->Widget();
          auto* control = new tQtWindowControl(made.widget, tQtWindowControl::kTrackingEnds);
          form->SetControl(control);
          made.form = form;
          made.control = control;
        });
        if (!made.form) {
          // No browser engine: the object cannot be a web window.
          WithdrawOwnerEnd(made.serial);
          RaiseCode(erInitWeb);
        }
        return made;
      }()) {}

TWWWParams::TWWWParams(tmultiobject* object, bool visible, const tMade& made)
    : tLogoGrObject(made.control, visible, object),
      widget_(made.widget),
      form_(made.form),
      ownerSerial_(made.serial) {}

TWWWParams::~TWWWParams() {
  // The object ends first: the form's end no longer ends it.
  WithdrawOwnerEnd(ownerSerial_);
  ownerSerial_ = 0;
  try {
    CallInGuiThread([this] {
      if (tWebForm* form = Form()) form->ForgetOwner();
    });
  } catch (...) {
  }
}

void TWWWParams::BrowserEvent(tNameCode event) {
  tmultiobject* o = object;
  if (!o || !o->MayHandle(event)) return;
  tGuiStart start;
  start.resolve = &ResolveEventHandler;
  start.data = event;
  try {
    tGuiStartedProcess::Create(start, tDoneCallback{&NoEventDone, this, o});
  } catch (...) {
    // No thread could be made: the event is lost, the browser goes on.
  }
}

// ============================================================================================

tServiceSlot<tWebForms>& WebFormsSlot() { return WebLayer().forms; }
tWebForms& WebForms() { return WebFormsSlot().Get(); }

tWebForm* tWebForms::MakeForm(const tWebFormPlace&) { return nullptr; }

void RegisterWebClass() {
  WebVarCode();
  MakeBuiltinClass<tWwwWindowPrototype>("web");
}

tWebServices& QtWebServices() { return WebLayer(); }
