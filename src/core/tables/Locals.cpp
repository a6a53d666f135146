#include "core/tables/Locals.h"

#include <climits>
#include <cstdlib>
#include <new>

#include "core/errors/Errors.h"
#include "core/support/ThreadRecord.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"

tLogoLocaltab::tLogoLocaltab() : tLogoVarTab(nullptr) {
  // Only the owning thread links and walks its locals: no table-list lock per binding.
  privateLinks = 1;
  slots = new tFrameSlot[kInitialCapacity];
  capacity = kInitialCapacity;
}

tLogoLocaltab::~tLogoLocaltab() {
  while (depth > 0) PopFrame();
  delete[] slots;
  slots = nullptr;
  capacity = 0;
  while (readyCount > 0) delete ready[--readyCount];
  // The base erases the remaining entries.
}

tLogoLocaltab* tLogoLocaltab::CreateWithFrame() {
  auto* table = new tLogoLocaltab();
  table->PushFrame(nullptr, 0);
  return table;
}

tLogoLocaltab* tLogoLocaltab::SnapshotLocals(const tLogoLocaltab* table) {
  auto* copy = new tLogoLocaltab();
  if (table) {
    for (int64_t i = 0; i < table->CellCount(); ++i) {
      if (tTabDesc* entry = table->At(i))
        copy->Replace(CopyVarDesc(static_cast<const tLogoVarDesc*>(entry)));
    }
  }
  copy->PushFrame(nullptr, 0);
  return copy;
}

void tLogoLocaltab::Grow(int32_t n) {
  int64_t wanted = int64_t(depth) + n;
  int64_t grown = capacity > 0 ? capacity : kInitialCapacity;
  while (grown < wanted) grown *= 2;
  if (grown > INT32_MAX) throw std::bad_alloc();
  auto* grownSlots = new tFrameSlot[grown];
  for (int32_t i = 0; i < depth; ++i) grownSlots[i] = slots[i];
  delete[] slots;
  slots = grownSlots;
  capacity = int32_t(grown);
}

namespace {

// The top input as a reference of the binding's own, popped. A pool-born value that only the
// stack holds is taken over as it is: nothing else can see it change or go back to its pool.
// One held elsewhere as well is stored as its copy, as every variable stores it.
inline tlogoobject* TakeInput(tLogoStack& stack) {
  tlogoobject* v = stack.Top();
  if (v && v->poolBorn && v->refs != 1) [[unlikely]] {
    tlogoobject* copy = tlogoobject::AddRef(v->Copy());
    stack.PopRelease();
    return copy;
  }
  return stack.PopTake();
}

}  // namespace

// The caller has made room for the slot.
inline tLogoVarDesc* tLogoLocaltab::PushBinding(tNameCode code) {
  auto* entry = static_cast<tLogoVarDesc*>(Lookup(code));
  tlogoobject* shadowed = kAbsent;
  if (entry) [[likely]] {
    shadowed = entry->value;  // the reference moves to the slot
    entry->value = nullptr;
  }
  slots[depth].name = code;
  slots[depth].saved = shadowed;
  ++depth;
  ++frameCount;
  // A name without entry gets one now, so the slot's kAbsent is undone by its leaving.
  if (!entry) [[unlikely]]
    entry = NewEntryAt(int64_t(code) - int64_t(low), code);
  return entry;
}

tLogoVarDesc* tLogoLocaltab::NewEntryAt(int64_t index, tNameCode code) {
  tLogoVarDesc* entry;
  if (HasReady()) {
    entry = ready[--readyCount];
    entry->code = code;
  } else {
    entry = new tLogoVarDesc(code, 0, 0, nullptr);
  }
  PutAt(index, entry);
  return entry;
}

void tLogoLocaltab::Unbind(int64_t index) {
  auto* entry = VarAt(index);
  if (!CanKeep(entry)) {
    EraseAt(index);
    return;
  }
  // Out of the table before its value ends, as an erased entry would be.
  tlogoobject::Release(KeepReady(uint32_t(index), entry));
}

void tLogoLocaltab::Bind(tNameCode code, tLogoVarDesc* entry, tlogoobject* value) {
  if (entry) {
    entry->SetValue(value);
    return;
  }
  int64_t index;
  if (IndexOf(code, index)) {
    VarAt(index)->SetValue(value);
  } else {
    PutAt(index, new tLogoVarDesc(code, 0, 0, value));
  }
}

void tLogoLocaltab::PushFrame(const tNameCode* codes, int32_t n) {
  if (n <= 0) {
    EnsureRoomFor(1);
    slots[depth].name = tNameCode(frameCount);
    slots[depth].saved = nullptr;
    ++depth;
    frameCount = 0;
    return;
  }
  PushFrame(*CurrentThreadState().valueStack, codes, n);
}

void tLogoLocaltab::PushFrame(tLogoStack& stack, const tNameCode* codes, int32_t n) {
  PushCallFrame(stack, codes, n > 0 ? n : 0);
}

