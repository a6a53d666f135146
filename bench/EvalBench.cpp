// Timings of the evaluator: calls of a recursive user procedure and a loop of additions.
// Run: build/bench/eval_bench
#include <benchmark/benchmark.h>

#include <string>

#include "EvalTestSupport.h"

namespace {

using evaltest::tEvalWorld;

// fib 25 through a user procedure: 242785 calls, each with a comparison, an if and
// two subtractions; half of them also add.
void BM_Fib25(benchmark::State& st) {
  tEvalWorld::LoadEnglish();
  tEvalWorld world;
  world.Define("fib", {"n"}, "if :n < 2 [output :n]\r\noutput (fib :n - 1) + (fib :n - 2)");
  tRefHolder call(tLogoList::CreateFromText("make \"r fib 25", false));
  for (auto _ : st) RunValue(call.get());
  if (tEvalWorld::Eval(":r") != "75025") st.SkipWithError("fib 25 gave a wrong result");
  st.counters["calls/s"] =
      benchmark::Counter(242785.0 * double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Fib25)->Unit(benchmark::kMillisecond);

// 1,000,000 additions: repeat 1000000 [make "s :s + 1].
void BM_MillionAdditions(benchmark::State& st) {
  tEvalWorld::LoadEnglish();
  tEvalWorld world;
  tRefHolder loop(tLogoList::CreateFromText("make \"s 0 repeat 1000000 [make \"s :s + 1]", false));
  for (auto _ : st) RunValue(loop.get());
  if (tEvalWorld::Eval(":s") != "1000000") st.SkipWithError("the loop gave a wrong sum");
  st.counters["additions/s"] =
      benchmark::Counter(1e6 * double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MillionAdditions)->Unit(benchmark::kMillisecond);

// Tail calls: a procedure that calls itself as its last statement, 100000 times.
void BM_TailCalls100k(benchmark::State& st) {
  tEvalWorld::LoadEnglish();
  tEvalWorld world;
  world.Define("down", {"n"}, "if :n = 0 [stop]\r\ndown :n - 1");
  tRefHolder call(tLogoList::CreateFromText("down 100000", false));
  for (auto _ : st) RunValue(call.get());
}
BENCHMARK(BM_TailCalls100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
