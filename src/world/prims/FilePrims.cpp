// The world's files, text streams, printing and the clipboard pseudo-file.
#include "world/prims/FilePrims.h"

#include <cstring>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/services/ClipboardService.h"
#include "core/streams/BlockStream.h"
#include "core/streams/Streams.h"
#include "core/tables/Descriptors.h"
#include "core/tables/NameTables.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "world/objects/MultiObj.h"
#include "world/prims/Environment.h"
#include "world/prims/MainObj.h"
#include "world/prims/PrimInputs.h"
#include "world/project/Lgf.h"
#include "world/services/ControlServices.h"


namespace {

// The block memory stream of the text collected for the clipboard, or of the text being read.
std::unique_ptr<TMultiMemoryStream> MemoryStreamWith(const std::string& text) {
  // The write below moves the stream position, so filled text is rewound to 0 before it is handed
  // out. Without the Seek the first Read would start behind the text and find nothing. Empty text
  // is never written and needs no rewind.
  auto stream = std::make_unique<TMultiMemoryStream>(int64_t(text.size()));
  if (!text.empty()) {
    // Tested before Write, where the size is narrowed to int32_t.
    if (text.size() > size_t(TMultiMemoryStream::kMaxSize))
      throw EStreamError("Stream write error");
    stream->Write(text.data(), int32_t(text.size()));
    stream->Seek(0, kSeekBegin);
  }
  return stream;
}

// The pointer must have been a tlogoobject pointer before it became void, since static_cast gives
// back only the type that went in. The dynamic_cast then checks the real class, so a null or
// another object ends in erUnexpected instead of a wrong access.
tMainLogoObject* World(void* w) {
  auto* world = dynamic_cast<tMainLogoObject*>(static_cast<tlogoobject*>(w));
  if (!world) RaiseCode(erUnexpected);
  return world;
}

// Printing also serves a table of another object than the world: it then has no stream.
tMainLogoObject* Printer(void* w) {
  // A null answer is meant to be passed on: WriteOutput takes it as "no output stream" and prints
  // through the commander.
  return dynamic_cast<tMainLogoObject*>(static_cast<tlogoobject*>(w));
}

// An unchecked cast. It holds because the two stream fields receive nothing but tWorldStream
// values here, through SetStream. Callers test the field for null first.
tWorldStream* Held(tlogoobject* field) { return static_cast<tWorldStream*>(field); }

// The new reference is taken before the old one is dropped, so setting the stream that is already
// held does not free it. The field already shows the new stream when the release runs a
// destructor.
void SetStream(tlogoobject*& field, tWorldStream* stream) {
  tlogoobject* old = field;
  field = tlogoobject::AddRef(stream);
  tlogoobject::Release(old);
}

// The text of a "name" input; [] answers true in isEmptyList.
std::string NameText(tlogoobject* v, bool* isEmptyList = nullptr) {
  // A null input raises erExpectWord. Only a list can set isEmptyList to true; an empty word gives
  // false and is treated as a name.
  if (!v) RaiseValue(erExpectWord, nullptr);
  if (v->IsList()) {
    if (isEmptyList) *isEmptyList = v->IsEmpty();
    return v->DisplayText(false);
  }
  if (isEmptyList) *isEmptyList = false;
  return v->AsText();
}

// With brackets a list shows its outer brackets, which is the difference between show and print. A
// null value becomes empty text.
std::string Display(tlogoobject* v, bool brackets) {
  return v ? v->DisplayText(brackets) : std::string();
}

// The count inputs of a variable-input routine, deepest first; they leave the stack in every
// case, also when the routine fails.
template <class F>
void WithInputs(tLogoStack& stack, int32_t count, F&& use) {
  if (count < 0) count = 0;
  try {
    // Peek counts from the top of the stack. With 3 inputs the calls are Peek(2), Peek(1),
    // Peek(0), so use sees the inputs in the order they were given, with i as 0, 1, 2. The values
    // stay on the stack until the loop is done, so use must not keep their pointers.
    for (int32_t i = 0; i < count; ++i) use(stack.Peek(count - 1 - i), i);
  } catch (...) {
    stack.DropN(count);
    throw;
  }
  stack.DropN(count);
}

// --- printing ---

tlogoobject* LogoPrint(void* w, tLogoStack& stack, int32_t count) {
  // The line is complete and the inputs are off the stack before WriteOutput runs, so a failing
  // write leaves no inputs behind. The word a and the list [b c] give "a b c" and a line break; no
  // inputs give the line break alone.
  std::string line;
  WithInputs(stack, count, [&](tlogoobject* v, int32_t i) {
    if (i) line += ' ';
    line += Display(v, false);
  });
  WriteOutput(Printer(w), line + "\r\n");
  return nullptr;
}

// Works as LogoPrint does, but lists keep their brackets: a and [b c] give "a [b c]".
tlogoobject* LogoShow(void* w, tLogoStack& stack, int32_t count) {
  std::string line;
  WithInputs(stack, count, [&](tlogoobject* v, int32_t i) {
    if (i) line += ' ';
    line += Display(v, true);
  });
  WriteOutput(Printer(w), line + "\r\n");
  return nullptr;
}

// Joins the inputs with no blank between them and no line break at the end. Empty text is not
// written at all.
tlogoobject* LogoType(void* w, tLogoStack& stack, int32_t count) {
  std::string text;
  WithInputs(stack, count, [&](tlogoobject* v, int32_t) { text += Display(v, false); });
  if (!text.empty()) WriteOutput(Printer(w), text);
  return nullptr;
}

// Each input ends its own line instead of sharing one, and a list is spread over lines by
// ListToLines.
tlogoobject* LogoPrintLine(void* w, tLogoStack& stack, int32_t count) {
  std::string text;
  WithInputs(stack, count, [&](tlogoobject* v, int32_t) {
    if (tLogoList* list = tLogoList::Cast(v))
      text += ListToLines(list);
    else
      text += Display(v, false) + "\r\n";
  });
  if (!text.empty()) WriteOutput(Printer(w), text);
  return nullptr;
}

// --- the output and input streams ---

tlogoobject* LogoPrintTo(void* w, tlogoobject* name) {
  tMainLogoObject* world = World(w);
  bool none = false;
  const std::string text = NameText(name, &none);
  // Closing comes before the new name is judged. Text already collected for the clipboard is
  // therefore delivered even if the name is then refused, and printing falls back to the
  // commander.
  CloseOutput(world);
  if (none) return nullptr;
  if (!IsClipboardName(text)) RaiseNoSave();
  // Printed text only gathers in this memory stream; it reaches the clipboard when CloseOutput
  // runs.
  SetStream(world->outputStream,
            new tWorldStream(std::make_unique<TMultiMemoryStream>(), tWorldStream::kClipboardText));
  return nullptr;
}

tlogoobject* LogoPrintToTextBox(void* w, tlogoobject* name) {
  tMainLogoObject* world = World(w);
  bool none = false;
  NameText(name, &none);
  if (none) {
    CloseOutput(world);
    return nullptr;
  }
  // The search for the box starts at the object the thread is running on, and at the world when
  // there is none.
  tmultiobject* from = AsMultiObject(CurrentThreadState().currentObject);
  if (!from) from = world;
  tmultiobject* box = from->FindObject(name->NameCode());
  std::unique_ptr<TStream> stream = ControlServices().TextBoxStream(box);
  // Raised before CloseOutput, so a wrong box name leaves the present output stream in use.
  // LogoPrintTo differs here, as it closes first.
  if (!stream) RaiseValue(erNoTextboxName, name);
  auto* held = new tWorldStream(std::move(stream), tWorldStream::kTextBox);
  // A reference of our own keeps the new stream alive while CloseOutput runs, which can throw when
  // it fills the clipboard. SetStream then adds the field's reference, and the one taken here is
  // released on both ways out.
  tlogoobject::AddRef(held);
  try {
    CloseOutput(world);
  } catch (...) {
    tlogoobject::Release(held);
    throw;
  }
  SetStream(world->outputStream, held);
  tlogoobject::Release(held);
  return nullptr;
}

tlogoobject* LogoReadFrom(void* w, tlogoobject* name) {
  tMainLogoObject* world = World(w);
  bool none = false;
  const std::string text = NameText(name, &none);
  // The old input is closed for every name. A name other than the clipboard's raises nothing; the
  // world is simply left without an input stream.
  CloseInput(world);
  if (none || !IsClipboardName(text)) return nullptr;
  // The clipboard text is copied once here, so later changes to the clipboard do not show up in
  // what is read.
  SetStream(world->inputStream,
            new tWorldStream(MemoryStreamWith(ClipboardService().GetText()), tWorldStream::kInput));
  return nullptr;
}

// A blank line and the end of the input both give an empty line here, so a program needs eof? to
// tell them apart. The same holds for readword.
tlogoobject* LogoReadList(void* w) { return tLogoList::CreateFromText(ReadLine(World(w)), false); }

tlogoobject* LogoReadWord(void* w) { return NewLogoString(ReadLine(World(w))); }

tlogoobject* LogoEof(void* w) {
  tMainLogoObject* world = World(w);
  // Without an input stream the answer is false, although ReadLine then gives empty text on each
  // call.
  if (!world->inputStream) return NewLogoBool(false);
  TStream& s = Held(world->inputStream)->Stream();
  return NewLogoBool(s.Position() >= s.Size());
}

// --- the sandboxed file system ---

tlogoobject* LogoFalse1(void*, tlogoobject* name) {
  // NameText is called only for its check: a null name still raises erExpectWord.
  NameText(name);
  return NewLogoBool(false);
}

// Serves the erase and create primitives, including those whose names end in "?". These raise the
// error too and do not answer false.
tlogoobject* LogoRefuse1(void*, tlogoobject*) { RaiseNoSave(); }
tlogoobject* LogoRefuse2(void*, tlogoobject*, tlogoobject*) { RaiseNoSave(); }

tlogoobject* LogoFileList(void*, tLogoStack& stack, int32_t count) {
  // The empty callback is enough, because WithInputs takes the inputs off the stack by itself.
  WithInputs(stack, count, [](tlogoobject*, int32_t) {});
  return new tLogoList();
}

tlogoobject* LogoFolderList(void*, tlogoobject* name) {
  NameText(name);
  return new tLogoList();
}

// --- texts through the clipboard ---

// The text savetext and appendtext write: a list one line per item, else the display form.
std::string TextOfValue(tlogoobject* v) {
  if (!v) RaiseValue(erExpectWord, nullptr);
  if (tLogoList* list = tLogoList::Cast(v)) return ListToLines(list);
  return v->DisplayText(false);
}

void WriteClipboardText(tlogoobject* name, tlogoobject* value, bool append) {
  // The value is turned into text before the name is looked at, so a null value is reported ahead
  // of a refused name.
  const std::string text = TextOfValue(value);
  if (!IsClipboardName(NameText(name))) RaiseNoSave();
  tClipboardService& clipboard = ClipboardService();
  // Appending reads the clipboard and writes everything back as one text. No line break is put in
  // between: "ab" and then the word cd give "abcd".
  clipboard.SetText(append ? clipboard.GetText() + text : text);
}

tlogoobject* LogoSaveText(void*, tlogoobject* name, tlogoobject* value) {
  WriteClipboardText(name, value, false);
  return nullptr;
}

tlogoobject* LogoAppendText(void*, tlogoobject* name, tlogoobject* value) {
  WriteClipboardText(name, value, true);
  return nullptr;
}

// The stack holds the new strings until the list is built from the top lines.size() values. If
// anything fails halfway, DropTo removes what was pushed, so the caller finds the stack at its
// former height.
tlogoobject* WordsList(const std::vector<std::string>& lines) {
  tLogoStack& stack = CurrentValueStack();
  const int32_t height = stack.count;
  try {
    for (const std::string& line : lines) stack.Push(NewLogoString(line));
    return tLogoList::CreateFromStack(stack, int32_t(lines.size()));
  } catch (...) {
    stack.DropTo(height);
    throw;
  }
}

tlogoobject* LogoLoadText(void*, tlogoobject* name) {
  std::string text = NameText(name);
  // Cuts the number out of text itself, so the clipboard test below sees the bare name. The answer
  // is 0 when no number was given.
  const int32_t chunk = CutChunkNumber(text);
  if (!IsClipboardName(text)) return new tLogoList();
  tClipboardService& clipboard = ClipboardService();
  // The image format is looked at first and wins over plain text when both are present. Data there
  // that is not LGF is read as ordinary text.
  if (clipboard.HasFormat(kClipFormatImages)) {
    std::string data;
    clipboard.GetFormat(kClipFormatImages, data);
    if (!LooksLikeLgf(data)) return WordsList(SplitTextLines(data));
    // Compressed text chunks are read as well as plain ones.
    std::unique_ptr<TMultiMemoryStream> stream = MemoryStreamWith(data);
    std::string text;
    // A chunk number too large for int32_t arrives as -1. Like a chunk that cannot be read, it
    // gives an empty list and no error.
    if (chunk < 0 || !ReadLgfText(*stream, chunk, text)) return new tLogoList();
    return WordsList(SplitTextLines(text));
  }
  // Plain text has no chunks, so a number in the name has no effect here.
  if (!clipboard.HasFormat(kClipFormatText)) RaiseCode(erClipboard);
  return WordsList(SplitTextLines(clipboard.GetText()));
}

// The value goes through its display form without outer brackets, so a list is parsed again from
// its own text.
tlogoobject* LogoParse(void*, tlogoobject* value) {
  if (!value) RaiseValue(erExpectWord, nullptr);
  return tLogoList::CreateFromText(value->DisplayText(false), false);
}

tlogoobject* LogoParseLines(void*, tlogoobject* value) {
  if (!value) RaiseValue(erExpectWord, nullptr);
  return tLogoList::CreateFromText(value->DisplayText(false), true);
}

// --- search paths: names are only computed, never opened ---

void NeedPaths() {
  // The search paths are set up on first use. The four path primitives call this before they
  // resolve a name or touch the folders.
  if (!Environment().pathsReady) InitFileKinds();
}

tlogoobject* LogoExpandFileName(void*, tlogoobject* name) {
  NeedPaths();
  return NewLogoString(
      ResolveFileName(fkDefault, NameText(name), kResolveExisting | kResolveNoExtension));
}

tlogoobject* LogoLoadPath(void*, tLogoStack& stack, int32_t count) {
  tPoppedInputs in(stack, count);
  if (in.Count() > 1) RaiseCode(erTooManyInputs);
  NeedPaths();
  const std::string name = in.Count() == 1 ? NameText(in[0]) : std::string("$");
  return NewLogoString(ResolveFileName(fkProject, name, kResolveExisting | kResolveNoExtension));
}

// v serves only to name the culprit in the error; the lookup itself uses text.
int32_t KindNamedBy(tlogoobject* v, const std::string& text) {
  const int32_t kind = FileKindFromName(text);
  if (kind <= 0) RaiseValue(erDoesNotLike, v);
  return kind;
}

tlogoobject* LogoSetPath(void*, tLogoStack& stack, int32_t count) {
  tPoppedInputs in(stack, count);
  if (in.Count() < 1) RaiseCode(erNotEnoughInputs);
  if (in.Count() > 2) RaiseCode(erTooManyInputs);
  NeedPaths();
  // The folders are always the last input, so a kind, if given, stands before them.
  tlogoobject* last = in[in.Count() - 1];
  if (!last) RaiseValue(erExpectWord, nullptr);
  std::vector<std::string> folders;
  if (tLogoList* list = tLogoList::Cast(last)) {
    for (tLogoList* c = list; c && c->first; c = c->rest)
      folders.push_back(Display(c->first, false));
  } else {
    folders.push_back(last->AsText());
  }
  // The kind is settled before anything is stored, so an unknown kind leaves the folders as they
  // were.
  const int32_t kind = in.Count() == 2 ? KindNamedBy(in[0], NameText(in[0])) : int32_t(fkProject);
  // An empty list arrives as nullptr, not as an empty vector.
  SetSearchFolders(kind, folders.empty() ? nullptr : &folders);
  return nullptr;
}

// Answers in three forms: no input gives the resolved project path, a list of exactly one word
// gives all folders of that kind as a list, and a plain name gives one resolved path. A longer
// list falls through and its display text is looked up as a kind.
tlogoobject* LogoPath(void*, tLogoStack& stack, int32_t count) {
  tPoppedInputs in(stack, count);
  if (in.Count() > 1) RaiseCode(erTooManyInputs);
  NeedPaths();
  const uint32_t flags = kResolveExisting | kResolveNoExtension;
  if (in.Count() == 0) return NewLogoString(ResolveFileName(fkProject, "", flags));
  tlogoobject* v = in[0];
  if (!v) RaiseValue(erExpectWord, nullptr);
  tLogoList* list = tLogoList::Cast(v);
  if (list && list->first && !list->rest && list->first->IsWord()) {
    const int32_t kind = KindNamedBy(v, list->first->AsText());
    const std::vector<std::string> folders = GetSearchFolders(kind);
    tLogoStack& values = CurrentValueStack();
    const int32_t height = values.count;
    try {
      for (const std::string& f : folders) values.Push(NewLogoString(f));
      return tLogoList::CreateFromStack(values, int32_t(folders.size()));
    } catch (...) {
      values.DropTo(height);
      throw;
    }
  }
  return NewLogoString(ResolveFileName(KindNamedBy(v, NameText(v)), "", flags));
}

// Covers the blank and the control characters, CR and LF among them. The parameter is unsigned so
// that bytes from 128 up do not count as negative and get trimmed.
bool IsBlank(unsigned char c) { return c <= ' '; }

}  // namespace

tWorldStream::tWorldStream(std::unique_ptr<TStream> stream, tKind kind)
    : stream_(std::move(stream)), kind_(kind) {}

// Defined here and not in the header, because unique_ptr needs the complete TStream to delete it
// and the header only declares that class.
tWorldStream::~tWorldStream() = default;

void PrintThroughCommander(const std::string& text) {
  tLogoprocess* process = CurrentProcess();
  if (process && process->commander)
    process->commander->PrintText(text);
  else
    DefaultCommander().PrintText(text);
}

void WriteOutput(tMainLogoObject* world, const std::string& text) {
  if (!world || !world->outputStream) {
    PrintThroughCommander(text);
    return;
  }
  // Empty text is dropped only when there is a stream; the commander above is called even for
  // empty text.
  if (text.empty()) return;
  TStream& s = Held(world->outputStream)->Stream();
  // The size is tested before the casts to int32_t, and a partial write counts as a failure.
  if (text.size() > size_t(INT32_MAX) ||
      s.Write(text.data(), int32_t(text.size())) != int32_t(text.size()))
    throw EStreamError("Stream write error");
}

void CloseOutput(tMainLogoObject* world) {
  if (!world || !world->outputStream) return;
  // The local pointer takes over the field's reference. With the field cleared first, the world
  // has no output stream even if a later step throws, and a second call does nothing.
  tlogoobject* held = world->outputStream;
  world->outputStream = nullptr;
  std::string text;
  const bool toClipboard = Held(held)->Kind() == tWorldStream::kClipboardText;
  if (toClipboard) {
    // The cast relies on LogoPrintTo, which builds kClipboardText streams on a TMultiMemoryStream;
    // any new maker of that kind must do the same.
    text = static_cast<TMultiMemoryStream&>(Held(held)->Stream()).ToString();
    // Plain text ends at its first 0 byte.
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
  }
  // Freed before SetText, so a failing clipboard does not leak the stream.
  tlogoobject::Release(held);
  if (toClipboard) ClipboardService().SetText(text);
}

void CloseInput(tMainLogoObject* world) {
  if (!world || !world->inputStream) return;
  tlogoobject* held = world->inputStream;
  world->inputStream = nullptr;
  tlogoobject::Release(held);
}

void CloseWorldStreams(tMainLogoObject* world) {
  // The input goes first because CloseOutput can throw at the clipboard; by then the input is
  // already freed.
  CloseInput(world);
  CloseOutput(world);
}

bool ReadInputByte(tMainLogoObject* world, std::string& byte) {
  byte.clear();
  if (!world || !world->inputStream) return false;
  char c = 0;
  // The byte is stored by length, so a 0 byte comes back as a string of size 1 and differs from
  // the empty string at the end of the stream.
  if (Held(world->inputStream)->Stream().Read(&c, 1) == 1) byte.assign(1, c);
  return true;
}

std::string ReadLine(tMainLogoObject* world) {
  if (!world || !world->inputStream) return std::string();
  TStream& s = Held(world->inputStream)->Stream();
  std::string line;
  char c = 0;
  while (s.Read(&c, 1) == 1) {
    line += c;
    if (c != '\r') continue;
    // One byte is read ahead after a CR. If it is not a LF it belongs to the next line, and the
    // Seek gives it back: "ab\rcd" answers "ab" and the next call starts at c.
    const int64_t at = s.Position();
    if (s.Read(&c, 1) == 1) {
      if (c == '\n')
        line += c;
      else
        s.Seek(at, kSeekBegin);
    }
    break;
  }
  // Trimming also removes the CR and LF collected above, as both count as blanks. A LF in the
  // middle of the line stays.
  size_t begin = 0, end = line.size();
  while (begin < end && IsBlank(static_cast<unsigned char>(line[begin]))) ++begin;
  while (end > begin && IsBlank(static_cast<unsigned char>(line[end - 1]))) --end;
  return line.substr(begin, end - begin);
}

std::vector<std::string> SplitTextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    size_t end = i;
    while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
    lines.push_back(text.substr(i, end - i));
    if (end >= n) break;
    // One break character is passed, then any LFs after it. "a\r\nb" gives a and b, and so does
    // "a\n\nb", but "a\r\n\r\nb" keeps an empty line between them because the second CR ends a
    // line of its own. A break at the very end adds no empty line.
    i = end + 1;
    while (i < n && text[i] == '\n') ++i;
  }
  return lines;
}

int32_t CutChunkNumber(std::string& name) {
  // "x:12.txt" becomes "x.txt" with the answer 12. In "c:\dir" no digit follows the colon, so the
  // name stays whole and the answer is 0.
  const size_t colon = name.rfind(':');
  if (colon == std::string::npos) return 0;
  size_t end = colon + 1;
  while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
  if (end == colon + 1) return 0;
  // Only an extension may follow the digits.
  if (end < name.size() &&
      (name[end] != '.' || name.find_first_of(":\\", end) != std::string::npos))
    return 0;
  const std::string digits = name.substr(colon + 1, end - colon - 1);
  // The 64-bit sum is tested after each digit, so it cannot overflow itself: 2147483648 is one
  // above the limit and gives -1. The digits are cut from the name even then.
  int64_t number = 0;
  for (char d : digits) {
    number = number * 10 + (d - '0');
    if (number > INT32_MAX) {
      number = -1;
      break;
    }
  }
  name.erase(colon, end - colon);
  return int32_t(number);
}

namespace {

// Place in the world's registration order, key, shape; the routines run on the world.
const tPrimEntry kFilePrims[] = {
    {70, "type", Varying<&LogoType, 1>, etIfFun},
    {71, "print", Varying<&LogoPrint, 1>, etIfFun},
    {72, "printline", Varying<&LogoPrintLine, 1>, etIfFun},
    {73, "show", Varying<&LogoShow, 1>, etIfFun},
    {74, "printto", Fixed<&LogoPrintTo>},
    {75, "printtotextbox", Fixed<&LogoPrintToTextBox>},
    {184, "file?", Fixed<&LogoFalse1>},
    {185, "folder?", Fixed<&LogoFalse1>},
    {186, "erasefile", Fixed<&LogoRefuse1>},
    {187, "erasefile?", Fixed<&LogoRefuse1>},
    {188, "renamefile", Fixed<&LogoRefuse2>},
    {189, "renamefile?", Fixed<&LogoRefuse2>},
    {190, "expandfilename", Fixed<&LogoExpandFileName>},
    {191, "loadpath", Varying<&LogoLoadPath, 1>},
    {192, "filelist", Varying<&LogoFileList, 1>},
    {193, "folderlist", Fixed<&LogoFolderList>},
    {194, "erasefolder", Fixed<&LogoRefuse1>},
    {195, "erasefolder?", Fixed<&LogoRefuse1>},
    {196, "createfolder", Fixed<&LogoRefuse1>},
    {197, "createfolder?", Fixed<&LogoRefuse1>},
    {198, "loadtext", Fixed<&LogoLoadText>},
    {199, "savetext", Fixed<&LogoSaveText>},
    {200, "appendtext", Fixed<&LogoAppendText>},
    {212, "setpath", Varying<&LogoSetPath, 1>},
    {213, "path", Varying<&LogoPath, 0>},
    {218, "parse", Fixed<&LogoParse>},
    {219, "parselines", Fixed<&LogoParseLines>},
    {302, "eof?", Fixed<&LogoEof>},
    {303, "readfrom", Fixed<&LogoReadFrom>},
    {304, "readlist", Fixed<&LogoReadList>},
    {305, "readword", Fixed<&LogoReadWord>},
};

}  // namespace

void RegisterFilePrimitives(tPrimRegistrar& registrar) { registrar.Add(kFilePrims); }
