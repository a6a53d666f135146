/*
 * Takes keys from the keyboard service and turns them into Logo values. The reading primitives
 * first call WaitForKey, which moves one key out of the buffer and makes it the service's current
 * key, and then pass that key to KeyToLogoValue with the form they want. That current key is
 * shared state: lastkey formats it again without waiting or taking anything.
 */
#include "world/prims/KeyPrims.h"

#include "core/errors/Errors.h"
#include "core/processes/Processes.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "world/prims/FilePrims.h"
#include "world/prims/MainObj.h"
#include "world/services/KeyboardServices.h"

namespace {

constexpr uint16_t kEnterKey = 84;
constexpr uint16_t kTabKey = 86;
// Enter, Backspace, Tab and Escape answer their key codes as numbers.
constexpr int32_t kLastNegativeKey = 83;
// Indexed by key code minus kEnterKey, so the order must follow codes 84 to 87: Tab is 86, index
// 2, and answers 9.
constexpr int32_t kKeyCodes[] = {13, 8, 9, 27};

tlogoobject* KeyAvailable(void*) { return NewLogoBool(KeyboardServices().KeyAvailable()); }

tlogoobject* Key(void*) {
  WaitForKey();
  return KeyToLogoValue(KeyboardServices().CurrentKey(), 3);
}

tlogoobject* LastKey(void*) { return KeyToLogoValue(KeyboardServices().CurrentKey(), 3); }

// The input's kind is separate from KeyToLogoValue's: 0 empties the buffer and answers nothing,
// while 1, 2 or no input waits for a key and answers it as a number.
tlogoobject* ReadKey(void*, tLogoStack& stack, int32_t count) {
  if (count > 1) RaiseCode(erTooManyInputs);
  int32_t kind = 2;
  if (count == 1) {
    tlogoobject* v = stack.Top();
    if (!v) RaiseCode(erExpectNumber);
    kind = v->AsIntegerInRange(0, 2);
  }
  stack.DropN(count);
  if (kind == 0) {
    KeyboardServices().ClearKeyBuffer();
    return nullptr;
  }
  WaitForKey();
  return KeyToLogoValue(KeyboardServices().CurrentKey(), 1);
}

tlogoobject* ReadChar(void* world) {
  std::string byte;
  // The input stream comes first; the keyboard is used only when no byte was read from it.
  if (ReadInputByte(static_cast<tMainLogoObject*>(static_cast<tlogoobject*>(world)), byte))
    return NewLogoString(byte);
  WaitForKey();
  return KeyToLogoValue(KeyboardServices().CurrentKey(), 2);
}

const tPrimEntry kKeyPrims[] = {
    {135, "readkey", Varying<&ReadKey, 0>},
    {136, "lastkey", Fixed<&LastKey>},
    {137, "key", Fixed<&Key>},
    {138, "key?", Fixed<&KeyAvailable>},
    {139, "readchar", Fixed<&ReadChar>},
};

}  // namespace

void RegisterKeyPrimitives(tPrimRegistrar& registrar) { registrar.Add(kKeyPrims); }

void WaitForKey() {
  tKeyboardServices& keys = KeyboardServices();
  tLogoprocess* caller = CurrentProcess();
  while (!keys.KeyAvailable()) {
    // No busy loop: the wait ends on a key, the process's stop, or its resumption.
    const std::shared_ptr<tLogoEvent> arrived = keys.KeyArrived();
    // The lock is given up so that other processes can run during the wait. It is regained only
    // after any pause has ended, and before the buffer is looked at again. The loop then retests,
    // because waking does not prove that a key is there.
    ReleaseLock(false);
    tLogoEvent::WaitAny({arrived.get(), caller ? &caller->stopEvent : nullptr}, -1);
    if (caller) caller->WaitWhilePaused();
    RegainLock(true);
  }
  keys.PopKey();
}

tlogoobject* KeyToLogoValue(const KeyStroke& key, int32_t kind) {
  switch (kind) {
    case 1: {
      if (key.keyCode == 0) return NewLogoInt(key.character);
      if (key.keyCode <= kLastNegativeKey) return NewLogoInt(-int32_t(key.keyCode));
      // Codes up to 83 have already returned as negatives, 59 as -59. Code 84 gives index 0 and so
      // 13; codes above 87 fall outside the table and answer 0.
      const int32_t i = int32_t(key.keyCode) - int32_t(kEnterKey);
      return NewLogoInt(i >= 0 && i < 4 ? kKeyCodes[i] : 0);
    }
    case 2: {
      // A key with no character form, such as an arrow or a control character other than 9 and 13,
      // gives a word holding one zero byte, so the length is still 1.
      uint8_t c = 0;
      if (key.keyCode == 0 && (key.character == 9 || key.character == 13 || key.character >= 32))
        c = key.character;
      else if (key.keyCode == kEnterKey)
        c = 13;
      else if (key.keyCode == kTabKey)
        c = 9;
      return NewLogoString(std::string(1, char(c)));
    }
    case 3:
      return NewLogoString(KeyToText(key));
    default:
      return nullptr;
  }
}
