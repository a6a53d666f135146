// Word values: texts, integers, reals and booleans, with their readings and printed forms.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/support/LogoTypes.h"
#include "core/support/ThreadRecord.h"
#include "core/values/LogoObject.h"
#include "core/values/ValueBlocks.h"

class tLogoStack;

// The decimal separator of every reading and printing of reals, and the line-break marker
// inside words. Neither changes during the run.
inline constexpr char gDecimalPoint = '.';
inline constexpr char gLineBreakChar = static_cast<char>(kLineBreakChar);

// The world's primitive tables of the word classes; filled when the word primitives register.
inline tLogoTab*& StringPrimTable() { return ValueClassTable(vkString); }
inline tLogoTab*& IntPrimTable() { return ValueClassTable(vkInt); }
inline tLogoTab*& RealPrimTable() { return ValueClassTable(vkReal); }
inline tLogoTab*& BoolPrimTable() { return ValueClassTable(vkBool); }

class tLogoInt;
class tLogoReal;
class tLogoString;
class tLogoBool;

// The word values' pools, one for the process (guarded by the interpreter lock; used only on
// Logo process threads): kept out of the worlds because the integer path takes and gives
// boxes without reaching a thread's world.
constexpr int kValuePoolSize = 100;
struct tWordBoxPools {
  tLogoInt* ints[kValuePoolSize];
  tLogoReal* reals[kValuePoolSize];
  tLogoString* strings[kValuePoolSize];
  tLogoBool* bools[kValuePoolSize];
  uint8_t freeInts, freeReals, freeStrings, freeBools;
  int32_t active;  // word values alive
};
extern constinit tWordBoxPools gWordBoxes;

// Rounding of reals to integers used throughout: add 0.5 (subtract it for negatives) and
// truncate. Saturates outside the 64-bit range (NaN gives INT64_MIN), so range checks on the
// result reject those.
int64_t RoundHalfAway(double x);

// The reading of a text as a number (see tLogoString::IsNumber).
struct tNumberReading {
  bool isNumber = false;
  bool isInteger = false;
  int32_t intValue = 0;
  treal realValue = 0;
};
tNumberReading ReadNumberText(const std::string& text);

// Printed forms of numbers: decimal integers; reals with 6 significant digits.
std::string IntToText(int32_t value);
std::string RealToText(treal value);

// What a word keeps outside itself, in a table by address: the compiled code, a number's
// printed text when it is not the plain one (a number read as 007), a number text's readings.
// Few words ever have any, so none pays for the room.
struct tWordExtras {
  tCodeBlock* code = nullptr;  // owned
  std::string printedText;
  int32_t intValue = 0;
  treal realValue = 0;
  tNameCode nameCode = 0;  // a number's name code (texts keep theirs in place)
  uint8_t codeMode = 0;    // the compile mode of the code
};

// The number of words that keep extras now (for tests and diagnostics).
std::size_t WordExtrasInUse();

// Base of all words: the header with the words' flags (12 bytes), so an integer is 16.
class tLogoWord : public tlogoobject {
 public:
  // Bits of wordFlags.
  static constexpr uint8_t kHasExtras = 1;  // an entry in the extras table
  // Texts: the readings, made once.
  static constexpr uint8_t kNumberParsed = 2, kIsNumber = 4, kIsInteger = 8, kBoolParsed = 16,
                           kIsBool = 32, kBoolValue = 64;
  // Numbers: the printed text is in the extras (reals: their own) and holds the printed form.
  static constexpr uint8_t kPrintedValid = 2;

  // wordFlags, in the header: the flags below.

  explicit tLogoWord(tValueKind kind) : tlogoobject(kind) { ++gWordBoxes.active; }
  ~tLogoWord() override;

  // The cached compiled code (owned), nil when none.
  tCodeBlock* Code() const;

  bool IsWord() override { return true; }
  tNameCode NameCode() override;
  tCodeBlock* Compile(uint8_t mode) override;
  // Each character gets its own fresh text value, so values collected in the loop stay
  // distinct.
  void ForEach(tlogoobject* name, tlogoobject* instructions) override;

  // Ordering; texts, integers and reals provide these (a boolean's table offers none).
  virtual bool Less(tlogoobject* other);
  virtual bool Greater(tlogoobject* other);
  virtual bool LessOrEqual(tlogoobject* other);
  virtual bool GreaterOrEqual(tlogoobject* other);

