// The world's reset and loadproject: emptying the world, the built-in language text, the
// cleaning process, the restart into another language and the start-up procedure.
#include <unistd.h>

#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/names/LangDict.h"
#include "core/names/LangUI.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/streams/Streams.h"
#include "core/tables/InitLists.h"
#include "core/tables/NameTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "world/objects/Container.h"
#include "world/prims/Environment.h"
#include "world/prims/FilePrims.h"
#include "world/prims/MainObj.h"
#include "world/prims/OptionPrims.h"
#include "world/prims/PropPrims.h"
#include "world/project/Archive.h"
#include "world/project/Project.h"
#include "world/project/ProjectLgf.h"
#include "world/project/Startup.h"
#include "world/services/ProgramServices.h"
#include "world/services/WindowServices.h"

tmultiobject* LivingMainWindow(tMainLogoObject* world) {
  tmultiobject* w = WindowServices().MainWindow();
  return w && w->Alive() ? w : world;
}

namespace {

tNameCode FileNameCode() {
  return BuiltinCodes().fileName ? BuiltinCodes().fileName
                                 : InternName(GetDictWord("name", "fileName"));
}

void SetFileName(tMainLogoObject* world, const std::string& path) {
  world->DefineVar(FileNameCode(), tLogoString::Create(path));
}

// Keeps the current object of the calling thread across a block, also when it fails.
struct tWhoScope {
  explicit tWhoScope(tlogoobject* object) { PushWho(object); }
  ~tWhoScope() {
    try {
      PopWho();
    } catch (...) {
    }
  }
};

// The user procedures of an object's own table go.
void EraseUserProcedures(tmultiobject* object) {
  if (!object->table) return;
  std::vector<tNameCode> codes;
  object->table->ForEachEntry([&](tTabDesc* e) {
    if (!(e->flags & kBuiltin) && e->isProc && static_cast<tProcDesc*>(e)->IsUserProc())
      codes.push_back(e->code);
  });
  for (tNameCode c : codes) object->table->EraseIfPresent(c);
}

// The main window, where projects load, loses their procedures, events and objects (its
// pages with everything on them); its own variables hold its form and stay.
void EmptyMainWindow(tMainLogoObject* world) {
  tmultiobject* window = WindowServices().MainWindow();
  if (!window || window == world || !window->Alive()) return;
  EraseUserProcedures(window);
  if (window->ownEventTable) window->ownEventTable->EraseAllExcept(0);
  if (auto* container = dynamic_cast<tcontainerobject*>(window); container && container->namedObjects)
    container->namedObjects->EraseAllExcept(0);
}

// The world's own tables lose what projects put there; what the world was made with stays.
void EmptyWorldTables(tMainLogoObject* world) {
  EmptyMainWindow(world);
  EraseUserProcedures(world);
  std::vector<tNameCode> codes;
  const tNameCode kept[] = {FileNameCode(),
                            BuiltinCodes().namePrefix
                                ? BuiltinCodes().namePrefix
                                : InternName(GetDictWord("name", "namePrefix")),
                            BuiltinCodes().childdestination ? BuiltinCodes().childdestination
                                                            : InternName("@childdestination")};
  codes.clear();
  if (world->ownVarTable)
    world->ownVarTable->ForEachEntry([&](tTabDesc* e) {
      if (e->flags & kBuiltin) return;
      for (tNameCode k : kept)
        if (e->code == k) return;
      if (!dynamic_cast<tLogoVarDesc*>(e) || static_cast<tLogoVarDesc*>(e)->IsPseudoVarPrototype())
        return;
      codes.push_back(e->code);
    });
  for (tNameCode c : codes) world->ownVarTable->EraseIfPresent(c);
  if (world->ownEventTable) world->ownEventTable->EraseAllExcept(0);
  if (world->namedObjects)
    world->namedObjects->EraseAllExcept(InternName(GetDictWord("class", "MainWindow")));
  if (world->globalVars) world->globalVars->EraseAllExcept(0);
  // The world's handlers and variables are gone from what the GUI thread reads too.
  world->RefreshGuiMasks();
  ClearPropertyLists(world);
  if (world->timers.size() > 1) world->timers.resize(1);
}

}  // namespace

std::string StartupProcedureName(const tLogoTab* table) {
  if (!table) return std::string();
  std::string entry;
  std::vector<std::string> words;
  if (FindLogoEntry("other", "startup", entry)) words = SplitWords(entry);
  if (words.empty()) words.push_back("startup");
  for (const std::string& w : words)
    if (table->Lookup(InternName(w))) return w;
  return std::string();
}

