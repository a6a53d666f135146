// Root of every Logo value and object, and the reference operations.
//
// Counts are plain integers: every reference change happens under the interpreter lock.
// A value is constructed with count 0; the first holder adds the first reference.
#pragma once
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/support/LogoTypes.h"
#include "core/support/ThreadRecord.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__) && !defined(LOGO_SANITIZED)
// The count's overflow test in two instructions (the portable form costs three more per count).
#define LOGO_REF_ASM 1
#else
#define LOGO_REF_ASM 0
#endif

class tLogoTab;     // name table of descriptors, indexed by name code
struct tCodeBlock;  // compiled instruction cells
class tTabDesc;     // table entry
class tProcDesc;    // procedure descriptor
class TStream;
class tlogoobject;

// Receives the compiled body of every user procedure an object walks (ForEachProcedureBody).
using tBodyCallback = void (*)(void* data, tCodeBlock* block, tlogoobject* owner);

// The exact class of a value, set by the value classes' constructors: hot paths test it
// instead of a virtual call or a dynamic_cast.
enum tValueKind : uint8_t { vkOther = 0, vkString, vkInt, vkReal, vkBool, vkList };

// The 12-byte header of every value: the class pointer, a 16-bit count, the kind, the pool mark
// and seven bits the words use for their flags (a list cell for part of its length). The value
// classes' own fields start at offset 12, so an integer is 16 bytes.
//
// A count past the 16-bit range spills: half of it moves to a table by address (rarely used:
// only a value held more than 32,767 times, such as one literal in a huge list). A spilled value
// is no longer pool-born, so only Dispose can meet it when its count in place falls below 1:
// every Dispose first lets the spilled part take over (KeptBySpill), so a value ends only when
// both are spent. RefCount() and HeldOnce() add the spilled part, so "held once" stays exact.
class TheapObject {
public:
  // The count in place; read it through RefCount(). A pool-born value never has a spilled
  // part, so for one the count in place is exact.
  int16_t refs = 0;
  uint8_t valueKind = vkOther;
  uint8_t poolBorn : 1 = 0;
  uint8_t wordFlags : 7 = 0;  // tLogoWord's flags; tLogoList's length bits

  TheapObject() = default;
  TheapObject(const TheapObject&) = delete;
  TheapObject& operator=(const TheapObject&) = delete;
  virtual ~TheapObject() {
    // An object ended by hand while held past the range takes its spilled count along.
    if (gSpilledValues.load(std::memory_order_relaxed) != 0) [[unlikely]]
      ForgetSpilled();
  }

  // End of life, called when the count falls below 1. Pooled classes override it; every
  // override starts with KeptBySpill.
  virtual void Dispose() {
    if (KeptBySpill()) return;
    delete this;
  }

  // The kind and the byte after it read as one (the pool mark is that byte's low bit, the words'
  // flags the rest): kPoolBornMark | k is a pool-born value of kind k with no word flag set.
  uint16_t KindAndMarks() const {
    uint16_t both;
    std::memcpy(&both, &valueKind, sizeof both);
    return both;
  }
  static constexpr uint16_t kPoolBornMark = 0x100;

  // The whole count, the spilled part included.
  int32_t RefCount() const {
    if (gSpilledValues.load(std::memory_order_relaxed) != 0) [[unlikely]]
      return refs + SpilledRefs();
    return refs;
  }
  // Whether exactly one holder holds the value (the test of every in-place reuse).
  bool HeldOnce() const { return refs == 1 && !HasSpilled(); }
  // One more holder.
  void AddRefOne() {
#if LOGO_REF_ASM
    asm goto("addw $1, %0\n\tjo %l[full]" : "+m"(refs) : : "cc" : full);
    return;
  full:
    SpillRefs();
#else
    if (__builtin_add_overflow(refs, int16_t(1), &refs)) [[unlikely]]
      SpillRefs();
#endif
  }
  // One holder less; true when the count in place fell below 1, and the caller ends the value
  // (a pool return for a pool-born one, else Dispose).
  bool DropRefIsLast() { return --refs < 1; }
  // Sets the count in place of a value no holder holds (pool returns).
  void ClearRefs() { refs = 0; }
  // Dispose's first step: true when the count in place fell below 1 but a spilled part remains
  // and takes over, so the value lives on.
  bool KeptBySpill() {
    return refs < 1 && gSpilledValues.load(std::memory_order_relaxed) != 0 && RefillRefs();
  }

  static void DetachIfHeld(TheapObject* v) {
    if (v && v->RefCount() > 0) --v->refs;
  }

  // The number of values with a spilled count now.
  static inline std::atomic<int32_t> gSpilledValues{0};

private:
  bool HasSpilled() const {
    return gSpilledValues.load(std::memory_order_relaxed) != 0 && SpilledRefs() != 0;
  }
  int32_t SpilledRefs() const;
  void SpillRefs();
  void ForgetSpilled();
  bool RefillRefs();  // KeptBySpill has seen some value spilled
};

static_assert(std::endian::native == std::endian::little, "KindAndMarks reads the kind first");

// The primitive tables of the value classes, by kind (vkOther has none), the reading thread's
// world's: a value's table is its class's, so a value does not carry it. Filled when the
// primitives register in the world.
static_assert(vkList + 1 == tWorldState::kValueClassTableCount);
inline tLogoTab*& ValueClassTable(uint8_t kind) {
  return WorldOf(CurrentThreadState()).valueClassTables[kind];
}

