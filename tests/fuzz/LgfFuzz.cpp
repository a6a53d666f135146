// The LGF chunk readers over any bytes: every reader answers or raises the container's clear
// error; chunks it hands out lie inside the bytes, back to back from the header; the writer,
// given the chunks read, writes the same container; and a chunk appended to a sound container
// is read back as its last.
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/streams/BlockStream.h"
#include "core/streams/Streams.h"
#include "tests/fuzz/FuzzSupport.h"
#include "world/project/Lgf.h"

namespace {

const std::initializer_list<int> kContainerErrors = {erImageFile, erImageFileVersionPlugin,
                                                     erPackage};

template <typename F>
bool Clear(const char* what, F&& f) {
  return RunOrLogoError(what, kContainerErrors, f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  LoadLogoLanguage("english", false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = FuzzBytes(data, size);
  tObjStream s(bytes.data(), bytes.size());

  for (int mode : {lgfProbe, lgfImage, lgfProject}) {
    Clear("CheckLgfHeader", [&] {
      const int version = CheckLgfHeader(s, mode);
      FUZZ_CHECK(version == 0 || version == 4 || version == 5);
      if (version) FUZZ_CHECK(LooksLikeLgf(bytes));
    });
    Clear("LgfChunkCount", [&] {
      const int32_t count = LgfChunkCount(s, mode);
      FUZZ_CHECK(count >= 0 && int64_t(count) * kLgfChunkHeaderSize <= int64_t(size));
    });
  }

  std::vector<tLgfChunk> chunks;
  const bool listed = Clear("ListLgfChunks", [&] { chunks = ListLgfChunks(s); });
  int64_t end = kLgfHeaderSize;
  for (const tLgfChunk& c : chunks) {
    FUZZ_CHECK(c.tag.size() == 4);
    FUZZ_CHECK(c.payload == end + kLgfChunkHeaderSize);
    FUZZ_CHECK(c.length >= 0 && c.payload + c.length <= int64_t(size));
    end = c.payload + c.length;
    Clear("ReadChunkPayload", [&] {
      const std::string payload = ReadChunkPayload(s, c);
      FUZZ_CHECK(payload.size() <= size_t(kLgfMaxUnpackedSize));
    });
  }

  Clear("ReadLgfLanguage", [&] { (void)ReadLgfLanguage(s); });
  Clear("LgfLanguageOf", [&] {
    std::string language;
    (void)LgfLanguageOf(s, language);
    FUZZ_CHECK(s.Position() == 0);
  });
  for (int n = 0; n < 2; ++n) {
    Clear("FindTextChunk", [&] {
      const int64_t length = FindTextChunk(s, n);
      if (length) FUZZ_CHECK(s.Position() + (length < 0 ? -length : length) <= int64_t(size));
    });
    Clear("ReadLgfText", [&] {
      std::string text;
      (void)ReadLgfText(s, n, text);
    });
    Clear("ReadLgfImagePayload", [&] {
      std::string payload;
      (void)ReadLgfImagePayload(s, n, payload);
    });
  }
  Clear("ReadLgfImagePayloads", [&] { (void)ReadLgfImagePayloads(s); });
  Clear("ReadLgfIconBytes", [&] {
    std::string icon;
    (void)ReadLgfIconBytes(s, icon);
  });

  if (!listed || chunks.empty()) return 0;
  // The writer, given what was read, writes the same chunks under the same count.
  {
    TMultiMemoryStream out(0, 12);
    StartLgfStream(out);
    for (const tLgfChunk& c : chunks)
      AppendLgfChunk(out, c.tag, bytes.substr(size_t(c.payload), size_t(c.length)));
    const std::string written = out.ToString();
    FUZZ_CHECK(written.compare(5, std::string::npos, bytes, 5, size_t(end) - 5) == 0);
  }
  // One more chunk on the container as it stands: counted, and last.
  if (end == int64_t(size)) {
    TMultiMemoryStream grown(0, 12);
    grown.Write(bytes.data(), int32_t(bytes.size()));
    Clear("AppendLgfChunk", [&] {
      StartLgfStream(grown);
      AppendLgfChunk(grown, kLgfTagImage, "appended");
      const std::vector<tLgfChunk> after = ListLgfChunks(grown);
      FUZZ_CHECK(after.size() == chunks.size() + 1);
      FUZZ_CHECK(after.back().tag == kLgfTagImage && after.back().length == 8);
    });
  }
  return 0;
}
