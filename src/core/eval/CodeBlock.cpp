#include "core/eval/CodeBlock.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/eval/EvalPlan.h"
#include "core/values/LogoObject.h"

namespace {

// Blocks live in malloc's memory, so the builder's room can grow in place and become the block.
tCodeBlock* Reallocated(tCodeBlock* block, int32_t cells) {
  const std::size_t bytes = sizeof(tCodeBlock) + sizeof(CodeCell) * std::size_t(cells);
  void* memory = std::realloc(block, bytes);
  if (!memory) throw std::bad_alloc();
  return static_cast<tCodeBlock*>(memory);
}

void StartBlock(tCodeBlock* block, int32_t n) {
  new (block) tCodeBlock;
  block->cellCount = n;
  block->blockMode = 0;
  block->caseMarker = 0;
  block->useCount = 0;
  block->orphaned = 0;
  block->planBuilds = 0;
  block->unplannedRuns = 0;
  block->plan = nullptr;
}

}  // namespace

tCodeBlock* AllocCodeBlock(int32_t n) {
  if (n < 0) n = 0;
  tCodeBlock* block = Reallocated(nullptr, n);
  std::memset(static_cast<void*>(block), 0, sizeof(tCodeBlock) + sizeof(CodeCell) * std::size_t(n));
  StartBlock(block, n);
  return block;
}

void FreeCodeBlock(tCodeBlock* block) {
  if (!block) return;
  if (block->useCount > 0) {
    // Its value dropped it while it runs (run of a body as a line, say): the last run frees it.
    block->orphaned = 1;
    return;
  }
  FreeBlockPlans(block->plan);
  block->plan = nullptr;
  CodeCell* cells = block->Cells();
  for (int32_t i = 0; i < block->cellCount; ++i) {
    if (cells[i].kind == etConst) {
      tlogoobject* v = cells[i].Value();
      cells[i].datum = 0;
      tlogoobject::Release(v);
    }
  }
  std::free(block);
}

// --- builder ---

tElementCollection::~tElementCollection() {
  for (int32_t i = 0; i < count_; ++i) {
    const CodeCell& cell = Cell(i);
    if (cell.kind == etConst) tlogoobject::Release(cell.Value());
  }
  std::free(block_);
}

CodeCell& tElementCollection::Push() {
  if (count_ == capacity_) {
    if (capacity_ > INT32_MAX / 2) throw std::bad_alloc();
    const int32_t grown = capacity_ ? capacity_ * 2 : 16;
    block_ = Reallocated(block_, grown);
    capacity_ = grown;
  }
  CodeCell* cell = new (&block_->Cells()[count_]) CodeCell{};
  ++count_;
  return *cell;
}

void tElementCollection::AddKind(uint8_t kind) {
  Push().kind = kind;
  afterParen = false;
}

void tElementCollection::AddElement(uint8_t kind, uintptr_t datum) {
  CodeCell& cell = Push();
  cell.kind = kind;
  cell.afterParen = afterParen ? 1 : 0;
  cell.datum = datum;
  if (kind == etLpar)
    afterParen = true;
  else if (afterParen && (kind == etObjectPrefixFun || kind == etUsualPrefix))
    afterParen = true;
  else
    afterParen = false;
}

void tElementCollection::AddLiteral(tlogoobject* value) {
  tlogoobject::AddRef(value);
  CodeCell* cell = nullptr;
  try {
    cell = &Push();
  } catch (...) {
    tlogoobject::Release(value);
    throw;
  }
  cell->kind = etConst;
  cell->datum = reinterpret_cast<uintptr_t>(value);
  afterParen = false;
}

namespace {

bool IsOperand(uint8_t kind) { return kind == etConst || kind == etVariable; }
bool IsBinaryOperator(uint8_t kind) {
  return kind == etMulOp || kind == etAddOp || kind == etRelOp;
}

// The shape of every constant and variable cell, from the cells after it (a cell past the end
// counts as etEnd). Only signs where an operand begins are ever rewritten, and no such sign
// follows a constant or a variable, so the shapes hold for the block's life.
void SetOperandShapes(CodeCell* cells, int32_t count) {
  auto kindAt = [&](int32_t i) { return i < count ? cells[i].kind : uint8_t(etEnd); };
  for (int32_t i = 0; i < count; ++i) {
    CodeCell& c = cells[i];
    if (!IsOperand(c.kind)) continue;
    const uint8_t op = kindAt(i + 1);
    if (!IsBinaryOperator(op))
      c.shape = c.kind == etConst ? kShapeLoneConst : kShapeLoneVariable;
    else if (IsOperand(kindAt(i + 2)) && !IsBinaryOperator(kindAt(i + 3)))
      c.shape = op == etRelOp ? kShapeRelBinary : kShapeBinary;
  }
}

}  // namespace

tCodeBlock* tElementCollection::ToCodeBlock(uint8_t mode) {
  // The room shrinks to the cells; the literals' references move into the block with them.
  tCodeBlock* block = Reallocated(block_, count_);
  block_ = nullptr;
  const int32_t n = count_;
  count_ = capacity_ = 0;
  StartBlock(block, n);
  block->blockMode = mode;
  SetOperandShapes(block->Cells(), n);
  return block;
}
