/*
 * Carries out the control flow of the language: repetition, choice, running data as code, waiting
 * and local variables. Instruction values are compiled to code blocks and run on the state of the
 * current thread, which also holds the repeat counter, the test flag and the value stack. apply,
 * map, filter and generate share one path: the procedure input is resolved to a descriptor, its
 * input count is checked, the inputs are pushed and the descriptor is run. They note the stack
 * height before the first push and return to it when a call throws. The case table built at the
 * end is what the case primitives search.
 */
#include "world/prims/FlowPrims.h"

#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/eval/Evaluator.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/prims/LogoListPrims.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/services/ImageServices.h"
#include "core/tables/Descriptors.h"
#include "core/tables/Locals.h"
#include "core/tables/NameTables.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "world/objects/MultiObj.h"
#include "world/prims/PrimInputs.h"

namespace {

// The most temporary procedures a single generate makes; a bound on its answer too.
constexpr int32_t kGenerateLimit = 10000;

// The nesting depth of a primitive that makes temporary procedures, one per primitive and
// thread (ThreadState::flowDepths): the depth is part of the temporary name, so nested calls
// never share one, whatever other processes run meanwhile.
class tDepthScope {
 public:
  // Must be opened before FindOrMake is called, since that puts the raised level into the
  // temporary name: the outer call works with 1 and a call nested in it with 2. The destructor
  // lowers the counter on exceptions too.
  explicit tDepthScope(int32_t& depth) : depth_(depth) { ++depth_; }
  ~tDepthScope() { --depth_; }
  tDepthScope(const tDepthScope&) = delete;
  tDepthScope& operator=(const tDepthScope&) = delete;

 private:
  int32_t& depth_;
};

// Puts the repeat counter back on every way out.
class tCounterScope {
 public:
  // Loop and While set the counter to 0 for themselves. The value kept here gives an enclosing
  // loop its own repcount back afterwards.
  explicit tCounterScope(ThreadState& state) : state_(state), kept_(state.repeatCounter) {}
  ~tCounterScope() { state_.repeatCounter = kept_; }
  tCounterScope(const tCounterScope&) = delete;
  tCounterScope& operator=(const tCounterScope&) = delete;

 private:
  ThreadState& state_;
  int32_t kept_;
};

// References held for a scope: Hold adds one, Adopt takes over the caller's.
class tHeld {
 public:
  tHeld() = default;
  ~tHeld() {
    for (tlogoobject* v : values_) tlogoobject::Release(v);
  }
  tHeld(const tHeld&) = delete;
  tHeld& operator=(const tHeld&) = delete;
  tlogoobject* Hold(tlogoobject* v) {
    values_.push_back(tlogoobject::AddRef(v));
    return v;
  }
  // For values that already carry a reference for the caller, such as those from CallForValue.
  // Using Hold on them would leave one reference too many.
  tlogoobject* Adopt(tlogoobject* v) {
    values_.push_back(v);
    return v;
  }

 private:
  std::vector<tlogoobject*> values_;
};

// One replaceable reference.
class tSlot {
 public:
  tSlot() = default;
  ~tSlot() { tlogoobject::Release(v_); }
  tSlot(const tSlot&) = delete;
  tSlot& operator=(const tSlot&) = delete;
  // Adds a reference of its own to v, so a caller that already owns one must still release it, as
  // Generate does.
  void Set(tlogoobject* v) { SetRef(v_, v); }
  tlogoobject* get() const { return v_; }

 private:
  tlogoobject* v_ = nullptr;
};

ThreadState& State() { return CurrentThreadState(); }
tLogoStack& Stack() {
  ThreadState& state = State();
  // A thread without a value stack cannot run primitives that push inputs, so this raises instead
  // of handing out a null reference. Locals does the same for the table of local variables.
  if (!state.valueStack) RaiseCode(erUnexpected);
  return *state.valueStack;
}
tLogoLocaltab& Locals() {
  ThreadState& state = State();
  if (!state.locals) RaiseCode(erUnexpected);
  return *state.locals;
}

// The line block of an instruction value (a list's cached block without the virtual call).
[[gnu::always_inline]] inline tCodeBlock* LineBlock(tlogoobject* instructions) {
  return CompileValue(instructions, kCompileLine);
}

[[gnu::always_inline]] inline void RunInstructions(ThreadState& state, tlogoobject* instructions) {
  // A missing instruction input raises erWhatToDo. A value that compiles to no block is accepted
  // and does nothing.
  if (!instructions) [[unlikely]]
    RaiseCode(erWhatToDo);
  if (tCodeBlock* const block = LineBlock(instructions)) RunCode(state, block);
}

[[gnu::always_inline]] inline void RunInstructions(tlogoobject* instructions) {
  RunInstructions(CurrentThreadState(), instructions);
}

// The value of an expression, owned by the caller through the holder.
tlogoobject* EvalInstructions(tlogoobject* instructions) {
  if (!instructions) RaiseCode(erWhatToDo);
  return EvalCode(LineBlock(instructions));
}

[[gnu::always_inline]] inline bool Condition(tlogoobject* v) { return ConditionTruth(v); }

// --- procedure inputs of apply, map, filter and generate ---

// The procedure an input names or defines; a temporary one is freed with the holder.
class tProcInput {
 public:
  tProcInput() = default;
  // Only a temporary descriptor is deleted. One found by name is not ours, which is why desc and
  // owned_ are separate fields.
  ~tProcInput() { delete owned_; }
  tProcInput(const tProcInput&) = delete;
  tProcInput& operator=(const tProcInput&) = delete;

