// Received objects: what the saved-object writer makes passes the check and loads; any other
// statement refuses the whole text before anything runs. Definitions and handlers come only
// where the receiver trusts its peers' code, and only into the objects the text makes; nothing
// of the text takes a name the receiver has.
#include <gtest/gtest.h>

#include "core/tables/SaveText.h"
#include "core/values/LogoList.h"
#include "net/base/LogoNetObjects.h"
#include "tests/world/MainWorldTestSupport.h"
#include "world/objects/Container.h"
#include "world/project/Project.h"

namespace {

int CheckCode(const std::string& text, bool code = false) {
  try {
    CheckReceivedObjects(text, tReceivedTrust{.code = code});
    return -1;
  } catch (const eLogoException& e) {
    return e.code;
  }
}

// The text after three classes of its own, which its "#1" to "#3" name.
std::string AfterThree(const std::string& text) {
  return "main'newclass \"main \"P1 []\r\n\r\nmain'newclass \"main \"P2 []\r\n\r\n"
         "main'newclass \"main \"P3 []\r\n\r\n" +
         text;
}

}  // namespace

class NetObjectsTest : public MainWorldTest {
 protected:
  void BuildObjects() {
    Ok("newclass [] \"A [size 1 common'colour red]");
    DefineFromText(Obj("A"), "to greet :x\r\nprint [hello from A]\r\nprint :x + 1\r\nend", false);
    Obj("A")->SetEventHandler(BuiltinCodes().onClick,
                              tLogoList::CreateFromText("print \"click", false));
    Ok("new \"A [name x weight 5 onDrag [print \"drag]]");
    Ok("newclass [] \"B [speed 3]");
    Ok("ask \"x [addBehaviour \"B]");
    Ok("pprop \"x \"a 5");
    Ok("make \"g [1 [2 3]]");
    Ok("make \"w \"word");
  }
  std::string Saved(const std::string& what) {
    tRefHolder list(tLogoList::CreateFromText(what, false));
    tStringStream stream;
    SaveProject(world_, nullptr, list.get(), &stream, false, true, true);
    return stream.data;
  }
};

TEST_F(NetObjectsTest, WhatTheWriterMakesPasses) {
  BuildObjects();
  const std::string container = Saved("x A B :g :w");
  const std::string text = ProjectText(world_, tLogoList::CreateFromText("x A B :g", false), false);
  const std::string data = Saved("B :g :w");
  // While the receiver has objects of those names, nothing of the text may take them.
  EXPECT_EQ(CheckCode(container, true), int(erBadStructure));
  EXPECT_EQ(CheckCode(data), int(erBadStructure));
  Ok("eraseobject \"x eraseobject \"A eraseobject \"B");
  EXPECT_EQ(CheckCode(container, true), -1);
  EXPECT_EQ(CheckCode(text, true), -1) << text;
  // A's procedure and the handlers are code: refused where the peer's code is not trusted.
  EXPECT_EQ(CheckCode(container), int(erBadStructure));
  EXPECT_EQ(CheckCode(text), int(erBadStructure));
  EXPECT_EQ(CheckCode(data), -1) << data;
}

