// The evaluator: runs compiled code blocks on the thread that holds the interpreter lock.
//
// A small recursive-descent parser walks the cached block with one cursor, resolves every call
// cell by name code through the current object, reads the inputs the descriptor asks for onto
// the thread's value stack and calls one of the descriptor's entries. Output and stop travel
// as the thread's stop flag; a user procedure called as the last statement of a body becomes a
// pending tail call that runs in a loop instead of nesting.
#pragma once
#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

#include "core/eval/CodeBlock.h"
#include "core/support/LogoTypes.h"

class tlogoobject;
class tProcDesc;
struct ThreadState;

// At most this many blocks may already be active when a block starts: 10001 in all.
inline constexpr uint32_t kMaxBlockDepth = 10000;

// --- the yield point at the start of every block ---

// Non-zero while some other process waits for the interpreter lock, or a process must pause
// or stop; the process unit sets and clears it. Read once per block start.
extern std::atomic<uint32_t> gYieldRequest;
// The slow path, in the process unit: on a process thread that holds the lock once, hands the
// lock over to a waiter, waits while paused, raises eTerminateException when stopped; elsewhere
// nothing.
void YieldAtBlockStart();

inline void YieldCheck() {
  if (gYieldRequest.load(std::memory_order_acquire) != 0) [[unlikely]]
    YieldAtBlockStart();
}

// --- entry points (only on the thread that holds the interpreter lock) ---

// Runs the block's statements until etEnd or until the stop flag is set. When every statement
// was a command that returned normally, the value stack is as it was.
void RunCode(tCodeBlock* block);
// The same for a caller that holds the thread's state already.
void RunCode(ThreadState& state, tCodeBlock* block);
// Evaluates one expression; the value is taken off the stack with PopDetach, so the caller gets
// it without a reference of its own.
tlogoobject* EvalCode(tCodeBlock* block);
// Reads, compiles (mode 0) and runs a text; afterwards, also after a failure, the text value
// is released and the value stack cut back to its height at entry.
void RunText(const std::string& text);
// The block of a procedure body for its call (LogoProcCall.h): a block start as RunCode's
// (yield point, depth limit, native stack), the body nesting set by the call already.
void RunBodyBlock(ThreadState& state, tCodeBlock* block);
// Runs a value (list or word) as one instruction line: RunCode of its mode-0 block.
void RunValue(tlogoobject* instructions);

// One block run pass after pass by a loop primitive, as RunCode would run it each time: the
// block is entered once for the whole loop (depth, body nesting, its run count; it stays
// valid even if its value drops it meanwhile), and every pass begins at a yield point.
class tBlockLoop {
 public:
  // Raises as RunCode does when the block cannot be entered; nil raises erWhatToDo.
  explicit tBlockLoop(tCodeBlock* block);
  ~tBlockLoop();
  tBlockLoop(const tBlockLoop&) = delete;
  tBlockLoop& operator=(const tBlockLoop&) = delete;
  // Runs the statements once, until etEnd or until the stop flag is set.
  void RunPass();

 private:
  ThreadState& state_;
  tCodeBlock* block_;
};

// The passes of repeat: the repeat counter (put back on every way out) counts from 1 to n, the
// block runs once a pass as tBlockLoop runs it, and the stop flag ends the loop early. A count
// below 1 or no block runs nothing.
void RunRepeat(ThreadState& state, tCodeBlock* block, int32_t n);
// A condition's truth: a boolean's value, another word's reading as a boolean (erNotBool
// when it is none), erNotBool for nil.
bool ConditionTruth(tlogoobject* v);

// Runs the pending tail calls of the thread, then closes the locals frame the tail-calling
// procedure left open and restores the test flag from its saved copy (also on failure).
void RunTailCalls(ThreadState& state);

// The loop of foreach and for. LoopBegin saves the repeat counter, declares the name local
// without a value (opening a frame outside every procedure) and sets the counter to 0;
// LoopStep raises the counter, binds the name to the value and runs the instructions (compile
// mode 0), answering false when the stop flag is set afterwards; LoopEnd ends the local and
// restores the counter, and must also run when an error leaves the loop.
void LoopBegin(tNameCode name);
bool LoopStep(tlogoobject* value, tlogoobject* instructions);
void LoopEnd();
// A pass of a loop's instructions.
using tLoopPass = void (*)(void* data);
// LoopStep with the pass run by pass(data) (the evaluator's own planned lists).
bool LoopStepWith(tlogoobject* value, tLoopPass pass, void* data);

// The loop of for: the name (a word) counts through the range, a list of start, end and
// optional step (numbers; without a step 1 or -1 by the direction, never 0), as reals, from the
// start while it has not passed the end; each value is a pass of LoopStepWith, the name local
// to the loop. A pass changes its number in place only while the loop alone holds it.
void ForLoop(tlogoobject* name, tlogoobject* range, tLoopPass pass, void* data);
// Whether nothing but the innermost loop's binding and the caller's one reference holds the
// value, so the caller may change it in place for the next pass.
bool LoopValueHeldOnlyByLoop(tlogoobject* value);

// Division faults that native code signals without a Logo error of its own: the call path
// raises them again as erDiv0 (32) and erReal (44) naming the procedure called.
class eDivideByZero : public std::exception {
 public:
  const char* what() const noexcept override { return "division by zero"; }
};
class eRealFault : public std::exception {
 public:
  const char* what() const noexcept override { return "floating-point fault"; }
};
