/*
 * Drives Logo statements through a world and checks what they do to its property lists: storing,
 * reading, printing, erasing and saving them. Statements go in through Ok, Run and Eval; Run's
 * result is compared with error codes, Eval's with display text. Printed text arrives as dialog
 * messages gathered by the fixture, so a test that prints several times clears them between steps.
 * Storage tests skip the language and call the table through Table(). The image test swaps a fake
 * into the global save state and puts the former one back afterwards.
 */
#include <string>
#include <vector>

#include "core/prims/LogoListPrims.h"
#include "core/prims/LogoWordPrims.h"
#include "core/services/LogoDialogs.h"
#include "core/tables/SaveText.h"
#include "core/values/LogoListPrimsBuild.h"
#include "tests/world/MainWorldTestSupport.h"
#include "world/prims/FilePrims.h"
#include "world/prims/MainObj.h"
#include "world/prims/PropPrims.h"
#include "world/prims/QueryPrims.h"
#include "world/project/Project.h"

namespace {

// Printing without a process reaches the default commander, which shows each text in a
// message: the messages are recorded.
class PropPrimsTest : public MainWorldTest {
 protected:
  void SetUp() override {
    MainWorldTest::SetUp();
    gDialogServices.Install(&dialogs_);
  }
  // The global is reset first because dialogs_ dies with the fixture and must not stay installed.
  // The property lists are cleared while the world is still up, before the base class takes it
  // down.
  void TearDown() override {
    gDialogServices.Install(nullptr);
    ClearPropertyLists(world_);
    MainWorldTest::TearDown();
  }
  // Ask for the table at each use instead of keeping the pointer: ClearPropertyLists leaves the
  // world's propertyLists null, so a pointer kept across a clear no longer belongs to the world.
  tlogotable* Table() { return WorldPropertyTable(world_); }
  // Joins the messages with no separator, so the line breaks in an expected text come from the
  // primitive itself.
  std::string PrintedText() const {
    std::string text;
    for (const tmessagedlgtype& m : dialogs_.messages) text += m.message;
    return text;
  }

