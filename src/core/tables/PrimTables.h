// Registration tables: the one place a primitive is declared.
//
// A unit of primitives writes one table. Each entry gives the primitive's dictionary key (or
// its text, when it is the same in every language), the form in which it takes its inputs and
// its routine, together as a shape (Fixed<&Routine>, Varying<&Routine, 1> ...), and, in the
// world's library, the key's place in the world's registration order. Registering an entry
// makes one descriptor for every code the dictionary gives the key, each bound to the object
// its routine runs on, and puts it into the table (a code that has an entry loses it).
//
// A unit hands its tables to a registrar (tPrimRegistrar) from one registration function
// (tPrimUnit). Tests register a unit straight into a name table (RegisterPrimUnit); the world
// collects the tables of all its units and registers their entries in place order
// (world/prims/MainObj.h).
#pragma once
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "core/support/LogoTypes.h"
#include "core/tables/Descriptors.h"
#include "core/tables/ElementTypes.h"

class tLogoTab;

// How a primitive takes its inputs; in brackets the short form of the world's key list.
enum class tInputForm : uint8_t {
  kVarying,          // "V n": n without parentheses, any number in them; the routine pops them
  kVaryingValue,     // "VF n": as V n, and the routine is told whether a value is wanted
  kFixed,            // "P n": exactly n; the result is a value or nothing
  kFixedBool,        // "B n": exactly n; the result is a boolean
  kFixedInt,         // "I n": exactly n; the result is an integer
  kFixedValue,       // "F n": exactly n; a second routine runs when the call is for a value
  kOnLast,           // "E n": the class of the last input's value runs the key
  kOnFirst,          // "1 n": the class of the first input's value runs the key
  kOnSecondOfThree,  // "N3": the class of the second of three inputs runs the key
  kBound,            // an object command whose routine is its call entry (tObjProcDesc)
  kControl,          // output and stop, carried out by the evaluator
};

struct tPrimEntry;
// Makes the descriptor of one code of an entry; object is what its routine runs on.
using tMakeDescriptor = tProcDesc* (*)(const tPrimEntry& entry, tNameCode code, void* object);

struct tPrimShape {
  tInputForm form;
  uint8_t inputs;  // without parentheses
  tMakeDescriptor make;
};

struct tPrimEntry {
  // 1-based place in the world's registration order; 0 in the tables of other objects, which
  // register in table order.
  int16_t place;
  const char* key;
  tPrimShape shape;
  uint8_t funtype = etFun;  // an ElementTypes value; Control entries keep their class's own
  bool asWritten = false;   // registered once, under the key's text, in every language
};
constexpr bool kAsWritten = true;

using tPrimTable = std::span<const tPrimEntry>;

// The codes an entry registers under: its text's one code when asWritten, else every code
// GetRegistrationCodes gives the key.
std::vector<tNameCode> PrimEntryCodes(const tPrimEntry& entry);
void RegisterPrimEntry(tLogoTab* table, const tPrimEntry& entry, void* object);
// The entries in table order.
void RegisterPrimTable(tLogoTab* table, tPrimTable entries, void* object);

// What a unit hands its tables to.
class tPrimRegistrar {
 public:
  virtual ~tPrimRegistrar() = default;
  virtual void Add(tPrimTable entries) = 0;
};
// A unit's registration function.
using tPrimUnit = void (*)(tPrimRegistrar& registrar);

// Registers every table it is given at once, into one name table, bound to one object.
class tTableRegistrar final : public tPrimRegistrar {
 public:
  tTableRegistrar(tLogoTab* table, void* object) : table_(table), object_(object) {}
  void Add(tPrimTable entries) override { RegisterPrimTable(table_, entries, object_); }

 private:
  tLogoTab* table_;
  void* object_;
};
// Keeps the entries of every table it is given, registering none.
class tPrimCollector final : public tPrimRegistrar {
 public:
  void Add(tPrimTable entries) override;
  std::vector<const tPrimEntry*> entries;
};

// The unit's primitives registered straight into a name table, bound to object.
void RegisterPrimUnit(tLogoTab* table, void* object, tPrimUnit unit);

// ============================================================================================
// Shapes. The inputs and the result of a fixed-input primitive are those of its routine.

