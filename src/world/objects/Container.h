// Control objects, containers and named objects: the class chain every visible object and the
// main world object stand on, the creation of named objects from a class and a parameter list,
// their erasure, object paths, the voice-menu phrase list, saving objects as Logo text, and a
// small stand-in for the main world object until the real one exists.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/errors/Errors.h"
#include "core/tables/SaveText.h"
#include "world/objects/GrObject.h"
#include "world/objects/MultiObj.h"

class tcontainerobject;

// ============================================================================================
// Control objects.

// Kind numbers of the control kinds built here.
inline constexpr int32_t kTurtleKind = 7;
inline constexpr int32_t kPageKind = 9;
inline constexpr int32_t kPaneKind = 11;
inline constexpr int32_t kWindowKind = 29;
// The longest side a control takes (the property size, creation lists): a typo never asks the
// window system for a giant window.
inline constexpr int32_t kMaxControlSide = 32767;

class tControlObject : public tmultiobject {
 public:
  tcontainerobject* registeredContainer = nullptr;  // the container it is named in; not counted
  bool onPageOnly = false;
  tNameCode paramsCode = 0;  // variable holding the parameter object; 0: none
  // The kind's number, the same on its class object and its instances (turtles 7, pages 9,
  // panes 11, windows 29, ...); 0 for objects of no control kind.
  int32_t kindNumber = 0;

  void Create(tLogoStack& stack, const std::string& aName, int32_t n) override;
  void FreeParams() override;
  void Rename(const std::string& newName) override;
  void Placed(bool loading) override;
  void CreationFinished() override;
  void SetPlace(tmultiobject* newPlace) override;
  void Teardown(tErrorKeeper& errors) override;
  const char* ClassName() const override { return "tControlObject"; }

  // Where a new control of the object's kind stands, in control pixels: the creation's aPos
  // as pixels, else its pos (else [0 0]) through the place's child-destination parameter
  // object. erExpectList2 (13) for a position that is no list of two items, erMinMax (26) for
  // one outside -32768..32767. The kinds call it when they make the window control.
  virtual void InitialPosition(int32_t& x, int32_t& y);
  // The size a new control of the object's kind takes, from the creation values: size [w h]
  // sets both, then width and height of the creation list override each; without size, width
  // and height alone. What is not given keeps its value. erExpectList2 (13) for a size that is
  // no list of two items, erMinMax (26) for a side outside lo..hi.
  void InitialSize(int32_t& width, int32_t& height, int32_t lo = 0,
                   int32_t hi = kMaxControlSide);

  // The parameter object held in the object's own variable paramsCode, nil when none.
  tlogoobject* OwnParams();
  // Its window control: erInitGraphic (79) without a parameter object or a control; OrNil
  // answers nil for a variable without value.
  tWindowControl* OwnControl();
  tWindowControl* OwnControlOrNil();
};

// The parameter object of the current object, found through the class's paramsCode, and its
// control; erInitGraphic (79) when there is none.
tLogoGrObject* CurrentParams(tmultiobject* cls);
tWindowControl* CurrentControl(tmultiobject* cls);
// The parameter object that converts between the object's Logo coordinates and the pixels of
// the controls placed in it (its "@childdestination" names the variable that holds it); nil
// when it has none.
tLogoGrObject* ChildDestinationParams(tmultiobject* object);
// Whether the object, or a place up its chain, is frozen, as long as every object up to that
// place has the property frozen.
bool IsFrozenChain(tmultiobject* object);
// The names of the objects placed in the container that are the class or descend from it, in
// the order they came (allof); erNoObject (50) for a name that is no object.
tlogoobject* AllOfClass(tmultiobject* container, tlogoobject* className);

class tcontainingcontrol : public tControlObject {
 public:
  // The object that will contain a new object of the class. Base: this object.
  virtual tmultiobject* ChildContainer(tmultiobject*) { return this; }
  // The primitive newobject: the top n - 1 values are the parameter list, the value below
  // them the class; erNotEnoughInputs (27) for n = 0.
  tmultiobject* NewObjectFromStack(tLogoStack& stack, int32_t n);
  const char* ClassName() const override { return "tcontainingcontrol"; }
};

