// Running Logo text against the object model: the English dictionary (with the entries the
// object model reads added when the built-in one lacks them), a thread state that acts as a
// Logo process, the stand-in world with the tests' small primitives, and the few object
// primitives the tests need (the world's real library registers its own later).
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/names/LangDictTab.h"
#include "core/prims/LogoWordPrims.h"
#include "core/tables/InitLists.h"
#include "core/tables/SaveText.h"
#include "tests/core/EvalTestSupport.h"
#include "world/objects/Container.h"
#include "world/objects/MultiObj.h"
#include "world/services/WorldModel.h"

namespace worldtest {

// One dictionary line and the section it belongs to. The pointers are to string literals, so
// nothing has to be freed.
struct tDictEntry {
  const char* section;
  const char* key;
  const char* value;
};

// What the object model looks up; added only where the loaded dictionary has no entry.
inline const std::vector<tDictEntry>& ObjectModelEntries() {
  // Built once, at the first call, and constant from then on: LoadEnglishForObjects matches its
  // flags to these entries by index.
  static const std::vector<tDictEntry> entries = {
      {"other", "to", "to"},
      {"other", "end", "end"},
      {"param", "common", "common"},
      {"param", "event", "event"},
      {"param", "procedure", "procedure"},
      {"param", "define", "define"},
      {"param", "setting", "setting"},
      {"param", "var", "var"},
      {"param", "variable", "variable"},
      {"param", "own", "own"},
      {"param", "global", "global"},
      {"param", "properties", "properties"},
      {"param", "object", "object"},
      {"dict", "create", "create"},
      {"dict", "destroy", "destroy"},
      {"dict", "receiver", "receiver"},
      {"dict", "myParent", "myParent"},
      {"dict", "activeToolbutton", "activeToolbutton"},
      {"dict", "myPlace", "myPlace"},
      {"dict", "lastObject", "lastObject"},
      {"dict", "myWindow", "myWindow"},
      {"dict", "myPage", "myPage"},
      {"dict", "name", "name"},
      {"dict", ".name", ".name"},
      {"dict", ".new.", ".new."},
      {"dict", "newclass", "newclass"},
      {"dict", ".setstate.", ".setstate."},
      {"dict", ".addbehaviour", ".addbehaviour"},
      {"dict", "pagewho", "pageWho"},
      {"dict", "reorder", "reorder"},
      {"dict", "list", "list"},
      {"dict", "myname", "myname"},
      {"dict", "mousepos", "mousepos"},
      {"dict", "setmousepos", "setmousepos"},
      {"dict", "onCreate", "onCreate"},
      {"dict", "onAddBehaviour", "onAddBehaviour"},
      {"dict", "onDeleteBehaviour", "onDeleteBehaviour"},
      {"dict", "keyMenu", "keyMenu"},
      {"dict", "shown", "shown"},
      {"dict", "down", "down"},
      {"dict", "output", "output op"},
      {"dict", "stop", "stop"},
      {"name", "initList", "initList"},
      {"name", "namePrefix", "namePrefix"},
      {"name", "defaultaction", "defaultaction"},
      {"name", "fileName", "fileName"},
      {"class", "main", "main"},
      {"prefix", "main", "main"},
  };
  return entries;
}

// The English dictionary with the object model's entries, and the name codes rebuilt.
inline void LoadEnglishForObjects() {
  // Has to come first: both the lookups and the copy below read the dictionary this installs.
  evaltest::tEvalWorld::LoadEnglish();
  // A second dictionary is built by feeding lines to the parser, because the missing entries must
  // land inside sections that already exist. The loaded one stays installed, and readable, until
  // the copy is finished.
  auto dictionary = std::make_unique<TDTables>();
  std::vector<bool> present(ObjectModelEntries().size());
  for (size_t i = 0; i < ObjectModelEntries().size(); ++i) {
    std::string v;
    // Only whether the entry was found matters; the value in v is not used. An entry the loaded
    // dictionary has keeps its own value, even where it differs from the one listed above.
    present[i] = FindLogoEntry(ObjectModelEntries()[i].section, ObjectModelEntries()[i].key, v);
  }
  std::vector<std::string> sections;
  for (int32_t s = 0; s < LogoLanguage().dictionary->SectionCount(); ++s) {
    const TDTable& table = LogoLanguage().dictionary->Section(s);
    // Section names are compared in lower case, while the header line keeps the spelling it had.
    sections.push_back(DictLower(table.Name()));
    dictionary->ParseLine("[" + table.Name() + "]");
    for (int32_t p = 0; p < table.Count(); ++p)
      dictionary->ParseLine(table.Pair(p).key + "=" + table.Pair(p).value);
    // A pair line does not name its section, so the additions must be written here, before the
    // next header is parsed.
    for (size_t i = 0; i < ObjectModelEntries().size(); ++i)
      if (!present[i] && DictLower(ObjectModelEntries()[i].section) == sections.back())
        dictionary->ParseLine(std::string(ObjectModelEntries()[i].key) + "=" +
                              ObjectModelEntries()[i].value);
  }
  // Second pass, for sections the loaded dictionary lacks altogether. If there were no "param",
  // its first entry would open the section and write the whole group; the later "param" entries
  // then find it in sections and are skipped.
  for (size_t i = 0; i < ObjectModelEntries().size(); ++i) {
    const std::string section = DictLower(ObjectModelEntries()[i].section);
    if (present[i] || std::find(sections.begin(), sections.end(), section) != sections.end())
      continue;
    dictionary->ParseLine("[" + section + "]");
    sections.push_back(section);
    // Starting at i is enough: an earlier missing entry of this section would have opened it
    // already.
    for (size_t k = i; k < ObjectModelEntries().size(); ++k)
      if (!present[k] && DictLower(ObjectModelEntries()[k].section) == section)
        dictionary->ParseLine(std::string(ObjectModelEntries()[k].key) + "=" +
                              ObjectModelEntries()[k].value);
  }
  // The order counts: the dictionary is finished before it is handed over, and the name codes are
  // rebuilt last so that they match the dictionary now installed.
  dictionary->Finish();
  InstallLogoDictionary(std::move(dictionary), "english");
  RebuildNameCodes();
}

using evaltest::tInputs;

// The object that the calling thread works for at the moment. PrimMyName allows for null here; the
// other primitives use the result unchecked and need a current object.
inline tmultiobject* Current() { return AsMultiObject(CurrentThreadState().currentObject); }
// Looked up at each call, not kept, so it follows the world of the running test. The result is
// null if the main object is no container, and the primitives below do not check for that.
inline tcontainerobject* World() {
  return dynamic_cast<tcontainerobject*>(ObjectModel().mainObject);
}

// --- the object primitives of the tests ---

inline void PrimNew(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  World()->NewObject(in[0], in[1]);
  // A command pushes one entry as well: null, in the place where a reporter such as PrimMyName
  // pushes its value.
  stack.Push(nullptr);
}
inline void PrimNewClass(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  World()->CreateChildQuiet(in[0], in[1], in[2]);
  stack.Push(nullptr);
}
inline void PrimNewSaved(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  World()->NewObjectFromSavedImages(in[0], in[1]);
  stack.Push(nullptr);
}
inline void PrimEraseObject(tLogoStack& stack, int32_t count) {
  // The stack and the count are passed on as they are, without tInputs, since eraseobject is
  // registered with varpar 1 and may get another number of inputs than its default of one.
  World()->EraseChildren(stack, count);
  stack.Push(nullptr);
}
inline void PrimAddBehaviour(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  Current()->AddBehaviour(ResolvePathValue(in[0]), true);
  stack.Push(nullptr);
}
// Differs from PrimAddBehaviour only in the last argument, false instead of true. Both first turn
// the input into an object.
inline void PrimAddBehaviourSaved(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  Current()->AddBehaviour(ResolvePathValue(in[0]), false);
  stack.Push(nullptr);
}
inline void PrimRemoveBehaviour(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  Current()->RemoveBehaviour(ResolvePathValue(in[0]), true);
  stack.Push(nullptr);
}
// The variable is named by its code, as the tables are searched by code and not by text.
// PrimHaveCommon differs in calling DefineVar instead of SetOrCreateVar.
inline void PrimHaveOwn(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  Current()->SetOrCreateVar(in[0]->NameCode(), in[1]);
  stack.Push(nullptr);
}
inline void PrimHaveCommon(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  Current()->DefineVar(in[0]->NameCode(), in[1]);
  stack.Push(nullptr);
}
inline void PrimSetEvent(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  Current()->SetEventHandler(in[0]->NameCode(), in[1]);
  stack.Push(nullptr);
}
inline void PrimDefine(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  DefineFromList(Current(), in[0]->AsText(), in[1], std::string());
  stack.Push(nullptr);
}
// There is no input for a name, unlike PrimDefine: the text itself has to say which procedure it
// defines.
inline void PrimDefineText(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  DefineFromText(Current(), in[0]->AsText(), false);
  stack.Push(nullptr);
}
// The entry must exist already, as the result of Find is used unchecked; a test defines the name
// first. The flag is added to those the entry has.
inline void DoNotSave(tLogoTab* table, tlogoobject* name) {
  table->Find(name->NameCode())->flags |= kDoNotSaveNow;
}
inline void PrimDoNotSaveVar(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  DoNotSave(Current()->ownVarTable, in[0]);
  stack.Push(nullptr);
}
// Procedures are marked in the object's main table, the same one that holds primitives in the
// world; variables and events have tables of their own.
inline void PrimDoNotSaveProc(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  DoNotSave(Current()->table, in[0]);
  stack.Push(nullptr);
}
inline void PrimDoNotSaveEvent(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  DoNotSave(Current()->ownEventTable, in[0]);
  stack.Push(nullptr);
}
inline void PrimMyName(tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  // Without a current object the answer is a word with no letters, not an error.
  stack.Push(tLogoString::Create(Current() ? Current()->name : std::string()));
}
// ask object [instructions]: the list runs with the object as the current object.
inline void PrimAsk(tLogoStack& stack, int32_t count) {
  tInputs in(stack, count);
  // Resolved before the switch, so the path is read while the caller's object is still the current
  // one.
  tmultiobject* o = ResolvePathValue(in[0]);
  WithPushedWho(o, [&] { RunValue(in[1]); });
  stack.Push(nullptr);
}

// The text's lines, cut at "\r\n"; a last line without one counts too.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  // For "a\r\nb" the first hit is at 1: "a" is stored, the search goes on from 3, finds nothing,
  // and the rest "b" is added below. For "a\r\n" nothing is left over, so no empty last line
  // appears.
  for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(text.substr(from, at - from));
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

// A thread acting as a Logo process, the stand-in world with the world model installed into
// the core, the tests' primitives.
class tObjectWorld {
 public:
  // Installed first and put back last, around the world's whole life.
  tScopedService<tWorldServices> model{gWorldServices, WorldModel()};
  // A plain pointer: the world is made by CreateWorldStandIn and ended by DestroyWorldStandIn in
  // the destructor, not by deleting this.
  tWorldStandIn* world = nullptr;

  tObjectWorld() {
    // The process pointer is just a non-null mark with no process behind it. Code that asks
    // whether the thread has a process gets a yes, but nothing may read through the pointer.
    InitThreadState(reinterpret_cast<tLogoprocess*>(1), nullptr, nullptr, nullptr);
    FillValuePools();
    world = CreateWorldStandIn();
    // Makes the world the current object, so Current() has an answer from the first instruction
    // on.
    CurrentThreadState().currentObject = world;
    // The printed text lives outside this object; without clearing it, a test would start with the
    // output of the one before.
    evaltest::Printed().clear();
    // Comes last because it writes into the table of the world just made.
    RegisterPrimitives();
  }

  ~tObjectWorld() {
    // The world goes first, while the thread state is still there for whatever its destruction
    // needs.
    DestroyWorldStandIn();
    ClearPendingProperties();
    ThreadState& state = CurrentThreadState();
    // The made-up pointer is taken out before the thread state is closed, so the closing code
    // cannot mistake it for a real process.
    state.process = nullptr;
    DoneThreadState();
  }

  // Enters one routine in the world's table under the code of its name. Codes depend on the
  // dictionary, so that must be loaded before a world is made; WorldTest does so per suite. The
  // parameter defpar is the number of inputs taken by default.
  void Prim(const std::string& name, uint8_t funtype, uint8_t varpar, int32_t defpar,
            evaltest::tPrimRoutine routine) {
    world->table->Replace(
        new evaltest::tTestPrim(InternName(name), funtype, varpar, defpar, routine));
  }

