// Writing the world as project text: the header, the save options, the objects in creation
// order, their links, the property lists and selected global variables, in one container.
#include <algorithm>
#include <ctime>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/processes/ThreadState.h"
#include "core/services/ClipboardService.h"
#include "core/tables/NameTables.h"
#include "core/tables/SaveText.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "world/objects/Container.h"
#include "world/prims/Environment.h"
#include "world/prims/MainObj.h"
#include "world/prims/PropPrims.h"
#include "world/project/Project.h"
#include "world/project/ProjectLgf.h"
#include "world/project/Startup.h"


namespace {

const char* const kSaveOptionKeys[] = {"backup", "readonly", "pagebg",
                                       "panebg", "extraimg", "startup"};

std::string TwoDigits(int v) {
  std::string s = IntToText(v);
  return s.size() < 2 ? "0" + s : s;
}

std::string Lowered(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// The image numbering and the marks of one save. The marks are clear outside saves: the scope
// collects the objects it marks and clears them at its end whatever happens, so a save costs
// what it saves, not what the world holds.
struct tSaveScope {
  tMainLogoObject* world;
  std::vector<tmultiobject*> marked;
  std::vector<tmultiobject*>* outer;
  explicit tSaveScope(tMainLogoObject* w) : world(w), outer(ObjectModel().markedForSave) {
    SetRef(world->saveImages, static_cast<tlogoobject*>(new tLogoList()));
    ObjectModel().markedForSave = &marked;
  }
  ~tSaveScope() {
    for (tmultiobject* o : marked) {
      o->saveMark = false;
      o->saveNumber = 0;
    }
    ObjectModel().markedForSave = outer;
    tlogoobject* images = world->saveImages;
    world->saveImages = nullptr;
    tlogoobject::Release(images);
    tlogoobject* refs = world->saveImageRefs;
    world->saveImageRefs = nullptr;
    tlogoobject::Release(refs);
    world->savingToClipboardOrStream = 0;
  }
};

void SetSavePicture(const char* classKey, bool on) {
  tcontainerobject* world = dynamic_cast<tcontainerobject*>(ObjectModel().mainObject);
  if (!world) return;
  tmultiobject* cls = world->LookupChild(InternName(GetDictWord("class", classKey)));
  if (cls) cls->DefineVar(InternName(GetDictWord("name", "savePicture")), tLogoBool::Create(on));
}

// Marks what is saved, each object once into marked; answers the names of the selected global
// variables.
std::vector<std::string> MarkSelection(tlogoobject* what, std::vector<tmultiobject*>& marked) {
  std::vector<std::string> variables;
  if (!what || (what->IsList() && what->IsEmpty())) {
    tmultiobject* current = AsMultiObject(CurrentThreadState().currentObject);
    if (!current) current = ObjectModel().mainObject;
    current->FindObject(MainClassCode())->MarkForSave();
    return variables;
  }
  if (tLogoList* list = tLogoList::Cast(what)) {
    for (tLogoList* c = list; c && c->first; c = c->rest) {
      if (!c->first->IsWord()) RaiseValue(erExpectWord, c->first);
      const std::string word = c->first->AsText();
      if (!word.empty() && word[0] == ':')
        variables.push_back(word.substr(1));
      else
        ResolvePath(word)->MarkForSave();
    }
  } else {
    ResolvePathValue(what)->MarkForSave();
  }
  // Objects placed in a marked object go with it: a placed object is among its place's
  // dependents, and what each mark adds is looked at in turn.
  for (size_t i = 0; i < marked.size(); ++i) {
    tmultiobject* at = marked[i];
    for (tlogoobject* d : at->dependents.Items()) {
      tmultiobject* o = AsMultiObject(d);
      if (o && !o->saveMark && o->place == at && IsSavedObject(o)) o->MarkForSave();
    }
  }
  return variables;
}

std::string HeaderLine(const std::string& language, const std::string& path) {
  std::string line = "; ";
  if (!language.empty()) line += "language: \"" + language + "\" ";
  line += "name: \"" + path + "\"  ";
  line += "version: \"" + GetProgramVersion() + "\"  ";
  line += "date: " + ProjectDateText();
  return line;
}

// The project text: header, save options, objects, the main window, links, property lists and
// selected globals.
void WriteProjectText(tMainLogoObject* world, TStream& stream, const std::string& language,
                      const std::string& path, tlogoobject* what, bool writeOptions,
                      uint8_t options, std::vector<tmultiobject*>& marked) {
  const std::vector<std::string> variables = MarkSelection(what, marked);
  // What is saved, in creation order.
  std::vector<tmultiobject*> saved = marked;
  std::sort(saved.begin(), saved.end(), [](const tmultiobject* a, const tmultiobject* b) {
    return a->creationSerial < b->creationSerial;
  });
  tmultiobject* mainWindow = LivingMainWindow(world);
  int32_t number = 0;
  for (tmultiobject* o : saved)
    if (o != world && o != mainWindow) o->saveNumber = ++number;
  // The header line and the save options.
  WriteLine(stream, 0, HeaderLine(language, path));
  WriteLine(stream, 0, std::string());
  if (writeOptions) {
    tRefHolder list(SaveOptionsList(options));
    WriteLine(stream, 0, GetDictName(".setsaveoptions") + " " + list.get()->DisplayText(true));
    WriteLine(stream, 0, std::string());
  }
  // The objects in creation order, the main window left for after them; an empty line where
  // the world stands in that order, saved or not.
  bool worldPassed = false;
  for (tmultiobject* o : saved) {
    if (!worldPassed && o->creationSerial > world->creationSerial) {
      WriteLine(stream, 0, std::string());
      worldPassed = true;
    }
    if (o != mainWindow || o == world) o->SaveToStream(stream, 0);
    if (o == world) {
      WriteLine(stream, 0, std::string());
      worldPassed = true;
    }
  }
  if (!worldPassed && world->lifeState == tmultiobject::lsLiving) WriteLine(stream, 0, std::string());
  if (mainWindow != world && mainWindow->saveMark) mainWindow->SaveToStream(stream, 0);
  // Links once every object exists: behaviours, tell lists, stacking order.
  for (tmultiobject* o : saved)
    if (o != mainWindow) o->SaveLinks(stream, 0);
  SavePropertyLists(world, stream);
  // Global variables named in the selection, when the world itself is not saved.
  if (!variables.empty() && !world->saveMark && world->globalVars) {
    for (const std::string& v : variables)
      world->globalVars->Find(InternName(v))->SaveToStream(stream, 0, kSaveGlobals);
  }
}

}  // namespace

std::string ProjectDateText() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return TwoDigits(t.tm_mday) + "." + TwoDigits(t.tm_mon + 1) + "." + IntToText(t.tm_year + 1900) +
         " " + TwoDigits(t.tm_hour) + ":" + TwoDigits(t.tm_min) + ":" + TwoDigits(t.tm_sec);
}

