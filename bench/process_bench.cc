// The whole process, as a user or a script runs it: korvanex at 10, 1,000
// and 16,383 ordinary readings (0 to 6 decimals, CR LF) against the minimal
// read-parse-sort-mean program built beside it, and at 16,383 against
// datamash's nearest set of statistics where datamash is installed, and
// with --plot and with --format=json against itself without them. The two
// programs run in turn, A B A B, each in the same directory, on one quiet
// processor; the counters give each one's median wall time and the median
// of the pairs' ratios. Then korvanex's peak resident memory at
// 16,383 values.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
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

// Idle time of every processor so far, from /proc/stat (index: its number).
std::vector<long long> idleTimes() {
  std::ifstream stat("/proc/stat");
  std::vector<long long> idle;
  std::string line;
  while (std::getline(stat, line)) {
    if (line.rfind("cpu", 0) != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9') continue;
    std::istringstream fields(line.substr(3));
    std::size_t cpu = 0;
    long long user = 0, nice = 0, system = 0, idleTicks = 0, iowait = 0;
    fields >> cpu >> user >> nice >> system >> idleTicks >> iowait;
    if (idle.size() <= cpu) idle.resize(cpu + 1, 0);
    idle[cpu] = idleTicks + iowait;
  }
  return idle;
}

// Pins this process, and so every program it starts, to one processor:
// KORVANEX_BENCH_CPU where it is set, otherwise the one of those allowed
// that was idle longest over half a second. Returns its number.
int pinToQuietProcessor() {
  static const int chosen = [] {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
    int cpu = -1;
    if (const char* wanted = std::getenv("KORVANEX_BENCH_CPU")) {
      cpu = std::atoi(wanted);
    } else {
      const std::vector<long long> before = idleTimes();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const std::vector<long long> after = idleTimes();
      long long best = -1;
      for (std::size_t i = 0; i < after.size() && i < before.size(); ++i) {
        if (!CPU_ISSET(i, &allowed)) continue;
        if (after[i] - before[i] > best) {
          best = after[i] - before[i];
          cpu = static_cast<int>(i);
        }
      }
    }
    if (cpu < 0) return -1;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return sched_setaffinity(0, sizeof one, &one) == 0 ? cpu : -1;
  }();
  return chosen;
}

// Starts argv in dir with standard input from input and standard output
// from output (standard error discarded); returns its process id, or -1.
pid_t start(const fs::path& dir, const std::vector<std::string>& argv, const char* input,
            const char* output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Seconds of wall time for one run of argv in dir, its output discarded;
// a negative figure when it could not be started or did not exit with 0.
double runOnce(const fs::path& dir, const std::vector<std::string>& argv, const char* input) {
  const auto begin = std::chrono::steady_clock::now();
  const pid_t pid = start(dir, argv, input, "/dev/null");
  int status = -1;
  if (pid > 0) waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  if (pid <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(end - begin).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// korvanex (as measured: with the arguments there) against other, in turn.
void wholeProcess(benchmark::State& state, const std::vector<std::string>& other,
                  const char* otherInput,
                  const std::vector<std::string>& measured = {KORVANEX_BINARY}) {
  const int cpu = pinToQuietProcessor();
  const int count = static_cast<int>(state.range(0));
  const fs::path dir = dataDirectory(count);
  const std::string input = otherInput[0] == '/' ? otherInput : (dir / otherInput).string();
  // The first runs bring both programs and the files into memory.
  for (int i = 0; i < 3; ++i) {
    runOnce(dir, measured, "/dev/null");
    runOnce(dir, other, input.c_str());
  }
  std::vector<double> korvanex, floor, ratios;
  for (auto _ : state) {
    const double a = runOnce(dir, measured, "/dev/null");
    const double b = runOnce(dir, other, input.c_str());
    if (a < 0 || b < 0) {
      state.SkipWithError(a < 0 ? "korvanex failed" : "the other program failed");
      return;
    }
    korvanex.push_back(a);
    floor.push_back(b);
    ratios.push_back(a / b);
  }
  state.counters["korvanex_ms"] = median(korvanex) * 1e3;
  state.counters["other_ms"] = median(floor) * 1e3;
  state.counters["ratio"] = median(ratios);
  state.counters["cpu"] = cpu;
}

void againstMinimal(benchmark::State& state) {
  wholeProcess(state, {MINIMAL_BINARY}, "/dev/null");
}
BENCHMARK(againstMinimal)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(16383)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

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

// The cost of --plot: korvanex with it against korvanex without it, at
// 16,383 values; ratio (with / without) is to stay at most 1.05.
void plotCost(benchmark::State& state) {
  wholeProcess(state, {KORVANEX_BINARY}, "/dev/null", {KORVANEX_BINARY, "--plot"});
}
BENCHMARK(plotCost)->Arg(16383)->Iterations(200)->Unit(benchmark::kMillisecond);

// The cost of --format=json: the document's run against the report's, the
// same values and the same result files; ratio is to stay at most 1.10.
void jsonCost(benchmark::State& state) {
  wholeProcess(state, {KORVANEX_BINARY}, "/dev/null", {KORVANEX_BINARY, "--format=json"});
}
BENCHMARK(jsonCost)->Arg(16383)->Iterations(200)->Unit(benchmark::kMillisecond);

// What the fifteen result files cost a whole run: korvanex with them against
// itself without them (--no-result-files); ratio is with / without. Nearly
// all of the difference is the file system's own work of replacing fifteen
// files (create, write, exchange, unlink), which the minimal program does
// not do.
void resultFilesCost(benchmark::State& state) {
  wholeProcess(state, {KORVANEX_BINARY, "--no-result-files"}, "/dev/null");
}
BENCHMARK(resultFilesCost)->Arg(10)->Arg(16383)->Iterations(200)->Unit(benchmark::kMillisecond);

// --accurate at 10^5, 10^6 and 10^7 values against the minimal program
// that reads doubles by fast_float, sorts them by std::sort and prints
// their mean: ratio is to stay at most 1.5 at 10^7, and korvanex_ms to
// grow no faster than n log n from 10^6 to 10^7 (at most 11.7 times).
void accurateAgainstMinimal(benchmark::State& state) {
  wholeProcess(state, {MINIMAL_BINARY64}, "/dev/null", {KORVANEX_BINARY, "--accurate"});
}
BENCHMARK(accurateAgainstMinimal)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// --accurate at 10^7 values against datamash computing the mean, the median,
// the quartiles and the sample standard deviation: ratio at most 0.1.
void accurateAgainstDatamash(benchmark::State& state) {
  const char* datamash = "/usr/bin/datamash";
  if (access(datamash, X_OK) != 0) {
    state.SkipWithError("datamash is not installed (apt-get install datamash)");
    return;
  }
  wholeProcess(state,
               {datamash, "mean", "1", "median", "1", "q1", "1", "q3", "1", "sstdev", "1"},
               "values.lf", {KORVANEX_BINARY, "--accurate"});
}
BENCHMARK(accurateAgainstDatamash)->Arg(10000000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Peak resident memory in KiB of argv run in dir through peak_memory, or
// -1 when that fails (or, with mustSucceed, when argv exits with another
// status than 0).
long peakKiB(const fs::path& dir, const std::vector<std::string>& argv, bool mustSucceed = true) {
  std::vector<std::string> measured{PEAK_MEMORY_BINARY, "/dev/null"};
  measured.insert(measured.end(), argv.begin(), argv.end());
  const fs::path report = dir / "peak.txt";
  const pid_t pid = start(dir, measured, "/dev/null", report.c_str());
  int status = -1;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  long kib = -1;
  int childStatus = -1;
  std::ifstream(report) >> kib >> childStatus;
  return mustSucceed && childStatus != 0 ? -1 : kib;
}

// korvanex's largest peak over the runs (the figure to hold against a
// limit), the minimal program's, and the floor below which the figure
// says nothing: the peak of the measuring program itself.
void peakMemory(benchmark::State& state) {
  const fs::path dir = dataDirectory(static_cast<int>(state.range(0)));
  long korvanex = 0, minimal = 0;
  for (auto _ : state) {
    const long k = peakKiB(dir, {KORVANEX_BINARY});
    const long m = peakKiB(dir, {MINIMAL_BINARY});
    if (k < 0 || m < 0) {
      state.SkipWithError("a program could not be measured");
      return;
    }
    korvanex = std::max(korvanex, k);
    minimal = std::max(minimal, m);
  }
  state.counters["korvanex_kib"] = static_cast<double>(korvanex);
  state.counters["minimal_kib"] = static_cast<double>(minimal);
  state.counters["floor_kib"] = static_cast<double>(peakKiB(dir, {PEAK_MEMORY_BINARY}, false));
}
BENCHMARK(peakMemory)->Arg(16383)->Iterations(20)->Unit(benchmark::kMillisecond);

// --accurate's peak at 10^7 values, and what it comes to a value beyond
// 16 MB: at most 16 bytes.
void accuratePeakMemory(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const fs::path dir = dataDirectory(count);
  long korvanex = 0;
  for (auto _ : state) {
    const long k = peakKiB(dir, {KORVANEX_BINARY, "--accurate"});
    if (k < 0) {
      state.SkipWithError("korvanex could not be measured");
      return;
    }
    korvanex = std::max(korvanex, k);
  }
  state.counters["korvanex_kib"] = static_cast<double>(korvanex);
  state.counters["bytes_per_value_beyond_16mb"] =
      (static_cast<double>(korvanex) * 1024 - 16.0 * 1024 * 1024) / count;
}
BENCHMARK(accuratePeakMemory)->Arg(10000000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
