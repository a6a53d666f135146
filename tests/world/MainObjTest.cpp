#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/names/LangDict.h"
#include "core/names/LangDictTab.h"
#include "core/prims/ErrorPrims.h"
#include "core/prims/LogoListPrims.h"
#include "core/prims/LogoWordPrims.h"
#include "core/streams/Resources.h"
#include "core/tables/PrimTables.h"
#include "tests/world/MainWorldTestSupport.h"
#include "world/prims/MainObj.h"

namespace {

class MainObjTest : public MainWorldTest {};

// The units' tables together hold the 368 keys, each once, at the places 1 to 368.
TEST_F(MainObjTest, TheUnitsTablesFillEveryPlaceOnce) {
  const std::vector<const tPrimEntry*> entries = WorldPrimEntries();
  ASSERT_EQ(entries.size(), 368u);
  std::set<std::string> keys;
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i]->place, int(i + 1)) << entries[i]->key;
    EXPECT_TRUE(keys.insert(entries[i]->key).second) << "key twice: " << entries[i]->key;
  }
}

TEST_F(MainObjTest, EveryKeyHasADescriptorOfItsShapeUnderEveryCode) {
  for (const tPrimEntry* entry : WorldPrimEntries()) {
    const std::vector<tNameCode> codes = PrimEntryCodes(*entry);
    ASSERT_FALSE(codes.empty()) << entry->key;
    for (tNameCode c : codes) {
      tTabDesc* e = world_->table->Lookup(c);
      ASSERT_NE(e, nullptr) << entry->key << " " << GetCodeName(c);
      ASSERT_TRUE(e->isProc) << entry->key;
      auto* d = static_cast<tProcDesc*>(e);
      EXPECT_EQ(d->defpar, entry->shape.inputs) << entry->key;
      const bool varying = entry->shape.form == tInputForm::kVarying ||
                           entry->shape.form == tInputForm::kVaryingValue;
      EXPECT_EQ(d->varpar != 0, varying) << entry->key;
      if (entry->shape.form != tInputForm::kControl) {
        EXPECT_EQ(d->funtype, entry->funtype) << entry->key;
      }
    }
  }
}

// The world's own table takes the keys in place order, whatever order the units come in, so
// where two keys share a name the later one has it.
TEST_F(MainObjTest, KeysEnterTheWorldsTableInPlaceOrder) {
  std::map<tNameCode, int> placeOf;
  for (const tPrimEntry* entry : WorldPrimEntries())
    for (tNameCode c : PrimEntryCodes(*entry)) placeOf[c] = entry->place;
  int last = 0;
  size_t seen = 0;
  for (tTabDesc* e = world_->table->head; e; e = e->next) {
    auto it = placeOf.find(e->code);
    if (it == placeOf.end()) continue;
    EXPECT_GE(it->second, last) << GetCodeName(e->code);
    last = it->second;
    ++seen;
  }
  EXPECT_EQ(seen, placeOf.size());
}

// Making the world puts each primitive's descriptors into its table once: no unit registers
// into a table of its own first, and no entry is replaced on the way.
TEST_F(MainObjTest, MakingTheWorldRegistersEachDescriptorOnce) {
  DestroyMainObject();
  const uint64_t before = ProcEpoch();
  world_ = CreateMainObject();
  CurrentThreadState().currentObject = world_;
  const uint64_t changes = ProcEpoch() - before;
  uint64_t procedures = 0;
  for (tTabDesc* e = world_->table->head; e; e = e->next) procedures += e->isProc;
  EXPECT_EQ(changes, procedures);
}

// The built-in English dictionary has an entry for every key the world registers through the
// dictionary; the others are registered under their text in every language.
TEST_F(MainObjTest, TheBuiltInDictionaryHasEveryWorldKey) {
  ASSERT_TRUE(FindResource("LDI", "ENGLISH")) << "no built-in English dictionary";
  std::unique_ptr<TDTables> dict = TDTables::CreateFromFile("english", "", "LDI");
  ASSERT_NE(dict, nullptr);
  size_t asWritten = 0;
  for (const tPrimEntry* entry : WorldPrimEntries()) {
    if (entry->asWritten) {
      ++asWritten;
      continue;
    }
    std::string value;
    EXPECT_TRUE(dict->Lookup("dict", entry->key, value) && !MainWord(value).empty()) << entry->key;
  }
  EXPECT_EQ(asWritten, 20u);  // ten operators, the two unary ones, eight fixed names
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
  // A setting made with make is found too; the world's own variable comes first.
  Ok("make \"anypenwidth 4");
  EXPECT_EQ(GetMainVarText("anypenwidth"), "4");
  Ok("make \"fileName \"global");
  EXPECT_EQ(GetMainVarText("fileName"), "a.lgo");
  ASSERT_EQ(world_->timers.size(), 1u);
  EXPECT_EQ(world_->timers[0].name, "0");
  EXPECT_EQ(world_->saveOptions, 12);
  EXPECT_EQ(world_->loadProjectOptions, 3);
  EXPECT_EQ(ObjectModel().mainObject, world_);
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

namespace {

// The English dictionary with one more synonym, "sharedname", for "word" (place 76, a unit
// listed before the file unit) and "readword" (place 306, of the file unit, whose first key
// comes at 70).
class SharedSynonymTest : public MainWorldTest {
 protected:
  static void SetUpTestSuite() {
    MainWorldTest::SetUpTestSuite();
    auto dictionary = std::make_unique<TDTables>();
    for (int32_t s = 0; s < LogoLanguage().dictionary->SectionCount(); ++s) {
      const TDTable& table = LogoLanguage().dictionary->Section(s);
      dictionary->ParseLine("[" + table.Name() + "]");
      for (int32_t p = 0; p < table.Count(); ++p) {
        std::string value = table.Pair(p).value;
        if (DictLower(table.Name()) == "dict" &&
            (table.Pair(p).key == "word" || table.Pair(p).key == "readword"))
          value += " sharedname";
        dictionary->ParseLine(table.Pair(p).key + "=" + value);
      }
    }
    dictionary->Finish();
    InstallLogoDictionary(std::move(dictionary), "english");
    RebuildNameCodes();
    RegisterWordPrimitives();
    RegisterListPrimitives();
  }
  static void TearDownTestSuite() { MainWorldTest::SetUpTestSuite(); }
};

TEST_F(SharedSynonymTest, TheLaterKeyKeepsASharedName) {
  const tNameCode shared = InternName("sharedname");
  const std::vector<tNameCode> readword = GetRegistrationCodes("readword");
  ASSERT_NE(std::find(readword.begin(), readword.end(), shared), readword.end());
  auto* viaShared = dynamic_cast<tMainPasProcDesc0p*>(world_->table->Lookup(shared));
  auto* viaMain = dynamic_cast<tMainPasProcDesc0p*>(world_->table->Lookup(readword.front()));
  ASSERT_NE(viaShared, nullptr);  // not word's descriptor, which takes any number of inputs
  ASSERT_NE(viaMain, nullptr);
  EXPECT_EQ(viaShared->routine.code, viaMain->routine.code);
  EXPECT_EQ(Eval("word \"a \"b"), "ab");
}

}  // namespace
