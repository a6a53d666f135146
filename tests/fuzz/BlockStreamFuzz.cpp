// The block memory stream under any sequence of writes, reads, seeks and size changes, with
// blocks from a page to 64 KB: it always holds what a plain byte string would, and never shows
// bytes it held before a shrink. Positions stay below 1 MB so the plain model stays small.
#include <algorithm>
#include <string>

#include "core/streams/BlockStream.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tFuzzReader in(data, size);
  const int shift = 12 + in.U8() % 5;
  const int64_t initial = int64_t(in.U16()) * 16;
  TMultiMemoryStream s(initial, shift);
  std::string model;
  int64_t pos = 0;
  constexpr int64_t kRange = 1 << 20;
  uint8_t fill = 1;
  for (int step = 0; step < 200 && !in.Empty(); ++step) {
    const uint8_t op = in.U8();
    switch (op % 6) {
      case 0: {  // write
        const int32_t n = int32_t(in.U16() % 20000);
        const std::string bytes(size_t(n), char(fill++));
        FUZZ_CHECK(s.Write(bytes.data(), n) == n);
        if (n > 0) {
          if (pos + n > int64_t(model.size())) model.resize(size_t(pos + n), '\0');
          model.replace(size_t(pos), size_t(n), bytes);
          pos += n;
        } else if (pos > int64_t(model.size())) {
          // Writing nothing beyond the end still extends the stream to the position.
          model.resize(size_t(pos), '\0');
        }
        break;
      }
      case 1: {  // read
        const int32_t n = int32_t(in.U16() % 30000);
        std::string out(size_t(n) + 1, '\x55');
        const int32_t got = s.Read(out.data(), n);
        const int64_t available = std::max<int64_t>(0, int64_t(model.size()) - pos);
        FUZZ_CHECK(got == std::min<int64_t>(n, available));
        if (got > 0) FUZZ_CHECK(out.compare(0, size_t(got), model, size_t(pos), size_t(got)) == 0);
        FUZZ_CHECK(out[size_t(n)] == '\x55');
        pos += got;
        break;
      }
      case 2: {  // seek from any origin
        const int origin = (op >> 3) % 4;  // 3 is no origin at all
        const int64_t offset = int64_t(in.U32() % (2 * kRange)) - kRange;
        const int64_t base = origin == kSeekBegin     ? 0
                             : origin == kSeekCurrent ? pos
                                                      : int64_t(model.size());
        const int64_t target = base + offset;
        if (origin > 2 || target < 0) {
          FUZZ_CHECK(s.Seek(offset, origin) == -1);
        } else if (target < kRange) {
          FUZZ_CHECK(s.Seek(offset, origin) == target);
          pos = target;
        }
        break;
      }
      case 3: {  // size
        const int64_t n = int64_t(in.U32() % kRange);
        s.SetSize(n);
        model.resize(size_t(n), '\0');
        pos = std::min(pos, n);
        break;
      }
      case 4:  // the whole content
        FUZZ_CHECK(s.ToString() == model);
        break;
      case 5:  // a negative size is none
        s.SetSize(-int64_t(in.U8()));
        model.clear();
        pos = 0;
        break;
    }
    FUZZ_CHECK(s.Size() == int64_t(model.size()));
    FUZZ_CHECK(s.Position() == pos);
    FUZZ_CHECK(s.Capacity() >= s.Size());
    FUZZ_CHECK(s.Capacity() % s.BlockSize() == 0);
  }
  FUZZ_CHECK(s.ToString() == model);
  return 0;
}
