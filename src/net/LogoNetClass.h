// The class "Net": its class object, its objects and their properties and commands. An object's
// engine (LogoNetEngine.h) lives in its variable "@Net", held by a windowless parameter object;
// every command finds it there (erInitNet, 77, without).
#pragma once
#include <cstdint>

#include "world/objects/GrObject.h"

class TLogoNetEngine;
class tmultiobject;

// The parameter object of a net object: it makes its engine in the GUI thread and ends it
// there. What the Logo side built of the last received message is kept here, by the serial the
// engine gave it, so a value is read once however often it is asked for.
class TnetParams : public tLogoGrObject {
 public:
  // Under the interpreter lock.
  explicit TnetParams(tmultiobject* object);
  ~TnetParams() override;
  // The object ends: its engine closes its connections and starts no process for it.
  void ForgetEngineObject();
  const char* ClassName() const override { return "TnetParams"; }

  TLogoNetEngine* engine = nullptr;  // owned; touched in the GUI thread only
  uint64_t valueSerial = UINT64_MAX;
  tlogoobject* value = nullptr;  // one reference
};

// Interns "@Net" and makes the class object, named in the main world object under the first
// word of class.net. Under the interpreter lock, at start-up.
void RegisterNetClass();
// The class object, looked up each time (a world reset makes the class again).
tmultiobject* NetClassObject();
