// The reading of the values file alone, in each form of the reader, over
// the 16,383 values of the whole-run benchmark (bench/run_bench.cc): the
// gain of the fast form, set against a whole run, is what keeps it.
#include <benchmark/benchmark.h>

#include <string>

#include "app/run.h"
#include "bench/bench_values.h"
#include "files/value_reader.h"
#include "files/value_selection.h"
#include "platform/fake_platform.h"

namespace korvanex {
namespace {

class NoFindings final : public SelectionFindings, public Poll {
 public:
  void note(long, std::string_view, const LineReading&) override {}
  void leftOut(long, std::string_view, LineKind) override {}
  void operator()() override {}
};

void readingForm(benchmark::State& state) {
  const ReaderForm form = state.range(0) == 0 ? ReaderForm::kLiteral : ReaderForm::kFast;
  FakePlatform fake;
  fake.files[fake.directory + "/KORVANEX.WRT"] = benchValues(16383);
  Run run(fake);
  NoFindings none;
  for (auto _ : state) {
    Single count = 0, nonZero = 0, positive = 0, sum = 0, arithmetic = 0, reciprocal = 0,
           positiveSum = 0;
    SingleArray values;
    values.allocate(16383);
    long line = 0;
    std::string_view text;
    const char* step = nullptr;
    run.channels.open("I", 1, "KORVANEX.WRT");
    readValueLines(run.channels, 1, DecimalComma::kEndsNumber,
                   {count, nonZero, positive, sum, arithmetic, reciprocal, positiveSum, values},
                   {line, text, step}, none, none, form);
    run.channels.close({1});
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(readingForm)->ArgName("fast")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The reading of 16,383 values, counted and read into the totals, from the
// one-column file (columns 0) and as the second field of CSV records with a
// header (columns 2 or 3, benchCsv), each in its fast form.
void readingOfAField(benchmark::State& state) {
  const bool csv = state.range(0) != 0;  // the columns of the CSV file; 0: one-column file
  FakePlatform fake;
  fake.files[fake.directory + "/KORVANEX.WRT"] = csv ? benchCsv(16383, static_cast<int>(state.range(0))) : benchValues(16383);
  Run run(fake);
  NoFindings none;
  ValueSelection selection;
  selection.fieldName = "value";
  selection.header = true;
  for (auto _ : state) {
    Single count = 0, nonZero = 0, positive = 0, sum = 0, arithmetic = 0, reciprocal = 0,
           positiveSum = 0;
    SingleArray values;
    long line = 0;
    std::string_view text;
    const char* step = nullptr;
    ValueTotals totals{count, nonZero, positive, sum, arithmetic, reciprocal, positiveSum, values};
    run.channels.open("I", 1, "KORVANEX.WRT");
    if (csv) {
      values.allocate(16383);
      const SelectedValues kept = readSelectedValues(run.channels, 1, selection,
                                                     DecimalComma::kEndsNumber, totals,
                                                     {line, text, step}, none, none);
      benchmark::DoNotOptimize(kept.lines.data());
    } else {
      run.channels.keepBytes(1, fake.files[fake.directory + "/KORVANEX.WRT"].size());
      countValueLines(run.channels, 1, count, line, none);
      if (!run.channels.rewind(1)) state.SkipWithError("no rewind");
      values.allocate(static_cast<int16_t>(count));
      count = 0;
      readValueLines(run.channels, 1, DecimalComma::kEndsNumber, totals, {line, text, step}, none,
                     none);
    }
    run.channels.close({1});
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(readingOfAField)->ArgName("columns")->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvanex
