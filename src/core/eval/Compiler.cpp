// The compiler front end: lists of tokens into code blocks.
#include <string>

#include "core/eval/CodeBlock.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/services/WorldServices.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"

namespace {

// Lower case of the letters both code pages share (ASCII and the accented block 0xC0-0xDE).
unsigned char LowerChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  return c;
}

// Whether the token in lower case begins with the prefix in lower case.
bool StartsWithLower(const std::string& token, const std::string& prefix) {
  if (prefix.empty() || token.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (LowerChar(static_cast<unsigned char>(token[i])) !=
        LowerChar(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

tNameCode MainClassCode() {
  if (BuiltinCodes().classMain) return BuiltinCodes().classMain;
  return InternName("main");
}

void CompileToken(tlogoobject* item, tElementCollection& builder) {
  if (!item) return;
  if (item->IsNumber() || !item->IsWord()) {
    builder.AddLiteral(item);
    return;
  }
  const std::string text = item->AsText();
  if (text.empty()) return;
  if (text[0] == '"') {
    builder.AddLiteral(tLogoString::Create(text.substr(1)));
  } else if (text[0] == ':') {
    builder.AddElement(etVariable, InternName(text.substr(1)));
  } else {
    CompileItem(text, builder);
  }
}

}  // namespace

void CompileItem(const std::string& token, tElementCollection& builder) {
  uint8_t kind = etUnknownOp;
  std::string rest = token;
  if (token.size() == 1) {
    switch (token[0]) {
      case '(':
        builder.AddElement(etLpar, 0);
        return;
      case ')':
        builder.AddElement(etRpar, 0);
        return;
      case '*':
      case '/':
        kind = etMulOp;
        break;
      case '+':
      case '-':
        kind = etAddOp;
        break;
      case '<':
      case '=':
      case '>':
        kind = etRelOp;
        break;
      default:
        break;
    }
  } else if (token.size() == 2) {
    if (token == "<=" || token == ">=" || token == "<>") kind = etRelOp;
  } else if (StartsWithLower(token, LogoLanguage().usualWord)) {
    // After the usual prefix the rest is one name, apostrophes included.
    rest = token.substr(LogoLanguage().usualWord.size());
    kind = etUsualPrefix;
  } else if (StartsWithLower(token, kNeutralUsualPrefix)) {
    rest = token.substr(sizeof(kNeutralUsualPrefix) - 1);
    kind = etUsualPrefix;
  } else {
    std::size_t quote;
    while ((quote = rest.find('\'')) != std::string::npos) {
      builder.AddElement(etObjectPrefixFun,
                         quote == 0 ? MainClassCode() : InternName(rest.substr(0, quote)));
      rest.erase(0, quote + 1);
    }
  }
  builder.AddElement(kind, InternName(rest));
}

void CompileItems(tLogoList* list, tElementCollection& builder) {
  for (tLogoList* cell = list; cell && cell->first; cell = cell->rest)
    CompileToken(cell->first, builder);
}

tCodeBlock* CompileList(tLogoList* list, bool lines) {
  tElementCollection builder;
  if (!lines) {
    CompileItems(list, builder);
  } else {
    for (tLogoList* cell = list; cell && cell->first; cell = cell->rest) {
      // Bodies hold lists only; a stray word counts as a line of its own.
      if (tLogoList* line = tLogoList::Cast(cell->first))
        CompileItems(line, builder);
      else
        CompileToken(cell->first, builder);
    }
  }
  builder.AddKind(etEnd);
  return builder.ToCodeBlock(0);
}

tCodeBlock* CompileListForMode(tLogoList* list, uint8_t mode) {
  switch (mode) {
    case kCompileLine:
      return CompileList(list, false);
    case kCompileBody:
      return CompileList(list, true);
    case kCompileCaseTable: {
      tElementCollection builder;
      // The case primitives' form of the list (without the world a copy): the list itself
      // would hold its own block and never be freed.
      tlogoobject* table = WorldServices().CaseTable(list);
      builder.AddLiteral(table);
      builder.AddKind(etEnd);
      tCodeBlock* block = builder.ToCodeBlock(1);
      block->caseMarker = 1;
      return block;
    }
    default:
      return nullptr;
  }
}
