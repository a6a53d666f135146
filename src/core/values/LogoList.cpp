#include "core/values/LogoList.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/errors/Errors.h"
#include "core/support/ThreadRecord.h"
#include "core/values/CompiledForms.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "core/values/ValueBlocks.h"
#include "core/values/ValueBounds.h"

constinit tListCellCounts gListCells = {kListPoolSize, 0, 0};

static_assert(sizeof(tLogoList) == 32, "a cell is the header, its code slot, first and rest");

// All zero, so the megabyte of slots costs the program file nothing.
constinit tCodeSlots gCodeSlots = {};

namespace {

using tCellBlocks = tValueBlocks<sizeof(tLogoList)>;

// The pool's first cells lie in one static block: no allocation each at start-up, and their
// pages are touched only when used.
struct alignas(alignof(std::max_align_t)) tCellRoom {
  unsigned char bytes[sizeof(tLogoList)];
};
// The pool's stack of cells. Entry i below written holds a cell's address; an entry at or
// above it that the count covers stands for first[i], not yet taken, so start-up writes no
// entry (and a program that never frees a cell into the pool never touches the stack).
struct tCellStore {
  tCellRoom first[kListPoolSize];
  void* stack[kListPoolSize];
  int32_t written;
};
constinit tCellStore gCellStore = {};

// Writes the entries the stack stands for up to entry k, which is about to be written.
[[gnu::noinline]] void WritePoolEntriesBelow(int32_t k) {
  for (int32_t i = gCellStore.written; i < k; ++i) gCellStore.stack[i] = &gCellStore.first[i];
  gCellStore.written = k + 1;
}

#ifdef LOGO_ARENA_POISON
// Under AddressSanitizer the pool's cells are poisoned until handed out.
struct tFirstCellsPoisoner {
  tFirstCellsPoisoner() { PoisonBlock(gCellStore.first, sizeof gCellStore.first); }
} gFirstCellsPoisoner;
#endif

// --- code slots ---
struct tOverflowCode {
  tCodeBlock* block;
  uint8_t mode;
};
// What few cells need beside their 32 bytes: the code of lists past the slots, and the exact
// length of a list fput grew past the bits a cell has for it.
struct tCellSideTables {
  std::unordered_map<const tLogoList*, tOverflowCode> code;
  std::unordered_map<const tLogoList*, int64_t> longLengths;
};
tCellSideTables& SideTables() {
  static auto* const tables = new tCellSideTables();
  return *tables;
}
std::unordered_map<const tLogoList*, tOverflowCode>& OverflowCode() { return SideTables().code; }
std::unordered_map<const tLogoList*, int64_t>& LongLengths() { return SideTables().longLengths; }

void SetKnownLength(tLogoList* cell, int64_t length) {
  const uint32_t kept = uint32_t(std::min<int64_t>(length, tLogoList::kLongLength));
  cell->lengthLow = uint16_t(kept);
  cell->wordFlags = uint8_t(kept >> 16) & 0x7F;
}

// The exact length a cell knows, or -1.
int64_t KnownExactly(const tLogoList* cell) {
  const uint32_t known = cell->KnownLength();
  if (known != tLogoList::kLongLength) return known == 0 ? -1 : int64_t(known);
  auto found = LongLengths().find(cell);
  return found == LongLengths().end() ? -1 : found->second;
}

// The length of a list that is not empty: counted down to the first cell that knows its own,
// at most one past the bound, and kept in the cells counted.
int64_t LearnLength(tLogoList* list) {
  int64_t counted = 0, below = 0;
  for (const tLogoList* c = list; c && c->first; c = c->rest) {
    if ((below = KnownExactly(c)) >= 0) break;
    below = 0;
    // Past the bound the rest is not counted, nor anything kept.
    if (++counted > kMaxListItems) return counted;
  }
  const int64_t length = counted + below;
  int64_t left = length;
  for (tLogoList* c = list; counted-- > 0; c = c->rest, --left)
    if (left < tLogoList::kLongLength) SetKnownLength(c, left);
  return length;
}

// Cells whose end is pending while a release is being worked through: lists among the items
// of ending cells, and lists whose end came from a destructor on the way. A few fit in place;
// more spill to the heap until the release is over. Trivially destructible, so it serves to
// the last moment of its thread.
struct tPendingCells {
  static constexpr uint32_t kInPlace = 64;
  tLogoList* inPlace[kInPlace];
  tLogoList** spilled;
  uint32_t count;
  uint32_t capacity;  // of spilled

