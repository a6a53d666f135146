// The runtime's in-memory stream: bytes kept in equal blocks whose size is a power of two, so
// growing never moves what is written and a large stream needs no large contiguous range.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/streams/Streams.h"

// The smallest k with 2^k >= x; 0 for x = 0.
int CeilLog2(uint64_t x);

// What the block size depends on, read from the machine once per stream.
struct tMemoryStatus {
  uint64_t physicalBytes = 0;  // installed memory
  int loadPercent = 0;         // share of it in use, 0 to 100
  uint64_t pageSize = 4096;
};
tMemoryStatus CurrentMemoryStatus();

// log2 of the block size for a stream created for initialSize bytes: one block when the size is
// known; else 64 KB blocks under memory pressure (less than 64 MiB or a load above 90 percent)
// and 2 MB blocks otherwise; never less than a page.
int ChooseBlockShift(int64_t initialSize, const tMemoryStatus& status);

class TMultiMemoryStream : public TStream {
 public:
  // Sizes are kept below 2^31, as the stream's fields are 32-bit.
  static constexpr int64_t kMaxSize = INT32_MAX;

  explicit TMultiMemoryStream(int64_t initialSize = 0);
  // For tests and callers that know their machine: the block shift given directly.
  TMultiMemoryStream(int64_t initialSize, int blockShift);
  ~TMultiMemoryStream() override;

  int32_t Read(void* buffer, int32_t count) override;
  // Raises EStreamError "Out of memory while expanding memory stream" when blocks cannot be had.
  int32_t Write(const void* buffer, int32_t count) override;
  // No bounds check; a bad origin leaves the position; answers the position.
  int64_t Seek(int64_t offset, int origin) override;
  int64_t Position() override { return position_; }
  int64_t Size() override { return streamSize_; }

  // Bytes between the old end and a larger size read as zero.
  void SetSize(int64_t n);
  // The whole content into one buffer of at least Size() bytes.
  void CopyToBuffer(void* buffer) const;
  std::string ToString() const;

  int BlockShift() const { return blockShift_; }
  int64_t BlockSize() const { return blockSize_; }
  int64_t Capacity() const { return capacity_; }
  size_t BlockCount() const { return blocks_.size(); }

 private:
  void SetCapacity(int64_t n);
  void ZeroRange(int64_t from, int64_t to);
  void ReleaseAll();

  std::vector<uint8_t*> blocks_;
  int blockShift_ = 0;
  int64_t blockSize_ = 1;
  int64_t streamSize_ = 0;
  int64_t position_ = 0;  // may lie beyond the end, or before 0 after a seek
  int64_t capacity_ = 0;
};
