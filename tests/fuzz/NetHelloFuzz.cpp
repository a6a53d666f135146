// A server's side of one connection's hello and renames: the bytes it sends, cut with the small
// limit before the hello and the frame limit after it, each hello or rename answered as the
// server answers it against the names other connections took. A given name is never longer
// than the bound nor taken by another; a name too long is refused (before the hello the
// connection ends there); nothing counts before the hello but the hello; a frame larger than
// the small limit never gets through before it.
//
// The input: a count of taken names, each a length byte and its bytes; then the connection's
// bytes.
#include <string>
#include <vector>

#include "core/names/LangDict.h"
#include "core/processes/ThreadState.h"
#include "net/base/LogoNetMessage.h"
#include "net/base/LogoNetNames.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  LoadLogoLanguage("english", false);
  InitThreadState(nullptr, nullptr, nullptr, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tAct = tNickAnswer::tAct;
  tFuzzReader in(data, size);
  std::vector<std::string> taken{"hub"};
  const size_t count = in.U8() % 16;
  for (size_t i = 0; i < count; ++i) taken.push_back(in.Take(in.U8() % 80));
  tNetFrameCutter frames;
  frames.SetMaxBody(kNetMaxHelloBody);
  frames.Append(in.Rest());
  bool named = false;
  std::string nick;
  for (;;) {
    std::string body;
    const tNetFrameCutter::tResult r = frames.Next(body);
    if (r != tNetFrameCutter::tResult::frame) break;
    FUZZ_CHECK(named || body.size() <= kNetMaxHelloBody);
    const myMessage m = DecodeMessage(body);
    const tNickAnswer a = AnswerNaming(m, named, nick, "client", taken);
    const std::string& wanted = m.text.empty() ? std::string("client") : m.text;
    switch (a.act) {
      case tAct::notNaming:
        // A hello always names or is refused; a rename does once the connection is named.
        FUZZ_CHECK(!m.wellFormed || !(m.kind == 'a' || (m.kind == 'X' && named)));
        break;
      case tAct::refused:
        FUZZ_CHECK(!NickNameFits(wanted));
        FUZZ_CHECK(a.nick == nick);
        if (!named) return 0;
        break;
      case tAct::welcome:
      case tAct::renamed:
        FUZZ_CHECK(a.act == (named ? tAct::renamed : tAct::welcome));
        FUZZ_CHECK(!a.nick.empty() && NickNameFits(a.nick));
        FUZZ_CHECK(!NickNameIn(a.nick, taken));
        // A free name is kept as it was asked for.
        FUZZ_CHECK(NickNameIn(wanted, taken) || a.nick == wanted);
        nick = a.nick;
        if (!named) frames.SetMaxBody(kNetMaxBody);
        named = true;
        break;
    }
  }
  return 0;
}
