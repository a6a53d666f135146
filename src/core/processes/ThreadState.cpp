#include "core/processes/ThreadState.h"

#include "core/errors/Errors.h"
#include "core/processes/Processes.h"
#include "core/services/WorldServices.h"
#include "core/tables/Locals.h"
#include "core/values/LogoObject.h"
#include "core/values/LogoStack.h"

namespace {

constexpr int32_t kValueStackSize = 1000;

}  // namespace

// --- life of the record ---

namespace {

void FreeOutputCarrier(ThreadState& state) {
  eOutputException* carrier = state.outputException;
  state.outputException = nullptr;
  if (!carrier) return;
  carrier->isRealInstance = true;
  tlogoobject::Release(TakeOutputValue(carrier));
  delete carrier;
}

void ClearError(ThreadState& state) {
  state.errorRecorded = 0;
  state.errorCode = 0;
  state.errorLine = 0;
  state.errorMessage.clear();
  state.errorExtra.clear();
  state.errorProcName.clear();
  state.errorWord = 0;
  tlogoobject* value = state.errorValue;
  state.errorValue = nullptr;
  tlogoobject::Release(value);
}

}  // namespace

void InitThreadState(tLogoprocess* process, tLogoLocaltab* locals, tLogoStack* stack,
                     AskList* askList) {
  ThreadState& state = CurrentThreadState();
  // A record filled before (the GUI thread in tests) gives back what it owned.
  if (state.locals && state.locals != locals) DestroyLocalTable(state.locals);
  state.locals = nullptr;
  if (state.valueStack && state.valueStack != stack) delete state.valueStack;
  state.valueStack = nullptr;
  if (state.askList != askList) FreeAskList(state.askList);
  FreeWhoStack(state.whoStack);
  FreeOutputCarrier(state);
  DropOutputSlot(state);
  ClearError(state);

  // Calls and tail calls.
  state.bodyNesting = 1;
  state.tailDescriptor = nullptr;
  state.tailAddressee = nullptr;
  state.tailLevel = 0;
  state.tailCount = 0;
  state.savedTestFlag = 0;
  state.assocWindow = nullptr;
  // Nil on the GUI thread at start-up: the world does not exist yet.
  state.currentObject = WorldServices().MainWorld();
  state.contextTable = nullptr;
  // Locals and the value stack: the caller's when given, else new ones.
  state.locals = locals ? locals : CreateLocalTable();
  state.valueStack = stack ? stack : new tLogoStack(kValueStackSize);
  // Output, stop and test state.
  state.outputSlot = nullptr;
  state.stopFlag = 0;
  state.testFlag = 2;
  state.outputException = new eOutputException();
  state.repeatCounter = 0;
  state.procLevel = 0;
  state.callLevel = 0;
  // The process and its addressees.
  state.process = process;
  state.askList = askList;
  state.lastObject = nullptr;
  state.foundPlace = 0;
  state.whoStack = NewWhoStack();
  state.catchTags.clear();
  state.music = ProcessMusicState{};
  state.music.notInitialised = 1;
  state.flowDepths = FlowDepths{};
  state.erasing = 0;
  state.erasedOwnObject = 0;
  state.erasedAddressee = 0;
  state.vanishedAddressee = 0;
  state.depth = 0;
  state.lockNesting = 0;
}

void DoneThreadState() {
  ThreadState& state = CurrentThreadState();
  if (tLogoStack* stack = state.valueStack) {
    state.valueStack = nullptr;
    delete stack;  // releases every value on it
  }
  if (tLogoLocaltab* locals = state.locals) {
    state.locals = nullptr;
    DestroyLocalTable(locals);
  }
  FreeAskList(state.askList);
  FreeOutputCarrier(state);
  DropOutputSlot(state);
  FreeWhoStack(state.whoStack);
  // An ending process leaves the process list.
  if (state.process) AllThreads().RemoveProcess(state.process);
  state.process = nullptr;
  state.lastObject = nullptr;
  state.currentObject = nullptr;
  state.contextTable = nullptr;
  state.tailDescriptor = nullptr;
  state.tailAddressee = nullptr;
  state.stopFlag = 0;
  ClearError(state);
  state.catchTags.clear();
  state.catchTags.shrink_to_fit();
}
