// GIF decoding against streams made by the fixtures' encoder.
#include "turtles/GifImage.h"

#include <chrono>

#include "core/names/LangUI.h"

#include "tests/turtles/TurtlesTestSupport.h"
#include "turtles/PictureFormats.h"

using namespace fixtures;
using namespace turtlestest;

namespace {

// Tests name colours by index: 0 black, 1 red, 2 green, 3 blue. Four entries need two bits, so in
// the streams written by hand the clear code is 4 and codes start three bits wide.
const std::vector<QRgb> kPalette = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0),
                                    qRgb(0, 0, 255)};

std::vector<uint8_t> Fill(int n, uint8_t v) { return std::vector<uint8_t>(size_t(n), v); }

TGIF Decoded(const std::string& bytes) {
  TGIF gif;
  gif.LoadFromStream(U8(bytes), bytes.size());
  return gif;
}

// Alpha is used the other way round in decoded frames: 255 marks a transparent pixel and 0 an
// opaque one.
bool Transparent(const QImage& frame, int x, int y) { return qAlpha(frame.pixel(x, y)) == 255; }
QRgb Colour(const QImage& frame, int x, int y) { return frame.pixel(x, y) & 0xFFFFFF; }

// Goes through the table of formats instead of calling TGIF directly, so the result also has the
// masks, hot spots and frame sets that the conversion to an image adds.
tLogoImage* ReadAsImage(const std::string& bytes, int mode) {
  return FindPictureFormat(".GIF")->read(bytes, mode, 0);
}

}  // namespace

TEST(Gif, AStillTransparentPictureHasItsMaskAndTheCentreAsHotSpot) {
  tGifWriter w(4, 2, kPalette);
  // The arguments are disposal, delay in hundredths of a second and transparent index. Blue, index
  // 3, is hidden here; -1 in other tests means that nothing is transparent.
  w.Control(0, 0, 3);
  w.Image(0, 0, 4, 2, {1, 3, 2, 3, 3, 1, 1, 2});
  tHeld<tLogoImage> image(ReadAsImage(w.Finish(), 0));
  ASSERT_EQ(image->Count(), 1);
  tLogoPicture* p = image->PictureAtIndex({});
  EXPECT_EQ(p->Hotspot(), QPoint(2, 1));
  ASSERT_TRUE(p->HasMask());
  // True wherever the indices above hold a 3, that is at positions 1, 3 and 4 in row order.
  const bool hidden[8] = {false, true, false, true, true, false, false, false};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(!p->IsOpaqueAt(QPoint(i % 4, i / 4)), hidden[i]) << i;
  EXPECT_EQ(p->Image().pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(p->Image().pixel(1, 0) & 0xFFFFFF, 0u);  // hidden: black
  EXPECT_EQ(image->info.style, kStyleFrame);
}

TEST(Gif, WithoutControlsFramesWait100MsAtTheCorner) {
  // A stream of the older version without any control block, so each frame has to get its delay
  // and its hot spot from the decoder's defaults.
  tGifWriter w(2, 2, kPalette, "87a");
  w.Image(0, 0, 2, 2, Fill(4, 1));
  w.Image(0, 0, 2, 2, Fill(4, 2));
  const TGIF gif = Decoded(w.Finish());
  ASSERT_EQ(gif.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(gif.GetFrame(i).delay, 100);
    EXPECT_EQ(gif.GetFrame(i).hotX, 0);
    EXPECT_EQ(gif.GetFrame(i).hotY, 0);
  }
  EXPECT_EQ(Colour(gif.GetFrame(1).bitmap, 0, 0), 0x00FF00u);
}

TEST(Gif, DisposalDecidesWhatTheNextFrameSees) {
  struct tCase {
    int disposal;
    // Disposals 0 and 1 leave the first frame standing and 2 clears it. 3 brings back what was
    // there before it, which was an empty canvas, so the outcome is the same as for 2.
    bool firstShows;  // outside the second frame's rectangle
  } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}};
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.disposal);
    tGifWriter w(4, 4, kPalette);
    w.Control(c.disposal, 5, -1);
    w.Image(0, 0, 4, 4, Fill(16, 1));
    w.Control(1, 7, -1);
    // Covers only (1, 1) to (2, 2), so (0, 0) still shows what the disposal of the first frame
    // left behind.
    w.Image(1, 1, 2, 2, Fill(4, 3));
    const TGIF gif = Decoded(w.Finish());
    ASSERT_EQ(gif.Count(), 2);
    const QImage& second = gif.GetFrame(1).bitmap;
    EXPECT_EQ(Colour(second, 1, 1), 0x0000FFu);
    EXPECT_EQ(Transparent(second, 0, 0), !c.firstShows);
    if (c.firstShows) {
      EXPECT_EQ(Colour(second, 0, 0), 0xFF0000u);
    }
    // The file counts in hundredths of a second and the frame in milliseconds, so 5 becomes 50.
    EXPECT_EQ(gif.GetFrame(0).delay, 50);
    EXPECT_EQ(gif.GetFrame(1).delay, 70);
  }
}

