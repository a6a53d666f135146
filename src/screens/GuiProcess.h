// A process the GUI thread starts (a key stroke's key-menu action, a menu command) without
// making, sharing or freeing a Logo value there: the process finds its object and code once it
// holds the interpreter lock, and runs nothing when they are gone by then.
#pragma once
#include <string>

#include "core/processes/Processes.h"

class tGuiLaunchedProcess : public tLogoprocess {
 protected:
  tGuiLaunchedProcess(tInprocType kind, tDoneCallback done);

  // Under the interpreter lock: the object the code runs as, the process's name and its code
  // (one reference for the process); nil code: nothing runs.
  virtual tlogoobject* Resolve(tlogoobject*& object, std::string& name) = 0;
  // Runs the code once, as the object, in a local frame of its own.
  void Run() override;
};
