// Byte streams: the small base every stream of the runtime derives from, a read-only view of
// memory and a read-only file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

class EStreamError : public std::runtime_error {
 public:
  explicit EStreamError(const std::string& m) : std::runtime_error(m) {}
};

class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// A built-in resource asked for by type and name is not there.
class EResNotFound : public std::runtime_error {
 public:
  explicit EResNotFound(const std::string& m) : std::runtime_error(m) {}
};

enum : int { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };

// The position a seek of a memory stream lands on, or -1 for a bad origin, a position before 0
// or an overflow.
int64_t MemorySeekTarget(int64_t offset, int origin, int64_t position, int64_t size);

class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Bytes read (0 at the end), or -1 when reading fails.
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  // Bytes written; read-only streams write nothing.
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  // New position, or -1 (position unchanged) for a bad origin or a position before 0.
  virtual int64_t Seek(int64_t offset, int origin) = 0;

  virtual int64_t Position() { return Seek(0, kSeekCurrent); }
  virtual int64_t Size();

  // Exactly count bytes or EReadError.
  void ReadBuffer(void* buffer, int32_t count);
};

// Read-only stream over memory owned by someone else.
class tObjStream : public TStream {
 public:
  tObjStream(const void* data, size_t size);

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override { return 0; }
  int64_t Seek(int64_t offset, int origin) override;
  int64_t Position() override { return pos_; }
  int64_t Size() override { return int64_t(size_); }

  const uint8_t* Memory() const { return data_; }

 private:
  const uint8_t* data_;
  size_t size_;
  int64_t pos_ = 0;  // may lie beyond the end; reads there deliver nothing
};

// Read-only file, opened so that others may read it as well.
class TFileStream : public TStream {
 public:
  explicit TFileStream(const std::string& path);  // EFOpenError when it cannot be opened
  ~TFileStream() override;

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override { return 0; }
  int64_t Seek(int64_t offset, int origin) override;

  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

bool FileExists(const std::string& path);  // a regular file (or a link to one)

// Appends what is left of the stream to bytes. False, with the bytes read so far, once they
// pass what the formats' 32-bit sizes can address.
bool ReadToEnd(TStream& stream, std::string& bytes);
