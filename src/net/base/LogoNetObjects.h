// Objects received over the network: before the project loader runs a received text, every
// statement in it must have the form the saved-object writer makes (objects and classes created
// with literal lists, state lists, behaviours, tell lists and drawing order, definitions,
// property lists and globals with literal values). Anything else refuses the whole text, so a
// peer cannot make the receiver run commands of its choosing.
//
// The check decides on what the load will do, not on how the text spells it. A text makes its
// objects, with their own data, and changes nothing else of the receiver's: its state lists,
// links and definitions go only to the objects it makes, "#n" counting them from the load's own
// first object (whatever else is loading) and never beyond those made before the statement;
// a key is the property row the load takes it for, in any spelling (0169, 169.0 and 1.69e2 are
// runEnabled); no value is one the load would work out (( ... ), :name); no object or definition
// of the text may take the name of a primitive, of a procedure or of an object the receiver or
// the main object has, nor stand where the text chooses. Definitions, handlers and runEnabled
// on are code: they come only where the receiver trusts the peer's code (its runEnabled), and
// so does an object of a class or behaviour that runs its peers' code. So do the globals and
// property lists the writer adds: without that trust the load passes over them.
#pragma once
#include <string>

class tlogoobject;
class tmultiobject;

struct tReceivedTrust {
  // Definitions and handlers may come (into the objects the text makes).
  bool code = false;
  // The object the text loads into; its names and the main object's are taken. Nil: only
  // the main object's.
  tmultiobject* receiver = nullptr;
};

// The bytes of a received object (a project container or its plain text). Raises
// erBadStructure (10) with the first statement of another form; nothing has run then. A
// container of another language, or one without text, is left for the loader to refuse.
// Needs the interpreter lock (statements are read into lists).
void CheckReceivedObjects(const std::string& bytes, const tReceivedTrust& trust);

struct tProjectStatement;
// Whether the load of a checked text passes over the statement (the globals and property
// lists of an untrusted peer). Needs the interpreter lock.
bool SkipsReceivedStatement(const tProjectStatement& st, const tReceivedTrust& trust);

// Checks the received bytes and loads them into the world with the placement list, passing
// over what the trust leaves out. Raises what the check and the load raise.
void LoadReceivedObjects(const std::string& bytes, tlogoobject* placement,
                         const tReceivedTrust& trust);
