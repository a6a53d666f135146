/*
 * Turns a command name into a finished command line by showing a dialog for its inputs.
 * ChooseInputs and ChooseInputsOnStack search the registry for the name and fall back to a generic
 * dialog for one or two inputs. Preset values travel on the Logo stack: getters push them, or the
 * caller has them there already, and the chooser reads them before its form is made. PickCommand
 * loops a list of commands around the same path. The registry and its registration procedures live
 * in ControlsLayer, and InitChoosers fills the registry anew by clearing it and running those
 * procedures.
 */
#include "controls/Choosers.h"

#include <cctype>
#include <exception>

#include "controls/ChooserForms.h"
#include "controls/ControlsLayer.h"
#include "core/errors/Errors.h"
#include "core/eval/Evaluator.h"
#include "core/eval/LogoProc.h"
#include "core/eval/LogoStack.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/processes/GuiCall.h"
#include "core/processes/ThreadState.h"
#include "core/tables/Descriptors.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "platform/ModalDialogDriver.h"
#include "world/objects/Container.h"
#include "world/objects/MultiObj.h"
#include "world/prims/LogoFont.h"
#include "world/prims/OptionPrims.h"
#include "world/services/WindowServices.h"

// ------------------------------------------------------------------ chooser objects

tchooserprim::~tchooserprim() = default;

// The base ignores given inputs, so a chooser class that cannot be preset need not override this.
void tchooserprim::TakeInputs(tLogoStack&, int32_t) {}

// Without a form the run counts as cancelled, and RunChooser then empties the text without asking
// for a result.
int32_t tchooserprim::Run() { return form_ ? form_->ShowModal() : kChooserCancelled; }

void tchooserprim::FreeForm() { form_.reset(); }

// The raw code stays in raw_ because GetResultText tests it later. A code outside the three
// handled here, such as the initial 2, counts as cancelled.
int32_t tfunctionchooser::Run() {
  raw_ = Choose();
  if (raw_ == 1 || raw_ == 113) return kChooserWriteIt;
  if (raw_ == 107) return kChooserDoIt;
  return kChooserCancelled;
}

// ------------------------------------------------------------------ the registry

namespace {

std::vector<void (*)()>& Registrations() { return ControlsLayer().chooserRegistrations; }

// The middle dot twice: the format's command word is the name the chooser was found under.
const std::string kFoundName = "\xB7\xB7";

}  // namespace

// Only the first %s is replaced, and a format without one is returned whole, without the result
// text. With "setpencolour %s" and "[255 0 0]", at is 13 and the answer is "setpencolour [255 0
// 0]".
std::string tchooserdesc::FormatCommand(const std::string& resultText) const {
  const size_t at = format.find("%s");
  if (at == std::string::npos) return format;
  return format.substr(0, at) + resultText + format.substr(at + 2);
}

// A procedure already listed is not added again. InitChoosers repeats its calls on each run, and a
// second copy would enter the same choosers twice.
void tchlist::AddChooserInit(void (*registration)()) {
  for (auto r : Registrations())
    if (r == registration) return;
  Registrations().push_back(registration);
}

// With limits of 1 and 1, ChooseInputsOnStack takes exactly one given input, while RunChooser
// still opens the dialog without a preset when the getter gave nothing.
void tchlist::AddChooser(const std::string& names, const std::string& getter,
                         const std::string& format, const tChooserClass& cls, int32_t arity) {
  AddChooserDesc(names, getter, "", format, cls, 1, 1, arity);
}

// A getter's value counts as an input too, so with a maximum of 0 RunChooser goes on only if the
// getter is empty or yields nil.
void tchlist::AddChooserWithoutInputs(const std::string& names, const std::string& getter,
                                      const std::string& format, const tChooserClass& cls,
                                      int32_t arity) {
  AddChooserDesc(names, getter, "", format, cls, 0, 0, arity);
}

// Adds one entry per synonym, all sharing getters, class and limits. The address of cls is kept,
// so the class record must outlive the registry.
void tchlist::AddChooserDesc(const std::string& names, const std::string& getter1,
                             const std::string& getter2, const std::string& format,
                             const tChooserClass& cls, int32_t minimum, int32_t maximum,
                             int32_t arity) {
  tchooserdesc d;
  d.getter1 = getter1.empty() ? "" : GetDictName(getter1);
  d.getter2 = getter2.empty() ? "" : GetDictName(getter2);
  d.cls = &cls;
  d.minimum = minimum;
  d.maximum = maximum;
  d.arity = arity;
  std::string rest = format;
  std::string prefix;
  // The bracket is set aside so that the first word can be looked up by itself; it is put back in
  // front of the name below.
  if (!rest.empty() && rest[0] == '(') {
    prefix = "(";
    rest.erase(0, 1);
  }
  // The tail keeps its leading blank. For the two dots followed by " %s", first is the dots and
  // tail is " %s", so a synonym abc gets the format "abc %s". Without a blank, first takes the
  // whole rest.
  const size_t blank = rest.find(' ');
  const std::string first = rest.substr(0, blank);
  const std::string tail = blank == std::string::npos ? "" : rest.substr(blank);
  const bool byName = first == kFoundName;
  const std::string fixed = byName ? "" : GetDictName(first) + tail;
  for (const std::string& synonym : GetNameSynonyms(names)) {
    d.name = synonym;
    d.nameCode = InternName(synonym);
    d.format = prefix + (byName ? synonym + tail : fixed);
    items_.push_back(d);
  }
}

tchlist& ChooserList() { return *ControlsLayer().choosers; }

// Clearing comes before registering, so a run after a language change replaces the translated
// names instead of adding to them. The order of the registrations decides which entry is found
// first if two share a name.
void InitChoosers() {
  tchlist::AddChooserInit(&RegisterColourChoosers);
  tchlist::AddChooserInit(&RegisterPenChoosers);
  tchlist::AddChooserInit(&RegisterFontChoosers);
  tchlist::AddChooserInit(&RegisterAngleChoosers);
  tchlist::AddChooserInit(&RegisterPositionChoosers);
  tchlist::AddChooserInit(&RegisterVoiceChooser);
  tchlist::AddChooserInit(&RegisterPlayChooser);
  ChooserList().Clear();
  for (auto registration : Registrations()) registration();
}

// ------------------------------------------------------------------ getters

tlogoobject* EvalGetterText(const std::string& text) {
  if (text.empty()) return nullptr;
  tLogoStack* stack = CurrentThreadState().valueStack;
  if (!stack) return nullptr;
  // Noted before the evaluation, so that whatever a failed one leaves on the stack can be dropped.
  const int32_t height = stack->count;
  tlogoobject* value = nullptr;
  try {
    tRefHolder word(NewLogoString(text));
    // The reference is taken before word is released and the stack is cut back, so the value
    // outlives both.
    value = tlogoobject::AddRef(EvalCode(word.get()->Compile(kCompileLine)));
  } catch (const eTerminateException&) {
    // A stop request is no getter's failure.
    stack->DropTo(height);
    throw;
  } catch (const eLogoException&) {
    value = nullptr;
  } catch (const eOutputException&) {
    value = nullptr;
  }
  stack->DropTo(height);
  return value;  // one reference, the caller's
}

// ------------------------------------------------------------------ running a chooser

namespace {

tmultiobject* CurrentMultiObject() { return AsMultiObject(CurrentThreadState().currentObject); }

// The first object of the ask list, else the current object.
tmultiobject* AddressedObject() {
  const ThreadState& state = CurrentThreadState();
  // Only the first entry is looked at. If it is no multi-object, the current object is used, not
  // the next entry.
  if (state.askList && state.askList->count > 0) {
    if (tmultiobject* o = AsMultiObject((*state.askList)[0])) return o;
  }
  return CurrentMultiObject();
}

// An object without a place, or a place whose params raise a Logo error, counts as having no page.
tLogoGrObject* PageParamsOf(tmultiobject* object) {
  if (!object || !object->place) return nullptr;
  try {
    return ChildDestinationParams(object->place);
  } catch (const eLogoException&) {
    return nullptr;
  }
}

int32_t RunChooser(const tchooserdesc& desc, std::string& text, bool doIt, bool writeIt,
                   tLogoStack* stack, int32_t count) {
  // A count of 0 passes whatever the minimum, so getters that yield nothing still lead to a
  // dialog. With limits of 1 and 1, a count of 2 answers kChooserNone.
  if (count > 0 && (count > desc.maximum || count < desc.minimum)) return kChooserNone;
  tChooserRun run;
  run.name = desc.nameCode;
  run.doIt = doIt;
  run.writeIt = writeIt;
  // Off a process thread both object and page stay null, so a chooser's MakeForm has to accept
  // null in either.
  run.object = OnProcessThread() ? AddressedObject() : nullptr;
  run.page = PageParamsOf(run.object);
  // Off a page: the main window's current page.
  if (!run.page && OnProcessThread()) {
    if (tmultiobject* page = WindowServices().CurrentPage()) {
      try {
        run.page = ChildDestinationParams(page);
      } catch (const eLogoException&) {
        run.page = nullptr;
      }
    }
  }
  // This stands outside the try block: once it has returned, afterChoose runs on the normal and on
  // the failing way out, but if it raises itself, afterChoose is not called.
  if (desc.cls->beforeChoose) desc.cls->beforeChoose();
  int32_t code = kChooserCancelled;
  try {
    std::unique_ptr<tchooserprim> chooser = desc.cls->make();
    if (stack && count > 0) chooser->TakeInputs(*stack, count);
    CallInGuiThread([&] {
      try {
        chooser->MakeForm(run);
        code = chooser->Run();
        // The result is read while the form still exists, since a chooser may take it from the
        // form's fields.
        text = code == kChooserCancelled ? "" : desc.FormatCommand(chooser->GetResultText());
      } catch (...) {
        chooser->FreeForm();
        throw;
      }
      // The form goes first and the chooser after it, both still on the GUI thread, so the calling
      // thread is not left to destroy widgets.
      chooser->FreeForm();
      chooser.reset();
    });
  } catch (...) {
    if (desc.cls->afterChoose) desc.cls->afterChoose();
    throw;
  }
  if (desc.cls->afterChoose) desc.cls->afterChoose();
  return code;
}

// The getters' values are pushed on the process's stack; a trailing nil is dropped.
int32_t RunChooserWithGetters(const tchooserdesc& desc, std::string& text, bool doIt,
                              bool writeIt) {
  tLogoStack* stack = OnProcessThread() ? CurrentThreadState().valueStack : nullptr;
  // With no process stack the getters cannot be evaluated, so the dialog opens without presets.
  if (!stack) return RunChooser(desc, text, doIt, writeIt, nullptr, 0);
  tlogoobject* first = EvalGetterText(desc.getter1);
  tlogoobject* second = nullptr;
  try {
    second = EvalGetterText(desc.getter2);
  } catch (...) {
    // The first value is not on the stack yet, so cutting the stack back in EvalGetterText does
    // not release it.
    tlogoobject::Release(first);
    throw;
  }
  // A nil first value with a real second still counts as 2, which keeps the second in its place:
  // nil and 5 are both pushed, and 5 is on top.
  int32_t count = second ? 2 : first ? 1 : 0;
  if (count >= 1) stack->PushTaken(first);
  if (count == 2) stack->PushTaken(second);
  if (count == 0) tlogoobject::Release(first);
  // The destructor drops the pushed values on a raise as well as on a normal return. TakeInputs
  // must therefore read them without popping.
  struct tDrop {
    tLogoStack* stack;
    int32_t n;
    ~tDrop() { stack->DropN(n); }
  } drop{stack, count};
  return RunChooser(desc, text, doIt, writeIt, stack, count);
}

bool SameName(const std::string& a, const std::string& b) { return gCompareNames(a, b) == 0; }

// The default chooser for a procedure of one or two inputs; 23 for anything else.
int32_t RunDefaultChooser(const std::string& name, std::string& text, bool doIt, bool writeIt) {
  tmultiobject* object = CurrentMultiObject();
  if (!object) return kChooserNone;
  const tNameCode code = FindNameCode(name);
  if (!code) return kChooserNone;
  tProcDesc* proc = nullptr;
  try {
    int32_t level = 0;
    proc = object->LookupProc(code, level);
    // A command of the addressed objects (forward for the turtles told).
    tmultiobject* addressed = AddressedObject();
    // The current object wins; the addressed one is searched only if it is a different object and
    // the first search found nothing.
    if (!proc && addressed && addressed != object) proc = addressed->LookupProc(code, level);
  } catch (const eLogoException&) {
    return kChooserNone;
  }
  if (!proc || proc->defpar < 1 || proc->defpar > 2) return kChooserNone;
  tDefaultChSetup setup;
  setup.caption = name;
  setup.inputs = proc->defpar;
  setup.doIt = doIt;
  setup.writeIt = writeIt;
  // Labels come from the parameter names of a user procedure. For other procedures the list stays
  // empty, and the cast is valid only behind this test.
  if (proc->IsUserProc()) {
    const auto* user = static_cast<const tLogoProcDesc*>(proc);
    for (size_t i = 0; i < user->params.size() && i < 2; ++i)
      setup.labels.push_back(GetCodeName(user->params[i]));
  }
  int32_t result = kChooserCancelled;
  std::string answer;
  CallInGuiThread([&] { result = RunDefaultChForm(setup, answer); });
  text = result == kChooserCancelled ? "" : name + " " + answer;
  return result;
}

}  // namespace

