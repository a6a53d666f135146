#include "world/services/WorldModel.h"

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "world/objects/MultiObj.h"
#include "world/prims/Colours.h"
#include "world/prims/Environment.h"
#include "world/prims/FlowPrims.h"
#include "world/prims/OptionPrims.h"
#include "world/project/Archive.h"
#include "world/project/Project.h"
#include "world/project/Startup.h"

namespace {

// Objects of the object model answer for themselves; any other value (an ask object, the
// core's tests) gets the core's answer.
class tWorldModel final : public tWorldServices {
 public:
  tlogoobject* GetVar(tlogoobject* object, tNameCode code) override {
    if (auto* o = AsMultiObject(object)) return o->GetVar(code);
    return tWorldServices::GetVar(object, code);
  }
  void SetVar(tlogoobject* object, tNameCode code, tlogoobject* value) override {
    if (auto* o = AsMultiObject(object)) return o->SetVar(code, value);
    tWorldServices::SetVar(object, code, value);
  }
  tLogoVarTab* OwnVarTable(tlogoobject* object) override {
    if (auto* o = AsMultiObject(object)) return o->ownVarTable;
    return tWorldServices::OwnVarTable(object);
  }
  tProcDesc* LookupProc(tlogoobject* object, tNameCode code, int32_t& foundPlace) override {
    if (auto* o = AsMultiObject(object)) return o->LookupProc(code, foundPlace);
    return tWorldServices::LookupProc(object, code, foundPlace);
  }
  tLogoTab* ProcTable(tlogoobject* object) override {
    if (auto* o = AsMultiObject(object)) return o->table;
    return tWorldServices::ProcTable(object);
  }
  std::vector<tLogoTab*> CallableTables(tlogoobject* object) override {
    if (auto* o = AsMultiObject(object)) return o->flatProcTables;
    return tWorldServices::CallableTables(object);
  }
  tLogoVarTab* ClassVarTable(tlogoobject* object) override {
    if (auto* o = AsMultiObject(object)) {
      tmultiobject* cls = o->MyParent();
      return cls ? cls->ownVarTable : nullptr;
    }
    return tWorldServices::ClassVarTable(object);
  }

  tlogoobject* FindObject(tlogoobject* relativeTo, tNameCode code) override {
    auto* o = AsMultiObject(relativeTo);
    if (!o) o = ObjectModel().mainObject;
    if (!o) throw eLogoException::CreateValueWord(erNoObject, code);
    return o->FindObject(code);
  }
  tlogoobject* LookupChildOrSelf(tlogoobject* object, tNameCode code) override {
    auto* o = AsMultiObject(object);
    return o ? o->LookupChildOrSelf(code) : nullptr;
  }
  bool IsInstance(tlogoobject* object) override {
    auto* o = AsMultiObject(object);
    return o && o->isInstance;
  }
  tlogoobject* MainWorld() override { return ObjectModel().mainObject; }
  // An error may be shown after its object ended: only an object still in the chain is read.
  std::string ObjectName(tlogoobject* object) override {
    tmultiobject* o = AsMultiObject(object);
    return o ? o->name : std::string();
  }
  // The handler an event process of the object runs: its own, else its classes' or behaviours'.
  // An object that has ended, or is ending, runs no more handlers.
  tlogoobject* EventHandler(tlogoobject* object, tNameCode event) override {
    tmultiobject* o = AsMultiObject(object);
    return o && o->Alive() ? o->GetEventHandler(event) : nullptr;
  }
  std::string PlaceObjectName(tlogoobject* object) override {
    // The world and the main window, where a project's own procedures live, go unnamed.
    if (!object || object == ObjectModel().mainObject || object == StartupState().mainWindowObject)
      return std::string();
    for (tmultiobject* o = ObjectModel().firstObject; o; o = o->next)
      if (static_cast<tlogoobject*>(o) == object) return o->name;
    return std::string();
  }
  void DestroyNamedObject(tlogoobject* object) override { FreeObject(AsMultiObject(object)); }

  tlogoobject* CaseTable(tLogoList* list) override { return ToCaseTable(list); }
  tColour PaletteColour(int32_t index) override { return ::PaletteColour(index); }
  tColour ColourName(const std::string& name) override { return ColourNameToRGB(name); }
  void LanguageLoaded() override {
    LoadColourNames();
    ResetPickerRows();
  }
  // The user-interface texts follow the language the run mode's project records; a run
  // without such a project (logo-run) has them in the language it loaded. While the archive
  // that carries the project is being scanned (a fatal message of the scan) it cannot be read:
  // the texts are the default ones.
  std::string UILanguage() override {
    if (ScanningArchive()) return std::string();
    const std::string recorded = StartupProjectLanguage();
    return recorded.empty() ? GetCurrentLanguage() : recorded;
  }
  int64_t ElapseUnitsToMs(int32_t units) override {
    return ::ElapseUnitsToMs(units, Environment().ellapseUnit);
  }
  void RestartWorld(const std::string& projectName, uint8_t) override {
    RestartFromCleaning(projectName);
  }
};

}  // namespace

tWorldServices& WorldModel() {
  // Never destroyed: threads abandoned at program end may still ask it.
  static tWorldModel* model = new tWorldModel;
  return *model;
}
