// Object commands, property descriptors and group calls: output and stop as descriptors, the
// getters and setters of object variables, commands bound to routines (some run in the GUI
// thread), the property entries of classes and objects, and the group call that runs one
// command on every addressed object.
//
// Everything runs on the thread that holds the interpreter lock; the "tProtected" descriptors
// run their routine in the GUI thread while the calling process waits with the lock held.
#pragma once
#include <cstdint>
#include <vector>

#include "core/tables/Descriptors.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoStack.h"

// ============================================================================================
// Output and stop through their descriptors (apply, group calls, native code). In statement
// position the evaluator carries them out itself by their controlkind.

// Takes the top value into the thread's output carrier and raises it (eOutputException*).
class tOutput : public tProcDesc {
 public:
  explicit tOutput(tNameCode aCode);  // CreateNamed: defpar 1, etIfFun, controlkind 1
  void Execute(int32_t count) override;
};

// Raises the output carrier with no value.
class tStop : public tProcDesc {
 public:
  explicit tStop(tNameCode aCode);  // CreateNamed: defpar 0, etIfFun, controlkind 2
  void Execute(int32_t count) override;
};

// ============================================================================================
// Getter and setter procedures of an object variable (made with each variable).

// Pushes the current object's variable of its own code.
class tGetFunc : public tProcDesc {
 public:
  explicit tGetFunc(tNameCode aCode);
  void Execute(int32_t count) override;
  bool CanErase(bool checkRunning) override { return !checkRunning || runcount <= 0; }
};

// Sets the current object's variable varcode to its input; outputs nothing.
class tSetFunc : public tProcDesc {
 public:
  tNameCode varcode;
  tSetFunc(tNameCode setterCode, tNameCode variableCode);
  void Execute(int32_t count) override;
  bool CanErase(bool checkRunning) override { return !checkRunning || runcount <= 0; }
};

// ============================================================================================
// Commands bound to routines. A bound routine is called as routine(object, count): it pops its
// count inputs from the calling thread's value stack and pushes exactly one result; the
// current object tells it which instance it works on.

using tBoundRoutine = tCallRoutine;
using tBoundMethod = tMethodRef<tBoundRoutine>;

// The body of a bound routine that takes wanted inputs (the top one is handed to body, nil
// for none): they stay on the stack while it reads them, then the one result body answers
// replaces them. Another count raises erNotEnoughInputs or erTooManyInputs.
template <class F>
void WithBoundInputs(int32_t count, int32_t wanted, F&& body) {
  tLogoStack& stack = CurrentValueStack();
  if (count < wanted || count > stack.count) RaiseCode(erNotEnoughInputs);
  if (count > wanted) RaiseCode(erTooManyInputs);
  tlogoobject* input = wanted > 0 ? stack.Peek(0) : nullptr;
  tlogoobject* result = body(input);
  stack.DropN(count);
  stack.Push(result);
}

// Base of the object commands written as classes of their own.
class tUserObjectCommand : public tProcDesc {
 public:
  tUserObjectCommand(tNameCode aCode, int32_t aDefpar);
  // CreateProc (RegisterPlainProc and the property registration).
  tUserObjectCommand(tNameCode aCode, uint8_t aFuntype, uint8_t aVarpar, int32_t aDefpar);
};

// The main codes of the property rows of a list of property ids.
std::vector<tNameCode> RowCodesOf(const std::vector<uint8_t>& propertyIds);
// Clears kDoNotSaveNow on the current object's own entries of these codes, so a property set
// after ".donotsave" is saved again.
void ClearDoNotSaveNow(const std::vector<tNameCode>& rowcodes);

// Base of the property setter commands: the call entries go to RunSetter, which clears
// kDoNotSaveNow on the rows' entries of the current object, then runs the subclass's Execute.
class tPseudoVarCommand : public tUserObjectCommand {
 public:
  std::vector<tNameCode> rowcodes;
  tPseudoVarCommand(tNameCode aCode, const std::vector<uint8_t>& propertyIds);  // defpar 1
  // CreateSetter.
  tPseudoVarCommand(tNameCode aCode, int32_t aDefpar, const std::vector<uint8_t>& propertyIds);
  void RunSetter(int32_t count);
  static void SetterEntry(void* data, int32_t count);
};

// A property command bound to a routine whose object part is the class prototype: the call
// entries go to ExecuteProperty (clear kDoNotSaveNow as RunSetter, then the routine).
class tPseudoVarObjCommand : public tUserObjectCommand {
 public:
  std::vector<tNameCode> rowcodes;
  tBoundMethod routine;
  tPseudoVarObjCommand(tNameCode aCode, const std::vector<uint8_t>& propertyIds,
                       tBoundMethod aRoutine);  // defpar 1
  // CreatePropertyCommand.
  tPseudoVarObjCommand(tNameCode aCode, int32_t aDefpar, const std::vector<uint8_t>& propertyIds,
                       tBoundMethod aRoutine);
  virtual void ExecuteProperty(int32_t count);
  void Execute(int32_t count) override { ExecuteProperty(count); }
  static void PropertyEntry(void* data, int32_t count);
};

// The same, run in the GUI thread with the calling process's value stack and current object.
class tProtectedPseudoVarObjCommand : public tPseudoVarObjCommand {
 public:
  int32_t callCount = 0;
  tlogoobject* callObject = nullptr;
  tLogoStack* callStack = nullptr;
  using tPseudoVarObjCommand::tPseudoVarObjCommand;
  void ExecuteProperty(int32_t count) override;
  static void RunPropertyInMainThread(void* descriptor);
};

// The routine and its object are the entries themselves.
class tObjCommand : public tUserObjectCommand {
 public:
  tObjCommand(tNameCode aCode, int32_t aDefpar, tBoundMethod aRoutine);  // CreateBound
  void Execute(int32_t count) override;
};

// Variable inputs (varpar 1); the routine is the entries.
class tObjVarParCommand : public tProcDesc {
 public:
  tObjVarParCommand(tNameCode aCode, int32_t aDefpar, tBoundMethod aRoutine);  // CreateBound
  void Execute(int32_t count) override;
};

// Fixed inputs; the routine is the entries.
class tObjProcDesc : public tProcDesc {
 public:
  tObjProcDesc(tNameCode aCode, int32_t aDefpar, tBoundMethod aRoutine);  // Create, CreateBound
  void Execute(int32_t count) override;
};

// Runs its routine in the GUI thread (RunInMainThread) with the calling process's value
// stack and current object installed in the GUI thread's state; the GUI thread's own come
// back afterwards, also when the routine raises, and the error reaches the caller.
class tProtectedObjProcDesc : public tObjProcDesc {
 public:
  tBoundMethod routine;
  int32_t callCount = 0;
  tlogoobject* callObject = nullptr;
  tLogoStack* callStack = nullptr;
  tProtectedObjProcDesc(tNameCode aCode, int32_t aDefpar, tBoundMethod aRoutine);
  void RunProtected(int32_t count);
  void Execute(int32_t count) override { RunProtected(count); }
  static void ProtectedEntry(void* data, int32_t count);
  static void RunRoutineInMainThread(void* descriptor);
};

// Runs fn in the GUI thread with the given value stack and current object in place of the
// GUI thread's own, which are put back on every exit. The exception of fn reaches the caller.
void RunWithStateInMainThread(tLogoStack* stack, tlogoobject* object, void (*fn)(void* data),
                              void* data);

// ============================================================================================
// Property entries: variable entries whose value is read and written through a getter and a
// setter. Neither holds a value of its own.

// In a class's variable table; never saved, no value ("novalue" in listings).
class tPseudoVarPrototype : public tLogoVarDesc {
 public:
  tProcDesc* getter;
  tProcDesc* setter;
  uint8_t row;
  // Code of the getter, flags 0, common 1, no value.
  tPseudoVarPrototype(tNameCode aCode, uint8_t propertyId, tProcDesc* aGetter, tProcDesc* aSetter);
  bool IsPseudoVarPrototype() const override { return true; }
};

// In an object's variable table (copied from its class's prototype): reading runs the getter
// on the object, assigning runs the setter.
class tPseudoVarDesc : public tLogoVarDesc {
 public:
  tProcDesc* getter;
  tProcDesc* setter;
  tlogoobject* object;  // not counted
  uint8_t row;
  tPseudoVarDesc(tNameCode aCode, uint8_t aFlags, uint8_t propertyId, tlogoobject* aObject,
                 tProcDesc* aGetter, tProcDesc* aSetter);
  // The getter's result, which the caller does not own.
  tlogoobject* GetValue() override;
  // The getter's result as source text with brackets.
  std::string GetText() override;
  // Clears kDoNotSaveNow and runs the setter, whose result must be nil (erWhatToDo).
  void SetValue(tlogoobject* v) override;
  int32_t PropertyRow() const override { return row; }
};

// ============================================================================================
// Group calls.

// Runs its command on every object of the thread's ask list that has it with the call's
// number of inputs; for a value, on the first such object only.
class tGrObjectProcDesc : public tProcDesc {
 public:
  tGrObjectProcDesc(tNameCode aCode, uint8_t aFlags, uint8_t aFuntype, uint8_t aVarpar,
                    int32_t aDefpar);
  void Execute(int32_t count) override;
  void RunForValueOnFirst(int32_t count);
  static void ValueEntry(void* data, int32_t count);
};

// Holds a group call for every command of a class (control prototypes, the turtle class).
class tAskObject : public tTabledObject {
 public:
  tlogoobject* control;  // not counted: the class owns its ask object
  explicit tAskObject(tlogoobject* aControl);
  ~tAskObject() override;
  void InitTable() override;
  // A group call for a procedure entry, unless its code is one of Names().askExcludedCodes.
  void AddGroupCall(tTabDesc* entry);
  const char* ClassName() const override { return "askobject"; }
};