// The first entry with the name decides, unless its class is barred from the GUI thread; then the
// search goes on. An accept code of 1 leaves the loop for the default dialog.
int32_t ChooseInputs(const std::string& given, std::string& text, bool doIt, bool writeIt) {
  const std::string name = ResolveDotReference(given);
  const bool gui = !OnProcessThread();
  for (const tchooserdesc& desc : ChooserList().Items()) {
    if (!SameName(desc.name, name)) continue;
    if (gui && !desc.cls->canRunInMainThread) continue;
    const int32_t accept = desc.cls->accept ? desc.cls->accept() : 0;
    if (accept == 1) break;
    if (accept == 2) return kChooserCancelled;
    return RunChooserWithGetters(desc, text, doIt, writeIt);
  }
  return RunDefaultChooser(name, text, doIt, writeIt);
}

// Unlike ChooseInputs, this raises on a wrong number of inputs, and does so before accept is
// asked. Nothing here drops the inputs from the stack, and the default dialog is not given them.
int32_t ChooseInputsOnStack(const std::string& given, std::string& text, tLogoStack& stack,
                            int32_t count, bool doIt, bool writeIt) {
  const std::string name = ResolveDotReference(given);
  for (const tchooserdesc& desc : ChooserList().Items()) {
    if (!SameName(desc.name, name)) continue;
    if (count > desc.maximum) RaiseCode(erTooManyInputs);
    if (count < desc.minimum) RaiseCode(erNotEnoughInputs);
    const int32_t accept = desc.cls->accept ? desc.cls->accept() : 0;
    if (accept == 1) break;
    if (accept == 2) return kChooserCancelled;
    return RunChooser(desc, text, doIt, writeIt, &stack, count);
  }
  return RunDefaultChooser(name, text, doIt, writeIt);
}

namespace {

// The rows the world keeps (its own, or the defaults in the current language) and its font.
tPickerSetup PickerSetup() {
  tPickerSetup setup;
  setup.rows = PickerRows();
  const std::string font = PickerFont();
  if (font.empty()) return setup;
  try {
    tRefHolder list(tLogoList::CreateFromText(font, false));
    const LogoFontRec rec = FontFromValue(list.get(), DefaultFontRec());
    // Set only after the conversion succeeded, so a raise leaves the flag and the font fields as
    // they were.
    setup.haveFont = true;
    setup.face = rec.face;
    setup.size = rec.size;
    setup.style = rec.style;
  } catch (const eLogoException&) {
    // A font the world took but that reads as none leaves the list's own.
  }
  return setup;
}

}  // namespace

