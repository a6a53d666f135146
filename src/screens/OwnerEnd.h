// The end of a Logo object whose window the GUI destroyed (a page's or pane's screen, a window's
// form). The GUI thread never ends Logo objects: it asks a short Logo process to, which finds
// the owner by a serial. The owner withdraws its serial when it ends first, so an owner is never
// ended twice and never reached after its end.
#pragma once
#include <cstdint>

class tlogoobject;

// A serial for the owner (0 for nil); any thread.
uint64_t RegisterOwnerEnd(tlogoobject* owner);
// The owner ends by itself (under the interpreter lock): its serial finds nothing any more.
void WithdrawOwnerEnd(uint64_t serial);
// Any thread: a process of that name ends the owner of the serial, when it still has one.
void StartOwnerEnd(uint64_t serial, const char* processName);
