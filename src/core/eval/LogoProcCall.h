// The call of a user procedure, for the two places that make it: the descriptor's entries
// (LogoProc.cpp) and the evaluator, which runs the body's block inline.
#pragma once
#include "core/eval/CodeBlock.h"
#include "core/eval/LogoProc.h"
#include "core/eval/LogoStack.h"
#include "core/processes/ThreadState.h"
#include "core/tables/Locals.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"

template <bool kTail, bool kPlanned, class RunBody>
inline void tLogoProcDesc::CallWith(ThreadState& state, int32_t count, int32_t level,
                                    RunBody&& runBody) {
  tLogoStack* const stackAt = state.valueStack;
  tLogoLocaltab* const localsAt = state.locals;
  // A plan runs on a filled state, and calls a procedure of fixed inputs with their count.
  if constexpr (!kPlanned)
    if (!stackAt || !localsAt) [[unlikely]]
      RaiseCode(erUnexpected);
  tLogoStack& stack = *stackAt;
  tLogoLocaltab& locals = *localsAt;
  // Checks the count before binding: on failure the inputs stay for the caller's clean-up.
  if (!kPlanned && (varpar || count != paramcount)) [[unlikely]]
    BindFrame(state, count, kTail);
  else if constexpr (kTail)
    locals.RebindCallFrame(state, stack, params.data(), count);
  else
    locals.PushCallFrame(stack, params.data(), count);
  const int32_t height = stack.count;

  const tKeptState kept{state.procLevel, state.bodyNesting, state.testFlag};
  state.procLevel = level;
  // The body's own block counts itself (as RunCode would count it).
  state.bodyNesting = fromcode + 1;
  fromcode = 0;
  ++runcount;

  bool tailPending = false;
  try {
    runBody(state, RunBlock());
    if (!state.stopFlag) {
      stack.Push(nullptr);
    } else if (state.tailDescriptor) {
      // The chain runs where the first procedure was called, in this still open frame.
      if (!kTail) state.savedTestFlag = kept.test;
      tailPending = true;
    } else {
      // What the body left above its inputs (a control primitive's own inputs under an
      // output inside its list) goes first.
      while (stack.count > height) {
        auto* left = static_cast<tlogoobject*>(stack.items[--stack.count]);
        ReleaseOnThread(left, state);
      }
      state.stopFlag = 0;
      // The slot's reference becomes the stack's.
      stack.PushTaken(state.outputSlot);
      state.outputSlot = nullptr;
    }
  } catch (...) {
    try {
      CaughtInBody(state, stack, height);
    } catch (...) {
      LeaveBody(state, locals, kept, kTail, tailPending);
      throw;
    }
    // The output carrier's value is on the stack: the call ends normally.
    LeaveBody(state, locals, kept, kTail, false);
    return;
  }
  --runcount;
  state.procLevel = kept.procLevel;
  state.bodyNesting = kept.nesting;
  if (!tailPending) [[likely]] {
    if (!kTail) locals.PopCallFrame(state);
    state.testFlag = kept.test;
  }
}

