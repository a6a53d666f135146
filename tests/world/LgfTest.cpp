/*
 * Checks the LGF container byte by byte: a header of magic, version and chunk count, then chunks
 * of tag, length and payload. Small builders assemble the expected or damaged bytes by hand, and
 * the tests compare them with what the writers produce or feed them to the readers. Writing goes
 * in a fixed order: the project header opens a text chunk, the text follows, EndTextChunk closes
 * it, and further chunks are appended behind. The later tests turn to damaged input, where a
 * reader must give an answer or a known error and must not take memory on the word of a recorded
 * size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/streams/BlockStream.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/CorpusFile.h"
#include "world/project/Lgf.h"
#include "world/project/ProjectLgf.h"

namespace {
// The count is little-endian at offset 5, behind "LGF" and two version digits. The bytes are
// widened to unsigned before shifting, so a top byte of 0x80 or more does not shift into the sign
// of an int.
int32_t CountOf(const std::string& bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + 5);
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

// The length counts the payload alone, without the 8 bytes of tag and length: "LA 1" with "czech"
// records 5 and takes 13 bytes.
std::string Chunk(const std::string& tag, const std::string& payload) {
  return tag + Le32(int32_t(payload.size())) + payload;
}

// The count comes from the list of chunks, so a container with a wrong count has to be patched or
// built by hand.
std::string Container(const std::string& version, const std::vector<std::string>& chunks) {
  std::string s = "LGF" + version + Le32(int32_t(chunks.size()));
  for (const std::string& c : chunks) s += c;
  return s;
}

// A stream over a copy of the bytes, written into a block stream so writers can be tried too.
struct tBytes {
  // The rewind matters because writing leaves the position at the end.
  explicit tBytes(const std::string& bytes) : m(0, 12) {
    m.Write(bytes.data(), int32_t(bytes.size()));
    m.Seek(0, kSeekBegin);
  }
  TMultiMemoryStream m;
};

const std::string kText = "; language: \"english\" name: \"\"\r\n\r\nmake \"a 1\r\n";
}  // namespace

// The three modes differ in what they do with a bad header: the probe answers 0, the image mode
// raises, and the project mode answers 0 for foreign bytes but still raises for a package or a
// version that is too new.
TEST(LgfTest, HeaderCheckInEveryMode) {
  struct Case {
    std::string head;
    int probe;           // mode 0 answer
    errorConst image;    // mode 1: erUnexpected means it answers the version
    errorConst project;  // mode 2: erUnexpected means it answers (version or 0)
    int version;
  };
  const std::vector<Case> cases = {
      {"LGF04" + Le32(0), 4, erUnexpected, erUnexpected, 4},
      {"LGF05" + Le32(0), 5, erUnexpected, erUnexpected, 5},
      {"LGF03" + Le32(0), 0, erImageFile, erUnexpected, 0},
      {"LGF06" + Le32(0), 0, erImageFileVersionPlugin, erImageFileVersionPlugin, 0},
      {"LGF99", 0, erImageFileVersionPlugin, erImageFileVersionPlugin, 0},
      {"QVK01" + Le32(0), 0, erPackage, erPackage, 0},
      {"QVK02", 0, erPackage, erPackage, 0},
      {"QVKx1", 0, erImageFile, erUnexpected, 0},
      {"LGFx4", 0, erImageFile, erUnexpected, 0},
      {"BM6\0\0", 0, erImageFile, erUnexpected, 0},
      {"LGF0", 0, erImageFile, erUnexpected, 0},
      {"", 0, erImageFile, erUnexpected, 0},
  };
  for (const Case& c : cases) {
    // One stream serves all the checks, though a check moves the position, so CheckLgfHeader has
    // to go back to the start by itself.
    tBytes b(c.head);
    EXPECT_EQ(CheckLgfHeader(b.m, lgfProbe), c.probe) << c.head;
    EXPECT_EQ(ErrorOf([&] { CheckLgfHeader(b.m, lgfImage); }), c.image) << c.head;
    EXPECT_EQ(ErrorOf([&] { CheckLgfHeader(b.m, lgfProject); }), c.project) << c.head;
    if (c.project == erUnexpected) {
      EXPECT_EQ(CheckLgfHeader(b.m, lgfProject), c.version);
    }
  }
  // The count of 3 has no chunks behind it, which shows that the header check looks at the version
  // and leaves the count to others.
  tBytes b("LGF05" + Le32(3));
  EXPECT_EQ(CheckLgfHeader(b.m, lgfProbe), 5);
  EXPECT_EQ(b.m.Position(), 5);  // left after the version
}

TEST(LgfTest, WriteProjectHeaderAndEndTextChunk) {
  {
    TMultiMemoryStream m(0, 12);
    // English gets no language chunk here, so the text payload starts at 9 + 8 = 17: the header,
    // then the tag and length of the text chunk.
    const int64_t at = WriteProjectHeader(m, "english");
    EXPECT_EQ(at, 17);
    m.Write(kText.data(), int32_t(kText.size()));
    EndTextChunk(m, at, false);
    EXPECT_EQ(m.Position(), m.Size());
    const std::string s = m.ToString();
    EXPECT_EQ(s, Container("04", {Chunk("TX 1", kText)}));
  }
  {
    TMultiMemoryStream m(0, 12);
    const int64_t at = WriteProjectHeader(m, "czech");
    std::string s = m.ToString();
    EXPECT_EQ(s.substr(0, 5), "LGF05");
    // Only the language chunk is counted so far. The open text chunk joins the count when
    // EndTextChunk closes it, which is why the count is read again below.
    EXPECT_EQ(CountOf(s), 1);
    EXPECT_EQ(s.substr(9, 13), "LA 1" + Le32(5) + "czech");
    // Header 9, language chunk 13, then 8 for the tag and length of the text chunk: the text
    // starts at 30.
    EXPECT_EQ(at, 9 + 13 + 8);
    m.Write(kText.data(), int32_t(kText.size()));
    EndTextChunk(m, at, false);
    s = m.ToString();
    EXPECT_EQ(CountOf(s), 2);
    EXPECT_EQ(s, Container("05", {Chunk("LA 1", "czech"), Chunk("TX 1", kText)}));
    EXPECT_EQ(ReadLgfLanguage(m), "czech");
  }
  {
    TMultiMemoryStream m(0, 12);
    EXPECT_EQ(WriteProjectHeader(m, ""), 17);
    // The last argument picks the tag, TXZ1 for a compressed text and TX 1 for a plain one. The
    // payload is taken as already written; nothing is compressed here.
    EndTextChunk(m, 17, true);  // an empty compressed chunk still counts
    EXPECT_EQ(m.ToString(), Container("04", {Chunk("TXZ1", "")}));
  }
}

// Three chunks are expected from four calls after the header, since writing an empty language adds
// neither bytes nor count.
TEST(LgfTest, ChunksAppendAndCount) {
  TMultiMemoryStream m(0, 12);
  WriteProjectHeader(m, "");
  EndTextChunk(m, 17, false);
  AppendLgfChunk(m, "IM 1", "image-one");
  AppendLgfChunk(m, "IM 1", "image-two");
  WriteLgfLanguage(m, "");  // nothing for no language
  const std::string s = m.ToString();
  EXPECT_EQ(CountOf(s), 3);
  const std::vector<tLgfChunk> chunks = ListLgfChunks(m);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].tag, "TX 1");
  EXPECT_EQ(chunks[1].tag, "IM 1");
  EXPECT_EQ(chunks[2].length, 9);
  // The payload field is an offset from the start of the stream, so it can index the raw bytes
  // directly.
  EXPECT_EQ(s.substr(size_t(chunks[2].payload), 9), "image-two");
}

TEST(LgfTest, ACountAtTheLimitTakesNoMoreChunks) {
  // The header alone, its count at the largest int32: one chunk more cannot be counted.
  const std::string head = CorpusFile("lgf", "chunk_count_overflow");
  ASSERT_EQ(head.size(), size_t(kLgfHeaderSize));
  {
    tBytes b(head);
    EXPECT_EQ(ErrorOf([&] { CountLgfChunk(b.m); }), erImageFile);
    EXPECT_EQ(CountOf(b.m.ToString()), 0x7FFFFFFF);  // left as it was
    EXPECT_EQ(ErrorOf([&] { AppendLgfChunk(b.m, "IM 1", "x"); }), erImageFile);
    // ErrorOf answers erUnexpected when nothing is raised. Starting a stream looks at the header
    // only, while counting the chunks also has to find them.
    EXPECT_EQ(ErrorOf([&] { StartLgfStream(b.m); }), erUnexpected);  // the header itself is fine
    EXPECT_EQ(LgfChunkCount(b.m, lgfProbe), 0);
    EXPECT_EQ(ErrorOf([&] { LgfChunkCount(b.m, lgfProject); }), erImageFile);
  }
  // One below the limit still counts.
  tBytes below("LGF04" + Le32(0x7FFFFFFE));
  // 0x7FFFFFFE + 1 gives 0x7FFFFFFF, the largest count the signed field can hold.
  CountLgfChunk(below.m);
  EXPECT_EQ(CountOf(below.m.ToString()), 0x7FFFFFFF);
}

TEST(LgfTest, LanguageOfAContainer) {
  struct Case {
    std::string bytes;
    std::string language;
  };
  // ReadLgfLanguage keeps the case of the name, finds the chunk also behind the text, and tells a
  // container without a language ("") from bytes that are no container ("*").
  const std::vector<Case> cases = {
      {Container("05", {Chunk("LA 1", "Czech"), Chunk("TX 1", kText)}), "Czech"},
      {Container("04", {Chunk("TX 1", kText)}), ""},
      {Container("04", {Chunk("TX 1", kText), Chunk("LA 1", "polish")}), "polish"},
      {"BM this is a bitmap", "*"},
      {"", "*"},
  };
  for (const Case& c : cases) {
    tBytes b(c.bytes);
    EXPECT_EQ(ReadLgfLanguage(b.m), c.language);
  }
  // The current language is global to the process and is put back at the end. Use EXPECT rather
  // than ASSERT in between, because an ASSERT that fails would leave the test before the restore.
  const std::string saved = LogoLanguage().language;
  LogoLanguage().language = "english";
  std::string lang;
  tBytes czech(cases[0].bytes);
  // Moved into the middle on purpose, so that the check for position 0 below proves a rewind.
  czech.m.Seek(11, kSeekBegin);
  EXPECT_TRUE(LgfLanguageOf(czech.m, lang));
  EXPECT_EQ(lang, "czech");          // lowered
  EXPECT_EQ(czech.m.Position(), 0);  // rewound
  tBytes none(cases[1].bytes);
  EXPECT_FALSE(LgfLanguageOf(none.m, lang));  // no language: english
  EXPECT_EQ(lang, "");
  tBytes bitmap(cases[3].bytes);
  EXPECT_FALSE(LgfLanguageOf(bitmap.m, lang));
  EXPECT_EQ(lang, "??");
  LogoLanguage().language = saved;
}

TEST(LgfTest, TextChunksAreFoundByNumber) {
  const std::string packed = CompressedTextPayload("second text", 6);
  tBytes b(Container("04", {Chunk("IM 1", "img"), Chunk("TX 1", "first"), Chunk("TXZ1", packed),
                            Chunk("TX 1", "")}));
  // The number counts text chunks of both tags and skips the image. The answer is the payload
  // length, negative for a compressed chunk, so 5 means five plain bytes.
  EXPECT_EQ(FindTextChunk(b.m, 0), 5);
  char buf[5];
  ASSERT_EQ(b.m.Read(buf, 5), 5);  // left at the payload
  EXPECT_EQ(std::string(buf, 5), "first");
  EXPECT_EQ(FindTextChunk(b.m, 1), -int64_t(packed.size()));
  // Zero stands for an empty plain chunk as well as for none. ReadLgfText tells them apart: it
  // answers true with an empty text for chunk 2 and false for chunk 3.
  EXPECT_EQ(FindTextChunk(b.m, 2), 0);  // an empty one
  EXPECT_EQ(FindTextChunk(b.m, 3), 0);  // none
  std::string text;
  ASSERT_TRUE(ReadLgfText(b.m, 1, text));
  EXPECT_EQ(text, "second text");
  ASSERT_TRUE(ReadLgfText(b.m, 2, text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(ReadLgfText(b.m, 3, text));
  tBytes plain("to square\r\nend\r\n");
  EXPECT_EQ(FindTextChunk(plain.m, 0), 0);
  EXPECT_FALSE(ReadLgfText(plain.m, 0, text));
}

TEST(LgfTest, WrappedTextRoundTrips) {
  std::string big;
  for (int i = 0; i < 5000; ++i)
    big += "repeat 4 [fd 100 rt 90] ; line " + std::to_string(i) + "\r\n";
  // The explicit length of 4 keeps the zero byte, at which a plain C string would end.
  big += std::string("\xB6\xE9\0\xFF", 4);  // any byte survives
  struct Case {
    std::string text;
    std::string language;
    bool compressed;
    const char* version;
  };
  // MakeLgfText writes a language chunk for any name given, english included, and so version 05,
  // unlike WriteProjectHeader above. Only an empty name gives 04.
  const std::vector<Case> cases = {{big, "english", true, "05"},
                                   {big, "", true, "04"},
                                   {big, "czech", false, "05"},
                                   {"", "english", true, "05"},
                                   {"", "", false, "04"}};
  for (const Case& c : cases) {
    const std::string bytes = MakeLgfText(c.text, c.language, c.compressed);
    EXPECT_EQ(bytes.substr(3, 2), c.version);
    EXPECT_TRUE(LooksLikeLgf(bytes));
    // An empty text is left out, as its container still has a header and could not be smaller than
    // a quarter of nothing.
    if (c.compressed && !c.text.empty()) {
      EXPECT_LT(bytes.size(), c.text.size() / 4);
    }
    tBytes b(bytes);
    EXPECT_EQ(ReadLgfLanguage(b.m), c.language);
    std::string text;
    ASSERT_TRUE(ReadLgfText(b.m, 0, text));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(LgfChunkCount(b.m, lgfProject), c.language.empty() ? 1 : 2);
    // This holds for the empty compressed text too: its payload records the unpacked size, so its
    // length is not zero and the sign can show.
    EXPECT_EQ(FindTextChunk(b.m, 0) < 0, c.compressed);
  }
  EXPECT_FALSE(LooksLikeLgf("LGF"));
  EXPECT_FALSE(LooksLikeLgf("; LGF05"));
}

TEST(LgfTest, DamagedContainersAreAClearError) {
  const std::string packed = CompressedTextPayload(kText, 9);
  const std::string good = Container("05", {Chunk("LA 1", "czech"), Chunk("TXZ1", packed)});
  // Overwrites bytes in place, so the container keeps its length and only the chosen field is
  // wrong.
  auto with = [&](size_t at, const std::string& bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  // Offsets in the good container: count at 5, language length at 13, text chunk at 22 with its
  // length at 26, recorded size at 30 and zlib data at 34.
  const size_t textChunk = 9 + 13;
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The damage to the zlib data starts at 36, behind the two bytes of the zlib header. 0xFF there
  // opens a block of the reserved type, which zlib refuses.
  const std::vector<Case> cases = {
      {"count beyond the chunks", with(5, Le32(3))},
      {"negative count", with(5, Le32(-1))},
      {"absurd count", with(5, Le32(0x7FFFFFFF))},
      {"language length beyond the end", with(13, Le32(1000))},
      {"negative length", with(13, Le32(-5))},
      {"text length beyond the end", with(textChunk + 4, Le32(int32_t(packed.size() + 1)))},
      {"cut in the text payload", good.substr(0, good.size() - 3)},
      {"cut in a chunk header", good.substr(0, textChunk + 6)},
      {"recorded size larger", with(textChunk + 8, Le32(int32_t(kText.size() + 1)))},
      {"recorded size smaller", with(textChunk + 8, Le32(int32_t(kText.size() - 1)))},
      {"recorded size absurd", with(textChunk + 8, Le32(0x7FFFFFF0))},
      {"recorded size negative", with(textChunk + 8, Le32(-1))},
      {"zlib data damaged", with(textChunk + 14, "\xFF\xFF\xFF\xFF")},
  };
  for (const Case& c : cases) {
    tBytes b(c.bytes);
    // The damage may lie in the count or in the language chunk, yet asking for the first text must
    // raise, so no text is given out of a container whose chunks do not add up.
    EXPECT_EQ(ErrorOf([&] {
                std::string text;
                ReadLgfText(b.m, 0, text);
              }),
              erImageFile)
        << c.what;
  }
  // Probing a damaged count answers 0; the project and image modes raise.
  tBytes bad(with(5, Le32(0x7FFFFFFF)));
  EXPECT_EQ(LgfChunkCount(bad.m, lgfProbe), 0);
  EXPECT_EQ(ErrorOf([&] { LgfChunkCount(bad.m, lgfProject); }), erImageFile);
  EXPECT_EQ(ErrorOf([&] { LgfChunkCount(bad.m, lgfImage); }), erImageFile);
  // Seven bytes end in the middle of the count, after a valid version.
  tBytes cut(good.substr(0, 7));
  EXPECT_EQ(LgfChunkCount(cut.m, lgfProbe), 0);
}

TEST(LgfTest, EveryTruncationAndEveryDamagedByteEndsInAnswerOrError) {
  const std::string good = MakeLgfText(kText + kText, "english", true);
  // A cut may end in an error or in the answer that there is no text, but a shortened container
  // must not pass as a whole one.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    tBytes b(good.substr(0, cut));
    std::string text;
    try {
      EXPECT_FALSE(ReadLgfText(b.m, 0, text)) << cut;
    } catch (const eLogoException& e) {
      EXPECT_EQ(e.code, erImageFile);
    }
  }
  for (size_t at = 0; at < good.size(); ++at) {
    std::string bad = good;
    // The mask is not zero, so the byte is sure to change.
    bad[at] = char(bad[at] ^ 0xA5);
    tBytes b(bad);
    std::string text;
    try {
      if (ReadLgfText(b.m, 0, text)) {
        // Some damage leaves a readable text, so a true answer is allowed here and only its size
        // is bounded.
        EXPECT_LE(text.size(), size_t(kLgfMaxUnpackedSize));
      }
    } catch (const eLogoException& e) {
      EXPECT_TRUE(e.code == erImageFile || e.code == erImageFileVersionPlugin) << at;
    }
  }
}

TEST(LgfTest, UncompressRefusesSizesTheDataCannotHold) {
  const std::string z = LgfCompress(std::string(100000, 'a'), 9);
  EXPECT_EQ(LgfUncompress(reinterpret_cast<const uint8_t*>(z.data()), z.size(), 100000),
            std::string(100000, 'a'));
  // A size far beyond what these few bytes could unpack to is refused before any allocation.
  EXPECT_EQ(
      ErrorOf([&] { LgfUncompress(reinterpret_cast<const uint8_t*>(z.data()), 10, 1 << 29); }),
      erImageFile);
  // Three bytes cannot hold the four of the recorded size.
  EXPECT_EQ(ErrorOf([&] { UnpackTextPayload("abc"); }), erImageFile);
  const std::string empty = CompressedTextPayload("", 9);
  EXPECT_EQ(UnpackTextPayload(empty), "");
}

// The claim is weighed before any room is made, and the room follows the bytes the data makes:
// the caller's string shows what an unpacking took.
TEST(LgfTest, UnpackingTakesRoomForWhatTheDataMakesNotForTheClaim) {
  const auto* none = reinterpret_cast<const uint8_t*>("");
  // A run of one letter packs about as tightly as zlib can, which makes few bytes with a large
  // honest claim.
  const std::string aMiB = LgfCompress(std::string(size_t(1) << 20, 'a'), 9);
  const auto* packed = reinterpret_cast<const uint8_t*>(aMiB.data());
  struct tCase {
    const char* what;
    const uint8_t* data;
    size_t size;
    int64_t claim, limit;
    size_t mostRoom;
  };
  // Enough junk behind a valid start that the ratio allows a claim of 100 MiB.
  std::string junk = aMiB.substr(0, 2) + std::string(100000, '\xFF');
  // Only the two bytes of the zlib header are valid. The data fails at its first block, whatever
  // was claimed.
  const auto* bad = reinterpret_cast<const uint8_t*>(junk.data());
  // Zero for mostRoom means the string must not grow at all. For data that makes too much, 4097 is
  // the claim of 4096 and one byte to notice the excess; for data that makes too little, the bound
  // leaves space for growth by doubling.
  const tCase cases[] = {
      {"a claim above the limit", packed, aMiB.size(), 1 << 20, 1 << 19, 0},
      {"a claim beyond what the bytes can make", packed, aMiB.size(), int64_t(1) << 30,
       kLgfMaxUnpackedSize, 0},
      {"a negative claim", packed, aMiB.size(), -1, kLgfMaxTextSize, 0},
      {"data that breaks off after a claim of 100 MiB", bad, junk.size(), int64_t(100) << 20,
       kLgfMaxTextSize, size_t(1) << 16},
      {"data that makes more than its claim", packed, aMiB.size(), 4096, kLgfMaxTextSize, 4097},
      {"data that makes less than its claim", packed, aMiB.size(), (1 << 20) + 1, kLgfMaxTextSize,
       (1 << 21) + 1},
      {"nothing at all", none, 0, 10, kLgfMaxTextSize, 0},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    // An empty string may already have some capacity of its own, so growth is measured against
    // this and not against zero.
    const size_t before = out.capacity();
    EXPECT_FALSE(LgfInflate(c.data, c.size, c.claim, c.limit, out));
    EXPECT_TRUE(out.empty());
    EXPECT_LE(out.capacity(), std::max(before, c.mostRoom));
  }
  std::string out;
  // Claim and limit are equal here: the limit itself is still allowed.
  ASSERT_TRUE(LgfInflate(packed, aMiB.size(), 1 << 20, 1 << 20, out));
  EXPECT_EQ(out, std::string(size_t(1) << 20, 'a'));
  EXPECT_EQ(ErrorOf([&] { LgfUncompress(packed, aMiB.size(), 1 << 20, 1 << 19); }), erImageFile);
}

// A project's packed text: the limit the loader gives (kLgfMaxTextSize, error 60) or a received
// object's (a frame's size, error 10) is weighed before the text takes any room; data that does
// not unpack to its claim is a broken project, not a broken picture.
TEST(LgfTest, APackedProjectTextIsWeighedBeforeItIsUnpacked) {
  // Lets the recorded size be chosen apart from the data, which the real writer would not do.
  auto container = [](int32_t claim, const std::string& data) {
    return "LGF04" + Le32(1) + Chunk("TXZ1", Le32(claim) + data);
  };
  const std::string text = "make \"z 1\r\n";
  const std::string z = LgfCompress(text, 9);
  // Junk that lets the ratio allow any claim up to 1 GiB.
  const std::string junk(size_t(1) << 20, '\x5A');
  // A limit carries its own error code, so the same damage is reported differently for a loaded
  // project and for a received object.
  const tPackedTextLimit received{int64_t(16) << 20, erBadStructure};
  struct tCase {
    const char* what;
    std::string bytes;
    tPackedTextLimit limit;
    errorConst error;
  };
  // The text has 11 bytes, so the case with 5 added claims 16 that the data does not make. The
  // payload "ab" is shorter than the recorded size itself.
  const tCase cases[] = {
      {"a claim of 1 GiB", container(1 << 30, junk), kProjectTextLimit, erQuorvinProject},
      {"a claim just past the limit", container(int32_t(kLgfMaxTextSize + 1), junk),
       kProjectTextLimit, erQuorvinProject},
      {"a received claim past a frame", container((16 << 20) + 1, junk), received, erBadStructure},
      {"garbage", container(int32_t(text.size()), "garbage!"), kProjectTextLimit, erQuorvinProject},
      {"a claim the data does not make", container(int32_t(text.size()) + 5, z), kProjectTextLimit,
       erQuorvinProject},
      {"no room for the claim", "LGF04" + Le32(1) + Chunk("TXZ1", "ab"), kProjectTextLimit,
       erQuorvinProject},
      {"received garbage", container(int32_t(text.size()), "garbage!"), received, erBadStructure},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Probing softens nothing here: a packed text that breaks its claim raises with and without
    // it, and leaves the result without text.
    for (bool probe : {true, false}) {
      tProjectContainer read;
      EXPECT_EQ(ErrorOf([&] { ReadProjectContainer(c.bytes, read, probe, c.limit); }), c.error);
      EXPECT_FALSE(read.hasText);
      EXPECT_LE(read.text.capacity(), size_t(1) << 16);
    }
  }
  tProjectContainer read;
  ASSERT_TRUE(ReadProjectContainer(container(int32_t(text.size()), z), read, true, received));
  EXPECT_EQ(read.text, text);
}

TEST(LgfTest, ImageChunksAtEveryLevelAndTheLastFirst) {
  TMultiMemoryStream m(0, 12);
  StartLgfStream(m);  // an empty stream gets its header
  EXPECT_EQ(m.ToString(), "LGF04" + Le32(0));
  const std::vector<std::string> images = {"image A " + std::string(300, 'a'), "image B",
                                           std::string(5000, '\x7f'), ""};
  for (size_t i = 0; i < images.size(); ++i) {
    StartLgfStream(m);  // a valid stream passes and stays as it is
    // Level 0 stores the image plain under the first tag, the others pack it under the second.
    // Level 12 lies above zlib's highest, 9, and its chunk must still read back.
    AppendLeveledChunk(m, kLgfTagImage, kLgfTagImageZ, images[i], int(i) * 4);  // 0, 4, 8, 12
  }
  const std::vector<tLgfChunk> chunks = ListLgfChunks(m);
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].tag, "IM 1");
  EXPECT_EQ(chunks[1].tag, "IMZ1");
  EXPECT_EQ(chunks[2].tag, "IMZ1");
  EXPECT_LT(chunks[2].length, 100);  // compressed
  for (size_t i = 0; i < images.size(); ++i) {
    std::string payload;
    // Single images are numbered in the order of the stream, from 0, while ReadLgfImagePayloads
    // below gives the last one first.
    ASSERT_TRUE(ReadLgfImagePayload(m, int(i), payload));
    EXPECT_EQ(payload, images[i]) << i;
  }
  std::string payload;
  EXPECT_FALSE(ReadLgfImagePayload(m, 4, payload));
  const std::vector<std::string> all = ReadLgfImagePayloads(m);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], images[3]);
  EXPECT_EQ(all[3], images[0]);
  // Text chunks between the images are not images.
  AppendLgfChunk(m, kLgfTagText, "print 1");
  EXPECT_EQ(ReadLgfImagePayloads(m).size(), 4u);
  tBytes text(MakeLgfText("print 1", "", false));
  EXPECT_TRUE(ReadLgfImagePayloads(text.m).empty());
  // A stream that is not LGF cannot take image chunks.
  tBytes bitmap("BM not a container");
  EXPECT_EQ(ErrorOf([&] { StartLgfStream(bitmap.m); }), erImageFile);
  tBytes package("QVK01");
  EXPECT_EQ(ErrorOf([&] { StartLgfStream(package.m); }), erPackage);
}

TEST(LgfTest, IconsPlainAndPacked) {
  const std::string bmp = "BM" + std::string(2000, '\x11');
  for (int level : {0, 6}) {
    TMultiMemoryStream m(0, 12);
    const int64_t at = WriteProjectHeader(m, "");
    EndTextChunk(m, at, false);
    // An empty bitmap must leave the count alone, or the count would promise a chunk that is not
    // there.
    WriteLgfIcon(m, "", level);  // nothing without a bitmap
    EXPECT_EQ(CountOf(m.ToString()), 1);
    std::string icon;
    EXPECT_FALSE(ReadLgfIconBytes(m, icon));
    WriteLgfIcon(m, bmp, level);
    EXPECT_EQ(CountOf(m.ToString()), 2);
    EXPECT_EQ(ListLgfChunks(m).back().tag, level ? "ICZ1" : "IC 1");
    ASSERT_TRUE(ReadLgfIconBytes(m, icon));
    EXPECT_EQ(icon, bmp);
  }
  tBytes none("GIF89a");
  std::string icon;
  EXPECT_FALSE(ReadLgfIconBytes(none.m, icon));
  // A packed icon whose recorded size lies is a broken container.
  std::string packed = CompressedTextPayload(bmp, 9);
  // The first byte is the lowest of the recorded size, so the claim goes from 2002 to 2003 while
  // the data still makes 2002.
  packed[0] = char(packed[0] + 1);
  tBytes bad(Container("04", {Chunk("ICZ1", packed)}));
  EXPECT_EQ(ErrorOf([&] { ReadLgfIconBytes(bad.m, icon); }), erImageFile);
}