  tHeadlessDialogs dialogs_;
};

TEST_F(PropPrimsTest, PutGetAndListKeepInsertionOrder) {
  // The two spellings, L and l between blanks, reach one list: names are trimmed and case is
  // folded before the lookup.
  Ok("pprop \"L \"a 1 pprop \"| l | \"b 2");
  EXPECT_EQ(Eval("plist \"L"), "a 1 b 2");
  EXPECT_EQ(Eval("gprop \"l \"B"), "2");
  // A removed property loses its place. With a 1 b 2 stored, removing a leaves b 2, and the new a
  // goes in after b.
  Ok("remprop \"L \"a pprop \"L \"a [x y]");
  EXPECT_EQ(Eval("plist \"L"), "b 2 a [x y]");
  // Replacing a value keeps its place.
  Ok("pprop \"L \"b 3");
  EXPECT_EQ(Eval("plist \"L"), "b 3 a [x y]");
}

TEST_F(PropPrimsTest, MissingListsAndPropertiesAnswerNewEmptyLists) {
  EXPECT_EQ(Eval("gprop \"none \"p"), "");
  EXPECT_EQ(Eval("plist \"none"), "");
  Ok("pprop \"L \"a 1");
  EXPECT_EQ(Eval("gprop \"L \"missing"), "");
  // The empty display text alone does not show the type, so list? settles that an empty list came
  // back.
  EXPECT_EQ(Eval("list? gprop \"L \"missing"), "true");
  // The empty name matches no list and makes none.
  Ok("pprop \"| | \"a 1");
  EXPECT_EQ(Eval("props"), "\"L");
}

TEST_F(PropPrimsTest, EmptyListValueRemovesAndTheLastRemovalDropsTheList) {
  // Storing [] under an unknown list name must not leave an empty list behind, hence the check
  // that props is empty.
  Ok("pprop \"n \"a []");
  EXPECT_EQ(Eval("props"), "");
  Ok("pprop \"L \"a 1 pprop \"L \"b 2 pprop \"L \"a []");
  EXPECT_EQ(Eval("plist \"L"), "b 2");
  Ok("remprop \"L \"b");
  EXPECT_EQ(Eval("props"), "");
  // Looks at the table's own count, since props could also be empty because an entry is merely
  // hidden or buried.
  EXPECT_EQ(Table()->used, 0);
}

TEST_F(PropPrimsTest, NamesFoldOnlyAsciiLetters) {
  Ok("pprop \"ABC \"Key 1");
  EXPECT_EQ(Eval("gprop \"abc \"KEY"), "1");
  // Accented letters compare exactly.
  Ok("pprop \"\xC9t\xE9 \"a 1 pprop \"\xE9t\xE9 \"a 2");
  // The two names differ only in their first byte, C9 against E9. Had they been folded together,
  // the second pprop would have overwritten 1 with 2 and this line would answer 2.
  EXPECT_EQ(Eval("gprop \"\xC9t\xE9 \"a"), "1");
  EXPECT_EQ(Eval("gprop \"\xE9t\xE9 \"a"), "2");
  EXPECT_EQ(Eval("count props"), "3");
}

TEST_F(PropPrimsTest, SetPListReplacesTakesPairsAndIgnoresATrailingItem) {
  Ok("pprop \"L \"old 1");
  Ok("setplist \"| L | [a 1 | b | 2 c [] d]");
  // Of the input, a 1 and b 2 are stored, the latter with its name trimmed. The pair c [] stores
  // nothing because its value is the empty list, and d has no value. The earlier property old is
  // gone, as the whole list is replaced.
  EXPECT_EQ(Eval("plist \"L"), "a 1 b 2");
  // A lone item forms no pair, so the replacement is empty and the list itself disappears.
  Ok("setplist \"L [x]");
  EXPECT_EQ(Eval("props"), "");
  EXPECT_EQ(Run("setplist \"L \"word"), erExpectList);
  EXPECT_EQ(Run("setplist \"L 5"), erExpectList);
}

TEST_F(PropPrimsTest, PropsAndBuriedNamesFollowTheEntryFlags) {
  Ok("pprop \"one \"a 1 pprop \"two \"a 2 pprop \"three \"a 3");
  EXPECT_EQ(Eval("props"), "\"one \"two \"three");
  // The result is the state before the call: false the first time, true the second. Use it to
  // restore a flag, not to learn whether the call succeeded.
  EXPECT_FALSE(Table()->SetBuriedByName("two", true));
  EXPECT_TRUE(Table()->SetBuriedByName("two", true));
  EXPECT_FALSE(Table()->SetHiddenByName("three", true));
  EXPECT_EQ(Eval("props"), "\"one");
  // The entry three is missing here because it is hidden and not buried; props leaves out both
  // kinds, this listing takes the buried ones.
  tRefHolder buried(Table()->BuriedNames());
  EXPECT_EQ(buried.get()->DisplayText(false), "\"two");
  // Called directly, the table raises eLogoException, so the code is read from the exception and
  // not from Run.
  try {
    Table()->SetBuriedByName("nolist", true);
    FAIL() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erNoProperty);
  }
  // The failed call must not have created an entry under that name.
  EXPECT_EQ(Table()->FindNameOrNil("nolist"), nullptr);
  // The name-table interface does not trim.
  EXPECT_EQ(Table()->FindNameOrNil(" one"), nullptr);
  EXPECT_EQ(Table()->FindName("ONE")->GetName(), "one");
}

TEST_F(PropPrimsTest, EntryTextIsReReadable) {
  Ok("pprop \"L \"a 1 pprop \"L \"|b c| [x [y]] pprop \"L \"w \"|p q|");
  tTabDesc* d = Table()->FindName("L");
  // Properties are separated by CR LF with none after the last. Names and words containing a blank
  // are put between bars, without which b c would read back as two items.
  EXPECT_EQ(d->GetText(), "a 1\r\n|b c| [x [y]]\r\nw |p q|");
}

TEST_F(PropPrimsTest, PpsAndPoPrintTheLines) {
  Ok("pprop \"Col \"a 1 pprop \"Col \"b [1 2] pprop \"z \"k \"v");
  Ok("pps");
  EXPECT_EQ(PrintedText(), "Col a is 1\r\nCol b is [1 2]\r\nz k is v\r\n");
  dialogs_.messages.clear();
  // The doubled quote makes a word that itself begins with a quote, which is how po recognises a
  // property list. The lines carry the name as it was typed, col, and not the stored spelling Col.
  Ok("po \"\"col");
  EXPECT_EQ(PrintedText(), "col a is 1\r\ncol b is [1 2]\r\n");
  dialogs_.messages.clear();
  // props hands its names to po unchanged.
  Ok("po props");
  EXPECT_EQ(PrintedText(), "Col a is 1\r\nCol b is [1 2]\r\nz k is v\r\n");
}

