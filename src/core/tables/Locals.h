// Local variables of a thread: shallow binding with a save stack per procedure frame.
//
// The table holds exactly one entry per name, the binding visible now, so reading a variable
// is one lookup by name code whatever the nesting depth. Entering a procedure saves the
// bindings it shadows on the save stack; leaving it puts them back. A name no running
// procedure binds is the world's global variable.
#pragma once
#include <cstdint>
#include <typeinfo>

#include "core/support/ThreadRecord.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoStack.h"

// The global variables of a world.
struct tGlobalVariablesState : tStatePart {
  // The world's global variables, behind every local table; installed by the world (tests
  // install their own). While nil, reading a name no procedure binds raises erNoVal and
  // assigning it raises erNoVal as well (there is nowhere to make it).
  tLogoGlobalVarTab* globalVarTab = nullptr;
};

// For the paths that hold the thread state.
inline tGlobalVariablesState& GlobalVariables(const ThreadState& state) {
  return WorldOf(state).Part<tGlobalVariablesState>(kPartGlobalVariables);
}
// Inline through the thread's record too: make's paths reach it on every assignment.
inline tGlobalVariablesState& GlobalVariables() { return GlobalVariables(CurrentThreadState()); }

class tLogoLocaltab final : public tLogoVarTab {
 public:
  // The saved binding of a name that had no entry (never a value reference).
  static inline tlogoobject* const kAbsent = reinterpret_cast<tlogoobject*>(intptr_t(-2));
  static constexpr int32_t kInitialCapacity = 128;

  // The save stack. A frame is a marker slot (name holds the frameCount of the frame below)
  // followed by its name slots (name holds the code, 0 for a local ended early; saved holds the
  // shadowed binding: a counted reference, nil for no value, or kAbsent). Name and saved value
  // side by side: a call touches both of every slot.
  struct tFrameSlot {
    tlogoobject* saved;
    tNameCode name;
  };
  tFrameSlot* slots = nullptr;
  int32_t capacity = 0;
  int32_t frameCount = 0;  // name slots of the current frame
  int32_t depth = 0;       // used slots; 0 with no frame

  // Entries whose binding ended where the name had none before, kept outside the table (no
  // cell, no link, not counted) for the next name that gets bound without an entry: a call of
  // a procedure whose parameters nothing else binds then neither allocates nor frees one.
  // Nothing that reads the table can reach them. At most kReadyLimit; the rest are freed.
  static constexpr int32_t kReadyLimit = 64;
  int32_t readyCount = 0;
  tLogoVarDesc* ready[kReadyLimit];

  // Create: no frame, a stack of 128 slots.
  tLogoLocaltab();
  // Locals neither hash nor lend: a lookup is the window's alone.
  tTabDesc* Lookup(tNameCode code) const { return WindowLookup(code); }
  // Pops every frame (putting back every shadowed binding), frees the stacks and the ready
  // entries, then the remaining entries are erased.
  ~tLogoLocaltab() override;

  static tLogoLocaltab* Create() { return new tLogoLocaltab(); }
  // With one empty frame, so locals can be declared at once.
  static tLogoLocaltab* CreateWithFrame();
  // The bindings a launched process starts with: a copy of every entry of the table (outside
  // every frame, so they stay), then an empty frame.
  static tLogoLocaltab* SnapshotLocals(const tLogoLocaltab* table);

