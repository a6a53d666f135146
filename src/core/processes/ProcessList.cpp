// The process list and the launchers that turn an object's event into a process.
#include <algorithm>

#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/services/CoreWindowServices.h"
#include "core/services/WorldServices.h"
#include "core/support/GuiCall.h"
#include "core/support/ThreadRecord.h"
#include "core/tables/Locals.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"

namespace {

struct tProcessListPart : tStatePart {
  tallthreads list;
};

}  // namespace

tallthreads& AllThreads() { return WorldPart<tProcessListPart>(kPartProcessList).list; }

namespace {

// A name given by the user may be a language-neutral reference.
std::string ResolvedName(const std::string& name) {
  // The cast matters where char is signed: a byte of 128 or more would turn negative and not match
  // a positive constant.
  if (!name.empty() && static_cast<unsigned char>(name[0]) == kMiddleDot)
    return ResolveDotReference(name);
  return name;
}

bool SameName(const std::string& a, const std::string& b) { return CompareLogoNames(a, b) == 0; }

// Spared by StopAll without its all flag.
bool IsSpared(const tLogoprocess* process) {
  // The first three characters decide: "%p%x" is spared, "p%x" is not.
  return process->name.size() >= 3 && SameName(process->name.substr(0, 3), "%p%");
}

}  // namespace

void tallthreads::AddProcess(tLogoprocess* process) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  items_.push_back(process);
}

// A process that is not listed is ignored. That happens after KillAll, which empties the list
// before the processes take themselves off.
void tallthreads::RemoveProcess(tLogoprocess* process) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto it = std::find(items_.begin(), items_.end(), process);
  if (it != items_.end()) items_.erase(it);
}

int32_t tallthreads::Count() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return static_cast<int32_t>(items_.size());
}

// Each entry takes a reference under the lock, so the processes stay valid for the reader even if
// they leave the list meanwhile.
std::vector<tProcessRef> tallthreads::Snapshot() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::vector<tProcessRef> result;
  result.reserve(items_.size());
  for (tLogoprocess* process : items_) result.emplace_back(process);
  return result;
}

// Asks first and waits afterwards, so the processes wind down side by side. The calling process is
// left alone, as it cannot wait for its own end.
void tallthreads::StopAll(bool all) {
  tLogoprocess* caller = CurrentProcess();
  std::vector<tProcessRef> stopped;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Goes from the newest entry to the oldest; with three entries i takes the values 2, 1, 0, and
    // an empty list is not entered.
    for (std::size_t i = items_.size(); i-- > 0;) {
      tLogoprocess* process = items_[i];
      if (process == caller || (!all && IsSpared(process))) continue;
      process->Stop();
      stopped.emplace_back(process);
    }
  }
  // Waits outside the list lock: the ending processes take it to leave the list. Every
  // process stopped here is waited for, also one that has left the list meanwhile but not
  // yet ended.
  for (tProcessRef& process : stopped) process->StopAndWait();
  // Processes started since (by those that were stopping) are stopped and waited for too.
  for (std::size_t round = 0; round < stopped.size(); ++round) {
    // One latecomer is handled per round, so three processes stopped above allow at most three
    // rounds. Processes that keep starting others therefore cannot hold the caller here forever.
    tProcessRef target;
    {
      std::lock_guard<std::recursive_mutex> guard(lock_);
      for (std::size_t i = items_.size(); i-- > 0;) {
        tLogoprocess* process = items_[i];
        if (process == caller || (!all && IsSpared(process))) continue;
        target = tProcessRef(process);
        break;
      }
    }
    if (!target) break;
    target->StopAndWait();
  }
}

// Only asks and does not wait. Names that StopAll may spare are not exempt here.
void tallthreads::StopOthers() {
  tLogoprocess* caller = CurrentProcess();
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (std::size_t i = items_.size(); i-- > 0;)
    if (items_[i] != caller) items_[i]->Stop();
}

