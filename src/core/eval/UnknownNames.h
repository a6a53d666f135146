// What the evaluator says of a name that names nothing it can call: "I don't know how to X",
// and, when X looks like a misspelling, the one or two known names closest to it ("Did you mean
// forward?"). Known names are the words of the project's language (the Logo dictionary's
// section dict) and the procedures the calling object and the main world object can call; for a
// variable without a value, the variables the running procedure can see.
// Cold paths only: nothing here runs unless a call fails.
#pragma once
#include <string>
#include <vector>

#include "core/support/LogoTypes.h"

class eLogoException;
class tlogoobject;
class tProcDesc;
struct CodeCell;

// At most two known names closest to the name, nearest first, when they are close enough for a
// misspelling: one edit for a name of up to five letters, two for a longer one (a swap of two
// neighbours counts as one). None when the name is itself a known word, or when more than two
// names are equally near.
std::vector<std::string> NearestKnownNames(tlogoobject* caller, const std::string& name);

// "I don't know how to X", with the nearest names when there are any.
[[noreturn]] void RaiseUnknownName(tlogoobject* caller, tNameCode code);

// At most two variables closest to the name, chosen as NearestKnownNames chooses, among those
// the running procedure can see: the calling thread's visible local bindings and the world's
// global variables.
std::vector<std::string> NearestVariableNames(const std::string& name);

// A variable read by :X that has no value (erNoVal for the word X): when X looks like a
// misspelling of a variable the procedure can see, the message names it ("Did you mean
// :size?"). Nothing changes for any other error.
void SuggestVariable(eLogoException& e);

// An unknown name that is make's first input ("make x 5") was meant as the variable's name:
// the message says the quote is missing. at: the cell the reading of the call's inputs came to
// (nil when not known), which must be the unknown name right after make's own cell; nothing
// changes for any other error.
void ExplainMissingQuote(eLogoException& e, const tProcDesc* call, const CodeCell* at);
