#include "app/accurate_stage.h"

#include <string>
#include <utility>

#include "app/value_reading.h"
#include "files/binary64_values.h"
#include "stats/fault.h"
#include "stats/outliers.h"
#include "textout/number_text.h"

namespace korvanex {
namespace {

const char* computing(Statistic s) { return rowOf(s).words; }

// Tells the report the statistic, keeps it for the result files, then
// computes its projected total and tells that, as the run does for its
// own statistics: a total beyond the range ends the run after the
// statistic is shown.
void tell(const StatisticsStage& run, AccurateRun& a, Statistic which, double value) {
  a.results[static_cast<size_t>(which)] = value;
  run.activity.step = rowOf(which).totalWords;
  run.report.statistic64(which, value, run.poll);
  run.poll();
  const Binary64Value total = projectedTotal(a.expectedCount, a.counts.values, a.sum, value);
  if (total.fault != Binary64Fault::kNone) failRun(6);
  run.activity.step = nullptr;
  run.report.projectedTotal64(which, total.value);
}

// The value of a statistic that may lie beyond the range: error 6 there
// (5 for a negative root), with the step naming it.
double valueOf(const StatisticsStage& run, const Binary64Value& v, const char* step) {
  if (v.fault == Binary64Fault::kNone) return v.value;
  run.activity.step = step;
  failRun(v.fault == Binary64Fault::kNegativeRoot ? 5 : 6);
}

// The statistics other tools show, and the accurate companions of the
// document, from the binary64 ones.
AccurateStatistics othersOf(const Binary64Stats& s, std::span<const double> ascending,
                            std::vector<double> percentiles) {
  AccurateStatistics a;
  if (!ascending.empty()) a.mad = medianAbsoluteDeviation(ascending);
  AccurateStats& o = a.stats;
  o.sum = s.sum.value;
  o.mean = s.mean;
  if (s.harmonicMean && s.harmonicMean->fault == Binary64Fault::kNone) {
    o.harmonicMean = s.harmonicMean->value;
  }
  o.positiveMean = s.positiveMean;
  o.geometricMean = s.geometricMean;
  o.min = s.min;
  o.max = s.max;
  o.range = s.max - s.min;
  o.populationSd = s.populationSd.value;
  if (s.sampleSd) o.sampleSd = s.sampleSd->value;
  o.standardError = s.standardError;
  o.median = s.typeSevenMedian;
  o.firstQuartile = s.typeSevenFirstQuartile;
  o.thirdQuartile = s.typeSevenThirdQuartile;
  if (s.count > 0) a.trimmed = AccurateTrimmed{s.trimmedMin, s.trimmedMax, s.trimmedMid,
                                               s.trimmedGeo.value};
  a.percentiles = std::move(percentiles);
  return a;
}

// The first look at the clock waits this long, the next ones this long
// after the last line.
constexpr int64_t kProgressAfter = 500;
constexpr int64_t kProgressEvery = 100;

}  // namespace

ProgressLine::ProgressLine(Poll& keyboard, Platform& platform, const Activity& activity)
    : keyboard_(keyboard),
      platform_(platform),
      activity_(activity),
      shows_(platform.showsProgress()),
      start_(shows_ ? platform.monotonicMilliseconds() : 0) {}

void ProgressLine::operator()() {
  // The statistics poll every few milliseconds: each poll reads the keys,
  // so that Ctrl+C answers at once.
  if (activity_.file.empty()) platform_.readKeyboardAtNextPoll();
  keyboard_();
  if (!shows_) return;
  const int64_t now = platform_.monotonicMilliseconds();
  if (now - start_ < kProgressAfter || (shown_ >= 0 && now - shown_ < kProgressEvery)) return;
  std::string line = "\rkorvanex: ";
  if (!activity_.file.empty()) {
    line += "reading " + quotedName(activity_.file) + ": " + std::to_string(activity_.held) +
            " values";
  } else {
    line += "sorting and summing " + std::to_string(activity_.held) + " values";
  }
  platform_.writeStderr(line + "\x1b[K");
  shown_ = now;
}

void ProgressLine::erase() {
  if (shown_ < 0) return;
  platform_.writeStderr("\r\x1b[K");
  shown_ = -1;
}

bool readAccurateValues(const InputStage& r, AccurateRun& a, ProgressLine& progress) {
  Activity& act = r.activity;
  r.poll();
  openValues(r, "I");
  act.file = valuesFileName(r.options);
  act.binary64 = true;
  r.findings.readBinary64();
  RunFindings findings(r);
  Binary64Values read;
  readBinary64Values(r.channels, 1, r.options.selection, r.options.comma,
                     {act.line, act.text, act.step}, act.held, progress, findings, read);
  progress.erase();
  act.text = {};
  r.findings.summarize();
  r.poll();
  r.channels.close({1});
  if (r.options.selection.selects()) {
    r.state.selected = std::move(read.selected);
    if (!checkSelection(r, r.state.selected, !read.values.empty())) return false;
  }
  act = {};
  act.binary64 = true;
  act.held = read.values.size();
  a.counts = {read.values.size(), read.nonZeroCount, read.positiveCount};
  a.values = std::move(read.values);
  // Beyond 16,777,216 a Single would round the total.
  a.expectedCount = r.state.expectedCountRead;
  a.results[static_cast<size_t>(Statistic::kGeometricMean)] = 1;
  a.valuesRead = true;
  r.report.valuesRead64(a.counts, r.poll);
  return true;
}

void reportAccurateStatistics(const StatisticsStage& run, AccurateRun& a,
                              const RunOptions& options, ProgressLine& progress) {
  run.poll();
  run.activity.step = "the statistics of the values";
  std::vector<double> percentiles;
  a.stats = binary64Stats(a.values.values(), progress, options.percentiles, &percentiles);
  progress.erase();
  run.activity.step = nullptr;
  const Binary64Stats& s = a.stats;
  a.sum = s.exactSum;
  if (run.report.wantsAccurate()) run.report.accurateStatistics(othersOf(s, a.values.values(), std::move(percentiles)));

  run.poll();
  if (s.count > 0) tell(run, a, Statistic::kArithmeticMean, s.mean);
  run.poll();
  if (s.harmonicMean) {
    const double h = valueOf(run, *s.harmonicMean, computing(Statistic::kHarmonicMean));
    tell(run, a, Statistic::kHarmonicMean, h);
  }
  run.poll();
  if (s.positiveMean) tell(run, a, Statistic::kPositiveMean, *s.positiveMean);
  const double geo = valueOf(run, s.trimmedGeo, computing(Statistic::kTrimmedGeo));
  tell(run, a, Statistic::kTrimmedMin, s.trimmedMin);
  tell(run, a, Statistic::kTrimmedMax, s.trimmedMax);
  tell(run, a, Statistic::kTrimmedMid, s.trimmedMid);
  tell(run, a, Statistic::kTrimmedGeo, geo);
  tell(run, a, Statistic::kLowerMedian, s.lowerMedian);
  tell(run, a, Statistic::kMedian, s.median);
  tell(run, a, Statistic::kUpperMedian, s.upperMedian);
  tell(run, a, Statistic::kFirstQuartile, s.firstQuartile);
  tell(run, a, Statistic::kThirdQuartile, s.thirdQuartile);
  run.poll();
  if (s.geometricMean) tell(run, a, Statistic::kGeometricMean, *s.geometricMean);
  a.sumShown = valueOf(run, s.sum, kSumStep);
  run.report.sum64(a.sumShown, run.poll);
}

void adjustAccurateTotals(AccurateRun& a, Poll& poll) {
  poll();
  if (a.expectedCount == 0) {
    poll();
    a.sum = DoubleSum{};
    a.sumShown = 0;
    poll();
    a.expectedCount = static_cast<double>(a.counts.values) + 1;
  }
}

std::string accurateResultText(const AccurateRun& a, const ResultFile& file) {
  if (file.form == ResultForm::kPrintedNumber) {
    const double x = &file == &kCountFile ? static_cast<double>(a.counts.values) : a.sumShown;
    return accurateNumberText(x) + ' ';
  }
  const double statistic = a.results[static_cast<size_t>(*file.statistic)];
  const Binary64Value total = projectedTotal(a.expectedCount, a.counts.values, a.sum, statistic);
  if (total.fault != Binary64Fault::kNone) failRun(6);
  return trimmedAccurateNumberText(total.value);
}

std::vector<std::string> accurateResultTexts(const AccurateRun& a) {
  std::vector<std::string> lines;
  for (const ResultFile& file : resultFiles) lines.push_back(accurateResultText(a, file));
  return lines;
}

}  // namespace korvanex
