// Word values: texts, integers, reals and booleans, with their readings and printed forms.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/processes/ThreadState.h"
#include "core/support/LogoTypes.h"
#include "core/values/LogoObject.h"

class tLogoStack;

// The decimal separator of every reading and printing of reals, and the line-break marker
// inside words. Neither changes during the run.
inline constexpr char gDecimalPoint = '.';
inline constexpr char gLineBreakChar = static_cast<char>(kLineBreakChar);

// The shared primitive tables of the word classes; filled when the word primitives register.
extern tLogoTab* gStringPrimTable;
extern tLogoTab* gIntPrimTable;
extern tLogoTab* gRealPrimTable;
extern tLogoTab* gBoolPrimTable;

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

// Base of all words.
class tLogoWord : public tlogoobject {
 public:
  tNameCode nameCode = 0;      // interned code of the text, 0 until first asked for
  tCodeBlock* code = nullptr;  // cached compiled code, owned
  uint8_t codeMode = 0;

  tLogoWord();
  ~tLogoWord() override;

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
  // A content change drops the cached name code and code block.
  void DropCaches();
};

// A text word. The number and true/false readings are made once and cached.
class tLogoString : public tLogoWord {
 public:
  std::string text;
  uint8_t numberParsed = 0, isNumber = 0, isInteger = 0;
  treal realValue = 0;
  int32_t intValue = 0;
  uint8_t boolParsed = 0, isBool = 0, boolValue = 0;

  // The text goes through ResolveDotReference.
  explicit tLogoString(const std::string& t);
  static tLogoString* Create(const std::string& t) { return new tLogoString(t); }
  // The texts of the top n values joined, deepest first; the n values are popped and
  // released.
  static tLogoString* CreateFromStack(tLogoStack& stack, int32_t n);

  // Sets the text in place (through ResolveDotReference); drops every cache.
  void SetText(const std::string& t);
  // Sets the text as given, without dictionary resolution; drops every cache.
  void SetRawText(const std::string& t);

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
  std::string AsText() override { return text; }
  bool AsBool() override;
  bool IsEmpty() override { return text.empty(); }
  bool Equals(tlogoobject* other) override;
  bool EqualsExact(tlogoobject* other) override;
  void InitTable() override;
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
  void ParseNumber();
  void ParseBool();
  void ResetReadings();
  // -1, 0, 1 by the rules of "<" for texts.
  int CompareWith(tlogoobject* other);
};

// Base of integers, reals and booleans: the cached printed form.
class tlogonumber : public tLogoWord {
 public:
  uint8_t printedValid = 0;
  std::string printedText;

  std::string AsText() override;
  std::string DisplayText(bool) override { return AsText(); }
  std::string SourceText(bool) override { return AsText(); }
  const char* ClassName() const override { return "tlogonumber"; }
  // Whether a printed form, name code or code block is cached.
  bool HasDerivedForms() const {
    return (reinterpret_cast<uintptr_t>(code) | nameCode | printedValid) != 0;
  }

 protected:
  // The printed form of the current content.
  virtual std::string MakePrintedText() = 0;
  // Content changed: printed form, name code and code block are dropped. Pooled results are
  // refilled on every arithmetic step, mostly with nothing cached to drop.
  void ContentChanged() {
    // One test for the three caches (mostly all empty).
    if (HasDerivedForms()) [[unlikely]]
      DropDerivedForms();
  }
  void DropDerivedForms();
  void SetPrintedText(const std::string& t);
};

class tLogoInt : public tlogonumber {
 public:
  int32_t value = 0;

  explicit tLogoInt(int32_t v);
  tLogoInt(int32_t v, const std::string& source);  // the source text is the printed form
  // Integers come from a small per-thread free list: every pooled result a variable or a
  // parameter keeps is stored as a copy of its own.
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

  void Dispose() override;
  tlogoobject* Copy() override;
  bool IsNumber() override { return true; }
  bool IsInteger() override { return true; }
  int32_t AsIntegerInRange(int32_t lo, int32_t hi) override;
  int32_t AsInteger() override { return value; }
  treal AsReal() override { return value; }
  bool AsBool() override { return value > 0; }
  bool Equals(tlogoobject* other) override;
  void InitTable() override;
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

class tLogoReal : public tlogonumber {
 public:
  treal value = 0;

  explicit tLogoReal(treal v);
  tLogoReal(const std::string& source, treal v);  // the source text is the printed form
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
  void InitTable() override;
  bool OverwriteWith(tlogoobject* v) override;
  bool Less(tlogoobject* other) override;
  bool Greater(tlogoobject* other) override;
  bool LessOrEqual(tlogoobject* other) override;
  bool GreaterOrEqual(tlogoobject* other) override;
  const char* ClassName() const override { return "tLogoReal"; }

 protected:
  std::string MakePrintedText() override { return RealToText(value); }

 private:
  int CompareWith(tlogoobject* other);
};

class tLogoBool : public tlogonumber {
 public:
  uint8_t value = 0;

  explicit tLogoBool(bool v);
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

