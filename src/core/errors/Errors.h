// The one error type of the interpreter and the control-flow exceptions.
#pragma once
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "core/services/Service.h"
#include "core/support/LogoTypes.h"

enum errorConst : uint8_t {
#include "core/errors/ErrorConst.inc"
};
constexpr int kErrorConstCount = 198;

// Kind of a process or place; selects the caption of an error message.
enum tInprocType : uint8_t {
  ipNone, ipProc, ipEvent, ipMenu, ipMCINotify, ipVoiceMenu, ipKeyMenu, ipNetworkRun,
  ipInitialLoad, ipINILoad, ipLaunch, ipForever, ipTreeAction, ipEvery, ipAfter,
  ipAutoDrag, ipClearClick, ipStartup, ipCleaning, ipCode, ipLoadFile
};

class tlogoobject;

const char* InprocTypeName(tInprocType kind);

// The identifier's name, e.g. "erMinMax"; "" outside the range.
const char* ErrorConstName(int code);

// Message template of an identifier: its entry in the user-interface dictionary's section
// "errors" (byte 0xB6 as CR LF); the identifier's name when the entry is missing.
std::string ErrorText(errorConst code);
// The template of a wording of the identifier's message for one situation: the entry
// "<identifier>.<variant>" of the same section; the identifier's own template when missing.
// A message that would name a missing procedure or value takes the variant "noProc",
// "noValue" or "none" (both missing) when the dictionary has it.
std::string ErrorVariantText(errorConst code, const char* variant);

// The factories are named after the placeholders of the message they fill: Value "#H" (and its
// forms "#h", "#c"), Proc "#p", Numbers "#a" and "#b"; a Word is given as a name code, a Text as
// text. The place ("#P", "#L") is set on the way up, by SetErrorPlace.
class eLogoException : public std::exception {
public:
  std::string message;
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
  // The wording the message was made with (CreateVariant); nil for the identifier's own.
  const char* variant = nullptr;
  std::vector<int32_t> positions;
  // Where the reader met a closing bracket without its opening one (erExtraRBracket), or the
  // opening bracket of the outermost list the text left open (erMissingRBracket): the line of
  // the text it read, from 1, and the bracket's offset in the segment; 0 and -1 otherwise.
  int32_t readLine = 0;
  int64_t readOffset = -1;
  // The file a loaded text came from and the line of it where the error happened: set by the
  // procedure the loader defined from that file, or by the file's statement the error ended;
  // empty and 0 when not known.
  std::string loadedFile;
  int32_t loadedLine = 0;

  explicit eLogoException(errorConst c);
  eLogoException(const eLogoException& other);
  eLogoException& operator=(const eLogoException& other);
  ~eLogoException() override;
  const char* what() const noexcept override { return message.c_str(); }

  // No placeholder filled.
  static eLogoException CreateCode(errorConst c) { return eLogoException(c); }
  // An error of the user's own (erUser): the message is the text itself, "#H" the value.
  static eLogoException CreateMessage(const std::string& text, tlogoobject* v);
  // "#H": the value (a reference is held; nil allowed).
  static eLogoException CreateValue(errorConst c, tlogoobject* v);
  // "#H": a new text value of the text (an object name, a file name, a tag).
  static eLogoException CreateValueText(errorConst c, const std::string& text);
  // "#H": the name of a name code, kept as the error's word.
  static eLogoException CreateValueWord(errorConst c, tNameCode w);
  // "#p": the name of a name code.
  static eLogoException CreateProcWord(errorConst c, tNameCode w);
  // "#p": the text.
  static eLogoException CreateProcText(errorConst c, const std::string& text);
  // A wording of the identifier's message for a situation (ErrorVariantText); "#H": the value
  // or nil.
  static eLogoException CreateVariant(errorConst c, const char* variant, tlogoobject* v);
  // "#H", "#a" and "#b": the value and two numbers (the bounds of a range, an error number).
  static eLogoException CreateValueNumbers(errorConst c, tlogoobject* v, int32_t a, int32_t b);

  void SetValue(tlogoobject* v);

  // When procName is empty it becomes the text of the code.
  void SetErrorWord(tNameCode w);
  // The first place set wins, so the innermost handler names the place.
  void SetErrorPlace(tNameCode place, tlogoobject* object, int32_t line, tInprocType kind);
  void AddPosition(int32_t n) { positions.push_back(n); }
  // Expands the message's placeholders once.
  void ExpandMessage();
  std::string ErrorCaption(const std::string& templ) const;
  std::string MessageWithSeparator(const std::string& separator) const;
};

// The one expander of error texts, for messages and captions alike. Placeholders: #H value
// (lists with brackets), #c/#h value without outer brackets, #L line, #P place, #a/#b numbers,
// #p procedure, #F a file (always empty). Expanded in one pass, as text (never printf-style):
// what a replacement brings is never expanded again; other "#" pairs stay. A missing procedure
// or value is never shown empty: the message takes its wording without it, or the general words
// "subject.procedure" and "subject.value" stand in for it.
std::string ExpandPlaceholders(const eLogoException& e, const std::string& templ);

// What a message echoes of outside text (a value, a name, a line of a file, a path): its first
// kEchoedTextLimit bytes, then "..." when there is more; control bytes and invalid bytes are
// shown escaped ("\t", "\n", "\r", "\x01"), so a binary file's bytes or a huge list never
// reach a message or a console line whole. A character is kept whole or not at all: only a
// byte that is no part of a valid character of the text's encoding is escaped. Logo text is in
// the code page in force, where the bytes it leaves undefined are the invalid ones (in a run
// whose text came in UTF-8 and was kept so, a well-formed UTF-8 sequence is one character too);
// text for the terminal (paths, arguments, what the tools print) is UTF-8, where a byte outside
// a well-formed sequence of a printable character is invalid (a C1 control's sequence too).
constexpr size_t kEchoedTextLimit = 200;
enum class tEchoedKind { logoText, utf8 };
std::string EchoedText(const std::string& text, tEchoedKind kind = tEchoedKind::logoText);

// Carries the value of "output" when it runs through its descriptor; one per thread, reused.
class eOutputException : public std::exception {
public:
  tlogoobject* value = nullptr;
  bool isRealInstance = false;
  std::string message;
  explicit eOutputException(tlogoobject* v = nullptr);
  ~eOutputException() override;
  void SetValue(tlogoobject* v);
  const char* what() const noexcept override { return message.c_str(); }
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

// The per-process channel for errors, printed text, status lines and line input.
class Icommander {
public:
  virtual ~Icommander() = default;
  virtual void ShowError(const std::exception& e) = 0;
  virtual void PrintText(const std::string& text) = 0;
  virtual void ShowStatus(const std::string& text) = 0;
  // Reads one line into text; the routine (may be empty) runs when the line is complete.
  virtual void ReadLine(int mode, std::string& text, void (*routine)(tlogoobject*),
                        tlogoobject* object) = 0;
  virtual void ClearText() = 0;
  virtual bool HidesProgress() = 0;
  virtual void AbortInput() = 0;
};

// Shows errors and printed text in message dialogs and refuses line input.
class tdefaultcommander : public Icommander {
public:
  void ShowError(const std::exception& e) override;
  void PrintText(const std::string& text) override;
  void ShowStatus(const std::string&) override {}
  void ReadLine(int mode, std::string& text, void (*routine)(tlogoobject*),
                tlogoobject* object) override;
  void ClearText() override {}
  bool HidesProgress() override { return true; }
  void AbortInput() override {}
};
// The commander of processes created without one of their own: the program and logo-run
// install theirs (printed text also reaches standard output); absent, message dialogs.
inline constexpr tWorldServiceSlot<tdefaultcommander, kPartDefaultCommander> gDefaultCommander{};
inline tdefaultcommander& DefaultCommander() { return gDefaultCommander.Get(); }

// The whole body of the primitives that would save files or print.
[[noreturn]] void RaiseNoSave();
[[noreturn]] void RaiseNoPrint();