// Alternates picker and chooser until one of them yields a text or the picker itself is cancelled.
// The setup is read again in each round, on the calling thread.
int32_t PickCommand(std::string& text, bool doIt, bool writeIt) {
  for (;;) {
    std::string picked;
    int32_t code = kChooserCancelled;
    const tPickerSetup setup = PickerSetup();
    CallInGuiThread([&] { code = RunPicker(setup, picked); });
    if (code == kChooserCancelled) return kChooserCancelled;
    // Write it in the picker: the bare name.
    if (code == kChooserWriteIt) {
      text = picked;
      return kChooserWriteIt;
    }
    std::string composed;
    const int32_t inner = ChooseInputs(picked, composed, doIt, writeIt);
    if (inner == kChooserDoIt) {
      text = composed;
      return kChooserDoIt;
    }
    if (inner == kChooserWriteIt) {
      text = composed;
      return kChooserWriteIt;
    }
    // A command without a dialog is written by its bare name, even though the picker was not left
    // with write it.
    if (inner == kChooserNone) {
      text = picked;
      return kChooserWriteIt;
    }
    // Cancelled: the picker again.
  }
}

// ------------------------------------------------------------------ typed inputs

namespace {

// The backslash is not in the set, because EscapeFrom treats it as the start of a pair.
bool InEscapeSet(char c) {
  switch (c) {
    case '\0': case '\r': case ' ': case '"': case '(': case ')': case '*': case '+':
    case '-': case '/': case ';': case '<': case '=': case '>': case '[': case ']':
      return true;
    default:
      return false;
  }
}

// Every open bracket closed after it and never a close before its open; escaped pairs skipped.
bool Nested(const std::string& t, char open, char close) {
  // Only one kind of bracket is counted. [a [b]] runs through 1, 2, 1, 0 and passes, while a] [b
  // falls to -1 and fails at once.
  int depth = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\\') {
      ++i;
      continue;
    }
    if (t[i] == open) ++depth;
    if (t[i] == close && --depth < 0) return false;
  }
  return depth == 0;
}

// A backslash before every character of the escape set from position from on; pairs kept.
std::string EscapeFrom(const std::string& t, size_t from) {
  std::string out = t.substr(0, from);
  for (size_t i = from; i < t.size(); ++i) {
    if (t[i] == '\\') {
      out += t[i];
      if (i + 1 < t.size()) out += t[++i];
      continue;
    }
    if (InEscapeSet(t[i])) out += '\\';
    out += t[i];
  }
  return out;
}

// A blank in first place does not count, so text with only that blank becomes a quoted word and
// not a list.
bool HasPlainBlankAfterFirst(const std::string& t) {
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\\') {
      ++i;
      continue;
    }
    if (i > 0 && t[i] == ' ') return true;
  }
  return false;
}

}  // namespace

// The order of the tests matters: the blank test precedes the digit test, so 12 34 becomes [12 34]
// while 12 stays 12. The text red becomes "red, two words becomes [two words], and two words]
// gives an empty string because its bracket was not opened.
std::string QuoteChooserInput(const std::string& text) {
  if (text.empty()) return text;
  if (text[0] == '[') return Nested(text, '[', ']') ? text : "";
  if (text[0] == '(') return Nested(text, '(', ')') ? text : "";
  if (text[0] == ':' && text.size() > 1) return EscapeFrom(text, 1);
  if (text[0] != '"' && HasPlainBlankAfterFirst(text))
    return Nested(text, '[', ']') ? "[" + text + "]" : "";
  if (std::isdigit(static_cast<unsigned char>(text[0]))) return text;
  std::string t = text[0] == '"' ? text : "\"" + text;
  if (t.size() == 1) return t;
  // A pair right after the quote is left whole to EscapeFrom. Taken as a plain second character,
  // its backslash would be parted from the character it protects, which would then be escaped
  // again.
  if (t[1] == '\\') return EscapeFrom(t, 1);
  std::string out = t.substr(0, 1);
  const char second = t[1];
  // Right after the quote only a blank or a square bracket gets a backslash, so -5 gives "-5,
  // while a-b gives "a\-b.
  if (second == ' ' || second == '[' || second == ']') out += '\\';
  out += second;
  return out + EscapeFrom(t.substr(2), 0);
}
