// List values: cons cells from a cell pool, their accessors, and the reader that turns Logo
// text into values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/support/LogoTypes.h"
#include "core/support/ThreadRecord.h"
#include "core/values/LogoObject.h"

class tLogoStack;
struct tCodeBlock;

// What a world's options and loads tell its values.
struct tValueOptions : tStatePart {
  // Option "strict" (0 to 2, 0 at start): above 0 selectors of empty lists raise errors.
  uint8_t strictness = 0;
  // Above 0 while a project loads: the reader then closes unclosed lists silently.
  int32_t projectLoadDepth = 0;
};

inline tValueOptions& ValueOptions() { return WorldPart<tValueOptions>(kPartValueOptions); }

// --- the cell pool (touched only on Logo process threads, under the interpreter lock) ---
constexpr int32_t kListPoolSize = 10000;
// One pool for the process, as the word boxes' (core/values/LogoWord.h).
struct tListCellCounts {
  int32_t inPool;             // cells held by the pool, 0 to kListPoolSize
  uint64_t allocatedOutside;  // cells that came from the heap
  uint64_t freedOutside;      // cells that went back to the heap
};
extern constinit tListCellCounts gListCells;

// A list is its first cell; the empty list is one cell with first and rest nil. Cells never
// change first or rest once handed out; the compiled code is a cache.
//
// A cell is 32 bytes: the value header, the index of its code slot, first and rest. The code
// block and its mode sit in a table of code slots (most cells are never compiled), and the last
// cell of a copy goes back to the caller of CopyCells instead of living in every cell.
class tLogoList final : public tlogoobject {
 public:
  uint16_t codeSlot = 0;              // 0: no code; else the slot of code and codeMode
  // With the header's seven flag bits, which only words use: the list's length from this cell
  // as far as fput has learnt it (KnownLength), in the room the cell has beside its code slot.
  uint16_t lengthLow = 0;
  tlogoobject* first = nullptr;       // one reference; nil only in the empty list
  tLogoList* rest = nullptr;          // one reference; nil in the last cell

  tLogoList() : tlogoobject(vkList) {}  // a new empty list
  tLogoList(tlogoobject* aFirst, tLogoList* aRest) : tlogoobject(vkList) {
    SetRefInit(first, aFirst);
    SetRefInit(rest, aRest);
  }
  ~tLogoList() override;

  // A new cell referencing both (either may be nil).
  static tLogoList* CreateCell(tlogoobject* first, tLogoList* rest) {
    return new tLogoList(first, rest);
  }
  // The top n values of the stack, deepest first; they leave the stack and their references
  // move into the list. n = 0 gives a new empty list. The values must not be nil.
  static tLogoList* CreateFromStack(tLogoStack& stack, int32_t n);
  // As CreateFromStack, but every list among the n values contributes its items.
  static tLogoList* CreateSentence(tLogoStack& stack, int32_t n);
  // The values read from a Logo text; with perLine one list per line.
  static tLogoList* CreateFromText(const std::string& text, bool perLine);
  // A new cell of first before the list (the empty list: the one-item list), which it shares:
  // fput. A list of kMaxListItems items takes no more (erNumTooBig). The length is learnt once
  // and kept in the cells, so a list grown one item at a time costs no walk per item.
  static tLogoList* Prepend(tlogoobject* first, tLogoList* list);

  // The cell allocator: the pool on Logo process threads, then the cell blocks; the heap on
  // other threads.
  static void* NewInstance();
  static void FreeInstance(void* p);
  static void* operator new(std::size_t size);
  static void operator delete(void* p);

  // Ends cells through a worklist, so releasing long or deeply nested lists never recurses.
  void Dispose() override;

  tLogoList* Copy() override;
  // As Copy, and the copy's last cell, to which the caller may link a tail at once.
  tLogoList* CopyCells(tLogoList*& lastCopyCell);
  bool IsList() override { return true; }
  std::string DisplayText(bool withBrackets) override;
  // The display text, stopped once it is longer than limit bytes (error messages show only
  // its start, and a huge or deeply nested list must not be written out whole for that).
  std::string DisplayTextUpTo(bool withBrackets, size_t limit);
  std::string SourceText(bool withBrackets) override;
  tCodeBlock* Compile(uint8_t mode) override;
  bool IsEmpty() override { return first == nullptr; }
  bool Equals(tlogoobject* other) override;
  void ForEach(tlogoobject* name, tlogoobject* instructions) override;
  const char* ClassName() const override { return "tLogoList"; }

  // The cached code block (owned) and its compile mode; nil and 0 when none.
  tCodeBlock* Code() const;
  uint8_t CodeMode() const;
  // Hands the cached code block to the caller, who then owns it.
  tCodeBlock* DetachCode();
  // Compile's answer, without the call when the block of the mode is cached already.
  tCodeBlock* CompiledAs(uint8_t mode);

