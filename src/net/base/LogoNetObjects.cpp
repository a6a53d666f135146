#include "net/base/LogoNetObjects.h"

#include <vector>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/prims/LogoListPrims.h"
#include "core/streams/Streams.h"
#include "core/tables/SaveText.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "net/base/LogoNetMessage.h"
#include "world/objects/MultiObj.h"
#include "world/prims/MainObj.h"
#include "world/project/Project.h"
#include "world/project/ProjectLgf.h"

namespace {

// The commands of the forms, by dictionary key. A received definition may not take one of
// their names, or a later statement of the same text would run it.
const char* const kFormKeys[] = {"newclass", ".new.",   ".setstate.", "setstate",
                                 ".addbehaviour", "reorder", "list",       "myname",
                                 "setplist", "make",    ".loadimage", "deepreplace"};

bool IsKey(const char* key, const std::string& word) { return IsDictSynonym(key, word); }

bool IsPageWhoSetter(const std::string& word) {
  return gCompareNames(word, MakeSetterName(GetDictName("pagewho"))) == 0;
}

bool IsReservedName(const std::string& name) {
  for (const char* key : kFormKeys)
    if (IsKey(key, name)) return true;
  return IsPageWhoSetter(name);
}

struct tItems {
  std::vector<tlogoobject*> items;
  explicit tItems(tLogoList* list) {
    for (tLogoList* c = list; c && c->first; c = c->rest) items.push_back(c->first);
  }
  size_t size() const { return items.size(); }
  tlogoobject* operator[](size_t i) const { return i < items.size() ? items[i] : nullptr; }
};

bool IsWordItem(tlogoobject* v) { return v && v->IsWord(); }
bool IsListItem(tlogoobject* v) { return v && v->IsList(); }

std::string Text(tlogoobject* v) { return v ? v->AsText() : std::string(); }

// A quoted word: "name, "#3.
bool IsQuoted(tlogoobject* v) {
  if (!IsWordItem(v)) return false;
  const std::string t = Text(v);
  return t.size() > 1 && t[0] == '"';
}

bool IsNumberItem(tlogoobject* v) { return IsWordItem(v) && v->IsNumber(); }

// Whether every part of a path (the names between its apostrophes) passes the test.
template <typename Test>
bool EveryPart(const std::string& path, Test&& test) {
  size_t from = 0;
  for (;;) {
    const size_t cut = path.find('\'', from);
    if (!test(path.substr(from, cut == std::string::npos ? std::string::npos : cut - from)))
      return false;
    if (cut == std::string::npos) return true;
    from = cut + 1;
  }
}

// An object path: names joined by apostrophes, none empty, none a reserved or special word.
bool IsPath(const std::string& path) {
  return !path.empty() && EveryPart(path, [](const std::string& part) {
    return !part.empty() && part[0] != ':' && part[0] != '"' && !IsReservedName(part);
  });
}

bool GlobalValue(const tItems& s, size_t& i, int depth = 0);

// A word the load reads as an object number, whatever its spelling: "#3", "#03", "#+3" and
// "#65539" all name the third object the load makes.
bool IsObjectNumber(const std::string& word) {
  uint32_t n = 0;
  return ParseObjectNumber(word, n);
}

bool IsPropertyName(const std::string& name, int32_t row) {
  if (name == IntToText(row)) return true;
  for (const std::string& synonym : PropertyRows()[row].synonyms)
    if (gCompareNames(synonym, name) == 0) return true;
  return false;
}

// A statement of globals and property lists alone (make, setplist at the top level).
bool OnlyGlobals(const tItems& s) {
  if (s.size() == 0) return false;
  for (size_t i = 0; i < s.size();) {
    if (!IsWordItem(s[i])) return false;
    const std::string command = Text(s[i]);
    const size_t at = i + 1;
    if (IsKey("setplist", command)) {
      if (!IsQuoted(s[at]) || !IsListItem(s[at + 1])) return false;
      i += 3;
    } else if (IsKey("make", command)) {
      i = at + 1;
      if (!IsQuoted(s[at]) || !GlobalValue(s, i)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The word's prefix path (up to its last apostrophe, may be empty) and its command.
void SplitCommand(const std::string& word, std::string& path, std::string& command) {
  const size_t cut = word.rfind('\'');
  if (cut == std::string::npos) {
    path.clear();
    command = word;
    return;
  }
  path = word.substr(0, cut);
  command = word.substr(cut + 1);
}

std::string Unquoted(const std::string& word) {
  return !word.empty() && word[0] == '"' ? word.substr(1) : word;
}

// A value of a creation or state list that the load would work out rather than take: a
// template's ( ... ) group or :name. The writer quotes such words.
bool IsTemplateValue(tlogoobject* v) {
  if (!IsWordItem(v) || v->IsNumber()) return false;
  const std::string t = Text(v);
  return t == "(" || (!t.empty() && t[0] == ':');
}

// A value the load reads as false, whatever it is read for (never the word that reads as
// either at random).
bool IsOff(tlogoobject* v) { return IsWordItem(v) && !IsAnyWord(Text(v)) && !v->AsBool(); }

// A key of a creation or state list as the load reads it: a property's number is the
// property's word (0169, 169.0, +169 and 1.69e2 are all runEnabled), then its declaration
// prefix (common', event', define' ...) and the name after it.
struct tKey {
  explicit tKey(tlogoobject* key) {
    const int32_t row = PropertyNumberRow(key);
    whole = ResolveDotReference(row >= 0 ? GetPropertyRowName(row) : Text(key));
    name = whole;
    kind = ParseDeclarationPrefix(name, 8, false);
    if (name.size() > 1 && name.front() == '|' && name.back() == '|')
      name = name.substr(1, name.size() - 2);
    code = FindNameCode(name);
  }
  // Whether the load takes the key for the property row, by any of its names.
  bool Takes(int32_t row) const { return IsPropertyName(name, row) || IsPropertyName(whole, row); }
  bool IsEvent() const { return kind == 2 || (kind == 0 && code && IsEventCode(code)); }
  bool IsDefinition() const { return kind == 4; }
  // The object's own name (the name pair of a creation list, a rename in a state list).
  bool IsName() const {
    return Takes(kRowName) || Takes(kRowDotName) ||
           (code && IsCodeInList(code, Names().namePropertyCodes));
  }

  std::string whole, name;
  int32_t kind = 0;
  tNameCode code = 0;
};

// Whether the object runs its peers' code (a net object with runEnabled on): an object made
// of it as its class or behaviour would too.
bool RunsPeersCode(tmultiobject* o) {
  if (!o) return false;
  tRefHolder value(o->GetVarOrNil(PropertyRows()[kRowRunEnabled].mainCode));
  return value.get() && value.get()->IsWord() && IsTrueWord(value.get()->AsText());
}

// A global's value: a literal list, quoted word or number, an image of the container
// (.loadimage N), or one put into a list (deepreplace PATH LIST VALUE).
bool GlobalValue(const tItems& s, size_t& i, int depth) {
  tlogoobject* v = s[i];
  if (!v || depth > 64) return false;
  if (IsListItem(v) || IsQuoted(v) || IsNumberItem(v)) {
    ++i;
    return true;
  }
  if (!IsWordItem(v)) return false;
  if (IsKey(".loadimage", Text(v))) {
    if (!IsNumberItem(s[i + 1])) return false;
    i += 2;
    return true;
  }
  if (IsKey("deepreplace", Text(v))) {
    if (!IsListItem(s[i + 1])) return false;
    i += 2;
    return GlobalValue(s, i, depth + 1) && GlobalValue(s, i, depth + 1);
  }
  return false;
}

bool IsDefinitionList(tlogoobject* v) {
  tItems d(tLogoList::Cast(v));
  return IsListItem(v) && d.size() == 2 && IsWordItem(d[0]) &&
         gCompareNames(Text(d[0]), DeclarationPrefixText(4)) == 0 && IsWordItem(d[1]);
}

// The name a definition text defines: the word after "to".
std::string DefinedName(const std::string& text) {
  size_t at = text.find_first_not_of(' ');
  if (at == std::string::npos) return std::string();
  at = text.find(' ', at);
  if (at == std::string::npos) return std::string();
  at = text.find_first_not_of(' ', at);
  if (at == std::string::npos) return std::string();
  const size_t end = text.find_first_of(" \r\n\xB6", at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The statements of one received text in turn, checked against what the receiver trusts and
// has and against the objects the statements before made.
class tObjectsCheck {
 public:
  explicit tObjectsCheck(const tReceivedTrust& trust) : trust_(trust) {}

  bool StatementAllowed(const tProjectStatement& st) {
    if (st.definition) {
      // A definition lands in the object its prefix names; without one in the receiver.
      std::string prefix = st.prefix;
      if (!prefix.empty() && prefix.back() == '\'') prefix.pop_back();
      return CodeGoesTo(prefix) && NameFree(DefinedName(st.definitionText));
    }
    tRefHolder list(tLogoList::CreateFromText(st.text, false));
    tItems s(tLogoList::Cast(list.get()));
    if (s.size() == 0) return false;
    // The sender's globals and property lists, which the writer adds to every object it
    // sends: taken only from a peer whose code is trusted, else passed over by the load.
    if (OnlyGlobals(s)) return true;
    for (size_t i = 0; i < s.size();)
      if (!Command(s, i)) return false;
    return true;
  }

 private:
  // A one-part path that names an object the text made before: the load numbers "#n" from
  // its own first object, so a number within those it made can name nothing that stood
  // before it.
  bool MadeHere(const std::string& path) const {
    uint32_t n = 0;
    return path.find('\'') == std::string::npos && ParseObjectNumber(path, n) && n >= 1 &&
           n <= made_;
  }

  // A path an object is only read by (a class, a behaviour, a name in an order): any name,
  // and numbers only of the objects the text made.
  bool Readable(const std::string& path) const {
    return EveryPart(path,
                     [&](const std::string& part) { return !IsObjectNumber(part) || MadeHere(part); });
  }

  // Where the text may make an object: where the load puts it, in the world, or in one of its
  // own objects.
  bool IsPlace(const std::string& path) const {
    return path.empty() || IsSectionSynonym("class", "main", path) || MadeHere(path);
  }

  // Code may go into the object the path names: the receiver trusts the peer's code, and the
  // object is one the text makes.
  bool CodeGoesTo(const std::string& path) const { return trust_.code && MadeHere(path); }

  // An object the receiver or the main object has by that name, or nil.
  tmultiobject* Existing(const std::string& name) const {
    if (IsObjectNumber(name)) return nullptr;
    tNameCode code = Names().hasClassSynonyms ? ClassSynonymCode(name) : 0;
    if (!code) code = FindNameCode(name);
    if (!code) return nullptr;
    for (tmultiobject* m : {trust_.receiver, AsMultiObject(ObjectModel().mainObject)}) {
      if (!m) continue;
      try {
        if (tmultiobject* o = m->LookupObject(code)) return o;
      } catch (const eLogoException&) {
        // A special name without its object.
      }
    }
    return nullptr;
  }

  // The class or behaviour an object of the text takes: one of the text's own or one the
  // receiver has, but without trust in the peer's code none that runs its peers' code.
  bool ParentAllowed(tlogoobject* word) const {
    if (!IsQuoted(word)) return false;
    const std::string name = Unquoted(Text(word));
    return Readable(name) && (trust_.code || !RunsPeersCode(Existing(name)));
  }

  // A drawing order's inputs: ( list a'myname b'myname ... )
  bool OrderList(const tItems& s, size_t& i) const {
    if (Text(s[i]) != "(" || !IsWordItem(s[i + 1]) || !IsKey("list", Text(s[i + 1]))) return false;
    for (i += 2; i < s.size(); ++i) {
      if (!IsWordItem(s[i])) return false;
      if (Text(s[i]) == ")") {
        ++i;
        return true;
      }
      std::string path, command;
      SplitCommand(Text(s[i]), path, command);
      if (!IsPath(path) || !Readable(path) || !IsKey("myname", command)) return false;
    }
    return false;
  }

  // A name an object or a definition of the text may take: none of the forms' commands, no
  // primitive, and no procedure or object the receiver or the main object has.
  bool NameFree(const std::string& name) const {
    if (name.empty() || IsReservedName(name) || IsObjectNumber(name)) return false;
    const tNameCode code = FindNameCode(name);
    // Never interned: nobody has that name.
    if (!code) return true;
    for (tmultiobject* m : {trust_.receiver, AsMultiObject(ObjectModel().mainObject)}) {
      if (!m) continue;
      int32_t level = 0;
      try {
        if (m->LookupProc(code, level) || m->LookupObject(code)) return false;
      } catch (const eLogoException&) {
        // A special name without its object: still not the text's to take.
        return false;
      }
    }
    return true;
  }

  // The entries of a creation or state list, name and value by turns, each key taken as the
  // load takes it. The object's own data may come: every value as it stands (none the load
  // would work out), no place of its choosing (the load and the "#n'" prefixes place it), its
  // own name only where free. A definition or a handler (define'greet |...|, event'onClick
  // [...], or an event's own name) is code: only where code may go, a definition's name free.
  // runEnabled on, by any name or number, only from a trusted peer. No name declared with
  // prefixes may be one of the forms' commands.
  bool EntriesAllowed(tlogoobject* list, bool codeHere) const {
    tItems items(tLogoList::Cast(list));
    for (size_t i = 0; i < items.size(); i += 2) {
      tlogoobject* value = items[i + 1];
      if (IsTemplateValue(value)) return false;
      if (!IsWordItem(items[i])) continue;
      const tKey key(items[i]);
      if (key.whole.find('\'') != std::string::npos && IsReservedName(key.name)) return false;
      if (key.IsEvent() || key.IsDefinition()) {
        if (!codeHere) return false;
        // A definition text defines the name after its "to", whatever the entry says.
        if (key.IsDefinition() &&
            (!NameFree(key.name) || (IsWordItem(value) && !NameFree(DefinedName(Text(value))))))
          return false;
        continue;
      }
      if (key.Takes(kRowMyPlace)) return false;
      if (!trust_.code && key.Takes(kRowRunEnabled) && !IsOff(value)) return false;
      if (key.IsName() && !NameFree(Unquoted(Text(value)))) return false;
    }
    return true;
  }

  // One command of a statement at i, with its inputs; i moves past them. The text makes its
  // objects where the load puts them, in the world or in an object of its own, and changes
  // only the objects it makes ("#n"): never one the receiver has, the receiving net objects
  // and the main window among them.
  bool Command(const tItems& s, size_t& i) {
    if (!IsWordItem(s[i])) return false;
    std::string path, command;
    SplitCommand(Text(s[i]), path, command);
    if (!path.empty() && !IsPath(path)) return false;
    const size_t at = i + 1;
    // A creation makes the next object the text's "#n" count.
    if (IsKey("newclass", command)) {
      i += 4;
      return IsPlace(path) && ParentAllowed(s[at]) && IsQuoted(s[at + 1]) &&
             IsListItem(s[at + 2]) && NameFree(Unquoted(Text(s[at + 1]))) &&
             EntriesAllowed(s[at + 2], trust_.code) && Made();
    }
    if (IsKey(".new.", command)) {
      i += 3;
      return IsPlace(path) && ParentAllowed(s[at]) && IsListItem(s[at + 1]) &&
             EntriesAllowed(s[at + 1], trust_.code) && Made();
    }
    if (IsKey(".setstate.", command)) {
      i += 2;
      return MadeHere(path) && IsListItem(s[at]) && EntriesAllowed(s[at], CodeGoesTo(path));
    }
    if (IsKey("setstate", command)) {
      i += 2;
      if (!IsDefinitionList(s[at])) return false;
      tItems d(tLogoList::Cast(s[at]));
      return CodeGoesTo(path) && NameFree(DefinedName(Text(d[1])));
    }
    if (IsKey(".addbehaviour", command)) {
      i += 2;
      return MadeHere(path) && ParentAllowed(s[at]);
    }
    if (IsPageWhoSetter(command)) {
      i += 2;
      return MadeHere(path) && (IsListItem(s[at]) || IsQuoted(s[at]));
    }
    if (IsKey("reorder", command)) {
      i = at;
      return MadeHere(path) && OrderList(s, i);
    }
    if (!path.empty()) return false;
    // Globals and property lists beside other commands: a statement the load cannot pass
    // over in part.
    if (IsKey("setplist", command)) {
      i += 3;
      return trust_.code && IsQuoted(s[at]) && IsListItem(s[at + 1]);
    }
    if (IsKey("make", command)) {
      i = at + 1;
      return trust_.code && IsQuoted(s[at]) && GlobalValue(s, i);
    }
    return false;
  }

  bool Made() {
    ++made_;
    return true;
  }

  const tReceivedTrust& trust_;
  // The objects the statements so far make.
  uint32_t made_ = 0;
};

// The loader reads statements as a load does: a list left open closes at the end.
class tLoadDepth {
 public:
  tLoadDepth() { ++ValueOptions().projectLoadDepth; }
  ~tLoadDepth() { --ValueOptions().projectLoadDepth; }
};

}  // namespace

void CheckReceivedObjects(const std::string& bytes, const tReceivedTrust& trust) {
  std::string text = bytes;
  tProjectContainer container;
  // A packed text unpacks to no more than a frame may carry, refused before it is unpacked.
  if (ReadProjectContainer(bytes, container, true, {int64_t(kNetMaxBody), erBadStructure})) {
    if (!container.language.empty() && !IsCurrentLanguage(container.language)) return;
    if (!container.hasText) return;
    text = container.text;
  }
  tLoadDepth depth;
  tObjectsCheck check(trust);
  CutProjectStatements(text, tStatementOptions{}, [&](const tProjectStatement& st) {
    if (!IsRunnableStatement(st.text)) return;
    bool allowed = false;
    try {
      allowed = check.StatementAllowed(st);
    } catch (const eLogoException&) {
      allowed = false;
    }
    if (!allowed) throw eLogoException::CreateValueText(erBadStructure, st.text);
  });
}

bool SkipsReceivedStatement(const tProjectStatement& st, const tReceivedTrust& trust) {
  if (trust.code || st.definition || !IsRunnableStatement(st.text)) return false;
  tLoadDepth depth;
  tRefHolder list(tLogoList::CreateFromText(st.text, false));
  return OnlyGlobals(tItems(tLogoList::Cast(list.get())));
}

void LoadReceivedObjects(const std::string& bytes, tlogoobject* placement,
                         const tReceivedTrust& trust) {
  CheckReceivedObjects(bytes, trust);
  auto* world = dynamic_cast<tMainLogoObject*>(ObjectModel().mainObject);
  tObjStream stream(bytes.data(), bytes.size());
  tLoadExtras extras;
  extras.skipStatement = [&](const tProjectStatement& st) { return SkipsReceivedStatement(st, trust); };
  extras.ownNumbering = true;
  LoadLogoSource(world, placement, stream, false, false, std::string(), &extras);
}