  void Dispose() override;
  tlogoobject* Copy() override;
  bool IsBool() override { return true; }
  bool AsBool() override { return value != 0; }
  bool Equals(tlogoobject* other) override;
  void InitTable() override;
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

// --- value pools (guarded by the interpreter lock; used only on Logo process threads) ---
// Whether the calling thread is a Logo process thread, as OnProcessThread answers, without
// making a thread record where none exists yet (such a thread is no process thread).
inline bool OnPoolThread() {
  const ThreadState* state = gCurrentThreadState;
  return state && state->process;
}
constexpr int kValuePoolSize = 100;
extern tLogoInt* gIntBoxes[kValuePoolSize];
extern tLogoReal* gRealBoxes[kValuePoolSize];
extern tLogoString* gStringBoxes[kValuePoolSize];
extern tLogoBool* gBoolBoxes[kValuePoolSize];
extern uint8_t gFreeIntBoxes, gFreeRealBoxes, gFreeStringBoxes, gFreeBoolBoxes;
extern int32_t gActiveWordBoxes;  // word values alive

// Fills each pool up to 100 pool-born values.
void FillValuePools();

// Unowned temporaries (count 0), from the pools where possible.
tLogoInt* NewLogoIntUnpooled(int32_t v);
tLogoBool* NewLogoBoolUnpooled(bool v);
// A held value takes a new one over in place, as OverwriteWith answers; the integer case (every
// counter's) without the virtual call.
inline bool OverwriteHeld(tlogoobject* held, tlogoobject* v) {
  if (held->valueKind == vkInt && v && v->valueKind == vkInt && held != v) {
    if (held->refCount != 1 || v->poolBorn != 1) return false;
    static_cast<tLogoInt*>(held)->SetValue(static_cast<tLogoInt*>(v)->value);
    return true;
  }
  return held->OverwriteWith(v);
}
// Arithmetic and comparisons make one of these per operation: the pool path is inline.
inline tLogoInt* NewLogoInt(int32_t v) {
  if (gFreeIntBoxes != 0 && OnPoolThread()) [[likely]] {
    tLogoInt* b = gIntBoxes[--gFreeIntBoxes];
    gIntBoxes[gFreeIntBoxes] = nullptr;
    b->value = v;  // its derived forms were dropped when it came back to the pool
    return b;
  }
  return NewLogoIntUnpooled(v);
}
inline tLogoBool* NewLogoBool(bool v) {
  if (gFreeBoolBoxes != 0 && OnPoolThread()) [[likely]] {
    tLogoBool* b = gBoolBoxes[--gFreeBoolBoxes];
    gBoolBoxes[gFreeBoolBoxes] = nullptr;
    b->value = v ? 1 : 0;  // as for integers: the pool took its derived forms
    return b;
  }
  return NewLogoBoolUnpooled(v);
}
inline void tLogoInt::IntoPool() {
  SetValue(0);  // drops the derived forms: the next use must not see this one's
  refCount = 0;
  gIntBoxes[gFreeIntBoxes++] = this;
}
inline void tLogoBool::IntoPool() {
  SetValue(false);
  refCount = 0;
  gBoolBoxes[gFreeBoolBoxes++] = this;
}
// Dispose's pool path for a pool-born integer or boolean on a process thread, inline; false
// for every other value (or a full pool), which then goes through its Dispose.
[[gnu::always_inline]] inline bool IntoItsPool(tlogoobject* v) {
  if (v->valueKind == vkInt && gFreeIntBoxes < kValuePoolSize) {
    static_cast<tLogoInt*>(v)->IntoPool();
    return true;
  }
  if (v->valueKind == vkBool && gFreeBoolBoxes < kValuePoolSize) {
    static_cast<tLogoBool*>(v)->IntoPool();
    return true;
  }
  return false;
}
// The pool return of a value whose count is 1 or less and is to fall below 1, for a caller that
// holds its thread's state; false when it is no pool-born integer or boolean, or cannot go back
// now (no process thread, a full pool). The origin and the class are tested together (adjacent
// bytes), so every other value leaves after one test.
[[gnu::always_inline]] inline bool PoolReturnOnThread(tlogoobject* v, const ThreadState& state) {
  if (v->poolBorn == 1 && v->valueKind == vkInt) {
    if (!state.process || gFreeIntBoxes >= kValuePoolSize) [[unlikely]]
      return false;
    static_cast<tLogoInt*>(v)->IntoPool();
    return true;
  }
  if (v->poolBorn == 1 && v->valueKind == vkBool) {
    if (!state.process || gFreeBoolBoxes >= kValuePoolSize) [[unlikely]]
      return false;
    static_cast<tLogoBool*>(v)->IntoPool();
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
  if (v->refCount > 1) [[likely]] {
    --v->refCount;
    return;
  }
  if (PoolReturnOnThread(v, state)) return;
  --v->refCount;
  v->Dispose();
}
// Release on a process thread for a value whose count is 1 or less, out of line.
[[gnu::noinline]] inline void ReleaseLastOnProcess(tlogoobject* v) {
  const ThreadState* state = gCurrentThreadState;
  if (state && PoolReturnOnThread(v, *state)) return;
  --v->refCount;
  v->Dispose();
}
// Release as the last step of a caller on a process thread that wants its own path free of
// calls: inline are only the lowering of a count above 1 and the pool return of an integer
// with nothing cached; every other end is a tail call.
[[gnu::always_inline]] inline void ReleaseOnProcessLast(tlogoobject* v) {
  if (!v) return;
  if (v->refCount > 1) [[likely]] {
    --v->refCount;
    return;
  }
  if (v->poolBorn == 1 && v->valueKind == vkInt && gFreeIntBoxes < kValuePoolSize) [[likely]] {
    auto* const i = static_cast<tLogoInt*>(v);
    if (!i->HasDerivedForms()) [[likely]] {
      i->refCount = 0;
      gIntBoxes[gFreeIntBoxes++] = i;
      return;
    }
  }
  return ReleaseLastOnProcess(v);
}
// Release with the integer and boolean pool returns inline, for callers without the state.
[[gnu::always_inline]] inline void ReleaseValue(tlogoobject* v) {
  if (v && --v->refCount < 1) {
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
