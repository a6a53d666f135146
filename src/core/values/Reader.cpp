// The reader: Logo text to words, numbers, booleans and nested lists.
#include <array>
#include <charconv>
#include <climits>
#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/LogoStack.h"
#include "core/names/LangDict.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"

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

void ReadToken(tReaderSegment& s) {
  bool signAllowed = s.ch == ' ' || s.newExpression;
  s.newExpression = false;
  while (s.ch == ' ') ReaderNextChar(s);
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
  uint8_t c = s.ch;
  if (c == '\\') {
    state = ssEscape;
  } else if (c == '|') {
    state = ssBars;
  } else if (c == '"') {
    ReaderAppendChar(s);
    state = ssQuotedStart;
  } else if (IsOperatorChar(c)) {
    ReaderAppendChar(s);
    if (c == '<' || c == '>' || ((c == '+' || c == '-') && signAllowed)) {
      state = ssOperatorOrSign;
    } else {
      ReaderNextChar(s);
      return;
    }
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

  uint8_t previous = 0;
  uint8_t escapeCode = 0;
  for (;;) {
    previous = s.ch;
    ReaderNextChar(s);
    c = s.ch;
    if (state == ssDecimalEscape) {
      if (IsDigit(c)) {
        int code = escapeCode * 10 + (c - '0');
        if (code <= 255) escapeCode = uint8_t(code);
        continue;
      }
      s.token += char(escapeCode);
      state = ssPlainWord;
      if (c == '.') {
        previous = c;
        ReaderNextChar(s);
        c = s.ch;
      }
    }
    if (c == 0) {
      if (state == ssIntegerPart || state == ssFraction || state == ssExponentDigits)
        s.kind = tTokenKind::tkNumber;
      return;
    }

    // Number states that meet a character of no number continue as a plain word.
    switch (state) {
      case ssEscape:
        if (IsDigit(c)) {
          escapeCode = uint8_t(c - '0');
          state = ssDecimalEscape;
        } else {
          ReaderAppendChar(s);
          state = ssPlainWord;
        }
        continue;
      case ssQuotedStart:
        if (c == kCR || c == ' ' || c == '[' || c == ']') return;
        if (c == '|') {
          state = ssBars;
        } else if (c == '\\') {
          state = ssEscape;
        } else if (c == kLineMarker) {
          s.token += char(kCR);
          state = ssPlainWord;
        } else {
          ReaderAppendChar(s);
          state = ssPlainWord;
        }
        continue;
      case ssOperatorOrSign:
        if ((previous == '+' || previous == '-') && IsDigit(c)) {
          ReaderAppendChar(s);
          state = ssIntegerPart;
          continue;
        }
        if ((previous == '<' && (c == '>' || c == '=')) || (previous == '>' && c == '=')) {
          ReaderAppendChar(s);
          ReaderNextChar(s);
        }
        return;
      case ssIntegerPart:
        if (IsDigit(c)) {
          ReaderAppendChar(s);
          continue;
        }
        if (c == '.') {
          ReaderAppendChar(s);
          state = ssFraction;
          continue;
        }
        if (c == 'e' || c == 'E') {
          ReaderAppendChar(s);
          state = ssExponentMark;
          continue;
        }
        if (IsDelimiter(c)) {
          s.kind = tTokenKind::tkNumber;
          return;
        }
        break;
      case ssFraction:
        if (IsDigit(c)) {
          ReaderAppendChar(s);
          continue;
        }
        if (c == 'e' || c == 'E') {
          ReaderAppendChar(s);
          state = ssExponentMark;
          continue;
        }
        if (IsDelimiter(c)) {
          s.kind = tTokenKind::tkNumber;
          return;
        }
        break;
      case ssExponentMark:
        if (c == '+' || c == '-') {
          ReaderAppendChar(s);
          state = ssExponentSign;
          continue;
        }
        if (IsDigit(c)) {
          ReaderAppendChar(s);
          state = ssExponentDigits;
          continue;
        }
        break;
      case ssExponentSign:
        if (IsDigit(c)) {
          ReaderAppendChar(s);
          state = ssExponentDigits;
          continue;
        }
        break;
      case ssExponentDigits:
        if (IsDigit(c)) {
          ReaderAppendChar(s);
          continue;
        }
        if (IsDelimiter(c)) {
          s.kind = tTokenKind::tkNumber;
          return;
        }
        break;
      case ssBars:
        if (c == '|') {
          state = ssPlainWord;
        } else if (c == kLineMarker) {
          s.token += char(kCR);
        } else {
          ReaderAppendChar(s);
        }
        continue;
      case ssPlainWord:
      case ssDecimalEscape:
        break;
    }

    // The plain word.
    state = ssPlainWord;
    if (IsDelimiter(c)) return;
    if (c == '\\') {
      state = ssEscape;
    } else if (c == '|') {
      state = ssBars;
    } else if (c == kLineMarker) {
      s.token += char(kCR);
    } else {
      ReaderAppendChar(s);
    }
  }
}

void ReadItems(tReaderSegment& s) {
  tReading& r = *s.reading;
  tLogoStack& stack = *r.stack;
  // Stack heights of the lists still open: nesting costs heap, not thread stack.
  std::vector<int32_t> openLists;
  for (;;) {
    switch (s.kind) {
      case tTokenKind::tkEnd:
      case tTokenKind::tkCloseBracket: {
        if (openLists.empty()) return;
        if (s.kind == tTokenKind::tkEnd && gProjectLoadDepth <= 0) RaiseCode(erMissingRBracket);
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
        if (int32_t(openLists.size()) >= kMaxReadNesting) RaiseCode(erStackOverflow);
        openLists.push_back(stack.count);
        break;
      case tTokenKind::tkWord:
        ReaderCountItem(r);
        PushRead(stack, WordTokenValue(s.token));
        break;
      case tTokenKind::tkNumber:
        ReaderCountItem(r);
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
  if (s.kind == tTokenKind::tkCloseBracket) RaiseCode(erExtraRBracket);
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
