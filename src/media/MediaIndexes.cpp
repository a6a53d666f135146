/*
 * Maps 32-bit keys to values through slots that hold indexes into a separate item list, so growing
 * rebuilds the slots and leaves the items in order. Put and Find share one probe, which ends
 * because Put grows the table before it can fill.
 */
#include "media/MediaIndexes.h"

#include "world/prims/Colours.h"

TIndexes::TIndexes(bool flag) : flag_(flag) { Clear(); }

void TIndexes::Clear() {
  slots_.assign(16, -1);
  items_.clear();
  capacity_ = MulDiv64(16, 4, 5);
  items_.reserve(size_t(capacity_));
  count_ = 0;
  mask_ = 15;
  bits_ = 4;
  lastSlot_ = -1;
}

// Folds the key's high bits into the low ones, then probes. With 16 slots, keys 1 and 16 both
// start at slot 1; the second to arrive steps on by 13 to slot 14.
int32_t TIndexes::FindSlot(int32_t key) const {
  const uint32_t k = uint32_t(key);
  uint32_t h = k;
  if (bits_ < 16) h = (k & 0xFFFF) ^ (k >> 16);
  if (bits_ < 8) h = (h & 0xFF) ^ (h >> 8);
  if (bits_ < 4) h = (h & 0xF) ^ (h >> 4);
  const uint32_t s0 = (h >> bits_) ^ (h & mask_);
  // The step is odd, so the probe reaches every slot of the power-of-two table.
  const uint32_t step = 2 * s0 + 0xDBDBDBDBu;
  uint32_t slot = s0 & mask_;
  while (slots_[slot] >= 0 && items_[size_t(slots_[slot])].key != key) slot = (slot + step) & mask_;
  return int32_t(slot);
}

void TIndexes::Grow() {
  ++bits_;
  slots_.assign(size_t(1) << bits_, -1);
  mask_ = uint32_t(slots_.size() - 1);
  capacity_ = MulDiv64(int32_t(slots_.size()), 4, 5);
  items_.reserve(size_t(capacity_));
  for (int32_t i = 0; i < count_; ++i) slots_[size_t(FindSlot(items_[size_t(i)].key))] = i;
}

void TIndexes::Put(int32_t key, tValue value) {
  // Keys are not removed singly, so the remembered slot holds until Grow or Clear.
  if (lastSlot_ < 0 || lastKey_ != key) {
    lastSlot_ = FindSlot(key);
    lastKey_ = key;
  }
  if (slots_[size_t(lastSlot_)] >= 0) {
    items_[size_t(slots_[size_t(lastSlot_)])].value = value;
    return;
  }
  if (count_ == capacity_) {
    Grow();
    // The slot found before belongs to the smaller table.
    lastSlot_ = FindSlot(key);
  }
  items_.push_back({key, value});
  slots_[size_t(lastSlot_)] = count_;
  ++count_;
}

bool TIndexes::Find(int32_t key, tValue& value) const {
  const int32_t item = slots_[size_t(FindSlot(key))];
  if (item < 0) return false;
  value = items_[size_t(item)].value;
  return true;
}

int32_t MulDiv64(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return 0;
  return int32_t(int64_t(a) * int64_t(b) / int64_t(c));
}

// Alpha 0x80 on colour 0x123456 gives 0x80123456.
uint32_t ColourWithAlpha(int32_t colour, uint8_t alpha) {
  uint32_t rgb = uint32_t(colour);
  if (colour < 0) rgb = uint32_t(ResolveSystemColour(tColour(rgb)));
  return (uint32_t(alpha) << 24) | (rgb & 0xFFFFFF);
}
