// The list helpers of object creation and the stand-in for the main world object.
#include "CodeBlock.h"
#include "Container.h"
#include "LangDict.h"
#include "LobjectCmd.h"
#include "LobjectLocals.h"
#include "LogoList.h"
#include "LogoStack.h"
#include "LogoWord.h"
#include "ThreadState.h"
#include "codes.h"
#include "errors.h"
#include "evaluator.h"

// Answers the image of a number for RestorePropertyListImages. While it is unset, or when it
// answers null, the saved value stays.
tlogoobject* (*gLoadedImageHook)(int32_t number) = nullptr;

// ============================================================================================
// List helpers.

namespace objlists {

namespace {

bool IsWordText(tlogoobject* v, const char* text) {
  return v && v->IsWord() && !v->IsNumber() && v->AsText() == text;
}

// The name of a property number 0 to 194 whose row has one; anything else stays.
tlogoobject* PropertyName(tlogoobject* name) {
  if (!name || !name->IsNumber() || !name->IsInteger()) return name;
  const int32_t row = name->AsInteger();
  if (row < 0 || row >= kPropertyRowCount || !PropertyRowKey(row)) return name;
  const sstrings& synonyms = gPropertyRows[row].synonyms;
  if (synonyms.empty()) return name;
  return tLogoString::Create(synonyms[0]);
}

// The value with the item at the path of 1-based positions replaced; an empty path replaces
// the whole value; a position outside a list, or a non-list on the way, leaves it unchanged.
tlogoobject* DeepReplaceAt(tlogoobject* value, const std::vector<int32_t>& path, size_t depth,
                           tlogoobject* item) {
  // Each level rebuilds its list around the item that changed: with path 2 1 and item x, [a [b c]]
  // becomes [a [x c]]. An untouched level answers the very same object, which the level above
  // finds out by comparing addresses, so a path that leads nowhere makes no new list. The depth
  // limit bounds the recursion.
  if (depth >= path.size()) return item;
  tLogoList* cells = tLogoList::Cast(value);
  if (!cells || !cells->first || depth > 1000) return value;
  const int32_t wanted = path[depth];
  tLogoStack out(64);
  int32_t n = 0;
  bool changed = false;
  for (tLogoList* c = cells; c && c->first; c = c->rest, ++n) {
    if (n + 1 == wanted) {
      tRefHolder inner(DeepReplaceAt(c->first, path, depth + 1, item));
      changed = inner.get() != c->first;
      out.Push(inner.get());
    } else {
      out.Push(c->first);
    }
  }
  if (!changed) return value;
  return tLogoList::CreateFromStack(out, n);
}

}  // namespace

// Walks the list as name, value, name, value and evaluates two forms of value: a word of more than
// one character starting with a colon, and a group in parentheses. From w :x h ( 1 + 2 ) come four
// items: w, the value of :x, h and the result of the group.
tlogoobject* EvaluateTemplateValues(tlogoobject* list) {
  tLogoList* cells = tLogoList::Cast(list);
  if (!cells || !cells->first) return list;
  // The evaluated code may let go of the list, so a reference keeps the cells being walked alive.
  tRefHolder hold(list);
  tLogoStack out(64);
  int32_t n = 0;
  int64_t position = 0;
  for (tLogoList* c = cells; c && c->first;) {
    tlogoobject* item = c->first;
    // Counts names and values, not cells: a whole group takes one position, so the item after it
    // is a name again.
    const bool isValue = (position++ % 2) == 1;
    if (isValue && item->IsWord() && !item->IsNumber()) {
      const std::string text = item->AsText();
      if (text.size() > 1 && text[0] == ':') {
        out.Push(EvalCode(item->Compile(kCompileLine)));
        ++n;
        c = c->rest;
        continue;
      }
      if (text == "(") {
        // The group up to the matching ")"; without one the "(" stays a word.
        int32_t depth = 0;
        tLogoList* end = nullptr;
        int32_t length = 0;
        // The scan starts on the opening word, which brings depth to 1, and ends where depth is
        // back at 0. For ( 1 + ( 2 ) ) it goes 1, 2, 1, 0 and length becomes 7; the extra ++length
        // counts the closing word, since break skips the loop's own.
        for (tLogoList* g = c; g && g->first; g = g->rest, ++length) {
          if (IsWordText(g->first, "(")) ++depth;
          if (IsWordText(g->first, ")") && --depth == 0) {
            end = g;
            ++length;
            break;
          }
        }
        if (end) {
          tLogoStack group(length + 1);
          int32_t k = 0;
          for (tLogoList* g = c; k < length; g = g->rest, ++k) group.Push(g->first);
          tRefHolder groupList(tLogoList::CreateFromStack(group, length));
          out.Push(EvalCode(groupList.get()->Compile(kCompileLine)));
          ++n;
          c = end->rest;
          continue;
        }
      }
    }
    out.Push(item);
    ++n;
    c = c->rest;
  }
  return tLogoList::CreateFromStack(out, n);
}

// Keeps the first pair of a name and drops later ones: a 1 b 2 a 3 becomes a 1 b 2. A last name
// without a value is kept even when it repeats an earlier one.
tlogoobject* RemoveDuplicateProperties(tlogoobject* list) {
  tLogoList* cells = tLogoList::Cast(list);
  if (!cells || !cells->first) return list;
  tRefHolder hold(list);
  tLogoStack out(64);
  int32_t n = 0;
  std::vector<tlogoobject*> seen;
  for (tLogoList* c = cells; c && c->first;) {
    tlogoobject* name = c->first;
    tLogoList* valueCell = c->rest;
    if (!valueCell || !valueCell->first) {
      out.Push(name);
      ++n;
      break;
    }
    bool repeated = false;
    for (tlogoobject* s : seen)
      if (s->Equals(name)) {
        repeated = true;
        break;
      }
    if (!repeated) {
      seen.push_back(name);
      out.Push(name);
      out.Push(valueCell->first);
      n += 2;
    }
    c = valueCell->rest;
  }
  return tLogoList::CreateFromStack(out, n);
}

tlogoobject* PropertyListToNames(tlogoobject* value) {
  tLogoList* cells = tLogoList::Cast(value);
  if (!cells || !cells->first) return new tLogoList();
  // Evaluation must come before names are told from values: it folds a group of several cells into
  // one item, and only then does plain alternation fit.
  tRefHolder evaluated(EvaluateTemplateValues(value));
  tLogoStack out(64);
  int32_t n = 0;
  bool isName = true;
  for (tLogoList* c = tLogoList::Cast(evaluated.get()); c && c->first; c = c->rest, ++n) {
    out.Push(isName ? PropertyName(c->first) : c->first);
    isName = !isName;
  }
  return tLogoList::CreateFromStack(out, n);
}

// Reads name and value pairs, with an optional last item that says where images belong. In p [a b
// c] [[3 0 2]] the entry puts image 3 into pair 0 at path 2, in place of b. Pairs count from 0,
// path positions from 1. The first pass collects the entries; the second rebuilds the pairs and
// leaves the table out.
tlogoobject* RestorePropertyListImages(tlogoobject* value) {
  tLogoList* cells = tLogoList::Cast(value);
  if (!cells || !cells->first) return new tLogoList();
  tRefHolder hold(value);
  const int32_t count = ListCount(cells);
  // 1. An odd last item is the image table: [image pair path...] entries.
  struct tImageRef {
    int32_t image;
    int32_t pair;
    std::vector<int32_t> path;
  };
  std::vector<tImageRef> refs;
  int32_t pairItems = count;
  if (count % 2 == 1) {
    pairItems = count - 1;
    tLogoList* last = cells;
    for (int32_t i = 1; i < count; ++i) last = last->rest;
    for (tLogoList* e = tLogoList::Cast(last->first); e && e->first; e = e->rest) {
      tLogoList* entry = tLogoList::Cast(e->first);
      // An entry without two leading integers is passed over; one without a path is kept and
      // replaces the whole value.
      if (!entry || !entry->first || !entry->rest || !entry->rest->first) continue;
      if (!entry->first->IsInteger() || !entry->rest->first->IsInteger()) continue;
      tImageRef r{entry->first->AsInteger(), entry->rest->first->AsInteger(), {}};
      for (tLogoList* p = entry->rest->rest; p && p->first; p = p->rest)
        if (p->first->IsInteger()) r.path.push_back(p->first->AsInteger());
      refs.push_back(std::move(r));
    }
  }
  // 2.
  tLogoStack out(64);
  int32_t n = 0;
  size_t used = 0;
  int32_t pair = 0;
  tLogoList* c = cells;
  for (int32_t i = 0; i < pairItems && c && c->first; ++i, c = c->rest, ++n) {
    if (i % 2 == 0) {
      out.Push(PropertyName(c->first));
      continue;
    }
    tlogoobject* current = tlogoobject::AddRef(c->first);
    // The entries must stand in rising pair order, because used moves on only past entries of the
    // pair at hand.
    while (used < refs.size() && refs[used].pair == pair) {
      tlogoobject* image =
          gLoadedImageHook ? gLoadedImageHook(std::max(refs[used].image, 1)) : nullptr;
      // Without the project's images the value stays as saved.
      if (image) {
        tlogoobject* replaced = DeepReplaceAt(current, refs[used].path, 0, image);
        SetRef(current, replaced);
      }
      ++used;
    }
    out.Push(current);
    tlogoobject::Release(current);
    ++pair;
  }
  return tLogoList::CreateFromStack(out, n);
}

}  // namespace objlists

