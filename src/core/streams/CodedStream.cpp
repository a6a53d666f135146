#include "core/streams/CodedStream.h"

#include <algorithm>
#include <cstring>

uint8_t CodeKeystreamByte(uint8_t key, uint64_t offset) {
  // A small integer hash of (key, offset): cheap, position-addressable, no table.
  uint32_t x = uint32_t(offset) * 0x9E3779B1u ^ uint32_t(offset >> 32) * 0x7FEB352Du;
  x ^= (uint32_t(key) + 1u) * 0x85EBCA77u;
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  x *= 0x297A2D39u;
  x ^= x >> 15;
  return uint8_t(x);
}

namespace {

// The same keystream eight bytes at a time, where the processor has the wide registers: the
// dictionaries are decoded at every start. Runs of eight offsets share their upper 32 bits.
__attribute__((target("avx2"))) size_t CodeBytesWide(uint8_t key, uint64_t offset, uint8_t* data,
                                                     size_t n) {
  typedef uint32_t v8u __attribute__((vector_size(32)));
  const uint32_t keyMix = (uint32_t(key) + 1u) * 0x85EBCA77u;
  const v8u lanes = {0, 1, 2, 3, 4, 5, 6, 7};
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t o = offset + i;
    if ((o >> 32) != ((o + 7) >> 32)) break;
    v8u x = (lanes + uint32_t(o)) * 0x9E3779B1u;
    x ^= uint32_t(o >> 32) * 0x7FEB352Du ^ keyMix;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    x *= 0x297A2D39u;
    x ^= x >> 15;
    for (int k = 0; k < 8; ++k) data[i + size_t(k)] ^= uint8_t(x[k]);
  }
  return i;
}

}  // namespace

void CodeBytes(uint8_t key, uint64_t offset, uint8_t* data, size_t n) {
  size_t i = __builtin_cpu_supports("avx2") ? CodeBytesWide(key, offset, data, n) : 0;
  for (; i < n; ++i) data[i] ^= CodeKeystreamByte(key, offset + i);
}

uint8_t ChooseCodeKey(const void* plain, size_t n) {
  const auto* p = static_cast<const uint8_t*>(plain);
  uint32_t h = 0x811C9DC5u;  // FNV-1a
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x01000193u;
  return uint8_t(h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24));
}

std::string ScrambleBlock(const void* plain, size_t n, uint8_t key) {
  std::string out(n + 1, '\0');
  auto* o = reinterpret_cast<uint8_t*>(out.data());
  o[0] = key;
  if (n) std::memcpy(o + 1, plain, n);
  CodeBytes(key, 1, o + 1, n);
  return out;
}

std::string ScrambleBlock(const std::string& plain) {
  return ScrambleBlock(plain.data(), plain.size(), ChooseCodeKey(plain.data(), plain.size()));
}

size_t UnscrambleBlockInPlace(void* memory, size_t length) {
  if (!memory || length == 0) return 0;
  auto* p = static_cast<uint8_t*>(memory);
  uint8_t key = p[0];
  for (size_t i = 1; i < length; ++i) p[i - 1] = p[i] ^ CodeKeystreamByte(key, i);
  return length - 1;
}

// ---------------------------------------------------------------------------------------------

tcodedstream::tcodedstream(TStream& underlying) : s_(&underlying) { Open(); }

tcodedstream::tcodedstream(std::unique_ptr<TStream> owned)
    : owned_(std::move(owned)), s_(owned_.get()) {
  if (!s_) throw EStreamError("No stream to decode");
  Open();
}

void tcodedstream::Open() {
  start_ = s_->Position();
  if (start_ < 0) start_ = 0;
  uint8_t k;
  hasKey_ = s_->Read(&k, 1) == 1;
  key_ = hasKey_ ? k : 0;
}

int32_t tcodedstream::Read(void* buffer, int32_t count) {
  if (count <= 0) return 0;
  int64_t pos = s_->Position();
  int32_t n = s_->Read(buffer, count);
  if (n < 0) return -1;
  if (n > count) n = count;  // a misbehaving underlying stream never writes past our buffer
  int64_t offset = pos - start_;
  if (offset >= 0) {
    CodeBytes(key_, uint64_t(offset), static_cast<uint8_t*>(buffer), size_t(n));
  } else {
    // Bytes in front of the coded data are not ours to decode; the rest is.
    auto* b = static_cast<uint8_t*>(buffer);
    int64_t skip = std::min<int64_t>(-offset, n);
    CodeBytes(key_, 0, b + skip, size_t(n - skip));
  }
  return n;
}