// Stops and waits for each other process of that name. True means that the calling process bears
// the name too; it is skipped here, so its ending is left to the calling code.
bool tallthreads::StopByName(const std::string& name) {
  const std::string wanted = ResolvedName(name);
  tLogoprocess* caller = CurrentProcess();
  bool result = false;
  // Locked by hand, because StopAndWaitUnlocking gives the lock back midway. A level held further
  // out would stay locked during the wait and keep the ending process from leaving the list.
  lock_.lock();
  for (;;) {
    tLogoprocess* found = nullptr;
    for (std::size_t i = items_.size(); i-- > 0;) {
      tLogoprocess* process = items_[i];
      if (!SameName(process->name, wanted)) continue;
      if (process == caller) {
        result = true;
        continue;
      }
      found = process;
      break;
    }
    // The search starts anew after each wait, since the list may have changed while it was
    // unlocked.
    if (!found) break;
    found->StopAndWaitUnlocking(lock_);  // leaves the list lock, also when it fails
    lock_.lock();
  }
  lock_.unlock();
  return result;
}

bool tallthreads::NameExists(const std::string& name) {
  const std::string wanted = ResolvedName(name);
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (tLogoprocess* process : items_)
    if (SameName(process->name, wanted)) return true;
  return false;
}

// Returns the name itself when it is free, else the name with the first free number: with "x" and
// "x1" taken the result is "x2".
std::string tallthreads::UniqueName(const std::string& name) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto taken = [this](const std::string& candidate) {
    for (tLogoprocess* process : items_)
      if (SameName(process->name, candidate)) return true;
    return false;
  };
  if (!taken(name)) return name;
  // At most one candidate per process is taken, so this ends.
  for (std::size_t n = 1;; ++n) {
    std::string candidate = name + std::to_string(n);
    if (!taken(candidate)) return candidate;
  }
}

// Collects the names on the calling thread's value stack and folds them into one list, so the
// thread needs such a stack.
tlogoobject* tallthreads::NameList() {
  tLogoStack* stack = CurrentThreadState().valueStack;
  if (!stack) RaiseCode(erUnexpected);
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // Only what lies above this height belongs to the new list: from height 5, three processes raise
  // the count to 8 and 8 - 5 = 3 entries are taken. On failure the stack drops back to it.
  const int32_t height = stack->count;
  try {
    for (tLogoprocess* process : items_) {
      // A user process gives its original name value rather than the text. A listed one still
      // holds it, because both the normal end and a failed start leave the list before
      // ReleaseValues.
      auto* user = dynamic_cast<tLogouserProcess*>(process);
      if (user && user->nameValue)
        stack->Push(user->nameValue);
      else
        stack->Push(NewLogoString(process->name));
    }
  } catch (...) {
    stack->DropTo(height);
    throw;
  }
  return tLogoList::CreateFromStack(*stack, stack->count - height);
}

// The calling process is paused as well; it halts when it next gives up the lock at a yield.
void tallthreads::PauseAll() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (tLogoprocess* process : items_) process->Pause();
}

void tallthreads::ResumeAll() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (tLogoprocess* process : items_) process->Resume();
}

// Asks the processes to stop without waiting for them, and forgets them at once.
void tallthreads::KillAll() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (tLogoprocess* process : items_) process->Stop();
  items_.clear();
}

