/*
 * Builds, words and shows the interpreter's errors. An error starts with the dictionary template
 * of its code and carries its subjects (value, word, procedure, numbers, place) as fields, while
 * the "#" pairs stay in the message until ExpandMessage fills them; details added after that no
 * longer reach the text. Values and procedure names pass through EchoedText on the way in, which
 * bounds and escapes them. The default commander expands a copy of the error, sets off its first
 * line and chooses a caption by the kind of place.
 */
#include "core/errors/Errors.h"

#include <algorithm>
#include <cstring>

#include "core/names/LangDict.h"
#include "core/names/LangUI.h"
#include "core/names/NameCodes.h"
#include "core/services/LogoDialogs.h"
#include "core/services/WorldServices.h"
#include "core/support/CodePages.h"
#include "core/values/LogoList.h"
#include "core/values/LogoObject.h"
#include "core/values/LogoWord.h"
#include "core/values/ValueBounds.h"

namespace {
// Indexed by the number of the errorConst, so the included names must keep the enum's order. A
// list shorter than kErrorConstCount would leave null pointers at the end, which ErrorText cannot
// turn into a string.
const char* const kErrorNames[kErrorConstCount] = {
#include "core/errors/ErrorNames.inc"
};
}  // namespace


const char* ErrorConstName(int code) {
  return code >= 0 && code < kErrorConstCount ? kErrorNames[code] : "";
}

std::string ErrorText(errorConst code) {
  std::string text = GetUISectionString("errors", ErrorConstName(code));
  return text.empty() ? ErrorConstName(code) : text;
}

std::string ErrorVariantText(errorConst code, const char* variant) {
  // For erMinMax and the variant "noProc" the key is "erMinMax.noProc". The fallback has three
  // steps: this entry, then the identifier's own template, then the bare identifier.
  std::string text = GetUISectionString("errors", std::string(ErrorConstName(code)) + "." + variant);
  return text.empty() ? ErrorText(code) : text;
}

// message is declared before code and is therefore initialised first, which is why it is made from
// the parameter c and not from the member.
eLogoException::eLogoException(errorConst c) : message(ErrorText(c)), code(c) {}

// Each copy takes its own reference on the value, because each destructor releases one. The fields
// are listed by hand, so a new one has to be added here and in the assignment, or it is lost when
// an error is copied.
eLogoException::eLogoException(const eLogoException& o)
    : std::exception(o), message(o.message), placeName(o.placeName),
      placeObject(o.placeObject), placeKind(o.placeKind), placeLine(o.placeLine),
      procName(o.procName), value(tlogoobject::AddRef(o.value)), word(o.word),
      numberA(o.numberA), numberB(o.numberB), expanded(o.expanded), code(o.code),
      variant(o.variant), positions(o.positions), readLine(o.readLine),
      readOffset(o.readOffset), loadedFile(o.loadedFile), loadedLine(o.loadedLine) {}

eLogoException& eLogoException::operator=(const eLogoException& o) {
  if (this != &o) {
    message = o.message; placeName = o.placeName;
    placeObject = o.placeObject; placeKind = o.placeKind; placeLine = o.placeLine;
    // The value goes through SetValue instead of a pointer copy: two errors sharing one reference
    // would both release it.
    procName = o.procName; SetValue(o.value); word = o.word; numberA = o.numberA;
    numberB = o.numberB; expanded = o.expanded; code = o.code; variant = o.variant;
    positions = o.positions; readLine = o.readLine; readOffset = o.readOffset;
    loadedFile = o.loadedFile; loadedLine = o.loadedLine;
  }
  return *this;
}

eLogoException::~eLogoException() { tlogoobject::Release(value); }

void eLogoException::SetValue(tlogoobject* v) { SetRef(value, v); }

eLogoException eLogoException::CreateVariant(errorConst c, const char* variant,
                                             tlogoobject* v) {
  eLogoException e(c);
  e.message = ErrorVariantText(c, variant);
  // Only the pointer is kept, so the variant must outlive the error and its copies; a string
  // literal does.
  e.variant = variant;
  e.SetValue(v);
  return e;
}

eLogoException eLogoException::CreateValue(errorConst c, tlogoobject* v) {
  eLogoException e(c);
  e.SetValue(v);
  return e;
}

