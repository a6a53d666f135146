// Nicknames made unique by the server, and who a relayed message reaches.
#include <gtest/gtest.h>

#include "net/base/LogoNetNames.h"

TEST(NetNames, UniqueNames) {
  struct tCase {
    std::string wanted;
    std::vector<std::string> taken;
    std::string given;
  };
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

TEST(NetNames, WhoAMessageReaches) {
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
