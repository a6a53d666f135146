// Saving objects as Logo text: the creation lines at level 0 and at other levels, the entry
// lines, the link lines, and a round trip through an emptied world.
#include "core/tables/SaveText.h"
#include "core/values/LogoList.h"
#include "tests/world/WorldTestSupport.h"
#include "world/objects/Container.h"

namespace {

// The objects after the world in creation order get the numbers 1, 2, 3 ...
void NumberObjects() {
  // The world takes 0 without using up a number, so three further objects get 1 to 3 in chain
  // order.
  int32_t n = 0;
  for (tmultiobject* o = ObjectModel().firstObject; o; o = o->next)
    o->saveNumber = o == ObjectModel().mainObject ? 0 : ++n;
}

// Every object but the world, then every object's links: the objects' part of a project.
std::string SaveObjects(int32_t level) {
  // Numbers come first because the level 0 lines refer to objects by them.
  NumberObjects();
  tStringStream stream;
  for (tmultiobject* o = ObjectModel().firstObject; o; o = o->next)
    if (o != ObjectModel().mainObject) o->SaveToStream(stream, level);
  // Links need a second pass: a link may name an object that stands later in the chain, and on
  // loading both ends must already exist.
  for (tmultiobject* o = ObjectModel().firstObject; o; o = o->next)
    if (o != ObjectModel().mainObject) o->SaveLinks(stream, level);
  return stream.data;
}

using worldtest::Lines;

// Runs project text as the loader does: statements are runs of lines ended by an empty line,
// run in the world with unclosed lists closed and "#n" counted from the last object.
void RunProjectText(const std::string& text) {
  // Numbers count from the object that is last at this moment, so #1 means the first one the text
  // creates. The world must therefore be emptied beforehand.
  ObjectModel().numberingBase = ObjectModel().lastObject;
  ObjectModel().numberingShift = 0;
  // A depth rather than a flag, so both ways out of the function must lower it exactly once.
  ++ValueOptions().projectLoadDepth;
  std::string statement;
  try {
    for (const std::string& line : Lines(text)) {
      if (!line.empty()) {
        // The line break is put back so that the statement keeps its lines when it is run.
        statement += line + "\r\n";
        continue;
      }
      // Runs of empty lines find an empty statement here and run nothing.
      if (!statement.empty()) RunText(statement);
      statement.clear();
    }
    // The last statement need not be followed by an empty line.
    if (!statement.empty()) RunText(statement);
  } catch (...) {
    // Restored before the exception goes on, otherwise later code would still run as if a project
    // were loading.
    --ValueOptions().projectLoadDepth;
    ObjectModel().numberingBase = nullptr;
    throw;
  }
  --ValueOptions().projectLoadDepth;
  ObjectModel().numberingBase = nullptr;
}

void EmptyWorld() {
  dynamic_cast<tcontainerobject*>(ObjectModel().mainObject)->namedObjects->EraseAllExcept(0);
}

// Gives a missing value a visible text, so a failed lookup shows as a mismatch instead of a crash.
std::string Text(tlogoobject* v) { return v ? v->DisplayText(true) : std::string("<nil>"); }

}  // namespace

// Building and checking are separate steps so that the same checks can run on the original objects
// and on the reloaded ones.
class SaveTest : public WorldTest {
 protected:
  // Two classes with variables, procedures and events, and an instance of the first that
  // has the second as a behaviour, with entries marked not to be saved.
  void BuildObjects() {
    Ok("newclass [] \"A [size 1 common'colour red]");
    DefineFromText(Obj("A"), "to greet\r\nprint [hello from A]\r\nend", false);
    Obj("A")->SetEventHandler(BuiltinCodes().onClick,
                              tLogoList::CreateFromText("print \"click", false));
    Ok("newclass [] \"B [speed 3]");
    DefineFromText(Obj("B"), "to move :steps\r\nprint :steps * speed\r\nend", false);
    Ok("new \"A [name x weight 5 onDrag [print \"drag]]");
    // Makes B the second parent of x; this link is what the separate link lines have to carry.
    Ok("ask \"x [addBehaviour \"B]");
    DefineFromText(Obj("x"), "to secret\r\nprint 0\r\nend", false);
    // Sets the marks that keep one variable and one procedure out of the saved text; the next line
    // does the same for an event.
    Ok("ask \"x [haveown \"hidden 1 .donotsavevar \"hidden .donotsaveproc \"secret]");
    Ok("ask \"x [setevent \"onTool [print 2] .donotsaveevent \"onTool]");
  }

  // Runs procedures and compares the whole output, so the printed text must be empty on entry. A
  // failed ASSERT leaves only this method, not the calling test.
  void CheckObjects() {
    tmultiobject* a = Obj("A");
    tmultiobject* b = Obj("B");
    tmultiobject* x = Obj("x");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(a->isInstance);
    EXPECT_TRUE(x->isInstance);
    EXPECT_EQ(x->MyParent(), a);
    // Order matters: the class comes first and the added behaviour second.
    ASSERT_EQ(x->parents.Count(), 2);
    EXPECT_EQ(x->parents.Get(1), b);
    EXPECT_EQ(Text(x->GetVar(C("weight"))), "5");
    EXPECT_EQ(Text(x->GetVar(C("size"))), "1");
    EXPECT_EQ(Text(x->GetVar(C("speed"))), "3");
    EXPECT_EQ(Text(x->GetVar(C("colour"))), "red");
    auto* colour = static_cast<tLogoVarDesc*>(a->ownVarTable->Lookup(C("colour")));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->common, 1);
    EXPECT_EQ(Text(x->GetEventHandler(BuiltinCodes().onDrag)), "[print \"drag]");
    EXPECT_EQ(Text(x->GetEventHandler(BuiltinCodes().onClick)), "[print \"click]");
    Ok("x'greet x'move 2");
    // The 6 is 2 steps times the speed of 3, which proves that both the procedure and the variable
    // of B are reached from x.
    EXPECT_EQ(Printed(), "hello from A\n6\n");
  }
};

TEST_F(SaveTest, RoundTripAtLevelZero) {
  BuildObjects();
  CheckObjects();
  const std::string saved = SaveObjects(0);
  EXPECT_EQ(saved.find("secret"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("hidden"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("onTool"), std::string::npos) << saved;
  const std::vector<std::string> lines = Lines(saved);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "main'newclass \"main \"A [");
  // The chain order is A, B, x, so A is #1 here, and the link line below joins #3 to #2. Whole
  // lines are compared, not parts of them.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "main'.new. \"#1 [132 x"), lines.end()) << saved;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "#3'.addbehaviour \"#2"), lines.end()) << saved;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "\tcommon'colour red"), lines.end()) << saved;

  EmptyWorld();
  EXPECT_EQ(Obj("x"), nullptr);
  // With the world last in the chain, the numbers in the text will match the objects it creates.
  EXPECT_EQ(ObjectModel().lastObject, World());
  Printed().clear();
  RunProjectText(saved);
  // Output from the first check or from loading would spoil the exact comparison in CheckObjects.
  evaltest::Printed().clear();
  CheckObjects();
  // Looks in the object's own tables, so the marked entries are shown to be gone rather than
  // merely hidden.
  EXPECT_EQ(Obj("x")->table->Lookup(C("secret")), nullptr);
  EXPECT_EQ(Obj("x")->ownVarTable->Lookup(C("hidden")), nullptr);
  EXPECT_EQ(Obj("x")->LookupOwnEvent(BuiltinCodes().onTool), nullptr);
  // Saved again, the text is the same.
  EXPECT_EQ(SaveObjects(0), saved);
}

TEST_F(SaveTest, RoundTripAtLevelOneUsesNames) {
  BuildObjects();
  const std::string saved = SaveObjects(1);
  const std::vector<std::string> lines = Lines(saved);
  EXPECT_EQ(lines[0], "newclass \"main \"A [");
  // Where level 0 writes 132 before the name, this level writes .name, and the class appears by
  // name instead of number.
  EXPECT_NE(std::find(lines.begin(), lines.end(), ".new. \"A [.name x"), lines.end()) << saved;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "x'.addbehaviour \"B"), lines.end()) << saved;
  // A number would depend on what exists when the text is run, so none may appear at this level.
  EXPECT_EQ(saved.find('#'), std::string::npos) << saved;
  EmptyWorld();
  RunProjectText(saved);
  CheckObjects();
  EXPECT_EQ(SaveObjects(1), saved);
}

