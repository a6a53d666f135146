// Procedure definition from "to ... end" text and from [[inputs] body] lists, and the
// declaration prefixes of parameter and state lists.
#include <algorithm>
#include <iterator>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/eval/LogoProc.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "world/objects/MultiObj.h"

// ============================================================================================
// Declaration prefixes.

namespace {

const char* const kPrefixKeys[] = {nullptr,  "common",  "event",      "procedure",
                                   "define", "setting", "var",        "variable",
                                   "own",    "global",  "properties", "object"};
constexpr int32_t kPrefixKinds = int32_t(std::size(kPrefixKeys));

}  // namespace

int32_t MatchDeclarationPrefix(int32_t kind, const std::string& text) {
  if (kind <= 0 || kind >= kPrefixKinds) return 0;
  std::string entry;
  std::vector<std::string> words;
  if (FindLogoEntry("param", kPrefixKeys[kind], entry)) words = SplitWords(entry);
  if (words.empty()) words.push_back(kPrefixKeys[kind]);
  for (const std::string& w : words) {
    const size_t n = w.size() + 1;
    if (text.size() < n || text[w.size()] != '\'') continue;
    if (gCompareNames(text.substr(0, w.size()), w) == 0) return int32_t(n);
  }
  return 0;
}

int32_t ParseDeclarationPrefix(std::string& text, int32_t highestKind, bool acceptQuoteAndColon) {
  std::string t = ResolveDotReference(text);
  int32_t kind = 0;
  int32_t length = 0;
  // Where allowed, a leading quote or colon is a prefix of its own.
  if (acceptQuoteAndColon && !t.empty() && (t[0] == '"' || t[0] == ':')) {
    kind = t[0] == '"' ? 10 : 9;
    length = 1;
  } else {
    // Else the highest kind whose localised prefix matches; kinds 3, 5, 6 and 7 read as others.
    for (int32_t k = std::min(highestKind, kPrefixKinds - 1); k >= 1 && length == 0; --k) {
      const int32_t n = MatchDeclarationPrefix(k, t);
      if (n > 0) {
        kind = k;
        length = n;
      }
    }
    if (kind == 6 || kind == 7) kind = 8;
    if (kind == 3) kind = 4;
    if (kind == 5) kind = 0;
  }
  // What follows the prefix is the name, and it must hold no further prefix.
  std::string rest = t.substr(size_t(length));
  if (rest.find('\'') != std::string::npos) throw eLogoException::CreateValueText(erWrongPrefix, t);
  text = rest;
  return kind;
}

// ============================================================================================
// Procedure definition.

namespace {

bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trim(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsTrimmed(text[b])) ++b;
  while (e > b && IsTrimmed(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// Lone line feeds as CR LF as well: the reader would otherwise join the lines they end.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// The variable-input form: a non-empty word and a list whose first item is a number.
bool IsVarInputForm(tlogoobject* word, tlogoobject* list) {
  if (!word || !word->IsWord() || word->IsEmpty()) return false;
  tLogoList* l = tLogoList::Cast(list);
  return l && l->first && l->first->IsNumber();
}

// A word without its leading colon, as a new word; anything else as it is.
tlogoobject* WithoutColon(tlogoobject* item) {
  if (item && item->IsWord() && !item->IsNumber()) {
    const std::string text = item->AsText();
    if (!text.empty() && text[0] == ':') return tLogoString::Create(text.substr(1));
  }
  return item;
}

// AddParam: the code of an input item's text; erEmptyWord (5) for an empty text.
void AddParam(std::vector<tNameCode>& params, tlogoobject* item) {
  const std::string text = item->AsText();
  if (text.empty()) RaiseValue(erEmptyWord, item);
  if (params.size() == params.capacity()) params.reserve(params.size() + 32);
  params.push_back(InternName(text));
}

}  // namespace

tProcDesc* MakeProcDesc(const std::string& name, tlogoobject* definition,
                        const std::string& source) {
  if (NeedsQuoting(name)) throw eLogoException::CreateValueText(erBadProcName, name);
  // The definition is a non-empty list of lists: the inputs, then the body's lines.
  tLogoList* def = tLogoList::Cast(definition);
  if (!def || !def->first) RaiseValue(erBadStructure, definition);
  for (tLogoList* c = def; c && c->first; c = c->rest)
    if (!c->first->IsList()) RaiseValue(erBadStructure, definition);
  // [name [default]] is the variable-input form; any other input list names fixed inputs.
  auto* inputs = static_cast<tLogoList*>(def->first);
  std::vector<tNameCode> params;
  params.reserve(32);
  tLogoList* body = def->rest;
  const tNameCode code = InternName(name);
  tLogoList* second = inputs->first ? inputs->rest : nullptr;
  const bool twoItems = second && second->first && !(second->rest && second->rest->first);
  if (twoItems && IsVarInputForm(inputs->first, second->first)) {
    AddParam(params, inputs->first);
    const int32_t deflt = static_cast<tLogoList*>(second->first)->first->AsIntegerInRange(0, 255);
    return tLogoProcDescV::Create(code, etFun, deflt, body, source, params[0]);
  }
  for (tLogoList* c = inputs; c && c->first; c = c->rest) AddParam(params, c->first);
  const int32_t n = int32_t(params.size());
  return tLogoProcDescF::Create(code, etFun, n, body, source, std::move(params));
}

void DefineFromList(tlogoobject* object, const std::string& name, tlogoobject* definition,
                    const std::string& source) {
  tRefHolder hold(definition);
  if (!object || !object->Table()) RaiseCode(erUnexpected);
  tLogoTab* procs = object->Table();
  const tNameCode code = InternName(name);
  // A running procedure or a primitive cannot be redefined; the kept flags carry over.
  uint8_t kept = 0;
  if (tTabDesc* old = procs->Lookup(code)) {
    kept = old->flags & kRedefineKeptFlags;
    if (!old->CanErase(true)) {
      throw eLogoException::CreateValueWord(
          old->CanErase(false) ? erRedefineUsedProc : erRedefinePrimitiveProc, code);
    }
  }
  if (!definition || !definition->IsList()) RaiseValue(erExpectList, definition);
  if (definition->IsEmpty()) RaiseValue(erEmptyList, definition);
  tProcDesc* d = MakeProcDesc(name, definition, source);
  d->flags |= kept;
  procs->Replace(d);
}

namespace {
// The rest of a definition from text: the title's inputs, then the procedure they make.
void DefineFromTitle(tmultiobject* object, const std::string& name, tLogoList* nameCell,
                     tlogoobject* bodyList, const std::string& source, bool checkOnly);
}  // namespace

tProcDesc* DefineFromText(tmultiobject* object, const std::string& text, bool checkOnly) {
  // The kept source text; the working copy is trimmed.
  const std::string source = NormalizeLineEnds(text);
  std::string copy = Trim(WithCrLf(source));
  // A last word "end" goes.
  const size_t cut = copy.find_last_of(" \t\n");
  const std::string lastWord = cut == std::string::npos ? copy : copy.substr(cut + 1);
  if (!lastWord.empty() && IsSectionSynonym("other", "end", lastWord)) {
    const bool afterBlank = cut != std::string::npos && copy[cut] != '\n';
    copy.erase(cut == std::string::npos ? 0 : cut + 1);
    if (afterBlank) copy = Trim(copy) + "\r\n";
  } else {
    copy = Trim(copy) + "\r\n";
  }
  // The title line, and the body read as one list without its comment lines (their line
  // breaks stay, so the reader's lines are the text's).
  const size_t eol = copy.find("\r\n");
  const std::string titleText = eol == std::string::npos ? copy : copy.substr(0, eol);
  const std::string rest = eol == std::string::npos ? std::string() : copy.substr(eol);
  tRefHolder title(tLogoList::CreateFromText(titleText, false));
  tRefHolder bodyList(tLogoList::CreateFromText(StripCommentLines(rest, true), false));
  // The title is "to" and the procedure's name.
  auto* items = static_cast<tLogoList*>(title.get());
  if (!items->first || !items->first->IsWord() ||
      !IsSectionSynonym("other", "to", items->first->AsText()))
    RaiseCode(erMissingTO);
  tLogoList* nameCell = items->rest;
  if (!nameCell || !nameCell->first || !nameCell->first->IsWord()) RaiseCode(erMissingToName);
  const std::string name = nameCell->first->AsText();
  // An error about the title speaks of its keyword, as one of a primitive speaks of that.
  try {
    DefineFromTitle(object, name, nameCell, bodyList.get(), source, checkOnly);
  } catch (eLogoException& e) {
    if (e.procName.empty()) e.procName = items->first->AsText();
    throw;
  }
  if (checkOnly) return nullptr;
  tTabDesc* defined = object->Table()->Lookup(InternName(name));
  return defined && defined->isProc ? static_cast<tProcDesc*>(defined) : nullptr;
}

namespace {

void DefineFromTitle(tmultiobject* object, const std::string& name, tLogoList* nameCell,
                     tlogoobject* bodyList, const std::string& source, bool checkOnly) {
  // The inputs, in order.
  tLogoStack inputs(16);
  int32_t n = 0;
  tLogoList* first = nameCell->rest && nameCell->rest->first ? nameCell->rest : nullptr;
  tLogoList* second = first && first->rest && first->rest->first ? first->rest : nullptr;
  const bool exactlyTwo = second && !(second->rest && second->rest->first);
  if (exactlyTwo && IsVarInputForm(first->first, second->first)) {
    inputs.Push(WithoutColon(first->first));
    inputs.Push(second->first);
    n = 2;
  } else {
    for (tLogoList* c = first; c && c->first; c = c->rest, ++n) inputs.Push(WithoutColon(c->first));
  }
  // A check only validates the name; it defines nothing.
  if (checkOnly) {
    if (NeedsQuoting(name)) throw eLogoException::CreateValueText(erBadProcName, name);
    return;
  }
  // The same text again changes nothing, even while the procedure runs.
  if (tTabDesc* old = object->table->Lookup(InternName(name))) {
    if (old->isProc && static_cast<tProcDesc*>(old)->IsUserProc() && old->GetText() == source)
      return;
  }
  tRefHolder inputList(tLogoList::CreateFromStack(inputs, n));
  tRefHolder definition(
      tLogoList::CreateCell(inputList.get(), tLogoList::CreateCell(bodyList, nullptr)));
  DefineFromList(object, name, definition.get(), source);
}

}  // namespace
