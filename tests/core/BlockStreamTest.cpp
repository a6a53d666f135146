/*
 * Checks a memory stream that keeps its bytes in equal power-of-two blocks: how the block size is
 * chosen, how reads and writes cross block edges, and what growing, shrinking and seeking do to
 * size, position and block count. Most tests pass the page shift as the block shift, so a block is
 * one page and little data is enough to need several. Contents come from a repeatable byte pattern
 * and are read back by seek and read, or as one string. No stream is shared between tests, so
 * their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/streams/BlockStream.h"

namespace {
// The machine's page size, the smallest block there is.
int PageShift() { return CeilLog2(CurrentMemoryStatus().pageSize); }

// Byte i is the low eight bits of i * 131 + seed: with seed 7 the first three are 7, 138 and 269 -
// 256 = 13. As 131 is odd, all 256 values pass before the pattern repeats, so data shifted by
// fewer than 256 bytes does not match.
std::string Pattern(size_t n, unsigned seed = 7) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + seed) & 0xFF);
  return s;
}

// Moves the stream's position. The result is cut to the count Read answers, so a short read gives
// a shorter string instead of trailing zeros.
std::string ReadAt(TMultiMemoryStream& m, int64_t pos, int32_t n) {
  std::string out(size_t(n), '\0');
  m.Seek(pos, kSeekBegin);
  out.resize(size_t(m.Read(out.data(), n)));
  return out;
}
}  // namespace

TEST(BlockStreamTest, CeilLog2) {
  // A power of two gives its own exponent and one more gives the next: 4096 is 12, 4097 is 13.
  // 100000 lies between 65536 and 131072, hence 17. Zero has no logarithm and is defined as 0.
  const std::vector<std::pair<uint64_t, int>> cases = {{0, 0},
                                                       {1, 0},
                                                       {2, 1},
                                                       {3, 2},
                                                       {4, 2},
                                                       {5, 3},
                                                       {4096, 12},
                                                       {4097, 13},
                                                       {100000, 17},
                                                       {uint64_t(1) << 40, 40},
                                                       {(uint64_t(1) << 40) + 1, 41}};
  for (auto [x, k] : cases) EXPECT_EQ(CeilLog2(x), k) << x;
}

TEST(BlockStreamTest, BlockSizeTable) {
  struct Case {
    int64_t initial;
    uint64_t physical;
    int load;
    uint64_t page;
    int shift;
  };
  const uint64_t MiB = uint64_t(1) << 20;
  // Without an initial size, memory and load choose 21 or 16; a known size is rounded up to a
  // power of two instead. Either result is then raised to the page's shift if that is larger: 10
  // bytes would need 4, but a 4096-byte page makes it 12. The last row's 3 MiB lies between 2^21
  // and 2^22, so it gives 22.
  const std::vector<Case> cases = {
      {0, 128 * MiB, 50, 4096, 21},       // plenty of memory: 2 MB blocks
      {0, 128 * MiB, 91, 4096, 16},       // load above 90 percent: 64 KB
      {0, 128 * MiB, 90, 4096, 21},       // exactly 90 is not above
      {0, 63 * MiB, 10, 4096, 16},        // less than 64 MiB
      {0, 64 * MiB, 10, 4096, 21},        // exactly 64 MiB is enough
      {100000, 128 * MiB, 50, 4096, 17},  // a known size: one block of 131072
      {100000, 32 * MiB, 99, 4096, 17},   // whatever the memory
      {10, 128 * MiB, 50, 4096, 12},      // never less than a page
      {10, 128 * MiB, 50, 65536, 16},
      {0, 128 * MiB, 95, 1 << 22, 22},  // pages larger than the base
      {int64_t(3) << 20, 128 * MiB, 50, 4096, 22},
  };
  for (const Case& c : cases) {
    // Filled by position, so the order must stay physical memory, load, page size.
    tMemoryStatus m{c.physical, c.load, c.page};
    EXPECT_EQ(ChooseBlockShift(c.initial, m), c.shift) << c.initial << " " << c.physical;
  }
}

TEST(BlockStreamTest, CreatedForAKnownSizeHoldsItInOneBlock) {
  TMultiMemoryStream m(100000);
  // 100000 rounds up to 131072; the maximum covers machines whose pages are larger still.
  EXPECT_EQ(m.BlockSize(), std::max<int64_t>(131072, int64_t(1) << PageShift()));
  EXPECT_EQ(m.BlockCount(), 1u);
  EXPECT_EQ(m.Capacity(), m.BlockSize());
  EXPECT_EQ(m.Size(), 0);  // capacity only; the stream stays empty
  EXPECT_EQ(m.Position(), 0);
  TMultiMemoryStream empty;
  // Without a size the shift depends on the memory and load of the machine running the test, so
  // each possible outcome is accepted.
  EXPECT_TRUE(empty.BlockShift() == 16 || empty.BlockShift() == 21 ||
              empty.BlockShift() == PageShift());
  EXPECT_EQ(empty.BlockCount(), 0u);
}

TEST(BlockStreamTest, OneByteAllocatesExactlyOneBlock) {
  TMultiMemoryStream m(0, PageShift());
  EXPECT_EQ(m.Write("x", 1), 1);
  EXPECT_EQ(m.BlockCount(), 1u);
  EXPECT_EQ(m.Size(), 1);
  EXPECT_EQ(m.Position(), 1);
  EXPECT_EQ(m.Capacity(), m.BlockSize());
}

TEST(BlockStreamTest, ReadsAndWritesAcrossBlockBoundaries) {
  TMultiMemoryStream m(0, PageShift());
  const int64_t bs = m.BlockSize();
  const std::string data = Pattern(size_t(bs * 3 + 17));
  // Written in uneven spans so that spans straddle the boundaries.
  size_t done = 0;
  // The writes end at 5, bs + 2, 2 * bs + 11 and 2 * bs + 12, so the second and third each cross a
  // boundary. The remaining bs + 5 bytes follow in one write that crosses the third.
  for (size_t span : {size_t(5), size_t(bs - 3), size_t(bs + 9), size_t(1)}) {
    ASSERT_EQ(m.Write(data.data() + done, int32_t(span)), int32_t(span));
    done += span;
  }
  ASSERT_EQ(m.Write(data.data() + done, int32_t(data.size() - done)), int32_t(data.size() - done));
  EXPECT_EQ(m.Size(), int64_t(data.size()));
  EXPECT_EQ(m.BlockCount(), 4u);
  EXPECT_EQ(m.ToString(), data);
  // Reads straddling each boundary come back in order.
  for (int64_t b = 1; b <= 3; ++b)
    EXPECT_EQ(ReadAt(m, b * bs - 10, 20), data.substr(size_t(b * bs - 10), 20)) << b;
  // One read over all blocks.
  EXPECT_EQ(ReadAt(m, 0, int32_t(data.size())), data);
  // Overwriting in the middle across a boundary.
  m.Seek(bs - 2, kSeekBegin);
  // Two bytes land at the end of the first block and two at the start of the second.
  EXPECT_EQ(m.Write("ABCD", 4), 4);
  EXPECT_EQ(m.Position(), bs + 2);
  // Reads one byte more on each side, to show that the neighbours were left alone.
  EXPECT_EQ(ReadAt(m, bs - 3, 6),
            data.substr(size_t(bs - 3), 1) + "ABCD" + data.substr(size_t(bs + 2), 1));
  EXPECT_EQ(m.Size(), int64_t(data.size()));
  std::string buffer(data.size(), '\0');
  // The buffer must have room for the whole stream, since no length is passed.
  m.CopyToBuffer(buffer.data());
  EXPECT_EQ(buffer.substr(size_t(bs - 2), 4), "ABCD");
}

TEST(BlockStreamTest, ReadingAtOrPastTheEndAndBadCounts) {
  TMultiMemoryStream m(0, PageShift());
  char b[8];
  EXPECT_EQ(m.Read(b, 8), 0);
  m.Write("hello", 5);
  EXPECT_EQ(m.Read(b, 8), 0);  // at the end
  m.Seek(2, kSeekBegin);
  EXPECT_EQ(m.Read(b, 8), 3);  // only what remains
  EXPECT_EQ(std::string(b, 3), "llo");
  m.Seek(0, kSeekBegin);
  EXPECT_EQ(m.Read(b, -1), 0);
  EXPECT_EQ(m.Write(b, -1), 0);
  EXPECT_EQ(m.Position(), 0);
  EXPECT_EQ(m.Read(b, 0), 0);
  // Read would answer 5 here; ReadBuffer needs the full count and throws when the stream has less.
  EXPECT_THROW(m.ReadBuffer(b, 6), EReadError);
}

TEST(BlockStreamTest, SeekOrigins) {
  TMultiMemoryStream m(0, PageShift());
  m.Write("0123456789", 10);
  // Each step starts where the last one ended: 3, then 3 + 2 = 5, then 10 - 4 = 6, then 10 + 5 =
  // 15.
  EXPECT_EQ(m.Seek(3, kSeekBegin), 3);
  EXPECT_EQ(m.Seek(2, kSeekCurrent), 5);
  EXPECT_EQ(m.Seek(-4, kSeekEnd), 6);
  EXPECT_EQ(m.Seek(5, kSeekEnd), 15);     // beyond the end is allowed
  EXPECT_EQ(m.Seek(-1, kSeekBegin), -1);  // before the start is refused
  EXPECT_EQ(m.Position(), 15);
  EXPECT_EQ(m.Seek(0, 9), -1);  // a bad origin leaves the position
  EXPECT_EQ(m.Position(), 15);
  // Seeking past the end moves only the position; the size changes on a write.
  EXPECT_EQ(m.Size(), 10);
}

TEST(BlockStreamTest, WritingBeyondTheEndMakesTheStreamThatLongAndTheGapZero) {
  TMultiMemoryStream m(0, PageShift());
  const int64_t bs = m.BlockSize();
  m.Write("ab", 2);
  m.Seek(bs + 5, kSeekBegin);
  // The write ends at bs + 6. Bytes 2 to bs + 4 were never written, which is the gap of bs + 3
  // zeros checked below.
  EXPECT_EQ(m.Write("z", 1), 1);
  EXPECT_EQ(m.Size(), bs + 6);
  EXPECT_EQ(m.BlockCount(), 2u);
  const std::string all = m.ToString();
  EXPECT_EQ(all.substr(0, 2), "ab");
  EXPECT_EQ(all.substr(2, size_t(bs + 3)), std::string(size_t(bs + 3), '\0'));
  EXPECT_EQ(all.back(), 'z');
}

TEST(BlockStreamTest, AStreamNeverShowsBytesItHeldBeforeAShrink) {
  TMultiMemoryStream m(0, PageShift());
  const int64_t bs = m.BlockSize();
  const std::string data = Pattern(size_t(bs + 100));
  m.Write(data.data(), int32_t(data.size()));
  m.SetSize(10);  // the first block stays, old bytes and all
  EXPECT_EQ(m.BlockCount(), 1u);
  // Growing by size.
  m.SetSize(bs + 100);
  EXPECT_EQ(m.BlockCount(), 2u);
  std::string all = m.ToString();
  EXPECT_EQ(all.substr(0, 10), data.substr(0, 10));
  EXPECT_EQ(all.substr(10), std::string(size_t(bs + 90), '\0'));
  // Growing by a write past the end.
  m.Seek(0, kSeekBegin);
  // Fills the first block with the pattern again, so that after the shrink to 20 old bytes lie
  // where the gap will be.
  m.Write(data.data(), int32_t(bs));
  m.SetSize(20);
  m.Seek(200, kSeekBegin);
  // The stream becomes 201 bytes long, and the 180 bytes from 20 to 199 must read as zero although
  // the block still held the pattern there.
  m.Write("q", 1);
  all = m.ToString();
  ASSERT_EQ(all.size(), 201u);
  EXPECT_EQ(all.substr(0, 20), data.substr(0, 20));
  EXPECT_EQ(all.substr(20, 180), std::string(180, '\0'));
  EXPECT_EQ(all[200], 'q');
}

TEST(BlockStreamTest, SetSizeMovesThePositionAndZeroReleasesEveryBlock) {
  TMultiMemoryStream m(0, PageShift());
  const int64_t bs = m.BlockSize();
  const std::string data = Pattern(size_t(bs * 2 + 1));
  m.Write(data.data(), int32_t(data.size()));
  EXPECT_EQ(m.BlockCount(), 3u);
  m.SetSize(bs + 1);
  // Writing left the position at 2 * bs + 1.
  EXPECT_EQ(m.Position(), bs + 1);  // the position was beyond the new end
  EXPECT_EQ(m.BlockCount(), 2u);
  EXPECT_EQ(m.Capacity(), 2 * bs);
  m.Seek(3, kSeekBegin);
  // Exactly one block's worth.
  m.SetSize(bs);
  EXPECT_EQ(m.Position(), 3);  // below the new end: kept
  m.SetSize(0);
  EXPECT_EQ(m.BlockCount(), 0u);
  EXPECT_EQ(m.Capacity(), 0);
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Position(), 0);
  m.SetSize(-5);  // treated as 0
  EXPECT_EQ(m.Size(), 0);
}

TEST(BlockStreamTest, SizesBeyondThirtyTwoBitsAreRefused) {
  TMultiMemoryStream m(0, PageShift());
  // The seek itself succeeds; only the write, which would end two bytes above the limit, is
  // refused, and before any block is allocated.
  m.Seek(TMultiMemoryStream::kMaxSize, kSeekBegin);
  EXPECT_THROW(m.Write("ab", 2), EStreamError);
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.BlockCount(), 0u);
  EXPECT_THROW(m.SetSize(TMultiMemoryStream::kMaxSize + 1), EStreamError);
  // Here position plus count would overflow a signed 64-bit integer, so the limit has to hold
  // without relying on that sum.
  m.Seek(INT64_MAX - 1, kSeekBegin);
  EXPECT_THROW(m.Write("ab", 2), EStreamError);
  EXPECT_EQ(m.Size(), 0);
  // Caught by hand because the text is checked too. The position is still INT64_MAX - 1, as the
  // refused write did not move it.
  try {
    m.Write("x", 1);
    FAIL();
  } catch (const EStreamError& e) {
    EXPECT_STREQ(e.what(), "Out of memory while expanding memory stream");
  }
}

TEST(BlockStreamTest, AZeroByteWriteBeyondTheEndStillExtends) {
  // The stream's end is the write's end, also when nothing is copied.
  TMultiMemoryStream m(0, PageShift());
  m.Seek(100, kSeekBegin);
  EXPECT_EQ(m.Write("", 0), 0);
  EXPECT_EQ(m.Size(), 100);
  EXPECT_EQ(m.ToString(), std::string(100, '\0'));
  TMultiMemoryStream n(0, PageShift());
  EXPECT_EQ(n.Write("", 0), 0);  // end 0: nothing at all
  EXPECT_EQ(n.Size(), 0);
  EXPECT_EQ(n.BlockCount(), 0u);
}
