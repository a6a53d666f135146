/*
 * Buffers key strokes for Logo processes and starts a key-menu process for each owner whose table
 * entry matches a stroke. Stroke normalises the key, hands it to Dispatch when an entry matches,
 * then appends it to the buffer that PopKey drains. Dispatch starts processes only while none of
 * this keyboard's is running; otherwise the key waits in a second buffer until ProcessEnded brings
 * control back. A started process carries just an owner and a serial, and asks TakeAction for the
 * action once it resolves. One lock covers the buffers, counts and table, and the table's
 * references are released after it is let go.
 */
#include "screens/logowinkeys.h"

#include <algorithm>

#include "core/values/LogoObject.h"
#include "screens/GuiProcess.h"
#include "screens/Lwindows.h"
#include "screens/ScreensLayer.h"
#include "world/objects/MultiObj.h"

namespace {

tKeyboards& Keyboards() { return ScreensLayer().keyboards; }

// ClearKeyBuffer cuts both buffers back to this size. AddTo grows them in steps of 100, so a
// buffer cut back takes 100 keys before it is enlarged again.
constexpr int32_t kKeptEntries = 100;

// "@" + the owner's name + "keymenu": the owner's action for one key, found by its entry.
class tKeyMenuProcess : public tGuiLaunchedProcess {
 public:
  // Dispatch has already counted the process in running_ when it calls this, and takes the count
  // back if this throws.
  static void Start(const std::shared_ptr<tLogoKeyboard>& keyboard, tmultiobject* owner,
                    uint64_t serial, tDoneCallback done) {
    Launch(new tKeyMenuProcess(keyboard, owner, serial, done));
  }

 protected:
  tKeyMenuProcess(std::shared_ptr<tLogoKeyboard> keyboard, tmultiobject* owner, uint64_t serial,
                  tDoneCallback done)
      : tGuiLaunchedProcess(ipKeyMenu, done),
        keyboard_(std::move(keyboard)),
        owner_(owner),
        serial_(serial) {}

  tlogoobject* Resolve(tlogoobject*& object, std::string& processName) override {
    // An entry still in the table means its owner lives: an owner's end takes its entries out.
    tlogoobject* action = keyboard_->TakeAction(serial_, owner_);
    // The entry went after the key was dispatched, so owner_ may point to an object that has
    // ended: leave before reading it.
    if (!action) return nullptr;
    processName = "@" + owner_->name + "keymenu";
    // TakeAction gave a reference. It is released here when nothing will run; otherwise it leaves
    // with the returned action.
    if (!KeyMenuOwnerActive(owner_)) {
      tlogoobject::Release(action);
      return nullptr;
    }
    object = owner_;
    return action;
  }

 private:
  std::shared_ptr<tLogoKeyboard> keyboard_;
  tmultiobject* owner_;  // reached only while its entry stands
  uint64_t serial_;
};

}  // namespace

tLogoKeyboard::tLogoKeyboard() = default;

// The event is held by shared pointer, so a waiter with its own copy can outlive the keyboard.
// Without this last Wake the keyboard would leave it unsignalled.
tLogoKeyboard::~tLogoKeyboard() {
  Wake();
  // The window's end cleared the table under the interpreter lock; what is left goes at
  // program end.
  for (tEntry& e : table_) tlogoobject::Release(e.action);
}

// The list lock is held only to drop expired entries and collect strong references. The callbacks
// run without it, so they may take a keyboard's own lock or make a new keyboard, and no keyboard
// can end during its call.
void ForEachKeyboard(const std::function<void(tLogoKeyboard&)>& f) {
  std::vector<std::shared_ptr<tLogoKeyboard>> living;
  {
    tKeyboards& k = Keyboards();
    std::lock_guard<std::mutex> guard(k.lock);
    k.items.erase(std::remove_if(k.items.begin(), k.items.end(),
                                 [](const std::weak_ptr<tLogoKeyboard>& w) { return w.expired(); }),
                  k.items.end());
    for (const auto& w : k.items)
      if (auto s = w.lock()) living.push_back(s);
  }
  for (const auto& s : living) f(*s);
}

// The list keeps a weak pointer, so registering does not prolong the keyboard's life. Dispatch
// calls shared_from_this, which needs a keyboard owned by a shared pointer as here.
std::shared_ptr<tLogoKeyboard> NewLogoKeyboard() {
  auto keyboard = std::make_shared<tLogoKeyboard>();
  tKeyboards& k = Keyboards();
  std::lock_guard<std::mutex> guard(k.lock);
  k.items.push_back(keyboard);
  return keyboard;
}

// ---------------------------------------------------------------- the key buffer

void tLogoKeyboard::AddTo(std::vector<KeyStroke>& buffer, int32_t& count, const KeyStroke& key) {
  // At the limit the count 400 becomes 399, slot 399 is overwritten and the count returns to 400.
  if (count >= kKeyBufferLimit) count = kKeyBufferLimit - 1;
  if (size_t(count) >= buffer.size()) buffer.resize(buffer.size() + 100);
  buffer[size_t(count)] = key;
  ++count;
}