  void RegisterPrimitives() {
    using namespace evaltest;
    Prim("+", etAddOp, 0, 2, &Arith<'+'>);
    Prim("-", etAddOp, 0, 2, &Arith<'-'>);
    Prim("*", etMulOp, 0, 2, &Arith<'*'>);
    Prim("<", etRelOp, 0, 2, &Compare<'<'>);
    Prim(">", etRelOp, 0, 2, &Compare<'>'>);
    Prim("=", etRelOp, 0, 2, &Compare<'='>);
    // Negation needs a name of its own: entered as "-" it would replace the subtraction registered
    // above.
    Prim("<unary ->", etUnOp, 0, 1, &Negate);
    Prim("print", etIfFun, 1, 1, &Print);
    Prim("make", etIfFun, 0, 2, &Make);
    Prim("thing", etFun, 0, 1, &Thing);
    Prim("if", etIfFun, 0, 2, &If);
    Prim("repeat", etFun, 0, 2, &Repeat);
    Prim("run", etFun, 0, 1, &Run);
    Prim("new", etFun, 0, 2, &PrimNew);
    Prim("newclass", etFun, 0, 3, &PrimNewClass);
    Prim(".new.", etFun, 0, 2, &PrimNewSaved);
    Prim("eraseobject", etFun, 1, 1, &PrimEraseObject);
    Prim("addBehaviour", etFun, 0, 1, &PrimAddBehaviour);
    Prim(".addbehaviour", etFun, 0, 1, &PrimAddBehaviourSaved);
    Prim("removeBehaviour", etFun, 0, 1, &PrimRemoveBehaviour);
    Prim("haveown", etIfFun, 0, 2, &PrimHaveOwn);
    Prim("havecommon", etIfFun, 0, 2, &PrimHaveCommon);
    Prim("setevent", etFun, 0, 2, &PrimSetEvent);
    Prim("define", etFun, 0, 2, &PrimDefine);
    Prim("definetext", etFun, 0, 1, &PrimDefineText);
    Prim(".donotsavevar", etFun, 0, 1, &PrimDoNotSaveVar);
    Prim(".donotsaveproc", etFun, 0, 1, &PrimDoNotSaveProc);
    Prim(".donotsaveevent", etFun, 0, 1, &PrimDoNotSaveEvent);
    Prim("myname", etFun, 0, 0, &PrimMyName);
    Prim("ask", etFun, 0, 2, &PrimAsk);
  }
};

}  // namespace worldtest

// The list primitives' table (declared here: its header and the file kinds' header both define
// the real point type).
void RegisterListPrimitives();

// A fixture: the dictionary per suite, a fresh world per test.
class WorldTest : public ::testing::Test {
 protected:
  // Loading rebuilds the name codes, so it has to happen before the suite's first world enters its
  // primitives under them.
  static void SetUpTestSuite() {
    worldtest::LoadEnglishForObjects();
    // Value-class tables an earlier suite left are keyed by the codes it had: built again under
    // this suite's.
    if (IntPrimTable()) {
      // In the first suite there may be no such tables yet, and then there is nothing to build
      // again.
      RegisterWordPrimitives();
      RegisterListPrimitives();
    }
  }
  // A derived fixture calls this before it registers more primitives, since World() reads through
  // world_.
  void SetUp() override { world_ = std::make_unique<worldtest::tObjectWorld>(); }
  void TearDown() override { world_.reset(); }

  // The pointer is good until TearDown, which destroys the world.
  tWorldStandIn* World() const { return world_->world; }
  // The output gathers up over a test and reading it does not clear it, so an expectation lists
  // what was printed before as well: after "12\n1\n1\n", printing 7 gives "12\n1\n1\n7\n".
  std::string Printed() const { return evaltest::Printed(); }
  // The Logo error raised by the text, -1 when none.
  static int Run(const std::string& text) { return evaltest::tEvalWorld::RunCatching(text); }
  // Runs text that must succeed.
  static void Ok(const std::string& text) {
    const int code = Run(text);
    // A failed ASSERT leaves only this helper; the test that called it goes on with its next
    // statement, so later failures may merely follow from this one.
    ASSERT_EQ(code, -1) << "error " << code << " (" << ErrorConstName(code) << ") from: " << text;
  }
  // Looks among the world's children by name code.
  tmultiobject* Obj(const std::string& name) const {
    return World()->LookupChild(InternName(name));
  }
  static tNameCode C(const std::string& name) { return InternName(name); }

  std::unique_ptr<worldtest::tObjectWorld> world_;
};
