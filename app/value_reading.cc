#include "app/value_reading.h"

#include <algorithm>
#include <string>

#include "app/input_files.h"
#include "app/run.h"
#include "files/line_reading.h"
#include "files/line_findings.h"
#include "files/value_reader.h"

namespace korvanex {
namespace {

// A count this high cannot size the values array (error 6 there), however
// many lines follow: counting further would only take time.
constexpr Single kCountBeyondEveryArray = 32768.0f;

// The most values the array holds.
constexpr long kMostValues = 16383;

// The values file as messages name it.
std::string valuesName(const Run& r) {
  return r.options.valuesFile.empty() ? kValuesFile : r.options.valuesName;
}

}  // namespace

void countValueLines(Run& r) {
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
  Channel& values = r.channels.input(1);
  for (int lines = 0;;) {
    if (lines % kLinesPerPoll == 0) r.poll();
    if (!(s.valueCount < kCountBeyondEveryArray)) break;
    // The lines that stand whole in the block, up to the next poll and the
    // end of the count, are there, and skipLine would take just them. The
    // count stays a whole number far below 2^24: adding them at once is
    // adding them one by one.
    const int room = std::min(kLinesPerPoll - lines % kLinesPerPoll,
                              static_cast<int>(kCountBeyondEveryArray - s.valueCount));
    if (const uint32_t taken = skipWholeLines(values, static_cast<uint32_t>(room)); taken != 0) {
      lines += static_cast<int>(taken);
      r.activity.line = lines;
      s.valueCount = addSingles(s.valueCount, static_cast<Single>(taken));
      continue;
    }
    if (r.channels.atEndOfFile(1) != 0) break;
    r.activity.line = lines + 1;
    skipLine(r.channels, 1);
    s.valueCount = addSingles(s.valueCount, 1.0f);
    ++lines;
  }
  r.poll();
  // A file too long to keep is read again from the start.
  if (!r.channels.rewind(1)) r.channels.close({1});
  r.poll();
  // The first line that does not fit the array, should there be one.
  r.activity.line = kMostValues + 1;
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
  explicit RunFindings(Run& r) : r_(r) {}
  void note(long line, std::string_view text, const LineReading& reading) override {
    r_.findings.note(r_.activity.file, line, text, reading);
  }

 private:
  Run& r_;
};

}  // namespace

void addValue(RunState& s, Single value, Activity* a) {
  ValueTotals t = totalsOf(s);
  addToTotals(t, value, a != nullptr ? &a->step : nullptr);
}

void readValues(Run& r) {
  RunState& s = r.state;
  r.poll();
  s.valueCount = 0;
  r.poll();
  s.nonZeroCount = 0;
  r.poll();
  s.positiveCount = 0;
  r.poll();
  if (!r.channels.isOpen(1)) openValues(r, "I");
  Activity& a = r.activity;
  a.file = valuesName(r);
  RunFindings findings(r);
  readValueLines(r.channels, 1, r.options.comma, totalsOf(s), {a.line, a.text, a.step},
                 r.keyboard, findings);
  a = {};
  r.findings.summarize();
  r.poll();
  r.channels.close({1});
  r.report().valuesRead(s.valueCount, r.keyboard);
}

}  // namespace korvanex
