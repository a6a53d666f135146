/*
 * Decides whether a block of bytes is an ELF file that carries the runtime's note. The entry point
 * checks the identification bytes, locates the program header table and hands the contents of note
 * segments to a walker that steps from note to note. Numbers are assembled byte by byte in the
 * file's own order, so the host's byte order and alignment play no part. Offsets taken from the
 * file are range-checked before they are followed.
 */
#include "world/project/RuntimeNote.h"

#include <cstring>

namespace {

constexpr uint32_t kNoteSegment = 4;  // PT_NOTE

// Reads an n-byte unsigned integer in the file's byte order.
uint64_t Read(const uint8_t* p, int n, bool bigEndian) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint64_t(p[bigEndian ? n - 1 - i : i]) << (8 * i);
  return v;
}

// Whether [offset, offset + length) lies inside a file of the size.
bool Inside(uint64_t offset, uint64_t length, uint64_t size) {
  // Subtracting avoids offset + length, which could wrap in 64 bits; the first test keeps the
  // subtraction from going below zero. With offset 90, length 20 and size 100, 20 <= 10 fails.
  return offset <= size && length <= size - offset;
}

// The notes of one segment: each a header of three words, then the name and the descriptor,
// each padded to the segment's alignment (4, or 8 in some 64-bit files).
bool SegmentHoldsNote(const uint8_t* notes, uint64_t length, uint64_t align, bool bigEndian) {
  const uint64_t pad = align == 8 ? 8 : 4;
  // Rounds up to a multiple of pad: with pad 4, 11 gives 12 and 12 stays 12.
  const auto padded = [pad](uint64_t n) { return (n + pad - 1) / pad * pad; };
  uint64_t at = 0;
  while (Inside(at, 12, length)) {
    const uint64_t nameSize = Read(notes + at, 4, bigEndian);
    const uint64_t descSize = Read(notes + at + 4, 4, bigEndian);
    const uint64_t type = Read(notes + at + 8, 4, bigEndian);
    const uint64_t name = at + 12;
    if (!Inside(name, padded(nameSize), length)) return false;
    const uint64_t desc = name + padded(nameSize);
    if (!Inside(desc, padded(descSize), length)) return false;
    // The compared size counts the name's closing zero: 11 letters and the zero make 12.
    if (type == kRuntimeNoteType && nameSize == sizeof(kRuntimeNoteName) &&
        std::memcmp(notes + name, kRuntimeNoteName, sizeof(kRuntimeNoteName)) == 0 &&
        descSize == 4 && Read(notes + desc, 4, bigEndian) == kRuntimeNoteLayout)
      return true;
    // Moves on by at least the 12 header bytes, so the walk ends even when both sizes are zero.
    at = desc + padded(descSize);
  }
  return false;
}

}  // namespace

bool CarriesRuntimeNote(const uint8_t* data, uint64_t size) {
  if (size < 52 || std::memcmp(data,
                               "\x7f"
                               "ELF",
                               4) != 0)
    return false;
  const bool wide = data[4] == 2;
  if (data[4] != 1 && !wide) return false;
  if (data[5] != 1 && data[5] != 2) return false;
  const bool big = data[5] == 2;
  if (wide && size < 64) return false;
  const uint64_t tableAt = wide ? Read(data + 32, 8, big) : Read(data + 28, 4, big);
  const uint64_t entrySize = Read(data + (wide ? 54 : 42), 2, big);
  const uint64_t count = Read(data + (wide ? 56 : 44), 2, big);
  const uint64_t least = wide ? 56 : 32;
  // Both factors are 16-bit values, so the product cannot overflow. With the whole table inside
  // the file and entries at least the standard size, the field reads in the loop need no checks of
  // their own.
  if (entrySize < least || count == 0 || !Inside(tableAt, entrySize * count, size)) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* entry = data + tableAt + i * entrySize;
    if (Read(entry, 4, big) != kNoteSegment) continue;
    const uint64_t offset = wide ? Read(entry + 8, 8, big) : Read(entry + 4, 4, big);
    const uint64_t length = wide ? Read(entry + 32, 8, big) : Read(entry + 16, 4, big);
    const uint64_t align = wide ? Read(entry + 48, 8, big) : Read(entry + 28, 4, big);
    if (Inside(offset, length, size) && SegmentHoldsNote(data + offset, length, align, big))
      return true;
  }
  return false;
}
