// Making a block's plan: the walk's grammar read once over the cells, with the descriptors the
// call cells find in the calling object's own table.
#include "core/eval/EvalPlan.h"

#include <new>
#include <vector>

#include "core/support/ThreadRecord.h"
#include "core/tables/Descriptors.h"
#include "core/tables/IntegerShortcut.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoObject.h"

tPlanShape ShapeOf(const tProcDesc* d) {
  tPlanShape s;
  s.defpar = d->defpar > 0 ? d->defpar : 0;
  s.comparisons = d->funtype == etIfFun ? 1 : 0;
  s.varpar = d->varpar ? 1 : 0;
  s.flowKind = d->flowKind;
  s.controlkind = d->controlkind;
  s.tailcallable = d->tailcallable ? 1 : 0;
  return s;
}

namespace {

// What the plan does inline for a descriptor: an operator's integer operation, kFastNot for
// a one-input call that hands its input's class the key when a boolean's class answers it with
// its own not (a comparison's truth is then negated without the call), or kFastCount when a
// text word's class answers it with its own count (a text word's length is then the value).
uint8_t PlannedOperation(const tProcDesc* d) {
  if (d->receiverFirst) return IntegerOperation(d->code);
  if (d->defpar != 1 || d->varpar || !dynamic_cast<const tObjectProcEndDesc*>(d))
    return kFastNone;
  const tTabDesc* e = BoolPrimTable() ? BoolPrimTable()->Lookup(d->code) : nullptr;
  if (e && e->isProc && static_cast<const tProcDesc*>(e)->fastOp == kFastNot) return kFastNot;
  e = StringPrimTable() ? StringPrimTable()->Lookup(d->code) : nullptr;
  return e && e->isProc && static_cast<const tProcDesc*>(e)->fastOp == kFastCount
             ? uint8_t(kFastCount)
             : uint8_t(kFastNone);
}

// Deeper nesting than this inside one statement is left to the walk, which guards the native
// stack at every primary.
constexpr int kMaxNesting = 48;
// Literal lists nested deeper than this inside one block are run as blocks of their own.
constexpr int kMaxMerging = 24;

bool IsCallKind(uint8_t kind) { return kind == etFun || kind == etIfFun || kind == etUnknownOp; }

// The literal list a whole input is made of, as the compiled control flow takes it.
bool IsLiteralListInput(const CodeCell* pc) {
  return pc->kind == etConst && pc->shape == kShapeLoneConst && pc->Value()->valueKind == vkList;
}

class tPlanBuilder {
 public:
  tPlanBuilder(tlogoobject* object, tLogoTab* own) : object_(object), own_(own) {
    nodes_.emplace_back();  // index 0: none
  }

  // The statements from the block's first cell, chained; the first one that cannot be planned
  // becomes a kRest node, and the walk runs it and all after it.
  int32_t Statements(CodeCell* pc) {
    int32_t first = 0, last = 0;
    while (pc->kind != etEnd) {
      CodeCell* const start = pc;
      const std::size_t size = nodes_.size();
      int32_t s = Statement(pc);
      if (s < 0) {
        nodes_.resize(size);  // what the failed statement left
        s = Add(tPlanOp::kRest, start);
      }
      if (last)
        At(last).next = s;
      else
        first = s;
      last = s;
      if (At(s).op == tPlanOp::kRest) break;
    }
    return first;
  }

  std::vector<tPlanNode>& Nodes() { return nodes_; }

 private:
  tlogoobject* object_;
  tLogoTab* own_;
  std::vector<tPlanNode> nodes_;
  int nesting_ = 0;
  int merging_ = 0;

  struct tNest {
    int& n;
    explicit tNest(int& depth) : n(depth) { ++n; }
    ~tNest() { --n; }
  };

  tPlanNode& At(int32_t i) { return nodes_[std::size_t(i)]; }

  int32_t Add(tPlanOp op, CodeCell* cell) {
    tPlanNode n;
    n.op = op;
    n.cell = cell;
    nodes_.push_back(n);
    return int32_t(nodes_.size() - 1);
  }

  // What the cell's name finds, when it is in the calling object's own table (the only
  // resolutions a plan keeps, as a call cell's own cache keeps them).
  bool Resolve(int32_t node, const CodeCell* cell) {
    int32_t level = 0;
    tProcDesc* d = object_->LookupMethod(cell->Code(), level);
    if (!d || d->owner != own_) return false;
    tPlanNode& n = At(node);
    n.desc = d;
    n.descLevel = level;
    n.shape = ShapeOf(d);
    n.fastOp = PlannedOperation(d);
    return true;
  }

