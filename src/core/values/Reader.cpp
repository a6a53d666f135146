// The reader: Logo text to words, numbers, booleans and nested lists.
#include <array>
#include <charconv>
#include <climits>
#include <vector>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "core/values/ValueBounds.h"

namespace {

constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;
constexpr uint8_t kLineMarker = kLineBreakChar;

enum tCharClass : uint8_t { ccDelimiter = 1, ccOperator = 2 };

constexpr std::array<uint8_t, 256> MakeCharClasses() {
  std::array<uint8_t, 256> t{};
  for (char c : {'\0', '\r', ' ', '"', '[', ']'}) t[uint8_t(c)] |= ccDelimiter;
  for (char c : {'(', ')', '*', '+', '-', '/', ';', '<', '=', '>'})
    t[uint8_t(c)] |= ccDelimiter | ccOperator;
  return t;
}
constexpr std::array<uint8_t, 256> kCharClasses = MakeCharClasses();

inline bool IsDelimiter(uint8_t c) { return kCharClasses[c] & ccDelimiter; }
inline bool IsOperatorChar(uint8_t c) { return kCharClasses[c] & ccOperator; }
inline bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

enum tScanState : uint8_t {
  ssEscape,
  ssDecimalEscape,
  ssQuotedStart,
  ssPlainWord,
  ssOperatorOrSign,
  ssIntegerPart,
  ssFraction,
  ssExponentMark,
  ssExponentSign,
  ssExponentDigits,
  ssBars
};

// Decimal digits with an optional sign, inside the 32-bit range.
bool TokenToInteger(const std::string& t, int32_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i == t.size()) return false;
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (!IsDigit(uint8_t(t[i]))) return false;
    v = v * 10 + (t[i] - '0');
    if (v > int64_t(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = int32_t(v);
  return true;
}

// A real with "." as decimal point, independent of the C locale; a finite value only.
bool TokenToReal(const std::string& t, treal& value) {
  const char* b = t.data();
  const char* e = b + t.size();
  if (b != e && *b == '+') ++b;
  if (b == e) return false;
  long double v = 0;
  auto [ptr, ec] = std::from_chars(b, e, v, std::chars_format::general);
  if (ec != std::errc() || ptr != e) return false;
  value = v;
  return true;
}

tlogoobject* NumberTokenValue(const std::string& t) {
  int32_t i;
  if (TokenToInteger(t, i)) return tLogoInt::CreateWithText(i, t);
  treal r;
  if (TokenToReal(t, r)) return tLogoReal::CreateWithText(t, r);
  return tLogoString::Create(t);
}

tlogoobject* WordTokenValue(const std::string& t) {
  if (IsTrueWord(t)) return tLogoBool::CreateWithText(true, t);
  if (IsFalseWord(t)) return tLogoBool::CreateWithText(false, t);
  return tLogoString::Create(t);
}

// Pushes a value read. A big scratch stack grows by half its size rather than by its fixed
// step, so reading a long text never turns quadratic in reallocation.
void PushRead(tLogoStack& stack, tlogoobject* v) {
  if (stack.count == stack.limit && stack.limit >= 4096 && stack.limit <= INT32_MAX / 2)
    stack.SetCapacity(stack.limit + stack.limit / 2);
  stack.Push(v);
}

// Delphi's Trim: blanks and control characters off both ends.
std::string_view TrimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && uint8_t(s[b]) <= ' ') ++b;
  while (e > b && uint8_t(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

void ReaderNextChar(tReaderSegment& s) {
  if (s.pos >= s.text.size()) {
    s.ch = 0;
    return;
  }
  uint8_t c = uint8_t(s.text[s.pos++]);
  // A lone line feed is no separator: the words on both sides join.
  while (c == kLF && s.pos < s.text.size()) c = uint8_t(s.text[s.pos++]);
  if (c >= 1 && c <= 31 && c != kCR) c = ' ';
  s.ch = c;
}

void ReaderAppendChar(tReaderSegment& s) { s.token += char(s.ch); }

void ReaderCountItem(tReading& r) {
  ++r.itemCount;
  if (r.itemCount == r.wantedItem) r.foundLine = r.line;
}

namespace {

// What a scanning state makes of the character just read.
enum class tScanStep : uint8_t {
  kGoOn,       // the character is taken; read the next one
  kEnd,        // the token ends (as a word) before the character
  kEndNumber,  // the token ends as a number before the character
  kPlain       // no number after all: the character is read as in a plain word
};

// One word token being scanned.
struct tTokenScan {
  tReaderSegment& s;
  tScanState state;
  uint8_t previous = 0;    // the character before the current one
  uint8_t escapeCode = 0;  // the code a decimal escape collects
};

// A bar or a backslash switches state; the line-break marker stands for CR.
inline bool SwitchOrMarker(tTokenScan& t, uint8_t c) {
  if (c == '\\') {
    t.state = ssEscape;
  } else if (c == '|') {
    t.state = ssBars;
  } else if (c == kLineMarker) {
    t.s.token += char(kCR);
  } else {
    return false;
  }
  return true;
}

inline tScanStep PlainWordStep(tTokenScan& t, uint8_t c) {
  if (IsDelimiter(c)) return tScanStep::kEnd;
  if (!SwitchOrMarker(t, c)) ReaderAppendChar(t.s);
  return tScanStep::kGoOn;
}

inline tScanStep EscapeStep(tTokenScan& t, uint8_t c) {
  if (IsDigit(c)) {
    t.escapeCode = uint8_t(c - '0');
    t.state = ssDecimalEscape;
  } else {
    // Whatever it is, it stands as it is.
    ReaderAppendChar(t.s);
    t.state = ssPlainWord;
  }
  return tScanStep::kGoOn;
}

inline tScanStep QuotedStartStep(tTokenScan& t, uint8_t c) {
  // The lone double quote is a word of its own.
  if (c == kCR || c == ' ' || c == '[' || c == ']') return tScanStep::kEnd;
  t.state = ssPlainWord;
  if (!SwitchOrMarker(t, c)) ReaderAppendChar(t.s);
  return tScanStep::kGoOn;
}

inline tScanStep OperatorOrSignStep(tTokenScan& t, uint8_t c) {
  const uint8_t p = t.previous;
  if ((p == '+' || p == '-') && IsDigit(c)) {
    ReaderAppendChar(t.s);
    t.state = ssIntegerPart;
    return tScanStep::kGoOn;
  }
  // <> <= >= are one token; the character after them is the next token's.
  if ((p == '<' && (c == '>' || c == '=')) || (p == '>' && c == '=')) {
    ReaderAppendChar(t.s);
    ReaderNextChar(t.s);
  }
  return tScanStep::kEnd;
}

// Digits stay; "." and the exponent letter move on where the state allows them; a delimiter
// ends the number.
inline tScanStep NumberStep(tTokenScan& t, uint8_t c, bool point, bool exponent) {
  if (IsDigit(c)) {
    ReaderAppendChar(t.s);
    return tScanStep::kGoOn;
  }
  if (point && c == '.') {
    ReaderAppendChar(t.s);
    t.state = ssFraction;
    return tScanStep::kGoOn;
  }
  if (exponent && (c == 'e' || c == 'E')) {
    ReaderAppendChar(t.s);
    t.state = ssExponentMark;
    return tScanStep::kGoOn;
  }
  return IsDelimiter(c) ? tScanStep::kEndNumber : tScanStep::kPlain;
}

inline tScanStep ExponentMarkStep(tTokenScan& t, uint8_t c) {
  if (c == '+' || c == '-') {
    ReaderAppendChar(t.s);
    t.state = ssExponentSign;
    return tScanStep::kGoOn;
  }
  // A delimiter right after the mark ends a word, not a number.
  if (!IsDigit(c)) return tScanStep::kPlain;
  ReaderAppendChar(t.s);
  t.state = ssExponentDigits;
  return tScanStep::kGoOn;
}

inline tScanStep ExponentSignStep(tTokenScan& t, uint8_t c) {
  if (!IsDigit(c)) return tScanStep::kPlain;
  ReaderAppendChar(t.s);
  t.state = ssExponentDigits;
  return tScanStep::kGoOn;
}

inline tScanStep BarsStep(tTokenScan& t, uint8_t c) {
  // Between bars everything is taken as it is, but the marker.
  if (c == '|') {
    t.state = ssPlainWord;
  } else if (c == kLineMarker) {
    t.s.token += char(kCR);
  } else {
    ReaderAppendChar(t.s);
  }
  return tScanStep::kGoOn;
}

inline tScanStep Step(tTokenScan& t, uint8_t c) {
  switch (t.state) {
    case ssEscape:
      return EscapeStep(t, c);
    case ssQuotedStart:
      return QuotedStartStep(t, c);
    case ssOperatorOrSign:
      return OperatorOrSignStep(t, c);
    case ssIntegerPart:
      return NumberStep(t, c, true, true);
    case ssFraction:
      return NumberStep(t, c, false, true);
    case ssExponentMark:
      return ExponentMarkStep(t, c);
    case ssExponentSign:
      return ExponentSignStep(t, c);
    case ssExponentDigits:
      return NumberStep(t, c, false, false);
    case ssBars:
      return BarsStep(t, c);
    case ssPlainWord:
    case ssDecimalEscape:
      break;
  }
  return tScanStep::kPlain;
}

// The states a token may end in at the end of the text and still be a number.
inline bool NumberState(tScanState state) {
  return state == ssIntegerPart || state == ssFraction || state == ssExponentDigits;
}

// A decimal escape takes its digits (a digit that would pass 255 is dropped) before anything
// else sees them; true while it does. Its end puts the collected character in, and a "." right
// after the digits is consumed.
bool TakeEscapeDigit(tTokenScan& t, uint8_t& c) {
  if (IsDigit(c)) {
    const int code = t.escapeCode * 10 + (c - '0');
    if (code <= 255) t.escapeCode = uint8_t(code);
    return true;
  }
  t.s.token += char(t.escapeCode);
  t.state = ssPlainWord;
  if (c == '.') {
    t.previous = c;
    ReaderNextChar(t.s);
    c = t.s.ch;
  }
  return false;
}

// The state a word token starts in, its first character taken; false when the character is an
// operator that stands alone (the token is then complete).
bool BeginWord(tReaderSegment& s, bool signAllowed, tScanState& state) {
  const uint8_t c = s.ch;
  if (c == '\\') {
    state = ssEscape;
  } else if (c == '|') {
    state = ssBars;
  } else if (c == '"') {
    // The double quote stays part of the word.
    ReaderAppendChar(s);
    state = ssQuotedStart;
  } else if (IsOperatorChar(c)) {
    ReaderAppendChar(s);
    if (c != '<' && c != '>' && !((c == '+' || c == '-') && signAllowed)) {
      ReaderNextChar(s);
      return false;
    }
    state = ssOperatorOrSign;
  } else if (IsDigit(c)) {
    ReaderAppendChar(s);
    state = ssIntegerPart;
  } else if (c == kLineMarker) {
    s.token += char(kCR);
    state = ssPlainWord;
  } else {
    ReaderAppendChar(s);
    state = ssPlainWord;
  }
  return true;
}

// The rest of a word or number token, character by character through the states.
void ScanWord(tReaderSegment& s, tScanState state) {
  tTokenScan t{s, state};
  for (;;) {
    t.previous = s.ch;
    ReaderNextChar(s);
    uint8_t c = s.ch;
    if (t.state == ssDecimalEscape && TakeEscapeDigit(t, c)) continue;
    if (c == 0) {
      if (NumberState(t.state)) s.kind = tTokenKind::tkNumber;
      return;
    }
    tScanStep step = Step(t, c);
    if (step == tScanStep::kPlain) {
      t.state = ssPlainWord;
      step = PlainWordStep(t, c);
    }
    if (step == tScanStep::kGoOn) continue;
    if (step == tScanStep::kEndNumber) s.kind = tTokenKind::tkNumber;
    return;
  }
}

}  // namespace

void ReadToken(tReaderSegment& s) {
  const bool signAllowed = s.ch == ' ' || s.newExpression;
  s.newExpression = false;
  while (s.ch == ' ') ReaderNextChar(s);
  s.tokenAt = s.pos > 0 ? s.pos - 1 : 0;
  s.token.clear();
  switch (s.ch) {
    case 0:
      s.kind = tTokenKind::tkEnd;
      return;
    case kCR:
      s.kind = tTokenKind::tkLineBreak;
      s.newExpression = true;
      ReaderNextChar(s);
      return;
    case '[':
      s.kind = tTokenKind::tkOpenBracket;
      s.newExpression = true;
      ReaderNextChar(s);
      return;
    case ']':
      s.kind = tTokenKind::tkCloseBracket;
      ReaderNextChar(s);
      return;
    default:
      break;
  }
  s.kind = tTokenKind::tkWord;
  tScanState state;
  if (BeginWord(s, signAllowed, state)) ScanWord(s, state);
}

void ReadItems(tReaderSegment& s) {
  tReading& r = *s.reading;
  tLogoStack& stack = *r.stack;
  // Stack heights of the lists still open: nesting costs heap, not thread stack.
  std::vector<int32_t> openLists;
  // Where the outermost of them opened, for an error that says the text ends inside it.
  int32_t outerLine = 0;
  std::size_t outerAt = 0;
  const int32_t outer = stack.count;
  // An item more for the list being read: refused past the bound before it is made.
  auto room = [&] {
    if (stack.count - (openLists.empty() ? outer : openLists.back()) >= kMaxListItems)
      RaiseListTooLong();
  };
  for (;;) {
    switch (s.kind) {
      case tTokenKind::tkEnd:
      case tTokenKind::tkCloseBracket: {
        if (openLists.empty()) return;
        if (s.kind == tTokenKind::tkEnd && ValueOptions().projectLoadDepth <= 0) {
          eLogoException e(erMissingRBracket);
          e.readLine = outerLine;
          e.readOffset = int64_t(outerAt);
          throw e;
        }
        int32_t height = openLists.back();
        openLists.pop_back();
        tLogoList* list = tLogoList::CreateFromStack(stack, stack.count - height);
        PushRead(stack, list);
        // At the end of the text every list still open closes there.
        if (s.kind == tTokenKind::tkEnd) continue;
        break;
      }
      case tTokenKind::tkLineBreak:
        ++r.line;
        break;
      case tTokenKind::tkOpenBracket:
        ReaderCountItem(r);
        room();
        if (int32_t(openLists.size()) >= kMaxReadNesting) RaiseCode(erStackOverflow);
        if (openLists.empty()) {
          outerLine = r.line;
          outerAt = s.tokenAt;
        }
        openLists.push_back(stack.count);
        break;
      case tTokenKind::tkWord:
        ReaderCountItem(r);
        room();
        PushRead(stack, WordTokenValue(s.token));
        break;
      case tTokenKind::tkNumber:
        ReaderCountItem(r);
        room();
        PushRead(stack, NumberTokenValue(s.token));
        break;
    }
    ReadToken(s);
  }
}

void ReadSegment(tReading& reading, std::string_view text) {
  tReaderSegment s;
  s.reading = &reading;
  s.text = text;
  ReadToken(s);
  ReadItems(s);
  if (s.kind == tTokenKind::tkCloseBracket) {
    // Where the bracket stands, for whoever knows where the text came from.
    eLogoException e(erExtraRBracket);
    e.readLine = reading.line;
    e.readOffset = int64_t(s.tokenAt);
    throw e;
  }
}

int32_t ReadText(tLogoStack& stack, std::string_view text, bool perLine, int32_t wantedItem) {
  tReading r;
  r.stack = &stack;
  r.wantedItem = wantedItem;
  int32_t startHeight = stack.count;
  try {
    if (!perLine) {
      ReadSegment(r, text);
    } else {
      std::string lines(TrimBlanks(text));
      lines += "\r\n";
      std::string_view rest(lines);
      for (;;) {
        size_t cut = rest.find("\r\n");
        if (cut == std::string_view::npos) break;
        int32_t height = stack.count;
        ReadSegment(r, rest.substr(0, cut));
        PushRead(stack, tLogoList::CreateFromStack(stack, stack.count - height));
        ++r.line;
        rest.remove_prefix(cut + 2);
      }
    }
  } catch (...) {
    stack.DropTo(startHeight);
    throw;
  }
  return r.foundLine;
}

tLogoList* tLogoList::CreateFromText(const std::string& text, bool perLine) {
  tLogoStack stack(100);
  ReadText(stack, text, perLine, 0);
  return CreateFromStack(stack, stack.count);
}

int32_t LineOfItem(const std::string& text, int32_t n) {
  tLogoStack stack(100);
  return ReadText(stack, text, false, n);
}
