// image_fuzz_seeds CORPUS: writes the picture parsers' seeds, one small valid file of each kind
// the readers know, into CORPUS/<target>/.
#include <filesystem>
#include <fstream>
#include <string>

#include "core/tables/SaveText.h"
#include "tests/turtles/ImageFixtures.h"
#include "tests/turtles/MetafileFixtures.h"
#include "turtles/Dib.h"
#include "turtles/LogoImage.h"

using namespace fixtures;

namespace {

// Builds small picture files in memory and stores each through Seed in the directory of the target
// that reads it. main sets gRoot from its one argument before the first Seed call, which needs it
// for the path. Nearly all the bytes come from the test fixtures' writers; one LGF seed is saved
// by tLogoImage itself.
std::filesystem::path gRoot;

// A second run rewrites the same files; two seeds of one target need different names, or the later
// replaces the earlier.
void Seed(const char* target, const std::string& name, const std::string& bytes) {
  const std::filesystem::path dir = gRoot / target;
  std::filesystem::create_directories(dir);
  std::ofstream(dir / ("seed-" + name), std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  gRoot = argv[1];
  const QImage few = Art({"..wwr", "rgb.w", "wwwww"});
  const QImage pattern = Pattern(6, 4);
  Seed("bmp", "core-4", Bitmap(few, {12, 4}));
  Seed("bmp", "info-1", Bitmap(Art({".w.w", "w.w."}), {40, 1}));
  Seed("bmp", "info-8-rle", Bitmap(few, {40, 8, 1}));
  Seed("bmp", "info-4-rle", Bitmap(few, {40, 4, 2}));
  // Compression 3 means colour masks: F800, 07E0 and 001F give red 5 bits, green 6 and blue 5.
  Seed("bmp", "info-16-fields", Bitmap(pattern, {40, 16, 3, false, {0xF800, 0x07E0, 0x001F}}));
  Seed("bmp", "info-24-top-down", Bitmap(pattern, {40, 24, 0, true}));
  Seed("bmp", "v5-32-fields", Bitmap(pattern, {124, 32, 3, false, {0xFF0000, 0xFF00, 0xFF}}));
  Seed("bmp", "os2-8", Bitmap(few, {64, 8}));
  // Its pixels said to start past its end.
  std::string far = Bitmap(few, {40, 24});
  // Bytes 10 to 13 of a BMP hold the pixel offset, low byte first, so it becomes 0xFFFFFFF0 while
  // the file keeps its length.
  far.replace(10, 4, std::string("\xF0\xFF\xFF\xFF", 4));
  Seed("bmp", "offset-past-end", far);
  Seed("icon", "bitmap-and-png",
       Icon({{Art({"rg", "bw"}), Art({"w.", ".."})}, {Art({"rrr", "ggg", "bbb"}), QImage(), true}}));
  Seed("icon", "cursor-32", Icon({{pattern, QImage(), false, 32}}, true));
  Seed("jpeg", "baseline", Jpeg(pattern));
  Seed("jpeg", "progressive", Jpeg(pattern, {80, true}));
  Seed("jpeg", "grey", Jpeg(pattern, {80, false, true}));
  Seed("jpeg", "cmyk", Jpeg(pattern, {80, false, false, true}));
  const std::vector<QRgb> palette = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
  tGifWriter gif(4, 3, palette);
  gif.Comment("seed");
  gif.NetscapeLoop(0);
  gif.Control(1, 10, 3);
  gif.Image(0, 0, 4, 3, {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 3, 3});
  gif.Control(2, 5, -1);
  gif.Image(1, 1, 2, 2, {2, 2, 1, 1}, true, {qRgb(9, 9, 9), qRgb(200, 0, 200)});
  Seed("gif", "animated", gif.Finish());
  // Header and screen descriptor take 13 bytes and the four colours 12, so the image descriptor
  // starts at 25; the cut at 30 below keeps 5 of its 10 bytes.
  tGifWriter still(3, 2, palette, "87a");
  still.Image(0, 0, 3, 2, {1, 2, 3, 0, 1, 2});
  Seed("gif", "still-87a", still.Finish());
  // Cut inside its image descriptor: no frame.
  Seed("gif", "cut-descriptor", still.Finish().substr(0, 30));
  Seed("lgw", "short",
       Lgw({{few, Art({"w....", ".....", "....w"}), 2, 1}, {pattern, QImage()}}, false));
  Seed("lgw", "long", Lgw({{pattern, QImage(), -3, 4}}, true));
  const std::string pictures =
      PictureChunk(few, Art({"w....", ".....", "....w"}), 2, 1, 100, {{"FE 1", "abcd"}});
  const std::string payload = ImagePayload({{pictures, PictureChunk(pattern, QImage(), 0, 0, 0)}, {pictures}});
  Seed("lgf_image", "plain", Container({Chunk("IM 1", payload)}));
  tStringStream packed;
  tNewValue<tLogoImage> image(new tLogoImage());
  image->AddFrameSet(new tLogoFrame());
  // few is 5 by 3 and pattern 6 by 4, so few is stretched to give a mask of the picture's size.
  image->FrameSetAt(0)->Add(tLogoPicture::FromImages(pattern, 5, QPoint(1, 1), MaskFromImage(few.scaled(6, 4))));
  tLogoImage* held = tlogoobject::AddRef(image.Take());
  held->SaveToStream(packed, 1);
  Seed("lgf_image", "packed", packed.data);
  // The target reads its input both as a container and as a bare chunk; this seed serves the
  // second reading.
  Seed("lgf_image", "chunk", Chunk("IM 1", payload));
  tlogoobject::Release(held);
  // Metafiles: the drawing of the tests in both kinds, a WMF without its placeable header, and
  // files with DIB bits, a mapping, shapes and records the player skips.
  Seed("metafile", "drawing-wmf", MetafileFixture(false));
  Seed("metafile", "drawing-emf", MetafileFixture(true));
  for (bool emf : {false, true}) {
    tMetafileWriter::tOptions o;
    o.emf = emf;
    o.width = 24;
    o.height = 16;
    o.unitsPerPixel = 1;
    o.placeable = true;
    tMetafileWriter w(o);
    // 48 by 32 logical units map to 24 by 16 pixels, so two units make one pixel.
    w.Mapping(8, QPoint(0, 0), QPoint(48, 32), QPoint(0, 0), QPoint(24, 16));
    w.Picture(few, 2, 2);
    w.Pen(qRgb(0, 128, 0), 2);
    w.Brush(qRgb(200, 200, 0));
    w.Ellipse(4, 4, 40, 28);
    w.Polygon({QPoint(1, 1), QPoint(30, 5), QPoint(10, 25)});
    // With the brush still set, the rectangle would be filled and cover the ellipse and polygon
    // drawn before it.
    w.NullBrush();
    w.Rectangle(0, 0, 47, 31);
    w.Arc(2, 2, 20, 20);
    Seed("metafile", emf ? "shapes-emf" : "shapes-wmf", w.Finish());
  }
  tMetafileWriter::tOptions bare;
  bare.placeable = false;
  bare.width = 8;
  bare.height = 6;
  tMetafileWriter w(bare);
  w.Line(0, 0, 7, 5);
  w.Text(1, 1, "x");
  Seed("metafile", "bare-wmf", w.Finish());
  return 0;
}