  // Opens a frame and binds n parameters from the calling thread's value stack: the last
  // code takes the top value, the first the deepest of the n; the inputs are removed. A
  // pool-born input only the stack holds becomes the binding's value as it is; one held
  // elsewhere too is bound as its copy (as variables store pool-born values).
  void PushFrame(const tNameCode* codes, int32_t n);
  // As PushFrame, from the given stack (the calling thread's).
  void PushFrame(tLogoStack& stack, const tNameCode* codes, int32_t n);
  // For a tail call: binds n parameters inside the current frame. A name the frame binds
  // already is reassigned (nothing saved); another gets a new slot.
  void RebindFrame(const tNameCode* codes, int32_t n);
  void RebindFrame(tLogoStack& stack, const tNameCode* codes, int32_t n);
  // Closes the current frame, putting back every binding it shadowed. Without a frame it
  // does nothing.
  void PopFrame();
  // PushFrame and PopFrame for the procedure call itself, inline: the usual parameter (its
  // name has an entry, its input is the stack's alone) is bound without any call, and the
  // values a closing frame drops go back to their pools through the caller's thread state.
  [[gnu::always_inline]] void PushCallFrame(tLogoStack& stack, const tNameCode* codes, int32_t n);
  [[gnu::always_inline]] void PopCallFrame(const ThreadState& state);
  // RebindFrame for a tail call, inline for the usual parameter: the frame binds its name
  // already and its input is the stack's alone.
  [[gnu::always_inline]] void RebindCallFrame(const ThreadState& state, tLogoStack& stack,
                                              const tNameCode* codes, int32_t n);
  // Makes a name local to the current frame with a value (nil: no value). erWrongPlace (34)
  // with no frame.
  void DeclareLocal(tNameCode code, tlogoobject* value);
  // let: assigns when the current frame binds the name, else declares it.
  void SetOrDeclareLocal(tNameCode code, tlogoobject* value);
  // Ends one local of the current frame early (the binding it shadowed comes back). A name
  // the current frame does not bind changes nothing.
  void UndoLocal(tNameCode code);
  // Erasing a name: a local binding loses its value (and stays); otherwise the global is
  // erased (erNoVal when there is none).
  void EraseVar(tNameCode code);
  bool Contains(tNameCode code) const { return Lookup(code) != nullptr; }
  // Whether the current frame binds the name.
  bool BoundInFrame(tNameCode code) const { return FrameSlotOf(code) >= 0; }

  // The local binding's value (erNoVal when it has none), else the global's.
  tlogoobject* Thing(tNameCode code) override {
    if (tTabDesc* entry = Lookup(code)) {
      tlogoobject* value = static_cast<tLogoVarDesc*>(entry)->value;
      if (value) [[likely]]
        return value;
      NotFound(code);
    }
    return GlobalThing(code);
  }
  // Assigns the local binding (flags not applied; true), else makes the global (false).
  bool Make(tNameCode code, tlogoobject* value, uint8_t flags) override {
    return MakeHere(code, value, flags);
  }
  // Make without the virtual call, for make itself: the binding and an existing global are
  // assigned inline.
  [[gnu::always_inline]] bool MakeHere(tNameCode code, tlogoobject* value, uint8_t flags) {
    if (tTabDesc* found = Lookup(code)) {
      auto* entry = static_cast<tLogoVarDesc*>(found);
      if (!(entry->value && OverwriteHeld(entry->value, value))) entry->SetValue(value);
      return true;
    }
    tLogoGlobalVarTab* globals = GlobalVariables().globalVarTab;
    if (!globals) [[unlikely]]
      NoGlobals(code);
    if (tTabDesc* existing = globals->Lookup(code)) [[likely]] {
      AssignVarEntry(static_cast<tLogoVarDesc*>(existing), value, flags);
      return false;
    }
    globals->Make(code, value, flags);
    return false;
  }
  // make's path for a value that only the caller's reference holds: the visible binding, a
  // local one or an existing global, takes that reference over, and the value it held comes
  // back for the caller to release. Nil, with nothing changed but the global's kDoNotSaveNow
  // (which make clears anyway), when make must take its usual way: no such binding, or one
  // without a value (a property variable never has one; its setter must run).
  [[gnu::always_inline]] tlogoobject* MakeTakeOver(tNameCode code, tlogoobject* value) {
    tTabDesc* found = Lookup(code);
    if (!found) {
      tLogoGlobalVarTab* globals = GlobalVariables().globalVarTab;
      if (!globals) [[unlikely]]
        return nullptr;
      found = globals->Lookup(code);
      if (!found) [[unlikely]]
        return nullptr;
      found->flags = uint8_t(found->flags & ~kDoNotSaveNow);
    }
    auto* entry = static_cast<tLogoVarDesc*>(found);
    tlogoobject* held = entry->value;
    if (held) [[likely]]
      entry->value = value;
    return held;
  }

 private:
  // Whether a new binding may take a ready entry: not while a start-up registration runs (an
  // entry made then is born built-in).
  [[gnu::always_inline]] bool HasReady() const {
    return readyCount > 0 && !Registration().startupRegistering;
  }
  // Puts a ready entry into the empty cell of a code inside the window, linked last, as a
  // new entry of the code would be. The caller checked HasReady.
  [[gnu::always_inline]] tLogoVarDesc* TakeReady(uint32_t index, tNameCode code) {
    tLogoVarDesc* entry = ready[--readyCount];
    entry->code = code;
    cells[index] = entry;
    ++entryCount;
    // Only this thread walks the links of its locals: no list lock.
    LinkBetween(entry, tail, nullptr);
    return entry;
  }
  // Whether an entry leaving the table may be kept ready: a plain variable entry, and room.
  [[gnu::always_inline]] bool CanKeep(const tLogoVarDesc* entry) const {
    return readyCount < kReadyLimit && typeid(*entry) == typeid(tLogoVarDesc);
  }
  // Takes an entry out of its cell and its links and keeps it ready, as fresh as a new one;
  // answers the value it held (the reference passes to the caller). The caller checked CanKeep.
  [[gnu::always_inline]] tlogoobject* KeepReady(uint32_t index, tLogoVarDesc* entry) {
    cells[index] = nullptr;
    --entryCount;
    Unlink(entry);
    entry->prev = entry->next = nullptr;
    tlogoobject* const held = entry->value;
    entry->value = nullptr;
    entry->flags = 0;
    entry->common = 0;
    ready[readyCount++] = entry;
    return held;
  }
  // A new entry without value in the cell of a code (the window grown as needed): a ready one
  // when there is one, else allocated.
  tLogoVarDesc* NewEntryAt(int64_t index, tNameCode code);
  // The end of a binding where the name had no entry: the entry leaves the table.
  void Unbind(int64_t index);

  static tlogoobject* GlobalThing(tNameCode code);
  [[noreturn]] static void NoGlobals(tNameCode code);
  // Room for n more slots.
  void EnsureRoomFor(int32_t n) {
    if (n <= capacity - depth) [[likely]]
      return;
    Grow(n);
  }
  void Grow(int32_t n);
  // Pushes a name slot for the code and saves its binding; answers the entry that now holds
  // the name (without a value).
  tLogoVarDesc* PushBinding(tNameCode code);
  // Binds an entry (or a new one) to a value.
  void Bind(tNameCode code, tLogoVarDesc* entry, tlogoobject* value);
  // Puts a saved binding back; the saved reference passes to the entry.
  void Restore(tNameCode code, tlogoobject* savedValue);
  // Index of the topmost slot of the current frame that binds the code, or -1.
  int32_t FrameSlotOf(tNameCode code) const;
  // PushFrame's general binding of the first n codes, the frame open: on failure it closes.
  void BindRest(tLogoStack& stack, const tNameCode* codes, int32_t n);
};

// A call frame's bindings share a pool-born input held elsewhere as well (the parameter passed
// on, :x in tak :y - 1 :z :x) instead of binding its copy, as the general way and every other
// variable store it: a value changes in place only where it is held once (OverwriteHeld), and
// goes back to its pool only with its last reference, so another holder sees no change, and the
// call saves the copy's making and its end.

inline void tLogoLocaltab::PushCallFrame(tLogoStack& stack, const tNameCode* codes, int32_t n) {
  const int32_t d = depth;
  if (n == 1) {
    // One parameter whose name has an entry, the commonest call: no loop.
    const int32_t top = stack.count;
    const uint32_t index = uint32_t(codes[0] - low);
    if (d + 2 <= capacity && top >= 1 && index < cellSpan) [[likely]] {
      auto* const entry = static_cast<tLogoVarDesc*>(cells[index]);
      auto* const v = static_cast<tlogoobject*>(stack.items[top - 1]);
      if (entry) [[likely]] {
        tFrameSlot* const slot = slots + d;
        slot[0].name = tNameCode(frameCount);
        slot[1].saved = entry->value;
        slot[1].name = codes[0];
        entry->value = v;
        depth = d + 2;
        frameCount = 1;
        stack.count = top - 1;
        return;
      }
    }
  }
  if (n >= capacity - d) [[unlikely]]
    Grow(n + 1);
  tFrameSlot* slot = slots + d;
  slot->name = tNameCode(frameCount);  // the marker; its saved binding is never read
  // The inputs are the top n values, the last code's on top; walked from the top down.
  const int32_t top = stack.count;
  const tNameCode* code = codes + n;
  tTabDesc** const table = cells;
  if (top >= n && table) [[likely]] {
    void** input = stack.items + top;
    const tNameCode lo = low;
    const uint32_t span = uint32_t(high - lo);
    while (code != codes) {
      const uint32_t index = uint32_t(code[-1] - lo);
      if (index > span) [[unlikely]]
        break;
      auto* entry = static_cast<tLogoVarDesc*>(table[index]);
      auto* v = static_cast<tlogoobject*>(input[-1]);
      // The shadowed value's reference moves to the slot, the stack's to the entry.
      tlogoobject* shadowed;
      if (entry) [[likely]] {
        shadowed = entry->value;
      } else {
        // No binding to shadow: a ready entry takes the name.
        if (!HasReady()) [[unlikely]]
          break;
        entry = TakeReady(index, code[-1]);
        shadowed = kAbsent;
      }
      ++slot;
      slot->saved = shadowed;
      slot->name = *--code;
      entry->value = v;
      --input;
    }
  }
  const int32_t bound = int32_t(codes + n - code);
  depth = d + 1 + bound;
  frameCount = bound;
  stack.count = top - bound;
  if (code != codes) [[unlikely]]
    BindRest(stack, codes, int32_t(code - codes));
}

