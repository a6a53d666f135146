// The world's files, text streams, printing and the clipboard pseudo-file.
#include "FilePrims.h"

#include <cstring>

#include "ClipboardService.h"
#include "CodeBlock.h"
#include "LangDict.h"
#include "LobjectDesc.h"
#include "LobjectTab.h"
#include "LogoList.h"
#include "LogoStack.h"
#include "LogoWord.h"
#include "MainObj.h"
#include "MultiObj.h"
#include "Streams.h"
#include "ThreadState.h"
#include "codes.h"
#include "errors.h"
#include "processes.h"

// Takes printed text ahead of any commander while it is set; text for an open output stream does
// not come here.
void (*gPrintTextHook)(const std::string& text) = nullptr;
// Gives a stream onto a text box. LogoPrintToTextBox raises erNoTextboxName when the hook is unset
// or answers null.
std::unique_ptr<TStream> (*gTextBoxStreamHook)(tmultiobject* object) = nullptr;

namespace {

// A growable stream over one string: the text collected for the clipboard and the text being
// read from it. Kept below 2 GB so positions stay 32-bit.
class tTextStream : public TStream {
 public:
  static constexpr int64_t kMaxSize = INT32_MAX;

  explicit tTextStream(std::string text = std::string()) : data_(std::move(text)) {}

  int32_t Read(void* buffer, int32_t count) override {
    // The position may lie past the end after a seek or a write, hence >=. A request for 5 bytes
    // at position 8 of 10 gives 2.
    if (count <= 0 || pos_ >= int64_t(data_.size())) return 0;
    const int64_t n = std::min<int64_t>(count, int64_t(data_.size()) - pos_);
    std::memcpy(buffer, data_.data() + pos_, size_t(n));
    pos_ += n;
    return int32_t(n);
  }
  int32_t Write(const void* buffer, int32_t count) override {
    if (count <= 0) return 0;
    // Checked before anything changes, and in 64 bits, so the sum cannot wrap.
    if (pos_ + count > kMaxSize) throw EStreamError("Out of memory while expanding memory stream");
    // A gap left by a seek past the end is filled with zeros: with 3 bytes and position 5, a write
    // of 2 zeroes bytes 3 and 4 and ends at size 7.
    if (pos_ > int64_t(data_.size())) data_.resize(size_t(pos_), '\0');
    const size_t end = size_t(pos_) + size_t(count);
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + pos_, buffer, size_t(count));
    pos_ = int64_t(end);
    return count;
  }
  int64_t Seek(int64_t offset, int origin) override {
    const int64_t target = MemorySeekTarget(offset, origin, pos_, int64_t(data_.size()));
    if (target >= 0) pos_ = target;
    return target < 0 ? -1 : pos_;
  }
  int64_t Position() override { return pos_; }
  int64_t Size() override { return int64_t(data_.size()); }

  const std::string& Data() const { return data_; }

 private:
  std::string data_;
  int64_t pos_ = 0;
};

// The routines get the world as void*, made from a tlogoobject*, so it must go back to that same
// type before the checked cast down. Null or an object of another class raises erUnexpected.
tMainLogoObject* World(void* w) {
  auto* world = dynamic_cast<tMainLogoObject*>(static_cast<tlogoobject*>(w));
  if (!world) RaiseCode(erUnexpected);
  return world;
}

// The cast is unchecked: the stream fields may hold nothing but a tWorldStream, which SetStream's
// parameter type ensures.
tWorldStream* Held(tlogoobject* field) { return static_cast<tWorldStream*>(field); }

// The new stream is referenced before the old one is released, so setting the same stream again
// does not destroy it.
void SetStream(tlogoobject*& field, tWorldStream* stream) {
  tlogoobject* old = field;
  field = tlogoobject::AddRef(stream);
  tlogoobject::Release(old);
}

// The text of a "name" input; [] answers true in isEmptyList.
std::string NameText(tlogoobject* v, bool* isEmptyList = nullptr) {
  if (!v) RaiseValue(erExpectWord, nullptr);
  if (v->IsList()) {
    if (isEmptyList) *isEmptyList = v->IsEmpty();
    return v->DisplayText(false);
  }
  if (isEmptyList) *isEmptyList = false;
  return v->AsText();
}

std::string Display(tlogoobject* v, bool brackets) {
  return v ? v->DisplayText(brackets) : std::string();
}

// The count inputs of a variable-input routine, deepest first; they leave the stack in every
// case, also when the routine fails.
template <class F>
void WithInputs(tLogoStack& stack, int32_t count, F&& use) {
  if (count < 0) count = 0;
  try {
    // Peek(0) is the top, so 3 inputs are seen as Peek(2), Peek(1), Peek(0), the order in which
    // they were pushed. They stay on the stack while in use.
    for (int32_t i = 0; i < count; ++i) use(stack.Peek(count - 1 - i), i);
  } catch (...) {
    stack.DropN(count);
    throw;
  }
  stack.DropN(count);
}

// --- printing ---

tlogoobject* LogoPrint(void* w, tLogoStack& stack, int32_t count) {
  std::string line;
  WithInputs(stack, count, [&](tlogoobject* v, int32_t i) {
    if (i) line += ' ';
    line += Display(v, false);
  });
  // The line is complete before anything is written, so an input that fails to display leaves no
  // half line behind.
  WriteOutput(World(w), line + "\r\n");
  return nullptr;
}

// Differs from LogoPrint only in asking for brackets: for the inputs a and [b c], print gives a b
// c and show gives a [b c].
tlogoobject* LogoShow(void* w, tLogoStack& stack, int32_t count) {
  std::string line;
  WithInputs(stack, count, [&](tlogoobject* v, int32_t i) {
    if (i) line += ' ';
    line += Display(v, true);
  });
  WriteOutput(World(w), line + "\r\n");
  return nullptr;
}

// Joins the inputs without spaces or a line end, and writes nothing when the result is empty.
tlogoobject* LogoType(void* w, tLogoStack& stack, int32_t count) {
  std::string text;
  WithInputs(stack, count, [&](tlogoobject* v, int32_t) { text += Display(v, false); });
  if (!text.empty()) WriteOutput(World(w), text);
  return nullptr;
}

tlogoobject* LogoPrintLine(void* w, tLogoStack& stack, int32_t count) {
  std::string text;
  WithInputs(stack, count, [&](tlogoobject* v, int32_t) {
    if (tLogoList* list = tLogoList::Cast(v))
      text += ListToLines(list);
    else
      text += Display(v, false) + "\r\n";
  });
  if (!text.empty()) WriteOutput(World(w), text);
  return nullptr;
}

// --- the output and input streams ---

tlogoobject* LogoPrintTo(void* w, tlogoobject* name) {
  tMainLogoObject* world = World(w);
  bool none = false;
  const std::string text = NameText(name, &none);
  // The old output ends before the name is judged, so a refused name closes it too. From here on
  // text is only collected; CloseOutput brings it to the clipboard.
  CloseOutput(world);
  if (none) return nullptr;
  if (!IsClipboardName(text)) RaiseNoSave();
  SetStream(world->outputStream,
            new tWorldStream(std::make_unique<tTextStream>(), tWorldStream::kClipboardText));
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
  tmultiobject* from = AsMultiObject(CurrentThreadState().currentObject);
  if (!from) from = world;
  tmultiobject* box = from->FindObject(name->NameCode());
  std::unique_ptr<TStream> stream = gTextBoxStreamHook ? gTextBoxStreamHook(box) : nullptr;
  if (!stream) RaiseValue(erNoTextboxName, name);
  auto* held = new tWorldStream(std::move(stream), tWorldStream::kTextBox);
  // The box's stream is made before the old output is closed, so an unknown box leaves the old
  // output open. The local reference lets the new stream be freed if closing fails, and is given
  // up once the field has its own.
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
  // The old input ends first. With [] or a name that is not the clipboard's, no input is open
  // afterwards and no error is raised. Otherwise the clipboard's text is copied now, so later
  // changes to the clipboard do not show in what is read.
  CloseInput(world);
  if (none || !IsClipboardName(text)) return nullptr;
  std::string contents;
  if (gClipboardService) contents = gClipboardService->GetText();
  SetStream(world->inputStream, new tWorldStream(std::make_unique<tTextStream>(std::move(contents)),
                                                 tWorldStream::kInput));
  return nullptr;
}

tlogoobject* LogoReadList(void* w) { return tLogoList::CreateFromText(ReadLine(World(w)), false); }

tlogoobject* LogoReadWord(void* w) { return NewLogoString(ReadLine(World(w))); }

tlogoobject* LogoEof(void* w) {
  tMainLogoObject* world = World(w);
  // Without an input the answer is false, so a loop that waits for true needs an open input.
  if (!world->inputStream) return NewLogoBool(false);
  TStream& s = Held(world->inputStream)->Stream();
  return NewLogoBool(s.Position() >= s.Size());
}

// --- the sandboxed file system ---

tlogoobject* LogoFalse1(void*, tlogoobject* name) {
  // The answer is fixed, yet a nil name still raises an error.
  NameText(name);
  return NewLogoBool(false);
}

tlogoobject* LogoRefuse1(void*, tlogoobject*) { RaiseNoSave(); }
tlogoobject* LogoRefuse2(void*, tlogoobject*, tlogoobject*) { RaiseNoSave(); }

tlogoobject* LogoFileList(void*, tLogoStack& stack, int32_t count) {
  // The inputs are not looked at; the call only takes them off the stack.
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
  // The value is turned into text before the name is looked at, so a nil value is reported ahead
  // of a wrong name.
  const std::string text = TextOfValue(value);
  if (!IsClipboardName(NameText(name))) RaiseNoSave();
  if (!gClipboardService) return;
  // Appending reads the whole text and sets it again with the new part joined on, without a line
  // break between them.
  gClipboardService->SetText(append ? gClipboardService->GetText() + text : text);
}

tlogoobject* LogoSaveText(void*, tlogoobject* name, tlogoobject* value) {
  WriteClipboardText(name, value, false);
  return nullptr;
}

tlogoobject* LogoAppendText(void*, tlogoobject* name, tlogoobject* value) {
  WriteClipboardText(name, value, true);
  return nullptr;
}

tlogoobject* WordsList(const std::vector<std::string>& lines) {
  tLogoStack& stack = CurrentValueStack();
  // On a failure the words pushed so far are taken off again, which leaves the thread's stack at
  // its former height.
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
  // Cut before the comparison, so the name is judged without its chunk number. A name that is not
  // the clipboard's answers the empty list, while a clipboard without text raises erClipboard.
  const int32_t chunk = CutChunkNumber(text);
  if (!IsClipboardName(text)) return new tLogoList();
  if (!gClipboardService || !gClipboardService->HasFormat(kClipFormatText)) RaiseCode(erClipboard);
  (void)chunk;
  return WordsList(SplitTextLines(gClipboardService->GetText()));
}

tlogoobject* LogoParse(void*, tlogoobject* value) {
  if (!value) RaiseValue(erExpectWord, nullptr);
  return tLogoList::CreateFromText(value->DisplayText(false), false);
}

tlogoobject* LogoParseLines(void*, tlogoobject* value) {
  if (!value) RaiseValue(erExpectWord, nullptr);
  return tLogoList::CreateFromText(value->DisplayText(false), true);
}

// The parameter must be unsigned: as a signed char, bytes from 128 up would be negative, count as
// blank and be trimmed off the ends of a line.
bool IsBlank(unsigned char c) { return c <= ' '; }

}  // namespace

tWorldStream::tWorldStream(std::unique_ptr<TStream> stream, tKind kind)
    : stream_(std::move(stream)), kind_(kind) {}

tWorldStream::~tWorldStream() = default;

// The hook comes first, then the current process's commander, then the default one, which also
// serves a thread without a process.
void PrintThroughCommander(const std::string& text) {
  if (gPrintTextHook) {
    gPrintTextHook(text);
    return;
  }
  tLogoprocess* process = CurrentProcess();
  if (process && process->commander)
    process->commander->PrintText(text);
  else
    DefaultCommander().PrintText(text);
}

// Without an output stream even an empty text goes on to the commander. For a stream the size is
// checked before it is narrowed to 32 bits, and a short write counts as an error.
void WriteOutput(tMainLogoObject* world, const std::string& text) {
  if (!world || !world->outputStream) {
    PrintThroughCommander(text);
    return;
  }
  if (text.empty()) return;
  TStream& s = Held(world->outputStream)->Stream();
  if (text.size() > size_t(INT32_MAX) ||
      s.Write(text.data(), int32_t(text.size())) != int32_t(text.size()))
    throw EStreamError("Stream write error");
}

// The field is emptied first, so the world has no output any more even if a later step fails. The
// text is copied before the release that may destroy the stream. The clipboard is set last, also
// with an empty text when nothing was printed.
void CloseOutput(tMainLogoObject* world) {
  if (!world || !world->outputStream) return;
  tlogoobject* held = world->outputStream;
  world->outputStream = nullptr;
  std::string text;
  // The kind decides the cast to tTextStream below, so a stream of this kind must be made over
  // one, as LogoPrintTo does.
  const bool toClipboard = Held(held)->Kind() == tWorldStream::kClipboardText;
  if (toClipboard) {
    text = static_cast<tTextStream&>(Held(held)->Stream()).Data();
    // Plain text ends at its first 0 byte.
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
  }
  tlogoobject::Release(held);
  if (toClipboard && gClipboardService) gClipboardService->SetText(text);
}

void CloseInput(tMainLogoObject* world) {
  if (!world || !world->inputStream) return;
  tlogoobject* held = world->inputStream;
  world->inputStream = nullptr;
  tlogoobject::Release(held);
}

// The output comes last because setting the clipboard may fail; the input is closed by then.
void CloseWorldStreams(tMainLogoObject* world) {
  CloseInput(world);
  CloseOutput(world);
}

// A line ends at a carriage return, with or without a line feed after it; a line feed alone does
// not end it. Blanks at both ends are trimmed together with the line end. No input, the end of the
// text and a blank line all give an empty string.
std::string ReadLine(tMainLogoObject* world) {
  if (!world || !world->inputStream) return std::string();
  TStream& s = Held(world->inputStream)->Stream();
  std::string line;
  char c = 0;
  while (s.Read(&c, 1) == 1) {
    line += c;
    if (c != '\r') continue;
    const int64_t at = s.Position();
    // Looks one byte past the carriage return. When ab, a return and cd follow each other, that
    // byte is c, so the position goes back to 3 and the next call starts with c.
    if (s.Read(&c, 1) == 1) {
      if (c == '\n')
        line += c;
      else
        s.Seek(at, kSeekBegin);
    }
    break;
  }
  size_t begin = 0, end = line.size();
  while (begin < end && IsBlank(static_cast<unsigned char>(line[begin]))) ++begin;
  while (end > begin && IsBlank(static_cast<unsigned char>(line[end - 1]))) --end;
  return line.substr(begin, end - begin);
}

// Breaks at a carriage return or a line feed and then skips the line feeds that follow, so a
// return and feed pair counts as one break and a run of feeds does too. Two such pairs in a row
// leave an empty line between them. A break that closes the text adds no further line.
std::vector<std::string> SplitTextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    size_t end = i;
    while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
    lines.push_back(text.substr(i, end - i));
    if (end >= n) break;
    i = end + 1;
    while (i < n && text[i] == '\n') ++i;
  }
  return lines;
}

// Cuts a number after the last colon out of the name and answers it: notes:12.txt becomes
// notes.txt and gives 12. When no digits follow the colon, or something other than an extension
// comes after them, the name stays and the answer is 0.
int32_t CutChunkNumber(std::string& name) {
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
  int64_t number = 0;
  for (char d : digits) {
    number = number * 10 + (d - '0');
    // Stopping at the first digit past the 32-bit range keeps a long run of digits from
    // overflowing number as well. 2147483648 gives -1, and its digits are still cut from the name.
    if (number > INT32_MAX) {
      number = -1;
      break;
    }
  }
  name.erase(colon, end - colon);
  return int32_t(number);
}

void RegisterFilePrimitives(tLogoTab* table, tlogoobject* world) {
  // Must be made from a tlogoobject*, the type World casts back to.
  void* w = world;
  auto n = [&](const char* key, uint8_t funtype, int32_t defpar, tRoutineN r) {
    RegisterMainN(table, key, funtype, defpar, MakeRoutine<tRoutineN>(r, w));
  };
  auto p0 = [&](const char* key, tRoutine0p r) {
    RegisterMain0p(table, key, etFun, MakeRoutine<tRoutine0p>(r, w));
  };
  auto p1 = [&](const char* key, tRoutine1p r) {
    RegisterMain1p(table, key, etFun, MakeRoutine<tRoutine1p>(r, w));
  };
  auto p2 = [&](const char* key, tRoutine2p r) {
    RegisterMain2p(table, key, etFun, MakeRoutine<tRoutine2p>(r, w));
  };
  n("type", etIfFun, 1, &LogoType);
  n("print", etIfFun, 1, &LogoPrint);
  n("printline", etIfFun, 1, &LogoPrintLine);
  n("show", etIfFun, 1, &LogoShow);
  p1("printto", &LogoPrintTo);
  p1("printtotextbox", &LogoPrintToTextBox);
  // The file and folder entries act as if nothing were stored: file?, folder? and the lists give
  // false or an empty list, while erasing, renaming and creating raise an error.
  p1("file?", &LogoFalse1);
  p1("folder?", &LogoFalse1);
  p1("erasefile", &LogoRefuse1);
  p1("erasefile?", &LogoRefuse1);
  p2("renamefile", &LogoRefuse2);
  p2("renamefile?", &LogoRefuse2);
  n("filelist", etFun, 1, &LogoFileList);
  p1("folderlist", &LogoFolderList);
  p1("erasefolder", &LogoRefuse1);
  p1("erasefolder?", &LogoRefuse1);
  p1("createfolder", &LogoRefuse1);
  p1("createfolder?", &LogoRefuse1);
  p1("loadtext", &LogoLoadText);
  p2("savetext", &LogoSaveText);
  p2("appendtext", &LogoAppendText);
  p1("parse", &LogoParse);
  p1("parselines", &LogoParseLines);
  p0("eof?", &LogoEof);
  p1("readfrom", &LogoReadFrom);
  p0("readlist", &LogoReadList);
  p0("readword", &LogoReadWord);
}
