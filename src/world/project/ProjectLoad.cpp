// Reading project text: statements, "to" definitions, the container around the text, the
// pending load properties, and the events that follow a load.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/eval/Evaluator.h"
#include "core/eval/LogoProc.h"
#include "core/names/LangDict.h"
#include "core/names/LangUI.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/services/ClipboardService.h"
#include "core/services/ImageServices.h"
#include "core/streams/CodedStream.h"
#include "core/streams/Resources.h"
#include "core/streams/Streams.h"
#include "core/support/CodePages.h"
#include "core/tables/InitLists.h"
#include "core/tables/SaveText.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "world/objects/Container.h"
#include "world/prims/Environment.h"
#include "world/prims/MainObj.h"
#include "world/project/Archive.h"
#include "world/project/Project.h"
#include "world/project/ProjectLgf.h"
#include "world/project/Startup.h"
#include "world/services/ProgramServices.h"
#include "world/services/WindowServices.h"

// =============================================================================================
// Statements.

namespace {

constexpr char kEndOfText = 0x1A;
constexpr char kLineBreak = static_cast<char>(0xB6);

std::string TrimSpaces(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  return text.substr(b, e - b);
}

std::string FirstToWord() { return GetDictWord("other", "to"); }

// The candidates of a definition start: the neutral key, then the language's words.
std::vector<std::string> ToCandidates() {
  std::vector<std::string> out = {"\xB7other\xB7to"};
  std::string entry;
  if (FindLogoEntry("other", "to", entry))
    for (const std::string& w : SplitWords(entry))
      if (!TrimSpaces(w).empty()) out.push_back(TrimSpaces(w));
  return out;
}

bool IsEndLine(const std::string& trimmed) {
  return gCompareNames(trimmed,
                       "\xB7other\xB7"
                       "end") == 0 ||
         IsSectionSynonym("other", "end", trimmed);
}

// A definition start turns the line into its state command. Answers whether a definition
// starts.
bool StartsDefinition(std::string& line) {
  const size_t firstNonSpace = line.find_first_not_of(' ');
  if (firstNonSpace == std::string::npos) return false;
  const size_t space = line.find(' ', firstNonSpace);
  if (space == std::string::npos) return false;
  for (const std::string& candidate : ToCandidates()) {
    // d counts from 1; the candidate ends just before the space.
    const int64_t d = int64_t(space) - int64_t(candidate.size()) + 1;
    if (d < 1 || d == 2) continue;
    const std::string part = line.substr(size_t(d - 1), candidate.size());
    if (gCompareNames(part, candidate) != 0) continue;
    line.replace(size_t(d - 1), candidate.size(), FirstToWord());
    if (d == 1 || line[size_t(d - 2)] == '\'') return RewriteDefinitionLine(line, size_t(d));
  }
  return false;
}

}  // namespace

bool RewriteDefinitionLine(std::string& line, size_t d) {
  std::string prefix, rest;
  if (d > 1) {
    prefix = line.substr(0, d - 1);
    rest = line.substr(d - 1);
  } else {
    const size_t k = FirstToWord().size();
    const size_t p = line.find('\'');  // from 0; the 1-based position is p + 1
    if (p != std::string::npos && p + 1 == k + 2) return false;
    rest = line;
    if (p != std::string::npos && p + 1 > k + 2) {
      prefix = line.substr(k + 1, p - k);
      rest = line.substr(0, k + 1) + line.substr(p + 1);
    }
  }
  line = prefix + GetDictName("setstate") + "[" + DeclarationPrefixText(4) + " |" + rest;
  return true;
}

std::string VerboseStatusText(const std::string& statement) {
  return statement.size() > 160 ? statement.substr(0, 160) + "..." : statement;
}

bool IsRunnableStatement(const std::string& statement) {
  if (statement.empty() || statement[0] == ';') return false;
  static const std::string launch = "'launch [startup]";
  const size_t at = statement.find(launch);
  if (at != std::string::npos && statement.size() - (at + launch.size()) <= 1) return false;
  return true;
}

int32_t tProjectStatement::LineOfReading(int32_t readLine, int64_t readOffset) const {
  if (definition)
    return readLine >= 1 && size_t(readLine) <= definitionLines.size()
               ? definitionLines[size_t(readLine - 1)]
               : 0;
  int32_t line = 0;
  for (const auto& [offset, at] : textLines)
    if (readOffset >= 0 && offset <= uint64_t(readOffset)) line = at;
  return line;
}

namespace {

using tCutStatement = tProjectStatement;

// The line of an offset of the text, from 1: a line ends at LF, at CR and at CR LF. Offsets are
// asked in rising order, so the text is counted once.
class tLineCounter {
 public:
  explicit tLineCounter(const std::string& text) : text_(text) {}
  int32_t LineAt(size_t offset) {
    for (; at_ < offset && at_ < text_.size(); ++at_)
      if (text_[at_] == '\n' ||
          (text_[at_] == '\r' && (at_ + 1 >= text_.size() || text_[at_ + 1] != '\n')))
        ++line_;
    return line_;
  }

 private:
  const std::string& text_;
  size_t at_ = 0;
  int32_t line_ = 1;
};

void Cut(const std::string& source, bool lineModeOn,
         const std::function<void(const tCutStatement&)>& emit) {
  const std::string setstateHead = GetDictName("setstate") + "[" + DeclarationPrefixText(4) + " |";
  const std::string& buffer = source;
  size_t pos = 0;
  // The end-of-text mark ends the text wherever it stands.
  const size_t end = std::min(buffer.find(kEndOfText), buffer.size());
  while (pos < end && (buffer[pos] == '\r' || buffer[pos] == '\n')) ++pos;
  bool lineMode = lineModeOn || (pos + 1 < end && buffer[pos] == ';' && buffer[pos + 1] == '!');
  bool inside = false;
  bool firstLine = true;
  tLineCounter lines(buffer);
  while (pos < end) {
    tCutStatement st;
    while (pos < end && (buffer[pos] == 0 || buffer[pos] == '\r' || buffer[pos] == '\n')) ++pos;
    if (pos >= end) break;
    bool complete = false;
    bool definitionDone = false;
    bool extraAfterDefinition = false;
    for (;;) {
      // The line.
      const size_t lineStart = pos;
      size_t stop = pos;
      while (stop < end && buffer[stop] != 0 && buffer[stop] != '\r' && buffer[stop] != '\n')
        ++stop;
      std::string line = buffer.substr(pos, stop - pos);
      const int32_t lineNumber = lines.LineAt(lineStart);
      pos = stop;
      for (char& c : line) {
        if (c == '\t')
          c = ' ';
        else if (static_cast<unsigned char>(c) < 32)
          throw eLogoException::CreateValueText(erQuorvinProject, line);
      }
      // A definition start.
      const bool wasInside = inside;
      if (!inside && st.text.empty() && !line.empty() && StartsDefinition(line)) {
        inside = true;
        // The title line is a line of the definition: one trailing "~" goes.
        if (line.back() == '~') line.pop_back();
        st.definition = true;
        const size_t head = line.find(setstateHead);
        st.prefix = head == std::string::npos ? std::string() : line.substr(0, head);
        st.definitionText =
            head == std::string::npos ? line : line.substr(head + setstateHead.size());
        st.definitionLines.push_back(lineNumber);
        st.textLines.push_back({0, lineNumber});
        st.text = line + kLineBreak;
        complete = false;
      } else if (inside) {
        // Inside a definition.
        complete = false;
        if (!line.empty() && line.back() == '~') line.pop_back();
        const std::string trimmed = TrimSpaces(line);
        if (!trimmed.empty() && IsEndLine(trimmed)) {
          const size_t lead = line.find_first_not_of(' ');
          const size_t trail = line.size() - line.find_last_not_of(' ') - 1;
          line = std::string(lead, ' ') + GetDictWord("other", "end") + std::string(trail, ' ');
          inside = false;
          st.textLines.push_back({st.text.size(), lineNumber});
          st.definitionLines.push_back(lineNumber);
          st.text += line;
          st.definitionText += "\r\n" + TrimSpaces(line);
          // A definition's statement ends with its end line: text after it would otherwise
          // fall inside the open definition word and be lost.
          complete = true;
          definitionDone = true;
        } else if (!line.empty()) {
          st.textLines.push_back({st.text.size(), lineNumber});
          st.definitionLines.push_back(lineNumber);
          st.text += line + kLineBreak;
          st.definitionText += "\r\n" + line;
        }
      } else {
        // Outside a definition.
        (void)wasInside;
        complete = true;
        if (!line.empty()) {
          if (line.back() == '~') {
            line.pop_back();
            complete = false;
            if (firstLine) lineMode = true;
          } else {
            complete = lineMode;
          }
          if (!st.text.empty()) st.text += ' ';
          st.textLines.push_back({st.text.size(), lineNumber});
          st.text += line;
          if (definitionDone) extraAfterDefinition = true;
        }
      }
      // Past the line end (CR, LF or both).
      if (pos < end && buffer[pos] == '\r') ++pos;
      if (pos < end && buffer[pos] == '\n') ++pos;
      // A NUL ends a line and reads as an empty line after it. That empty line steps over it,
      // so every pass moves on, also inside a definition, where empty lines add nothing.
      if (pos == lineStart && pos < end) ++pos;
      firstLine = false;
      if (pos >= end || complete) break;
    }
    // The spaces trimmed off the front move every line's offset; the text is trimmed in place,
    // as a statement may be most of the text.
    const size_t lead = std::min(st.text.find_first_not_of(' '), st.text.size());
    for (auto& [offset, line] : st.textLines) offset = offset > lead ? offset - lead : 0;
    st.text.erase(0, lead);
    st.text.erase(std::min(st.text.find_last_not_of(' ') + 1, st.text.size()));
    // A definition the text ends before its end line still defines, as the reader closes its
    // open word and list at the end of the text.
    if (extraAfterDefinition) st.definition = false;
    st.endless = st.definition && inside;
    emit(st);
  }
}

}  // namespace

