// The main world object and the registration of its primitive library.
#include "world/prims/MainObj.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "core/errors/ErrorPrims.h"
#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/eval/LogoStack.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/processes/CriticalSections.h"
#include "core/processes/ThreadState.h"
#include "core/tables/Descriptors.h"
#include "core/tables/Locals.h"
#include "core/tables/NameTables.h"
#include "core/tables/ObjectCommands.h"
#include "core/tables/SaveText.h"
#include "core/values/LogoWord.h"
#include "world/prims/AddressPrims.h"
#include "world/prims/ClockPrims.h"
#include "world/prims/Colours.h"
#include "world/prims/FilePrims.h"
#include "world/prims/FlowPrims.h"
#include "world/prims/ProjectPrims.h"
#include "world/prims/PropPrims.h"
#include "world/prims/QueryPrims.h"
#include "world/prims/ValuePrims.h"

namespace {

uint32_t TickCount() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// --- keys whose routine is not built yet: erDoNotKnowHowTo naming the key, as for an
// unknown name, so the message shows it ---

[[noreturn]] void RaiseNotBuilt(void* keyRecord) {
  const tMainKey* key = static_cast<const tMainKey*>(keyRecord);
  std::vector<tNameCode> codes = MainKeyCodes(*key);
  throw eLogoException::CreateWord(erDoNotKnowHowTo,
                                   codes.empty() ? InternName(key->key) : codes.front());
}
tlogoobject* NotBuiltN(void* k, tLogoStack&, int32_t) { RaiseNotBuilt(k); }
tlogoobject* NotBuiltBF(void* k, tLogoStack&, int32_t, bool) { RaiseNotBuilt(k); }
tlogoobject* NotBuilt0(void* k) { RaiseNotBuilt(k); }
int32_t NotBuilt0i(void* k) { RaiseNotBuilt(k); }
bool NotBuilt0b(void* k) { RaiseNotBuilt(k); }
tlogoobject* NotBuilt1(void* k, tlogoobject*) { RaiseNotBuilt(k); }
bool NotBuilt1b(void* k, tlogoobject*) { RaiseNotBuilt(k); }
tlogoobject* NotBuilt2(void* k, tlogoobject*, tlogoobject*) { RaiseNotBuilt(k); }
tlogoobject* NotBuilt3(void* k, tlogoobject*, tlogoobject*, tlogoobject*) { RaiseNotBuilt(k); }

// --- the routines of the world that exist already ---

tMainLogoObject* World(void* w) { return static_cast<tMainLogoObject*>(w); }

tlogoobject* WorldCreate(void*) {
  if (tmultiobject* current = AsMultiObject(CurrentThreadState().currentObject))
    current->ReadCreationParams();
  return nullptr;
}
tlogoobject* WorldNothing(void*) { return nullptr; }
tlogoobject* WorldNew(void* w, tlogoobject* cls, tlogoobject* params) {
  World(w)->NewObject(cls, params);
  return nullptr;
}
tlogoobject* WorldNewSaved(void* w, tlogoobject* cls, tlogoobject* params) {
  World(w)->NewObjectFromSavedImages(cls, params);
  return nullptr;
}
tlogoobject* WorldNewClass(void* w, tlogoobject* cls, tlogoobject* name, tlogoobject* params) {
  World(w)->CreateChildQuiet(cls, name, params);
  return nullptr;
}
tlogoobject* WorldNewObject(void* w, tLogoStack& stack, int32_t count) {
  World(w)->NewObjectFromStack(stack, count);
  return nullptr;
}
tlogoobject* WorldEraseObject(void* w, tLogoStack& stack, int32_t count) {
  World(w)->EraseChildren(stack, count);
  return nullptr;
}
// eraseobject without the check of instances: the instances go with their class.
tlogoobject* WorldEraseComplete(void* w, tlogoobject* name) {
  if (!name) RaiseCode(erExpectWord);
  World(w)->EraseComplete(name->NameCode());
  return nullptr;
}

// A key registered to the not-built routine of its short form.
void RegisterNotBuilt(tLogoTab* tab, const tMainKey& key, const std::vector<tNameCode>& codes) {
  void* k = const_cast<tMainKey*>(&key);
  const std::string form = key.form;
  const int32_t n = form.empty() ? 0 : form.back() - '0';
  const uint8_t ft = key.funtype;
  for (tNameCode c : codes) {
    tTabDesc* d = nullptr;
    if (form.rfind("VF", 0) == 0)
      d = new tMainPasProcDescBF(c, ft, n, MakeRoutine<tRoutineBF>(&NotBuiltBF, k));
    else if (form[0] == 'V')
      d = new tMainPasProcDesc(c, ft, n, MakeRoutine<tRoutineN>(&NotBuiltN, k));
    else if (form == "P0" || form == "-")
      d = new tMainPasProcDesc0p(c, ft, MakeRoutine<tRoutine0p>(&NotBuilt0, k));
    else if (form == "P1")
      d = new tMainPasProcDesc1p(c, ft, MakeRoutine<tRoutine1p>(&NotBuilt1, k));
    else if (form == "P2")
      d = new tMainPasProcDesc2p(c, ft, MakeRoutine<tRoutine2p>(&NotBuilt2, k));
    else if (form == "P3")
      d = new tMainPasProcDesc3p(c, ft, MakeRoutine<tRoutine3p>(&NotBuilt3, k));
    else if (form == "B0")
      d = new tMainPasProcDesc0b(c, ft, MakeRoutine<tRoutine0b>(&NotBuilt0b, k));
    else if (form == "B1")
      d = new tMainPasProcDesc1b(c, ft, MakeRoutine<tRoutine1b>(&NotBuilt1b, k));
    else if (form == "I0")
      d = new tMainPasProcDesc0i(c, ft, MakeRoutine<tRoutine0i>(&NotBuilt0i, k));
    else if (form == "F1")
      d = new tMainPasProcDesc1pF(c, ft, MakeRoutine<tRoutine1p>(&NotBuilt1, k),
                                  MakeRoutine<tRoutine1p>(&NotBuilt1, k));
    else if (form == "F2")
      d = new tMainPasProcDesc2pF(c, ft, MakeRoutine<tRoutine2p>(&NotBuilt2, k),
                                  MakeRoutine<tRoutine2p>(&NotBuilt2, k));
    else
      d = new tMainPasProcDesc3pF(c, ft, MakeRoutine<tRoutine3p>(&NotBuilt3, k),
                                  MakeRoutine<tRoutine3p>(&NotBuilt3, k));
    tab->Replace(d);
  }
}

// A key answered by the receiving value's class.
bool RegisterDispatch(tLogoTab* tab, const tMainKey& key, const std::vector<tNameCode>& codes) {
  const std::string form = key.form;
  if (form.size() != 2) return false;
  const int32_t n = form[1] - '0';
  for (tNameCode c : codes) {
    switch (form[0]) {
      case 'E':
        tab->Replace(new tObjectProcEndDesc(c, key.funtype, 0, n));
        break;
      case '1':
        tab->Replace(new tObjectProc1Desc(c, key.funtype, 0, n));
        break;
      case 'N':
        tab->Replace(new tObjectProcNDesc(c, key.funtype, 0, n, 1));
        break;
      default:
        return false;
    }
  }
  return true;
}

// A routine of the world that exists; false when the key has none yet.
bool RegisterBuilt(tLogoTab* tab, tMainLogoObject* w, const std::string& k,
                   const std::vector<tNameCode>& codes) {
  void* o = w;
  for (tNameCode c : codes) {
    tTabDesc* d = nullptr;
    if (k == "output")
      d = new tOutput(c);
    else if (k == "stop")
      d = new tStop(c);
    else if (k == "create")
      d = new tMainPasProcDesc0p(c, etFun, MakeRoutine<tRoutine0p>(&WorldCreate, o));
    else if (k == "destroy" || k == "home")
      d = new tMainPasProcDesc0p(c, etFun, MakeRoutine<tRoutine0p>(&WorldNothing, o));
    else if (k == "new")
      d = new tMainPasProcDesc2p(c, etFun, MakeRoutine<tRoutine2p>(&WorldNew, o));
    else if (k == ".new.")
      d = new tMainPasProcDesc2p(c, etFun, MakeRoutine<tRoutine2p>(&WorldNewSaved, o));
    else if (k == "newclass")
      d = new tMainPasProcDesc3p(c, etFun, MakeRoutine<tRoutine3p>(&WorldNewClass, o));
    else if (k == "newobject")
      d = new tMainPasProcDesc(c, etFun, 1, MakeRoutine<tRoutineN>(&WorldNewObject, o));
    else if (k == "eraseobject")
      d = new tMainPasProcDesc(c, etFun, 1, MakeRoutine<tRoutineN>(&WorldEraseObject, o));
    else if (k == "erasecomplete")
      d = new tMainPasProcDesc1p(c, etFun, MakeRoutine<tRoutine1p>(&WorldEraseComplete, o));
    else
      return false;
    tab->Replace(d);
  }
  return true;
}

// A group of another unit registers several keys at once: it runs when its first key comes,
// and its other keys are skipped.
struct tGroup {
  void (*registerInto)(tLogoTab*, tMainLogoObject*);
  std::vector<bool> covered;  // per key
  bool done = false;
};

void ErrorGroup(tLogoTab* t, tMainLogoObject* w) { RegisterErrorPrimitives(t, w); }
void CriticalGroup(tLogoTab* t, tMainLogoObject* w) { RegisterCriticalPrimitives(t, w); }
void ValueGroup(tLogoTab* t, tMainLogoObject* w) { RegisterValuePrimitives(t, w); }
void FlowGroup(tLogoTab* t, tMainLogoObject* w) { RegisterFlowPrimitives(t, w); }
void FileGroup(tLogoTab* t, tMainLogoObject* w) { RegisterFilePrimitives(t, w); }
void AddressGroup(tLogoTab* t, tMainLogoObject* w) { RegisterAddressPrimitives(t, w); }
void QueryGroup(tLogoTab* t, tMainLogoObject* w) { RegisterQueryPrimitives(t, w); }
void ClockGroup(tLogoTab* t, tMainLogoObject* w) { RegisterClockPrimitives(t, w); }
void PropertyGroup(tLogoTab* t, tMainLogoObject* w) { RegisterPropertyPrimitives(t, w); }
void ColourGroup(tLogoTab* t, tMainLogoObject* w) { RegisterColourPrimitives(t, w); }
void ProjectGroup(tLogoTab* t, tMainLogoObject* w) { RegisterProjectPrimitives(t, w); }

std::vector<tGroup> Groups(tMainLogoObject* world, const std::vector<tMainKey>& keys,
                           const std::vector<std::vector<tNameCode>>& codes) {
  std::vector<tGroup> groups = {
      {&ErrorGroup, {}},   {&CriticalGroup, {}}, {&ValueGroup, {}},    {&FlowGroup, {}},
      {&FileGroup, {}},    {&AddressGroup, {}},  {&QueryGroup, {}},    {&ClockGroup, {}},
      {&PropertyGroup, {}}, {&ColourGroup, {}},  {&ProjectGroup, {}}};
  for (tGroup& g : groups) {
    std::unique_ptr<tLogoTab> scratch(new tLogoTab(world));
    g.registerInto(scratch.get(), world);
    g.covered.assign(keys.size(), false);
    for (size_t i = 0; i < keys.size(); ++i)
      g.covered[i] = !codes[i].empty() && scratch->Lookup(codes[i].front()) != nullptr;
  }
  return groups;
}

tLogoGlobalVarTab* gGlobalsBefore = nullptr;

}  // namespace

