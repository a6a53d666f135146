// make_image_fixtures DIR: the picture files the scenario table tests/logo/images.cases loads,
// written into DIR (logo-run's base folder while the table runs).
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/turtles/ImageFixtures.h"
#include "tests/turtles/MetafileFixtures.h"

using namespace fixtures;

namespace {

std::filesystem::path gDir;

void Write(const std::string& name, const std::string& bytes) {
  std::ofstream(gDir / name, std::ios::binary) << bytes;
}

// An image chunk of one frame set of n pictures, each 2 x 2 with hot spot (1, 0) and delay 50.
std::string PicturesChunk(int n) {
  std::vector<std::string> pictures;
  for (int i = 0; i < n; ++i) pictures.push_back(PictureChunk(Pattern(2, 2), QImage(), 1, 0, 50));
  return Chunk("IM 1", ImagePayload({pictures}, 0, 1, 0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  gDir = argv[1];
  std::filesystem::create_directories(gDir);
  // face.lgf: three images of 1, 2 and 3 pictures.
  Write("face.lgf", Container({PicturesChunk(1), PicturesChunk(2), PicturesChunk(3)}));
  // A bitmap of 5 x 3 with a red pixel at its corner.
  QImage cat = Pattern(5, 3);
  cat.setPixel(0, 0, qRgb(255, 0, 0));
  Write("cat.bmp", Bitmap(cat));
  // An animated GIF of 3 frames on 6 x 4, 20 hundredths each, index 0 transparent.
  const std::vector<QRgb> palette = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0),
                                     qRgb(0, 0, 255)};
  tGifWriter dots(6, 4, palette);
  for (int f = 0; f < 3; ++f) {
    std::vector<uint8_t> indices(24, 0);
    indices[size_t(f * 2)] = uint8_t(f + 1);
    dots.Control(1, 20, 0);
    dots.Image(0, 0, 6, 4, indices);
  }
  Write("dots.gif", dots.Finish());
  tGifWriter still(3, 3, palette, "87a");
  still.Image(0, 0, 3, 3, std::vector<uint8_t>(9, 2));
  Write("still.gif", still.Finish());
  Write("icon.ico", Icon({{Art(std::vector<std::string>(32, std::string(32, 'b'))), QImage()},
                          {Art({"rr", "rr"})}}));
  Write("photo.jpg", Jpeg(Pattern(40, 30)));
  Write("shapes.lgw", Lgw({{Art({"rg", "bw"}), QImage(), 1, 1}, {Art({"yyy"}), QImage(), 0, 0}}, true));
  // Damaged and foreign files.
  Write("bad.bmp", "BM this is no bitmap");
  Write("bad.jpg", "\xFF\xD8\xFF\xE0 no more");
  Write("bad.gif", "GIF88a and then nothing");
  // Metafiles: the red rectangle, blue line and text on 100 x 50; one cut inside its last
  // drawing record, one whose polyline counts 2^31 points.
  Write("drawing.wmf", MetafileFixture(false));
  Write("drawing.emf", MetafileFixture(true));
  Write("cut.wmf", CutMetafile(MetafileFixture(false), 10));
  tMetafileWriter::tOptions emf;
  emf.emf = true;
  tMetafileWriter count(emf);
  count.Raw(Le32(87) + Le32(32) + std::string(16, '\0') + Le32(int32_t(0x80000000u)) + Le32(0));
  Write("count.emf", count.Finish());
  Write("old.lgf", "LGF03" + Le32(0));
  Write("new.lgf", "LGF06" + Le32(0));
  Write("package.lgf", "QVK01" + Le32(0));
  return 0;
}
