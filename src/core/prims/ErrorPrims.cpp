/*
 * Puts catch, throw, error and throwerror on top of C++ exceptions and the calling thread's state.
 * LogoCatch keeps its lowered tag on the thread's catchTags while its instructions run, and
 * LogoThrow searches those tags before it throws, so a throw with no catch becomes a Logo error at
 * the point of the throw. The tag decides what a catch stops: errors, a throw to the top level, or
 * a throw with a matching tag. An error stopped by the error tag goes into the thread's error
 * record, which LogoError turns into a list and then clears.
 */
#include "core/prims/ErrorPrims.h"

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/eval/Evaluator.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/processes/ThreadState.h"
#include "core/tables/Descriptors.h"
#include "core/tables/NameTables.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"

namespace {

// An empty dictionary word matches no tag, not even an empty one.
bool IsSpecialTag(const std::string& loweredTag, const std::string& dictWord) {
  return !dictWord.empty() && loweredTag == LowerLogoText(dictWord);
}

// Pops the catch's tag on every way out.
class tCatchTagScope {
 public:
  tCatchTagScope(ThreadState& state, const std::string& tag) : state_(state) {
    state_.catchTags.push_back(tag);
  }
  ~tCatchTagScope() {
    // This runs during unwinding too, and pop_back on an empty vector would be undefined.
    if (!state_.catchTags.empty()) state_.catchTags.pop_back();
  }
  tCatchTagScope(const tCatchTagScope&) = delete;
  tCatchTagScope& operator=(const tCatchTagScope&) = delete;

 private:
  ThreadState& state_;
};

tlogoobject* TextOrEmptyList(const std::string& text) {
  if (text.empty()) return SharedEmptyList();
  return NewLogoString(text);
}

}  // namespace

std::string CatchTagText(tlogoobject* tag) {
  if (!tag) RaiseValue(erExpectWord, nullptr);
  return LowerLogoText(tag->AsText());
}

bool IsErrorTag(const std::string& loweredTag) {
  return IsSpecialTag(loweredTag, Names().errorWord);
}

bool IsTopLevelTag(const std::string& loweredTag) {
  return IsSpecialTag(loweredTag, Names().topLevelWord);
}

void RecordCaughtError(ThreadState& state, eLogoException& e) {
  e.ExpandMessage();
  state.errorRecorded = 1;
  state.errorCode = e.code;
  state.errorMessage = e.MessageWithSeparator(std::string(1, gLineBreakChar));
  state.errorExtra.clear();
  state.errorLine = 0;
  state.errorProcName = e.procName;
  SetRef(state.errorValue, e.value);
  state.errorWord = e.word;
}

// A plain C++ exception has no Logo code, procedure, value or word, so those fields are reset;
// otherwise LogoError would mix this message with the details of an earlier error.
void RecordCaughtError(ThreadState& state, const std::exception& e) {
  state.errorRecorded = 1;
  state.errorCode = 0;
  state.errorMessage = e.what();
  state.errorExtra.clear();
  state.errorLine = 0;
  state.errorProcName.clear();
  SetRef(state.errorValue, static_cast<tlogoobject*>(nullptr));
  state.errorWord = 0;
}

tlogoobject* LogoCatch(void*, tlogoobject* tag, tlogoobject* instructions) {
  ThreadState& state = CurrentThreadState();
  if (!state.valueStack) RaiseCode(erUnexpected);
  const std::string text = CatchTagText(tag);
  tLogoStack& stack = *state.valueStack;
  // The height is taken before the instructions run, so that values they leave behind when an
  // exception cuts them short can be dropped.
  const int32_t height = stack.count;
  tCatchTagScope scope(state, text);

  if (IsErrorTag(text)) {
    try {
      // Handlers are tried in order, so the three that rethrow must stand before the one for
      // std::exception, which would take whichever of them derive from it and record a throw, a
      // stop or an output as an error.
      RunValue(instructions);
    } catch (const ethrow&) {
      throw;
    } catch (const eTerminateException&) {
      throw;
    } catch (const eOutputException&) {
      throw;
    } catch (eLogoException& e) {
      RecordCaughtError(state, e);
      stack.DropTo(height);
    } catch (const std::exception& e) {
      // Only the exception hierarchy: anything else (a thread's forced unwinding among them)
      // passes on untouched.
      RecordCaughtError(state, e);
      stack.DropTo(height);
    }
  } else if (IsTopLevelTag(text)) {
    try {
      RunValue(instructions);
    } catch (const eTerminateException& e) {
      // Kind 1 is what LogoThrow raises for the top-level tag; other kinds of termination go on
      // outward.
      if (e.kind != 1) throw;
      stack.DropTo(height);
    }
  } else {
    try {
      RunValue(instructions);
    } catch (const ethrow& e) {
      // The same comparison throw used to find this tag among the enclosing ones, so a throw
      // it let through is never left without its catch.
      if (gCompareNames(e.tag, text) != 0) throw;
      stack.DropTo(height);
    }
  }
  return nullptr;
}

tlogoobject* LogoThrow(void*, tlogoobject* tag) {
  const std::string text = CatchTagText(tag);
  // Tested before the search, because a throw to the top level needs no enclosing catch.
  if (IsTopLevelTag(text)) throw eTerminateException(1);
  const ThreadState& state = CurrentThreadState();
  bool found = false;
  for (const std::string& t : state.catchTags)
    if (gCompareNames(t, text) == 0) {
      found = true;
      break;
    }
  if (!found) throw eLogoException::CreateValueText(erNoCatch, text);
  throw ethrow(text);
}

tlogoobject* LogoError(void*) {
  ThreadState& state = CurrentThreadState();
  if (!state.errorRecorded) return SharedEmptyList();
  state.errorRecorded = 0;

  std::string message = state.errorMessage;
  for (char& c : message)
    if (c == gLineBreakChar) c = '\r';

  tlogoobject* last;
  if (state.errorValue)
    last = state.errorValue;
  else if (state.errorWord)
    last = NewLogoString(GetCodeName(state.errorWord));
  else
    last = SharedEmptyList();

  tlogoobject* items[6] = {NewLogoInt(state.errorCode),          NewLogoString(message),
                           TextOrEmptyList(state.errorExtra),    NewLogoInt(state.errorLine),
                           TextOrEmptyList(state.errorProcName), last};
  tLogoList* list = nullptr;
  // Built from the back, as a cell takes the list that follows it: items[5] goes in first and
  // items[0] ends up in front.
  for (int i = 5; i >= 0; --i) list = tLogoList::CreateCell(items[i], list);
  // The list holds the value now.
  tlogoobject::Release(state.errorValue);
  state.errorValue = nullptr;
  return list;
}

tlogoobject* LogoThrowError(void*, tlogoobject* message, tlogoobject* value) {
  throw eLogoException::CreateMessage(message ? message->DisplayText(false) : std::string(), value);
}

namespace {

const tPrimEntry kErrorPrims[] = {
    {298, "catch", Fixed<&LogoCatch>},
    {299, "throw", Fixed<&LogoThrow>},
    {300, "error", Fixed<&LogoError>},
    {301, "throwerror", Fixed<&LogoThrowError>},
};

}  // namespace

void RegisterErrorPrimitives(tPrimRegistrar& registrar) { registrar.Add(kErrorPrims); }
