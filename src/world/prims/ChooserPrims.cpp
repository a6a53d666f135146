/*
 * Answers the world's dialog, editor, save and print commands from one table of native routines.
 * The routines that open a chooser pass the given value to ControlServices and turn the reply into
 * a Logo value, with an empty list for a reply that was not accepted. Most other rows share small
 * fixed routines that differ in how many inputs they take and in whether they answer nothing, an
 * empty list, zero or false. Those reached through Varying find their inputs on the value stack
 * and drop them themselves, except where they raise an error.
 */
#include "world/prims/ChooserPrims.h"

#include <string>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/processes/ThreadState.h"
#include "core/tables/InitLists.h"
#include "core/tables/Locals.h"
#include "core/tables/NameTables.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "world/objects/MultiObj.h"
#include "world/prims/Colours.h"
#include "world/prims/MainObj.h"
#include "world/prims/PrimInputs.h"
#include "world/services/ControlServices.h"

namespace {

tlogoobject* EmptyList() { return new tLogoList(); }

// Raises erUnexpected when the thread's current object is null or not a tmultiobject, so callers
// can use the result without a null check.
tmultiobject* CurrentObject() {
  tmultiobject* o = AsMultiObject(CurrentThreadState().currentObject);
  if (!o) RaiseCode(erUnexpected);
  return o;
}

// --- working choosers ---

tlogoobject* ColourChooser(void*, tlogoobject* colour) {
  // The input colour goes in as the chooser's starting value, and the same variable holds the
  // answer once ChooseColour returns true.
  tColour chosen = colour->AsColour();
  if (!ControlServices().ChooseColour(chosen)) return EmptyList();
  return ColourToLogo(chosen);
}

// The three pen choosers share this path: the start value goes out as a number, the reply comes
// back as text and must read as an integer. A reply of "3" answers 3, a reply of "abc" an empty
// list.
tlogoobject* PenChooser(tPenChooser chooser, int32_t value) {
  std::string text;
  if (ControlServices().ChoosePen(chooser, value, text) != kChooserDoIt) return EmptyList();
  // An edit box that holds no number accepts nothing.
  tRefHolder answer(NewLogoString(text));
  if (!answer.get()->IsInteger()) return EmptyList();
  return NewLogoInt(answer.get()->AsInteger());
}

tlogoobject* LineWidthChooser(void*, tlogoobject* width) {
  return PenChooser(tPenChooser::lineWidth, width->AsInteger());
}
// The input is checked against 0 to 6 before the chooser is opened; the line patterns below allow
// 0 to 4.
tlogoobject* FillPatternChooser(void*, tlogoobject* pattern) {
  return PenChooser(tPenChooser::fillPattern, pattern->AsIntegerInRange(0, 6));
}
tlogoobject* LinePatternChooser(void*, tlogoobject* pattern) {
  return PenChooser(tPenChooser::linePattern, pattern->AsIntegerInRange(0, 4));
}

// The inputs stay on the stack while the chooser shows them; all go at the end, also on an
// error.
class tDropAtEnd {
 public:
  tDropAtEnd(tLogoStack& stack, int32_t count) : stack_(stack), count_(count) {}
  ~tDropAtEnd() { stack_.DropN(count_); }
  // Copying is ruled out because each copy would drop the same inputs again and cut into values
  // below them.
  tDropAtEnd(const tDropAtEnd&) = delete;
  tDropAtEnd& operator=(const tDropAtEnd&) = delete;

 private:
  tLogoStack& stack_;
  int32_t count_;
};

// Peek counts from the top of the stack, so the first input lies deepest: with three inputs the
// command name is Peek(2) and its two arguments lie above it.
tlogoobject* Chooser(void*, tLogoStack& stack, int32_t count) {
  tDropAtEnd drop(stack, count);
  // The guard already exists here, so the error paths below also clear the stack. A count of 0
  // must stop at this point, before Peek is asked for place -1.
  if (count < 1) RaiseCode(erNotEnoughInputs);
  tlogoobject* first = stack.Peek(count - 1);
  if (!first) RaiseCode(erNoVal);
  std::string text;
  std::string name;
  int32_t result = kChooserCancelled;
  // A single empty input, word or list, asks for a command to be picked. With more inputs the
  // first must be a word, so an empty list there raises erExpectWord.
  if (count == 1 && first->IsEmpty()) {
    result = ControlServices().PickCommand(text);
  } else {
    if (!first->IsWord()) RaiseValue(erExpectWord, first);
    name = first->AsText();
    // With the name alone the controls gather the command's inputs; otherwise the count - 1 values
    // still on the stack are offered as its inputs, which is why nothing has been popped yet.
    result = count == 1 ? ControlServices().ChooseInputs(name, text)
                        : ControlServices().ChooseInputsOnStack(name, stack, count - 1, text);
  }
  // The instruction is composed, never run.
  if (result == kChooserDoIt || result == kChooserWriteIt)
    return tLogoList::CreateFromText(text, false);
  if (result == kChooserNone) throw eLogoException::CreateValueText(erExpectBadProc, name);
  return EmptyList();
}

// --- what this runtime has not: an empty answer, or nothing ---

tlogoobject* Nothing0(void*) { return nullptr; }
// A null result means the primitive outputs no value, unlike the empty list of the Empty routines.
// The digit in each name is the number of inputs, which the Fixed shape in the table takes from
// the signature.
tlogoobject* Nothing1(void*, tlogoobject*) { return nullptr; }
tlogoobject* Nothing2(void*, tlogoobject*, tlogoobject*) { return nullptr; }
tlogoobject* Empty0(void*) { return EmptyList(); }
tlogoobject* Empty1(void*, tlogoobject*) { return EmptyList(); }
tlogoobject* Empty3(void*, tlogoobject*, tlogoobject*, tlogoobject*) { return EmptyList(); }
tlogoobject* Zero1(void*, tlogoobject*) { return NewLogoInt(0); }
bool False0(void*) { return false; }
// A Varying routine must remove all its count inputs, or they would stay on the stack under the
// caller's next values.
tlogoobject* DropInputs(void*, tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  return nullptr;
}
tlogoobject* DropInputsEmpty(void*, tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  return EmptyList();
}
// Nothing is run.
tlogoobject* RunProgram(void*, tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  return NewLogoInt(2);
}

// The pointer must have started as a tlogoobject*, since a void* can only be cast back to the type
// it came from. If the object is not the world, nothing is cleared and the answer is the same
// empty list.
tlogoobject* OpenProjectChooser(void* w) {
  if (auto* world = dynamic_cast<tMainLogoObject*>(static_cast<tlogoobject*>(w)))
    world->openProjectChooserFile.clear();
  return EmptyList();
}

tlogoobject* Explore(void*, tlogoobject* name) {
  // The object found is not used; a thread without a usable current object fails in CurrentObject.
  CurrentObject()->FindObject(ClassNameCode(name));
  return nullptr;
}

// There is no image editor: the variable must have a value, which stays as it is.
tlogoobject* EditImage(void*, tlogoobject* name) {
  if (name->IsList() && name->IsEmpty()) return nullptr;
  if (!name->IsWord()) RaiseValue(erExpectWord, name);
  const std::string text = name->AsText();
  // ":size" is looked up as the variable "size" after ResolveDotReference; a word without the
  // colon goes to the variables of the current object instead. The values read are dropped.
  if (!text.empty() && text[0] == ':') {
    const tNameCode code = InternName(ResolveDotReference(text.substr(1)));
    const ThreadState& state = CurrentThreadState();
    // When the thread has a locals table, only that table is asked here; the globals are asked
    // when there is none, and without either the name itself is reported with erNoVal.
    if (state.locals)
      state.locals->Thing(code);
    else if (GlobalVariables().globalVarTab)
      GlobalVariables().globalVarTab->Thing(code);
    else
      RaiseValue(erNoVal, name);
  } else {
    CurrentObject()->GetVar(name->NameCode());
  }
  return nullptr;
}

// --- refused ---

tlogoobject* NoSave1(void*, tlogoobject*) { RaiseNoSave(); }
tlogoobject* NoSave3(void*, tlogoobject*, tlogoobject*, tlogoobject*) { RaiseNoSave(); }
// The inputs are left to the error handling, which cuts the value stack back.
tlogoobject* NoSaveInputs(void*, tLogoStack&, int32_t) { RaiseNoSave(); }
// These bodies have no return statement, so RaiseNoSave and RaiseNoPrint must not return.
tlogoobject* NoPrint0(void*) { RaiseNoPrint(); }
tlogoobject* NoPrintInputs(void*, tLogoStack&, int32_t) { RaiseNoPrint(); }

// Each row pairs a place number and key with a shape that must match the routine's signature. The
// place numbers belong to one order shared with the world's other primitive tables, so a new row
// needs a number that none of them uses. Several keys may share a routine, so changing Empty1
// alters URLchooser and the three load choosers together.
const tPrimEntry kChooserPrims[] = {
    {220, "explore", Fixed<&Explore>},
    {230, "openchooser", Fixed<&Empty3>},
    {231, "URLchooser", Fixed<&Empty1>},
    {232, "openprojectchooser", Fixed<&OpenProjectChooser>},
    {233, "savechooser", Fixed<&NoSave3>},
    {235, "savehtmlchooser", Fixed<&Empty3>},
    {236, "colourchooser", Fixed<&ColourChooser>},
    {237, "printersetup", Fixed<&NoPrint0>},
    {238, "savepicturechooser", Fixed<&NoSave1>},
    {239, "loadpicturechooser", Fixed<&Empty1>},
    {240, "loadpicturechooser1", Fixed<&Empty1>},
    {241, "loadimagechooser", Fixed<&Empty1>},
    {255, "linepatternchooser", Fixed<&LinePatternChooser>},
    {256, "fillpatternchooser", Fixed<&FillPatternChooser>},
    {257, "linewidthchooser", Fixed<&LineWidthChooser>},
    {279, "changeme", Fixed<&Nothing0>},
    {280, "edit", Varying<&DropInputs, 1>},
    {283, "runprogram", Varying<&RunProgram, 1>},
    {284, "showdocument", Varying<&DropInputs, 1>},
    {288, "editimage", Fixed<&EditImage>},
    {289, "chooser", Varying<&Chooser, 1>},
    {290, "setbuttons", Varying<&DropInputs, 1>},
    {291, "buttons", Varying<&DropInputsEmpty, 0>},
    {292, "setbuttonssize", Fixed<&Nothing1>},
    {293, "buttonssize", Fixed<&Empty0>},
    {294, "showbuttons", Fixed<&Nothing0>},
    {295, "hidebuttons", Fixed<&Nothing0>},
    {296, ".bubblewindow", Fixed<&Empty0>},
    {297, ".setbubblewindow", Fixed<&Nothing1>},
    {306, "saveforweb", Varying<&NoSaveInputs, 3>},
    {330, "explorer?", Fixed<&False0>},
    {331, "closeExplorer", Fixed<&Nothing0>},
    {360, "unpackwebproject", Fixed<&Nothing1>},
    {361, "in", Fixed<&Zero1>, etFun, kAsWritten},
    {362, "inW", Fixed<&Zero1>, etFun, kAsWritten},
    {363, "inD", Fixed<&Zero1>, etFun, kAsWritten},
    {364, "out", Fixed<&Nothing2>, etFun, kAsWritten},
    {365, "outW", Fixed<&Nothing2>, etFun, kAsWritten},
    {366, "outD", Fixed<&Nothing2>, etFun, kAsWritten},
    {367, "startPrintJob", Varying<&NoPrintInputs, 0>, etFun, kAsWritten},
    {368, "endPrintJob", Fixed<&NoPrint0>, etFun, kAsWritten},
};

}  // namespace

void RegisterChooserPrimitives(tPrimRegistrar& registrar) { registrar.Add(kChooserPrims); }
