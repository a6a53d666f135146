// The picture published for a host: the shared-memory block's size, record and rows, its
// owner-only mode, one block at a time, and its removal.
#include "platform/PrintMap.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The block of a token as bytes; empty when there is none.
std::vector<uint8_t> Block(uint32_t token, mode_t* mode = nullptr) {
  const int fd = shm_open(tPrintMap::NameOf(token).c_str(), O_RDONLY, 0);
  if (fd < 0) return {};
  struct stat st {};
  fstat(fd, &st);
  if (mode) *mode = st.st_mode & 0777;
  std::vector<uint8_t> bytes(size_t(st.st_size));
  void* view = mmap(nullptr, bytes.size(), PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (view == MAP_FAILED) return {};
  std::memcpy(bytes.data(), view, bytes.size());
  munmap(view, bytes.size());
  return bytes;
}

bool BlockExists(uint32_t token) {
  const int fd = shm_open(tPrintMap::NameOf(token).c_str(), O_RDONLY, 0);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

template <class T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
  T v{};
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

}  // namespace

TEST(PrintMapTest, TheBlockHoldsTheRecordAndTheRowsTopFirst) {
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(qRgb(10, 20, 30));
  picture.setPixel(2, 0, qRgb(200, 100, 50));  // top right
  tPrintMap map;
  const uint32_t token = map.Publish(picture);
  ASSERT_NE(token, 0u);
  mode_t mode = 0;
  const std::vector<uint8_t> b = Block(token, &mode);
  ASSERT_EQ(b.size(), 24u + 4 * 3 * 2);
  EXPECT_EQ(mode, mode_t(0600));
  EXPECT_EQ(At<int32_t>(b, 0), 0);
  EXPECT_EQ(At<int32_t>(b, 4), 3);
  EXPECT_EQ(At<int32_t>(b, 8), 2);
  EXPECT_EQ(At<int32_t>(b, 12), 12);
  EXPECT_EQ(At<uint16_t>(b, 16), 1);
  EXPECT_EQ(At<uint16_t>(b, 18), 32);
  EXPECT_EQ(At<uint32_t>(b, 20), 0u);
  // Blue, green, red of the top row's last pixel, then of the bottom row's first.
  EXPECT_EQ(b[24 + 8], 50);
  EXPECT_EQ(b[24 + 9], 100);
  EXPECT_EQ(b[24 + 10], 200);
  EXPECT_EQ(b[24 + 12], 30);
  EXPECT_EQ(b[24 + 14], 10);
}

TEST(PrintMapTest, OneBlockAtATimeAndItGoesWithTheRelease) {
  QImage picture(4, 4, QImage::Format_ARGB32);
  picture.fill(Qt::white);
  tPrintMap map;
  const uint32_t token = map.Publish(picture);
  ASSERT_NE(token, 0u);
  EXPECT_EQ(map.Publish(picture), 0u);
  EXPECT_TRUE(BlockExists(token));
  map.Release();
  EXPECT_FALSE(BlockExists(token));
  EXPECT_FALSE(map.Published());
  uint32_t later = 0;
  {
    tPrintMap other;
    later = other.Publish(picture);
    ASSERT_NE(later, 0u);
    EXPECT_NE(later, token);
  }
  // The map's end removes its block.
  EXPECT_FALSE(BlockExists(later));
}

TEST(PrintMapTest, AnEmptyPictureIsNoBlock) {
  tPrintMap map;
  EXPECT_EQ(map.Publish(QImage()), 0u);
  EXPECT_EQ(map.Publish(QImage(0, 5, QImage::Format_RGB32)), 0u);
  EXPECT_FALSE(map.Published());
}
