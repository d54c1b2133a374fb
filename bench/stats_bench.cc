// The statistics at the largest count, 16,383 random values: each fast
// stage against the plain quadratic algorithm it replaces.
#include <benchmark/benchmark.h>

#include <random>

#include "app/run.h"
#include "app/run_state.h"
#include "platform/fake_platform.h"
#include "stats/geometric_mean.h"
#include "stats/medians.h"
#include "stats/trimmed_means.h"
#include "tests/stats/reference_stats.h"

namespace korvanex {
namespace {

constexpr int kCount = 16383;

FakePlatform& quietPlatform() {
  static FakePlatform* fake = [] {
    auto* p = new FakePlatform();
    p->stdoutConsole = false;
    p->stdinConsole = false;
    startRun(*p);
    return p;
  }();
  return *fake;
}

// Random values of both signs between 0.5 and 4, with some zeros: larger
// magnitudes overflow the powers of the last merges at this count. The
// expected total equals the count so that every projected total fits.
RunState randomState() {
  std::mt19937 rng(7);
  RunState s;
  s.values.allocate(kCount);
  for (int i = 1; i <= kCount; ++i) {
    const uint32_t r = static_cast<uint32_t>(rng());
    Single x = 0;
    if (r % 16 != 0) {
      x = std::ldexp(1.0f + static_cast<Single>(r % 4096) / 4096, static_cast<int>(rng() % 3) - 1);
      if (r % 3 == 0) x = -x;
    }
    s.values[i] = x;
    if (x != 0) s.nonZeroCount += 1;
    if (x > 0) s.positiveCount += 1;
  }
  s.valueCount = kCount;
  s.expectedCount = kCount;
  s.geometricMean = 1;
  return s;
}

RunState sortedState() {
  RunState s = randomState();
  sortValues(s);
  prepareWeights(s);
  return s;
}

// Runs stage on a fresh copy of the prepared state in every iteration.
template <typename Stage>
void runStage(benchmark::State& state, RunState (*prepare)(), Stage stage) {
  FakePlatform& fake = quietPlatform();
  const RunState prepared = prepare();
  for (auto _ : state) {
    state.PauseTiming();
    RunState s = prepared;
    fake.stdoutBytes.clear();
    state.ResumeTiming();
    stage(s);
    benchmark::DoNotOptimize(s.values.data());
  }
}

void sortFast(benchmark::State& st) { runStage(st, randomState, sortValues); }
void sortExchange(benchmark::State& st) { runStage(st, randomState, reference::exchangeSort); }
void trimmedFast(benchmark::State& st) { runStage(st, sortedState, computeTrimmedMeans); }
void trimmedLevelLoop(benchmark::State& st) {
  runStage(st, sortedState, reference::trimmedMeans);
}
void mergesFast(benchmark::State& st) { runStage(st, sortedState, computeGeometricMean); }
void mergesFullPairLoops(benchmark::State& st) {
  runStage(st, sortedState, reference::mergeSweeps);
}
void allStatisticsFast(benchmark::State& st) {
  runStage(st, randomState, [](RunState& s) {
    sortValues(s);
    prepareWeights(s);
    computeTrimmedMeans(s);
    computeMedians(s);
    computeQuartiles(s);
    computeGeometricMean(s);
  });
}

BENCHMARK(sortFast)->Unit(benchmark::kMillisecond);
BENCHMARK(sortExchange)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(trimmedFast)->Unit(benchmark::kMillisecond);
BENCHMARK(trimmedLevelLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(mergesFast)->Unit(benchmark::kMillisecond);
BENCHMARK(mergesFullPairLoops)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(allStatisticsFast)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvanex

BENCHMARK_MAIN();
