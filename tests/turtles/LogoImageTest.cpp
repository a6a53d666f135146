// Images in the LGF container, and the image value's constructors and lookups.

#include <cmath>
#include <limits>

#include "core/tables/SaveText.h"
#include "core/values/LogoStack.h"
#include "tests/turtles/TurtlesTestSupport.h"
#include "turtles/Dib.h"
#include "world/project/Lgf.h"

using namespace fixtures;
using namespace turtlestest;

namespace {

// An image of frame sets holding the given numbers of pictures, each picture of its own pixels.
tLogoImage* Sample(const std::vector<int>& pictures, uint8_t style = kStyleHeading) {
  // The counter n runs on across frame sets, so no two pictures of a sample share delay or hot
  // spot. Sample({2, 1}) makes pictures 0, 1 and 2 with widths 3, 4 and 5, delays 0, 10 and 20 and
  // hot spots (0, 0), (1, -1) and (2, -2); the odd one alone has a mask. The caller owns the
  // result.
  tNewValue<tLogoImage> image(new tLogoImage());
  image->info.style = style;
  int n = 0;
  for (int count : pictures) {
    tNewValue<tLogoFrame> frame(new tLogoFrame());
    for (int i = 0; i < count; ++i, ++n) {
      const QImage mask = n % 2 ? MaskFromImage(Art({"w..", "...", "..w"})) : QImage();
      frame->Add(tLogoPicture::FromImages(Pattern(3 + n % 4, 3), 10 * n, QPoint(n, -n), mask));
    }
    image->AddFrameSet(frame.Take());
  }
  return image.Take();
}

// Compares contents, not pointers, so it suits images read back from bytes, which share nothing
// with their source.
void ExpectSameImage(tLogoImage* a, tLogoImage* b) {
  EXPECT_EQ(a->info.style, b->info.style);
  EXPECT_EQ(a->info.loop, b->info.loop);
  EXPECT_EQ(double(a->info.zeroAngle), double(b->info.zeroAngle));
  // The counts must match before the loops index both images: a lookup past the end gives the
  // first entry, so a missing picture would be compared with the wrong one. A failed ASSERT leaves
  // this helper, not the test that called it.
  ASSERT_EQ(a->Count(), b->Count());
  for (int32_t i = 0; i < a->Count(); ++i) {
    ASSERT_EQ(a->FrameSetAt(i)->Count(), b->FrameSetAt(i)->Count());
    for (int32_t j = 0; j < a->FrameSetAt(i)->Count(); ++j) {
      tLogoPicture* p = a->PictureAtIndex({i, j});
      tLogoPicture* q = b->PictureAtIndex({i, j});
      EXPECT_EQ(p->Hotspot(), q->Hotspot());
      EXPECT_EQ(p->delay, q->delay);
      EXPECT_TRUE(SamePixels(p->Image(), q->Image()));
      EXPECT_EQ(p->HasMask(), q->HasMask());
      if (p->HasMask()) {
        EXPECT_TRUE(SamePixels(MaskToImage(p->Mask()), MaskToImage(q->Mask())));
      }
    }
  }
}

// Reads image n of the container, counted from 0, into a fresh image the caller then owns. An
// error thrown while loading passes through to the test.
tLogoImage* LoadLgf(const std::string& bytes, int32_t n = 0, bool firstOnly = false) {
  tNewValue<tLogoImage> image(new tLogoImage());
  tObjStream stream(bytes.data(), bytes.size());
  image->LoadFromLgf(stream, firstOnly, n);
  return image.Take();
}

// Reads the low 16 bits of the chunk count that follows the five signature characters, low byte
// first. The casts to uint8_t keep a byte above 127 from turning negative.
int32_t CountAt5(const std::string& s) { return int32_t(uint8_t(s[5]) | uint8_t(s[6]) << 8); }

}  // namespace

