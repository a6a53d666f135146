// A small hash from name codes to values: open addressing with linear probing, at most half
// full, so a lookup is a multiplication, a shift and (almost always) one slot. Codes are never
// 0; a slot whose value is T{} is empty, so T{} is never stored.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/support/LogoTypes.h"

template <class T>
class tCodeMap {
 public:
  struct tSlot {
    tNameCode code;
    T value;
  };

  tCodeMap() = default;
  ~tCodeMap() { delete[] slots_; }
  tCodeMap(const tCodeMap&) = delete;
  tCodeMap& operator=(const tCodeMap&) = delete;

  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return slots_ ? uint32_t(1) << (32 - shift_) : 0; }

  T Find(tNameCode code) const {
    if (!slots_) return T{};
    const uint32_t mask = Capacity() - 1;
    for (uint32_t i = Home(code);; i = (i + 1) & mask) {
      const tSlot& s = slots_[i];
      if (s.code == code) return s.value;
      if (s.value == T{}) return T{};
    }
  }

  // Stores the value of a code (replacing the code's value when it has one).
  void Put(tNameCode code, T value) {
    if ((count_ + 1) * 2 > Capacity()) Rehash(std::max<uint32_t>(4, Capacity() * 2));
    const uint32_t mask = Capacity() - 1;
    for (uint32_t i = Home(code);; i = (i + 1) & mask) {
      tSlot& s = slots_[i];
      if (s.value == T{}) {
        s = {code, value};
        ++count_;
        return;
      }
      if (s.code == code) {
        s.value = value;
        return;
      }
    }
  }

  // Takes the code out; the slots behind it move back so that no probe stops short.
  bool Remove(tNameCode code) {
    if (!slots_) return false;
    const uint32_t mask = Capacity() - 1;
    uint32_t i = Home(code);
    for (;; i = (i + 1) & mask) {
      if (slots_[i].value == T{}) return false;
      if (slots_[i].code == code) break;
    }
    for (uint32_t j = (i + 1) & mask;; j = (j + 1) & mask) {
      if (slots_[j].value == T{}) break;
      // The slot at j may fill the hole at i when its home does not lie cyclically in (i, j].
      const uint32_t home = Home(slots_[j].code);
      if (((j - home) & mask) >= ((j - i) & mask)) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = {0, T{}};
    --count_;
    return true;
  }

  // The codes held, in increasing order.
  std::vector<tNameCode> SortedCodes() const {
    std::vector<tNameCode> codes;
    codes.reserve(count_);
    for (uint32_t i = 0; i < Capacity(); ++i)
      if (!(slots_[i].value == T{})) codes.push_back(slots_[i].code);
    std::sort(codes.begin(), codes.end());
    return codes;
  }

  void Clear() {
    delete[] slots_;
    slots_ = nullptr;
    shift_ = 32;
    count_ = 0;
  }

 private:
  uint32_t Home(tNameCode code) const { return uint32_t(code * 0x9E3779B1u) >> shift_; }

  void Rehash(uint32_t capacity) {
    tSlot* old = slots_;
    const uint32_t oldCapacity = Capacity();
    slots_ = new tSlot[capacity];
    for (uint32_t i = 0; i < capacity; ++i) slots_[i] = {0, T{}};
    uint32_t bits = 0;
    while ((uint32_t(1) << bits) < capacity) ++bits;
    shift_ = 32 - bits;
    count_ = 0;
    for (uint32_t i = 0; i < oldCapacity; ++i)
      if (!(old[i].value == T{})) Put(old[i].code, old[i].value);
    delete[] old;
  }

  tSlot* slots_ = nullptr;
  uint32_t shift_ = 32;
  uint32_t count_ = 0;
};