TEST_F(PropPrimsTest, PoPrintsProceduresVariablesAndGlobals) {
  Ok("define \"sq [[x] [output :x * :x]]");
  Ok("po \"sq");
  // The last four characters are two CR LF pairs: a printed procedure ends with a blank line.
  EXPECT_EQ(PrintedText().substr(PrintedText().size() - 4), "\r\n\r\n");
  EXPECT_NE(PrintedText().find("sq"), std::string::npos);
  dialogs_.messages.clear();
  Ok("haveown \"v [1 2]");
  Ok("po \"v");
  EXPECT_EQ(PrintedText(), "v = [1 2]?");
  dialogs_.messages.clear();
  Ok("po \"own'v");
  EXPECT_EQ(PrintedText(), "v = [1 2]\r\n");
  dialogs_.messages.clear();
  Ok("make \"g 5 po \":g");
  EXPECT_EQ(PrintedText(), ":g = 5\r\n");
  dialogs_.messages.clear();
  Ok("po \"global'g");
  EXPECT_EQ(PrintedText(), ":g = 5\r\n");
  dialogs_.messages.clear();
  Ok("po \"object'anything");
  EXPECT_EQ(PrintedText(), "");
}

TEST_F(PropPrimsTest, PoAndEraseOfEvents) {
  // The name comes from the dictionary, so the statements below use whatever spelling the
  // dictionary gives this event.
  const std::string event = GetDictName("onCreate");
  tRefHolder handler(tLogoList::CreateFromText("print 1", false));
  world_->SetEventHandler(InternName(event), handler.get());
  Ok("po \"event'" + event);
  EXPECT_EQ(PrintedText(), event + " = [print 1]\r\n");
  Ok("erase \"event'" + event);
  EXPECT_EQ(world_->ownEventTable->Lookup(InternName(event)), nullptr);
  EXPECT_EQ(Run("po \"event'" + event), erUnDefEvenet);
}

TEST_F(PropPrimsTest, PoAndEraseErrors) {
  EXPECT_EQ(Run("po \"nosuchname"), erDoNotKnowHowTo);
  // A primitive that is no variable is not printed.
  EXPECT_EQ(Run("po \"count"), erDoNotKnowHowTo);
  EXPECT_EQ(Run("po \"own'a'b"), erWrongPrefix);
  EXPECT_EQ(Run("erase \"own'a'b"), erWrongPrefix);
  EXPECT_EQ(Run("po \":nosuch"), erNoVal);
  EXPECT_EQ(Run("erase \"count"), erCannotEraseProcIsPrim);
  EXPECT_EQ(Run("erase \"nosuchname"), erDoNotKnowHowTo);
  EXPECT_EQ(Run("po [a [b]]"), erExpectWord);
}

TEST_F(PropPrimsTest, EraseRemovesEachKind) {
  Ok("define \"p [[] [output 1]]");
  // Makes sure p counts as a user procedure; erasing a primitive would fail with
  // erCannotEraseProcIsPrim.
  EXPECT_EQ(Eval("primitive? \"p"), "false");
  Ok("erase \"p");
  EXPECT_EQ(Run("p"), erDoNotKnowHowTo);
  Ok("haveown \"v 1 erase \"v");
  EXPECT_EQ(Run("print get \"v"), erNoVal);
  Ok("haveown \"w 1 erase \"own'w");
  EXPECT_EQ(Run("print get \"w"), erNoVal);
  Ok("make \"g 1 erase \":g");
  EXPECT_EQ(Run("print :g"), erNoVal);
  Ok("pprop \"L \"a 1 erase \"\"L");
  EXPECT_EQ(Eval("props"), "");
  Ok("define \"q [[] [output 2]] define \"r [[] [output 3]] erase [q r]");
  EXPECT_EQ(Run("q"), erDoNotKnowHowTo);
  EXPECT_EQ(Run("r"), erDoNotKnowHowTo);
}