void CutStatements(const std::string& text, const tStatementOptions& options,
                   const std::function<void(const std::string&)>& statement) {
  Cut(text, options.lineMode, [&](const tCutStatement& s) { statement(s.text); });
}

void CutProjectStatements(const std::string& text, const tStatementOptions& options,
                          const std::function<void(const tProjectStatement&)>& statement) {
  Cut(text, options.lineMode, statement);
}

// =============================================================================================
// Pending load properties.

tlogoobject* TakeLoadOption(const std::string& name) {
  const std::string key = PendingPropertyKey(name);
  for (size_t i = 0; i < PendingProperties().pendingProperties.size(); ++i) {
    if (PendingProperties().pendingProperties[i].name != key) continue;
    tlogoobject* v = PendingProperties().pendingProperties[i].value;
    PendingProperties().pendingProperties.erase(PendingProperties().pendingProperties.begin() +
                                                int64_t(i));
    return v;
  }
  return nullptr;
}

namespace {

void FillPendingProperties(tlogoobject* properties) {
  ClearPendingProperties();
  // A repeated name replaces the value in its first place; the index finds that place.
  std::unordered_map<std::string, size_t> placeOf;
  tLogoList* c = tLogoList::Cast(properties);
  for (; c && c->first; c = c->rest) {
    tLogoList* valueCell = c->rest;
    if (!valueCell || !valueCell->first) break;  // a trailing name is ignored
    if (!c->first->IsWord()) RaiseValue(erBadStructure, c);
    const std::string key = PendingPropertyKey(c->first->AsText());
    auto [at, added] = placeOf.try_emplace(key, PendingProperties().pendingProperties.size());
    if (!added) {
      PendingProperty& same = PendingProperties().pendingProperties[at->second];
      tlogoobject* old = same.value;
      same.value = valueCell->first;
      tlogoobject::AddRef(same.value);
      tlogoobject::Release(old);
    } else {
      AddPendingProperty(key, valueCell->first);
    }
    c = valueCell;
  }
}

std::string ReadAll(TStream& stream) {
  std::string text;
  stream.Seek(0, kSeekBegin);
  if (!ReadToEnd(stream, text)) RaiseCode(erQuorvinProject);
  return text;
}

std::string FolderOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The name of a loaded text's file in an error: the file that carries the archive for one of
// the archive's entries (the program, the package), else the file's own.
std::string FileOfText(const std::string& path) {
  if (!IsArchiveEntryPath(path)) return path;
  const std::string& carrier = ArchiveState().archiveFileName;
  if (carrier == ProgramFilePath()) return ProgramServices().ProgramPath();
  return carrier.empty() ? path.substr(path.find_last_of('/') + 1) : carrier;
}

// Whether the text loaded is a file's, whose lines errors may name: not the clipboard's, not
// the built-in text's.
bool IsLoadedFile(const std::string& file) {
  return !file.empty() && !IsClipboardName(file) && !Containers().systemMode;
}

// An error of the reader in the statement's own text (a ] without its [) names the place it
// stands in the text loaded: the file and the line.
template <typename F>
void ReadStatement(const tCutStatement& st, const std::string& file, F&& read) {
  try {
    read();
  } catch (eLogoException& e) {
    if (e.code != erExtraRBracket || !e.placeName.empty() || file.empty()) throw;
    const int32_t line = st.LineOfReading(e.readLine, e.readOffset);
    if (line <= 0) throw;
    e.placeName = FileOfText(file);
    e.placeKind = ipLoadFile;
    e.placeLine = line;
    throw;
  }
}

// Runs one statement in the calling process with its current object; file names the text
// it comes from in an error of its reading.
void RunStatement(const tCutStatement& st, const std::string& file) {
  if (st.definition) {
    // The definition defines at once in the object its prefix names: the same as its state
    // command, without reading the definition text as a word.
    std::string prefix = st.prefix;
    if (!prefix.empty() && prefix.back() == '\'') prefix.pop_back();
    tmultiobject* object =
        prefix.empty() ? AsMultiObject(CurrentThreadState().currentObject) : ResolvePath(prefix);
    if (!object) object = ObjectModel().mainObject;
    if (!object) RaiseCode(erUnexpected);
    tProcDesc* defined = nullptr;
    ReadStatement(st, file, [&] { defined = DefineFromText(object, st.definitionText, false); });
    // The procedure keeps the file's lines its source came from, for its errors' places.
    auto* procedure = dynamic_cast<tLogoProcDesc*>(defined);
    if (procedure && IsLoadedFile(file))
      procedure->loadedFrom.reset(
          new tLogoProcDesc::tLoadedFrom{FileOfText(file), st.definitionLines});
    return;
  }
  // The text is read where it stands; only the system's own texts are translated first.
  const std::string translated =
      Containers().systemMode ? TranslateDotWords(st.text) : std::string();
  const std::string& text = Containers().systemMode ? translated : st.text;
  tlogoobject* read = nullptr;
  ReadStatement(st, Containers().systemMode ? std::string() : file,
                [&] { read = tLogoList::CreateFromText(text, false); });
  tRefHolder list(read);
  // A statement is a top level: output there is out of place, stop ends the statement.
  ThreadState& state = CurrentThreadState();
  try {
    RunValue(list.get());
  } catch (eOutputException* carrier) {
    EndAtTopLevel(state, carrier, false);
    return;
  } catch (eLogoException& e) {
    // An error of the statement itself, not of a procedure it called, stands on its first line.
    if (e.loadedFile.empty() && e.placeName.empty() && IsLoadedFile(file) &&
        !st.textLines.empty()) {
      e.loadedFile = FileOfText(file);
      e.loadedLine = st.textLines.front().second;
    }
    throw;
  }
  if (state.stopFlag && !state.tailDescriptor) EndAtTopLevel(state, nullptr, false);
}

// The load's depth while its statements are read: a list the text leaves open closes at its
// end.
struct tLoadDepth {
  tLoadDepth() { ++ValueOptions().projectLoadDepth; }
  ~tLoadDepth() { --ValueOptions().projectLoadDepth; }
  tLoadDepth(const tLoadDepth&) = delete;
  tLoadDepth& operator=(const tLoadDepth&) = delete;
};

void ShowVerbose(const std::string& statement) {
  tLogoprocess* p = CurrentProcess();
  Icommander* commander = p ? p->commander : nullptr;
  if (!commander || commander->HidesProgress()) return;
  commander->ShowStatus(VerboseStatusText(statement));
}

// Runs the onLoad events of the objects after the mark, then the page events.
void AfterTopLevelLoad(tmultiobject* mark, bool clearChanged) {
  if (clearChanged) ProjectLoader().projectChanged = 0;
  struct tHeld {
    std::vector<tmultiobject*> objects;
    ~tHeld() {
      for (tmultiobject* o : objects) tlogoobject::Release(o);
    }
  } created;
  // The mark is held by the load, so its link stays readable; an ended mark has left the
  // chain and no object can be counted from it.
  if (mark && mark->Alive())
    for (tmultiobject* o = mark->next; o; o = o->next) {
      tlogoobject::AddRef(o);
      created.objects.push_back(o);
    }
  const tNameCode onLoad =
      BuiltinCodes().onLoad ? BuiltinCodes().onLoad : InternName(GetDictName("onLoad"));
  for (tmultiobject* o : created.objects)
    if (o->Alive()) o->RunEventNow(onLoad);
  tWindowServices& windows = WindowServices();
  // The changed flag is the same after the notice as before.
  const uint8_t changed = ProjectLoader().projectChanged;
  windows.NotifyPageListChanged();
  ProjectLoader().projectChanged = changed;
  if (tmultiobject* page = windows.CurrentPage()) {
    const tNameCode onShowPage = BuiltinCodes().onShowPage ? BuiltinCodes().onShowPage
                                                           : InternName(GetDictName("onShowPage"));
    windows.RunEventAndWait(page, onShowPage);
  }
}

}  // namespace

