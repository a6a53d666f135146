// The shared primitive tables of the word classes.
#include <string>
#include <vector>

#include "core/eval/CodeBlock.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/prims/LogoWordPrims.h"
#include "core/tables/Descriptors.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoWord.h"

namespace {

// foreach answers nothing: a command behind a value-class entry.
tlogoobject* WordForEach(tlogoobject* receiver, tlogoobject* name, tlogoobject* instructions) {
  // The entry must have a result to hand back, so the null pointer stands for "no value" after the
  // virtual loop of the receiver has run.
  receiver->ForEach(name, instructions);
  return nullptr;
}

// Turns a member function, given as a template constant, into the plain routine a descriptor
// stores. The marking functions below compare stored routines with V of the same member, so both
// sides must name the member in the same way.
template <auto M>
constexpr auto V() {
  return ValueMethod<M>();
}

// The class-specific operations behind the shared keys.
struct tClassOps {
  // The comparisons that may differ between classes. Equality is not among them, because "=" is
  // registered with one routine for the four tables. Both sets built in RegisterWordPrimitives
  // share notEquals; only the four order tests differ.
  tValueRoutine1b less, greater, lessOrEqual, greaterOrEqual, notEquals;
};

// One key of the tables: the letters go through the dictionary, symbols are one name.
void Reg0p(tLogoTab* t, const char* key, tValueRoutine0p r) {
  // In the descriptor names the digit counts the inputs besides the receiver, and the letter gives
  // the result: p an object, i an integer, b a boolean. Count is therefore 0i, IsMember 1b and
  // MemberPos 1i. The descriptor type must match the routine's signature.
  RegisterValueProc<tPasProcDesc0p>(t, key, etFun, r);
}
void Reg1p(tLogoTab* t, const char* key, tValueRoutine1p r) {
  RegisterValueProc<tPasProcDesc1p>(t, key, etFun, r);
}

// Registers one key by comparing it with the known keys in turn. A key without a branch falls off
// the end and registers nothing, with no error, so a new entry in a key list also needs a branch
// here.
void RegisterKeyOf(tLogoTab* t, const std::string& key, const tClassOps& ops) {
  // Keys in the order of the registration lists below.
  if (key == "count")
    return RegisterValueProc<tPasProcDesc0i>(t, key, etFun, V<&tLogoWord::Count>());
  if (key == "first") return Reg0p(t, "first", V<&tLogoWord::First>());
  if (key == "fput") return Reg1p(t, "fput", V<&tLogoWord::Fput>());
  if (key == "lput") return Reg1p(t, "lput", V<&tLogoWord::Lput>());
  if (key == "butfirst") return Reg0p(t, "butfirst", V<&tLogoWord::ButFirst>());
  if (key == "last") return Reg0p(t, "last", V<&tLogoWord::Last>());
  if (key == "butlast") return Reg0p(t, "butlast", V<&tLogoWord::ButLast>());
  if (key == "shuffle") return Reg0p(t, "shuffle", V<&tLogoWord::Shuffle>());
  if (key == "pick") return Reg0p(t, "pick", V<&tLogoWord::Pick>());
  if (key == "reverse") return Reg0p(t, "reverse", V<&tLogoWord::Reverse>());
  if (key == "ascii")
    return RegisterValueProc<tPasProcDesc0i>(t, key, etFun, V<&tLogoWord::Ascii>());
  if (key == "char") return Reg0p(t, "char", V<&tLogoWord::Char>());
  if (key == "bitnot") return Reg0p(t, "bitnot", V<&tLogoWord::BitNot>());
  if (key == "not") return Reg0p(t, "not", V<&tLogoWord::Not>());
  if (key == "item") return Reg1p(t, "item", V<&tLogoWord::Item>());
  if (key == "butmember") return Reg1p(t, "butmember", V<&tLogoWord::ButMember>());
  if (key == "frommember") return Reg1p(t, "frommember", V<&tLogoWord::FromMember>());
  if (key == "member?")
    return RegisterValueProc<tPasProcDesc1b>(t, key, etFun, V<&tLogoWord::IsMember>());
  // The word form and the symbol share one routine but differ in kind: "less?" is a function whose
  // name is looked up in the dictionary, "<" an infix operator under its fixed name. Because the
  // routine is shared, MarkFastIntegerOps marks both.
  if (key == "less?") return RegisterValueProc<tPasProcDesc1b>(t, key, etFun, ops.less);
  if (key == "<") return RegisterValueProcName<tPasProcDesc1b>(t, key, etRelOp, ops.less);
  if (key == "greater?") return RegisterValueProc<tPasProcDesc1b>(t, key, etFun, ops.greater);
  if (key == ">") return RegisterValueProcName<tPasProcDesc1b>(t, key, etRelOp, ops.greater);
  if (key == "<=") return RegisterValueProcName<tPasProcDesc1b>(t, key, etRelOp, ops.lessOrEqual);
  if (key == ">=")
    return RegisterValueProcName<tPasProcDesc1b>(t, key, etRelOp, ops.greaterOrEqual);
  // Taken from the base class and not from ops, so equality means the same routine whichever table
  // is being filled.
  if (key == "=")
    return RegisterValueProcName<tPasProcDesc1b>(t, key, etRelOp, V<&tlogoobject::Equals>());
  if (key == "<>") return RegisterValueProcName<tPasProcDesc1b>(t, key, etRelOp, ops.notEquals);
  if (key == "div") return Reg1p(t, "div", V<&tLogoWord::Div>());
  if (key == "mod") return Reg1p(t, "mod", V<&tLogoWord::Mod>());
  if (key == "member")
    return RegisterValueProc<tPasProcDesc1i>(t, key, etFun, V<&tLogoWord::MemberPos>());
  if (key == "+")
    return RegisterValueProcName<tPasProcDesc1p>(t, key, etAddOp, V<&tLogoWord::Plus>());
  if (key == "-")
    return RegisterValueProcName<tPasProcDesc1p>(t, key, etAddOp, V<&tLogoWord::Minus>());
  // The sign operators have keys of their own, so that they can stand in the same table as the
  // binary "-" and "+". Their descriptors are built here directly, with the unary operator kind
  // and no input besides the receiver.
  if (key == "<unary ->") {
    t->Replace(new tPasProcDesc0p(InternName(key), etUnOp, V<&tLogoWord::Negate>()));
    return;
  }
  if (key == "<unary +>") {
    t->Replace(new tPasProcDesc0p(InternName(key), etUnOp, V<&tLogoWord::UnaryPlus>()));
    return;
  }
  if (key == "*")
    return RegisterValueProcName<tPasProcDesc1p>(t, key, etMulOp, V<&tLogoWord::Times>());
  if (key == "/")
    return RegisterValueProcName<tPasProcDesc1p>(t, key, etMulOp, V<&tLogoWord::Divide>());
  // A second name for the routine behind "/", but as a function and not as an infix operator.
  if (key == "quotient") return Reg1p(t, "quotient", V<&tLogoWord::Divide>());
  // Shares Minus with "-", so in the integer table this name gets the kFastSub mark as well.
  if (key == "difference") return Reg1p(t, "difference", V<&tLogoWord::Minus>());
  if (key == "random") return Reg0p(t, "random", V<&tLogoWord::Random>());
  if (key == "abs") return Reg0p(t, "abs", V<&tLogoWord::Abs>());
  if (key == "int") return Reg0p(t, "int", V<&tLogoWord::Int>());
  if (key == "round") return Reg0p(t, "round", V<&tLogoWord::Round>());
  if (key == "sin") return Reg0p(t, "sin", V<&tLogoWord::Sin>());
  if (key == "cos") return Reg0p(t, "cos", V<&tLogoWord::Cos>());
  if (key == "tan") return Reg0p(t, "tan", V<&tLogoWord::Tan>());
  if (key == "arctan") return Reg0p(t, "arctan", V<&tLogoWord::Arctan>());
  if (key == "exp") return Reg0p(t, "exp", V<&tLogoWord::Exp>());
  if (key == "ln") return Reg0p(t, "ln", V<&tLogoWord::Ln>());
  if (key == "sqrt") return Reg0p(t, "sqrt", V<&tLogoWord::Sqrt>());
  if (key == "butitem") return Reg1p(t, "butitem", V<&tLogoWord::ButItem>());
  if (key == "replace")
    return RegisterValueProc<tPasProcDesc2p>(t, key, etFun, V<&tLogoWord::Replace>());
  // ForEach has no result, so the wrapper WordForEach is registered in place of V. Its two inputs
  // are the name and the instructions.
  if (key == "foreach") return RegisterValueProc<tPasProcDesc2p>(t, key, etFun, &WordForEach);
}

// Used for the text table and the integer table alike, so a key added here appears in both.
const std::vector<std::string> kTextKeys = {
    "count",      "first",   "fput",   "lput",     "butfirst",   "last",   "butlast", "shuffle",
    "pick",       "reverse", "ascii",  "char",     "bitnot",     "not",    "item",    "butmember",
    "frommember", "member?", "less?",  "<",        "greater?",   ">",      "<=",      ">=",
    "=",          "<>",      "div",    "mod",      "member",     "+",      "-",       "<unary ->",
    "<unary +>",  "*",       "/",      "quotient", "difference", "random", "abs",     "int",
    "round",      "sin",     "cos",    "tan",      "arctan",     "exp",    "ln",      "sqrt",
    "butitem",    "replace", "foreach"};

// The same keys as kTextKeys without "bitnot" and "not", in a different order.
const std::vector<std::string> kRealKeys = {
    "butfirst", "last",      "butlast",   "shuffle",    "pick",    "reverse",  "ascii",
    "char",     "item",      "butmember", "frommember", "member?", "less?",    "<",
    "greater?", ">",         "<=",        ">=",         "=",       "<>",       "div",
    "mod",      "member",    "count",     "first",      "fput",    "lput",     "+",
    "-",        "<unary ->", "<unary +>", "*",          "/",       "quotient", "difference",
    "random",   "abs",       "int",       "round",      "sin",     "cos",      "tan",
    "arctan",   "exp",       "ln",        "sqrt",       "butitem", "replace",  "foreach"};

// Leaves out the arithmetic operators with their word forms, and the numeric functions from
// "random" to "sqrt". "div", "mod" and "bitnot" stay.
const std::vector<std::string> kBoolKeys = {
    "count",      "first",   "fput",  "lput", "butfirst", "last",    "butlast", "shuffle",
    "pick",       "reverse", "ascii", "char", "not",      "bitnot",  "item",    "butmember",
    "frommember", "member?", "less?", "<",    "greater?", ">",       "<=",      ">=",
    "=",          "<>",      "div",   "mod",  "member",   "butitem", "replace", "foreach"};

// A table made once and kept for the run; a later registration empties it first.
tLogoTab* SharedTable(tLogoTab*& table) {
  // The parameter is a reference to the pointer itself, so a new table is stored back into the
  // caller's slot and later calls find it there.
  if (!table) {
    table = new tLogoTab(nullptr);
    table->shared = 1;
    // Reached only when a table is made; a refill does not repeat it.
    EndValueClassTablesWithTheWorld();
  } else {
    // The codes are collected first and erased afterwards, because erasing inside ForEachEntry
    // would change the table while it is being walked.
    std::vector<tNameCode> codes;
    table->ForEachEntry([&](tTabDesc* e) { codes.push_back(e->code); });
    for (tNameCode c : codes) table->Erase(c);
  }
  return table;
}

void Fill(tLogoTab*& table, const std::vector<std::string>& keys, const tClassOps& ops) {
  // Emptying comes before registering, so names from the previous language do not survive next to
  // the new ones. Marks on the old descriptors go with them, which is why the Mark functions must
  // run again after each Fill.
  tLogoTab* t = SharedTable(table);
  for (const std::string& k : keys) RegisterKeyOf(t, k, ops);
}

// Values made before the tables existed (the pools) get them now.
template <class T>
void AttachPool(T** boxes, uint8_t count) {
  // Looks only at the first count slots, the ones the pool's free counter covers, and skips empty
  // ones.
  for (int i = 0; i < count; ++i)
    if (boxes[i]) boxes[i]->InitTable();
}

// The integer class's operators whose integer results the receiver dispatch may compute
// inline: recognised by their routines, so every synonym is marked and nothing else.
void MarkFastIntegerOps(tLogoTab* t, const tClassOps& ops) {
  // Pairs a routine with the code stored in fastOp. Arithmetic and comparisons need separate types
  // because their routines have different signatures.
  struct tArith {
    tValueRoutine1p routine;
    uint8_t op;
  };
  struct tCompare {
    tValueRoutine1b routine;
    uint8_t op;
  };
  // Divide, Div and Mod are absent, so "/", "quotient", "div" and "mod" keep going through their
  // normal routines.
  const tArith arith[] = {{V<&tLogoWord::Plus>(), kFastAdd},
                          {V<&tLogoWord::Minus>(), kFastSub},
                          {V<&tLogoWord::Times>(), kFastMul}};
  // The order tests come from ops, so the caller must pass the same set that the table was filled
  // with; otherwise these routines would not match and the entries would stay unmarked.
  const tCompare compare[] = {{ops.less, kFastLess},
                              {ops.greater, kFastGreater},
                              {ops.lessOrEqual, kFastLessOrEqual},
                              {ops.greaterOrEqual, kFastGreaterOrEqual},
                              {V<&tlogoobject::Equals>(), kFastEqual},
                              {ops.notEquals, kFastNotEqual}};
  t->ForEachEntry([&](tTabDesc* e) {
    // The descriptor type selects which list is searched. Sharing a type is not enough for a mark:
    // "member?" is also a tPasProcDesc1b, but its routine is in neither list, so its fastOp is
    // left alone.
    if (auto* p = dynamic_cast<tPasProcDesc1p*>(e)) {
      for (const tArith& a : arith)
        if (p->routine == a.routine) p->fastOp = a.op;
    } else if (auto* b = dynamic_cast<tPasProcDesc1b*>(e)) {
      for (const tCompare& c : compare)
        if (b->routine == c.routine) b->fastOp = c.op;
    }
  });
}

// The boolean class's not under every name of its key.
void MarkBooleanNot(tLogoTab* t) {
  // One key can be registered under several names, so each code is looked up. A code that is not
  // in the table gives a null pointer, which the cast passes on and the condition skips. The
  // routine is compared too, in case a name belongs to another entry.
  for (tNameCode code : GetRegistrationCodes("not"))
    if (auto* p = dynamic_cast<tPasProcDesc0p*>(t->Lookup(code));
        p && p->routine == V<&tLogoWord::Not>())
      p->fastOp = kFastNot;
}

// The text class's count under every name of its key.
void MarkTextCount(tLogoTab* t) {
  // The other three tables register the same Count routine, but only the text table is passed
  // here, so the mark does not reach them.
  for (tNameCode code : GetRegistrationCodes("count"))
    if (auto* p = dynamic_cast<tPasProcDesc0i*>(t->Lookup(code));
        p && p->routine == V<&tLogoWord::Count>())
      p->fastOp = kFastCount;
}

}  // namespace

void EmptyWordPrimitiveTables() {
  // The null test keeps this from creating tables: SharedTable would make a missing one, while for
  // an existing one it just erases the entries.
  for (tLogoTab** t : {&StringPrimTable(), &IntPrimTable(), &RealPrimTable(), &BoolPrimTable()})
    if (*t) SharedTable(*t);
}

void RegisterWordPrimitives() {
  // Used for text, integers and reals.
  const tClassOps wordOps{V<&tLogoWord::Less>(), V<&tLogoWord::Greater>(),
                          V<&tLogoWord::LessOrEqual>(), V<&tLogoWord::GreaterOrEqual>(),
                          V<&tlogoobject::NotEquals>()};
  // Booleans get order tests of their own from tLogoBool.
  const tClassOps boolOps{V<&tLogoBool::TextLess>(), V<&tLogoBool::TextGreater>(),
                          V<&tLogoBool::TextLessOrEqual>(), V<&tLogoBool::TextGreaterOrEqual>(),
                          V<&tlogoobject::NotEquals>()};
  // Each table is filled before it is marked, since a mark sits on a descriptor that Fill has just
  // created.
  Fill(StringPrimTable(), kTextKeys, wordOps);
  MarkTextCount(StringPrimTable());
  Fill(IntPrimTable(), kTextKeys, wordOps);
  MarkFastIntegerOps(IntPrimTable(), wordOps);
  Fill(RealPrimTable(), kRealKeys, wordOps);
  Fill(BoolPrimTable(), kBoolKeys, boolOps);
  MarkBooleanNot(BoolPrimTable());
  // Runs after the four tables are filled, so that InitTable finds them, and before
  // FillValuePools, so that it visits only the values already waiting.
  AttachPool(gWordBoxes.ints, gWordBoxes.freeInts);
  AttachPool(gWordBoxes.reals, gWordBoxes.freeReals);
  AttachPool(gWordBoxes.strings, gWordBoxes.freeStrings);
  AttachPool(gWordBoxes.bools, gWordBoxes.freeBools);
  FillValuePools();
}
