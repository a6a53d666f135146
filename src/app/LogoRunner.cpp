// The headless runner: the main thread stands in for the GUI thread and serves the call queue
// while the source runs in a process, so waits, launches and GUI calls behave as in the
// program.
#include "LogoRunner.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>

#include "CodeBlock.h"
#include "GuiCall.h"
#include "LangDict.h"
#include "LobjectDesc.h"
#include "LobjectTab.h"
#include "LogoListPrims.h"
#include "LogoStack.h"
#include "LogoWordPrims.h"
#include "MainObj.h"
#include "MemoryClipboard.h"
#include "MultiObj.h"
#include "ThreadState.h"
#include "codes.h"
#include "errors.h"
#include "evaluator.h"
#include "FilePrims.h"
#include "processes.h"

namespace {

std::atomic<int> gFailures{0};
std::mutex gOutputLock;

void WriteOut(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  std::lock_guard<std::mutex> guard(gOutputLock);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

// Printed text to standard output, errors to standard error, no line input.
class tRunnerCommander : public Icommander {
 public:
  void ShowError(const std::exception& e) override {
    ++gFailures;
    std::string line = RunnerErrorLine(e) + "\n";
    std::lock_guard<std::mutex> guard(gOutputLock);
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  void PrintText(const std::string& text) override { WriteOut(text); }
  void ShowStatus(const std::string&) override {}
  void ReadLine(int, std::string&, void (*)(tlogoobject*), tlogoobject*) override {
    RaiseCode(erNoTextInput);
  }
  void ClearText() override {}
  bool HidesProgress() override { return true; }
  void AbortInput() override {}
};

tRunnerCommander gCommander;

// Until the world prints through its own primitives: each input's text without outer
// brackets (show: with), then a line break (type: none).
tlogoobject* RunnerWrite(tLogoStack& stack, int32_t count, bool brackets, bool newline) {
  std::string line;
  for (int32_t i = 0; i < count; ++i) {
    if (i) line += ' ';
    if (tlogoobject* v = stack.Peek(count - 1 - i)) line += v->DisplayText(brackets);
  }
  stack.DropN(count);
  if (newline) line += '\n';
  WriteOut(line);
  return nullptr;
}
tlogoobject* RunnerPrint(void*, tLogoStack& s, int32_t n) { return RunnerWrite(s, n, false, true); }
tlogoobject* RunnerShow(void*, tLogoStack& s, int32_t n) { return RunnerWrite(s, n, true, true); }
tlogoobject* RunnerType(void*, tLogoStack& s, int32_t n) { return RunnerWrite(s, n, false, false); }

// Fills in print, show and type only while the world's files group does not register them.
void RegisterRunnerOutput(tLogoTab* tab, tlogoobject* world) {
  tLogoTab scratch(world);
  RegisterFilePrimitives(&scratch, world);
  struct tKey {
    const char* key;
    tlogoobject* (*routine)(void*, tLogoStack&, int32_t);
  };
  static const tKey keys[] = {{"print", &RunnerPrint}, {"show", &RunnerShow}, {"type", &RunnerType}};
  for (const tKey& k : keys)
    if (!scratch.Lookup(InternName(GetDictWord("dict", k.key))))
      RegisterMainN(tab, k.key, etIfFun, 1, MakeRoutine<tRoutineN>(k.routine));
}

bool IsWordOf(const std::string& line, const char* key) {
  std::vector<std::string> words = SplitWords(line);
  return !words.empty() && IsSectionSynonym("other", key, words.front());
}

// Runs one statement or definition; an error is reported and the next goes on.
template <typename F>
void Guarded(F&& f) {
  try {
    f();
  } catch (eTerminateException&) {
    throw;
  } catch (eOutputException&) {
    // output or stop at the top: nothing to report
  } catch (eLogoException& e) {
    if (tLogoprocess* p = CurrentProcess()) p->commander->ShowError(e);
    else gCommander.ShowError(e);
  }
}

// The source runs in this process; the main thread waits for every process.
class tRunnerProcess : public tLogoprocess {
 public:
  static tProcessRef Start(const std::string& source) {
    auto* p = new tRunnerProcess(source);
    return Launch(p);
  }

 protected:
  explicit tRunnerProcess(const std::string& source)
      : tLogoprocess("@main", 0, ipInitialLoad, nullptr, tDoneCallback{}, &gCommander, nullptr, nullptr,
                     gMainObject, nullptr),
        source_(source) {}
  void Run() override { LoadSourceIntoWorld(source_); }

 private:
  std::string source_;
};

}  // namespace

std::string RunnerErrorLine(const std::exception& e) {
  if (auto* le = dynamic_cast<const eLogoException*>(&e)) {
    eLogoException copy(*le);
    copy.ExpandMessage();
    std::string message = copy.message;
    for (char& c : message)
      if (c == '\r' || c == '\n') c = ' ';
    return "error " + std::to_string(int(copy.code)) + ": " + message;
  }
  return std::string("error: ") + e.what();
}

void LoadSourceIntoWorld(const std::string& text) {
  // Logical lines: a line ending in "~" goes on with the next.
  std::vector<std::string> lines;
  std::string current;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.back() == '~') {
      line.pop_back();
      current += line + " ";
      continue;
    }
    lines.push_back(current + line);
    current.clear();
  }
  if (!current.empty()) lines.push_back(current);

  tmultiobject* world = AsMultiObject(gMainObject);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (IsWordOf(lines[i], "to")) {
      std::string definition = lines[i] + "\r\n";
      size_t j = i + 1;
      for (; j < lines.size(); ++j) {
        definition += lines[j] + "\r\n";
        if (IsWordOf(lines[j], "end") && SplitWords(lines[j]).size() == 1) break;
      }
      i = j;
      Guarded([&] { DefineFromText(world, definition, false); });
      continue;
    }
    if (SplitWords(lines[i]).empty()) continue;
    Guarded([&] { RunText(lines[i]); });
  }
  tNameCode startup = InternName("startup");
  if (world && world->table && world->table->Lookup(startup))
    Guarded([&] { RunText("startup"); });
}

int RunLogoSource(const tRunnerOptions& options) {
  if (!LoadLogoLanguage("english", false)) {
    std::cerr << "logo-run: no English dictionary\n";
    return 2;
  }
  RebuildNameCodes();
  RegisterWordPrimitives();
  RegisterListPrimitives();
  gLoopRunner = EvalLoopRunner();
  InitThreadState(nullptr, nullptr, nullptr, nullptr);
  InitProcesses();
  RegisterGuiThread();
  // No window system: the clipboard pseudo-file lives for the run.
  static tMemoryClipboardService clipboard;
  gClipboardService = &clipboard;
  // bye and other quick exits keep the error status.
  std::at_quick_exit([] {
    if (gFailures.load()) std::_Exit(1);
  });
  {
    tInterpreterLockGuard lock;
    try {
      tMainLogoObject* world = CreateMainObject();
      CurrentThreadState().currentObject = world;
      RegisterRunnerOutput(world->table, world);
    } catch (eLogoException& e) {
      e.ExpandMessage();
      std::cerr << "logo-run: the world cannot be made: " << e.message << "\n";
      return 1;
    }
    tRunnerProcess::Start(options.source);
  }
  using clock = std::chrono::steady_clock;
  const auto deadline =
      clock::now() + std::chrono::milliseconds(int64_t(options.timeoutSeconds * 1000));
  bool timedOut = false;
  GuiWaitUntil([&] {
    if (options.timeoutSeconds > 0 && clock::now() >= deadline) {
      timedOut = true;
      return true;
    }
    return AllThreads().Count() == 0;
  });
  std::fflush(nullptr);
  if (timedOut) {
    std::fputs("logo-run: time is up\n", stderr);
    std::fflush(stderr);
    std::_Exit(124);
  }
  // The process ends here; the world is not taken down (as at program end).
  return gFailures.load() ? 1 : 0;
}