class tcontainerobject : public tcontainingcontrol {
 public:
  tLogoObjectsTab* namedObjects = nullptr;
  std::vector<std::string> phrases;       // voice-menu phrases, under Containers().voiceMenuLock
  tlogoobject* voiceMenuValue = nullptr;  // one reference
  std::vector<tlogoobject*> actions;      // one reference each, one per phrase
  // Names the menu set last (under Containers().voiceMenuLock; 0: none): what the form heard runs
  // only while the menu it heard stands.
  uint64_t voiceMenuSerial = 0;
  int32_t messageNumber = 1027;           // posted to the main window form on a new voice menu

 private:
  // Numbers from..next-1 of a prefix were all taken when namedObjects had seen that many
  // erasures, so numbering a thousandth object does not try the 999 names before it again.
  struct tTakenNumbers {
    const tLogoObjectsTab* table = nullptr;
    uint64_t erasures = 0;
    int64_t from = 0, next = 0;
  };
  std::unordered_map<std::string, tTakenNumbers> takenNumbers_;

 public:

  virtual bool IsValidChildName(tNameCode) { return true; }
  // An override may refuse more names, never free one the table holds: the numbering of
  // default names remembers the numbers it found taken while no entry has left the table.
  virtual bool IsNameFree(tNameCode code);
  // new, .new. (two saved forms) and newclass.
  virtual tmultiobject* NewObject(tlogoobject* classWord, tlogoobject* params);
  virtual tmultiobject* NewObjectFromSaved(tlogoobject* classWord, tlogoobject* params);
  virtual tmultiobject* NewObjectFromSavedImages(tlogoobject* classWord, tlogoobject* params);
  virtual tmultiobject* CreateChildQuiet(tlogoobject* classWord, tlogoobject* nameWord,
                                         tlogoobject* params);

  void InitTable() override;
  tLogoVarDesc* LookupChildEntry(tNameCode code) override;
  tmultiobject* LookupChild(tNameCode code) override;
  void MarkForSave() override;
  void ForEachProcedureBody(tBodyCallback callback, void* data) override;
  void Teardown(tErrorKeeper& errors) override;
  const char* ClassName() const override { return "tcontainerobject"; }

  // Names an object here (interned, Make) and makes this its registered container.
  void RegisterName(const std::string& text, tmultiobject* object, uint8_t flags);
  // The first free name prefix + n for n from number + 1 on, with its code.
  std::string FreeNumberedName(const std::string& prefix, int64_t number, tNameCode& code);
  // Makes a named object from a class word and parameters, new or saved form.
  tmultiobject* CreateChild(tlogoobject* classWord, tlogoobject* params, bool savedForm);
  // eraseobject with n inputs: words or lists of words.
  void EraseChildren(tLogoStack& stack, int32_t n);
  void EraseChild(tNameCode code, bool checkInstances);
  // erasecomplete: EraseChild without the check of instances, as eraseobject erases.
  void EraseComplete(tNameCode code);
  // [phrase actions phrase actions ...]; erBadStructure (10) for a repeated phrase or a
  // phrase without actions, the previous menu staying.
  void SetVoiceMenu(tlogoobject* list);
  // Phrase n (from 1) of the voice menu was heard: its action (borrowed from the menu) when it
  // has one; else the event "onVoiceCommand" fires with "voiceCommand" bound to the phrase (for
  // n = 0, speech that fits no phrase, to the empty list) and the answer is nil, as for n
  // outside 0..phrases.
  tlogoobject* VoiceCommandAction(const std::string& phrase, int32_t n);
};

// The container's creation and erasure procedures: what they make is named in the container
// they are bound to. The world's library rows and the containers that enter the procedures in
// their own table (pages, windows, tool windows) share these routines; each takes its
// container as a value (a tlogoobject*).
tlogoobject* ContainerNew(void* container, tlogoobject* cls, tlogoobject* params);
tlogoobject* ContainerNewSaved(void* container, tlogoobject* cls, tlogoobject* params);
tlogoobject* ContainerNewSavedImages(void* container, tlogoobject* cls, tlogoobject* params);
tlogoobject* ContainerNewClass(void* container, tlogoobject* cls, tlogoobject* name,
                               tlogoobject* params);
tlogoobject* ContainerNewObject(void* container, tLogoStack& stack, int32_t count);
tlogoobject* ContainerEraseObject(void* container, tLogoStack& stack, int32_t count);
tlogoobject* ContainerEraseComplete(void* container, tlogoobject* name);
// newobject, new, newclass, eraseobject, erasecomplete, .new and .new. into the table, bound
// to the container.
void RegisterContainerPrimitives(tLogoTab* table, tcontainerobject* container);

// The containers' state in a world.
struct tContainerState : tStatePart {
  // Set while the system builds its world (start-up, world reset): built-in objects may then
  // be erased.
  bool systemMode = false;
  // Guards the voice-menu phrase lists shared with the GUI thread.
  std::mutex voiceMenuLock;
  // Guards the busy and pending flags of control events.
  std::mutex grObjectEventLock;
  uint64_t lastVoiceMenuSerial = 0;  // under voiceMenuLock
  // Set when the host asked the program to close (the main window is then not freed).
  bool hostAskedToClose = false;
};

inline tContainerState& Containers() { return WorldPart<tContainerState>(kPartContainers); }
// The main window form receives a container's message with its own copy of the phrases
// (WindowServices().VoiceMenuPost).

// ============================================================================================
// Control prototypes (the class objects of the control kinds), without their visible part.

class tLogoControlPrototype : public tControlObject {
 public:
  bool hintAlwaysShown = false;  // pages and panes: the hint window shows even for no hint
  // The sides the property size accepts (erMinMax, 26, outside).
  int32_t minSide = 0, maxSide = kMaxControlSide;
  // The code of a drag step (one reference), made once with the kind: the GUI thread starts
  // drag steps and never makes a Logo value.
  tlogoobject* dragStepCode = nullptr;

  void Create(tLogoStack& stack, const std::string& aName, int32_t n) override;
  // The properties aPos, pos, size, hint, enabled, shown and frozen, and the commands
  // clickedpos, showme, hideme, enable, disable, .setapos, freezeme, unfreezeme, .setpos and
  // isfrozen?.
  void InitTable() override;
  void Teardown(tErrorKeeper& errors) override;
  const char* ClassName() const override { return "tLogoControlPrototype"; }

  // The kind's operations on the current object (the addressee), which may be any object of
  // the kind. A value they read is on top of the value stack, where they leave their result.
  // [x y] in the place's Logo coordinates (control pixels without a place).
  virtual void GetPos();
  virtual void SetPos();
  virtual void SetHint();
  virtual void SetVisible(bool shown);
  virtual bool IsVisible();
  virtual void SetFrozen();
};

// What every control kind registers in its prototype, one call per kind: startMove,
// startDrag, toFront and toBack; with coordinates (pages and panes) also toabsolute,
// tocartesian and the property autoDrag.
void RegisterControlRoutines(tLogoControlPrototype* prototype, bool withCoordinates);

// Adds mousepos and setmousepos, which forward to the place's mousePos and setMousePos.
class tLogoFinalControlPrototype : public tLogoControlPrototype {
 public:
  void InitTable() override;
  const char* ClassName() const override { return "tLogoFinalControlPrototype"; }
};

// ============================================================================================
// Paths, names, tool buttons, parameter objects.

// The object a path of names joined by apostrophes names, found from the current object.
tmultiobject* ResolvePath(const std::string& text);
// The empty list: nil; an object: itself; any other value: ResolvePath of its text.
tmultiobject* ResolvePathValue(tlogoobject* value);
// The object's name with its containers in front ("main'page1'button1"); nil: empty list.
tlogoobject* QualifiedName(tmultiobject* object);

void SetActiveToolButton(tmultiobject* object);
void ClearActiveToolButton();
void AssignActiveToolButton(tmultiobject* object);

// The parameter object held in a variable of the current object; erNoVal becomes the error.
tlogoobject* GetWhoParams(tNameCode variable, errorConst error);
// The same as a parameter object of kind T; the error when it is of another kind. Every visible
// kind's commands find their object so.
template <class T>
T* GetWhoParamsOf(tNameCode variable, errorConst error) {
  auto* params = dynamic_cast<T*>(GetWhoParams(variable, error));
  if (!params) RaiseCode(error);
  return params;
}
// The same, with its window control: the error without one too.
template <class T>
T* GetWhoParamsWithControl(tNameCode variable, errorConst error) {
  T* params = GetWhoParamsOf<T>(variable, error);
  if (!params->Control()) RaiseCode(error);
  return params;
}
// Its window control; a parameter object without one raises the error too.
tWindowControl* GetWhoControl(tNameCode variable, errorConst error);
// Sets the reference nil and ends the object, unless the host asked the runtime to close.
void FreeAndNilObject(tmultiobject*& object);

// The class objects the start-up makes (Page, Pane, Turtle, Web ...): made under the word of
// their key in the dictionary's section "class" and named in the main world object, built in,
// so a project names them and never saves or makes them anew. erUnexpected without a world.
std::string BuiltinClassName(const char* key);
void NameBuiltinClass(const std::string& name, tmultiobject* cls);
template <class T>
T* MakeBuiltinClass(const char* key) {
  const std::string name = BuiltinClassName(key);
  T* cls = CreateObjectOf<T>(CurrentValueStack(), name, 0);
  NameBuiltinClass(name, cls);
  return cls;
}

// ============================================================================================
// Saving.

// What the object writer needs of the world beyond the entry writer's tSaveWorld.
class tObjectSaveState {
 public:
  virtual ~tObjectSaveState() = default;
  virtual void SetSaveEntryNumber(int32_t n) = 0;
  // The image references of the object written (the caller owns one reference), nil when none.
  virtual tlogoobject* TakeSaveImageRefs() = 0;
};
// ref(X) of the object writer: "#n" at level 0 for a numbered object, else its quoted name.
std::string SaveRef(tmultiobject* object, int32_t level);

// ============================================================================================
// Stand-in for the main world object: the root container named by class.main, with the
// world's variables, "create", "destroy", "output" and "stop", the global variables and the
// save state.

class tWorldStandIn : public tcontainerobject, public tSaveWorld, public tObjectSaveState {
 public:
  tLogoGlobalVarTab* globalVars = nullptr;
  int32_t saveEntryNumber = 0;
  tlogoobject* saveImageRefs = nullptr;  // one reference
  tlogoobject* saveImages = nullptr;     // one reference

  void Create(tLogoStack& stack, const std::string& aName, int32_t n) override;
  // The container's table, the globals, "@childdestination", the primitives, the world's name
  // variables.
  void InitTable() override;
  void Teardown(tErrorKeeper& errors) override;
  const char* ClassName() const override { return "tWorldStandIn"; }
  // The world's primitives into its own table: here the stand-in's four.
  virtual void RegisterPrimitives();

  // tSaveWorld
  bool IsDefaultTurtleImage(tlogoobject* image) override;
  int32_t AddSaveImage(tlogoobject* image) override;
  void AppendImageRef(const std::vector<int32_t>& numbers) override;
  int32_t SaveEntryNumber() override { return saveEntryNumber; }
  void IncrementSaveEntryNumber() override { ++saveEntryNumber; }
  bool ContainsImage(tlogoobject*) override { return false; }
  tlogoobject* FindFirstImage(tlogoobject* list, tlogoobject*& image,
                              std::vector<int32_t>& path) override;
  // tObjectSaveState
  void SetSaveEntryNumber(int32_t n) override { saveEntryNumber = n; }
  tlogoobject* TakeSaveImageRefs() override;
};

// Makes the stand-in world on the calling thread (which needs its thread state) and installs
// it: ObjectModel().mainObject, GlobalVariables().globalVarTab and SaveWorldState().saveWorld.
tWorldStandIn* CreateWorldStandIn();
// Ends every object and the world.
void DestroyWorldStandIn();
