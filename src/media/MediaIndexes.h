// Small helpers under the timeline catalogue: TIndexes, an open-addressing hash index from a
// 32-bit key to a value that keeps its items in insertion order, and two arithmetic routines.
#pragma once
#include <cstdint>
#include <vector>

class TIndexes {
 public:
  using tValue = intptr_t;

  // The flag is kept for the owner; nothing here reads it.
  explicit TIndexes(bool flag = false);

  // 16 empty slots, room for 12 items.
  void Clear();
  // The slot of the key, or the first empty slot on its probe path.
  int32_t FindSlot(int32_t key) const;
  // Adds the key, or replaces its value; the table doubles when it is four fifths full.
  void Put(int32_t key, tValue value);
  // The value of the key; false when it is not there.
  bool Find(int32_t key, tValue& value) const;

  int32_t Count() const { return count_; }
  int32_t SlotCount() const { return int32_t(slots_.size()); }
  int32_t Capacity() const { return capacity_; }
  bool Flag() const { return flag_; }

 private:
  struct tItem {
    int32_t key;
    tValue value;
  };
  void Grow();

  std::vector<int32_t> slots_;  // item indexes, -1 empty
  std::vector<tItem> items_;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
  uint32_t mask_ = 0;
  int32_t bits_ = 0;
  bool flag_ = false;
  // The last slot search: its key and slot (-1 unset).
  int32_t lastSlot_ = -1;
  int32_t lastKey_ = 0;
};

// a * b / c with a 64-bit product, truncated toward zero; 0 when c is 0.
int32_t MulDiv64(int32_t a, int32_t b, int32_t c);
// Alpha in the top byte and the colour's three low bytes below it; a system colour (negative)
// is turned into its current value first.
uint32_t ColourWithAlpha(int32_t colour, uint8_t alpha);
