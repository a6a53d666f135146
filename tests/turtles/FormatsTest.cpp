// Picture files: icons, JPEG, LGW, and loading images by name from the base folder, the
// built-in resources and the clipboard.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/names/NameCodes.h"
#include "core/services/MemoryClipboard.h"
#include "tests/turtles/MetafileFixtures.h"
#include "tests/turtles/TurtleShape.h"
#include "tests/turtles/TurtlesTestSupport.h"
#include "turtles/Dib.h"
#include "turtles/GifImage.h"
#include "turtles/IconFile.h"
#include "turtles/JpegImage.h"
#include "turtles/LgwFile.h"
#include "turtles/LogoClipboard.h"
#include "turtles/PictureFormats.h"

using namespace fixtures;
using namespace turtlestest;

namespace {

// A folder of files that stands as the base folder while it lives.
class tBaseFolder {
 public:
  // The trailing slash goes into dir_ because Write and the destructor append file names to it
  // directly. The previous gExeDir is saved before it is overwritten, so the destructor can put it
  // back for the tests that follow.
  tBaseFolder() {
    // mkdtemp replaces the six X's in place, so the template has to be a writable array and not a
    // string literal.
    char path[] = "/tmp/logo-images-XXXXXX";
    dir_ = std::string(mkdtemp(path)) + "/";
    before_ = gExeDir;
    gExeDir = dir_;
  }
  ~tBaseFolder() {
    gExeDir = before_;
    // rmdir removes only an empty directory, so the files recorded by Write go first. A file put
    // there in another way would leave the folder behind.
    for (const std::string& f : files_) std::remove((dir_ + f).c_str());
    rmdir(dir_.c_str());
  }
  void Write(const std::string& name, const std::string& bytes) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test loads it. Binary mode keeps the picture bytes unchanged.
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
    files_.push_back(name);
  }

 private:
  std::string dir_, before_;
  std::vector<std::string> files_;
};

// The tests hold the result in a tHeld. Calls that are expected to fail drop it, since the
// exception comes before there is a result. Mode 1 keeps only the first picture of a frame set,
// mode 0 keeps them all.
tLogoImage* Load(const std::string& name, bool bitmap = false, int mode = 0) {
  return tLogoImage::CreateFromName(name, bitmap, mode);
}

QImage FirstPicture(tLogoImage* image) { return image->PictureAtIndex({})->Image(); }

// Compares each colour channel by itself and ignores alpha, because JPEG does not give back exact
// colours. With a tolerance of 40, 0xFF0000 accepts a red of 215 or more and a green and blue of
// at most 40.
bool Near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace

// --- icons ---