TEST(Gif, AnInterlacedImageDecodesAsItsPlainTwin) {
  std::vector<uint8_t> indices;
  for (int i = 0; i < 5 * 11; ++i) indices.push_back(uint8_t((i * 7 / 3) % 4));
  // Eleven rows give each of the four interlace passes something to do: rows 0 and 8, then 4, then
  // 2, 6 and 10, then the odd ones.
  tGifWriter plain(5, 11, kPalette), interlaced(5, 11, kPalette);
  plain.Image(0, 0, 5, 11, indices, false);
  interlaced.Image(0, 0, 5, 11, indices, true);
  const TGIF a = Decoded(plain.Finish()), b = Decoded(interlaced.Finish());
  EXPECT_TRUE(SamePixels(a.GetFrame(0).bitmap, b.GetFrame(0).bitmap));
  // Checks one pixel against the source too, in case both decodings are wrong in the same way.
  // Position 7 * 5 + 2 = 37 holds 37 * 7 / 3 = 86, and 86 % 4 = 2, which is green.
  EXPECT_EQ(Colour(a.GetFrame(0).bitmap, 2, 7), kPalette[indices[7 * 5 + 2]] & 0xFFFFFF);
}

TEST(Gif, LongRunsAndTablesPastTheirWidthDecode) {
  // Long runs make long table strings; many colours fill the table and force clear codes.
  std::vector<QRgb> palette;
  for (int i = 0; i < 256; ++i) palette.push_back(qRgb(i, 255 - i, (i * 3) & 255));
  std::vector<uint8_t> indices;
  // In LZW a run of one colour adds strings of 1, 2, 3 and more pixels, so 4000 equal ones reach a
  // length of about 89. The varied pixels after them fill the table up to its limit of 4096 codes.
  for (int i = 0; i < 120 * 90; ++i) indices.push_back(uint8_t(i < 4000 ? 7 : (i * 31 + i / 90) % 256));
  tGifWriter w(120, 90, palette);
  w.Image(0, 0, 120, 90, indices);
  const QImage frame = Decoded(w.Finish()).GetFrame(0).bitmap;
  // 97 and 120 have no common factor, so the samples all fall into different columns.
  for (int i = 0; i < 120 * 90; i += 97)
    EXPECT_EQ(Colour(frame, i % 120, i / 120), palette[indices[size_t(i)]] & 0xFFFFFF) << i;
}

