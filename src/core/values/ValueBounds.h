// The fixed bounds of the values a program builds. A word longer than kMaxWordBytes or a list of
// more than kMaxListItems items is refused where it would grow past the bound, with erNumTooBig
// (43) naming the primitive and the bound, so a runaway program (a word doubled forty times)
// gets a Logo error instead of taking the machine's memory, and its other processes live on.
// Both are far above what a project holds. A list that grows one item at a time (fput in a
// loop) is counted too: its cells keep the length fput has learnt.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kMaxWordBytes = size_t(1) << 27;    // 128 MiB
constexpr int64_t kMaxListItems = int64_t(1) << 24;  // 16,777,216 items, 512 MiB of cells

[[noreturn]] void RaiseWordTooLong();
[[noreturn]] void RaiseListTooLong();

inline void CheckWordBytes(size_t bytes) {
  if (bytes > kMaxWordBytes) RaiseWordTooLong();
}