  // Arithmetic and mathematics (LogoWordPrims.cpp). Results are unowned temporaries; the
  // receiver is read as integer, real or number text, anything else raises erExpectNumber.
  virtual tlogoobject* Plus(tlogoobject* other);
  virtual tlogoobject* Minus(tlogoobject* other);
  virtual tlogoobject* Negate();
  virtual tlogoobject* UnaryPlus();
  virtual tlogoobject* Times(tlogoobject* other);
  virtual tlogoobject* Divide(tlogoobject* other);
  virtual tlogoobject* Div(tlogoobject* other);
  virtual tlogoobject* Mod(tlogoobject* other);
  // The receiver is the last input; n more values are taken off the top of the stack.
  virtual tlogoobject* SumWithStack(tLogoStack& stack, int32_t n);
  virtual tlogoobject* ProductWithStack(tLogoStack& stack, int32_t n);
  virtual tlogoobject* Random();
  virtual tlogoobject* Abs();
  virtual tlogoobject* Int();
  virtual tlogoobject* Round();
  virtual tlogoobject* Sin();
  virtual tlogoobject* Cos();
  virtual tlogoobject* Tan();
  virtual tlogoobject* Arctan();
  virtual tlogoobject* Exp();
  virtual tlogoobject* Ln();
  virtual tlogoobject* Sqrt();
  // Root: erNotBool 29.
  virtual tlogoobject* Not();
  // Root: erMinMax 26 with the 32-bit bounds.
  virtual tlogoobject* BitNot();
  virtual tlogoobject* BitAndWithStack(tLogoStack& stack, int32_t n);
  virtual tlogoobject* BitOrWithStack(tLogoStack& stack, int32_t n);
  virtual tlogoobject* BitXorWithStack(tLogoStack& stack, int32_t n);

  // Text operations on AsText, shared by every word class (LogoWordPrims.cpp).
  int32_t Count();
  tlogoobject* First();
  tlogoobject* ButFirst();
  tlogoobject* Last();
  tlogoobject* ButLast();
  tlogoobject* Item(tlogoobject* index);
  bool IsMember(tlogoobject* thing);
  int32_t MemberPos(tlogoobject* thing);
  tlogoobject* Shuffle();
  tlogoobject* Pick();
  tlogoobject* Reverse();
  tlogoobject* Fput(tlogoobject* thing);
  tlogoobject* Lput(tlogoobject* thing);
  tlogoobject* ButMember(tlogoobject* thing);
  tlogoobject* ButItem(tlogoobject* index);
  tlogoobject* Replace(tlogoobject* index, tlogoobject* newText);
  tlogoobject* FromMember(tlogoobject* thing);
  tlogoobject* Char();
  int32_t Ascii();

  const char* ClassName() const override { return "tLogoWord"; }

 protected:
  // A content change drops the cached name code and code block, and every extra.
  void DropCaches();
  // The word's extras, made when missing.
  tWordExtras& Extras();
  // The word's extras, nil when none.
  tWordExtras* FindExtras() const;
};

// The text of a text word in 12 bytes, with 24 bits its word keeps beside it (the name code):
// up to 8 bytes in place, up to 32 in a value block of 16, 24 or 32 bytes (no heap call, no heap
// header), a longer one in a heap block that starts with its length. Any byte may occur, 0
// included.
class tWordText {
 public:
  tWordText() = default;
  ~tWordText() { FreeBlock(); }
  tWordText(const tWordText&) = delete;
  tWordText& operator=(const tWordText&) = delete;

  std::string_view view() const {
    const uint32_t length = Length();
    if (length <= kInPlace) [[likely]]
      return std::string_view(reinterpret_cast<const char*>(body_), length);
    const char* block = Block();
    if (length != kOnHeap) return std::string_view(block, length);
    std::size_t size;
    std::memcpy(&size, block, sizeof size);
    return std::string_view(block + sizeof size, size);
  }
  std::string str() const { return std::string(view()); }
  std::size_t size() const { return Length() != kOnHeap ? Length() : view().size(); }
  bool empty() const { return Length() == 0; }
  // The new text; the 24 bits go with the old one (they are 0 after).
  void assign(std::string_view t);
  // Room for a new text of size bytes, which the caller writes at the address answered; the
  // old text and the 24 bits go first (so the new text cannot come from this one).
  char* Prepare(std::size_t size);
  bool operator==(std::string_view t) const { return view() == t; }

  // The 24 bits beside the text; a value past them is not kept (Tag stays 0).
  uint32_t Tag() const { return head_ >> 8; }
  void SetTag(uint32_t tag) {
    if (tag <= kTagMax) head_ = (head_ & 0xFF) | (tag << 8);
  }

