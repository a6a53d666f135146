#include "Critical.h"

#include <chrono>
#include <memory>
#include <vector>

#include "CodeBlock.h"
#include "LobjectDesc.h"
#include "LobjectTab.h"
#include "NameCompare.h"
#include "ThreadState.h"
#include "evaluator.h"

// --- the section ---

void tLogoCriticalSection::Acquire() {
  std::unique_lock<std::mutex> lock(mutex_);
  ++waiting_;
  changed_.wait(lock, [this] { return signalled_; });
  --waiting_;
  signalled_ = false;
}

void tLogoCriticalSection::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = true;
  }
  // Every waiter looks again (a stop may be pending too); the first to take the lock wins.
  changed_.notify_all();
}

bool tLogoCriticalSection::TryAcquire() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!signalled_) return false;
  signalled_ = false;
  return true;
}

bool tLogoCriticalSection::AcquireUnless(bool (*stopped)(void* data), void* data) {
  // A stop is announced through a flag of the process, not through this section: ask again
  // now and then, so a missed wake only delays the end of the wait.
  constexpr auto kRecheck = std::chrono::milliseconds(20);
  std::unique_lock<std::mutex> lock(mutex_);
  ++waiting_;
  for (;;) {
    if (signalled_) {
      signalled_ = false;
      --waiting_;
      return true;
    }
    if (stopped && stopped(data)) {
      --waiting_;
      return false;
    }
    changed_.wait_for(lock, kRecheck);
  }
}

void tLogoCriticalSection::WakeWaiters() {
  { std::lock_guard<std::mutex> lock(mutex_); }
  changed_.notify_all();
}

int32_t tLogoCriticalSection::Waiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_;
}

// --- the section table ---

namespace {

struct csectiondescription {
  std::string name;
  std::unique_ptr<tLogoCriticalSection> section;
};

// Appended one at a time, never removed: sections live until the program ends. The table is
// used under the interpreter lock; its own small lock only keeps a caller that forgot that
// from corrupting it (it is never held while waiting).
std::mutex gSectionTableLock;
std::vector<csectiondescription>& SectionTable() {
  static auto* table = new std::vector<csectiondescription>();
  return *table;
}

bool CallStopHook(void*) { return gCriticalStopRequestedHook && gCriticalStopRequestedHook(); }

}  // namespace

tLogoCriticalSection* FindNamedSection(const std::string& name) {
  std::lock_guard<std::mutex> lock(gSectionTableLock);
  std::vector<csectiondescription>& table = SectionTable();
  for (csectiondescription& record : table)
    if (gCodeTableCompare(record.name, name) == 0) return record.section.get();
  table.push_back({name, std::make_unique<tLogoCriticalSection>()});
  return table.back().section.get();
}

int32_t NamedSectionCount() {
  std::lock_guard<std::mutex> lock(gSectionTableLock);
  return static_cast<int32_t>(SectionTable().size());
}

// --- waiting ---

void (*gCriticalLeaveLockHook)() = nullptr;
void (*gCriticalEnterLockHook)() = nullptr;
bool (*gCriticalStopRequestedHook)() = nullptr;

void CriticalLeaveInterpreterLock() {
  if (gCriticalLeaveLockHook) gCriticalLeaveLockHook();
}

void CriticalEnterInterpreterLock() {
  if (gCriticalEnterLockHook) gCriticalEnterLockHook();
}

bool WaitSectionOrStop(tLogoCriticalSection* section) {
  if (!section) return false;
  if (!OnProcessThread()) {
    section->Acquire();
    return true;
  }
  return section->AcquireUnless(&CallStopHook, nullptr);
}

// --- runcritical ---

namespace {

tLogoCriticalSection* SectionOfInput(tlogoobject* name) {
  return FindNamedSection(name ? name->DisplayText(false) : std::string());
}

}  // namespace

tlogoobject* LogoRunCritical(void*, tlogoobject* name, tlogoobject* instructions) {
  if (!instructions) RaiseCode(erExpectList);
  RunInCriticalSection(SectionOfInput(name), [&] { RunValue(instructions); });
  return nullptr;
}

tlogoobject* LogoRunCriticalValue(void*, tlogoobject* name, tlogoobject* instructions) {
  if (!instructions) RaiseCode(erExpectList);
  tlogoobject* result = nullptr;
  RunInCriticalSection(SectionOfInput(name),
                       [&] { result = EvalCode(instructions->Compile(kCompileLine)); });
  return result;
}

void RegisterCriticalPrimitives(tLogoTab* tab, void* object) {
  RegisterMain2pF(tab, "runcritical", etFun, MakeRoutine<tRoutine2p>(&LogoRunCritical, object),
                  MakeRoutine<tRoutine2p>(&LogoRunCriticalValue, object));
}