eLogoException eLogoException::CreateMessage(const std::string& text, tlogoobject* v) {
  eLogoException e(erUser);
  // Replaces the template the constructor looked up. expanded stays false, so a "#H" in the given
  // text is still filled with the value.
  e.message = text;
  e.SetValue(v);
  return e;
}

eLogoException eLogoException::CreateValueText(errorConst c, const std::string& text) {
  eLogoException e(c);
  e.SetValue(NewLogoString(text));
  return e;
}

eLogoException eLogoException::CreateValueWord(errorConst c, tNameCode w) {
  eLogoException e(c);
  // Only the code is stored. ValueText spells it when the message is expanded, and only if the
  // error has no value, which comes first.
  e.word = w;
  return e;
}

eLogoException eLogoException::CreateProcWord(errorConst c, tNameCode w) {
  eLogoException e(c);
  // Unlike the word of CreateValueWord, the name is spelled out at once, since procName holds
  // text.
  e.procName = GetCodeName(w);
  return e;
}

eLogoException eLogoException::CreateProcText(errorConst c, const std::string& text) {
  eLogoException e(c);
  e.procName = text;
  return e;
}

eLogoException eLogoException::CreateValueNumbers(errorConst c, tlogoobject* v, int32_t a,
                                                  int32_t b) {
  eLogoException e = CreateValue(c, v);
  e.numberA = a;
  e.numberB = b;
  return e;
}

void RaiseWordTooLong() {
  eLogoException e = eLogoException::CreateVariant(erNumTooBig, "wordSize", nullptr);
  // The limit travels as numberA, so the wording can show it through "#a".
  e.numberA = int32_t(kMaxWordBytes);
  throw e;
}

void RaiseListTooLong() {
  eLogoException e = eLogoException::CreateVariant(erNumTooBig, "listSize", nullptr);
  e.numberA = int32_t(kMaxListItems);
  throw e;
}

void RaiseMinMax(tlogoobject* v, int32_t lo, int32_t hi) {
  throw eLogoException::CreateValueNumbers(erMinMax, v, lo, hi);
}
void RaiseValue(errorConst c, tlogoobject* v) { throw eLogoException::CreateValue(c, v); }
void RaiseCode(errorConst c) { throw eLogoException(c); }

void eLogoException::SetErrorWord(tNameCode w) {
  // The first name wins: handlers further out may call this again without effect, and a code of 0
  // changes nothing.
  if (procName.empty() && w) procName = GetCodeName(w);
}

void eLogoException::SetErrorPlace(tNameCode place, tlogoobject* object, int32_t line,
                                   tInprocType kind) {
  if (!placeName.empty()) return;
  if (place) {
    placeObject = object;
    placeName = GetCodeName(place);
  }
  placeKind = kind;
  placeLine = line;
}

namespace {

// The length of the whole character at i, by the text's encoding; 0 for a byte that is no part
// of a printable character. UTF-8 has no C1 control among its printable characters; Logo text
// is in the code page in force, and where it came in UTF-8 and was kept so, a well-formed
// sequence of a character beyond ASCII stands for that character.
size_t CharacterAt(const std::string& text, size_t i, tEchoedKind kind) {
  uint32_t code = 0;
  if (kind == tEchoedKind::utf8) {
    const size_t n = Utf8SequenceAt(text, i, code);
    // Below 0xA0 lie ASCII, the C1 controls 0x80 to 0x9F and the 0 that code starts from; all of
    // them give 0, and the caller escapes the byte.
    return code < 0xA0 ? 0 : n;
  }
  const tLogoLanguage& language = LogoLanguage();
  if (language.utf8Kept) {
    const size_t n = Utf8SequenceAt(text, i, code);
    // Anything but a longer sequence falls through to the code page, so a stray high byte is
    // judged there by itself.
    if (n > 1 && code >= 0xA0) return n;
  }
  return CodePageToUnicode(language.codePage, static_cast<uint8_t>(text[i])) == 0 ? 0 : 1;
}

}  // namespace