 private:
  static constexpr uint32_t kOnHeap = 0xFF;
  static constexpr uint32_t kInPlace = 8, kInBlock = 32;
  static constexpr uint32_t kTagMax = 0xFFFFFF;

  uint32_t Length() const { return head_ & 0xFF; }
  const char* Block() const {
    const char* block;
    std::memcpy(&block, body_, sizeof block);
    return block;
  }
  void FreeBlock();

  // The low byte: the length, or kOnHeap; the rest: the tag.
  uint32_t head_ = 0;
  // The bytes in place, or the address of the block.
  unsigned char body_[8] = {};
};

// A text word (24 bytes). The number and true/false readings are made once and kept: the flags
// in wordFlags, the number read in the extras (the integer and the real), since few texts are
// numbers.
class tLogoString final : public tLogoWord {
 public:
  tWordText text;  // beside it the name code of the text, 0 until first asked for

  // The text goes through ResolveDotReference.
  explicit tLogoString(const std::string& t);
  static tLogoString* Create(const std::string& t) { return new tLogoString(t); }
  // The texts of the top n values joined, deepest first; the n values are popped and
  // released.
  static tLogoString* CreateFromStack(tLogoStack& stack, int32_t n);
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  // Sets the text in place (through ResolveDotReference); drops every cache.
  void SetText(const std::string& t);
  // Sets the text as given, without dictionary resolution; drops every cache.
  void SetRawText(std::string_view t);
  tNameCode NameCode() override;
  // The name code made so far, 0 when none.
  tNameCode CachedNameCode() const { return text.Tag(); }

  // The cached readings (each made once, on first use).
  bool numberParsed() const { return wordFlags & kNumberParsed; }
  bool isNumber() const { return wordFlags & kIsNumber; }
  bool isInteger() const { return wordFlags & kIsInteger; }
  bool boolParsed() const { return wordFlags & kBoolParsed; }
  bool isBool() const { return wordFlags & kIsBool; }
  bool boolValue() const { return wordFlags & kBoolValue; }
  int32_t intValue() const;
  treal realValue() const;

  void Dispose() override;
  tlogoobject* Copy() override;
  bool IsAnyWord() override;
  bool IsNumber() override;
  bool IsBool() override;
  bool IsInteger() override;
  int32_t AsIntegerInRange(int32_t lo, int32_t hi) override;
  int32_t AsInteger() override;
  treal AsReal() override;
  std::string DisplayText(bool withBrackets) override;
  std::string SourceText(bool withBrackets) override;
  std::string AsText() override { return text.str(); }
  bool AsBool() override;
  bool IsEmpty() override { return text.empty(); }
  bool Equals(tlogoobject* other) override;
  bool EqualsExact(tlogoobject* other) override;
  bool OverwriteWith(tlogoobject* v) override;
  bool Less(tlogoobject* other) override;
  bool Greater(tlogoobject* other) override;
  bool LessOrEqual(tlogoobject* other) override;
  bool GreaterOrEqual(tlogoobject* other) override;
  tlogoobject* Not() override;
  tlogoobject* BitNot() override;
  tlogoobject* BitAndWithStack(tLogoStack& stack, int32_t n) override;
  tlogoobject* BitOrWithStack(tLogoStack& stack, int32_t n) override;
  tlogoobject* BitXorWithStack(tLogoStack& stack, int32_t n) override;
  const char* ClassName() const override { return "tLogoString"; }

 private:
  // A text word with the empty text, as CreateFromStack fills it.
  tLogoString() : tLogoWord(vkString) {}
  void ParseNumber();
  void ParseBool();
  // -1, 0, 1 by the rules of "<" for texts.
  int CompareWith(tlogoobject* other);
};

// Base of integers, reals and booleans. An integer keeps a printed text only when it differs
// from the plain form of its value (one read as 007), a boolean the text it was read as, a real
// its printed form once made; otherwise integers and booleans print on demand.
class tlogonumber : public tLogoWord {
 public:
  explicit tlogonumber(tValueKind kind) : tLogoWord(kind) {}

  bool printedValid() const { return wordFlags & kPrintedValid; }
  std::string AsText() override;
  std::string DisplayText(bool) override { return AsText(); }
  std::string SourceText(bool) override { return AsText(); }
  const char* ClassName() const override { return "tlogonumber"; }
  // Whether a printed text, name code, code block or other extra is kept.
  bool HasDerivedForms() const { return wordFlags != 0; }