TEST(LgfImages, HeaderVersionsAndPackages) {
  struct tCase {
    const char* name;
    std::string bytes;
    errorConst error;
    const char* text;
  } cases[] = {
      {"version 03", "LGF03" + Le32(0), erImageFile, ".LGF"},
      {"version 06", "LGF06" + Le32(0), erImageFileVersionPlugin, ".LGF"},
      {"a package", "QVK01" + Le32(0), erPackage, nullptr},
      {"a bitmap", Bitmap(Pattern(2, 2)), erImageFile, ".LGF"},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same error constant may come with different values, so the thrown value is checked too
    // where the case names one.
    const eLogoException e = ExpectError([&] { LoadLgf(c.bytes); }, c.error);
    if (c.text) {
      ASSERT_NE(e.value, nullptr);
      EXPECT_EQ(e.value->AsText(), c.text);
    }
    // A fresh stream starts at the first byte again, whatever the failed load consumed. All four
    // headers give 0 here, where loading throws.
    tObjStream probe(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(CheckLgfHeader(probe, lgfProbe), 0);  // probing stays silent
  }
}

TEST(LgfImages, SavingCountsItsChunks) {
  tHeld<tLogoImage> a(Sample({1})), b(Sample({2, 1}));
  tStringStream stream;
  a->SaveToStream(stream, 0);
  EXPECT_EQ(stream.data.substr(0, 5), "LGF04");
  EXPECT_EQ(CountAt5(stream.data), 1);
  // The first chunk starts at byte 9, after 5 signature bytes and the 4-byte count.
  EXPECT_EQ(stream.data.substr(9, 4), "IM 1");
  // Saving to a stream that already holds a container adds a chunk and raises the count from 1 to
  // 2. The two chunks use different levels, so plain and packed images share one container.
  b->SaveToStream(stream, 2);
  EXPECT_EQ(CountAt5(stream.data), 2);
  tHeld<tLogoImage> first(LoadLgf(stream.data, 0)), second(LoadLgf(stream.data, 1));
  ExpectSameImage(first.get(), a.get());
  ExpectSameImage(second.get(), b.get());
  // Index 2 lies past the two chunks. Loading it raises no error and leaves the image empty.
  tHeld<tLogoImage> none(LoadLgf(stream.data, 2));
  EXPECT_TRUE(none->IsEmpty());
  // A stream that is not LGF takes no image.
  tStringStream other;
  other.data = "not a container";
  ExpectError([&] { a->SaveToStream(other, 0); }, erImageFile);
}

TEST(LgfImages, PackedAndPlainReadBackAlike) {
  tHeld<tLogoImage> image(Sample({3, 1, 2}));
  // The tail of 1e-12 is far below what a float can hold near 22.5, so the comparison below fails
  // if the angle loses double precision on its way through the file.
  image->info.zeroAngle = 22.5L + 1e-12L;
  image->info.loop = 0;
  tStringStream plain, packed;
  image->SaveToStream(plain, 0);
  image->SaveToStream(packed, 1);
  EXPECT_EQ(packed.data.substr(9, 4), "IMZ1");
  EXPECT_LT(packed.data.size(), plain.data.size());
  tHeld<tLogoImage> a(LoadLgf(plain.data)), b(LoadLgf(packed.data));
  ExpectSameImage(a.get(), image.get());
  ExpectSameImage(b.get(), a.get());
  EXPECT_EQ(double(b->info.zeroAngle), double(22.5L + 1e-12L));
  // With firstOnly the sets of 3, 1 and 2 pictures shrink to one set of one picture.
  tHeld<tLogoImage> firstOnly(LoadLgf(packed.data, 0, true));
  EXPECT_EQ(firstOnly->Count(), 1);
  EXPECT_EQ(firstOnly->FrameSetAt(0)->Count(), 1);
}

TEST(LgfImages, OtherChunksOfAFrameSetAreSkipped) {
  const std::string pictures = Le32(1) + PictureChunk(Pattern(2, 2), QImage(), 1, 1, 0);
  std::string payload = ImagePayload({});
  // The frame-set count sits at byte 10 of the payload. It is raised from 0 to 1, and the set is
  // then written by hand: a chunk count of 3, an unknown chunk and two "FS 1" chunks, the second
  // announcing no pictures.
  payload.replace(10, 4, Le32(1));
  payload += Le32(3) + Chunk("XX 1", "junk") + Chunk("FS 1", pictures) + Chunk("FS 1", Le32(0));
  tHeld<tLogoImage> image(LoadLgf(Container({Chunk("IM 1", payload)})));
  ASSERT_EQ(image->Count(), 1);
  EXPECT_EQ(image->FrameSetAt(0)->Count(), 1);  // the first "FS 1" gives the pictures
}

TEST(LgfImages, EveryPrefixOfAContainerIsRefused) {
  tHeld<tLogoImage> image(Sample({2, 1}));
  for (int level : {0, 1}) {
    tStringStream stream;
    image->SaveToStream(stream, level);
    // Starts with the empty stream and ends one byte short of the whole, so a cut inside the
    // signature, a count, a chunk header or the packed data must each give the same error.
    for (size_t n = 0; n < stream.data.size(); ++n)
      ExpectError([&] { LoadLgf(stream.data.substr(0, n)); }, erImageFile);
  }
}

TEST(LgfImages, DamagedPayloadsAreRefusedWithoutBigAllocations) {
  const std::string picture = PictureChunk(Pattern(2, 2), QImage(), 0, 0, 0);
  // Overwrites four bytes of a copy, so each case differs from the good payload in one field. In
  // that payload byte 10 holds the frame-set count, 14 the chunk count, 22 the length of the "FS
  // 1" chunk and 26 its picture count.
  auto withCount = [](const std::string& payload, size_t at, int32_t value) {
    std::string s = payload;
    s.replace(at, 4, Le32(value));
    return s;
  };
  const std::string good = ImagePayload({{picture}});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct tCase {
    const char* name;
    std::string payload;
  } cases[] = {
      {"a negative frame-set count", withCount(good, 10, -1)},
      {"a huge frame-set count", withCount(good, 10, INT32_MAX)},
      {"a huge chunk count", withCount(good, 14, INT32_MAX)},
      {"a negative chunk length", withCount(good, 22, -8)},
      {"a chunk past the payload", withCount(good, 22, 100000)},
      {"a huge picture count", withCount(good, 26, INT32_MAX)},
      {"a zero angle that is no number", ImagePayload({{picture}}, nan)},
      {"a bitmap of 16384 x 16384", ImagePayload({{Le32(1) + Chunk("FI 1", BitmapHeaderOnly(16384, 16384, 24, 0, 0))}})},
  };
  // Each payload goes through both readers, from a container and as a lone chunk. The bitmap case
  // has a header but no pixels, though 16384 x 16384 x 3 bytes would come to 805306368.
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectError([&] { LoadLgf(Container({Chunk("IM 1", c.payload)})); }, erImageFile);
    ExpectError([&] { ImageFromChunk(Chunk("IM 1", c.payload)); }, erImageFile);
  }
  // Packed sizes that lie: negative, beyond what zlib can make of the bytes.
  ExpectError([&] { LoadLgf(Container({Chunk("IMZ1", Le32(-1) + "x")})); }, erImageFile);
  ExpectError([&] { LoadLgf(Container({Chunk("IMZ1", Le32(1 << 30) + PackedRun("", '\0', 64))})); },
              erImageFile);
}