TEST(Gif, BadStreamsRaiseTheGifError) {
  tGifWriter good(2, 2, kPalette);
  good.Image(0, 0, 2, 2, Fill(4, 1));
  const std::string ok = good.Finish();
  std::string version88 = ok;
  version88.replace(3, 3, "88a");
  std::string size12 = ok;
  // 13 bytes of header and screen descriptor, 12 of palette and 10 of image descriptor come before
  // the code size. A colour index has at most 8 bits, so 12 is invalid.
  size12[13 + 12 + 10] = 12;  // after the header, the table and the descriptor
  std::string unknownBlock = ok;
  // The last byte is the trailer. Its replacement starts no known kind of block.
  unknownBlock.back() = '\x42';
  for (const std::string& bad : {version88, size12, unknownBlock, std::string("GIF89a")}) {
    try {
      Decoded(bad);
      ADD_FAILURE() << "no error";
    } catch (const EInvalidGif& e) {
      // The message has to be the text from the user interface table, and it is the same for all
      // four kinds of damage.
      EXPECT_EQ(std::string(e.what()), GetUIString("InvalidGIFformat"));
    }
  }
  // A code the table does not hold yet: clear (4), then 7, at three bits each.
  tGifWriter w(2, 2, kPalette);
  std::string s = w.Bytes();
  // The length is passed because the bytes contain zeros. The data byte 0x3C, read from its low
  // end, gives 100 = 4 and then 111 = 7. After a clear the table holds the colours 0 to 3 and the
  // codes 4 and 5, so 7 is undefined.
  s += std::string("\x2C\0\0\0\0\x02\0\x02\0\0\x02\x01\x3C\0\x3B", 16);
  EXPECT_THROW(Decoded(s), EInvalidGif);
}

TEST(Gif, ModeOneKeepsTheFirstFrame) {
  tGifWriter w(2, 2, kPalette);
  for (int i = 0; i < 3; ++i) {
    w.Control(1, 10, -1);
    w.Image(0, 0, 2, 2, Fill(4, uint8_t(i + 1)));
  }
  const std::string bytes = w.Finish();
  // The frames of an animation become pictures of a single frame set, so the mode changes the
  // count inside the set and not the number of sets.
  tHeld<tLogoImage> one(ReadAsImage(bytes, 1)), all(ReadAsImage(bytes, 0));
  EXPECT_EQ(one->FrameSetAt(0)->Count(), 1);
  EXPECT_EQ(all->FrameSetAt(0)->Count(), 3);
  EXPECT_EQ(all->Count(), 1);
}

TEST(Gif, StreamsThatEndEarlyKeepWhatTheyHold) {
  tGifWriter w(3, 3, kPalette);
  w.Byte(0);  // a stray zero between blocks
  w.Comment("made by a test");
  w.NetscapeLoop(0);
  w.Control(1, 3, -1);
  w.Image(0, 0, 3, 3, Fill(9, 2));
  const std::string whole = w.Bytes();  // no trailer: the data ends where a block would start
  EXPECT_EQ(Decoded(whole).Count(), 1);
  // Every prefix decodes or raises the GIF error; none crashes or hangs.
  w.Image(0, 0, 3, 3, Fill(9, 1));
  const std::string two = w.Finish();
  // Starts at zero bytes. A prefix may hold no frame, one or two, but never more than the whole
  // stream has.
  for (size_t n = 0; n < two.size(); ++n) {
    try {
      TGIF gif;
      gif.LoadFromStream(U8(two), n);
      EXPECT_LE(gif.Count(), 2);
    } catch (const EInvalidGif&) {
    }
  }
  // An image whose data stops early keeps the canvas for its remaining pixels.
  tGifWriter cut(4, 1, kPalette);
  // Disposal 1 keeps the red first frame on the canvas, which is what the unfinished second image
  // has to show.
  cut.Control(1, 0, -1);
  cut.Image(0, 0, 4, 1, Fill(4, 1));
  cut.Control(1, 0, -1);
  std::string s = cut.Bytes();
  s += std::string("\x2C\0\0\0\0\x04\0\x01\0\0\x02\x01\x04\0\x3B", 16);  // clear, then nothing
  const TGIF gif = Decoded(s);
  ASSERT_EQ(gif.Count(), 2);
  // The single data byte has room for the clear code and one more code of three bits. The last
  // pixel of the row is therefore not reached and stays red.
  EXPECT_EQ(Colour(gif.GetFrame(1).bitmap, 3, 0), 0xFF0000u);
}

