// The statistics at the largest count, 16,383 random values: each fast
// stage against the plain quadratic algorithm it replaces. The statistics
// need no platform; the polls go nowhere.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <thread>

#include "stats/geometric_mean.h"
#include "stats/medians.h"
#include "stats/numeric.h"
#include "stats/sort.h"
#include "stats/trimmed_means.h"
#include "tests/stats/reference_stats.h"

namespace korvanex {
namespace {

constexpr int kCount = 16383;

class NoPoll : public Poll {
 public:
  void operator()() override {}
};

// The values and the weights as each statistic receives them.
struct Arrays {
  SingleArray values;
  SingleArray weights;
};

// Random values of both signs between 0.5 and 4, with some zeros.
Arrays randomArrays() {
  std::mt19937 rng(7);
  Arrays a;
  a.values.allocate(kCount);
  for (int i = 1; i <= kCount; ++i) {
    const uint32_t r = static_cast<uint32_t>(rng());
    Single x = 0;
    if (r % 16 != 0) {
      x = std::ldexp(1.0f + static_cast<Single>(r % 4096) / 4096,
                     static_cast<int>(rng() % 3) - 1);
      if (r % 3 == 0) x = -x;
    }
    a.values[i] = x;
  }
  return a;
}

Arrays sortedArrays() {
  Arrays a = randomArrays();
  NoPoll poll;
  sortValues(a.values, kCount, a.weights, poll);
  prepareWeights(a.weights, kCount, poll);
  return a;
}

// Runs stage on a fresh copy of the prepared arrays in every iteration,
// copied into the same memory each time, as a run has its arrays once.
template <typename Stage>
void runStage(benchmark::State& state, Arrays (*prepare)(), Stage stage) {
  const Arrays prepared = prepare();
  Arrays a = prepared;
  for (auto _ : state) {
    state.PauseTiming();
    a = prepared;
    state.ResumeTiming();
    stage(a);
    benchmark::DoNotOptimize(a.values.data());
  }
}

NoPoll noPoll;

// The sort as the run makes it, with the weights array for its room, and
// then the weights, which find that memory sized.
void sortFast(benchmark::State& st) {
  runStage(st, randomArrays,
           [](Arrays& a) { sortValues(a.values, kCount, a.weights, noPoll); });
}
void sortFastAndWeights(benchmark::State& st) {
  runStage(st, randomArrays, [](Arrays& a) {
    sortValues(a.values, kCount, a.weights, noPoll);
    prepareWeights(a.weights, kCount, noPoll);
  });
}
void sortExchange(benchmark::State& st) {
  runStage(st, randomArrays,
           [](Arrays& a) { reference::exchangeSort(a.values, kCount); });
}
void trimmedFast(benchmark::State& st) {
  runStage(st, sortedArrays, [](Arrays& a) {
    LevelSumWorkers workers(kCount, std::thread::hardware_concurrency());
    benchmark::DoNotOptimize(trimmedMeans(a.values, kCount, noPoll, workers));
  });
}
// The same without other threads, as on a run pinned to one processor.
void trimmedOneThread(benchmark::State& st) {
  runStage(st, sortedArrays, [](Arrays& a) {
    LevelSumWorkers workers(kCount, 1);
    benchmark::DoNotOptimize(trimmedMeans(a.values, kCount, noPoll, workers));
  });
}
// The same in the vectors of 8 lanes that processors without the 16-lane
// ones use.
void trimmedOneThreadEightLanes(benchmark::State& st) {
  runStage(st, sortedArrays, [](Arrays& a) {
    LevelSumWorkers workers(kCount, 1, 8);
    benchmark::DoNotOptimize(trimmedMeans(a.values, kCount, noPoll, workers));
  });
}
// Starting and stopping the workers of a run at the largest count, and the
// trimmed means without them at the count from which they are started: the
// threads pay only where the level sums take several times as long as
// starting them.
void workersStartAndStop(benchmark::State& st) {
  for (auto _ : st) {
    LevelSumWorkers workers(kCount, 4);
    benchmark::DoNotOptimize(&workers);
  }
}
void trimmedOneThreadAtTheThreadedCount(benchmark::State& st) {
  runStage(st, sortedArrays, [](Arrays& a) {
    constexpr Single kThreadedCount = 8192;
    LevelSumWorkers workers(kThreadedCount, 1);
    benchmark::DoNotOptimize(trimmedMeans(a.values, kThreadedCount, noPoll, workers));
  });
}
void trimmedLevelLoop(benchmark::State& st) {
  runStage(st, sortedArrays, [](Arrays& a) {
    benchmark::DoNotOptimize(reference::trimmedMeans(a.values, kCount));
  });
}
// The merges with vectors of at most range(0) pairs (16, 8, or 1 for
// none), of the random values and of their magnitudes, which merge all
// in the first sweep.
void mergesFast(benchmark::State& st) {
  const int lanes = static_cast<int>(st.range(0));
  runStage(st, sortedArrays, [lanes](Arrays& a) {
    benchmark::DoNotOptimize(geometricMean(a.values, a.weights, kCount, noPoll, lanes));
  });
}
Arrays sortedMagnitudes() {
  Arrays a = randomArrays();
  for (int i = 1; i <= kCount; ++i) a.values[i] = std::fabs(a.values[i]);
  NoPoll poll;
  sortValues(a.values, kCount, poll);
  prepareWeights(a.weights, kCount, poll);
  return a;
}
void mergesFastOfMagnitudes(benchmark::State& st) {
  const int lanes = static_cast<int>(st.range(0));
  runStage(st, sortedMagnitudes, [lanes](Arrays& a) {
    benchmark::DoNotOptimize(geometricMean(a.values, a.weights, kCount, noPoll, lanes));
  });
}
void mergesFullPairLoops(benchmark::State& st) {
  runStage(st, sortedArrays, [](Arrays& a) {
    benchmark::DoNotOptimize(reference::mergeSweeps(a.values, a.weights, kCount));
  });
}

// The sum of reciprocals of the harmonic mean, step by step as the values
// are read: the quick step that the reading of plain lines takes against
// the literal Wide step, over the random values (range(0) 0), whose sum
// crosses zero now and then, and over their magnitudes (1).
template <typename Step>
void reciprocalSum(benchmark::State& st, Step step) {
  Arrays a = randomArrays();
  if (st.range(0) == 1) {
    for (int i = 1; i <= kCount; ++i) a.values[i] = std::fabs(a.values[i]);
  }
  for (auto _ : st) {
    Single sum = 0;
    for (int i = 1; i <= kCount; ++i) {
      const Single x = a.values[i];
      if (!singleIsZero(x) && !step(sum, x, &sum)) break;
    }
    benchmark::DoNotOptimize(sum);
  }
}
void reciprocalSumQuick(benchmark::State& st) {
  reciprocalSum(st, [](Single sum, Single x, Single* out) {
    return finiteReciprocalAdded(sum, x, out);
  });
}
void reciprocalSumWide(benchmark::State& st) {
  reciprocalSum(st, [](Single sum, Single x, Single* out) {
    return storesAsSingle(widen(sum) + widen(1.0f) / widen(x), out);
  });
}

BENCHMARK(sortFast)->Unit(benchmark::kMillisecond);
BENCHMARK(sortFastAndWeights)->Unit(benchmark::kMillisecond);
BENCHMARK(sortExchange)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(trimmedFast)->Unit(benchmark::kMillisecond);
BENCHMARK(trimmedOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(trimmedOneThreadEightLanes)->Unit(benchmark::kMillisecond);
BENCHMARK(workersStartAndStop)->Unit(benchmark::kMicrosecond);
BENCHMARK(trimmedOneThreadAtTheThreadedCount)->Unit(benchmark::kMicrosecond);
BENCHMARK(trimmedLevelLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(mergesFast)->Arg(16)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(mergesFastOfMagnitudes)->Arg(16)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(mergesFullPairLoops)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(reciprocalSumQuick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(reciprocalSumWide)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvanex

BENCHMARK_MAIN();
