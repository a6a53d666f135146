// The errors the evaluator raises itself, and the names of the calls they take.
#include <cstring>

#include "core/eval/EvalInternal.h"
#include "core/eval/UnknownNames.h"

namespace eval {

[[noreturn, gnu::noinline]] void RaiseNativeStackOverflow() { RaiseCode(erStackOverflow); }

// --- error mapping around every call ---

[[noreturn]] void RaiseDidNotReport(tProcDesc* d) {
  throw eLogoException::CreateValueWord(erDidNotReport, d->code);
}

// --- errors that name what the walk has at hand ---

// A cell where a value or an instruction should begin: the token is named (a ")" or an
// operator); the end of the instructions has none. Without a token a learner can see, the
// general message.
[[noreturn, gnu::noinline]] void RaiseOutOfPlace(const CodeCell* pc, bool statement) {
  if (pc->kind == etEnd) throw eLogoException::CreateVariant(erWrongSequence, "end", nullptr);
  const bool op = pc->kind == etAddOp || pc->kind == etMulOp || pc->kind == etRelOp;
  if (!op && pc->kind != etRpar) RaiseCode(erWrongSequence);
  eLogoException e =
      eLogoException::CreateVariant(erWrongSequence, statement ? "statement" : "value",
                                    op ? nullptr : static_cast<tlogoobject*>(NewLogoString(")")));
  if (op) e.word = pc->Code();
  throw e;
}

// An input that could not begin names the call it belonged to: the innermost call, since an
// outer one finds the procedure named already.
[[gnu::noinline]] void NameInputOwner(eLogoException& e, tNameCode code) {
  if (!e.procName.empty() || !e.variant || e.expanded) return;
  const char* next = std::strcmp(e.variant, "value") == 0 ? "input"
                     : std::strcmp(e.variant, "end") == 0 ? "endInput"
                                                          : nullptr;
  if (!next) return;
  e.message = ErrorVariantText(erWrongSequence, next);
  e.variant = next;
  e.procName = GetCodeName(code);
}

// A call in command position left a value: it is named with the call that output it.
[[noreturn, gnu::noinline]] void RaiseUnusedOutput(tlogoobject* value, tProcDesc* d) {
  eLogoException e = eLogoException::CreateVariant(erWhatToDo, "output", value);
  e.procName = GetCodeName(d->code);
  throw e;
}

// The output carrier reached a value call: its value is dropped.
[[noreturn]] void OutputInValueCall(eOutputException* carrier, tProcDesc* d) {
  tlogoobject::Release(TakeOutputValue(carrier));
  RaiseDidNotReport(d);
}

[[noreturn, gnu::noinline]] void RaiseNotEnoughInputs(tProcDesc* d) {
  throw eLogoException::CreateProcWord(erNotEnoughInputs, d->code);
}

// An error while an input of the call to d was read: the call is named as its owner. at: the
// cell the reading came to, when known.
[[gnu::noinline]] void NameInputError(eLogoException& e, tProcDesc* d, const CodeCell* at) {
  if (e.code == erDidNotReport)
    e.SetErrorWord(d->code);
  else if (e.code == erWrongSequence)
    NameInputOwner(e, d->code);
  else if (e.code == erDoNotKnowHowTo)
    ExplainMissingQuote(e, d, at);
}

[[gnu::noinline]] void CallDidNotReport(ThreadState& state, tProcDesc* d) {
  if (state.tailDescriptor) AbandonTailCall(state);
  state.stopFlag = 0;
  RaiseDidNotReport(d);
}

}  // namespace eval
