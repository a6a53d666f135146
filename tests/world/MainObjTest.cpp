#include <string>
#include <vector>

#include "core/errors/ErrorPrims.h"
#include "core/values/LogoListPrims.h"
#include "core/values/LogoWordPrims.h"
#include "tests/world/MainWorldTestSupport.h"
#include "world/prims/MainObj.h"

namespace {

class MainObjTest : public MainWorldTest {};

TEST_F(MainObjTest, EveryKeyHasADescriptorUnderEveryCode) {
  ASSERT_EQ(MainKeys().size(), 368u);
  for (const tMainKey& key : MainKeys()) {
    const std::vector<tNameCode> codes = MainKeyCodes(key);
    ASSERT_FALSE(codes.empty()) << key.key;
    for (tNameCode c : codes)
      EXPECT_NE(world_->table->Lookup(c), nullptr) << key.key << " " << GetCodeName(c);
  }
}

TEST_F(MainObjTest, AnUnbuiltKeyRaisesDoNotKnowHowToNamingIt) {
  const std::vector<tNameCode> codes = GetRegistrationCodes("mousepos");
  ASSERT_FALSE(codes.empty());
  try {
    RunText("print mousepos");
    FAIL() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erDoNotKnowHowTo);
    EXPECT_EQ(e.word, codes.front());
    eLogoException copy = e;
    copy.ExpandMessage();
    EXPECT_NE(copy.message.find(GetCodeName(codes.front())), std::string::npos) << copy.message;
  }
}

TEST_F(MainObjTest, ValueKeysDispatchThroughTheWorld) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"count [a b c]", "3"}, {"count \"abcd", "4"},
      {"first [x y]", "x"},   {"first \"hello", "h"},
      {"3 + 4", "7"},         {"2 + 3 * 4", "14"},
      {"(2 + 3) * 4", "20"},  {"[1 2] + [10 20]", "11 22"},
      {"- 5 + 2", "-3"},      {"10 - 2 - 3", "5"},
      {"3 < 4", "true"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.first), c.second) << c.first;
}

TEST_F(MainObjTest, CatchAndThrowRunFromTheWorldsTable) {
  EXPECT_NE(world_->table->Lookup(GetRegistrationCodes("catch").front()), nullptr);
  EXPECT_EQ(Run("catch \"tag [throw \"tag]"), -1);
  EXPECT_EQ(Run("catch \"tag [throw \"other]"), erNoCatch);
}

TEST_F(MainObjTest, WorldVariablesAndFields) {
  tlogoobject* child = world_->GetVarOrNil(InternName("@childdestination"));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->DisplayText(false), "0");
  EXPECT_EQ(GetMainVarText("namePrefix"), GetDictWord("prefix", "main"));
  ASSERT_NE(GetMainVar("fileName"), nullptr);
  EXPECT_EQ(GetMainVarText("fileName"), "");
  EXPECT_EQ(GetMainVar("noSuchWorldVariable"), nullptr);
  EXPECT_EQ(GetMainVarText("noSuchWorldVariable"), "");
  SetMainVar("fileName", tLogoString::Create("a.lgo"));
  EXPECT_EQ(GetMainVarText("fileName"), "a.lgo");
  ASSERT_EQ(world_->timers.size(), 1u);
  EXPECT_EQ(world_->timers[0].name, "0");
  EXPECT_EQ(world_->saveOptions, 12);
  EXPECT_EQ(world_->loadProjectOptions, 3);
  EXPECT_EQ(gMainObject, world_);
}

TEST_F(MainObjTest, ObjectOperationsAndValueGroupRunThroughTheWorld) {
  EXPECT_EQ(Eval("word \"ab \"cd"), "abcd");
  EXPECT_EQ(Run("make \"v 5"), -1);
  EXPECT_EQ(Eval(":v * 2"), "10");
  EXPECT_EQ(Run("repeat 3 [make \"v :v + 1]"), -1);
  EXPECT_EQ(Eval("ifelse :v = 8 [\"yes] [\"no]"), "yes");
  // new runs the world's container operation, not the unbuilt routine.
  EXPECT_NE(Run("new \"main []"), erDoNotKnowHowTo);
}

}  // namespace

namespace {

TEST_F(MainObjTest, DestroyAndHomeShareOneRoutine) {
  auto* destroy = dynamic_cast<tMainPasProcDesc0p*>(
      world_->table->Lookup(GetRegistrationCodes("destroy").front()));
  auto* home = dynamic_cast<tMainPasProcDesc0p*>(
      world_->table->Lookup(GetRegistrationCodes("home").front()));
  ASSERT_NE(destroy, nullptr);
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(destroy->routine.code, home->routine.code);
  EXPECT_EQ(destroy->routine.object, home->routine.object);
}

}  // namespace