std::string EchoedText(const std::string& text, tEchoedKind kind) {
  std::string out;
  // The limit counts bytes of the source, not of the result: 200 bytes of value 1 become 800
  // characters of "\x01", and the dots come on top.
  const size_t n = std::min(text.size(), kEchoedTextLimit);
  out.reserve(n + 8);
  static const char kHex[] = "0123456789abcdef";
  size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
      ++i;
      continue;
    }
    if (c >= 0x80) {
      // Looks at the whole text and not just the part up to n, so a character the limit cuts
      // through is still recognised as valid instead of being escaped piecemeal.
      const size_t len = CharacterAt(text, i, kind);
      // A character is kept whole or not at all, also at the cut.
      if (len > 0 && i + len <= n) {
        out.append(text, i, len);
        i += len;
        continue;
      }
      // A valid character that crosses the limit ends the echo. A three-byte one at offset 199
      // would reach 202, past 200, so i stays at 199 and the dots follow.
      if (len > 0) break;
    }
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\x";
        // High half first: 0x9F gives 9 and then 15, written "\x9f".
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    ++i;
  }
  if (text.size() > i) out += "...";
  return out;
}

namespace {

// The value's text as a message echoes it; empty when the error has no value and no word with
// a name.
std::string ValueText(const eLogoException& e, bool brackets) {
  if (e.value) {
    // This runs while another error is being reported, so a failure to display the value must not
    // take that error's place; question marks stand in.
    try {
      tLogoList* list = tLogoList::Cast(e.value);
      std::string text = list ? list->DisplayTextUpTo(brackets, kEchoedTextLimit)
                              : e.value->DisplayText(brackets);
      if (text.empty())
        return GetUISectionString("errors", e.value->IsList() ? "subject.emptyList"
                                                              : "subject.emptyWord");
      return EchoedText(text);
    } catch (...) {
      return "????";
    }
  }
  if (e.word) return EchoedText(GetCodeName(e.word));
  return std::string();
}

bool UsesPlaceholder(const std::string& templ, const char* kinds) {
  for (size_t i = 0; i + 1 < templ.size(); ++i)
    if (templ[i] == '#' && std::strchr(kinds, templ[i + 1])) return true;
  return false;
}

// The template worded for the subjects the error has: a message that would name a missing
// procedure or value takes the identifier's variant without it, when the dictionary has one.
std::string TemplateForSubjects(const eLogoException& e, const std::string& templ) {
  const bool noProc = e.procName.empty() && UsesPlaceholder(templ, "p");
  const bool noValue = UsesPlaceholder(templ, "Hhc") && ValueText(e, true).empty();
  // Only the identifier's own template is reworded. A variant, a user's text or a caption differs
  // from ErrorText and is returned as given.
  if ((!noProc && !noValue) || templ != ErrorText(e.code)) return templ;
  const char* const both[] = {"none", "noValue", "noProc"};
  const char* const procOnly[] = {"noProc"};
  const char* const valueOnly[] = {"noValue"};
  // With both missing, "none" is tried first, then the wordings that lack just one; the subject
  // such a wording still names gets its general words from AppendSubject.
  const char* const* tries = noProc && noValue ? both : noProc ? procOnly : valueOnly;
  const size_t n = noProc && noValue ? 3 : 1;
  const std::string name = ErrorConstName(e.code);
  for (size_t i = 0; i < n; ++i) {
    std::string text = GetUISectionString("errors", name + "." + tries[i]);
    if (!text.empty()) return text;
  }
  return templ;
}

// A subject the message lacks is worded in general terms ("this instruction"); at the start of
// the message it begins with a capital.
void AppendSubject(std::string& out, const std::string& text, const char* general) {
  if (!text.empty()) {
    out += text;
    return;
  }
  std::string word = GetUISectionString("errors", general);
  // Only a to z are raised; a first letter beyond ASCII stays as the dictionary has it.
  if (out.empty() && !word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] -= 'a' - 'A';
  out += word;
}

}  // namespace

std::string ExpandPlaceholders(const eLogoException& e, const std::string& given) {
  const std::string templ = TemplateForSubjects(e, given);
  std::string out;
  out.reserve(templ.size() + 16);
  for (size_t i = 0; i < templ.size(); ++i) {
    char c = templ[i];
    if (c != '#' || i + 1 >= templ.size()) {
      out += c;
      continue;
    }
    // Steps over the letter as well, so a pair is consumed as a unit: "#a to #b" with 1 and 10
    // gives "1 to 10", and "##a" stays as it is.
    char k = templ[++i];
    switch (k) {
      case 'F': break;
      case 'H': AppendSubject(out, ValueText(e, true), "subject.value"); break;
      case 'c':
      case 'h': AppendSubject(out, ValueText(e, false), "subject.value"); break;
      case 'L': out += std::to_string(e.placeLine); break;
      case 'P': {
        const std::string owner =
            e.placeObject ? WorldServices().PlaceObjectName(e.placeObject) : std::string();
        // An owner named page1 and the place go give "page1'go"; without an owner's name the place
        // stands alone.
        if (!owner.empty()) out += owner + "'";
        out += e.placeName;
        break;
      }
      case 'a': out += std::to_string(e.numberA); break;
      case 'b': out += std::to_string(e.numberB); break;
      case 'p': AppendSubject(out, EchoedText(e.procName), "subject.procedure"); break;
      default: out += '#'; out += k; break;
    }
  }
  return out;
}

