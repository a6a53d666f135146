// The main world object: the root container whose own procedure table is the primitive
// library, with the world's variables, timers and save and load options.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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
  uint8_t loadProjectOptions = 3;
  tlogoobject* propertyLists = nullptr;  // no property-list unit yet: nil
  tlogoobject* loadImages = nullptr;     // one reference
  uint8_t savingToClipboardOrStream = 0;

  void Create(tLogoStack& stack, const std::string& aName, int32_t n) override;
  void InitTable() override;
  void Teardown(tErrorKeeper& errors) override;
  // The world's project text: its container text, the user procedures defined in the world
  // itself (where no window object holds them) as definitions, then the global variables.
  void SaveToStream(TStream& stream, int32_t level) override;
  const char* ClassName() const override { return "tMainLogoObject"; }
};

// One key of the library: its dictionary key (or its text when literal), the short form of
// its descriptor ("E1" receiver last, "12" receiver first, "N3" receiver second of three,
// "V1", "VF2", "P0".."P3", "B0", "B1", "I0", "F1".."F3", "-" special) and its funtype.
struct tMainKey {
  const char* key;
  const char* form;
  uint8_t funtype;
  bool literal;  // registered once under its text, in every language
};
// The 368 keys in registration order.
const std::vector<tMainKey>& MainKeys();
// The codes a key is registered under.
std::vector<tNameCode> MainKeyCodes(const tMainKey& key);

// The world's InitTable: the container's table, globals, "@childdestination", the 368 keys,
// the world's name variables.
void RegisterMainPrimitives(tMainLogoObject* world);

// Creates the world on the calling thread's value stack and installs it as gMainObject (as the
// stand-in does). The core reaches it through the world model (world/services/WorldModel.h),
// which the wiring installs.
tMainLogoObject* CreateMainObject();
// Ends the world made by CreateMainObject.
void DestroyMainObject();

// World variables named by the first synonym of "name"/key.
void SetMainVar(const std::string& key, tlogoobject* value);
tlogoobject* GetMainVar(const std::string& key);     // nil when absent
std::string GetMainVarText(const std::string& key);  // empty when absent
