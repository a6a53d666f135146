// The keyboard primitives: key?, key, lastkey, readkey and readchar read the key buffer of the
// main Logo window's form (KeyboardServices); readchar reads the world's input stream instead
// while one is open.
#pragma once
#include <cstdint>

#include "world/prims/Environment.h"

class tPrimRegistrar;
class tlogoobject;

// The unit's table of the world's library.
void RegisterKeyPrimitives(tPrimRegistrar& registrar);

// Waits with the interpreter lock released until the key buffer holds a key, then takes it as
// the current key. A paused process stays paused, a stopped one ends quietly.
void WaitForKey();

// A key as a Logo value: kind 1 a number (the character; named keys negative, Enter,
// Backspace, Tab and Escape their key codes), kind 2 a one-character word, kind 3 its name;
// nil for any other kind. Unowned.
tlogoobject* KeyToLogoValue(const KeyStroke& key, int32_t kind);
