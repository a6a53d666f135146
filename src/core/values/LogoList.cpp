#include "core/values/LogoList.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/eval/Evaluator.h"
#include "core/eval/LogoStack.h"
#include "core/processes/ThreadState.h"
#include "core/values/LogoListPrims.h"
#include "core/values/LogoWord.h"

uint8_t gStrictness = 0;
int32_t gProjectLoadDepth = 0;

int32_t gListPoolCount = 0;
uint64_t gListCellsAllocatedOutside = 0;
uint64_t gListCellsFreedOutside = 0;

namespace {

void* gListPool[kListPoolSize];

// The pool's first cells lie in one static block: no allocation each at start-up, and their
// pages are touched only when used. A block cell is never given to the heap.
struct alignas(alignof(std::max_align_t)) tCellRoom {
  unsigned char bytes[sizeof(tLogoList)];
};
tCellRoom gFirstCells[kListPoolSize];

bool IsFirstCell(const void* p) {
  const auto* cell = static_cast<const tCellRoom*>(p);
  return cell >= gFirstCells && cell < gFirstCells + kListPoolSize;
}

// Filled before any Logo code runs; cells made earlier simply come from the heap.
struct tListPoolFiller {
  tListPoolFiller() {
    while (gListPoolCount < kListPoolSize) {
      gListPool[gListPoolCount] = &gFirstCells[gListPoolCount];
      ++gListPoolCount;
    }
  }
} gListPoolFiller;

// Cells whose end is pending, linked through lastCopyCell (a dead cell's cache is free).
thread_local tLogoList* tPendingCells = nullptr;
thread_local bool tEndingCells = false;

}  // namespace

// ---------------------------------------------------------------- cells and the pool

void* tLogoList::NewInstance() {
  void* p;
  if (gListPoolCount > 0 && OnProcessThread()) {
    p = gListPool[--gListPoolCount];
  } else {
    p = ::operator new(sizeof(tLogoList));
    ++gListCellsAllocatedOutside;
  }
  std::memset(p, 0, sizeof(tLogoList));
  return p;
}

void tLogoList::FreeInstance(void* p) {
  if (!p) return;
  if (gListPoolCount < kListPoolSize && OnProcessThread()) {
    gListPool[gListPoolCount++] = p;
  } else if (!IsFirstCell(p)) {
    ::operator delete(p);
    ++gListCellsFreedOutside;
  }
  // A block cell the full pool cannot take waits in the block unused.
}

void* tLogoList::operator new(std::size_t size) {
  if (size != sizeof(tLogoList)) return ::operator new(size);
  return NewInstance();
}

void tLogoList::operator delete(void* p) { FreeInstance(p); }

tLogoList::tLogoList() {
  valueKind = vkList;
  InitTable();
}

tLogoList::tLogoList(tlogoobject* aFirst, tLogoList* aRest) {
  valueKind = vkList;
  InitTable();
  SetRefInit(first, aFirst);
  SetRefInit(rest, aRest);
}

tLogoList::~tLogoList() {
  // Lists released here only join the pending worklist while one is being drained.
  tlogoobject::Release(first);
  tlogoobject::Release(rest);
  first = nullptr;
  rest = nullptr;
  FreeCodeBlock(code);
  code = nullptr;
}

void tLogoList::Dispose() {
  lastCopyCell = tPendingCells;
  tPendingCells = this;
  if (tEndingCells) return;
  tEndingCells = true;
  while (tPendingCells) {
    tLogoList* cell = tPendingCells;
    tPendingCells = cell->lastCopyCell;
    delete cell;
  }
  tEndingCells = false;
}

void tLogoList::InitTable() {
  table = gListPrimTable;  // nil until the list primitives are registered
}

tLogoList* SharedEmptyList() {
  static tLogoList* const empty = tlogoobject::AddRef(new tLogoList());
  return empty;
}

// ---------------------------------------------------------------- construction

tLogoList* tLogoList::CreateFromStack(tLogoStack& stack, int32_t n) {
  if (n <= 0) return new tLogoList();
  if (n > stack.count) RaiseCode(erStackLookstack);
  // Built from the back; each popped reference moves straight into its cell.
  tLogoList* chain = nullptr;
  for (int32_t i = 1; i < n; ++i) {
    tLogoList* cell = new tLogoList(nullptr, chain);
    cell->first = stack.PopKeep();
    chain = cell;
  }
  tLogoList* head = new tLogoList(nullptr, chain);
  head->first = stack.PopKeep();
  return head;
}

tLogoList* tLogoList::CreateSentence(tLogoStack& stack, int32_t n) {
  if (n > stack.count) RaiseCode(erStackLookstack);
  tLogoList* chain = nullptr;  // unowned head (count 0) of what is built so far
  for (int32_t i = 0; i < n; ++i) {
    tlogoobject* v = stack.PopKeep();
    tLogoList* list = Cast(v);
    if (list) {
      if (!list->IsEmpty()) {
        tLogoList* copy = list->Copy();
        SetRefInit(list->lastCopyCell->rest, chain);
        chain = copy;
      }
    } else {
      chain = new tLogoList(v, chain);
    }
    tlogoobject::Release(v);
  }
  return chain ? chain : new tLogoList();
}

// ---------------------------------------------------------------- value operations

tLogoList* tLogoList::Copy() {
  tLogoList* head = new tLogoList(first, nullptr);
  tLogoList* last = head;
  for (tLogoList* c = rest; c; c = c->rest) {
    tLogoList* cell = new tLogoList(c->first, nullptr);
    last->rest = tlogoobject::AddRef(cell);
    last = cell;
  }
  lastCopyCell = last;
  return head;
}

