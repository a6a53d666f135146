// The keyboard of a Logo window's form: the key buffer the key primitives read, and the key
// menus that run Logo actions on key strokes.
//
// Threads: the GUI thread makes the strokes (TLogoWinCtl's key handling) and dispatches them to
// the key menus; Logo processes take keys out of the buffer and change the key-menu table,
// holding the interpreter lock. The keyboard's own lock guards the buffers, the counts, the
// current key and the table; it is never held while a process starts or Logo code runs. The
// GUI thread never touches a Logo value here: a key-menu process finds its action by the
// entry's serial once it holds the interpreter lock.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/processes/Processes.h"
#include "world/prims/Environment.h"

class tmultiobject;

// Keys a buffer holds at most; a key beyond them overwrites the newest.
constexpr int32_t kKeyBufferLimit = 400;

class tLogoKeyboard : public std::enable_shared_from_this<tLogoKeyboard> {
 public:
  tLogoKeyboard();
  ~tLogoKeyboard();
  tLogoKeyboard(const tLogoKeyboard&) = delete;
  tLogoKeyboard& operator=(const tLogoKeyboard&) = delete;

  // --- the key buffer (any thread) ---
  bool KeyAvailable() const { return count_.load(std::memory_order_acquire) > 0; }
  // The oldest key becomes the current key; all zero when the buffer is empty.
  void PopKey();
  KeyStroke CurrentKey();
  // With keys buffered, the buffer and the keys waiting for key menus are emptied (and kept
  // at 100 entries); with none, nothing happens.
  void ClearKeyBuffer();
  // Set while the buffer holds a key, and once more when the keyboard goes or stops being the
  // main window's (Wake), so a waiting process looks again.
  const std::shared_ptr<tLogoEvent>& KeyArrived() const { return keyArrived_; }
  void Wake() { keyArrived_->Set(); }
  // The keyboard becomes the main window's again: the event tells the buffer's state again.
  void Rearm();
  int32_t BufferedCount() const { return count_.load(std::memory_order_acquire); }

  // Key buffering ends for the rest of the run after Ctrl+Break; key menus go on.
  std::atomic<bool> keyBuffering{true};
  std::atomic<bool> acceptKeyMenu{true};

  // --- the key-menu table (Logo processes, under the interpreter lock) ---
  // The owner's entries are replaced by these (none for an empty table); the table takes its
  // own references on the actions.
  void SetKeyMenus(tmultiobject* owner, const tKeyMenuTable& entries);
  // Removes the owner's entries, releasing their actions.
  void RemoveKeyMenus(tmultiobject* owner);
  // Removes every entry (the window ends): the actions are released under the interpreter
  // lock, whoever holds the keyboard last.
  void ClearKeyMenus();
  // The entries in the table, and with acceptKeyMenu off none.
  int32_t ActiveKeyMenuCount();

  // --- strokes (GUI thread) ---
  // A stroke from the form: its character and shift bits made canonical, dispatched to the key
  // menus when an entry matches, and buffered (a release never is) while buffering is on.
  // menus: the number of key-menu entries the form saw for this key (0: buffer only).
  void Stroke(KeyStroke stroke, int32_t menus);
  // Whether a key-menu entry matches the stroke.
  bool MatchesAnyEntry(const KeyStroke& stroke);
  // Key-menu processes running now (tests).
  int32_t RunningKeyMenus();
  // No key-menu process runs or is about to, and no key waits for one.
  bool KeyMenusIdle();

  // Under the interpreter lock, by a key-menu process: the action of the entry (one reference
  // for the caller) while it stands in the table for that owner; nil once it has gone.
  tlogoobject* TakeAction(uint64_t serial, tmultiobject* owner);

  // The entry's key matches the stroke: the catch-all entry every stroke, else the same key,
  // release flag and shift bits, and for a character key the same character.
  static bool Matches(const KeyStroke& entry, const KeyStroke& stroke);
  // The character and shift bits a stroke carries: control characters without Ctrl, capitals
  // with Shift alone without it, letters with other shift bits in capitals.
  static KeyStroke Canonical(KeyStroke stroke);

 private:
  struct tEntry {
    KeyStroke key;
    tmultiobject* owner = nullptr;
    tlogoobject* action = nullptr;  // one reference; nil: the key is caught, nothing runs
    uint64_t serial = 0;
  };
  // A key into a buffer of at most kKeyBufferLimit keys (under the lock).
  static void AddTo(std::vector<KeyStroke>& buffer, int32_t& count, const KeyStroke& key);
  // The dispatcher: a new stroke, or none when a key-menu process ended.
  void Dispatch(const KeyStroke* fresh);
  static void ProcessEnded(void* keyboard, void* process);
  void RemoveEntries(tmultiobject* owner, std::vector<tlogoobject*>& released);

  std::mutex lock_;
  std::vector<KeyStroke> buffer_;
  std::atomic<int32_t> count_{0};
  std::vector<KeyStroke> pending_;
  int32_t pendingCount_ = 0;
  KeyStroke current_;
  int32_t running_ = 0;
  std::vector<tEntry> table_;
  uint64_t nextSerial_ = 0;
  std::shared_ptr<tLogoEvent> keyArrived_ = std::make_shared<tLogoEvent>(false);
};

// A keyboard that ForEachKeyboard reaches.
std::shared_ptr<tLogoKeyboard> NewLogoKeyboard();

// Every keyboard that lives (the main window's form has changed, an object ends): its
// entries leave all of them.
void ForEachKeyboard(const std::function<void(tLogoKeyboard&)>& f);
// Whether every keyboard's key menus are idle (a run that waits for its processes waits for
// the keys still to be dispatched too).
bool AllKeyMenusIdle();
