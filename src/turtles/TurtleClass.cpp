// The class "Turtle": its class object, its instances, its properties and its commands. Every
// command acts on the params of the current object's "@Turtle" (erInitTurtle, 78, without).
#include "turtles/TurtleClass.h"

#include <cmath>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/processes/ThreadState.h"
#include "core/support/LogoRandom.h"
#include "core/tables/ObjectCommands.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "screens/LogoPane.h"
#include "screens/ScreenReaders.h"
#include "turtles/LogoImage.h"
#include "turtles/LogoTurtle.h"
#include "turtles/ScreenPictures.h"
#include "world/objects/Container.h"
#include "world/objects/MultiObj.h"
#include "world/prims/Colours.h"
#include "world/prims/Environment.h"
#include "world/prims/PrimInputs.h"

namespace {


using tTurtle = tLogoTurtleParams;
using tIn = tPoppedInputs;

// Runs F on the current turtle with the inputs taken off the stack; pushes its answer.
template <tlogoobject* (*F)(tTurtle&, const tIn&)>
void Run(void*, int32_t count) {
  tLogoStack& stack = CurrentValueStack();
  tTurtle& t = *CurrentTurtleParams();
  // An event handler the command waits for may end the turtle: its params stay until then.
  tRefHolder keep(&t);
  // The inner block ends the life of the popped inputs before the answer is pushed, so result must
  // be declared outside it. A command that has no answer returns nullptr, and that is pushed too:
  // Push is called once for each run that does not raise.
  tlogoobject* result;
  {
    tIn in(stack, count);
    result = F(t, in);
  }
  stack.Push(result);
}

// Rows are the property rows that the routine may alter; they travel with the command object from
// the table entry. Nothing derives them from the routine's code, so a command that starts to touch
// another property needs its row added by hand in kTurtleCommands.
template <tCallRoutine R, int N, uint8_t... Rows>
tProcDesc* MakeChanging(const tPrimEntry&, tNameCode code, void* object) {
  return new tPseudoVarObjCommand(code, N, {Rows...}, MakeRoutine(R, object));
}
template <tCallRoutine R, int N, uint8_t... Rows>
tProcDesc* MakeChangingVarying(const tPrimEntry&, tNameCode code, void* object) {
  auto* d = new tPseudoVarObjCommand(code, N, {Rows...}, MakeRoutine(R, object));
  // Marks the number of inputs as variable, so N alone does not bound what arrives. The routine
  // has to look at in.size() itself, as RangeCommand does for wrap and window, which are both
  // entered with N = 0.
  d->varpar = 1;
  return d;
}

// A command that declares the properties it changes.
template <tlogoobject* (*F)(tTurtle&, const tIn&), int N, uint8_t... Rows>
inline constexpr tPrimShape Changing = {tInputForm::kBound, uint8_t(N),
                                        &MakeChanging<&Run<F>, N, Rows...>};
template <tlogoobject* (*F)(tTurtle&, const tIn&), int N, uint8_t... Rows>
inline constexpr tPrimShape ChangingVarying = {tInputForm::kBound, uint8_t(N),
                                               &MakeChangingVarying<&Run<F>, N, Rows...>};
template <tlogoobject* (*F)(tTurtle&, const tIn&), int N>
inline constexpr tPrimShape Proc = Bound<&Run<F>, N>;

// --- input conversions ---

tlogoobject* In(const tIn& in, size_t i) {
  // Commands that read their inputs through this helper need no size test of their own: a missing
  // input raises before F can use it. RangeCommand calls in.At directly and therefore tests
  // in.size() first.
  if (i >= in.size()) RaiseCode(erNotEnoughInputs);
  return in.At(i);
}

treal Real(tlogoobject* v) { return v->AsReal(); }

int32_t IntIn(tlogoobject* v, int32_t lo, int32_t hi) { return v->AsIntegerInRange(lo, hi); }

bool Bool(tlogoobject* v) { return v->AsBool(); }

// Counts from 0: for i = 2 the loop takes two steps and answers the third item. Past the end it
// answers nullptr, so a caller that uses the result unchecked must have tested the length first,
// as SetPenState does.
tlogoobject* ItemAt(tLogoList* list, int32_t i) {
  while (i-- > 0 && list) list = list->rest;
  return list ? list->first : nullptr;
}

// The cells are made from the back, as each one needs its rest when it is created. LogoRect and
// PenState both answer through this.
tLogoList* List4(tlogoobject* a, tlogoobject* b, tlogoobject* c, tlogoobject* d) {
  return tLogoList::CreateCell(
      a, tLogoList::CreateCell(b, tLogoList::CreateCell(c, tLogoList::CreateCell(d, nullptr))));
}

tlogoobject* Word(const std::string& text) { return tLogoString::Create(text); }

// A sprite whose owner is not a multi-object gets the empty name instead of an error.
std::string OwnerName(const tScreenSprite* s) {
  const tmultiobject* owner = AsMultiObject(s->owner);
  return owner ? owner->name : std::string();
}

// Runs from the last item to the first because a new cell goes in front, which keeps the vector's
// order in the list. An empty vector gives a new empty list and not nullptr, since nullptr is what
// commands without an answer return.
tLogoList* NameList(const std::vector<tlogoobject*>& items) {
  tLogoList* list = nullptr;
  for (size_t i = items.size(); i-- > 0;) list = tLogoList::CreateCell(items[i], list);
  return list ? list : new tLogoList();
}

// The Logo rectangle [X Y W H] of a page rectangle (right and bottom exclusive).
tlogoobject* LogoRect(tTurtle& t, int64_t left, int64_t top, int64_t width, int64_t height) {
  // Page y grows downwards and Logo y upwards, so x is left minus origin but y is origin minus
  // top. With the origin at (200, 150), a page corner (250, 100) becomes X 50, Y 50. The
  // parameters are 64 bits wide so that the differences are formed before Clamp32 cuts them to 32
  // bits.
  tTurtleScreen s(t);
  return List4(NewLogoInt(Clamp32(left - s->OriginX())), NewLogoInt(Clamp32(s->OriginY() - top)),
               NewLogoInt(Clamp32(width)), NewLogoInt(Clamp32(height)));
}

int32_t PenPatternIn(tlogoobject* v) {
  // The any word draws one of the six patterns 0 to 5; pattern 6 is accepted too, but only when
  // given as a number.
  return v->IsAnyWord() ? int32_t(LogoRandomBelow(6)) : IntIn(v, 0, 6);
}

int32_t PenWidthIn(tlogoobject* v) {
  // A width given as a number must be at least 1. The any word goes by the setting "anypenwidth",
  // with 1 and 20 handed along as its numbers.
  return v->IsAnyWord() ? RandomFromSetting("anypenwidth", 1, 20) : IntIn(v, 1, INT32_MAX);
}

// --- properties ---

tlogoobject* GetHint(tTurtle& t, const tIn&) { return Word(t.hint); }
tlogoobject* SetHint(tTurtle& t, const tIn& in) {
  // The text is made before the lock is taken, so neither the conversion nor an error it raises
  // happens while the GUI thread is kept waiting.
  std::string text = In(in, 0)->DisplayText(false);
  // The GUI thread reads the hint of the sprite under the mouse under the list's lock.
  tTurtleScreen s(t);
  tSpriteListLock sprites(s->Sprites());
  // The swap keeps the work under the lock short. The old hint ends up in text, which is declared
  // before the lock and so is destroyed only after the lock has been released.
  t.hint.swap(text);
  return nullptr;
}

tlogoobject* GetHeading(tTurtle& t, const tIn&) { return NewLogoReal(t.heading); }
tlogoobject* SetHeading(tTurtle& t, const tIn& in) {
  t.SetHeading(AnyHeading(In(in, 0)));
  return nullptr;
}

// The home position is kept in page pixels, as the turtle's position is, and is converted to Logo
// coordinates for the answer. The shape of the answer is [[x y] heading], with the heading as
// stored.
tlogoobject* GetHomeState(tTurtle& t, const tIn&) {
  tTurtleScreen s(t);
  tLogoList* pos = MakeRealPointList(t.homePosition.x - s->OriginX(), s->OriginY() - t.homePosition.y);
  return tLogoList::CreateCell(pos, tLogoList::CreateCell(NewLogoReal(t.homeHeading), nullptr));
}
tlogoobject* SetHomeState(tTurtle& t, const tIn& in) {
  RealPoint p;
  treal h = 0;
  {
    tTurtleScreen s(t);
    // Position and heading are read into locals first. If the input raises, the turtle keeps its
    // old home whole instead of a new position with the old heading.
    PosAndHeading(In(in, 0), *s, p, h);
  }
  t.homePosition = p;
  t.homeHeading = h;
  return nullptr;
}

tlogoobject* GetPos(tTurtle& t, const tIn&) {
  const RealPoint p = t.LogoPosition();
  return MakeRealPointList(p.x, p.y);
}
// The last argument of AnyPos separates the two coordinate systems: true here and in .setpos for
// Logo coordinates, false in SetAPos and .setapos for page coordinates. The screen holder lives
// only in the inner block, so it is gone before MoveTo runs; the other position setters follow the
// same pattern.
tlogoobject* SetPos(tTurtle& t, const tIn& in) {
  RealPoint p;
  {
    tTurtleScreen s(t);
    p = AnyPos(In(in, 0), *s, true);
  }
  t.MoveTo(p);
  return nullptr;
}

tlogoobject* GetAPos(tTurtle& t, const tIn&) {
  // The position exactly as stored, in page coordinates: the origin is not subtracted and y grows
  // downwards, unlike the answer of GetPos.
  return MakeRealPointList(t.position.x, t.position.y);
}
tlogoobject* SetAPos(tTurtle& t, const tIn& in) {
  RealPoint p;
  {
    tTurtleScreen s(t);
    p = AnyPos(In(in, 0), *s, false);
  }
  t.MoveTo(p);
  return nullptr;
}

tlogoobject* GetXCor(tTurtle& t, const tIn&) { return NewLogoReal(t.LogoPosition().x); }
tlogoobject* SetXCor(tTurtle& t, const tIn& in) {
  // Starts from the present position so that the coordinate not named stays as it is. The move
  // itself is the same MoveTo that a whole position uses; SetYCor is the mirror image.
  RealPoint p = t.position;
  {
    tTurtleScreen s(t);
    p.x = AnyX(In(in, 0), *s);
  }
  t.MoveTo(p);
  return nullptr;
}

tlogoobject* GetYCor(tTurtle& t, const tIn&) { return NewLogoReal(t.LogoPosition().y); }
tlogoobject* SetYCor(tTurtle& t, const tIn& in) {
  RealPoint p = t.position;
  {
    tTurtleScreen s(t);
    p.y = AnyY(In(in, 0), *s);
  }
  t.MoveTo(p);
  return nullptr;
}

tlogoobject* GetShown(tTurtle& t, const tIn&) { return NewLogoBool(t.shown); }
tlogoobject* SetShown(tTurtle& t, const tIn& in) {
  if (Bool(In(in, 0)))
    t.Show();
  else
    t.Hide();
  return nullptr;
}

tlogoobject* GetFillColour(tTurtle& t, const tIn&) { return ColourToLogo(t.fillColour); }
tlogoobject* SetFillColour(tTurtle& t, const tIn& in) {
  t.fillColour = In(in, 0)->AsColour();
  return nullptr;
}

tlogoobject* GetFillPattern(tTurtle& t, const tIn&) { return NewLogoInt(t.fillPattern); }
tlogoobject* SetFillPattern(tTurtle& t, const tIn& in) {
  tlogoobject* v = In(in, 0);
  // The any word draws 0 to 6, while 7 is reached only by a number. Both ways stay within 0 to 7,
  // so the cast to eight bits loses nothing.
  t.fillPattern = uint8_t(v->IsAnyWord() ? int32_t(LogoRandomBelow(7)) : IntIn(v, 0, 7));
  return nullptr;
}

tlogoobject* GetPen(tTurtle& t, const tIn&) { return PenModeToWord(t.penMode); }
tlogoobject* SetPen(tTurtle& t, const tIn& in) {
  t.SetPenMode(uint8_t(PenModeFromText(In(in, 0)->AsText())));
  return nullptr;
}

tlogoobject* GetPenColour(tTurtle& t, const tIn&) { return ColourToLogo(t.pen.colour); }
tlogoobject* SetPenColour(tTurtle& t, const tIn& in) {
  t.SetPenColour(In(in, 0)->AsColour());
  return nullptr;
}

tlogoobject* GetPenWidth(tTurtle& t, const tIn&) { return NewLogoInt(t.pen.width); }
// Width and pattern are written straight to the pen record, while mode and colour go through
// SetPenMode and SetPenColour. SetPenState keeps to the same split, so a change to one setter
// usually concerns that command as well.
tlogoobject* SetPenWidth(tTurtle& t, const tIn& in) {
  t.pen.width = PenWidthIn(In(in, 0));
  return nullptr;
}

tlogoobject* GetPenPattern(tTurtle& t, const tIn&) { return NewLogoInt(t.pen.pattern); }
tlogoobject* SetPenPattern(tTurtle& t, const tIn& in) {
  t.pen.pattern = uint8_t(PenPatternIn(In(in, 0)));
  return nullptr;
}

tlogoobject* GetFont(tTurtle& t, const tIn&) { return FontToList(t.font); }
tlogoobject* SetFont(tTurtle& t, const tIn& in) {
  // The present font goes in as the second argument, and the record is replaced only when
  // FontFromValue returns. An input that raises leaves the font as it was.
  t.font = FontFromValue(In(in, 0), t.font);
  return nullptr;
}

// The property is the negation of the graphic's heading mode: true means that frames go by number,
// false that they follow the heading. Getter and setter both negate, so what is read can be set
// again.
tlogoobject* GetFrameMode(tTurtle& t, const tIn&) { return NewLogoBool(!t.graphic->HeadingMode()); }
tlogoobject* SetFrameMode(tTurtle& t, const tIn& in) {
  const bool byNumber = Bool(In(in, 0));
  {
    // The shape's settings are changed under the animation lock, and both mode fields are set
    // within one hold so that no other holder of the lock sees them differ. The lock is given back
    // before the turtle is turned and its bounds are updated.
    std::lock_guard<std::recursive_mutex> guard(ShapeAnimationLock());
    t.graphic->SetHeadingMode(!byNumber);
    t.graphic->vectorHeadingMode = !byNumber;
  }
  // A turn by 0 leaves the heading alone but runs the turning code, which is where the frame can
  // follow the heading: left, right and the heading property all declare the frame as changed. The
  // bounds come after, since another picture may have another size.
  t.TurnRight(0);
  t.UpdateBounds(true);
  return nullptr;
}

tlogoobject* GetRangeStyle(tTurtle& t, const tIn&) { return EdgeModeToWord(t.rangeStyle); }
tlogoobject* SetRangeStyle(tTurtle& t, const tIn& in) {
  tlogoobject* v = In(in, 0);
  // An empty value stands for wrap and is caught here, so it never reaches the text conversion.
  t.SetRangeStyle(v->IsEmpty() ? uint8_t(kRangeWrap) : uint8_t(EdgeModeFromText(v->AsText())));
  return nullptr;
}

tlogoobject* GetRange(tTurtle& t, const tIn&) {
  // The empty list means that no range is set. It is also what RangeCommand hands to SetRange when
  // wrap or window gets no input.
  if (!t.hasRange) return new tLogoList();
  const TurtleRange& r = t.rangeRecord;
  // The range record's right and bottom are the last positions inside, hence the + 1: left 10 and
  // right 109 differ by 99 and make a width of 100. The sum is done in 64 bits, so a very wide
  // range cannot overflow before LogoRect clamps it.
  return LogoRect(t, RoundHalfAwayInt(r.left), RoundHalfAwayInt(r.top),
                  int64_t(RoundHalfAwayInt(r.right - r.left)) + 1,
                  int64_t(RoundHalfAwayInt(r.bottom - r.top)) + 1);
}
tlogoobject* SetRange(tTurtle& t, const tIn& in) {
  t.SetRange(In(in, 0), true);
  return nullptr;
}

tlogoobject* GetShownRange(tTurtle& t, const tIn&) {
  // Without clipping the answer is the empty list, whatever rangeRect still holds. QRect's width
  // and height already count pixels, so the + 1 of GetRange is not needed here.
  if (!t.graphic->clipToRange) return new tLogoList();
  const QRect& r = t.graphic->rangeRect;
  return LogoRect(t, r.left(), r.top(), r.width(), r.height());
}
tlogoobject* SetShownRange(tTurtle& t, const tIn& in) {
  t.SetShownRange(In(in, 0));
  return nullptr;
}

// Logo counts frames from 1 and the graphic from 0; the setter takes the 1 off again.
tlogoobject* GetFrame(tTurtle& t, const tIn&) { return NewLogoInt(t.graphic->Current().frameSet + 1); }
tlogoobject* SetFrame(tTurtle& t, const tIn& in) {
  tlogoobject* v = In(in, 0);
  // At least 1, so that the random draw always has something to choose from. With four frame sets
  // the any word gives 1 + (0 to 3), that is 1 to 4; a shape without frame sets gives 1.
  const int32_t count = std::max(t.graphic->FrameSetCount(), 1);
  const int32_t n = v->IsAnyWord() ? 1 + int32_t(LogoRandomBelow(uint32_t(count)))
                                   : Clamp32(v->AsInteger());
  bool changed;
  {
    std::lock_guard<std::recursive_mutex> guard(ShapeAnimationLock());
    // A number outside the shape's frames is not refused in this function; SetFrame of the graphic
    // gets it as it is and reports whether anything changed.
    changed = t.graphic->SetFrame(int32_t(int64_t(n) - 1));
  }
  // Done after the lock is released, and skipped when the graphic reports no change.
  if (changed) t.UpdateBounds(true);
  return nullptr;
}

tlogoobject* GetFrameItem(tTurtle& t, const tIn&) { return NewLogoInt(t.graphic->Current().picture + 1); }
// The same steps as SetFrame, applied to the picture number instead of the frame set: count from
// 1, draw for the any word, change under the lock, then update the bounds only after a change.
tlogoobject* SetFrameItem(tTurtle& t, const tIn& in) {
  tlogoobject* v = In(in, 0);
  const int32_t count = std::max(t.graphic->FrameItemCount(), 1);
  const int32_t n = v->IsAnyWord() ? 1 + int32_t(LogoRandomBelow(uint32_t(count)))
                                   : Clamp32(v->AsInteger());
  bool changed;
  {
    std::lock_guard<std::recursive_mutex> guard(ShapeAnimationLock());
    changed = t.graphic->SetFrameItem(int32_t(int64_t(n) - 1));
  }
  if (changed) t.UpdateBounds(true);
  return nullptr;
}

tlogoobject* GetTransparentClick(tTurtle& t, const tIn&) { return NewLogoBool(t.graphic->wholeRectHit); }
tlogoobject* SetTransparentClick(tTurtle& t, const tIn& in) {
  // The input is converted before the lock is taken, so an unsuitable value raises without the
  // animation lock being held.
  const bool on = Bool(In(in, 0));
  std::lock_guard<std::recursive_mutex> guard(ShapeAnimationLock());
  t.graphic->wholeRectHit = on;
  return nullptr;
}

tlogoobject* GetShape(tTurtle& t, const tIn&) { return t.graphic->ShapeValue(); }
tlogoobject* SetShape(tTurtle& t, const tIn& in) {
  t.SetShape(In(in, 0));
  return nullptr;
}

tlogoobject* GetShapeScale(tTurtle& t, const tIn&) {
  long double x = 1, y = 1;
  t.graphic->GetScale(x, y);
  // Equal factors are answered as one number, unequal ones as [x y]. SetShapeScale takes both
  // forms, so the answer can be given back to it.
  if (x == y) return NewLogoReal(x);
  return MakeRealPointList(x, y);
}
tlogoobject* SetShapeScale(tTurtle& t, const tIn& in) {
  tlogoobject* v = In(in, 0);
  treal x, y;
  // Only a list of exactly two items gives separate factors; any other value goes to AsReal as one
  // number for both axes. The sign is dropped, so -2 scales like 2 and a negative factor cannot
  // mirror the shape.
  if (tLogoList* list = tLogoList::Cast(v); list && ListCount(list) == 2) {
    x = std::fabs(Real(list->first));
    y = std::fabs(Real(list->rest->first));
  } else {
    x = y = std::fabs(Real(v));
  }
  // Tested after both forms have been read, so that an infinite or undefined factor on either axis
  // stops here and the old scale stays. The error names the whole input, not the single factor.
  if (!std::isfinite(x) || !std::isfinite(y)) RaiseMinMax(v, 0, INT32_MAX);
  t.SetScale(x, y);
  return nullptr;
}

tlogoobject* GetShapeColour(tTurtle& t, const tIn&) {
  // The empty list stands for a shape that is not recoloured.
  if (!t.graphic->recolour) return new tLogoList();
  return ColourToLogo(t.graphic->oldColour);
}
tlogoobject* SetShapeColour(tTurtle& t, const tIn& in) {
  t.SetShapeColour(In(in, 0));
  return nullptr;
}

tlogoobject* GetAnimation(tTurtle& t, const tIn&) { return NewLogoBool(t.graphic->Animating()); }
tlogoobject* SetAnimation(tTurtle& t, const tIn& in) {
  const bool on = Bool(In(in, 0));
  {
    std::lock_guard<std::recursive_mutex> guard(ShapeAnimationLock());
    t.graphic->SetAnimation(on);
  }
  // Both this call and the next come after the lock block and therefore find the new animation
  // state. The rectangle passed is the one the turtle already has; only when animation is switched
  // on are the bounds worked out anew.
  t.SetBoundsRect(t.bounds);
  if (on) t.UpdateBounds(true);
  return nullptr;
}

tlogoobject* GetDelayScale(tTurtle& t, const tIn&) { return NewLogoReal(t.graphic->DelayScale()); }
tlogoobject* SetDelayScale(tTurtle& t, const tIn& in) {
  const treal x = Real(In(in, 0));
  // The isfinite test is needed beside the comparison because an undefined number is not less than
  // 0 and would slip through. Zero is allowed; a negative scale is refused here, whereas
  // SetShapeScale drops the sign.
  if (!std::isfinite(x) || x < 0) RaiseMinMax(In(in, 0), 0, INT32_MAX);
  std::lock_guard<std::recursive_mutex> guard(ShapeAnimationLock());
  t.graphic->SetDelayScale(x);
  return nullptr;
}

tlogoobject* GetSensitive(tTurtle& t, const tIn&) { return NewLogoBool(t.sensitive); }
tlogoobject* SetSensitive(tTurtle& t, const tIn& in) {
  t.sensitive = Bool(In(in, 0));
  return nullptr;
}

// --- commands ---

tlogoobject* DotSetPos(tTurtle& t, const tIn& in) {
  RealPoint p;
  {
    tTurtleScreen s(t);
    p = AnyPos(In(in, 0), *s, true);
  }
  // One MoveSegment with the style that ClampStyle gives and the pen mode in force, where setting
  // pos goes through MoveTo.
  t.MoveSegment(p, t.ClampStyle(), true, true, t.penMode);
  return nullptr;
}

tlogoobject* IsShown(tTurtle& t, const tIn&) { return NewLogoBool(t.shown); }

tlogoobject* DotSetAPos(tTurtle& t, const tIn& in) {
  RealPoint p;
  {
    tTurtleScreen s(t);
    p = AnyPos(In(in, 0), *s, false);
  }
  // The input is read as for the aPos property, in page coordinates, but the turtle goes there by
  // JumpTo instead of MoveTo.
  t.JumpTo(p);
  return nullptr;
}

tlogoobject* SetXY(tTurtle& t, const tIn& in) {
  RealPoint p;
  {
    tTurtleScreen s(t);
    // Both coordinates are converted before the turtle moves. A bad second input therefore leaves
    // it where it was, and the change is one move to the new point instead of one along each axis.
    p.x = AnyX(In(in, 0), *s);
    p.y = AnyY(In(in, 1), *s);
  }
  t.MoveTo(p);
  return nullptr;
}

tlogoobject* TurtleState(tTurtle& t, const tIn&) {
  const RealPoint p = t.LogoPosition();
  // The list is built from its end, so the lines read in reverse: the answer is [x y heading
  // pen-mode st-or-ht shape], with x and y in Logo coordinates.
  tLogoList* list = tLogoList::CreateCell(t.graphic->ShapeValue(), nullptr);
  list = tLogoList::CreateCell(Word(t.shown ? "st" : "ht"), list);
  list = tLogoList::CreateCell(PenModeToWord(t.penMode), list);
  list = tLogoList::CreateCell(NewLogoReal(t.heading), list);
  list = tLogoList::CreateCell(NewLogoReal(p.y), list);
  return tLogoList::CreateCell(NewLogoReal(p.x), list);
}

tlogoobject* PenState(tTurtle& t, const tIn&) {
  // Mode, colour, width and pattern, in the order SetPenState expects, so a saved answer restores
  // the pen.
  return List4(PenModeToWord(t.penMode), ColourToLogo(t.pen.colour), NewLogoInt(t.pen.width),
               NewLogoInt(t.pen.pattern));
}

tlogoobject* SetPenState(tTurtle& t, const tIn& in) {
  tlogoobject* v = In(in, 0);
  tLogoList* list = tLogoList::Cast(v);
  // Exactly four items are required, which is what allows the ItemAt results below to be used
  // without a null test.
  if (!list || ListCount(list) != 4) RaiseValue(erBadStructure, v);
  // Everything is read before anything changes.
  const int32_t mode = PenModeFromText(ItemAt(list, 0)->AsText());
  const tColour colour = ItemAt(list, 1)->AsColour();
  // Width and pattern use the same helpers as the single properties, so the any word works inside
  // the list as well and the limits are the same.
  const int32_t width = PenWidthIn(ItemAt(list, 2));
  const int32_t pattern = PenPatternIn(ItemAt(list, 3));
  t.SetPenMode(uint8_t(mode));
  t.SetPenColour(colour);
  t.pen.width = width;
  t.pen.pattern = uint8_t(pattern);
  return nullptr;
}

// The mode is a template argument because a table entry holds only the address of a function: each
// of the four pen commands needs an instance of its own.
template <uint8_t Mode>
tlogoobject* PenModeCommand(tTurtle& t, const tIn&) {
  t.SetPenMode(Mode);
  return nullptr;
}

// Shared by forward and back. Back negates the result, so the any word takes its distance from the
// one setting "anyforward" in both directions.
treal Distance(tlogoobject* v) {
  return v->IsAnyWord() ? RandomFromSetting("anyforward", 1, 100) : Real(v);
}

tlogoobject* Forward(tTurtle& t, const tIn& in) {
  t.Forward(Distance(In(in, 0)));
  return nullptr;
}
tlogoobject* Back(tTurtle& t, const tIn& in) {
  t.Forward(-Distance(In(in, 0)));
  return nullptr;
}
tlogoobject* Left(tTurtle& t, const tIn& in) {
  tlogoobject* v = In(in, 0);
  // Left and right have separate settings for the any word, "anyleft" and "anyright", so the two
  // can be given different spreads.
  t.TurnLeft(v->IsAnyWord() ? RandomFromSetting("anyleft", 1, 90) : Real(v));
  return nullptr;
}
tlogoobject* Right(tTurtle& t, const tIn& in) {
  tlogoobject* v = In(in, 0);
  t.TurnRight(v->IsAnyWord() ? RandomFromSetting("anyright", 1, 90) : Real(v));
  return nullptr;
}

tlogoobject* SetTT(tTurtle& t, const tIn& in) {
  // The two inputs are joined into one list so that FontFromValue can read them like a value of
  // the font property, with the present font beside it. The holder keeps the temporary list for
  // the length of the call and lets it go even when the conversion raises.
  tRefHolder pair(tLogoList::CreateCell(In(in, 0), tLogoList::CreateCell(In(in, 1), nullptr)));
  t.font = FontFromValue(pair.get(), t.font);
  return nullptr;
}

tlogoobject* HideTurtle(tTurtle& t, const tIn&) {
  t.Hide();
  return nullptr;
}
tlogoobject* ShowTurtle(tTurtle& t, const tIn&) {
  t.Show();
  return nullptr;
}

tlogoobject* Home(tTurtle& t, const tIn&) {
  t.ReturnHome();
  return nullptr;
}

tlogoobject* Towards(tTurtle& t, const tIn& in) {
  tlogoobject* v = In(in, 0);
  // A word is the name of another turtle, looked up from the current object; anything else must be
  // a list of two numbers. The two cases need different calls: a turtle's position is in page
  // coordinates, whereas the list is a Logo point.
  if (v->IsWord()) {
    tmultiobject* current = AsMultiObject(CurrentThreadState().currentObject);
    tmultiobject* other = current ? current->FindObject(v->NameCode()) : nullptr;
    tTurtle* target = TurtleParamsOf(other);
    if (!target) RaiseValue(erTurtleUnknown, v);
    return NewLogoReal(t.TowardsPoint(target->position));
  }
  tLogoList* list = tLogoList::Cast(v);
  if (!list || ListCount(list) != 2) RaiseValue(erExpectList2, v);
  return NewLogoReal(t.TowardsLogoPoint(Real(list->first), Real(list->rest->first)));
}

tlogoobject* DotColor(tTurtle& t, const tIn&) { return ColourToLogo(t.DotColour()); }

// The drawing list [name input] of a drawing command.
template <int Code>
tlogoobject* DrawCommand(tTurtle& t, const tIn& in) {
  // Puts the command's name in front of the input, so that polygon, outline, ellipse and the
  // others run through DrawList just as a list given to drawlist does. The holder owns the
  // temporary list until the drawing is done or raises.
  tRefHolder list(tLogoList::CreateCell(Word(DrawingCommandName(Code)),
                                        tLogoList::CreateCell(In(in, 0), nullptr)));
  t.DrawList(list.get());
  return nullptr;
}

tlogoobject* DotCommand(tTurtle& t, const tIn&) {
  // Keeps the dot at least one pixel wide whatever the pen record holds.
  t.Dot(std::max(t.pen.width, 1));
  return nullptr;
}

template <bool Filled>
tlogoobject* Circle(tTurtle& t, const tIn& in) {
  t.DrawEllipse(Filled, Real(In(in, 0)));
  return nullptr;
}

tlogoobject* Point(tTurtle& t, const tIn& in) {
  tlogoobject* v = In(in, 0);
  // The any word gives a size from 1 to 100; a number has no upper limit but INT32_MAX.
  t.Dot(v->IsAnyWord() ? 1 + int32_t(LogoRandomBelow(100)) : IntIn(v, 1, INT32_MAX));
  return nullptr;
}

tlogoobject* DrawListCommand(tTurtle& t, const tIn& in) {
  t.DrawList(In(in, 0));
  return nullptr;
}

tlogoobject* Glide(tTurtle& t, const tIn& in) {
  GlideTurtle(t, In(in, 0), In(in, 1));
  return nullptr;
}

tlogoobject* FillCommand(tTurtle& t, const tIn&) {
  t.Fill();
  return nullptr;
}

// wrap and window: the last input given is the range (none: the empty list).
template <uint8_t Style, size_t MaxInputs>
tlogoobject* RangeCommand(tTurtle& t, const tIn& in) {
  // The table enters these commands with a varying count, so the upper limit is checked here: one
  // input for wrap, two for window. When window gets two, the first is ignored and the second is
  // the range.
  if (in.size() > MaxInputs) RaiseCode(erTooManyInputs);
  // The holder owns a list only when no input was given, and lives to the end of the function
  // because range then points into it. With an input it holds nothing, and the range belongs to
  // the popped inputs.
  tRefHolder none(in.size() == 0 ? new tLogoList() : nullptr);
  tlogoobject* range = in.size() == 0 ? none.get() : in.At(in.size() - 1);
  // The same value goes to the range and to the shown range before the style is set. A value that
  // raises in either call therefore leaves the old style in force.
  t.SetRange(range, true);
  t.SetShownRange(range);
  t.SetRangeStyle(Style);
  return nullptr;
}

template <bool MoveToEnd>
tlogoobject* Label(tTurtle& t, const tIn& in) {
  // The flag is all that separates label from label2; both take the input's display text and draw
  // it by the same method.
  t.DrawLabel(In(in, 0)->DisplayText(false), MoveToEnd);
  return nullptr;
}

tlogoobject* TextSize(tTurtle& t, const tIn& in) { return t.TextSize(In(in, 0)->DisplayText(false)); }

tlogoobject* StampCommand(tTurtle& t, const tIn&) {
  t.Stamp();
  return nullptr;
}

tlogoobject* StampPictureCommand(tTurtle& t, const tIn& in) {
  t.StampPicture(In(in, 0));
  return nullptr;
}

tlogoobject* ShapeImage(tTurtle& t, const tIn&) {
  // Held while the image is made, so that SetFrame or SetFrameItem, which change the graphic under
  // this lock, cannot switch the picture halfway.
  std::lock_guard<std::recursive_mutex> guard(ShapeAnimationLock());
  return t.graphic->CurrentFrameAsImage(t.bounds);
}

// The turtle a name finds from the current object: erNoObject (50), erTurtleUnknown (71).
tTurtle* NamedTurtle(tlogoobject* name) {
  // Never answers nullptr: both failures raise, so callers use the result unchecked. The name must
  // already be known to be a word, which Overlapping tests before it calls.
  tmultiobject* current = AsMultiObject(CurrentThreadState().currentObject);
  if (!current) RaiseValue(erNoObject, name);
  tTurtle* other = TurtleParamsOf(current->FindObject(name->NameCode()));
  if (!other) RaiseValue(erTurtleUnknown, name);
  return other;
}

// The words of the input whose turtles T overlaps; with first, at most one.
std::vector<tlogoobject*> Overlapping(tTurtle& t, tlogoobject* v, bool first) {
  // The entries are the input's own words, not copies, so they may be used only while the inputs
  // are held. Both callers use them up before they return.
  std::vector<tlogoobject*> names;
  if (v->IsWord()) {
    tTurtle* other = NamedTurtle(v);
    // A turtle does not overlap itself, and a hidden one does not count. The name is resolved
    // before these tests, so an unknown name raises even where the answer would have been no.
    if (other != &t && other->shown && t.OverlapTest(other->bounds)) names.push_back(v);
    return names;
  }
  tLogoList* list = tLogoList::Cast(v);
  if (!list) RaiseValue(erExpectWord, v);
  // The test of c->first ends the loop for the empty list, which is a cell without an item.
  for (tLogoList* c = list; c && c->first; c = c->rest) {
    if (!c->first->IsWord()) RaiseValue(erExpectWord, c->first);
    tTurtle* other = NamedTurtle(c->first);
    if (other != &t && other->shown && t.OverlapTest(other->bounds)) {
      names.push_back(c->first);
      // Leaves the items behind the first match unread, so a bad name there raises for overlaplist
      // but not for overlap? once an earlier turtle has matched.
      if (first) break;
    }
  }
  return names;
}

tlogoobject* OverlapList(tTurtle& t, const tIn& in) { return NameList(Overlapping(t, In(in, 0), false)); }
tlogoobject* IsOverlap(tTurtle& t, const tIn& in) {
  return NewLogoBool(!Overlapping(t, In(in, 0), true).empty());
}

tlogoobject* Overlapped(tTurtle& t, const tIn&) {
  std::vector<tlogoobject*> names;
  // The holder has to live through the whole loop, as the sprites come from its screen's list. The
  // answer follows the order of that list.
  tTurtleScreen s(t);
  for (tScreenSprite* sprite : s->Sprites().UnlockedSprites()) {
    // The screen's list holds other kinds of sprite too, so the kind is tested as well as the
    // turtle itself and the hidden ones.
    if (sprite == &t || sprite->kind != tScreenSprite::kTurtle || !sprite->shown) continue;
    if (t.OverlapTest(sprite->bounds)) names.push_back(Word(OwnerName(sprite)));
  }
  return NameList(names);
}

tlogoobject* ShapeRectangle(tTurtle& t, const tIn&) {
  return LogoRect(t, t.bounds.left(), t.bounds.top(), t.bounds.width(), t.bounds.height());
}

template <bool Inside>
tlogoobject* InsideTest(tTurtle& t, const tIn& in) {
  // outside? is not formed here by negating inside?; the flag goes to the turtle's InsideTest,
  // which decides both.
  return NewLogoBool(t.InsideTest(In(in, 0), Inside));
}

tlogoobject* ToFront(tTurtle& t, const tIn&) {
  tTurtleScreen s(t);
  s->SpriteToFront(&t);
  return nullptr;
}
tlogoobject* ToBack(tTurtle& t, const tIn&) {
  tTurtleScreen s(t);
  s->SpriteToBack(&t);
  return nullptr;
}

tlogoobject* GetImage(tTurtle& t, const tIn& in) {
  tTurtleScreen s(t);
  // The picture is taken at the point given by the graphic's anchor, and the command's input is
  // passed on unread.
  const QPoint anchor = t.graphic->anchor;
  return TakeImageAtPoint(*s, {anchor.x(), anchor.y()}, In(in, 0));
}

// pos, aPos, xCor and yCor are views of one position, so forward, back, setxy and home list all
// four rows. Commands that turn also list the frame, which can follow the heading. hideme and
// showme are second names for the routines of hideturtle and showturtle. The number in DrawCommand
// selects the name that DrawingCommandName puts at the head of the drawing list.
const tPrimEntry kTurtleCommands[] = {
    {0, ".setpos", Proc<&DotSetPos, 1>},
    {0, "shown?", Proc<&IsShown, 0>},
    {0, ".setapos", Changing<&DotSetAPos, 1, kRowPos, kRowAPos>},
    {0, "setxy", Changing<&SetXY, 2, kRowPos, kRowAPos, kRowTurtleXCor, kRowTurtleYCor>},
    {0, "turtlestate", Proc<&TurtleState, 0>},
    {0, "penstate", Proc<&PenState, 0>},
    {0, "setpenstate", Changing<&SetPenState, 1, kRowPen, kRowPenColour, kRowPenWidth, kRowPenPattern>},
    {0, "penup", Changing<&PenModeCommand<kPenUp>, 0, kRowPen>},
    {0, "pendown", Changing<&PenModeCommand<kPenDown>, 0, kRowPen>},
    {0, "penerase", Changing<&PenModeCommand<kPenErase>, 0, kRowPen>},
    {0, "penreverse", Changing<&PenModeCommand<kPenReverse>, 0, kRowPen>},
    {0, "forward", Changing<&Forward, 1, kRowPos, kRowAPos, kRowTurtleXCor, kRowTurtleYCor>},
    {0, "left", Changing<&Left, 1, kRowHeading, kRowFrame>},
    {0, "right", Changing<&Right, 1, kRowHeading, kRowFrame>},
    {0, "back", Changing<&Back, 1, kRowPos, kRowAPos, kRowTurtleXCor, kRowTurtleYCor>},
    {0, "settt", Proc<&SetTT, 2>},
    {0, "hideturtle", Proc<&HideTurtle, 0>},
    {0, "showturtle", Proc<&ShowTurtle, 0>},
    {0, "hideme", Proc<&HideTurtle, 0>},
    {0, "showme", Proc<&ShowTurtle, 0>},
    {0, "home", Changing<&Home, 0, kRowPos, kRowAPos, kRowTurtleXCor, kRowTurtleYCor, kRowHeading, kRowFrame>},
    {0, "towards", Proc<&Towards, 1>},
    {0, "dotcolor", Proc<&DotColor, 0>},
    {0, "polygon", Proc<&DrawCommand<2>, 1>},
    {0, "outline", Proc<&DrawCommand<17>, 1>},
    {0, "drawspline", Proc<&DrawCommand<18>, 1>},
    {0, "ellipse", Proc<&DrawCommand<10>, 1>},
    {0, "filledellipse", Proc<&DrawCommand<12>, 1>},
    {0, "dot", Proc<&DotCommand, 0>},
    {0, "circle", Proc<&Circle<false>, 1>},
    {0, "filledcircle", Proc<&Circle<true>, 1>},
    {0, "point", Proc<&Point, 1>},
    {0, "drawlist", Proc<&DrawListCommand, 1>},
    {0, "glide", Proc<&Glide, 2>},
    {0, "getimage", Proc<&GetImage, 1>},
    {0, "fill", Proc<&FillCommand, 0>},
    {0, "wrap", ChangingVarying<&RangeCommand<kRangeWrap, 1>, 0, kRowRange, kRowRangeStyle>},
    {0, "window", ChangingVarying<&RangeCommand<kRangeWindow, 2>, 0, kRowRange, kRowRangeStyle>},
    {0, "label", Proc<&Label<false>, 1>},
    {0, "label2", Proc<&Label<true>, 1>},
    {0, "textsize", Proc<&TextSize, 1>},
    {0, "stamp", Proc<&StampCommand, 0>},
    {0, "stamppicture", Proc<&StampPictureCommand, 1>},
    {0, "shapeimage", Proc<&ShapeImage, 0>},
    {0, "overlaplist", Proc<&OverlapList, 1>},
    {0, "overlap?", Proc<&IsOverlap, 1>},
    {0, "overlapped", Proc<&Overlapped, 0>},
    {0, "shaperectangle", Proc<&ShapeRectangle, 0>},
    {0, "inside?", Proc<&InsideTest<true>, 1>},
    {0, "outside?", Proc<&InsideTest<false>, 1>},
    {0, "tofront", Proc<&ToFront, 0>},
    {0, "toback", Proc<&ToBack, 0>},
};

// One property before it belongs to an object: get and set are plain function addresses, and the
// prototype's InitTable binds them to itself.
struct tTurtleProperty {
  uint8_t row;
  tBoundRoutine get;
  tBoundRoutine set;
  // The rows that setting this property alters, its own included. Heading adds the frame, and
  // shape adds the frame mode.
  std::vector<uint8_t> changes;
  uint8_t flags;
};

// In the class's order; pos, xCor and yCor are not saved (aPos is).
const std::vector<tTurtleProperty>& TurtleProperties() {
  // Built once, at the first call, and shared from then on. That works because a row holds no
  // object: when the class object is made again, its InitTable binds the same rows anew.
  static const std::vector<tTurtleProperty> rows = {
      {kRowHint, &Run<&GetHint>, &Run<&SetHint>, {kRowHint}, 0},
      {kRowHeading, &Run<&GetHeading>, &Run<&SetHeading>, {kRowHeading, kRowFrame}, 0},
      {kRowHomeState, &Run<&GetHomeState>, &Run<&SetHomeState>, {kRowHomeState}, 0},
      {kRowPos, &Run<&GetPos>, &Run<&SetPos>, {kRowPos, kRowAPos, kRowTurtleXCor, kRowTurtleYCor}, kDoNotSavePerm},
      {kRowAPos, &Run<&GetAPos>, &Run<&SetAPos>, {kRowPos, kRowAPos, kRowTurtleXCor, kRowTurtleYCor}, 0},
      {kRowTurtleXCor, &Run<&GetXCor>, &Run<&SetXCor>, {kRowPos, kRowAPos, kRowTurtleXCor, kRowTurtleYCor}, kDoNotSavePerm},
      {kRowTurtleYCor, &Run<&GetYCor>, &Run<&SetYCor>, {kRowPos, kRowAPos, kRowTurtleXCor, kRowTurtleYCor}, kDoNotSavePerm},
      {kRowShown, &Run<&GetShown>, &Run<&SetShown>, {kRowShown}, 0},
      {kRowFillColour, &Run<&GetFillColour>, &Run<&SetFillColour>, {kRowFillColour}, 0},
      {kRowFillPattern, &Run<&GetFillPattern>, &Run<&SetFillPattern>, {kRowFillPattern}, 0},
      {kRowPen, &Run<&GetPen>, &Run<&SetPen>, {kRowPen}, 0},
      {kRowPenColour, &Run<&GetPenColour>, &Run<&SetPenColour>, {kRowPenColour}, 0},
      {kRowPenWidth, &Run<&GetPenWidth>, &Run<&SetPenWidth>, {kRowPenWidth}, 0},
      {kRowPenPattern, &Run<&GetPenPattern>, &Run<&SetPenPattern>, {kRowPenPattern}, 0},
      {kRowFont, &Run<&GetFont>, &Run<&SetFont>, {kRowFont}, 0},
      {kRowFrameMode, &Run<&GetFrameMode>, &Run<&SetFrameMode>, {kRowFrameMode}, 0},
      {kRowRangeStyle, &Run<&GetRangeStyle>, &Run<&SetRangeStyle>, {kRowRangeStyle}, 0},
      {kRowRange, &Run<&GetRange>, &Run<&SetRange>, {kRowRange}, 0},
      {kRowShownRange, &Run<&GetShownRange>, &Run<&SetShownRange>, {kRowShownRange}, 0},
      {kRowFrame, &Run<&GetFrame>, &Run<&SetFrame>, {kRowFrame}, 0},
      {kRowFrameItem, &Run<&GetFrameItem>, &Run<&SetFrameItem>, {kRowFrameItem}, 0},
      {kRowTransparentClick, &Run<&GetTransparentClick>, &Run<&SetTransparentClick>,
       {kRowTransparentClick}, 0},
      {kRowShape, &Run<&GetShape>, &Run<&SetShape>, {kRowShape, kRowFrameMode}, 0},
      {kRowShapeScale, &Run<&GetShapeScale>, &Run<&SetShapeScale>, {kRowShapeScale}, 0},
      {kRowShapeColour, &Run<&GetShapeColour>, &Run<&SetShapeColour>, {kRowShapeColour}, 0},
      {kRowAnimation, &Run<&GetAnimation>, &Run<&SetAnimation>, {kRowAnimation}, 0},
      {kRowDelayScale, &Run<&GetDelayScale>, &Run<&SetDelayScale>, {kRowDelayScale}, 0},
      {kRowSensitive, &Run<&GetSensitive>, &Run<&SetSensitive>, {kRowSensitive}, 0},
  };
  return rows;
}

// --- the classes ---

class tTurtleObject : public tControlObject {
 public:
  void InitTable() override {
    // The base goes first, so that the values below are the ones that stay.
    // tTurtlePrototype::InitTable sets the same four fields to the same values; a change in one
    // place needs the other.
    tControlObject::InitTable();
    onPageOnly = true;
    paramsCode = TurtleVarCode();
    kindNumber = kTurtleKind;
    instanceClass = &NewOfClass<tTurtleObject>;
  }
  void ReadCreationParams() override {
    tLogoTurtleParams* params = tLogoTurtleParams::CreateForNew(shownAtCreation);
    // Keeps the new params alive until the variable table has them, and releases them if storing
    // them raises.
    tRefHolder hold(params);
    ownVarTable->Make(TurtleVarCode(), params, 0);
    // The first turtle made on a page with nobody told becomes its addressee.
    tmultiobject* page = place;
    while (page && !page->IsPage()) page = page->place;
    // The climb through place ends at nullptr when the turtle stands on no page. The cast then
    // gives nullptr too, so the one test below covers that case as well as a page of another
    // class.
    auto* logoPage = dynamic_cast<tlogopage*>(page);
    if (logoPage && AskListIsEmpty(logoPage->askList)) {
      AskList* one = NewAskList(1);
      (*one)[0] = this;
      // Stays nullptr when the class object is not found or carries no ask object; the page is
      // still given its addressee in that case.
      tLogoTab* calls = nullptr;
      if (tmultiobject* cls = AsMultiObject(TurtleClassObject()))
        if (auto* ask = dynamic_cast<tAskObject*>(cls->GetVarOrNil(BuiltinCodes().askobj)))
          calls = ask->table;
      SetPageTellState(logoPage, one, calls);
      // The one-item list was made here and is freed here, after the page's state has been set
      // with it.
      FreeAskList(one);
    }
  }
  const char* ClassName() const override { return "tTurtle"; }
};

class tTurtlePrototype : public tLogoFinalControlPrototype {
 public:
  void InitTable() override {
    tLogoFinalControlPrototype::InitTable();
    // A turtle is no window control: it has neither a size nor an enabled state of its own.
    for (uint8_t row : {kRowSize, kRowEnabled})
      if (ownVarTable->Lookup(PropertyRows()[row].mainCode)) RemoveProperty(row);
    // The two commands go together with the enabled property removed above; left in place, they
    // would act on a property the turtle does not have.
    RemoveRegisteredNames("enable");
    RemoveRegisteredNames("disable");
    onPageOnly = true;
    paramsCode = TurtleVarCode();
    kindNumber = kTurtleKind;
    instanceClass = &NewOfClass<tTurtleObject>;
    // The removals above must come before this loop, which adds the turtle's own rows, each with
    // its getter and setter bound to this prototype.
    for (const tTurtleProperty& p : TurtleProperties())
      AddRoutineProperty(p.changes, p.flags, p.row, MakeRoutine(p.get, this),
                         MakeRoutine(p.set, this));
    // startMove, startDrag, autoDrag and the rest every kind shares; the turtle's own after.
    RegisterControlRoutines(this, true);
    RegisterPrimTable(table, kTurtleCommands, this);
    DefineVar(BuiltinCodes().namePrefix, tLogoString::Create(GetDictWord("prefix", "turtle")));
    // Comes after the properties have been added, since it is given the variable table. The first
    // group of rows is about place, heading, visibility and range, the second about pen, fill,
    // font and shape.
    paramsToMove = tparamstomove::Create(
        ownVarTable, {kRowAPos, kRowHeading, kRowPos, kRowTurtleXCor, kRowTurtleYCor, kRowShown, kRowHomeState, kRowRangeStyle, kRowRange},
        {kRowPenColour, kRowPenWidth, kRowPenPattern, kRowFillColour, kRowFillPattern, kRowFont, kRowShape});
  }
  const char* ClassName() const override { return "tTurtlePrototype"; }
};

}  // namespace

void RegisterTurtleClass() {
  TurtleVarCode();
  // Built in: a project never saves the class, whose objects it makes again as turtles.
  MakeBuiltinClass<tTurtlePrototype>("turtle");
}

tlogoobject* TurtleClassObject() {
  // Looked up each time: a world reset makes the class objects again.
  auto* world = dynamic_cast<tcontainerobject*>(ObjectModel().mainObject);
  // The class is found by its name in the language dictionary, not by a fixed word. The answer is
  // nullptr when there is no world yet or the dictionary gives no code, so callers must test it,
  // as ReadCreationParams does.
  const tNameCode code = GetDictWordCode("class", "turtle");
  return world && code ? world->LookupChild(code) : nullptr;
}
