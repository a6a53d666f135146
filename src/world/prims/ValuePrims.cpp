#include "world/prims/ValuePrims.h"

#include <climits>
#include <string>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/names/NameCodes.h"
#include "core/prims/LogoListPrims.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/services/ImageServices.h"
#include "core/services/WorldServices.h"
#include "core/tables/Descriptors.h"
#include "core/tables/Locals.h"
#include "core/tables/NameTables.h"
#include "core/tables/ObjectCommands.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "world/objects/MultiObj.h"


namespace {

// --- names and scopes ---

tNameCode VarCode(tlogoobject* name) {
  if (!name) RaiseValue(erExpectWord, nullptr);
  return name->NameCode();
}

[[gnu::noinline]] tNameCode AssignedCodeSlow(tlogoobject* name) {
  if (name && name->IsWord() && name->IsEmpty()) RaiseValue(erEmptyWord, name);
  return VarCode(name);
}

// The assigning primitives refuse the empty word before it becomes a name.
[[gnu::always_inline]] inline tNameCode AssignedCode(tlogoobject* name) {
  // A quoted name is a text that has been interned before, nearly always.
  if (name && name->valueKind == vkString) [[likely]] {
    auto* text = static_cast<tLogoString*>(name);
    // The empty text never keeps a code, so a kept one is a name's.
    if (const tNameCode code = text->CachedNameCode(); code != 0) [[likely]]
      return code;
  }
  return AssignedCodeSlow(name);
}

tlogoobject* CurrentObject() {
  tlogoobject* o = CurrentThreadState().currentObject;
  if (!o) RaiseCode(erUnexpected);
  return o;
}

tmultiobject* CurrentMultiObject() {
  tmultiobject* o = AsMultiObject(CurrentObject());
  if (!o) RaiseValue(erDoNotKnowHowTo, CurrentThreadState().currentObject);
  return o;
}

// The visible local binding, else the global variable (the local table's make reaches an
// existing global in one step); a name neither has becomes a new global.
[[gnu::always_inline]] inline void ProcessMake(tlogoobject* name, tlogoobject* value) {
  // Read first: inside a bound entry this is the entry's own read of the thread state.
  const ThreadState& state = CurrentThreadState();
  const tNameCode code = AssignedCode(name);
  if (tLogoLocaltab* locals = state.locals) [[likely]] {
    locals->MakeHere(code, value, 0);
  } else if (GlobalVariables().globalVarTab) {
    GlobalVariables().globalVarTab->Make(code, value, 0);
  } else {
    RaiseValue(erNoVal, name);
  }
}

// The variable primitives' routines run inside their bound entries.
[[gnu::always_inline]] inline tlogoobject* LogoMake(void*, tlogoobject* name, tlogoobject* value) {
  ProcessMake(name, value);
  return nullptr;
}

[[gnu::always_inline]] inline tlogoobject* LogoNameCommand(void*, tlogoobject* value,
                                                           tlogoobject* name) {
  ProcessMake(name, value);
  return nullptr;
}

[[gnu::always_inline]] inline tlogoobject* LogoThing(void*, tlogoobject* name) {
  const ThreadState& state = CurrentThreadState();  // as in ProcessMake
  const tNameCode code = VarCode(name);
  if (tLogoLocaltab* locals = state.locals) return locals->Thing(code);
  if (GlobalVariables().globalVarTab) return GlobalVariables().globalVarTab->Thing(code);
  RaiseValue(erNoVal, name);
}

// A value whose count fell below 1 ends, then another is released.
[[gnu::noinline]] void EndBothOnProcess(tlogoobject* ended, tlogoobject* other) {
  const ThreadState& state = CurrentThreadState();
  DisposeOnThread(ended, state);
  ReleaseOnThread(other, state);
}

template <tRoutine2p R>
[[gnu::noinline]] void AssignEntrySlow(void* data, int32_t count) {
  tMainPasProcDesc2p::BoundEntry<R>(data, count);
}
// The same once the count is known to be the right one (the fast path need not keep it).
template <tRoutine2p R>
[[gnu::noinline]] void AssignEntryUsual(tMainPasProcDesc2p* self) {
  tMainPasProcDesc2p::BoundEntry<R>(self, self->defpar);
}

// The entry of make (kNameAt 0) and of name (1, the value first). A value that only the stack
// holds, going to a binding that holds a value already, is assigned here whole, without a call:
// the binding takes the stack's reference and its old value is released (a counter's old
// number straight back to its pool). Everything else, and every error, takes the bound entry.
template <int kNameAt, tRoutine2p R>
void AssignEntry(void* data, int32_t count) {
  auto* self = static_cast<tMainPasProcDesc2p*>(data);
  const ThreadState* const state = gCurrentThreadState;
  if (count != self->defpar || !state) [[unlikely]]
    return AssignEntrySlow<R>(data, count);
  tLogoStack& s = *state->valueStack;
  const uint32_t c = uint32_t(s.count);  // never negative; unsigned spares a widening
  if (c < 2) [[unlikely]]
    return AssignEntryUsual<R>(self);
  tlogoobject** const in = reinterpret_cast<tlogoobject**>(s.items) + c - 2;
  tlogoobject* const name = in[kNameAt];
  tlogoobject* const value = in[1 - kNameAt];
  // A value held elsewhere as well takes the usual way (a pool-born one is stored as its copy);
  // a pool-born value never has a spilled count, so the count in place tells.
  if (!name || name->valueKind != vkString || !value || value->refs != 1)
    return AssignEntryUsual<R>(self);
  // A text not interned yet, and the empty one (which never keeps a code), take the usual way.
  const tNameCode code = static_cast<const tLogoString*>(name)->CachedNameCode();
  if (code == 0) [[unlikely]]
    return AssignEntryUsual<R>(self);
  // Only a process thread has the pools the old value may go back to.
  tLogoLocaltab* const locals = state->locals;
  if (!locals || !state->process) [[unlikely]]
    return AssignEntryUsual<R>(self);
  tlogoobject* const held = locals->MakeTakeOver(code, value);
  if (!held) return AssignEntryUsual<R>(self);
  // The stack's reference to the value is the binding's now; nil is the result.
  in[0] = nullptr;
  --s.count;
  // A quoted name is held by its code as well; one that ends takes the old value along.
  if (name->DropRefIsLast()) [[unlikely]]
    return EndBothOnProcess(name, held);
  ReleaseOnProcessLast(held);
}

tlogoobject* LogoSet(void*, tlogoobject* name, tlogoobject* value) {
  const tNameCode code = AssignedCode(name);
  tlogoobject* object = CurrentObject();
  if (tmultiobject* m = AsMultiObject(object))
    m->SetVar(code, value);
  else
    WorldServices().SetVar(object, code, value);
  return nullptr;
}

tlogoobject* LogoGet(void*, tlogoobject* name) {
  const tNameCode code = VarCode(name);
  tlogoobject* object = CurrentObject();
  if (tmultiobject* m = AsMultiObject(object)) return m->GetVar(code);
  return WorldServices().GetVar(object, code);
}

tlogoobject* LogoHaveOwn(void*, tlogoobject* name, tlogoobject* value) {
  const tNameCode code = AssignedCode(name);
  CurrentMultiObject()->SetOrCreateVar(code, value);
  return nullptr;
}

tlogoobject* LogoHaveCommon(void*, tlogoobject* name, tlogoobject* value) {
  const tNameCode code = AssignedCode(name);
  CurrentMultiObject()->DefineVar(code, value);
  return nullptr;
}

// --- type tests ---

bool Present(tlogoobject* v) {
  if (!v) RaiseCode(erNoVal);
  return true;
}
bool LogoIsEmpty(void*, tlogoobject* v) { return Present(v) && v->IsEmpty(); }
bool LogoIsNumber(void*, tlogoobject* v) { return Present(v) && v->IsNumber(); }
bool LogoIsList(void*, tlogoobject* v) { return Present(v) && v->IsList(); }
bool LogoIsImage(void*, tlogoobject* v) { return Present(v) && v->IsImage(); }
bool LogoIsWord(void*, tlogoobject* v) { return Present(v) && v->IsWord(); }

// --- builders ---

// No input may be nil: the builders store them.
void CheckInputs(tLogoStack& stack, int32_t count) {
  for (int32_t d = 0; d < count; ++d)
    if (!stack.Peek(d)) RaiseCode(erNoVal);
}

tlogoobject* LogoWord(void*, tLogoStack& stack, int32_t count) {
  tLogoString* w = tLogoString::CreateFromStack(stack, count);
  w->poolBorn = 1;
  return w;
}

tlogoobject* LogoList(void*, tLogoStack& stack, int32_t count) {
  CheckInputs(stack, count);
  return tLogoList::CreateFromStack(stack, count);
}

tlogoobject* LogoSentence(void*, tLogoStack& stack, int32_t count) {
  CheckInputs(stack, count);
  return tLogoList::CreateSentence(stack, count);
}

// Images are the image layer's.
template <tImageJoin kJoin>
tlogoobject* LogoImageN(void*, tLogoStack& stack, int32_t count) {
  CheckInputs(stack, count);
  return ImageServices().JoinImages(stack, count, kJoin);
}
tlogoobject* LogoEmptyImage(void*) { return ImageServices().EmptyImage(); }

// --- comparison and logic ---

tlogoobject* LogoEqual(void*, tLogoStack& stack, int32_t count) {
  bool result = true;
  if (count >= 2) {
    CheckInputs(stack, count);
    tlogoobject* first = stack.Peek(count - 1);
    for (int32_t d = count - 2; d >= 0 && result; --d) result = first->Equals(stack.Peek(d));
  }
  stack.DropN(count);
  return PooledBool(result);
}

bool InputTruth(tlogoobject* v) {
  if (!v) RaiseValue(erNotBool, nullptr);
  if (v->IsList()) return EvalListAsBool(v);
  return v->AsBool();
}

// Walks the inputs first to last; stops at the first input whose truth equals stopAt.
template <bool kStopAt>
tlogoobject* ShortCircuit(tLogoStack& stack, int32_t count) {
  bool result = !kStopAt;
  for (int32_t i = 0; i < count; ++i) {
    if (InputTruth(stack.Peek(count - 1 - i)) == kStopAt) {
      result = kStopAt;
      break;
    }
  }
  stack.DropN(count);
  return PooledBool(result);
}

tlogoobject* LogoAnd(void*, tLogoStack& stack, int32_t count) {
  return ShortCircuit<false>(stack, count);
}
tlogoobject* LogoOr(void*, tLogoStack& stack, int32_t count) {
  return ShortCircuit<true>(stack, count);
}
tlogoobject* LogoXor(void*, tLogoStack& stack, int32_t count) {
  bool odd = false;
  for (int32_t i = 0; i < count; ++i)
    if (InputTruth(stack.Peek(count - 1 - i))) odd = !odd;
  stack.DropN(count);
  return PooledBool(odd);
}

// --- sums, products, bits: the last input decides ---

// Hands back a result that may be the held receiver itself without ending it.
tlogoobject* ReleaseHeld(tlogoobject* held, tlogoobject* result) {
  tlogoobject::AddRef(result);
  tlogoobject::Release(held);
  return tlogoobject::Detach(result);
}

template <class F>
tlogoobject* WithLast(tLogoStack& stack, int32_t count, F&& op) {
  tlogoobject* last = stack.PopKeep();
  tlogoobject* result = nullptr;
  try {
    result = op(last, count - 1);
  } catch (...) {
    tlogoobject::Release(last);
    throw;
  }
  return ReleaseHeld(last, result);
}

template <bool kProduct>
tlogoobject* SumOrProduct(tLogoStack& stack, int32_t count) {
  if (count <= 0) return PooledInt(kProduct ? 1 : 0);
  return WithLast(stack, count, [&](tlogoobject* last, int32_t n) -> tlogoobject* {
    if (!last) RaiseValue(erExpectNumber, nullptr);
    if (last->IsNumber()) {
      auto* w = dynamic_cast<tLogoWord*>(last);
      if (!w) RaiseValue(erExpectNumber, last);
      return kProduct ? w->ProductWithStack(stack, n) : w->SumWithStack(stack, n);
    }
    if (last->IsList()) {
      auto* l = static_cast<tLogoList*>(last);
      return kProduct ? ListProductN(l, stack, n) : ListSumN(l, stack, n);
    }
    RaiseValue(erExpectNumber, last);
  });
}

tlogoobject* LogoSum(void*, tLogoStack& stack, int32_t count) {
  return SumOrProduct<false>(stack, count);
}
tlogoobject* LogoProduct(void*, tLogoStack& stack, int32_t count) {
  return SumOrProduct<true>(stack, count);
}

enum class tBits { kAnd, kOr, kXor };

template <tBits kOp>
tlogoobject* Bits(tLogoStack& stack, int32_t count) {
  // An empty and answers the lowest integer, not all bits set.
  if (count <= 0) return PooledInt(kOp == tBits::kAnd ? INT32_MIN : 0);
  return WithLast(stack, count, [&](tlogoobject* last, int32_t n) -> tlogoobject* {
    auto* w = last && last->IsWord() ? dynamic_cast<tLogoWord*>(last) : nullptr;
    if (!w) RaiseMinMax(last, INT32_MIN, INT32_MAX);
    if constexpr (kOp == tBits::kAnd) return w->BitAndWithStack(stack, n);
    if constexpr (kOp == tBits::kOr) return w->BitOrWithStack(stack, n);
    return w->BitXorWithStack(stack, n);
  });
}

tlogoobject* LogoBitAnd(void*, tLogoStack& stack, int32_t count) {
  return Bits<tBits::kAnd>(stack, count);
}
tlogoobject* LogoBitOr(void*, tLogoStack& stack, int32_t count) {
  return Bits<tBits::kOr>(stack, count);
}
tlogoobject* LogoBitXor(void*, tLogoStack& stack, int32_t count) {
  return Bits<tBits::kXor>(stack, count);
}

// --- text, define, .mem ---

tlogoobject* LogoText(void*, tlogoobject* value) {
  if (!value) RaiseValue(erExpectWord, nullptr);
  if (value->IsList()) {
    tLogoStack& stack = CurrentValueStack();
    const int32_t height = stack.count;
    try {
      int32_t n = 0;
      for (auto* c = static_cast<tLogoList*>(value); c && c->first; c = c->rest, ++n)
        stack.Push(tLogoList::CreateFromText(c->first->DisplayText(false), false));
      return tLogoList::CreateFromStack(stack, n);
    } catch (...) {
      stack.DropTo(height);
      throw;
    }
  }
  const tNameCode code = InternName(value->AsText());
  tlogoobject* object = CurrentObject();
  tLogoTab* table = object->Table();
  if (!table) RaiseValue(erDoNotKnowHowTo, value);
  tTabDesc* entry = table->Find(code);
  auto* proc = dynamic_cast<tProcDesc*>(entry);
  if (!proc) table->NotFound(code);
  tlogoobject* list = proc->AsList();
  return list ? list : SharedEmptyList();
}

tlogoobject* LogoDefine(void*, tlogoobject* name, tlogoobject* definition) {
  if (!name) RaiseValue(erExpectWord, nullptr);
  DefineFromList(CurrentObject(), name->AsText(), definition, std::string());
  return nullptr;
}

void MemLine(const std::string& label, uint64_t value) {
  const std::string line = label + std::to_string(value);
  tLogoprocess* process = CurrentProcess();
  if (!process || !process->commander) RaiseCode(erUnexpected);
  process->commander->ShowStatus(line);
}

tlogoobject* LogoMem(void*) {
  if (!CurrentProcess()) RaiseCode(erUnexpected);
  const uint64_t inPool = uint64_t(kListPoolSize - gListCells.inPool);
  const uint64_t alive = gListCells.allocatedOutside - gListCells.freedOutside + inPool;
  MemLine("used listboxes=  ", inPool);
  MemLine("allocated listboxes=  ", gListCells.allocatedOutside);
  MemLine("deallocated listboxes=  ", gListCells.freedOutside);
  MemLine("total listboxes=  ", alive);
  MemLine("free intboxes=      ", gWordBoxes.freeInts);
  MemLine("free realboxes=     ", gWordBoxes.freeReals);
  MemLine("free stringboxes=   ", gWordBoxes.freeStrings);
  MemLine("free boolboxes=     ", gWordBoxes.freeBools);
  MemLine("active wordboxes =  ", uint64_t(gWordBoxes.active < 0 ? 0 : gWordBoxes.active));
  MemLine("stack=           ", uint64_t(CurrentValueStack().count));
  const int32_t bitmaps = ImageServices().SharedBitmapCount();
  MemLine("used bitmaps=    ", uint64_t(bitmaps < 0 ? 0 : bitmaps));
  return nullptr;
}

// Place in the world's registration order, key, shape; the routines run on the world.
const tPrimEntry kValuePrims[] = {
    {76, "word", Varying<&LogoWord, 2>},
    {77, "list", Varying<&LogoList, 2>},
    {78, "sentence", Varying<&LogoSentence, 2>},
    {79, "image", Varying<&LogoImageN<tImageJoin::kFrameSets>, 2>},
    {80, "emptyimage", Fixed<&LogoEmptyImage>},
    {81, "toanimfilm", Varying<&LogoImageN<tImageJoin::kAnimation>, 1>},
    {82, "toframes", Varying<&LogoImageN<tImageJoin::kFrames>, 1>},
    {83, "equal?", Varying<&LogoEqual, 2>},
    {84, "sum", Varying<&LogoSum, 2>},
    {85, "product", Varying<&LogoProduct, 2>},
    {86, "set", Fixed<&LogoSet>, etIfFun},
    {87, "make", Flow<FixedAt<&LogoMake, &AssignEntry<0, &LogoMake>>, kFlowMake>, etIfFun},
    {88, "havecommon", Fixed<&LogoHaveCommon>, etIfFun},
    {89, "haveown", Fixed<&LogoHaveOwn>, etIfFun},
    {90, "name_command", FixedAt<&LogoNameCommand, &AssignEntry<1, &LogoNameCommand>>, etIfFun},
    {91, "thing", Fixed<&LogoThing>},
    {92, "get", Fixed<&LogoGet>},
    {99, "bitand", Varying<&LogoBitAnd, 2>},
    {100, "bitor", Varying<&LogoBitOr, 2>},
    {101, "bitxor", Varying<&LogoBitXor, 2>},
    {102, "and", Varying<&LogoAnd, 2>, etIfFun},
    {103, "or", Varying<&LogoOr, 2>, etIfFun},
    {104, "xor", Varying<&LogoXor, 2>, etIfFun},
    {105, "empty?", Fixed<&LogoIsEmpty>},
    {106, "word?", Fixed<&LogoIsWord>},
    {107, "list?", Fixed<&LogoIsList>},
    {108, "image?", Fixed<&LogoIsImage>},
    {109, "number?", Fixed<&LogoIsNumber>},
    {110, "define", Fixed<&LogoDefine>},
    {111, "text", Fixed<&LogoText>},
    {114, ".mem", Fixed<&LogoMem>},
};

}  // namespace

void RegisterValuePrimitives(tPrimRegistrar& registrar) { registrar.Add(kValuePrims); }
