// The main world object and the registration of its primitive library.
#include "world/prims/MainObj.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/prims/ErrorPrims.h"
#include "core/processes/CriticalSections.h"
#include "core/processes/ThreadState.h"
#include "core/tables/Descriptors.h"
#include "core/tables/Locals.h"
#include "core/tables/NameTables.h"
#include "core/tables/ObjectCommands.h"
#include "core/tables/PrimTables.h"
#include "core/tables/SaveText.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "world/prims/AddressPrims.h"
#include "world/prims/ChooserPrims.h"
#include "world/prims/ClockPrims.h"
#include "world/prims/Colours.h"
#include "world/prims/FilePrims.h"
#include "world/prims/FlowPrims.h"
#include "world/prims/KeyPrims.h"
#include "world/prims/MediaPrims.h"
#include "world/prims/OptionPrims.h"
#include "world/prims/ProjectPrims.h"
#include "world/prims/PropPrims.h"
#include "world/prims/QueryPrims.h"
#include "world/prims/SystemPrims.h"
#include "world/prims/ValuePrims.h"

namespace {

// The count wraps after about 49.7 days, so an elapsed time must be the unsigned 32-bit difference
// of two ticks, which stays right across one wrap.
uint32_t TickCount() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// --- the world's own routines (the container's procedures take the world as their container) ---

tlogoobject* WorldNothing(void*) { return nullptr; }

// Place in the world's registration order, key, shape; the routines run on the world.
const tPrimEntry kWorldPrims[] = {
    {112, "output", Control<tOutput, 1>},
    {113, "stop", Control<tStop, 0>},
    {145, "destroy", Fixed<&WorldNothing>},
    {223, "home", Fixed<&WorldNothing>},
    {243, "newobject", Varying<&ContainerNewObject, 1>},
    {244, "new", Fixed<&ContainerNew>},
    {245, "newclass", Fixed<&ContainerNewClass>},
    {246, "eraseobject", Varying<&ContainerEraseObject, 1>},
    {247, "erasecomplete", Fixed<&ContainerEraseComplete>},
    {320, ".new.", Fixed<&ContainerNewSavedImages>},
};

void RegisterWorldPrimitives(tPrimRegistrar& registrar) { registrar.Add(kWorldPrims); }

// The units of the world's library; where their keys go comes from the places of their rows.
constexpr tPrimUnit kWorldUnits[] = {
    &RegisterWorldPrimitives,  &RegisterValueClassKeys,
    &RegisterErrorPrimitives,  &RegisterCriticalPrimitives, &RegisterValuePrimitives,
    &RegisterFlowPrimitives,   &RegisterFilePrimitives,     &RegisterAddressPrimitives,
    &RegisterQueryPrimitives,  &RegisterClockPrimitives,    &RegisterPropertyPrimitives,
    &RegisterColourPrimitives, &RegisterProjectPrimitives,  &RegisterOptionPrimitives,
    &RegisterSystemPrimitives, &RegisterChooserPrimitives,  &RegisterMediaPrimitives,
    &RegisterKeyPrimitives,
};

}  // namespace

// Runs each unit against a collector instead of a real table, then sorts what it gathered by
// place. The sort is stable, so entries sharing a place would stay in the order of kWorldUnits.
std::vector<const tPrimEntry*> WorldPrimEntries() {
  tPrimCollector collector;
  for (tPrimUnit unit : kWorldUnits) unit(collector);
  std::stable_sort(collector.entries.begin(), collector.entries.end(),
                   [](const tPrimEntry* a, const tPrimEntry* b) { return a->place < b->place; });
  // The explicit move is needed because a member of a local object is not moved implicitly on
  // return; without it the vector would be copied.
  return std::move(collector.entries);
}

void RegisterMainPrimitives(tMainLogoObject* world) {
  // The routines take their void* back as a tlogoobject*, so the conversion to that base must
  // happen before the pointer loses its type; a base may lie at another address than the whole
  // object.
  tlogoobject* const object = world;
  for (const tPrimEntry* entry : WorldPrimEntries())
    RegisterPrimEntry(world->table, *entry, object);
}

// The base creation runs first, so the values set below stand over whatever it leaves in these
// fields.
void tMainLogoObject::Create(tLogoStack& stack, const std::string& aName, int32_t n) {
  tWorldStandIn::Create(stack, aName, n);
  saveImages = nullptr;
  saveImageRefs = nullptr;
  savingToClipboardOrStream = 0;
  outputStream = nullptr;
  inputStream = nullptr;
  // A new world has exactly one timer, named "0", which counts from this moment.
  timers.assign(1, timerdesc{"0", TickCount()});
  saveOptions = 12;
  loadProjectOptions = 3;
}

void tMainLogoObject::RegisterPrimitives() { RegisterMainPrimitives(this); }