  // What the cell holds of its length: 0 unknown, below kLongLength the length, kLongLength a
  // length of at least that, kept exactly in a table while it is the newest fput made.
  static constexpr uint32_t kLongLength = (uint32_t(1) << 23) - 1;
  uint32_t KnownLength() const { return lengthLow | uint32_t(wordFlags) << 16; }

  // The value as a list, or nil.
  static tLogoList* Cast(tlogoobject* v) {
    return v && v->IsList() ? static_cast<tLogoList*>(v) : nullptr;
  }

 private:
  std::string Text(bool withBrackets, bool source, size_t limit = SIZE_MAX);
  // Frees the code block and gives the slot back.
  void DropCode();
};

// The code slots of compiled lists. Slot 0 and the overflow slot never match a mode, so the
// cached block of a cell is one table read; past 65,534 compiled lists at once the blocks go to
// a map (the overflow slot). Guarded by the interpreter lock, as the cells are.
struct tCodeSlot {
  tCodeBlock* block;
  uint32_t modeTag;   // the compile mode + 1; 0 in a slot without a block
  uint32_t nextFree;  // the next free slot, while this one is free
};
constexpr uint16_t kCodeOverflowSlot = 0xFFFF;
struct tCodeSlots {
  tCodeSlot slots[kCodeOverflowSlot + 1];
  uint32_t freeHead;   // head of the free slots, 0 when none
  uint32_t handedOut;  // slots 1 to this were handed out at some time (slot 0 is "none")
};
extern constinit tCodeSlots gCodeSlots;

inline tCodeBlock* tLogoList::CompiledAs(uint8_t mode) {
  const tCodeSlot& slot = gCodeSlots.slots[codeSlot];
  return slot.modeTag == uint32_t(mode) + 1 ? slot.block : Compile(mode);
}

// The block of any value for a compile mode: a list's cached block without a virtual call.
inline tCodeBlock* CompileValue(tlogoobject* v, uint8_t mode) {
  return v->valueKind == vkList ? static_cast<tLogoList*>(v)->CompiledAs(mode) : v->Compile(mode);
}

// The one empty list kept for the whole run; primitives may answer it instead of a new one.
tLogoList* SharedEmptyList();

// --- accessors ---
// The first item; for the empty list a new empty list at strictness 0, else erEmptyList.
tlogoobject* ListFirst(tLogoList* list);
// The rest cells themselves, or a new empty list for a one-item list; empty list as ListFirst.
tLogoList* ListButFirst(tLogoList* list);
// The number of items.
int32_t ListCount(tLogoList* list);

// --- two-item lists for points, sizes and ranges ---
struct tLogoPoint {
  int32_t x = 0;
  int32_t y = 0;
};
tLogoList* MakePointList(int32_t x, int32_t y);
tLogoList* MakeRealPointList(treal x, treal y);
tLogoList* PointToList(const tLogoPoint& p);
// 2 for a list of two items; erExpectList for a non-list, erExpectList2 for another length.
int32_t CheckTwoItemList(tlogoobject* v);

// The display form of every item followed by CR LF.
std::string ListToLines(tLogoList* list);

// --- the reader ---
// Deepest list nesting the reader accepts; deeper text raises erStackOverflow.
constexpr int32_t kMaxReadNesting = 100000;

enum class tTokenKind : uint8_t {
  tkEnd,
  tkLineBreak,
  tkOpenBracket,
  tkCloseBracket,
  tkWord,
  tkNumber
};

// State of one reading.
struct tReading {
  tLogoStack* stack = nullptr;  // receives the values read
  int32_t itemCount = 0;
  int32_t line = 1;
  int32_t wantedItem = 0;  // 0: no line sought
  int32_t foundLine = -1;
};

// State of one segment, the text read in one piece.
struct tReaderSegment {
  tReading* reading = nullptr;
  std::string_view text;
  std::size_t pos = 0;  // index of the next character
  uint8_t ch = ' ';     // current character
  std::string token;
  tTokenKind kind = tTokenKind::tkEnd;
  bool newExpression = true;
  std::size_t tokenAt = 0;  // where the current token begins in the text
};

// Pushes what the text reads as onto the stack; answers the line of the wanted item (-1 when
// it did not occur). On an error the stack is back at its former height.
int32_t ReadText(tLogoStack& stack, std::string_view text, bool perLine, int32_t wantedItem);
// Reads one segment onto the reading's stack.
void ReadSegment(tReading& reading, std::string_view text);
void ReadToken(tReaderSegment& seg);
void ReadItems(tReaderSegment& seg);
void ReaderNextChar(tReaderSegment& seg);
void ReaderAppendChar(tReaderSegment& seg);
void ReaderCountItem(tReading& reading);
// The 1-based line on which the n-th item of the text starts, -1 when there are fewer items.
int32_t LineOfItem(const std::string& text, int32_t n);
