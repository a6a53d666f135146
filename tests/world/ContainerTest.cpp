// Containers and named objects: names and their numbering, replacement, erasure, paths and
// qualified names, the voice menu, and the control-object class chain.
#include "tests/world/RecordingWindowLayer.h"
#include "tests/world/WorldTestSupport.h"
#include "world/objects/Container.h"

namespace {

// Counts the world as well, so tests compare two lengths instead of relying on an absolute number.
int ChainLength() {
  int n = 0;
  for (tmultiobject* o = ObjectModel().firstObject; o; o = o->next) ++n;
  return n;
}

// A class registered in the world whose instances are containers.
tmultiobject* MakeContainerClass(const std::string& name) {
  tLogoStack& stack = CurrentValueStack();
  // The world is the parent that goes with the count of 1 in the next call.
  stack.Push(ObjectModel().mainObject);
  auto* cls = CreateObjectOf<tLogoControlPrototype>(stack, name, 1);
  // Instances become C++ containers through this factory, which lets the tests place objects
  // inside them.
  cls->instanceClass = &NewOfClass<tcontainerobject>;
  dynamic_cast<tcontainerobject*>(ObjectModel().mainObject)->RegisterName(name, cls, 0);
  return cls;
}

}  // namespace

TEST_F(WorldTest, TakenDotNamesAreNumbered) {
  // With .name a taken name gets a number instead of replacing the holder: t, then t1, then t2.
  for (int i = 0; i < 3; ++i) Ok("new \"main [.name t]");
  EXPECT_NE(Obj("t"), nullptr);
  EXPECT_NE(Obj("t1"), nullptr);
  EXPECT_NE(Obj("t2"), nullptr);
  Ok("new \"main [.name t5]");
  // A number at the end of the name is counted on, so the second t5 becomes t6, not t51.
  Ok("new \"main [.name t5]");
  EXPECT_NE(Obj("t5"), nullptr);
  EXPECT_NE(Obj("t6"), nullptr);
  EXPECT_EQ(Obj("t3"), nullptr);
}

TEST_F(WorldTest, DefaultNamesFollowTheClassPrefix) {
  Ok("newclass [] \"K []");
  Ok("new \"K []");
  Ok("new \"K []");
  // K has no prefix of its own yet, so its instances are named from the inherited main; the common
  // namePrefix set below takes over for the third.
  EXPECT_NE(Obj("main1"), nullptr);
  EXPECT_NE(Obj("main2"), nullptr);
  Ok("ask \"K [havecommon \"namePrefix \"k]");
  Ok("new \"K []");
  EXPECT_NE(Obj("k1"), nullptr);
  EXPECT_EQ(Obj("k1")->MyParent(), Obj("K"));
  EXPECT_TRUE(Obj("k1")->isInstance);
  EXPECT_FALSE(Obj("K")->isInstance);
  EXPECT_EQ(Obj("k1")->place, World());
  EXPECT_EQ(dynamic_cast<tControlObject*>(Obj("k1"))->registeredContainer, World());
}

TEST_F(WorldTest, NameOfAnObjectWithInstancesIsRefusedAndKept) {
  Ok("newclass [] \"K []");
  Ok("new \"K [name k1]");
  tmultiobject* cls = Obj("K");
  // Taken before the refused creation, so an object left in the chain after the error would be
  // noticed.
  const int before = ChainLength();
  // K has the instance k1, so replacing it is refused, and the error must come before the old
  // class is touched.
  EXPECT_EQ(Run("new \"main [name K]"), erEraseDesc);
  EXPECT_EQ(Obj("K"), cls);
  EXPECT_EQ(ChainLength(), before);
  EXPECT_EQ(Run("newclass [] \"K []"), erEraseDesc);
  EXPECT_EQ(Obj("K"), cls);
  // Without instances the former object is replaced.
  Ok("new \"main [name plain]");
  tmultiobject* old = Obj("plain");
  Ok("new \"main [name plain]");
  EXPECT_NE(Obj("plain"), nullptr);
  EXPECT_NE(Obj("plain"), old);
  // Two creations add just one object, since the second took the place of the first.
  EXPECT_EQ(ChainLength(), before + 1);
}

TEST_F(WorldTest, ClassesMustBeControlObjectsAndNewclassNoInstance) {
  tLogoStack& stack = CurrentValueStack();
  // A plain tmultiobject can be registered under a name, but it is no control object and so cannot
  // serve as a class.
  auto* bare = CreateObjectOf<tmultiobject>(stack, "bare", 0);
  World()->RegisterName("bare", bare, 0);
  EXPECT_EQ(Run("new \"bare []"), erIvalidPrototype);
  EXPECT_EQ(Run("new \"nothing []"), erNoObject);
  Ok("new \"main [name x]");
  // x is an instance, and a new class can only be derived from a class.
  EXPECT_EQ(Run("newclass \"x \"Y []"), erIvalidPrototypeMain);
  EXPECT_EQ(Run("newclass [] \"Y \"notalist"), erExpectList);
  // A name of # and digits would be read as an object number in paths.
  EXPECT_EQ(Run("new \"main [name |#5|]"), erInvalidObjName);
  // A taken name whose numbering could only give object numbers.
  Ok("new \"main [.name |#|]");
  EXPECT_NE(Obj("#"), nullptr);
  // The name # alone is allowed, but numbering the taken one would give #1, which looks like an
  // object number.
  EXPECT_EQ(Run("new \"main [.name |#|]"), erInvalidObjName);
  // Made by hand in this test, so it is ended by hand as well.
  FreeObject(bare);
}

TEST_F(WorldTest, PathsAndQualifiedNames) {
  MakeContainerClass("Box");
  Ok("new \"Box [name a]");
  auto* a = dynamic_cast<tcontainerobject*>(Obj("a"));
  ASSERT_NE(a, nullptr);
  tRefHolder cls(tLogoString::Create("main"));
  tRefHolder params(tLogoList::CreateFromText("name b", false));
  tmultiobject* b = nullptr;
  // The container is pushed as the current object for the call, so that the new object is placed
  // in it and not in the world.
  WithPushedWho(a, [&] { b = a->NewObject(cls.get(), params.get()); });
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->place, a);
  EXPECT_EQ(Obj("b"), nullptr);
  EXPECT_EQ(ResolvePath("a'b"), b);
  EXPECT_EQ(ResolvePath(""), World());
  // Path steps can also follow an object's relations: the parent of b is its class main, which is
  // the world.
  EXPECT_EQ(ResolvePath("a'b'myParent"), World());
  tRefHolder q(QualifiedName(b));
  EXPECT_EQ(q.get()->AsText(), "main'a'b");
  tRefHolder none(QualifiedName(nullptr));
  // No object is answered with a list rather than a word, so callers can tell the two apart.
  EXPECT_TRUE(none.get()->IsList());
  Ok("a'b'print \"deep");
  EXPECT_EQ(Printed(), "deep\n");
  EXPECT_THROW(ResolvePath("a'zz"), eLogoException);
  // A place given by the parameter list.
  Ok("new \"main [name inner myPlace a]");
  EXPECT_EQ(Obj("inner")->place, a);
  // The container's end takes its named objects along.
  Ok("eraseobject \"a");
  EXPECT_EQ(Obj("a"), nullptr);
  // Compares addresses only; b has ended by now and must not be read.
  for (tmultiobject* o = ObjectModel().firstObject; o; o = o->next) EXPECT_NE(o, b);
}

TEST_F(WorldTest, BuiltinObjectsAreErasedOnlyInSystemMode) {
  // Objects made while this flag is set count as built in, so it is cleared right after the one
  // creation.
  Registration().startupRegistering = true;
  Ok("new \"main [name fixed]");
  Registration().startupRegistering = false;
  EXPECT_EQ(Run("eraseobject \"fixed"), erErasePersistent);
  Containers().systemMode = true;
  // The erasure takes a list of names too, and system mode lifts the protection that refused it
  // above.
  Ok("eraseobject [fixed]");
  Containers().systemMode = false;
  EXPECT_EQ(Obj("fixed"), nullptr);
  // The counter has to return to 0 after the refused erasure as well as after the successful one.
  EXPECT_EQ(CurrentThreadState().erasing, 0);
}

TEST_F(WorldTest, ErasingTheAddresseeRaisesNoObjectInTheAskingCode) {
  Ok("new \"main [name self]");
  // The rest of the list must not run in an object that no longer exists, so the error stops it
  // before the print.
  EXPECT_EQ(Run("ask \"self [eraseobject \"self print \"after]"), erNoObject);
  EXPECT_EQ(Obj("self"), nullptr);
  EXPECT_EQ(Printed(), "");
  EXPECT_EQ(CurrentThreadState().currentObject, World());
  // The mark for the erased addressee must be used up, or the next statement would fail too.
  EXPECT_EQ(CurrentThreadState().erasedAddressee, 0u);
  // The asking code goes on.
  Ok("print \"later");
  EXPECT_EQ(Printed(), "later\n");
}

TEST_F(WorldTest, RenameWithinTheContainer) {
  Ok("new \"main [name one]");
  Ok("new \"main [name two]");
  tmultiobject* one = Obj("one");
  // Renaming to the present name must not be taken for a duplicate.
  one->Rename("one");
  EXPECT_EQ(Obj("one"), one);
  try {
    one->Rename("two");
    ADD_FAILURE() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erObjNameDuplicate);
  }
  // The refusal has to come before the name is changed.
  EXPECT_EQ(one->name, "one");
  one->Rename("three");
  EXPECT_EQ(Obj("three"), one);
  // The old entry goes together with the new one being made, so the object is never found under
  // two names.
  EXPECT_EQ(Obj("one"), nullptr);
  EXPECT_EQ(one->name, "three");
}

TEST_F(WorldTest, VoiceMenuCarriesACopyOfThePhrases) {
  tRecordingWindowLayer windows;
  tScopedWindowServices installed(windows);
  tRefHolder menu(tLogoList::CreateFromText("hello [print 1] bye [print 2]", false));
  World()->SetVoiceMenu(menu.get());
  ASSERT_EQ(windows.voiceMenus.size(), 1u);
  EXPECT_EQ(windows.voiceMenus[0].container, World());
  EXPECT_EQ(windows.voiceMenus[0].message, 1027);
  ASSERT_EQ(windows.voiceMenus[0].phrases, (std::vector<std::string>{"hello", "bye"}));
  // Changes the container's own list afterwards; the recorded menu still has two phrases, so it
  // does not share that list.
  World()->phrases.push_back("changed later");
  EXPECT_EQ(windows.voiceMenus[0].phrases.size(), 2u);
  // A repeated phrase or a phrase without actions keeps the previous menu.
  for (const char* bad : {"a [x] a [y]", "a [x] b"}) {
    tRefHolder wrong(tLogoList::CreateFromText(bad, false));
    try {
      World()->SetVoiceMenu(wrong.get());
      ADD_FAILURE() << bad;
    } catch (const eLogoException& e) {
      EXPECT_EQ(e.code, erBadStructure) << bad;
    }
    // The pointer is compared, so the earlier value itself must still be in place, not an equal
    // copy.
    EXPECT_EQ(World()->voiceMenuValue, menu.get());
  }
  EXPECT_EQ(World()->actions.size(), 2u);
  // The faulty menus were refused before the window layer was told.
  EXPECT_EQ(windows.voiceMenus.size(), 1u);
}

TEST_F(WorldTest, NewObjectFromStackTakesTheClassBelowTheParameters) {
  tLogoStack& stack = CurrentValueStack();
  // With nothing counted there is no class to take, which must raise an error instead of reading
  // below the stack.
  EXPECT_THROW(World()->NewObjectFromStack(stack, 0), eLogoException);
  stack.Push(tLogoString::Create("main"));
  stack.Push(tLogoString::Create("name"));
  stack.Push(tLogoString::Create("fromstack"));
  // The count of 3 covers the class at the bottom and one name and value pair above it; all three
  // are consumed.
  tmultiobject* o = World()->NewObjectFromStack(stack, 3);
  EXPECT_EQ(stack.count, 0);
  EXPECT_EQ(Obj("fromstack"), o);
}

TEST_F(WorldTest, ControlClassChain) {
  MakeContainerClass("Box");
  Ok("new \"Box [name a]");
  EXPECT_NE(dynamic_cast<tcontainerobject*>(Obj("a")), nullptr);
  // Instances of an instance's class are made by the class's instance class.
  auto* proto = dynamic_cast<tLogoControlPrototype*>(Obj("Box"));
  ASSERT_NE(proto, nullptr);
  EXPECT_TRUE(proto->hasInheritedProperties);
  EXPECT_EQ(World()->instanceClass, nullptr);
  EXPECT_FALSE(World()->needsPlace && World()->place);
  Ok("newclass \"Box \"SubBox []");
  // A class made from Box inherits the factory, so its instances are containers too.
  EXPECT_EQ(Obj("SubBox")->instanceClass, &NewOfClass<tcontainerobject>);
}

TEST_F(WorldTest, FinalPrototypeForwardsMousePositionToThePlace) {
  tLogoStack& stack = CurrentValueStack();
  stack.Push(World());
  auto* proto = CreateObjectOf<tLogoFinalControlPrototype>(stack, "Pointer", 1);
  World()->RegisterName("Pointer", proto, 0);
  // Defined on the world, which is the place of p, so the answer [5 6] shows where the question
  // went.
  DefineFromText(World(), "to mousepos\r\noutput [5 6]\r\nend", false);
  Ok("new \"Pointer [name p]");
  Ok("print p'mousepos");
  Ok("newclass \"Pointer \"Loose []");
  // A class has no place to ask, so the position falls back to 0 0, and setting it below passes
  // without an error.
  Ok("print Loose'mousepos");
  Ok("Loose'setmousepos [1 2]");
  EXPECT_EQ(Printed(), "5 6\n0 0\n");
}

TEST_F(WorldTest, ProcedureThatErasesItsOwnObjectEndsSafely) {
  Ok("new \"main [name x]");
  DefineFromText(Obj("x"), "to selfdestruct\r\neraseobject \"x\r\nprint \"after\r\nend", false);
  // On a process the erasure of the addressee raises erNoObject in the calling code.
  EXPECT_EQ(Run("x'selfdestruct"), erNoObject);
  EXPECT_EQ(Obj("x"), nullptr);
  EXPECT_EQ(Printed(), "");
  // Elsewhere the procedure goes on with an ended object and fails on its next call.
  Ok("new \"main [name y]");
  DefineFromText(Obj("y"), "to selfdestruct\r\neraseobject \"y\r\nprint \"after\r\nend", false);
  ThreadState& state = CurrentThreadState();
  // The thread's process is taken away only for the one run. It is put back before the checks, and
  // Run returns the error as a code, so the restoring line is reached.
  tLogoprocess* process = state.process;
  state.process = nullptr;
  const int code = Run("y'selfdestruct");
  state.process = process;
  EXPECT_EQ(code, erDoNotKnowHowTo);
  EXPECT_EQ(Obj("y"), nullptr);
  EXPECT_EQ(Printed(), "");
  // Ended objects are released here, after the procedure that ran in one of them has returned; the
  // print that follows shows that evaluation still works.
  SweepEndedObjects();
  Ok("print \"later");
  EXPECT_EQ(Printed(), "later\n");
}
