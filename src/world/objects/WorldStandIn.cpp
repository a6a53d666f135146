// The stand-in for the main world object.
#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/eval/Evaluator.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/processes/ThreadState.h"
#include "core/services/ImageServices.h"
#include "core/tables/Locals.h"
#include "core/tables/ObjectCommands.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "world/objects/Container.h"

// ============================================================================================
// The stand-in world.

namespace {

tlogoobject* WorldCreate(void*) {
  // Works on the thread's current object, which need not be the world; when that is no
  // multi-object, nothing is read.
  if (tmultiobject* current = AsMultiObject(CurrentThreadState().currentObject))
    current->ReadCreationParams();
  return nullptr;
}

tlogoobject* WorldNothing(void*) { return nullptr; }

const tPrimEntry kStandInPrims[] = {
    {0, "create", Fixed<&WorldCreate>},
    {0, "destroy", Fixed<&WorldNothing>},
    {0, "output", Control<tOutput, 1>},
    {0, "stop", Control<tStop, 0>},
};

}  // namespace

void tWorldStandIn::RegisterPrimitives() { RegisterPrimTable(table, kStandInPrims, this); }

void tWorldStandIn::Create(tLogoStack& stack, const std::string& aName, int32_t n) {
  tcontainerobject::Create(stack, aName, n);
  instanceClass = nullptr;
}

void tWorldStandIn::InitTable() {
  tcontainerobject::InitTable();
  globalVars = new tLogoGlobalVarTab(this);
  // A builtin code of 0 falls back to interning the name here, as for the two variables below.
  // This one is defined straight in the table and so gets no getter or setter from DefineVar,
  // while the other two do.
  ownVarTable->Define(BuiltinCodes().childdestination ? BuiltinCodes().childdestination
                                                      : InternName("@childdestination"),
                      tLogoInt::Create(0));
  RegisterPrimitives();
  DefineVar(BuiltinCodes().namePrefix ? BuiltinCodes().namePrefix
                                      : InternName(GetDictWord("name", "namePrefix")),
            tLogoString::Create(GetDictWord("prefix", "main")));
  DefineVar(BuiltinCodes().fileName ? BuiltinCodes().fileName
                                    : InternName(GetDictWord("name", "fileName")),
            tLogoString::Create(std::string()));
}

void tWorldStandIn::Teardown(tErrorKeeper& errors) {
  tcontainerobject::Teardown(errors);
  // The shared pointer is cleared if it still names this table, so it does not outlive the delete
  // below. Each member is likewise set to null before its object goes, so code that runs during
  // the release finds null and not a dying object.
  if (GlobalVariables().globalVarTab == globalVars) GlobalVariables().globalVarTab = nullptr;
  tLogoGlobalVarTab* globals = globalVars;
  globalVars = nullptr;
  errors.Run([&] { delete globals; });
  tlogoobject* refs = saveImageRefs;
  saveImageRefs = nullptr;
  tlogoobject::Release(refs);
  tlogoobject* images = saveImages;
  saveImages = nullptr;
  tlogoobject::Release(images);
}

bool tWorldStandIn::IsDefaultTurtleImage(tlogoobject* image) {
  return ImageServices().IsDefaultTurtleImage(image);
}

// Returns the image's number, counted from the end of the list because new images are put in
// front; numbers already given thus stay valid. After adding A, B and C the list is C, B, A: A is
// found at 3 of 3 and gives 1, C at 1 gives 3, and a new image gets 4. Images are matched by
// identity, and the walk goes on after a match because the full count is needed.
int32_t tWorldStandIn::AddSaveImage(tlogoobject* image) {
  int32_t fromEnd = 0;
  int32_t count = 0;
  bool found = false;
  for (tLogoList* c = tLogoList::Cast(saveImages); c && c->first; c = c->rest) {
    ++count;
    if (!found && c->first == image) {
      found = true;
      fromEnd = count;
    }
  }
  if (found) return count - fromEnd + 1;
  tLogoList* rest = tLogoList::Cast(saveImages);
  tlogoobject* fresh = tLogoList::CreateCell(image, rest && rest->first ? rest : nullptr);
  SetRef(saveImages, fresh);
  return count + 1;
}

void tWorldStandIn::AppendImageRef(const std::vector<int32_t>& numbers) {
  tLogoStack items(int32_t(numbers.size()) + 8);
  int32_t n = 0;
  // The outer list is rebuilt from the old items plus one new sublist of numbers: [[1 2]] with 3
  // becomes [[1 2] [3]].
  for (tLogoList* c = tLogoList::Cast(saveImageRefs); c && c->first; c = c->rest, ++n)
    items.Push(c->first);
  tLogoStack ref(int32_t(numbers.size()) + 1);
  for (int32_t v : numbers) ref.Push(tLogoInt::Create(v));
  items.Push(tLogoList::CreateFromStack(ref, int32_t(numbers.size())));
  SetRef(saveImageRefs, tLogoList::CreateFromStack(items, n + 1));
}

tlogoobject* tWorldStandIn::FindFirstImage(tlogoobject* list, tlogoobject*& image,
                                           std::vector<int32_t>& path) {
  // Reports that no image was found: a null image, an empty path and the list as it came in.
  image = nullptr;
  path.clear();
  return list;
}

tlogoobject* tWorldStandIn::TakeSaveImageRefs() {
  // The member is cleared without a release, so its reference passes to the caller, who has to
  // release it.
  tlogoobject* refs = saveImageRefs;
  saveImageRefs = nullptr;
  return refs;
}

tWorldStandIn* CreateWorldStandIn() {
  ThreadState& state = CurrentThreadState();
  if (!state.valueStack) RaiseCode(erUnexpected);
  const std::string name = GetCodeName(MainClassCode());
  tWorldStandIn* world = CreateObjectOf<tWorldStandIn>(*state.valueStack, name, -1);
  SetRef(ObjectModel().mainObject, world);
  // Saved before the next line overwrites it; DestroyWorldStandIn puts it back.
  ObjectModel().previousGlobals = GlobalVariables().globalVarTab;
  GlobalVariables().globalVarTab = world->globalVars;
  SaveWorldState().saveWorld = world;
  return world;
}

void DestroyWorldStandIn() {
  ThreadState& state = CurrentThreadState();
  tmultiobject* world = ObjectModel().mainObject;
  // The world stays the current object while everything ends, so no addressee restored
  // during the end is nil.
  state.currentObject = world;
  if (world) {
    // Errors raised while the world ends are collected here and dropped, so that the remaining
    // steps still run.
    tErrorKeeper ignored;
    FreeObject(world, false, ignored);
  }
  FreeAllObjects();
  tmultiobject* active = ObjectModel().activeToolButton;
  ObjectModel().activeToolButton = nullptr;
  tlogoobject::Release(active);
  if (dynamic_cast<tWorldStandIn*>(SaveWorldState().saveWorld) == world)
    SaveWorldState().saveWorld = nullptr;
  // Comes after the world has been freed, since Teardown may have set this pointer to null.
  GlobalVariables().globalVarTab = ObjectModel().previousGlobals;
  ObjectModel().previousGlobals = nullptr;
  state.currentObject = nullptr;
  state.lastObject = nullptr;
  ObjectModel().numberingBase = nullptr;
  ObjectModel().numberingShift = 0;
  ObjectModel().outerNumberingBases.clear();
  ObjectModel().objectNameCounter = 1;
  // Cleared by plain assignment, so the reference that SetRef took in CreateWorldStandIn is still
  // to be given up; the next line does that through the local pointer.
  ObjectModel().mainObject = nullptr;
  tlogoobject::Release(world);
  SweepEndedObjects();
}
