#include "core/eval/CodeBlock.h"

#include <cstring>
#include <new>

#include "core/eval/EvalPlan.h"
#include "core/values/LogoObject.h"

tCodeBlock* AllocCodeBlock(int32_t n) {
  if (n < 0) n = 0;
  const std::size_t bytes = sizeof(tCodeBlock) + sizeof(CodeCell) * std::size_t(n);
  void* memory = ::operator new(bytes);
  std::memset(memory, 0, bytes);
  auto* block = new (memory) tCodeBlock;
  block->cellCount = n;
  block->blockMode = 0;
  block->caseMarker = 0;
  block->useCount = 0;
  block->orphaned = 0;
  block->planBuilds = 0;
  block->unplannedRuns = 0;
  block->plan = nullptr;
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
  ::operator delete(block);
}

// --- builder ---

tElementCollection::~tElementCollection() {
  for (int32_t i = 0; i < count; ++i) {
    const CodeCell& cell = Cell(i);
    if (cell.kind == etConst) tlogoobject::Release(cell.Value());
  }
  FreeAllItems();
}

namespace {

CodeCell* NewCell(uint8_t kind, bool afterParen, uintptr_t datum) {
  auto* cell = new CodeCell{};
  cell->kind = kind;
  cell->afterParen = afterParen ? 1 : 0;
  cell->datum = datum;
  return cell;
}

}  // namespace

void tElementCollection::AddKind(uint8_t kind) {
  auto* cell = NewCell(kind, false, 0);
  AddItem(cell);
  afterParen = false;
}

void tElementCollection::AddElement(uint8_t kind, uintptr_t datum) {
  auto* cell = NewCell(kind, afterParen, datum);
  AddItem(cell);
  if (kind == etLpar)
    afterParen = true;
  else if (afterParen && (kind == etObjectPrefixFun || kind == etUsualPrefix))
    afterParen = true;
  else
    afterParen = false;
}

void tElementCollection::AddLiteral(tlogoobject* value) {
  tlogoobject::AddRef(value);
  auto* cell = NewCell(etConst, false, reinterpret_cast<uintptr_t>(value));
  try {
    AddItem(cell);
  } catch (...) {
    delete cell;
    tlogoobject::Release(value);
    throw;
  }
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
  tCodeBlock* block = AllocCodeBlock(count);
  block->blockMode = mode;
  for (int32_t i = 0; i < count; ++i) block->Cells()[i] = Cell(i);
  SetOperandShapes(block->Cells(), count);
  // The literals' references have moved into the block; the raw cells go with the builder.
  FreeAllItems();
  return block;
}

void tElementCollection::DisposeItem(void* item) { delete static_cast<CodeCell*>(item); }
