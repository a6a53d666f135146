// Control prototypes: the properties and commands every visible kind inherits (position in
// two coordinate systems, size, hint, enabled, shown, frozen), the routines the kinds register
// (startMove, startDrag, toFront, toBack, toabsolute, tocartesian, autoDrag), and the helpers
// on control objects.
//
// The routines run on the calling process: they read and make Logo values there and hand only
// numbers and text to the GUI thread, where every call of a window control runs.
#include <algorithm>

#include "core/errors/Errors.h"
#include "core/names/NameCodes.h"
#include "core/processes/ThreadState.h"
#include "core/support/GuiCall.h"
#include "core/tables/InitLists.h"
#include "core/tables/ObjectCommands.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoListPrimsBuild.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "world/objects/Container.h"

namespace {

// A window never asks Qt for more than this: a typo stays a typo.
constexpr int32_t kMinPosition = -32768, kMaxPosition = 32767;

// Moves the object under the mouse so that the clicked point follows it, then its onDrag.
const char kDragStepText[] =
    "\xB7.setpos \xB7myplace'\xB7mousepos - \xB7"
    "clickedpos \xB7runevent \"\xB7ondrag";

tmultiobject* CurrentObject() { return AsMultiObject(CurrentThreadState().currentObject); }

// The prototype's operations read their input on top of the stack and leave their result
// there: only the count needs checking.
void RequireCount(int32_t count, int32_t wanted) {
  if (count < wanted || count > CurrentValueStack().count) RaiseCode(erNotEnoughInputs);
  if (count > wanted) RaiseCode(erTooManyInputs);
}

// The two items of a position, size or coordinate input; erExpectList2 (13) for anything but a
// list of exactly two items.
void TwoItems(tlogoobject* v, tlogoobject*& a, tlogoobject*& b) {
  // A list may end in a null rest or in an empty list, so both count as the end, after one item as
  // after two. The items handed out are the list's own and get no reference here, so they stay
  // valid only while the caller keeps v.
  tLogoList* list = tLogoList::Cast(v);
  if (!list || list->IsEmpty() || !list->rest || list->rest->IsEmpty() ||
      (list->rest->rest && !list->rest->rest->IsEmpty()))
    RaiseValue(erExpectList2, v);
  a = list->first;
  b = list->rest->first;
}

// An item read as an integer in the range; the item's own error when it is no number.
int32_t IntegerIn(tlogoobject* item, int32_t lo, int32_t hi) {
  if (!item) RaiseCode(erExpectNumber);
  const treal r = item->AsReal();
  // The test is a negated range so that a NaN, which fails both comparisons, raises as well. The
  // half added at the top goes with the rounding: for a limit of 32767 an input of 32767.4 passes
  // and becomes 32767, while 32767.5 would round to 32768 and is refused.
  if (!(r >= treal(lo) - 0.5L && r < treal(hi) + 0.5L)) RaiseMinMax(item, lo, hi);
  return int32_t(RoundHalfAway(double(r)));
}

// Pixels converted from Logo coordinates must stand on a screen.
void CheckPixels(tlogoobject* input, int32_t px, int32_t py) {
  if (px < kMinPosition || px > kMaxPosition || py < kMinPosition || py > kMaxPosition)
    RaiseMinMax(input, kMinPosition, kMaxPosition);
}

// Logo coordinates of the object's place to control pixels; without a place, or a place that
// converts nothing, the numbers are pixels.
void PlaceLogoToControl(tmultiobject* object, treal x, treal y, int32_t& px, int32_t& py) {
  // The place decides the conversion, not the object: its childdestination leads to the parameter
  // object whose LogoToControl is used.
  tLogoGrObject* d = object && object->place ? ChildDestinationParams(object->place) : nullptr;
  if (d) {
    d->LogoToControl(x, y, px, py);
    return;
  }
  // RoundedPixels clamps to the int32_t range, so a huge number arrives as an extreme value that
  // CheckPixels then refuses, instead of wrapping into a valid position.
  tLogoGrObject::RoundedPixels(x, y, px, py);
}

// The lambda fills b by reference, which depends on CallInGuiThread coming back only after the
// lambda has run. The getters then build their Logo values from the copy, on the calling process.
tControlBounds BoundsOf(tLogoGrObject* params) {
  tControlBounds b;
  CallInGuiThread([&] { b = params->GetBounds(); });
  return b;
}

// In the GUI thread: two of the parameter object's bounds become a and b, the others stay.
void SetTwoBounds(tLogoGrObject* params, int32_t tControlBounds::*fa,
                  int32_t tControlBounds::*fb, int32_t a, int32_t b) {
  // Reading and writing back happen in one GUI call. With two calls, a mouse move handled between
  // them could change the bounds, and the write would put old values back into the other two
  // fields.
  CallInGuiThread([&] {
    tControlBounds r = params->GetBounds();
    r.*fa = a;
    r.*fb = b;
    params->SetBounds(r);
  });
}

// The registered self must have been stored as a tLogoControlPrototype pointer: the cast from
// void* makes no check and adjusts no address, so a pointer stored as another base or derived type
// may come out wrong.
tLogoControlPrototype* Proto(void* self) { return static_cast<tLogoControlPrototype*>(self); }

// --- the property routines ---

// Two of the bounds as one property: left and top (aPos), width and height (size).
using tBoundsField = int32_t tControlBounds::*;

template <tBoundsField A, tBoundsField B>
void BoundsGet(void* self, int32_t count) {
  WithBoundInputs(count, 0, [self](tlogoobject*) -> tlogoobject* {
    const tControlBounds b = BoundsOf(CurrentParams(Proto(self)));
    return MakePointList(b.*A, b.*B);
  });
}

// Positions in -32768..32767, sides in the kind's range.
template <tBoundsField A, tBoundsField B, bool kSides>
void BoundsSet(void* self, int32_t count) {
  WithBoundInputs(count, 1, [self](tlogoobject* v) -> tlogoobject* {
    tLogoControlPrototype* kind = Proto(self);
    tLogoGrObject* params = CurrentParams(kind);
    tlogoobject *a, *b;
    TwoItems(v, a, b);
    const int32_t low = kSides ? kind->minSide : kMinPosition;
    const int32_t high = kSides ? kind->maxSide : kMaxPosition;
    // Both items are converted before SetTwoBounds is entered. If either one raises, the control
    // keeps its old bounds, so a list whose second item is no number doesn't change the first side
    // alone.
    SetTwoBounds(params, A, B, IntegerIn(a, low, high), IntegerIn(b, low, high));
    return nullptr;
  });
}

constexpr tBoundRoutine APosGet = &BoundsGet<&tControlBounds::left, &tControlBounds::top>;
constexpr tBoundRoutine APosSet = &BoundsSet<&tControlBounds::left, &tControlBounds::top, false>;
constexpr tBoundRoutine SizeGet = &BoundsGet<&tControlBounds::width, &tControlBounds::height>;
constexpr tBoundRoutine SizeSet =
    &BoundsSet<&tControlBounds::width, &tControlBounds::height, true>;

void PosGet(void* self, int32_t count) {
  RequireCount(count, 0);
  Proto(self)->GetPos();
}

void PosSet(void* self, int32_t count) {
  RequireCount(count, 1);
  Proto(self)->SetPos();
}

void HintGet(void* self, int32_t count) {
  WithBoundInputs(count, 0, [self](tlogoobject*) -> tlogoobject* {
    tWindowControl* control = CurrentControl(Proto(self));
    std::string text;
    CallInGuiThread([&] {
      if (control->HintEnabled()) text = control->HintText();
    });
    return tLogoString::Create(text);
  });
}

void HintSet(void* self, int32_t count) {
  RequireCount(count, 1);
  Proto(self)->SetHint();
}

void EnabledGet(void* self, int32_t count) {
  WithBoundInputs(count, 0, [self](tlogoobject*) -> tlogoobject* {
    tWindowControl* control = CurrentControl(Proto(self));
    bool enabled = false;
    CallInGuiThread([&] { enabled = control->Enabled(); });
    return tLogoBool::Create(enabled);
  });
}

void SetEnabledOf(tLogoControlPrototype* proto, bool enabled) {
  tWindowControl* control = CurrentControl(proto);
  CallInGuiThread([&] { control->SetEnabled(enabled); });
}

void EnabledSet(void* self, int32_t count) {
  WithBoundInputs(count, 1, [self](tlogoobject* v) -> tlogoobject* {
    if (!v) RaiseCode(erExpectWord);
    SetEnabledOf(Proto(self), v->AsBool());
    return nullptr;
  });
}

void ShownGet(void* self, int32_t count) {
  WithBoundInputs(count, 0, [self](tlogoobject*) -> tlogoobject* {
    return tLogoBool::Create(Proto(self)->IsVisible());
  });
}

void ShownSet(void* self, int32_t count) {
  WithBoundInputs(count, 1, [self](tlogoobject* v) -> tlogoobject* {
    if (!v) RaiseCode(erExpectWord);
    Proto(self)->SetVisible(v->AsBool());
    return nullptr;
  });
}

void FrozenGet(void* self, int32_t count) {
  WithBoundInputs(count, 0, [self](tlogoobject*) -> tlogoobject* {
    return tLogoBool::Create(CurrentParams(Proto(self))->Frozen());
  });
}

void FrozenSet(void* self, int32_t count) {
  RequireCount(count, 1);
  Proto(self)->SetFrozen();
}

// --- the commands ---

// A command that changes what the rows save: saved again even after .donotsave.
void Changes(std::initializer_list<uint8_t> rows) { ClearDoNotSaveNow(RowCodesOf(rows)); }

void ClickedPosRoutine(void* self, int32_t count) {
  WithBoundInputs(count, 0, [self](tlogoobject*) -> tlogoobject* {
    int32_t x = 0, y = 0;
    CurrentParams(Proto(self))->ClickPos(x, y);
    // The stored click counts y downwards and the answer counts it upwards, so a click at pixel 12
    // 30 gives [12 -30]. INT32_MIN has no positive counterpart in 32 bits and negating it would
    // overflow, so it becomes INT32_MAX.
    return MakePointList(x, y == INT32_MIN ? INT32_MAX : -y);
  });
}

void ShowMe(void* self, int32_t count) {
  WithBoundInputs(count, 0, [self](tlogoobject*) -> tlogoobject* {
    Changes({kRowShown});
    Proto(self)->SetVisible(true);
    return nullptr;
  });
}

void HideMe(void* self, int32_t count) {
  WithBoundInputs(count, 0, [self](tlogoobject*) -> tlogoobject* {
    Changes({kRowShown});
    Proto(self)->SetVisible(false);
    return nullptr;
  });
}

void EnableRoutine(void* self, int32_t count) {
  WithBoundInputs(count, 0, [self](tlogoobject*) -> tlogoobject* {
    Changes({kRowEnabled});
    SetEnabledOf(Proto(self), true);
    return nullptr;
  });
}

void DisableRoutine(void* self, int32_t count) {
  WithBoundInputs(count, 0, [self](tlogoobject*) -> tlogoobject* {
    Changes({kRowEnabled});
    SetEnabledOf(Proto(self), false);
    return nullptr;
  });
}

void SetAPosRoutine(void* self, int32_t count) {
  // aPos and pos show the same left and top, so a move through either one concerns the saving of
  // both rows.
  Changes({kRowPos, kRowAPos});
  APosSet(self, count);
}

// SetFrozen takes its input from the top of the stack, as it does for the property's setter, so
// the bool is pushed for it first. The count is checked before the push, so a call with inputs
// raises with the stack untouched.
void PushAndSetFrozen(void* self, int32_t count, bool frozen) {
  RequireCount(count, 0);
  Changes({kRowFrozen});
  CurrentValueStack().Push(tLogoBool::Create(frozen));
  Proto(self)->SetFrozen();
}

void FreezeMe(void* self, int32_t count) { PushAndSetFrozen(self, count, true); }
void UnfreezeMe(void* self, int32_t count) { PushAndSetFrozen(self, count, false); }

void SetPosRoutine(void* self, int32_t count) {
  RequireCount(count, 1);
  Changes({kRowPos, kRowAPos});
  Proto(self)->SetPos();
}

void IsFrozenRoutine(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    return tLogoBool::Create(IsFrozenChain(CurrentObject()));
  });
}

// --- the routines of the kinds ---

void InGuiWithParams(void* self, int32_t count, void (tLogoGrObject::*op)()) {
  WithBoundInputs(count, 0, [self, op](tlogoobject*) -> tlogoobject* {
    tLogoGrObject* params = CurrentParams(Proto(self));
    CallInGuiThread([&] { (params->*op)(); });
    return nullptr;
  });
}

void StartMoveRoutine(void* self, int32_t count) {
  InGuiWithParams(self, count, &tLogoGrObject::StartMove);
}
void StartDragRoutine(void* self, int32_t count) {
  InGuiWithParams(self, count, &tLogoGrObject::StartAutoDrag);
}
void ToFrontRoutine(void* self, int32_t count) {
  InGuiWithParams(self, count, &tLogoGrObject::BringToFront);
}
void ToBackRoutine(void* self, int32_t count) {
  InGuiWithParams(self, count, &tLogoGrObject::SendToBack);
}

tLogoGrObject* OwnChildDestination() {
  // Uses the destination of the current object itself, while pos goes through the destination of
  // the object's place. There is no fallback to pixels here: without a destination, toabsolute and
  // tocartesian raise erInitGraphic.
  tLogoGrObject* d = ChildDestinationParams(CurrentObject());
  if (!d) RaiseCode(erInitGraphic);
  return d;
}

void ToAbsoluteRoutine(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    tlogoobject *a, *b;
    TwoItems(v, a, b);
    const treal x = a->AsReal(), y = b->AsReal();
    int32_t px = 0, py = 0;
    OwnChildDestination()->LogoToControl(x, y, px, py);
    return MakePointList(px, py);
  });
}

void ToCartesianRoutine(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    tlogoobject *a, *b;
    TwoItems(v, a, b);
    const int32_t px = a->AsInteger(), py = b->AsInteger();
    treal x = 0, y = 0;
    OwnChildDestination()->ControlToLogo(px, py, x, y);
    return MakeRealPointList(x, y);
  });
}

void AutoDragGet(void* self, int32_t count) {
  WithBoundInputs(count, 0, [self](tlogoobject*) -> tlogoobject* {
    // autoDrag is atomic, as the GUI thread reads it in MouseDownEvent, so neither this getter nor
    // the setter below needs a GUI call.
    return tLogoBool::Create(CurrentParams(Proto(self))->autoDrag.load());
  });
}

void AutoDragSet(void* self, int32_t count) {
  WithBoundInputs(count, 1, [self](tlogoobject* v) -> tlogoobject* {
    if (!v) RaiseCode(erExpectWord);
    CurrentParams(Proto(self))->autoDrag.store(v->AsBool());
    return nullptr;
  });
}

const tPrimEntry kControlCommands[] = {
    {0, "clickedpos", Bound<&ClickedPosRoutine, 0>},
    {0, "showme", Bound<&ShowMe, 0>},
    {0, "hideme", Bound<&HideMe, 0>},
    {0, "enable", Bound<&EnableRoutine, 0>},
    {0, "disable", Bound<&DisableRoutine, 0>},
    {0, ".setapos", Bound<&SetAPosRoutine, 1>},
    {0, "freezeme", Bound<&FreezeMe, 0>},
    {0, "unfreezeme", Bound<&UnfreezeMe, 0>},
    {0, ".setpos", Bound<&SetPosRoutine, 1>},
    {0, "isfrozen?", Bound<&IsFrozenRoutine, 0>},
};

const tPrimEntry kKindRoutines[] = {
    {0, "startMove", Bound<&StartMoveRoutine, 0>},
    {0, "startDrag", Bound<&StartDragRoutine, 0>},
    {0, "toFront", Bound<&ToFrontRoutine, 0>},
    {0, "toBack", Bound<&ToBackRoutine, 0>},
};

const tPrimEntry kCoordinateRoutines[] = {
    {0, "toabsolute", Bound<&ToAbsoluteRoutine, 1>},
    {0, "tocartesian", Bound<&ToCartesianRoutine, 1>},
};

}  // namespace

// ============================================================================================
// Helpers on control objects.

tLogoGrObject* CurrentParams(tmultiobject* cls) {
  // The prototype contributes only a name code; the lookup by that code finds the parameter
  // object. A class that is no tControlObject and one whose paramsCode is 0 raise erInitGraphic,
  // and the lookup gets the same error to raise, so callers use the result without a null test.
  auto* kind = dynamic_cast<tControlObject*>(cls);
  if (!kind || !kind->paramsCode) RaiseCode(erInitGraphic);
  return GetWhoParamsOf<tLogoGrObject>(kind->paramsCode, erInitGraphic);
}

tWindowControl* CurrentControl(tmultiobject* cls) {
  auto* kind = dynamic_cast<tControlObject*>(cls);
  if (!kind || !kind->paramsCode) RaiseCode(erInitGraphic);
  return GetWhoControl(kind->paramsCode, erInitGraphic);
}

tLogoGrObject* ChildDestinationParams(tmultiobject* object) {
  if (!object || !BuiltinCodes().childdestination) return nullptr;
  // Two lookups: the object's childdestination variable holds an integer name code, and the
  // variable with that code holds the parameter object. A missing value or one of another type
  // gives null and no error here, which lets GetPos and PlaceLogoToControl fall back to pixels.
  tlogoobject* holder = object->GetVarOrNil(BuiltinCodes().childdestination);
  const int32_t code = holder && holder->IsInteger() ? holder->AsInteger() : 0;
  if (code <= 0) return nullptr;
  return dynamic_cast<tLogoGrObject*>(object->GetVarOrNil(tNameCode(code)));
}

bool IsFrozenChain(tmultiobject* object) {
  const tNameCode frozen = PropertyRows()[kRowFrozen].mainCode;
  bool answer = false;
  // Places never loop; the bound only keeps a damaged chain from hanging the call.
  int steps = 0;
  // The object itself is asked first, then its places outwards, until one answers true. An object
  // whose own property is false thus counts as frozen when it stands on a frozen page.
  for (tmultiobject* x = object; x && !answer && steps < 100000; x = x->place, ++steps) {
    if (!frozen || !x->HasVar(frozen)) break;
    // A property answers a fresh value: held here so it ends here.
    tRefHolder v(x->GetVarOrNil(frozen));
    answer = v.get() && v.get()->AsBool();
  }
  return answer;
}

tlogoobject* AllOfClass(tmultiobject* container, tlogoobject* className) {
  tmultiobject* cls = container->FindObject(ClassNameCode(className));
  tListBuilder names;
  // Only objects whose place is this container count, so objects nested deeper are left out. The
  // result holds names as strings, in the order of dependents.
  for (tmultiobject* d : container->dependents.Items())
    if (d->place == container && d->DescendsFrom(cls)) names.Add(tLogoString::Create(d->name));
  return names.Take();
}

void tControlObject::InitialPosition(int32_t& x, int32_t& y) {
  x = y = 0;
  int32_t which = 0;
  // Both rows are offered, aPos first. When which comes back as 1 the items are taken as control
  // pixels; otherwise they are Logo coordinates and go through the place. With no value at all the
  // Logo point 0 0 is converted, so the object starts where its place puts that point.
  tlogoobject* v = TakeFirstRowValue({kRowAPos, kRowPos}, which);
  // Keeps the value until the end of the method: a and b point into it, and CheckPixels may name
  // it in an error.
  tRefHolder hold(v);
  tlogoobject *a = nullptr, *b = nullptr;
  if (v) TwoItems(v, a, b);
  if (v && which == 1) {
    x = IntegerIn(a, kMinPosition, kMaxPosition);
    y = IntegerIn(b, kMinPosition, kMaxPosition);
    return;
  }
  const treal rx = v ? a->AsReal() : 0, ry = v ? b->AsReal() : 0;
  PlaceLogoToControl(this, rx, ry, x, y);
  CheckPixels(v, x, y);
}

// width and height come in holding the caller's defaults and are changed only where a row gives a
// value.
void tControlObject::InitialSize(int32_t& width, int32_t& height, int32_t lo, int32_t hi) {
  auto side = [lo, hi](tlogoobject* v) {
    if (!v) RaiseCode(erExpectNumber);
    const int32_t n = v->AsInteger();
    if (n < lo || n > hi) RaiseMinMax(v, lo, hi);
    return n;
  };
  tRefHolder size(TakeRowValue(kRowSize));
  if (size.get()) {
    tLogoList* list = tLogoList::Cast(size.get());
    if (!list || ListCount(list) != 2) RaiseValue(erExpectList2, size.get());
    width = side(list->first);
    height = side(list->rest->first);
    // A width or height given beside size wins over it: size [100 50] with width 80 in the init
    // list ends as 80 by 50. Without a size, the two rows are taken with TakeRowValue below
    // instead.
    tRefHolder w(TakeRowFromInitList(kRowWidth, true));
    tRefHolder h(TakeRowFromInitList(kRowHeight, true));
    if (w.get()) width = side(w.get());
    if (h.get()) height = side(h.get());
    return;
  }
  tRefHolder w(TakeRowValue(kRowWidth));
  tRefHolder h(TakeRowValue(kRowHeight));
  if (w.get()) width = side(w.get());
  if (h.get()) height = side(h.get());
}

// ============================================================================================
// Control prototypes.

void tLogoControlPrototype::Create(tLogoStack& stack, const std::string& aName, int32_t n) {
  hintAlwaysShown = false;
  // The base Create has to run first, because ownVarTable is used right after it without a null
  // test. The askobj code is interned here if BuiltinCodes doesn't hold it yet.
  tControlObject::Create(stack, aName, n);
  const tNameCode askobj = BuiltinCodes().askobj ? BuiltinCodes().askobj : InternName("@askobj");
  ownVarTable->Define(askobj, new tAskObject(this));
  hasInheritedProperties = true;
}

void tLogoControlPrototype::InitTable() {
  tControlObject::InitTable();
  instanceClass = &NewOfClass<tControlObject>;
  SetRef(dragStepCode, tLogoString::Create(kDragStepText));
  auto property = [this](uint8_t row, std::vector<uint8_t> rows, uint8_t flags, tBoundRoutine get,
                         tBoundRoutine set) {
    AddObjectRoutineProperty(rows, flags, row, tBoundMethod{get, this}, tBoundMethod{set, this},
                             true);
  };
  // aPos and pos work on the same left and top: aPos in control pixels, pos in the coordinates of
  // the place. Each therefore lists both rows, and only pos carries kDoNotSavePerm.
  property(kRowAPos, {kRowAPos, kRowPos}, 0, APosGet, APosSet);
  property(kRowPos, {kRowAPos, kRowPos}, kDoNotSavePerm, &PosGet, &PosSet);
  property(kRowSize, {kRowSize}, 0, SizeGet, SizeSet);
  property(kRowHint, {kRowHint}, 0, &HintGet, &HintSet);
  property(kRowEnabled, {kRowEnabled}, 0, &EnabledGet, &EnabledSet);
  property(kRowShown, {kRowShown}, 0, &ShownGet, &ShownSet);
  property(kRowFrozen, {kRowFrozen}, 0, &FrozenGet, &FrozenSet);
  RegisterPrimTable(table, kControlCommands, this);
}

