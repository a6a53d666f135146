// The world context: everything one running world owns that is not a thread's own. The core's
// units, the world's and the layers' above keep their state as parts of it (as Lua keeps its
// shared state in global_State and reaches it from every lua_State), so a test can make a
// second world beside the first, or tear one down and build another.
//
// A thread reaches its world through its ThreadState (ThreadState::world): a thread's record
// starts with the program's world (the GUI thread and the threads of libraries stay with it),
// and a process and every thread the runtime starts copy their creator's pointer. The
// program's world is made on first use and never destroyed, since threads abandoned at the
// program's end may still reach it.
//
// Each part is defined by the unit that owns its meaning, usually in that unit's source, and
// is made on its first use in a world. The world ends its parts in the reverse order of their
// ids, the layers' first, then the world's, then the core's.
#pragma once
#include <atomic>
#include <cstdint>

class tLogoTab;

class tStatePart {
 public:
  virtual ~tStatePart() = default;
};

// Where each part sits. The world's units number theirs from kFirstWorldPart
// (world/WorldParts.h), the layers above the world from kFirstLayerPart.
enum tCorePartId : uint8_t {
  // The core's service slots (one part each, core/services/).
  kPartDefaultCommander,
  kPartClipboardService,
  kPartDialogServices,
  kPartApplicationTitle,
  kPartCoreWindowServices,
  kPartImageServices,
  kPartTurtleServices,
  kPartMediaServices,
  kPartWorldServices,
  // The processes (core/processes/).
  kPartProcessList,
  kPartEndedProcesses,
  kPartCriticalSections,
  // Names, dictionaries and language (core/names/).
  kPartNameCodes,
  kPartNameCompare,
  kPartLogoDictionary,
  kPartUIDictionary,
  // Tables, epochs and the saving of text (core/tables/).
  kPartTables,
  kPartGlobalVariables,
  kPartPendingProperties,
  kPartSaveWorld,
  // The options the values read (core/values/).
  kPartValueOptions,
  // The end of the value classes' tables with the world (core/tables/NameTables.cpp): the
  // first of the core's parts to go, while the names the tables' entries carry are there.
  kPartValueClassTables,
  kFirstWorldPart = 24,
  kFirstLayerPart = 56,
  kStatePartCount = 72,
};

class tWorldState {
 public:
  tWorldState() = default;
  ~tWorldState();
  tWorldState(const tWorldState&) = delete;
  tWorldState& operator=(const tWorldState&) = delete;

  // The primitive tables of the value classes by value kind (core/values/LogoObject.h), filed
  // under the world's name codes: a member of its own, since every method call of a word or a
  // list reads it.
  static constexpr int kValueClassTableCount = 6;
  tLogoTab* valueClassTables[kValueClassTableCount] = {};

  // The part with the id, made on first use. One id names one type everywhere.
  template <class T>
  [[gnu::always_inline]] T& Part(uint8_t id) {
    tStatePart* part = parts_[id].load(std::memory_order_acquire);
    if (!part) [[unlikely]]
      part = MakePart(id, []() -> tStatePart* { return new T; });
    return static_cast<T&>(*part);
  }

 private:
  tStatePart* MakePart(uint8_t id, tStatePart* (*make)());

  std::atomic<tStatePart*> parts_[kStatePartCount] = {};
};

// A part that is one value of a type that is not a part itself.
template <class T>
struct tValuePart : tStatePart {
  T value{};
};

// The program's world; made on first use.
tWorldState& ProgramWorld();

// CurrentWorld() and WorldPart<T>(id), the calling thread's world and its part, are inline
// with the thread record (core/support/ThreadRecord.h), which every accessor of a part includes.

// Makes the world the calling thread's for as long as it lives, then puts the former back
// (tests with worlds of their own). Defined with the thread state.
class tWorldBinding {
 public:
  explicit tWorldBinding(tWorldState& world);
  ~tWorldBinding();
  tWorldBinding(const tWorldBinding&) = delete;
  tWorldBinding& operator=(const tWorldBinding&) = delete;

 private:
  tWorldState* before_;
};