  void Push(tLogoList* cell) {
    if (count < kInPlace) {
      inPlace[count++] = cell;
      return;
    }
    if (count - kInPlace == capacity) {
      const uint32_t grown = capacity ? capacity * 2 : 256;
      auto* more = static_cast<tLogoList**>(::operator new(grown * sizeof(tLogoList*)));
      if (capacity) std::copy(spilled, spilled + capacity, more);
      ::operator delete(spilled);
      spilled = more;
      capacity = grown;
    }
    spilled[count++ - kInPlace] = cell;
  }
  tLogoList* Pop() {
    --count;
    return count < kInPlace ? inPlace[count] : spilled[count - kInPlace];
  }
  void Done() {
    ::operator delete(spilled);
    spilled = nullptr;
    capacity = 0;
  }
};
constinit thread_local tPendingCells tPending{};
constinit thread_local bool tEndingCells = false;

}  // namespace

// ---------------------------------------------------------------- cells and the pool

void* tLogoList::NewInstance() {
  if (OnPoolThread()) [[likely]] {
    if (gListCells.inPool > 0) [[likely]] {
      const int32_t k = --gListCells.inPool;
      void* p = k < gCellStore.written ? gCellStore.stack[k] : &gCellStore.first[k];
      UnpoisonBlock(p, sizeof(tLogoList));
      return p;
    }
    ++gListCells.allocatedOutside;
    return tCellBlocks::TakeLocal();
  }
  ++gListCells.allocatedOutside;
  return tCellBlocks::TakeForeign();
}

void tLogoList::FreeInstance(void* p) {
  if (!p) return;
  if (OnPoolThread()) [[likely]] {
    if (gListCells.inPool < kListPoolSize) [[likely]] {
      PoisonBlock(p, sizeof(tLogoList));
      if (gListCells.inPool >= gCellStore.written) [[unlikely]]
        WritePoolEntriesBelow(gListCells.inPool);
      gCellStore.stack[gListCells.inPool++] = p;
      return;
    }
    ++gListCells.freedOutside;
    tCellBlocks::GiveLocal(p);
    return;
  }
  ++gListCells.freedOutside;
  tCellBlocks::GiveForeign(p);
}

void* tLogoList::operator new(std::size_t size) {
  if (size != sizeof(tLogoList)) return ::operator new(size);
  return NewInstance();
}

void tLogoList::operator delete(void* p) { FreeInstance(p); }

tLogoList::~tLogoList() {
  // Lists released here only join the pending worklist while one is being worked through.
  tlogoobject::Release(first);
  tlogoobject::Release(rest);
  first = nullptr;
  rest = nullptr;
  DropCode();
  if (KnownLength() == kLongLength) [[unlikely]]
    LongLengths().erase(this);
}

