// Objects received over the network: before the project loader runs a received text, every
// statement in it must have the form the saved-object writer makes (objects and classes created
// with literal lists, state lists, behaviours, tell lists and drawing order, definitions,
// property lists and globals with literal values). Anything else refuses the whole text, so a
// peer cannot make the receiver run commands of its choosing.
#pragma once
#include <string>

// The bytes of a received object (a project container or its plain text). Raises
// erBadStructure (10) with the first statement of another form; nothing has run then. A
// container of another language, or one without text, is left for the loader to refuse.
// Needs the interpreter lock (statements are read into lists).
void CheckReceivedObjects(const std::string& bytes);
