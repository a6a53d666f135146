/*
 * Keeps a byte stream in equal blocks, each mapped on its own, so growing never moves bytes
 * already written. The block size is a power of two fixed at construction: the high bits of a
 * position pick the block, the low bits the offset in it. capacity_ counts the mapped bytes and
 * streamSize_ the valid ones, while position_ may lie past the end. Write and SetSize grow through
 * SetCapacity and clear old bytes that would otherwise come back into view.
 */
#include "core/streams/BlockStream.h"

#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
const char kOutOfMemory[] = "Out of memory while expanding memory stream";
constexpr int kSmallBlockShift = 16;  // 64 KB under memory pressure
constexpr int kLargeBlockShift = 21;  // 2 MB otherwise
constexpr uint64_t kLowMemory = uint64_t(64) << 20;

// Anonymous mappings read as zero, which SetSize and Write rely on for new blocks. Failure comes
// back as null, since MAP_FAILED is not a null pointer.
uint8_t* ObtainBlock(int64_t size) {
  void* p =
      ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

void ReleaseBlock(uint8_t* block, int64_t size) {
  if (block) ::munmap(block, size_t(size));
}
}  // namespace

// The smallest k with 2^k >= x: 4096 gives 12, 4097 gives 13, and both 0 and 1 give 0. The bound
// of 64 is tested first because a shift by 64 is undefined.
int CeilLog2(uint64_t x) {
  int k = 0;
  while (k < 64 && (uint64_t(1) << k) < x) ++k;
  return k;
}

// Available memory as the kernel estimates it (page cache counts as available); 0 when the
// figure cannot be read.
static uint64_t AvailableBytes() {
  std::FILE* f = std::fopen("/proc/meminfo", "re");
  if (!f) return 0;
  char line[256];
  uint64_t kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    unsigned long long v = 0;
    // Lines with another label fail to match and convert nothing, so the loop goes on.
    if (std::sscanf(line, "MemAvailable: %llu kB", &v) == 1) {
      kb = v;
      break;
    }
  }
  std::fclose(f);
  return kb * 1024;
}

tMemoryStatus CurrentMemoryStatus() {
  tMemoryStatus m;
  struct sysinfo si;
  if (::sysinfo(&si) == 0 && si.totalram > 0) {
    // The sysinfo figures are counted in mem_unit bytes; a unit of 0 is taken as 1.
    const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    m.physicalBytes = uint64_t(si.totalram) * unit;
    uint64_t freeBytes = AvailableBytes();
    // The fallback leaves out the page cache, so it reports a higher load than the kernel's own
    // estimate would.
    if (freeBytes == 0) freeBytes = (uint64_t(si.freeram) + uint64_t(si.bufferram)) * unit;
    // Guards the unsigned subtraction, which would wrap if more were free than the total. With 8
    // GB in all and 6 GB available, the load is 25 percent.
    const uint64_t used = m.physicalBytes > freeBytes ? m.physicalBytes - freeBytes : 0;
    m.loadPercent = int(used * 100 / m.physicalBytes);
  }
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page > 0) m.pageSize = uint64_t(page);
  return m;
}

int ChooseBlockShift(int64_t initialSize, const tMemoryStatus& status) {
  // The memory figures decide only when no initial size is given. Otherwise the size does: 100000
  // bytes give shift 17, a block of 131072 that holds them all.
  int base = 0;
  if (initialSize <= 0)
    base = status.physicalBytes < kLowMemory || status.loadPercent > 90 ? kSmallBlockShift
                                                                        : kLargeBlockShift;
  const int sized = CeilLog2(
      uint64_t(std::min<int64_t>(std::max<int64_t>(initialSize, 0), TMultiMemoryStream::kMaxSize)));
  return std::max({base, sized, CeilLog2(status.pageSize)});
}

// ---------------------------------------------------------------------------------------------

TMultiMemoryStream::TMultiMemoryStream(int64_t initialSize)
    : TMultiMemoryStream(initialSize, ChooseBlockShift(initialSize, CurrentMemoryStatus())) {}

TMultiMemoryStream::TMultiMemoryStream(int64_t initialSize, int blockShift) {
  // A block is never smaller than a page, since each one is mapped on its own.
  const int pageShift = CeilLog2(CurrentMemoryStatus().pageSize);
  blockShift_ = std::clamp(blockShift, pageShift, 31);
  blockSize_ = int64_t(1) << blockShift_;
  // Only reserves blocks; the stream's size is not changed by it.
  if (initialSize > 0) SetCapacity(std::min(initialSize, kMaxSize));
}

TMultiMemoryStream::~TMultiMemoryStream() { ReleaseAll(); }

void TMultiMemoryStream::ReleaseAll() {
  for (uint8_t* b : blocks_) ReleaseBlock(b, blockSize_);
  blocks_.clear();
  capacity_ = 0;
  streamSize_ = 0;
  position_ = 0;
}

