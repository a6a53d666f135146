// Nicknames made unique by the server within their bound, what a hello or a rename makes of
// a connection's name, and who a relayed message reaches.
#include <gtest/gtest.h>

#include "net/base/LogoNetMessage.h"
#include "net/base/LogoNetNames.h"

// A taken name gets a number at its end, counted up until the result is free. A name without
// digits starts at 1, and an existing number goes on from its own value, so "bob7" with 7, 8 and 9
// taken gives "bob10".
TEST(NetNames, UniqueNames) {
  struct tCase {
    std::string wanted;
    std::vector<std::string> taken;
    std::string given;
  };
  // Leading zeros are not kept: "bob007" gives "bob8". The run of twenty nines is past what 64
  // bits hold, yet must still carry into a further digit. An empty name comes back empty.
  const tCase cases[] = {
      {"ann", {"server"}, "ann"},
      {"ann", {"server", "ann"}, "ann1"},
      {"ANN", {"server", "ann"}, "ANN1"},  // names compare as Logo names do
      {"ann1", {"server", "ann", "ann1"}, "ann2"},
      {"bob7", {"server", "bob7"}, "bob8"},
      {"bob7", {"server", "bob7", "bob8", "bob9"}, "bob10"},
      {"bob007", {"bob007"}, "bob8"},
      {"x99999999999999999999", {"x99999999999999999999"}, "x100000000000000000000"},
      {"42", {"42"}, "43"},
      {"", {"a"}, ""},
  };
  for (const tCase& c : cases) EXPECT_EQ(UniqueNickName(c.wanted, c.taken), c.given) << c.wanted;
}

TEST(NetNames, UniqueNamesStayWithinTheBound) {
  const std::string a64(64, 'a'), nines(64, '9');
  struct tCase {
    std::string wanted;
    std::vector<std::string> taken;
    std::string given;
  };
  // The number takes its room from the letters: 64 letters and "1" would make 65, so one letter
  // goes, and 99 growing to 100 costs another. Sixty-four nines cannot grow within the bound, so
  // counting starts again at 1.
  const tCase cases[] = {
      {a64, {a64}, std::string(63, 'a') + "1"},
      {std::string(62, 'a') + "99", {std::string(62, 'a') + "99"}, std::string(61, 'a') + "100"},
      // The letters given up for the number never end in a digit of their own.
      {std::string(61, 'a') + "7b99", {std::string(61, 'a') + "7b99"},
       std::string(61, 'a') + "100"},
      {nines, {nines}, "1"},
      {nines, {nines, "1", "2"}, "3"},
  };
  for (const tCase& c : cases) {
    const std::string given = UniqueNickName(c.wanted, c.taken);
    EXPECT_EQ(given, c.given) << c.wanted;
    EXPECT_LE(given.size(), kNetMaxNickName) << c.wanted;
  }
  // Many taken names of the bound's length: every answer is free and fits.
  std::vector<std::string> taken{a64};
  // Each answer joins the taken names, so the next call has to find another one. One and two
  // digits give at most 99 numbers, so 300 rounds also need three.
  for (int i = 0; i < 300; ++i) {
    const std::string given = UniqueNickName(a64, taken);
    ASSERT_FALSE(NickNameIn(given, taken)) << given;
    ASSERT_LE(given.size(), kNetMaxNickName);
    taken.push_back(given);
  }
}

TEST(NetNames, HellosAndRenames) {
  using tAct = tNickAnswer::tAct;
  const std::vector<std::string> taken{"hub", "ann"};
  const std::string long65(65, 'n');
  struct tCase {
    myMessage m;
    bool named;
    tAct act;
    std::string nick;
  };
  // Kind and text are those of a good hello, so only the flag can make the answer notNaming.
  myMessage broken('a', "x");
  broken.wellFormed = false;
  // The same 'a' welcomes an unnamed connection and renames a named one, while 'X' names nothing
  // before the hello. A refused rename answers with the current name, "carl"; a refused hello has
  // none to keep.
  const tCase cases[] = {
      {myMessage('a', "bob"), false, tAct::welcome, "bob"},
      {myMessage('a', "ann"), false, tAct::welcome, "ann1"},
      {myMessage('a', ""), false, tAct::welcome, "client"},
      {myMessage('a', std::string(64, 'n')), false, tAct::welcome, std::string(64, 'n')},
      {myMessage('a', long65), false, tAct::refused, ""},
      {myMessage('X', "bob"), false, tAct::notNaming, ""},
      {myMessage('X', "bob"), true, tAct::renamed, "bob"},
      {myMessage('X', long65), true, tAct::refused, "carl"},
      {myMessage('a', "dora"), true, tAct::renamed, "dora"},
      {myMessage('W', {"carl"}, "hi"), true, tAct::notNaming, ""},
      {broken, false, tAct::notNaming, ""},
  };
  for (const tCase& c : cases) {
    const tNickAnswer a = AnswerNaming(c.m, c.named, "carl", "client", taken);
    EXPECT_EQ(int(a.act), int(c.act)) << c.m.kind << " " << c.m.text.substr(0, 10);
    EXPECT_EQ(a.nick, c.nick) << c.m.kind << " " << c.m.text.substr(0, 10);
  }
}

TEST(NetNames, WhoAMessageReaches) {
  // The first name is the sender and the others are the addressees; with no addressee, everybody
  // but the sender is reached.
  const std::vector<std::string> toEverybody{"ann"};
  EXPECT_FALSE(MessageReaches("ann", toEverybody));
  EXPECT_FALSE(MessageReaches("ANN", toEverybody));
  EXPECT_TRUE(MessageReaches("bob", toEverybody));
  const std::vector<std::string> toBob{"ann", "bob"};
  EXPECT_TRUE(MessageReaches("bob", toBob));
  EXPECT_FALSE(MessageReaches("carl", toBob));
  EXPECT_FALSE(MessageReaches("ann", toBob));
  // A sender may name itself.
  EXPECT_TRUE(MessageReaches("ann", {"ann", "ann"}));
  EXPECT_TRUE(MessageReaches("anyone", {}));
}