// ============================================================================================
// The stand-in world.

namespace {

tlogoobject* WorldCreate(void*) {
  if (tmultiobject* current = AsMultiObject(CurrentThreadState().currentObject))
    current->ReadCreationParams();
  return nullptr;
}

tlogoobject* WorldNothing(void*) { return nullptr; }

// The table of globals in force before the world was made, put back by DestroyWorldStandIn. There
// is one slot, so a second world must not be made before the first is destroyed.
tLogoGlobalVarTab* gPreviousGlobals = nullptr;

}  // namespace

void tWorldStandIn::Create(tLogoStack& stack, const std::string& aName, int32_t n) {
  tcontainerobject::Create(stack, aName, n);
  instanceClass = nullptr;
}

void tWorldStandIn::InitTable() {
  tcontainerobject::InitTable();
  globalVars = new tLogoGlobalVarTab(this);
  // A builtin code of 0 falls back to interning the name, so the variable is defined either way;
  // namePrefix and fileName below do the same.
  ownVarTable->Define(gBuiltinCodes.childdestination ? gBuiltinCodes.childdestination
                                                     : InternName("@childdestination"),
                      tLogoInt::Create(0));
  RegisterMain0p(table, "create", etFun, MakeRoutine(&WorldCreate, this));
  RegisterMain0p(table, "destroy", etFun, MakeRoutine(&WorldNothing, this));
  RegisterNamed<tOutput>(table, "output");
  RegisterNamed<tStop>(table, "stop");
  DefineVar(gBuiltinCodes.namePrefix ? gBuiltinCodes.namePrefix
                                     : InternName(GetDictWord("name", "namePrefix")),
            tLogoString::Create(GetDictWord("prefix", "main")));
  DefineVar(
      gBuiltinCodes.fileName ? gBuiltinCodes.fileName : InternName(GetDictWord("name", "fileName")),
      tLogoString::Create(std::string()));
}