void eLogoException::ExpandMessage() {
  // An echoed value may itself contain "#" pairs, and a second pass would expand those.
  if (expanded) return;
  message = ExpandPlaceholders(*this, message);
  expanded = true;
}

namespace {
// In the order of tInprocType; the names double as keys of the "ErrorCaptions" section.
const char* const kInprocNames[] = {
    "ipNone", "ipProc", "ipEvent", "ipMenu", "ipMCINotify", "ipVoiceMenu", "ipKeyMenu",
    "ipNetworkRun", "ipInitialLoad", "ipINILoad", "ipLaunch", "ipForever", "ipTreeAction",
    "ipEvery", "ipAfter", "ipAutoDrag", "ipClearClick", "ipStartup", "ipCleaning", "ipCode",
    "ipLoadFile"};
std::string CaptionEntry(const std::string& key) {
  return GetUISectionString("ErrorCaptions", key);
}
}  // namespace

const char* InprocTypeName(tInprocType kind) {
  // The enum is unsigned, so the upper bound suffices as long as ipLoadFile stays last.
  return kind <= ipLoadFile ? kInprocNames[kind] : "";
}

std::string eLogoException::ErrorCaption(const std::string& templ) const {
  if (placeKind == ipNone) return ExpandPlaceholders(*this, templ);
  // A negative line in a procedure means there is no line to show, and the caption comes from its
  // own entry.
  std::string caption = placeKind == ipProc && placeLine < 0 ? CaptionEntry("errorinproc")
                                                             : CaptionEntry(InprocTypeName(placeKind));
  // A caption that would name a place the error does not know is the plain one.
  if (placeName.empty() && caption.find("#P") != std::string::npos) caption = templ;
  return ExpandPlaceholders(*this, caption);
}

std::string eLogoException::MessageWithSeparator(const std::string& separator) const {
  size_t p = message.find("\r\n");
  if (p == std::string::npos) return message;
  // Only the first CR LF is replaced, and 2 is its length: three lines with a doubled separator
  // get one blank line, after the first.
  return message.substr(0, p) + separator + message.substr(p + 2);
}

eOutputException::eOutputException(tlogoobject* v) { SetValue(v); }
eOutputException::~eOutputException() {
  // Only lowers the count: the value now belongs to whoever takes the output.
  tlogoobject::Detach(value);
  value = nullptr;
}
// The new value is counted before the old one is let go, so setting the same value again never
// lowers its count in between. Detach leaves the old value to its taker.
void eOutputException::SetValue(tlogoobject* v) {
  tlogoobject::AddRef(v);
  tlogoobject::Detach(value);
  value = v;
}

void tdefaultcommander::ShowError(const std::exception& e) {
  std::string caption = CaptionEntry("Error");
  std::string text;
  if (auto* le = dynamic_cast<const eLogoException*>(&e)) {
    // The caught error is const and expanding changes it, so the work is done on a copy and the
    // original keeps its template.
    eLogoException copy(*le);
    copy.ExpandMessage();
    // The first line stands apart from the rest.
    text = copy.MessageWithSeparator("\r\n\r\n");
    caption = copy.ErrorCaption(caption);
  } else {
    text = e.what();
  }
  MessageDlgLang(text, caption, 0x30);
}

void tdefaultcommander::PrintText(const std::string& text) {
  MessageDlgLang(text, GetUIString("print"), 0);
}

void tdefaultcommander::ReadLine(int, std::string&, void (*)(tlogoobject*), tlogoobject*) {
  // Throws before the text is touched, and the routine is not called.
  RaiseCode(erNoTextInput);
}

void RaiseNoSave() { RaiseCode(erNoSave); }
void RaiseNoPrint() { RaiseCode(erNoPrint); }