inline void tLogoLocaltab::PopCallFrame(const ThreadState& state) {
again:
  int32_t d = depth;
  tTabDesc** const table = cells;
  if (frameCount == 1 && d >= 2) {
    // One name that shadowed a binding: no loop.
    const tFrameSlot& slot = slots[d - 1];
    const uint32_t index = uint32_t(slot.name - low);
    if (index < cellSpan && slot.saved != kAbsent) [[likely]] {
      if (auto* const entry = static_cast<tLogoVarDesc*>(table[index])) [[likely]] {
        tlogoobject* const current = entry->value;
        entry->value = slot.saved;
        depth = d - 2;
        frameCount = int32_t(slots[d - 2].name);
        if (current && current->DropRefIsLast())
          if (!PoolReturnOnThread(current, state)) [[unlikely]]
            current->Dispose();
        return;
      }
    }
  }
  if (d == 0 || !table) [[unlikely]] {
    PopFrame();
    return;
  }
  const int32_t end = d - frameCount;
  const tFrameSlot* const base = slots;
  const tNameCode lo = low;
  const uint32_t span = uint32_t(high - lo);
  while (d > end) {
    const tFrameSlot& slot = base[d - 1];
    const uint32_t index = uint32_t(slot.name - lo);
    // Holes and missing entries take the general way (code 0 is below lo).
    if (index > span || !table[index]) [[unlikely]]
      break;
    auto* entry = static_cast<tLogoVarDesc*>(table[index]);
    tlogoobject* current;
    if (slot.saved != kAbsent) {
      current = entry->value;
      entry->value = slot.saved;
    } else {
      // The name had no entry: it has none again, and the entry waits for the next binding.
      if (!CanKeep(entry)) [[unlikely]]
        break;
      current = KeepReady(index, entry);
    }
    --d;
    if (current && current->DropRefIsLast()) {
      if (!PoolReturnOnThread(current, state)) [[unlikely]] {
        // Ended with the table in order, then the rest of the frame as before.
        depth = d;
        frameCount = d - end;
        current->Dispose();
        goto again;
      }
    }
  }
  if (d > end) [[unlikely]] {
    depth = d;
    frameCount = d - end;
    PopFrame();
    return;
  }
  // The marker slot.
  --d;
  depth = d;
  frameCount = int32_t(base[d].name);
}

inline void tLogoLocaltab::RebindCallFrame(const ThreadState& state, tLogoStack& stack,
                                           const tNameCode* codes, int32_t n) {
  int32_t i = n - 1;
  if (depth > 0 && stack.count >= n) [[likely]] {
    for (; i >= 0; --i) {
      const tNameCode code = codes[i];
      auto* v = static_cast<tlogoobject*>(stack.items[stack.count - 1]);
      const uint32_t index = uint32_t(code - low);
      if (index > uint32_t(high - low) || !cells) [[unlikely]]
        break;
      auto* entry = static_cast<tLogoVarDesc*>(cells[index]);
      if (!entry) [[unlikely]]
        break;
      const tFrameSlot* slot = slots + depth;
      const tFrameSlot* const bottom = slot - frameCount;
      while (slot != bottom && slot[-1].name != code) --slot;
      if (slot == bottom) [[unlikely]]
        break;  // a new name: it gets a slot of its own
      // Already bound in this frame: the replaced activation's value simply goes.
      tlogoobject* const old = entry->value;
      entry->value = v;
      --stack.count;
      ReleaseOnThread(old, state);
    }
  }
  if (i >= 0) [[unlikely]]
    RebindFrame(stack, codes, i + 1);
}

// The thread state's own table (no frame) and its end.
tLogoLocaltab* CreateLocalTable();
void DestroyLocalTable(tLogoLocaltab* table);
