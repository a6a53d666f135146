/*
 * Implements the shared stream helpers on top of the virtual Read and Seek, plus a memory view and
 * a file reader. Size and ReadBuffer work for a derived stream through its own overrides, and
 * ReadToEnd drains a stream in chunks. The memory view clamps reads to its size, while the file
 * reader passes its work to the POSIX calls.
 */
#include "core/streams/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

int64_t TStream::Size() {
  // Measures by moving to the end and back: at position 10 of a 100-byte stream it answers 100 and
  // stands at 10 again.
  int64_t pos = Seek(0, kSeekCurrent);
  int64_t end = Seek(0, kSeekEnd);
  if (pos >= 0) Seek(pos, kSeekBegin);
  return end;
}

void TStream::ReadBuffer(void* buffer, int32_t count) {
  // Read is called just once, so a short answer raises even if more bytes would follow. A count of
  // 0 succeeds without a call.
  if (count < 0 || (count > 0 && Read(buffer, count) != count))
    throw EReadError("Stream read error");
}

// ---------------------------------------------------------------------------------------------

tObjStream::tObjStream(const void* data, size_t size)
    : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}

int32_t tObjStream::Read(void* buffer, int32_t count) {
  // The position may lie past the end; returning here keeps the difference below positive. With
  // size 10 and position 8, a request for 5 copies 2.
  if (count <= 0 || pos_ >= int64_t(size_)) return 0;
  int64_t n = std::min<int64_t>(count, int64_t(size_) - pos_);
  std::memcpy(buffer, data_ + pos_, size_t(n));
  pos_ += n;
  return int32_t(n);
}

int64_t MemorySeekTarget(int64_t offset, int origin, int64_t position, int64_t size) {
  int64_t base;
  switch (origin) {
    case kSeekBegin:
      base = 0;
      break;
    case kSeekCurrent:
      base = position;
      break;
    case kSeekEnd:
      base = size;
      break;
    default:
      return -1;
  }
  // Tested before adding, so the sum cannot overflow for a base of 0 or more. With size 100, -30
  // from the end gives 70, -101 gives -1, and +5 gives 105, which is allowed.
  if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset)) return -1;
  return base + offset;
}

int64_t tObjStream::Seek(int64_t offset, int origin) {
  const int64_t p = MemorySeekTarget(offset, origin, pos_, int64_t(size_));
  if (p >= 0) pos_ = p;
  return p;
}

// ---------------------------------------------------------------------------------------------

TFileStream::TFileStream(const std::string& path) : path_(path) {
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) throw EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(errno));
  struct stat st;
  // Opening a directory read-only succeeds, so the kind is checked on the open descriptor. It is
  // closed here because a throwing constructor never runs the destructor.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw EFOpenError("Cannot open file \"" + path + "\". Not a regular file");
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

int32_t TFileStream::Read(void* buffer, int32_t count) {
  if (count <= 0) return 0;
  auto* p = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  // One read call may deliver less than asked, so the loop goes on until count is reached or the
  // file ends. A signal only repeats the call.
  while (done < count) {
    ssize_t r = ::read(fd_, p + done, size_t(count - done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    done += int32_t(r);
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, int origin) {
  int whence;
  switch (origin) {
    case kSeekBegin:
      whence = SEEK_SET;
      break;
    case kSeekCurrent:
      whence = SEEK_CUR;
      break;
    case kSeekEnd:
      whence = SEEK_END;
      break;
    default:
      return -1;
  }
  off_t r = ::lseek(fd_, off_t(offset), whence);
  return r < 0 ? -1 : int64_t(r);
}

bool ReadToEnd(TStream& stream, std::string& bytes) {
  std::vector<char> chunk(65536);
  for (int32_t n; (n = stream.Read(chunk.data(), int32_t(chunk.size()))) > 0;) {
    bytes.append(chunk.data(), size_t(n));
    // Checked after appending, so bytes can exceed the limit by up to a chunk; what it held on
    // entry counts too.
    if (bytes.size() > size_t(INT32_MAX)) return false;
  }
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