void tLogoControlPrototype::Teardown(tErrorKeeper& errors) {
  tlogoobject* code = dragStepCode;
  // The field is cleared before the release, so whatever runs during it finds null here and not a
  // value on its way out. ResolveDragStep skips a prototype in that state and goes on to the next
  // parent.
  dragStepCode = nullptr;
  tlogoobject::Release(code);
  tControlObject::Teardown(errors);
}

void tLogoControlPrototype::GetPos() {
  WithBoundInputs(0, 0, [this](tlogoobject*) -> tlogoobject* {
    const tControlBounds b = BoundsOf(CurrentParams(this));
    tmultiobject* current = CurrentObject();
    // Takes the destination of the object's place, the one SetPos converts with, so reading pos
    // and setting it again use the same coordinate system. Without a destination the pixels are
    // returned unchanged.
    tLogoGrObject* d = current && current->place ? ChildDestinationParams(current->place) : nullptr;
    treal x = b.left, y = b.top;
    if (d) d->ControlToLogo(b.left, b.top, x, y);
    return MakeRealPointList(x, y);
  });
}

void tLogoControlPrototype::SetPos() {
  WithBoundInputs(1, 1, [this](tlogoobject* v) -> tlogoobject* {
    tlogoobject *a, *b;
    TwoItems(v, a, b);
    const treal x = a->AsReal(), y = b->AsReal();
    int32_t px = 0, py = 0;
    // The conversion and the range check come before the bounds are touched, so a refused position
    // leaves the control where it was.
    PlaceLogoToControl(CurrentObject(), x, y, px, py);
    CheckPixels(v, px, py);
    SetTwoBounds(CurrentParams(this), &tControlBounds::left, &tControlBounds::top, px, py);
    return nullptr;
  });
}

void tLogoControlPrototype::SetHint() {
  WithBoundInputs(1, 1, [this](tlogoobject* v) -> tlogoobject* {
    tWindowControl* control = CurrentControl(this);
    std::string text = v ? v->DisplayText(false) : std::string();
    // One trailing NUL is dropped before the test, so a text made of just that character counts as
    // empty and leaves the hint off unless hintAlwaysShown is set.
    if (!text.empty() && text.back() == '\0') text.pop_back();
    const bool enabled = hintAlwaysShown || !text.empty();
    CallInGuiThread([&] { control->SetHint(text, enabled); });
    return nullptr;
  });
}

void tLogoControlPrototype::SetVisible(bool shown) {
  tWindowControl* control = CurrentControl(this);
  CallInGuiThread([&] { control->SetOwnVisible(shown); });
}

bool tLogoControlPrototype::IsVisible() {
  tWindowControl* control = CurrentControl(this);
  bool shown = false;
  CallInGuiThread([&] { shown = control->OwnVisible(); });
  return shown;
}

void tLogoControlPrototype::SetFrozen() {
  WithBoundInputs(1, 1, [this](tlogoobject* v) -> tlogoobject* {
    if (!v) RaiseCode(erExpectWord);
    CurrentParams(this)->SetFrozenFlag(v->AsBool());
    return nullptr;
  });
}

void RegisterControlRoutines(tLogoControlPrototype* prototype, bool withCoordinates) {
  RegisterPrimTable(prototype->table, kKindRoutines, prototype);
  if (!withCoordinates) return;
  RegisterPrimTable(prototype->table, kCoordinateRoutines, prototype);
  prototype->AddObjectRoutineProperty({kRowAutoDrag}, 0, kRowAutoDrag,
                                      tBoundMethod{&AutoDragGet, prototype},
                                      tBoundMethod{&AutoDragSet, prototype}, true);
}
