// make_bad_files DIR: the broken files tests/logo/badfiles.cases gives every reader, written
// into DIR (logo-run's base folder while the table runs). Each is a good file of its kind, made
// by the fixtures' writers, then cut short, given a wrong size or an impossible offset.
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

// The bytes with a little-endian 32-bit field replaced.
std::string Patched(std::string bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
  return bytes;
}

std::string Cut(const std::string& bytes, size_t keep) { return bytes.substr(0, keep); }

// A project of one packed text chunk: its claimed size, then the data.
std::string PackedProject(int32_t claim, const std::string& data) {
  return Container({Chunk("TXZ1", Le32(claim) + data)});
}

std::string Be32(uint32_t v) {
  std::string s;
  for (int i = 3; i >= 0; --i) s += char((v >> (8 * i)) & 0xFF);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  gDir = argv[1];
  std::filesystem::create_directories(gDir);

  // Pictures.
  const std::string bmp = Bitmap(Pattern(4, 4));  // 102 bytes: headers 54, rows 48
  Write("cut.bmp", Cut(bmp, bmp.size() - 10));
  Write("far.bmp", Patched(bmp, 10, 0xFFFFFFF0u));  // the pixels "start" past the end
  Write("wide.bmp", Patched(bmp, 18, 100000));      // wider than any picture
  const std::string icon = Icon({{Art(std::vector<std::string>(16, std::string(16, 'r')))}});
  Write("far.ico", Patched(icon, 6 + 12, 0x7FFFFFF0u));  // the entry "lies" past the end
  Write("cut.cur", Cut(Icon({{Art({"rg", "bw"})}}, true), 40));
  // A GIF cut inside its image descriptor: 30 bytes, no frame.
  tGifWriter gif(6, 4, {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)});
  gif.Image(0, 0, 6, 4, std::vector<uint8_t>(24, 1));
  Write("cut.gif", Cut(gif.Finish(), 30));
  Write("cut.jpg", Cut(Jpeg(Pattern(40, 30)), 100));
  const std::string lgw = Lgw({{Art({"rg", "bw"}), QImage(), 1, 1}}, true);
  Write("cut.lgw", Cut(lgw, lgw.size() - 8));
  const std::string image =
      Container({Chunk("IM 1", ImagePayload({{PictureChunk(Pattern(2, 2), QImage(), 1, 0, 50)}}))});
  Write("cut.lgf", Cut(image, image.size() - 6));
  Write("count.lgf", Patched(image, 5, 1000));  // more chunks than the file holds
  Write("packed.lgf", Container({Chunk("IMZ1", Le32(5000) + "no zlib data at all")}));
  Write("cut.wmf", CutMetafile(MetafileFixture(false), 10));
  Write("cut.emf", CutMetafile(MetafileFixture(true), 10));

  // Projects: a chunk longer than the file, a packed text of garbage, one that unpacks to
  // less than it claims, one that claims 200 MiB (and packs them into some 200 KB).
  const std::string text = "make \"loaded \"yes\r\n";
  Write("cutproject.lgf", Patched(Container({Chunk("TX 1", text)}), 13, 5000));
  Write("garbage.lgf", PackedProject(int32_t(text.size()), "garbage, no zlib data"));
  Write("claim.lgf", PackedProject(int32_t(text.size()) + 7, PackedRun(text, ' ', 0)));
  Write("bomb.lgf", PackedProject(200 << 20, PackedRun("", ' ', size_t(200) << 20)));

  // Sounds: a wave cut inside its format chunk; MIDI files whose track reaches past the end
  // and whose header is cut.
  Write("cut.wav", "RIFF" + Le32(36) + "WAVEfmt " + Le32(16) + std::string("\x01\x00\x01", 3));
  const std::string track = std::string("\x00\x90\x3C\x64\x83\x60\x80\x3C\x40\x00\xFF\x2F\x00", 13);
  const std::string midi = "MThd" + Be32(6) + std::string("\x00\x00\x00\x01\x01\xE0", 6);
  Write("far.mid", midi + "MTrk" + Be32(5000) + track);
  Write("cut.mid", Cut(midi, 10));

  // Cursors: an animated cursor cut inside its list, a cursor whose entry lies past the end.
  Write("cut.ani", "RIFF" + Le32(400) + "ACONLIST" + Le32(300) + "fram");
  Write("far.cur", Patched(Icon({{Art({"rg", "bw"})}}, true), 6 + 12, 0x7FFFFFF0u));
  return 0;
}
