/*
 * Writes the entries of name tables as lines of project text, and supplies the in-memory stream
 * they can go to. An entry's SaveToStream first drops what is not to be saved, then builds its
 * value or definition text, and the mode picks the form of the line that WriteLine sends out.
 * Images cannot stand in text, so the save world found in SaveWorldState() numbers them and counts
 * the entries, which lets a reference name both image and entry.
 */
#include "core/tables/SaveText.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/names/LangDict.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoWord.h"

// Any positive indent gives a single tab. A text that is just the character 0x1A goes out bare,
// with neither tab nor line end.
void WriteLine(TStream& stream, int32_t indent, const std::string& text) {
  std::string line;
  if (text.size() == 1 && text[0] == '\x1A') {
    line = text;
  } else {
    line.reserve(text.size() + 3);
    if (indent > 0) line += '\t';
    line += text;
    line += "\r\n";
  }
  // Lines of project text are far below 2 GB; a longer one cannot be written in one piece.
  if (line.size() > size_t(INT32_MAX)) throw EStreamError("line too long to write");
  // Write reports how many bytes it took; a short count is raised as an error so that a cut-off
  // line can't pass as saved.
  const int32_t n = static_cast<int32_t>(line.size());
  if (stream.Write(line.data(), n) != n) throw EStreamError("stream write error");
}

// --- tStringStream ---

int32_t tStringStream::Read(void* buffer, int32_t count) {
  // Seek may leave the position beyond the end, which reads as end of data and keeps the
  // subtraction below positive.
  if (count <= 0 || pos_ >= int64_t(data.size())) return 0;
  const int64_t n = std::min<int64_t>(count, int64_t(data.size()) - pos_);
  std::memcpy(buffer, data.data() + pos_, size_t(n));
  pos_ += n;
  return static_cast<int32_t>(n);
}

int32_t tStringStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  // Fills the gap left by a seek past the end with zeros: with 3 bytes held and the position at 5,
  // writing 2 bytes gives 7, of which bytes 3 and 4 are zero.
  if (pos_ > int64_t(data.size())) data.resize(size_t(pos_), '\0');
  const size_t end = size_t(pos_) + size_t(count);
  if (end > data.size()) data.resize(end);
  std::memcpy(data.data() + pos_, buffer, size_t(count));
  pos_ = int64_t(end);
  return count;
}

int64_t tStringStream::Seek(int64_t offset, int origin) {
  const int64_t p = MemorySeekTarget(offset, origin, pos_, int64_t(data.size()));
  // A negative target is handed back to the caller and the position stays where it was.
  if (p >= 0) pos_ = p;
  return p;
}

// --- declaration prefixes ---

std::string DeclarationPrefixText(int32_t kind) {
  // Indexed by kind, so the order is fixed: 1 gives common, 2 event, 4 define. Kind 0 and kinds
  // outside the table give an empty prefix; a key without a dictionary word stands for itself.
  static const char* const kKeys[] = {nullptr,  "common",  "event",      "procedure",
                                      "define", "setting", "var",        "variable",
                                      "own",    "global",  "properties", "object"};
  if (kind <= 0 || kind >= int32_t(std::size(kKeys))) return {};
  std::string w = GetFirstWord("param", kKeys[kind]);
  if (w.empty()) w = kKeys[kind];
  return w + "'";
}

// --- writing entries ---

namespace {

std::string LoadImageCall(int32_t n) {
  return "( " + GetDictWord("class", "main") + "'" + GetDictName(".loadimage") + " " +
         IntToText(n) + " )";
}

// Positions separated by blanks in brackets: {2, 1} becomes "[2 1]", and an empty path "[]".
std::string PathText(const std::vector<int32_t>& path) {
  std::string t = "[";
  for (size_t i = 0; i < path.size(); ++i) {
    if (i) t += ' ';
    t += IntToText(path[i]);
  }
  return t + "]";
}

// Number of an image in the running save: 0 for the built-in turtle image.
int32_t SaveImageNumber(tlogoobject* image, bool& isDefault) {
  isDefault = SaveWorldState().saveWorld->IsDefaultTurtleImage(image);
  return isDefault ? 0 : SaveWorldState().saveWorld->AddSaveImage(image);
}

// The text of a value that is or holds images (steps a and b of the entry writer).
std::string ImageValueText(tlogoobject* v, int32_t mode) {
  // Number of the entry being written; SaveToStream raises it only after the line is out, so every
  // reference made here points at this entry.
  const int32_t k = SaveWorldState().saveWorld->SaveEntryNumber();
  if (v->IsImage()) {
    bool isDefault;
    const int32_t n = SaveImageNumber(v, isDefault);
    // Global values carry the load call in their own text. In the other modes "[]" holds the place
    // and a reference {image, entry} is recorded, except for the default image, which gets none.
    if (mode == kSaveGlobals) return LoadImageCall(n);
    if (!isDefault) SaveWorldState().saveWorld->AppendImageRef({n, k});
    return "[]";
  }
  std::string prefix, suffix;
  tlogoobject* m = tlogoobject::AddRef(v);
  try {
    // Each round takes one image out of the value until none is left. The rest is obtained before
    // the old value is released, because the search still reads it.
    while (SaveWorldState().saveWorld->ContainsImage(m)) {
      tlogoobject* image = nullptr;
      std::vector<int32_t> path;
      tlogoobject* rest =
          tlogoobject::AddRef(SaveWorldState().saveWorld->FindFirstImage(m, image, path));
      tlogoobject::Release(m);
      m = rest;
      if (!image || !m) break;  // nothing was taken out: stop rather than loop
      bool isDefault;
      const int32_t n = SaveImageNumber(image, isDefault);
      if (mode == kSaveGlobals) {
        // Prefixes grow at the front and suffixes at the back, so the calls nest: for images at
        // paths p1 and p2 the text reads deepreplace p2 deepreplace p1 value load1 load2, and the
        // innermost call gets the first image.
        prefix = GetDictName("deepreplace") + " " + PathText(path) + " " + prefix;
        suffix += " " + LoadImageCall(n);
      } else if (!isDefault) {
        // For a nested image the reference goes on with its path: image 3 at path 2 1 in entry 7
        // is recorded as {3, 7, 2, 1}.
        std::vector<int32_t> ref = {n, k};
        ref.insert(ref.end(), path.begin(), path.end());
        SaveWorldState().saveWorld->AppendImageRef(ref);
      }
    }
    std::string text = m ? m->SourceText(true) : std::string("[]");
    tlogoobject::Release(m);
    return mode == kSaveGlobals ? prefix + text + suffix : text;
  } catch (...) {
    tlogoobject::Release(m);
    throw;
  }
}

}  // namespace

void tTabDesc::SaveToStream(TStream& stream, int32_t level, int32_t mode) {
  auto* var = dynamic_cast<tLogoVarDesc*>(this);
  if (!var || var->IsPseudoVarPrototype()) return;
  const std::string name = GetName();
  if (IsInternalName(name)) return;
  const int32_t row = var->PropertyRow();
  // At level 0 a property is keyed by its row number instead of its name; other variables, and
  // properties at deeper levels, use the quoted name.
  const std::string key = (row >= 0 && level == 0) ? IntToText(row) : QuoteWord(name);
  // Tested before GetValue, since reading a property runs its getter.
  if (flags & (kDoNotSavePerm | kDoNotSaveNow)) return;

  tRefHolder held(GetValue());
  tlogoobject* v = held.get();
  // A variable without value has nothing that would read back; it is left out and takes no
  // number in the object's creation list.
  if (!v) return;

  std::string text;
  if (SaveWorldState().saveWorld &&
      (v->IsImage() || (v->IsList() && SaveWorldState().saveWorld->ContainsImage(v)))) {
    text = ImageValueText(v, mode);
  } else if (v->IsImage()) {
    text = "[]";  // no world to number it
  } else {
    text = GetText();
    // The make line takes its value as an input, so a word needs a leading quote to be read as a
    // word; numbers and lists go without.
    if (mode == kSaveGlobals && v->IsWord() && !v->IsNumber()) text = "\"" + text;
  }

  switch (mode) {
    case kSaveGlobals:
      WriteLine(stream, 0, GetDictName("make") + " \"" + key + " " + text);
      break;
    case kSaveOwnVars:
      WriteLine(stream, 1, (var->common ? DeclarationPrefixText(1) : "") + key + " " + text);
      break;
    case kSaveEvents:
      WriteLine(stream, 1, DeclarationPrefixText(2) + key + " " + text);
      break;
    case kSaveClasslessVars:
      if (!var->common) WriteLine(stream, 1, key + " " + text);
      break;
    default:
      break;  // variable entries have no line in a procedure table
  }
  if (SaveWorldState().saveWorld) SaveWorldState().saveWorld->IncrementSaveEntryNumber();
}

void tProcDesc::SaveToStream(TStream& stream, int32_t level, int32_t mode) {
  if (!IsUserProc()) return;
  const std::string name = GetName();
  if (IsInternalName(name)) return;
  const std::string source = StoredSource();
  std::string definition;
  // Stored source is preferred and written as one quoted word; without it the procedure's list
  // form is written, or "[]" when there is no list.
  if (!source.empty()) {
    definition = QuoteWord(source);
  } else {
    tRefHolder list(AsList());
    definition = list.get() ? list.get()->DisplayText(true) : std::string("[]");
  }
  WriteLine(stream, 1, DeclarationPrefixText(4) + QuoteWord(name) + " " + definition);
}