void tLogoKeyboard::PopKey() {
  std::lock_guard<std::mutex> guard(lock_);
  int32_t n = count_.load(std::memory_order_relaxed);
  if (n <= 0) {
    current_ = KeyStroke{};
    return;
  }
  current_ = buffer_[0];
  std::move(buffer_.begin() + 1, buffer_.begin() + n, buffer_.begin());
  --n;
  count_.store(n, std::memory_order_release);
  // Reset and the Set in Stroke both happen under lock_, together with the change of the count. A
  // key arriving now cannot have its signal wiped out.
  if (n == 0) keyArrived_->Reset();
}

// Wake sets the event even for an empty buffer; this takes that back. With keys buffered the event
// is left as it is.
void tLogoKeyboard::Rearm() {
  std::lock_guard<std::mutex> guard(lock_);
  if (count_.load(std::memory_order_relaxed) <= 0) keyArrived_->Reset();
}

KeyStroke tLogoKeyboard::CurrentKey() {
  std::lock_guard<std::mutex> guard(lock_);
  return current_;
}

void tLogoKeyboard::ClearKeyBuffer() {
  std::lock_guard<std::mutex> guard(lock_);
  if (count_.load(std::memory_order_relaxed) <= 0) return;
  count_.store(0, std::memory_order_release);
  pendingCount_ = 0;
  if (buffer_.size() > size_t(kKeptEntries)) buffer_.resize(kKeptEntries);
  if (pending_.size() > size_t(kKeptEntries)) pending_.resize(kKeptEntries);
  keyArrived_->Reset();
}

// ---------------------------------------------------------------- the key-menu table

void tLogoKeyboard::RemoveEntries(tmultiobject* owner, std::vector<tlogoobject*>& released) {
  auto gone = std::remove_if(table_.begin(), table_.end(), [&](const tEntry& e) {
    if (e.owner != owner) return false;
    released.push_back(e.action);
    return true;
  });
  table_.erase(gone, table_.end());
}

// The new entries go to the end as one block with fresh serials, so a process started for a
// replaced entry no longer finds it. New references are taken before old ones are released, so an
// action present in both sets survives.
void tLogoKeyboard::SetKeyMenus(tmultiobject* owner, const tKeyMenuTable& entries) {
  std::vector<tlogoobject*> released;
  {
    std::lock_guard<std::mutex> guard(lock_);
    RemoveEntries(owner, released);
    for (const KeyMenuEntry& e : entries) {
      tEntry entry;
      entry.key = e;
      entry.owner = owner;
      entry.action = tlogoobject::AddRef(e.action);
      entry.serial = ++nextSerial_;
      table_.push_back(entry);
    }
  }
  for (tlogoobject* a : released) tlogoobject::Release(a);
}

void tLogoKeyboard::RemoveKeyMenus(tmultiobject* owner) {
  std::vector<tlogoobject*> released;
  {
    std::lock_guard<std::mutex> guard(lock_);
    RemoveEntries(owner, released);
    // Memory is given back only when clearly oversized: with 10 entries left, at a capacity above
    // 36.
    if (table_.capacity() > table_.size() * 2 + 16) table_.shrink_to_fit();
  }
  for (tlogoobject* a : released) tlogoobject::Release(a);
}

void tLogoKeyboard::ClearKeyMenus() {
  std::vector<tEntry> gone;
  {
    std::lock_guard<std::mutex> guard(lock_);
    gone.swap(table_);
  }
  for (tEntry& e : gone) tlogoobject::Release(e.action);
}

int32_t tLogoKeyboard::ActiveKeyMenuCount() {
  if (!acceptKeyMenu.load()) return 0;
  std::lock_guard<std::mutex> guard(lock_);
  return int32_t(table_.size());
}

// The reference is taken under lock_, so a replacement on another thread cannot release the action
// between finding and using it.
tlogoobject* tLogoKeyboard::TakeAction(uint64_t serial, tmultiobject* owner) {
  std::lock_guard<std::mutex> guard(lock_);
  for (const tEntry& e : table_)
    if (e.serial == serial && e.owner == owner) return tlogoobject::AddRef(e.action);
  return nullptr;
}

// Dispatch takes a key off the waiting list and raises running_ in one locked step, so a key on
// its way to a process never looks idle here.
bool tLogoKeyboard::KeyMenusIdle() {
  std::lock_guard<std::mutex> guard(lock_);
  return running_ == 0 && pendingCount_ == 0;
}

bool AllKeyMenusIdle() {
  bool idle = true;
  ForEachKeyboard([&](tLogoKeyboard& keys) { idle = idle && keys.KeyMenusIdle(); });
  return idle;
}

