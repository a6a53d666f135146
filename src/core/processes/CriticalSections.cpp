#include "core/processes/CriticalSections.h"

#include <memory>
#include <vector>

#include "core/eval/CodeBlock.h"
#include "core/eval/Evaluator.h"
#include "core/names/NameCompare.h"
#include "core/processes/ThreadState.h"
#include "core/support/GuiCall.h"
#include "core/support/ThreadRecord.h"
#include "core/tables/Descriptors.h"
#include "core/tables/NameTables.h"
#include "core/tables/PrimTables.h"

// --- the section ---

namespace {

// Counts a thread as waiting for as long as it is in the wait.
class tWaitingScope {
 public:
  explicit tWaitingScope(std::atomic<int32_t>& count) : count_(count) { ++count_; }
  ~tWaitingScope() { --count_; }
  tWaitingScope(const tWaitingScope&) = delete;
  tWaitingScope& operator=(const tWaitingScope&) = delete;

 private:
  std::atomic<int32_t>& count_;
};

}  // namespace

bool tLogoCriticalSection::TryAcquire() {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::thread::id me = std::this_thread::get_id();
  if (!signalled_) {
    if (owner_ != me) return false;
    ++takes_;
    return true;
  }
  signalled_ = false;
  owner_ = me;
  takes_ = 1;
  freeEvent_.Reset();
  return true;
}

void tLogoCriticalSection::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (signalled_ || --takes_ > 0) return;
  takes_ = 0;
  owner_ = std::thread::id();
  signalled_ = true;
  freeEvent_.Set();
}

void tLogoCriticalSection::Acquire() {
  if (TryAcquire()) return;
  tWaitingScope scope(waiting_);
  if (OnGuiThread()) {
    // A holder may need the GUI thread before it can let go.
    GuiWaitUntil([this] { return TryAcquire(); });
    return;
  }
  // A waiter that sees the event set but loses the race finds it reset: the winner resets it
  // under the same lock that it takes the section with.
  while (!TryAcquire()) freeEvent_.Wait();
}

bool tLogoCriticalSection::AcquireOrStop(tLogoEvent* stop) {
  if (!stop) {
    Acquire();
    return true;
  }
  if (TryAcquire()) return true;
  tWaitingScope scope(waiting_);
  for (;;) {
    // The free event comes first: when both are set, the section is taken.
    const int fired = tLogoEvent::WaitAny({&freeEvent_, stop}, -1);
    if (TryAcquire()) return true;
    if (fired != 0) return false;
  }
}

// --- the section table ---

namespace {

struct csectiondescription {
  std::string name;
  std::unique_ptr<tLogoCriticalSection> section;
};

// Appended one at a time, never removed: sections live until their world ends. The table is
// used under the interpreter lock; its own small lock only keeps a caller that forgot that
// from corrupting it (it is never held while waiting).
struct tSectionTable : tStatePart {
  std::mutex lock;
  std::vector<csectiondescription> sections;
};

tSectionTable& Sections() { return WorldPart<tSectionTable>(kPartCriticalSections); }

}  // namespace

tLogoCriticalSection* FindNamedSection(const std::string& name) {
  tSectionTable& sections = Sections();
  std::lock_guard<std::mutex> lock(sections.lock);
  std::vector<csectiondescription>& table = sections.sections;
  for (csectiondescription& record : table)
    if (gCodeTableCompare(record.name, name) == 0) return record.section.get();
  table.push_back({name, std::make_unique<tLogoCriticalSection>()});
  return table.back().section.get();
}

int32_t NamedSectionCount() {
  tSectionTable& sections = Sections();
  std::lock_guard<std::mutex> lock(sections.lock);
  return static_cast<int32_t>(sections.sections.size());
}

// --- waiting ---

bool WaitSectionOrStop(tLogoCriticalSection* section) {
  if (!section) return false;
  tLogoprocess* process = CurrentProcess();
  return section->AcquireOrStop(process ? &process->stopEvent : nullptr);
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

namespace {

const tPrimEntry kCriticalPrims[] = {
    {359, "runcritical", FixedWithValue<&LogoRunCritical, &LogoRunCriticalValue>},
};

}  // namespace

void RegisterCriticalPrimitives(tPrimRegistrar& registrar) { registrar.Add(kCriticalPrims); }
