// Nicknames on a relay server: the names made unique, who a relayed message reaches, and what
// a connection's hello or rename makes of its nickname. Names compare as Logo names do (the
// loaded language's comparison).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct myMessage;

// The longest nickname, in bytes of the 8-bit text: a longer one is refused, and a name made
// unique never grows past it.
inline constexpr size_t kNetMaxNickName = 64;
// The largest frame body a connection may send before its hello: a hello with the longest
// nickname fits; anything bigger ends the connection before its bytes are kept.
inline constexpr size_t kNetMaxHelloBody = 1024;

bool SameNickName(const std::string& a, const std::string& b);
bool NickNameIn(const std::string& name, const std::vector<std::string>& names);
inline bool NickNameFits(const std::string& name) { return name.size() <= kNetMaxNickName; }

// The name itself when no taken name is the same; else its trailing digits, read as a number
// (0 when there are none), go up by one until the name with them is free: ann becomes ann1,
// ann1 ann2, bob7 bob8. However many digits the name ends with, nothing overflows; a name at
// the length bound gives up letters at its end for the number's digits.
std::string UniqueNickName(const std::string& wanted, const std::vector<std::string>& taken);

// strings: the sender, then the addressees. With addressees the message reaches those named;
// without, everybody but the sender.
bool MessageReaches(const std::string& nickName, const std::vector<std::string>& strings);

// What the server makes of a hello ("a") or a rename ("X") from one connection; either is
// answered in its own kind ("b" for "a", "y" for "X").
struct tNickAnswer {
  enum class tAct : uint8_t {
    notNaming,  // no hello or rename (a rename before the hello counts as nothing)
    welcome,    // the first hello: nick is the connection's name from now on
    renamed,    // nick is the connection's new name
    refused,    // the name is too long: before the hello the connection ends; after it the
                // answer carries the name the connection keeps (nick)
  };
  tAct act = tAct::notNaming;
  std::string nick;
};
// named: the connection has said hello, as current. An empty name asks for fallback (the
// word of the client mode). taken: every other name the server knows, its own first.
tNickAnswer AnswerNaming(const myMessage& m, bool named, const std::string& current,
                         const std::string& fallback, const std::vector<std::string>& taken);