// Cuts the ties between the processes and an object. Callbacks aimed at it are cleared, other
// processes working for it are stopped and waited for, and the rest have it taken out of their ask
// lists and who stacks.
void tallthreads::DetachObject(tlogoobject* object) {
  if (!object) return;
  ThreadState& state = CurrentThreadState();
  tLogoprocess* caller = CurrentProcess();
  const std::string text = WorldServices().ObjectName(object);
  const tNameCode name = text.empty() ? 0 : InternName(text);
  // The caller's own process is never waited for (it would wait for itself): erasing marks
  // it, anything else stops it at its next yield point. A process that only addresses the
  // object (ask, each) says so when it ends; the erasing caller gets the error instead.
  auto ownProcess = [&](tLogoprocess* process, bool ownObject) {
    if (state.erasing) {
      if (ownObject)
        state.erasedOwnObject = 1;
      else
        state.erasedAddressee = name;
    } else {
      if (!ownObject) state.vanishedAddressee = name;
      process->Stop();
    }
  };
  lock_.lock();
  bool restart;
  do {
    restart = false;
    for (std::size_t i = items_.size(); i-- > 0;) {
      tLogoprocess* process = items_[i];
      const tDoneCallback done = process->DoneCallback();
      // The object can be the callback's target or the object the callback was made for; either
      // way it must not be called when the process ends.
      if (done.routine && (done.target == static_cast<void*>(object) || done.forObject == object))
        process->ClearDoneCallback();
      const bool ownObject = process->object == object;
      bool worksFor = ownObject;
      // The acquire load pairs with the release store in Execute, which fills the published
      // pointers first. They lead into another thread's state and are withdrawn under this same
      // list lock, so they hold while it is kept.
      if (!worksFor && process->published.load(std::memory_order_acquire))
        worksFor = *process->publishedCurrentObject == object;
      if (worksFor) {
        if (process == caller) {
          ownProcess(process, ownObject);
          continue;
        }
        // Written before the stop, because the ending process reads it to report which addressee
        // vanished.
        if (!ownObject) *process->publishedVanishedAddressee = name;
        process->StopAndFree(lock_);  // leaves the list lock
        lock_.lock();
        // The list was unlocked during the wait, so the index may no longer fit and the scan
        // begins again.
        restart = true;
        break;
      }
      if (process->published.load(std::memory_order_acquire)) {
        AskListForget(*process->publishedAskList, object);
        WhoStackForget(*process->publishedWhoStack, object, name);
      }
    }
  } while (restart);
  try {
    // An exception must not get past the unlock below, or the list would stay locked.
    CoreWindowServices().MainWindowForget(object);
  } catch (...) {
  }
  lock_.unlock();
}

void tallthreads::ForgetDoneTarget(void* target) {
  // Always, not only while erasing: a callback left aimed at a destroyed target would run.
  if (!target) return;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (tLogoprocess* process : items_)
    if (process->DoneCallback().target == target) process->ClearDoneCallback();
}

// =============================================================================================
// Launchers.

namespace {

tlogoobject* HandlerOf(tlogoobject* object, tNameCode event) {
  return object ? WorldServices().EventHandler(object, event) : nullptr;
}

bool Runnable(tlogoobject* handler) { return handler && !handler->IsEmpty(); }

// Having nothing to run still counts as done, so somebody waiting on the callback is not left
// hanging. The second argument is the object here, while DoTerminate passes the process.
void CallDoneNow(const tDoneCallback& done, tlogoobject* object) {
  if (done.routine) done.routine(done.target, object);
}

}  // namespace

// For an object named "b1" and an event named "onClick" this gives "@b1onClick"; without an object
// it gives "@nilonClick".
std::string EventProcessName(tlogoobject* object, tNameCode event) {
  std::string name = "@";
  if (object)
    name += WorldServices().ObjectName(object);
  else
    name += "nil";
  return name + GetCodeName(event);
}

// False means that no process was started; the done callback has then already run, before the
// return.
bool RunEvent(tlogoobject* object, tNameCode event, tDoneCallback done) {
  const std::string name = EventProcessName(object, event);
  tlogoobject* handler = HandlerOf(object, event);
  if (!Runnable(handler)) {
    CallDoneNow(done, object);
    return false;
  }
  // The returned reference is dropped at once; the one Launch adds for the thread keeps the
  // process alive until it is joined.
  tLogoprocess::Create({.name = name,
                        .data = event,
                        .kind = ipEvent,
                        .done = done,
                        .locals = tLogoLocaltab::CreateWithFrame(),
                        .object = object,
                        .code = handler});
  return true;
}