TEST(Gif, ClaimedSizesBeyondTheCanvasCostOnlyTheCanvas) {
  // A 65535 x 65535 image on a 2 x 2 screen, its data a few bytes long.
  tGifWriter w(2, 2, kPalette);
  // The claimed area is over four billion pixels. The 4000 indices do not even fill the first row
  // of 65535, so only row 0 of the 2 x 2 screen receives colour.
  w.Image(0, 0, 65535, 65535, Fill(4000, 1));
  const auto start = std::chrono::steady_clock::now();
  const TGIF gif = Decoded(w.Finish());
  // A generous bound that catches a decoder whose work grows with the claimed size instead of with
  // the data and the canvas.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_EQ(gif.Count(), 1);
  EXPECT_EQ(gif.GetFrame(0).bitmap.size(), QSize(2, 2));
  EXPECT_EQ(Colour(gif.GetFrame(0).bitmap, 1, 1), 0u);  // beyond the first row: not reached
  EXPECT_EQ(Colour(gif.GetFrame(0).bitmap, 1, 0), 0xFF0000u);
  // Screens wider than 4096 are clamped; frames beyond 2^25 pixels in all are refused.
  tGifWriter wide(60000, 3, kPalette);
  wide.Image(0, 0, 1, 1, Fill(1, 1));
  EXPECT_EQ(Decoded(wide.Finish()).GetFrame(0).bitmap.size(), QSize(4096, 3));
  tGifWriter many(4096, 4096, kPalette);
  // The images are single pixels, but each frame costs a whole canvas of 4096 * 4096 = 2^24. Two
  // frames just reach the limit of 2^25 and the third goes beyond it.
  for (int i = 0; i < 3; ++i) many.Image(0, 0, 1, 1, Fill(1, 1));
  EXPECT_THROW(Decoded(many.Finish()), EInvalidGif);
}

TEST(Gif, SplitAlphaMaskOnlyMakesAMaskWhenSomethingIsTransparent) {
  QImage frame(2, 1, QImage::Format_ARGB32);
  frame.setPixel(0, 0, 0x00FF0000u);
  // An alpha of 255 is transparent in a frame, so this pixel has to end up hidden in the mask.
  frame.setPixel(1, 0, 0xFF000000u);
  QImage image, mask;
  SplitAlphaMask(frame, image, mask);
  ASSERT_FALSE(mask.isNull());
  EXPECT_FALSE(Hidden(mask, 0, 0));
  EXPECT_TRUE(Hidden(mask, 1, 0));
  // Now both pixels have alpha 0. The mask still holds the result of the first call, so this also
  // checks that the function resets it.
  frame.setPixel(1, 0, 0x0000FF00u);
  SplitAlphaMask(frame, image, mask);
  EXPECT_TRUE(mask.isNull());
  EXPECT_EQ(image.pixel(1, 0) & 0xFFFFFF, 0x00FF00u);
  // A frame in another pixel format gives a null image instead of a conversion.
  SplitAlphaMask(QImage(2, 2, QImage::Format_RGB888), image, mask);
  EXPECT_TRUE(image.isNull());
}

TEST(FormatMessageArg, ThePlaceholderAndWhatStandsAroundIt) {
  const std::string argument = "x.gif";
  struct tCase {
    const char* message;
    // Null means that there is no argument. The placeholder then goes together with the quotes,
    // spaces or punctuation that would be left hanging, so "Error: %" becomes "Error", while the
    // plus in "a+%b" stays.
    const std::string* argument;
    const char* expected;
  } cases[] = {
      {"No placeholder", nullptr, "No placeholder"},
      {"File % is bad", &argument, "File x.gif is bad"},
      {"File '%' is bad", nullptr, "File is bad"},
      {"Error: %", nullptr, "Error"},
      {"Value - % -", nullptr, "Value-"},
      {"a+%b", nullptr, "a+b"},
      {"a %.b", nullptr, "a.b"},
      {"a %;b", nullptr, "a;b"},
      {"a%b", nullptr, "ab"},
  };
  for (const tCase& c : cases) EXPECT_EQ(FormatMessageArg(c.message, c.argument), c.expected) << c.message;
}
