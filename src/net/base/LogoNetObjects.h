// Objects received over the network: before the project loader runs a received text, every
// statement in it must have the form the saved-object writer makes (objects and classes created
// with literal lists, state lists, behaviours, tell lists and drawing order, definitions,
// property lists and globals with literal values). Anything else refuses the whole text, so a
// peer cannot make the receiver run commands of its choosing.
//
// Definitions and handlers are code: they come only where the receiver trusts the peer's code
// (its runEnabled), and then only into the objects the text creates ("#n"). No object or
// definition of the text may take the name of a primitive, of a procedure or of an object the
// receiver or the main object has, so nothing of the receiver is replaced.
#pragma once
#include <string>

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
