// A plan's literal lists (kBlock), planned where their flow call stands: if, ifelse, repeat,
// while and for, and the statements that leave (output, stop), make with a quoted name, and
// the routines of the common shapes of if and output.
#include "core/eval/EvalPlanRun.h"

namespace eval {

// --- literal lists planned where their flow call stands (kBlock) ---

namespace {

// The statements of a planned list, its block entered as RunCodeIn enters it; an error takes the
// position of the list's cell it happened at. Answers whether the stop flag is set.
[[gnu::always_inline]] inline bool RunListChain(tPlanRun& r, const tPlanNode& b) {
  CodeCell* pc = b.block->Cells();
  tPlanRun sub{r.state, r.plan, pc, r.verified, false};
  bool stopped;
  try {
    stopped = RunChain(sub, b.child);
  } catch (eLogoException& e) {
    e.AddPosition(b.block->PositionOf(pc));
    throw;
  }
  r.verified = sub.verified;
  return stopped;
}

// A planned list's block entered as RunCode enters a block: the yield point (kYield), the depth
// limit, the depth and (kStatements) the body nesting. The plan holds a use of the block, and
// planned lists nest only as deep as their plan, so neither the block's use nor the native
// stack needs a check here (every call checks it).
template <bool kStatements, bool kYield = true>
[[gnu::always_inline]] inline void EnterPlannedList(ThreadState& state) {
  if constexpr (kYield) YieldCheck();
  if (state.depth > kMaxBlockDepth) [[unlikely]]
    RaiseCode(erStackOverflow);
  ++state.depth;
  if constexpr (kStatements) ++state.bodyNesting;
}

template <bool kStatements>
struct tPlannedListGuard {
  ThreadState& state;
  ~tPlannedListGuard() {
    --state.depth;
    if constexpr (kStatements) --state.bodyNesting;
  }
};

[[gnu::always_inline]] inline bool RunListBlock(tPlanRun& r, const tPlanNode& b) {
  ThreadState& state = r.state;
  EnterPlannedList<true>(state);
  tPlannedListGuard<true> guard{state};
  return RunListChain(r, b);
}

// What a flow statement answers once its list ran: a tail call the list left runs now.
[[gnu::always_inline]] inline bool FlowStopped(ThreadState& state) {
  if (state.stopFlag) [[unlikely]] {
    if (state.tailDescriptor) RunTailCalls(state);
    if (state.stopFlag) return true;
  }
  return false;
}

[[gnu::always_inline]] inline bool LeaveAtOnce(tPlanRun& r, const tPlanNode& list) {
  ThreadState& state = r.state;
  const tPlanNode& leave = r.Node(list.child);
  tlogoobject* value = nullptr;
  if (leave.count) {
    value = PlanOperandAtHand(r, r.Node(leave.child).cell);
    if (!value) [[unlikely]]
      return false;
  }
  if (gYieldRequest.load(std::memory_order_acquire) != 0 || state.depth > kMaxBlockDepth ||
      !PlanChecked(r) || state.tailDescriptor) [[unlikely]]
    return false;
  if (leave.shape.controlkind == kControlOutput)
    OutputAtHand(state, value);
  else
    state.stopFlag = 1;
  return true;
}

// The chosen planned list of if or ifelse, inside the call's error mapping.
[[gnu::noinline]] bool RunChosenPlanned(tPlanRun& r, const tPlanNode& b, tProcDesc* d) {
  if (b.opKind == kListLeavesAtOnce && LeaveAtOnce(r, b)) return true;
  Mapped<false>(d, [&] { RunListBlock(r, b); });
  return FlowStopped(r.state);
}

// The passes of a planned repeat list, as RunRepeat runs them: the count read as the routine
// reads it, the block entered once, a yield point at every pass, the counter put back.
[[gnu::noinline]] bool RunRepeatPlanned(tPlanRun& r, const tPlanNode& b, tProcDesc* d) {
  ThreadState& state = r.state;
  Mapped<false>(d, [&] {
    tTakenInput count(state);
    const int32_t n = count.get()->AsInteger();
    const int32_t kept = state.repeatCounter;
    try {
      if (n >= 1) {
        EnterPlannedList<true, false>(state);  // every pass yields
        tPlannedListGuard<true> guard{state};
        for (int32_t i = 1; i <= n; ++i) {
          state.repeatCounter = i;
          YieldCheck();
          RunListChain(r, b);
          if (state.stopFlag == 1) break;
        }
      }
    } catch (...) {
      state.repeatCounter = kept;
      throw;
    }
    state.repeatCounter = kept;
  });
  return FlowStopped(state);
}

// ifelse with both lists planned, the condition read: the chosen list's statements.
[[gnu::noinline]] bool RunIfElsePlanned(tPlanRun& r, const tPlanNode& first, tProcDesc* d,
                                        int truth) {
  ThreadState& state = r.state;
  Mapped<false>(d, [&] {
    const bool chosen = FlowCondition(state, truth);
    RunListBlock(r, chosen ? first : r.Node(first.next));
  });
  return FlowStopped(state);
}

// A planned value list's one expression, its block entered as EvalCode enters it: the value is
// pushed.
void PushPlannedValue(tPlanRun& r, const tPlanNode& b) {
  ThreadState& state = r.state;
  EnterPlannedList<false>(state);
  tPlannedListGuard<false> guard{state};
  CodeCell* pc = b.block->Cells();
  tPlanRun sub{state, r.plan, pc, r.verified, false};
  try {
    Push(sub, sub.Node(b.child));
    // Left on the walk, the expression may end elsewhere: what EvalCode does there.
    if (sub.diverged && pc->kind != etEnd) [[unlikely]] {
      EvalComparison(state, pc);
      state.valueStack->PopNil();
    }
  } catch (eLogoException& e) {
    e.AddPosition(b.block->PositionOf(pc));
    throw;
  }
  r.verified = sub.verified;
}

// The repeat counter put back on every way out.
struct tKeptCounter {
  ThreadState& state;
  int32_t kept;
  explicit tKeptCounter(ThreadState& s) : state(s), kept(s.repeatCounter) {}
  ~tKeptCounter() { state.repeatCounter = kept; }
  tKeptCounter(const tKeptCounter&) = delete;
  tKeptCounter& operator=(const tKeptCounter&) = delete;
};

// while with both lists planned, as its routine runs them: a pass counted, the condition's
// value read (and held until the next), the body run while it is true and nothing stopped.
[[gnu::noinline]] bool RunWhilePlanned(tPlanRun& r, const tPlanNode& condition, tProcDesc* d) {
  ThreadState& state = r.state;
  const tPlanNode& body = r.Node(condition.next);
  Mapped<false>(d, [&] {
    tKeptCounter counter(state);
    state.repeatCounter = 0;
    tHeldValue held;
    for (;;) {
      if (state.repeatCounter < INT32_MAX) ++state.repeatCounter;
      PushPlannedValue(r, condition);
      tlogoobject* const v = state.valueStack->PopTake();
      tlogoobject::Release(held.v);
      held.v = v;
      if (!ConditionTruth(v)) break;
      RunListBlock(r, body);
      if (state.stopFlag == 1) break;
    }
  });
  return FlowStopped(state);
}

// for with its instructions planned, its name and range on the stack: ForLoop with a pass of
// the planned list.
[[gnu::noinline]] bool RunForPlanned(tPlanRun& r, const tPlanNode& body, tProcDesc* d) {
  ThreadState& state = r.state;
  Mapped<false>(d, [&] {
    tTakenInput range(state);
    tTakenInput name(state);
    struct tPass {
      tPlanRun& r;
      const tPlanNode& body;
    } pass{r, body};
    ForLoop(
        name.get(), range.get(),
        [](void* data) {
          auto& p = *static_cast<tPass*>(data);
          RunListBlock(p.r, p.body);
        },
        &pass);
  });
  return FlowStopped(state);
}

// ifelse in value position with both lists planned: the chosen list's one expression, its block
// entered as EvalCode enters it; the value stays on the stack.
[[gnu::noinline]] void IfElseValuePlanned(tPlanRun& r, const tPlanNode& n,
                                          const CallTarget& target, int truth) {
  ThreadState& state = r.state;
  tProcDesc* const d = target.descriptor;
  r.pc += 2;
  state.callLevel = target.level;
  Mapped<true>(d, [&] {
    const tPlanNode& first = r.Node(n.list);
    PushPlannedValue(r, FlowCondition(state, truth) ? first : r.Node(first.next));
  });
  if (state.tailDescriptor) [[unlikely]] {
    AbandonTailCall(state);
    RaiseDidNotReport(d);
  }
}

}  // namespace

void PushIfElseValue(tPlanRun& r, const tPlanNode& n) {
  CallTarget target;
  if (!PlannedTarget(r, n, target)) [[unlikely]] {
    ValueCallAgain(r, n, target);
    return;
  }
  const int truth = PlanFirstInput(r, n, target.descriptor);
  r.verified = false;
  if (n.list && !r.diverged) [[likely]] {
    IfElseValuePlanned(r, n, target, truth);
    return;
  }
  FlowValueAfterFirst(r.state, r.pc, target, truth);
}

namespace {

// output and stop, as StopStatement carries them out: the stop flag is set, output's value
// waits in the slot (the stack's reference becomes the slot's).
bool RunStop(tPlanRun& r, const tPlanNode& n) {
  CallTarget target;
  if (!PlannedTarget(r, n, target)) [[unlikely]]
    return StatementAgain(r, target);
  ThreadState& state = r.state;
  if (n.count > 0) {
    // output's one input, as PlanInputs reads it.
    try {
      Push(r, r.Node(n.child));
    } catch (eLogoException& e) {
      NameInputError(e, target.descriptor);
      throw;
    }
    if (r.diverged) [[unlikely]]
      ReadFixedInputs(state, r.pc, target.descriptor, 1);
  }
  if (n.shape.controlkind == kControlOutput) {
    tlogoobject* const value = n.count > 0 ? state.valueStack->PopKeep() : nullptr;
    tlogoobject* const old = state.outputSlot;
    state.outputSlot = value;
    tlogoobject::Release(old);
  } else if (n.count > 0) {
    state.valueStack->DropN(n.count);
  }
  state.stopFlag = 1;
  return true;
}

}  // namespace

// if with a literal list, as FlowAfterFirst carries it out.
bool RunIf(tPlanRun& r, const tPlanNode& n) {
  CallTarget target;
  if (!PlannedTarget(r, n, target)) [[unlikely]]
    return StatementAgain(r, target);
  ThreadState& state = r.state;
  int truth = PlanFirstInput(r, n, target.descriptor);
  r.verified = false;
  // An input read on the walk may end elsewhere than the plan has it.
  if (r.diverged) [[unlikely]]
    return FlowAfterFirst(state, r.pc, target, truth);
  ++r.pc;
  state.callLevel = target.level;
  if (truth < 0) Mapped<false>(target.descriptor, [&] { truth = FlowCondition(state, truth); });
  if (!truth) return false;
  if (n.list) [[likely]]
    return RunChosenPlanned(r, r.Node(n.list), target.descriptor);
  return RunChosenList(state, target.descriptor, static_cast<tLogoList*>(r.pc[-1].Value()));
}

// ifelse and repeat with literal lists.
bool RunFlow(tPlanRun& r, const tPlanNode& n) {
  CallTarget target;
  if (!PlannedTarget(r, n, target)) [[unlikely]]
    return StatementAgain(r, target);
  const int truth = PlanFirstInput(r, n, target.descriptor);
  r.verified = false;
  if (n.list && !r.diverged) [[likely]] {
    tProcDesc* const d = target.descriptor;
    r.pc = n.end;
    r.state.callLevel = target.level;
    if (n.shape.flowKind == kFlowRepeat) return RunRepeatPlanned(r, r.Node(n.list), d);
    return RunIfElsePlanned(r, r.Node(n.list), d, truth);
  }
  return FlowAfterFirst(r.state, r.pc, target, truth);
}

// while with both lists planned.
bool RunWhile(tPlanRun& r, const tPlanNode& n) {
  CallTarget target;
  if (!PlannedTarget(r, n, target)) [[unlikely]]
    return StatementAgain(r, target);
  r.pc = n.end;
  r.state.callLevel = target.level;
  return RunWhilePlanned(r, r.Node(n.list), target.descriptor);
}

// for with its instructions planned: its name and range read as PlanInputs reads them.
bool RunFor(tPlanRun& r, const tPlanNode& n) {
  CallTarget target;
  if (!PlannedTarget(r, n, target)) [[unlikely]]
    return StatementAgain(r, target);
  ThreadState& state = r.state;
  tProcDesc* const d = target.descriptor;
  try {
    int32_t read = 0;
    for (int32_t i = n.child; i; i = r.Node(i).next) {
      Push(r, r.Node(i));
      ++read;
      if (r.diverged) [[unlikely]] {
        ReadFixedInputs(state, r.pc, d, read);
        return CallAsStatementOutOfLine(state, target, d->defpar, r.pc);
      }
    }
  } catch (eLogoException& e) {
    NameInputError(e, d);
    throw;
  }
  r.verified = false;
  r.pc = n.end;
  state.callLevel = target.level;
  return RunForPlanned(r, r.Node(n.list), d);
}

namespace {

// make with a quoted name.
bool RunMake(tPlanRun& r, const tPlanNode& n) {
  CallTarget target;
  if (!PlannedTarget(r, n, target)) [[unlikely]]
    return StatementAgain(r, target);
  const tPlanNode& value = r.Node(n.child);
  try {
    Push(r, value);
  } catch (eLogoException& e) {
    NameInputError(e, target.descriptor);
    throw;
  }
  if (!r.diverged) r.pc = n.end;
  r.verified = false;
  return MakeAfterValue(r.state, r.pc, target, n.cell + 1);
}

// --- routines of the common shapes ---
//
// BindPlan picks these for the shapes they know. Each takes its short way while the plan holds
// and its operands are what the shape needs; otherwise it hands the node to the general
// routine before it has changed anything (a variable read again reads the same).

// The truth of a planned comparison kOp of two integers, read as the general path reads it
// (kAtHand: without raising, as the not shortcut reads); -1 when they are not two integers.
template <uint8_t kOp, tPlanOp kA, tPlanOp kB, bool kAtHand>
[[gnu::always_inline]] inline int ComparisonTruth(tPlanRun& r, const tPlanNode& c) {
  tlogoobject* a;
  tlogoobject* b;
  if constexpr (kAtHand) {
    a = PlanOperandAtHand(r, c.cell);
    b = PlanOperandAtHand(r, c.cell + 2);
    if (!a || !b) return -1;
  } else {
    a = LeafValue<kA>(r, c.cell);
    b = LeafValue<kB>(r, c.cell + 2);
  }
  if (a->valueKind != vkInt || b->valueKind != vkInt) [[unlikely]]
    return -1;
  return IntegerComparison(kOp, static_cast<tLogoInt*>(a)->value,
                           static_cast<tLogoInt*>(b)->value)
             ? 1
             : 0;
}

// if whose condition compares two constants or variables (kNot: not of such a comparison) and
// whose list is planned. kLeaving: the list is one statement that leaves the procedure (output
// of a constant or variable, or stop). Nothing runs inside such a list but that statement, so
// its block's entry is the yield point and the depth limit alone; whenever either has work to
// do, or the value is not at hand, the list runs as any planned list.
template <uint8_t kOp, tPlanOp kA, tPlanOp kB, bool kNot, bool kLeaving>
bool RunIfOf(tPlanRun& r, const tPlanNode& n) {
  ThreadState& state = r.state;
  if (!PlanChecked(r) || state.tailDescriptor) [[unlikely]]
    return RunIf(r, n);
  const tPlanNode& input = r.Node(n.child);
  const int truth = ComparisonTruth<kOp, kA, kB, kNot>(r, kNot ? r.Node(input.child) : input);
  if (truth < 0) [[unlikely]]
    return RunIf(r, n);
  r.pc = n.end;
  state.callLevel = n.descLevel;
  if ((truth != 0) == kNot) return false;
  const tPlanNode& list = r.Node(n.list);
  if constexpr (kLeaving) {
    if (LeaveAtOnce(r, list)) [[likely]]
      return true;
  }
  return RunChosenPlanned(r, list, n.desc);
}

// output of a constant or variable.
template <tPlanOp kKind>
bool RunOutputOf(tPlanRun& r, const tPlanNode& n) {
  if (!PlanChecked(r)) [[unlikely]]
    return RunStop(r, n);
  ThreadState& state = r.state;
  OutputAtHand(state, LeafValue<kKind>(r, r.Node(n.child).cell));
  return true;
}

// The routines of if for the comparisons alone.
template <bool kLeaving, bool kNot>
struct tIfRoutines {
  template <uint8_t kOp, tPlanOp kA, tPlanOp kB>
  struct Of {
    static void* Routine() {
      if constexpr (kOp >= kFastLess && kOp <= kFastNotEqual)
        return reinterpret_cast<void*>(&RunIfOf<kOp, kA, kB, kNot, kLeaving>);
      return nullptr;
    }
  };
};

bool IsComparison(uint8_t op) { return op >= kFastLess && op <= kFastNotEqual; }

}  // namespace

// Whether a planned list is one statement that leaves the procedure: output of a constant or
// a variable, or stop.
bool LeavesAtOnce(const tBlockPlan& plan, const tPlanNode& list) {
  if (!list.child) return false;
  const tPlanNode& s = plan[list.child];
  if (s.op != tPlanOp::kStop || s.next || s.end->kind != etEnd) return false;
  if (s.shape.controlkind == kControlStop) return s.count == 0;
  if (s.shape.controlkind != kControlOutput || s.count != 1) return false;
  const tPlanNode& v = plan[s.child];
  return v.op == tPlanOp::kConst || v.op == tPlanOp::kVar;
}

// The routine of an if node with a planned list and a condition of a known shape; nil for any
// other.
void* IfRoutine(const tBlockPlan& plan, const tPlanNode& n) {
  if (!n.list) return nullptr;
  const bool leaving = LeavesAtOnce(plan, plan[n.list]);
  const tPlanNode& input = plan[n.child];
  if (input.op == tPlanOp::kBinary && IsComparison(input.fastOp)) {
    const CodeCell* const a = input.cell;
    return leaving ? ByOperation<tIfRoutines<true, false>::Of>(input.fastOp, a, a + 2)
                   : ByOperation<tIfRoutines<false, false>::Of>(input.fastOp, a, a + 2);
  }
  if (input.op == tPlanOp::kCall && input.fastOp == kFastNot && input.count == 1) {
    const tPlanNode& c = plan[input.child];
    if (c.op == tPlanOp::kBinary && !c.parens && !c.next && IsComparison(c.fastOp))
      return leaving ? ByOperation<tIfRoutines<true, true>::Of>(c.fastOp, c.cell, c.cell + 2)
                     : ByOperation<tIfRoutines<false, true>::Of>(c.fastOp, c.cell, c.cell + 2);
  }
  return nullptr;
}

// The routine of an output or stop node: output of a constant or a variable has its own.
void* StopRoutine(const tBlockPlan& plan, const tPlanNode& n) {
  void* run = reinterpret_cast<void*>(&RunStop);
  const tPlanNode* input = n.count == 1 ? &plan[n.child] : nullptr;
  if (input && n.shape.controlkind == kControlOutput) {
    if (input->op == tPlanOp::kConst)
      run = reinterpret_cast<void*>(&RunOutputOf<tPlanOp::kConst>);
    else if (input->op == tPlanOp::kVar)
      run = reinterpret_cast<void*>(&RunOutputOf<tPlanOp::kVar>);
  }
  return run;
}

// make with a quoted name while the plan holds: the value's node, then make's own take-over of a
// value only the stack holds by a binding that holds one (MakeAfterValue's first way), all
// without leaving the plan; anything else as RunMake.
bool RunMakeTakingOver(tPlanRun& r, const tPlanNode& n) {
  if (!PlanChecked(r)) [[unlikely]]
    return RunMake(r, n);
  ThreadState& state = r.state;
  try {
    Push(r, r.Node(n.child));
  } catch (eLogoException& e) {
    NameInputError(e, n.desc);
    throw;
  }
  if (!r.diverged) [[likely]] {
    r.pc = n.end;
    state.callLevel = n.descLevel;
    if (MakeTakesOver(state, static_cast<tLogoString*>(n.cell[1].Value())->CachedNameCode()))
        [[likely]]
      return false;
  }
  r.verified = false;
  return MakeAfterValue(state, r.pc, CallTarget{n.desc, nullptr, n.descLevel}, n.cell + 1);
}

}  // namespace eval
