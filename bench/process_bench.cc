// The whole process, as a user or a script runs it: korvanex at 1,000 and
// 16,383 ordinary readings (0 to 6 decimals, CR LF) against the minimal
// read-parse-sort-mean program built beside it, and against datamash's
// nearest set of statistics where datamash is installed. The programs run
// in turn, A B A B, each in the same directory; the counters give each
// one's median wall time and the ratio of the medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Readings between 0.5 and 1000 with 0 to 6 decimals: positive, so that
// datamash's geometric and harmonic means take them too.
std::string readings(int count, const char* lineEnd) {
  std::mt19937 rng(2007);
  std::uniform_real_distribution<double> value(0.5, 1000.0);
  std::string text;
  char number[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(number, sizeof number, "%.*f", static_cast<int>(rng() % 7), value(rng));
    text += number;
    text += lineEnd;
  }
  return text;
}

// A scratch directory with the values file (CR LF) and an LF copy for
// datamash, which reads CR as part of the number.
fs::path dataDirectory(int count) {
  const fs::path dir = fs::temp_directory_path() / ("korvanex-bench-" + std::to_string(count));
  fs::create_directories(dir);
  std::ofstream(dir / "KORVANEX.DAT") << count + count / 3 << "\r\n";
  std::ofstream(dir / "KORVANEX.WRT", std::ios::binary) << readings(count, "\r\n");
  std::ofstream(dir / "values.lf", std::ios::binary) << readings(count, "\n");
  return dir;
}

// Seconds of wall time for one run of argv in dir, its output discarded.
double runOnce(const fs::path& dir, const std::vector<std::string>& argv, const char* input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  int status = 0;
  if (rc == 0) waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  fs::current_path(here);
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double>(end - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void wholeProcess(benchmark::State& state, const std::vector<std::string>& other,
                  const char* otherInput) {
  const int count = static_cast<int>(state.range(0));
  const fs::path dir = dataDirectory(count);
  const std::string input = otherInput[0] == '/' ? otherInput : (dir / otherInput).string();
  std::vector<double> korvanex, floor;
  for (auto _ : state) {
    korvanex.push_back(runOnce(dir, {KORVANEX_BINARY}, "/dev/null"));
    floor.push_back(runOnce(dir, other, input.c_str()));
  }
  state.counters["korvanex_ms"] = median(korvanex) * 1e3;
  state.counters["other_ms"] = median(floor) * 1e3;
  state.counters["ratio"] = median(korvanex) / median(floor);
}

void againstMinimal(benchmark::State& state) {
  wholeProcess(state, {MINIMAL_BINARY}, "/dev/null");
}
BENCHMARK(againstMinimal)->Arg(1000)->Arg(16383)->Iterations(200)->Unit(benchmark::kMillisecond);

void againstDatamash(benchmark::State& state) {
  const char* datamash = "/usr/bin/datamash";
  if (access(datamash, X_OK) != 0) {
    state.SkipWithError("datamash is not installed (apt-get install datamash)");
    return;
  }
  wholeProcess(state,
               {datamash, "count", "1", "sum", "1", "mean", "1", "harmmean", "1", "geomean", "1",
                "trimmean", "1", "median", "1", "q1", "1", "q3", "1", "min", "1", "max", "1"},
               "values.lf");
}
BENCHMARK(againstDatamash)->Arg(16383)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
