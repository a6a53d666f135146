// Root of every Logo value and object, and the reference operations.
//
// Counts are plain integers: every reference change happens under the interpreter lock.
// A value is constructed with count 0; the first holder adds the first reference.
#pragma once
#include <cstdint>
#include <string>

#include "core/support/LogoTypes.h"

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

// The 16-byte header of every value: the class pointer, the count, the pool mark and the kind.
// The value classes put their first small fields in the two bytes after it (offsets 14 and 15).
class TheapObject {
public:
  int32_t refCount = 0;
  uint8_t poolBorn = 0;
  uint8_t valueKind = vkOther;

  TheapObject() = default;
  TheapObject(const TheapObject&) = delete;
  TheapObject& operator=(const TheapObject&) = delete;
  virtual ~TheapObject() = default;

  // End of life, called when the count falls below 1. Pooled classes override it.
  virtual void Dispose() { delete this; }

  static void DetachIfHeld(TheapObject* v) {
    if (v && v->refCount > 0) --v->refCount;
  }
};

// The shared primitive tables of the value classes, by kind (vkOther has none): a value's table
// is its class's, so a value does not carry it. Filled when the primitives register.
extern tLogoTab* gValueClassTables[vkList + 1];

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
    if (v) ++v->refCount;
    return v;
  }
  template <class T>
  static T* Release(T* v) {
    if (v && --v->refCount < 1) {
      v->Dispose();
      return nullptr;
    }
    return v;
  }
  // Drops one count and never disposes: turns a held value into an unowned temporary.
  template <class T>
  static T* Detach(T* v) {
    if (v) --v->refCount;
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
  return gValueClassTables[valueKind];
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

