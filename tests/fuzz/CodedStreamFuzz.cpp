// The coded stream over any bytes: read whole, in pieces of every size and after seeks, it
// delivers what the block decoding gives; nothing is read or written outside the buffers; and
// coding the plain bytes again with their key gives the input back.
#include <algorithm>
#include <string>

#include "core/streams/CodedStream.h"
#include "core/streams/Streams.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string coded = FuzzBytes(data, size);
  std::string plain = coded;
  plain.resize(UnscrambleBlockInPlace(plain.data(), plain.size()));
  if (!coded.empty()) FUZZ_CHECK(ScrambleBlock(plain.data(), plain.size(), data[0]) == coded);

  // Whole, through the stream.
  {
    tObjStream raw(coded.data(), coded.size());
    tcodedstream s(raw);
    FUZZ_CHECK(s.HasKey() == !coded.empty());
    std::string out(plain.size() + 8, '\0');
    const int32_t n = s.Read(out.data(), int32_t(out.size()));
    FUZZ_CHECK(n == int32_t(plain.size()));
    FUZZ_CHECK(out.compare(0, plain.size(), plain) == 0);
    FUZZ_CHECK(s.Read(out.data(), 1) == 0);
  }
  // In pieces whose sizes and seeks the bytes choose: the plain byte at plain offset k sits at
  // stream position k + 1.
  {
    tObjStream raw(coded.data(), coded.size());
    tcodedstream s(raw);
    tFuzzReader ops(data, size);
    for (int step = 0; step < 64 && !ops.Empty(); ++step) {
      const uint8_t op = ops.U8();
      if (op & 1) {
        const int64_t target = int64_t(ops.U16() % (coded.size() + 4));
        FUZZ_CHECK(s.Seek(target, kSeekBegin) == target);
      }
      const int64_t pos = s.Position();
      const int32_t want = op >> 1;
      std::string piece(size_t(want), '\0');
      const int32_t got = s.Read(piece.data(), want);
      const int64_t available = std::max<int64_t>(0, int64_t(coded.size()) - pos);
      FUZZ_CHECK(got == std::min<int64_t>(want, available));
      for (int32_t i = 0; i < got; ++i) {
        const int64_t at = pos + i;
        // Position 0 is the key byte, decoded at offset 0 like any other.
        const char expected =
            at == 0 ? char(coded[0] ^ CodeKeystreamByte(data[0], 0)) : plain[size_t(at - 1)];
        FUZZ_CHECK(piece[size_t(i)] == expected);
      }
    }
  }
  // A stream whose coded data begins inside the bytes: what stands in front is not decoded.
  if (coded.size() > 2) {
    const size_t start = size_t(data[1]) % coded.size();
    tObjStream raw(coded.data(), coded.size());
    raw.Seek(int64_t(start), kSeekBegin);
    tcodedstream s(raw);
    std::string tail = coded.substr(start);
    tail.resize(UnscrambleBlockInPlace(tail.data(), tail.size()));
    s.Seek(0, kSeekBegin);
    std::string out(coded.size(), '\0');
    FUZZ_CHECK(s.Read(out.data(), int32_t(out.size())) == int32_t(coded.size()));
    FUZZ_CHECK(out.compare(0, start, coded, 0, start) == 0);
    if (start + 1 < coded.size()) FUZZ_CHECK(out.compare(start + 1, tail.size(), tail) == 0);
  }
  return 0;
}
