// The absent world's answers (services/WorldServices.h) and its slot. The absent procedure lookup
// reads an object's own table, so they are defined with the tables; the values, names and
// errors that call the service know only its interface.
#include "core/services/WorldServices.h"

#include "core/errors/Errors.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoList.h"

namespace {
// The 16 palette colours as RRGGBB.
constexpr uint32_t kPaletteRGB[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                      0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                      0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
}  // namespace

// With no world there are no variables, so every read raises erNoVal with the name asked for;
// SetVar likewise refuses every name instead of creating one.
tlogoobject* tWorldServices::GetVar(tlogoobject*, tNameCode code) {
  throw eLogoException::CreateValueWord(erNoVal, code);
}

void tWorldServices::SetVar(tlogoobject*, tNameCode code, tlogoobject*) {
  throw eLogoException::CreateValueWord(erUndefObjVar, code);
}

tLogoVarTab* tWorldServices::OwnVarTable(tlogoobject*) { return nullptr; }

// Searches only the object's own table. A nil object, a missing table, an unknown name and an
// entry that is no procedure all give nil, and foundPlace is then left as the caller set it.
tProcDesc* tWorldServices::LookupProc(tlogoobject* object, tNameCode code, int32_t& foundPlace) {
  tLogoTab* const table = object ? object->Table() : nullptr;
  if (!table) return nullptr;
  tTabDesc* entry = table->Lookup(code);
  // The isProc test is what makes the downcast below valid.
  if (!entry || !entry->isProc) return nullptr;
  foundPlace = 0;
  return static_cast<tProcDesc*>(entry);
}

tLogoTab* tWorldServices::ProcTable(tlogoobject* object) { return object ? object->Table() : nullptr; }
// One table at most: the object's own, or an empty vector when it has none, so callers never meet
// a nil element.
std::vector<tLogoTab*> tWorldServices::CallableTables(tlogoobject* object) {
  tLogoTab* own = ProcTable(object);
  return own ? std::vector<tLogoTab*>{own} : std::vector<tLogoTab*>{};
}

tLogoVarTab* tWorldServices::ClassVarTable(tlogoobject*) { return nullptr; }

// A name that is not found is an error here, while LookupChildOrSelf answers nil for the same
// case.
tlogoobject* tWorldServices::FindObject(tlogoobject*, tNameCode code) {
  throw eLogoException::CreateValueWord(erNoObject, code);
}

tlogoobject* tWorldServices::LookupChildOrSelf(tlogoobject*, tNameCode) { return nullptr; }

bool tWorldServices::IsInstance(tlogoobject*) { return false; }

tlogoobject* tWorldServices::MainWorld() { return nullptr; }

std::string tWorldServices::PlaceObjectName(tlogoobject*) { return std::string(); }

std::string tWorldServices::ObjectName(tlogoobject*) { return std::string(); }

tlogoobject* tWorldServices::EventHandler(tlogoobject*, tNameCode) { return nullptr; }

void tWorldServices::DestroyNamedObject(tlogoobject*) {}

// Copy makes new cells but shares the items, so the result is a separate chain over the same
// values.
tlogoobject* tWorldServices::CaseTable(tLogoList* list) { return list->Copy(); }

// Takes 0 to 15; anything else raises the range error before the table is read.
tColour tWorldServices::PaletteColour(int32_t index) {
  if (index < 0 || index > 15) RaiseMinMax(nullptr, 0, 15);
  // The outer bytes trade places and the middle one stays: index 6, 0x808000, becomes 0x80 |
  // 0x8000 | 0 = 0x008080.
  const uint32_t rgb = kPaletteRGB[index];
  // A colour holds red in the lowest byte.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

tColour tWorldServices::ColourName(const std::string& name) {
  throw eLogoException::CreateValueText(erColorWrongName, name);
}

void tWorldServices::LanguageLoaded() {}

std::string tWorldServices::UILanguage() { return std::string(); }

// One unit counts as one millisecond, so 250 gives 250, merely widened to 64 bits.
int64_t tWorldServices::ElapseUnitsToMs(int32_t units) { return units; }

void tWorldServices::RestartWorld(const std::string&, uint8_t) {}
