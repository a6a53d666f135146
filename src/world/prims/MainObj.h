// The main world object: the root container whose own procedure table is the primitive
// library, with the world's variables, timers and save and load options.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/tables/PrimTables.h"
#include "world/objects/Container.h"

class tLogoTab;
class tlogoobject;

struct timerdesc {
  std::string name;
  uint32_t start = 0;  // millisecond tick count
};

// Builds on the stand-in world so everything installed for it (save state, globals, creation
// parameters) keeps working unchanged.
class tMainLogoObject : public tWorldStandIn {
 public:
  uint8_t saveOptions = 12;  // "pagebg" and "panebg"
  tlogoobject* outputStream = nullptr;
  tlogoobject* inputStream = nullptr;
  std::vector<timerdesc> timers;
  uint8_t cursorSetByProject = 0;
  int16_t cursorNumber = 0;
  std::string openProjectChooserFile;
  uint8_t loadProjectOptions = 3;
  tlogoobject* propertyLists = nullptr;  // the property lists' table, made when first used
  tlogoobject* loadImages = nullptr;     // one reference
  uint8_t savingToClipboardOrStream = 0;

  void Create(tLogoStack& stack, const std::string& aName, int32_t n) override;
  // The library of 368 keys (RegisterMainPrimitives).
  void RegisterPrimitives() override;
  void Teardown(tErrorKeeper& errors) override;
  // The world's project text: its container text, the user procedures defined in the world
  // itself (where no window object holds them) as definitions, then the global variables.
  void SaveToStream(TStream& stream, int32_t level) override;
  const char* ClassName() const override { return "tMainLogoObject"; }
};

// The world's library: the units whose tables hold its keys, each key in one table with its
// place in the registration order. A unit of the world's keys adds its registration function
// to kWorldUnits (MainObj.cpp).
//
// Every entry of the world's units in place order (the units' registration functions run).
std::vector<const tPrimEntry*> WorldPrimEntries();
// The keys the value classes answer (MainObjKeys.cpp).
void RegisterValueClassKeys(tPrimRegistrar& registrar);

// The 368 keys into the world's own table, in place order; their routines run on the world (a
// tlogoobject* as their void* object).
void RegisterMainPrimitives(tMainLogoObject* world);

// Creates the world on the calling thread's value stack and installs it as ObjectModel().mainObject
// (as the stand-in does). The core reaches it through the world model
// (world/services/WorldModel.h), which the wiring installs.
tMainLogoObject* CreateMainObject();
// Ends the world made by CreateMainObject.
void DestroyMainObject();

// World variables named by the first synonym of "name"/key; reading also finds the global
// variables, where a program's make puts its settings.
void SetMainVar(const std::string& key, tlogoobject* value);
tlogoobject* GetMainVar(const std::string& key);     // nil when absent
std::string GetMainVarText(const std::string& key);  // empty when absent
