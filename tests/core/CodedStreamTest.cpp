/*
 * Checks a byte coding in which one leading key byte is followed by the text, each byte XORed with
 * a keystream byte that depends on the key and the offset. Whole blocks are coded and decoded in
 * memory, while a filter stream takes the key from the stream beneath it on construction and
 * decodes as it is read. Since a keystream byte needs no earlier data, the filter can seek
 * anywhere and go on decoding. The memory and file streams that serve as its sources are tested
 * here as well.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/streams/CodedStream.h"
#include "core/streams/Streams.h"

namespace {

// 763 bytes: 700 that run through all byte values, zero included, then 23 of text starting at
// offset 700, then 40 equal letters. The file test relies on the text starting at 700.
std::string Sample() {
  std::string s;
  for (int i = 0; i < 700; ++i) s += char((i * 37 + 11) & 0xFF);
  s += "[system]\r\nsetfix=set*\r\n";
  s += std::string(40, 'a');
  return s;
}

// Reads from the current position until nothing is left. Sample's 763 bytes take seven full chunks
// and one of 84. A negative answer fails the test but still ends the loop.
std::string ReadAll(TStream& s) {
  std::string out;
  char buf[97];  // odd size: chunks fall across keystream offsets
  for (;;) {
    int32_t n = s.Read(buf, sizeof buf);
    EXPECT_GE(n, 0);
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  return out;
}

// Delivers `good` bytes of its data, then fails every read.
class FailingStream : public TStream {
 public:
  // The limit counts from the start of the data, key byte included.
  FailingStream(std::string data, int64_t good) : data_(std::move(data)), good_(good) {}
  int32_t Read(void* buffer, int32_t count) override {
    // A read that would pass the limit fails as a whole and copies nothing. The limit must not
    // exceed the data's length, as nothing else bounds the copy.
    if (pos_ + count > good_) return -1;
    std::memcpy(buffer, data_.data() + pos_, size_t(count));
    pos_ += count;
    return count;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t offset, int origin) override {
    int64_t base = origin == kSeekBegin ? 0 : origin == kSeekCurrent ? pos_ : int64_t(data_.size());
    pos_ = base + offset;
    return pos_;
  }

 private:
  std::string data_;
  int64_t good_;
  int64_t pos_ = 0;
};

TEST(CodedStreamTest, CodedFormIsOneByteLongerAndRoundTrips) {
  // The empty text is the edge case: its coded form is the key byte alone.
  for (const std::string& plain : {std::string(), std::string("x"), Sample()}) {
    std::string coded = ScrambleBlock(plain);
    ASSERT_EQ(coded.size(), plain.size() + 1);
    tObjStream mem(coded.data(), coded.size());
    tcodedstream cs(mem);
    EXPECT_TRUE(cs.HasKey());
    // The constructor has already read the key, so the text starts at 1, while Size still counts
    // the key byte.
    EXPECT_EQ(cs.Position(), 1);
    EXPECT_EQ(cs.Size(), int64_t(coded.size()));
    EXPECT_EQ(ReadAll(cs), plain);
  }
}

// Bytes are coded in runs where the processor allows; every byte still takes the keystream
// byte of its own offset, also across a 4 GiB boundary of the offset.
TEST(CodedStreamTest, CodeBytesMatchesTheKeystreamAtEveryOffset) {
  // 0xFFFFFFFF - 5 leaves six bytes before the 32-bit boundary, so the lengths from 7 up cross it.
  // Lengths 7, 8 and 9 lie just around a run of eight bytes.
  for (uint64_t offset : {uint64_t(0), uint64_t(1), uint64_t(7), uint64_t(0xFFFFFFFFull - 5),
                          uint64_t(0x1234567890ull)}) {
    for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(100)}) {
      std::vector<uint8_t> data(n);
      for (size_t i = 0; i < n; ++i) data[i] = uint8_t(i * 37 + 11);
      std::vector<uint8_t> coded = data;
      CodeBytes(0x5A, offset, coded.data(), n);
      for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(coded[i], uint8_t(data[i] ^ CodeKeystreamByte(0x5A, offset + i)))
            << "offset " << offset << " + " << i;
    }
  }
}

TEST(CodedStreamTest, CodedTextDoesNotShowThePlainText) {
  std::string plain = Sample();
  std::string coded = ScrambleBlock(plain);
  EXPECT_EQ(coded.find("[system]"), std::string::npos);
  EXPECT_EQ(coded.find("aaaa"), std::string::npos);
  // Another key codes the same text differently and still decodes.
  std::string other = ScrambleBlock(plain.data(), plain.size(), uint8_t(coded[0] + 1));
  // The key byte is left out of the comparison, as it differs in any case.
  EXPECT_NE(other.substr(1), coded.substr(1));
  // The key is taken from the first byte and the plain text is moved to the front of the buffer,
  // so only the first n bytes count afterwards.
  size_t n = UnscrambleBlockInPlace(other.data(), other.size());
  EXPECT_EQ(other.substr(0, n), plain);
}

TEST(CodedStreamTest, ReadsAfterSeekDecode) {
  std::string plain = Sample();
  std::string coded = ScrambleBlock(plain);
  tObjStream mem(coded.data(), coded.size());
  tcodedstream cs(mem);
  // Jumps forward, back, to the first text byte and close to the end. The added 1 steps over the
  // key.
  for (int64_t k : {int64_t(500), int64_t(3), int64_t(0), int64_t(plain.size() - 5)}) {
    EXPECT_EQ(cs.Seek(1 + k, kSeekBegin), 1 + k);
    char buf[5];
    ASSERT_EQ(cs.Read(buf, 5), 5);
    EXPECT_EQ(std::string(buf, 5), plain.substr(size_t(k), 5)) << "at " << k;
  }
  EXPECT_EQ(cs.Seek(-3, kSeekEnd), int64_t(coded.size()) - 3);
  EXPECT_EQ(ReadAll(cs), plain.substr(plain.size() - 3));
  // The read before ran to the end, so this goes back ten bytes from there.
  cs.Seek(-10, kSeekCurrent);
  EXPECT_EQ(ReadAll(cs), plain.substr(plain.size() - 10));
}

TEST(CodedStreamTest, CodedDataNeedNotStartTheStream) {
  std::string plain = Sample();
  std::string all = "HEAD" + ScrambleBlock(plain);
  tObjStream mem(all.data(), all.size());
  // Must come before the filter is built, which takes its key from the current position.
  mem.Seek(4, kSeekBegin);
  tcodedstream cs(mem);
  // Positions are those of the underlying stream: the key is at 4 and the text begins at 5.
  EXPECT_EQ(cs.Position(), 5);
  EXPECT_EQ(ReadAll(cs), plain);
  cs.Seek(5 + 100, kSeekBegin);
  char buf[10];
  ASSERT_EQ(cs.Read(buf, 10), 10);
  EXPECT_EQ(std::string(buf, 10), plain.substr(100, 10));
}

TEST(CodedStreamTest, ReadAtTheEndAnswersWhatIsThere) {
  std::string coded = ScrambleBlock(std::string("abc"));
  tObjStream mem(coded.data(), coded.size());
  tcodedstream cs(mem);
  char buf[10] = {};
  // Asking for more than is left gives a short count, not an error.
  EXPECT_EQ(cs.Read(buf, 10), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(cs.Read(buf, 10), 0);
  EXPECT_EQ(cs.Read(buf, 0), 0);
}

TEST(CodedStreamTest, FailingUnderlyingReadAnswersMinusOne) {
  std::string coded = ScrambleBlock(Sample());
  // Eleven good bytes are the key and ten of text, so the next single byte fails.
  FailingStream fs(coded, 11);
  tcodedstream cs(fs);
  EXPECT_TRUE(cs.HasKey());
  char buf[16];
  EXPECT_EQ(cs.Read(buf, 10), 10);
  EXPECT_EQ(cs.Read(buf, 1), -1);

  // Here even the key cannot be read; construction does not throw, but the filter has no key and
  // its reads fail.
  FailingStream none(coded, 0);
  tcodedstream empty(none);
  EXPECT_FALSE(empty.HasKey());
  EXPECT_EQ(empty.Read(buf, 1), -1);
}

TEST(CodedStreamTest, OwningFilterReads) {
  std::string plain = "owned text";
  std::string coded = ScrambleBlock(plain);
  // The filter takes ownership of the source stream, unlike the other tests, where it refers to a
  // local one.
  tcodedstream cs(std::make_unique<tObjStream>(coded.data(), coded.size()));
  EXPECT_EQ(ReadAll(cs), plain);
  char c = 'x';
  EXPECT_EQ(cs.Write(&c, 1), 0);
}

TEST(CodedStreamTest, UnscrambleBlockInPlace) {
  std::string plain = Sample();
  std::string block = ScrambleBlock(plain);
  size_t n = UnscrambleBlockInPlace(block.data(), block.size());
  EXPECT_EQ(n, plain.size());
  EXPECT_EQ(block.substr(0, n), plain);
  char one = 42;
  // A lone byte is a key without text, so the length is 0, the same answer as for no bytes or no
  // buffer.
  EXPECT_EQ(UnscrambleBlockInPlace(&one, 1), 0u);
  EXPECT_EQ(UnscrambleBlockInPlace(&one, 0), 0u);
  EXPECT_EQ(UnscrambleBlockInPlace(nullptr, 5), 0u);
}

TEST(CodedStreamTest, MemoryStreamSeeksAndReads) {
  const char data[] = "0123456789";
  tObjStream m(data, 10);
  EXPECT_EQ(m.Size(), 10);
  EXPECT_EQ(m.Seek(4, kSeekBegin), 4);
  char b[4];
  EXPECT_EQ(m.Read(b, 4), 4);
  EXPECT_EQ(std::string(b, 4), "4567");
  EXPECT_EQ(m.Seek(-1, kSeekBegin), -1);  // before the start: refused
  EXPECT_EQ(m.Position(), 8);
  // The position stays at 15, which is why ReadBuffer throws at the end of this test.
  EXPECT_EQ(m.Seek(5, kSeekEnd), 15);  // beyond the end: allowed, reads nothing
  EXPECT_EQ(m.Read(b, 4), 0);
  EXPECT_EQ(m.Seek(0, 7), -1);
  EXPECT_EQ(m.Write("x", 1), 0);
  // Without data the given size is ignored.
  tObjStream none(nullptr, 5);
  EXPECT_EQ(none.Size(), 0);
  EXPECT_EQ(none.Read(b, 4), 0);
  EXPECT_THROW(m.ReadBuffer(b, 1), EReadError);
}

TEST(CodedStreamTest, FileStreamReadsSeeksAndSharesTheFile) {
  char path[] = "/tmp/codedstreamXXXXXX";
  // Replaces the X characters in path with a unique name and creates the file, so the array must
  // be writable. The descriptor is closed, as the file is opened by name below.
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::string plain = Sample();
  {
    // The inner scope closes the file, and so flushes it, before the readers open it.
    std::ofstream f(path, std::ios::binary);
    f << ScrambleBlock(plain);
  }
  {
    TFileStream a(path), b(path);  // two readers at once
    EXPECT_EQ(a.Size(), int64_t(plain.size() + 1));
    tcodedstream ca(a), cb(b);
    EXPECT_EQ(ReadAll(ca), plain);
    // One for the key and 700 for the bytes before the text in Sample.
    cb.Seek(1 + 700, kSeekBegin);
    char buf[8];
    ASSERT_EQ(cb.Read(buf, 8), 8);
    EXPECT_EQ(std::string(buf, 8), "[system]");
  }
  EXPECT_TRUE(FileExists(path));
  std::remove(path);
  EXPECT_FALSE(FileExists(path));
  EXPECT_THROW(TFileStream(std::string(path)), EFOpenError);
  // A directory can be opened for reading on POSIX systems, so it has to be refused explicitly.
  EXPECT_THROW(TFileStream(std::string("/tmp")), EFOpenError);
  EXPECT_FALSE(FileExists("/tmp"));
}

}  // namespace
