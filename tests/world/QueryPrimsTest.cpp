// Queries, listings and state on the real world: the descriptor dumps, the coordinate
// conversions of windows and controls through the window layer, property-list names in the
// bury family, setstate with property synonyms and the saved forms, the .donotsave marks.
#include <memory>
#include <string>
#include <vector>

#include "core/prims/LogoListPrims.h"
#include "core/prims/LogoWordPrims.h"
#include "core/tables/SaveText.h"
#include "tests/world/MainWorldTestSupport.h"
#include "tests/world/RecordingWindowLayer.h"
#include "world/prims/FilePrims.h"
#include "world/prims/MainObj.h"
#include "world/prims/QueryPrims.h"

namespace {

// Creates a control prototype with the main object pushed on the value stack, then registers it
// there by name so that ask can find it. The cast gives both branches of the conditional a common
// pointer type, which two unrelated prototype classes would lack.
tmultiobject* MakePrototype(const std::string& name, bool final) {
  tLogoStack& stack = CurrentValueStack();
  stack.Push(ObjectModel().mainObject);
  tmultiobject* cls =
      final ? static_cast<tmultiobject*>(CreateObjectOf<tLogoFinalControlPrototype>(stack, name, 1))
            : CreateObjectOf<tLogoControlPrototype>(stack, name, 1);
  dynamic_cast<tcontainerobject*>(ObjectModel().mainObject)->RegisterName(name, cls, 0);
  return cls;
}

class QueryPrimsTest : public MainWorldTest {
 protected:
  // The world's pointer is cleared before the holder lets go of the stream, so the world is not
  // left pointing at a released object while the base class takes it down.
  void TearDown() override {
    world_->outputStream = nullptr;
    stream_.reset();
    MainWorldTest::TearDown();
  }
  // The world's output stream writes into text the test reads.
  void SetOutputStream() {
    // The raw pointer is taken before the move, since text is null afterwards. The world stream
    // owns the buffer from then on, and written_ only borrows it while stream_ holds that stream.
    auto text = std::make_unique<tStringStream>();
    written_ = text.get();
    stream_ = std::make_unique<tRefHolder>(new tWorldStream(std::move(text), tWorldStream::kTextBox));
    world_->outputStream = stream_->get();
  }
  // The lines written to the stream, each with its CR LF; emptied when read.
  std::vector<std::string> TakeWritten() {
    // Splits at CR LF and keeps the pair on each line. Text after the last CR LF is not returned,
    // yet it is cleared with the rest.
    std::vector<std::string> lines;
    if (!written_) return lines;
    const std::string& data = written_->data;
    size_t from = 0;
    for (size_t at; (at = data.find("\r\n", from)) != std::string::npos; from = at + 2)
      lines.push_back(data.substr(from, at + 2 - from));
    written_->data.clear();
    // Emptying the data does not by itself move the stream's position; going back to the start
    // makes the next write begin at 0.
    written_->Seek(0, kSeekBegin);
    return lines;
  }
  // Gives a test the object t1 of a new class dog, whose own tables can be filled without touching
  // the world's.
  void MakeDog() { Ok("newclass \"main \"dog [] new \"dog [name t1]"); }

  std::unique_ptr<tRefHolder> stream_;
  // Null until SetOutputStream has run; TakeWritten then answers no lines.
  tStringStream* written_ = nullptr;
};

TEST_F(QueryPrimsTest, DumpLinesPadNameAndClassToTwentyColumns) {
  tTabDesc* who = world_->table->Lookup(GetDictNameCode("who"));
  ASSERT_NE(who, nullptr);
  EXPECT_EQ(DescriptorDumpLine(who),
            "who                 tMainPasProcDesc0p   varpar=false defpar=0 funtype=etFun "
            "donotsavenow=0 donotsaveperm=0\r\n");
  tTabDesc* word = world_->table->Lookup(GetDictNameCode("word"));
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(DescriptorDumpLine(word),
            "word                tMainPasProcDesc     varpar=true  defpar=2 funtype=etFun "
            "donotsavenow=0 donotsaveperm=0\r\n");
  // The name has 22 characters, more than its column. It is neither cut nor followed by a blank,
  // so the class name comes directly after it. A variable's line also ends there, without the
  // procedure fields, even though a save flag is set.
  tLogoVarDesc plain(InternName("averyveryverylongname1"), kDoNotSaveNow, 0, nullptr);
  EXPECT_EQ(DescriptorDumpLine(&plain), "averyveryverylongname1tLogoVarDesc\r\n");
}

TEST_F(QueryPrimsTest, DumpLinesNameTheFixedInputFamilies) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"who", "tMainPasProcDesc0p"},      {"is?", "tMainPasProcDesc1b"},
      {"repcount", "tMainPasProcDesc0i"}, {"ask", "tMainPasProcDesc2pF"},
      {"ifelse", "tMainPasProcDesc3pF"},  {"pprop", "tMainPasProcDesc3p"}};
  // The blank after the family is part of the comparison: without it, an entry of family
  // tMainPasProcDesc3pF would also pass for tMainPasProcDesc3p.
  for (const auto& [key, family] : cases) {
    tTabDesc* entry = world_->table->Lookup(GetDictNameCode(key));
    ASSERT_NE(entry, nullptr) << key;
    // The family's name starts in column 21 and the padding follows it.
    EXPECT_EQ(DescriptorDumpLine(entry).substr(20, family.size() + 1), family + " ") << key;
  }
}

TEST_F(QueryPrimsTest, ElementTypeNamesAndCategoryPrefixes) {
  EXPECT_EQ(ElementTypeName(etFun), "etFun");
  EXPECT_EQ(ElementTypeName(etIfFun), "etIfFun");
  EXPECT_EQ(ElementTypeName(etMulOp), "etMulOp");
  EXPECT_EQ(ElementTypeName(etUsualPrefix), "etUsualPrefix");
  // A number without a name is answered as its digits.
  EXPECT_EQ(ElementTypeName(200), "200");
  // The last two rows lie outside the known categories and must give an empty prefix, just as
  // ecUserProc and ecOther do.
  const std::vector<std::pair<int32_t, std::string>> prefixes = {{ecUserProc, ""},
                                                                 {ecEvent, "event'"},
                                                                 {ecGlobalVar, "global'"},
                                                                 {ecCommonVar, "common'"},
                                                                 {ecOwnVar, "own'"},
                                                                 {ecPropertyValue, "setting'"},
                                                                 {ecPropertyList, "properties'"},
                                                                 {ecNamedObject, "object'"},
                                                                 {ecOther, ""},
                                                                 {-1, ""},
                                                                 {9, ""}};
  for (const auto& [category, text] : prefixes) EXPECT_EQ(CategoryPrefix(category), text);
}

TEST_F(QueryPrimsTest, ProceduresAndVariablesWriteTheOwnTablesToTheOutputStream) {
  MakeDog();
  Ok("ask \"t1 [.procedures .variables]");  // no stream set: nothing is written
  SetOutputStream();
  Ok("ask \"t1 [haveown \"a 1 define \"twice [[n] [output :n * 2]] .donotsaveproc \"twice]");
  Ok("ask \"t1 [.procedures]");
  std::vector<std::string> written = TakeWritten();
  // The flag proves that the line was met. Without it the loop would pass even if the dump held no
  // entry for twice.
  bool sawTwice = false;
  for (const std::string& line : written) {
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    // The blank after the name keeps out entries whose names merely begin with twice.
    if (line.rfind("twice ", 0) == 0) {
      sawTwice = true;
      EXPECT_NE(line.find(" varpar=false defpar=1 funtype=etFun donotsavenow=1 donotsaveperm=0"),
                std::string::npos)
          << line;
    }
  }
  EXPECT_TRUE(sawTwice);
  Ok("ask \"t1 [.variables]");
  written = TakeWritten();
  ASSERT_FALSE(written.empty());
  bool sawA = false;
  for (const std::string& line : written) {
    if (line.rfind("a ", 0) != 0) continue;
    sawA = true;
    // One letter and 19 blanks fill the 20 columns of the name.
    EXPECT_EQ(line, std::string("a") + std::string(19, ' ') + "tLogoVarDesc\r\n");
  }
  EXPECT_TRUE(sawA);
}

