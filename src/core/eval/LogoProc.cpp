// User procedures: the call protocol, the definition text and list forms, the error line.
#include "core/eval/LogoProc.h"

#include <climits>
#include <utility>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/eval/Evaluator.h"
#include "core/eval/LogoProcCall.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/tables/Locals.h"
#include "core/tables/NameTables.h"
#include "core/tables/ThreadContext.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"

namespace {

// A dictionary word, or the given word while no dictionary is loaded.
std::string DictWordOr(const char* section, const char* key, const char* fallback) {
  if (!LogoLanguage().dictionary) return fallback;
  std::string w = GetDictWord(section, key);
  return w.empty() || w[0] == '@' ? std::string(fallback) : w;
}

bool IsEndWord(const std::string& word) {
  if (word.empty()) return false;
  std::string entry;
  if (LogoLanguage().dictionary && FindLogoEntry("other", "end", entry)) {
    for (const std::string& w : SplitWords(entry))
      if (gCompareNames(w, word) == 0) return true;
    return false;
  }
  return gCompareNames(word, "end") == 0;
}

bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trim(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsTrimmed(text[b])) ++b;
  while (e > b && IsTrimmed(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// The list of the items, first item first.
tLogoList* MakeList(const std::vector<tlogoobject*>& items, tLogoList* tail = nullptr) {
  if (items.empty() && !tail) return new tLogoList();
  tLogoList* rest = tail;
  for (auto it = items.rbegin(); it != items.rend(); ++it) rest = tLogoList::CreateCell(*it, rest);
  return rest;
}

}  // namespace

// --- descriptor ---

tLogoProcDesc::tLogoProcDesc(tNameCode aCode, uint8_t aFuntype, uint8_t aVarpar, int32_t aDefpar,
                             tLogoList* aBody, const std::string& aSource,
                             std::vector<tNameCode> aParams)
    : tProcDesc(aCode, 0, aFuntype, aVarpar, aDefpar),
      source(aSource),
      body(tlogoobject::AddRef(aBody ? aBody : new tLogoList())),
      params(std::move(aParams)) {
  paramcount = static_cast<int32_t>(params.size());
  tailcallable = 1;
  asCommand = forValue = {&ExecuteEntry, this};
  asTailCall = {&TailEntry, this};
  fromCode = fromCodeForValue = {&FromCodeEntry, this};
}

tLogoProcDesc::~tLogoProcDesc() {
  FreeCodeBlock(runBlock_);
  tlogoobject::Release(body);
}

void tLogoProcDesc::MakeRunBlock() {
  runBlock_ = CompileListForMode(body, kCompileBody);
  // A body is planned at its first run: a procedure called once may loop for long.
  if (runBlock_) runBlock_->unplannedRuns = 1;
}

tlogoobject* tLogoProcDesc::UserBody() const { return body; }

void tLogoProcDesc::ExecuteEntry(void* data, int32_t count) {
  static_cast<tLogoProcDesc*>(data)->Call<false>(CurrentThreadState(), count);
}
void tLogoProcDesc::TailEntry(void* data, int32_t count) {
  static_cast<tLogoProcDesc*>(data)->Call<true>(CurrentThreadState(), count);
}
void tLogoProcDesc::CallOn(ThreadState& state, int32_t count) { Call<false>(state, count); }
void tLogoProcDesc::TailCallOn(ThreadState& state, int32_t count) { Call<true>(state, count); }
void tLogoProcDesc::FromCodeEntry(void* data, int32_t count) {
  static_cast<tLogoProcDesc*>(data)->ExecuteFromCode(count);
}

void tLogoProcDesc::Execute(int32_t count) { Call<false>(CurrentThreadState(), count); }

void tLogoProcDesc::ExecuteFromCode(int32_t count) {
  fromcode = 1;
  try {
    tLogoProcDesc::Execute(count);
  } catch (...) {
    fromcode = 0;  // an input-count error leaves before the body takes the mark
    throw;
  }
  fromcode = 0;
}

void tLogoProcDesc::BindFrame(ThreadState& state, int32_t count, bool rebind) {
  if (varpar) [[unlikely]] {
    BindList(state, count, rebind);
    return;
  }
  if (count != paramcount) [[unlikely]]
    throw eLogoException::CreateProcWord(count < paramcount ? erNotEnoughInputs : erTooManyInputs,
                                         code);
  if (rebind)
    state.locals->RebindFrame(*state.valueStack, params.data(), paramcount);
  else
    state.locals->PushFrame(*state.valueStack, params.data(), paramcount);
}

void tLogoProcDesc::LeaveBody(ThreadState& state, tLogoLocaltab& locals, const tKeptState& kept,
                              bool tailCall, bool tailPending) {
  --runcount;
  state.procLevel = kept.procLevel;
  state.bodyNesting = kept.nesting;
  if (!tailPending) [[likely]] {
    if (!tailCall) locals.PopFrame();
    state.testFlag = kept.test;
  }
}

template <bool kTail>
void tLogoProcDesc::Call(ThreadState& state, int32_t count) {
  CallWith<kTail, false>(state, count, state.callLevel,
                         [](ThreadState& s, tCodeBlock* block) { RunBodyBlock(s, block); });
}

void tLogoProcDesc::CaughtInBody(ThreadState& state, tLogoStack& stack, int32_t height) {
  try {
    throw;
  } catch (eOutputException* carrier) {
    // Output or stop through their descriptors: the carrier hands its value over.
    tlogoobject* value = TakeOutputValue(carrier);
    try {
      stack.DropTo(height);
      stack.Push(value);
    } catch (...) {
      tlogoobject::Release(value);
      throw;
    }
    tlogoobject::Release(value);
  } catch (eLogoException& e) {
    MarkErrorPlace(e);
    throw;
  }
}

void tLogoProcDesc::MarkErrorPlace(eLogoException& e) {
  // Only the innermost procedure names the place; outer ones need not count lines.
  if (owner && e.placeName.empty() && !e.positions.empty()) {
    int32_t line = 0;
    try {
      line = ErrorLine(e.positions, static_cast<int32_t>(e.positions.size()) - 1);
    } catch (...) {
      line = 0;  // the line is a courtesy; the error itself goes on
    }
    e.SetErrorPlace(code, owner->ownerObject, line, ipProc);
    if (const int32_t loaded = LoadedLineOf(line); loaded > 0 && e.loadedFile.empty()) {
      e.loadedFile = loadedFrom->file;
      e.loadedLine = loaded;
    }
  } else if (owner) {
    e.SetErrorPlace(code, owner->ownerObject, 0, ipProc);
  }
}

// --- the two kinds ---

tLogoProcDescF::tLogoProcDescF(tNameCode aCode, uint8_t aFuntype, tLogoList* aBody,
                               const std::string& aSource, std::vector<tNameCode> aParams)
    : tLogoProcDesc(aCode, aFuntype, 0, 0, aBody, aSource, std::move(aParams)) {
  defpar = paramcount;
}

tLogoProcDescF* tLogoProcDescF::Create(tNameCode code, uint8_t funtype, int32_t paramcount,
                                       tLogoList* body, const std::string& source,
                                       std::vector<tNameCode> params) {
  if (paramcount >= 0 && static_cast<std::size_t>(paramcount) < params.size())
    params.resize(static_cast<std::size_t>(paramcount));
  return new tLogoProcDescF(code, funtype, body, source, std::move(params));
}

tLogoProcDescV::tLogoProcDescV(tNameCode aCode, uint8_t aFuntype, int32_t aDefpar, tLogoList* aBody,
                               const std::string& aSource, tNameCode aParam)
    : tLogoProcDesc(aCode, aFuntype, 1, aDefpar, aBody, aSource, std::vector<tNameCode>{aParam}) {}

tLogoProcDescV* tLogoProcDescV::Create(tNameCode code, uint8_t funtype, int32_t defpar,
                                       tLogoList* body, const std::string& source,
                                       tNameCode param) {
  if (defpar < 0) defpar = 0;
  if (defpar > 255) defpar = 255;
  return new tLogoProcDescV(code, funtype, defpar, body, source, param);
}

void tLogoProcDesc::BindList(ThreadState& state, int32_t count, bool rebind) {
  tLogoStack& stack = *state.valueStack;
  if (count < 0 || count > stack.count) [[unlikely]]
    RaiseCode(erStackPop);
  // All inputs, first input first, as the one parameter's value.
  stack.Push(tLogoList::CreateFromStack(stack, count));
  if (rebind)
    state.locals->RebindFrame(stack, params.data(), 1);
  else
    state.locals->PushFrame(stack, params.data(), 1);
}

// --- text and list forms ---

std::string tLogoProcDesc::GetText() {
  if (!source.empty()) return source;
  std::string text = DictWordOr("other", "to", "to") + " " + GetCodeName(code);
  if (varpar) {
    text += " :" + (params.empty() ? std::string() : GetCodeName(params[0])) + " [" +
            IntToText(defpar) + "]";
  } else {
    for (tNameCode p : params) text += " :" + GetCodeName(p);
  }
  text += "\r\n";
  for (tLogoList* cell = body; cell && cell->first; cell = cell->rest)
    text += " " + cell->first->SourceText(false) + "\r\n";
  text += DictWordOr("other", "end", "end");
  return text;
}

tlogoobject* tLogoProcDesc::AsList() {
  std::vector<tlogoobject*> names;
  if (varpar) {
    if (!params.empty()) names.push_back(tLogoString::Create(GetCodeName(params[0])));
    names.push_back(MakeList({tLogoInt::Create(defpar)}));
  } else {
    for (tNameCode p : params) names.push_back(tLogoString::Create(GetCodeName(p)));
  }
  tLogoList* head = MakeList(names);
  // The lines are the body's own (lists never change once handed out).
  return tLogoList::CreateCell(head, body && !body->IsEmpty() ? body : nullptr);
}

// --- error line ---

namespace {

// Whether the line from pos (its CR LF at end, npos for the last) is a comment line: a ";"
// after its leading blanks.
bool IsCommentLine(const std::string& text, std::size_t pos, std::size_t end) {
  std::size_t i = pos;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return i < text.size() && text[i] == ';' && (end == std::string::npos || i < end);
}

}  // namespace

std::string StripCommentLines(const std::string& text, bool keepLines) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  const std::size_t size = text.size();
  while (pos < size) {
    // One line: up to and including its CR LF, or to the end.
    std::size_t end = text.find("\r\n", pos);
    const std::size_t next = end == std::string::npos ? size : end + 2;
    const bool comment = IsCommentLine(text, pos, end);
    if (!comment)
      out.append(text, pos, next - pos);
    else if (keepLines && end != std::string::npos)
      out += "\r\n";
    pos = next;
  }
  return out;
}

int32_t tLogoProcDesc::LoadedLineOf(int32_t bodyLine) const {
  if (!loadedFrom || bodyLine < 1) return 0;
  // The source's lines after the title, comment lines not counted, as ErrorLine counts them.
  const std::string text = NormalizeLineEnds(source);
  std::size_t pos = text.find("\r\n");
  int32_t counted = 0;
  for (std::size_t index = 1; pos != std::string::npos; ++index) {
    pos += 2;
    const std::size_t end = text.find("\r\n", pos);
    if (!IsCommentLine(text, pos, end) && ++counted == bodyLine)
      return index < loadedFrom->lines.size() ? loadedFrom->lines[index] : 0;
    pos = end;
  }
  return 0;
}

int32_t CountNestedElements(const CodeCell& cell) {
  if (cell.kind != etConst || !tLogoList::Cast(cell.Value())) return 0;
  // A worklist, not recursion: literal lists may nest as deep as the reader allows.
  std::vector<tLogoList*> work{static_cast<tLogoList*>(cell.Value())};
  int64_t n = 0;
  while (!work.empty()) {
    tLogoList* list = work.back();
    work.pop_back();
    tCodeBlock* block = list->Compile(kCompileLine);
    if (!block) continue;
    for (int32_t i = 0; i + 1 < block->cellCount; ++i) {
      ++n;
      const CodeCell& c = (*block)[i];
      if (c.kind == etConst)
        if (tLogoList* inner = tLogoList::Cast(c.Value())) work.push_back(inner);
    }
  }
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

int32_t tLogoProcDesc::ErrorLine(const std::vector<int32_t>& positions, int32_t last) {
  if (last < 0 || last >= static_cast<int32_t>(positions.size())) return 0;
  // The elements up to the failing one.
  int64_t n = 0;
  tCodeBlock* block = body->Compile(kCompileBody);
  for (int32_t index = last; index >= 0 && block; --index) {
    int32_t p = positions[index];
    if (p < 1) break;
    if (p > block->cellCount) p = block->cellCount;
    n += p;
    tLogoList* inner = nullptr;
    if (index > 0 && p > 1 && (*block)[p - 2].kind == etConst)
      inner = tLogoList::Cast((*block)[p - 2].Value());
    if (inner) {
      n -= 1;
      for (int32_t i = 0; i < p - 2; ++i) n += CountNestedElements((*block)[i]);
      block = inner->Compile(kCompileLine);
      continue;
    }
    for (int32_t i = 0; i < p - 1; ++i) n += CountNestedElements((*block)[i]);
    break;
  }
  if (n < 1) return 0;

  // The body's text without the title line and the comment lines.
  std::string text = NormalizeLineEnds(GetText());
  std::size_t cut = text.find_last_of(" \n");
  const std::string lastWord = cut == std::string::npos ? text : text.substr(cut + 1);
  if (IsEndWord(lastWord)) {
    const bool afterBlank = cut != std::string::npos && text[cut] == ' ';
    text.erase(cut == std::string::npos ? 0 : cut + 1);
    if (afterBlank) text = Trim(text) + "\r\n";
  } else {
    text = Trim(text) + "\r\n";
  }
  const std::size_t title = text.find("\r\n");
  text.erase(0, title == std::string::npos ? text.size() : title + 2);
  text = StripCommentLines(text);

  // The reader tells the line of the n-th element. A failing last statement leaves its
  // position on the end cell, one past the text's elements: its line is the last element's.
  int32_t wanted = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
  int32_t line = LineOfItem(text, wanted);
  if (line < 0 && wanted > 1) {
    // The last element that exists, by bisection (the count may be far past the text).
    int32_t lo = 1, hi = wanted - 1;
    line = -1;
    while (lo <= hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      const int32_t at = LineOfItem(text, mid);
      if (at >= 0) {
        line = at;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
  }
  return line > 0 ? line : 0;
}
