// logo-run: a headless runner for development. Runs the Logo text of a file (or of standard
// input) line by line against the world and writes errors to standard error.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "CodeBlock.h"
#include "LangDict.h"
#include "LobjectDesc.h"
#include "LobjectTab.h"
#include "LogoListPrims.h"
#include "LogoStack.h"
#include "LogoWordPrims.h"
#include "MainObj.h"
#include "ThreadState.h"
#include "codes.h"
#include "errors.h"
#include "evaluator.h"

namespace {

// The runner's own output channel, until the world has its printing primitives: each input's
// text without outer brackets, then a line break (type: none).
tlogoobject* RunnerWrite(tLogoStack& stack, int32_t count, bool brackets, bool newline) {
  std::string line;
  for (int32_t i = 0; i < count; ++i) {
    if (i) line += ' ';
    if (tlogoobject* v = stack.Peek(count - 1 - i)) line += v->DisplayText(brackets);
  }
  stack.DropN(count);
  std::cout << line;
  if (newline) std::cout << '\n';
  std::cout.flush();
  return nullptr;
}
tlogoobject* RunnerPrint(void*, tLogoStack& s, int32_t n) { return RunnerWrite(s, n, false, true); }
tlogoobject* RunnerShow(void*, tLogoStack& s, int32_t n) { return RunnerWrite(s, n, true, true); }
tlogoobject* RunnerType(void*, tLogoStack& s, int32_t n) { return RunnerWrite(s, n, false, false); }

void RegisterRunnerOutput(tLogoTab* tab) {
  RegisterMainN(tab, "print", etIfFun, 1, MakeRoutine<tRoutineN>(&RunnerPrint));
  RegisterMainN(tab, "show", etIfFun, 1, MakeRoutine<tRoutineN>(&RunnerShow));
  RegisterMainN(tab, "type", etIfFun, 1, MakeRoutine<tRoutineN>(&RunnerType));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::cerr << "usage: logo-run [file]\n";
    return 2;
  }
  std::ifstream file;
  if (argc == 2) {
    file.open(argv[1], std::ios::binary);
    if (!file) {
      std::cerr << "logo-run: cannot open " << argv[1] << "\n";
      return 2;
    }
  }
  std::istream& in = argc == 2 ? static_cast<std::istream&>(file) : std::cin;

  if (!LoadLogoLanguage("english", false)) {
    std::cerr << "logo-run: no English dictionary\n";
    return 2;
  }
  RebuildNameCodes();
  RegisterWordPrimitives();
  RegisterListPrimitives();
  gLoopRunner = EvalLoopRunner();
  InitThreadState(nullptr, nullptr, nullptr, nullptr);
  int failures = 0;
  try {
    tMainLogoObject* world = CreateMainObject();
    CurrentThreadState().currentObject = world;
    RegisterRunnerOutput(world->table);
  } catch (eLogoException& e) {
    e.ExpandMessage();
    std::cerr << "logo-run: the world cannot be made: " << e.message << "\n";
    return 1;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    try {
      RunText(line);
    } catch (eLogoException& e) {
      e.ExpandMessage();
      std::cerr << e.message << "\n";
      ++failures;
    } catch (const std::exception& e) {
      std::cerr << "logo-run: " << e.what() << "\n";
      ++failures;
    }
  }
  std::cout.flush();
  // The process ends here; the world is not taken down (as at program end).
  std::_Exit(failures ? 1 : 0);
}