TEST_F(QueryPrimsTest, TheDumpGoesIntoTheWorldsOwnStream) {
  auto text = std::make_unique<tStringStream>();
  tStringStream* collected = text.get();
  tRefHolder stream(new tWorldStream(std::move(text), tWorldStream::kTextBox));
  world_->outputStream = stream.get();
  Ok("define \"zzdump [[] [output 1]] .procedures");
  // The stream belongs to this test and not to the fixture, so it is detached here, before its
  // holder goes out of scope.
  world_->outputStream = nullptr;
  const std::string& data = collected->data;
  const size_t at = data.find("zzdump");
  ASSERT_NE(at, std::string::npos);
  // The entry must begin a line: it is either the very first text or comes right after a CR LF.
  // Testing for 0 first keeps at - 2 from wrapping around.
  EXPECT_TRUE(at == 0 || data.substr(at - 2, 2) == "\r\n");
  EXPECT_NE(data.find("who                 tMainPasProcDesc0p   varpar=false defpar=0"),
            std::string::npos);
}

TEST_F(QueryPrimsTest, WindowConversionsGoThroughTheWindowLayer) {
  tmultiobject* cls = MakePrototype("Pane", false);
  // Puts the window versions of the primitives into the prototype's own table, so asking Pane
  // reaches them while the world keeps its own.
  RegisterWindowCoordinatePrimitives(cls->table, cls);
  // No window layer is installed yet, so the conversions have nothing to ask and fail.
  EXPECT_EQ(Run("ask \"Pane [ignore toscreen [1 2]]"), erNotInsideWin);
  EXPECT_EQ(Run("ask \"Pane [ignore mousepos]"), erNotInsideWin);
  EXPECT_EQ(Run("ask \"Pane [setmousepos [1 2]]"), erNotInsideWin);
  // Declared before the scoped installer, so it is destroyed after it and the installed layer
  // stays alive for as long as it is in use.
  tRecordingWindowLayer windows;
  tScopedWindowServices installed(windows);
  // The layer rounds 1.4 to 1 and adds 100, giving 101; -2.6 rounds to -3, and 50 - (-3) gives 53.
  EXPECT_EQ(Eval("ask \"Pane [toscreen [1.4 -2.6]]"), "101 53");
  EXPECT_EQ(windows.convertedFor, cls);
  // The way back puts x half a pixel in: 103 - 100 + 0.5 is 3.5, and 50 - 40 is 10.
  EXPECT_EQ(Eval("ask \"Pane [toobject [103 40]]"), "3.5 10");
  EXPECT_EQ(Eval("ask \"Pane [mousepos]"), "1.25 -2");
  Ok("ask \"Pane [setmousepos [7 -8]]");
  ASSERT_EQ(windows.pointerMoves.size(), 1u);
  EXPECT_EQ(windows.pointerMoves[0].first, 7);
  EXPECT_EQ(windows.pointerMoves[0].second, -8);
  // The world's own conversions stay the identity.
  EXPECT_EQ(Eval("toscreen [1.4 -2.6]"), "1.4 -2.6");
  // The input is checked before the layer is called. A non-list gives erExpectList for toscreen
  // but erExpectList2 for setmousepos, and 1.5e20 is far beyond the 32-bit pixel coordinates the
  // layer takes.
  const std::vector<std::pair<std::string, int>> errors = {
      {"ask \"Pane [ignore toscreen 5]", erExpectList},
      {"ask \"Pane [ignore toscreen [1]]", erExpectList2},
      {"ask \"Pane [ignore toscreen [1 2 3]]", erExpectList2},
      {"ask \"Pane [ignore toscreen [a 2]]", erExpectNumber},
      {"ask \"Pane [ignore toobject [1.5e20 2]]", erMinMax},
      {"ask \"Pane [setmousepos 5]", erExpectList2},
      {"ask \"Pane [setmousepos [1]]", erExpectList2},
      {"ask \"Pane [setmousepos [1 2 3]]", erExpectList2},
  };
  for (const auto& [text, code] : errors) EXPECT_EQ(Run(text), code) << text;
  // Still the one move from above: the three faulty setmousepos calls did not reach the layer.
  EXPECT_EQ(windows.pointerMoves.size(), 1u);
}

