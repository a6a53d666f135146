// The Logo side of sliders: the creation of "Slider" objects, the class object with the
// property commands, and the registration. Everything runs on the calling process; the model
// is changed under its own lock and the widget reached through posted calls.
#include <climits>

#include "controls/ControlCommands.h"
#include "controls/LogoSlider.h"
#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/support/GuiCall.h"
#include "core/tables/InitLists.h"
#include "core/tables/ObjectCommands.h"
#include "core/values/LogoWord.h"
#include "world/prims/Colours.h"

namespace {

// A system colour reference, not an RGB value, so it has to pass through ResolveSystemColour
// before the 24-bit mask. Masked first, it would lose its high byte and come out as 0x00000F,
// nearly black.
constexpr tColour kButtonFace = 0x8000000F;

// The parameter object of the current object's slider; erInitSlider (81) without one.
tLogoSliderParams* CurrentSlider() {
  return GetWhoParamsWithControl<tLogoSliderParams>(SliderVarCode(), erInitSlider);
}

// Read is a template argument, not a capture, so each instantiation is a plain function of the
// (void*, int32_t) form that the property rows point to.
template <int32_t (tSliderModel::*Read)() const>
void GetNumber(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    return NewLogoInt((CurrentSlider()->Model().*Read)());
  });
}

// Thumb length and the two flags are fields of the model, not member functions as GetNumber needs,
// so small functions read them.
int32_t ThumbOf(const tSliderModel& m) { return m.thumbLength; }
bool VerticalOf(const tSliderModel& m) { return m.vertical; }
bool TransparentOf(const tSliderModel& m) { return m.transparent; }

template <tLogoSliderParams::tPart kPart>
void SetPart(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    if (!v) RaiseCode(erExpectNumber);
    // The input is read before the slider is looked up: with neither a value nor a slider, the
    // error is erExpectNumber.
    const int32_t value = v->AsInteger();
    // ChangedNotice needs both a true result from SetLogo and the part kValue, so setting min or
    // max sends none from here.
    tLogoSliderParams* params = CurrentSlider();
    // A value the program sets is a complete change: onChanged follows.
    if (params->SetLogo(kPart, value) && kPart == tLogoSliderParams::kValue)
      params->ChangedNotice();
    return nullptr;
  });
}

template <bool (*Read)(const tSliderModel&)>
void GetFlag(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    return NewLogoBool(Read(CurrentSlider()->Model()));
  });
}

// Vertical keeps the bounds: the groove runs along the other side of the same rectangle.
template <void (tLogoSliderParams::*Set)(bool)>
void SetFlag(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    if (!v) RaiseCode(erExpectWord);
    (CurrentSlider()->*Set)(v->AsBool());
    return nullptr;
  });
}

void GetThumb(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    return NewLogoInt(ThumbOf(CurrentSlider()->Model()));
  });
}

void SetThumb(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    if (!v) RaiseCode(erExpectNumber);
    CurrentSlider()->SetThumbLength(v->AsIntegerInRange(0, kMaxControlSide));
    return nullptr;
  });
}

void GetColour(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    return ColourToLogo(QColorToColour(CurrentSlider()->Model().colour));
  });
}

void SetColour(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    if (!v) RaiseCode(erExpectWord);
    // Resolving comes before masking, because the mask cuts off the high byte that sets a system
    // colour apart from an RGB one.
    CurrentSlider()->SetColour(ResolveSystemColour(v->AsColour()) & 0xFFFFFF);
    return nullptr;
  });
}

// Min and max also change what the slider saves of its value.
const std::vector<tControlProperty>& SliderProperties() {
  // Built on the first call and shared afterwards. A row holds its code, getter, setter and the
  // list of rows to save after a change, which is why min and max also name kRowValueSlider.
  static const std::vector<tControlProperty> rows = {
      {kRowMin, &GetNumber<&tSliderModel::Min>, &SetPart<tLogoSliderParams::kMin>,
       {kRowMin, kRowValueSlider}},
      {kRowMax, &GetNumber<&tSliderModel::Max>, &SetPart<tLogoSliderParams::kMax>,
       {kRowMax, kRowValueSlider}},
      {kRowValueSlider, &GetNumber<&tSliderModel::Position>, &SetPart<tLogoSliderParams::kValue>,
       {kRowValueSlider}},
      {kRowVertical, &GetFlag<&VerticalOf>, &SetFlag<&tLogoSliderParams::SetVertical>,
       {kRowVertical}},
      {kRowBgColourSlider, &GetColour, &SetColour, {kRowBgColourSlider}},
      {kRowThumbLength, &GetThumb, &SetThumb, {kRowThumbLength}},
      {kRowTransparentSlider, &GetFlag<&TransparentOf>,
       &SetFlag<&tLogoSliderParams::SetTransparent>, {kRowTransparentSlider}},
  };
  return rows;
}

}  // namespace

void tSlider::InitTable() {
  tControlObject::InitTable();
  paramsCode = SliderVarCode();
  onPageOnly = true;
}

// Gathers the creation values into one tSliderCreation, then builds the parameter object from it
// and stores that under SliderVarCode(), where CurrentSlider looks for it.
void tSlider::ReadCreationParams() {
  tSliderCreation c;
  c.parent = place ? place->ChildDestinationControl() : nullptr;
  InitialPosition(c.left, c.top);
  InitialSize(c.width, c.height);
  tRefHolder min(TakeRowValue(kRowMin));
  // Without a row for it, c.min keeps the default that tSliderCreation gives it; max works the
  // same way.
  if (min.get()) c.min = min.get()->AsInteger();
  tRefHolder max(TakeRowValue(kRowMax));
  if (max.get()) c.max = max.get()->AsInteger();
  tRefHolder vertical(TakeRowValue(kRowVertical));
  // A missing row means a horizontal slider.
  c.vertical = vertical.get() && vertical.get()->AsBool();
  tRefHolder colour(TakeRowValue(kRowBgColourSlider));
  c.colour = ResolveSystemColour(colour.get() ? colour.get()->AsColour() : kButtonFace) & 0xFFFFFF;
  TakeEventHandler(this, BuiltinCodes().onChange, "onChange");
  TakeEventHandler(this, BuiltinCodes().onChanged, "onChanged");
  auto* params = new tLogoSliderParams(this, shownAtCreation, c);
  // The holder is in place before Make runs, so the new object is held here while the table takes
  // it.
  tRefHolder hold(params);
  ownVarTable->Make(SliderVarCode(), params, 0);
}

void tSliderPrototype::InitTable() {
  tLogoFinalControlPrototype::InitTable();
  // Instances are made through this function pointer, which ties the prototype to tSlider.
  instanceClass = &NewOfClass<tSlider>;
  paramsCode = SliderVarCode();
  onPageOnly = true;
  AddControlProperties(this, SliderProperties());
  RegisterControlRoutines(this, false);
  DefineVar(BuiltinCodes().namePrefix, tLogoString::Create(GetDictWord("prefix", "slider")));
  // Min, max, vertical and colour are the slider's own rows here, the same four that
  // ReadCreationParams takes. Value, thumb length and transparency are in neither place, though
  // they are properties.
  paramsToMove = tparamstomove::Create(
      ownVarTable,
      {kRowShown, kRowAPos, kRowPos, kRowSize, kRowWidth, kRowHeight, kRowMin, kRowMax,
       kRowVertical, kRowBgColourSlider},
      {kRowHint});
}

// SliderVarCode is called for its effect alone, ahead of the class object whose InitTable uses the
// code.
void RegisterSliderClass() {
  SliderVarCode();
  MakeBuiltinClass<tSliderPrototype>("slider");
}