 protected:
  // The printed form of the current content.
  virtual std::string MakePrintedText() = 0;
  // Content changed: printed form, name code and code block are dropped. Pooled results are
  // refilled on every arithmetic step, mostly with nothing cached to drop.
  void ContentChanged() {
    // One test for all the caches (mostly all empty).
    if (HasDerivedForms()) [[unlikely]]
      DropDerivedForms();
  }
  virtual void DropDerivedForms();
  // Keeps a source text as the printed form.
  virtual void SetPrintedText(const std::string& t);
};

// An integer (16 bytes).
class tLogoInt final : public tlogonumber {
 public:
  int32_t value = 0;

  explicit tLogoInt(int32_t v) : tlogonumber(vkInt), value(v) {}
  tLogoInt(int32_t v, const std::string& source);  // the source text is the printed form
  // Integers come from the value blocks: every pooled result a variable or a parameter keeps is
  // stored as a copy of its own, and lists hold many.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);
  static tLogoInt* Create(int32_t v) { return new tLogoInt(v); }
  static tLogoInt* CreateWithText(int32_t v, const std::string& source) {
    return new tLogoInt(v, source);
  }
  void SetValue(int32_t v) {
    value = v;
    ContentChanged();
  }
  // Dispose's pool path: the caller has seen a pool-born value, a process thread and room.
  void IntoPool();
  // The same for one with nothing cached: the value stays, the next taker sets it.
  void IntoPoolAsIs();

  void Dispose() override;
  tlogoobject* Copy() override;
  bool IsNumber() override { return true; }
  bool IsInteger() override { return true; }
  int32_t AsIntegerInRange(int32_t lo, int32_t hi) override;
  int32_t AsInteger() override { return value; }
  treal AsReal() override { return value; }
  bool AsBool() override { return value > 0; }
  bool Equals(tlogoobject* other) override;
  bool OverwriteWith(tlogoobject* v) override;
  bool Less(tlogoobject* other) override;
  bool Greater(tlogoobject* other) override;
  bool LessOrEqual(tlogoobject* other) override;
  bool GreaterOrEqual(tlogoobject* other) override;
  tlogoobject* BitNot() override;
  tlogoobject* BitAndWithStack(tLogoStack& stack, int32_t n) override;
  tlogoobject* BitOrWithStack(tLogoStack& stack, int32_t n) override;
  tlogoobject* BitXorWithStack(tLogoStack& stack, int32_t n) override;
  const char* ClassName() const override { return "tLogoInt"; }

 protected:
  std::string MakePrintedText() override { return IntToText(value); }

 private:
  int CompareWith(tlogoobject* other);
};

// A real (48 bytes). Its printed form is kept once made: making it costs more than keeping it.
class tLogoReal final : public tlogonumber {
 public:
  std::string* printedText = nullptr;  // owned; set with kPrintedValid
  treal value = 0;

  explicit tLogoReal(treal v) : tlogonumber(vkReal), value(v) {}
  tLogoReal(const std::string& source, treal v);  // the source text is the printed form
  ~tLogoReal() override { delete printedText; }
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);
  static tLogoReal* Create(treal v) { return new tLogoReal(v); }
  static tLogoReal* CreateWithText(const std::string& source, treal v) {
    return new tLogoReal(source, v);
  }
  void SetValue(treal v) {
    value = v;
    ContentChanged();
  }

  void Dispose() override;
  tlogoobject* Copy() override;
  bool IsNumber() override { return true; }
  // Only a whole value inside the 32-bit range counts as an integer.
  bool IsInteger() override;
  int32_t AsIntegerInRange(int32_t lo, int32_t hi) override;
  int32_t AsInteger() override;
  treal AsReal() override { return value; }
  bool AsBool() override;
  bool Equals(tlogoobject* other) override;
  bool OverwriteWith(tlogoobject* v) override;
  bool Less(tlogoobject* other) override;
  bool Greater(tlogoobject* other) override;
  bool LessOrEqual(tlogoobject* other) override;
  bool GreaterOrEqual(tlogoobject* other) override;
  std::string AsText() override;
  const char* ClassName() const override { return "tLogoReal"; }

 protected:
  std::string MakePrintedText() override { return RealToText(value); }
  void DropDerivedForms() override;
  void SetPrintedText(const std::string& t) override;

 private:
  int CompareWith(tlogoobject* other);
};