TEST_F(QueryPrimsTest, AFinalPrototypeWithoutPlaceAnswersDefaults) {
  MakePrototype("Pointer", true);
  EXPECT_EQ(Eval("ask \"Pointer [mousepos]"), "0 0");
  Ok("ask \"Pointer [setmousepos [1 2]]");
  // With ignore waiting for a value, the error shows that setmousepos did run as a command and
  // reported nothing.
  EXPECT_EQ(Run("ask \"Pointer [ignore setmousepos [1 2]]"), erDidNotReport);
}

TEST_F(QueryPrimsTest, PropertyListNamesGoToTheWorkspaceTable) {
  Ok("pprop \"colours \"a 1 pprop \"sizes \"b 2");
  Ok("bury [properties'colours]");
  EXPECT_EQ(Eval("props"), "\"sizes");
  Ok("unbury [properties'colours]");
  EXPECT_EQ(Eval("props"), "\"colours \"sizes");
  Ok(".hide [properties'sizes]");
  EXPECT_EQ(Eval("props"), "\"colours");
}

TEST_F(QueryPrimsTest, BuriedOfTheWorldEndsWithTheBuriedPropertyLists) {
  Ok("define \"p1 [[] [output 1]] make \"g 1 bury [p1 :g]");
  EXPECT_EQ(Eval("buried"), "p1 :g");
  Ok("pprop \"pl1 \"a 1 pprop \"pl2 \"b 2 bury [properties'pl1 properties'pl2]");
  // The world's own entries come first, then the property lists, each with a leading quote as in
  // props.
  EXPECT_EQ(Eval("buried"), "p1 :g \"pl1 \"pl2");
  // Of another object only its own entries.
  MakeDog();
  EXPECT_EQ(Eval("ask \"t1 [buried]"), "");
}

TEST_F(QueryPrimsTest, SetStateWithAPropertySynonymRunsTheSetter) {
  MakeDog();
  constexpr uint8_t kKeyMenuRow = 176;
  sstrings& synonyms = PropertyRows()[kKeyMenuRow].synonyms;
  ASSERT_FALSE(synonyms.empty());
  // A copy, because the rows are shared beyond this test and the added synonym must not remain in
  // them.
  const sstrings saved = synonyms;
  synonyms.push_back("hotkeys");
  PropertyRowsChanged();
  const int code = Run("ask \"t1 [setstate [hotkeys [a [ignore 1]]]]");
  // The rows are restored before the result is checked: a failing ASSERT leaves the function at
  // once and would skip the restoration. That is why the code is kept in a variable; -1 means that
  // no error occurred.
  synonyms = saved;
  PropertyRowsChanged();
  ASSERT_EQ(code, -1);
  tmultiobject* t1 = Obj("t1");
  ASSERT_NE(t1->keyMenu, nullptr);
  EXPECT_EQ(t1->keyMenu->DisplayText(false), "a [ignore 1]");
  // The own variable of the synonym stays as well, without procedures of its own.
  EXPECT_EQ(Eval("ask \"t1 [get \"hotkeys]"), "a [ignore 1]");
  // The value can be read with get, but the bare name is not a procedure.
  EXPECT_EQ(Run("ask \"t1 [ignore hotkeys]"), erDoNotKnowHowTo);
}