// Each field is emptied before its object is deleted or released, so code that runs meanwhile
// finds null and not a dying object. The program-wide table is let go only when it is this
// world's.
void tWorldStandIn::Teardown(tErrorKeeper& errors) {
  tcontainerobject::Teardown(errors);
  if (gGlobalVarTab == globalVars) gGlobalVarTab = nullptr;
  tLogoGlobalVarTab* globals = globalVars;
  globalVars = nullptr;
  errors.Run([&] { delete globals; });
  tlogoobject* refs = saveImageRefs;
  saveImageRefs = nullptr;
  tlogoobject::Release(refs);
  tlogoobject* images = saveImages;
  saveImages = nullptr;
  tlogoobject::Release(images);
}

// An image's number is its place from the end of the list, and new images go in front, so numbers
// given out earlier stay right. With C B A, looking up B gives 3 - 2 + 1 = 2, and a new image
// becomes 4. The walk goes on after a match because the whole count is needed. Images match by
// address, not by content.
int32_t tWorldStandIn::AddSaveImage(tlogoobject* image) {
  int32_t fromEnd = 0;
  int32_t count = 0;
  bool found = false;
  for (tLogoList* c = tLogoList::Cast(saveImages); c && c->first; c = c->rest) {
    ++count;
    if (!found && c->first == image) {
      found = true;
      fromEnd = count;
    }
  }
  if (found) return count - fromEnd + 1;
  tLogoList* rest = tLogoList::Cast(saveImages);
  // An empty list is a cell without a first item; null takes its place so that it does not become
  // the tail.
  tlogoobject* fresh = tLogoList::CreateCell(image, rest && rest->first ? rest : nullptr);
  SetRef(saveImages, fresh);
  return count + 1;
}

// Copies the whole list to add one inner list at its end, so references keep the order of the
// calls.
void tWorldStandIn::AppendImageRef(const std::vector<int32_t>& numbers) {
  tLogoStack items(int32_t(numbers.size()) + 8);
  int32_t n = 0;
  for (tLogoList* c = tLogoList::Cast(saveImageRefs); c && c->first; c = c->rest, ++n)
    items.Push(c->first);
  tLogoStack ref(int32_t(numbers.size()) + 1);
  for (int32_t v : numbers) ref.Push(tLogoInt::Create(v));
  items.Push(tLogoList::CreateFromStack(ref, int32_t(numbers.size())));
  SetRef(saveImageRefs, tLogoList::CreateFromStack(items, n + 1));
}

// Reports that there is no image: both results are cleared, so nothing of an earlier search
// remains, and the list comes back as it was.
tlogoobject* tWorldStandIn::FindFirstImage(tlogoobject* list, tlogoobject*& image,
                                           std::vector<int32_t>& path) {
  image = nullptr;
  path.clear();
  return list;
}

// Hands the list over together with its reference: the caller has to release it, and the next
// AppendImageRef starts a new list.
tlogoobject* tWorldStandIn::TakeSaveImageRefs() {
  tlogoobject* refs = saveImageRefs;
  saveImageRefs = nullptr;
  return refs;
}

// Needs a thread that already has a value stack and raises erUnexpected otherwise. The globals are
// switched only after the object exists, since InitTable makes its table.
tWorldStandIn* CreateWorldStandIn() {
  InstallObjectModel();
  ThreadState& state = CurrentThreadState();
  if (!state.valueStack) RaiseCode(erUnexpected);
  const std::string name = GetCodeName(MainClassCode());
  tWorldStandIn* world = CreateObjectOf<tWorldStandIn>(*state.valueStack, name, -1);
  SetRef(gMainObject, world);
  gPreviousGlobals = gGlobalVarTab;
  gGlobalVarTab = world->globalVars;
  gSaveWorld = world;
  return world;
}

// Undoes CreateWorldStandIn in an order that matters: the world ends first, then the other
// objects, then the global state is reset. The object model goes last, after the sweep of ended
// objects.
void DestroyWorldStandIn() {
  ThreadState& state = CurrentThreadState();
  tmultiobject* world = gMainObject;
  // The world stays the current object while everything ends, so no addressee restored
  // during the end is nil.
  state.currentObject = world;
  if (world) {
    tErrorKeeper ignored;
    FreeObject(world, false, ignored);
  }
  FreeAllObjects();
  tmultiobject* active = gActiveToolButton;
  gActiveToolButton = nullptr;
  tlogoobject::Release(active);
  if (dynamic_cast<tWorldStandIn*>(gSaveWorld) == world) gSaveWorld = nullptr;
  // Teardown sets the global table to null when it was this world's, so the earlier one is put
  // back here.
  gGlobalVarTab = gPreviousGlobals;
  gPreviousGlobals = nullptr;
  state.currentObject = nullptr;
  state.lastObject = nullptr;
  gNumberingBase = nullptr;
  gNumberingShift = 0;
  gObjectNameCounter = 1;
  // The global is emptied before its reference is released through the local copy, so it does not
  // point at an object being deleted.
  gMainObject = nullptr;
  tlogoobject::Release(world);
  SweepEndedObjects();
  UninstallObjectModel();
}
