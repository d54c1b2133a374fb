#include "app/value_reading.h"

#include <algorithm>
#include <string>

#include "app/input_files.h"
#include "files/line_findings.h"
#include "files/value_reader.h"

namespace korvanex {
namespace {

// The values file as messages name it.
std::string valuesName(const InputStage& r) { return valuesFileName(r.options); }

}  // namespace

std::string valuesFileName(const RunOptions& options) {
  return options.valuesFile.empty() ? kValuesFile : options.valuesName;
}

void countValueLines(const InputStage& r) {
  RunState& s = r.state;
  r.poll();
  openValues(r, "I");
  // The values are read from the bytes the count reads; the length that
  // the check of the file took stands in valueCount.
  r.channels.keepBytes(1, static_cast<size_t>(s.valueCount));
  r.poll();
  s.valueCount = 0;
  r.activity.file = valuesName(r);
  r.activity.counting = true;
  countValueLines(r.channels, 1, s.valueCount, r.activity.line, r.poll);
  r.poll();
  // A file too long to keep is read again from the start.
  if (!r.channels.rewind(1)) r.channels.close({1});
  r.poll();
  // The first line that does not fit the array, should there be one.
  r.activity.line = kMostValueLines + 1;
  s.values.allocate(roundToInt16(widen(s.valueCount)));
  r.activity = {};
}

namespace {

// The run's state as the reader keeps its totals.
ValueTotals totalsOf(RunState& s) {
  return {s.valueCount,    s.nonZeroCount,  s.positiveCount, s.valueSum,
          s.arithmeticSum, s.reciprocalSum, s.positiveSum,   s.values};
}

// The lines that are not plain go to the run's findings, with the file.
class RunFindings final : public FindingSink {
 public:
  explicit RunFindings(const InputStage& r) : r_(r) {}
  void note(long line, std::string_view text, const LineReading& reading) override {
    r_.findings.note(r_.activity.file, line, text, reading);
  }

 private:
  const InputStage& r_;
};

}  // namespace

void addValue(RunState& s, Single value, Activity* a) {
  ValueTotals t = totalsOf(s);
  addToTotals(t, value, a != nullptr ? &a->step : nullptr);
}

void readValueFile(const InputStage& r, ValueTotals totals) {
  Activity& a = r.activity;
  RunFindings findings(r);
  readValueLines(r.channels, 1, r.options.comma, totals, {a.line, a.text, a.step}, r.poll,
                 findings);
}

void readValues(const InputStage& r) {
  RunState& s = r.state;
  r.poll();
  s.valueCount = 0;
  r.poll();
  s.nonZeroCount = 0;
  r.poll();
  s.positiveCount = 0;
  r.poll();
  if (!r.channels.isOpen(1)) openValues(r, "I");
  r.activity.file = valuesName(r);
  readValueFile(r, totalsOf(s));
  r.activity = {};
  r.findings.summarize();
  r.poll();
  r.channels.close({1});
  r.report.valuesRead(s.valueCount, r.poll);
}

}  // namespace korvanex