namespace {

// The first steps of list equality: 1 equal, 0 different, 2 both non-empty lists to walk.
int CompareListHeads(tLogoList* a, tlogoobject* other, tLogoList*& b) {
  if (a == other) return 1;
  b = tLogoList::Cast(other);
  if (!b) return 0;
  if (a->IsEmpty()) return b->IsEmpty() ? 1 : 0;
  if (b->IsEmpty()) return 0;
  return 2;
}

}  // namespace

bool tLogoList::Equals(tlogoobject* other) {
  tLogoList* a = this;
  tLogoList* b = nullptr;
  int head = CompareListHeads(a, other, b);
  if (head != 2) return head == 1;
  // Nested lists are walked with an explicit stack of the chains still to finish.
  std::vector<std::pair<tLogoList*, tLogoList*>> pending;
  for (;;) {
    while (a && b) {
      tlogoobject* x = a->first;
      tlogoobject* y = b->first;
      if (tLogoList* xl = Cast(x)) {
        tLogoList* yl = nullptr;
        int r = CompareListHeads(xl, y, yl);
        if (r == 0) return false;
        if (r == 2) {
          pending.emplace_back(a->rest, b->rest);
          a = xl;
          b = yl;
          continue;
        }
      } else if (x ? !x->Equals(y) : y != nullptr) {
        return false;
      }
      a = a->rest;
      b = b->rest;
    }
    if (a || b) return false;
    if (pending.empty()) return true;
    a = pending.back().first;
    b = pending.back().second;
    pending.pop_back();
  }
}

std::string tLogoList::Text(bool withBrackets, bool source) {
  std::string out;
  if (withBrackets) out += '[';
  // Continuations after the nested lists being written.
  std::vector<tLogoList*> pending;
  tLogoList* c = IsEmpty() ? nullptr : this;
  bool firstItem = true;
  for (;;) {
    while (c) {
      if (!firstItem) out += ' ';
      firstItem = false;
      tlogoobject* x = c->first;
      if (tLogoList* xl = Cast(x)) {
        out += '[';
        if (!xl->IsEmpty()) {
          pending.push_back(c->rest);
          c = xl;
          firstItem = true;
          continue;
        }
        out += ']';
      } else if (x) {
        out += source ? x->SourceText(true) : x->DisplayText(true);
      }
      c = c->rest;
    }
    if (pending.empty()) break;
    out += ']';
    c = pending.back();
    pending.pop_back();
  }
  if (withBrackets) out += ']';
  return out;
}

std::string tLogoList::DisplayText(bool withBrackets) { return Text(withBrackets, false); }

std::string tLogoList::SourceText(bool withBrackets) { return Text(withBrackets, true); }

tCodeBlock* tLogoList::Compile(uint8_t mode) {
  if (code && codeMode == mode) return code;
  FreeCodeBlock(code);
  code = nullptr;
  tCodeBlock* block = CompileListForMode(this, mode);
  code = block;
  codeMode = mode;
  return block;
}

tCodeBlock* tLogoList::DetachCode() {
  tCodeBlock* block = code;
  code = nullptr;
  return block;
}

void tLogoList::ForEach(tlogoobject* name, tlogoobject* instructions) {
  tRefHolder holdSelf(this), holdName(name), holdInstructions(instructions);
  if (IsEmpty()) return;
  if (!name) RaiseCode(erExpectWord);
  tNameCode nameCode = name->NameCode();
  LoopBegin(nameCode);
  try {
    for (tLogoList* c = this; c; c = c->rest)
      if (!LoopStep(c->first, instructions)) break;
  } catch (...) {
    LoopEnd();
    throw;
  }
  LoopEnd();
}

// ---------------------------------------------------------------- accessors

tlogoobject* ListFirst(tLogoList* list) {
  if (list->IsEmpty()) {
    if (gStrictness > 0) RaiseValue(erEmptyList, list);
    return new tLogoList();
  }
  return list->first;
}

tLogoList* ListButFirst(tLogoList* list) {
  if (list->IsEmpty()) {
    if (gStrictness > 0) RaiseValue(erEmptyList, list);
    return new tLogoList();
  }
  return list->rest ? list->rest : new tLogoList();
}

int32_t ListCount(tLogoList* list) {
  if (list->IsEmpty()) return 0;
  int32_t n = 0;
  for (tLogoList* c = list; c; c = c->rest) ++n;
  return n;
}

tLogoList* MakePointList(int32_t x, int32_t y) {
  tLogoList* tail = new tLogoList(NewLogoInt(y), nullptr);
  return new tLogoList(NewLogoInt(x), tail);
}

tLogoList* MakeRealPointList(treal x, treal y) {
  tLogoList* tail = new tLogoList(NewLogoReal(y), nullptr);
  return new tLogoList(NewLogoReal(x), tail);
}

tLogoList* PointToList(const tLogoPoint& p) { return MakePointList(p.x, p.y); }

int32_t CheckTwoItemList(tlogoobject* v) {
  tLogoList* list = tLogoList::Cast(v);
  if (!list) RaiseValue(erExpectList, v);
  if (ListCount(list) != 2) RaiseValue(erExpectList2, v);
  return 2;
}

std::string ListToLines(tLogoList* list) {
  std::string out;
  if (list->IsEmpty()) return out;
  for (tLogoList* c = list; c; c = c->rest) {
    if (c->first) out += c->first->DisplayText(false);
    out += "\r\n";
  }
  return out;
}