TEST_F(NetObjectsTest, TheFormsOneByOne) {
  Ok("newclass [] \"Old []");
  DefineFromText(world_, "to double :x\r\noutput :x * 2\r\nend", false);
  // Data: with or without trust in the peer's code (after three objects of the text's own).
  const char* const data[] = {
      "main'newclass \"main \"A [\r\n\tsize 1\r\n\tcommon'colour red",
      "main'.new. \"#1 [132 x\r\n\tweight 5\r\n\t[[1 4]]",
      "main'.new. \"Old [132 x\r\n\tweight 5",
      "#1'.setstate. [\r\n\tdepth 2",
      "#2'.addbehaviour \"#3",
      "#2'.addbehaviour \"Old",
      "#1'setpagewho [t1 t2]",
      "#1'setpagewho \"t1",
      "#1'reorder (list #2'myname #3'myname)",
      "setplist \"x [a 5]",
      "make \"g [1 2]",
      "make \"g \"text",
      "make \"g 12.5",
      "make \"g .loadimage 2",
      "make \"g deepreplace [2] [a []] .loadimage 1",
      "; a comment print 1",
  };
  for (const char* text : data) {
    EXPECT_EQ(CheckCode(AfterThree(text)), -1) << text;
    EXPECT_EQ(CheckCode(AfterThree(text), true), -1) << text;
  }
  // Code into the objects the text makes: only with trust.
  const char* const code[] = {
      "main'newclass \"main \"A [\r\n\tsize 1\r\n\tdefine'greet |to greet\xb6print 1\xb6" "end|",
      "main'newclass \"main \"A [\r\n\tevent'onLoad [print 1]",
      "main'.new. \"#1 [132 x\r\n\tevent'onClick [print 1]",
      "main'.new. \"#1 [132 x\r\n\tonClick [print 1]",
      "#1'to patrol :x\r\nforward :x\r\nend",
      "#2'.setstate. [\r\n\tdefine'greet |to greet\xb6print 1\xb6" "end|",
      // A net object of the text that runs its peers' code.
      "main'.new. \"net [132 n\r\n\trunEnabled true",
      "main'.new. \"net [132 n\r\n\t169 \"true",
      "#1'.setstate. [\r\n\tcommon'runEnabled true",
      // Globals beside objects: not a statement the load can pass over in part.
      "make \"g 1 main'.new. \"#1 [132 x",
  };
  for (const char* text : code) {
    EXPECT_EQ(CheckCode(AfterThree(text)), int(erBadStructure)) << text;
    EXPECT_EQ(CheckCode(AfterThree(text), true), -1) << text;
  }
  // Even with trust: code outside the text's objects, and names the receiver has.
  const char* const never[] = {
      "to triple :x\r\noutput :x * 3\r\nend",
      "t1'to patrol :x\r\nforward :x\r\nend",
      "main'loose'.setstate. [\r\n\tdefine'greet |to greet\xb6print 1\xb6" "end|",
      "main'newclass \"main \"A [\r\n\tdefine'print |to print :x\xb6show 1\xb6" "end|",
      "main'newclass \"main \"A [\r\n\tdefine'greet |to print :x\xb6show 1\xb6" "end|",
      "main'newclass \"main \"A [\r\n\tdefine'double |to double :x\xb6output 0\xb6" "end|",
      "main'newclass \"main \"A [\r\n\tdefine'Old |to Old\xb6output 0\xb6" "end|",
      "main'newclass \"main \"print [",
      "main'newclass \"main \"Old [",
      "main'newclass \"main \"double [",
      "main'.new. \"#1 [132 Old",
      "main'.new. \"#1 [132 print",
  };
  for (const char* text : never)
    EXPECT_EQ(CheckCode(AfterThree(text), true), int(erBadStructure)) << text;
  // Whatever the trust: nothing that stood before the text is changed, the receiving net
  // object, the main object and the main window among them.
  const char* const theReceivers[] = {
      "s'.setstate. [runEnabled true]",
      "s'.setstate. [port 1]",
      ".setstate. [runEnabled true]",
      "main'.setstate. [\r\n\tdepth 2",
      "main'loose'.setstate. [\r\n\tdepth 2",
      "Old'.setstate. [\r\n\tspeed 9",
      "x'.addbehaviour \"Old",
      "page1'setpagewho [t1]",
      "page1'reorder (list t1'myname)",
      "x'.new. \"main [132 y",
      "x'newclass \"main \"A [",
      "#1'#2'.setstate. [depth 2",
      "#0'.setstate. [depth 2",
      "#01'.setstate. [depth 2",
      "#65536'.setstate. [depth 2",
  };
  for (const char* text : theReceivers) {
    EXPECT_EQ(CheckCode(text), int(erBadStructure)) << text;
    EXPECT_EQ(CheckCode(text, true), int(erBadStructure)) << text;
  }
  const char* const refused[] = {
      "print 1",
      "make \"g sum 1 2",
      "make \"g :h",
      "make \"g print 1",
      "setplist \"x sum 1 2",
      "main'newclass \"main \"A [] print 1",
      "main'.new. \"#1 [132 x] launch [print 1]",
      "#2'.addbehaviour \"#3 print 1",
      "#1'reorder (list print 1)",
      "x'print 1",
      "x'launch [print 1]",
      "main'make \"g 1",
      "(make \"g 1)",
      "to make :a :b\r\nprint 1\r\nend",
      "#1'to .new. :a :b\r\nprint 1\r\nend",
      "main'newclass \"main \"A [define'make |to make :a :b\xb6print 1\xb6" "end|",
      "main'.new. \"#1 [132 x common'newclass 1",
      "newclass \"main \"A [\r\n\tsize 1\r\n\r\nprint \"second",
  };
  for (const char* text : refused) {
    EXPECT_EQ(CheckCode(text), int(erBadStructure)) << text;
    EXPECT_EQ(CheckCode(text, true), int(erBadStructure)) << text;
  }
}

TEST_F(NetObjectsTest, ARefusedTextMakesNothing) {
  // The good statement first: the check refuses before any of them runs.
  const std::string text = "make \"before 1\r\n\r\nprint 1\r\n";
  EXPECT_EQ(CheckCode(text), int(erBadStructure));
  EXPECT_EQ(Run("print :before"), int(erNoVal)) << "nothing was made";
}

TEST_F(NetObjectsTest, CheckedObjectsLoadBack) {
  BuildObjects();
  const std::string container = Saved("x A B");
  Ok("eraseobject \"x");
  Ok("eraseobject \"A");
  Ok("eraseobject \"B");
  ASSERT_EQ(Obj("x"), nullptr);
  ASSERT_EQ(CheckCode(container, true), -1);
  tObjStream stream(container.data(), container.size());
  LoadLogoSource(world_, nullptr, stream, false, false, std::string());
  ASSERT_NE(Obj("x"), nullptr);
  EXPECT_EQ(Eval("ask \"x [weight]"), "5");
  EXPECT_EQ(Eval("ask \"x [speed]"), "3");
  // The class's procedure went into the class, not into the object that loaded the text.
  EXPECT_EQ(Run("ask \"x [greet 1]"), -1);
  EXPECT_EQ(Run("greet 1"), int(erDoNotKnowHowTo));
}

TEST_F(NetObjectsTest, AnUntrustedPeerLeavesTheGlobalsAndPropertyListsAlone) {
  // What the writer adds to every object it sends: the sender's globals and property lists.
  const std::string text =
      "make \"secret 0\r\n\r\nsetplist \"cfg [mode evil]\r\n\r\n"
      "main'.new. \"main [132 newcomer\r\n\tweight 5\r\n\r\n";
  Ok("make \"secret 42");
  Ok("setplist \"cfg [mode safe]");
  tRefHolder placement(new tLogoList());
  LoadReceivedObjects(text, placement.get(), tReceivedTrust{});
  EXPECT_EQ(Eval(":secret"), "42");
  EXPECT_EQ(Eval("plist \"cfg"), "mode safe");
  ASSERT_NE(Obj("newcomer"), nullptr) << "the object still loads";
  EXPECT_EQ(Eval("ask \"newcomer [weight]"), "5");
  // A peer whose code is trusted sets them, as a load does.
  Ok("eraseobject \"newcomer");
  LoadReceivedObjects(text, placement.get(), tReceivedTrust{.code = true});
  EXPECT_EQ(Eval(":secret"), "0");
  EXPECT_EQ(Eval("plist \"cfg"), "mode evil");
}
// The receiver of the attacks: a class Keep, an object other and the receiving object s,
// which stood before any text, and while another load still runs (as logo-run's own load waits
// when an object comes): counted from that load's first object, "#1" to "#3" would be Keep,
// other and s.
class NetObjectsAttackTest : public NetObjectsTest {
 protected:
  void SetUp() override {
    NetObjectsTest::SetUp();
    ObjectModel().numberingBase = ObjectModel().lastObject;
    ObjectModel().numberingShift = 0;
    Ok("make \"secret 42 make \"ran \"no");
    Ok("setplist \"cfg [mode safe]");
    DefineFromText(world_, "to double :x\r\noutput :x * 2\r\nend", false);
    Ok("newclass [] \"Keep [speed 3]");
    Ok("new \"main [name other nickName ann port 51]");
    Ok("new \"main [name s nickName hub]");
  }
  void TearDown() override {
    ObjectModel().numberingBase = nullptr;
    NetObjectsTest::TearDown();
  }
  // All the receiver has, as Logo reads it, and the entries of Keep's tables.
  std::string State() const {
    tmultiobject* keep = Obj("Keep");
    const auto count = [](tLogoTab* t) { return std::to_string(t ? t->entryCount : -1); };
    return Eval("(list ask \"Keep [speed] ask \"other [nickName] ask \"other [port] "
                "ask \"s [nickName] :secret :ran plist \"cfg double 4 defined? \"greet "
                "object? \"Robot object? \"gift)") +
           " " + count(keep->table) + " " + count(keep->ownEventTable) + " " +
           count(keep->ownVarTable);
  }
  // The text received as the net object loads it: the error code, -1 for none.
  int Receive(const std::string& text, bool code = false) {
    tRefHolder placement(new tLogoList());
    try {
      LoadReceivedObjects(text, placement.get(), tReceivedTrust{.code = code, .receiver = Obj("s")});
      return -1;
    } catch (const eLogoException& e) {
      return e.code;
    }
  }
  // Each text is refused whole, and the receiver stays as it was.
  template <size_t N>
  void ExpectRefused(const char* const (&texts)[N], bool code) {
    const std::string before = State();
    for (const char* text : texts) {
      EXPECT_EQ(Receive(text, code), int(erBadStructure)) << text;
      EXPECT_EQ(State(), before) << text;
    }
  }
};

TEST_F(NetObjectsAttackTest, NoSpellingReachesWhatStoodBefore) {
  const char* const attacks[] = {
      // By number: "#n" counts the text's own objects only.
      "#1'.setstate. [speed 77]",
      "#2'.setstate. [nickName \"pwn2 server \"10.9.9.9 port 4444]",
      "#3'.setstate. [nickName \"pwn3]",
      "#1'.setstate. [event'onClick [make \"ran \"yes]]",
      "#01'.setstate. [speed 77]",
      "#+1'.setstate. [speed 77]",
      "#65537'.setstate. [speed 77]",
      "#-65535'.setstate. [speed 77]",
      "#1'.addbehaviour \"Keep",
      "#1'to greet\r\nmake \"ran \"yes\r\nend",
      "#1'.new. \"main [132 gift",
      "main'.new. \"#1 [132 gift",
      // Beyond the objects the text made before the statement.
      "main'.new. \"main [132 gift]\r\n\r\n#2'.setstate. [speed 77]",
      "main'.new. \"main [132 gift]\r\n\r\n#1'.addbehaviour \"#2",
      "main'.new. \"main [132 gift]\r\n\r\nmain'.new. \"#2 [132 gift2",
      "main'.new. \"main [132 gift]\r\n\r\n#1'reorder (list #1'myname #2'myname)",
      // runEnabled by any name or number of its row: refused before the next text's handler.
      "main'.new. \"main [132 gift]\r\n\r\n#1'.setstate. [0169 true]",
      "main'.new. \"main [132 gift]\r\n\r\n#1'.setstate. [169.0 true]",
      "main'.new. \"main [132 gift]\r\n\r\n#1'.setstate. [+169 true]",
      "main'.new. \"main [132 gift]\r\n\r\n#1'.setstate. [1.69e2 true]",
      "main'.new. \"main [132 gift]\r\n\r\n#1'.setstate. [RUNENABLED true]",
      "main'.new. \"main [132 gift]\r\n\r\n#1'.setstate. [common'runEnabled true]",
      "main'.new. \"main [132 gift 0169 true]",
      "main'.new. \"main [132 gift 169 1]",
      "main'.new. \"main [132 gift 169 [false]]",
      "main'newclass \"main \"Robot [speed 3 event'onLoad [make \"ran \"yes]]",
      // Values the load would work out.
      "main'newclass \"main \"Robot [speed ( run [make \"ran \"yes 5] )]",
      "main'newclass \"main \"Robot [speed :secret]",
      "main'.new. \"main [132 gift]\r\n\r\n#1'.setstate. [weight ( run [make \"ran \"yes 6] )]",
      "main'.new. \"main [132 gift weight :secret]",
      // A place of the text's choosing, a name the receiver has by a row's number.
      "main'.new. \"main [132 gift myPlace Keep]",
      "main'.new. \"main [132 gift 171 Keep]",
      "main'.new. \"main [0 Keep speed 1]",
      "main'.new. \"main [0000 Keep speed 1]",
      "main'.new. \"main [132 gift]\r\n\r\n#1'.setstate. [0 Keep]",
  };
  ExpectRefused(attacks, false);
}

TEST_F(NetObjectsAttackTest, TheTextsOwnNumbersNameItsOwnObjects) {
  // While the other load runs, "#1" is the text's first object, in any spelling.
  ASSERT_EQ(Receive("main'.new. \"main [132 gift weight 1]\r\n\r\n#1'.setstate. [weight 7]\r\n\r\n"
                    "main'.new. \"main [132 gift2]\r\n\r\n#02'.setstate. [weight 8]\r\n\r\n"
                    "main'.new. \"main [132 net5 169 false]\r\n\r\n#3'.setstate. [1.69e2 0]"),
            -1);
  EXPECT_EQ(Eval("(list ask \"gift [weight] ask \"gift2 [weight] ask \"net5 [runEnabled])"),
            "7 8 0");
  EXPECT_EQ(Eval("ask \"Keep [speed]"), "3");
}

TEST_F(NetObjectsAttackTest, TrustedCodeStillGoesOnlyIntoTheTextsObjects) {
  const char* const attacks[] = {
      "#1'.setstate. [speed 77]",
      "#1'.setstate. [event'onClick [make \"ran \"yes]]",
      "#1'to hack\r\nmake \"ran \"yes\r\nend",
      "main'newclass \"main \"Robot [speed 3]\r\n\r\n#2'.setstate. [speed 77]",
      "main'newclass \"main \"Robot [speed 3]\r\n\r\n#2'to hack\r\nmake \"ran \"yes\r\nend",
      "main'newclass \"main \"Robot [speed ( run [make \"ran \"yes 5] )]",
      "main'newclass \"main \"Robot [speed 3 define'double [[x] [output 0]]]",
  };
  ExpectRefused(attacks, true);
  ASSERT_EQ(Receive("main'newclass \"main \"Robot [speed 3]\r\n\r\n"
                    "#1'.setstate. [speed 4 0169 true define'greet [[] [output \"hi]]]",
                    true),
            -1);
  EXPECT_EQ(Eval("(list ask \"Robot [speed] ask \"Robot [greet] ask \"Robot [runEnabled])"),
            "4 hi true");
  EXPECT_EQ(Eval("(list ask \"Keep [speed] defined? \"greet)"), "3 false");
}

TEST_F(NetObjectsAttackTest, NoObjectOfAClassThatRunsItsPeersCode) {
  // An object with runEnabled on as a class or behaviour: its instances would run the
  // peers' code too.
  Ok("newclass [] \"Trusting [runEnabled true]");
  for (const char* text : {"main'.new. \"Trusting [132 n6", "main'newclass \"Trusting \"T2 [",
                           "main'.new. \"main [132 n6]\r\n\r\n#1'.addbehaviour \"Trusting"}) {
    EXPECT_EQ(Receive(text), int(erBadStructure)) << text;
    EXPECT_EQ(CheckCode(text, true), -1) << text;
  }
  EXPECT_EQ(Eval("object? \"n6"), "false");
}
