// Timings of the evaluator. Two families:
//  - Core*: the evaluator alone, with the small test primitives of EvalTestSupport.h;
//  - World*: the programs of bench/logo/*.logo (the cases bench/run.sh times with logo-run),
//    run in this process against the real world and its primitive library.
// Run: build/bench/eval_bench  (no test asserts a time)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/names/LangDict.h"
#include "core/prims/LogoListPrims.h"
#include "core/prims/LogoWordPrims.h"
#include "core/processes/LogoThread.h"
#include "tests/core/EvalTestSupport.h"
#include "world/objects/MultiObj.h"
#include "world/prims/MainObj.h"
#include "world/services/WorldModel.h"

namespace {

using evaltest::tEvalWorld;

// --- the evaluator alone ---

// fib 25 through a user procedure: 242785 calls, each with a comparison, an if and
// two subtractions; half of them also add.
void BM_CoreFib25(benchmark::State& st) {
  tEvalWorld::LoadEnglish();
  tEvalWorld world;
  world.Define("fib", {"n"}, "if :n < 2 [output :n]\r\noutput (fib :n - 1) + (fib :n - 2)");
  tRefHolder call(tLogoList::CreateFromText("make \"r fib 25", false));
  for (auto _ : st) RunValue(call.get());
  if (tEvalWorld::Eval(":r") != "75025") st.SkipWithError("fib 25 gave a wrong result");
  st.counters["calls/s"] =
      benchmark::Counter(242785.0 * double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CoreFib25)->Unit(benchmark::kMillisecond);

// 1,000,000 additions: repeat 1000000 [make "s :s + 1].
void BM_CoreMillionAdditions(benchmark::State& st) {
  tEvalWorld::LoadEnglish();
  tEvalWorld world;
  tRefHolder loop(tLogoList::CreateFromText("make \"s 0 repeat 1000000 [make \"s :s + 1]", false));
  for (auto _ : st) RunValue(loop.get());
  if (tEvalWorld::Eval(":s") != "1000000") st.SkipWithError("the loop gave a wrong sum");
  st.counters["additions/s"] =
      benchmark::Counter(1e6 * double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CoreMillionAdditions)->Unit(benchmark::kMillisecond);

// Tail calls: a procedure that calls itself as its last statement, 100000 times.
void BM_CoreTailCalls100k(benchmark::State& st) {
  tEvalWorld::LoadEnglish();
  tEvalWorld world;
  world.Define("down", {"n"}, "if :n = 0 [stop]\r\ndown :n - 1");
  tRefHolder call(tLogoList::CreateFromText("down 100000", false));
  for (auto _ : st) RunValue(call.get());
}
BENCHMARK(BM_CoreTailCalls100k)->Unit(benchmark::kMillisecond);

// --- the programs of bench/logo against the real world ---

// One program of bench/logo: its definitions, the statements that run once before the timed
// part, the timed statement and the expression whose value is checked (print in the files).
struct tProgram {
  std::vector<std::string> definitions;
  std::string setup;
  std::string timed;
  std::string result;
  std::string expected;
};

// The world is made once for the whole run, on the big-stack thread main() starts.
tMainLogoObject* gWorld = nullptr;

void MakeWorld() {
  if (!gWorld) {
    gWorldServices.Install(&WorldModel());
    LoadLogoLanguage("english", false);
    RebuildNameCodes();
    RegisterWordPrimitives();
    RegisterListPrimitives();
  }
  // The core cases take their thread state down when they end: a fresh one each time.
  InitThreadState(reinterpret_cast<tLogoprocess*>(1), nullptr, nullptr, nullptr);
  FillValuePools();
  if (!gWorld) gWorld = CreateMainObject();
  CurrentThreadState().currentObject = gWorld;
}

void RunProgram(benchmark::State& st, const tProgram& program) {
  try {
    MakeWorld();
    for (const std::string& d : program.definitions) DefineFromText(gWorld, d, false);
    for (auto _ : st) {
      st.PauseTiming();
      RunText(program.setup);
      st.ResumeTiming();
      RunText(program.timed);
    }
    if (tEvalWorld::Eval(program.result) != program.expected)
      st.SkipWithError("the program gave a wrong result");
  } catch (eLogoException& e) {
    e.ExpandMessage();
    st.SkipWithError(("Logo error: " + e.message).c_str());
  }
}

const char* kFib =
    "to fib :n\r\nif :n < 2 [output :n]\r\noutput (fib :n - 1) + (fib :n - 2)\r\nend\r\n";
const char* kTak =
    "to tak :x :y :z\r\nif not :y < :x [output :z]\r\n"
    "output tak (tak :x - 1 :y :z) (tak :y - 1 :z :x) (tak :z - 1 :x :y)\r\nend\r\n";
const char* kNumbers =
    "to numbers :n :l\r\nif :n = 0 [output :l]\r\noutput numbers :n - 1 fput :n :l\r\nend\r\n";
const char* kSumList =
    "to sumlist :l\r\nif emptyp :l [output 0]\r\noutput (first :l) + sumlist butfirst :l\r\n"
    "end\r\n";

void BM_WorldFib25(benchmark::State& st) {
  RunProgram(st, {{kFib}, "", "make \"r fib 25", ":r", "75025"});
}
BENCHMARK(BM_WorldFib25)->Unit(benchmark::kMillisecond);

void BM_WorldTak(benchmark::State& st) {
  RunProgram(st, {{kTak}, "", "make \"r tak 18 12 6", ":r", "7"});
}
BENCHMARK(BM_WorldTak)->Unit(benchmark::kMillisecond);

void BM_WorldAdditions(benchmark::State& st) {
  RunProgram(st, {{}, "make \"s 0", "repeat 1000000 [make \"s :s + 1]", ":s", "1000000"});
}
BENCHMARK(BM_WorldAdditions)->Unit(benchmark::kMillisecond);

void BM_WorldFput100k(benchmark::State& st) {
  RunProgram(
      st, {{}, "make \"l []", "repeat 100000 [make \"l fput repcount :l]", "count :l", "100000"});
}
BENCHMARK(BM_WorldFput100k)->Unit(benchmark::kMillisecond);

void BM_WorldSumList5000(benchmark::State& st) {
  RunProgram(
      st,
      {{kNumbers, kSumList}, "make \"l numbers 5000 []", "make \"r sumlist :l", ":r", "12502500"});
}
BENCHMARK(BM_WorldSumList5000)->Unit(benchmark::kMillisecond);

void BM_WorldConcat5000(benchmark::State& st) {
  RunProgram(st, {{}, "make \"w \"", "repeat 5000 [make \"w word :w \"x]", "count :w", "5000"});
}
BENCHMARK(BM_WorldConcat5000)->Unit(benchmark::kMillisecond);

}  // namespace

// The benchmarks run on a thread with a Logo process's stack: the recursive programs nest
// deeper than a main thread's stack allows.
int main(int argc, char** argv) {
  int status = 0;
  tLogoThread runner([&] {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
      status = 1;
      return;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  });
  runner.Join();
  return status;
}
