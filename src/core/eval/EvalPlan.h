// A block's plan: its statements parsed once, under what their call cells resolve to, into a
// tree the evaluator runs instead of walking the cells again.
//
// The walk settles the grammar every time a cell runs, because how many inputs a call takes
// and how they are read depend on the descriptor its name finds now. A plan settles it once,
// with the descriptors found in the calling object's own table, and holds while nothing can
// have changed them: the descriptor epoch is the plan's, the same object calls and no context
// table stands in front (the conditions under which a call cell's own cached resolution
// holds). The evaluator checks that at a call's resolution point only when a call may have
// changed it since the last check; when it fails, the cell is resolved again, and a descriptor
// whose inputs are read the same way is simply called. One that reads them otherwise leaves
// the plan: the node and every node around it finish on the walk from the cell the cursor is
// on, and the plan goes on with the next statement that begins where the walk ended.
//
// The cursor moves through the cells as the walk moves it, so every error takes the position
// the walk would give it. Only the plain shapes are planned: a statement that begins with a
// parenthesis, an object prefix, a call collecting inputs in parentheses, a sign before an
// operand or inputs missing ends the plan, and the walk runs from there on.
//
// The literal instruction lists of the flow primitives (if, ifelse, repeat) are planned into the
// same plan: their statements are a chain of the plan's own (kBlock), run where the call stands
// as the primitive would run the list's block (a block entered: yield point, depth, body nesting,
// its own cursor and error position), without a plan or a call of their own. The plan holds a use
// of each such block, so a block its list drops meanwhile stays until the plan goes.
#pragma once
#include <cstdint>

#include "core/eval/CodeBlock.h"
#include "core/support/LogoTypes.h"

class tlogoobject;
class tProcDesc;
struct ThreadState;

// The levels of the expression grammar, from the one that binds tightest: product = primary
// {mul primary}; sum = product {add product}; comparison = sum [rel sum] (one comparison only:
// a second operator is left for the caller).
enum class tLevel : uint8_t { kProduct, kSum, kComparison };

enum class tPlanOp : uint8_t {
  // --- expressions: each pushes one value ---
  kConst,    // cell: the literal
  kVar,      // cell: the variable
  kBinary,   // cell: a constant or variable, an operator (desc), a constant or variable
  kParen,    // cell: "("; child: a comparison that keeps no parentheses itself; end: after ")"
  kUnary,    // cell: the sign (desc); child: a primary
  kChain,    // level: the grammar's; child: the first operand, its next the first link
  kLink,     // cell: the operator (desc), opKind its kind; child: the right operand
  kCall,     // cell: the name (desc); child: the first of count inputs
  kIfElseValue,  // cell: ifelse (desc); child: the condition; two literal lists follow; list:
                 // their kBlock nodes (0: the lists are run as blocks of their own)
  // --- statements: next is the following statement ---
  kCommand,  // cell: the name (desc); child: the first of count inputs
  kStop,     // cell: output (child: its input) or stop, the evaluator's own
  kFlow,     // cell: if, ifelse or repeat (desc); child: the first input; literal lists follow;
             // list: their kBlock nodes, chained by next (0: run as blocks of their own)
  kMake,     // cell: make (desc); the quoted name after it; child: the value
  kRest,     // the rest of the block is the walk's
  // --- a literal list planned where its flow call stands ---
  kBlock,    // block: the list's line block, cell its first cell; child: its first statement
             // (a value list: the one expression that makes it up)
};

// What of a descriptor the parse depends on. A descriptor found later for the cell with the same
// shape is called in the planned one's place; a planned descriptor is never looked at once the
// plan no longer holds (it may be gone), only its shape.
struct tPlanShape {
  int32_t defpar = 0;
  uint8_t comparisons = 0;  // funtype etIfFun: inputs read as comparisons
  uint8_t varpar = 0;
  uint8_t flowKind = 0;
  uint8_t controlkind = 0;
  uint8_t tailcallable = 0;

  bool operator==(const tPlanShape&) const = default;
};

tPlanShape ShapeOf(const tProcDesc* d);

struct tPlanNode {
  // The evaluator's routine for the node, by its kind and shape (set when the plan is made).
  void* run = nullptr;
  tPlanOp op = tPlanOp::kRest;
  uint8_t opKind = 0;  // kLink: etMulOp, etAddOp or etRelOp; kChain: the tLevel
  uint8_t fastOp = 0;  // operators: the integer operation kept with the resolution
  // Parentheses around the node, closed after end (a parenthesis needs no node of its own).
  uint8_t parens = 0;
  int32_t count = 0;  // calls: inputs read
  int32_t descLevel = 0;
  int32_t child = 0;  // node index; 0: none
  int32_t next = 0;
  int32_t list = 0;   // kFlow, kIfElseValue: the first kBlock node; 0: none
  CodeCell* cell = nullptr;  // where the node begins
  CodeCell* end = nullptr;   // the cell after it (before the closing parentheses)
  tProcDesc* desc = nullptr; // what the cell resolved to (calls and operators)
  tCodeBlock* block = nullptr;  // kBlock: the list's block, one use of it held by the plan
  tPlanShape shape;
};

// One allocation: the header, then count nodes (node 0 unused, so index 0 means none).
struct tBlockPlan {
  uint64_t epoch = 0;
  tlogoobject* object = nullptr;
  // Plans this one replaced: an activation still running one keeps using it (its checks then
  // fail and it resolves cell by cell), so they go only with the block.
  tBlockPlan* retired = nullptr;
  int32_t first = 0;  // the first statement
  int32_t count = 0;

  tPlanNode* Nodes() { return reinterpret_cast<tPlanNode*>(this + 1); }
  const tPlanNode* Nodes() const { return reinterpret_cast<const tPlanNode*>(this + 1); }
  const tPlanNode& operator[](int32_t i) const { return Nodes()[i]; }
};

// The plan of a block's statements under the thread's current object (no context table in
// front); nil when nothing could be read from that object's own table or the resolutions moved
// while it was made.
tBlockPlan* BuildBlockPlan(ThreadState& state, tCodeBlock* block);
// The plan holds again under the current epoch: every planned cell still finds a descriptor of
// the same shape in the object's own table (taken into the plan). False changes nothing.
bool RevalidatePlan(ThreadState& state, tBlockPlan& plan);
// Frees a plan and the plans it replaced; nil is allowed.
void FreeBlockPlans(tBlockPlan* plan);
