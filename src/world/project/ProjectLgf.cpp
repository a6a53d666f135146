// Reading and writing the project container in memory; every size is checked against the
// bytes at hand before it is used.
#include "world/project/ProjectLgf.h"

#include <cstdint>
#include <cstring>

#include "core/errors/Errors.h"
#include "world/project/Lgf.h"

namespace {

int32_t ReadInt32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + size_t(i)]);
  return static_cast<int32_t>(v);
}

void PutInt32(std::string& b, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void AddChunk(std::string& b, const char* tag, const std::string& payload, int32_t& count) {
  // A length the format cannot hold would be written wrapped.
  if (payload.size() > size_t(INT32_MAX - kLgfChunkHeaderSize) || count == INT32_MAX)
    throw EStreamError("Stream write error");
  b.append(tag, 4);
  PutInt32(b, static_cast<int32_t>(payload.size()));
  b += payload;
  ++count;
}

}  // namespace

bool ReadProjectContainer(const std::string& bytes, tProjectContainer& container, bool probe,
                          const tPackedTextLimit& limit) {
  container = tProjectContainer();
  if (bytes.size() < size_t(kLgfHeaderSize) || bytes.compare(0, 4, "LGF0") != 0) return false;
  if (bytes[4] != '4' && bytes[4] != '5') return false;
  const int32_t count = ReadInt32(bytes, kLgfCountOffset);
  // Every chunk needs its header, so a count beyond that cannot be right.
  if (count <= 0 || int64_t(count) > int64_t(bytes.size() - kLgfHeaderSize) / kLgfChunkHeaderSize) {
    if (count == 0 || probe) return false;
    throw eLogoException::CreateValueText(erQuorvinProject, ".LGF");
  }
  size_t at = kLgfHeaderSize;
  // The first language chunk is the project's language, even an empty one, as the start-up
  // reads it (ReadLgfLanguage): a later one never decides which dictionary the text needs.
  bool languageRead = false;
  for (int32_t i = 0; i < count; ++i) {
    if (bytes.size() - at < size_t(kLgfChunkHeaderSize))
      throw eLogoException::CreateValueText(erQuorvinProject, ".LGF");
    const std::string tag = bytes.substr(at, 4);
    const int32_t length = ReadInt32(bytes, at + 4);
    at += kLgfChunkHeaderSize;
    if (length < 0 || size_t(length) > bytes.size() - at)
      throw eLogoException::CreateValueText(erQuorvinProject, ".LGF");
    const char* payload = bytes.data() + at;
    at += size_t(length);
    if (tag == kLgfTagLanguage && !languageRead) {
      languageRead = true;
      container.language.assign(payload, size_t(length));
    } else if (tag == kLgfTagText && !container.hasText) {
      container.hasText = true;
      container.text.assign(payload, size_t(length));
    } else if (tag == kLgfTagTextZ && !container.hasText) {
      // The text's size, then the text as zlib data: a claim beyond the limit is refused
      // before anything is unpacked, and a text that does not unpack to it is no text.
      if (length < 4 ||
          !LgfInflate(reinterpret_cast<const uint8_t*>(payload) + 4, size_t(length) - 4,
                      ReadInt32(bytes, at - size_t(length)), limit.bytes, container.text))
        throw eLogoException::CreateValueText(limit.error, ".LGF");
      container.hasText = true;
    } else if (tag == kLgfTagImage || tag == kLgfTagImageZ) {
      container.images.push_back(bytes.substr(at - size_t(length) - kLgfChunkHeaderSize,
                                              size_t(length) + kLgfChunkHeaderSize));
    }
  }
  return true;
}

std::string WriteProjectContainer(const std::string& text, const std::string& language,
                                  const std::vector<std::string>& images) {
  const bool withLanguage = !language.empty() && language != "english";
  std::string b = withLanguage ? "LGF05" : "LGF04";
  PutInt32(b, 0);
  int32_t count = 0;
  if (withLanguage) AddChunk(b, kLgfTagLanguage, language, count);
  AddChunk(b, kLgfTagText, text, count);
  // Each image is a whole chunk as the reader keeps it, written as it stands.
  for (const std::string& image : images) {
    if (count == INT32_MAX) throw EStreamError("Stream write error");
    b += image;
    ++count;
  }
  const uint32_t v = static_cast<uint32_t>(count);
  for (int i = 0; i < 4; ++i)
    b[size_t(kLgfCountOffset + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return b;
}
