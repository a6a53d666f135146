// The shared primitive tables of the word classes and what the word routines use for list
// arguments.
#pragma once

#include "core/values/LogoObject.h"

class tLogoList;

// Builds StringPrimTable(), IntPrimTable(), RealPrimTable() and BoolPrimTable() in the current
// Logo language, then fills the value pools. The tables are made once and marked shared; a
// second call (a new language, or tests) empties and refills the same tables, so every value
// keeps a valid table pointer. Values already waiting in the pools get their table attached.
void RegisterWordPrimitives();
// Empties the four tables (they stay allocated, so values keep valid table pointers); for a
// change of language before the next registration, and for tests.
void EmptyWordPrimitiveTables();