void tMainLogoObject::Teardown(tErrorKeeper& errors) {
  // Collected text still reaches the clipboard; the lists' values go with the world.
  CloseWorldStreams(this);
  ClearPropertyLists(this);
  // The field is cleared before the reference is released, so code that runs during the release
  // finds no pointer to a value that is going away.
  tlogoobject* images = loadImages;
  loadImages = nullptr;
  tlogoobject::Release(images);
  // The base teardown comes last because the steps above still work on a live world.
  tWorldStandIn::Teardown(errors);
}

namespace {

// A procedure's text as the lines of a definition statement: the title at the start of its
// line, no empty lines (they would mean nothing inside a definition), then one empty line.
void WriteDefinition(TStream& stream, const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  // The loop runs one step past the end with a made-up line feed, so a last line without a break
  // is stored as well.
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '\n';
    if (c == '\r' || c == '\n' || c == static_cast<char>(kLineBreakChar)) {
      // A line of only spaces and tabs is dropped. The text "to sq", CR LF, CR LF, "  fd 10" gives
      // two lines, "to sq" and "  fd 10", the second keeping its indentation.
      if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
      line.clear();
      // Skips the line feed of a CR LF pair, so the pair counts as one break.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // A text with no visible line writes nothing, not even the closing empty line.
  if (lines.empty()) return;
  // Only the title loses its leading blanks. The search cannot fail, since each stored line has a
  // character other than a space or tab.
  lines[0].erase(0, lines[0].find_first_not_of(" \t"));
  for (const std::string& l : lines) WriteLine(stream, 0, l);
  WriteLine(stream, 0, std::string());
}

}  // namespace

void tMainLogoObject::SaveToStream(TStream& stream, int32_t level) {
  tWorldStandIn::SaveToStream(stream, level);
  if (table) {
    table->ForEachEntry([&](tTabDesc* e) {
      // The isProc test must stay in front of the cast, as an entry that is no procedure is not a
      // tProcDesc. Primitives share this table with the user's procedures and are left out here.
      if (!e->isProc || !static_cast<tProcDesc*>(e)->IsUserProc()) return;
      if (e->flags & (kDoNotSavePerm | kDoNotSaveNow)) return;
      const std::string name = GetCodeName(e->code);
      // A procedure with no name, or one whose name starts with '@', is left out of the project
      // text.
      if (name.empty() || name[0] == '@') return;
      WriteDefinition(stream, e->GetText());
    });
  }
  if (globalVars) globalVars->SaveAll(stream, level, kSaveGlobals);
}

// Needs a value stack on the calling thread and raises erUnexpected without one. The previous
// global table is kept in a single slot, so each call must be paired with DestroyMainObject before
// the next one.
tMainLogoObject* CreateMainObject() {
  ThreadState& state = CurrentThreadState();
  if (!state.valueStack) RaiseCode(erUnexpected);
  const std::string name = GetCodeName(MainClassCode());
  tMainLogoObject* world = CreateObjectOf<tMainLogoObject>(*state.valueStack, name, -1);
  SetRef(ObjectModel().mainObject, world);
  // The old table must be saved before the next line replaces it with the world's own.
  ObjectModel().globalsBefore = GlobalVariables().globalVarTab;
  GlobalVariables().globalVarTab = world->globalVars;
  SaveWorldState().saveWorld = world;
  return world;
}

// The saved table is read first and put back only after the world is destroyed, so the global
// variables end up as they were before CreateMainObject, whatever the destruction does to the
// pointer.
void DestroyMainObject() {
  tLogoGlobalVarTab* before = ObjectModel().globalsBefore;
  ObjectModel().globalsBefore = nullptr;
  DestroyWorldStandIn();
  GlobalVariables().globalVarTab = before;
}

// Without a main world the value is silently not stored. The key goes through the same dictionary
// lookup as in GetMainVar, so both reach the same variable name.
void SetMainVar(const std::string& key, tlogoobject* value) {
  if (!ObjectModel().mainObject) return;
  ObjectModel().mainObject->DefineVar(InternName(GetDictWord("name", key)), value);
}

tlogoobject* GetMainVar(const std::string& key) {
  if (!ObjectModel().mainObject) return nullptr;
  const tNameCode code = InternName(GetDictWord("name", key));
  // The world's own variable wins over a global variable of the same name.
  if (tlogoobject* v = ObjectModel().mainObject->GetVarOrNil(code)) return v;
  // A setting a program made with make is one of the world's global variables.
  return GlobalVariables().globalVarTab ? GlobalVariables().globalVarTab->ValueOrNil(code)
                                        : nullptr;
}

// An absent variable and one whose text is empty both give an empty string; a caller that must
// tell them apart has to use GetMainVar.
std::string GetMainVarText(const std::string& key) {
  tlogoobject* v = GetMainVar(key);
  return v ? v->DisplayText(true) : std::string();
}