void LoadLogoSource(tMainLogoObject* world, tlogoobject* properties, TStream& stream,
                    bool clearChanged, bool recordFolder, const std::string& path,
                    const tLoadExtras* extras) {
  // A top-level load numbers "#n" from the last object before it.
  const bool nested = ObjectModel().numberingBase != nullptr;
  tmultiobject* mark = nullptr;
  if (!nested) {
    mark = ObjectModel().lastObject;
    ObjectModel().numberingBase = mark;
    ObjectModel().numberingShift = 0;
  }
  tRefHolder markHold(mark);
  // A nested load of a container numbers the objects its own text makes from a base of its
  // own; the outer load's waits among the outer bases, where an object's end still moves it.
  bool ownNumbering = false;
  tlogoobject* savedImages = world ? world->loadImages : nullptr;
  if (world) world->loadImages = nullptr;
  bool depthTaken = false;
  auto restore = [&] {
    if (depthTaken) --ValueOptions().projectLoadDepth;
    depthTaken = false;
    ClearPendingProperties();
    if (world) {
      tlogoobject* mine = world->loadImages;
      world->loadImages = savedImages;
      tlogoobject::Release(mine);
    }
    if (!nested) ObjectModel().numberingBase = nullptr;
    if (ownNumbering) {
      ObjectModel().numberingBase = ObjectModel().outerNumberingBases.back().base;
      ObjectModel().numberingShift = ObjectModel().outerNumberingBases.back().shift;
      ObjectModel().outerNumberingBases.pop_back();
    }
    ownNumbering = false;
  };
  try {
    FillPendingProperties(properties);
    if (world) SetRef(world->loadImages, static_cast<tlogoobject*>(new tLogoList()));
    // The verbose load option shows every statement as it runs.
    bool verbose = false;
    if (tlogoobject* v = TakeLoadOption(GetDictWord("param", "verbose"))) {
      tRefHolder hold(v);
      tlogoobject::Release(v);
      verbose = v->IsWord() && IsTrueWord(v->AsText());
    }
    // The text, plain or in a container; a container in another language is refused.
    std::string text = ReadAll(stream);
    tProjectContainer container;
    const bool isContainer = ReadProjectContainer(text, container, false);
    if (!Containers().systemMode && isContainer && !container.language.empty() &&
        !IsCurrentLanguage(container.language))
      throw eLogoException::CreateValueText(erUnsupportedLanguage, container.language);
    if (!Containers().systemMode && recordFolder) Environment().projectDir = FolderOf(path);
    // A nested load of a container numbers from where it begins, as its text was written for;
    // so does one that asks to.
    if (nested && (isContainer || (extras && extras->ownNumbering))) {
      ObjectModel().outerNumberingBases.push_back(
          {ObjectModel().numberingBase, ObjectModel().numberingShift});
      ObjectModel().numberingBase = ObjectModel().lastObject;
      ObjectModel().numberingShift = 0;
      ownNumbering = true;
    }
    if (isContainer) {
      // A nested load reads a container too: its bytes read as text would only fail.
      if (!container.hasText) throw eLogoException::CreateValueText(erQuorvinProject, path);
      text = std::move(container.text);
      if (world && !container.images.empty()) {
        // The last chunk is image 1.
        std::vector<std::string> chunks(container.images.rbegin(), container.images.rend());
        if (tlogoobject* images = ImageServices().ImagesFromChunks(chunks))
          SetRef(world->loadImages, images);
      }
    }
    // The program's own project in UTF-8, packed without its conversion: what echoes or prints
    // its text keeps its characters whole.
    if (!nested && !Containers().systemMode && IsArchiveEntryPath(path))
      LogoLanguage().utf8Kept = HoldsUtf8BeyondAscii(text);
    if (!text.empty()) {
      // The statements run in turn; under a statement-error handler an error ends only its own.
      ++ValueOptions().projectLoadDepth;
      depthTaken = true;
      const bool lineMode = extras && extras->lineMode;
      Cut(text, lineMode, [&](const tCutStatement& st) {
        if (verbose && !st.text.empty()) ShowVerbose(st.text);
        ProjectLoader().lastLoadStatement = st.text;
        if (!IsRunnableStatement(st.text)) return;
        if (extras && extras->skipStatement && extras->skipStatement(st)) return;
        if (!st.definition && !Containers().systemMode) ++ProjectLoader().statementsRun;
        if (extras && extras->statementError) {
          try {
            RunStatement(st, path);
          } catch (eTerminateException&) {
            throw;
          } catch (eLogoException&) {
            extras->statementError(std::current_exception());
          }
        } else {
          RunStatement(st, path);
        }
      });
    } else {
      restore();
      return;
    }
  } catch (...) {
    restore();
    throw;
  }
  // The base has moved when its object ended meanwhile; the objects after it are the
  // load's.
  tRefHolder finalBase(nested ? nullptr : ObjectModel().numberingBase);
  restore();
  if (!nested) AfterTopLevelLoad(static_cast<tmultiobject*>(finalBase.get()), clearChanged);
}

void ReadProjectStatements(const std::string& text, const std::string& file) {
  tLoadDepth depth;
  Cut(text, false, [&](const tCutStatement& st) {
    if (!IsRunnableStatement(st.text)) return;
    ReadStatement(st, file, [&] {
      if (st.definition)
        DefineFromText(nullptr, st.definitionText, true);
      else
        tRefHolder list(tLogoList::CreateFromText(st.text, false));
    });
  });
}

namespace {

// The definition's keyword and name, its object's prefix before the name.
std::vector<std::string> DefinitionTitle(const tCutStatement& st) {
  std::vector<std::string> words =
      SplitWords(st.definitionText.substr(0, st.definitionText.find("\r\n")));
  words.resize(2);
  words[1] = st.prefix + words[1];
  return words;
}

}  // namespace

std::vector<tTextSlip> FindTextSlips(const std::string& text, bool lineMode) {
  std::vector<tTextSlip> slips;
  Cut(text, lineMode, [&](const tCutStatement& st) {
    if (!IsRunnableStatement(st.text)) return;
    const std::vector<std::string> title =
        st.definition ? DefinitionTitle(st) : std::vector<std::string>(2);
    if (st.endless && !st.definitionLines.empty())
      slips.push_back(
          {st.definitionLines.front(),
           title[0] + " " + title[1] + " has no end: the rest of the file is its body"});
    // Read outside a load, where a list the text leaves open is an error that says where. Only
    // a text with a [ can leave one open; the others are not read, as reading a large text
    // outside a process costs heap blocks that no later value takes again.
    const std::string& read = st.definition ? st.definitionText : st.text;
    if (read.find('[') == std::string::npos) return;
    try {
      if (st.definition)
        DefineFromText(nullptr, st.definitionText, true);
      else
        tRefHolder list(tLogoList::CreateFromText(st.text, false));
    } catch (eLogoException& e) {
      if (e.code != erMissingRBracket) return;
      const int32_t line = st.LineOfReading(e.readLine, e.readOffset);
      if (line <= 0) return;
      slips.push_back({line, st.definition ? "a [ in " + title[1] +
                                                 " has no ]: its list ends with the procedure"
                                           : "a [ has no ]: its list ends with the statement"});
    }
  });
  return slips;
}

void LoadLogoText(tMainLogoObject* world, const std::string& text, const std::string& path,
                  const tLoadExtras* extras) {
  tObjStream stream(text.data(), text.size());
  LoadLogoSource(world, nullptr, stream, false, false, path, extras);
}

// =============================================================================================
// Named streams.

namespace {

// A stream that owns its bytes.
class tOwnedBytesStream : public tObjStream {
 public:
  explicit tOwnedBytesStream(std::unique_ptr<std::string> bytes)
      : tObjStream(bytes->data(), bytes->size()), bytes_(std::move(bytes)) {}

 private:
  std::unique_ptr<std::string> bytes_;
};

std::unique_ptr<TStream> BytesStream(std::string bytes) {
  return std::make_unique<tOwnedBytesStream>(std::make_unique<std::string>(std::move(bytes)));
}

std::string Upper(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

}  // namespace

std::unique_ptr<TStream> OpenNamedStream(const std::string& name) {
  if (!name.empty() && name[0] == '*') {
    const tResourceEntry* r = FindResource(kLogoTextResourceType, Upper(name.substr(1)));
    if (!r) throw eLogoException::CreateValueText(erFileName, name);
    tObjStream raw(r->data, r->size);
    tcodedstream coded(raw);
    std::string plain;
    std::vector<char> chunk(65536);
    for (int32_t n; (n = coded.Read(chunk.data(), int32_t(chunk.size()))) > 0;)
      plain.append(chunk.data(), size_t(n));
    return BytesStream(std::move(plain));
  }
  if (IsClipboardName(name)) {
    // The images format beside a bitmap is an image, not a project.
    std::string data;
    tClipboardService& clipboard = ClipboardService();
    if (!clipboard.HasFormat(kClipFormatBitmap) && clipboard.GetFormat(kClipFormatImages, data))
      return BytesStream(std::move(data));
    return BytesStream(clipboard.GetText());
  }
  try {
    // The host's project file is read from disk by its full name.
    if (!gProgramRun.hostProjectFile.empty() && name == gProgramRun.hostProjectFile)
      return std::make_unique<TFileStream>(name);
    // Then the appended archive's entry, then the file of that folder.
    const size_t cut = name.find_last_of('/');
    const std::string folder = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
    const std::string file = cut == std::string::npos ? name : name.substr(cut + 1);
    if (std::unique_ptr<TStream> s = OpenArchiveEntryOrFile(file, folder)) return s;
    if (!ArchiveEntryOrFileExists(file, folder)) {
      // Nowhere at all: the message says so, under the number of every failed open.
      eLogoException e = eLogoException::CreateValueText(erFileProblem, name);
      // A template of the error's own placeholders, expanded as the error's message.
      const std::string text = GetUIString("ProjectNotFound");
      if (!text.empty()) e.message = text;
      throw e;
    }
  } catch (const EStreamError&) {
  }
  throw eLogoException::CreateValueText(erFileProblem, name);
}

std::string ResolveProjectName(const std::string& name) {
  if (!name.empty() && name[0] == '*') return name;
  if (!Environment().pathsReady) InitFileKinds();
  return ResolveFileName(fkProject, name, kResolveExisting);
}

void LoadFromFile(tMainLogoObject* world, tlogoobject* properties, tlogoobject* name,
                  bool clearAndRecord) {
  if (!name || name->IsEmpty()) return;
  const std::string text = name->IsWord() ? name->AsText() : name->DisplayText(false);
  const std::string path = ResolveProjectName(text);
  std::unique_ptr<TStream> stream = OpenNamedStream(path);
  LoadLogoSource(world, properties, *stream, clearAndRecord, clearAndRecord, path);
}
