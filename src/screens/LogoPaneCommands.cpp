// The commands, reporters and properties of the classes "Page" and "Pane": the background pen,
// the background-drawing commands, the sprites' names and order, the mouse, coordinates and the
// page's voice menu. Each acts on the screen of the current object, found through its
// "@screen" variable (erInitPane, 86, when it has none).
#include <QRect>

#include "core/errors/Errors.h"
#include "core/names/NameCodes.h"
#include "core/support/LogoRandom.h"
#include "core/tables/InitLists.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "screens/LogoPane.h"
#include "screens/Screen.h"
#include "screens/ScreenPictureServices.h"
#include "world/prims/Colours.h"
#include "world/prims/QueryPrims.h"

// Callers dereference the result without testing it, so a failed lookup has to raise the given
// error and not come back as nil.
tLogoScreenParams* CurrentScreenParams(errorConst error) {
  return GetWhoParamsOf<tLogoScreenParams>(ScreenVarCode(), error);
}

namespace {

// The Windows pen styles of the pen patterns 0 to 6: inside-frame solid, dash, dot, dash-dot,
// dash-dot-dot, solid, none.
constexpr uint8_t kPatternStyles[7] = {6, 1, 2, 3, 4, 0, 5};

// The current object's screen for the scope of a command.
class tCurrentScreen {
 public:
  // The use is opened first and the screen pointer read from it, so params whose screen has
  // already ended raise erInitPane here. The commands can therefore use the screen without a null
  // test. When the raise happens, the finished use_ member is still destroyed and its use given
  // up.
  tCurrentScreen() : use_(CurrentScreenParams(erInitPane)), screen(use_.screen()) {
    if (!screen) RaiseCode(erInitPane);
  }

 private:
  // Must stay declared before the screen member: members are initialised in declaration order, and
  // the pointer is read out of this use.
  tScreenUse use_;

