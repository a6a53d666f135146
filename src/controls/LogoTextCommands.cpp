// The Logo side of text boxes: the creation of "TextBox" objects, the class object with the
// property commands, the stream that printing into a box writes to, and the registration.
// Everything runs on the calling process; the control is reached through the GUI call queue
// with plain values only.
#include <climits>
#include <cstring>

#include "controls/ControlCommands.h"
#include "controls/LogoText.h"
#include "controls/RichText.h"
#include "controls/TextAttributes.h"
#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/services/ImageServices.h"
#include "core/streams/Streams.h"
#include "core/support/GuiCall.h"
#include "core/tables/Descriptors.h"
#include "core/tables/InitLists.h"
#include "core/tables/ObjectCommands.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "platform/CodePage.h"
#include "world/prims/Colours.h"

namespace {



// The parameter object of the current object's box; erInitText (80) without one.
tLogoTextParams* CurrentBox() {
  // The lookup runs on the calling process, so a missing box raises its error here, before
  // anything is queued for the GUI thread.
  return GetWhoParamsWithControl<tLogoTextParams>(TextBoxVarCode(), erInitText);
}

// f(box) on the GUI thread.
template <class F>
void InBox(tLogoTextParams* params, F&& f) {
  // The lambda captures by reference and callers read their results right after, so this relies on
  // the call returning only once f has run. If the parameter object has lost its control, f is
  // skipped without an error and the caller's variables keep their starting values.
  CallInGuiThread([&] {
    if (tlogotext* box = params->Box()) f(box);
  });
}
template <class F>
void InBox(F&& f) {
  // CurrentBox is evaluated before the GUI call is made, so erInitText is raised in the Logo
  // process and not inside the GUI thread.
  InBox(CurrentBox(), std::forward<F>(f));
}

// Carries one plain value back from the GUI thread. T must be default constructible: when the
// control is gone the answer is T{}, such as an empty string or false.
template <class T, class F>
T ReadBox(F&& f) {
  T value{};
  InBox([&](tlogotext* box) { value = f(box); });
  return value;
}

tlogoobject* Text(const QString& text) { return tLogoString::Create(FromUnicode(text)); }
// A null value counts as empty text. The result is a QString, so no Logo value has to cross to the
// GUI thread.
QString InputText(tlogoobject* v, bool withBrackets) {
  return ToUnicode(v ? v->DisplayText(withBrackets) : std::string());
}

// --- the properties ---

void GetValue(void*, int32_t count) {
  // Handles the stack itself instead of using WithBoundInputs, because the input is optional: zero
  // or one is accepted.
  tLogoStack& stack = CurrentValueStack();
  if (count > stack.count) RaiseCode(erNotEnoughInputs);
  if (count > 1) RaiseCode(erTooManyInputs);
  // The input is only peeked at here and stays on the stack until the text has been read; DropN
  // then removes it before the result is pushed. With no input, or a null one, lines is false and
  // the text has CR LF only between paragraphs; with a true input each layout line is followed by
  // CR LF.
  const bool lines = count == 1 && stack.Peek(0) && stack.Peek(0)->AsBool();
  const QString text = ReadBox<QString>([&](tlogotext* b) { return b->ValueText(lines); });
  stack.DropN(count);
  stack.Push(Text(text));
}

void SetValue(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    // Converted before the GUI call, so the lambda touches only the QString. Brackets are asked
    // for here, while SetSelectedText asks for the text without them.
    const QString text = InputText(v, true);
    InBox([&](tlogotext* b) { b->SetValueText(text); });
    return nullptr;
  });
}

void GetRichText(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    // The GUI thread hands back plain bytes; the Logo string is created here, on the calling
    // process.
    return tLogoString::Create(ReadBox<std::string>([](tlogotext* b) { return b->RichText(); }));
  });
}

void SetRichText(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    const std::string bytes = v ? v->DisplayText(false) : std::string();
    // The bytes decide the path: anything that does not look like RTF goes through SetValueText,
    // the same call the value property uses. RTF is parsed completely before the box is touched.
    if (!LooksLikeRtf(bytes)) {
      // Plain text loads as it stands.
      const QString text = ToUnicode(bytes);
      InBox([&](tlogotext* b) { b->SetValueText(text); });
      return nullptr;
    }
    tRichDocument rich;
    std::string error;
    // A broken rich text changes nothing.
    if (!ReadRtf(bytes, rich, error)) RaiseValue(erBadStructure, v);
    InBox([&](tlogotext* b) { b->SetRichText(rich); });
    return nullptr;
  });
}

// Reads the attributes at the text cursor. GetFont turns them into a list, and SetFont uses them
// as the starting record that the given list is parsed into.
tmytextattributes SelectionAttributes() {
  return ReadBox<tmytextattributes>([](tlogotext* b) { return ReadTextAttributes(b->textCursor()); });
}

