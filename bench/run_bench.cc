// A complete run at the largest count, 16,383 values, over files in memory:
// reading both input files, every statistic, the report and the
// fifteen result files.
#include <benchmark/benchmark.h>

#include <string>

#include "app/run.h"
#include "bench/bench_values.h"
#include "platform/fake_platform.h"

namespace korvanex {
namespace {

// One run to its end on fake: a run that does not end normally is the
// benchmark's error.
void runToTheEnd(benchmark::State& state, FakePlatform& fake, const RunOptions& options = {}) {
  Run run(fake, makeGermanReport, options);
  int status = -1;
  try {
    run.run();
  } catch (const FakeExit& e) {
    status = e.status;
  }
  if (status != 0) state.SkipWithError("the run did not end normally");
  benchmark::DoNotOptimize(fake.files);
}

void completeRun(benchmark::State& state) {
  const std::string values = benchValues(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    FakePlatform fake;
    fake.files[fake.directory + "/KORVANEX.DAT"] = "20000\r\n";
    fake.files[fake.directory + "/KORVANEX.WRT"] = values;
    runToTheEnd(state, fake);
  }
}
BENCHMARK(completeRun)->Arg(1000)->Arg(16383)->Unit(benchmark::kMillisecond);

// The same 16,383 values as the second field of a CSV file of 2 or 3
// columns (benchCsv), against the one-column file (columns 0): a field
// costs what its record takes to split.
void runOfAField(benchmark::State& state) {
  const bool csv = state.range(0) != 0;  // the columns of the CSV file; 0: one-column file
  const std::string values =
      csv ? benchCsv(16383, static_cast<int>(state.range(0))) : benchValues(16383);
  RunOptions options;
  options.resultFiles = false;
  if (csv) options.selection.fieldName = "value", options.selection.header = true;
  for (auto _ : state) {
    FakePlatform fake;
    fake.files[fake.directory + "/KORVANEX.WRT"] = values;
    runToTheEnd(state, fake, options);
  }
}
BENCHMARK(runOfAField)->ArgName("columns")->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvanex
