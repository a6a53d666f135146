// What the key primitives ask of the keyboard: the key buffer of the main Logo window's form,
// which the GUI thread fills, and the key taken from it last. The window form implements this
// class; without it no key ever arrives (a wait for one ends only when its process stops).
#pragma once
#include <memory>

#include "core/services/Service.h"
#include "world/WorldParts.h"
#include "world/prims/Environment.h"

class tLogoEvent;

class tKeyboardServices {
 public:
  virtual ~tKeyboardServices() = default;

  // Whether the key buffer holds a key. Absent: false.
  virtual bool KeyAvailable();
  // The oldest key of the buffer becomes the current key; all zero when none is buffered.
  virtual void PopKey();
  // The current key: the one taken last, all zero before any. Absent: all zero.
  virtual KeyStroke CurrentKey();
  // Empties the key buffer and the keys waiting for key menus. Absent: nothing.
  virtual void ClearKeyBuffer();
  // Set while the key buffer holds a key: a process waits on it with the lock released, and
  // holds it so, as the keyboard may go meanwhile (a keyboard that goes, or stops being the
  // main window's, sets it once more so its waiters look again). Absent: an event that is
  // never set.
  virtual std::shared_ptr<tLogoEvent> KeyArrived();
};

inline constexpr tWorldServiceSlot<tKeyboardServices, kPartKeyboardServices> gKeyboardServices{};
inline tKeyboardServices& KeyboardServices() { return gKeyboardServices.Get(); }