void tLogoLocaltab::BindRest(tLogoStack& stack, const tNameCode* codes, int32_t n) {
  try {
    EnsureRoomFor(n);
    for (int32_t i = n - 1; i >= 0; --i) {
      tLogoVarDesc* entry = PushBinding(codes[i]);
      // Local entries are plain variable entries, and this one has no value now.
      entry->value = TakeInput(stack);
    }
  } catch (...) {
    // A half-bound frame would stay open for ever: close it before the error goes on.
    PopFrame();
    throw;
  }
}

int32_t tLogoLocaltab::FrameSlotOf(tNameCode code) const {
  if (depth == 0 || code == 0) return -1;
  for (int32_t i = depth - 1, end = depth - frameCount; i >= end; --i)
    if (slots[i].name == code) return i;
  return -1;
}

void tLogoLocaltab::RebindFrame(const tNameCode* codes, int32_t n) {
  RebindFrame(*CurrentThreadState().valueStack, codes, n);
}

void tLogoLocaltab::RebindFrame(tLogoStack& stack, const tNameCode* codes, int32_t n) {
  if (depth == 0) RaiseCode(erWrongPlace);
  if (n <= 0) return;
  for (int32_t i = n - 1; i >= 0; --i) {
    tNameCode code = codes[i];
    tLogoVarDesc* entry;
    if (FrameSlotOf(code) < 0) {
      EnsureRoomFor(1);
      entry = PushBinding(code);
    } else {
      entry = static_cast<tLogoVarDesc*>(Lookup(code));
      if (!entry) [[unlikely]] {
        // Its entry went while bound: a new one takes the value.
        Bind(code, nullptr, stack.Top());
        stack.PopRelease();
        continue;
      }
    }
    // Already bound in this frame: the replaced activation's value simply goes.
    tlogoobject* old = entry->value;
    entry->value = TakeInput(stack);
    tlogoobject::Release(old);
  }
}

void tLogoLocaltab::Restore(tNameCode code, tlogoobject* savedValue) {
  int64_t index;
  if (IndexOf(code, index)) {
    if (savedValue == kAbsent) {
      Unbind(index);
      return;
    }
    tLogoVarDesc* entry = VarAt(index);
    tlogoobject* current = entry->value;
    entry->value = savedValue;  // the saved reference passes to the entry
    tlogoobject::Release(current);
    return;
  }
  if (savedValue == kAbsent) return;
  // Erased while the frame was active: the outer binding comes back as a new entry.
  PutAt(index, new tLogoVarDesc(code, 0, 0, savedValue));
  tlogoobject::Release(savedValue);
}

void tLogoLocaltab::PopFrame() {
  if (depth == 0) return;
  int32_t end = depth - frameCount;
  for (int32_t i = depth - 1; i >= end; --i) {
    tNameCode code = slots[i].name;
    tlogoobject* savedValue = slots[i].saved;
    // Shrink first: a failing restore must not restore the slot twice.
    depth = i;
    --frameCount;
    if (code == 0) continue;  // a hole
    // The usual case inline: the entry is there and an outer binding comes back to it.
    if (savedValue != kAbsent) [[likely]] {
      if (tTabDesc* found = Lookup(code)) [[likely]] {
        auto* entry = static_cast<tLogoVarDesc*>(found);
        tlogoobject* current = entry->value;
        entry->value = savedValue;
        ReleaseValue(current);  // mostly a parameter's pooled number
        continue;
      }
    }
    Restore(code, savedValue);
  }
  // depth now points at the marker slot.
  --depth;
  frameCount = int32_t(slots[depth].name);
}

void tLogoLocaltab::DeclareLocal(tNameCode code, tlogoobject* value) {
  if (depth == 0) RaiseCode(erWrongPlace);
  EnsureRoomFor(1);
  tLogoVarDesc* entry = PushBinding(code);
  if (value) entry->SetValue(value);
}

void tLogoLocaltab::SetOrDeclareLocal(tNameCode code, tlogoobject* value) {
  if (FrameSlotOf(code) >= 0)
    Make(code, value, 0);
  else
    DeclareLocal(code, value);
}

void tLogoLocaltab::UndoLocal(tNameCode code) {
  int32_t slot = FrameSlotOf(code);
  if (slot < 0) return;
  tlogoobject* savedValue = slots[slot].saved;
  if (slot == depth - 1) {
    --depth;
    --frameCount;
  } else {
    slots[slot].name = 0;
    slots[slot].saved = nullptr;
  }
  Restore(code, savedValue);
}

void tLogoLocaltab::EraseVar(tNameCode code) {
  if (Contains(code)) {
    Make(code, nullptr, 0);
    return;
  }
  if (!GlobalVariables().globalVarTab) throw eLogoException::CreateValueWord(erNoVal, code);
  GlobalVariables().globalVarTab->Erase(code);
}

void tLogoLocaltab::NoGlobals(tNameCode code) { throw eLogoException::CreateValueWord(erNoVal, code); }

tlogoobject* tLogoLocaltab::GlobalThing(tNameCode code) {
  if (!GlobalVariables().globalVarTab) throw eLogoException::CreateValueWord(erNoVal, code);
  return GlobalVariables().globalVarTab->Thing(code);
}

tLogoLocaltab* CreateLocalTable() { return tLogoLocaltab::Create(); }

void DestroyLocalTable(tLogoLocaltab* table) { delete table; }