void TMultiMemoryStream::SetCapacity(int64_t n) {
  if (n < 0) n = 0;
  if (n > kMaxSize) throw EStreamError(kOutOfMemory);
  // Rounds up to whole blocks: with 64 KB blocks, 65536 bytes need one and 65537 need two.
  const size_t needed = size_t((n + blockSize_ - 1) >> blockShift_);
  if (needed < blocks_.size()) {
    for (size_t i = needed; i < blocks_.size(); ++i) ReleaseBlock(blocks_[i], blockSize_);
    blocks_.resize(needed);
  } else {
    // Reserved before mapping, so push_back cannot throw and lose a block just obtained.
    blocks_.reserve(needed);
    while (blocks_.size() < needed) {
      uint8_t* b = ObtainBlock(blockSize_);
      if (!b) {
        // Blocks obtained so far are kept and counted; size and position are unchanged, so the
        // stream still holds its data after the error.
        capacity_ = int64_t(blocks_.size()) << blockShift_;
        throw EStreamError(kOutOfMemory);
      }
      blocks_.push_back(b);
    }
  }
  capacity_ = int64_t(blocks_.size()) << blockShift_;
}

// Blocks keep what they held before a shrink; a stream that grows again must not show it.
void TMultiMemoryStream::ZeroRange(int64_t from, int64_t to) {
  to = std::min(to, capacity_);
  while (from < to) {
    // With 64 KB blocks, clearing 65530 to 65546 takes 6 bytes at the end of block 0, then 10 at
    // the start of block 1.
    const int64_t offset = from & (blockSize_ - 1);
    const int64_t span = std::min(blockSize_ - offset, to - from);
    std::memset(blocks_[size_t(from >> blockShift_)] + offset, 0, size_t(span));
    from += span;
  }
}

void TMultiMemoryStream::SetSize(int64_t n) {
  if (n < 0) n = 0;
  const int64_t oldSize = streamSize_;
  // Taken before SetCapacity changes it, to tell kept blocks from fresh ones.
  const int64_t oldCapacity = capacity_;
  SetCapacity(n);
  // Fresh blocks come zeroed from the system; only the kept ones need clearing.
  if (n > oldSize) ZeroRange(oldSize, std::min(n, oldCapacity));
  streamSize_ = n;
  if (n < position_) position_ = n;
}

int32_t TMultiMemoryStream::Read(void* buffer, int32_t count) {
  if (position_ < 0 || count < 0 || position_ >= streamSize_) return 0;
  // A read stops at the end: size 10, position 7 and count 5 give 3 bytes.
  const int64_t n = std::min<int64_t>(count, streamSize_ - position_);
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < n) {
    const int64_t offset = position_ & (blockSize_ - 1);
    const int64_t span = std::min(blockSize_ - offset, n - done);
    std::memcpy(out + done, blocks_[size_t(position_ >> blockShift_)] + offset, size_t(span));
    done += span;
    position_ += span;
  }
  return int32_t(n);
}

int32_t TMultiMemoryStream::Write(const void* buffer, int32_t count) {
  if (position_ < 0 || count < 0) return 0;
  // Compared by subtraction so that the sum below cannot overflow.
  if (position_ > kMaxSize - count) throw EStreamError(kOutOfMemory);
  const int64_t end = position_ + count;
  if (end <= 0) return 0;
  if (end > streamSize_) {
    const int64_t oldCapacity = capacity_;
    if (end > capacity_) SetCapacity(end);
    // Writing at 20 in a stream of size 10 clears bytes 10 to 19, which may hold data from before
    // a shrink. Blocks added just now are already zero, hence the old capacity as limit.
    if (position_ > streamSize_) ZeroRange(streamSize_, std::min(position_, oldCapacity));
    streamSize_ = end;
  }
  const auto* in = static_cast<const uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const int64_t offset = position_ & (blockSize_ - 1);
    const int64_t span = std::min<int64_t>(blockSize_ - offset, count - done);
    std::memcpy(blocks_[size_t(position_ >> blockShift_)] + offset, in + done, size_t(span));
    done += span;
    position_ += span;
  }
  return count;
}

// The position may lie beyond the end; like every memory stream of the runtime, a seek before
// the start or with a bad origin is refused.
int64_t TMultiMemoryStream::Seek(int64_t offset, int origin) {
  const int64_t p = MemorySeekTarget(offset, origin, position_, streamSize_);
  // A negative target means a refused seek: the position stays and the caller gets the negative
  // value.
  if (p >= 0) position_ = p;
  return p;
}

// Copies from the start whatever the position, and leaves the position alone. The buffer must have
// room for streamSize_ bytes.
void TMultiMemoryStream::CopyToBuffer(void* buffer) const {
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  for (size_t i = 0; done < streamSize_; ++i) {
    const int64_t span = std::min(blockSize_, streamSize_ - done);
    std::memcpy(out + done, blocks_[i], size_t(span));
    done += span;
  }
}

std::string TMultiMemoryStream::ToString() const {
  std::string s(size_t(streamSize_), '\0');
  if (streamSize_ > 0) CopyToBuffer(s.data());
  return s;
}
