// The Logo side of buttons: the creation of "Button" and "ToolButton" objects, their class
// objects with the property commands, pictures made into images, and the registration.
//
// Everything here runs on the calling process; the controls are reached through the GUI call
// queue with plain values only.
#include <climits>

#include "controls/LogoButtons.h"
#include "controls/LogoToolWindow.h"
#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/support/GuiCall.h"
#include "core/tables/InitLists.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "platform/CodePage.h"
#include "world/prims/Environment.h"

namespace {


// A flat or all-up value: a number counts as true when it is not 0, anything else as a boolean.
bool FlagOf(tlogoobject* value, bool absent) {
  // Null means the input or creation row was not given, so each caller picks the default:
  // ReadButtonParams passes false for flat, but true for all-up.
  if (!value) return absent;
  if (value->IsNumber()) return value->AsReal() != 0;
  return value->AsBool();
}

// The parameter object of the current object's button; erInitToolButton (88) without one.
tLogoButtonsParams* CurrentButton() {
  return GetWhoParamsWithControl<tLogoButtonsParams>(ToolButtonVarCode(), erInitToolButton);
}

// f(button) on the GUI thread with the current object's control.
template <class F>
void InButton(F&& f) {
  // The lookup runs on the calling process, so a missing button raises there and not inside the
  // GUI call. The lambda holds params and f by reference, which works only because the GUI call
  // finishes before this returns. When the control is gone, f is skipped without an error.
  tLogoButtonsParams* params = CurrentButton();
  CallInGuiThread([&] {
    if (tLogoButtons* button = params->Button()) f(button);
  });
}

// Answers false when the control is gone, since value is written only inside the GUI call.
bool ReadBool(bool (*read)(tLogoButtons*)) {
  bool value = false;
  InButton([&](tLogoButtons* button) { value = read(button); });
  return value;
}

// Answers 0 when the control is gone, for the same reason as ReadBool.
int32_t ReadInt(int32_t (*read)(tLogoButtons*)) {
  int32_t value = 0;
  InButton([&](tLogoButtons* button) { value = read(button); });
  return value;
}

// The reader is a template argument, so each instantiation is a plain function whose address fits
// the property tables below.
template <bool (*Read)(tLogoButtons*)>
void GetFlag(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    return NewLogoBool(ReadBool(Read));
  });
}

template <int32_t (*Read)(tLogoButtons*)>
void GetNumber(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    return NewLogoInt(ReadInt(Read));
  });
}

// A setter whose input becomes a boolean (with numbers when asked) for set(button, value).
template <void (*Set)(tLogoButtons*, bool), bool kNumbers>
void SetFlag(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    if (!v) RaiseCode(erExpectWord);
    // With kNumbers an input of 2 is true and 0 is false; without it a number goes to AsBool like
    // any other value. Null has raised already, so the default given to FlagOf is not used here.
    const bool value = kNumbers ? FlagOf(v, false) : v->AsBool();
    // The conversion is done by now, so an input that is no boolean raises on the calling process
    // and leaves the button as it was.
    InButton([value](tLogoButtons* button) { Set(button, value); });
    return nullptr;
  });
}

// An integer setter in lo..hi (erMinMax, 26, outside).
template <void (*Set)(tLogoButtons*, int32_t), int32_t kLow, int32_t kHigh>
void SetNumber(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    if (!v) RaiseCode(erExpectNumber);
    // The range is checked before the GUI call: a style of 4 against 0..3 raises and the control
    // is not touched.
    const int32_t value = v->AsIntegerInRange(kLow, kHigh);
    InButton([value](tLogoButtons* button) { Set(button, value); });
    return nullptr;
  });
}

// --- what the properties read and set on the control ---

bool FullPictureOf(tLogoButtons* b) { return b->FullPictures(); }
void SetFullPictureOf(tLogoButtons* b, bool v) { b->SetFullPictures(v); }
bool FlatOf(tLogoButtons* b) { return b->Flat(); }
void SetFlatOf(tLogoButtons* b, bool v) { b->SetFlat(v); }
bool AllUpOf(tLogoButtons* b) { return b->AllowAllUp(); }
void SetAllUpOf(tLogoButtons* b, bool v) { b->SetSwitchAllUp(v); }
bool DownOf(tLogoButtons* b) { return b->Down(); }
int32_t StyleOf(tLogoButtons* b) { return b->Layout(); }
// The cast checks nothing. The range 0..3 is kept by the callers: SetNumber for the command and
// ReadButtonParams at creation.
void SetStyleOf(tLogoButtons* b, int32_t v) { b->SetLayout(TButtonLayout(v)); }
bool OneShotOf(tLogoButtons* b) { return b->oneShot; }
void SetOneShotOf(tLogoButtons* b, bool v) { b->oneShot = v; }
int32_t GroupOf(tLogoButtons* b) { return b->GroupIndex(); }
void SetGroupOf(tLogoButtons* b, int32_t v) { b->SetSwitchGroup(v); }
bool CanStopOf(tLogoButtons* b) { return b->userCanStop; }
void SetCanStopOf(tLogoButtons* b, bool v) { b->userCanStop = v; }
bool SwitchOf(tLogoButtons* b) { return b->IsSwitch(); }
void SetSwitchOf(tLogoButtons* b, bool v) { b->SetSwitch(v); }
bool UseWhoOf(tLogoButtons* b) { return b->useWho; }
void SetUseWhoOf(tLogoButtons* b, bool v) { b->useWho = v; }

