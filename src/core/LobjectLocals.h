// Local variables of a thread: shallow binding with a save stack per procedure frame.
//
// The table holds exactly one entry per name, the binding visible now, so reading a variable
// is one lookup by name code whatever the nesting depth. Entering a procedure saves the
// bindings it shadows on the save stack; leaving it puts them back. A name no running
// procedure binds is the world's global variable.
#pragma once
#include <cstdint>

#include "LobjectTab.h"

class tLogoStack;

// The world's global variables, behind every local table; installed by the world (tests
// install their own). While nil, reading a name no procedure binds raises erNoVal and
// assigning it raises erNoVal as well (there is nowhere to make it).
extern tLogoGlobalVarTab* gGlobalVarTab;

class tLogoLocaltab final : public tLogoVarTab {
 public:
  // The saved binding of a name that had no entry (never a value reference).
  static inline tlogoobject* const kAbsent = reinterpret_cast<tlogoobject*>(intptr_t(-2));
  static constexpr int32_t kInitialCapacity = 128;

  // The two parallel stacks. A frame is a marker slot (names holds the frameCount of the frame
  // below) followed by its name slots (names holds the code, 0 for a local ended early; saved
  // holds the shadowed binding: a counted reference, nil for no value, or kAbsent).
  tNameCode* names = nullptr;
  tlogoobject** saved = nullptr;
  int32_t capacity = 0;
  int32_t frameCount = 0;  // name slots of the current frame
  int32_t depth = 0;       // used slots; 0 with no frame

  // Create: no frame, stacks of 128 slots.
  tLogoLocaltab();
  // Pops every frame (putting back every shadowed binding), frees the stacks, then the
  // remaining entries are erased.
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
    tLogoGlobalVarTab* globals = gGlobalVarTab;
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
      tLogoGlobalVarTab* globals = gGlobalVarTab;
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
};

// The thread state's own table (no frame) and its end.
tLogoLocaltab* CreateLocalTable();
void DestroyLocalTable(tLogoLocaltab* table);