// A boolean (16 bytes).
class tLogoBool final : public tlogonumber {
 public:
  uint8_t value = 0;

  explicit tLogoBool(bool v) : tlogonumber(vkBool), value(v ? 1 : 0) {}
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);
  // The source text goes through ResolveDotReference and is the printed form.
  tLogoBool(bool v, const std::string& source);
  static tLogoBool* Create(bool v) { return new tLogoBool(v); }
  static tLogoBool* CreateWithText(bool v, const std::string& source) {
    return new tLogoBool(v, source);
  }
  void SetValue(bool v) {
    value = v ? 1 : 0;
    ContentChanged();
  }
  // As for integers.
  void IntoPool();
  void IntoPoolAsIs();

  void Dispose() override;
  tlogoobject* Copy() override;
  bool IsBool() override { return true; }
  bool AsBool() override { return value != 0; }
  bool Equals(tlogoobject* other) override;
  bool OverwriteWith(tlogoobject* v) override;
  // Comparisons of the printed forms by name comparison, whatever the other value is.
  virtual bool TextLess(tlogoobject* other);
  virtual bool TextGreater(tlogoobject* other);
  virtual bool TextLessOrEqual(tlogoobject* other);
  virtual bool TextGreaterOrEqual(tlogoobject* other);
  tlogoobject* Not() override;
  const char* ClassName() const override { return "tLogoBool"; }

 protected:
  std::string MakePrintedText() override;
};

// --- cheap class tests (the word classes have no subclasses) ---
template <class T>
constexpr uint8_t KindOfWordClass() {
  if constexpr (std::is_same_v<T, tLogoString>)
    return vkString;
  else if constexpr (std::is_same_v<T, tLogoInt>)
    return vkInt;
  else if constexpr (std::is_same_v<T, tLogoReal>)
    return vkReal;
  else
    return vkBool;
}

// --- value pools (gWordBoxes) ---

// Fills each pool up to 100 pool-born values.
void FillValuePools();

