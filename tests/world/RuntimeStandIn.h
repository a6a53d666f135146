// A stand-in for the runtime program in the packer's tests and seeds: the least ELF file that
// carries the runtime's note (one 64-bit little-endian header, one note segment, the note),
// then filler, as logo-pack copies a runtime whole. The note is laid out here by hand, as a
// linker lays it, so the tests hold the packer's reading to the format and not to itself.
#pragma once
#include <cstdint>
#include <string>

namespace runtime_stand_in {

inline void PutLe(std::string& bytes, size_t at, uint64_t value, int n) {
  for (int i = 0; i < n; ++i) bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// The note's owner and type, and where its segment says it lies, may be changed to make
// files that are not a runtime.
struct tStandInShape {
  std::string owner = "LogoRuntime";
  uint32_t type = 1;
  uint32_t layout = 1;
  uint64_t noteOffset = 120;  // where the segment says the note lies
  uint32_t segmentType = 4;   // PT_NOTE
};

inline std::string RuntimeStandIn(const std::string& filler, const tStandInShape& shape = {}) {
  const size_t ownerSize = shape.owner.size() + 1;
  const size_t ownerPadded = (ownerSize + 3) / 4 * 4;
  const size_t noteSize = 12 + ownerPadded + 4;
  std::string bytes(120 + noteSize, '\0');
  const char ident[] = {0x7f, 'E', 'L', 'F', 2, 1, 1};  // 64-bit, little-endian, version 1
  bytes.replace(0, sizeof ident, ident, sizeof ident);
  PutLe(bytes, 16, 2, 2);   // an executable
  PutLe(bytes, 18, 62, 2);  // for x86-64
  PutLe(bytes, 20, 1, 4);   // version 1
  PutLe(bytes, 32, 64, 8);  // the program headers right after this one
  PutLe(bytes, 52, 64, 2);  // this header's size
  PutLe(bytes, 54, 56, 2);  // a program header's size
  PutLe(bytes, 56, 1, 2);   // one of them
  PutLe(bytes, 64, shape.segmentType, 4);
  PutLe(bytes, 68, 4, 4);  // readable
  PutLe(bytes, 72, shape.noteOffset, 8);
  PutLe(bytes, 80, 120, 8);  // its address
  PutLe(bytes, 96, noteSize, 8);
  PutLe(bytes, 104, noteSize, 8);
  PutLe(bytes, 112, 4, 8);  // aligned to 4
  PutLe(bytes, 120, ownerSize, 4);
  PutLe(bytes, 124, 4, 4);
  PutLe(bytes, 128, shape.type, 4);
  bytes.replace(132, shape.owner.size(), shape.owner);
  PutLe(bytes, 132 + ownerPadded, shape.layout, 4);
  return bytes + filler;
}

}  // namespace runtime_stand_in

using runtime_stand_in::RuntimeStandIn;