TEST_F(QueryPrimsTest, SavedFormsOfSetState) {
  MakeDog();
  // Property numbers become the property's name.
  Ok("ask \"t1 [.setstate [176 [x [ignore 2]] size 3]]");
  ASSERT_NE(Obj("t1")->keyMenu, nullptr);
  // 176 is the row of the key menu, the same number as kKeyMenuRow in the test above, so the list
  // after it became t1's key menu.
  EXPECT_EQ(Obj("t1")->keyMenu->DisplayText(false), "x [ignore 2]");
  EXPECT_EQ(Eval("ask \"t1 [size]"), "3");
  // The form with an image table: the odd last item is the table, empty here.
  Ok("ask \"t1 [.setstate. [colour red []]]");
  // Of the three items, colour and red form the pair; the third is left over and taken as the
  // table.
  EXPECT_EQ(Eval("ask \"t1 [colour]"), "red");
  EXPECT_EQ(Run(".setstate 5"), erExpectList);
  EXPECT_EQ(Run(".setstate. 5"), erExpectList);
}

TEST_F(QueryPrimsTest, DoNotSaveMarksTheEntriesUntilTheyChange) {
  MakeDog();
  Ok("define \"q [[] [output 1]] make \"g 1");
  Ok(".donotsave \"t1 .donotsaveproc \"q .donotsavevar \":g");
  EXPECT_TRUE(world_->namedObjects->Lookup(InternName("t1"))->flags & kDoNotSaveNow);
  EXPECT_TRUE(world_->table->Lookup(InternName("q"))->flags & kDoNotSaveNow);
  tTabDesc* g = world_->globalVars->Lookup(InternName("g"));
  EXPECT_TRUE(g->flags & kDoNotSaveNow);
  // Assigning a new value clears the mark. The entry itself stays in place, so the pointer g taken
  // before is still good for the check.
  Ok("make \"g 2");
  EXPECT_FALSE(g->flags & kDoNotSaveNow);
  Ok("ask \"t1 [haveown \"a 1 haveown \"b 2 setevent \"onClick [] .donotsaveevent \"onClick]");
  tmultiobject* t1 = Obj("t1");
  EXPECT_TRUE(t1->ownEventTable->Lookup(InternName("onClick"))->flags & kDoNotSaveNow);
  Ok("ask \"t1 [.donotsavevar \"a]");
  EXPECT_TRUE(t1->ownVarTable->Lookup(InternName("a"))->flags & kDoNotSaveNow);
  // Only the named variable is marked; .donotsaveallvars below then reaches b as well.
  EXPECT_FALSE(t1->ownVarTable->Lookup(InternName("b"))->flags & kDoNotSaveNow);
  Ok("ask \"t1 [.donotsaveallvars]");
  t1->ownVarTable->ForEachEntry(
      [](tTabDesc* e) { EXPECT_TRUE(e->flags & kDoNotSaveNow) << e->GetName(); });
}

TEST_F(QueryPrimsTest, HiddenEntriesLeaveEveryListing) {
  MakeDog();
  Ok("make \"g 1 .hide \":g");
  EXPECT_EQ(Eval("member? \":g names"), "false");
  Ok("ask \"t1 [haveown \"a 1 setevent \"onClick [] .hide [a event'onClick]]");
  // The hidden a is gone, while the key menu setting of t1 is still listed.
  EXPECT_EQ(Eval("ask \"t1 [variables]"), "setting'keyMenu");
  EXPECT_EQ(Eval("ask \"t1 [events]"), "");
  Ok(".hide \"object't1");
  EXPECT_EQ(Eval("objects"), "object'dog");
  Ok("bury \"object'dog");
  // Only dog is listed: t1 was hidden, and hiding an entry does not make it buried.
  EXPECT_EQ(Eval("buried"), "object'dog");
}

}  // namespace