  // Inputs from number from on of the call, chained after last (0: the call's first); false
  // when one cannot be planned, a missing one too (the walk raises that).
  bool Inputs(int32_t call, CodeCell*& pc, int32_t from, bool comparisons, int32_t last) {
    const int32_t wanted = At(call).shape.defpar;
    for (int32_t i = from; i < wanted; ++i) {
      if (pc->kind == etEnd) return false;
      const int32_t input = Input(pc, comparisons);
      if (input < 0) return false;
      if (last)
        At(last).next = input;
      else
        At(call).child = input;
      last = input;
    }
    At(call).count = wanted;
    At(call).end = pc;
    return true;
  }

  // A call's first input, for the primitives whose instruction lists may be literal.
  bool FirstInput(int32_t call, CodeCell*& pc, bool comparisons) {
    ++pc;
    if (pc->kind == etEnd) return false;
    const int32_t first = Input(pc, comparisons);
    if (first < 0) return false;
    At(call).child = first;
    return true;
  }

  // The kBlock node of the literal list in the cell, planned here: its statements, or for a
  // value list the one comparison that makes up the whole list. 0, nothing added, when it is
  // left to run as a block of its own (nested too deep, no block, not one expression).
  int32_t MergedList(const CodeCell* cell, bool value) {
    if (merging_ >= kMaxMerging) return 0;
    tCodeBlock* block = nullptr;
    try {
      block = static_cast<tLogoList*>(cell->Value())->CompiledAs(kCompileLine);
    } catch (...) {
      return 0;  // the run raises it, where the walk would
    }
    if (!block || block->blockMode != 0) return 0;
    tNest nest(merging_);
    const std::size_t size = nodes_.size();
    const int32_t b = Add(tPlanOp::kBlock, block->Cells());
    At(b).block = block;
    if (!value) {
      const int32_t first = Statements(block->Cells());
      At(b).child = first;
      return b;
    }
    CodeCell* pc = block->Cells();
    const int32_t e = pc->kind == etEnd ? -1 : Level(pc, tLevel::kComparison);
    if (e < 0 || pc->kind != etEnd) {
      nodes_.resize(size);
      return 0;
    }
    At(b).child = e;
    return b;
  }

  // The kBlock nodes of a flow call's literal lists (two for ifelse), chained; 0 when either is
  // left to run as a block of its own.
  int32_t MergedLists(const CodeCell* first, bool two, bool value) {
    const std::size_t size = nodes_.size();
    const int32_t a = MergedList(first, value);
    if (!a || !two) return a;
    const int32_t b = MergedList(first + 1, value);
    if (!b) {
      nodes_.resize(size);
      return 0;
    }
    At(a).next = b;
    return a;
  }

  int32_t Statement(CodeCell*& pc) {
    if (!IsCallKind(pc->kind)) return -1;
    const int32_t s = Add(tPlanOp::kCommand, pc);
    if (!Resolve(s, pc)) return -1;
    const tPlanShape shape = At(s).shape;
    const bool comparisons = shape.comparisons != 0;
    if (shape.flowKind == kFlowMake) {
      // make with a quoted name (else the call as any other).
      const CodeCell* name = pc + 1;
      if (name->kind == etConst && name->shape == kShapeLoneConst &&
          name->Value()->valueKind == vkString) {
        ++pc;
        if (!FirstInput(s, pc, comparisons)) return -1;
        At(s).op = tPlanOp::kMake;
        At(s).end = pc;
        return s;
      }
    } else if (shape.flowKind == kFlowWhile && shape.defpar == 2) {
      // while with both lists literal: the condition planned as a value list, the body as a
      // statement list; anything else is the call as any other.
      CodeCell* const condition = pc + 1;
      if (IsLiteralListInput(condition) && IsLiteralListInput(condition + 1)) {
        const std::size_t size = nodes_.size();
        const int32_t c = MergedList(condition, true);
        const int32_t b = c ? MergedList(condition + 1, false) : 0;
        if (c && b) {
          At(c).next = b;
          At(s).op = tPlanOp::kFlow;
          At(s).list = c;
          pc = condition + 2;
          At(s).end = pc;
          return s;
        }
        nodes_.resize(size);
      }
    } else if (shape.flowKind == kFlowFor && shape.defpar == 3) {
      // for with its instructions literal: the name and the range read as inputs.
      if (!FirstInput(s, pc, comparisons)) return -1;
      if (pc->kind == etEnd) return -1;
      const int32_t range = Input(pc, comparisons);
      if (range < 0) return -1;
      At(At(s).child).next = range;
      if (IsLiteralListInput(pc)) {
        At(s).op = tPlanOp::kFlow;
        At(s).list = MergedList(pc, false);
        At(s).count = 2;
        ++pc;
        At(s).end = pc;
        if (At(s).list) return s;
        At(s).op = tPlanOp::kCommand;  // not planned: the call as any other
        --pc;
      }
      return Inputs(s, pc, 2, comparisons, range) ? s : -1;
    } else if (shape.flowKind != kFlowNone && shape.defpar >= 2) {
      if (!FirstInput(s, pc, comparisons)) return -1;
      const bool two = shape.flowKind == kFlowIfElse;
      if (IsLiteralListInput(pc) && (!two || IsLiteralListInput(pc + 1))) {
        At(s).op = tPlanOp::kFlow;
        const int32_t lists = MergedLists(pc, two, false);
        At(s).list = lists;
        pc += two ? 2 : 1;
        At(s).end = pc;
        return s;
      }
      // Lists computed when it runs: the call as any other.
      return Inputs(s, pc, 1, comparisons, At(s).child) ? s : -1;
    }
    if (shape.varpar && pc->afterParen) return -1;
    ++pc;
    if (!Inputs(s, pc, 0, comparisons, 0)) return -1;
    // output with its one input, stop with none.
    if (shape.controlkind != kControlOrdinary && shape.defpar <= 1) At(s).op = tPlanOp::kStop;
    return s;
  }