void RegisterMainPrimitives(tMainLogoObject* world) {
  tLogoTab* tab = world->table;
  const std::vector<tMainKey>& keys = MainKeys();
  std::vector<std::vector<tNameCode>> codes;
  codes.reserve(keys.size());
  for (const tMainKey& k : keys) codes.push_back(MainKeyCodes(k));
  std::vector<tGroup> groups = Groups(world, keys, codes);
  for (size_t i = 0; i < keys.size(); ++i) {
    bool inGroup = false;
    for (tGroup& g : groups) {
      if (!g.covered[i]) continue;
      inGroup = true;
      if (!g.done) g.registerInto(tab, world);
      g.done = true;
    }
    if (inGroup) continue;
    if (RegisterDispatch(tab, keys[i], codes[i])) continue;
    if (RegisterBuilt(tab, world, keys[i].key, codes[i])) continue;
    RegisterNotBuilt(tab, keys[i], codes[i]);
  }
}

void tMainLogoObject::Create(tLogoStack& stack, const std::string& aName, int32_t n) {
  tWorldStandIn::Create(stack, aName, n);
  saveImages = nullptr;
  saveImageRefs = nullptr;
  savingToClipboardOrStream = 0;
  outputStream = nullptr;
  inputStream = nullptr;
  timers.assign(1, timerdesc{"0", TickCount()});
  saveOptions = 12;
  loadProjectOptions = 3;
}

