// The one error type of the interpreter and the control-flow exceptions.
#pragma once
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "LogoTypes.h"

enum errorConst : uint8_t {
#include "errorConst.inc"
};
constexpr int kErrorConstCount = 198;

// Kind of a process or place; selects the caption of an error message.
enum tInprocType : uint8_t {
  ipNone, ipProc, ipEvent, ipMenu, ipMCINotify, ipVoiceMenu, ipKeyMenu, ipNetworkRun,
  ipInitialLoad, ipINILoad, ipLaunch, ipForever, ipTreeAction, ipEvery, ipAfter,
  ipAutoDrag, ipClearClick, ipStartup, ipCleaning, ipCode, ipLoadFile
};

class tlogoobject;

// The identifier's name, e.g. "erMinMax"; "" outside the range.
const char* ErrorConstName(int code);

// Message template of an identifier: the user-interface dictionary's "errors" entry once that
// dictionary is present (through gErrorTextHook), else the identifier's name.
std::string ErrorText(errorConst code);
extern std::string (*gErrorTextHook)(errorConst code);

class eLogoException : public std::exception {
public:
  std::string message;
  std::string fileText;
  std::string placeName;
  tlogoobject* placeObject = nullptr;   // not referenced: an object outlives its errors
  tInprocType placeKind = ipNone;
  int32_t placeLine = 0;
  std::string procName;
  tlogoobject* value = nullptr;          // one reference held
  tNameCode word = 0;
  int32_t numberA = 0, numberB = 0;
  bool expanded = false;
  errorConst code = erUnexpected;
  std::vector<int32_t> positions;

  explicit eLogoException(errorConst c);
  eLogoException(const eLogoException& other);
  eLogoException& operator=(const eLogoException& other);
  ~eLogoException() override;
  const char* what() const noexcept override { return message.c_str(); }

  static eLogoException CreateCode(errorConst c) { return eLogoException(c); }
  static eLogoException CreateValue(errorConst c, tlogoobject* v);
  static eLogoException CreateText(const std::string& text, tlogoobject* v);
  static eLogoException CreateName(errorConst c, const std::string& text);
  static eLogoException CreateWord(errorConst c, tNameCode w);
  static eLogoException CreatePrim(errorConst c, tNameCode w);
  static eLogoException CreatePrimText(errorConst c, const std::string& text);
  static eLogoException CreateValueNumbers(errorConst c, tlogoobject* v, int32_t a, int32_t b);

  void SetValue(tlogoobject* v);
};

// throw/catch carrier.
class ethrow : public eLogoException {
public:
  std::string tag;
  explicit ethrow(const std::string& t);
};

// Ends a process quietly: 0 stopped, 1 thrown to the top level.
class eTerminateException : public std::exception {
public:
  uint8_t kind = 0;
  explicit eTerminateException(uint8_t k = 0) : kind(k) {}
  const char* what() const noexcept override { return ""; }
};
class eStopPlayException : public eTerminateException {};

// Raises erMinMax with the value and bounds; used by every range check.
[[noreturn]] void RaiseMinMax(tlogoobject* v, int32_t lo, int32_t hi);
[[noreturn]] void RaiseValue(errorConst c, tlogoobject* v);
[[noreturn]] void RaiseCode(errorConst c);
