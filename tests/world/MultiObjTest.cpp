// Multi-parent objects: the flattened lookup, usual', behaviours and their cycle check,
// objects by name, variables and properties, and destruction.
#include "tests/world/WorldTestSupport.h"
#include "world/objects/MultiObj.h"

namespace {

// Builds small object worlds from Logo text and checks how objects find procedures, variables,
// events and each other, and what is left when they are destroyed. Most tests create classes with
// newclass and instances with new, link them by addBehaviour or SetPlace, and then compare printed
// output, error codes or the tables themselves. Property tests share gPropertyValue as the store
// behind their getters and setters, so they set it before they read it. Destruction tests fetch
// object pointers before erasing and afterwards look for them in the object chain and in the
// dependents lists.
void DefineText(tmultiobject* object, const std::string& text) {
  DefineFromText(object, text, false);
}

// Walks the chain of existing objects and compares addresses without reading through the argument,
// so it may be asked about an object that has already been freed.
bool InChain(const tmultiobject* object) {
  for (tmultiobject* o = ObjectModel().firstObject; o; o = o->next)
    if (o == object) return true;
  return false;
}

}  // namespace

// --- object lists ---

TEST(ObjectList, ALongListFindsItsItemsAsAShortOneDoes) {
  // Stand-ins that are never touched: the list holds no references.
  std::vector<char> storage(200);
  // Gives each index its own address inside the buffer, which is enough for a list that compares
  // pointers and never follows them.
  auto item = [&](int i) { return reinterpret_cast<tmultiobject*>(&storage[size_t(i)]); };
  tlogoobjectlist list(false);
  for (int i = 0; i < 100; ++i) {
    // Add answers the new position, or -1 when the item is already there and the list stays as it
    // was.
    ASSERT_EQ(list.Add(item(i)), i);
    EXPECT_EQ(list.Add(item(i)), -1) << "no item twice";
    EXPECT_TRUE(list.Contains(item(i)));
    EXPECT_FALSE(list.Contains(item(i + 1)));
  }
  // Down through the length where the count stops and up again.
  for (int i = 99; i >= 10; --i) list.Remove(item(i));
  EXPECT_EQ(list.Count(), 10);
  EXPECT_FALSE(list.Contains(item(50)));
  EXPECT_TRUE(list.Contains(item(9)));
  // Items 10 to 59 join the ten that remained, which makes 60 and takes the list back to its long
  // form of lookup.
  for (int i = 10; i < 60; ++i) ASSERT_GE(list.Add(item(i)), 0);
  list.Delete(0);
  EXPECT_FALSE(list.Contains(item(0)));
  // Put replaces the entry at the position rather than inserting: after Delete(0) item 1 stood
  // there, and now it is gone.
  list.Put(0, item(150));
  EXPECT_FALSE(list.Contains(item(1)));
  EXPECT_TRUE(list.Contains(item(150)));
  // Deleting item 0 moved the others down by one and Put kept the length, so item 59 stands at 58.
  EXPECT_EQ(list.IndexOf(item(59)), 58);
  list.Clear();
  EXPECT_FALSE(list.Contains(item(20)));
  EXPECT_EQ(list.Add(item(20)), 0);
}

// --- procedure lookup ---

TEST_F(WorldTest, BehaviourShadowsClassAndUsualReachesTheClass) {
  Ok("newclass [] \"A []");
  Ok("newclass [] \"B []");
  DefineText(Obj("A"), "to p\r\nprint \"A\r\nend");
  // The usual' prefix continues the search behind the table where the running p was found, so B's
  // p goes on to the class A.
  DefineText(Obj("B"), "to p\r\nprint \"B\r\nusual'p\r\nend");
  Ok("new \"A [name x]");
  Ok("ask \"x [addBehaviour \"B]");
  Ok("x'p");
  EXPECT_EQ(Printed(), "B\nA\n");
  // A's p continuing with usual'p finds nothing further.
  DefineText(Obj("A"), "to p\r\nprint \"A\r\nusual'p\r\nend");
  EXPECT_EQ(Run("x'p"), erDoNotKnowHowTo);
  // The output adds up over both runs: the second one printed B and A before the last usual'p
  // failed.
  EXPECT_EQ(Printed(), "B\nA\nB\nA\n");
}

TEST_F(WorldTest, UsualWithNothingFurtherRaisesDoNotKnowHowTo) {
  Ok("newclass [] \"A []");
  DefineText(Obj("A"), "to q\r\nusual'q\r\nend");
  Ok("new \"A [name x]");
  EXPECT_EQ(Run("x'q"), erDoNotKnowHowTo);
}

TEST_F(WorldTest, SharedAncestorIsSearchedOnceAfterTheClassAndTheWorldLast) {
  Ok("newclass [] \"Base []");
  Ok("newclass \"Base \"A []");
  Ok("newclass \"Base \"B []");
  Ok("new \"A [name x]");
  Ok("ask \"x [addBehaviour \"B]");
  tmultiobject* x = Obj("x");
  const std::vector<tLogoTab*>& t = x->flatProcTables;
  // Five tables: the object's own, the behaviour B, the class A, the shared Base and the world.
  // Base waits until both of its descendants have been listed.
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0], x->table);
  EXPECT_EQ(t[1], Obj("B")->table);
  EXPECT_EQ(t[2], Obj("A")->table);
  EXPECT_EQ(t[3], Obj("Base")->table);
  EXPECT_EQ(t[4], World()->table);
  EXPECT_EQ(std::count(t.begin(), t.end(), Obj("Base")->table), 1);
}

TEST_F(WorldTest, ClassChainNamesAreNotTakenFromBehaviours) {
  Ok("newclass [] \"A []");
  Ok("newclass [] \"B []");
  DefineText(Obj("B"), "to create\r\nprint \"behaviour\r\nend");
  Ok("new \"A [name x]");
  Ok("ask \"x [addBehaviour \"B]");
  int32_t level = 0;
  // The name create is searched along the class chain only, so the behaviour's procedure is passed
  // over although B comes before A in the flattened tables.
  tProcDesc* d = Obj("x")->FindProc(CreateNameCode(), level);
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->IsUserProc());  // the world's create, not the behaviour's
}

TEST_F(WorldTest, PlaceLendsProceduresOnlyWhenTheObjectLacksThem) {
  Ok("newclass [] \"A []");
  Ok("newclass [] \"H []");
  Ok("new \"H [name host]");
  Ok("new \"A [name x]");
  DefineText(Obj("host"), "to hello\r\nprint \"host\r\nend");
  Obj("x")->SetPlace(Obj("host"));
  Ok("x'hello");
  // The class now has a hello of its own, which wins over the one lent by the place, so the same
  // call prints "class".
  DefineText(Obj("A"), "to hello\r\nprint \"class\r\nend");
  Ok("x'hello");
  EXPECT_EQ(Printed(), "host\nclass\n");
  // Events are never lent by the place.
  Obj("host")->SetEventHandler(BuiltinCodes().onClick, tLogoList::CreateFromText("print 1", false));
  // The handler was set on the host that x stands in, and x still finds none: a place lends
  // procedures but no events.
  EXPECT_EQ(Obj("x")->GetEventHandler(BuiltinCodes().onClick), nullptr);
}

TEST_F(WorldTest, AnEventProcessFindsTheHandlerOfTheObjectOrItsClass) {
  Ok("newclass [] \"A []");
  Ok("new \"A [name x]");
  tWorldServices& model = WorldModel();
  const tNameCode click = BuiltinCodes().onClick;
  EXPECT_EQ(model.EventHandler(Obj("x"), click), nullptr);
  Obj("A")->SetEventHandler(click, tLogoList::CreateFromText("print 1", false));
  ASSERT_NE(model.EventHandler(Obj("x"), click), nullptr);
  EXPECT_EQ(model.EventHandler(Obj("x"), click)->DisplayText(true), "[print 1]");
  // The object's own handler hides the class's handler without removing it from the class.
  Obj("x")->SetEventHandler(click, tLogoList::CreateFromText("print 2", false));
  EXPECT_EQ(model.EventHandler(Obj("x"), click)->DisplayText(true), "[print 2]");
  // A plain number is a legal argument too: it is no object, so the answer is null rather than an
  // error.
  tRefHolder plain(NewLogoInt(5));
  EXPECT_EQ(model.EventHandler(plain.get(), click), nullptr);
  EXPECT_EQ(model.ObjectName(Obj("x")), "x");
}

// --- behaviours ---

TEST_F(WorldTest, BehaviourCycleRaisesLinkLoopAndLeavesBehavioursUnchanged) {
  Ok("newclass [] \"A []");
  Ok("newclass [] \"B []");
  Ok("ask \"A [addBehaviour \"B]");
  tmultiobject* a = Obj("A");
  tmultiobject* b = Obj("B");
  // A already has B as a parent, so linking A under B would close a ring. The checks below make
  // sure the refused link leaves no trace on either side.
  EXPECT_EQ(Run("ask \"B [addBehaviour \"A]"), erLinkLoop);
  // Only the class remains, the world given by the empty parent list.
  EXPECT_EQ(b->parents.Count(), 1);
  EXPECT_FALSE(a->dependents.Contains(b));
  EXPECT_FALSE(b->rebuilding);
  EXPECT_FALSE(a->rebuilding);
  EXPECT_EQ(Run("ask \"A [addBehaviour \"A]"), erLinkLoop);
  // The class and B are still there; the refused attempt to make A its own behaviour added
  // nothing.
  EXPECT_EQ(a->parents.Count(), 2);
  // The tables are whole again: A still finds B's procedures, B none of A's.
  DefineText(a, "to pa\r\nprint 1\r\nend");
  DefineText(b, "to pb\r\nprint 2\r\nend");
  Ok("A'pb");
  EXPECT_EQ(Run("B'pa"), erDoNotKnowHowTo);
}

TEST_F(WorldTest, AddingABehaviourTwiceHasNoEffectAndTheClassCannotBeRemoved) {
  Ok("newclass [] \"A []");
  Ok("newclass [] \"B []");
  Ok("new \"A [name x]");
  Ok("ask \"x [addBehaviour \"B]");
  Ok("ask \"x [addBehaviour \"B]");
  // One class and one behaviour: the second addBehaviour raised no error and added no second link.
  EXPECT_EQ(Obj("x")->parents.Count(), 2);
  // A is a parent of x, but as its class, and removeBehaviour looks among the behaviours only. The
  // world below is not found for the same reason.
  EXPECT_EQ(Run("ask \"x [removeBehaviour \"A]"), erNotFoundObj);
  EXPECT_EQ(Run("ask \"x [removeBehaviour \"main]"), erNotFoundObj);
  Ok("ask \"x [removeBehaviour \"B]");
  EXPECT_EQ(Obj("x")->parents.Count(), 1);
  EXPECT_FALSE(Obj("B")->dependents.Contains(Obj("x")));
}

TEST_F(WorldTest, BehaviourEventsRunWithTheObjectAddressed) {
  Ok("newclass [] \"B []");
  // The handler belongs to B, yet myname prints x, which shows that it runs with the object
  // gaining the behaviour addressed.
  Obj("B")->SetEventHandler(BuiltinCodes().onAddBehaviour,
                            tLogoList::CreateFromText("print myname", false));
  Obj("B")->SetEventHandler(BuiltinCodes().onDeleteBehaviour,
                            tLogoList::CreateFromText("print \"gone", false));
  Ok("new \"main [name x]");
  Ok("ask \"x [addBehaviour \"B]");
  Ok("ask \"x [removeBehaviour \"B]");
  // The dotted form links without running the event, so the expected output has no second "x".
  Ok("ask \"x [.addbehaviour \"B]");
  EXPECT_EQ(Printed(), "x\ngone\n");
}

// --- objects by name ---

TEST_F(WorldTest, SpecialNamesAndTheirErrors) {
  Ok("newclass [] \"A []");
  Ok("new \"A [name x]");
  tmultiobject* x = Obj("x");
  EXPECT_EQ(x->LookupObject(C("receiver")), x);
  EXPECT_EQ(x->LookupObject(C("myParent")), Obj("A"));
  EXPECT_EQ(x->LookupObject(C("myPlace")), World());
  EXPECT_EQ(x->LookupObject(MainClassCode()), World());
  EXPECT_EQ(x->LookupObject(C("lastObject")), x);
  EXPECT_EQ(x->LookupObject(C("nobody")), nullptr);
  // Answers the code of the error a lookup raises, or -1 when it raises none, so a special name
  // that is known but unavailable can be told from an unknown one, which gives null.
  auto errorOf = [](tmultiobject* o, const char* name) {
    try {
      o->LookupObject(InternName(name));
    } catch (const eLogoException& e) {
      return int(e.code);
    }
    return -1;
  };
  // The world is the top of both chains: it has neither a parent nor a place to answer with.
  EXPECT_EQ(errorOf(World(), "myParent"), erNoObject);
  EXPECT_EQ(errorOf(World(), "myPlace"), erNoMyplace);
  EXPECT_EQ(errorOf(x, "myWindow"), erNotInsideWin);
  EXPECT_EQ(errorOf(x, "myPage"), erNotInsidePage);
  EXPECT_EQ(errorOf(x, "activeToolbutton"), erNoActiveToolbutton);
  // lastObject is kept per thread and was x so far; once cleared, the name raises an error instead
  // of giving null.
  CurrentThreadState().lastObject = nullptr;
  EXPECT_EQ(errorOf(x, "lastObject"), erNoObjCreated);
}

TEST_F(WorldTest, NamedChildShadowsASpecialName) {
  // The child takes the name of a special object. Children are looked up first, so the name leads
  // to this object rather than to the page search.
  Ok("new \"main [name myPage]");
  EXPECT_EQ(World()->LookupObject(C("myPage")), Obj("myPage"));
  Ok("myPage'print \"found");
  EXPECT_EQ(Printed(), "found\n");
}

TEST_F(WorldTest, ObjectNumbersCountFromTheBaseAndSurviveTheBasesEnd) {
  Ok("new \"main [name base]");
  // Numbers count the objects created after the base: one is #1 and two is #2.
  ObjectModel().numberingBase = Obj("base");
  ObjectModel().numberingShift = 0;
  Ok("new \"main [name one]");
  Ok("new \"main [name two]");
  EXPECT_EQ(World()->LookupObject(InternName("#1")), Obj("one"));
  EXPECT_EQ(World()->LookupObject(InternName("#2")), Obj("two"));
  Ok("print #2'myname");
  EXPECT_EQ(Printed(), "two\n");
  // Only two objects follow the base, so #3 is out of range; #0, the base itself, is refused as
  // well.
  EXPECT_EQ(Run("#3'print 1"), erMisspaced);
  EXPECT_EQ(Run("#0'print 1"), erMisspaced);
  // The base goes: every other object keeps its number.
  Ok("eraseobject \"base");
  EXPECT_EQ(World()->LookupObject(InternName("#1")), Obj("one"));
  EXPECT_EQ(World()->LookupObject(InternName("#2")), Obj("two"));
  // The state after a base without predecessor went: its successor is the base, the shift 1.
  ObjectModel().numberingBase = Obj("one");
  ObjectModel().numberingShift = 1;
  EXPECT_EQ(World()->LookupObject(InternName("#1")), Obj("one"));
  EXPECT_EQ(World()->LookupObject(InternName("#2")), Obj("two"));
  // With the shift of 1 the base itself counts as #1, so two is still #2 and the range again ends
  // there.
  EXPECT_EQ(Run("#3'print 1"), erMisspaced);
}

// --- variables ---

TEST_F(WorldTest, VariablesGetGetterAndSetterUnlessANumberOrTaken) {
  tmultiobject* w = World();
  // Creating the variable also enters a getter under its name and a setter under the set form,
  // which lets Logo text use size and setsize like procedures.
  w->SetOrCreateVar(C("size"), NewLogoInt(3));
  EXPECT_NE(dynamic_cast<tGetFunc*>(w->table->Lookup(C("size"))), nullptr);
  EXPECT_NE(dynamic_cast<tSetFunc*>(w->table->Lookup(GetSetterCode("size"))), nullptr);
  Ok("setsize 4 print size");
  EXPECT_EQ(Printed(), "4\n");
  // The variable may be named by a number, but no getter is made, as a number in program text must
  // stay a number.
  w->SetOrCreateVar(C("123"), NewLogoInt(1));
  EXPECT_EQ(w->table->Lookup(C("123")), nullptr);
  DefineText(w, "to depth\r\nprint \"mine\r\nend");
  w->SetOrCreateVar(C("depth"), NewLogoInt(1));
  // The user procedure depth already holds the getter's name, so the setter is left out too.
  EXPECT_EQ(w->table->Lookup(GetSetterCode("depth")), nullptr);
  // Erasing keeps a user procedure of the name; the made getter goes.
  w->EraseVar(C("depth"));
  EXPECT_NE(w->table->Lookup(C("depth")), nullptr);
  w->EraseVar(C("size"));
  EXPECT_EQ(w->table->Lookup(C("size")), nullptr);
  EXPECT_EQ(w->table->Lookup(GetSetterCode("size")), nullptr);
}

TEST_F(WorldTest, InternalVariableNameIsRefusedAfterTheEntryIsMade) {
  try {
    // The entry is made before the name is checked for its procedures, so the error leaves the
    // variable in the table but no getter.
    World()->SetOrCreateVar(C("@secret"), NewLogoInt(1));
    ADD_FAILURE() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erWrongVarName);
  }
  EXPECT_NE(World()->ownVarTable->Lookup(C("@secret")), nullptr);
  EXPECT_EQ(World()->table->Lookup(C("@secret")), nullptr);
}

TEST_F(WorldTest, OwnVariablesAreCopiedAndCommonOnesFollowTheClass) {
  Ok("newclass [] \"K []");
  Ok("ask \"K [haveown \"size 5 havecommon \"colour \"red]");
  Ok("new \"K [name k1]");
  // Changes the class after k1 was made: k1 keeps its own copy of size at 5, while colour is
  // stored in K alone and reads blue.
  Ok("ask \"K [setsize 7 setcolour \"blue]");
  Ok("ask \"k1 [print size print colour]");
  EXPECT_EQ(Printed(), "5\nblue\n");
  EXPECT_NE(Obj("k1")->ownVarTable->Lookup(C("size")), nullptr);
  EXPECT_EQ(Obj("k1")->ownVarTable->Lookup(C("colour")), nullptr);
}

TEST_F(WorldTest, NewClassVariableReachesInstancesButNotPlacedObjects) {
  Ok("newclass [] \"K []");
  Ok("new \"K [name k1]");
  // k2 brings its own weight before the class has one, so the later haveown must leave its 9
  // alone.
  Ok("new \"K [name k2 weight 9]");
  Ok("new \"main [name guest]");
  Obj("guest")->SetPlace(Obj("K"));
  Ok("ask \"K [haveown \"weight 3]");
  EXPECT_EQ(Obj("k1")->ownVarTable->ValueOrNil(C("weight"))->AsInteger(), 3);
  EXPECT_EQ(Obj("k2")->ownVarTable->ValueOrNil(C("weight"))->AsInteger(), 9);
  // guest merely stands inside K and is an instance of the world, so the new class variable does
  // not reach it.
  EXPECT_EQ(Obj("guest")->ownVarTable->Lookup(C("weight")), nullptr);
  // Erasing it from the class erases the instances' copies.
  Obj("K")->EraseVar(C("weight"));
  EXPECT_EQ(Obj("k1")->ownVarTable->Lookup(C("weight")), nullptr);
  // Even the weight k2 had before the class declared it is erased along with the class variable.
  EXPECT_EQ(Obj("k2")->ownVarTable->Lookup(C("weight")), nullptr);
}

TEST_F(WorldTest, FirstLevelWithoutValueDecidesGetVar) {
  Ok("newclass [] \"K []");
  Ok("ask \"K [haveown \"v 1]");
  Ok("new \"K [name k1]");
  // Puts an entry without a value on the instance, in front of the class's v of 1.
  Obj("k1")->ownVarTable->Make(C("v"), nullptr, 0);
  EXPECT_EQ(Obj("k1")->GetVarOrNil(C("v")), nullptr);
  // GetVarOrNil stops at the first entry, valued or not, whereas LookupVarValue passes an empty
  // one and goes on to the class.
  EXPECT_EQ(Obj("k1")->LookupVarValue(C("v"))->AsInteger(), 1);
  try {
    Obj("k1")->GetVar(C("v"));
    ADD_FAILURE() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erNoVal);
  }
  try {
    tRefHolder one(NewLogoInt(1));
    // SetVar needs an existing variable: unlike SetOrCreateVar it raises an error for an unknown
    // name.
    Obj("k1")->SetVar(C("unknown"), one.get());
    ADD_FAILURE() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erUndefObjVar);
  }
}

TEST_F(WorldTest, EraseInheritedVarErasesWhereFound) {
  Ok("newclass [] \"K []");
  Ok("ask \"K [havecommon \"shared 1]");
  Ok("new \"K [name k1]");
  // Called on the instance, but the entry lies in K and is erased there, so it is gone for the
  // other instances as well.
  Obj("k1")->EraseInheritedVar(C("shared"));
  EXPECT_EQ(Obj("K")->ownVarTable->Lookup(C("shared")), nullptr);
  try {
    Obj("k1")->EraseInheritedVar(C("shared"));
    ADD_FAILURE() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erNoVal);
  }
}

// --- properties ---

namespace {

// The value behind the test properties. Getters and setters share it, so a write made through one
// object can be checked without asking the object.
int32_t gPropertyValue = 0;

// Ignores its first argument, drops its count inputs and leaves exactly one value, as an operation
// must.
void PropertyGetter(void*, int32_t count) {
  tLogoStack& stack = CurrentValueStack();
  stack.DropN(count);
  stack.Push(NewLogoInt(gPropertyValue));
}

// The value to set lies on top of the stack, so it is popped first and the other count - 1 inputs
// are dropped after it. The null pushed last stands for no result.
void PropertySetter(void*, int32_t count) {
  tLogoStack& stack = CurrentValueStack();
  tRefHolder v(stack.PopDetach());
  stack.DropN(count - 1);
  gPropertyValue = v.get()->AsInteger();
  stack.Push(nullptr);
}

}  // namespace

TEST_F(WorldTest, PrototypePropertiesAreCopiedIntoInstancesAndCannotBeErased) {
  tLogoStack& stack = CurrentValueStack();
  // The object pushed here is the parent of the one created next; the last argument of
  // CreateObjectOf says how many there are.
  stack.Push(World());
  auto* proto = CreateObjectOf<tLogoControlPrototype>(stack, "Proto", 1);
  World()->RegisterName("Proto", proto, 0);
  proto->AddRoutineProperty({kRowHint}, 0, kRowHint, MakeRoutine(&PropertyGetter),
                            MakeRoutine(&PropertySetter));
  ASSERT_TRUE(proto->ownVarTable->Lookup(PropertyRows()[kRowHint].mainCode));
  Ok("new \"Proto [name b1]");
  tmultiobject* b1 = Obj("b1");
  auto* entry =
      dynamic_cast<tPseudoVarDesc*>(b1->ownVarTable->Lookup(PropertyRows()[kRowHint].mainCode));
  ASSERT_NE(entry, nullptr);
  // The instance has its own entry bound to itself; an entry still bound to the prototype would
  // send the calls to the wrong object.
  EXPECT_EQ(entry->object, b1);
  gPropertyValue = 0;
  {
    tRefHolder value(NewLogoInt(42));
    // The write goes through the property's setter, so it shows up in gPropertyValue and not as a
    // stored value in the entry.
    b1->SetVar(PropertyRows()[kRowHint].mainCode, value.get());
  }
  EXPECT_EQ(gPropertyValue, 42);
  tRefHolder read(b1->GetVar(PropertyRows()[kRowHint].mainCode));  // the getter's own value
  EXPECT_EQ(read.get()->AsInteger(), 42);
  try {
    b1->EraseVar(PropertyRows()[kRowHint].mainCode);
    ADD_FAILURE() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erCantEraseSetting);
  }
  // The ask object of the prototype holds its group calls.
  EXPECT_NE(proto->ownVarTable->ValueOrNil(BuiltinCodes().askobj), nullptr);
  // The instance's key-menu property is its own, bound to it.
  auto* keys = dynamic_cast<tPseudoVarDesc*>(b1->ownVarTable->Lookup(PropertyRows()[176].mainCode));
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->object, b1);
}

TEST_F(WorldTest, NearerPrototypeWinsItsProperty) {
  constexpr uint8_t kRow = 8;
  tLogoStack& stack = CurrentValueStack();
  stack.Push(World());
  auto* far = CreateObjectOf<tLogoControlPrototype>(stack, "Far", 1);
  World()->RegisterName("Far", far, 0);
  far->AddRoutineProperty({kRow}, 0, kRow, MakeRoutine(&PropertyGetter),
                          MakeRoutine(&PropertySetter));
  // The second prototype gets far as its parent, so both levels offer the same row to an instance
  // of Near.
  stack.Push(far);
  auto* nearer = CreateObjectOf<tLogoControlPrototype>(stack, "Near", 1);
  World()->RegisterName("Near", nearer, 0);
  // The flag differs from the 0 given to far, so the instance's copy shows which prototype it was
  // taken from.
  nearer->AddRoutineProperty({kRow}, kDoNotSavePerm, kRow, MakeRoutine(&PropertyGetter),
                             MakeRoutine(&PropertySetter));
  Ok("new \"Near [name n1]");
  auto* e =
      dynamic_cast<tPseudoVarDesc*>(Obj("n1")->ownVarTable->Lookup(PropertyRows()[kRow].mainCode));
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->flags & kDoNotSavePerm);
  auto* proto = dynamic_cast<tPseudoVarPrototype*>(
      nearer->ownVarTable->Lookup(PropertyRows()[kRow].mainCode));
  ASSERT_NE(proto, nullptr);
  EXPECT_EQ(e->getter, proto->getter);
}

// --- destruction ---

TEST_F(WorldTest, DestroyingAClassDestroysInstancesAndPlacedObjectsNotBehaviourUsers) {
  Ok("newclass [] \"K []");
  Ok("newclass [] \"B []");
  Ok("new \"K [name k1]");
  Ok("new \"main [name guest]");
  // Three ways to depend on K: k1 is an instance, guest stands inside it and user has it as a
  // behaviour. The first two die with K, the last only loses a link.
  Obj("guest")->SetPlace(Obj("K"));
  Ok("new \"main [name user]");
  Ok("ask \"user [addBehaviour \"K]");
  Obj("K")->SetEventHandler(BuiltinCodes().onDeleteBehaviour,
                            tLogoList::CreateFromText("print myname", false));
  // The addresses are fetched now because the names no longer lead to the objects after the erase.
  tmultiobject* k1 = Obj("k1");
  tmultiobject* guest = Obj("guest");
  World()->EraseChild(C("K"), false);
  EXPECT_EQ(Obj("K"), nullptr);
  EXPECT_EQ(Obj("k1"), nullptr);
  EXPECT_EQ(Obj("guest"), nullptr);
  EXPECT_FALSE(InChain(k1));
  EXPECT_FALSE(InChain(guest));
  ASSERT_NE(Obj("user"), nullptr);
  // user keeps its class, the world; the event handler of K ran for it and printed its name.
  EXPECT_EQ(Obj("user")->parents.Count(), 1);
  EXPECT_EQ(Printed(), "user\n");
}

TEST_F(WorldTest, ClassWithInstancesIsNotErasedButCompletelyIs) {
  Ok("newclass [] \"K []");
  Ok("new \"K [name k1]");
  // The Logo primitive refuses a class that still has dependents, whereas EraseChild below
  // destroys the class together with its instance.
  EXPECT_EQ(Run("eraseobject \"K"), erEraseDesc);
  EXPECT_NE(Obj("K"), nullptr);
  World()->EraseChild(C("K"), false);
  EXPECT_EQ(Obj("K"), nullptr);
  EXPECT_EQ(Obj("k1"), nullptr);
  EXPECT_EQ(Run("eraseobject \"K"), erNoObject);
}

TEST_F(WorldTest, FailingDestroyHandlerStillUnlinksTheObject) {
  Ok("newclass [] \"D []");
  // The procedure prints first and then fails, which proves that it was really started before the
  // error came.
  DefineText(Obj("D"), "to destroy\r\nprint \"bye\r\nnosuchprocedure\r\nend");
  Ok("newclass [] \"B []");
  Ok("new \"D [name d1]");
  Ok("new \"main [name inner]");
  // An object inside d1 has to go with it even though the destroy procedure raises an error.
  Obj("inner")->SetPlace(Obj("d1"));
  Ok("ask \"d1 [addBehaviour \"B]");
  tmultiobject* d1 = Obj("d1");
  tmultiobject* inner = Obj("inner");
  tRefHolder keep(d1);  // the memory stays readable for the checks below
  EXPECT_EQ(Run("eraseobject \"d1"), erDoNotKnowHowTo);
  EXPECT_EQ(Printed(), "bye\n");
  EXPECT_FALSE(InChain(d1));
  EXPECT_FALSE(InChain(inner));
  EXPECT_EQ(Obj("d1"), nullptr);
  EXPECT_FALSE(Obj("D")->dependents.Contains(d1));
  EXPECT_FALSE(Obj("B")->dependents.Contains(d1));
  // d1 may not stay in any dependents list, neither its class's nor its behaviour's nor the
  // world's, or later walks over these lists would meet a dead object.
  EXPECT_FALSE(World()->dependents.Contains(d1));
  EXPECT_EQ(d1->lifeState, tmultiobject::lsDestroyed);
}

TEST_F(WorldTest, FailingDeleteBehaviourHandlerStillUnlinksTheObject) {
  Ok("newclass [] \"B []");
  Obj("B")->SetEventHandler(BuiltinCodes().onDeleteBehaviour,
                            tLogoList::CreateFromText("nosuchprocedure", false));
  Ok("new \"main [name x]");
  Ok("ask \"x [addBehaviour \"B]");
  tmultiobject* x = Obj("x");
  try {
    // RunText is used instead of Run because the exception itself is examined, not just its code.
    RunText("eraseobject \"x");
    ADD_FAILURE() << "no error";
  } catch (eLogoException& e) {
    EXPECT_EQ(e.code, erDoNotKnowHowTo);
    // The error outlives the object: its place names the object by text.
    EXPECT_EQ(e.placeObject, nullptr);
    EXPECT_EQ(e.placeName, "x'" + GetCodeName(BuiltinCodes().onDeleteBehaviour));
    // Expanding the message after the object is gone must work from the stored text alone.
    e.ExpandMessage();
  }
  EXPECT_EQ(Obj("x"), nullptr);
  EXPECT_FALSE(InChain(x));
  EXPECT_FALSE(Obj("B")->dependents.Contains(x));
  // The class with it as a behaviour user loses that user as well.
  Ok("new \"main [name y]");
  Ok("ask \"y [addBehaviour \"B]");
  tmultiobject* y = Obj("y");
  EXPECT_EQ(Run("eraseobject \"B"), erDoNotKnowHowTo);
  EXPECT_EQ(Obj("B"), nullptr);
  // The same address shows that y survived the end of its behaviour; the failing handler did not
  // stop the unlinking either.
  ASSERT_EQ(Obj("y"), y);
  // What is left is the class of y, the world.
  EXPECT_EQ(y->parents.Count(), 1);
  Ok("y'print \"alive");
  EXPECT_EQ(Printed(), "alive\n");
}

TEST_F(WorldTest, DefaultNamesUseTheRunningNumber) {
  tLogoStack& stack = CurrentValueStack();
  const int32_t before = ObjectModel().objectNameCounter;
  auto* a = CreateObjectOf<tControlObject>(stack, "", 0);
  auto* b = CreateObjectOf<tControlObject>(stack, "", 0);
  EXPECT_NE(a->name, b->name);
  // Each empty name takes one step of the counter, so two objects raise it by 2 and cannot share a
  // name.
  EXPECT_EQ(ObjectModel().objectNameCounter, before + 2);
  EXPECT_FALSE(a->name.empty());
  // Neither object was registered under a name, so the test frees both itself.
  FreeObject(a);
  FreeObject(b);
}

// --- property registration by descriptor classes ---

namespace {

// The class form of PropertySetter, for registration by type: it takes the value from the top,
// drops the other inputs and pushes null.
class tTestSetter : public tPseudoVarCommand {
 public:
  using tPseudoVarCommand::tPseudoVarCommand;
  void Execute(int32_t count) override {
    tLogoStack& stack = CurrentValueStack();
    tRefHolder v(stack.PopDetach());
    stack.DropN(count - 1);
    gPropertyValue = v.get()->AsInteger();
    stack.Push(nullptr);
  }
};

// The class form of PropertyGetter; it reads the same gPropertyValue that tTestSetter writes.
class tTestGetter : public tProcDesc {
 public:
  using tProcDesc::tProcDesc;
  void Execute(int32_t count) override {
    tLogoStack& stack = CurrentValueStack();
    stack.DropN(count);
    stack.Push(NewLogoInt(gPropertyValue));
  }
};

}  // namespace

TEST_F(WorldTest, PropertyRegistrationByClassesAndItsRemoval) {
  constexpr uint8_t kRow = 9;  // enabled
  const pcrecord& row = PropertyRows()[kRow];
  tmultiobject* w = World();
  w->AddProperty<tTestSetter, tTestGetter>(false, kDoNotSavePerm, kRow, {kRow});
  auto* entry = dynamic_cast<tPseudoVarPrototype*>(w->ownVarTable->Lookup(row.mainCode));
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->flags & kDoNotSavePerm);
  // The variable entry and the procedure table must point at the same descriptors, so using the
  // name as a variable or as a procedure reaches the same code.
  EXPECT_EQ(entry->getter, w->table->Lookup(row.mainCode));
  EXPECT_EQ(entry->setter, w->table->Lookup(row.setterCode));
  acodes setCodes, getCodes;
  // Fills both lists with the codes belonging to the row, so the loops check every name and not
  // just the main one.
  GetPropertyRowCodes(kRow, setCodes, getCodes);
  for (tNameCode c : setCodes) EXPECT_NE(w->table->Lookup(c), nullptr) << GetCodeName(c);
  for (tNameCode c : getCodes) EXPECT_NE(w->table->Lookup(c), nullptr) << GetCodeName(c);
  gPropertyValue = 0;
  // The setter's name comes from the property row, so the Logo text does not depend on how the row
  // is spelled.
  Ok(GetCodeName(row.setterCode) + " 12");
  EXPECT_EQ(gPropertyValue, 12);
  Ok("print " + GetCodeName(row.mainCode));
  EXPECT_EQ(Printed(), "12\n");
  w->RemoveProperty(kRow);
  EXPECT_EQ(w->ownVarTable->Lookup(row.mainCode), nullptr);
  EXPECT_EQ(w->table->Lookup(row.mainCode), nullptr);
  EXPECT_EQ(w->table->Lookup(row.setterCode), nullptr);
  // Nothing is left to remove, and a second removal raises an error instead of passing silently.
  EXPECT_THROW(w->RemoveProperty(kRow), eLogoException);
  // Every registration code of a key goes.
  RegisterNamed<tOutput>(w->table, "output");
  w->RemoveRegisteredNames("output");
  for (tNameCode c : GetRegistrationCodes("output")) EXPECT_EQ(w->table->Lookup(c), nullptr);
}

TEST_F(WorldTest, ParamsToMoveListsExplicitRowsThenTheClassProperties) {
  tmultiobject* w = World();
  w->AddRoutineProperty({5}, 0, 5, MakeRoutine(&PropertyGetter), MakeRoutine(&PropertySetter));
  w->AddRoutineProperty({8}, 0, 8, MakeRoutine(&PropertyGetter), MakeRoutine(&PropertySetter));
  w->AddRoutineProperty({9}, 0, 9, MakeRoutine(&PropertyGetter), MakeRoutine(&PropertySetter));
  // Row 9 is excluded, and the explicit rows name 8 twice. The result starts 8, 4 and then takes
  // row 5 from the variable table, where 8 is not listed again.
  auto moves = tparamstomove::Create(w->ownVarTable, {9}, {8, 4, 8});
  std::vector<uint8_t> rows;
  for (const tmoveparamdesc& m : moves->rows) rows.push_back(m.row);
  // Explicit rows first, each once; then the class's rows by name code, the excluded left out.
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], 8);
  // Row 4 is listed because it was asked for, although this test registers no property for it.
  EXPECT_EQ(rows[1], 4);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), 5), 1);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), 9), 0);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), 8), 1);
}
