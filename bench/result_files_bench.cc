// The last stage of a run on the real platform: the fifteen result files
// written into a scratch directory, with the results of a run over 16,383
// values. The results are computed once on the fake platform; each
// iteration then writes the fifteen files over those of the iteration
// before, as a run writes them over the last run's, so that the way a file
// is replaced is what the time shows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "app/result_files.h"
#include "app/run.h"
#include "platform/fake_platform.h"
#include "platform/posix_platform.h"

namespace korvanex {
namespace {

namespace fs = std::filesystem;

// What a whole run over count values (both signs, a few zeros) leaves for
// the result files.
struct Found {
  Results results;
  Single expectedCount, valueCount, valueSum;
};

Found resultsOf(int count) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> magnitude(0.5, 4.0);
  std::string values;
  for (int i = 0; i < count; ++i) {
    const unsigned pick = rng() % 16;
    values += std::to_string(pick == 0 ? 0.0 : (pick < 4 ? -1 : 1) * magnitude(rng)) + "\r\n";
  }
  FakePlatform fake;
  fake.files[fake.directory + "/KORVANEX.DAT"] = "20000\r\n";
  fake.files[fake.directory + "/KORVANEX.WRT"] = values;
  Run run(fake);
  try {
    run.run();
  } catch (const FakeExit&) {
  }
  return {run.state.results, run.state.expectedCount, run.state.valueCount, run.state.valueSum};
}

void writingResultFiles(benchmark::State& state) {
  const Found found = resultsOf(static_cast<int>(state.range(0)));
  const fs::path dir =
      fs::temp_directory_path() / ("korvanex-result-files-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    PosixPlatform platform;
    if (platform.changeDirectory(dir.string())) {
      state.SkipWithError("no scratch directory");
      return;
    }
    Run run(platform);
    run.state.results = found.results;
    run.state.expectedCount = found.expectedCount;
    run.state.valueCount = found.valueCount;
    run.state.valueSum = found.valueSum;
    const ResultFilesStage stage{run.channels, run.texts, run.state, run.keyboard, run.activity};
    writeResultFiles(stage);  // the files exist, as after any earlier run
    for (auto _ : state) writeResultFiles(stage);
  }
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
}
BENCHMARK(writingResultFiles)->Arg(16383)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvanex
