/*
 * Turns a payload into little-endian numbers and runs of bytes through the virtual Read, Left and
 * Position, so one set of helpers serves memory and zlib data alike. Both readers compare a
 * request with the bytes left first, and move their position only once it is met.
 */
#include "turtles/PayloadReader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "turtles/Dib.h"

namespace {
[[noreturn]] void Short() { throw EInvalidGraphic("chunk cut short"); }
}  // namespace

// Reads into a scratch buffer and drops it, as a packed stream cannot be jumped over: 40000 bytes
// go as 16384, 16384 and 7232.
void tPayloadReader::Skip(uint64_t n) {
  if (n > Left()) Short();
  char scratch[16384];
  while (n > 0) {
    const size_t step = size_t(std::min<uint64_t>(n, sizeof scratch));
    Read(scratch, step);
    n -= step;
  }
}

int32_t tPayloadReader::ReadInt32() {
  uint8_t b[4];
  Read(b, 4);
  return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                 uint32_t(b[3]) << 24);
}

uint8_t tPayloadReader::ReadByte() {
  uint8_t b = 0;
  Read(&b, 1);
  return b;
}

double tPayloadReader::ReadDouble() {
  uint8_t b[8];
  Read(b, 8);
  uint64_t bits = 0;
  // Runs from the last byte down so that b[7] lands in the top bits, whatever the host's byte
  // order.
  for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

std::string tPayloadReader::ReadBytes(uint64_t n) {
  if (n > Left()) Short();
  std::string out;
  // Grown as the bytes come, so a packed payload that lies about its size costs only what it
  // really holds.
  const size_t step = 1 << 20;
  while (out.size() < n) {
    const size_t take = size_t(std::min<uint64_t>(n - out.size(), step));
    const size_t at = out.size();
    out.resize(at + take);
    Read(out.data() + at, take);
  }
  return out;
}

void tPayloadReader::SkipTo(uint64_t position) {
  // Also keeps the subtraction below from wrapping to a huge count.
  if (position < Position()) Short();
  Skip(position - Position());
}

void tMemoryPayloadReader::Read(void* buffer, size_t n) {
  // Compared by subtraction because pos_ + n could wrap; pos_ never exceeds size_.
  if (n > size_ - pos_) Short();
  if (n) std::memcpy(buffer, data_ + pos_, n);
  pos_ += n;
}

void tMemoryPayloadReader::Skip(uint64_t n) {
  if (n > size_ - pos_) Short();
  pos_ += size_t(n);
}

struct tInflatePayloadReader::tZ {
  z_stream s;
  bool ended = false;
};

tInflatePayloadReader::tInflatePayloadReader(const void* data, size_t size, uint64_t claimed)
    : z_(std::make_unique<tZ>()), claimed_(claimed) {
  std::memset(&z_->s, 0, sizeof z_->s);
  if (inflateInit(&z_->s) != Z_OK) throw EInvalidGraphic("cannot unpack");
  // The input is not copied, so data must outlive the reader.
  z_->s.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(data));
  z_->s.avail_in = uInt(std::min<size_t>(size, UINT32_MAX));
}

tInflatePayloadReader::~tInflatePayloadReader() { inflateEnd(&z_->s); }

void tInflatePayloadReader::Read(void* buffer, size_t n) {
  if (n > Left()) Short();
  auto* out = static_cast<Bytef*>(buffer);
  size_t done = 0;
  while (done < n) {
    if (z_->ended) Short();
    const size_t step = std::min<size_t>(n - done, UINT32_MAX);
    z_->s.next_out = out + done;
    z_->s.avail_out = uInt(step);
    const int r = inflate(&z_->s, Z_NO_FLUSH);
    const size_t produced = step - z_->s.avail_out;
    // Counted before the result is looked at, since the call that reports the stream's end may
    // also deliver its last bytes.
    done += produced;
    if (r == Z_STREAM_END) {
      z_->ended = true;
    } else if (r != Z_OK) {
      Short();
    } else if (produced == 0 && z_->s.avail_in == 0) {
      Short();
    }
  }
  pos_ += n;
}