// Unowned temporaries (count 0), from the pools where possible.
tLogoInt* NewLogoIntUnpooled(int32_t v);
tLogoBool* NewLogoBoolUnpooled(bool v);
// A held value takes a new one over in place, as OverwriteWith answers; the integer case (every
// counter's) without the virtual call.
inline bool OverwriteHeld(tlogoobject* held, tlogoobject* v) {
  if (held->valueKind == vkInt && v && v->valueKind == vkInt && held != v) {
    if (!held->HeldOnce() || v->poolBorn != 1) return false;
    static_cast<tLogoInt*>(held)->SetValue(static_cast<tLogoInt*>(v)->value);
    return true;
  }
  return held->OverwriteWith(v);
}
// Arithmetic and comparisons make one of these per operation: the pool path is inline.
inline tLogoInt* NewLogoInt(int32_t v) {
  if (gWordBoxes.freeInts != 0 && OnPoolThread()) [[likely]] {
    tLogoInt* b = gWordBoxes.ints[--gWordBoxes.freeInts];
    gWordBoxes.ints[gWordBoxes.freeInts] = nullptr;
    b->value = v;  // its derived forms were dropped when it came back to the pool
    return b;
  }
  return NewLogoIntUnpooled(v);
}
inline tLogoBool* NewLogoBool(bool v) {
  if (gWordBoxes.freeBools != 0 && OnPoolThread()) [[likely]] {
    tLogoBool* b = gWordBoxes.bools[--gWordBoxes.freeBools];
    gWordBoxes.bools[gWordBoxes.freeBools] = nullptr;
    b->value = v ? 1 : 0;  // as for integers: the pool took its derived forms
    return b;
  }
  return NewLogoBoolUnpooled(v);
}
inline void tLogoInt::IntoPoolAsIs() {
  ClearRefs();
  gWordBoxes.ints[gWordBoxes.freeInts++] = this;
}
inline void tLogoInt::IntoPool() {
  SetValue(0);  // drops the derived forms: the next use must not see this one's
  IntoPoolAsIs();
}
inline void tLogoBool::IntoPoolAsIs() {
  ClearRefs();
  gWordBoxes.bools[gWordBoxes.freeBools++] = this;
}
inline void tLogoBool::IntoPool() {
  SetValue(false);
  IntoPoolAsIs();
}
// Dispose's pool path for a pool-born integer or boolean on a process thread, inline; false
// for every other value (or a full pool), which then goes through its Dispose.
[[gnu::always_inline]] inline bool IntoItsPool(tlogoobject* v) {
  if (v->valueKind == vkInt && gWordBoxes.freeInts < kValuePoolSize) {
    static_cast<tLogoInt*>(v)->IntoPool();
    return true;
  }
  if (v->valueKind == vkBool && gWordBoxes.freeBools < kValuePoolSize) {
    static_cast<tLogoBool*>(v)->IntoPool();
    return true;
  }
  return false;
}
// The pool return of a value whose count is 1 or less and is to fall below 1, for a caller that
// holds its thread's state; false when it is no pool-born integer or boolean with nothing
// cached (one with a cached form goes back through its Dispose), or cannot go back now (no
// process thread, a full pool). The origin, the class and the flags are tested together
// (adjacent bytes), so every other value leaves after one test.
[[gnu::always_inline]] inline bool PoolReturnOnThread(tlogoobject* v, const ThreadState& state) {
  const uint16_t marks = v->KindAndMarks();
  if (marks == (TheapObject::kPoolBornMark | vkInt)) {
    if (!state.process || gWordBoxes.freeInts >= kValuePoolSize) [[unlikely]]
      return false;
    static_cast<tLogoInt*>(v)->IntoPoolAsIs();
    return true;
  }
  if (marks == (TheapObject::kPoolBornMark | vkBool)) {
    if (!state.process || gWordBoxes.freeBools >= kValuePoolSize) [[unlikely]]
      return false;
    static_cast<tLogoBool*>(v)->IntoPoolAsIs();
    return true;
  }
  return false;
}
// Ends a value whose count fell below 1 as its Dispose does, for a caller that holds its
// thread's state: the integer and boolean pool returns need no thread-local read of their own.
[[gnu::always_inline]] inline void DisposeOnThread(tlogoobject* v, const ThreadState& state) {
  if (PoolReturnOnThread(v, state)) return;
  v->Dispose();
}
// Release with DisposeOnThread. A count above 1 is only lowered; a value that ends goes back to
// its pool without the count being lowered first (the pool sets it).
[[gnu::always_inline]] inline void ReleaseOnThread(tlogoobject* v, const ThreadState& state) {
  if (!v) return;
  if (v->refs > 1) [[likely]] {
    --v->refs;
    return;
  }
  if (PoolReturnOnThread(v, state)) return;
  --v->refs;
  v->Dispose();
}
// Release on a process thread for a value whose count is 1 or less, out of line.
[[gnu::noinline]] inline void ReleaseLastOnProcess(tlogoobject* v) {
  const ThreadState* state = gCurrentThreadState;
  if (state && PoolReturnOnThread(v, *state)) return;
  --v->refs;
  v->Dispose();
}
// Release as the last step of a caller on a process thread that wants its own path free of
// calls: inline are only the lowering of a count above 1 and the pool return of an integer
// with nothing cached; every other end is a tail call.
[[gnu::always_inline]] inline void ReleaseOnProcessLast(tlogoobject* v) {
  if (!v) return;
  if (v->refs > 1) [[likely]] {
    --v->refs;
    return;
  }
  // One test for a pool-born integer with no word flag, so nothing cached (HasDerivedForms).
  if (v->KindAndMarks() == (TheapObject::kPoolBornMark | vkInt) &&
      gWordBoxes.freeInts < kValuePoolSize) [[likely]] {
    static_cast<tLogoInt*>(v)->IntoPoolAsIs();
    return;
  }
  return ReleaseLastOnProcess(v);
}
// Release with the integer and boolean pool returns inline, for callers without the state.
[[gnu::always_inline]] inline void ReleaseValue(tlogoobject* v) {
  if (v && v->DropRefIsLast()) {
    if (v->poolBorn == 1 && OnPoolThread() && IntoItsPool(v)) return;
    v->Dispose();
  }
}
tLogoReal* NewLogoReal(treal v);
tLogoString* NewLogoString(const std::string& text);
// A one-character text taken as it is (no dictionary resolution).
tLogoString* NewLogoChar(char c);

// --- text routines ---
// The re-readable source form of a text word.
std::string QuoteWord(const std::string& text);
// A LF after every CR not already followed by one.
std::string NormalizeLineEnds(const std::string& text);
// Whether the text reads as a real by the real grammar.
bool IsNumberText(const std::string& text);
// Whether the text cannot serve as a procedure name as it is.
bool NeedsQuoting(const std::string& text);
// A one-character text with the character at a 1-based position of the value's text; the
// caller keeps the position within the text.
tLogoString* WordCharAt(tlogoobject* v, int32_t position);
