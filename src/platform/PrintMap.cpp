#include "platform/PrintMap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace {

// The blocks published, removed at the program's end however it ends (a quick exit too).
struct tPublished {
  std::mutex lock;
  std::set<uint32_t> tokens;
};

tPublished& Published() {
  static tPublished* published = new tPublished;  // never destroyed: exit handlers use it
  return *published;
}

void RemoveAllAtExit() {
  tPublished& p = Published();
  std::lock_guard<std::mutex> guard(p.lock);
  for (uint32_t token : p.tokens) shm_unlink(tPrintMap::NameOf(token).c_str());
  p.tokens.clear();
}

void Remember(uint32_t token) {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(RemoveAllAtExit);
    std::at_quick_exit(RemoveAllAtExit);
  });
  tPublished& p = Published();
  std::lock_guard<std::mutex> guard(p.lock);
  p.tokens.insert(token);
}

void Forget(uint32_t token) {
  tPublished& p = Published();
  std::lock_guard<std::mutex> guard(p.lock);
  p.tokens.erase(token);
}

uint32_t NewToken() {
  uint32_t token = 0;
  while (token == 0)
    if (getrandom(&token, sizeof token, 0) != ssize_t(sizeof token)) return 0;
  return token;
}

struct tBitmapRecord {
  int32_t type, width, height, widthBytes;
  uint16_t planes, bitsPixel;
  uint32_t bits;
};
static_assert(sizeof(tBitmapRecord) == kPrintMapHeaderSize);

}  // namespace

std::string tPrintMap::NameOf(uint32_t token) { return "/LogoPrintMap" + std::to_string(token); }

uint32_t tPrintMap::Publish(const QImage& picture) {
  if (Published() || picture.isNull() || picture.width() < 1 || picture.height() < 1) return 0;
  const QImage pixels = picture.format() == QImage::Format_RGB32
                            ? picture
                            : picture.convertToFormat(QImage::Format_RGB32);
  if (pixels.isNull()) return 0;
  const uint64_t rowBytes = 4 * uint64_t(pixels.width());
  const uint64_t size = kPrintMapHeaderSize + rowBytes * uint64_t(pixels.height());
  if (rowBytes > INT32_MAX) return 0;
  // A name of its own, made here and nowhere else: a block that exists already (another run's,
  // another user's) is never used; a new token is drawn instead.
  uint32_t token = 0;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    token = NewToken();
    if (!token) return 0;
    fd = shm_open(NameOf(token).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return 0;
  }
  if (fd < 0) return 0;
  Remember(token);
  fd_ = fd;
  token_ = token;
  bool written = false;
  // The pages are taken now: a full shared-memory folder is a failure here, never a fault
  // while the rows are written.
  if (posix_fallocate(fd, 0, off_t(size)) == 0) {
    void* view = mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view != MAP_FAILED) {
      auto* bytes = static_cast<uint8_t*>(view);
      const tBitmapRecord record{0,
                                 pixels.width(),
                                 pixels.height(),
                                 int32_t(rowBytes),
                                 1,
                                 32,
                                 0};
      std::memcpy(bytes, &record, sizeof record);
      for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(bytes + kPrintMapHeaderSize + uint64_t(y) * rowBytes, pixels.constScanLine(y),
                    size_t(rowBytes));
      written = munmap(view, size_t(size)) == 0;
    }
  }
  if (!written) {
    Release();
    return 0;
  }
  return token;
}

void tPrintMap::Release() {
  if (fd_ < 0) return;
  shm_unlink(NameOf(token_).c_str());
  close(fd_);
  Forget(token_);
  fd_ = -1;
  token_ = 0;
}