void tLogoList::Dispose() {
  if (KeptBySpill()) return;
  tPendingCells& pending = tPending;
  if (tEndingCells) {
    pending.Push(this);
    return;
  }
  tEndingCells = true;
  tLogoList* cell = this;
  for (;;) {
    // The cell ends holding nothing; what it held is released here. A rest that ends with it
    // is the next cell; an item list that ends waits its turn in the worklist.
    tlogoobject* item = cell->first;
    tLogoList* next = cell->rest;
    cell->first = nullptr;
    cell->rest = nullptr;
    delete cell;
    // Cells taken here skip their Dispose, so they ask for a spilled count themselves.
    if (item && item->DropRefIsLast()) {
      if (item->valueKind != vkList)
        item->Dispose();
      else if (!item->KeptBySpill())
        pending.Push(static_cast<tLogoList*>(item));
    }
    if (next && next->DropRefIsLast() && !next->KeptBySpill()) {
      cell = next;
      continue;
    }
    if (pending.count == 0) break;
    cell = pending.Pop();
  }
  if (pending.spilled) pending.Done();
  tEndingCells = false;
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

tLogoList* tLogoList::Prepend(tlogoobject* value, tLogoList* list) {
  if (list->IsEmpty()) {
    tLogoList* cell = new tLogoList(value, nullptr);
    SetKnownLength(cell, 1);
    return cell;
  }
  const int64_t length = LearnLength(list) + 1;
  if (length > kMaxListItems) RaiseListTooLong();
  tLogoList* cell = new tLogoList(value, list);
  SetKnownLength(cell, length);
  if (length >= kLongLength) {
    // Only the newest cell keeps its length in the table: the list it grew from gives its
    // entry up (fput onto an older tail counts again).
    if (list->KnownLength() == kLongLength) LongLengths().erase(list);
    LongLengths()[cell] = length;
  }
  return cell;
}

tLogoList* tLogoList::CreateSentence(tLogoStack& stack, int32_t n) {
  if (n > stack.count) RaiseCode(erStackLookstack);
  // The items counted first, up to the bound: a sentence past it is refused before any cell
  // is made, with the inputs still on the stack.
  int64_t items = 0;
  for (int32_t i = 0; i < n && items <= kMaxListItems; ++i) {
    tLogoList* list = Cast(stack.Peek(i));
    if (!list)
      ++items;
    else if (!list->IsEmpty())
      for (tLogoList* c = list; c && items <= kMaxListItems; c = c->rest) ++items;
  }
  if (items > kMaxListItems) RaiseListTooLong();
  tLogoList* chain = nullptr;  // unowned head (count 0) of what is built so far
  for (int32_t i = 0; i < n; ++i) {
    tlogoobject* v = stack.PopKeep();
    tLogoList* list = Cast(v);
    if (list) {
      if (!list->IsEmpty()) {
        tLogoList* last = nullptr;
        tLogoList* copy = list->CopyCells(last);
        SetRefInit(last->rest, chain);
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

tLogoList* tLogoList::CopyCells(tLogoList*& lastCopyCell) {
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

tLogoList* tLogoList::Copy() {
  tLogoList* last = nullptr;
  return CopyCells(last);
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

std::string tLogoList::Text(bool withBrackets, bool source, size_t limit) {
  std::string out;
  if (withBrackets) out += '[';
  // Continuations after the nested lists being written.
  std::vector<tLogoList*> pending;
  tLogoList* c = IsEmpty() ? nullptr : this;
  bool firstItem = true;
  for (;;) {
    while (c) {
      if (out.size() > limit) return out;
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

std::string tLogoList::DisplayTextUpTo(bool withBrackets, size_t limit) {
  return Text(withBrackets, false, limit);
}

std::string tLogoList::SourceText(bool withBrackets) { return Text(withBrackets, true); }

// ---------------------------------------------------------------- compiled code

tCodeBlock* tLogoList::Code() const {
  if (codeSlot == 0) return nullptr;
  if (codeSlot != kCodeOverflowSlot) return gCodeSlots.slots[codeSlot].block;
  auto found = OverflowCode().find(this);
  return found == OverflowCode().end() ? nullptr : found->second.block;
}

uint8_t tLogoList::CodeMode() const {
  if (codeSlot == 0) return 0;
  if (codeSlot != kCodeOverflowSlot) return uint8_t(gCodeSlots.slots[codeSlot].modeTag - 1);
  auto found = OverflowCode().find(this);
  return found == OverflowCode().end() ? 0 : found->second.mode;
}

tCodeBlock* tLogoList::DetachCode() {
  tCodeBlock* block = Code();
  if (codeSlot == kCodeOverflowSlot) {
    OverflowCode().erase(this);
  } else if (codeSlot != 0) {
    tCodeSlot& slot = gCodeSlots.slots[codeSlot];
    slot.block = nullptr;
    slot.modeTag = 0;
    slot.nextFree = gCodeSlots.freeHead;
    gCodeSlots.freeHead = codeSlot;
  }
  codeSlot = 0;
  return block;
}

void tLogoList::DropCode() {
  if (codeSlot != 0) FreeCodeBlock(DetachCode());
}

tCodeBlock* tLogoList::Compile(uint8_t mode) {
  if (Code() && CodeMode() == mode) return Code();
  DropCode();
  tCodeBlock* block = CompileListForMode(this, mode);
  if (!block) return nullptr;
  // The hook may have compiled this list in its turn; the block it answers is the one kept.
  if (codeSlot != 0 && Code() != block) DropCode();
  if (codeSlot == 0) {
    if (gCodeSlots.freeHead != 0) {
      codeSlot = uint16_t(gCodeSlots.freeHead);
      gCodeSlots.freeHead = gCodeSlots.slots[codeSlot].nextFree;
    } else if (gCodeSlots.handedOut + 1 < kCodeOverflowSlot) {
      codeSlot = uint16_t(++gCodeSlots.handedOut);
    } else {
      codeSlot = kCodeOverflowSlot;
    }
  }
  if (codeSlot == kCodeOverflowSlot) {
    OverflowCode()[this] = tOverflowCode{block, mode};
  } else {
    gCodeSlots.slots[codeSlot].block = block;
    gCodeSlots.slots[codeSlot].modeTag = uint32_t(mode) + 1;
  }
  return block;
}

// ---------------------------------------------------------------- accessors

tlogoobject* ListFirst(tLogoList* list) {
  if (list->IsEmpty()) {
    if (ValueOptions().strictness > 0) RaiseValue(erEmptyList, list);
    return new tLogoList();
  }
  return list->first;
}

tLogoList* ListButFirst(tLogoList* list) {
  if (list->IsEmpty()) {
    if (ValueOptions().strictness > 0) RaiseValue(erEmptyList, list);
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