class tTabledObject;

// The root of every value and object. It carries no fields beyond the header: the value classes
// (words and lists, each with its kind) find their table by kind, and every other object derives
// from tTabledObject, which holds its table. No other class derives from the root directly.
class tlogoobject : public TheapObject {
  friend class tLogoWord;
  friend class tLogoList;
  friend class tTabledObject;
  explicit tlogoobject(tValueKind kind) { valueKind = kind; }

public:
  ~tlogoobject() override = default;

  // The value's name table: its class's shared table, or an object's own (nil when none).
  inline tLogoTab* Table() const;

  // --- reference operations; all accept nil ---
  template <class T>
  static T* AddRef(T* v) {
    if (v) v->AddRefOne();
    return v;
  }
  template <class T>
  static T* Release(T* v) {
    if (v && v->DropRefIsLast()) {
      v->Dispose();
      return nullptr;
    }
    return v;
  }
  // Drops one count and never disposes: turns a held value into an unowned temporary.
  template <class T>
  static T* Detach(T* v) {
    if (v) --v->refs;
    return v;
  }

  // --- the shared virtual operations of all values ---
  virtual tlogoobject* Copy();
  virtual bool IsList() { return false; }
  virtual bool IsImage() { return false; }
  virtual bool IsWord() { return false; }
  virtual bool IsAnyWord() { return false; }
  virtual bool IsNumber() { return false; }
  virtual bool IsBool() { return false; }
  virtual bool IsInteger() { return false; }
  virtual int32_t AsIntegerInRange(int32_t lo, int32_t hi);
  virtual int32_t AsInteger();
  virtual treal AsReal();
  tColour AsColour();
  virtual std::string DisplayText(bool withBrackets);
  virtual std::string SourceText(bool withBrackets) { return DisplayText(withBrackets); }
  virtual std::string AsText();
  virtual tNameCode NameCode();
  virtual tCodeBlock* Compile(uint8_t mode);
  virtual bool AsBool();
  virtual bool IsEmpty() { return false; }
  virtual bool Equals(tlogoobject* other) { return other == this; }
  virtual bool EqualsExact(tlogoobject* other) { return Equals(other); }
  virtual bool NotEquals(tlogoobject* other) { return !Equals(other); }
  // Attaches the table at construction. The value classes' tables come with their kind.
  virtual void InitTable() {}
  virtual bool OverwriteWith(tlogoobject* v) { return v == this; }
  virtual void ForEach(tlogoobject* name, tlogoobject* instructions);
  virtual void MarkForSave() {}

  // --- name-table operations (defined with the name tables, NameTables.cpp) ---
  // The descriptor of a name in the value's table; erDoNotKnowHowTo 25 when missing. The
  // level is used only by objects.
  virtual tProcDesc* FindMethod(tNameCode code, int32_t& level);
  // As FindMethod, nil when missing. Overrides search the object's own table first (after a
  // context table, when the thread has one): the evaluator's call cells keep a name found in
  // the calling object's own table on that basis.
  virtual tProcDesc* LookupMethod(tNameCode code, int32_t& level);
  // Continues a search one class level up. Root: erUsual 142.
  virtual tProcDesc* FindUsualMethod(int32_t& level, tNameCode code);
  // Removes a name from the value's own table; nothing when it has none.
  virtual void EraseEntry(tNameCode code);
  virtual void EraseMethod(tNameCode code);
  // Whether the value's table holds an entry for the code, and that entry.
  virtual bool FindEntry(tNameCode code, tTabDesc*& entry);
  // Writes the value's table (level + 1, procedures mode) when it has one.
  virtual void SaveToStream(TStream& stream, int32_t level);
  // Objects hand the compiled body of every user procedure to the callback. Root: nothing.
  virtual void ForEachProcedureBody(tBodyCallback callback, void* data) {}

  // Stable class name shown by the root's DisplayText.
  virtual const char* ClassName() const { return "object"; }
};

// An object with a table of its own (Logo objects, streams, tables ...), or a shared one.
class tTabledObject : public tlogoobject {
public:
  tLogoTab* table = nullptr;

  tTabledObject() : tlogoobject(vkOther) {}
  // Frees the table unless its shared flag is set.
  ~tTabledObject() override;

  void InitTable() override { table = nullptr; }
};

inline tLogoTab* tlogoobject::Table() const {
  if (valueKind == vkOther) return static_cast<const tTabledObject*>(this)->table;
  return ValueClassTable(valueKind);
}

// Assigns a reference slot: add the new before dropping the old, so a value reachable only
// through the old one survives.
template <class T, class U>
inline void SetRef(T*& slot, U* v) {
  if (slot == v) return;
  tlogoobject::AddRef(v);
  T* old = slot;
  slot = v;
  tlogoobject::Release(old);
}
template <class T, class U>
inline void SetRefInit(T*& slot, U* v) {
  slot = tlogoobject::AddRef(v);
}

// Holds one reference for a scope; primitives hold their inputs this way.
class tRefHolder {
public:
  explicit tRefHolder(tlogoobject* v) : v_(tlogoobject::AddRef(v)) {}
  ~tRefHolder() { tlogoobject::Release(v_); }
  tRefHolder(const tRefHolder&) = delete;
  tRefHolder& operator=(const tRefHolder&) = delete;
  tlogoobject* get() const { return v_; }
private:
  tlogoobject* v_;
};