void GetFont(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    return FontListFromAttributes(SelectionAttributes());
  });
}

// The list is read here over the selection's attributes; a bad one applies nothing.
template <bool kWhole>
void SetFont(void*, int32_t count) {
  // One body serves two commands: the font property passes false for kWhole and setWholeFont
  // passes true, which goes on to ApplyTextAttributes. The starting record comes from the
  // selection in both cases. The box is looked up before parsing, and the same params is used to
  // apply the result.
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    tLogoTextParams* params = CurrentBox();
    tmytextattributes record = SelectionAttributes();
    ParseFontList(v, record);
    InBox(params, [&](tlogotext* b) { ApplyTextAttributes(*b, record, kWhole); });
    return nullptr;
  });
}

// This pair works on the colour of the selected text; the background pair below works on the
// colour of the box itself.
void GetColour(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    return ColourToLogo(QColorToColour(ReadBox<QColor>([](tlogotext* b) { return b->SelectionColour(); })));
  });
}

void SetColour(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    // Null has to be refused before AsColour is called through the pointer.
    if (!v) RaiseCode(erExpectWord);
    // A system colour is resolved to an actual colour before the conversion, so the box receives a
    // plain QColor.
    const QColor c = ColourToQColor(ResolveSystemColour(v->AsColour()));
    InBox([&](tlogotext* b) { b->SetSelectionColour(c); });
    return nullptr;
  });
}

void GetBgColour(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    return ColourToLogo(QColorToColour(ReadBox<QColor>([](tlogotext* b) { return b->Colour(); })));
  });
}

void SetBgColour(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    if (!v) RaiseCode(erExpectWord);
    const QColor c = ColourToQColor(ResolveSystemColour(v->AsColour()));
    InBox([&](tlogotext* b) { b->SetColour(c); });
    return nullptr;
  });
}

// The accessor is a template argument, so each flag gets its own function with the plain signature
// that the property table stores.
template <bool (*Read)(tlogotext*)>
void GetFlag(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    return NewLogoBool(ReadBox<bool>(Read));
  });
}

// The input is turned into a bool on the calling side, so a value that cannot be converted raises
// there and the box is not reached.
template <void (*Set)(tlogotext*, bool)>
void SetFlag(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    if (!v) RaiseCode(erExpectWord);
    const bool value = v->AsBool();
    InBox([&](tlogotext* b) { Set(b, value); });
    return nullptr;
  });
}

// These small functions give methods and public fields one common shape for GetFlag and SetFlag.
// stayEditing and growOnTyping are bare fields, so setting them changes nothing on screen by
// itself; the others go through setters.
bool EditingOf(tlogotext* b) { return b->Editing(); }
void SetEditingOf(tlogotext* b, bool v) { b->SetEditing(v); }
bool TransparentOf(tlogotext* b) { return b->Transparent(); }
void SetTransparentOf(tlogotext* b, bool v) { b->SetTransparent(v); }
bool StayOf(tlogotext* b) { return b->stayEditing; }
void SetStayOf(tlogotext* b, bool v) { b->stayEditing = v; }
bool GrowOf(tlogotext* b) { return b->growOnTyping; }
void SetGrowOf(tlogotext* b, bool v) { b->growOnTyping = v; }
bool OneLineOf(tlogotext* b) { return b->OneLine(); }
void SetOneLineOf(tlogotext* b, bool v) { b->SetOneLine(v); }
bool ToolbarOf(tlogotext* b) { return b->FontBarShown(); }
void SetToolbarOf(tlogotext* b, bool v) { b->SetFontBarShown(v); }

void GetSelection(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    // Both numbers are read in a single GUI call, so typing cannot move the selection between
    // them. They stay 0 and 0 if the control is gone.
    int32_t start = 0, length = 0;
    InBox([&](tlogotext* b) {
      start = b->SelStart();
      length = b->SelLength();
    });
    return MakePointList(start, length);
  });
}

void SetSelection(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    if (!v) RaiseCode(erExpectList);
    // The shape is checked first because the lines below follow first and rest->first without
    // testing them.
    CheckTwoItemList(v);
    tLogoList* list = tLogoList::Cast(v);
    const int32_t start = list->first->AsInteger();
    const int32_t length = list->rest->first->AsInteger();
    // Start is set before length, in one GUI call. Positions count a hard break as two: in "ab",
    // break, "cd" the letter c is at 4, though the document has it at 3.
    InBox([&](tlogotext* b) {
      b->SetSelStart(start);
      b->SetSelLength(length);
    });
    return nullptr;
  });
}

void GetSelectedText(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    return Text(ReadBox<QString>([](tlogotext* b) { return b->SelectedText(); }));
  });
}

void SetSelectedText(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* v) -> tlogoobject* {
    const QString text = InputText(v, false);
    InBox([&](tlogotext* b) { b->SetSelectedText(text); });
    return nullptr;
  });
}