TEST_F(SaveTest, FirstLineNamesClassAndPlaceByNumber) {
  Ok("newclass [] \"P []");
  Ok("newclass [] \"K []");
  Ok("new \"main [name holder]");
  Ok("new \"K [name inst]");
  // Moves the instance out of the world, so its place and its class are two different objects in
  // the line below.
  Obj("inst")->SetPlace(Obj("holder"));
  NumberObjects();
  // Overrides the chain numbering so the expected line is fixed: #1 stands for the place, #2 for
  // the class.
  Obj("holder")->saveNumber = 1;
  Obj("K")->saveNumber = 2;
  tStringStream zero;
  Obj("inst")->SaveToStream(zero, 0);
  std::vector<std::string> lines = Lines(zero.data);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "#1'.new. \"#2 [132 inst");
  EXPECT_EQ(lines.back(), "");
  // The expression equals the piece count less one, for the empty piece after the last line break:
  // four pieces give 3.
  EXPECT_EQ(World()->SaveEntryNumber(), 1 + int32_t(lines.size()) - 2);
  tStringStream one;
  Obj("inst")->SaveToStream(one, 1);
  // The line at level 1 names the class but not the holder.
  EXPECT_EQ(Lines(one.data)[0], ".new. \"K [.name inst");
  // The image references of an object are written after its tables.
  World()->AppendImageRef({1, 4});
  tStringStream images;
  Obj("inst")->SaveToStream(images, 1);
  lines = Lines(images.data);
  ASSERT_GE(lines.size(), 2u);
  // The last piece is empty, so the reference line is the one before it. The world's list must
  // then be dropped, or the next object saved would write it again.
  EXPECT_EQ(lines[lines.size() - 2], "\t[[1 4]]");
  EXPECT_EQ(World()->saveImageRefs, nullptr);
}

TEST_F(SaveTest, WorldWritesNothingAndAwkwardNamesReadBack) {
  tStringStream world;
  World()->SaveToStream(world, 0);
  EXPECT_EQ(world.data, "");
  // The bars let a name hold a space and brackets, and the saved text must quote it so that it
  // reads back as one word.
  Ok("newclass [] \"|my [class]| []");
  const std::string saved = SaveObjects(1);
  EmptyWorld();
  EXPECT_EQ(Obj("my [class]"), nullptr);
  RunProjectText(saved);
  EXPECT_NE(Obj("my [class]"), nullptr) << saved;
}

TEST_F(SaveTest, ClasslessObjectWritesItsStateAndOwnVariablesOnly) {
  tLogoStack& stack = CurrentValueStack();
  // The count -1 makes an object without a class, so the text cannot use a creation line and sets
  // the state of the existing object instead.
  auto* loose = CreateObjectOf<tControlObject>(stack, "loose", -1);
  World()->RegisterName("loose", loose, 0);
  loose->SetOrCreateVar(C("depth"), tLogoInt::Create(2));
  loose->DefineVar(C("shared"), tLogoInt::Create(3));
  tStringStream text;
  loose->SaveToStream(text, 0);
  const std::vector<std::string> lines = Lines(text.data);
  // Three pieces leave no room for a line about shared, the variable made with DefineVar.
  ASSERT_EQ(lines.size(), 3u) << text.data;
  EXPECT_EQ(lines[0], "main'loose'.setstate. [");
  EXPECT_EQ(lines[1], "\tdepth 2");
}
