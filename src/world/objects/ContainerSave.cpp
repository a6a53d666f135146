// Saving one object as Logo text: its creation line, the lines of its variables, procedures
// and events, and the link lines written after all objects exist.
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "world/objects/Container.h"
#include "world/services/WindowServices.h"

namespace {

std::string MainWordText() { return GetDictWord("class", "main"); }

// The key of the name pair of a ".new." line.
std::string NameKey(int32_t level) {
  if (level == 0) return IntToText(kRowDotName);
  const sstrings& synonyms = PropertyRows()[kRowDotName].synonyms;
  return synonyms.empty() ? std::string(".name") : synonyms[0];
}

// "#n" of a numbered place at level 0, the main word for the world, else nothing.
std::string PlacePrefix(tmultiobject* where, int32_t level) {
  if (!where || level != 0) return std::string();
  if (where->saveNumber != 0) return "#" + IntToText(where->saveNumber);
  if (where == ObjectModel().mainObject) return MainWordText();
  return std::string();
}

}  // namespace

std::string SaveRef(tmultiobject* object, int32_t level) {
  if (!object) return std::string();
  if (level == 0 && object->saveNumber != 0) return "#" + IntToText(object->saveNumber);
  return QuoteWord(object->name);
}

void tmultiobject::SaveToStream(TStream& stream, int32_t level) {
  // The creation line: .new. for an instance, newclass for a class, else .setstate.
  tmultiobject* cls = MyParent();
  const std::string q = QuoteWord(name);
  std::string line;
  bool newLine = false;
  if (cls && cls == ObjectModel().mainObject) {
    if (isInstance) {
      line = GetDictName(".new.") + " \"" + MainWordText() + " [" + NameKey(level) + " " + q;
      newLine = true;
    } else {
      line = GetDictName("newclass") + " \"" + MainWordText() + " \"" + q + " [";
    }
  } else if (cls) {
    if (isInstance && IsWindowObject()) {
      line = GetDictName(".setstate.") + " [";
    } else if (isInstance) {
      line = GetDictName(".new.") + " \"" + SaveRef(cls, level) + " [" + NameKey(level) + " " + q;
      newLine = true;
    } else {
      line = GetDictName("newclass") + " \"" + SaveRef(cls, level) + " \"" + q + " [";
    }
  } else {
    if (IsSectionSynonym("class", "main", name)) return;
    line = q + "'" + GetDictName(".setstate.") + " [";
  }
  // Prefixed by the numbered place it stands in, so loading recreates it there.
  tmultiobject* where = place;
  if (!where) {
    auto* control = dynamic_cast<tControlObject*>(this);
    if (control && !isInstance && control->registeredContainer)
      where = control->registeredContainer;
  }
  const std::string prefix = PlacePrefix(where, level);
  if (!prefix.empty()) line = prefix + "'" + line;
  WriteLine(stream, 0, line);
  auto* save = dynamic_cast<tObjectSaveState*>(SaveWorldState().saveWorld);
  if (save) save->SetSaveEntryNumber(newLine ? 1 : 0);
  // Variables, procedures and events.
  if (ownVarTable) ownVarTable->SaveAll(stream, level, cls ? kSaveOwnVars : kSaveClasslessVars);
  tlogoobject::SaveToStream(stream, level);
  if (ownEventTable) ownEventTable->SaveAll(stream, level, kSaveEvents);
  // The image references the lines collected, as one line after them.
  if (save) {
    if (tlogoobject* refs = save->TakeSaveImageRefs()) {
      tRefHolder hold(refs);
      tlogoobject::Release(refs);
      WriteLine(stream, 1, refs->DisplayText(true));
    }
  }
  // A blank line ends the object.
  WriteLine(stream, 0, std::string());
}

void tmultiobject::SaveLinks(TStream& stream, int32_t level) {
  const std::string r = SaveRef(this, level);
  // Behaviours: every parent after the class.
  for (int32_t i = 1; i < parents.Count(); ++i)
    WriteLine(stream, 0,
              r + "'" + GetDictName(".addbehaviour") + " \"" + SaveRef(parents.Get(i), level));
  // A page's tell list.
  if (IsPage()) {
    if (tlogoobject* who = WindowServices().PageWho(this)) {
      tRefHolder hold(who);
      if (!who->IsEmpty()) {
        const std::string setter = MakeSetterName(GetDictName("pagewho"));
        if (who->IsList())
          WriteLine(stream, 0, r + "'" + setter + " " + who->SourceText(true));
        else
          WriteLine(stream, 0, r + "'" + setter + " \"" + who->SourceText(false));
      }
    }
  }
  // The stacking order of a page's or pane's objects.
  if (IsPage() || IsPane()) {
    std::vector<std::string> names;
    if (WindowServices().ZOrderNames(this, level, names)) {
      std::string text = r + "'" + GetDictName("reorder") + " (" + GetDictName("list");
      for (const std::string& n : names) text += " " + n + "'" + GetDictName("myname");
      WriteLine(stream, 0, text + ")");
    }
  }
}