namespace {

// A stand-alone program whose own project ran no statement and has no start-up procedure would
// show an empty page for ever, with nothing that could ever run: it says so and ends. (A host
// may run code of its own in a hosted run; logo-run runs no program.)
void RefuseProjectThatRunsNothing(tmultiobject* window, const std::string& project) {
  if (!gProgramRun.exeMode || !IsArchiveEntryPath(project) || ProjectLoader().statementsRun > 0 ||
      !StartupProcedureName(window->table).empty())
    return;
  ProgramServices().Fatal(FormatUIString("NothingToRun", GetDictWord("other", "startup")));
}

}  // namespace

void RunStartupProcedureInWorld(tmultiobject* window, const AskList* askList, tLogoTab* table) {
  const std::string w = StartupProcedureName(window->table);
  if (!w.empty()) {
    tRefHolder codeList(tLogoList::CreateCell(tLogoString::Create(w), nullptr));
    tLogoAssocProcess::Create({.name = "@startup",
                               .kind = ipStartup,
                               .askList = CopyAskList(askList),
                               .commander = ProjectLoader().restartCommander,
                               .table = table,
                               .object = window,
                               .code = codeList.get()});
    return;
  }
  WindowServices().StartupFinished();
}

namespace {

const char* const kLoadOptionKeys[] = {"startup", "erased", "ignoreerrors"};

// The language of a project's container: empty for plain text or a container without one.
std::string ProjectLanguage(TStream& stream) {
  try {
    std::string bytes;
    stream.Seek(0, kSeekBegin);
    if (!ReadToEnd(stream, bytes)) return std::string();
    tProjectContainer container;
    if (!ReadProjectContainer(bytes, container)) return std::string();
    std::string lower = container.language;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
  } catch (const eLogoException&) {
    return std::string();  // read errors are the load's to report
  }
}

}  // namespace

std::vector<std::string> RestartArguments(const std::string& program, int64_t processId,
                                          const std::string& projectName,
                                          const std::string& switches,
                                          const std::vector<std::string>& parameters) {
  std::vector<std::string> args = {program, kRestartAfterSwitch, IntToText(int32_t(processId)),
                                   projectName};
  for (const std::string& s : SplitWords(switches)) args.push_back(s);
  args.push_back("--");
  args.insert(args.end(), parameters.begin(), parameters.end());
  return args;
}

void LoadProjectFile(tMainLogoObject* world, const std::string& fileName) {
  SetFileName(world, std::string());
  tRefHolder name(tLogoString::Create(fileName));
  LoadFromFile(world, nullptr, name.get(), true);
  SetFileName(world, ResolveProjectName(fileName));
  WindowServices().UpdateAutoCaption();
}

namespace {

// The project file's load with the text its caller holds: the same load, its folder recorded.
void LoadProjectText(tMainLogoObject* world, const std::string& text, const std::string& path) {
  SetFileName(world, std::string());
  tObjStream stream(text.data(), text.size());
  LoadLogoSource(world, nullptr, stream, true, true, path);
  SetFileName(world, path);
  WindowServices().UpdateAutoCaption();
}

}  // namespace

void LoadLanguageFile(tMainLogoObject* world, const std::string& name) {
  tRefHolder word(tLogoString::Create(name));
  LoadFromFile(world, nullptr, word.get(), false);
}

namespace {

// RestartWorld's steps; a text given is the project's instead of its file's.
void ResetWorldAndLoad(tMainLogoObject* world, const std::string* text) {
  if (!world) RaiseCode(erUnexpected);
  tWhoScope worldScope(world);
  tWindowServices& windows = WindowServices();
  // The loading banner and the busy cursor while the world resets in system mode.
  windows.ShowLoadingBanner(!ProjectLoader().projectToLoad.empty());
  world->cursorSetByProject = 0;
  windows.SetBusyCursor(true);
  Containers().systemMode = true;
  ProjectLoader().worldResetting = true;
  auto finish = [&] {
    Containers().systemMode = false;
    ProjectLoader().worldResetting = false;
    gProgramRun.hostProjectFile.clear();
    windows.HideLoadingBanner();
    windows.StartupFinished();
    if (!world->cursorSetByProject) windows.SetBusyCursor(false);
  };
  try {
    // Every other process stops and the world's streams close.
    AllThreads().StopAll(true);
    CloseWorldStreams(world);
    EmptyWorldTables(world);
    ClearPendingProperties();
    // Options the project may have changed.
    ResetWorldOptions();
    SetFileName(world, std::string());
    // The built-in language text runs as the main window.
    tmultiobject* window = LivingMainWindow(world);
    {
      tWhoScope windowScope(window);
      LoadLanguageFile(world, "*Langapp.bin");
      Environment().projectDir.clear();
      Containers().systemMode = false;
      ProjectLoader().projectChanged = 0;
      // Then the project, and its start-up procedure when asked for.
      if (!ProjectLoader().projectToLoad.empty()) {
        ProjectLoader().statementsRun = 0;
        if (text)
          LoadProjectText(world, *text, ProjectLoader().projectToLoad);
        else
          LoadProjectFile(world, ProjectLoader().projectToLoad);
        windows.SetBusyCursor(false);
        ProjectLoader().projectChanged = 0;
        ProjectLoader().worldResetting = false;
        RefuseProjectThatRunsNothing(window, ProjectLoader().projectToLoad);
        if (ProjectLoader().runStartupAfterLoad) windows.RunStartupProcedure(window);
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace

void RestartWorld(tMainLogoObject* world) { ResetWorldAndLoad(world, nullptr); }

void RestartWorldWithText(tMainLogoObject* world, const std::string& path,
                          const std::string& text) {
  ProjectLoader().projectToLoad = path;
  ProjectLoader().runStartupAfterLoad = false;
  ResetWorldAndLoad(world, &text);
}

void LoadProject(tMainLogoObject* world, tlogoobject* input) {
  // The input: a name, or [name [options]] whose options replace the world's.
  if (!input) return;
  uint8_t options = world->loadProjectOptions;
  tlogoobject* name = input;
  if (tLogoList* list = tLogoList::Cast(input)) {
    if (!list->first) return;
    options = 0;
    tLogoList* second = list->rest && list->rest->first ? list->rest : nullptr;
    if (second && second->first->IsList() && !(second->rest && second->rest->first)) {
      name = list->first;
      for (tLogoList* c = tLogoList::Cast(second->first); c && c->first; c = c->rest) {
        const int32_t k =
            c->first->IsWord() ? FindParamWord(c->first->AsText(), kLoadOptionKeys, 2) : -1;
        if (k < 0) RaiseValue(erBadValue, c->first);
        options |= uint8_t(1 << k);
      }
    }
  }
  const std::string nameText = name->IsWord() ? name->AsText() : name->DisplayText(false);
  // Whether the start-up procedure runs after the load, and whom a restarted run prints to.
  ProjectLoader().runStartupAfterLoad = (options & kLoadStartup) != 0;
  tLogoprocess* caller = CurrentProcess();
  ProjectLoader().restartCommander = caller ? caller->commander : nullptr;
  // An erasing load stops everything and loads in a new cleaning process, or in a restarted runtime
  // when the project's language differs.
  if (options & kLoadErased) {
    // A project that cannot be opened is the caller's error, raised before anything of the
    // running world is stopped or emptied.
    const std::string path = ResolveProjectName(nameText);
    const std::string language = ProjectLanguage(*OpenNamedStream(path));
    AllThreads().StopAll(true);
    if (!language.empty() && !IsCurrentLanguage(language)) {
      // Only probed: the running world keeps its dictionary, and the runtime started again
      // loads the project's.
      if (!LoadLogoLanguage(language, true))
        throw eLogoException::CreateValueText(erUnsupportedLanguage, language);
      // A run is restarted at most once: a restarted run that meets another language (its
      // own project, should it not have started in its language, or any project after it)
      // refuses, so two projects that load each other can never restart for ever.
      if (gProgramRun.restart.restarted)
        throw eLogoException::CreateValueText(erSwitchLanguage, language);
      if (!(options & kLoadStartup)) ProjectLoader().restartSwitches += " /L";
      // The resolved name: the new run has no project folder yet to search.
      const std::vector<std::string> args =
          RestartArguments(ProgramServices().ProgramPath(), int64_t(getpid()), path,
                           ProjectLoader().restartSwitches + " /XM",
                           std::vector<std::string>(gProgramRun.programArgs.size() > 1
                                                        ? gProgramRun.programArgs.begin() + 1
                                                        : gProgramRun.programArgs.end(),
                                                    gProgramRun.programArgs.end()));
      if (!ProgramServices().RestartSelf(args))
        throw eLogoException::CreateValueText(erSwitchLanguage, language);
      throw eTerminateException();
    }
    // The clean-up reports to the caller's channel, as the start-up procedure after it does: a
    // project that fails to load is the caller's failure too.
    tcleaningthread::Create(path, uint8_t(options & kLoadIgnoreErrors),
                            ProjectLoader().restartCommander);
    throw eTerminateException();
  }
  // Otherwise the project loads into the running world, as the main window.
  tmultiobject* window = LivingMainWindow(world);
  {
    tWhoScope scope(window);
    LoadFromFile(world, nullptr, name, true);
  }
  WindowServices().UpdateAutoCaption();
  if (ProjectLoader().runStartupAfterLoad) WindowServices().RunStartupProcedure(window);
}

void RestartFromCleaning(const std::string& projectName) {
  ProjectLoader().projectToLoad = projectName;
  RestartWorld(dynamic_cast<tMainLogoObject*>(ObjectModel().mainObject));
}
