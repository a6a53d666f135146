// Compiled code blocks: flat arrays of instruction cells, one cell per token, cached in the
// list or word they were compiled from; and the compiler front end that builds them.
//
// The front end only classifies tokens and interns names; which procedure a name denotes and
// how many inputs it takes is settled by the evaluator every time a cell runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/support/LogoTypes.h"
#include "core/tables/ElementTypes.h"
#include "core/values/CompiledForms.h"

class tlogoobject;
class tLogoList;
class tProcDesc;
class tLogoVarDesc;
struct tBlockPlan;

// Compile modes.
constexpr uint8_t kCompileLine = 0;       // the value is one instruction line
constexpr uint8_t kCompileBody = 2;       // a procedure body: a list of lines
constexpr uint8_t kCompileCaseTable = 3;  // the list of a case primitive

// One token. datum is a name code for name and operator kinds, one counted reference for
// etConst, 0 otherwise.
struct CodeCell {
  uint8_t kind;
  // Follows an opening parenthesis directly or through qualifier cells; read on call cells.
  uint8_t afterParen;
  // Where an input may begin: what the cells from here on make of it (kShape...), set when the
  // block is built; 0 leaves it to the grammar's walk.
  uint8_t shape = 0;
  uintptr_t datum;
  // Call cells: the evaluator's last resolution of the name, valid while the descriptor
  // epoch is unchanged and the same object calls (0: none yet). Never a counted reference.
  uint64_t cacheEpoch = 0;
  int32_t cacheLevel = 0;
  // Call cells: what the integer class does for cacheDesc's name, kept with the resolution
  // (valid under the same epoch): an operator of two integers is computed on the spot.
  uint8_t fastOp = 0;
  tlogoobject* cacheObject = nullptr;
  union {
    tProcDesc* cacheDesc = nullptr;
    // Variable cells: the global entry last read, valid while cacheEpoch is the variable
    // entry epoch and the entry belongs to the installed global table.
    tLogoVarDesc* cacheVar;
  };

  tNameCode Code() const { return static_cast<tNameCode>(datum); }
  tlogoobject* Value() const { return reinterpret_cast<tlogoobject*>(datum); }
};

// Operand shapes. A constant or variable with no operator after it; or one operator between two
// constants or variables with nothing after them that binds to them (relational or not).
enum : uint8_t {
  kShapeNone = 0,
  kShapeLoneConst,
  kShapeLoneVariable,
  kShapeBinary,
  kShapeRelBinary,
};

// One allocation: the header, then cellCount cells; the last cell is always etEnd. Cells are
// numbered from 1 in error positions.
struct alignas(alignof(CodeCell)) tCodeBlock {
  int32_t cellCount;
  uint8_t blockMode;   // 0 compiled code, 1 case table
  int32_t caseMarker;  // 1 in a case table
  // Blocks running now; a block whose value drops it while it runs is only marked orphaned
  // and freed by the evaluator when its last run ends.
  int32_t useCount;
  uint8_t orphaned;
  // Plans made so far (EvalPlan.h); none is made once the block has had kMaxPlanBuilds.
  uint8_t planBuilds;
  // Runs without a plan: the plan is made at the second.
  uint32_t unplannedRuns;
  tBlockPlan* plan;  // owned, with the plans it replaced; nil until made

  CodeCell* Cells() { return reinterpret_cast<CodeCell*>(this + 1); }
  const CodeCell* Cells() const { return reinterpret_cast<const CodeCell*>(this + 1); }
  CodeCell& operator[](int32_t i) { return Cells()[i]; }
  // The 1-based number of a cell of this block.
  int32_t PositionOf(const CodeCell* cell) const {
    return static_cast<int32_t>(cell - Cells()) + 1;
  }
};
using CodeBlock = tCodeBlock;

// A block with room for n cells and cellCount n; cells zeroed (kind etFun, datum 0).
tCodeBlock* AllocCodeBlock(int32_t n);

// FreeCodeBlock and CompileListForMode: core/values/CompiledForms.h (a value frees and makes
// the block it caches).

// One use of a block ends (a run, or a plan that holds it): a block its value dropped meanwhile
// is freed by its last use.
inline void EndBlockUse(tCodeBlock* block) {
  if (--block->useCount <= 0 && block->orphaned) [[unlikely]] {
    block->orphaned = 0;
    block->useCount = 0;
    FreeCodeBlock(block);
  }
}

// Collects cells while a list compiles, in place in the block they become: the room doubles as
// it fills, so a list of n tokens costs n cells and never a copy of them all.
class tElementCollection {
 public:
  // The state of the afterParen rule, false at creation.
  bool afterParen = false;
  tElementCollection() = default;
  // A builder left by an error still holds its literals' references and releases them.
  ~tElementCollection();
  tElementCollection(const tElementCollection&) = delete;
  tElementCollection& operator=(const tElementCollection&) = delete;
  // A cell without datum (etEnd); afterParen false, and the state becomes false.
  void AddKind(uint8_t kind);
  // A cell carrying the current state; etLpar sets the state, qualifier kinds keep a true
  // state, every other kind clears it.
  void AddElement(uint8_t kind, uintptr_t datum);
  // An etConst cell taking one reference on the value; afterParen false, the state false.
  void AddLiteral(tlogoobject* value);
  // A block of the collected cells, in order; the builder no longer holds them.
  tCodeBlock* ToCodeBlock(uint8_t mode);

 private:
  const CodeCell& Cell(int32_t i) const { return block_->Cells()[i]; }
  // A new zeroed cell at the end.
  CodeCell& Push();
  tCodeBlock* block_ = nullptr;  // the header and room for capacity_ cells
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

// With lines set every item of the list is a line compiled one after the other.
tCodeBlock* CompileList(tLogoList* list, bool lines);
void CompileItems(tLogoList* list, tElementCollection& builder);
void CompileItem(const std::string& token, tElementCollection& builder);

// Language-neutral form of the usual prefix.
inline constexpr char kNeutralUsualPrefix[] = "\xB7param\xB7usual'";