 public:
  tgrScreen* const screen;
};

// Cells are put on the front, so the names are walked from the last to the first to keep their
// order: for "a", "b" the cell of b is made first, then a goes before it. No names give an empty
// list object, not nil.
tLogoList* NameList(const std::vector<std::string>& names) {
  tLogoList* list = nullptr;
  for (size_t i = names.size(); i-- > 0;)
    list = tLogoList::CreateCell(tLogoString::Create(names[i]), list);
  return list ? list : new tLogoList();
}

// Gives the empty string when the sprite's owner is not a multi object.
std::string OwnerName(const tScreenSprite* s) {
  const tmultiobject* owner = AsMultiObject(s->owner);
  return owner ? owner->name : std::string();
}

// A Logo point [x y] of integers as the bitmap pixel it falls on.
tIntPoint LogoPixel(tgrScreen* screen, tlogoobject* point) {
  // Logo's y grows upwards and the bitmap's downwards, so x is added to the origin and y taken
  // from it. With the origin at 398, 249 the point [10 20] falls on pixel 408, 229. y is widened
  // to 64 bits before the minus sign because the lowest 32-bit value has no positive counterpart.
  const tIntPoint p = TwoItemPoint(point);
  return {ClampedAdd(p.x, screen->OriginX()), ClampedAdd(screen->OriginY(), -int64_t(p.y))};
}

// Nil counts as empty too. The drawing commands that test their input with it do nothing for such
// an input and raise no error.
bool IsEmptyInput(tlogoobject* v) { return !v || v->IsEmpty(); }

// --- properties: a getter pushes the value, a setter takes the top value and pushes nil ---

template <tlogoobject* (*Get)(tgrScreen*)>
void Getter(void*, int32_t count) {
  // The value is fetched before the stack is touched, so an error raised by Get leaves the inputs
  // in place. The inner block ends the use of the screen before the result is pushed.
  tLogoStack& stack = CurrentValueStack();
  tlogoobject* value;
  {
    tCurrentScreen current;
    value = Get(current.screen);
  }
  stack.DropN(count);
  stack.Push(value);
}

template <void (*Set)(tgrScreen*, tlogoobject*)>
void Setter(void*, int32_t count) {
  // The new value stays on the stack while Set works with it and is dropped only after Set has
  // returned. The count is tested first, since without an input Top would read a value that
  // belongs to someone else.
  tLogoStack& stack = CurrentValueStack();
  if (count < 1) RaiseCode(erNotEnoughInputs);
  {
    tCurrentScreen current;
    Set(current.screen, stack.Top());
  }
  stack.DropN(count);
  stack.Push(nullptr);
}

tlogoobject* GetBgColour(tgrScreen* s) { return ColourToLogo(s->BgColour()); }
void SetBgColour(tgrScreen* s, tlogoobject* v) {
  // Nil is a possible Logo value and has no object to ask for a colour, so it is refused before
  // the call. The other setters that call through v do the same.
  if (!v) RaiseCode(erExpectNumber);
  s->SetBgColour(v->AsColour());
}

tlogoobject* GetLineColour(tgrScreen* s) { return ColourToLogo(s->PenColour()); }
void SetLineColour(tgrScreen* s, tlogoobject* v) {
  if (!v) RaiseCode(erExpectNumber);
  s->SetPenColour(v->AsColour());
}

tlogoobject* GetLineWidth(tgrScreen* s) { return NewLogoInt(s->PenWidth()); }
void SetLineWidth(tgrScreen* s, tlogoobject* v) {
  if (!v) RaiseCode(erExpectNumber);
  // The word form takes a random width, with 1 and 20 handed over beside the setting's name. Other
  // values are read as an integer with 0 as the lower limit, so a negative width does not reach
  // the pen.
  s->SetPenWidth(v->IsAnyWord() ? RandomFromSetting("anypenwidth", 1, 20)
                                : v->AsIntegerInRange(0, INT32_MAX));
}

tlogoobject* GetLinePattern(tgrScreen* s) {
  // The reverse of the table lookup in SetLinePattern: pen style 5 is found at index 6 and
  // reported as 6, style 0 as 5. The styles in the table all differ, so the direction of the
  // search does not matter. A style that is not in the table is reported as 0.
  for (int32_t n = 6; n >= 0; --n)
    if (kPatternStyles[n] == s->PenStyle()) return NewLogoInt(n);
  return NewLogoInt(0);
}
void SetLinePattern(tgrScreen* s, tlogoobject* v) {
  if (!v) RaiseCode(erExpectNumber);
  // The random choice covers 0 to 5 and leaves out 6, the pattern without a line, which has to be
  // asked for by number. Both branches must stay within 0 to 6 because n indexes the seven styles
  // directly.
  const int32_t n = v->IsAnyWord() ? int32_t(LogoRandomBelow(6)) : v->AsIntegerInRange(0, 6);
  s->SetPenStyle(kPatternStyles[n]);
}

// The pair is handed over as the screen holds it, without turning y round. These are the offsets
// LogoPixel works with.
tlogoobject* GetOrigin(tgrScreen* s) { return MakePointList(s->OriginX(), s->OriginY()); }
void SetOrigin(tgrScreen* s, tlogoobject* v) {
  const tIntPoint p = TwoItemPoint(v);
  s->SetOrigin(p.x, p.y);
}

// The background picture: the image layer's work, given the params (it reaches the screen
// itself, only while it touches pixels).
void GetBgPicture(void*, int32_t count) {
  // Not made with the Getter template, because that would hold a use of the screen during the
  // whole call.
  tLogoStack& stack = CurrentValueStack();
  tlogoobject* value = ScreenPictureServices().BackgroundPicture(
      *CurrentScreenParams(erInitPane), CurrentThreadState().currentObject);
  stack.DropN(count);
  stack.Push(value);
}

void SetBgPicture(void*, int32_t count) {
  tLogoStack& stack = CurrentValueStack();
  if (count < 1) RaiseCode(erNotEnoughInputs);
  // The final false is what sets this setter apart from the loadbgpicture command, which makes the
  // same call with true.
  ScreenPictureServices().LoadPicture(*CurrentScreenParams(erInitPane), stack.Top(), false);
  stack.DropN(count);
  stack.Push(nullptr);
}

// The page's voice menu: its params are looked up the same way, with erInitPage (87).
tcontainerobject* CurrentPage() {
  // Called only for its error: an object without params raises erInitPage before the cast is
  // tried. The cast gives nil for a nil current object, so that case ends in the same error.
  CurrentScreenParams(erInitPage);
  auto* page = dynamic_cast<tcontainerobject*>(AsMultiObject(CurrentThreadState().currentObject));
  if (!page) RaiseCode(erInitPage);
  return page;
}

void GetVoiceMenu(void*, int32_t count) {
  tLogoStack& stack = CurrentValueStack();
  tcontainerobject* page = CurrentPage();
  // A page without a menu reports a fresh empty list, which is not stored in the page.
  tlogoobject* menu = page->voiceMenuValue ? page->voiceMenuValue : new tLogoList();
  stack.DropN(count);
  stack.Push(menu);
}

void SetVoiceMenu(void*, int32_t count) {
  tLogoStack& stack = CurrentValueStack();
  if (count < 1) RaiseCode(erNotEnoughInputs);
  CurrentPage()->SetVoiceMenu(stack.Top());
  stack.DropN(count);
  stack.Push(nullptr);
}

// --- commands and reporters ---

tlogoobject* ClearScreen(void*) {
  // The sprites are sent home with no use of the screen held, so only the shared link is carried
  // out of the block. The screen may end in the meantime; the second tCurrentScreen looks it up
  // again and raises erInitPane if it has. Clean comes last, so it also covers whatever the move
  // home leaves in the background.
  std::shared_ptr<tScreenLink> link;
  {
    tCurrentScreen current;
    link = current.screen->Link();
  }
  tgrScreen::HomeAllSprites(link);
  tCurrentScreen current;
  current.screen->Clean();
  return nullptr;
}

tlogoobject* CleanBgPicture(void*) {
  tCurrentScreen current;
  current.screen->Clean();
  return nullptr;
}

tlogoobject* DotColourAt(void*, tlogoobject* point) {
  tCurrentScreen current;
  const tIntPoint p = LogoPixel(current.screen, point);
  return ColourToLogo(current.screen->PixelColor(p.x, p.y));
}

tlogoobject* UpperLeft(void*) {
  tCurrentScreen current;
  // The bitmap's pixel 0, 0 as a Logo point, the reverse of LogoPixel: an origin of 398, 249 gives
  // [-398 249].
  return MakePointList(ClampedAdd(0, -int64_t(current.screen->OriginX())),
                       current.screen->OriginY());
}

tlogoobject* BgLine(void*, tlogoobject* rect) {
  tCurrentScreen current;
  // The corners are not put in order as they are for the shapes below, because a line runs from
  // its first point to its second. Ordering 0, 10 to 10, 0 would make it 0, 0 to 10, 10, the other
  // diagonal.
  if (!IsEmptyInput(rect)) current.screen->DrawLine(ListToRect(rect));
  return nullptr;
}

tlogoobject* BgDots(void*, tlogoobject* point, tlogoobject* count, tlogoobject* radius) {
  tCurrentScreen current;
  // An empty point returns before count and radius are looked at, so nil in those raises nothing
  // then. The screen is still required first.
  if (IsEmptyInput(point)) return nullptr;
  const tIntPoint p = ListToPoint(point);
  if (!count || !radius) RaiseCode(erExpectNumber);
  current.screen->DrawDots(p, count->AsInteger(), radius->AsInteger());
  return nullptr;
}

// One body for the outlined and filled rectangles and ellipses; the screen's method is a template
// argument, so each instance is a plain function the command table can hold.
template <void (tgrScreen::*Draw)(const tIntRect&)>
tlogoobject* BgShape(void*, tlogoobject* rect) {
  tCurrentScreen current;
  if (!IsEmptyInput(rect)) (current.screen->*Draw)(ListToNormalRect(rect));
  return nullptr;
}

tlogoobject* BgEllipseArc(void*, tlogoobject* rect, tlogoobject* points) {
  tCurrentScreen current;
  // Both lists are converted before anything is drawn, so an error in the second leaves the
  // background as it was. There is no early return for an empty input here.
  const tIntRect r = ListToNormalRect(rect);
  const tIntRect p = ListToNormalRect(points);
  current.screen->DrawArc(r, p);
  return nullptr;
}

tlogoobject* BgFill(void*, tlogoobject* point) {
  tCurrentScreen current;
  // The point goes to the screen as given, whereas dotcolourat converts its point to a pixel
  // first.
  const tIntPoint p = TwoItemPoint(point);
  current.screen->Fill(p.x, p.y);
  return nullptr;
}

tlogoobject* AllTurtles(void*) {
  tCurrentScreen current;
  std::vector<std::string> names;
  {
    // The sprite list stays locked only while names are copied out; the Logo list is built after
    // the lock is released. Turtles whose owner has no place are left out.
    tSpriteListLock sprites(current.screen->Sprites());
    for (const tScreenSprite* s : sprites.items) {
      const tmultiobject* owner = AsMultiObject(s->owner);
      if (s->kind == tScreenSprite::kTurtle && owner && owner->place) names.push_back(owner->name);
    }
  }
  return NameList(names);
}

tlogoobject* AllOfPage(void*, tlogoobject* className) {
  tmultiobject* current = AsMultiObject(CurrentThreadState().currentObject);
  if (!current) RaiseCode(erInitPane);
  // Only the check matters here, as the result is dropped: an object without a screen gets
  // erInitPane and no search is made.
  CurrentScreenParams(erInitPane);
  return AllOfClass(current, className);
}

tlogoobject* Reorder(void*, tlogoobject* order) {
  tCurrentScreen current;
  current.screen->ReorderSprites(order);
  return nullptr;
}

tlogoobject* MouseState(void*) {
  // The state is read in the GUI thread: no use of the screen is held meanwhile.
  return tgrScreen::MouseState(CurrentScreenParams(erInitPane)->Link());
}

tlogoobject* OverlappedPos(void*, tlogoobject* point) {
  tCurrentScreen current;
  const tIntPoint p = LogoPixel(current.screen, point);
  const QPoint pixel(p.x, p.y);
  std::vector<std::string> names;
  {
    // The bounds are tested first, and only then the shape itself, with the pixel counted from the
    // top left of the bounds: for bounds at 100, 50 the pixel 108, 57 is tested as 8, 7. A point
    // in an empty corner of a turtle's box can therefore miss it.
    tSpriteListLock sprites(current.screen->Sprites());
    for (tScreenSprite* s : sprites.items)
      if (s->kind == tScreenSprite::kTurtle && s->bounds.contains(pixel) &&
          s->HitShape(pixel - s->bounds.topLeft()))
        names.push_back(OwnerName(s));
  }
  return NameList(names);
}

tlogoobject* LoadBgPicture(void*, tlogoobject* picture) {
  ScreenPictureServices().LoadPicture(*CurrentScreenParams(erInitPane), picture, true);
  return nullptr;
}

tlogoobject* SaveBgPicture(void*, tlogoobject* name) {
  tLogoScreenParams& params = *CurrentScreenParams(erInitPane);
  ScreenPictureServices().SaveBackgroundPicture(params, name->AsText());
  return nullptr;
}

tlogoobject* PutPicture(void*, tlogoobject* picture, tlogoobject* options) {
  ScreenPictureServices().PutPicture(*CurrentScreenParams(erInitPane), picture, options);
  return nullptr;
}

tlogoobject* TakePicture(void*, tlogoobject* rectangle) {
  return ScreenPictureServices().TakePicture(*CurrentScreenParams(erInitPane), rectangle);
}

// Printing is not part of this program.
tlogoobject* PrintMe(void*) { RaiseCode(erNoPrint); }

// The parameters after the leading void pointer are the command's Logo inputs, so a function and
// its row have to be changed together.
const tPrimEntry kPaneCommands[] = {
    {0, "clearscreen", Fixed<&ClearScreen>},
    {0, "cleanbgpicture", Fixed<&CleanBgPicture>},
    {0, "dotcolourat", Fixed<&DotColourAt>},
    {0, "upperleft", Fixed<&UpperLeft>},
    {0, "bgline", Fixed<&BgLine>},
    {0, "bgdots", Fixed<&BgDots>},
    {0, "bgfilledrectangle", Fixed<&BgShape<&tgrScreen::FillRectangle>>},
    {0, "bgrectangle", Fixed<&BgShape<&tgrScreen::DrawRectangle>>},
    {0, "bgfilledellipse", Fixed<&BgShape<&tgrScreen::FillEllipse>>},
    {0, "bgellipse", Fixed<&BgShape<&tgrScreen::DrawEllipse>>},
    {0, "bgellipsearc", Fixed<&BgEllipseArc>},
    {0, "bgfill", Fixed<&BgFill>},
    {0, "allturtles", Fixed<&AllTurtles>},
    {0, "allof_page", Fixed<&AllOfPage>},
    {0, "reorder", Fixed<&Reorder>},
    {0, "mousestate", Fixed<&MouseState>},
    {0, "overlappedpos", Fixed<&OverlappedPos>},
    {0, "loadbgpicture", Fixed<&LoadBgPicture>},
    {0, "savebgpicture", Fixed<&SaveBgPicture>},
    {0, "putpicture", Fixed<&PutPicture>},
    {0, "takepicture", Fixed<&TakePicture>},
};

const tPrimEntry kPageCommands[] = {
    {0, "printme", Fixed<&PrintMe>},
};

// The properties: row, getter and setter.
const tmultiobject::tRoutineProperty kPaneProperties[] = {
    {kRowBgColour, &Getter<&GetBgColour>, &Setter<&SetBgColour>},
    {kRowBgLineColour, &Getter<&GetLineColour>, &Setter<&SetLineColour>},
    {kRowBgLineWidth, &Getter<&GetLineWidth>, &Setter<&SetLineWidth>},
    {kRowBgLinePattern, &Getter<&GetLinePattern>, &Setter<&SetLinePattern>},
    {kRowOrigin, &Getter<&GetOrigin>, &Setter<&SetOrigin>},
    {kRowBgPicture, &GetBgPicture, &SetBgPicture},
};

}  // namespace

// The class object is both the owner of the table filled here and the object handed over with the
// entries. Page and pane classes share this call, so what only a page may do belongs in
// RegisterPageCommands.
void RegisterPaneCommands(tmultiobject* cls) {
  tlogoobject* const object = cls;
  cls->AddRoutineProperties(kPaneProperties);
  RegisterPrimTable(cls->table, kPaneCommands, object);
  RegisterPaneToolCommands(cls);
  // toscreen, toobject, mousepos, setmousepos: through the window layer's coordinates.
  RegisterWindowCoordinatePrimitives(cls->table, object);
}

void RegisterPageCommands(tmultiobject* cls) {
  tlogoobject* const object = cls;
  // The voice menu is a single property, so its getter and setter are wrapped as routines here and
  // do not go through the shared property table.
  cls->AddRoutineProperty({kRowVoiceMenu}, 0, kRowVoiceMenu, MakeRoutine(&GetVoiceMenu, object),
                          MakeRoutine(&SetVoiceMenu, object));
  RegisterPrimTable(cls->table, kPageCommands, object);
}
