/*
 * Builds, copies and throws the interpreter's error object. The constructor fills in the message
 * for a code, the Create functions add the details that suit the error, and the Raise functions
 * throw the result. Each exception object holds its own reference to the value, so copies made
 * while throwing and catching can be destroyed independently.
 */
#include "errors.h"

#include "Lobject.h"

namespace {
// Indexed by error code, so the included names must keep the order of the enumeration.
const char* const kErrorNames[kErrorConstCount] = {
#include "errorNames.inc"
};
}  // namespace

std::string (*gErrorTextHook)(errorConst code) = nullptr;

const char* ErrorConstName(int code) {
  return code >= 0 && code < kErrorConstCount ? kErrorNames[code] : "";
}

std::string ErrorText(errorConst code) {
  if (gErrorTextHook) return gErrorTextHook(code);
  return ErrorConstName(code);
}

// The text is fetched once, here; a hook installed later does not change errors that already
// exist.
eLogoException::eLogoException(errorConst c) : message(ErrorText(c)), code(c) {}

// Takes a further reference to the value, because each copy's destructor releases one. The place
// object is copied as a bare pointer.
eLogoException::eLogoException(const eLogoException& o)
    : std::exception(o), message(o.message), fileText(o.fileText), placeName(o.placeName),
      placeObject(o.placeObject), placeKind(o.placeKind), placeLine(o.placeLine),
      procName(o.procName), value(tlogoobject::AddRef(o.value)), word(o.word),
      numberA(o.numberA), numberB(o.numberB), expanded(o.expanded), code(o.code),
      positions(o.positions) {}

eLogoException& eLogoException::operator=(const eLogoException& o) {
  if (this != &o) {
    message = o.message; fileText = o.fileText; placeName = o.placeName;
    placeObject = o.placeObject; placeKind = o.placeKind; placeLine = o.placeLine;
    // The value goes through SetValue rather than plain assignment, so that the reference counts
    // follow.
    procName = o.procName; SetValue(o.value); word = o.word; numberA = o.numberA;
    numberB = o.numberB; expanded = o.expanded; code = o.code; positions = o.positions;
  }
  return *this;
}

eLogoException::~eLogoException() { tlogoobject::Release(value); }

void eLogoException::SetValue(tlogoobject* v) { SetRef(value, v); }

eLogoException eLogoException::CreateValue(errorConst c, tlogoobject* v) {
  eLogoException e(c);
  e.SetValue(v);
  return e;
}

eLogoException eLogoException::CreateText(const std::string& text, tlogoobject* v) {
  eLogoException e(erUser);
  // Replaces the text the constructor looked up for erUser.
  e.message = text;
  e.SetValue(v);
  return e;
}

eLogoException eLogoException::CreateWord(errorConst c, tNameCode w) {
  eLogoException e(c);
  e.word = w;
  return e;
}

eLogoException eLogoException::CreatePrimText(errorConst c, const std::string& text) {
  eLogoException e(c);
  // The text travels in the procName field; the message stays the one for the code.
  e.procName = text;
  return e;
}

eLogoException eLogoException::CreateValueNumbers(errorConst c, tlogoobject* v, int32_t a,
                                                  int32_t b) {
  eLogoException e = CreateValue(c, v);
  // For RaiseMinMax, numberA is the lower bound and numberB the upper one.
  e.numberA = a;
  e.numberB = b;
  return e;
}

void RaiseMinMax(tlogoobject* v, int32_t lo, int32_t hi) {
  throw eLogoException::CreateValueNumbers(erMinMax, v, lo, hi);
}
void RaiseValue(errorConst c, tlogoobject* v) { throw eLogoException::CreateValue(c, v); }
void RaiseCode(errorConst c) { throw eLogoException(c); }