  int32_t Input(CodeCell*& pc, bool comparisons) {
    return Level(pc, comparisons ? tLevel::kComparison : tLevel::kSum);
  }

  // A constant or variable standing alone, its cell where the node begins.
  static bool IsLeaf(const tPlanNode& n) {
    return (n.op == tPlanOp::kConst || n.op == tPlanOp::kVar) && n.parens == 0;
  }

  // The operator under the cursor and its right operand, which is of the level below the
  // operator's: a primary after a product's, a product after a sum's, a sum after a
  // comparison's.
  int32_t Operator(CodeCell*& pc) {
    const uint8_t kind = pc->kind;
    const int32_t link = Add(tPlanOp::kLink, pc);
    At(link).opKind = kind;
    if (!Resolve(link, pc)) return -1;
    ++pc;
    const int32_t operand = kind == etMulOp   ? Operand(pc)
                            : kind == etAddOp ? Level(pc, tLevel::kProduct)
                                              : Level(pc, tLevel::kSum);
    if (operand < 0) return -1;
    At(link).child = operand;
    At(link).end = pc;
    return link;
  }

  // An expression of a level, as the walk reads it: an operand, then the operators of the
  // product level, those of the sum level, and one comparison.
  int32_t Level(CodeCell*& pc, tLevel level) {
    CodeCell* const start = pc;
    const int32_t first = Operand(pc);
    if (first < 0) return -1;
    int32_t last = first, links = 0;
    auto chain = [&](int32_t link) {
      if (link < 0) return false;
      At(last).next = link;
      last = link;
      ++links;
      return true;
    };
    while (pc->kind == etMulOp)
      if (!chain(Operator(pc))) return -1;
    if (level >= tLevel::kSum)
      while (pc->kind == etAddOp)
        if (!chain(Operator(pc))) return -1;
    if (level >= tLevel::kComparison && pc->kind == etRelOp)
      if (!chain(Operator(pc))) return -1;
    if (links == 0) return first;
    if (links == 1 && IsLeaf(At(first)) && IsLeaf(At(At(last).child))) {
      // One operator between two constants or variables, the commonest input of all.
      tPlanNode& b = At(last);
      b.op = tPlanOp::kBinary;
      b.cell = start;
      b.child = 0;
      return last;
    }
    const int32_t c = Add(tPlanOp::kChain, start);
    At(c).opKind = uint8_t(level);
    At(c).child = first;
    At(c).end = pc;
    return c;
  }

  int32_t Operand(CodeCell*& pc) {
    if (pc->kind == etConst || pc->kind == etVariable) {
      const int32_t n = Add(pc->kind == etConst ? tPlanOp::kConst : tPlanOp::kVar, pc);
      ++pc;
      At(n).end = pc;
      return n;
    }
    return Primary(pc);
  }

