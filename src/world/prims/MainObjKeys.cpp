// The world's keys that no unit of its own carries: those the value classes answer, and those
// whose routine is not built yet.
#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/names/NameCodes.h"
#include "core/tables/Descriptors.h"
#include "core/tables/PrimTables.h"
#include "world/prims/MainObj.h"

namespace {

// Each is registered as an object procedure that finds the receiving value among its inputs
// and runs the key from that value's class table.
const tPrimEntry kValueClassPrims[] = {
    {1, "count", OnLast<1>},
    {2, "first", OnLast<1>},
    {3, "!", OnLast<1>},
    {4, "!2", OnLast<1>},
    {5, "fput", OnLast<2>},
    {6, "lput", OnLast<2>},
    {7, "+", OnFirst<2>, etAddOp, kAsWritten},
    {8, "-", OnFirst<2>, etAddOp, kAsWritten},
    {9, "<unary ->", OnLast<1>, etUnOp, kAsWritten},
    {10, "<unary +>", OnLast<1>, etUnOp, kAsWritten},
    {11, "*", OnFirst<2>, etMulOp, kAsWritten},
    {12, "/", OnFirst<2>, etMulOp, kAsWritten},
    {13, "quotient", OnFirst<2>},
    {14, "difference", OnFirst<2>},
    {15, "random", OnLast<1>},
    {16, "randompos", OnLast<1>},
    {17, "abs", OnLast<1>},
    {18, "int", OnLast<1>},
    {19, "round", OnLast<1>},
    {20, "sin", OnLast<1>},
    {21, "cos", OnLast<1>},
    {22, "tan", OnLast<1>},
    {23, "arctan", OnLast<1>},
    {24, "exp", OnLast<1>},
    {25, "ln", OnLast<1>},
    {26, "sqrt", OnLast<1>},
    {27, "vectorangle", OnFirst<2>},
    {28, "spline", OnLast<1>},
    {29, "topoints", OnLast<1>},
    {30, "tovectors", OnLast<1>},
    {31, "rotate", OnLast<2>},
    {32, "tintcolour", OnLast<2>},
    {33, "butfirst", OnLast<1>},
    {34, "last", OnLast<1>},
    {35, "butlast", OnLast<1>},
    {36, "shuffle", OnLast<1>},
    {37, "sort", OnLast<1>},
    {38, "pick", OnLast<1>},
    {39, "reverse", OnLast<1>},
    {40, "ascii", OnLast<1>},
    {41, "char", OnLast<1>},
    {42, "bitnot", OnLast<1>},
    {43, "not", OnLast<1>, etIfFun},
    {44, "butmember", OnLast<2>},
    {45, "less?", OnFirst<2>},
    {46, "<", OnFirst<2>, etRelOp, kAsWritten},
    {47, "greater?", OnFirst<2>},
    {48, ">", OnFirst<2>, etRelOp, kAsWritten},
    {49, "<=", OnFirst<2>, etRelOp, kAsWritten},
    {50, ">=", OnFirst<2>, etRelOp, kAsWritten},
    {51, "=", OnFirst<2>, etRelOp, kAsWritten},
    {52, "<>", OnFirst<2>, etRelOp, kAsWritten},
    {53, "div", OnFirst<2>},
    {54, "mod", OnFirst<2>},
    {55, "item", OnLast<2>},
    {56, "frommember", OnLast<2>},
    {57, "member?", OnLast<2>},
    {58, "member", OnLast<2>},
    {59, "imagesize", OnLast<1>},
    {60, "delay", OnLast<1>},
    {61, "setdelay", OnFirst<2>},
    {62, "sethotspot", OnFirst<2>},
    {63, "hotspot", OnLast<1>},
    {64, "setimageinfo", OnFirst<2>},
    {65, "imageinfo", OnLast<1>},
    {66, "replace", OnSecondOfThree},
    {67, "deepreplace", OnSecondOfThree},
    {68, "deepitem", OnLast<2>},
    {69, "butitem", OnLast<2>},
};

// --- keys whose routine is not built yet: erDoNotKnowHowTo naming the key, as for an unknown
// name, so the message shows it ---

[[noreturn]] void RaiseNotBuilt(void* entryRecord) {
  const tPrimEntry* entry = static_cast<const tPrimEntry*>(entryRecord);
  const std::vector<tNameCode> codes = PrimEntryCodes(*entry);
  throw eLogoException::CreateValueWord(erDoNotKnowHowTo,
                                        codes.empty() ? InternName(entry->key) : codes.front());
}

template <class Fn>
struct tNotBuilt;
template <class R, class... A>
struct tNotBuilt<R (*)(void*, A...)> {
  static R Routine(void* entry, A...) { RaiseNotBuilt(entry); }
};
template <class Fn>
tMethodRef<Fn> NotBuilt(const tPrimEntry& entry) {
  return MakeRoutine<Fn>(&tNotBuilt<Fn>::Routine, const_cast<tPrimEntry*>(&entry));
}

template <class Fn>
tProcDesc* NotBuiltFixed(const tPrimEntry& entry, tNameCode code) {
  if (entry.shape.form == tInputForm::kFixedValue)
    return new tMainPasProcDescT<Fn>(code, entry.funtype, NotBuilt<Fn>(entry), NotBuilt<Fn>(entry));
  return new tMainPasProcDescT<Fn>(code, entry.funtype, NotBuilt<Fn>(entry));
}

// The descriptor of the entry's form, its routine the not-built one.
tProcDesc* MakeNotBuilt(const tPrimEntry& entry, tNameCode code, void*) {
  const int inputs = entry.shape.inputs;
  switch (entry.shape.form) {
    case tInputForm::kVarying:
      return new tMainPasProcDesc(code, entry.funtype, inputs, NotBuilt<tRoutineN>(entry));
    case tInputForm::kVaryingValue:
      return new tMainPasProcDescBF(code, entry.funtype, inputs, NotBuilt<tRoutineBF>(entry));
    case tInputForm::kFixedBool:
      if (inputs == 0) return NotBuiltFixed<tRoutine0b>(entry, code);
      return NotBuiltFixed<tRoutine1b>(entry, code);
    case tInputForm::kFixedInt:
      return NotBuiltFixed<tRoutine0i>(entry, code);
    default:
      break;
  }
  switch (inputs) {
    case 0:
      return NotBuiltFixed<tRoutine0p>(entry, code);
    case 1:
      return NotBuiltFixed<tRoutine1p>(entry, code);
    case 2:
      return NotBuiltFixed<tRoutine2p>(entry, code);
    default:
      return NotBuiltFixed<tRoutine3p>(entry, code);
  }
}

constexpr tPrimShape NotBuiltShape(tInputForm form, int inputs) {
  return {form, uint8_t(inputs), &MakeNotBuilt};
}
// The short forms of the world's key list.
constexpr tPrimShape V0 = NotBuiltShape(tInputForm::kVarying, 0);
constexpr tPrimShape P0 = NotBuiltShape(tInputForm::kFixed, 0);

// A unit that builds some of these takes their rows into its own table, with their places.
const tPrimEntry kNotBuiltPrims[] = {
    {135, "readkey", V0},
    {136, "lastkey", P0},
    {137, "key", P0},
    {138, "key?", P0},
    {139, "readchar", P0},
};

}  // namespace

void RegisterValueClassKeys(tPrimRegistrar& registrar) { registrar.Add(kValueClassPrims); }

void RegisterNotBuiltKeys(tPrimRegistrar& registrar) { registrar.Add(kNotBuiltPrims); }