const std::vector<tControlProperty>& TextProperties() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid.
  static const std::vector<tControlProperty> rows = {
      {kRowValue, &GetValue, &SetValue, {kRowValue, kRowRichText}},
      {kRowRichText, &GetRichText, &SetRichText, {kRowRichText, kRowValue}},
      {kRowFontText, &GetFont, &SetFont<false>, {kRowFontText, kRowRichText}},
      {kRowColour, &GetColour, &SetColour, {kRowColour, kRowRichText}},
      {kRowBgColourText, &GetBgColour, &SetBgColour, {kRowBgColourText}},
      {kRowEditing, &GetFlag<&EditingOf>, &SetFlag<&SetEditingOf>, {kRowEditing, kRowShown}},
      {kRowTransparent, &GetFlag<&TransparentOf>, &SetFlag<&SetTransparentOf>, {kRowTransparent}},
      {kRowStayEditing, &GetFlag<&StayOf>, &SetFlag<&SetStayOf>, {kRowStayEditing}},
      {kRowSelection, &GetSelection, &SetSelection, {kRowSelection}},
      {kRowSelectedText, &GetSelectedText, &SetSelectedText, {kRowSelectedText, kRowValue}},
      {kRowShowToolbar, &GetFlag<&ToolbarOf>, &SetFlag<&SetToolbarOf>, {kRowShowToolbar}},
      {kRowGrowWithValue, &GetFlag<&GrowOf>, &SetFlag<&SetGrowOf>, {kRowGrowWithValue}},
      {kRowOneLine, &GetFlag<&OneLineOf>, &SetFlag<&SetOneLineOf>, {kRowOneLine}},
  };
  return rows;
}

// --- the commands ---

void PrintMe(void*, int32_t count) {
  // The raise ends the lambda, which therefore has no return statement and needs its result type
  // spelled out.
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* { RaiseCode(erNoPrint); });
}

void StampText(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    // The result of Stamp is dropped: for a box without a page nothing is stamped and no error is
    // raised.
    InBox([](tlogotext* b) { b->Stamp(); });
    return nullptr;
  });
}

void PictureText(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    tPicturePixels pixels;
    InBox([&](tlogotext* b) {
      // While the box is being edited, the graphic is given a fresh picture too, so it agrees with
      // the one returned here.
      if (b->Editing()) b->Render();
      // The copy below counts four bytes for each pixel, which holds only in a 32-bit format,
      // hence the conversion.
      const QImage picture = b->RenderToPicture().convertToFormat(QImage::Format_ARGB32);
      pixels.width = picture.width();
      pixels.height = picture.height();
      pixels.pixels.resize(size_t(pixels.width) * size_t(pixels.height));
      // Copied row by row, the target offset counted in pixels and the length in bytes: for a
      // picture 10 wide, row 2 starts at pixel 20 and takes 40 bytes.
      for (int y = 0; y < pixels.height; ++y)
        std::memcpy(pixels.pixels.data() + size_t(y) * size_t(pixels.width),
                    picture.constScanLine(y), size_t(pixels.width) * 4);
    });
    // Also reached when the control is gone, since the lambda was then skipped and the vector is
    // still empty.
    if (pixels.pixels.empty()) {
      // A box of no size: one clear pixel.
      pixels.width = pixels.height = 1;
      pixels.pixels.assign(1, 0u);
    }
    // The image value is made here, under the interpreter lock; a transparent box's picture
    // is masked where no letter is.
    tlogoobject* image = ImageServices().ImageFromPixels(pixels);
    if (!image) RaiseCode(erDoNotKnowHowTo);
    return image;
  });
}

const tPrimEntry kCommands[] = {
    {0, "printme_text", Bound<&PrintMe, 0>},
    {0, "stamp_text", Bound<&StampText, 0>},
    {0, "picture_text", Bound<&PictureText, 0>},
    {0, "setWholeFont", Bound<&SetFont<true>, 1>},
};

// Tells a flag that was not given from one given as false: for kRowGrowWithValue, absent gives
// true while an explicit false gives false.
bool FlagOr(uint8_t row, bool absent) {
  tRefHolder v(TakeRowValue(row));
  return v.get() ? v.get()->AsBool() : absent;
}

// The stream printing into a box writes to: every write appends to the box's text.
class tboxstream final : public TStream {
 public:
  // The reference keeps the Logo object in memory as long as the stream exists, and the destructor
  // gives it back. It does not keep the text box itself, so Write looks that up again.
  explicit tboxstream(tmultiobject* object) : object_(object) { tlogoobject::AddRef(object); }
  ~tboxstream() override { tlogoobject::Release(object_); }
  // The stream is write-only: reading yields no bytes and the position is always 0.
  int32_t Read(void*, int32_t) override { return 0; }
  int64_t Seek(int64_t, int) override { return 0; }
  int32_t Write(const void* buffer, int32_t count) override {
    if (count <= 0) return 0;
    // Looked up on each write because the object may have been erased or lost its control since
    // the stream was made. The answer is then 0 bytes written, not an error.
    tLogoTextParams* box = TextBoxOf(object_);
    if (!box) return 0;
    AppendToTextBox(box, std::string(static_cast<const char*>(buffer), size_t(count)));
    return count;
  }

 private:
  tmultiobject* object_;
};

}  // namespace

tLogoTextParams* TextBoxOf(tlogoobject* value) {
  // A null value or an object of another class gives null from the cast. Erased objects and those
  // whose parameter object has no control are refused as well, so callers need only one test.
  auto* object = dynamic_cast<ttext*>(value);
  if (!object || !object->Alive()) return nullptr;
  auto* params = dynamic_cast<tLogoTextParams*>(object->OwnParams());
  return params && params->Control() ? params : nullptr;
}

void AppendToTextBox(tLogoTextParams* params, const std::string& bytes) {
  const QString more = ToUnicode(bytes);
  // Reading the old text and setting the new one happen in the same GUI call, so nothing typed can
  // fall between them and be lost. The whole text is set anew for every append, so the work grows
  // with its length.
  InBox(params, [&](tlogotext* b) { b->SetValueText(b->ValueText(false) + more); });
}

std::unique_ptr<TStream> TextBoxStreamOf(tmultiobject* object) {
  // Tested here so that the caller learns at once that the object is not a text box; tboxstream
  // tests again at each write.
  if (!TextBoxOf(object)) return nullptr;
  return std::make_unique<tboxstream>(object);
}

// ============================================================================================
// The Logo object and the class.

void ttext::InitTable() {
  // The base goes first, so that the assignments after it are the ones that last.
  tControlObject::InitTable();
  paramsCode = TextBoxVarCode();
  onPageOnly = true;
}

void ttext::ReadCreationParams() {
  // The struct's own defaults, such as 100 by 100, are what InitialPosition and InitialSize start
  // from.
  tTextCreation c;
  c.parent = place ? place->ChildDestinationControl() : nullptr;
  InitialPosition(c.x, c.y);
  InitialSize(c.width, c.height);
  TakeEventHandler(this, BuiltinCodes().onChange, "onChange");
  // These three are needed by the constructor of the control, so they are taken before it is made.
  // Without values the box has several lines, grows on typing and starts in display mode.
  c.oneLine = FlagOr(kRowOneLine, false);
  c.growOnTyping = FlagOr(kRowGrowWithValue, true);
  c.editing = FlagOr(kRowEditing, false);
  // Rich text given wins over a value given.
  if (tRefHolder rich(TakeRowFromInitList(kRowRichText, false)); rich.get())
    tRefHolder dropped(TakeRowValue(kRowValue));
  auto* params = new tLogoTextParams(this, shownAtCreation, c);
  // Holds the new object until Make has stored it under the code by which CurrentBox finds it.
  tRefHolder hold(params);
  ownVarTable->Make(TextBoxVarCode(), params, 0);
}

void tTextPrototype::InitTable() {
  tLogoFinalControlPrototype::InitTable();
  instanceClass = &NewOfClass<ttext>;
  paramsCode = TextBoxVarCode();
  onPageOnly = true;
  AddControlProperties(this, TextProperties());
  // value takes an input in parentheses: the lines of the layout.
  acodes setCodes, getCodes;
  // All codes that read the value property get the optional input. Lookup finds only what is
  // already in the table, so this stands after AddControlProperties. A code that names no
  // procedure is skipped by the cast. GetValue checks the number of inputs itself.
  GetPropertyRowCodes(kRowValue, setCodes, getCodes);
  getCodes.push_back(PropertyRows()[kRowValue].mainCode);
  for (tNameCode code : getCodes)
    if (auto* getter = dynamic_cast<tProcDesc*>(table->Lookup(code))) getter->varpar = 1;
  RegisterControlRoutines(this, false);
  RegisterPrimTable(table, kCommands, this);
  DefineVar(BuiltinCodes().namePrefix, tLogoString::Create(GetDictWord("prefix", "textbox")));
  paramsToMove = tparamstomove::Create(
      ownVarTable,
      {kRowShown, kRowAPos, kRowPos, kRowSize, kRowWidth, kRowHeight, kRowEditing,
       kRowGrowWithValue, kRowOneLine},
      {kRowHint, kRowRichText, kRowFontText, kRowColour, kRowValue});
}

void RegisterTextBoxClass() {
  // The variable's code is asked for before the class is made, because InitTable of the class uses
  // it.
  TextBoxVarCode();
  MakeBuiltinClass<tTextPrototype>("textbox");
}