tlogoobject* SaveOptionsList(uint8_t options) {
  tLogoStack stack(8);
  int32_t n = 0;
  for (int i = 0; i < 5; ++i) {
    if (!(options & (1 << i))) continue;
    stack.Push(tLogoString::Create(GetDictWord("param", kSaveOptionKeys[i])));
    ++n;
  }
  return tLogoList::CreateFromStack(stack, n);
}

uint8_t ParseSaveOptions(tlogoobject* list) {
  tLogoList* l = tLogoList::Cast(list);
  if (!l) RaiseValue(erExpectList, list);
  uint8_t bits = 0;
  for (tLogoList* c = l; c && c->first; c = c->rest) {
    const std::string word = c->first->IsWord() ? c->first->AsText() : std::string();
    const int32_t k = c->first->IsWord() ? FindParamWord(word, kSaveOptionKeys, 5) : -1;
    if (k < 0) RaiseValue(erBadValue, c->first);
    if (k < 5) bits |= uint8_t(1 << k);
  }
  return bits;
}

bool IsSavedObject(tmultiobject* object) {
  auto* control = dynamic_cast<tControlObject*>(object);
  if (!control || !control->registeredContainer) return true;
  tLogoVarDesc* entry = control->registeredContainer->LookupChildEntry(InternName(object->name));
  return !(entry && (entry->flags & (kDoNotSavePerm | kDoNotSaveNow)));
}

std::string ProjectText(tMainLogoObject* world, tlogoobject* what, bool writeOptions) {
  tSaveScope scope(world);
  tStringStream stream;
  WriteProjectText(world, stream, Lowered(GetCurrentLanguage()), std::string(), what, writeOptions,
                   world->saveOptions, scope.marked);
  return stream.data;
}

void SaveProject(tMainLogoObject* world, tlogoobject* target, tlogoobject* what, TStream* stream,
                 bool writeOptions, bool record, bool clipboardOrStream) {
  // An empty target list saves nothing.
  if (!stream && target && target->IsList() && target->IsEmpty()) return;
  // The target is checked before anything changes.
  uint8_t options = world->saveOptions;
  std::string path;
  if (!stream) {
    tlogoobject* name = target;
    tLogoList* list = tLogoList::Cast(target);
    if (list && list->first && list->rest && list->rest->first && list->rest->first->IsList() &&
        !(list->rest->rest && list->rest->rest->first)) {
      options = ParseSaveOptions(list->rest->first);
      name = list->first;
    }
    const std::string text = !name            ? std::string()
                             : name->IsWord() ? name->AsText()
                                              : name->DisplayText(false);
    if (!Environment().pathsReady) InitFileKinds();
    path = ResolveFileName(fkProject, text, 0);
    if (!IsClipboardName(path)) RaiseNoSave();
  }
  const std::string language = Lowered(GetCurrentLanguage());
  tSaveScope scope(world);
  world->savingToClipboardOrStream = stream ? (clipboardOrStream ? 1 : 0) : 1;
  // Which backgrounds go with the project, and the folder it is recorded under.
  SetSavePicture("Pane", (options & kSavePaneBg) != 0);
  SetSavePicture("Page", (options & kSavePageBg) != 0);
  if (record && writeOptions)
    Environment().projectDir = stream || IsClipboardName(path) ? std::string() : path;
  tStringStream text;
  WriteProjectText(world, text, language, path, what, writeOptions, options, scope.marked);
  // The text in its container, followed by the saved images.
  tStringStream container;
  container.data = WriteProjectContainer(text.data, language, {});
  container.Seek(0, kSeekEnd);
  for (tLogoList* c = tLogoList::Cast(world->saveImages); c && c->first; c = c->rest)
    c->first->SaveToStream(container, 0);
  if (stream) {
    const int32_t n = int32_t(container.data.size());
    if (stream->Write(container.data.data(), n) != n)
      throw EStreamError("The project could not be written");
  } else {
    ClipboardService().SetFormats({{kClipFormatImages, container.data}});
  }
}