TEST_F(PropPrimsTest, ARunningProcedureCannotBeErased) {
  // The body erases the procedure it belongs to, so erase meets it while it is still executing and
  // has to refuse.
  Ok("define \"self [[] [erase \"self]]");
  EXPECT_EQ(Run("self"), erCannotEraseProcIsRunning);
}

TEST_F(PropPrimsTest, PrimitiveTellsPrimitivesFromUserProcedures) {
  EXPECT_EQ(Eval("primitive? \"count"), "true");
  EXPECT_EQ(Eval("primitive? \"pprop"), "true");
  EXPECT_EQ(Eval("primitive? \"nosuchname"), "false");
}

TEST_F(PropPrimsTest, TablesLoadAsNothingAndSaveOnlyToTheClipboard) {
  Ok("loadtable \"anything");
  Ok("savetable \"clipboard");
  EXPECT_EQ(Run("savetable \"file.txt"), erNoSave);
}

TEST_F(PropPrimsTest, SavedTextIsSetPListStatements) {
  Ok("pprop \"L \"a 1 pprop \"L \"b [x y] pprop \"|two words| \"k \"v");
  Ok("pprop \"gone \"a [] ");
  // Each statement has a CR LF before and after it, which gives a blank line between two lists.
  // The list gone is absent because its only value was [].
  EXPECT_EQ(PropertyListsText(world_),
            "\r\nsetplist \"L [a 1 b [x y]]\r\n\r\nsetplist \"|two words| [k v]\r\n");
  ClearPropertyLists(world_);
  EXPECT_EQ(PropertyListsText(world_), "");
  EXPECT_EQ(Eval("props"), "");
}

TEST_F(PropPrimsTest, SavedTextRunsBack) {
  Ok("pprop \"L \"a 1 pprop \"L \"b [x [y]]");
  const std::string text = PropertyListsText(world_);
  // The lists are emptied first, so the answer below can only come from running the saved text.
  ClearPropertyLists(world_);
  Ok(text);
  EXPECT_EQ(Eval("plist \"L"), "a 1 b [x [y]]");
}

// A save world that treats the word "IMG1"/"IMG2" as images.
class tFakeSaveWorld : public tSaveWorld {
 public:
  std::vector<std::string> added;
  static bool IsImg(tlogoobject* v) { return v && v->IsWord() && v->AsText().rfind("IMG", 0) == 0; }
  bool IsDefaultTurtleImage(tlogoobject*) override { return false; }
  // Numbers start at 1 and follow the order of the calls; they are the numbers after loadimage in
  // the saved text.
  int32_t AddSaveImage(tlogoobject* image) override {
    added.push_back(image->AsText());
    return int32_t(added.size());
  }
  void AppendImageRef(const std::vector<int32_t>&) override {}
  int32_t SaveEntryNumber() override { return 0; }
  void IncrementSaveEntryNumber() override {}
  // Also called on items that are not lists: the loop tests for a null cast first. An empty list
  // is a node whose first is null, which ends the loop as well.
  bool ContainsImage(tlogoobject* list) override {
    tLogoList* l = tLogoList::Cast(list);
    for (; l && l->first; l = l->rest)
      if (IsImg(l->first) || ContainsImage(l->first)) return true;
    return false;
  }
  // Replaces the first image depth first.
  tlogoobject* Replace(tLogoList* l, tlogoobject*& image, std::vector<int32_t>& path) {
    tListBuilder b;
    int32_t pos = 0;
    for (; l && l->first; l = l->rest) {
      ++pos;
      tlogoobject* item = l->first;
      // A null image means none has been found yet. Once it is set, later images are copied
      // unchanged and wait for the next search.
      if (!image && IsImg(item)) {
        image = item;
        path.insert(path.begin(), pos);
        b.Add(new tLogoList());
        continue;
      }
      if (!image && item->IsList() && ContainsImage(item)) {
        // The inner path is gathered apart and appended after this position, so paths read from
        // the outside in. For [pic [] more [a IMG2]] the outer position is 4 and the inner one 2,
        // giving [4 2].
        std::vector<int32_t> inner;
        tlogoobject* r = Replace(static_cast<tLogoList*>(item), image, inner);
        path.push_back(pos);
        path.insert(path.end(), inner.begin(), inner.end());
        b.Add(r);
        continue;
      }
      b.Add(item);
    }
    return b.Take();
  }
  tlogoobject* FindFirstImage(tlogoobject* list, tlogoobject*& image,
                              std::vector<int32_t>& path) override {
    // Replace takes a null image as its sign to keep searching, so a value left from an earlier
    // search would stop it from finding anything.
    image = nullptr;
    path.clear();
    return Replace(tLogoList::Cast(list), image, path);
  }
};

