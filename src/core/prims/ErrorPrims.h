// catch, throw, error and throwerror: Logo programs' own control over errors.
//
// All their state is the calling thread's (ThreadState: catchTags and the error record), so a
// throw reaches only the catch calls of its own process.
#pragma once
#include <exception>
#include <string>

#include "core/names/LowerText.h"

class tlogoobject;
class tPrimRegistrar;
class eLogoException;
struct ThreadState;

// A catch or throw tag: the input's text (a non-word is an error) in small letters.
std::string CatchTagText(tlogoobject* tag);

// Whether a lowered tag is the error word or the top-level word of the loaded dictionary
// (the words are lowered too, so a dictionary that writes them with capitals still works).
bool IsErrorTag(const std::string& loweredTag);
bool IsTopLevelTag(const std::string& loweredTag);

// Records an error caught by a catch with the error tag, for error to report.
void RecordCaughtError(ThreadState& state, eLogoException& e);
void RecordCaughtError(ThreadState& state, const std::exception& e);

// The routines (the object part is not used: everything they touch is the thread's).
// catch tag instructions: runs the list; stops a matching throw, or any error for the error
// tag, or a throw to the top level for the top-level tag. Answers nothing.
tlogoobject* LogoCatch(void* object, tlogoobject* tag, tlogoobject* instructions);
// throw tag: never returns.
tlogoobject* LogoThrow(void* object, tlogoobject* tag);
// error: the last error caught with the error tag as a list of six items, once; else the
// empty list.
tlogoobject* LogoError(void* object);
// throwerror message value: an erUser error with the message's printed form; never returns.
tlogoobject* LogoThrowError(void* object, tlogoobject* message, tlogoobject* value);

// The unit's table of the world's library: catch, throw, error and throwerror.
void RegisterErrorPrimitives(tPrimRegistrar& registrar);