bool RunEventWithLocal(tlogoobject* object, tNameCode event, tNameCode variable, tlogoobject* value,
                       tDoneCallback done) {
  tlogoobject* handler = HandlerOf(object, event);
  if (!object || !Runnable(handler)) {
    CallDoneNow(done, object);
    return false;
  }
  const std::string name = EventProcessName(object, event);
  tLogoLocaltab* locals = tLogoLocaltab::CreateWithFrame();
  // Until Create receives the table it belongs to this function, so a failed declaration has to
  // destroy it here.
  try {
    locals->DeclareLocal(variable, value);
  } catch (...) {
    DestroyLocalTable(locals);
    throw;
  }
  tLogoprocess::Create({.name = name,
                        .data = event,
                        .kind = ipEvent,
                        .done = done,
                        .locals = locals,
                        .object = object,
                        .code = handler});
  return true;
}

// On return name holds the process name, or is empty when nothing was started. With force a
// process starts even without a handler: it runs no code, but the tool classes still do their work
// on the tool button.
void RunButtonProcess(tlogoobject* object, tNameCode event, tButtonProcessClass processClass,
                      std::string& name, bool force, bool usePage, tDoneCallback done) {
  const std::string base = EventProcessName(object, event);
  tlogoobject* handler = HandlerOf(object, event);
  if (!force && !Runnable(handler)) {
    name.clear();
    CallDoneNow(done, object);
    return;
  }
  name = AllThreads().UniqueName(base);
  tLogoTab* table = nullptr;
  AskList* askList = nullptr;
  tlogoobject* page = nullptr;
  tCoreWindowServices& windows = CoreWindowServices();
  if (usePage && object) page = windows.NearestPage(object);
  if (page) {
    table = windows.PageTable(page);
    // The process takes over its ask list and disposes of it, so it gets a copy and the page keeps
    // its own.
    askList = CopyAskList(windows.PageAskList(page));
  }
  const tProcessLaunch launch{.name = name,
                              .data = event,
                              .kind = ipEvent,
                              .askList = askList,
                              .done = done,
                              .locals = tLogoLocaltab::CreateWithFrame(),
                              .table = table,
                              .object = object,
                              .code = handler};
  switch (processClass) {
    case tButtonProcessClass::toolAction:
      tToolActionProcess::Create(launch);
      break;
    case tButtonProcessClass::toolPressed:
      tToolPressedProcess::Create(launch);
      break;
    case tButtonProcessClass::plain:
    default:
      tLogoprocess::Create(launch);
      break;
  }
}

void RunEventAndWait(tlogoobject* object, tNameCode event) {
  if (!Runnable(HandlerOf(object, event))) return;
  auto* ended = new tmyevent;  // one reference for this wait, one for the done callback
  try {
    // Should the handler be gone by now, RunEvent calls the callback at once and the wait below
    // ends immediately.
    RunEvent(object, event, tDoneCallback{&tmyevent::SetAndReleaseRoutine, ended, nullptr});
  } catch (...) {
    // The process never started: neither reference will be dropped elsewhere.
    ended->Release();
    ended->Release();
    throw;
  }
  // Drops the wait's reference on each way out, including the exception RegainLock throws when the
  // calling process was stopped.
  struct tDropWaiter {
    tmyevent* e;
    ~tDropWaiter() { e->Release(); }
  } dropWaiter{ended};
  tLogoprocess* caller = CurrentProcess();
  // The new process needs the interpreter lock to run its handler, so waiting with it held would
  // never end.
  ReleaseLock(false);
  // The done callback is run through CallInGuiThread, so the GUI thread has to keep serving calls
  // while it waits. A process also wakes for its own stop; any other thread waits for the event
  // alone.
  if (OnGuiThread()) {
    GuiWaitUntil([ended] { return ended->IsSet(); });
  } else if (caller) {
    tLogoEvent::WaitAny({ended, &caller->stopEvent}, -1);
  } else {
    ended->Wait();
  }
  RegainLock(true);
}
