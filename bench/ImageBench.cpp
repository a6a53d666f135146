// Pictures and picture files: a 12-megapixel JPEG, an animated GIF, rotation, the LGF image
// chunk, the bitmap registry. The JPEG case also reports its peak resident memory beyond what
// the process held before (Linux: the peak is reset through /proc/self/clear_refs).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/tables/SaveText.h"
#include "tests/turtles/ImageFixtures.h"
#include "turtles/Dib.h"
#include "turtles/LogoImage.h"
#include "turtles/PictureFormats.h"

namespace {

// VmRSS or VmHWM of this process, in kB.
long StatusKb(const char* field) {
  // Finds the line that begins with the field's name and a colon; stol skips the blanks before the
  // number and stops at the unit after it. Gives -1 when no line matches.
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return -1;
}

// The temporary stream is closed at the end of the statement, which flushes the write; from then
// on VmHWM counts up from the current resident size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void Release(tLogoImage* image) { tlogoobject::Release(tlogoobject::AddRef(image)); }

// Encoded on the first call and kept, as the library may call a benchmark function several times.
// The uncompressed picture is gone once the lambda returns.
const std::string& Jpeg12Mp() {
  static const std::string file = [] {
    QImage picture(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < 3000; ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < 4000; ++x) row[x] = qRgb((x / 8) & 255, (y / 6) & 255, ((x + y) / 16) & 255);
    }
    return fixtures::Jpeg(picture, {85});
  }();
  return file;
}

void BM_Jpeg4000x3000(benchmark::State& state) {
  const std::string& file = Jpeg12Mp();
  const tPictureReader read = FindPictureFormat(".JPG")->read;
  // Read after the file is built, so that neither the encoded file nor the work of making it
  // counts as the reader's memory.
  const long before = StatusKb("VmRSS");
  ResetPeak();
  for (auto _ : state) {
    tLogoImage* image = read(file, 0, 0);
    benchmark::DoNotOptimize(image);
    // Freeing is not timed, but it has to happen in every iteration: the peak is meant to show one
    // decoded picture, not a pile of them.
    state.PauseTiming();
    Release(image);
    state.ResumeTiming();
  }
  const long peak = StatusKb("VmHWM");
  state.counters["picture_MB"] = 4000.0 * 3000 * 4 / 1e6;
  // From kB of 1024 bytes to MB of a million: a growth of 46875 kB gives 48, the same as
  // picture_MB, which is the pixels alone at 4 bytes each.
  state.counters["peak_MB"] = double(peak - before) * 1024 / 1e6;
  state.counters["file_MB"] = double(file.size()) / 1e6;
}
BENCHMARK(BM_Jpeg4000x3000)->Unit(benchmark::kMillisecond);

// 200 frames of 320 x 240: each moves a transparent-backed block across a coloured field and
// keeps the frame before outside it (disposal 1).
const std::string& Gif200() {
  static const std::string file = [] {
    std::vector<QRgb> palette;
    for (int i = 0; i < 256; ++i) palette.push_back(qRgb(i, (i * 5) & 255, 255 - i));
    fixtures::tGifWriter w(320, 240, palette);
    for (int f = 0; f < 200; ++f) {
      std::vector<uint8_t> indices(320 * 240);
      // Squares of 20 pixels alternate between colour and index 255; % 255 keeps the coloured ones
      // at 0 to 254, clear of the transparent index. Left of x = f the quotient is negative, and a
      // remainder of -1 still counts as coloured: f = 100 at (0, 0) gives -5 % 2 = -1, so index
      // 100.
      for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
          indices[size_t(y * 320 + x)] =
              uint8_t(((x - f) / 20 + y / 20) % 2 ? (x + y + f) % 255 : 255);
      w.Control(1, 4, 255);
      w.Image(0, 0, 320, 240, indices);
    }
    return w.Finish();
  }();
  return file;
}

void BM_Gif200Frames320x240(benchmark::State& state) {
  const std::string& file = Gif200();
  const tPictureReader read = FindPictureFormat(".GIF")->read;
  for (auto _ : state) {
    tLogoImage* image = read(file, 0, 0);
    state.PauseTiming();
    if (image->PictureCount() != 200) state.SkipWithError("wrong frame count");
    Release(image);
    state.ResumeTiming();
  }
  state.counters["frames"] = 200;
}
BENCHMARK(BM_Gif200Frames320x240)->Unit(benchmark::kMillisecond);

void BM_RotatePicture512(benchmark::State& state) {
  QImage mask = NewMaskImage(512, 512, 0);
  // Sets 171 points on the diagonal, 0 to 510, so the mask is not one flat value.
  for (int y = 0; y < 512; y += 3) mask.setPixel(y, y, 1);
  std::unique_ptr<tLogoPicture> picture(
      tLogoPicture::FromImages(fixtures::Pattern(512, 512), 0, QPoint(256, 256), mask));
  for (auto _ : state) {
    // Each turn starts from the same unturned picture, so the angles do not add up; deleting the
    // result is part of the time.
    std::unique_ptr<tLogoPicture> turned(RotatePicture(*picture, 37));
    benchmark::DoNotOptimize(turned.get());
  }
}
BENCHMARK(BM_RotatePicture512)->Unit(benchmark::kMillisecond);

// 36 frame sets of one 64 x 64 picture with a mask, written at level 1 and read back.
void BM_LgfLevel1SaveLoad36x64(benchmark::State& state) {
  tNewValue<tLogoImage> built(new tLogoImage());
  const QImage mask = MaskFromImage(fixtures::Art(std::vector<std::string>(64, std::string(32, 'w') + std::string(32, '.'))));
  for (int i = 0; i < 36; ++i) {
    tNewValue<tLogoFrame> frame(new tLogoFrame());
    frame->Add(tLogoPicture::FromImages(fixtures::Pattern(64, 64), 0, QPoint(32, 32), mask));
    built->AddFrameSet(frame.Take());
  }
  // This reference keeps the image through all the iterations and is given back after the loop.
  tLogoImage* image = tlogoobject::AddRef(built.Take());
  for (auto _ : state) {
    tStringStream stream;
    image->SaveToStream(stream, 1);
    tNewValue<tLogoImage> back(new tLogoImage());
    // Saving leaves the stream at its end, so it has to be rewound before the load.
    stream.Seek(0, kSeekBegin);
    back->LoadFromLgf(stream, false, 0);
    if (back->Count() != 36) state.SkipWithError("wrong count");
  }
  tlogoobject::Release(image);
}
BENCHMARK(BM_LgfLevel1SaveLoad36x64)->Unit(benchmark::kMillisecond);

void BM_Register10000Pictures(benchmark::State& state) {
  const QImage image = fixtures::Pattern(8, 8);
  const QImage mask = NewMaskImage(8, 8, 0);
  std::vector<tLogoPicture*> pictures;
  pictures.reserve(10000);
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i)
      pictures.push_back(tLogoPicture::FromImages(image, 0, QPoint(), mask));
    state.PauseTiming();
    // Two bitmaps for each picture, its image and its mask, make 20000 for the 10000 pictures.
    if (CountSharedBitmaps() < 20000) state.SkipWithError("not registered");
    // The pictures are owned here. Deleting them before the next round stops old ones from piling
    // up and satisfying the count check; clear keeps the reserved capacity.
    for (tLogoPicture* p : pictures) delete p;
    pictures.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Register10000Pictures)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