TEST(LgfImages, APackedBombOfEmptyFrameSetsIsRefused) {
  // 64 MB of zeros unpacks to a header announcing no frame sets; with a count of 16 million
  // empty frame sets it is refused once the limit is passed, long before the end.
  std::string head = ImagePayload({});
  // Each empty frame set is just a chunk count of 0, four zero bytes. 16777216 sets thus need
  // exactly the 64 MB of zeros that follow, so the counts and the announced size agree and a
  // length check alone would not refuse them.
  head.replace(10, 4, Le32(16 << 20));
  const size_t zeros = size_t(64) << 20;
  const std::string packed = PackedRun(head, '\0', zeros);
  const std::string chunk = Chunk("IMZ1", Le32(int32_t(head.size() + zeros)) + packed);
  EXPECT_LT(chunk.size(), size_t(1) << 20);
  ExpectError([&] { LoadLgf(Container({chunk})); }, erImageFile);
}

TEST(ImageValue, ConstructorsJoinTheirInputs) {
  tHeld<tLogoImage> a(Sample({2})), b(Sample({1, 3}, kStyleFrame));
  a->info.zeroAngle = 45;
  a->info.loop = 0;
  tLogoStack stack(8);
  stack.Push(a.get());
  stack.Push(b.get());
  tHeld<tLogoImage> joined(tLogoImage::CreateByJoining(stack, 2));
  // The constructor takes its inputs off the stack, which is why a and b are pushed again before
  // each call below.
  EXPECT_EQ(stack.count, 0);
  ASSERT_EQ(joined->Count(), 3);
  EXPECT_EQ(joined->FrameSetAt(0), a->FrameSetAt(0));  // shared
  EXPECT_EQ(joined->FrameSetAt(2), b->FrameSetAt(1));
  // The result has b's style, while the angle 45 and loop 0 set on a do not reach it.
  EXPECT_EQ(joined->info.style, kStyleFrame);
  EXPECT_EQ(double(joined->info.zeroAngle), 0.0);
  EXPECT_EQ(joined->info.loop, 1);
  stack.Push(a.get());
  stack.Push(b.get());
  tHeld<tLogoImage> film(tLogoImage::CreateAsAnimation(stack, 2));
  ASSERT_EQ(film->Count(), 2);  // one frame set per input
  EXPECT_EQ(film->FrameSetAt(0)->Count(), 2);
  EXPECT_EQ(film->FrameSetAt(1)->Count(), 4);
  // The second film set joins b's sets of 1 and 3 pictures, so its index 3 is index 2 of b's
  // second set. Equal pointers show the bitmap is shared.
  EXPECT_EQ(film->PictureAtIndex({1, 3})->ImageDib(), b->PictureAtIndex({1, 2})->ImageDib());
  stack.Push(a.get());
  stack.Push(b.get());
  tHeld<tLogoImage> frames(tLogoImage::CreateAsFrames(stack, 2));
  // 2 + 1 + 3 pictures give six frame sets of one picture each.
  EXPECT_EQ(frames->Count(), 6);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(frames->FrameSetAt(i)->Count(), 1);
  tHeld<tLogoList> word(static_cast<tLogoList*>(tLogoList::CreateFromText("x", false)));
  stack.Push(a.get());
  stack.Push(word.get());
  ExpectError([&] { tLogoImage::CreateByJoining(stack, 2); }, erBadStructure);
}