  tProcDesc* desc = nullptr;
  // The input as the user wrote it, for error texts, so that messages do not show the temporary
  // name.
  std::string display;

  // To be called at most once per holder, since a second call would overwrite the pointer without
  // deleting the first descriptor.
  void Take(tProcDesc* made) {
    owned_ = made;
    desc = made;
  }

 private:
  tProcDesc* owned_ = nullptr;
};

// A new list of the items, unowned.
tLogoList* ListOf(const std::vector<tlogoobject*>& items) {
  if (items.empty()) return new tLogoList();
  tLogoList* rest = nullptr;
  // Built from the last item to the first, so each cell can be linked to a finished rest. No items
  // give an empty list object, not null.
  for (size_t i = items.size(); i-- > 0;) rest = tLogoList::CreateCell(items[i], rest);
  return rest;
}

std::vector<tlogoobject*> Items(tLogoList* list) {
  std::vector<tlogoobject*> out;
  // An empty list is a cell whose first is null, hence the test on first as well. The pointers
  // carry no references and stay valid only while something holds the list.
  for (tLogoList* c = list; c && c->first; c = c->rest) out.push_back(c->first);
  return out;
}

// Decides the form of a procedure input: a word names a procedure, a list whose first item
// is a list is a definition, any other non-empty list a template of `inputs` inputs.
bool IsProcForm(tlogoobject* proc) {
  // Null and the empty list are neither a name, a definition nor a template. Once this is true,
  // FindOrMake can read the first item of a list unchecked.
  if (!proc) return false;
  if (proc->IsWord()) return true;
  return proc->IsList() && !proc->IsEmpty();
}

// "%" or "%" and a number: a template's input.
bool IsTemplateSlot(const std::string& text) {
  if (text.empty() || text[0] != '%') return false;
  // "%" and "%2" pass; "%a" and "50%" are ordinary words.
  for (size_t i = 1; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// The template's item with every input word made a variable reading, so the temporary
// procedure's body reads its inputs; nested lists are copied as far as they hold one.
tlogoobject* TemplateItem(tlogoobject* item) {
  if (item->IsWord()) {
    // Numbers and booleans are handed back as they are, so they keep their type; "%2" becomes
    // ":%2".
    if (item->IsNumber() || item->IsBool()) return item;
    const std::string text = item->AsText();
    return IsTemplateSlot(text) ? tLogoString::Create(":" + text) : item;
  }
  tLogoList* list = tLogoList::Cast(item);
  if (!list || list->IsEmpty()) return item;
  tHeld held;
  std::vector<tlogoobject*> items;
  bool changed = false;
  for (tlogoobject* inner : Items(list)) {
    // A rewritten item is a new object that nobody owns yet, so it is held until the cells of the
    // new list refer to it.
    tlogoobject* made = held.Hold(TemplateItem(inner));
    changed = changed || made != inner;
    items.push_back(made);
  }
  // Handing back the same pointer for an unchanged list is what lets the outer call see, by
  // comparing pointers, that it has nothing to copy.
  return changed ? ListOf(items) : item;
}

// Fills in desc for all three forms. For map with the template [% + 1] at depth 1 and a value
// wanted, the definition becomes [[%] [output :% + 1]] and the name map.template1.
void FindOrMake(tProcInput& out, tlogoobject* proc, const std::string& key, int32_t depth,
                int32_t inputs, bool wantValue) {
  out.display = proc->DisplayText(true);
  if (proc->IsWord()) {
    ThreadState& state = State();
    if (!state.currentObject) RaiseCode(erUnexpected);
    int32_t level = 0;
    // A word makes no temporary procedure: the search starts at the current object, and the level
    // it reports is not needed here.
    out.desc = state.currentObject->FindMethod(proc->NameCode(), level);
    return;
  }
  tLogoList* list = tLogoList::Cast(proc);
  const std::string suffix = std::to_string(depth);
  if (list->first->IsList()) {
    out.Take(MakeProcDesc(key + ".define" + suffix, list, std::string()));
    return;
  }
  // Keeps every newly made name, word and list alive until MakeProcDesc has returned.
  tHeld held;
  std::vector<tlogoobject*> names;
  // The names must match what TemplateItem writes after the colon. A single input is called "%",
  // so a template with one input has to use "%" and not "%1"; two inputs are called "%1" and "%2".
  for (int32_t i = 1; i <= inputs; ++i)
    names.push_back(
        held.Hold(tLogoString::Create(inputs == 1 ? std::string("%") : "%" + std::to_string(i))));
  std::vector<tlogoobject*> line;
  // With output in front, the template's expression becomes the procedure's result. The word comes
  // from the dictionary and is not spelled out here.
  if (wantValue) line.push_back(held.Hold(tLogoString::Create(GetDictName("output"))));
  for (tlogoobject* item : Items(list)) line.push_back(held.Hold(TemplateItem(item)));
  tlogoobject* inputList = held.Hold(ListOf(names));
  tlogoobject* lineList = held.Hold(ListOf(line));
  tlogoobject* definition = held.Hold(ListOf({inputList, lineList}));
  out.Take(MakeProcDesc(key + ".template" + suffix, definition, std::string()));
}

void CheckInputCount(const tProcInput& proc, int32_t given) {
  // A procedure with varpar set takes any number of inputs; the others need exactly defpar.
  // Checked before anything is pushed, so the error names the procedure as it was given.
  if (proc.desc->varpar) return;
  if (given < proc.desc->defpar)
    throw eLogoException::CreateProcText(erNotEnoughInputs, proc.display);
  if (given > proc.desc->defpar)
    throw eLogoException::CreateProcText(erTooManyInputs, proc.display);
}

// For filter and generate, which hand over one value at a time; a wrong count is reported as an
// unsuitable procedure.
void CheckOneInput(const tProcInput& proc) {
  if (!proc.desc->varpar && proc.desc->defpar != 1)
    throw eLogoException::CreateValueText(erExpectBadProc, proc.display);
}

// Calls with the inputs already pushed; the value is owned by the caller.
tlogoobject* CallForValue(const tProcInput& proc, int32_t inputs) {
  tLogoStack& stack = Stack();
  proc.desc->RunForValue(inputs);
  // PopKeep passes the stack's reference on to the caller, who must release the result or adopt
  // it.
  tlogoobject* result = stack.PopKeep();
  // The procedure given as input did not output; the primitive that called it is named by
  // the call path.
  if (!result) throw eLogoException::CreateValueText(erDidNotReport, proc.display);
  return result;
}

void CallAsCommand(const tProcInput& proc, int32_t inputs) {
  proc.desc->RunAsCommand(inputs);
  // A command leaves a nil entry on the stack, which has to go to keep the height unchanged from
  // one call to the next.
  Stack().PopNil();
}

tlogoobject* CallOne(const tProcInput& proc, tlogoobject* v) {
  Stack().Push(v);
  return CallForValue(proc, 1);
}

// ============================================================================================
// Repetition.

tlogoobject* Repeat(void*, tlogoobject* count, tlogoobject* instructions) {
  // The instructions are checked and compiled before the count is read, so a missing block is
  // reported ahead of a bad count.
  if (!instructions) RaiseCode(erWhatToDo);
  tCodeBlock* block = LineBlock(instructions);
  if (!count) RaiseValue(erExpectNumber, count);
  RunRepeat(State(), block, count->AsInteger());
  return nullptr;
}

int32_t RepCount(void*) {
  const int32_t n = State().repeatCounter;
  // Zero means that no counted pass is running. Loop and While raise the counter before the body,
  // so the first pass reads 1.
  if (n == 0) RaiseCode(erWrongPlaceRepc);
  return n;
}

tlogoobject* Loop(void*, tlogoobject* instructions) {
  ThreadState& state = State();
  tCounterScope scope(state);
  state.repeatCounter = 0;
  if (!instructions) RaiseCode(erWhatToDo);
  tBlockLoop loop(LineBlock(instructions));
  do {
    // The counter stays at INT32_MAX instead of overflowing, while the loop itself goes on.
    if (state.repeatCounter < INT32_MAX) ++state.repeatCounter;
    // The block is compiled once, before the loop. Only stopFlag 1 or an exception ends the
    // repetition, and the flag is looked at after the pass, so the body runs at least once.
    loop.RunPass();
  } while (state.stopFlag != 1);
  return nullptr;
}

tlogoobject* While(void*, tlogoobject* condition, tlogoobject* instructions) {
  ThreadState& state = State();
  tCounterScope scope(state);
  state.repeatCounter = 0;
  // Holds the condition's latest value; each pass replaces it and so frees the one before.
  tSlot held;
  for (;;) {
    // Raised before the condition is evaluated, so the condition already sees the number of the
    // pass it decides on.
    if (state.repeatCounter < INT32_MAX) ++state.repeatCounter;
    tlogoobject* v = EvalInstructions(condition);
    held.Set(v);
    if (!Condition(v)) break;
    RunInstructions(instructions);
    if (state.stopFlag == 1) break;
  }
  return nullptr;
}

tlogoobject* For(void*, tlogoobject* name, tlogoobject* range, tlogoobject* instructions) {
  // The body function captures nothing and receives the instructions through its data pointer.
  ForLoop(name, range, [](void* data) { RunValue(static_cast<tlogoobject*>(data)); },
          instructions);
  return nullptr;
}

tlogoobject* ForEach(void*, tlogoobject* name, tlogoobject* data, tlogoobject* instructions) {
  if (!data) RaiseValue(erExpectList, data);
  // The data value itself decides what its elements are, so this primitive does not tell lists
  // from other kinds.
  data->ForEach(name, instructions);
  return nullptr;
}

// ============================================================================================
// Choice.

// if, test, iftrue and iffalse run on the state their entries read (StateEntry).
tlogoobject* IfOn(ThreadState& state, tlogoobject* condition, tlogoobject* instructions) {
  if (Condition(condition)) RunInstructions(state, instructions);
  return nullptr;
}

tlogoobject* If(void*, tlogoobject* condition, tlogoobject* instructions) {
  return IfOn(CurrentThreadState(), condition, instructions);
}

tlogoobject* IfElse(void*, tlogoobject* condition, tlogoobject* first, tlogoobject* second) {
  // Only the chosen branch is looked at. A missing one raises erWhatToDo if it is chosen and goes
  // unnoticed otherwise.
  RunInstructions(Condition(condition) ? first : second);
  return nullptr;
}

tlogoobject* IfElseValue(void*, tlogoobject* condition, tlogoobject* first, tlogoobject* second) {
  return EvalInstructions(Condition(condition) ? first : second);
}

tlogoobject* Run(void*, tlogoobject* instructions) {
  RunInstructions(instructions);
  return nullptr;
}

tlogoobject* RunValueForm(void*, tlogoobject* instructions) {
  return EvalInstructions(instructions);
}

tlogoobject* TestOn(ThreadState& state, tlogoobject* condition) {
  // Kept in the thread state for the iftrue and iffalse that follow; a later test overwrites it.
  state.testFlag = Condition(condition) ? 1 : 0;
  return nullptr;
}

tlogoobject* Test(void*, tlogoobject* condition) { return TestOn(State(), condition); }

[[noreturn, gnu::noinline]] void RaiseNotTested() {
  throw eLogoException::CreateValueWord(erNotExecuted, GetDictNameCode("test"));
}

template <uint8_t kWanted>
tlogoobject* IfTestedOn(ThreadState& state, tlogoobject* instructions) {
  const uint8_t flag = state.testFlag;
  // The value 2 stands for "no test yet"; iftrue and iffalse then raise an error instead of
  // guessing a branch. With 0 or 1, only the primitive whose kWanted is equal runs its
  // instructions.
  if (flag == 2) RaiseNotTested();
  if (flag == kWanted) RunInstructions(state, instructions);
  return nullptr;
}

tlogoobject* IfTrue(void*, tlogoobject* instructions) {
  return IfTestedOn<1>(State(), instructions);
}

tlogoobject* IfFalse(void*, tlogoobject* instructions) {
  return IfTestedOn<0>(State(), instructions);
}

// The chosen action of a case, nil when nothing matched.
tlogoobject* CaseAction(tlogoobject* value, tlogoobject* caseList) {
  tLogoList* list = tLogoList::Cast(caseList);
  if (!list) RaiseValue(erExpectList, caseList);
  // The searchable table is the constant in the first cell of the compiled block, with entries in
  // the shape ToCaseTable builds. A block without such a constant counts as no match.
  tCodeBlock* block = list->Compile(kCompileCaseTable);
  if (!block || block->cellCount < 1 || block->Cells()[0].kind != etConst) return nullptr;
  tLogoList* table = tLogoList::Cast(block->Cells()[0].Value());
  for (tLogoList* c = table; c && c->first; c = c->rest) {
    tLogoList* entry = tLogoList::Cast(c->first);
    if (!entry || !entry->first) continue;
    // An entry without a second item is the default and is taken as soon as it is reached. Entries
    // are tried in order, so the first equal key wins when a key occurs twice.
    if (!entry->rest || !entry->rest->first) return entry->first;
    if (entry->first->Equals(value)) return entry->rest->first;
  }
  return nullptr;
}

tlogoobject* Case(void*, tlogoobject* value, tlogoobject* caseList) {
  tlogoobject* action = CaseAction(value, caseList);
  if (action) {
    // The action belongs to the table. The extra reference keeps it alive should the code it runs
    // drop the case list.
    tRefHolder hold(action);
    RunInstructions(action);
  }
  return nullptr;
}

tlogoobject* CaseValue(void*, tlogoobject* value, tlogoobject* caseList) {
  tlogoobject* action = CaseAction(value, caseList);
  // Without a match the answer is nil, and nothing is evaluated.
  if (!action) return nullptr;
  tRefHolder hold(action);
  return EvalInstructions(action);
}

// ============================================================================================
// Running data as code.

tlogoobject* Apply(void*, tLogoStack& stack, int32_t count, bool wantValue) {
  // The inputs leave the stack here but stay readable through in, so the height noted further down
  // is the one beneath them.
  tPoppedInputs in(stack, count);
  if (count < 2) RaiseCode(erNotEnoughInputs);
  if (count > 2) RaiseCode(erTooManyInputs);
  int32_t& level = State().flowDepths.apply;
  tDepthScope depth(level);
  if (!IsProcForm(in[0])) RaiseValue(erExpectWord, in[0]);
  tLogoList* inputs = tLogoList::Cast(in[1]);
  if (!inputs) RaiseValue(erExpectList, in[1]);
  const std::vector<tlogoobject*> items = Items(inputs);
  // The list's length decides how many inputs a template gets: two items make a procedure with
  // "%1" and "%2".
  const int32_t n = static_cast<int32_t>(items.size());
  tProcInput proc;
  FindOrMake(proc, in[0], "apply", level, n, wantValue);
  CheckInputCount(proc, n);
  const int32_t height = stack.count;
  try {
    for (tlogoobject* item : items) stack.Push(item);
    if (!wantValue) {
      CallAsCommand(proc, n);
      return nullptr;
    }
    proc.desc->RunForValue(n);
    // Does not go through CallForValue, so a procedure that outputs nothing passes nil on and
    // raises no erDidNotReport here. PopDetach hands the result over without a reference the
    // caller would have to release.
    return stack.PopDetach();
  } catch (...) {
    stack.DropTo(height);
    throw;
  }
}

// A list's items, a word's characters, an image's frame sets.
int32_t DataLength(tlogoobject* v) {
  if (v && v->IsList()) return ListCount(tLogoList::Cast(v));
  // A word's length is the number of bytes in its text.
  if (v && v->IsWord()) return static_cast<int32_t>(v->AsText().size());
  if (v && v->IsImage()) return ImageServices().FrameSetCount(v);
  RaiseValue(erExpectList, v);
}

// Lists are read through a cursor that moves on by one cell per call, which avoids counting from
// the front each time. The calls must therefore come in order, once per pass, and no more often
// than the checked length. Words and images use i, which starts at 1.
tlogoobject* Element(tlogoobject* v, int32_t i, std::vector<tLogoList*>& cursors, size_t k) {
  if (v->IsList()) {
    tlogoobject* item = cursors[k]->first;
    cursors[k] = cursors[k]->rest;
    return item;
  }
  if (v->IsImage()) return ImageServices().FrameSetImage(v, i);
  return WordCharAt(v, i);
}

tlogoobject* Map(void*, tLogoStack& stack, int32_t count, bool wantValue) {
  tPoppedInputs in(stack, count);
  if (count < 2) RaiseCode(erNotEnoughInputs);
  int32_t& level = State().flowDepths.map;
  tDepthScope depth(level);
  if (!IsProcForm(in[0])) RaiseValue(erExpectWord, in[0]);
  const size_t dataCount = in.size() - 1;
  // Negative means that no length is known yet. The first data input sets it, and a later one of
  // another length raises erBadStructure before any call is made.
  int32_t length = -1;
  for (size_t k = 1; k < in.size(); ++k) {
    const int32_t len = DataLength(in[k]);
    if (length < 0)
      length = len;
    else if (len != length)
      RaiseValue(erBadStructure, in[k]);
  }
  tProcInput proc;
  FindOrMake(proc, in[0], "map", level, static_cast<int32_t>(dataCount), wantValue);
  CheckInputCount(proc, static_cast<int32_t>(dataCount));
  std::vector<tLogoList*> cursors(dataCount, nullptr);
  for (size_t k = 0; k < dataCount; ++k) cursors[k] = tLogoList::Cast(in[k + 1]);
  tHeld results;
  std::vector<tlogoobject*> values;
  const int32_t height = stack.count;
  try {
    for (int32_t i = 1; i <= length; ++i) {
      // One element of each data input is pushed, in input order. With [%1 + %2], [1 2] and [10
      // 20], the passes push 1 and 10, then 2 and 20, and the answer is [11 22].
      for (size_t k = 0; k < dataCount; ++k) stack.Push(Element(in[k + 1], i, cursors, k));
      if (wantValue) {
        // The result arrives with a reference, which the holder takes over until ListOf has built
        // the answer.
        values.push_back(results.Adopt(CallForValue(proc, static_cast<int32_t>(dataCount))));
      } else {
        CallAsCommand(proc, static_cast<int32_t>(dataCount));
      }
    }
  } catch (...) {
    stack.DropTo(height);
    throw;
  }
  if (!wantValue) return nullptr;
  return ListOf(values);
}

tlogoobject* Filter(void*, tlogoobject* procInput, tlogoobject* data) {
  int32_t& level = State().flowDepths.filter;
  tDepthScope depth(level);
  tLogoList* list = tLogoList::Cast(data);
  if (!list) RaiseValue(erBadStructure, data);
  if (!IsProcForm(procInput)) RaiseValue(erExpectWord, procInput);
  tProcInput proc;
  FindOrMake(proc, procInput, "filter", level, 1, true);
  CheckOneInput(proc);
  std::vector<tlogoobject*> kept;
  tLogoStack& stack = Stack();
  const int32_t height = stack.count;
  try {
    for (tlogoobject* item : Items(list)) {
      tHeld r;
      // The procedure's answer is released after each item. kept needs no references, because the
      // items belong to the input list.
      if (r.Adopt(CallOne(proc, item))->AsBool()) kept.push_back(item);
    }
  } catch (...) {
    stack.DropTo(height);
    throw;
  }
  return ListOf(kept);
}

tlogoobject* Generate(void*, tlogoobject* first, tlogoobject* stepInput, tlogoobject* start) {
  int32_t& level = State().flowDepths.generate;
  tDepthScope depth(level);
  bool counted = false;
  int32_t remaining = 0;
  tProcInput condition;
  // A number asks for that many elements, with a negative one taken as 0. Any other first input is
  // a procedure that is asked before each element whether to go on.
  if (first && first->IsNumber()) {
    counted = true;
    remaining = first->AsInteger();
    if (remaining < 0) remaining = 0;
  } else {
    if (!IsProcForm(first)) RaiseValue(erExpectNumber, first);
    FindOrMake(condition, first, "generate", level, 1, true);
    CheckOneInput(condition);
  }
  tProcInput step;
  // An empty list as the step means no step, so the start value is repeated in every element.
  const bool stepping = !(stepInput && stepInput->IsList() && stepInput->IsEmpty());
  if (stepping) {
    if (!IsProcForm(stepInput)) RaiseValue(erExpectWord, stepInput);
    FindOrMake(step, stepInput, "generate", level, 1, true);
    CheckOneInput(step);
  }
  if (!start) RaiseCode(erWhatToDo);
  tHeld held;
  std::vector<tlogoobject*> elements;
  tSlot v;
  v.Set(start);
  tLogoStack& stack = Stack();
  const int32_t height = stack.count;
  try {
    // The pass limit also ends a condition that never turns false; the elements made so far are
    // then the answer. A larger count is cut to the same limit.
    for (int32_t pass = 0; pass < kGenerateLimit; ++pass) {
      if (counted) {
        if (remaining <= 0) break;
        --remaining;
      } else {
        tHeld c;
        if (!c.Adopt(CallOne(condition, v.get()))->AsBool()) break;
      }
      // The value is added before the step runs. With 3, [% * 2] and 1 the list takes 1, 2 and 4;
      // the step still computes 8 after the last element, which is dropped. In the other form the
      // condition is asked about the start value too, so the answer can be empty.
      elements.push_back(held.Hold(v.get()));
      if (stepping) {
        tlogoobject* next = CallOne(step, v.get());
        // The slot takes its own reference, so the one that came with CallOne is released right
        // after.
        v.Set(next);
        tlogoobject::Release(next);
      }
    }
  } catch (...) {
    stack.DropTo(height);
    throw;
  }
  return ListOf(elements);
}

// ============================================================================================
// Waiting.

tlogoobject* Wait(void*, tlogoobject* count) {
  if (!count) RaiseValue(erExpectNumber, count);
  // Converted before the process is checked, so a bad count is reported even where waiting is
  // impossible.
  const int32_t n = count->AsInteger();
  if (!State().process) RaiseCode(erInternWait0);
  SleepUnlocked(n);
  return nullptr;
}

// How long waituntil sleeps at most between two tests when nobody else runs: what the GUI
// thread changes (keys, the mouse, a connection) and the clock are seen within it.
constexpr int64_t kWaitUntilMs = 10;

tlogoobject* WaitUntil(void*, tlogoobject* condition) {
  for (;;) {
    // Evaluated before any waiting, so a condition that already holds returns at once. The
    // instructions are evaluated anew in every round.
    tRefHolder v(EvalInstructions(condition));
    if (Condition(v.get())) break;
    // Tested again once another process has run: what it tests changes only then.
    WaitForOthersToRun(kWaitUntilMs);
  }
  return nullptr;
}

// ============================================================================================
// Local variables.

void DeclareName(tLogoLocaltab& locals, tlogoobject* name) {
  if (!name || !name->IsWord()) RaiseValue(erExpectWord, name);
  // The variable is declared with no value.
  locals.DeclareLocal(name->NameCode(), nullptr);
}

tlogoobject* Local(void*, tLogoStack& stack, int32_t count) {
  tPoppedInputs in(stack, count);
  tLogoLocaltab& locals = Locals();
  for (size_t i = in.size(); i-- > 0;) {
    tlogoobject* v = in[i];
    if (v && v->IsList()) {
      // A list declares each of its items, and an item that is not a word raises erExpectWord.
      // Names declared before the bad one stay declared.
      for (tlogoobject* item : Items(tLogoList::Cast(v))) DeclareName(locals, item);
    } else {
      DeclareName(locals, v);
    }
  }
  return nullptr;
}

tlogoobject* Let(void*, tLogoStack& stack, int32_t count) {
  tPoppedInputs in(stack, count);
  tLogoLocaltab& locals = Locals();
  for (size_t i = 0; i < in.size(); ++i) {
    tlogoobject* v = in[i];
    // A word takes the next input as its value, and a list carries its own pairs, so both forms
    // can be mixed in one call. Pairs set before an error keep their values.
    if (v && v->IsWord()) {
      if (i + 1 >= in.size()) RaiseCode(erNotEnoughInputs);
      locals.SetOrDeclareLocal(v->NameCode(), in[i + 1]);
      ++i;
    } else if (v && v->IsList()) {
      if (v->IsEmpty()) continue;
      // The list is evaluated first, and names and values are then read from the new list. The
      // holder keeps that list alive while its items are stored.
      tlogoobject* pairs = EvaluateTemplateValues(tLogoList::Cast(v));
      tRefHolder hold(pairs);
      for (tLogoList* c = tLogoList::Cast(pairs); c && c->first;
           c = c->rest ? c->rest->rest : nullptr) {
        // An odd number of items leaves a name without a value, which raises an error once the
        // loop reaches it.
        if (!c->rest || !c->rest->first) RaiseValue(erBadStructure, c);
        if (!c->first->IsWord()) RaiseValue(erExpectWord, c->first);
        locals.SetOrDeclareLocal(c->first->NameCode(), c->rest->first);
      }
    } else {
      RaiseValue(erExpectWord, v);
    }
  }
  return nullptr;
}

void Step(tLogoStack& stack, int32_t count, bool up) {
  tPoppedInputs in(stack, count);
  if (count < 1) RaiseCode(erNotEnoughInputs);
  if (count > 2) RaiseCode(erTooManyInputs);
  if (!in[0] || !in[0]->IsWord()) RaiseValue(erExpectWord, in[0]);
  const tNameCode code = in[0]->NameCode();
  tLogoLocaltab& locals = Locals();
  tlogoobject* current = locals.Thing(code);
  // Make replaces the variable's value, which may be the last owner of the old one; this reference
  // keeps the old value valid until the end.
  tRefHolder keep(current);
  auto* word = dynamic_cast<tLogoWord*>(current);
  tlogoobject* result = nullptr;
  if (count == 1) {
    // Integers add or subtract an integer 1 through the word's own arithmetic. Other numbers are
    // computed as reals, so 2.5 becomes 3.5.
    if (current->IsInteger()) {
      tRefHolder one(NewLogoInt(1));
      result = up ? word->Plus(one.get()) : word->Minus(one.get());
    } else {
      if (!current->IsNumber()) RaiseValue(erExpectNumber, current);
      result = NewLogoReal(current->AsReal() + (up ? 1 : -1));
    }
  } else {
    // The old value has to be a number before its arithmetic is used with the given amount.
    if (!word || !current->IsNumber()) RaiseValue(erExpectNumber, current);
    result = up ? word->Plus(in[1]) : word->Minus(in[1]);
  }
  // Plus, Minus and NewLogoReal give back a value with no owner, so it is held here across Make.
  tRefHolder hold(result);
  locals.Make(code, result, 0);
}

tlogoobject* Inc(void*, tLogoStack& stack, int32_t count) {
  Step(stack, count, true);
  return nullptr;
}

tlogoobject* Dec(void*, tLogoStack& stack, int32_t count) {
  Step(stack, count, false);
  return nullptr;
}

tlogoobject* Ignore(void*, tLogoStack& stack, int32_t count) {
  // Taking the inputs off the stack is the whole effect.
  tPoppedInputs in(stack, count);
  return nullptr;
}

}  // namespace

// ============================================================================================
// The case table.

tlogoobject* ToCaseTable(tLogoList* list) {
  // Turns a case list into entries of a key and its action. [1 [a] 2 3 [b] [c]] becomes [[1 [a]]
  // [2 [b]] [3 [b]] [[c]]], where the last entry has one item and so is the default.
  const std::vector<tlogoobject*> items = Items(list);
  std::vector<tlogoobject*> entries;
  tHeld held;
  size_t i = 0;
  while (i < items.size()) {
    tlogoobject* item = items[i];
    // A list where a key is expected is itself a key, with the next item as its action. As the
    // last item it has no action and becomes the default.
    if (item->IsList()) {
      tlogoobject* entry;
      if (i + 1 < items.size()) {
        entry = ListOf({item, items[i + 1]});
        i += 2;
      } else {
        entry = ListOf({item});
        i += 1;
      }
      entries.push_back(held.Hold(entry));
      continue;
    }
    // Several plain keys in a row share the list that follows them. j finds that list, each key
    // gets an entry of its own with it, and the scan goes on behind it.
    size_t j = i;
    while (j < items.size() && !items[j]->IsList()) ++j;
    // Keys at the end with no action list after them raise an error naming the whole case list.
    if (j >= items.size()) RaiseValue(erBadStructure, list);
    for (size_t k = i; k < j; ++k) {
      entries.push_back(held.Hold(ListOf({items[k], items[j]})));
    }
    i = j + 1;
  }
  // A new list even when empty: the case list must not hold its own block.
  return ListOf(entries);
}

namespace {

// Place in the world's registration order, key, shape; the routines run on the world.
const tPrimEntry kFlowPrims[] = {
    {93, "repeat", Flow<Fixed<&Repeat>, kFlowRepeat>},
    {94, "repcount", Fixed<&RepCount>},
    {95, "ignore", Varying<&Ignore, 1>},
    {115, "if", Flow<FixedWithState<&If, &IfOn>, kFlowIf>, etIfFun},
    {116, "ifelse", Flow<FixedWithValue<&IfElse, &IfElseValue>, kFlowIfElse>, etIfFun},
    {117, "run", FixedWithValue<&Run, &RunValueForm>},
    {118, "apply", VaryingWantValue<&Apply, 2>},
    {119, "map", VaryingWantValue<&Map, 2>},
    {120, "filter", Fixed<&Filter>},
    {121, "generate", Fixed<&Generate>},
    {122, "while", Flow<Fixed<&While>, kFlowWhile>},
    {123, "loop", Fixed<&Loop>},
    {124, "for", Flow<Fixed<&For>, kFlowFor>},
    {125, "foreach", Fixed<&ForEach>},
    {126, "waituntil", Fixed<&WaitUntil>},
    {127, "test", FixedWithState<&Test, &TestOn>, etIfFun},
    {128, "iftrue", FixedWithState<&IfTrue, &IfTestedOn<1>>, etIfFun},
    {129, "iffalse", FixedWithState<&IfFalse, &IfTestedOn<0>>, etIfFun},
    {130, "case", FixedWithValue<&Case, &CaseValue>},
    {131, "local", Varying<&Local, 1>},
    {132, "let", Varying<&Let, 2>, etIfFun},
    {133, "inc", Varying<&Inc, 1>},
    {134, "dec", Varying<&Dec, 1>},
    {140, "wait", Fixed<&Wait>},
};

}  // namespace

void RegisterFlowPrimitives(tPrimRegistrar& registrar) { registrar.Add(kFlowPrims); }
