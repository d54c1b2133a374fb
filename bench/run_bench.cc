// A complete run at the largest count, 16,383 values, over files in memory:
// reading both input files, every statistic, the report and the
// fifteen result files.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "app/run.h"
#include "platform/fake_platform.h"

namespace korvanex {
namespace {

// Values of both signs between 0.5 and 4 with a few zeros, written as a
// person would write them; larger magnitudes overflow the last merges of
// the geometric mean at this count.
std::string valuesFile(int count) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> magnitude(0.5, 4.0);
  std::string file;
  for (int i = 0; i < count; ++i) {
    const unsigned pick = rng() % 16;
    const double v = pick == 0 ? 0.0 : (pick < 4 ? -1 : 1) * magnitude(rng);
    file += std::to_string(v) + "\r\n";
  }
  return file;
}

void completeRun(benchmark::State& state) {
  const std::string values = valuesFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    FakePlatform fake;
    fake.files[fake.directory + "/KORVANEX.DAT"] = "20000\r\n";
    fake.files[fake.directory + "/KORVANEX.WRT"] = values;
    Run run(fake);
    int status = -1;
    try {
      run.run();
    } catch (const FakeExit& e) {
      status = e.status;
    }
    if (status != 0) state.SkipWithError("the run did not end normally");
    benchmark::DoNotOptimize(fake.files);
  }
}
BENCHMARK(completeRun)->Arg(1000)->Arg(16383)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvanex
