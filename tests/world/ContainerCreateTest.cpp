// Object creation: parameter lists and their prefixes, the "create" procedure and the
// "onCreate" handlers, the three creation forms, the key menu and the active tool button.
#include "core/tables/InitLists.h"
#include "tests/world/RecordingWindowLayer.h"
#include "tests/world/WorldTestSupport.h"
#include "world/objects/Container.h"

namespace {

// Shared by all instances of the recording class, so a test has to set it to 0 before its first
// creation.
int gReadCreationCalls = 0;

class tRecordingObject : public tControlObject {
 public:
  // Does not call the inherited method; it counts the call and leaves the parameters unread.
  void ReadCreationParams() override { ++gReadCreationCalls; }
};

// A class registered in the world whose instances record ReadCreationParams.
tmultiobject* MakeRecordingClass(const std::string& name) {
  tLogoStack& stack = CurrentValueStack();
  // The pushed world becomes the parent of the new class, matching the count of 1 given to
  // CreateObjectOf.
  stack.Push(ObjectModel().mainObject);
  auto* cls = CreateObjectOf<tLogoControlPrototype>(stack, name, 1);
  // The factory decides the C++ type of later instances, so it must be set before the first "new"
  // on this class.
  cls->instanceClass = &NewOfClass<tRecordingObject>;
  dynamic_cast<tcontainerobject*>(ObjectModel().mainObject)->RegisterName(name, cls, 0);
  return cls;
}

// Walks the chain of all objects, which also finds one that was linked in but never registered
// under its name; a lookup by name would miss it.
bool InChainNamed(const std::string& name) {
  for (tmultiobject* o = ObjectModel().firstObject; o; o = o->next)
    if (o->name == name) return true;
  return false;
}

// Reads the object's own table only, so a value inherited from a class cannot satisfy a check by
// mistake.
tlogoobject* OwnValue(tmultiobject* o, const std::string& name) {
  return o->ownVarTable->ValueOrNil(InternName(name));
}

}  // namespace

TEST_F(WorldTest, ParameterPairsByPrefix) {
  // Without a prefix, a pair becomes an own variable or, for a name such as onClick, an event
  // handler. The prefixes var' and own' also give own variables, common' marks the variable as
  // common, and event' forces a handler.
  Ok("new \"main [name x size 3 var'depth 4 own'width 5 common'colour \"red "
     "onClick [print 1] event'onDrag [print 2] .name ignored]");
  tmultiobject* x = Obj("x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(OwnValue(x, "size")->AsInteger(), 3);
  EXPECT_EQ(OwnValue(x, "depth")->AsInteger(), 4);
  EXPECT_EQ(OwnValue(x, "width")->AsInteger(), 5);
  // Lookup gives the variable's descriptor rather than its value, and only the descriptor carries
  // the common flag.
  auto* colour = static_cast<tLogoVarDesc*>(x->ownVarTable->Lookup(C("colour")));
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->common, 1);
  EXPECT_NE(x->LookupOwnEvent(BuiltinCodes().onClick), nullptr);
  EXPECT_NE(x->LookupOwnEvent(BuiltinCodes().onDrag), nullptr);
  // The naming pairs are used up by the creation and must not stay behind as variables, nor may
  // onClick be stored as both a handler and a variable.
  EXPECT_EQ(x->ownVarTable->Lookup(C("name")), nullptr);
  EXPECT_EQ(x->ownVarTable->Lookup(C(".name")), nullptr);
  EXPECT_EQ(x->ownVarTable->Lookup(C("onClick")), nullptr);
  // One prefix is the limit; own'a'b has two.
  EXPECT_EQ(Run("new \"main [own'a'b 1]"), erWrongPrefix);
}

TEST_F(WorldTest, DefinePairsTakeTextOrLists) {
  // The text between bars uses the byte B6 as its line break. The literal is split before "end"
  // because e is a hexadecimal digit and would otherwise be read as part of the \xB6 escape.
  Ok("new \"main [name x define'twice [[n] [print :n print :n]] "
     "procedure'hello |to hello\xB6print \"hi\xB6"
     "end|]");
  Ok("x'twice 7 x'hello");
  EXPECT_EQ(Printed(), "7\n7\nhi\n");
}

TEST_F(WorldTest, RepeatedNameFirstPairWinsExceptWhenLoading) {
  Ok("new \"main [name x size 1 size 2]");
  EXPECT_EQ(OwnValue(Obj("x"), "size")->AsInteger(), 1);
  Ok("newclass [] \"Q [size 1 size 2]");
  EXPECT_EQ(OwnValue(Obj("Q"), "size")->AsInteger(), 1);
  // Loading treats pairs as successive assignments, so size ends as 2, whereas new and newclass
  // above keep the 1.
  Ok(".new. \"main [132 y size 1 size 2]");
  EXPECT_EQ(OwnValue(Obj("y"), "size")->AsInteger(), 2);
}

TEST_F(WorldTest, ClassCreateProcedureRunsInsteadOfTheDefault) {
  MakeRecordingClass("R");
  // Reset after the class is made and before its first instance, so the counts below concern
  // instances only.
  gReadCreationCalls = 0;
  Ok("new \"R [name r1]");
  EXPECT_EQ(gReadCreationCalls, 1);
  // A create that does not call the default leaves the creation parameters unread.
  DefineFromText(Obj("R"), "to create\r\nprint :initList\r\nend", false);
  // The count stays at 1 because the class's own create replaced the default. The printed
  // :initList shows that the name pair has already been taken out, leaving depth 5.
  Ok("new \"R [name r2 depth 5]");
  EXPECT_EQ(gReadCreationCalls, 1);
  EXPECT_EQ(Printed(), "depth 5\n");
  // usual'create reaches the default one.
  DefineFromText(Obj("R"), "to create\r\nusual'create\r\nend", false);
  Ok("new \"R [name r3]");
  EXPECT_EQ(gReadCreationCalls, 2);
  // Loading reads the parameters without the create procedure.
  Ok(".new. \"R [132 r4]");
  EXPECT_EQ(gReadCreationCalls, 3);
  EXPECT_EQ(CurrentThreadState().lastObject, Obj("r4"));
}

TEST_F(WorldTest, CreateErrorsPropagateAndRestoreTheState) {
  Ok("newclass [] \"K []");
  DefineFromText(Obj("K"), "to create\r\nnosuchprocedure\r\nend", false);
  // Both depths are noted before the failure so that a leftover entry on the who stack or in the
  // locals shows up afterwards.
  const int32_t depth = CurrentThreadState().whoStack->count;
  const int32_t locals = CurrentThreadState().locals->depth;
  EXPECT_EQ(Run("new \"K [name broken]"), erDoNotKnowHowTo);
  // The half-made object has to vanish from three places: the world's names, the object chain and
  // the instances of its class.
  EXPECT_EQ(Obj("broken"), nullptr);
  EXPECT_FALSE(InChainNamed("broken"));
  EXPECT_FALSE(Obj("K")->HasInstances());
  EXPECT_EQ(CurrentThreadState().whoStack->count, depth);
  EXPECT_EQ(CurrentThreadState().locals->depth, locals);
  // The failing create ran with the new object as current, so the world must be put back.
  EXPECT_EQ(CurrentThreadState().currentObject, World());
}

TEST_F(WorldTest, OnCreateHandlersRunFarthestFirst) {
  Ok("newclass [] \"A []");
  Ok("newclass \"A \"B []");
  Obj("A")->SetEventHandler(BuiltinCodes().onCreate, tLogoList::CreateFromText("print \"A", false));
  Obj("B")->SetEventHandler(BuiltinCodes().onCreate, tLogoList::CreateFromText("print \"B", false));
  // The handler from the parameter list is installed before onCreate runs, and myname shows that
  // it runs in the new object. The order is A, then B, then the instance itself.
  Ok("new \"B [name b1 onCreate [print myname]]");
  EXPECT_EQ(Printed(), "A\nB\nb1\n");
  // A saved object does not run them.
  Ok(".new. \"B [132 b2]");
  // Printed text accumulates, so an unchanged string proves that loading added nothing.
  EXPECT_EQ(Printed(), "A\nB\nb1\n");
}

TEST_F(WorldTest, CreationNeedsAPlace) {
  tLogoStack& stack = CurrentValueStack();
  // Made directly, not through a container, so that creation can be asked for with a null place.
  auto* object = new tControlObject();
  stack.Push(World());
  tRefHolder params(new tLogoList());
  try {
    object->CreateWithParams(World(), stack, nullptr, "homeless", params.get(), 1);
    ADD_FAILURE() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erNoMyplace);
  }
  // Creation failed, so no container owns the object and the test has to end it itself.
  FreeObject(object, false);
  EXPECT_FALSE(InChainNamed("homeless"));
}

TEST_F(WorldTest, PendingPropertiesApplyWhenLoading) {
  // Queued before any object exists; the next loaded object takes the property and empties the
  // queue.
  AddPendingProperty("colour", tLogoString::Create("red"));
  Ok(".new. \"main [132 loaded]");
  EXPECT_EQ(OwnValue(Obj("loaded"), "colour")->AsText(), "red");
  EXPECT_TRUE(PendingProperties().pendingProperties.empty());
}

TEST_F(WorldTest, KeyMenuIsTakenFromTheParameters) {
  // Installed before the object is made and kept until it is erased, since both steps report to
  // the window layer.
  tRecordingWindowLayer windows;
  tScopedWindowServices installed(windows);
  Ok("new \"main [name x keyMenu [a [print 1]]]");
  EXPECT_EQ(windows.keyMenus, std::vector<std::string>{"x:1"});
  // Row 176 supplies the code under which the menu passed in can be read back as a value.
  tRefHolder keys(Obj("x")->GetVar(PropertyRows()[176].mainCode));
  EXPECT_EQ(keys.get()->DisplayText(true), "[a [print 1]]");
  Ok("eraseobject \"x");
  // Erasing the object has to withdraw its menu too, recorded as a second call with nil.
  EXPECT_EQ(windows.keyMenus, (std::vector<std::string>{"x:1", "x:nil"}));
}

TEST_F(WorldTest, SecondActiveToolButtonReleasesTheFirst) {
  Ok("new \"main [name b1]");
  Ok("new \"main [name b2]");
  SetActiveToolButton(Obj("b1"));
  SetActiveToolButton(Obj("b2"));
  EXPECT_EQ(ObjectModel().activeToolButton, Obj("b2"));
  // The released button must hold an own value that is false; finding no value at all would not
  // show that it was switched off.
  tlogoobject* down = OwnValue(Obj("b1"), GetCodeName(PropertyRows()[24].mainCode));
  ASSERT_NE(down, nullptr);
  EXPECT_FALSE(down->AsBool());
  EXPECT_EQ(World()->LookupObject(C("activeToolbutton")), Obj("b2"));
  Ok("eraseobject \"b2");
  // Erasing the active button clears the model's pointer, which would otherwise refer to an ended
  // object.
  EXPECT_EQ(ObjectModel().activeToolButton, nullptr);
  // Clearing with no active button has to pass without an error.
  ClearActiveToolButton();
}

TEST_F(WorldTest, QuietCreationCopiesClassVariablesOnly) {
  Ok("newclass [] \"K [size 2 common'shared 1]");
  Ok("newclass \"K \"Sub [onCreate [print 1]]");
  tmultiobject* sub = Obj("Sub");
  // Sub receives its own copy of size, while the common variable stays with K and is not
  // duplicated. The empty output at the end shows that the onCreate handler did not run for a
  // class.
  EXPECT_EQ(OwnValue(sub, "size")->AsInteger(), 2);
  EXPECT_EQ(sub->ownVarTable->Lookup(C("shared")), nullptr);
  EXPECT_FALSE(sub->isInstance);
  EXPECT_EQ(sub->place, nullptr);
  EXPECT_EQ(sub->ownVarTable->Lookup(PropertyRows()[176].mainCode), nullptr);
  EXPECT_EQ(Printed(), "");
}

namespace {

// Keeps the calls in the order they were made, across all controls, so a test clears it first.
std::vector<std::string> gParamsCalls;

// A parameter object that notes what its control asks of it.
class tRecordingParams : public tParamsObject {
 public:
  explicit tRecordingParams(std::string label) : label_(std::move(label)) {}
  // Records the loading flag as well, which tells a restored object from a newly created one.
  void Placed(bool loading) override {
    gParamsCalls.push_back("placed " + label_ + (loading ? " loading" : ""));
  }
  void ApplyVisible() override { gParamsCalls.push_back("visible " + label_); }

 private:
  std::string label_;
};

// A control kind whose parameter object is held in "@params".
class tParamsControl : public tControlObject {
 public:
  // The code has to be set before ReadCreationParams, which stores the parameter object under it.
  void InitTable() override {
    tControlObject::InitTable();
    paramsCode = InternName("@params");
  }
  // The label is built from the control's name, so it also shows that the name is already set when
  // the parameters are read.
  void ReadCreationParams() override {
    ownVarTable->Make(paramsCode, new tRecordingParams("control of " + name), 0);
  }
};

}  // namespace

TEST_F(WorldTest, ParameterObjectsArePlacedShownAndFreed) {
  gParamsCalls.clear();
  tLogoStack& stack = CurrentValueStack();
  stack.Push(World());
  auto* kind = CreateObjectOf<tLogoControlPrototype>(stack, "Kind", 1);
  kind->instanceClass = &NewOfClass<tParamsControl>;
  World()->RegisterName("Kind", kind, 0);
  Ok("new \"Kind [name c1]");
  Ok(".new. \"Kind [132 c2]");
  // For both ways of creation the visible state is applied before the placing is reported; only
  // the loaded object has the flag set.
  EXPECT_EQ(gParamsCalls,
            (std::vector<std::string>{"visible control of c1", "placed control of c1",
                                      "visible control of c2", "placed control of c2 loading"}));
  // The instance's end frees the parameter object's variable.
  tmultiobject* c1 = Obj("c1");
  // The extra reference keeps the C++ object in memory after the erasure, so its cleared table can
  // still be inspected.
  tRefHolder keep(c1);
  Ok("eraseobject \"c1");
  EXPECT_EQ(c1->ownVarTable, nullptr);
}

TEST_F(WorldTest, ParameterObjectsOfTheCurrentObjectAndChildDestination) {
  // An internal name is no creation parameter: the object is not made.
  EXPECT_EQ(Run("new \"main [name x @gr 5]"), erWrongVarName);
  EXPECT_EQ(Obj("x"), nullptr);
  Ok("new \"main [name x]");
  // Put into the table directly, because creation has just refused a name that begins with @.
  Obj("x")->ownVarTable->Make(C("@gr"), tLogoInt::Create(5), 0);
  // GetWhoParams reads from the object on top of the who stack, so x must be pushed for the call.
  WithPushedWho(Obj("x"), [&] {
    EXPECT_EQ(GetWhoParams(C("@gr"), erInitGraphic)->AsInteger(), 5);
    try {
      // The second argument is the error to raise when the value is missing, which lets each
      // caller choose its own code.
      GetWhoParams(C("@none"), erInitGraphic);
      ADD_FAILURE() << "no error";
    } catch (const eLogoException& e) {
      EXPECT_EQ(e.code, erInitGraphic);
    }
  });
  try {
    World()->ChildDestinationControl();
    ADD_FAILURE() << "no error";
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, erInvalidParentAccpt);
  }
}
