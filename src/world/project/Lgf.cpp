/*
 * Reads and writes a chunked container over any TStream and packs payloads with zlib. Readers go
 * through CheckLgfHeader and ForEachLgfChunk, which hands out positions and lengths, not bytes;
 * ReadChunkPayload then fetches one chunk and unpacks it if needed. Stream writers put down a
 * header with count 0, append at the end, and raise the count through CountLgfChunk once a chunk's
 * bytes are in place. The state these functions share is the stream's position, which nearly all
 * of them move, so a caller that needs it must save it. Damaged input raises erImageFile through
 * Broken, while a failed write raises EStreamError.
 */
#include "world/project/Lgf.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"

namespace {
// zlib never expands data by more than about this factor, so a recorded size beyond it is a lie.
constexpr int64_t kZlibMaxRatio = 1032;
// The first room an unpacking takes before the data has shown how much it makes.
constexpr size_t kInflateStep = size_t(1) << 16;

[[noreturn]] void Broken() { throw eLogoException::CreateValueText(erImageFile, ".LGF"); }

// A short read counts as failure. Zero bytes succeed without touching the stream, so an empty
// payload at the very end is accepted.
bool ReadExact(TStream& s, void* buffer, int32_t n) { return n == 0 || s.Read(buffer, n) == n; }

// v is assigned only once all four bytes have arrived. Building it by shifts keeps the result
// independent of the machine's byte order: 2C 01 00 00 gives 300.
bool ReadI32(TStream& s, int32_t& v) {
  uint8_t b[4];
  if (!ReadExact(s, b, 4)) return false;
  v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  return true;
}

// The inverse of ReadI32: 300 becomes 2C 01 00 00. The shifts work on the unsigned value, so a
// negative number keeps its bit pattern.
std::string Le32(int32_t value) {
  const uint32_t v = uint32_t(value);
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char((v >> (8 * i)) & 0xFF);
  return s;
}

// TStream::Write takes a 32-bit count, so a longer string is refused before the cast could cut its
// size. A partial write raises too.
void WriteBytes(TStream& s, const std::string& bytes) {
  if (bytes.size() > size_t(INT32_MAX) ||
      s.Write(bytes.data(), int32_t(bytes.size())) != int32_t(bytes.size()))
    throw EStreamError("Stream write error");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string AsciiLowered(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// The chunk must come from ForEachLgfChunk: there the length was read as a non-negative int32 and
// checked against the stream, which makes both the allocation and the narrowing cast here hold.
std::string ReadPayload(TStream& s, const tLgfChunk& c) {
  std::string out(size_t(c.length), '\0');
  if (s.Seek(c.payload, kSeekBegin) != c.payload || !ReadExact(s, out.data(), int32_t(c.length)))
    Broken();
  return out;
}

bool IsTextTag(const std::string& tag) { return tag == kLgfTagText || tag == kLgfTagTextZ; }
bool IsImageTag(const std::string& tag) { return tag == kLgfTagImage || tag == kLgfTagImageZ; }
bool IsIconTag(const std::string& tag) { return tag == kLgfTagIcon || tag == kLgfTagIconZ; }
bool IsPackedTag(const std::string& tag) {
  return tag == kLgfTagTextZ || tag == kLgfTagImageZ || tag == kLgfTagIconZ;
}
}  // namespace

int CheckLgfHeader(TStream& s, int mode) {
  char h[5];
  int result = 0;
  if (s.Seek(0, kSeekBegin) == 0 && ReadExact(s, h, 5)) {
    if (std::memcmp(h, "LGF", 3) == 0 && IsDigit(h[3]) && IsDigit(h[4])) {
      // "LGF04" gives 10 * 0 + 4 = 4.
      const int version = 10 * (h[3] - '0') + (h[4] - '0');
      // When probing, a newer version raises nothing and falls through to the answer 0, like a
      // foreign stream.
      if (version > 5) {
        if (mode == lgfImage || mode == lgfProject)
          throw eLogoException::CreateValueText(erImageFileVersionPlugin,
                                           mode == lgfImage ? ".LGF" : ".QVP");
      } else if (version >= 4) {
        result = version;
      }
    } else if (std::memcmp(h, "QVK", 3) == 0 && IsDigit(h[3]) && IsDigit(h[4]) &&
               (mode == lgfImage || mode == lgfProject)) {
      throw eLogoException::CreateCode(erPackage);
    }
  }
  // Short streams, foreign bytes and versions below 4 all arrive here as 0. Only image mode turns
  // that into an exception, so a caller in project mode must test the answer itself.
  if (result == 0 && mode == lgfImage) Broken();
  return result;
}

int32_t LgfChunkCount(TStream& s, int mode) {
  if (CheckLgfHeader(s, mode) == 0) return 0;
  int32_t count = 0;
  const int64_t size = s.Size();
  // The count is read from where CheckLgfHeader left the stream, at offset 5. Even an empty chunk
  // takes 8 bytes, so a 25-byte stream has room for (25 - 9) / 8 = 2 chunks and a count of 3 is
  // refused before any loop trusts it.
  if (!ReadI32(s, count) || count < 0 ||
      int64_t(count) > (size - kLgfHeaderSize) / kLgfChunkHeaderSize) {
    if (mode == lgfProbe) return 0;
    Broken();
  }
  return count;
}

bool ForEachLgfChunk(TStream& s, const std::function<bool(const tLgfChunk&)>& visit) {
  if (CheckLgfHeader(s, lgfProbe) == 0) return false;
  // An LGF header with a count that cannot be right is a broken container, not another format.
  const int32_t count = LgfChunkCount(s, lgfProject);
  const int64_t size = s.Size();
  // The whole chain is checked before any chunk is handed out, so a container damaged anywhere
  // is refused the same way whatever the caller looks for; nothing is stored meanwhile.
  for (int pass = 0; pass < 2; ++pass) {
    int64_t at = kLgfHeaderSize;
    for (int32_t i = 0; i < count; ++i) {
      tLgfChunk c;
      char tag[4];
      int32_t length = 0;
      // The room for a chunk header is tested first, by subtraction, so the seek and both reads
      // stay inside the stream.
      if (size - at < kLgfChunkHeaderSize || s.Seek(at, kSeekBegin) != at ||
          !ReadExact(s, tag, 4) || !ReadI32(s, length) || length < 0)
        Broken();
      c.payload = at + kLgfChunkHeaderSize;
      c.length = length;
      // Compared with the bytes left after the payload's start: in a 20-byte stream the first
      // payload begins at 17, so a length of 4 exceeds the remaining 3 and is refused.
      if (c.length > size - c.payload) Broken();
      // The next position comes from the checked length and each round seeks afresh, so visit may
      // move the stream, as ReadPayload does.
      at = c.payload + c.length;
      // Pass 0 only checks. Pass 1 walks the same chain again and calls visit, which ends the walk
      // by answering true.
      if (pass == 1) {
        c.tag.assign(tag, 4);
        if (visit(c)) return true;
      }
    }
  }
  return false;
}

std::vector<tLgfChunk> ListLgfChunks(TStream& s) {
  std::vector<tLgfChunk> chunks;
  ForEachLgfChunk(s, [&](const tLgfChunk& c) {
    chunks.push_back(c);
    return false;
  });
  return chunks;
}

// Needs a stream that already has its 9-byte header, and overwrites the count in place.
void CountLgfChunk(TStream& s) {
  int32_t count = 0;
  // A count already at the limit cannot count one more chunk.
  if (s.Seek(kLgfCountOffset, kSeekBegin) != kLgfCountOffset || !ReadI32(s, count) || count < 0 ||
      count == INT32_MAX)
    Broken();
  // ReadI32 has moved past the count, so the position goes back before the new value is written
  // over it.
  s.Seek(kLgfCountOffset, kSeekBegin);
  WriteBytes(s, Le32(count + 1));
  s.Seek(0, kSeekEnd);
}

void AppendLgfChunk(TStream& s, const std::string& tag, const std::string& payload) {
  if (tag.size() != 4 || payload.size() > size_t(INT32_MAX - kLgfChunkHeaderSize))
    throw EStreamError("Stream write error");
  s.Seek(0, kSeekEnd);
  WriteBytes(s, tag + Le32(int32_t(payload.size())));
  WriteBytes(s, payload);
  // Counting comes last: if writing the tag, length or payload raises, the count still covers only
  // the chunks finished before.
  CountLgfChunk(s);
}

void WriteLgfLanguage(TStream& s, const std::string& language) {
  if (!language.empty()) AppendLgfChunk(s, kLgfTagLanguage, language);
}

// Expects an empty stream, since nothing here truncates it and EndTextChunk measures the text up
// to the stream's end. The caller writes the text from the answered position, then calls
// EndTextChunk with it.
int64_t WriteProjectHeader(TStream& s, const std::string& language) {
  const bool withLanguage = !language.empty() && language != "english";
  s.Seek(0, kSeekBegin);
  WriteBytes(s, std::string(withLanguage ? "LGF05" : "LGF04") + Le32(0));
  WriteLgfLanguage(s, withLanguage ? language : std::string());
  // These eight zero bytes hold the place of the text chunk's header, whose length is not known
  // yet. Without a language the payload then starts at 9 + 8 = 17.
  WriteBytes(s, std::string(size_t(kLgfChunkHeaderSize), '\0'));
  return s.Position();
}

void EndTextChunk(TStream& s, int64_t payloadPos, bool compressed) {
  const int64_t end = s.Seek(0, kSeekEnd);
  const int64_t length = end - payloadPos;
  // No text payload can start before 17, the file header and one chunk header; a smaller position
  // would make the patch below overwrite the file header.
  if (payloadPos < kLgfHeaderSize + kLgfChunkHeaderSize || length < 0 || length > INT32_MAX)
    throw EStreamError("Stream write error");
  s.Seek(payloadPos - kLgfChunkHeaderSize, kSeekBegin);
  WriteBytes(s, std::string(compressed ? kLgfTagTextZ : kLgfTagText) + Le32(int32_t(length)));
  CountLgfChunk(s);
}

std::string ReadLgfLanguage(TStream& s) {
  if (CheckLgfHeader(s, lgfProbe) == 0) return "*";
  std::string language;
  ForEachLgfChunk(s, [&](const tLgfChunk& c) {
    if (c.tag != kLgfTagLanguage) return false;
    language = ReadPayload(s, c);
    return true;
  });
  return language;
}

bool LgfLanguageOf(TStream& s, std::string& language) {
  bool differs = false;
  if (CheckLgfHeader(s, lgfProbe) == 0) {
    language = "??";
  } else {
    language = AsciiLowered(ReadLgfLanguage(s));
    differs = !IsCurrentLanguage(language);
  }
  s.Seek(0, kSeekBegin);
  return differs;
}

// The n-th chunk (from 0) among those the filter accepts, or false.
static bool FindNthChunk(TStream& s, int n, bool (*accept)(const std::string&), tLgfChunk& found) {
  int seen = 0;
  return ForEachLgfChunk(s, [&](const tLgfChunk& c) {
    // A rejected tag does not advance seen, because the first test already decides. With n = 1 the
    // first accepted chunk compares 0 < 1 and is skipped, the second compares 1 < 1 and is taken.
    if (!accept(c.tag) || seen++ < n) return false;
    found = c;
    return true;
  });
}

// An empty "TX 1" chunk also answers 0, the same as no chunk. For "TXZ1" the length counts the
// packed payload, its leading size field included, not the unpacked text.
int64_t FindTextChunk(TStream& s, int n) {
  tLgfChunk c;
  if (!FindNthChunk(s, n, IsTextTag, c)) return 0;
  s.Seek(c.payload, kSeekBegin);
  return c.tag == kLgfTagTextZ ? -c.length : c.length;
}

bool ReadLgfText(TStream& s, int n, std::string& text) {
  tLgfChunk c;
  if (!FindNthChunk(s, n, IsTextTag, c)) return false;
  text = ReadChunkPayload(s, c, kLgfMaxTextSize);
  return true;
}

// ---------------------------------------------------------------------------------------------

std::string LgfCompress(const std::string& data, int level) {
  level = std::clamp(level, 0, 9);
  // compressBound gives the worst case, so compress2 has room even for data that does not shrink;
  // it then sets length to the bytes really used, and out is cut to that.
  uLongf length = compressBound(uLong(data.size()));
  std::string out(size_t(length), '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()), level) != Z_OK)
    throw EStreamError("Compression failed");
  out.resize(size_t(length));
  return out;
}

// Ten bytes may claim at most 10 * 1032 + 64 = 10384.
bool LgfClaimFits(int64_t claimed, size_t size, int64_t limit) {
  return claimed >= 0 && claimed <= limit && claimed <= int64_t(size) * kZlibMaxRatio + 64;
}

bool LgfInflate(const uint8_t* data, size_t size, int64_t expected, int64_t limit,
                std::string& out) {
  out.clear();
  if (!LgfClaimFits(expected, size, limit)) return false;
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(data));
  z.avail_in = uInt(size);
  // The room grows as the data fills it, doubling from a step, so a claim the data does not
  // make good never costs its size; one byte past the claim shows data that makes more.
  const size_t wanted = size_t(expected) + 1;
  size_t made = 0;
  int r = Z_OK;
  while (r == Z_OK) {
    if (made == out.size()) {
      // The room is full at expected + 1 bytes, so the data makes more than it claimed. The loop
      // ends with r still Z_OK, which the test below refuses.
      if (out.size() == wanted) break;
      // For an expected size of 100000 the room is first 65536 bytes, then min(100001, 131072) =
      // 100001. An expected size of 0 still gets one byte, so inflate has somewhere to write.
      out.resize(std::min(wanted, std::max(out.size() * 2, size_t(kInflateStep))));
    }
    z.next_out = reinterpret_cast<Bytef*>(out.data() + made);
    z.avail_out = uInt(out.size() - made);
    // Input that stops too early ends the loop as well: with no progress possible inflate answers
    // Z_BUF_ERROR, not Z_OK.
    r = inflate(&z, Z_NO_FLUSH);
    made = out.size() - z.avail_out;
  }
  inflateEnd(&z);
  // Exactly the recorded size, and the data must end there. The room stays the caller's to
  // free, so what an unpacking took can be seen.
  if (r != Z_STREAM_END || made != size_t(expected)) {
    out.clear();
    return false;
  }
  out.resize(made);
  return true;
}

std::string LgfUncompress(const uint8_t* data, size_t size, int64_t expected, int64_t limit) {
  std::string out;
  if (!LgfInflate(data, size, expected, limit, out)) Broken();
  return out;
}

std::string CompressedTextPayload(const std::string& text, int level) {
  // The same bound as UnpackTextPayload's default limit, so a payload written here does not exceed
  // what the reader accepts by default.
  if (text.size() > size_t(kLgfMaxUnpackedSize)) throw EStreamError("Stream write error");
  return Le32(int32_t(text.size())) + LgfCompress(text, level);
}

std::string UnpackTextPayload(const std::string& payload, int64_t limit) {
  if (payload.size() < 4) Broken();
  const auto* p = reinterpret_cast<const uint8_t*>(payload.data());
  const int32_t size =
      int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
  // A size with its top bit set has become negative by now, and LgfClaimFits refuses it before
  // anything is allocated.
  return LgfUncompress(p + 4, payload.size() - 4, size, limit);
}

// Built in memory, so the count is known before the header is put together and nothing is patched
// afterwards. Plain "hi" without a language makes 9 + 8 + 2 = 19 bytes with count 1.
std::string MakeLgfText(const std::string& text, const std::string& language, bool compressed) {
  int32_t count = 0;
  std::string chunks;
  if (!language.empty()) {
    chunks += std::string(kLgfTagLanguage) + Le32(int32_t(language.size())) + language;
    ++count;
  }
  const std::string payload = compressed ? CompressedTextPayload(text, 9) : text;
  if (payload.size() > size_t(INT32_MAX) - 64) throw EStreamError("Stream write error");
  chunks += std::string(compressed ? kLgfTagTextZ : kLgfTagText) + Le32(int32_t(payload.size())) +
            payload;
  ++count;
  return std::string(language.empty() ? "LGF04" : "LGF05") + Le32(count) + chunks;
}

// Judges the form only: "LGF99" passes here, and whether the version is supported is left to
// CheckLgfHeader.
bool LooksLikeLgf(const std::string& bytes) {
  return bytes.size() >= 5 && bytes.compare(0, 3, "LGF") == 0 && IsDigit(bytes[3]) &&
         IsDigit(bytes[4]);
}

// ---------------------------------------------------------------------------------------------

void AppendLeveledChunk(TStream& s, const std::string& plainTag, const std::string& packedTag,
                        const std::string& payload, int level) {
  // A negative level is stored plain as well, and one above 9 is lowered to 9.
  if (level <= 0)
    AppendLgfChunk(s, plainTag, payload);
  else
    AppendLgfChunk(s, packedTag, CompressedTextPayload(payload, std::min(level, 9)));
}

std::string ReadChunkPayload(TStream& s, const tLgfChunk& chunk, int64_t limit) {
  const std::string payload = ReadPayload(s, chunk);
  // The limit binds packed chunks only; a plain payload comes back at its stored length, which the
  // chunk walk has already checked.
  return IsPackedTag(chunk.tag) ? UnpackTextPayload(payload, limit) : payload;
}

void StartLgfStream(TStream& s) {
  if (s.Size() == 0) {
    s.Seek(0, kSeekBegin);
    WriteBytes(s, "LGF04" + Le32(0));
    return;
  }
  const int64_t pos = s.Position();
  // Called for its exceptions: image mode raises where it would answer 0, so the answer needs no
  // test. It moves the stream, hence the saved position.
  CheckLgfHeader(s, lgfImage);
  s.Seek(pos, kSeekBegin);
}

bool ReadLgfImagePayload(TStream& s, int n, std::string& payload) {
  tLgfChunk c;
  if (!FindNthChunk(s, n, IsImageTag, c)) return false;
  payload = ReadChunkPayload(s, c);
  return true;
}

std::vector<std::string> ReadLgfImagePayloads(TStream& s) {
  std::vector<std::string> out;
  ForEachLgfChunk(s, [&](const tLgfChunk& c) {
    if (IsImageTag(c.tag)) out.push_back(ReadChunkPayload(s, c));
    return false;
  });
  std::reverse(out.begin(), out.end());
  return out;
}

bool ReadLgfIconBytes(TStream& s, std::string& bitmapFile) {
  tLgfChunk c;
  if (CheckLgfHeader(s, lgfProbe) == 0 || !FindNthChunk(s, 0, IsIconTag, c)) return false;
  bitmapFile = ReadChunkPayload(s, c);
  return true;
}

void WriteLgfIcon(TStream& s, const std::string& bitmapFile, int level) {
  if (!bitmapFile.empty()) AppendLeveledChunk(s, kLgfTagIcon, kLgfTagIconZ, bitmapFile, level);
}