TEST(Icon, ThirtyTwoSquareIsChosenAndTransparencyIsWhite) {
  // Each candidate has a colour of its own, so the pixel at (0, 0) tells which entry was chosen:
  // red for 2 x 2, green or yellow for 32 x 32, blue for 48 x 48.
  const QImage small = Art({"rr", "rr"});
  const QImage picture = Art(std::vector<std::string>(32, std::string(32, 'g')));
  QImage hole = Art(std::vector<std::string>(32, std::string(32, '.')));
  // The mask's one white pixel marks the only transparent spot. The icon read must be white at (3,
  // 4) while (0, 0) keeps the colour of the picture.
  hole.setPixel(3, 4, qRgb(255, 255, 255));
  const QImage big = Art(std::vector<std::string>(48, std::string(48, 'b')));
  struct tCase {
    const char* name;
    std::vector<tIconEntry> entries;
    QRgb at00;
  } cases[] = {
      {"a 24-bit 32 x 32 entry among others", {{small}, {picture, hole}, {big}}, 0x00FF00},
      {"the deeper of two 32 x 32 entries", {{picture, hole, false, 24}, {Art(std::vector<std::string>(32, std::string(32, 'y'))), hole, false, 32}}, 0xFFFF00},
      {"a PNG entry", {{small}, {picture, hole, true}}, 0x00FF00},
      {"no 32 x 32 entry: the largest", {{small}, {big}}, 0x0000FF},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Icon(c.entries);
    const QImage image = ReadIcon(U8(file), file.size());
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, c.at00);
    // Only the 32 x 32 entries carry the mask with the hole. The last case yields the 48 x 48
    // picture, which has none.
    if (image.width() == 32) {
      EXPECT_EQ(image.pixel(3, 4) & 0xFFFFFF, 0xFFFFFFu);
    }
  }
  // A cursor reads the same way.
  const std::string cursor = Icon({{picture, hole}}, true);
  EXPECT_EQ(ReadIcon(U8(cursor), cursor.size()).pixel(3, 4) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(Icon, DamagedIconsAreRefused) {
  // One plain entry and one PNG entry, so the cuts below fall into both kinds of data as well as
  // into the directory.
  const std::string file = Icon({{Art({"rg", "bw"})}, {Art({"rr", "rr"}), QImage(), true}});
  // Every proper prefix has to throw, from the empty one to the one that lacks a single byte.
  for (size_t n = 0; n < file.size(); ++n)
    EXPECT_THROW(ReadIcon(U8(file), n), EInvalidGraphic) << n;
  std::string many = file;
  // Bytes 4 and 5 of the header hold the entry count, low byte first. A directory of 65535 entries
  // at 16 bytes each would take over a million bytes, far more than this file has.
  many[4] = char(0xFF);
  many[5] = char(0xFF);  // 65535 entries announced
  EXPECT_THROW(ReadIcon(U8(many), many.size()), EInvalidGraphic);
  std::string huge = Icon({{Art({"rr", "rr"})}});
  // The header takes 6 bytes and the single directory entry 16, so the bitmap header starts at 22.
  // Its width follows the four-byte size field, at 26.
  huge.replace(6 + 16 + 4, 4, Le32(100000));  // the entry's own header says 100000 wide
  EXPECT_THROW(ReadIcon(U8(huge), huge.size()), EInvalidGraphic);
  // An entry claiming billions of pixels is no candidate beside one that can be read.
  std::string two = Icon({{Art({"rr", "rr"})}, {Art({"bbb", "bbb", "bbb"})}});
  // The second directory entry starts at 6 + 16 = 22 and keeps its data offset 12 bytes further
  // on. The two low bytes are enough because the file is small.
  const size_t second = uint8_t(two[6 + 16 + 12]) | uint8_t(two[6 + 16 + 13]) << 8;  // its offset
  // Overwrites width and height with -4 and 2000000000. Left alone, the 3 x 3 entry would win as
  // the larger one; now the 2 x 2 entry has to be returned, and without an exception.
  two.replace(second + 4, 8, Le32(-4) + Le32(2000000000));
  EXPECT_EQ(ReadIcon(U8(two), two.size()).size(), QSize(2, 2));
}

// --- JPEG ---

TEST(Jpeg, ColourGreyCmykAndProgressive) {
  // Blocks of 4 x 2 equal pixels, with red in the corner (0, 0) and blue in the corner (7, 7), the
  // two pixels that are compared.
  const QImage picture = Art({"rrrrwwww", "rrrrwwww", "ggggbbbb", "ggggbbbb", "rrrrwwww", "rrrrwwww",
                              "ggggbbbb", "ggggbbbb"});
  struct tCase {
    const char* name;
    tJpegOptions options;
    // The grey values are the usual luminance weights: red gives 0.299 * 255 = 76 = 0x4C and blue
    // gives 0.114 * 255 = 29 = 0x1D.
    QRgb at00, at77;
  } cases[] = {
      {"colour", {95}, 0xFF0000, 0x0000FF},
      {"progressive", {95, true}, 0xFF0000, 0x0000FF},
      {"grey", {95, false, true}, 0x4C4C4C, 0x1D1D1D},
      {"Adobe CMYK", {95, false, false, true}, 0xFF0000, 0x0000FF},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Jpeg(picture, c.options);
    const QImage image = ReadJpeg(U8(file), file.size());
    // The size is asserted and not just expected, since the pixel reads below need an image that
    // reaches (7, 7).
    ASSERT_EQ(image.size(), QSize(8, 8));
    EXPECT_TRUE(Near(image.pixel(0, 0), c.at00, 40)) << std::hex << image.pixel(0, 0);
    EXPECT_TRUE(Near(image.pixel(7, 7), c.at77, 40)) << std::hex << image.pixel(7, 7);
  }
}

TEST(Jpeg, TruncatedAndDamagedStreamsAreRefused) {
  const std::string file = Jpeg(Pattern(24, 16));
  for (size_t n = 0; n < file.size(); ++n)
    EXPECT_THROW(ReadJpeg(U8(file), n), EInvalidGraphic) << n;
  std::string garbage = file;
  // Overwrites everything from byte 200 up to the last two bytes, so the stream still has its
  // headers and its end marker around the ruined data.
  for (size_t i = 200; i < garbage.size() - 2; ++i) garbage[i] = char(0xFF);
  // Either outcome is accepted here, a picture or EInvalidGraphic. Any other exception leaves the
  // try block and fails the test.
  try {
    ReadJpeg(U8(garbage), garbage.size());
  } catch (const EInvalidGraphic&) {
  }
  // Too many scans for the limit: a progressive stream has about ten.
  const std::string progressive = Jpeg(Pattern(24, 16), {90, true});
  // The last argument is the scan limit. The same stream has to fail at 5 and pass at 20, which
  // shows that the limit alone causes the refusal.
  EXPECT_THROW(ReadJpeg(U8(progressive), progressive.size(), 5), EInvalidGraphic);
  EXPECT_NO_THROW(ReadJpeg(U8(progressive), progressive.size(), 20));
  // A size beyond the limits is refused from the header, before any pixel.
  std::string huge = Jpeg(Pattern(16, 16));
  // FF C0 is the marker of a baseline frame header. A progressive stream uses another marker, so
  // this search depends on Jpeg writing baseline by default, which the assertion checks.
  const size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // The marker, the length and the precision take 2 + 2 + 1 bytes, so the height starts at 5 and
  // the width at 7, high byte first. Setting the high byte turns 16 into 0xFF10, which is 65296.
  huge[sof + 5] = char(0xFF);  // height 65535-ish
  huge[sof + 7] = char(0xFF);  // width
  EXPECT_THROW(ReadJpeg(U8(huge), huge.size()), EInvalidGraphic);
}

// --- LGW ---

TEST(Lgw, ShortAndLongRecordsWithMasksAndHotSpots) {
  // The first picture is transparent at (0, 0) only and the second has no mask. Both hot spots
  // contain a negative number, so a reader that took them as unsigned would fail.
  const std::vector<tLgwPicture> pictures = {
      {Art({"rg", "bw"}), Art({"w.", ".."}), 1, -1},
      {Art({"yyy"}), QImage(), -3, 2},
  };
  for (bool longRecords : {false, true}) {
    SCOPED_TRACE(longRecords ? "long" : "short");
    const std::string file = Lgw(pictures, longRecords);
    // Two zero bytes at offset 2 tell long records from short ones. The explicit length is needed
    // because the literal alone would make an empty string.
    EXPECT_EQ(file.substr(2, 2) == std::string("\0\0", 2), longRecords);
    tHeld<tLogoImage> image(ReadLgw(U8(file), file.size(), false));
    // Each picture of the file becomes a frame set of its own, which is why the second one is
    // found at {1, 0}.
    ASSERT_EQ(image->Count(), 2);
    EXPECT_EQ(image->info.style, kStyleHeading);
    tLogoPicture* first = image->PictureAtIndex({0, 0});
    EXPECT_EQ(first->Hotspot(), QPoint(1, -1));
    EXPECT_FALSE(first->IsOpaqueAt(QPoint(0, 0)));
    EXPECT_TRUE(first->IsOpaqueAt(QPoint(1, 0)));
    EXPECT_EQ(first->Image().pixel(1, 0) & 0xFFFFFF, 0x00FF00u);
    tLogoPicture* second = image->PictureAtIndex({1, 0});
    EXPECT_EQ(second->Hotspot(), QPoint(-3, 2));
    EXPECT_FALSE(second->HasMask());
    EXPECT_EQ(second->delay, 0);
    // With true as the last argument the reader stops after the first picture, so the second frame
    // set is missing.
    tHeld<tLogoImage> one(ReadLgw(U8(file), file.size(), true));
    EXPECT_EQ(one->Count(), 1);
    // The loop ends one step early, so the prefix that lacks only the last byte is not tested. The
    // delete frees an image that is returned against expectation.
    for (size_t n = 0; n + 1 < file.size(); ++n)
      EXPECT_THROW(delete ReadLgw(U8(file), n, false), EInvalidGraphic) << n;
  }
}

// --- names ---

TEST(ImageNames, ExtensionsAndChunkNumbers) {
  struct tCase {
    const char* name;
    const char* base;
    const char* extension;
    // Zero when the name gives no number. 99999999999 does not fit into 32 bits and becomes
    // INT32_MAX. In "a:b.bmp" no number follows the colon, so the colon stays part of the base
    // name.
    int32_t chunk;
  } cases[] = {
      {"face:2.lgf", "face", ".LGF", 2},   {"face.lgf", "face", ".LGF", 0},
      {"face", "face", "", 0},             {"face:2", "face", "", 2},
      {"dir.d/face", "dir.d/face", "", 0}, {"a:b.bmp", "a:b", ".BMP", 0},
      {"x:99999999999.gif", "x", ".GIF", INT32_MAX},
      {"C:\\pics\\cat.JPEG", "C:\\pics\\cat", ".JPEG", 0},
  };
  for (const tCase& c : cases) {
    const tImageName n = SplitImageName(c.name);
    EXPECT_EQ(n.base, c.base) << c.name;
    EXPECT_EQ(n.extension, c.extension) << c.name;
    EXPECT_EQ(n.chunk, c.chunk) << c.name;
  }
}

TEST(ImageNames, LoadingFromTheBaseFolder) {
  tBaseFolder folder;
  // A container of three images, A (1 picture), B (2), C (3).
  auto image = [](int pictures) {
    // The number of pictures identifies the image: a loaded frame set with 3 pictures can only be
    // the third in the container.
    std::vector<std::string> chunks;
    for (int i = 0; i < pictures; ++i) chunks.push_back(PictureChunk(Pattern(2, 2), QImage(), 0, 0, 0));
    return Chunk("IM 1", ImagePayload({chunks}));
  };
  // Written with capitals but loaded as "face" below, so the lookup has to ignore case.
  folder.Write("Face.LGF", Container({image(1), image(2), image(3)}));
  folder.Write("cat.bmp", Bitmap(Pattern(5, 3)));
  folder.Write("bad.bmp", "BM nothing here");
  folder.Write("bad.gif", "GIF89a?");
  folder.Write("bad.lgf", "LGF03");
  struct tCase {
    const char* name;
    // Chunk numbers count from zero, so "face:2" is the image with 3 pictures. The -1 stands for
    // an empty image, which is the result for a number past the end, not an error.
    int pictures;  // of the first frame set
  } cases[] = {{"face:2.lgf", 3}, {"face.lgf", 1}, {"face", 1}, {"face:1", 2}, {"face:7", -1}};
  for (const tCase& c : cases) {
    tHeld<tLogoImage> loaded(Load(c.name));
    if (c.pictures < 0)
      EXPECT_TRUE(loaded->IsEmpty()) << c.name;
    else
      EXPECT_EQ(loaded->FrameSetAt(0)->Count(), c.pictures) << c.name;
  }
  // Chunk 2 holds three pictures; mode 1 must leave only the first of them.
  tHeld<tLogoImage> one(Load("face:2", false, 1));
  EXPECT_EQ(one->FrameSetAt(0)->Count(), 1);
  // A bitmap: one picture, its hot spot at the centre, style frame; found whatever the case.
  tHeld<tLogoImage> cat(Load("CAT", true));
  EXPECT_EQ(cat->PictureSize({}), QSize(5, 3));
  // The centre is rounded down: 5 / 2 = 2 and 3 / 2 = 1.
  EXPECT_EQ(cat->PictureHotspot({}), QPoint(2, 1));
  EXPECT_EQ(cat->info.style, kStyleFrame);
  EXPECT_TRUE(SamePixels(FirstPicture(cat.get()), Pattern(5, 3)));
  // Damaged files: 70 with their extension, the GIF's as every other.
  EXPECT_EQ(ExpectError([] { Load("bad.bmp"); }, erImageFile).value->AsText(), ".BMP");
  EXPECT_EQ(ExpectError([] { Load("bad.lgf"); }, erImageFile).value->AsText(), ".LGF");
  EXPECT_EQ(ExpectError([] { Load("bad.gif"); }, erImageFile).value->AsText(), ".GIF");
  // Has to run before picture.wmf is written: a missing file and a damaged one raise different
  // errors, and the same name is used for both.
  ExpectError([] { Load("picture.wmf"); }, erNoEmbeddedFilePlugin);
  folder.Write("picture.wmf", "metafile");
  EXPECT_EQ(ExpectError([] { Load("picture.wmf"); }, erImageFile).value->AsText(), ".WMF");
  // Metafiles: one picture of the file's size, its hot spot at the centre; a damaged one is 70
  // with its extension.
  folder.Write("drawing.wmf", MetafileFixture(false));
  folder.Write("drawing.emf", MetafileFixture(true));
  folder.Write("cut.emf", CutMetafile(MetafileFixture(true), 28));
  for (const char* name : {"drawing.wmf", "DRAWING.EMF"}) {
    tHeld<tLogoImage> drawing(Load(name));
    EXPECT_EQ(drawing->PictureSize({}), QSize(100, 50)) << name;
    EXPECT_EQ(drawing->PictureHotspot({}), QPoint(50, 25)) << name;
    EXPECT_EQ(drawing->info.style, kStyleFrame) << name;
    // The alpha bits are set before comparing because qRgb makes an opaque value. Only the colour
    // counts here.
    EXPECT_EQ(FirstPicture(drawing.get()).pixel(30, 20) | 0xFF000000u, qRgb(255, 0, 0)) << name;
  }
  EXPECT_EQ(ExpectError([] { Load("cut.emf"); }, erImageFile).value->AsText(), ".EMF");
  // For a file that is not found the error carries the bare file name, without its folder.
  EXPECT_EQ(ExpectError([] { Load("/elsewhere/none.bmp"); }, erNoEmbeddedFilePlugin).value->AsText(),
            "none.bmp");
}

TEST(ImageNames, TheBuiltInTurtle) {
  tHeld<tLogoImage> turtle(Load("*turtle"));
  // In heading style, 36 frame sets divide the circle into steps of 10 degrees.
  EXPECT_EQ(turtle->Count(), 36);
  EXPECT_EQ(turtle->info.style, kStyleHeading);
  // Both calls have to return the same shared object, not two equal ones, so the test does not
  // hold it in a tHeld.
  EXPECT_EQ(DefaultTurtleImage(), DefaultTurtleImage());
  EXPECT_EQ(DefaultTurtleImage()->Count(), 36);
  ExpectError([] { Load("*nosuchresource"); }, erFileProblem);
}

TEST(ImageNames, TheClipboard) {
  // Puts a clipboard in memory in place for the length of the test. With nothing on it yet,
  // loading has to raise erClipboard.
  tScopedMemoryClipboard memory;
  ExpectError([] { Load("clipboard"); }, erClipboard);
  // A bitmap alone.
  Clipboard().AssignBitmap(Pattern(3, 2));
  tHeld<tLogoImage> bitmap(Load("clipboard"));
  EXPECT_TRUE(SamePixels(FirstPicture(bitmap.get()), Pattern(3, 2)));
  // An image: its stream beside its bitmap; the stream wins.
  const std::string lgf =
      Container({Chunk("IM 1", ImagePayload({{PictureChunk(Pattern(4, 4), QImage(), 1, 1, 0),
                                              PictureChunk(Pattern(4, 4), QImage(), 1, 1, 0)}}))});
  // Between Open and Close the formats collect side by side, which this case needs. The stream
  // holds two pictures and the bitmap is a single one, so a count of 2 shows that the stream was
  // used.
  Clipboard().Open();
  Clipboard().SetBuffer(kClipFormatImages, lgf);
  Clipboard().AssignBitmap(Pattern(3, 2));
  Clipboard().Close();
  tHeld<tLogoImage> image(Load("clipboard"));
  EXPECT_EQ(image->FrameSetAt(0)->Count(), 2);
  tHeld<tLogoImage> first(Load("clipboard", false, 1));
  EXPECT_EQ(first->FrameSetAt(0)->Count(), 1);
  // A project's stream alone is no image: then the frames format.
  Clipboard().Open();
  // The same stream as before, this time without a bitmap beside it. Its pictures are 4 x 4, so
  // the size 1 x 1 found below can only come from the frames format.
  Clipboard().SetBuffer(kClipFormatImages, lgf);
  Clipboard().SetBuffer(kClipFormatFrames, Container({Chunk("IM 1", ImagePayload({{PictureChunk(Pattern(1, 1), QImage(), 0, 0, 0)}}))}));
  Clipboard().Close();
  tHeld<tLogoImage> frames(Load("clipboard"));
  EXPECT_EQ(frames->PictureSize({}), QSize(1, 1));
  // An LGW list.
  Clipboard().SetBuffer(kClipFormatLgw, Lgw({{Art({"rg"}), QImage(), 0, 0}}, true));
  tHeld<tLogoImage> lgw(Load("clipboard"));
  EXPECT_EQ(lgw->PictureSize({}), QSize(2, 1));
}

TEST(ImageNames, TheTurtleResourceIsWhatItsSourceMakes) {
  std::ifstream in(LOGO_TURTLE_SOURCE, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  tHeld<tLogoImage> made(TurtleShapeFromText(text.str()));
  tLogoImage* stored = DefaultTurtleImage();
  // Asserted because the loop uses the count of the made image to index the stored one as well.
  ASSERT_EQ(stored->Count(), made->Count());
  for (int32_t i = 0; i < made->Count(); ++i) {
    tLogoPicture* a = made->PictureAtIndex({i, 0});
    tLogoPicture* b = stored->PictureAtIndex({i, 0});
    EXPECT_EQ(a->Hotspot(), b->Hotspot()) << i;
    EXPECT_TRUE(SamePixels(a->Image(), b->Image())) << i;
    // Masks are turned into images first, so that SamePixels can compare them like the pictures.
    EXPECT_TRUE(SamePixels(MaskToImage(a->Mask()), MaskToImage(b->Mask()))) << i;
  }
}