int32_t tLogoKeyboard::RunningKeyMenus() {
  std::lock_guard<std::mutex> guard(lock_);
  return running_;
}

// ---------------------------------------------------------------- strokes

bool tLogoKeyboard::Matches(const KeyStroke& entry, const KeyStroke& stroke) {
  if (entry.keyCode == kAnyKey) return true;
  if (entry.keyCode != stroke.keyCode || entry.released != stroke.released ||
      entry.modifiers != stroke.modifiers)
    return false;
  // A key with a code matches whatever its character; only code 0, a character key, compares
  // characters.
  return entry.keyCode != 0 || entry.character == stroke.character;
}

KeyStroke tLogoKeyboard::Canonical(KeyStroke s) {
  if (s.keyCode != 0) return s;
  // For example, character 3 with Ctrl loses Ctrl, 'A' with Shift alone becomes plain 'A', and 'a'
  // with Ctrl becomes 'A' with Ctrl.
  if (s.character < 32) s.modifiers &= uint8_t(~kKeyCtrl);
  if (s.character >= 'A' && s.character <= 'Z' && s.modifiers == kKeyShift) s.modifiers = 0;
  if (s.modifiers != 0 && s.character >= 'a' && s.character <= 'z')
    s.character = uint8_t(s.character - 'a' + 'A');
  return s;
}

bool tLogoKeyboard::MatchesAnyEntry(const KeyStroke& stroke) {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto it = table_.rbegin(); it != table_.rend(); ++it)
    if (Matches(it->key, stroke)) return true;
  return false;
}

// A key that runs a key menu is buffered as well. A release can run a menu but stops before the
// buffer.
void tLogoKeyboard::Stroke(KeyStroke stroke, int32_t menus) {
  stroke = Canonical(stroke);
  if (menus > 0 && MatchesAnyEntry(stroke)) Dispatch(&stroke);
  if (!keyBuffering.load() || stroke.released) return;
  std::lock_guard<std::mutex> guard(lock_);
  int32_t n = count_.load(std::memory_order_relaxed);
  AddTo(buffer_, n, stroke);
  count_.store(n, std::memory_order_release);
  keyArrived_->Set();
}

void tLogoKeyboard::ProcessEnded(void* keyboard, void*) {
  static_cast<tLogoKeyboard*>(keyboard)->Dispatch(nullptr);
}

// Null means a process ended. The loop goes on until a process has started, the key is queued or
// dropped, or no waiting key can go.
void tLogoKeyboard::Dispatch(const KeyStroke* fresh) {
  bool processEnded = fresh == nullptr;
  bool fromWaiting = fresh == nullptr;
  KeyStroke key = fresh ? *fresh : KeyStroke{};
  for (;;) {
    struct tStart {
      tmultiobject* owner;
      uint64_t serial;
    };
    std::vector<tStart> starts;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Counted down once per call, although the loop may come round several times.
      if (processEnded && running_ > 0) --running_;
      processEnded = false;
      if (fromWaiting) {
        // The waiting keys keep their order: the oldest goes once no key-menu process runs.
        if (running_ > 0 || pendingCount_ <= 0) return;
        key = pending_[0];
        std::move(pending_.begin() + 1, pending_.begin() + pendingCount_, pending_.begin());
        --pendingCount_;
      }
      bool any = false;
      for (const tEntry& e : table_) any = any || Matches(e.key, key);
      if (!any) {
        if (!fromWaiting) return;
        continue;  // the table changed meanwhile: the next waiting key
      }
      // Only a fresh stroke gets here, as a waiting key returned above while something runs.
      // Unmatched keys were dropped before this, so they never queue.
      if (running_ > 0) {
        AddTo(pending_, pendingCount_, key);
        return;
      }
      current_ = key;
      // Each owner runs its first matching entry; an entry without action catches the key.
      tmultiobject* previous = nullptr;
      // With entries A:'x', A:any, B:any, the key 'x' starts A's first entry and B's. Comparing
      // with the previous owner is enough because an owner's entries are adjacent.
      for (const tEntry& e : table_) {
        if (e.owner == previous || !Matches(e.key, key)) continue;
        previous = e.owner;
        if (e.action) starts.push_back({e.owner, e.serial});
      }
      // Counted before any start, so a stroke or a process end that comes in meanwhile sees them
      // as running.
      running_ += int32_t(starts.size());
    }
    int32_t started = 0;
    for (const tStart& s : starts) {
      try {
        tKeyMenuProcess::Start(shared_from_this(), s.owner, s.serial,
                               tDoneCallback{&tLogoKeyboard::ProcessEnded, this, nullptr});
        ++started;
      } catch (...) {
        std::lock_guard<std::mutex> guard(lock_);
        if (running_ > 0) --running_;
      }
    }
    // The end of a started process calls Dispatch again, which takes the next waiting key.
    if (started > 0) return;
    fromWaiting = true;  // nothing runs for this key: the next waiting one
  }
}