TEST_F(PropPrimsTest, ImagesAreSavedAsNestedReplacements) {
  tFakeSaveWorld fake;
  tSaveWorld* saved = SaveWorldState().saveWorld;
  SaveWorldState().saveWorld = &fake;
  Ok("pprop \"L \"pic \"IMG1 pprop \"L \"more [a IMG2]");
  const std::string text = PropertyListsText(world_);
  SaveWorldState().saveWorld = saved;
  // The first search takes IMG1 at [2], the second IMG2 at [4 2]. Each replacement wraps the text
  // before it, so the last one stands outermost, while the loadimage calls follow the list in
  // order 1, 2.
  EXPECT_EQ(text,
            "\r\nsetplist \"L deepreplace [4 2] deepreplace [2] [pic [] more [a []]]"
            " ( main'.loadimage 1 ) ( main'.loadimage 2 )\r\n");
  EXPECT_EQ(fake.added, (std::vector<std::string>{"IMG1", "IMG2"}));
}

TEST_F(PropPrimsTest, SlotsGrowByTenAndTheUsedCountSkipsTrailingGaps) {
  tTableGroup g("g", Table(), world_);
  tRefHolder one(tLogoInt::Create(1));
  g.Put("a", one.get());
  EXPECT_EQ(g.pairs.size(), 10u);
  for (const char* n : {"b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}) g.Put(n, one.get());
  EXPECT_EQ(g.pairs.size(), 20u);
  EXPECT_EQ(g.used, 11);
  g.Remove("j");
  EXPECT_EQ(g.used, 11);
  g.Remove("k");
  // Removing j left the count at 11 because k still stood behind it. With k gone, the count falls
  // past both free slots to i, the ninth.
  EXPECT_EQ(g.used, 9);  // past the gap "j" left
  EXPECT_EQ(g.IndexOf("I"), 8);
  g.Put("z", one.get());
  // Indexes start at 0, so the new entry takes the slot that j had, right after i at 8.
  EXPECT_EQ(g.IndexOf("z"), 9);
  g.Clear();
  EXPECT_EQ(g.used, 0);
  EXPECT_FALSE(g.HasPairs());
  EXPECT_EQ(g.Get("a"), nullptr);
}

TEST_F(PropPrimsTest, StoredValuesAreHeldAndReleased) {
  tlogoobject* v = tLogoList::CreateFromText("x y", false);
  tRefHolder hold(v);
  Table()->PutProp("L", "a", v);
  // One reference belongs to hold, the other to the table. Removing the property or clearing all
  // lists must give back exactly the table's one.
  EXPECT_EQ(v->RefCount(), 2);
  EXPECT_EQ(Table()->GetProp("L", "a"), v);  // the value itself, not a copy
  Table()->RemProp("L", "a");
  EXPECT_EQ(v->RefCount(), 1);
  Table()->PutProp("L", "a", v);
  ClearPropertyLists(world_);
  EXPECT_EQ(v->RefCount(), 1);
}

// What the listings, the writer and the reset of the world take from the table.
TEST_F(PropPrimsTest, TheWorldReachesTheTable) {
  // Must run before a statement stores a property: without a table the answer is a null pointer,
  // not an empty list.
  EXPECT_EQ(BuriedPropertyListNames(world_), nullptr);  // no table yet
  Ok("pprop \"L \"a 1 pprop \"M \"b 2");
  Ok("bury \"|\"L|");
  EXPECT_EQ(Eval("props"), "\"M");
  tRefHolder buried(BuriedPropertyListNames(world_));
  EXPECT_EQ(buried.get()->DisplayText(false), "\"L");
  tStringStream s;
  SavePropertyLists(world_, s);
  // L is written although it is buried: burying takes a list out of props but not out of the saved
  // text.
  EXPECT_EQ(s.data, "\r\nsetplist \"L [a 1]\r\n\r\nsetplist \"M [b 2]\r\n");
  ClearPropertyLists(world_);
  EXPECT_EQ(world_->propertyLists, nullptr);
  EXPECT_EQ(Eval("props"), "");
}

}  // namespace