TEST(ImageValue, LookupsReadTheFirstPastTheEnd) {
  tHeld<tLogoImage> image(Sample({2, 3}));
  // The fallback works at both levels: set 5 of two gives set 0, and picture 9 of three gives
  // picture 0 of the same set.
  EXPECT_EQ(image->FrameSetAt(5), image->FrameSetAt(0));
  EXPECT_EQ(image->PictureAtIndex({1, 9}), image->PictureAtIndex({1, 0}));
  // Picture {1, 2} is the fifth that Sample made, n = 4, so its delay is 40.
  EXPECT_EQ(image->PictureDelay({1, 2}), 40);
  tHeld<tLogoImage> single(Sample({1}));
  EXPECT_EQ(single->PictureDelay({0, 0}), -1);  // one picture: not animated
  tHeld<tLogoImage> empty(new tLogoImage());
  EXPECT_EQ(empty->FrameSetAt(0), nullptr);
  EXPECT_EQ(empty->PictureSize({}), QSize(0, 0));
  EXPECT_EQ(empty->PictureHotspot({}), QPoint(0, 0));
  EXPECT_FALSE(empty->IsOpaqueAt(QPoint(0, 0), {}));
  EXPECT_TRUE(empty->PreviewBitmap(true).isNull());
  ExpectError([&] { image->DrawPicture(nullptr, QRect(), {}); }, erInternCanvas);
}

TEST(ImageValue, EqualityIsByFrameSets) {
  tHeld<tLogoImage> image(Sample({1, 1}));
  // Covers both frame sets but makes a new image object; Equals holds because the frame sets
  // inside are the same.
  tHeld<tLogoImage> same(image->SubImage(1, 2));
  EXPECT_NE(same.get(), image.get());
  EXPECT_TRUE(image->Equals(same.get()));
  tHeld<tLogoImage> one(Sample({2}));
  // The range counts frame sets, not pictures: 1, 1 takes the whole single set with both its
  // pictures.
  tHeld<tLogoImage> first(one->SubImage(1, 1));
  EXPECT_TRUE(first->Equals(one.get()));
  tHeld<tLogoImage> twin(Sample({1, 1}));
  EXPECT_FALSE(image->Equals(twin.get()));  // other frame sets, whatever their pixels
  EXPECT_EQ(image->DisplayText(false), "<image of 2 frame sets>");
  EXPECT_EQ(one->DisplayText(false), "<image of 2 pictures>");
}

TEST(ImageValue, SubImagesOfAnEmptyImage) {
  tHeld<tLogoImage> empty(new tLogoImage());
  // Strictness is a shared setting, so the old value is kept and put back for the tests that run
  // later. At 0 an empty image gives itself back; at 1 the same call raises erEmptyList.
  const uint8_t strict = ValueOptions().strictness;
  ValueOptions().strictness = 0;
  EXPECT_EQ(empty->SubImage(1, 1), empty.get());
  ValueOptions().strictness = 1;
  ExpectError([&] { empty->SubImage(1, 1); }, erEmptyList);
  ValueOptions().strictness = strict;
  tHeld<tLogoImage> one(Sample({1}, kStyleFrame));
  tHeld<tLogoImage> rest(one->SubImage(2, 0));
  EXPECT_TRUE(rest->IsEmpty());
  EXPECT_EQ(rest->info.style, kStyleFrame);
}
