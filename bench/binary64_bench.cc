// The binary64 statistics and the correctly rounded reading at 10^5, 10^6
// and 10^7 values, beside the floor of the same job: std::sort and a plain
// mean of the same values, and fast_float alone on the same lines. The
// values are those of benchValues (both signs between 0.5 and 4, a few
// zeros), read once from their text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <fast_float/fast_float.h>

#include "bench/bench_values.h"
#include "files/number_parsing.h"
#include "stats/binary64_stats.h"

namespace korvanex {
namespace {

class NoPoll : public Poll {
 public:
  void operator()() override {}
};

// The lines of benchValues(count) without their CR LF, and their values.
struct Column {
  std::string text;
  std::vector<std::string_view> lines;
  std::vector<double> values;
};

const Column& columnOf(size_t count) {
  static std::vector<std::pair<size_t, Column>> made;
  for (const auto& [n, column] : made) {
    if (n == count) return column;
  }
  Column c;
  c.text = benchValues(static_cast<int>(count));
  for (size_t at = 0; at < c.text.size();) {
    const size_t end = c.text.find("\r\n", at);
    c.lines.emplace_back(c.text.data() + at, end - at);
    at = end + 2;
  }
  for (const std::string_view line : c.lines) c.values.push_back(scanNumberBinary64(line).value);
  made.emplace_back(count, std::move(c));
  return made.back().second;
}

// Times job on a fresh copy of the values in every iteration, copied into
// the same memory each time.
template <typename Job>
void onValues(benchmark::State& state, Job job) {
  const std::vector<double>& values = columnOf(static_cast<size_t>(state.range(0))).values;
  std::vector<double> copy = values;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(values.begin(), values.end(), copy.begin());
    state.ResumeTiming();
    job(copy);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void binary64Statistics(benchmark::State& state) {
  NoPoll poll;
  onValues(state, [&](std::vector<double>& v) { benchmark::DoNotOptimize(binary64Stats(v, poll)); });
}
// The floor: the sort and a mean, as a minimal program takes them.
void sortAndMean(benchmark::State& state) {
  onValues(state, [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (const double x : v) sum += x;
    benchmark::DoNotOptimize(sum / static_cast<double>(v.size()));
  });
}

// The sort alone, in its two forms.
void sortForms(benchmark::State& state) {
  NoPoll poll;
  const auto form = state.range(1) == 0 ? SortForm::kComparisons : SortForm::kRadix;
  onValues(state, [&](std::vector<double>& v) {
    sortAscending(v, poll, form);
    benchmark::DoNotOptimize(v.data());
  });
}

template <typename Read>
void onLines(benchmark::State& state, Read read) {
  const std::vector<std::string_view>& lines =
      columnOf(static_cast<size_t>(state.range(0))).lines;
  for (auto _ : state) {
    double sum = 0;
    for (const std::string_view line : lines) sum += read(line);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void readBinary64(benchmark::State& state) {
  onLines(state, [](std::string_view line) { return scanNumberBinary64(line).value; });
}
// The program's own rounding, for comparison.
void readWide(benchmark::State& state) {
  onLines(state, [](std::string_view line) { return scanNumber(line).value; });
}
// The floor: fast_float on each line.
void readFastFloat(benchmark::State& state) {
  onLines(state, [](std::string_view line) {
    double x = 0;
    fast_float::from_chars(line.data(), line.data() + line.size(), x);
    return x;
  });
}

BENCHMARK(binary64Statistics)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(sortAndMean)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(sortForms)->ArgNames({"n", "radix"})->ArgsProduct({{10'000'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(readBinary64)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(readWide)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(readFastFloat)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvanex
