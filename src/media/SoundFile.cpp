/*
 * Decodes a sound, from a path or from bytes in memory, into interleaved floats through
 * libsndfile. Both entry points only differ in how they open the source; Decode then checks the
 * format and reads blocks up to a limit, and the entry point closes the handle whether or not that
 * worked. Bytes in memory are served to the library by a small set of callbacks over a read
 * position.
 */
#include "media/SoundFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace {

bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

// Reads the opened file in blocks, never trusting the frame count of its header. The caller
// closes it.
bool Decode(SNDFILE* file, const SF_INFO& info, tDecodedSound& sound, std::string* why) {
  // Cleared first, so nothing of an earlier sound remains when a check below fails.
  sound = tDecodedSound();
  if (info.samplerate < 1 || info.samplerate > kMaxSoundRate)
    return Fail(why, "unsupported rate " + std::to_string(info.samplerate));
  if (info.channels < 1 || info.channels > kMaxSoundChannels)
    return Fail(why, "unsupported channel count " + std::to_string(info.channels));
  sound.rate = info.samplerate;
  sound.channels = info.channels;
  // The limit is in frames, the smaller of the two caps: 44,100 Hz stereo stops at 600 seconds
  // (26,460,000 frames), 16 channels at 4,194,304 frames, about 95 seconds.
  const int64_t limit =
      std::min(int64_t(kMaxSoundSeconds) * info.samplerate, kMaxSoundSamples / info.channels);
  constexpr sf_count_t kBlock = 16384;
  // A header's count, when it is believable, saves the growing.
  if (info.frames > 0 && info.frames <= limit)
    sound.samples.reserve(size_t(info.frames) * size_t(info.channels));
  std::vector<float> block(size_t(kBlock) * size_t(info.channels));
  while (sound.frames < limit) {
    const sf_count_t want = std::min<sf_count_t>(kBlock, limit - sound.frames);
    const sf_count_t got = sf_readf_float(file, block.data(), want);
    // The end and a read error both stop here, so a file damaged midway keeps the frames before
    // the damage.
    if (got <= 0) break;
    sound.samples.insert(sound.samples.end(), block.begin(),
                         block.begin() + std::ptrdiff_t(got * info.channels));
    sound.frames += got;
  }
  if (sound.frames == 0) return Fail(why, "no sound in the file");
  return true;
}

// Refers to the caller's bytes without copying them, so they must outlive the open handle.
struct tMemoryFile {
  const std::string& bytes;
  sf_count_t at = 0;
};

sf_count_t Length(void* data) { return sf_count_t(static_cast<tMemoryFile*>(data)->bytes.size()); }
sf_count_t Seek(sf_count_t offset, int whence, void* data) {
  auto* f = static_cast<tMemoryFile*>(data);
  const sf_count_t size = sf_count_t(f->bytes.size());
  sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? f->at + offset : size + offset;
  // The position stays within 0..size, which Read's subtraction and pointer rely on; size itself
  // is allowed.
  if (to < 0 || to > size) return -1;
  f->at = to;
  return to;
}
sf_count_t Read(void* buffer, sf_count_t count, void* data) {
  auto* f = static_cast<tMemoryFile*>(data);
  const sf_count_t n = std::max<sf_count_t>(0, std::min(count, sf_count_t(f->bytes.size()) - f->at));
  std::memcpy(buffer, f->bytes.data() + f->at, size_t(n));
  f->at += n;
  return n;
}
sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
sf_count_t Tell(void* data) { return static_cast<tMemoryFile*>(data)->at; }

}  // namespace

bool DecodeSoundFile(const std::string& path, tDecodedSound& sound, std::string* why) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  // With no handle to ask, a null one gives libsndfile's reason for the failed open.
  if (!file) return Fail(why, sf_strerror(nullptr));
  const bool ok = Decode(file, info, sound, why);
  sf_close(file);
  return ok;
}

bool DecodeSoundBytes(const std::string& bytes, tDecodedSound& sound, std::string* why) {
  SF_VIRTUAL_IO io{&Length, &Seek, &Read, &Write, &Tell};
  tMemoryFile memory{bytes};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
  if (!file) return Fail(why, sf_strerror(nullptr));
  const bool ok = Decode(file, info, sound, why);
  sf_close(file);
  return ok;
}
