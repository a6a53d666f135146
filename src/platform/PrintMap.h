// A picture published for the host to print: a block of POSIX shared memory holding a 24-byte
// bitmap record and the rows of the picture, top row first, 32 bits a pixel (B, G, R, X):
//   offset 0 int32 type 0, 4 int32 width, 8 int32 height, 12 int32 bytes a row (4 x width),
//   16 uint16 planes 1, 18 uint16 bits a pixel 32, 20 uint32 0; the rows from 24.
// The block is made exclusive and readable by this user only, under a name of its own for each
// map, "/LogoPrintMap" and the decimal token the host is told, so neither two runs nor another
// user's block can meet it. It is removed when released, when the map ends and at the
// program's exit.
#pragma once
#include <QImage>
#include <cstdint>
#include <string>

inline constexpr uint32_t kPrintMapHeaderSize = 24;

class tPrintMap {
 public:
  tPrintMap() = default;
  tPrintMap(const tPrintMap&) = delete;
  tPrintMap& operator=(const tPrintMap&) = delete;
  ~tPrintMap() { Release(); }

  // Publishes the picture (any format; it is written as 32-bit pixels); the token, 0 when the
  // picture is empty or the block cannot be made or written (nothing stays published then).
  uint32_t Publish(const QImage& picture);
  // Removes the block; nothing when none is published.
  void Release();
  bool Published() const { return fd_ >= 0; }
  uint32_t Token() const { return token_; }

  // The block's name for a token.
  static std::string NameOf(uint32_t token);

 private:
  int fd_ = -1;
  uint32_t token_ = 0;
};
