// Sequential readers of chunk payloads: over bytes in memory, or straight out of a zlib stream,
// so that a packed image chunk is parsed while it unpacks and never needs its recorded size in
// one piece. Every read is checked against the bytes left; a short read raises
// EInvalidGraphic.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class tPayloadReader {
 public:
  virtual ~tPayloadReader() = default;
  // Exactly n bytes, or EInvalidGraphic.
  virtual void Read(void* buffer, size_t n) = 0;
  // Bytes the payload still claims to hold.
  virtual uint64_t Left() const = 0;
  // Bytes read or skipped so far.
  virtual uint64_t Position() const = 0;
  // Passes n bytes; EInvalidGraphic beyond the end.
  virtual void Skip(uint64_t n);

  int32_t ReadInt32();
  uint8_t ReadByte();
  double ReadDouble();
  // n bytes as text; n must not pass Left().
  std::string ReadBytes(uint64_t n);
  // Skips forward to an absolute position (never back).
  void SkipTo(uint64_t position);
};

class tMemoryPayloadReader : public tPayloadReader {
 public:
  tMemoryPayloadReader(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  void Read(void* buffer, size_t n) override;
  void Skip(uint64_t n) override;
  uint64_t Left() const override { return size_ - pos_; }
  uint64_t Position() const override { return pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The unpacked bytes of a zlib stream that claims to unpack to `claimed` bytes; data that ends
// before a read is satisfied is damaged.
class tInflatePayloadReader : public tPayloadReader {
 public:
  tInflatePayloadReader(const void* data, size_t size, uint64_t claimed);
  ~tInflatePayloadReader() override;
  void Read(void* buffer, size_t n) override;
  uint64_t Left() const override { return claimed_ - pos_; }
  uint64_t Position() const override { return pos_; }

 private:
  struct tZ;
  std::unique_ptr<tZ> z_;
  uint64_t claimed_;
  uint64_t pos_ = 0;
};