void tMainLogoObject::InitTable() {
  // The stand-in's table: the container's, the globals, "@childdestination" and the name
  // variables; the library then replaces its few entries.
  tWorldStandIn::InitTable();
  RegisterMainPrimitives(this);
}

void tMainLogoObject::Teardown(tErrorKeeper& errors) {
  // Collected text still reaches the clipboard; the lists' values go with the world.
  CloseWorldStreams(this);
  ClearPropertyLists(this);
  tlogoobject* images = loadImages;
  loadImages = nullptr;
  tlogoobject::Release(images);
  tWorldStandIn::Teardown(errors);
}

namespace {

// A procedure's text as the lines of a definition statement: the title at the start of its
// line, no empty lines (they would mean nothing inside a definition), then one empty line.
void WriteDefinition(TStream& stream, const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '\n';
    if (c == '\r' || c == '\n' || c == static_cast<char>(kLineBreakChar)) {
      if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (lines.empty()) return;
  lines[0].erase(0, lines[0].find_first_not_of(" \t"));
  for (const std::string& l : lines) WriteLine(stream, 0, l);
  WriteLine(stream, 0, std::string());
}

}  // namespace

void tMainLogoObject::SaveToStream(TStream& stream, int32_t level) {
  tWorldStandIn::SaveToStream(stream, level);
  if (table) {
    table->ForEachEntry([&](tTabDesc* e) {
      if (!e->isProc || !static_cast<tProcDesc*>(e)->IsUserProc()) return;
      if (e->flags & (kDoNotSavePerm | kDoNotSaveNow)) return;
      const std::string name = GetCodeName(e->code);
      if (name.empty() || name[0] == '@') return;
      WriteDefinition(stream, e->GetText());
    });
  }
  if (globalVars) globalVars->SaveAll(stream, level, kSaveGlobals);
}

tMainLogoObject* CreateMainObject() {
  ThreadState& state = CurrentThreadState();
  if (!state.valueStack) RaiseCode(erUnexpected);
  const std::string name = GetCodeName(MainClassCode());
  tMainLogoObject* world = CreateObjectOf<tMainLogoObject>(*state.valueStack, name, -1);
  SetRef(gMainObject, world);
  gGlobalsBefore = gGlobalVarTab;
  gGlobalVarTab = world->globalVars;
  gSaveWorld = world;
  return world;
}

void DestroyMainObject() {
  tLogoGlobalVarTab* before = gGlobalsBefore;
  gGlobalsBefore = nullptr;
  DestroyWorldStandIn();
  gGlobalVarTab = before;
}

void SetMainVar(const std::string& key, tlogoobject* value) {
  if (!gMainObject) return;
  gMainObject->DefineVar(InternName(GetDictWord("name", key)), value);
}

tlogoobject* GetMainVar(const std::string& key) {
  if (!gMainObject) return nullptr;
  return gMainObject->GetVarOrNil(InternName(GetDictWord("name", key)));
}

std::string GetMainVarText(const std::string& key) {
  tlogoobject* v = GetMainVar(key);
  return v ? v->DisplayText(true) : std::string();
}
