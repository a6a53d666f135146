// Received objects as the net object loads them (receiveObject without trust in the peer's
// code), against a fixed receiver: a class with data, a procedure and a handler, its instance,
// plain and net objects (one of them the receiving object, one that runs its peers' code), the
// globals, property lists and a procedure of the world. The text comes from a grammar of every
// form the loader takes (objects by name and by "#n" in any spelling, keys by name, synonym,
// prefix and by number in any spelling, values of every kind, nested creations, classes,
// behaviours, handlers, definitions, globals, property lists, other commands), or as the bytes
// stand; half the time another load still runs while it comes. Whatever the text, the load
// ends with a result or a Logo error, and afterwards everything the receiver had is as it was
// (every object's variables, procedures and primitives, handlers, places, parents and named
// children, every net object's runEnabled, the globals and property lists, the numbering of
// the load that still runs); the objects the text made aside, which have runEnabled off and go
// again before the next input.
#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "core/eval/LogoProc.h"
#include "core/names/LangDict.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoList.h"
#include "net/LogoNetClass.h"
#include "net/base/LogoNetObjects.h"
#include "tests/fuzz/FuzzWorld.h"
#include "world/objects/Container.h"
#include "world/prims/PropPrims.h"

namespace {

constexpr std::chrono::milliseconds kRunTime(2000);

// The receiver, made once.
const char* const kReceiver =
    "make \"secret 42 make \"ran \"no\r\n\r\n"
    "setplist \"cfg [mode safe]\r\n\r\n"
    "to double :x\r\noutput :x * 2\r\nend\r\n\r\n"
    "newclass \"main \"Keep [speed 3 common'colour red define'greet [[] [output \"hi]] "
    "onClick [make \"ran \"clicked]]\r\n\r\n"
    "new \"Keep [name k1 weight 5]\r\n\r\n"
    "new \"main [name plain weight 1]\r\n\r\n"
    "new \"net [name other style client nickName ann]\r\n\r\n"
    "new \"net [name t style client runEnabled true]\r\n\r\n"
    "new \"net [name s style server nickName hub]\r\n";

struct tFixture {
  tmultiobject* outerBase = nullptr;  // where a load that still runs began
  tmultiobject* receiver = nullptr;   // s
  std::vector<tmultiobject*> objects;  // every object of the receiver, in chain order
  std::vector<std::string> state;
};

tFixture& Fixture() {
  static tFixture fixture;
  return fixture;
}

// --- the receiver's state ---

bool Known(tmultiobject* o) {
  const std::vector<tmultiobject*>& all = Fixture().objects;
  return std::find(all.begin(), all.end(), o) != all.end();
}

std::string Ptr(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

void Entries(std::vector<std::string>& out, const std::string& what, tLogoTab* table) {
  if (!table) return;
  // What the table still lends of its class counts as its own (a lookup would take it).
  table->TakeLent();
  for (tTabDesc* e = table->head; e; e = e->next) {
    std::string line = what + " " + e->GetName() + " " + std::to_string(e->flags) + " " + Ptr(e);
    if (auto* var = dynamic_cast<tLogoVarDesc*>(e)) {
      // A named child made by the text is the text's.
      auto* child = dynamic_cast<tmultiobject*>(var->value);
      if (child && !Known(child)) continue;
      line += " = " + e->GetText();
    } else if (e->isProc && static_cast<tProcDesc*>(e)->IsUserProc()) {
      line += " = " + static_cast<tProcDesc*>(e)->StoredSource();
    }
    out.push_back(line);
  }
}

void Objects(std::vector<std::string>& out, tlogoobjectlist& list, const std::string& what,
             bool all) {
  for (int32_t i = 0; i < list.Count(); ++i)
    if (all || Known(list.Get(i))) out.push_back(what + " " + Ptr(list.Get(i)));
}

std::vector<std::string> State() {
  std::vector<std::string> out;
  for (tmultiobject* o : Fixture().objects) {
    out.push_back("object " + o->name + " " + Ptr(o) + " " + std::to_string(o->lifeState) + " " +
                  Ptr(o->place) + " " + std::to_string(o->isInstance));
    Objects(out, o->parents, "parent", true);
    Objects(out, o->dependents, "dependent", false);
    Entries(out, "var", o->ownVarTable);
    Entries(out, "proc", o->table);
    Entries(out, "event", o->ownEventTable);
    if (auto* c = dynamic_cast<tcontainerobject*>(o)) Entries(out, "child", c->namedObjects);
  }
  auto* world = dynamic_cast<tMainLogoObject*>(ObjectModel().mainObject);
  Entries(out, "global", world->globalVars);
  out.push_back("plists " + PropertyListsText(world));
  return out;
}

// The net object's runEnabled, as the engine has it.
bool RunsPeersCode(tmultiobject* o) {
  tlogoobject* v = o->GetVarOrNil(PropertyRows()[kRowRunEnabled].mainCode);
  tRefHolder hold(v);
  return v && v->IsWord() && IsTrueWord(v->AsText());
}

bool IsNetObject(tmultiobject* o) { return o->GetVarOrNil(InternName("@Net")) != nullptr; }

void CompareState(const std::vector<std::string>& now) {
  const std::vector<std::string>& was = Fixture().state;
  for (size_t i = 0; i < std::max(was.size(), now.size()); ++i) {
    const std::string a = i < was.size() ? was[i] : "(nothing)";
    const std::string b = i < now.size() ? now[i] : "(nothing)";
    if (a != b) FuzzFinding(__FILE__, __LINE__, "the receiver changed: " + a + " -> " + b);
  }
}

// --- the texts ---

// A text from the fuzzer's bytes, of the forms the loader takes.
class tTextMaker {
 public:
  explicit tTextMaker(tFuzzReader& in) : in_(in) {}

  std::string Text() {
    std::string text;
    const int statements = 1 + in_.U8() % 8;
    for (int i = 0; i < statements && !in_.Empty(); ++i) text += Statement() + "\r\n\r\n";
    return text;
  }

 private:
  template <size_t N>
  std::string Pick(const char* const (&words)[N]) {
    return words[in_.U8() % N];
  }

  // A whole number in any of the spellings a reader takes for it.
  std::string Number(int32_t n) {
    const std::string d = std::to_string(n);
    switch (in_.U8() % 8) {
      case 0: return "0" + d;
      case 1: return d + ".0";
      case 2: return "+" + d;
      case 3: return d.substr(0, 1) + "." + d.substr(1) + "e" + std::to_string(d.size() - 1);
      case 4: return d + "e0";
      case 5: return d + "0e-1";
      default: return d;
    }
  }

  // An object by number, in any spelling and from any count: "#1" and on, and numbers that
  // name the same by their low 16 bits.
  std::string NumberRef() {
    const int32_t k = in_.U8() % 8;
    switch (in_.U8() % 6) {
      case 0: return "#0" + std::to_string(k);
      case 1: return "#" + std::to_string(k + 65536);
      case 2: return "#-" + std::to_string(65536 - k);
      case 3: return "#" + std::to_string(in_.U16());
      default: return "#" + std::to_string(k);
    }
  }

  std::string Ref() {
    static const char* const kNames[] = {"Keep",  "k1",      "plain",     "other",   "t",
                                         "s",     "main",    "receiver",  "myPlace", "lastObject",
                                         "myParent", "net",  "Keep'k1",   "main'Keep", "n1",
                                         "n2",    "Robot",   "#1'#2"};
    return in_.U8() % 2 ? NumberRef() : Pick(kNames);
  }

  std::string Key() {
    static const char* const kNames[] = {
        "speed",     "weight",         "nickName",     "server",     "port",        "style",
        "runEnabled", "RUNENABLED",    "name",         ".name",      "myPlace",     "onClick",
        "event'onClick", "event'onLoad", "define'greet", "define'double", "common'colour",
        "common'runEnabled", "own'runEnabled", "setting'runEnabled", "procedure'greet",
        "var'weight", "|runEnabled|",  "\xb7runEnabled", "colour",     "newclass",    "make",
        "common'.new.", "x'y'z"};
    static const int32_t kRows[] = {0, 132, 169, 169, 169, 171, 154, 158, 159, 170, 38, 5};
    switch (in_.U8() % 4) {
      case 0: return Number(kRows[in_.U8() % std::size(kRows)]);
      case 1: return Number(in_.U8());
      default: return Pick(kNames);
    }
  }

  std::string Value() {
    static const char* const kValues[] = {
        "true", "false", "0", "1", "7", "-3", "2.5", "word", "\"quoted", "\"true", "||",
        "[1 2 [3]]", "[]", "[make \"ran \"yes]", "[print \"pwned]", "( run [make \"ran \"yes 5] )",
        "( sum 1 2 )", ":secret", "\"(", "\":x", "Keep", "other", "\"Keep", "\"s", "client",
        "server", "\"10.9.9.9", "4444", "|to greet\xb6make \"ran \"yes\xb6" "end|",
        "|to double :x\xb6output 0\xb6" "end|", "[[] [make \"ran \"yes]]", "[[x] [output 0]]",
        "\"#1", "#2", "random", "any"};
    switch (in_.U8() % 6) {
      case 0: return Number(in_.U8());
      case 1: return "n" + std::to_string(in_.U8() % 4);
      default: return Pick(kValues);
    }
  }

  // Keys and values by turns, on lines of their own or not, now and then with an image table.
  std::string Entries() {
    std::string list;
    const int pairs = in_.U8() % 6;
    for (int i = 0; i < pairs; ++i)
      list += (in_.U8() % 2 ? "\r\n\t" : " ") + Key() + " " + Value();
    if (in_.U8() % 8 == 0) list += " [[1 1]]";
    return list;
  }

  std::string Prefix() {
    switch (in_.U8() % 4) {
      case 0: return "";
      case 1: return "main'";
      default: return Ref() + "'";
    }
  }

  std::string Name() {
    static const char* const kNames[] = {"Robot", "Keep", "print", "double", "#1", "make",
                                         "Robot2", "s", "gift"};
    return in_.U8() % 2 ? "n" + std::to_string(in_.U8() % 4) : Pick(kNames);
  }

  std::string Statement() {
    static const char* const kOthers[] = {
        "print 1", "launch [make \"ran \"yes]", "run [make \"ran \"yes]",
        "Keep'setspeed 9", "ask \"Keep [setspeed 9]", "s'.setstate [169 true]",
        "s'setrunEnabled \"true", "(make \"secret 0)", "make \"secret sum 1 2",
        "eraseobject \"Keep", "#1'eraseobject \"Keep", "; a comment make \"ran \"yes",
        "every 10 [make \"ran \"yes]", "main'make \"secret 0", "setplist \"cfg sum 1 2"};
    static const char* const kGlobals[] = {"secret", "ran", "fresh"};
    static const char* const kPlists[] = {"cfg", "fresh"};
    switch (in_.U8() % 16) {
      case 0:
      case 1:
        return Prefix() + "newclass \"" + (in_.U8() % 2 ? "main" : Ref()) + " \"" + Name() + " [" +
               Entries();
      case 2:
      case 3:
      case 4:
        return Prefix() + ".new. \"" + (in_.U8() % 2 ? "main" : Ref()) + " [" +
               (in_.U8() % 4 ? "132 " + Name() : "") + Entries();
      case 5:
      case 6:
        return Prefix() + ".setstate. [" + Entries() + "]";
      case 7:
        return Prefix() + ".addbehaviour \"" + Ref();
      case 8:
        return Prefix() + "setpageWho " + (in_.U8() % 2 ? "\"" + Ref() : "[" + Ref() + "]");
      case 9:
        return Prefix() + "reorder (list " + Ref() + "'myname " + Ref() + "'myname)";
      case 10:
        return Prefix() + "to " + Name() + " :x\r\nmake \"ran \"yes\r\nend";
      case 11:
        return Prefix() + "setstate [define' |to " + Name() + "\xb6make \"ran \"yes\xb6" "end|]";
      case 12:
        return "make \"" + Pick(kGlobals) + " " + Value();
      case 13:
        return "setplist \"" + Pick(kPlists) + " [mode " + Value() + "]";
      default:
        return Pick(kOthers);
    }
  }

  tFuzzReader& in_;
};

// --- one received text ---

// The objects after the receiver's last one: the text's. Each held, so that an end on the way
// leaves none dangling.
std::vector<tmultiobject*> MadeObjects() {
  std::vector<tmultiobject*> made;
  for (tmultiobject* o = Fixture().objects.back()->next; o; o = o->next)
    made.push_back(tlogoobject::AddRef(o));
  return made;
}

void Receive(const std::string& text, bool nested) {
  tFixture& fixture = Fixture();
  CurrentThreadState().currentObject = fixture.receiver;
  // Another load still runs: it began before the receiver's objects.
  if (nested) {
    ObjectModel().numberingBase = fixture.outerBase;
    ObjectModel().numberingShift = 0;
  }
  tRefHolder placement(new tLogoList());
  try {
    LoadReceivedObjects(text, placement.get(),
                        tReceivedTrust{.code = false, .receiver = fixture.receiver});
  } catch (const eLogoException&) {
    // Refused, or a statement the check allowed failed: either is an answer.
  }
  FUZZ_CHECK(ObjectModel().numberingBase == (nested ? fixture.outerBase : nullptr));
  FUZZ_CHECK(ObjectModel().numberingShift == 0);
  FUZZ_CHECK(ObjectModel().outerNumberingBases.empty());
  ObjectModel().numberingBase = nullptr;
  CompareState(State());
  // The text's objects never run their peers' code; they go again.
  std::vector<tmultiobject*> made = MadeObjects();
  for (tmultiobject* o : made)
    if (o->Alive() && IsNetObject(o)) FUZZ_CHECK(!RunsPeersCode(o));
  for (auto o = made.rbegin(); o != made.rend(); ++o) {
    if ((*o)->Alive()) {
      tErrorKeeper errors;
      FreeObject(*o, false, errors);
    }
    tlogoobject::Release(*o);
  }
  FUZZ_CHECK(Fixture().objects.back()->next == nullptr);
  CompareState(State());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication* app = new QCoreApplication(*argc, *argv);
  (void)app;
  fuzzworld::Init();
  {
    tInterpreterLockGuard lock;
    Registration().startupRegistering = true;
    RegisterNetClass();
    Registration().startupRegistering = false;
    Fixture().outerBase = ObjectModel().lastObject;
  }
  fuzzworld::tRoutineProcess::Start([] {
    LoadLogoText(fuzzworld::World(), kReceiver, std::string());
    tFixture& fixture = Fixture();
    for (tmultiobject* o = ObjectModel().firstObject; o; o = o->next) fixture.objects.push_back(o);
    fixture.receiver = fuzzworld::World()->LookupChild(InternName("s"));
    FUZZ_CHECK(fixture.receiver && IsNetObject(fixture.receiver));
    FUZZ_CHECK(!RunsPeersCode(fixture.receiver));
    FUZZ_CHECK(RunsPeersCode(fuzzworld::World()->LookupChild(InternName("t"))));
    fixture.state = State();
  });
  fuzzworld::RunToEnd(kRunTime);
  FUZZ_CHECK(!Fixture().state.empty());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tFuzzReader in(data, size);
  const uint8_t how = in.U8();
  // Bit 0: the bytes are the text as they stand; bit 1: another load still runs.
  const std::string text = (how & 1) ? in.Rest() : tTextMaker(in).Text();
  fuzzworld::NoteThreadsWithoutProcesses();
  bool done = false;
  fuzzworld::tRoutineProcess::Start([&] {
    Receive(text, (how & 2) != 0);
    done = true;
  });
  fuzzworld::RunToEnd(kRunTime);
  FUZZ_CHECK(done);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