namespace primshape {

template <class Fn>
constexpr tInputForm FixedForm() {
  using R = typename tFixedRoutine<Fn>::tResult;
  if constexpr (std::is_same_v<R, bool>) {
    return tInputForm::kFixedBool;
  } else if constexpr (std::is_same_v<R, int32_t>) {
    return tInputForm::kFixedInt;
  } else {
    return tInputForm::kFixed;
  }
}

template <auto R, tCallRoutine E>
tProcDesc* MakeFixed(const tPrimEntry& entry, tNameCode code, void* object) {
  return new tMainPasProcDescT<decltype(R)>(code, entry.funtype, MakeRoutine(R, object), E);
}

template <auto R, auto V>
tProcDesc* MakeFixedValue(const tPrimEntry& entry, tNameCode code, void* object) {
  using T = tMainPasProcDescT<decltype(R)>;
  return new T(code, entry.funtype, MakeRoutine(R, object), MakeRoutine(V, object),
               &T::template BoundEntry<R>, &T::template BoundEntry<V>);
}

template <auto R>
tProcDesc* MakeVarying(const tPrimEntry& entry, tNameCode code, void* object) {
  return new tMainPasProcDesc(code, entry.funtype, entry.shape.inputs, MakeRoutine(R, object));
}

template <auto R>
tProcDesc* MakeVaryingValue(const tPrimEntry& entry, tNameCode code, void* object) {
  return new tMainPasProcDescBF(code, entry.funtype, entry.shape.inputs, MakeRoutine(R, object));
}

tProcDesc* NewBoundCommand(tNameCode code, int32_t inputs, tCallRoutine routine, void* object);
template <tCallRoutine R>
tProcDesc* MakeBound(const tPrimEntry& entry, tNameCode code, void* object) {
  return NewBoundCommand(code, entry.shape.inputs, R, object);
}

tProcDesc* MakeOnLast(const tPrimEntry& entry, tNameCode code, void* object);
tProcDesc* MakeOnFirst(const tPrimEntry& entry, tNameCode code, void* object);
tProcDesc* MakeOnSecondOfThree(const tPrimEntry& entry, tNameCode code, void* object);

template <const tPrimShape& S, uint8_t kFlow>
tProcDesc* MakeFlow(const tPrimEntry& entry, tNameCode code, void* object) {
  tProcDesc* d = S.make(entry, code, object);
  d->flowKind = kFlow;
  return d;
}
template <class T>
tProcDesc* MakeControl(const tPrimEntry&, tNameCode code, void*) {
  return new T(code);
}

}  // namespace primshape

// Fixed inputs with the routine bound into the entry (BoundEntry).
template <auto R>
inline constexpr tPrimShape Fixed = {
    primshape::FixedForm<decltype(R)>(), uint8_t(tFixedRoutine<decltype(R)>::kInputs),
    &primshape::MakeFixed<R, &tMainPasProcDescT<decltype(R)>::template BoundEntry<R>>};
// Fixed inputs whose call entries are E, an entry that runs R (Execute runs R itself).
template <auto R, tCallRoutine E>
inline constexpr tPrimShape FixedAt = {primshape::FixedForm<decltype(R)>(),
                                       uint8_t(tFixedRoutine<decltype(R)>::kInputs),
                                       &primshape::MakeFixed<R, E>};
// Fixed inputs whose entries run S on the state they read; R does the same on the calling
// thread's state (StateEntry).
template <auto R, auto S>
inline constexpr tPrimShape FixedWithState =
    FixedAt<R, &tMainPasProcDescT<decltype(R)>::template StateEntry<S>>;
// Fixed inputs; V runs when the call is for a value, R otherwise.
template <auto R, auto V>
inline constexpr tPrimShape FixedWithValue = {tInputForm::kFixedValue,
                                              uint8_t(tFixedRoutine<decltype(R)>::kInputs),
                                              &primshape::MakeFixedValue<R, V>};
// A shape whose descriptors carry a flow kind: the evaluator runs a call of theirs with literal
// instruction lists itself (Evaluator.cpp), as the routine would.
template <const tPrimShape& S, uint8_t kFlow>
inline constexpr tPrimShape Flow = {S.form, S.inputs, &primshape::MakeFlow<S, kFlow>};
// N inputs by default, any number in parentheses.
template <tRoutineN R, int N>
inline constexpr tPrimShape Varying = {tInputForm::kVarying, uint8_t(N),
                                       &primshape::MakeVarying<R>};
template <tRoutineBF R, int N>
inline constexpr tPrimShape VaryingWantValue = {tInputForm::kVaryingValue, uint8_t(N),
                                                &primshape::MakeVaryingValue<R>};
// An object command taking N inputs whose routine is its call entry, run with the object.
template <tCallRoutine R, int N>
inline constexpr tPrimShape Bound = {tInputForm::kBound, uint8_t(N), &primshape::MakeBound<R>};
// Keys of the value classes: the receiving value's class runs the key.
template <int N>
inline constexpr tPrimShape OnLast = {tInputForm::kOnLast, uint8_t(N), &primshape::MakeOnLast};
template <int N>
inline constexpr tPrimShape OnFirst = {tInputForm::kOnFirst, uint8_t(N), &primshape::MakeOnFirst};
inline constexpr tPrimShape OnSecondOfThree = {tInputForm::kOnSecondOfThree, 3,
                                               &primshape::MakeOnSecondOfThree};
// A descriptor class made from the code alone (tOutput, tStop), taking N inputs.
template <class T, int N>
inline constexpr tPrimShape Control = {tInputForm::kControl, uint8_t(N),
                                       &primshape::MakeControl<T>};