void SetDown(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    if (!v) RaiseCode(erExpectWord);
    // Down goes through the parameter object instead of InButton, unlike the other flags, so
    // changes to how it is set belong in SetDownCommand.
    CurrentButton()->SetDownCommand(v->AsBool());
    return nullptr;
  });
}

void GetCaption(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    QString text;
    // Only the text is copied on the GUI thread; the Logo string is made afterwards on the calling
    // process.
    InButton([&](tLogoButtons* button) { text = button->Caption(); });
    return tLogoString::Create(FromUnicode(text));
  });
}

void SetCaption(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    // A null input gives an empty caption, where the flag and number setters raise an error.
    const QString text = ToUnicode(v ? v->DisplayText(false) : std::string());
    InButton([&](tLogoButtons* button) { button->SetCaption(text); });
    return nullptr;
  });
}

void GetPicture(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    // The answer comes from the parameter object, not the control, which has pixels only. A button
    // without a picture answers an empty list.
    tlogoobject* picture = CurrentButton()->Picture();
    return picture ? picture : new tLogoList();
  });
}

void SetPicture(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    tLogoButtonsParams* params = CurrentButton();
    try {
      tlogoobject* kept = nullptr;
      // ButtonPictureImage fills kept, so the holder for kept can only be made after this call.
      // Both holders last until SetPicture has the faces.
      tRefHolder image(ButtonPictureImage(v, kept));
      tRefHolder holdKept(kept);
      params->SetPicture(kept, ButtonFaces(image.get()));
    } catch (...) {
      // A picture that cannot be read leaves the button without one.
      params->SetPicture(nullptr, {});
      // The error still reaches the Logo caller, after the old picture has been removed.
      throw;
    }
    return nullptr;
  });
}

// Rows that both classes share. Of the flags here, only flat takes numbers; down has its own
// setter, and style is limited to 0..3.
const tmultiobject::tRoutineProperty kSharedProperties[] = {
    {kRowFullPicture, &GetFlag<&FullPictureOf>, &SetFlag<&SetFullPictureOf, false>},
    {kRowFlat, &GetFlag<&FlatOf>, &SetFlag<&SetFlatOf, true>},
    {kRowDown, &GetFlag<&DownOf>, &SetDown},
    {kRowStyle, &GetNumber<&StyleOf>, &SetNumber<&SetStyleOf, 0, 3>},
    {kRowCaption, &GetCaption, &SetCaption},
    {kRowPicture, &GetPicture, &SetPicture},
};

const tmultiobject::tRoutineProperty kToolProperties[] = {
    {kRowOneShot, &GetFlag<&OneShotOf>, &SetFlag<&SetOneShotOf, false>},
};

// A property together with the rows that may change when it is set. Setting kRowSwitch, for
// example, also lists all-up, down and group.
struct tChangingProperty {
  uint8_t row;
  tBoundRoutine get, set;
  std::vector<uint8_t> changes;
};

// A switch's settings change what the button saves of its group and down.
const std::vector<tChangingProperty>& SwitchProperties() {
  static const std::vector<tChangingProperty> rows = {
      {kRowAllUp, &GetFlag<&AllUpOf>, &SetFlag<&SetAllUpOf, true>, {kRowAllUp, kRowDown}},
      {kRowGroup, &GetNumber<&GroupOf>, &SetNumber<&SetGroupOf, 0, INT32_MAX>,
       {kRowGroup, kRowDown}},
      {kRowUserCanStop, &GetFlag<&CanStopOf>, &SetFlag<&SetCanStopOf, false>, {kRowUserCanStop}},
      {kRowSwitch, &GetFlag<&SwitchOf>, &SetFlag<&SetSwitchOf, false>,
       {kRowSwitch, kRowAllUp, kRowDown, kRowGroup}},
      {kRowUseWho, &GetFlag<&UseWhoOf>, &SetFlag<&SetUseWhoOf, false>, {kRowUseWho}},
  };
  return rows;
}

// What both class objects set: the class settings, the routines, the name prefix and the
// properties the class reads itself (the others given at creation, and always the hint, go
// through their setters afterwards).
void SetUpButtonClass(tLogoControlPrototype* cls, tObjectFactory instances, const char* prefix,
                      std::vector<uint8_t> readAtCreation) {
  cls->instanceClass = instances;
  cls->paramsCode = ToolButtonVarCode();
  cls->onPageOnly = true;
  cls->AddRoutineProperties(kSharedProperties);
  // startMove, startDrag, toFront and toBack.
  RegisterControlRoutines(cls, false);
  cls->DefineVar(BuiltinCodes().namePrefix, tLogoString::Create(GetDictWord("prefix", prefix)));
  // The list is taken by value, so the shared rows extend this call's copy only. A row named here
  // does not go through its setter after creation, so adding one needs code that reads it in
  // ReadButtonParams or ReadCreationParams.
  readAtCreation.insert(readAtCreation.end(),
                        {kRowShown, kRowAPos, kRowPos, kRowSize, kRowWidth, kRowHeight, kRowFlat,
                         kRowCaption, kRowStyle, kRowPicture, kRowFullPicture});
  cls->paramsToMove = tparamstomove::Create(cls->ownVarTable, readAtCreation, {kRowHint});
}

// The event handler given in the creation list under the event's name (else the object's
// variable of that name) becomes the object's handler.
void TakeHandler(tmultiobject* object, tNameCode event, const char* key) {
  tRefHolder handler(TakeInitOrVar(GetDictName(key)));
  // With neither a creation entry nor a variable of that name, the object's handler is left alone.
  if (handler.get()) object->SetEventHandler(event, handler.get());
}

}  // namespace

// ============================================================================================
// Pictures.

tlogoobject* ButtonPictureImage(tlogoobject* given, tlogoobject*& kept) {
  // Stands for the empty, image and list cases, where the button remembers exactly what was given.
  // A drawing list therefore reads back as a list, although an image made from it is what gets
  // shown.
  kept = given;
  // An empty word or list means no picture: the result is null, and ButtonFaces turns that into no
  // faces.
  if (!given || given->IsEmpty()) return nullptr;
  if (given->IsImage()) return given;
  if (given->IsList())
    return ImageServices().ImageFromDrawingLists(given, PropertyRows()[kRowPicture].setterCode);
  std::string name = given->AsText();
  // "*name" is a built-in resource, found without a search.
  if (name[0] != '*') name = ResolveFileName(fkButton, name, kResolveExisting);
  tlogoobject* image = ImageServices().ImageFromName(name, false);
  // For a name the image replaces the given word, so the picture property answers the image and
  // not the file name.
  kept = image;
  return image;
}

std::vector<tPicturePixels> ButtonFaces(tlogoobject* image) {
  std::vector<tPicturePixels> faces;
  if (!image) return faces;
  for (int32_t frameSet = 0; frameSet < 3; ++frameSet) {
    tPicturePixels picture;
    // Stops at the first missing frame set, so that a face's index in the result equals its frame
    // set number. An image with two sets gives faces 0 and 1.
    if (!ImageServices().FrameSetPicturePixels(image, frameSet, picture)) break;
    faces.push_back(std::move(picture));
  }
  return faces;
}

// ============================================================================================
// The Logo objects.

void tlogobut::InitTable() {
  tControlObject::InitTable();
  paramsCode = ToolButtonVarCode();
  onPageOnly = true;
}

// Null when the object has no parameter object of its own or it is of another type.
tLogoButtonsParams* tlogobut::Params() { return dynamic_cast<tLogoButtonsParams*>(OwnParams()); }

// Takes the creation values both kinds of button share; the subclasses call this first and then
// add theirs. c.pictureGiven must be set before, since the caption depends on it.
void tlogobut::ReadButtonParams(tButtonCreation& c) {
  c.parent = place ? place->ChildDestinationControl() : nullptr;
  InitialPosition(c.left, c.top);
  InitialSize(c.width, c.height);
  tRefHolder flat(TakeRowValue(kRowFlat));
  c.flat = FlagOf(flat.get(), false);
  TakeHandler(this, BuiltinCodes().onPush, "onPush");
  tRefHolder style(TakeRowValue(kRowStyle));
  // A style outside 0..3 raises here, before MakeParams has created anything.
  c.style = style.get() ? style.get()->AsIntegerInRange(0, 3) : 0;
  tRefHolder full(TakeRowValue(kRowFullPicture));
  c.fullPicture = full.get() && full.get()->AsBool();
  // A full picture button is flat even when the creation list asks for flat false.
  if (c.fullPicture) c.flat = true;
  tRefHolder caption(TakeRowValue(kRowCaption));
  // A given caption wins. Otherwise the object's name is shown, but only when neither a picture
  // nor the full picture row was given; the test is on the row's presence, so a full picture of
  // false also suppresses the name.
  if (caption.get())
    c.caption = caption.get()->DisplayText(false);
  else if (!c.pictureGiven && !full.get())
    c.caption = name;
}

// The picture row is taken first because ReadButtonParams needs to know whether there is one.
// ReadButtonParams and MakeParams are supplied by the subclass, so this one sequence serves both
// kinds. A bad value or an unreadable picture raises before MakeParams, so no control is made for
// it.
void tlogobut::ReadCreationParams() {
  tRefHolder given(TakeRowValue(kRowPicture));
  tButtonCreation c;
  c.pictureGiven = given.get() != nullptr;
  ReadButtonParams(c);
  // The picture last, made an image here: the control gets its pixels only.
  tlogoobject* kept = nullptr;
  tRefHolder image(ButtonPictureImage(given.get(), kept));
  tRefHolder holdKept(kept);
  c.faces = ButtonFaces(image.get());
  tLogoButtonsParams* params = MakeParams(c);
  tRefHolder hold(params);
  // CurrentButton finds the parameter object under this same code, so the property commands depend
  // on this variable.
  ownVarTable->Make(ToolButtonVarCode(), params, 0);
  // The creation record carries the faces but not the Logo value of the picture, which the
  // parameter object learns here.
  params->SetPicture(kept, c.faces);
}

void tlogoswitch::InitTable() {
  tlogobut::InitTable();
  instanceClass = &NewOfClass<tlogoswitch>;
}

void tlogoswitch::ReadButtonParams(tButtonCreation& c) {
  tlogobut::ReadButtonParams(c);
  tRefHolder isSwitch(TakeRowValue(kRowSwitch));
  c.isSwitch = isSwitch.get() && isSwitch.get()->AsBool();
  tRefHolder group(TakeRowValue(kRowGroup));
  c.group = group.get() ? group.get()->AsIntegerInRange(0, INT32_MAX) : 0;
  tRefHolder allUp(TakeRowValue(kRowAllUp));
  // All-up defaults to true, unlike flat, so a switch created without the row can be released by
  // the user's choice of group rules.
  c.allUp = FlagOf(allUp.get(), true);
  TakeHandler(this, BuiltinCodes().onRelease, "onRelease");
}

tLogoButtonsParams* tlogoswitch::MakeParams(const tButtonCreation& c) {
  return new tLogoButtonsParams(this, shownAtCreation, c);
}

void tlogotoolbut::InitTable() {
  tlogobut::InitTable();
  instanceClass = &NewOfClass<tlogotoolbut>;
}

// A tool button takes no group or all-up from the creation list; both are fixed here. It handles
// onTool where a switch handles onRelease.
void tlogotoolbut::ReadButtonParams(tButtonCreation& c) {
  tlogobut::ReadButtonParams(c);
  c.group = 0;
  c.allUp = true;
  TakeHandler(this, BuiltinCodes().onTool, "onTool");
}

// The derived parameter object is returned as its base, so ReadCreationParams treats both kinds
// alike.
tLogoButtonsParams* tlogotoolbut::MakeParams(const tButtonCreation& c) {
  return new tToolButtonParams(this, shownAtCreation, c);
}

// ============================================================================================
// The class objects.

void tSwitchButtonPrototype::InitTable() {
  tLogoControlPrototype::InitTable();
  SetUpButtonClass(this, &NewOfClass<tlogoswitch>, "button", {kRowGroup, kRowAllUp});
  // These rows carry a list of changes, which the plain table form has no place for, so they are
  // added one by one with routines made for this class.
  for (const tChangingProperty& p : SwitchProperties())
    AddRoutineProperty(p.changes, 0, p.row, MakeRoutine(p.get, this), MakeRoutine(p.set, this));
}

void tToolButtonPrototype::InitTable() {
  tLogoControlPrototype::InitTable();
  SetUpButtonClass(this, &NewOfClass<tlogotoolbut>, "toolbutton", {});
  AddRoutineProperties(kToolProperties);
}

void RegisterButtonClasses() {
  // Called ahead of the class objects, whose InitTable stores this code in paramsCode.
  ToolButtonVarCode();
  MakeBuiltinClass<tToolButtonPrototype>("toolbutton");
  MakeBuiltinClass<tSwitchButtonPrototype>("button");
  RegisterToolWindowClass();
}
