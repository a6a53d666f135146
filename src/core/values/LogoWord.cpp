// Word values: construction, readings, conversions, comparisons and source forms (their
// foreach: prims/ValueLoops.cpp).
#include "core/values/LogoWord.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <cmath>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/support/LogoRandom.h"
#include "core/values/CompiledForms.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/ValueBounds.h"


namespace {

int Sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

// Compares instead of subtracting, since a difference of two 32-bit values can overflow:
// 2147483647 against -1 answers 1 here.
template <class T>
int Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// lo + a random integer from 0 to hi - lo.
int32_t RandomBetween(tlogoobject* v, int32_t lo, int32_t hi) {
  if (hi < lo) RaiseMinMax(v, lo, hi);
  // The span is counted in 64 bits because the full 32-bit range holds 4294967296 values, one more
  // than a uint32_t can state. For lo = -5 and hi = 5 the span is 11, r runs from 0 to 10 and the
  // result from -5 to 5.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
  uint64_t r;
  if (span > 0xFFFFFFFFull) {
    // Only the full range comes here. Two draws of 16 bits fill the high and low halves of r, as
    // the span itself does not fit the argument of LogoRandomBelow.
    r = (static_cast<uint64_t>(LogoRandomBelow(65536)) << 16) | LogoRandomBelow(65536);
  } else {
    r = LogoRandomBelow(static_cast<uint32_t>(span));
  }
  return static_cast<int32_t>(static_cast<int64_t>(lo) + static_cast<int64_t>(r));
}

// Truth of a real: sure at 0 and below and at 1 and above, a fresh chance in between.
bool RealTruth(treal r) {
  if (r <= 0) return false;
  if (r >= 1) return true;
  // A value such as 0.25 is true when the draw is at most 0.25, so two readings of the same real
  // may differ. NaN passes both tests above and is false here, as its comparison fails.
  return static_cast<treal>(LogoRandomReal()) <= r;
}

// Rounds a real for a 32-bit use; erMinMax with lo and hi outside them.
int32_t RoundedInRange(tlogoobject* v, treal r, int32_t lo, int32_t hi) {
  // The range is checked after rounding and before narrowing to 32 bits: 2147483647.4 rounds to
  // the largest integer and passes, while 2147483647.5 becomes 2147483648 and raises.
  const int64_t i = RoundHalfAway(static_cast<double>(r));
  if (i < lo || i > hi) RaiseMinMax(v, lo, hi);
  return static_cast<int32_t>(i);
}

std::string AsciiLower(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

// --- the throw carrier, whose value is its tag as text ---

ethrow::ethrow(const std::string& t) : eLogoException(erNoCatch), tag(AsciiLower(t)) {
  // The value is made from t as it came, while tag holds the copy with A to Z lowered. Code that
  // compares tags must lower its own side the same way.
  SetValue(NewLogoString(t));
}

// --- the extras table and word texts ---

static_assert(sizeof(tLogoString) == 24, "a text word is the word base and its text");
// The sizes also choose the block pools: a text word and a text of 17 to 24 bytes both take blocks
// of tValueBlocks<24>, and an integer shares tValueBlocks<16> with texts of 9 to 16 bytes. A new
// field moves its class to another block size.
static_assert(sizeof(tLogoInt) == 16 && sizeof(tLogoBool) == 16,
              "an integer or boolean is the word base and its value");
static_assert(sizeof(tLogoReal) == 48, "a real is the word base, its printed text and value");

namespace {

using tWordExtrasTable = std::unordered_map<const tLogoWord*, tWordExtras>;
// Guarded by the interpreter lock, as the words are; never destroyed, so a word that ends
// during the program's end still finds it.
tWordExtrasTable& WordExtras() {
  static auto* const table = new tWordExtrasTable();
  return *table;
}

using tTextBlocks = tValueBlocks<sizeof(tLogoString)>;
using tNumberBlocks = tValueBlocks<sizeof(tLogoInt)>;
using tRealBlocks = tValueBlocks<sizeof(tLogoReal)>;

}  // namespace

std::size_t WordExtrasInUse() { return WordExtras().size(); }

namespace {

// The value block of a text of 9 to 32 bytes: 16, 24 or 32 bytes.
void* TakeTextBlock(uint32_t length) {
  if (length <= 16) return tValueBlocks<16>::Take();
  if (length <= 24) return tValueBlocks<24>::Take();
  return tValueBlocks<32>::Take();
}
// The block does not record its size, so the length given here must be the one it was taken with,
// and the limits must match those of TakeTextBlock.
void GiveTextBlock(void* block, uint32_t length) {
  if (length <= 16)
    tValueBlocks<16>::Give(block);
  else if (length <= 24)
    tValueBlocks<24>::Give(block);
  else
    tValueBlocks<32>::Give(block);
}

}  // namespace

void tWordText::FreeBlock() {
  const uint32_t length = Length();
  if (length <= kInPlace) return;
  void* block = const_cast<char*>(Block());
  // The heap mark is tested first because 0xFF is no real length: GiveTextBlock would take it for
  // a length above 24 and put the heap block into the pool of 32-byte blocks.
  if (length == kOnHeap)
    ::operator delete(block);
  else
    GiveTextBlock(block, length);
  // Clearing the length makes the text empty, so the stale address in body_ is not read and a
  // second call frees nothing. The tag bits stay; assign and Prepare overwrite them with the whole
  // of head_.
  head_ &= ~uint32_t(0xFF);
}

void tWordText::assign(std::string_view t) {
  // The new form is made before the old one goes: t may lie in this very text.
  unsigned char fresh[sizeof body_] = {};
  uint32_t length;
  // Eight bytes stay in place, nine take a 16-byte block and 33 go to the heap. If taking the
  // memory throws, the old text is still whole, because nothing of this object has changed yet.
  if (t.size() <= kInPlace) {
    length = uint32_t(t.size());
    if (!t.empty()) std::memcpy(fresh, t.data(), t.size());
  } else if (t.size() <= kInBlock) {
    length = uint32_t(t.size());
    void* block = TakeTextBlock(length);
    std::memcpy(block, t.data(), t.size());
    // body_ is a byte array without a pointer's alignment, so the address is copied in and out
    // with memcpy, never read through a cast.
    std::memcpy(fresh, &block, sizeof block);
  } else {
    const std::size_t size = t.size();
    // The low byte of head_ can only say that the text is on the heap, so the true length stands
    // at the front of the block and the characters start after it.
    auto* block = static_cast<char*>(::operator new(sizeof size + size));
    std::memcpy(block, &size, sizeof size);
    std::memcpy(block + sizeof size, t.data(), size);
    length = kOnHeap;
    std::memcpy(fresh, &block, sizeof block);
  }
  FreeBlock();
  head_ = length;
  std::memcpy(body_, fresh, sizeof body_);
}

char* tWordText::Prepare(std::size_t size) {
  FreeBlock();
  std::memset(body_, 0, sizeof body_);
  if (size <= kInPlace) {
    head_ = uint32_t(size);
    return reinterpret_cast<char*>(body_);
  }
  char* block;
  if (size <= kInBlock) {
    block = static_cast<char*>(TakeTextBlock(uint32_t(size)));
    head_ = uint32_t(size);
    std::memcpy(body_, &block, sizeof block);
    return block;
  }
  block = static_cast<char*>(::operator new(sizeof size + size));
  std::memcpy(block, &size, sizeof size);
  // The mark is set only once the block exists. If the allocation throws, the length left behind
  // by FreeBlock names no block, and the destructor has nothing to free.
  head_ = kOnHeap;
  std::memcpy(body_, &block, sizeof block);
  return block + sizeof size;
}

// --- tLogoWord ---

tLogoWord::~tLogoWord() {
  --gWordBoxes.active;
  // The extras are found by address, and addresses are used again. An entry left behind would turn
  // up as the readings, printed text or code of a later word at the same place.
  DropCaches();
}

tWordExtras* tLogoWord::FindExtras() const {
  // The flag spares words without extras the table search. The pointer answered stays good while
  // other words add entries, since an unordered_map does not move its elements, but it ends with
  // DropCaches.
  if (!(wordFlags & kHasExtras)) return nullptr;
  auto found = WordExtras().find(this);
  return found == WordExtras().end() ? nullptr : &found->second;
}

tWordExtras& tLogoWord::Extras() {
  if (tWordExtras* e = FindExtras()) return *e;
  // The flag is set before the entry is made. Should the insertion throw, FindExtras still answers
  // nil, because it checks the table too, and the next call tries again.
  wordFlags |= kHasExtras;
  return WordExtras()[this];
}

tCodeBlock* tLogoWord::Code() const {
  const tWordExtras* e = FindExtras();
  return e ? e->code : nullptr;
}

void tLogoWord::DropCaches() {
  if (wordFlags & kHasExtras) {
    auto found = WordExtras().find(this);
    if (found != WordExtras().end()) {
      tCodeBlock* block = found->second.code;
      WordExtras().erase(found);
      // Freeing the block may release values, and end words with extras of their own.
      FreeCodeBlock(block);
    }
  }
  // All bits go together: a text loses its number and true/false readings and parses again when
  // asked, a number loses kPrintedValid and prints from its value.
  wordFlags = 0;
}

tNameCode tLogoWord::NameCode() {
  // Numbers are seldom names: their code lies in the extras.
  tWordExtras& e = Extras();
  // A code of 0 means not made yet, so the text is interned once and the code lasts until
  // DropCaches erases the entry.
  if (e.nameCode == 0) e.nameCode = InternName(AsText());
  return e.nameCode;
}

tCodeBlock* tLogoWord::Compile(uint8_t mode) {
  // A word keeps one block, for one mode. Asking by turns for two modes compiles again each time,
  // and a block answered earlier is freed by the call with the other mode.
  if (tWordExtras* e = FindExtras(); e && e->code && e->codeMode == mode) return e->code;
  if (tWordExtras* e = FindExtras(); e && e->code) {
    tCodeBlock* old = e->code;
    // The pointer is cleared before the block is freed, so neither code reached by the freeing nor
    // a compilation that throws later leaves the word with a freed block.
    e->code = nullptr;
    FreeCodeBlock(old);
  }
  // The whole text is one list, not one list per line.
  tLogoList* list = tLogoList::CreateFromText(AsText(), false);
  tRefHolder hold(list);
  tCodeBlock* block = CompileListForMode(list, mode);
  // The list cached the block; take it over so releasing the list does not free it.
  tCodeBlock* taken = list->DetachCode();
  // The extras are looked up only now, after the compilation, so no pointer into the table is held
  // while other code runs.
  tWordExtras& e = Extras();
  e.code = taken ? taken : block;
  e.codeMode = mode;
  return e.code;
}

// These four serve the classes that do not override them. A boolean is one: its order goes through
// TextLess and its companions.
bool tLogoWord::Less(tlogoobject*) { RaiseValue(erUnexpected, this); }
bool tLogoWord::Greater(tlogoobject*) { RaiseValue(erUnexpected, this); }
bool tLogoWord::LessOrEqual(tlogoobject*) { RaiseValue(erUnexpected, this); }
bool tLogoWord::GreaterOrEqual(tlogoobject*) { RaiseValue(erUnexpected, this); }

// --- tLogoString ---

tLogoString::tLogoString(const std::string& t) : tLogoWord(vkString) {
  text.assign(ResolveDotReference(t));
}

void* tLogoString::operator new(std::size_t size) {
  // The pool's blocks fit exactly one size. operator delete repeats this test, so memory goes back
  // to the source it came from.
  return size == sizeof(tLogoString) ? tTextBlocks::Take() : ::operator new(size);
}

void tLogoString::operator delete(void* p, std::size_t size) {
  if (size == sizeof(tLogoString))
    tTextBlocks::Give(p);
  else
    ::operator delete(p);
}

tLogoString* tLogoString::CreateFromStack(tLogoStack& stack, int32_t n) {
  if (n <= 0) return new tLogoString(std::string());
  stack.Peek(n - 1);  // all n must be there before anything leaves the stack
  // Each input's text: a text word's where it lies (the stack holds the word until the end),
  // every other input's made once into held, which never grows past n (the views stay).
  constexpr int32_t kFewParts = 4;
  std::string_view few[kFewParts];
  std::vector<std::string_view> many;
  // Up to four inputs use the local array and need no allocation for the views. For more, the
  // vector gets its full size before its address is taken, and it must not be resized afterwards.
  std::string_view* const parts = n <= kFewParts ? few : (many.resize(size_t(n)), many.data());
  std::vector<std::string> held;
  size_t total = 0;
  for (int32_t depth = 0; depth < n; ++depth) {
    tlogoobject* v = stack.Peek(depth);
    // Depth 0 is the top of the stack and the last part of the word: with n = 3 it fills parts[2],
    // and the deepest input fills parts[0]. A nil input leaves its part empty.
    std::string_view& part = parts[n - 1 - depth];
    if (v && v->valueKind == vkString) {
      part = static_cast<tLogoString*>(v)->text.view();
    } else if (v) {
      // The room is reserved at once because a growing vector would move its strings, and a short
      // string keeps its characters inside itself, so earlier views would point at dead memory.
      if (held.empty()) held.reserve(size_t(n));
      tLogoList* list = tLogoList::Cast(v);
      // A list is printed only up to the room left. The check at the end of each round keeps total
      // within the bound, so this unsigned subtraction does not wrap.
      held.push_back(list ? list->DisplayTextUpTo(false, kMaxWordBytes - total)
                          : v->IsWord() ? v->AsText() : v->DisplayText(false));
      part = held.back();
    }
    total += part.size();
    // Past the bound before the word is joined; the inputs stay for the caller to drop.
    CheckWordBytes(total);
  }
  tLogoString* word;
  const std::string_view* lead = parts;
  while (lead < parts + n && lead->empty()) ++lead;
  // A total of at least 2 also ensures that lead stopped at a part with characters, so front() may
  // be read. A middle dot alone is joined as plain text.
  if (total >= 2 && static_cast<unsigned char>(lead->front()) == kMiddleDot) {
    // A dictionary reference: the joined text goes through the resolution.
    std::string joined;
    joined.reserve(total);
    for (int32_t k = 0; k < n; ++k) joined += parts[k];
    word = new tLogoString(joined);
  } else {
    // Joined straight into the word's own storage.
    word = new tLogoString();
    char* out;
    try {
      out = word->text.Prepare(total);
    } catch (...) {
      delete word;
      throw;
    }
    for (int32_t k = 0; k < n; ++k) {
      // An empty view may have a null address, which memcpy must not be given even for 0 bytes.
      if (parts[k].empty()) continue;
      std::memcpy(out, parts[k].data(), parts[k].size());
      out += parts[k].size();
    }
  }
  // Releasing an input may end it and free the characters its view points at, so the inputs leave
  // only after the joined text is complete.
  for (int32_t k = 0; k < n; ++k) stack.PopRelease();
  return word;
}

void tLogoString::SetText(const std::string& t) { SetRawText(ResolveDotReference(t)); }

void tLogoString::SetRawText(std::string_view t) {
  // The readings and every cache go with the old text (the name code with the assign).
  DropCaches();
  text.assign(t);
}

tNameCode tLogoString::NameCode() {
  // The tag has room for 24 bits. SetTag ignores a larger code, so such a text keeps 0 here and is
  // interned again on each call.
  if (const tNameCode code = text.Tag(); code != 0) [[likely]]
    return code;
  const tNameCode code = InternName(text.str());
  // The assigning primitives take a kept code as a name's, which the empty text is not.
  if (!text.empty()) text.SetTag(code);
  return code;
}

tlogoobject* tLogoString::Copy() {
  // The text is set raw because it has already been through any resolution; the constructor with a
  // text would resolve it a second time. Readings and name code are not copied.
  tLogoString* s = new tLogoString(std::string());
  s->SetRawText(text.view());
  return s;
}

int32_t tLogoString::intValue() const {
  // Without extras the answer is 0, the same as for a real zero, so callers parse first and test
  // isInteger() or isNumber().
  const tWordExtras* e = FindExtras();
  return e ? e->intValue : 0;
}

treal tLogoString::realValue() const {
  const tWordExtras* e = FindExtras();
  return e ? e->realValue : 0;
}

void tLogoString::ParseNumber() {
  if (numberParsed()) return;
  const tNumberReading r = ReadNumberText(text.str());
  // A text that is no number gets no table entry, only the flag below, which keeps it from being
  // read again.
  if (r.isNumber) {
    tWordExtras& e = Extras();
    e.intValue = r.intValue;
    e.realValue = r.realValue;
    wordFlags |= kIsNumber | (r.isInteger ? kIsInteger : 0);
  }
  wordFlags |= kNumberParsed;
}

void tLogoString::ParseBool() {
  if (boolParsed()) return;
  const std::string t = text.str();
  if (IsTrueWord(t))
    wordFlags |= kIsBool | kBoolValue;
  else if (IsFalseWord(t))
    wordFlags |= kIsBool;
  wordFlags |= kBoolParsed;
}

// The leading :: reaches the free function; the bare name would find this method.
bool tLogoString::IsAnyWord() { return ::IsAnyWord(text.str()); }

bool tLogoString::IsNumber() {
  ParseNumber();
  return isNumber();
}

bool tLogoString::IsInteger() {
  ParseNumber();
  return isInteger();
}

bool tLogoString::IsBool() {
  ParseBool();
  return isBool();
}

int32_t tLogoString::AsInteger() {
  ParseNumber();
  if (isInteger()) return intValue();
  if (isNumber()) return RoundedInRange(this, realValue(), INT32_MIN, INT32_MAX);
  // A word that stands for any value gives a new number from 1 to 100 at each call, so two
  // readings of it need not agree.
  if (IsAnyWord()) return 1 + static_cast<int32_t>(LogoRandomBelow(100));
  RaiseValue(erExpectNumber, this);
}

int32_t tLogoString::AsIntegerInRange(int32_t lo, int32_t hi) {
  ParseNumber();
  if (isInteger()) {
    const int32_t i = intValue();
    if (i < lo || i > hi) RaiseMinMax(this, lo, hi);
    return i;
  }
  if (isNumber()) return RoundedInRange(this, realValue(), lo, hi);
  if (IsAnyWord()) return RandomBetween(this, lo, hi);
  // A text that is no number raises the range error here, while AsInteger raises erExpectNumber
  // for the same text.
  RaiseMinMax(this, lo, hi);
}

treal tLogoString::AsReal() {
  ParseNumber();
  if (isNumber()) return realValue();
  if (IsAnyWord()) return 1 + static_cast<treal>(LogoRandomBelow(100));
  RaiseValue(erExpectNumber, this);
}

bool tLogoString::AsBool() {
  ParseNumber();
  // The number reading comes before the true/false words. Integers are true above 0, so 0 and -3
  // are both false, and a text such as 0.5 is true by chance.
  if (isNumber()) return isInteger() ? intValue() > 0 : RealTruth(realValue());
  ParseBool();
  if (isBool()) return boolValue();
  if (IsAnyWord()) return LogoRandomBelow(2) == 0;
  RaiseValue(erNotBool, this);
}

std::string tLogoString::DisplayText(bool) { return NormalizeLineEnds(text.str()); }

std::string tLogoString::SourceText(bool) { return QuoteWord(text.str()); }

bool tLogoString::Equals(tlogoobject* other) {
  if (!other) return false;
  // Two numbers are compared by value, so the text 007 equals the integer 7. Otherwise words are
  // compared as names, and a value that is no word is unequal.
  if (IsNumber() && other->IsNumber()) {
    if (isInteger() && other->IsInteger()) return intValue() == other->AsInteger();
    return realValue() == other->AsReal();
  }
  if (other->IsWord()) return CompareLogoNames(text.str(), other->AsText()) == 0;
  return false;
}

bool tLogoString::EqualsExact(tlogoobject* other) {
  // The bytes must match as well: 007 and 7 pass Equals but fail here. Equals comes first because
  // it also turns away a nil other.
  return Equals(other) && other->IsWord() && text == other->AsText();
}

namespace {
// The word classes have no subclasses: the kind tag answers the cast.
template <class T>
T* WordCast(tlogoobject* v) {
  // The kind is read from v directly, so v must not be nil; the OverwriteWith methods test that
  // before they call.
  return v->valueKind == KindOfWordClass<T>() ? static_cast<T*>(v) : nullptr;
}

}  // namespace

bool tLogoString::OverwriteWith(tlogoobject* v) {
  if (v == this) return true;
  // The content may change in place only while HeldOnce() holds, and v must be born in a pool. An
  // answer of false leaves both values as they were.
  if (!v || !HeldOnce() || v->poolBorn != 1) return false;
  auto* s = WordCast<tLogoString>(v);
  if (!s) return false;
  SetRawText(s->text.view());
  return true;
}

int tLogoString::CompareWith(tlogoobject* other) {
  // Ordering has no answer for nil and raises, whereas Equals simply answers false.
  if (!other) RaiseCode(erExpectWord);
  if (IsNumber() && other->IsNumber()) {
    if (isInteger() && other->IsInteger()) return Order(intValue(), other->AsInteger());
    return Order(realValue(), other->AsReal());
  }
  return Sign(CompareLogoNames(text.str(), other->AsText()));
}

bool tLogoString::Less(tlogoobject* o) { return CompareWith(o) < 0; }
bool tLogoString::Greater(tlogoobject* o) { return CompareWith(o) > 0; }
bool tLogoString::LessOrEqual(tlogoobject* o) { return CompareWith(o) <= 0; }
bool tLogoString::GreaterOrEqual(tlogoobject* o) { return CompareWith(o) >= 0; }

// --- tlogonumber ---

std::string tlogonumber::AsText() {
  if (printedValid()) [[unlikely]]
    if (const tWordExtras* e = FindExtras()) return e->printedText;
  return MakePrintedText();
}

void tlogonumber::DropDerivedForms() { DropCaches(); }

void tlogonumber::SetPrintedText(const std::string& t) {
  Extras().printedText = t;
  // This is the same bit as a text's kNumberParsed. The two do not meet, since one is set only by
  // number classes and the other only by tLogoString.
  wordFlags |= kPrintedValid;
}

// --- tLogoInt ---

namespace {

// Integers and booleans share their size; either class's blocks serve the other.
template <class T, class Blocks>
void* TakeWordBlock(std::size_t size) {
  return size == sizeof(T) ? Blocks::Take() : ::operator new(size);
}
template <class T, class Blocks>
void GiveWordBlock(void* p, std::size_t size) {
  if (size == sizeof(T))
    Blocks::Give(p);
  else
    ::operator delete(p);
}

}  // namespace

void* tLogoInt::operator new(std::size_t size) {
  return TakeWordBlock<tLogoInt, tNumberBlocks>(size);
}

void tLogoInt::operator delete(void* p, std::size_t size) {
  GiveWordBlock<tLogoInt, tNumberBlocks>(p, size);
}

tLogoInt::tLogoInt(int32_t v, const std::string& source) : tlogonumber(vkInt), value(v) {
  // The plain form needs no keeping: it is made again on demand.
  if (source != IntToText(v)) SetPrintedText(source);
}

// Only the value is copied: the copy of an integer read as 007 prints as 7.
tlogoobject* tLogoInt::Copy() { return new tLogoInt(value); }

int32_t tLogoInt::AsIntegerInRange(int32_t lo, int32_t hi) {
  if (value < lo || value > hi) RaiseMinMax(this, lo, hi);
  return value;
}

bool tLogoInt::Equals(tlogoobject* other) {
  if (!other) return false;
  if (other->IsInteger()) return value == other->AsInteger();
  if (other->IsNumber()) return static_cast<treal>(value) == other->AsReal();
  if (other->IsWord()) return CompareLogoNames(AsText(), other->AsText()) == 0;
  return false;
}

bool tLogoInt::OverwriteWith(tlogoobject* v) {
  if (v == this) return true;
  if (!v || !HeldOnce() || v->poolBorn != 1) return false;
  auto* i = WordCast<tLogoInt>(v);
  if (!i) return false;
  SetValue(i->value);
  return true;
}

int tLogoInt::CompareWith(tlogoobject* other) {
  if (!other) RaiseCode(erExpectWord);
  if (other->IsInteger()) return Order(value, other->AsInteger());
  if (other->IsNumber()) return Order(static_cast<treal>(value), other->AsReal());
  return Sign(CompareLogoNames(AsText(), other->AsText()));
}

bool tLogoInt::Less(tlogoobject* o) { return CompareWith(o) < 0; }
bool tLogoInt::Greater(tlogoobject* o) { return CompareWith(o) > 0; }
bool tLogoInt::LessOrEqual(tlogoobject* o) { return CompareWith(o) <= 0; }
bool tLogoInt::GreaterOrEqual(tlogoobject* o) { return CompareWith(o) >= 0; }

// --- tLogoReal ---

void* tLogoReal::operator new(std::size_t size) {
  return TakeWordBlock<tLogoReal, tRealBlocks>(size);
}

void tLogoReal::operator delete(void* p, std::size_t size) {
  GiveWordBlock<tLogoReal, tRealBlocks>(p, size);
}

tLogoReal::tLogoReal(const std::string& source, treal v) : tlogonumber(vkReal), value(v) {
  SetPrintedText(source);
}

std::string tLogoReal::AsText() {
  if (!printedText) SetPrintedText(MakePrintedText());
  return *printedText;
}

void tLogoReal::SetPrintedText(const std::string& t) {
  if (printedText)
    *printedText = t;
  else
    printedText = new std::string(t);
  // The flag must go with the pointer: ContentChanged looks only at wordFlags, and without this
  // bit a later SetValue would leave the old printed text in place.
  wordFlags |= kPrintedValid;
}

void tLogoReal::DropDerivedForms() {
  // A real's printed text is not in the extras, so it is freed here; DropCaches then removes the
  // rest and clears the flags.
  delete printedText;
  printedText = nullptr;
  DropCaches();
}

tlogoobject* tLogoReal::Copy() { return new tLogoReal(value); }

bool tLogoReal::IsInteger() {
  // 3.0 counts as an integer and 3.5 does not. 2147483648.0 is whole but outside 32 bits, so it
  // stays a real, as do infinities and NaN.
  return std::isfinite(value) && value == std::trunc(value) && value >= -2147483648.0L &&
         value <= 2147483647.0L;
}

int32_t tLogoReal::AsInteger() { return RoundedInRange(this, value, INT32_MIN, INT32_MAX); }

int32_t tLogoReal::AsIntegerInRange(int32_t lo, int32_t hi) {
  return RoundedInRange(this, value, lo, hi);
}

bool tLogoReal::AsBool() { return RealTruth(value); }

bool tLogoReal::Equals(tlogoobject* other) {
  if (!other) return false;
  if (other->IsNumber()) return value == other->AsReal();
  if (other->IsWord()) return CompareLogoNames(AsText(), other->AsText()) == 0;
  return false;
}

bool tLogoReal::OverwriteWith(tlogoobject* v) {
  if (v == this) return true;
  if (!v || !HeldOnce() || v->poolBorn != 1) return false;
  auto* r = WordCast<tLogoReal>(v);
  if (!r) return false;
  SetValue(r->value);
  return true;
}

int tLogoReal::CompareWith(tlogoobject* other) {
  if (!other) RaiseCode(erExpectWord);
  if (other->IsNumber()) return Order(value, other->AsReal());
  return Sign(CompareLogoNames(AsText(), other->AsText()));
}

bool tLogoReal::Less(tlogoobject* o) { return CompareWith(o) < 0; }
bool tLogoReal::Greater(tlogoobject* o) { return CompareWith(o) > 0; }
bool tLogoReal::LessOrEqual(tlogoobject* o) { return CompareWith(o) <= 0; }
bool tLogoReal::GreaterOrEqual(tlogoobject* o) { return CompareWith(o) >= 0; }

// --- tLogoBool ---

void* tLogoBool::operator new(std::size_t size) {
  return TakeWordBlock<tLogoBool, tNumberBlocks>(size);
}

void tLogoBool::operator delete(void* p, std::size_t size) {
  GiveWordBlock<tLogoBool, tNumberBlocks>(p, size);
}

tLogoBool::tLogoBool(bool v, const std::string& source) : tlogonumber(vkBool), value(v ? 1 : 0) {
  // The source text is kept even when it equals the plain form, so wordFlags is not 0 and
  // PoolReturnOnThread passes over such a boolean.
  SetPrintedText(ResolveDotReference(source));
}

std::string tLogoBool::MakePrintedText() { return BoolWord(value != 0); }

tlogoobject* tLogoBool::Copy() { return new tLogoBool(value != 0); }

bool tLogoBool::Equals(tlogoobject* other) {
  if (!other) return false;
  // Truth values are compared, not texts, so two booleans read from different words for true are
  // equal.
  if (other->IsBool()) return (value != 0) == other->AsBool();
  return false;
}

bool tLogoBool::OverwriteWith(tlogoobject* v) {
  if (v == this) return true;
  if (!v || !HeldOnce() || v->poolBorn != 1) return false;
  auto* b = WordCast<tLogoBool>(v);
  if (!b) return false;
  SetValue(b->value != 0);
  return true;
}

namespace {
int BoolTextOrder(tlogoobject* self, tlogoobject* other) {
  if (!other) RaiseCode(erExpectWord);
  return Sign(CompareLogoNames(self->AsText(), other->AsText()));
}
}  // namespace

bool tLogoBool::TextLess(tlogoobject* o) { return BoolTextOrder(this, o) < 0; }
bool tLogoBool::TextGreater(tlogoobject* o) { return BoolTextOrder(this, o) > 0; }
bool tLogoBool::TextLessOrEqual(tlogoobject* o) { return BoolTextOrder(this, o) <= 0; }
bool tLogoBool::TextGreaterOrEqual(tlogoobject* o) { return BoolTextOrder(this, o) >= 0; }

// --- text routines ---

std::string QuoteWord(const std::string& text) {
  std::string s = text;
  std::string bar;
  bool escaped = false;
  bool barPossible = true;
  size_t i = 0;
  const auto escapeHere = [&] {
    s.insert(i, 1, '\\');
    // The character now stands at i + 1 behind its backslash, so the step is 2; a step of 1 would
    // meet it again and escape it without end.
    i += 2;
  };
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (barPossible) bar += static_cast<char>(c);
    if (c == ' ' || c == '[' || c == ']' || c == '\\') {
      escapeHere();
      escaped = true;
    } else if (c == kLineBreakChar || c == '|') {
      escapeHere();
      // A bar or a line-break marker inside the word rules out the form between bars, so a|b comes
      // out as a\|b.
      barPossible = false;
    } else if (c == '"') {
      // A quote is left alone at the very start, as is a second one directly after it; anywhere
      // else it is escaped.
      if (i > 0 && !(i == 1 && s[0] == '"')) {
        escapeHere();
        escaped = true;
      } else {
        ++i;
      }
    } else if (std::string_view("*+-/()<>=;").find(static_cast<char>(c)) !=
               std::string_view::npos) {
      // An operator that is the whole word, or comes right after a leading quote, stays plain. In
      // a+b it is escaped, which leads to |a+b|.
      if (s.size() > 1 && !(i == 1 && s[0] == '"')) {
        escapeHere();
        escaped = true;
      } else {
        ++i;
      }
    } else if (c == 10 || c == 13) {
      s[i] = gLineBreakChar;
      if (c == 13 && i + 1 < s.size() && s[i + 1] == '\n') s.erase(i + 1, 1);
      // bar already holds the raw CR or LF from the top of the loop, so its last character is
      // replaced too. A CR with its LF becomes a single marker.
      if (barPossible) bar.back() = gLineBreakChar;
      ++i;
    } else if (c < 32) {
      const std::string d = std::to_string(c);
      const bool last = i + 1 == s.size();
      if (barPossible && last) {
        // The bars close before the final control character, which follows as a number: a b and
        // then byte 7 gives |a b|\7.
        if (escaped) return "|" + bar.substr(0, bar.size() - 1) + "|\\" + d;
        s.replace(i, 1, "\\" + d);
        i += 1 + d.size();
      } else {
        // The dot ends the number when more text follows: byte 7 before the digit 5 gives \7.5,
        // which cannot be taken for \75.
        s.replace(i, 1, "\\" + d + ".");
        i += 2 + d.size();
        barPossible = false;
      }
    } else {
      ++i;
    }
  }
  if (s == "\\<\\>" || s == "\\<\\=" || s == "\\>\\=") {
    // The three two-character comparison words lose their backslashes again: in \<\= the
    // characters at 1 and 3 give <=. Clearing escaped keeps the bars away from them.
    s = {s[1], s[3]};
    escaped = false;
  } else if (s.empty()) {
    s = "||";
    barPossible = false;
  }
  if (escaped && barPossible) {
    // A leading quote stays outside the bars: the text "a b becomes "|a b|.
    if (!bar.empty() && bar[0] == '"') return "\"|" + bar.substr(1) + "|";
    return "|" + bar + "|";
  }
  return s;
}

std::string NormalizeLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    // A CR at the very end gets its LF as well; a lone LF and a CR LF pair pass unchanged.
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) out += '\n';
  }
  return out;
}

bool NeedsQuoting(const std::string& text) {
  if (text.empty() || text[0] == '"' || text[0] == ':') return true;
  for (char c : text)
    if (static_cast<unsigned char>(c) <= 32) return true;
  return IsNumberText(text);
}

tLogoString* WordCharAt(tlogoobject* v, int32_t position) {
  const std::string t = v->AsText();
  // Positions count bytes from 1. The test for values below 1 comes first, so the cast never sees
  // a negative number; an empty text refuses every position.
  if (position < 1 || static_cast<size_t>(position) > t.size())
    RaiseMinMax(v, 1, static_cast<int32_t>(t.size()));
  return NewLogoChar(t[static_cast<size_t>(position) - 1]);
}
