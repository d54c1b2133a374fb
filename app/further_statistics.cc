/*
 * Reads a second set of values, then computes outliers and a two-sample comparison and hands them
 * to the report. The values file must be read first, because its count is checked together with
 * the second one. The copy in reading order has to be taken before the sort, and the statistics
 * after it. Results wait in FurtherStatistics, so reporting needs no values any more.
 */
#include "app/further_statistics.h"

#include <span>
#include <string>

#include "app/value_reading.h"
#include "files/value_reader.h"

namespace korvanex {
namespace {

// The fields are matched by position, so this order must follow that of ValueTotals.
ValueTotals totalsOf(ComparedValues& c) {
  return {c.valueCount,    c.nonZeroCount,  c.positiveCount, c.valueSum,
          c.arithmeticSum, c.reciprocalSum, c.positiveSum,   c.values};
}

// Element 0 is skipped: a count of 3 gives elements 1 to 3. The span only views the array and must
// not outlive its storage.
std::span<const Single> elementsOf(const SingleArray& a, Single count) {
  return {a.data() + 1, static_cast<size_t>(elementCount(count))};
}

}  // namespace

void readComparedValues(const InputStage& r) {
  ComparedValues& c = r.state.compared;
  const RunOptions& o = r.options;
  Activity& a = r.activity;
  if (o.selection.selects()) {
    // A selection in one pass, into an array that holds as many as there
    // may be: as the values file is read.
    r.poll();
    c.values.allocate(kMostValueLines);
    r.poll();
    r.channels.openNamed("I", 1, o.compareFile, o.compareName);
    a.file = o.compareName;
    readSelection(r, totalsOf(c));
    a = {};
  } else {
    // Counted, the array sized, then read: as the values file is.
    r.poll();
    r.channels.openNamed("I", 1, o.compareFile, o.compareName);
    a.file = o.compareName;
    a.counting = true;
    Single lines = 0;
    countValueLines(r.channels, 1, lines, a.line, r.poll);
    r.poll();
    // Counting has consumed the file, so the channel is closed and opened again to read from the
    // first line.
    r.channels.close({1});
    a.line = kMostValueLines + 1;
    c.values.allocate(roundToInt16(widen(lines)));
    a = {};
    r.poll();
    r.channels.openNamed("I", 1, o.compareFile, o.compareName);
    a.file = o.compareName;
    readValueFile(r, totalsOf(c));
    a = {};
    r.findings.summarize();
    r.poll();
    r.channels.close({1});
  }
  // Each mean needs a spread to be compared.
  const auto needTwo = [&](Single count, const std::string& name) {
    if (count >= 2.0f) return;
    r.findings.refuse("korvanex: " + quotedName(name) + ": " +
                          (count < 1.0f ? "no value" : "one value") +
                          " to compare; --compare needs two or more",
                      kExitDataError);
  };
  // The values file is checked first, so its name is the one reported when both sets are too
  // short.
  needTwo(r.state.valueCount, valuesFileName(o));
  needTwo(c.valueCount, o.compareName);
}

void keepValuesAsRead(RunState& s) {
  const std::span<const Single> values = elementsOf(s.values, s.valueCount);
  s.valuesAsRead.assign(values.begin(), values.end());
}

void takeFurtherStatistics(const StatisticsStage& run, const RunOptions& options,
                           FurtherStatistics& into) {
  const RunState& s = run.state;
  const std::span<const Single> sorted = elementsOf(s.values, s.valueCount);
  if (options.outliers && !sorted.empty()) {
    run.poll();
    OutlierFindings o;
    o.file = valuesFileName(options);
    o.fences = fencesOf(sorted);
    // The fences need sorted values, but the search runs over the reading order, so that x.index
    // can be turned into a line.
    for (const Outlier& x : outliersOf(s.valuesAsRead, o.fences)) {
      o.found.push_back({lineOfValue(s, x.index), x.value, x.far});
    }
    // Set even when nothing was found, so the report still gets the fences.
    into.outliers = std::move(o);
  }
  if (!options.compareFile.empty() && sorted.size() >= 2) {
    run.poll();
    Comparison c;
    c.files[0] = valuesFileName(options);
    c.files[1] = options.compareName;
    c.samples[0] = summaryOfSorted(sorted);
    // The second set has not been sorted here, hence summaryOf and not summaryOfSorted.
    c.samples[1] = summaryOf(elementsOf(s.compared.values, s.compared.valueCount));
    c.confidence = options.confidence;
    c.welch = welchTest(c.samples[0], c.samples[1], options.confidence.value);
    if (options.pooled) c.pooled = pooledTest(c.samples[0], c.samples[1], options.confidence.value);
    into.comparison = std::move(c);
  }
}

void reportFurtherStatistics(const StatisticsStage& run, const FurtherStatistics& further) {
  if (further.outliers) run.report.outliers(*further.outliers, run.poll);
  if (further.comparison) run.report.comparison(*further.comparison, run.poll);
}

}  // namespace korvanex