  int32_t Primary(CodeCell*& pc) {
    tNest nest(nesting_);
    if (nesting_ > kMaxNesting) return -1;
    switch (pc->kind) {
      case etConst:
      case etVariable:
        return Operand(pc);
      case etUnOp: {
        const int32_t n = Add(tPlanOp::kUnary, pc);
        if (!Resolve(n, pc)) return -1;
        ++pc;
        const int32_t operand = Primary(pc);
        if (operand < 0) return -1;
        At(n).child = operand;
        At(n).end = pc;
        return n;
      }
      case etLpar: {
        CodeCell* const open = pc;
        ++pc;
        const int32_t inner = Level(pc, tLevel::kComparison);
        if (inner < 0 || pc->kind != etRpar) return -1;
        ++pc;
        tPlanNode& in = At(inner);
        const bool folds = in.op == tPlanOp::kConst || in.op == tPlanOp::kVar ||
                           in.op == tPlanOp::kBinary || in.op == tPlanOp::kCall ||
                           in.op == tPlanOp::kChain;
        if (folds && in.parens < 255) {
          ++in.parens;
          return inner;
        }
        const int32_t n = Add(tPlanOp::kParen, open);
        At(n).child = inner;
        At(n).end = pc;
        return n;
      }
      case etFun:
      case etIfFun:
      case etUnknownOp: {
        const int32_t n = Add(tPlanOp::kCall, pc);
        if (!Resolve(n, pc)) return -1;
        const tPlanShape shape = At(n).shape;
        const bool comparisons = shape.comparisons != 0;
        if (shape.flowKind == kFlowIfElse && shape.defpar == 3) {
          if (!FirstInput(n, pc, comparisons)) return -1;
          if (IsLiteralListInput(pc) && IsLiteralListInput(pc + 1)) {
            At(n).op = tPlanOp::kIfElseValue;
            const int32_t lists = MergedLists(pc, true, true);
            At(n).list = lists;
            pc += 2;
            At(n).end = pc;
            return n;
          }
          return Inputs(n, pc, 1, comparisons, At(n).child) ? n : -1;
        }
        if (shape.varpar && pc->afterParen) return -1;
        ++pc;
        return Inputs(n, pc, 0, comparisons, 0) ? n : -1;
      }
      default:
        // A sign not rewritten yet, an operator, a parenthesis or the end: the walk's.
        return -1;
    }
  }
};

}  // namespace

tBlockPlan* BuildBlockPlan(ThreadState& state, tCodeBlock* block) {
  tlogoobject* const object = state.currentObject;
  if (!object || state.contextTable || block->blockMode != 0) return nullptr;
  tLogoTab* const own = object->Table();
  if (!own) return nullptr;
  const uint64_t epoch = ProcEpoch();
  tPlanBuilder builder(object, own);
  const int32_t first = builder.Statements(block->Cells());
  if (epoch != ProcEpoch()) return nullptr;
  std::vector<tPlanNode>& nodes = builder.Nodes();
  const std::size_t bytes = sizeof(tBlockPlan) + sizeof(tPlanNode) * nodes.size();
  void* memory = ::operator new(bytes);
  auto* plan = new (memory) tBlockPlan;
  plan->epoch = epoch;
  plan->object = object;
  plan->first = first;
  plan->count = int32_t(nodes.size());
  tPlanNode* out = plan->Nodes();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    new (out + i) tPlanNode(nodes[i]);
    if (out[i].op == tPlanOp::kBlock) ++out[i].block->useCount;
  }
  return plan;
}

bool RevalidatePlan(ThreadState& state, tBlockPlan& plan) {
  tlogoobject* const object = state.currentObject;
  if (!object || object != plan.object || state.contextTable) return false;
  tLogoTab* const own = object->Table();
  if (!own) return false;
  const uint64_t epoch = ProcEpoch();
  tPlanNode* const nodes = plan.Nodes();
  // Checked first, taken after: a failure leaves the plan as it was.
  std::vector<tProcDesc*> found(std::size_t(plan.count), nullptr);
  for (int32_t i = 1; i < plan.count; ++i) {
    const tPlanNode& n = nodes[i];
    if (!n.desc) continue;
    int32_t level = 0;
    // A kBinary node keeps its operator's resolution; its cell is the left operand's.
    const CodeCell* cell = n.op == tPlanOp::kBinary ? n.cell + 1 : n.cell;
    tProcDesc* d = object->LookupMethod(cell->Code(), level);
    if (!d || d->owner != own || !(ShapeOf(d) == n.shape) || level != n.descLevel) return false;
    found[std::size_t(i)] = d;
  }
  if (epoch != ProcEpoch()) return false;
  for (int32_t i = 1; i < plan.count; ++i) {
    tProcDesc* d = found[std::size_t(i)];
    if (!d) continue;
    nodes[i].desc = d;
    nodes[i].fastOp = PlannedOperation(d);
  }
  plan.epoch = epoch;
  return true;
}

void FreeBlockPlans(tBlockPlan* plan) {
  while (plan) {
    tBlockPlan* older = plan->retired;
    for (int32_t i = 0; i < plan->count; ++i) {
      tPlanNode& n = plan->Nodes()[i];
      if (n.op == tPlanOp::kBlock) EndBlockUse(n.block);
      n.~tPlanNode();
    }
    plan->~tBlockPlan();
    ::operator delete(plan);
    plan = older;
  }
}
