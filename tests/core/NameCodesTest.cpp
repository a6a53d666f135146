/*
 * Exercises the tables that turn Logo names into numeric codes and back, and the built-in codes,
 * property rows, class synonyms and any-words filled from a language dictionary. The tables, the
 * dictionary and the NoAnsiNames flag are global, so the fixture resets them between tests. Most
 * tests first call Use or UseEnglish, which installs a dictionary and rebuilds the names from it.
 * Codes are handed out in order from 1, which lets the tests state exact numbers. Messages raised
 * on the way are collected by a headless dialog object, where the tests count and compare them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/names/LangDict.h"
#include "core/names/LangDictTab.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/services/LogoDialogs.h"

namespace {

// The middle dot as a single code-page byte. In front of a name it makes a reference into the
// dictionary, such as dot, "other", dot, "true" for the key true in section other.
const std::string kDot = "\xB7";

// Reads the whole file in binary mode, so code-page bytes and line ends arrive unchanged. A file
// that can't be opened gives an empty string, which UseEnglish turns into a test failure.
std::string EnglishSource() {
  // Not through __FILE__: the compiler cache may make it relative to the build folder.
  std::ifstream in(LOGO_DATA_DIR "/dict/english.txt", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The order matters: entry i must be the name of entry i in EventFieldCodes and of the code
// eventCodesLow + 1 + i. A new event has to go into both lists at the same place.
const char* const kEventNames[46] = {
    "onCreate",
    "onClean",
    "onClick",
    "onDoubleClick",
    "onLeftDown",
    "onRightDown",
    "onMiddleDown",
    "onLeftUp",
    "onRightUp",
    "onMiddleUp",
    "onDrag",
    "onPush",
    "onRelease",
    "onTool",
    "onChange",
    "onChanged",
    "onPagelistChanged",
    "onMouseMove",
    "onMouseEnter",
    "onMouseLeave",
    "onVoiceCommand",
    "onAddBehaviour",
    "onDeleteBehaviour",
    "onCollide",
    "onBounce",
    "onLoad",
    "onPositionChange",
    "onPlayStateChange",
    "onStatusChanged",
    "onReceive",
    "onJoystickButton1Down",
    "onJoystickButton1Up",
    "onJoystickButton2Down",
    "onJoystickButton2Up",
    "onJoystickButton3Down",
    "onJoystickButton3Up",
    "onJoystickButton4Down",
    "onJoystickButton4Up",
    "onJoystickMove",
    "onBegin",
    "onComplete",
    "onShowPage",
    "onHidePage",
    "onTurnToolBar",
    "onReceiveObject",
    "onErase",
};

// Copies the codes as they are at the time of the call, so call it after the dictionary has been
// installed and the names rebuilt.
std::vector<tNameCode> EventFieldCodes() {
  const tBuiltinCodes& b = BuiltinCodes();
  return {b.onCreate,
          b.onClean,
          b.onClick,
          b.onDoubleClick,
          b.onLeftDown,
          b.onRightDown,
          b.onMiddleDown,
          b.onLeftUp,
          b.onRightUp,
          b.onMiddleUp,
          b.onDrag,
          b.onPush,
          b.onRelease,
          b.onTool,
          b.onChange,
          b.onChanged,
          b.onPagelistChanged,
          b.onMouseMove,
          b.onMouseEnter,
          b.onMouseLeave,
          b.onVoiceCommand,
          b.onAddBehaviour,
          b.onDeleteBehaviour,
          b.onCollide,
          b.onBounce,
          b.onLoad,
          b.onPositionChange,
          b.onPlayStateChange,
          b.onStatusChanged,
          b.onReceive,
          b.onJoystickButton1Down,
          b.onJoystickButton1Up,
          b.onJoystickButton2Down,
          b.onJoystickButton2Up,
          b.onJoystickButton3Down,
          b.onJoystickButton3Up,
          b.onJoystickButton4Down,
          b.onJoystickButton4Up,
          b.onJoystickMove,
          b.onBegin,
          b.onComplete,
          b.onShowPage,
          b.onHidePage,
          b.onTurnToolBar,
          b.onReceiveObject,
          b.onErase};
}

class NameCodesTest : public ::testing::Test {
 protected:
  // The dialogs are in place before a test calls Use, because the rebuild itself may report
  // missing words and those messages must be collected too.
  void SetUp() override {
    FreeNameCodes();
    FreeLogoDictionary();
    gDialogServices.Install(&dialogs_);
  }
  void TearDown() override {
    // Detaches dialogs_ first: it is a member of the fixture and dies with it, while
    // gDialogServices lives on and would keep a dangling pointer.
    gDialogServices.Install(nullptr);
    FreeNameCodes();
    FreeLogoDictionary();
    // A dictionary with an ansi entry, or a test itself, may have turned this off; the next test
    // expects names to be compared with accents kept.
    NoAnsiNames() = true;
  }
  // Installs a dictionary and rebuilds the names from it.
  void Use(const std::string& text) {
    auto d = std::make_unique<TDTables>();
    d->LoadFromText(text.data(), text.size());
    d->Finish();
    // Ownership of the tables moves into the installed dictionary. The rebuild has to come after
    // this step, since it looks up every built-in word there.
    InstallLogoDictionary(std::move(d), "test");
    RebuildNameCodes();
  }
  void UseEnglish() {
    const std::string text = EnglishSource();
    ASSERT_FALSE(text.empty());
    Use(text);
  }
  tHeadlessDialogs dialogs_;
};

TEST_F(NameCodesTest, InterningKeepsTheFirstSpelling) {
  UseEnglish();
  // Codes are dense and start at 1, so the number of names is also the highest code, and the next
  // new name gets n + 1.
  const size_t n = InternedNameCount();
  const tNameCode code = InternName("Forward");
  EXPECT_EQ(code, n + 1);
  EXPECT_EQ(InternName("forward"), code);
  EXPECT_EQ(InternName("FORWARD"), code);
  EXPECT_EQ(GetCodeName(code), "Forward");
  EXPECT_EQ(FindNameCode("fOrWaRd"), code);
  // 0 is the answer for a name that isn't in the tables; no name is ever given that code, as
  // GetCodeName(0) below confirms.
  EXPECT_EQ(FindNameCode("backward"), 0u);  // looking up adds nothing
  EXPECT_EQ(InternedNameCount(), n + 1);
  EXPECT_EQ(InternName("backward"), n + 2);
  EXPECT_EQ(GetCodeName(0), "<Unknown name>");
  EXPECT_EQ(GetCodeName(n + 3), "<Unknown name>");
  EXPECT_EQ(InternName(""), n + 3);  // the empty name is a name like any other
  EXPECT_EQ(GetCodeName(n + 3), "");
}

TEST_F(NameCodesTest, TablesStaySorted) {
  // Selects the comparison that folds accents, so that accented and plain spellings meet in one
  // entry.
  NoAnsiNames() = false;
  const std::vector<std::string> names = {"zeta",
                                          "Alpha",
                                          "m",
                                          "\x8E"
                                          "aba",
                                          "beta",
                                          "ALPHA",
                                          "zaba",
                                          "a1",
                                          "",
                                          "omega",
                                          "\xE4pfel",
                                          "apfel"};
  // Twelve names give nine codes: ALPHA repeats Alpha, zaba repeats the spelling with the caron,
  // and apfel repeats the one with the umlaut. The count also shows that without a dictionary the
  // tables hold no built-in names.
  for (const auto& n : names) InternName(n);
  EXPECT_EQ(InternName("zaba"), InternName("\x8E"
                                           "aba"));  // Žaba and zaba share one code
  EXPECT_EQ(InternName("apfel"), InternName("\xE4pfel"));
  ASSERT_EQ(InternedNameCount(), 9u);
  const tcoderec* previous = nullptr;
  // Each entry must be strictly less than the next, which proves both the order and that no two
  // entries compare equal.
  Names().byText->ForEachInOrder([&](const tcoderec& r) {
    if (previous) {
      EXPECT_LT(CompareLogoNames(previous->text, r.text), 0) << previous->text << " " << r.text;
    }
    previous = &r;
  });
  ASSERT_EQ(Names().byCode->count, Names().byText->Count());
  // The table by code has no gaps: the item at index i carries code i + 1.
  for (int32_t i = 0; i < Names().byCode->count; ++i)
    EXPECT_EQ(static_cast<tcoderec*>(Names().byCode->ItemAt(i))->code, tNameCode(i + 1));
}

TEST_F(NameCodesTest, ObjectNumbers) {
  UseEnglish();
  const size_t n = InternedNameCount();
  // The code keeps only the low 16 bits of the number. 65547 is 65536 + 11 and gives 11, 65536
  // gives 0, -1 gives 65535, and both a plus sign and leading zeros are accepted.
  const std::vector<std::pair<std::string, tNameCode>> numbers = {
      {"#12", 12},    {"#65547", 11}, {"#0", 0},   {"#65535", 65535},       {"#65536", 0},
      {"#-1", 65535}, {"#+7", 7},     {"#007", 7}, {"#2147483647", 0xFFFF}, {"#-2147483648", 0},
  };
  for (const auto& [text, low] : numbers) {
    const tNameCode code = InternName(text);
    EXPECT_EQ(code, kObjectNumberBase + low) << text;
    EXPECT_TRUE(IsObjectNumberCode(code)) << text;
    EXPECT_EQ(GetCodeName(code), "<Unknown name>") << text;
  }
  EXPECT_EQ(InternedNameCount(), n);  // object numbers never enter the tables
  EXPECT_EQ(InternName("#12a"), n + 1);
  EXPECT_EQ(GetCodeName(n + 1), "#12a");
  EXPECT_FALSE(IsObjectNumberCode(n + 1));
  // These miss the form "#", optional sign, digits and nothing else, or, like 2147483648, lie just
  // outside the signed 32-bit range. They are therefore interned as plain names with codes below
  // kObjectNumberBase.
  for (const char* ordinary : {"#", "#-", "# 12", "#12 ", "#2147483648", "#1e3", "#0x10"})
    EXPECT_LT(InternName(ordinary), kObjectNumberBase) << ordinary;
  // One for "#12a" and seven from the loop.
  EXPECT_EQ(InternedNameCount(), n + 8);
}

// A small dictionary in which each key lists its words, the main word first. In setfix the star
// marks the place of the word in a setter name. setpc has an entry of its own, so a reference to
// it must not be built from the setter pattern.
const char kSmall[] =
    "[system]\n"
    "setfix=set*\n"
    "[other]\n"
    "true=yes\n"
    "[dict]\n"
    "create=create make\n"
    "destroy=destroy\n"
    "forward=forward fd\n"
    "heading=heading\n"
    "setpc=setpencolour\n"
    "any=any anything\n"
    "[name]\n"
    "defaultaction=default\n";

TEST_F(NameCodesTest, DotReferences) {
  Use(kSmall);
  // kSmall lacks most built-in words, so the rebuild has already reported many of them; only
  // messages from the references below should count.
  dialogs_.messages.clear();
  EXPECT_EQ(InternName(kDot + "forward"), InternName("forward"));
  EXPECT_EQ(InternName(kDot + "setheading"), InternName("setheading"));
  // The key forward lists "forward fd". The reference drops "set", finds the key for the rest and
  // applies the setter pattern to its first word.
  EXPECT_EQ(InternName(kDot + "setforward"), InternName("setforward"));  // main word only
  EXPECT_EQ(InternName(kDot + "setpc"), InternName("setpencolour"));     // a key of its own
  EXPECT_EQ(InternName(kDot + "other" + kDot + "true"), InternName("yes"));
  // A reference may name its section between two dots. Without one, as in the lines above, the key
  // is looked up in section dict.
  EXPECT_EQ(InternName(kDot + "name" + kDot + "defaultaction"), BuiltinCodes().defaultaction);
  EXPECT_TRUE(dialogs_.messages.empty());

  // The middle dot alone is an ordinary name.
  const tNameCode dotCode = InternName(kDot);
  EXPECT_EQ(GetCodeName(dotCode), kDot);
  EXPECT_TRUE(dialogs_.messages.empty());

  const std::vector<std::string> unresolved = {
      kDot + "nokey",
      kDot + "setnokey",
      kDot + "Setheading",  // "set" as written only
      kDot + "other" + kDot + "nokey",
      kDot + "nosection" + kDot + "true",
  };
  for (const std::string& name : unresolved) {
    dialogs_.messages.clear();
    const tNameCode code = InternName(name);
    ASSERT_EQ(dialogs_.messages.size(), 1u) << name;
    EXPECT_EQ(dialogs_.messages[0].message, "???" + name);
    EXPECT_EQ(GetCodeName(code), name);
  }
  // A stray reference met again is not shown again.
  dialogs_.messages.clear();
  // This name was interned by the first round of the loop above.
  InternName(kDot + "nokey");
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(NameCodesTest, DotSetReferencesFollowTheSetterPattern) {
  // The added section repeats setfix, and the later entry wins over the one in kSmall. With "*!"
  // the word takes the place of the star, giving "forward!".
  Use(std::string(kSmall) + "[system]\nsetfix=*!\n");
  EXPECT_EQ(GetCodeName(InternName(kDot + "setforward")), "forward!");
  // A pattern without a star is simply put in front of the word.
  Use(std::string(kSmall) + "[system]\nsetfix=put\n");
  EXPECT_EQ(GetCodeName(InternName(kDot + "setforward")), "putforward");
}

TEST_F(NameCodesTest, SetterForms) {
  Use(kSmall);
  EXPECT_EQ(SetterForm("forward"), "setforward");
  // Only the first word of a list is used, and an empty list leaves the bare pattern text.
  EXPECT_EQ(MakeSetterName("fd forward"), "setfd");
  EXPECT_EQ(MakeSetterName(""), "set");
  EXPECT_EQ(GetSetterCode("pos"), InternName("setpos"));
  EXPECT_EQ(GetCodeName(GetSetterCode("Volume")), "setVolume");  // the word as written
}

TEST_F(NameCodesTest, BuiltinNamesWithEnglish) {
  UseEnglish();
  // The streamed text is evaluated only when the check fails, and then the list has at least one
  // message, so front() is valid.
  EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.front().message;
  // create, destroy, then defaultaction
  EXPECT_EQ(GetCodeName(1), "create");
  EXPECT_EQ(GetCodeName(2), "destroy");
  EXPECT_EQ(BuiltinCodes().defaultaction, 3u);
  EXPECT_EQ(GetCodeName(3), "defaultaction");
  // The lower bound is exclusive and the upper one inclusive. Code 3 belongs to defaultaction, the
  // 46 events take 4 to 49, and output follows with 50. IsEventCode relies on the events being
  // interned in one unbroken run.
  EXPECT_EQ(Names().eventCodesLow, 3u);
  EXPECT_EQ(Names().eventCodesHigh, Names().eventCodesLow + 46);
  const std::vector<tNameCode> events = EventFieldCodes();
  // Checks each event three ways: its field holds the expected number, that number leads back to
  // the right name, and it lies in the event range.
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i], Names().eventCodesLow + 1 + i) << kEventNames[i];
    EXPECT_EQ(GetCodeName(events[i]), kEventNames[i]);
    EXPECT_TRUE(IsEventCode(events[i]));
  }
  EXPECT_FALSE(IsEventCode(BuiltinCodes().defaultaction));
  EXPECT_FALSE(IsEventCode(BuiltinCodes().output));
  EXPECT_FALSE(IsEventCode(0));
  EXPECT_EQ(BuiltinCodes().output, Names().eventCodesHigh + 1);
  EXPECT_EQ(GetCodeName(BuiltinCodes().output), "output");
  EXPECT_EQ(FindNameCode("op"), 0u);  // only the main word is interned here
  EXPECT_EQ(GetCodeName(BuiltinCodes().stop), "stop");
  EXPECT_EQ(GetCodeName(BuiltinCodes().minus), "-");
  EXPECT_EQ(GetCodeName(BuiltinCodes().plus), "+");
  EXPECT_EQ(GetCodeName(BuiltinCodes().askobj), "@askobj");
  EXPECT_EQ(GetCodeName(BuiltinCodes().childdestination), "@childdestination");
  EXPECT_EQ(GetCodeName(BuiltinCodes().unaryMinus), "<unary ->");
  EXPECT_EQ(GetCodeName(BuiltinCodes().unaryPlus), "<unary +>");
  EXPECT_EQ(BuiltinCodes().unaryPlus, BuiltinCodes().stop + 6);
  EXPECT_EQ(GetCodeName(BuiltinCodes().classMain), "main");
  EXPECT_EQ(GetCodeName(BuiltinCodes().initList), "initList");
  EXPECT_EQ(GetCodeName(BuiltinCodes().namePrefix), "namePrefix");
  EXPECT_EQ(GetCodeName(BuiltinCodes().savePicture), "savePicture");
  EXPECT_EQ(GetCodeName(BuiltinCodes().voiceCommand), "voiceCommand");
  EXPECT_EQ(GetCodeName(BuiltinCodes().fileName), "fileName");
  EXPECT_EQ(GetCodeName(BuiltinCodes().classWindow), "window");
  EXPECT_EQ(Names().anyWords, sstrings{"any"});
  EXPECT_EQ(Names().topLevelWord, "toplevel");
  EXPECT_EQ(Names().errorWord, "error");
  const tBuiltinCodes& b = BuiltinCodes();
  const tNameCode mouse[6] = {b.onLeftDown, b.onRightDown, b.onMiddleDown,
                              b.onLeftUp,   b.onRightUp,   b.onMiddleUp};
  // The array keeps the three down events first and then the three up events, each in the order
  // left, right, middle.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Names().mouseButtonEventCodes[i], mouse[i]) << i;
  // Both the British and the American spelling of the behaviour words have to be in the list, as
  // each spelling has its own code.
  EXPECT_EQ(Names().askExcludedCodes,
            (acodes{InternName("create"), InternName("destroy"), InternName("addBehaviour"),
                    InternName("addBehavior"), InternName("removeBehaviour"),
                    InternName("removeBehavior")}));
  EXPECT_EQ(Names().namePropertyCodes, (acodes{InternName("name"), InternName(".name")}));
  EXPECT_EQ(OptionHTMLcharset(), "windows-1252");
  EXPECT_TRUE(NoAnsiNames());
}

TEST_F(NameCodesTest, MissingNamesStillGetTheirRanges) {
  // With nothing but the setter pattern, every built-in word is missing. Each then gets its key
  // between @ signs as a placeholder, so the same number of codes is used and the event range
  // stays at 3 and 49.
  Use("[system]\nsetfix=set*\n");
  EXPECT_EQ(GetCodeName(1), "@create@");
  EXPECT_EQ(GetCodeName(2), "@destroy@");
  EXPECT_EQ(GetCodeName(BuiltinCodes().defaultaction), "@defaultaction@");
  EXPECT_EQ(Names().eventCodesLow, 3u);
  EXPECT_EQ(Names().eventCodesHigh, 49u);
  EXPECT_EQ(GetCodeName(BuiltinCodes().onClick), "@onClick@");
  EXPECT_TRUE(IsEventCode(BuiltinCodes().onClick));
  // onErase is the last event, with code 49, so this checks that the upper bound belongs to the
  // range.
  EXPECT_TRUE(IsEventCode(BuiltinCodes().onErase));
  EXPECT_EQ(GetCodeName(BuiltinCodes().output), "@output@");
  EXPECT_EQ(GetCodeName(BuiltinCodes().classMain), "@main@");
  EXPECT_TRUE(Names().anyWords.empty());
  EXPECT_EQ(Names().topLevelWord, "@toplevel@");
  EXPECT_EQ(Names().errorWord, "@error@");
  // Lists of words and codes are left empty when their entries are missing; they get no
  // placeholder, unlike single names.
  EXPECT_TRUE(Names().askExcludedCodes.empty());
  EXPECT_EQ(Names().namePropertyCodes, (acodes{InternName("@name@"), InternName("@.name@")}));
  // A property row without an entry has its key as its only word.
  EXPECT_EQ(GetPropertyRowName(47), "penColour");
  EXPECT_EQ(PropertyRows()[47].synonyms, sstrings{"penColour"});
  // Looks for the exact message anywhere in the list, since the rebuild reports many missing words
  // and their order isn't tested.
  auto has = [this](const std::string& text) {
    for (const auto& m : dialogs_.messages)
      if (m.message == text) return true;
    return false;
  };
  const std::string prefix = "Translation Error - Unknown language string: ";
  for (const char* key :
       {"create", "destroy", "onClick", "onErase", "output", "stop", "any", "toplevel", "penColour",
        "addBehaviour", "removeBehaviour", "name", ".name"})
    EXPECT_TRUE(has(prefix + "dict-" + key)) << key;
  // Quiet lookups: name and class sections, other.error.
  for (const char* quiet : {"name-defaultaction", "class-main", "other-error", "set-penColour",
                            "get-penColour", "class-button"})
    EXPECT_FALSE(has(prefix + quiet)) << quiet;
}

TEST_F(NameCodesTest, PropertyTableWithEnglish) {
  UseEnglish();
  int filled = 0;
  // Collects the main codes already met, so that a main word used by two rows shows up as a failed
  // insert.
  std::set<tNameCode> mainCodes;
  for (int id = 0; id < kPropertyRowCount; ++id) {
    const pcrecord& row = PropertyRows()[id];
    // Row 29 and the rows above 184 are unused. Ids 0 to 184 are 185 rows, less row 29, which
    // gives the 184 filled rows expected below.
    const bool empty = id == 29 || id > 184;
    EXPECT_EQ(PropertyRowKey(id) == nullptr, empty) << id;
    if (empty) {
      EXPECT_EQ(row.mainCode, 0u) << id;
      EXPECT_EQ(GetPropertyRowName(id), "<Unknown name>") << id;
      // Both lists start with one entry, so finding them empty afterwards proves that the call
      // clears them even for an unused row.
      acodes s{1}, g{1};
      GetPropertyRowCodes(id, s, g);
      EXPECT_TRUE(s.empty() && g.empty()) << id;
      EXPECT_TRUE(GetPropertySetterNames(id).empty()) << id;
      continue;
    }
    ++filled;
    ASSERT_NE(row.mainCode, 0u) << id;
    // The setter code must come from the row's main word through the same pattern that
    // GetSetterCode applies.
    EXPECT_EQ(row.setterCode, GetSetterCode(GetCodeName(row.mainCode))) << id;
    // No two rows share a word, except the two rows each of xCor and yCor.
    if (id != 42 && id != 43) {
      // Rows 42 and 43 repeat the main words of rows 2 and 3, so they are left out here and
      // compared directly after the loop.
      EXPECT_TRUE(mainCodes.insert(row.mainCode).second) << id;
    }
  }
  EXPECT_EQ(filled, 184);
  EXPECT_EQ(PropertyRows()[42].mainCode, PropertyRows()[2].mainCode);
  EXPECT_EQ(PropertyRows()[43].mainCode, PropertyRows()[3].mainCode);
  const std::vector<std::pair<int, std::string>> names = {
      {0, "name"},
      {1, "aPos"},
      {13, "font_text"},
      {19, "activePage"},
      {20, "caption_window"},
      {21, "caption"},
      {28, "picture"},
      {30, "min"},
      {57, "font"},
      {88, "button1"},
      {119, "button32"},
      {132, ".name"},
      {137, "showbuttons_mm"},
      {184, "paintbarShown"},
      {-1, "<Unknown name>"},
      {195, "<Unknown name>"},
  };
  // The ids -1 and 195 check that a number without a property gives the unknown text.
  for (const auto& [id, name] : names) EXPECT_EQ(GetPropertyRowName(id), name) << id;
}

TEST_F(NameCodesTest, PropertySynonymsAndSetters) {
  UseEnglish();
  const pcrecord& pen = PropertyRows()[47];
  // synonyms holds all the words of the entry, while getNames and setNames leave out the main
  // word, which has codes of its own in mainCode and setterCode.
  EXPECT_EQ(pen.synonyms, (sstrings{"penColour", "penColor", "pc"}));
  EXPECT_EQ(pen.getNames, "penColor pc");
  EXPECT_EQ(pen.setNames, "setpenColor setpc");
  // This list does start with the setter of the main word, unlike the codes from
  // GetPropertyRowCodes below, which cover only the further words.
  EXPECT_EQ(GetPropertySetterNames(47), (sstrings{"setpenColour", "setpenColor", "setpc"}));
  acodes s, g;
  GetPropertyRowCodes(47, s, g);
  EXPECT_EQ(s, (acodes{InternName("setpenColor"), InternName("setpc")}));
  EXPECT_EQ(g, (acodes{InternName("penColor"), InternName("pc")}));
  EXPECT_TRUE(IsPropertySetterName(47, "SETPC"));
  EXPECT_TRUE(IsPropertySetterName(47, "setpencolour"));
  // The setter is also recognised with a middle dot in front, and case is ignored as for other
  // names.
  EXPECT_TRUE(IsPropertySetterName(47, kDot + "setpenColour"));
  EXPECT_FALSE(IsPropertySetterName(47, "pc"));
  EXPECT_FALSE(IsPropertySetterName(29, "set"));
  // A further setter from section set, a further getter from section get.
  EXPECT_EQ(GetPropertySetterNames(40), (sstrings{"setheading", "seth"}));
  EXPECT_EQ(PropertyRows()[10].getNames, "shown?");
  EXPECT_EQ(PropertyRows()[0].synonyms, sstrings{"name"});
}

TEST_F(NameCodesTest, FillPropertyRowMergesSectionsSetAndGet) {
  // The second dict section adds to the one in kSmall. Words from section set are taken as they
  // stand: color and tint become setcolor and settint, but paint stays paint. Likewise hue is
  // appended to the getters.
  Use(std::string(kSmall) +
      "[dict]\ncolour=colour color tint\nplain=plain\n"
      "[set]\ncolour=paint\n[get]\ncolour=hue\nplain=what\n");
  dialogs_.messages.clear();
  FillPropertyRow(190, "colour");
  const pcrecord& row = PropertyRows()[190];
  EXPECT_EQ(row.synonyms, (sstrings{"colour", "color", "tint"}));
  EXPECT_EQ(row.getNames, "color tint hue");
  EXPECT_EQ(row.setNames, "setcolor settint paint");
  EXPECT_EQ(row.mainCode, InternName("colour"));
  EXPECT_EQ(row.setterCode, InternName("setcolour"));
  // The entry has one word and nothing in section set, so no further setter remains, and that
  // absence is not reported.
  FillPropertyRow(191, "plain");
  EXPECT_EQ(PropertyRows()[191].getNames, "what");
  EXPECT_EQ(PropertyRows()[191].setNames, "");
  EXPECT_TRUE(dialogs_.messages.empty());
  // Only a key missing from section dict is reported; the row is still filled, with the key as its
  // single word.
  FillPropertyRow(192, "nokey");
  EXPECT_EQ(PropertyRows()[192].synonyms, sstrings{"nokey"});
  EXPECT_EQ(GetPropertyRowName(192), "nokey");
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].message,
            "Translation Error - Unknown language string: dict-nokey");
}

TEST_F(NameCodesTest, ClassSynonyms) {
  Use(std::string(kSmall) +
      "[class]\nbutton=button knopf\nturtle=turtle\nmain=main world globe\nnotaclass=a b\n");
  ASSERT_EQ(Names().classSynonyms.size(), 5u);
  EXPECT_TRUE(Names().hasClassSynonyms);
  const tNameCode button = InternName("button"), main = InternName("main");
  // Each record holds a word, the index of the first record of its group, and the code of the
  // group's first word. The button group takes records 0 and 1, so the main group starts at 2.
  const std::vector<std::tuple<std::string, int, tNameCode>> records = {{"button", 0, button},
                                                                        {"knopf", 0, button},
                                                                        {"main", 2, main},
                                                                        {"world", 2, main},
                                                                        {"globe", 2, main}};
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(Names().classSynonyms[i].synonym, std::get<0>(records[i]));
    EXPECT_EQ(Names().classSynonyms[i].groupFirst, std::get<1>(records[i]));
    EXPECT_EQ(Names().classSynonyms[i].groupCode, std::get<2>(records[i]));
  }
  EXPECT_EQ(BuiltinCodes().classMain, main);
  EXPECT_EQ(ClassSynonymCode("KNOPF"), button);
  EXPECT_EQ(ClassSynonymCode("Globe"), main);
  EXPECT_EQ(ClassSynonymCode("turtle"), 0u);  // a single word adds no record
  EXPECT_EQ(ClassSynonymCode("a"), 0u);       // not one of the class keys
  // A rebuild from a dictionary without a class section must drop the records of the former one.
  Use(kSmall);
  EXPECT_TRUE(Names().classSynonyms.empty());
  EXPECT_FALSE(Names().hasClassSynonyms);
}

TEST_F(NameCodesTest, ClassSynonymsWithEnglish) {
  UseEnglish();
  EXPECT_TRUE(Names().hasClassSynonyms);
  // The answer is the code of the group's first word, which is the color spelling for the slider
  // but the colour spelling for the button.
  EXPECT_EQ(ClassSynonymCode("colourSlider"), InternName("colorslider"));
  EXPECT_EQ(ClassSynonymCode("colorbutton"), InternName("colourbutton"));
  EXPECT_EQ(ClassSynonymCode("turtle"), 0u);
}

TEST_F(NameCodesTest, AnyWords) {
  Use(kSmall);
  EXPECT_EQ(Names().anyWords, (sstrings{"any", "anything"}));
  // The whole word has to match, ignoring case; a longer word that merely begins with "any" is
  // refused.
  EXPECT_TRUE(IsAnyWord("ANYTHING"));
  EXPECT_TRUE(IsAnyWord("any"));
  EXPECT_FALSE(IsAnyWord("anyone"));
  EXPECT_FALSE(IsAnyWord(""));
}

TEST_F(NameCodesTest, AnsiEntrySelectsTheFoldingTable) {
  Use(kSmall);
  EXPECT_TRUE(NoAnsiNames());
  EXPECT_NE(InternName("\x8E"
                       "aba"),
            InternName("zaba"));
  // Use starts the tables again, so both spellings are interned anew under the folding comparison
  // and now share a code.
  Use(std::string(kSmall) + "[system]\nsetfix=set*\nansi=1\nHTMLcharset=windows-1250\n");
  EXPECT_FALSE(NoAnsiNames());
  EXPECT_EQ(InternName("\x8E"
                       "aba"),
            InternName("zaba"));
  EXPECT_EQ(OptionHTMLcharset(), "windows-1250");
  // An empty ansi entry counts as missing; an empty HTMLcharset keeps the value.
  Use(std::string(kSmall) + "[system]\nsetfix=set*\nansi=\nHTMLcharset=\n");
  EXPECT_TRUE(NoAnsiNames());
  // The value is left over from the dictionary installed just before, as options outlive a
  // rebuild.
  EXPECT_EQ(OptionHTMLcharset(), "windows-1250");
}

TEST_F(NameCodesTest, RebuildStartsTheCodesAgain) {
  UseEnglish();
  // This is the last code given out, equal to n. The rebuild brings back only the n - 1 names of
  // the dictionary, so the old number then lies past the end. Codes must not be kept across a
  // rebuild.
  const tNameCode extra = InternName("somethingNew");
  const size_t n = InternedNameCount();
  UseEnglish();
  EXPECT_EQ(InternedNameCount(), n - 1);
  EXPECT_EQ(FindNameCode("somethingNew"), 0u);
  EXPECT_EQ(GetCodeName(extra), "<Unknown name>");
  FreeNameCodes();
  EXPECT_EQ(InternedNameCount(), 0u);
  EXPECT_EQ(GetCodeName(1), "<Unknown name>");
  EXPECT_EQ(InternName("first"), 1u);  // tables come back on first use
}

TEST_F(NameCodesTest, ExePath) {
  // SetExePath writes the globals gExePath and gExeDir. Setting the saved path again after the
  // loop restores the first and derives the second from it.
  const std::string saved = gExePath;
  const std::vector<std::tuple<std::string, std::string>> cases = {
      {"/opt/logo/bin/logo", "/opt/logo/bin/"},
      {"/logo", "/"},
      {"projects/game.qvp", "projects/"},
      {"logo", "./"},
  };
  // The folder is everything up to and including the last slash; a path without a slash gives
  // "./", so a file name can always be appended directly.
  for (const auto& [path, dir] : cases) {
    SetExePath(path);
    EXPECT_EQ(gExePath, path);
    EXPECT_EQ(gExeDir, dir) << path;
  }
  SetExePath(saved);
  const std::string self = ExecutablePath();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self[0], '/');
  // This holds only while the path of the test program contains core_tests; renaming the program
  // means changing this line.
  EXPECT_NE(self.find("core_tests"), std::string::npos);
  EXPECT_EQ(GetDialogOwner(this), nullptr);
}

}  // namespace
