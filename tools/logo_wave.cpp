// logo_wave: writes a short sound as a 16-bit mono WAV file, for the demo project and the test
// fixtures, so no sound file is kept in the sources.
//   logo_wave OUT.wav [chime | tone HZ SECONDS]
//   logo_wave OUT.mid note
// chime: a bell of three partials dying away in 1.2 s at 22,050 Hz; tone: a plain sine at
// amplitude 8,000; note: a standard MIDI file of one middle C, 480 ticks at 120 a minute.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Put16(std::string& out, uint32_t v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::string Wave(const std::vector<int16_t>& samples, uint32_t rate) {
  const uint32_t bytes = uint32_t(samples.size() * 2);
  std::string out = "RIFF";
  Put32(out, 36 + bytes);
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, rate);
  Put32(out, rate * 2);
  Put16(out, 2);
  Put16(out, 16);
  out += "data";
  Put32(out, bytes);
  for (int16_t s : samples) Put16(out, uint16_t(s));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: logo_wave OUT.wav [chime | tone HZ SECONDS] | OUT.mid note\n");
    return 2;
  }
  const std::string kind = argc > 2 ? argv[2] : "chime";
  if (kind == "note") {
    static const unsigned char kOneNote[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 19,
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 0x3C, 0x64,
        0x83, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    FILE* f = std::fopen(argv[1], "wb");
    if (!f) return 1;
    const bool ok = std::fwrite(kOneNote, 1, sizeof kOneNote, f) == sizeof kOneNote;
    return std::fclose(f) == 0 && ok ? 0 : 1;
  }
  constexpr uint32_t kRate = 22050;
  std::vector<int16_t> samples;
  if (kind == "tone" && argc == 5) {
    const double hz = std::atof(argv[3]), seconds = std::atof(argv[4]);
    if (hz <= 0 || seconds <= 0 || seconds > 60) return 2;
    for (size_t i = 0; i < size_t(seconds * kRate); ++i)
      samples.push_back(int16_t(std::lround(8000 * std::sin(2 * M_PI * hz * double(i) / kRate))));
  } else if (kind == "chime") {
    const double partials[][2] = {{880, 1.0}, {1760, 0.5}, {2640, 0.25}};
    for (size_t i = 0; i < size_t(1.2 * kRate); ++i) {
      const double t = double(i) / kRate;
      double v = 0;
      for (const auto& p : partials) v += p[1] * std::exp(-t * 3 * p[0] / 880) * std::sin(2 * M_PI * p[0] * t);
      samples.push_back(int16_t(std::lround(12000 * v / 1.75)));
    }
  } else {
    std::fprintf(stderr, "logo_wave: unknown sound %s\n", kind.c_str());
    return 2;
  }
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) return 1;
  const std::string bytes = Wave(samples, kRate);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
