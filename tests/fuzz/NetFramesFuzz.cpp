// The network frames: the bytes of one connection, cut into reads of the sizes the first bytes
// choose, give the same messages as one read; a broken stream stays broken; nothing buffered
// is more than what came; every body decodes, and a message that came whole encodes and cuts
// back to itself.
#include <string>
#include <vector>

#include "net/base/LogoNetMessage.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

struct tCut {
  std::vector<myMessage> messages;
  bool broken = false;
};

tCut CutInReads(const std::string& bytes, const std::vector<size_t>& reads) {
  tCut out;
  tNetFrameCutter cutter;
  size_t at = 0, fed = 0;
  for (size_t r = 0; at < bytes.size(); ++r) {
    const size_t n = std::min(reads.empty() ? bytes.size() : reads[r % reads.size()], bytes.size() - at);
    cutter.Append(bytes.data() + at, n);
    at += n;
    fed += n;
    std::string body;
    for (;;) {
      const tNetFrameCutter::tResult result = cutter.Next(body);
      if (result == tNetFrameCutter::tResult::needMore) break;
      if (result == tNetFrameCutter::tResult::broken) {
        out.broken = true;
        break;
      }
      FUZZ_CHECK(body.size() <= kNetMaxBody);
      out.messages.push_back(DecodeMessage(body));
    }
    FUZZ_CHECK(cutter.Buffered() <= fed);
    if (out.broken) break;
  }
  return out;
}

bool Same(const myMessage& a, const myMessage& b) {
  return a.kind == b.kind && a.strings == b.strings && a.text == b.text &&
         a.wellFormed == b.wellFormed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tFuzzReader in(data, size);
  std::vector<size_t> reads;
  const size_t count = in.U8() % 8;
  for (size_t i = 0; i < count; ++i) reads.push_back(1 + in.U8() % 64);
  const std::string bytes = in.Rest();
  const tCut whole = CutInReads(bytes, {});
  const tCut pieces = CutInReads(bytes, reads.empty() ? std::vector<size_t>{1} : reads);
  FUZZ_CHECK(whole.broken == pieces.broken);
  FUZZ_CHECK(whole.messages.size() == pieces.messages.size());
  for (size_t i = 0; i < whole.messages.size(); ++i) {
    FUZZ_CHECK(Same(whole.messages[i], pieces.messages[i]));
    const myMessage& m = whole.messages[i];
    if (!m.wellFormed) {
      FUZZ_CHECK(m.strings.empty() && m.text.empty());
      continue;
    }
    const std::string frame = EncodeMessage(m);
    FUZZ_CHECK(EncodeBody(m).size() == EncodedBodySize(m));
    const tCut again = CutInReads(frame, {});
    FUZZ_CHECK(!again.broken && again.messages.size() == 1 && Same(again.messages[0], m));
  }
  return 0;
}
